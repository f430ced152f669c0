// Reading, validating and changing the main header of a recording file.
#include "recording/edf/EDFFileInfo.h"

#include <cmath>
#include <limits>

#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Locale.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {

// Doubles are equal within max(1e-12, 1e-12 x the smaller magnitude); NaN equals NaN.
bool EqualDates(double A, double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return CompareDoubleEps(A, B, 0) == 0;
}

// Extended numbers are equal within max(1e-16, 1e-16 x the smaller magnitude).
bool EqualDurations(long double A, long double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return CompareFloatEps(A, B, 0) == 0;
}

bool ParseDateTime(std::string_view Text, const char* Format, double& Value) {
  return TryStrToDateTimeFmt(std::string(Text), Format, Value, EnglishLCID);
}

bool TryInt32(std::string_view Text, int32_t& Value) { return EDFTryInt32(Text, Value); }

// Only success counts here; the parsed value is thrown away.
bool ParsesAs(std::string_view Text, std::string_view Format) {
  double Value = 0;
  return ParseDateTime(Text, std::string(Format).c_str(), Value);
}

// The date of Text parsed with a two-digit-year Format, its year placed by the EDF pivot.
bool TryPivotDate(std::string_view Text, std::string_view Format, TDateTime& Date) {
  double Value = 0;
  if (!ParseDateTime(Text, std::string(Format).c_str(), Value)) return false;
  TDateTimeParts Parts;
  // The century the parser chose is dropped and only the last two digits of the year count: 84
  // becomes 2084, 85 becomes 1985.
  if (!TryDecodeDateTime(Value, Parts)) return false;
  const auto YY = static_cast<uint16_t>(Parts.Year % 100);
  const uint16_t Year = YY < 85 ? static_cast<uint16_t>(2000 + YY) : static_cast<uint16_t>(1900 + YY);
  return TryEncodeDate(Year, Parts.Month, Parts.Day, Date);
}

// The lenient repairs of plain EDF start texts: blanks become "0", and a missing leading
// zero of the first and second number is added.
std::string RepairLenient(std::string_view Text) {
  std::string S(Text);
  for (char& C : S)
    if (C == ' ') C = '0';
  auto IsDigit = [](char C) { return C >= '0' && C <= '9'; };
  if (S.size() > 1 && !IsDigit(S[1])) S.insert(0, "0");
  if (S.size() > 4 && !IsDigit(S[4])) S.insert(3, "0");
  return S;
}

}  // namespace

// ---- TCustomEDFFileInfo ----

TCustomEDFFileInfo::TCustomEDFFileInfo(TCustomBaseEDFFile* Owner) : TCustomEDFFileHeaderInfo(Owner, EDFMainFieldCount) {
  // These three texts may be empty, so a new record starts with them valid.
  SetFieldValid(efiPatient, true);
  SetFieldValid(efiRecording, true);
  SetFieldValid(efiReserved, true);
}

void TCustomEDFFileInfo::Revalidate() {
  const bool HadData = HasData();
  // SetHeaderBytes and SetNumberOfSignals raise while HasData is on, so it must be off for the
  // reading and restored on both ways out.
  SetHasData(false);
  try {
    // A copy is passed because ReadFromRaw assigns to FRawFields and SetNumberOfRecords may write
    // into it while the argument is still being read.
    ReadFromRaw(TEDFFileInfoRaw(FRawFields));
  } catch (...) {
    SetHasData(HadData);
    throw;
  }
  SetHasData(HadData);
}

