// The driver of a check, the raw header, the strict re-judging of the main and signal
// headers, the status-word messages, log-float prefilters and hypnogram signals, and the
// severity of message codes. The data-record scans are in EDFFileChecker_Scans.cpp.
#include "recording/checker/EDFFileChecker.h"

#include <array>
#include <exception>
#include <vector>

#include "foundation/AnsiCodePage.h"
#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Format.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// The character that stands for a control character in the raw header texts of messages.
constexpr char ControlCharReplacement = '\x81';

// The raw bytes of a message, made readable: control characters replaced, the rest taken
// from the system code page into UTF-8 (the messages are UTF-8 texts).
std::string RawForMessage(std::string_view Raw) { return AnsiToUTF8(ShowControlChars(Raw, ControlCharReplacement)); }

// Header fields are padded with blanks to a fixed width, so the text is trimmed before it is read:
// "256" followed by five blanks gives 256. The result tells whether the rest was an integer, and
// Value counts only when it is true.
bool TryTrimmedInt(std::string_view Raw, int32_t& Value) { return TryStrToInt(Trim(Raw), Value); }

// The caller's default decides what an unreadable field means. CheckSignalHeaders passes the
// widest limits, so such a field raises no extra complaint there, while CheckLogFloatPrefilters
// passes -1, which differs from both values it expects and so counts as wrong.
int32_t TrimmedIntDef(std::string_view Raw, int32_t Default) {
  int32_t Value = 0;
  return TryTrimmedInt(Raw, Value) ? Value : Default;
}

// Switches a header record to strict rules while it is judged, and back afterwards.
class TStrictWhileJudged {
 public:
  // The earlier setting is read in the initializer list, before the body changes it. With Switch
  // false the record is left untouched, both here and in the destructor.
  TStrictWhileJudged(TCustomEDFFileHeaderInfo& Record, bool Switch)
      : FRecord(Record), FSwitch(Switch), FWasStrict(Record.Strict()) {
    if (FSwitch) FRecord.SetStrict(true);
  }
  ~TStrictWhileJudged() {
    if (!FSwitch) return;
    // An exception that leaves a destructor ends the program, so a failure to put the old rules
    // back is logged and goes no further.
    try {
      FRecord.SetStrict(FWasStrict);
    } catch (const std::exception& E) {
      LogSuppressedError("TStrictWhileJudged", &E);
    } catch (...) {
      LogSuppressedError("TStrictWhileJudged", nullptr);
    }
  }
  // A copy would set the rules back a second time, at the end of its own scope, so copying is
  // ruled out.
  TStrictWhileJudged(const TStrictWhileJudged&) = delete;
  TStrictWhileJudged& operator=(const TStrictWhileJudged&) = delete;

 private:
  TCustomEDFFileHeaderInfo& FRecord;
  bool FSwitch;
  bool FWasStrict;
};

}  // namespace

std::string ShowControlChars(std::string_view Text, char Replacement) {
  std::string Result(Text);
  for (char& C : Result) {
    // The blank (32) is replaced as well, which makes the padding of a field visible. The cast
    // matters where char is signed: bytes from 128 on would otherwise be negative and be replaced
    // too.
    if (static_cast<unsigned char>(C) <= 32) C = Replacement;
  }
  return Result;
}

// ---- Severity ----

