// The EDF+ checker: file name, EEG labels, the walk over every record's annotations with
// its messages and rows, and the listing built from the rows.
#include "recording/checker/EDFplusFileChecker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {

namespace {

// Whether Text is well-formed UTF-8 (one to four bytes per character, no overlong form,
// no surrogate, nothing beyond U+10FFFF).
bool IsWellFormedUTF8(std::string_view Text) {
  size_t I = 0;
  // Walks from lead byte to lead byte. The lead byte gives the sequence length, its own share of
  // the code bits, and the smallest code that may be written in that length.
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    if (B < 0x80) {
      ++I;
      continue;
    }
    size_t Length = 0;
    uint32_t Code = 0;
    // Least catches overlong forms: the bytes C0 80 decode to 0, which is below 0x80, the smallest
    // code a two-byte form may carry.
    uint32_t Least = 0;
    if ((B & 0xE0) == 0xC0) {
      Length = 2, Code = B & 0x1F, Least = 0x80;
    } else if ((B & 0xF0) == 0xE0) {
      Length = 3, Code = B & 0x0F, Least = 0x800;
    } else if ((B & 0xF8) == 0xF0) {
      Length = 4, Code = B & 0x07, Least = 0x10000;
    } else {
      // A byte of 0x80 to 0xBF can only continue a character, and one of 0xF8 or more starts none,
      // so neither is accepted as a lead byte.
      return false;
    }
    // A character cut off by the end of the text fails here, before the loop below reads bytes by
    // index without a bounds check of its own.
    if (I + Length > Text.size()) return false;
    for (size_t K = 1; K < Length; ++K) {
      const auto C = static_cast<unsigned char>(Text[I + K]);
      if ((C & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: for C3 A9 the code goes from 0x03 to 0xE9.
      Code = (Code << 6) | (C & 0x3F);
    }
    // The ranges can be judged only once the whole code is put together: ED A0 80 has a valid byte
    // pattern, but it gives 0xD800, a surrogate.
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    I += Length;
  }
  return true;
}

// The extension of a file name with its dot ("" when the name has none).
std::string FileExtension(const std::string& FileName) {
  const size_t Dot = FileName.find_last_of('.');
  const size_t Slash = FileName.find_last_of("/\\");
  // A dot before the last slash belongs to a directory, so "a.b/rec" has no extension. With
  // several dots in the name the last one counts: "rec.edf.bak" gives ".bak".
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return {};
  return FileName.substr(Dot);
}

// Equality to the resolution of the extended type, as the listing compares the onset and
// duration of an annotation with those of the row before it.
bool SameExtended(long double A, long double B) {
  constexpr long double Resolution = 1e-19L;
  // The tolerance is relative to the smaller of the two magnitudes and never falls below 1e-19, so
  // values at or near zero can still compare as equal.
  const long double Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * Resolution, Resolution);
  // With a NaN on either side both comparisons are false, so a NaN equals nothing, not even
  // another NaN.
  return A > B ? A - B <= Epsilon : B - A <= Epsilon;
}

// Codes without a case, such as 3, give an empty string rather than null, so the result can go
// straight into a formatted message.
const char* TALErrorText(int32_t Code) {
  switch (Code) {
    case 0: return "Invalid format";
    case 1: return "Missing time event";
    case 2: return "Time keeping annotation must be in first annotation signal only.";
    case 4: return "Missing separator characters #20 and/or #21";
    case 5: return "Invalid Onset";
    case 6: return "Invalid Duration";
    case 10: return "TAL records are not ordered by ascending onset";
    default: return "";
  }
}

}  // namespace

// ---- Rows ----

std::unique_ptr<TAnnotationInfoBufferItem> TAnnotationInfoBufferItem::CreateBlock(int32_t Record,
                                                                                  const IHPDateTime& Time,
                                                                                  long double Onset) {
  // A block row stands for a data record: it has a record number and an onset, but no signal (-1),
  // no duration (NaN) and no text.
  std::unique_ptr<TAnnotationInfoBufferItem> Item(new TAnnotationInfoBufferItem());
  Item->FOnsetTime = CopyHPDateTime(Time);
  Item->FDuration = std::numeric_limits<long double>::quiet_NaN();
  Item->FOnset = Onset;
  Item->FRecordNr = Record;
  Item->FSignalNr = -1;
  return Item;
}