// HasData must be off when this is called. A number or start text that doesn't parse leaves the
// earlier typed value in place, but its field stays invalid because validity was cleared first.
void TCustomEDFFileInfo::ReadFromRaw(const TEDFFileInfoRaw& Raw) {
  FReadingRaw = true;
  // The destructor resets the flag even when a setter raises; otherwise later edits would be taken
  // for reading and FRecordingKept would stay true.
  struct TReading {
    bool& Flag;
    ~TReading() { Flag = false; }
  } Reading{FReadingRaw};
  // The raw record must be in place before the setters run: StoreRecording judges the raw
  // recording text and SetNumberOfRecords looks at the raw count.
  FRawFields = Raw;
  ClearFieldValidity();
  FRecordingAsRead = EDFTrimRight(Raw.Recording());
  FRecordingKept = true;

  SetVersion(Raw.Version());
  // The base SetPatient and SetRecording store only the text, so the subfields are filled here for
  // plain EDF too. Both come before the start date, since the EDF+ SetStartDate composes the
  // recording text from these subfields.
  FPatientInfo.SetText(Raw.Patient());
  SetPatient(Raw.Patient());
  FRecordingInfo.SetText(Raw.Recording());
  SetRecording(Raw.Recording());

  SetStartDateText(EDFTrim(Raw.StartDate()));
  SetStartTimeText(EDFTrim(Raw.StartTime()));

  int32_t Value = 0;
  const bool HeaderBytesRead = TryInt32(Raw.HeaderBytes(), Value);
  if (HeaderBytesRead) SetHeaderBytes(Value);
  SetReserved(Raw.Reserved());
  if (TryInt32(Raw.NumberOfRecords(), Value)) SetNumberOfRecords(Value);

  long double Duration = 0;
  if (TryParseNumber(EDFTrim(Raw.RecordDuration()), Duration)) {
    SetRecordDuration(Duration);
  } else {
    SetFieldValid(efiRecordDuration, false);
  }

  if (TryInt32(Raw.NumberOfSignals(), Value)) {
    // Setting the number of signals also sets the header bytes; the value read wins.
    const int32_t SavedBytes = FHeaderBytes;
    const bool SavedValid = StoredFieldValid(efiHeaderBytes);
    SetNumberOfSignals(Value);
    FHeaderBytes = SavedBytes;
    SetFieldValid(efiHeaderBytes, SavedValid);
  }
  const bool SignalsValid = StoredFieldValid(efiNumberOfSignals);
  // The header must hold one block for the main fields and one per signal, so 3 signals need 4 *
  // EDFSignalHeaderSize bytes. The sum is done in 64 bits so that a huge signal count can't
  // overflow. Without a valid signal count the header bytes can't be confirmed and are invalid as
  // well.
  if (!(SignalsValid &&
        static_cast<int64_t>(FHeaderBytes) == (static_cast<int64_t>(FNumberOfSignals) + 1) * EDFSignalHeaderSize)) {
    SetFieldValid(efiHeaderBytes, false);
  }

  // The setters above marked the record modified; reading is no change, so the mark is removed.
  SetModified(false);

  // The strict rules test the untrimmed raw texts and only withdraw validity. A start text that
  // just the lenient reading accepts keeps its typed value but counts as invalid.
  if (FStrict) {
    if (!ParsesAs(Raw.StartDate(), "dd.mm.yy")) SetFieldValid(efiStartDate, false);
    if (!ParsesAs(Raw.StartTime(), "hh.nn.ss")) SetFieldValid(efiStartTime, false);
    if (EDFBeginsWithBlank(Raw.NumberOfRecords())) SetFieldValid(efiNumberOfRecords, false);
    if (EDFBeginsWithBlank(Raw.RecordDuration())) SetFieldValid(efiRecordDuration, false);
    if (EDFBeginsWithBlank(Raw.NumberOfSignals())) SetFieldValid(efiNumberOfSignals, false);
  }
}

IHPDateTime TCustomEDFFileInfo::GetStartTime() const { return THPDateTime::Create(FStartDateTime); }

TDateTime TCustomEDFFileInfo::GetEndDateTime() const {
  if (!AllFieldsValid()) throw EDataFileFieldValue("Invalid field value(s)");
  // Records times seconds, turned into days: 1440 records of 30 s are 43200 s, which adds 0.5.
  return FStartDateTime + static_cast<double>(static_cast<long double>(FNumberOfRecords) * FRecordDuration / 86400.0L);
}

IHPDateTime TCustomEDFFileInfo::GetEndTime() const {
  if (!AllFieldsValid()) throw EDataFileFieldValue("Invalid field value(s)");
  return THPDateTime::CreateOffset(GetStartTime(), static_cast<long double>(FNumberOfRecords) * FRecordDuration);
}

IHPDateTime TCustomEDFFileInfo::GetRecordsEndTime() const { return GetEndTime(); }

// Any text is stored without its trailing blanks, but only "0" is valid.
void TCustomEDFFileInfo::SetVersion(std::string_view Text) {
  std::string Trimmed = EDFTrimRight(Text);
  if (Trimmed != FVersion) {
    FVersion = std::move(Trimmed);
    SetModified(true);
  }
  SetFieldValid(efiVersion, FVersion == "0");
}

void TCustomEDFFileInfo::SetPatient(std::string_view Text) { SetFieldValid(efiPatient, StoreText(FPatient, Text)); }

void TCustomEDFFileInfo::SetRecording(std::string_view Text) { StoreRecording(Text); }