int32_t TCustomEDFFileChecker::GetCodeSeverity(int32_t Code) {
  // Codes 1000 to 1099 concern the file as a whole and are judged one by one or in small ranges.
  // The record size is tested first, so that it stays a warning whatever range its code falls
  // into.
  if (Code >= 1000 && Code <= 1099) {
    // A record larger than the recommended 61440 bytes breaks no rule: every reader with
    // the memory for it reads the file.
    if (Code == CheckCodeRecordSize) return SeverityWarning;
    if ((Code >= 1000 && Code <= 1009) || Code == 1011) return SeverityError;
    if (Code >= CheckCodeNotContinuous && Code <= CheckCodeAnnotationsNotChecked) return SeverityError;
    if (Code == 1010 || Code == 1012) return SeverityWarning;
    if (Code == 1050) return SeverityReadError;
    return SeverityInformation;
  }
  if (Code >= 1100 && Code <= 10999) {
    // Here the codes come in blocks of 20, and the place within the block decides. Code 1126
    // leaves 6 and is an error, 1127 leaves 7 and is information, and 1130 leaves 10 and is a
    // warning.
    const int32_t R = (Code - 1100) % 20;
    if (R <= 6) return SeverityError;
    return R == 10 ? SeverityWarning : SeverityInformation;
  }
  // Signal codes are taken in full 32-bit arithmetic, so that the codes of signals from
  // index 131 on (500 x i beyond 65535) keep their meaning. Codes below 11000 keep the
  // results of unsigned 16-bit arithmetic, which puts code 0 into the last rule.
  const int32_t B = Code >= CheckSignalBase
                        ? (Code - CheckSignalBase) % CheckSignalStride
                        : static_cast<int32_t>(static_cast<uint16_t>(Code - CheckSignalBase) % CheckSignalStride);
  // The first 20 places of a signal's codes concern the signal as a whole and are listed singly.
  // What passes these three tests is 20 or more, so the subtraction below cannot go negative.
  if (B == 0 || (B >= 5 && B <= 19)) return SeverityInformation;
  if (B == 1 || B == 3) return SeverityError;
  if (B == 2 || B == 4) return SeverityWarning;
  // From place 20 on, blocks of 20 follow the same rule as the main header's: 46 leaves 6, an
  // error, and 50 leaves 10, a warning. With a base of 11000 and a stride of 500, code 0 wraps to
  // 54536, which leaves 36 and then 16, so headlines and blank lines count as information.
  const int32_t R = (B - 20) % 20;
  if (R <= 6) return SeverityError;
  return R == 10 ? SeverityWarning : SeverityInformation;
}

// ---- Life cycle and driver ----

TCustomEDFFileChecker::TCustomEDFFileChecker() : FFormatSettings(EnglishFormatSettings()) {
  // These settings serve the message texts in AddFmt as well as the reading of float fields, so a
  // change made here affects both.
  FFormatSettings.ThousandSeparator = 0;
}

TCustomEDFFileChecker::~TCustomEDFFileChecker() = default;

// The result is true only when the message list is empty, so a mere warning or recommendation
// makes it false too. Callers who care about the difference have to ask GetCodeSeverity about the
// codes.
bool TCustomEDFFileChecker::Check(TStream* Stream, const std::string& FileName, uint8_t Flags) {
  FFileName = FileName;
  // No exception derived from the checks reaches the caller: it becomes an entry in the list,
  // which also makes the result false. Messages collected before it are kept.
  try {
    RunChecks(Stream, Flags);
  } catch (const std::exception& E) {
    FErrors.Add(Format("EXCEPTION: %s", {std::string_view(E.what())}), 0);
  } catch (...) {
    FErrors.Add("EXCEPTION: unknown exception", 0);
  }
  return FErrors.Count() == 0;
}

// The stages build on each other: the raw header is judged straight from the stream, then a file
// object is opened on that stream, and the header checks and data scans work through that object.
// A null stream throws before anything is touched, and Check turns that into a message.
void TCustomEDFFileChecker::RunChecks(TStream* Stream, uint8_t Flags) {
  if (Stream == nullptr) throw EProgram("No stream to check");
  FStream = Stream;
  // The position is taken before the first read, because CheckRawHeader moves the stream to 0.
  const int64_t Position = FStream->Position();
  // The position is put back and the file object freed however the check ends.
  struct TRestore {
    TCustomEDFFileChecker& Checker;
    int64_t Position;
    ~TRestore() {
      // The file object works on the same stream, so it goes first; whatever its closing does to
      // the position is then undone by the next step.
      Checker.FFileUnderCheck.reset();
      try {
        Checker.FStream->SetPosition(Position);
      } catch (const std::exception& E) {
        LogSuppressedError("TCustomEDFFileChecker.RunChecks", &E);
      }
    }
  } Restore{*this, Position};

  // Counting before and after means that only messages added by the raw header check stop the run,
  // not entries that were in the list already.
  const size_t Before = FErrors.Count();
  CheckRawHeader();
  if (FErrors.Count() != Before) {
    FErrors.Add("Fatal error(s). Unable to check other header fields.", CheckCodeFatal);
    return;
  }
  // File() can be used only from here on, which is why CheckRawHeader reads the stream itself.
  OpenCheckedFile();
  // An abort left over from an earlier check must not stop this one. From here on, a stage is
  // entered only while the flag is unset.
  FAborted = false;
  if (!FAborted && (Flags & CheckHeaderFlag) != 0) CheckHeaders();
  // Without a record buffer there is nothing to read data records into. Each scan that was asked
  // for then leaves a message in its place, so that its absence is not taken for a good result.
  if (!File().RecordBuffer().empty()) {
    if (!FAborted && (Flags & CheckSignalRangesFlag) != 0) CheckSignalRanges();
    if (!FAborted && (Flags & CheckClippingFlag) != 0) CheckClipping();
  } else {
    if ((Flags & CheckSignalRangesFlag) != 0) FErrors.Add("Unable to check signal ranges (invalid file format).", 0);
    if ((Flags & CheckClippingFlag) != 0) FErrors.Add("Unable to check for clipped signals (invalid file format).", 0);
  }
  if (FAborted) FErrors.Add("User abort !", 0);
}