std::unique_ptr<TAnnotationInfoBufferItem> TAnnotationInfoBufferItem::CreateAnnotation(
    int32_t Signal, const std::string& Text, const IHPDateTime& Time, long double Duration, long double Onset) {
  std::unique_ptr<TAnnotationInfoBufferItem> Item(new TAnnotationInfoBufferItem());
  Item->FOnsetTime = CopyHPDateTime(Time);
  Item->FDuration = Duration;
  Item->FOnset = Onset;
  // An annotation row does not know its record. The listing takes the number from the last block
  // row before it, so rows must stay in the order in which the walk adds them.
  Item->FRecordNr = -1;
  Item->FSignalNr = Signal;
  Item->FText = Text;
  return Item;
}

// ---- Checker ----

TEDFplusFileChecker::TEDFplusFileChecker() = default;

TEDFplusFileChecker::~TEDFplusFileChecker() = default;

void TEDFplusFileChecker::OpenCheckedFile() {
  auto File = std::make_unique<TEDFplusFile>();
  // Records beyond the recommended size are reported (1004) and checked like any other.
  File->SetLargeRecordsAccepted(true);
  // The typed pointer has to be taken before the move, which leaves File empty. It owns nothing:
  // the object belongs to the base class and is freed when the check ends, so FPlusFile is for use
  // during a check only.
  FPlusFile = File.get();
  OpenWithCheckStream(std::move(File), true);
}

void TEDFplusFileChecker::CheckHeaders() {
  CheckFileNameExtension();
  CheckMainHeader();
  CheckFileStatus();
  CheckSignalHeaders();
  CheckLogFloatPrefilters();
  CheckHypnogramSignals();
  CheckEEGLabels();
  CheckAnnotations();
  // Copied into the checker because the file object is gone once Check returns. An early return
  // inside CheckAnnotations does not skip this line.
  FFirstBlockOffset = FPlusFile->FileInfo().SubsecondStart();
}

void TEDFplusFileChecker::CheckFileNameExtension() {
  const std::string Extension = FileExtension(FileName());
  // Just these two spellings pass; a mixed one such as ".Edf" is reported.
  if (Extension == ".EDF" || Extension == ".edf") return;
  Errors().Add("Filename should have extension \"edf\" or \"EDF\"", CheckCodeFileNameExtension);
  Errors().Add("", 0);
}

void TEDFplusFileChecker::CheckEEGLabels() {
  auto IsElectrodeName = [](const std::string& Token) {
    // Every name of the table but its last entry, "Ref".
    return std::find_if(EEGElectrodeNames.begin(), EEGElectrodeNames.end() - 1,
                        [&](const char* Name) { return Token == Name; }) != EEGElectrodeNames.end() - 1;
  };
  const int32_t Count = FPlusFile->SignalCount();
  for (int32_t I = 0; I < Count; ++I) {
    const std::string& Label = FPlusFile->SignalInfo(I).Label();
    std::string Rest = Label;
    std::string Token;
    bool HasElectrode = false;
    // Takes the label apart at brackets, plus and minus signs until one part is an electrode name
    // or nothing is left. One match is enough to expect the prefix.
    do {
      NextToken(Rest, "()+-", true, Token);
      HasElectrode = IsElectrodeName(Token);
    } while (!HasElectrode && !Rest.empty());
    if (HasElectrode && !Label.starts_with("EEG ")) {
      AddFmt("SignalLabel %s appears to be an EEG signal label, but the EEG prefix is missing", {Label},
             CheckSignalCode(I) + CheckSignalEEGLabel);
    }
  }
  // A second pass, so that the messages about missing prefixes come first for all signals. The two
  // prefix tests exclude each other, so a label gets at most one of the two messages.
  for (int32_t I = 0; I < Count; ++I) {
    const std::string& Label = FPlusFile->SignalInfo(I).Label();
    if (Label.starts_with("EEG ") && !AreEEGElectrodes(Label.substr(4), true)) {
      AddFmt("SignalLabel %s is an EEG signal label, but the electrode name(s) are not EDF+ compatible", {Label},
             CheckSignalCode(I) + CheckSignalEEGLabel);
    }
  }
}