void TCustomEDFFileInfo::StoreRecording(std::string_view Text) {
  // Filling in the subfields while reading (the EDF+ start date) is no change.
  if (!FReadingRaw && EDFTrimRight(Text) != FRecording) FRecordingKept = false;
  bool Valid = StoreText(FRecording, Text);
  // While reading, the field is judged as the file holds it: the text composed from the
  // subfields loses what they trim (a control character at a subfield's edge), which must
  // still make the field invalid under the strict rules.
  if (FReadingRaw) Valid = Valid && EDFTextFieldValid(FRawFields.Recording(), Strict());
  SetFieldValid(efiRecording, Valid);
}

void TCustomEDFFileInfo::SetRecordingAdditional(std::string_view Text) {
  if (FRecordingInfo.Additional() != Text) {
    FRecordingInfo.SetAdditional(std::string(Text));
    SetModified(true);
  }
  // The text is composed and judged again even when the subfield is unchanged.
  StoreRecording(EDFTrimRight(FRecordingInfo.GetText()));
}

void TCustomEDFFileInfo::SetRecordingStartDate(TDateTime Date) {
  if (!EqualDates(FRecordingInfo.StartDate(), Date)) {
    FRecordingInfo.SetStartDate(Date);
    SetModified(true);
  }
  StoreRecording(EDFTrimRight(FRecordingInfo.GetText()));
  if (StoredFieldValid(efiRecording)) UpdateStartDateTime();
}

// 45000.75 is kept as 45000. Validity is judged on the value passed in, so -0.5 is invalid
// although its whole part is zero, and NaN fails the comparison too.
void TCustomEDFFileInfo::SetStartDate(TDateTime Date) {
  const TDateTime Day = std::trunc(Date);
  if (!EqualDates(FStartDate, Day)) {
    FStartDate = Day;
    SetModified(true);
  }
  SetFieldValid(efiStartDate, Date >= 0);
  UpdateStartDateTime();
}

void TCustomEDFFileInfo::SetStartTimeOfDay(TDateTime Time) {
  const TDateTime Fraction = Time - std::trunc(Time);
  if (!EqualDates(FStartTimeOfDay, Fraction)) {
    FStartTimeOfDay = Fraction;
    SetModified(true);
  }
  SetFieldValid(efiStartTime, Time >= 0);
  UpdateStartDateTime();
}

// Both setters take the full value and each keeps its own part. Between the two calls
// FStartDateTime can pair the new day with the old time.
void TCustomEDFFileInfo::SetStartDateTime(TDateTime Value) {
  SetStartDate(Value);
  SetStartTimeOfDay(Value);
}

void TCustomEDFFileInfo::SetStartTime(const IHPDateTime& Value) { SetStartDateTime(Value ? Value->AsDateTime() : 0); }

void TCustomEDFFileInfo::UpdateStartDateTime() {
  // While either part is invalid, the previous sum is kept.
  if (StoredFieldValid(efiStartDate) && StoredFieldValid(efiStartTime)) FStartDateTime = FStartDate + FStartTimeOfDay;
}

void TCustomEDFFileInfo::SetHeaderBytes(int32_t Value) {
  // Checked before anything is stored, so a refused call leaves the record as it was.
  if (HasData()) throw EDataFileDataExists("Data file already contains data");
  if (Value != FHeaderBytes) {
    FHeaderBytes = Value;
    SetModified(true);
  }
  SetFieldValid(efiHeaderBytes, Value >= 0);
}

void TCustomEDFFileInfo::SetReserved(std::string_view Text) { SetFieldValid(efiReserved, StoreText(FReserved, Text)); }

// Plain EDF ignores the request and stays continuous; EDF+ overrides this.
void TCustomEDFFileInfo::SetContinuous(bool /*Value*/) {}

void TCustomEDFFileInfo::SetNumberOfRecords(int32_t Value) {
  if (Value != FNumberOfRecords) {
    FNumberOfRecords = Value;
    SetModified(true);
  }
  SetFieldValid(efiNumberOfRecords, Value >= -1);
  // A blank raw count is filled in so that a later Revalidate, which reads the raw fields again,
  // finds a number there.
  if (EDFTrim(FRawFields.NumberOfRecords()).empty()) FRawFields.SetNumberOfRecords(std::to_string(Value));
}

void TCustomEDFFileInfo::SetNumberOfRecordsUnmodified(int32_t Value) {
  // The earlier mark is restored, not cleared, so changes made before this call still count.
  const bool WasModified = Modified();
  SetNumberOfRecords(Value);
  SetModified(WasModified);
}