void TCustomEDFFileChecker::DoProgress(double Percent, const std::optional<std::string>& Message) {
  if (OnProgress) OnProgress(*this, Message, Percent);
}

void TCustomEDFFileChecker::RecordProgress(int32_t Record, int32_t Records) {
  if (!OnProgress) return;
  // Record counts from 0 and is taken as finished: record 0 of 4 gives 25 and record 3 gives 100.
  // Working in long double keeps the product from overflowing int32_t, and a count of 0 or less is
  // taken as 1 to avoid dividing by zero.
  const long double Percent =
      (static_cast<long double>(Record) * 100 + 100) / static_cast<long double>(Records > 0 ? Records : 1);
  DoProgress(static_cast<double>(RoundAwayFromZero(Percent)));
}

void TCustomEDFFileChecker::GetCheckStream(TCustomBaseEDFFile& /*Sender*/, TStream*& Stream, bool& OwnsStream) {
  Stream = FStream;
  // The stream belongs to the caller of Check, so the file object is told not to free it.
  OwnsStream = false;
}

void TCustomEDFFileChecker::OpenWithCheckStream(std::unique_ptr<TCustomBaseEDFFile> File, bool StrictRules) {
  // The handler hands out the caller's stream in place of one made from the file name, so it has
  // to be set before Open. It captures this checker, which is sound because the checker owns the
  // file object.
  File->OnCreateStream = [this](TCustomBaseEDFFile& Sender, TStream*& Stream, bool& OwnsStream) {
    GetCheckStream(Sender, Stream, OwnsStream);
  };
  File->SetStrict(StrictRules);
  // The checker never writes: not the headers it re-judges, not the annotations it reads
  // again into the file's list.
  File->SetReadOnly(true);
  File->SetFileName(FFileName);
  // Ownership moves before Open is called: if opening throws, the file object is already in the
  // member that RunChecks resets on its way out.
  FFileUnderCheck = std::move(File);
  FFileUnderCheck->Open();
}

void TCustomEDFFileChecker::AddFmt(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code) {
  FErrors.Add(Format(Fmt, Args, FFormatSettings), Code);
}

// ---- Field checks ----

void TCustomEDFFileChecker::CheckTextField(const std::string& Name, std::string_view Raw, int32_t Code) {
  // Code is the base code of the field, and the offset added to it names the kind of fault. The
  // two tests are independent, so one field can give both messages.
  if (!HasNoLeadingBlank(Raw)) AddFmt("- Field %s is not left justified", {Name}, Code + CheckOffsetNotLeftJustified);
  if (!IsPrintableASCII(Raw)) {
    AddFmt("- Field %s contains invalid ASCII character(s)", {Name}, Code + CheckOffsetInvalidASCII);
  }
}

// Note that Max comes before Min in the arguments. An int32_t cannot exceed the 2147483647 that
// several callers pass, so for them only the lower limit can give the out-of-range message.
void TCustomEDFFileChecker::CheckIntegerField(const std::string& Name, std::string_view Raw, int64_t Max, int64_t Min,
                                              int32_t Code) {
  CheckTextField(Name, Raw, Code);
  int32_t Value = 0;
  if (TryTrimmedInt(Raw, Value)) {
    if (Value < Min || Value > Max) AddFmt("- %s value is out of range", {Name}, Code + CheckOffsetOutOfRange);
  } else {
    AddFmt("- %s is not a valid integer value", {Name}, Code + CheckOffsetNotInteger);
  }
}