void TEDFplusFileChecker::TALErrorHandler(TEDFPlusAnnotationDataBlock* /*Block*/, int32_t Record, int32_t Code,
                                          const std::string& Text, int32_t Signal) {
  const char* Kind = Code == 2 ? "Warning" : "Error";
  // The message code is 0 for every kind of TAL error, which ties it to no field or signal; the
  // word in Kind is what tells a warning from an error in the text.
  AddFmt("Annotation %s: AnnotationSignal %d, Record %d, %s: %s (%s)",
         {Kind, Signal, Record, Kind, TALErrorText(Code), Text}, 0);
}

void TEDFplusFileChecker::CheckAnnotations() {
  FAnnotationItems.clear();
  DoProgress(0, std::string("Checking annotations"));
  FMultipleAnnotationSignals = FPlusFile->AnnotationSignals().size() > 1;
  // The column titles are separated by carriage returns, the rows of the listing by tabs. The
  // columns must agree with those built in GetAnnotationLines, including the signal column that
  // appears only with several annotation signals.
  FHeaderLine = "Record";
  if (FMultipleAnnotationSignals) FHeaderLine += "\rSignalNr";
  FHeaderLine += "\rOnset\rDuration\rAnnotation";
  FAnnotationLines.clear();
  // Without an annotation signal there is nothing to walk, so the check names the header fields
  // that kept a signal from being accepted as one.
  if ((FPlusFile->Status() & EDFStatusBit(TEDFHeaderErrorType::EDFPlusMissingAnnotationSignal)) != 0) {
    ExplainAnnotationSignalFields();
    return;
  }
  // The reader gives no records of a file it refuses: say so rather than list no findings.
  if (FPlusFile->RecordBuffer().empty()) {
    AddFmt("The annotations are not checked: %s", {RefusalReason()}, CheckCodeAnnotationsNotChecked);
    return;
  }

  TEDFplusAnnotationList& List = FPlusFile->Annotations();
  // The handler has to be in place before the walk, because TAL errors are reported while the
  // records are being read.
  List.OnTALError = [this](TEDFPlusAnnotationDataBlock* Block, int32_t Record, int32_t Code, std::string& Text,
                           int32_t Signal) { TALErrorHandler(Block, Record, Code, Text, Signal); };
  // Starts from an empty list, so that the walk below fills it from record 0 and the counts it
  // takes belong to this pass.
  List.ClearAll();
  List.BeginUpdate();
  // Ends the update on every way out of the method: the normal end, the early returns and an
  // exception.
  struct TEndUpdate {
    TEDFplusAnnotationList& List;
    ~TEndUpdate() { List.EndUpdate(); }
  } EndUpdate{List};

  // An aborted walk leaves records unread, so the order of records and the placing of annotations
  // are not judged from a partial list.
  if (!WalkAnnotationRecords()) return;
  if (!List.BlocksAscending()) Errors().Add("Data record onsets are not in order.", CheckCodeRecordOrder);
  // A data record of duration 0 (a file of annotations only) spans no time, so no annotation
  // belongs to one record more than to another: EDF+ lets such a file keep any annotation in
  // any of its records, and readers take each at its own onset.
  if (FPlusFile->FileInfo().RecordDuration() == 0) return;
  const int32_t Count = List.Count();
  for (int32_t I = 0; I < Count; ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    // Looks up the record by the annotation's onset and compares it with the record that actually
    // stores it. This needs the blocks of the whole file, hence a loop of its own after the walk.
    const int32_t R = List.BlockIndexOfTime(A->Onset());
    if (A->DataRecord() == R) continue;
    if (FMultipleAnnotationSignals) {
      AddFmt("Wrong datarecord (%d should be %d): AnnotationSignal %d Onset %g Annotation \"%s\"",
             {A->DataRecord(), R, A->AnnotationSignal(), A->Onset(), A->Text()}, CheckCodeWrongRecord);
    } else {
      AddFmt("Wrong datarecord (%d should be %d): Onset %g Annotation \"%s\"",
             {A->DataRecord(), R, A->Onset(), A->Text()}, CheckCodeWrongRecord);
    }
  }
}