// The value is stored even when it is invalid. NaN fails both comparisons and so is invalid.
bool TCustomEDFFileInfo::SetRecordDuration(long double Seconds) {
  if (!EqualDurations(FRecordDuration, Seconds)) {
    FRecordDuration = Seconds;
    SetModified(true);
  }
  const bool Valid = Seconds > 0 && Seconds <= EDFMaxRecordDuration;
  SetFieldValid(efiRecordDuration, Valid);
  return Valid;
}

void TCustomEDFFileInfo::SetNumberOfSignals(int32_t Value) {
  if (HasData()) throw EDataFileDataExists("Data file already contains data");
  if (Value != FNumberOfSignals) {
    FNumberOfSignals = Value;
    SetModified(true);
  }
  SetFieldValid(efiNumberOfSignals, Value >= 0);
  // Computed in 64 bits and capped at INT32_MAX, since a large signal count would overflow 32
  // bits. A negative count gives 0 bytes.
  const int64_t Bytes = Value < 0 ? 0 : (static_cast<int64_t>(Value) + 1) * EDFSignalHeaderSize;
  SetHeaderBytes(static_cast<int32_t>(std::min<int64_t>(Bytes, INT32_MAX)));
}

void TCustomEDFFileInfo::SetSubsecondStart(long double /*Seconds*/) {}

// ---- TEDFFileInfo ----

void TEDFFileInfo::ReadFromRaw(const TEDFFileInfoRaw& Raw) {
  TCustomEDFFileInfo::ReadFromRaw(Raw);
  FContinuous = true;
  FSubsecondStart = 0;
}

void TEDFFileInfo::SetStartDateText(std::string_view Text) {
  TDateTime Date = 0;
  // A text that can't be read leaves the date and its validity untouched; during ReadFromRaw the
  // field was already cleared, so it stays invalid.
  if (TryPivotDate(RepairLenient(Text), "dd?mm?yy", Date)) SetStartDate(Date);
}

void TEDFFileInfo::SetStartTimeText(std::string_view Text) {
  double Value = 0;
  if (ParseDateTime(RepairLenient(Text), "hh?nn?ss", Value)) SetStartTimeOfDay(Value - std::trunc(Value));
}

// ---- TEDFPlusFileInfo ----

TEDFPlusFileInfo::TEDFPlusFileInfo(TCustomBaseEDFFile* Owner) : TCustomEDFFileInfo(Owner) {
  // EDF+ allows a duration of 0, so the initial value is already valid.
  SetFieldValid(efiRecordDuration, true);
}

std::string TEDFPlusFileInfo::GetRecording() const { return EDFTrimRight(FRecordingInfo.GetText()); }

bool TEDFPlusFileInfo::GetContinuous() const { return FReserved.compare(0, 5, "EDF+C") == 0; }

IHPDateTime TEDFPlusFileInfo::GetStartTime() const {
  IHPDateTime Start = THPDateTime::Create(FStartDateTime);
  // A NaN subsecond start is left out, which keeps the result at the whole-second start.
  if (!std::isnan(FSubsecondStart)) Start->AddSeconds(FSubsecondStart);
  return Start;
}

IHPDateTime TEDFPlusFileInfo::GetRecordsEndTime() const {
  if (!AllFieldsValid()) throw EDataFileFieldValue("Invalid field value(s)");
  // The last record begins after all the others: 10 records of 2 s with a subsecond start of 0.25
  // give 18.25, and the end is 20.25 s after FStartDateTime.
  long double LastOnset = FSubsecondStart + static_cast<long double>(FNumberOfRecords - 1) * FRecordDuration;
  // Gaps between records make the computed onset wrong for a discontinuous file, so the file's own
  // onset is used; NaN falls back to the computed one.
  if (!GetContinuous()) {
    if (const auto* File = dynamic_cast<const TCustomEDFPlusFile*>(Owner())) {
      const long double Onset = File->RecordOnset(FNumberOfRecords - 1);
      if (!std::isnan(Onset)) LastOnset = Onset;
    }
  }
  // The offset counts from FStartDateTime, not GetStartTime, because the onset already includes
  // the subsecond part.
  return THPDateTime::CreateOffset(THPDateTime::Create(FStartDateTime), LastOnset + FRecordDuration);
}