// Max comes before Min here too. The number is read with the checker's own format settings, and
// the range is judged only when the text could be read at all.
void TCustomEDFFileChecker::CheckFloatField(const std::string& Name, std::string_view Raw, long double Max,
                                            long double Min, int32_t Code) {
  CheckTextField(Name, Raw, Code);
  long double Value = 0;
  if (TryStrToFloat(Raw, Value, FFormatSettings)) {
    if (Value < Min || Value > Max) AddFmt("- %s value is out of range", {Name}, Code + CheckOffsetOutOfRange);
  } else {
    AddFmt("- %s is not a valid floating point value", {Name}, Code + CheckOffsetNotFloat);
  }
}

// ---- Raw header ----

void TCustomEDFFileChecker::CheckRawHeader() {
  const int64_t Size = FStream->Size();
  // With fewer bytes than a main header holds, the read below could not be filled, so nothing else
  // is judged.
  if (Size < EDFMainHeaderSize) {
    FErrors.Add("File is too small to be a valid EDF/EDF+ file", CheckCodeFileTooSmall);
    return;
  }
  std::array<char, EDFMainHeaderSize> Header{};
  FStream->SetPosition(0);
  FStream->ReadBuffer(Header.data(), EDFMainHeaderSize);
  const std::string_view Bytes(Header.data(), Header.size());

  // The version takes the first 8 bytes of the header and the number of signals the last 4, bytes
  // 252 to 255. A wrong version does not end the check, so both fields can be reported in one run.
  const std::string_view Version = Bytes.substr(0, 8);
  if (Trim(Version) != "0") AddFmt("Invalid field: Version (%s)", {RawForMessage(Version)}, CheckCodeVersion);

  const std::string_view Signals = Bytes.substr(252, 4);
  int32_t Count = 0;
  if (!TryTrimmedInt(Signals, Count)) {
    AddFmt("Invalid field: Nr of Signals (%s)", {RawForMessage(Signals)}, CheckCodeNumberOfSignals);
  } else if (Count < 0) {
    FErrors.Add("Number of signals should be >= 0", CheckCodeNumberOfSignals);
  } else if (Size <= (static_cast<int64_t>(Count) + 1) * EDFSignalHeaderSize) {
    FErrors.Add("File is too small to be a valid EDF/EDF+ file", CheckCodeFileTooSmall);
  }
}

// ---- Main header ----

void TCustomEDFFileChecker::CheckMainHeader() {
  TCustomEDFFileInfo& Info = File().FileInfo();
  // Judging the record again reads it from its raw fields, which also puts back the
  // number of records the header states; the scans keep the number of complete records
  // that the file object found at opening.
  const int32_t Records = Info.NumberOfRecords();
  bool AllValid = false;
  {
    // Plain EDF files are opened with lenient rules and judged strictly only inside these braces;
    // for other files the guard changes nothing. The braces close before the record count is put
    // back, so that undoing the strict rules cannot disturb it.
    TStrictWhileJudged Strict(Info, IsPlainEDF());
    AllValid = Info.AllFieldsValid();
  }
  Info.SetNumberOfRecordsUnmodified(Records);
  // A valid record leaves no message at all. Otherwise the fields are tested again one by one from
  // their raw texts, to tell which of them is at fault.
  if (AllValid) return;

  const TEDFFileInfoRaw& Raw = Info.RawFields();
  FErrors.Add("There are one or more FileInfo field errors:", 0);
  CheckTextField("Version", Raw.Version(), CheckCodeVersion);
  CheckTextField("Patient Information", Raw.Patient(), CheckCodePatient);
  CheckTextField("Recording Information", Raw.Recording(), CheckCodeRecording);
  CheckTextField("Start date", Raw.StartDate(), CheckCodeStartDate);
  if (!IsValidDateTimeStr(Raw.StartDate(), "dd.mm.yy", 0)) {
    FErrors.Add("- Start date is not properly formatted (dd.mm.yy)", CheckCodeStartDate + CheckOffsetFormat);
  }
  CheckTextField("Start time", Raw.StartTime(), CheckCodeStartTime);
  // In the pattern "nn" stands for the minutes, since "mm" is the month in the date pattern above;
  // the message uses the customary "hh.mm.ss".
  if (!IsValidDateTimeStr(Raw.StartTime(), "hh.nn.ss", 0)) {
    FErrors.Add("- Start time is not properly formatted (hh.mm.ss)", CheckCodeStartTime + CheckOffsetFormat);
  }
  CheckIntegerField("Header size", Raw.HeaderBytes(), 2147483647, 256, CheckCodeHeaderSize);
  CheckTextField("Reserved", Raw.Reserved(), CheckCodeReserved);
  if (!IsPlainEDF()) {
    // The record's own Reserved text is compared here and not the raw field, which is padded to
    // its full width.
    const std::string& Reserved = Info.Reserved();
    if (Reserved != "EDF+D" && Reserved != "EDF+C") {
      AddFmt("- Reserved should be \"%s\" or \"%s\"", {"EDF+D", "EDF+C"}, 0);
    }
  }
  // The lower limit is -1 because that value marks an unknown number of records. It is no fault of
  // the field itself; CheckFileStatus has a separate message for it.
  CheckIntegerField("Nr datarecords", Raw.NumberOfRecords(), 2147483647, -1, CheckCodeNumberOfRecords);
  CheckFloatField("Datarecord duration", Raw.RecordDuration(), 1.7e308L, 0, CheckCodeDuration);
  // The record may reject a duration that reads as a number within the range, and this line
  // reports that case.
  if (!FErrors.HasCode(CheckCodeDuration) && !Info.FieldValid(efiRecordDuration)) {
    FErrors.Add("- Invalid Datarecord duration", CheckCodeDuration);
  }
  CheckIntegerField("Nr signals", Raw.NumberOfSignals(), 2147483647, 0, CheckCodeNumberOfSignals);
  FErrors.Add("", 0);
}

