// Probes, common time ranges and the gap tests of discontinuous recordings.
#include "recording/files/EDFTools.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/QuotedStretch.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/edf/EDFRecordDuration.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

namespace {

TCustomEDFPlusFile* AsPlus(TCustomBaseEDFFile& File) { return dynamic_cast<TCustomEDFPlusFile*>(&File); }

bool IsDiscontinuous(TCustomBaseEDFFile& File) { return AsPlus(File) != nullptr && !File.FileInfo().GetContinuous(); }

// An EDF+ file of annotations only holds no sampled data that could run out or have gaps:
// its period is that of its annotations and of its records' time-keeping, however many
// records it has and however long they are (other programs write one annotation per 1-s
// record, all records at the start).
bool HoldsAnnotationsOnly(TCustomBaseEDFFile& File) {
  TCustomEDFPlusFile* Plus = AsPlus(File);
  return Plus != nullptr && Plus->SignalCount() > 0 &&
         static_cast<int32_t>(Plus->AnnotationSignals().size()) == Plus->SignalCount();
}

// The date-time from which the onsets of the data records count (the header's start, whole
// seconds; an EDF+ file's sub-second start is the onset of its record 0).
IHPDateTime OnsetBase(const TCustomBaseEDFFile& File) { return THPDateTime::Create(File.FileInfo().StartDateTime()); }

// The onset of data record Record in seconds from OnsetBase; NaN when it is not known.
long double OnsetOf(TCustomBaseEDFFile& File, int32_t Record) {
  const TCustomEDFFileInfo& Header = File.FileInfo();
  if (TCustomEDFPlusFile* Plus = AsPlus(File); Plus != nullptr && !Header.GetContinuous()) {
    return Plus->RecordOnset(Record);
  }
  return Header.SubsecondStart() + static_cast<long double>(Record) * Header.RecordDuration();
}

// The data record that holds Seconds, or else the last one starting before it; -1 when
// Seconds lies before the first record (or the file has none). Onsets ascend.
int32_t RecordOfTime(TCustomBaseEDFFile& File, long double Seconds) {
  int32_t Low = -1;
  int32_t High = File.FileInfo().NumberOfRecords();
  while (High - Low > 1) {
    const int32_t Mid = Low + (High - Low) / 2;
    if (OnsetOf(File, Mid) <= Seconds) {
      Low = Mid;
    } else {
      High = Mid;
    }
  }
  return Low;
}

// Whether Seconds lies after the end of record Record (beyond the comparison tolerance).
bool AfterRecord(TCustomBaseEDFFile& File, int32_t Record, long double Seconds) {
  return CompareFloatEps(Seconds, OnsetOf(File, Record) + File.FileInfo().RecordDuration(), 0) > 0;
}

// The end of the data: for an EDF+ file the end of its last data record, else the start
// plus records x duration. Empty when it cannot be told.
IHPDateTime DataEnd(TCustomBaseEDFFile& File) {
  try {
    if (AsPlus(File) != nullptr) return File.FileInfo().GetRecordsEndTime();
    const TCustomEDFFileInfo& Header = File.FileInfo();
    return CopyHPDateTimePlusSeconds(Header.GetStartTime(),
                                     static_cast<long double>(Header.NumberOfRecords()) * Header.RecordDuration());
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool FileExists(const std::string& FileName) {
  std::error_code Error;
  return std::filesystem::is_regular_file(FileName, Error);
}

// Whether X is a whole number up to a millionth (lengths measured in samples).
bool NearlyWhole(long double X) { return std::isfinite(X) && fabsl(X - nearbyintl(X)) <= 1e-6L; }

}  // namespace

bool IsEDFFile(const std::string& FileName, bool Strict) {
  if (!FileExists(FileName)) return false;
  TEDFFile File;
  File.SetFileName(FileName);
  File.SetStrict(Strict);
  File.SetReadOnly(true);
  return File.IsValid();
}

bool IsEDFplusFile(const std::string& FileName) {
  if (!FileExists(FileName)) return false;
  TEDFplusFile File;
  File.SetFileName(FileName);
  File.SetReadOnly(true);
  File.SetActive(true);
  return File.IsValid();
}

namespace {

constexpr const char* MainFieldNames[] = {"version",         "patient",          "recording", "start date",
                                          "start time",      "header bytes",     "reserved",  "number of data records",
                                          "record duration", "number of signals"};
constexpr const char* SignalFieldNames[] = {
    "label",           "transducer type", "physical dimension", "physical minimum",        "physical maximum",
    "digital minimum", "digital maximum", "prefiltering",       "samples per data record", "reserved"};

// Why the strict rules refuse a field's raw text.
std::string StrictReason(const std::string& Raw) {
  for (char C : Raw) {
    const auto U = static_cast<unsigned char>(C);
    if (U < 32 || U > 126) return "it holds characters outside printable ASCII";
  }
  if (EDFBeginsWithBlank(Raw)) return "it begins with a blank";
  return "it breaks the strict rules";
}

// A field's text without the blanks around it (only blanks: a control byte is part of what
// the field holds).
std::string_view WithoutBlanks(std::string_view Raw) {
  const size_t First = Raw.find_first_not_of(' ');
  if (First == std::string_view::npos) return {};
  return Raw.substr(First, Raw.find_last_not_of(' ') - First + 1);
}

bool IsWholeNumber(std::string_view Raw, int64_t& Value) { return TryStrToInt64(WithoutBlanks(Raw), Value); }

bool IsNumber(std::string_view Raw, long double& Value) {
  const std::string_view Text = WithoutBlanks(Raw);
  return !Text.empty() && TryStrToFloat(Text, Value) && std::isfinite(Value);
}

// What a field holds, and why the reader refuses it.
std::string Holds(const std::string& Raw, const std::string& Why) {
  if (WithoutBlanks(Raw).empty()) return "is blank";
  return "holds " + QuotedHeaderText(Raw) + ", " + Why;
}

// Why the reading refused main field Index of File.
std::string MainFieldReason(const TCustomBaseEDFFile& File, int32_t Index) {
  const TCustomEDFFileInfo& Header = File.FileInfo();
  const std::string& Raw = Header.RawFields().Field(Index);
  const bool Plus = dynamic_cast<const TCustomEDFPlusFile*>(&File) != nullptr;
  int64_t Whole = 0;
  long double Number = 0;
  switch (Index) {
    case efiVersion: return Holds(Raw, "not \"0\"");
    case efiStartDate: return Holds(Raw, "not a date (dd.mm.yy)");
    case efiStartTime: return Holds(Raw, "not a time of day (hh.mm.ss)");
    case efiHeaderBytes: {
      if (!IsWholeNumber(Raw, Whole)) return Holds(Raw, "not a whole number");
      int64_t Signals = 0;
      if (!IsWholeNumber(Header.RawFields().NumberOfSignals(), Signals) || Signals < 0)
        return Holds(Raw, "but the number of signals cannot be read");
      return Holds(Raw, "not the " + std::to_string((Signals + 1) * EDFSignalHeaderSize) + " bytes of a header of " +
                            std::to_string(Signals) + " signals");
    }
    case efiReserved:
      if (Plus) return Holds(Raw, "which does not begin with EDF+C or EDF+D");
      return Holds(Raw, StrictReason(Raw));
    case efiNumberOfRecords:
      if (!IsWholeNumber(Raw, Whole) || Whole > INT32_MAX) return Holds(Raw, "not a whole number of data records");
      return Holds(Raw, "below -1");
    case efiRecordDuration:
      if (!IsNumber(Raw, Number)) return Holds(Raw, "not a number of seconds");
      if (Number < 0 || (!Plus && Number == 0)) return Holds(Raw, Plus ? "below 0" : "not above 0");
      if (Plus && Number == 0)
        return Holds(Raw, "but records of no duration hold signals of more than one sample, or the file is not EDF+D");
      return Holds(Raw, "not a record duration the reader accepts");
    case efiNumberOfSignals:
      if (!IsWholeNumber(Raw, Whole) || Whole > INT32_MAX) return Holds(Raw, "not a whole number of signals");
      return Holds(Raw, "below 0");
    default: return Holds(Raw, StrictReason(Raw));
  }
}

// Why the reading refused field Index of signal Signal.
std::string SignalFieldReason(const TCustomBaseEDFFile& File, int32_t Signal, int32_t Index) {
  const TCustomEDFSignalInfo& Info = File.SignalInfo(Signal);
  const std::string& Raw = Info.RawFields().Field(Index);
  int64_t Whole = 0;
  long double Number = 0;
  switch (Index) {
    case esiPhysicalMinimum:
    case esiPhysicalMaximum:
      if (!IsNumber(Raw, Number)) return Holds(Raw, "not a number");
      return Holds(Raw, "not a number with the decimal point \".\"");
    case esiDigitalMinimum:
    case esiDigitalMaximum: {
      if (!IsWholeNumber(Raw, Whole) || Whole < -32768 || Whole > 32767)
        return Holds(Raw, "not a whole number in -32768..32767");
      int64_t Minimum = 0, Maximum = 0;
      if (IsWholeNumber(Info.RawFields().Field(esiDigitalMinimum), Minimum) &&
          IsWholeNumber(Info.RawFields().Field(esiDigitalMaximum), Maximum) && Minimum >= Maximum)
        return Holds(Raw, "but the digital minimum " + std::to_string(Minimum) + " is not below the digital maximum " +
                              std::to_string(Maximum));
      return Holds(Raw, "not a digital value the reader accepts");
    }
    case esiSamplesPerRecord:
      if (!IsWholeNumber(Raw, Whole) || Whole > INT32_MAX) return Holds(Raw, "not a whole number of samples");
      return Holds(Raw, "not above 0");
    default: return Holds(Raw, StrictReason(Raw));
  }
}

// The bytes of a data record as the signal headers give them (a refused file keeps no record
// size of its own).
int64_t DeclaredRecordBytes(const TCustomBaseEDFFile& File) {
  int64_t Bytes = 0;
  for (int32_t S = 0; S < File.SignalCount(); ++S)
    Bytes += 2 * static_cast<int64_t>(File.SignalInfo(S).SamplesPerRecord());
  return Bytes;
}

// The file size that File's header gives and the parts it is made of, in one sentence.
std::string FileSizeFault(const TCustomBaseEDFFile& File) {
  const TCustomEDFFileInfo& Header = File.FileInfo();
  const int64_t RecordBytes = DeclaredRecordBytes(File);
  // The number the header gives: a refused file's count of records is set to 0.
  int64_t Records = 0;
  if (!IsWholeNumber(Header.RawFields().NumberOfRecords(), Records)) Records = Header.NumberOfRecords();
  const int64_t HeaderBytes = Header.HeaderBytes();
  return "the file holds " + std::to_string(File.GetFileSize()) + " bytes, not the " +
         std::to_string(HeaderBytes + Records * RecordBytes) + " bytes its header gives (a header of " +
         std::to_string(HeaderBytes) + " bytes and " + std::to_string(Records) +
         (Records == 1 ? " data record of " : " data records of ") + std::to_string(RecordBytes) + " bytes)";
}

// One sentence per status bit of an opening that makes the file no EDF or EDF+ file.
void StatusFaults(TCustomBaseEDFFile& File, std::vector<std::string>& Faults) {
  using E = TEDFHeaderErrorType;
  const TEDFHeaderErrorTypes Status = File.Status();
  if (Status & EDFStatusBit(E::EDFPlusMissingAnnotationSignal))
    Faults.emplace_back("no signal is an annotation signal");
  if (Status & EDFStatusBit(E::EDFFileSizeMismatchError)) Faults.push_back(FileSizeFault(File));
  if (Status & EDFStatusBit(E::EDFRecommendedRecordSizeError)) {
    const int64_t RecordBytes = DeclaredRecordBytes(File);
    if (RecordBytes > INT32_MAX) {
      Faults.push_back("a data record of " + std::to_string(RecordBytes) + " bytes is larger than the " +
                       std::to_string(INT32_MAX) + " bytes a record can hold");
    }
  }
  if (Status & EDFStatusBit(E::EDFPlusAnnotationSignalError)) {
    Faults.emplace_back("the annotations of the first or the last data record cannot be read");
  }
  if (Status & EDFStatusBit(E::EDFPlusAnnotationOffsetError)) {
    Faults.emplace_back("the first or the last data record has no time-keeping annotation");
  }
  auto* Plus = dynamic_cast<TEDFplusFile*>(&File);
  for (size_t I = 0; Plus != nullptr && I < Plus->AnnotationErrors().Count(); ++I) {
    std::string Text = Plus->AnnotationErrors().Message(I).Text;
    if (!Text.empty()) Text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
    Faults.push_back(Text);
  }
  for (int32_t I = 0; I < EDFMainFieldCount; ++I) {
    if (!File.FileInfo().FieldValid(I)) {
      Faults.push_back(std::string("the header field \"") + MainFieldNames[I] + "\" " + MainFieldReason(File, I));
    }
  }
  for (int32_t S = 0; S < File.SignalCount(); ++S) {
    for (int32_t I = 0; I < EDFSignalFieldCount; ++I) {
      if (!File.SignalInfo(S).FieldValid(I)) {
        Faults.push_back("the field \"" + std::string(SignalFieldNames[I]) + "\" of signal " + std::to_string(S) + " " +
                         SignalFieldReason(File, S, I));
      }
    }
  }
  if (Faults.empty() && File.FileInfo().FieldValid(efiNumberOfSignals) && File.SignalCount() == 0)
    Faults.emplace_back("the header gives no signal");
  if (Faults.empty()) Faults.emplace_back("its header is not valid");
}

// A BDF file (24-bit samples) says so in its version field: a 0xFF byte followed by
// "BIOSEMI". Read as EDF, every size and value of it would be wrong.
bool IsBDFHeader(const TEDFFileInfoRaw& Raw) {
  return !Raw.Version().empty() && static_cast<unsigned char>(Raw.Version()[0]) == 0xFF;
}

}  // namespace

TEDFplusLeniency ProbeEDFplusLeniency(const std::string& FileName) {
  TEDFplusLeniency Result;
  TEDFplusFile Strict;
  Strict.SetFileName(FileName);
  Strict.SetReadOnly(true);
  Strict.SetActive(true);
  std::string Head = Strict.FileInfo().RawFields().Reserved().substr(0, 5);
  for (char& C : Head) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  Result.ClaimsEDFplus = Head == "EDF+C" || Head == "EDF+D";
  Result.Valid = Strict.IsValid();
  if (!Result.ClaimsEDFplus || Result.Valid) return Result;

  TEDFplusFile Lenient;
  Lenient.SetFileName(FileName);
  Lenient.SetReadOnly(true);
  Lenient.SetStrict(false);
  Lenient.SetActive(true);
  Result.ValidWhenLenient = Lenient.IsValid();
  Result.TimingFault = Lenient.TimingFault();
  if (!Result.ValidWhenLenient) {
    StatusFaults(Lenient, Result.Faults);
    return Result;
  }
  const TCustomEDFFileInfo& Info = Strict.FileInfo();
  for (int32_t I = 0; I < EDFMainFieldCount; ++I) {
    if (Info.FieldValid(I)) continue;
    Result.StrictFaults.push_back(std::string("The header field \"") + MainFieldNames[I] + "\" is accepted although " +
                                  StrictReason(Info.RawFields().Field(I)));
  }
  for (int32_t S = 0; S < Strict.SignalCount(); ++S) {
    const TCustomEDFSignalInfo& Signal = Strict.SignalInfo(S);
    for (int32_t I = 0; I < EDFSignalFieldCount; ++I) {
      if (Signal.FieldValid(I)) continue;
      Result.StrictFaults.push_back("The field \"" + std::string(SignalFieldNames[I]) + "\" of signal " +
                                    std::to_string(S) + " (\"" + Lenient.SignalInfo(S).Label() +
                                    "\") is accepted although " + StrictReason(Signal.RawFields().Field(I)));
    }
  }
  const int64_t RecordBytes = 2 * static_cast<int64_t>(Lenient.RecordSize());
  if (RecordBytes > EDFRecommendedRecordBytes) {
    Result.StrictFaults.push_back("Data records of " + std::to_string(RecordBytes) + " bytes exceed the recommended " +
                                  std::to_string(EDFRecommendedRecordBytes) + " bytes");
  }
  return Result;
}

std::string HeaderSizeFault(const TCustomBaseEDFFile& File) {
  int32_t Signals = 0;
  if (!TryStrToInt(Trim(File.FileInfo().RawFields().NumberOfSignals()), Signals) || Signals < 0) return {};
  const int64_t Needed = (static_cast<int64_t>(Signals) + 1) * EDFSignalHeaderSize;
  const int64_t Size = File.GetFileSize();
  if (Size < 0 || Needed <= Size) return {};
  return "the header of " + std::to_string(Signals) + " signals takes " + std::to_string(Needed) +
         " bytes, more than the " + std::to_string(Size) + " bytes of the file";
}

std::vector<std::string> EDFFileFaults(const std::string& FileName) {
  try {
    std::error_code Error;
    const auto Size = std::filesystem::file_size(FileName, Error);
    if (!Error && Size < static_cast<uintmax_t>(EDFMainHeaderSize))
      return {"the file is shorter than the " + std::to_string(EDFMainHeaderSize) + " bytes of a header"};
    {
      TEDFFile Header;
      Header.SetFileName(FileName);
      Header.SetReadOnly(true);
      Header.SetStrict(false);
      Header.SetActive(true);
      if (IsBDFHeader(Header.FileInfo().RawFields())) {
        return {"BDF is not EDF: the version field " + QuotedHeaderText(Header.FileInfo().RawFields().Version()) +
                " marks a BDF file of 24-bit samples, and only EDF and EDF+ files of 16-bit samples are read"};
      }
      if (std::string Fault = HeaderSizeFault(Header); !Fault.empty()) return {std::move(Fault)};
    }
    TEDFplusLeniency Probe = ProbeEDFplusLeniency(FileName);
    if (Probe.Valid || Probe.ValidWhenLenient) return {};
    if (Probe.ClaimsEDFplus) return std::move(Probe.Faults);
    TEDFFile File;
    File.SetFileName(FileName);
    File.SetReadOnly(true);
    File.SetStrict(false);
    File.SetActive(true);
    std::vector<std::string> Faults;
    if (!File.IsValid()) StatusFaults(File, Faults);
    return Faults;
  } catch (const std::exception& E) {
    return {E.what()};
  }
}

std::string EDFRefusalText(const std::string& FileName) {
  // A header of many broken signals would make a message of thousands of lines: the first
  // faults tell what is wrong, the count says how much more is.
  constexpr size_t FaultsSaid = 8;
  const std::vector<std::string> Faults = EDFFileFaults(FileName);
  std::string Text = "Invalid file format";
  const size_t Said = std::min(Faults.size(), FaultsSaid);
  for (size_t I = 0; I < Said; ++I) Text += (I == 0 ? ": " : "; ") + QuotedStretch(Faults[I], 0, 200);
  if (Faults.size() > Said) Text += "; and " + std::to_string(Faults.size() - Said) + " faults more";
  return Text;
}

std::string QuotedHeaderText(std::string_view Raw) {
  static constexpr char Hex[] = "0123456789abcdef";
  const size_t End = Raw.find_last_not_of(' ');
  std::string Out = "\"";
  for (size_t I = 0; End != std::string_view::npos && I <= End; ++I) {
    const auto C = static_cast<unsigned char>(Raw[I]);
    if (C >= 32 && C <= 126) {
      Out += static_cast<char>(C);
    } else {
      Out += "\\x";
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out + "\"";
}

bool GetCommonTimeRange(const TEDFFileObjectsList& Files, IHPDateTime& Start, IHPDateTime& End, bool UseDataEnd) {
  IHPDateTime S;
  IHPDateTime E;
  if (Start && End) {
    S = CopyHPDateTime(Start);
    E = CopyHPDateTime(End);
  }
  // The earliest end of the files of annotations only: it ends the period only when no
  // file of sampled data does, since annotations run out nowhere.
  IHPDateTime AnnotationsEnd;
  bool SampledEnd = false;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    TCustomBaseEDFFile& File = *Files.Files(I);
    const TCustomEDFFileInfo& Header = File.FileInfo();
    const IHPDateTime FileStart = Header.GetStartTime();
    if (!S || FileStart->Compare(S, opCmpGT)) S = CopyHPDateTime(FileStart);

    if (HoldsAnnotationsOnly(File)) {
      // The later of the end of its last annotation and the end of its last record.
      const IHPDateTime FileEnd = Header.GetEndTime();
      if (FileEnd && (!AnnotationsEnd || FileEnd->Compare(AnnotationsEnd, opCmpLT)))
        AnnotationsEnd = CopyHPDateTime(FileEnd);
      continue;
    }
    IHPDateTime FileEnd;
    const long double Duration = Header.RecordDuration();
    if (UseDataEnd && AsPlus(File) != nullptr && Duration > 0) {
      FileEnd = DataEnd(File);
    } else {
      FileEnd = CopyHPDateTimePlusSeconds(FileStart, static_cast<long double>(Header.NumberOfRecords()) * Duration);
      if (Duration <= 0 && FileEnd->Compare(FileStart, opCmpEQ)) FileEnd = nullptr;
    }
    if (FileEnd) SampledEnd = true;
    if (FileEnd && (!E || FileEnd->Compare(E, opCmpLT))) E = CopyHPDateTime(FileEnd);

    // A start or end in a gap of a discontinuous file moves onto its data.
    if (E && E->Compare(S, opCmpGT) && IsDiscontinuous(File)) {
      const IHPDateTime Base = OnsetBase(File);
      const int32_t Records = Header.NumberOfRecords();
      const int32_t R = RecordOfTime(File, S->SecondsSince(Base));
      if (R >= 0 && R < Records - 1 && AfterRecord(File, R, S->SecondsSince(Base))) {
        S = CopyHPDateTimePlusSeconds(Base, OnsetOf(File, R + 1));
      }
      const int32_t RE = RecordOfTime(File, E->SecondsSince(Base));
      if (RE >= 0 && AfterRecord(File, RE, E->SecondsSince(Base))) {
        E = CopyHPDateTimePlusSeconds(Base, OnsetOf(File, RE) + Duration);
      }
    }
  }
  if (!S) return false;
  if (!SampledEnd && AnnotationsEnd && (!E || AnnotationsEnd->Compare(E, opCmpLT))) E = AnnotationsEnd;
  if (E && !E->Compare(S, opCmpGT)) return false;

  const IHPDateTime RangeEnd = E ? E : S;
  TEDFFileObjectsList Gapped(false);
  for (int32_t I = 0; I < Files.Count(); ++I) {
    if (!HasNoGapBetween(*Files.Files(I), S, RangeEnd)) Gapped.Add(Files.Files(I));
  }
  if (Gapped.Count() > 0 && !HaveSameDiscontinuousRecords(Gapped, S, RangeEnd)) return false;

  Start = CopyHPDateTime(S);
  End = CopyHPDateTime(RangeEnd);
  return true;
}

bool HasNoGapBetween(TCustomBaseEDFFile& File, const IHPDateTime& Start, const IHPDateTime& End) {
  if (AsPlus(File) == nullptr) return true;
  const TCustomEDFFileInfo& Header = File.FileInfo();
  const long double Duration = Header.RecordDuration();
  // A file of annotations only, or of zero-length records, holds no sampled data to have
  // gaps in.
  if (Duration <= 0 || HoldsAnnotationsOnly(File)) return true;
  if (Header.GetStartTime()->Compare(Start, opCmpGT)) return false;
  const IHPDateTime FileEnd = DataEnd(File);
  if (!FileEnd || FileEnd->Compare(End, opCmpLT)) return false;
  if (Header.GetContinuous()) return true;

  const IHPDateTime Base = OnsetBase(File);
  const long double S = Start->SecondsSince(Base);
  const long double E = End->SecondsSince(Base);
  int32_t R = RecordOfTime(File, S);
  if (R < 0) return false;
  const float Onset = static_cast<float>(OnsetOf(File, R));
  if (!(Onset <= static_cast<float>(S) && static_cast<float>(S) <= static_cast<float>(OnsetOf(File, R) + Duration))) {
    return false;
  }
  const int32_t Records = Header.NumberOfRecords();
  while (CompareFloatEps(OnsetOf(File, R) + Duration, E, 0) < 0) {
    if (R + 1 >= Records) return false;
    if (CompareFloatEps(OnsetOf(File, R + 1), OnsetOf(File, R) + Duration, 0) != 0) return false;
    ++R;
  }
  return true;
}

bool AllContinuousBetween(const TEDFFileObjectsList& Files, const IHPDateTime& Start, const IHPDateTime& End) {
  for (int32_t I = 0; I < Files.Count(); ++I) {
    if (!HasNoGapBetween(*Files.Files(I), Start, End)) return false;
  }
  return true;
}

bool HaveSameDiscontinuousRecords(const TEDFFileObjectsList& Files, const IHPDateTime& Start, const IHPDateTime& End) {
  if (Files.Count() == 0) return false;
  const long double Duration = Files.Files(0)->FileInfo().RecordDuration();
  std::vector<int32_t> Index;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    TCustomBaseEDFFile& File = *Files.Files(I);
    if (!IsDiscontinuous(File)) return false;
    if (CompareFloatEps(File.FileInfo().RecordDuration(), Duration, 0) != 0) return false;
    const IHPDateTime FileEnd = DataEnd(File);
    if (!FileEnd || !FileEnd->Compare(Start, opCmpGT) || !File.FileInfo().GetStartTime()->Compare(End, opCmpLT)) {
      return false;
    }
    Index.push_back(std::max(0, RecordOfTime(File, Start->SecondsSince(OnsetBase(File)))));
  }
  TCustomBaseEDFFile& First = *Files.Files(0);
  const IHPDateTime FirstBase = OnsetBase(First);
  for (;;) {
    if (Index[0] >= First.FileInfo().NumberOfRecords()) break;
    const IHPDateTime Onset = CopyHPDateTimePlusSeconds(FirstBase, OnsetOf(First, Index[0]));
    if (Onset->Compare(End, opCmpGT)) break;
    for (int32_t I = 1; I < Files.Count(); ++I) {
      TCustomBaseEDFFile& File = *Files.Files(I);
      const auto K = static_cast<size_t>(I);
      if (Index[K] >= File.FileInfo().NumberOfRecords()) return false;
      const IHPDateTime Other = CopyHPDateTimePlusSeconds(OnsetBase(File), OnsetOf(File, Index[K]));
      if (!Other->Compare(Onset, opCmpEQ)) return false;
    }
    for (int32_t& R : Index) ++R;
  }
  return true;
}

long double AlignedRecordDuration(TCustomBaseEDFFile& File, const TDynExtendedArray& Rates, const IHPDateTime& Start,
                                  int32_t LimitBytes, const IHPDateTime& End) {
  const long double Duration = File.FileInfo().RecordDuration();
  if (Duration <= 0 || !Start || !End) return 0;
  const IHPDateTime Base = OnsetBase(File);
  const long double S = Start->SecondsSince(Base);
  const long double E = End->SecondsSince(Base);
  const int32_t RS = RecordOfTime(File, S);
  const int32_t RE = RecordOfTime(File, E);

  std::vector<long double> Lengths;
  if (RS >= 0 && !AfterRecord(File, RS, S)) Lengths.push_back(OnsetOf(File, RS) + Duration - S);
  if (RE >= RS) Lengths.push_back(Duration);
  if (RE >= 0 && !AfterRecord(File, RE, E)) Lengths.push_back(E - OnsetOf(File, RE));

  const long double M = MinimalRecordDuration(Rates, true, LimitBytes);
  if (M <= 0) return 0;
  TDynInt64Array Multiples;
  for (long double Length : Lengths) {
    const long double Samples = Length / M;
    if (Samples <= 1e-6L) continue;  // an empty part
    if (!NearlyWhole(Samples)) return 0;
    Multiples.push_back(RoundAwayFromZero(Samples));
  }
  if (Multiples.empty()) return M;
  return M * static_cast<long double>(GCDOfArray(Multiples));
}

}  // namespace quorvel