void TEDFplusFileChecker::ExplainAnnotationSignalFields() {
  struct TRule {
    const char* Field;
    const char* Wanted;
    int32_t Offset;
    // The tests are lambdas without captures, which convert to plain function pointers; this is
    // what lets the table be constexpr.
    bool (*Holds)(const TCustomEDFSignalInfo&);
  };
  static constexpr std::array<TRule, 7> Rules{{
      {"Transducer type", "empty", CheckSignalTransducer,
       [](const TCustomEDFSignalInfo& S) { return S.Transducer().empty(); }},
      {"Physical dimension", "empty", CheckSignalPhysicalDimension,
       [](const TCustomEDFSignalInfo& S) { return S.StoredPhysicalDimension().empty(); }},
      {"Physical minimum", "different from the physical maximum", CheckSignalPhysicalMinimum,
       [](const TCustomEDFSignalInfo& S) { return S.PhysicalMinimum() != S.PhysicalMaximum(); }},
      {"Digital minimum", "-32768", CheckSignalDigitalMinimum,
       [](const TCustomEDFSignalInfo& S) { return S.DigitalMinimum() == -32768; }},
      {"Digital maximum", "32767", CheckSignalDigitalMaximum,
       [](const TCustomEDFSignalInfo& S) { return S.DigitalMaximum() == 32767; }},
      {"Prefilter", "empty", CheckSignalPrefilter,
       [](const TCustomEDFSignalInfo& S) { return S.Prefiltering().empty(); }},
      {"Reserved", "empty", CheckSignalReserved, [](const TCustomEDFSignalInfo& S) { return S.Reserved().empty(); }},
  }};
  for (int32_t I = 0; I < FPlusFile->SignalCount(); ++I) {
    const TCustomEDFSignalInfo& Signal = FPlusFile->SignalInfo(I);
    // Only signals that carry the annotation label but were not accepted as annotation signals
    // need explaining. Trailing blanks in the label are ignored.
    if (EDFTrimRight(Signal.Label()) != "EDF Annotations" || Signal.IsAnnotationSignal()) continue;
    // Fields that are not valid at all have their messages from the signal-header check.
    if (!Signal.AllFieldsValid()) continue;
    for (const TRule& Rule : Rules) {
      if (Rule.Holds(Signal)) continue;
      // One signal can get several messages, one for each rule it breaks. For the second signal (I
      // = 1) a wrong digital minimum gives code 11000 + 500 + 120 + 5 = 11625.
      AddFmt("Signal %d (%s) is not an annotation signal: its %s should be %s",
             {I + 1, Signal.Label(), Rule.Field, Rule.Wanted},
             CheckSignalCode(I) + Rule.Offset + CheckOffsetOutOfRange);
    }
  }
}