// ---- Status word ----

bool TCustomEDFFileChecker::RawHeaderSizeMismatch() {
  const TCustomBaseEDFFile& F = File();
  const TEDFFileInfoRaw& Raw = F.FileInfo().RawFields();
  int32_t Signals = 0;
  int32_t Records = 0;
  // Comparing with SignalCount also makes sure that the loop below asks only for signals the file
  // object holds.
  if (!TryTrimmedInt(Raw.NumberOfSignals(), Signals) || Signals < 0 || Signals != F.SignalCount()) return false;
  if (!TryTrimmedInt(Raw.NumberOfRecords(), Records) || Records < 0) return false;
  int64_t RecordSamples = 0;
  for (int32_t I = 0; I < Signals; ++I) {
    int32_t Samples = 0;
    if (!TryTrimmedInt(F.SignalInfo(I).RawFields().SamplesPerRecord(), Samples) || Samples < 0) return false;
    // Samples take 2 bytes each. For 2 signals with 256 and 1 samples per record and 10 records,
    // the headers need 3 x 256 = 768 bytes and the data 10 x 257 x 2 = 5140, so the file should
    // have 5908.
    RecordSamples += Samples;
  }
  // The header's own size is what its number of signals makes it, whatever its size field says.
  const int64_t Expected =
      (static_cast<int64_t>(Signals) + 1) * EDFSignalHeaderSize + static_cast<int64_t>(Records) * RecordSamples * 2;
  return FStream->Size() != Expected;
}

void TCustomEDFFileChecker::CheckFileStatus() {
  // This is a local copy: the size bit that may be added below does not change the status of the
  // file object.
  TEDFHeaderErrorTypes Status = File().Status();
  // A file object that finds a header invalid stops before it compares the file's size with
  // the header's: the size is judged here from the header texts, so that it is not left out.
  constexpr TEDFHeaderErrorTypes HeaderInvalid =
      EDFStatusBit(TEDFHeaderErrorType::EDFFileInfoError) | EDFStatusBit(TEDFHeaderErrorType::EDFSignalInfoError);
  if ((Status & HeaderInvalid) != 0 && RawHeaderSizeMismatch())
    Status |= EDFStatusBit(TEDFHeaderErrorType::EDFFileSizeMismatchError);
  // A status with nothing beyond its two lowest bits ends here, without a headline.
  if ((Status & ~TEDFHeaderErrorTypes{3}) == 0) return;
  struct TStatusMessage {
    TEDFHeaderErrorType Member;
    const char* Text;
    int32_t Code;
  };
  // Messages appear in the order of this table, not of the bits. A new status member needs a row
  // here, and the array size raised with it, or its bit would produce the headline with nothing
  // below it.
  static constexpr std::array<TStatusMessage, 7> Messages{{
      {TEDFHeaderErrorType::EDFUnkownNumberOfDataRecords, "- The number of datarecords should be specified (<> -1)",
       CheckCodeUnknownRecordCount},
      {TEDFHeaderErrorType::EDFRecommendedRecordSizeError,
       "- The datarecord size is larger than the recommended maximum size (61440)", CheckCodeRecordSize},
      {TEDFHeaderErrorType::EDFSampleRecDurationError, "- The datarecord duration is invalid", CheckCodeRecordDuration},
      {TEDFHeaderErrorType::EDFFileSizeMismatchError,
       "- The filesize does not match the specified file and signal information", CheckCodeFileSize},
      {TEDFHeaderErrorType::EDFPlusMissingAnnotationSignal, "- The annotation signal is missing",
       CheckCodeMissingAnnotationSignal},
      {TEDFHeaderErrorType::EDFPlusAnnotationSignalError, "- The annotation signal has errors",
       CheckCodeAnnotationSignalErrors},
      {TEDFHeaderErrorType::EDFPlusAnnotationFirstOffsetError,
       "- The onset of the first time stamp annotation should be >= 0s and < 1s", CheckCodeFirstOnset},
  }};
  FErrors.Add("Extended file header errors and warnings:", 0);
  for (const TStatusMessage& M : Messages) {
    if ((Status & EDFStatusBit(M.Member)) != 0) FErrors.Add(M.Text, M.Code);
  }
  FErrors.Add("", 0);
}