// Gives the later of the last annotation's end and the end of the records. Any standard exception,
// such as the one for invalid fields, becomes an empty handle.
IHPDateTime TEDFPlusFileInfo::GetEndTime() const {
  try {
    IHPDateTime AnnotationsEnd;
    if (const auto* File = dynamic_cast<const TCustomEDFPlusFile*>(Owner())) {
      AnnotationsEnd = File->GetLastAnnotationEndTime();
    }
    // With a duration of 0 the records span no time, so only the annotations can give an end, and
    // the handle may be empty.
    if (FRecordDuration > 0) {
      IHPDateTime RecordsEnd = GetRecordsEndTime();
      if (AnnotationsEnd && AnnotationsEnd->Compare(RecordsEnd, opCmpGT)) return AnnotationsEnd;
      return RecordsEnd;
    }
    return AnnotationsEnd;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TDateTime TEDFPlusFileInfo::GetEndDateTime() const {
  IHPDateTime End = GetEndTime();
  if (!End) throw EDataFileFieldValue("Invalid field value(s)");
  return End->AsDateTime();
}

void TEDFPlusFileInfo::SetPatient(std::string_view Text) {
  // The subfields are parsed first, then the base class stores and judges the whole text.
  FPatientInfo.SetText(Text);
  TCustomEDFFileInfo::SetPatient(Text);
}

void TEDFPlusFileInfo::SetRecording(std::string_view Text) {
  FRecordingInfo.SetText(Text);
  TCustomEDFFileInfo::SetRecording(Text);
}

void TEDFPlusFileInfo::SetStartDate(TDateTime Date) {
  TCustomEDFFileInfo::SetStartDate(Date);
  // The recording subfields repeat the start date and must follow it. While reading, this may fill
  // in a date the file left unknown; FRecordingKept keeps the original text for writing.
  if (StoredFieldValid(efiStartDate)) SetRecordingStartDate(FStartDate);
}

void TEDFPlusFileInfo::SetStartTime(const IHPDateTime& Value) {
  // Null when the owner is no EDF+ file; the header values are then set without moving
  // annotations.
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(Owner());
  if (!Value) {
    SetStartDateTime(0);
    SetSubsecondStart(0);
    if (File != nullptr) File->MoveAnnotationStart(nullptr, 0);
    return;
  }
  // An equal start returns early, leaving header and annotations untouched.
  if (Value->Compare(GetStartTime(), opCmpEQ)) return;
  // The header holds whole seconds only, so 36000.25 splits into 36000 for the start fields and
  // 0.25 for the subsecond start.
  const long double Seconds = Value->SecondsOfDay();
  const long double Whole = std::floor(Seconds);
  IHPDateTime WholeStart = THPDateTime::CreateDateSeconds(Value->DatePart(), Whole);
  SetStartDateTime(WholeStart->AsDateTime());
  SetSubsecondStart(Seconds - Whole);
  if (File != nullptr) File->MoveAnnotationStart(CopyHPDateTime(Value), Seconds - Whole);
}

void TEDFPlusFileInfo::SetStartDateText(std::string_view Text) {
  TDateTime Date = 0;
  // No repair is tried here, unlike plain EDF, but the same year pivot applies.
  if (TryPivotDate(Text, "dd.mm.yy", Date)) SetStartDate(Date);
}

void TEDFPlusFileInfo::SetStartTimeText(std::string_view Text) {
  double Value = 0;
  if (ParseDateTime(Text, "hh.nn.ss", Value)) SetStartTimeOfDay(Value);
}

void TEDFPlusFileInfo::SetReserved(std::string_view Text) {
  // The base class judges the text in general; a text that passes must also begin with one of the
  // two EDF+ marks. Whatever follows the first five characters is not looked at here.
  TCustomEDFFileInfo::SetReserved(Text);
  if (StoredFieldValid(efiReserved)) {
    std::string Head = FReserved.substr(0, 5);
    for (char& C : Head)
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    SetFieldValid(efiReserved, Head == "EDF+D" || Head == "EDF+C");
  }
}

// Replaces the whole reserved text, including anything after the mark.
void TEDFPlusFileInfo::SetContinuous(bool Value) { SetReserved(Value ? "EDF+C" : "EDF+D"); }

bool TEDFPlusFileInfo::SetRecordDuration(long double Seconds) {
  // The base class rejects 0, so its verdict is overwritten by the EDF+ range, and only a valid
  // duration is passed on to the annotations.
  TCustomEDFFileInfo::SetRecordDuration(Seconds);
  const bool Valid = Seconds >= 0 && Seconds <= EDFMaxRecordDuration;
  SetFieldValid(efiRecordDuration, Valid);
  if (Valid) {
    if (auto* File = dynamic_cast<TCustomEDFPlusFile*>(Owner())) File->AnnotationsSetRecordDuration(Seconds);
  }
  return Valid;
}

// The subsecond start lives in the time-keeping annotation of record 0, not in the
// header, so changing it does not mark the header modified.
void TEDFPlusFileInfo::SetSubsecondStart(long double Seconds) { FSubsecondStart = Seconds; }

}  // namespace quorvel