std::string TEDFplusFileChecker::RefusalReason() const {
  const TEDFHeaderErrorTypes Status = FPlusFile->Status();
  const auto Has = [&](TEDFHeaderErrorType Bit) { return (Status & EDFStatusBit(Bit)) != 0; };
  // Several status bits can be set at once and the first match wins, so the order decides the
  // reason given: with both a bad signal header and a wrong file size, the signal header is named.
  if (Has(TEDFHeaderErrorType::EDFFileInfoError)) return "the main header does not follow the EDF+ rules";
  if (Has(TEDFHeaderErrorType::EDFSignalInfoError)) return "a signal header does not follow the EDF+ rules";
  if (Has(TEDFHeaderErrorType::EDFFileSizeMismatchError)) return "the file size does not match the header";
  if (Has(TEDFHeaderErrorType::EDFRecommendedRecordSizeError)) return "a data record is too large";
  if (Has(TEDFHeaderErrorType::EDFPlusAnnotationSignalError) || Has(TEDFHeaderErrorType::EDFPlusAnnotationOffsetError))
    return "the time-keeping annotation of the first or the last data record cannot be read";
  if (Has(TEDFHeaderErrorType::EDFPlusAnnotationFirstOffsetError))
    return "the first data record does not start within a second of the start time";
  return "the file is not a valid EDF+ file";
}

// Reads the annotations of each record in file order, checks each record's onset against the one
// before it and collects the rows for the listing. False means only that the check was aborted;
// findings do not stop the walk.
bool TEDFplusFileChecker::WalkAnnotationRecords() {
  TEDFplusAnnotationList& List = FPlusFile->Annotations();
  const int32_t Records = FPlusFile->FileInfo().NumberOfRecords();
  const long double Duration = FPlusFile->FileInfo().RecordDuration();
  const bool Continuous = FPlusFile->FileInfo().GetContinuous();
  bool HasPrevious = false;
  long double Previous = 0;
  int32_t PreviousRecord = -1;
  for (int32_t R = 0; R < Records; ++R) {
    if (Aborted()) return false;
    RecordProgress(R, Records);
    // The annotations added between the two counts are taken as those of record R, which relies on
    // the list appending what it reads while the update is open.
    const int32_t Before = List.Count();
    bool Ok = false;
    FPlusFile->ReadAnnotationBlock(&List, R, Ok);
    const int32_t After = List.Count();
    const TEDFPlusAnnotationDataBlock* Block = List.GetBlock(R);
    // A missing block and a block without a readable onset are treated alike: both become NaN and
    // get the same message.
    const long double Onset = Block != nullptr ? Block->RecordOnset() : std::numeric_limits<long double>::quiet_NaN();
    if (std::isnan(Onset)) {
      AddFmt("Datarecord %d has an invalid time offset", {R}, CheckCodeMissingTimeKeeping);
    } else {
      // Onsets count from the header's start time, so a record's clock time is that start moved by its onset
      // (a first record at +0.7 s begins 0.7 s after the header's second, as its annotations do).
      FAnnotationItems.push_back(
          TAnnotationInfoBufferItem::CreateBlock(R, CopyHPDateTimePlusSeconds(List.StartDateTime(), Onset), Onset));
      if (R > 0 && HasPrevious) {
        const long double End = Previous + Duration;
        // Allows for rounding in the sum of onset and duration. It grows with the time: 5e-16 s up
        // to one second, about 1.8e-12 s at 3600 s.
        const long double Tolerance = 5 * std::max(1e-16L, 1e-16L * std::max(std::fabs(Onset), std::fabs(End)));
        if (Onset < End && std::fabs(End - Onset) > Tolerance) {
          // An overlap is reported whether or not the file is marked continuous; a gap matters
          // only in a continuous one.
          AddFmt("Datarecord %d Overlapping with previous datarecord", {R}, 0);
        } else if (Continuous && PreviousRecord == R - 1 && Onset > End && std::fabs(Onset - End) > Tolerance) {
          // A gap in a file that says it has none: a reader that trusts the mark draws every
          // later record too early.
          AddFmt(
              "Datarecord %d starts %g s after the end of the previous datarecord, but the file is marked "
              "continuous (EDF+C)",
              {R, Onset - End}, CheckCodeNotContinuous);
        }
      }
      // Set even when this record overlapped or left a gap, so that one displaced record is not
      // held against all later ones. A record without a readable onset leaves these values as they
      // were.
      Previous = Onset;
      PreviousRecord = R;
      HasPrevious = true;
    }
    for (int32_t I = Before; I < After; ++I) {
      const TEDFPlusAnnotation* A = List.Items(I);
      if (A == nullptr) continue;
      if (!A->Text().empty() && !IsWellFormedUTF8(A->Text())) {
        AddFmt("Datarecord %d Annotation not is not UTF8 decodable (\"%s\")", {R, A->Text()}, 0);
      }
      // Every annotation gets a row, also one whose text was just reported.
      FAnnotationItems.push_back(TAnnotationInfoBufferItem::CreateAnnotation(
          A->AnnotationSignal(), A->Text(), A->GetOnsetDateTime(), A->Duration(), A->Onset()));
    }
  }
  return true;
}