// ---- Signal headers ----

void TCustomEDFFileChecker::CheckSignalHeaders() {
  TCustomBaseEDFFile& F = File();
  for (int32_t I = 0; I < F.SignalCount(); ++I) {
    TCustomEDFSignalInfo& Signal = F.SignalInfo(I);
    bool AllValid = false;
    {
      // As in CheckMainHeader, strict rules hold only while the signal is judged, and only for
      // plain EDF.
      TStrictWhileJudged Strict(Signal, IsPlainEDF());
      AllValid = Signal.AllFieldsValid();
    }
    if (AllValid) continue;
    const TEDFSignalInfoRaw& Raw = Signal.RawFields();
    // Each signal has its own range of codes, so the same fault in two signals gives two different
    // codes. The message texts count signals from 1, the codes from index 0.
    const int32_t S = CheckSignalCode(I);
    AddFmt("Signal %d info has one or more field errors:", {I + 1}, 0);
    CheckTextField("Label", Raw.Label(), S + CheckSignalLabel);
    CheckTextField("TransducerType", Raw.Transducer(), S + CheckSignalTransducer);
    CheckTextField("Physical dimension", Raw.PhysicalDimension(), S + CheckSignalPhysicalDimension);
    CheckFloatField("Physical minimum", Raw.PhysicalMinimum(), 1.7e308L, -1.7e308L, S + CheckSignalPhysicalMinimum);
    CheckFloatField("Physical maximum", Raw.PhysicalMaximum(), 1.7e308L, -1.7e308L, S + CheckSignalPhysicalMaximum);
    CheckIntegerField("Digital minimum", Raw.DigitalMinimum(), 32767, -32768, S + CheckSignalDigitalMinimum);
    CheckIntegerField("Digital maximum", Raw.DigitalMaximum(), 32767, -32768, S + CheckSignalDigitalMaximum);
    // An unreadable field falls back to the limit that cannot make the pair look reversed: with
    // the minimum unreadable and a maximum of 0, 0 < -32768 is false. Equal values pass.
    if (TrimmedIntDef(Raw.DigitalMaximum(), 32767) < TrimmedIntDef(Raw.DigitalMinimum(), -32768)) {
      FErrors.Add("- Digital minumum value > Digital maximum value", S + CheckSignalDigitalMinAboveMax);
    }
    CheckTextField("Prefilter", Raw.Prefiltering(), S + CheckSignalPrefilter);
    CheckIntegerField("Nr of samples", Raw.SamplesPerRecord(), 2147483647, 0, S + CheckSignalSamples);
    CheckTextField("Reserved", Raw.Reserved(), S + CheckSignalReserved);
    FErrors.Add("", 0);
  }
}

// ---- Log-float prefilters ----

namespace {

// The first pattern ignores case and decides whether a prefilter claims a log conversion at all;
// the second finds the properly written form. A text such as "SIGN*ln[...]" matches only the first
// and earns a remark about its case.
constexpr const char* LogFloatExpression = R"(((?i)sign\*LN\[sign\*\(.*\)/\(.*\)\]\/\(.*\)))";
constexpr const char* LogFloatExpressionCased = R"((sign\*LN\[sign\*\(.*\)/\(.*\)\]\/\(.*\)))";

bool EndsWithText(std::string_view S, std::string_view Suffix) {
  // The sizes are compared first because the subtraction is unsigned and would wrap for a suffix
  // longer than the text.
  return S.size() >= Suffix.size() && SameText(S.substr(S.size() - Suffix.size()), Suffix);
}

// The position of Sub in S ignoring the case of ASCII letters, from From; npos when none.
size_t FindText(std::string_view S, std::string_view Sub, size_t From) {
  if (Sub.size() > S.size()) return std::string_view::npos;
  for (size_t P = From; P + Sub.size() <= S.size(); ++P) {
    if (SameText(S.substr(P, Sub.size()), Sub)) return P;
  }
  return std::string_view::npos;
}

// Text quoted so that a regular expression matches it literally.
std::string LiteralExpression(std::string_view Text) {
  std::string Result;
  for (char C : Text) {
    // A unit may hold such characters: "uV^2" becomes "uV\^2", where a bare "^" would be read as
    // an anchor and never match.
    if (std::string_view("\\^$.|?*+()[]{}/-").find(C) != std::string_view::npos) Result += '\\';
    Result += C;
  }
  return Result;
}

// The remarks about one of the three 8-character fields of a log-float prefilter.
void CheckLogFloatPart(const std::string& Name, const std::string& Part, bool Numeric, const TFormatSettings& FS,
                       std::vector<std::string>& Remarks) {
  if (Part.size() != 8) Remarks.push_back(Name + " field is not 8 characters long");
  if (!IsPrintableASCII(Part)) Remarks.push_back(Name + " field contains invalid ASCII characters");
  if (!Part.empty() && Part.front() == ' ') Remarks.push_back(Name + " field is not left justified");
  // The dimension is plain text; only the other two fields are read as numbers.
  if (!Numeric) return;
  long double Value = 0;
  if (!TryStrToFloat(Part, Value, FS)) {
    Remarks.push_back(Name + " field is not a valid float value");
  } else if (!(Value > 0)) {
    Remarks.push_back(Name + " field is out of range (<= 0)");
  }
}

}  // namespace

void TCustomEDFFileChecker::CheckLogFloatPrefilters() {
  const TRegExpression AnyCase(LogFloatExpression);
  const TRegExpression Cased(LogFloatExpressionCased);
  // The lazy ".*?" stops at the first closing bracket, so each search yields one field. A greedy
  // one would run from the first bracket to the last.
  const TRegExpression Part(R"(\(.*?\))");
  TCustomBaseEDFFile& F = File();
  for (int32_t I = 0; I < F.SignalCount(); ++I) {
    const TCustomEDFSignalInfo& Signal = F.SignalInfo(I);
    const std::string& Prefilter = Signal.Prefiltering();
    size_t Start = 0;
    size_t Length = 0;
    if (!AnyCase.Find(Prefilter, 0, Start, Length)) continue;
    // The fields are later cut from this match, which exists whatever the case of the letters.
    const std::string M = Prefilter.substr(Start, Length);

    std::vector<std::string> Remarks;
    size_t CasedStart = 0;
    size_t CasedLength = 0;
    std::string X;
    if (Cased.Find(Prefilter, 0, CasedStart, CasedLength)) {
      X = Prefilter.substr(CasedStart, CasedLength);
    } else {
      Remarks.push_back("Character case is not ok. String should start with 'sign*LN[sign*'");
    }
    // X is now the whole formula with its unit, such as "...=uV". When the case was wrong the
    // formula part is empty, and only "=uV" is searched for.
    X += "=" + Signal.GetPhysicalDimension();

    const size_t At = FindText(Prefilter, X, 0);
    bool Followed = false;
    // A hit counts only when a blank or comma follows it, so that "=uV" is not taken from the
    // start of a longer unit like "=uVs". The search goes on from the next character until a hit
    // counts or none is left; a hit at the very end is covered by EndsWithText below.
    for (size_t P = At; P != std::string::npos && !Followed; P = FindText(Prefilter, X, P + 1)) {
      const size_t After = P + X.size();
      Followed = After < Prefilter.size() && (Prefilter[After] == ' ' || Prefilter[After] == ',');
    }
    if (!EndsWithText(Prefilter, X) && !Followed) {
      // The names follow the order of the brackets in the formula, and From moves past each one
      // found so that the next search gets the next field.
      static const std::array<const char*, 3> Names{"Dimension", "Ymin", "'a'"};
      size_t From = 0;
      for (size_t K = 0; K < Names.size(); ++K) {
        size_t PartStart = 0;
        size_t PartLength = 0;
        if (!Part.Find(M, From, PartStart, PartLength)) break;
        From = PartStart + PartLength;
        // The brackets are cut off: a part of 10 characters leaves the 8 of the field, padding
        // blanks included.
        const std::string Inner = PartLength >= 2 ? M.substr(PartStart + 1, PartLength - 2) : std::string();
        CheckLogFloatPart(Names[K], Inner, K > 0, FFormatSettings, Remarks);
      }
      const TEDFSignalInfoRaw& Raw = Signal.RawFields();
      // A dimension other than "Filtered" is accepted if the formula in the prefilter is followed
      // by "=" and that same dimension.
      if (Raw.PhysicalDimension() != "Filtered") {
        // The dimension is matched as it stands, whatever characters it holds.
        const TRegExpression WithDimension(std::string(LogFloatExpression) + "=" +
                                           LiteralExpression(TrimRight(Raw.PhysicalDimension())));
        if (!WithDimension.Match(Prefilter)) Remarks.push_back("Physical dimension: value should be 'Filtered'");
      }
      if (TrimmedIntDef(Raw.PhysicalMinimum(), -1) != -32767) {
        Remarks.push_back("Physical minimum: value should be -32767");
      }
      if (TrimmedIntDef(Raw.PhysicalMaximum(), -1) != 32767)
        Remarks.push_back("Physical maximum: value should be 32767");
      if (TrimmedIntDef(Raw.DigitalMinimum(), -1) != -32767)
        Remarks.push_back("Digital minimum: value should be -32767");
      if (TrimmedIntDef(Raw.DigitalMaximum(), -1) != 32767) Remarks.push_back("Digital maximum: value should be 32767");
    }
    // One headline carries the signal's code and the remarks below it have code 0, so a signal
    // adds this code at most once.
    if (Remarks.empty()) continue;
    AddFmt(
        "Signal %d (%s): prefilter indicates that the signal is log converted. However the following errors where "
        "found:",
        {I + 1, Signal.Label()}, CheckSignalCode(I) + CheckSignalLogFloat);
    for (const std::string& R : Remarks) FErrors.Add("- " + R, 0);
  }
}