// ---- Listing ----

std::string TEDFplusFileChecker::OnsetText(const TAnnotationInfoBufferItem& Item) const {
  switch (FOnsetFormat) {
    case OnsetFormatDateTime:
      return HPDateTimeToStrFS("DD-MMM-YYYY HH:NN:SSSS", Item.GetOnsetTime(), FormatSettings(), -1);
    case OnsetFormatTimeOfDay: return HPDateTimeToStrFS("HH:NN:SSSS", Item.GetOnsetTime(), FormatSettings(), -1);
    // The default is the onset in seconds as a plain number; the two formats above show the clock
    // time instead.
    default: return FloatToStr(Item.Onset(), FormatSettings());
  }
}

std::string TEDFplusFileChecker::DurationText(const TAnnotationInfoBufferItem& Item) const {
  if (FDurationFormat == DurationFormatTime) return SecondsToDurationStrFS(Item.Duration(), 9, FormatSettings());
  return FloatToStr(Item.Duration(), FormatSettings());
}

// Rebuilt from the rows on every call, so a changed format or visibility option takes effect
// without a new check. The result refers to a member that the next call overwrites.
const std::vector<std::string>& TEDFplusFileChecker::GetAnnotationLines() {
  FAnnotationLines.clear();
  const std::string Tab = "\t";
  std::string RecordText = "0";
  long double LastOnset = std::numeric_limits<long double>::lowest();
  long double LastDuration = std::numeric_limits<long double>::lowest();
  int32_t LastSignal = -1;
  for (const auto& Item : FAnnotationItems) {
    if (Item->IsBlock()) {
      RecordText = std::to_string(Item->RecordNr());
      if (!FHideTimeKeeping) {
        FAnnotationLines.push_back(RecordText + Tab + (FMultipleAnnotationSignals ? Tab : "") + OnsetText(*Item));
      }
      // Forgets the previous annotation at each record, so the first annotation of a record always
      // shows its onset and duration in full.
      LastOnset = std::numeric_limits<long double>::lowest();
      LastDuration = std::numeric_limits<long double>::lowest();
      LastSignal = -1;
      continue;
    }
    // The record number normally stands on the time-keeping line alone. When those lines are
    // hidden, each annotation line carries it instead.
    std::string Line = FHideTimeKeeping ? RecordText : std::string();
    // Annotations that share signal, onset and duration with the row before them show only their
    // text. With one annotation signal, "A" and "B" both at 12.5 s for 2 s give a full line for
    // "A", then three tabs and "B".
    if (Item->SignalNr() == LastSignal && SameExtended(Item->Onset(), LastOnset) &&
        SameExtended(Item->Duration(), LastDuration)) {
      // As many tabs as the full line has, so that the text stays in the annotation column.
      Line += FMultipleAnnotationSignals ? "\t\t\t\t" : "\t\t\t";
    } else {
      Line += Tab;
      if (FMultipleAnnotationSignals) Line += std::to_string(Item->SignalNr()) + Tab;
      Line += OnsetText(*Item);
      Line += Tab;
      Line += DurationText(*Item);
      Line += Tab;
    }
    Line += Item->Text();
    FAnnotationLines.push_back(std::move(Line));
    LastSignal = Item->SignalNr();
    LastOnset = Item->Onset();
    LastDuration = Item->Duration();
  }
  return FAnnotationLines;
}

}  // namespace quorvel