// ---- Hypnogram signals ----

void TCustomEDFFileChecker::CheckHypnogramSignals() {
  // The "^" ties the word to the start of the label, so a label that has it further on is not
  // treated as a hypnogram.
  const TRegExpression Hypnogram("((?i)^hypnogram)");
  TCustomBaseEDFFile& F = File();
  for (int32_t I = 0; I < F.SignalCount(); ++I) {
    const TCustomEDFSignalInfo& Signal = F.SignalInfo(I);
    if (!Hypnogram.Match(Signal.Label())) continue;
    std::vector<std::string> Recommendations;
    // These are recommendations, not rules: both ranges should run from 0 to 9, so that digital
    // and physical values are the same. The values come from the parsed record, not from the raw
    // texts.
    if (Signal.DigitalMinimum() != 0) Recommendations.emplace_back("RECOMMENDED: Digital Minimum = 0");
    if (Signal.DigitalMaximum() != 9) Recommendations.emplace_back("RECOMMENDED: Digital Maximum = 9");
    if (Signal.PhysicalMinimum() != 0) Recommendations.emplace_back("RECOMMENDED: Physical Minimum = 0");
    if (Signal.PhysicalMaximum() != 9) Recommendations.emplace_back("RECOMMENDED: Physical Maximum = 9");
    if (Recommendations.empty()) continue;
    AddFmt(
        "Signal %d (%s): signallabel indicates that the signal is a marvek type hypnogram. Please review the "
        "following recommendations:",
        {I + 1, Signal.Label()}, CheckSignalCode(I) + CheckSignalHypnogram);
    for (const std::string& R : Recommendations) FErrors.Add("- " + R, 0);
  }
}

// ---- Plain EDF ----

void TEDFFileChecker::OpenCheckedFile() { OpenWithCheckStream(std::make_unique<TEDFFile>(), false); }

// The order of the calls is the order of the messages. The strict rules used by the main and
// signal header checks are undone before each returns, so the last two checks see the records
// under the rules they were opened with.
void TEDFFileChecker::CheckHeaders() {
  CheckMainHeader();
  CheckFileStatus();
  CheckSignalHeaders();
  CheckLogFloatPrefilters();
  CheckHypnogramSignals();
}

}  // namespace quorvel
