// Reading, validating and changing one signal header; gain, log-float and annotation
// signals.
#include "recording/edf/EDFSignalInfo.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

namespace {

// Two NaNs count as equal here, unlike with ==, so setting NaN over NaN does not mark the header
// as modified.
bool EqualValues(double A, double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return CompareDoubleEps(A, B, 0) == 0;
}

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    const auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    if (Lower(A[I]) != Lower(B[I])) return false;
  }
  return true;
}

size_t FindIgnoringCase(std::string_view Text, std::string_view Part) {
  if (Part.size() > Text.size()) return std::string_view::npos;
  for (size_t I = 0; I + Part.size() <= Text.size(); ++I) {
    if (EqualsIgnoringCase(Text.substr(I, Part.size()), Part)) return I;
  }
  return std::string_view::npos;
}

// The three 8-character fields of a log-float prefiltering text, when its template matches.
struct TLogFloatFields {
  std::string Dimension, Ymin, A;
};

// Finds the first 14 template characters, takes the 46 characters from there and cuts out the
// three fields. The 22 characters that remain must equal LogFloatTemplate. Only the first place
// where the marker occurs is tried.
bool SplitLogFloat(std::string_view Text, bool IgnoreCase, TLogFloatFields& Fields) {
  const std::string_view Marker = LogFloatTemplate.substr(0, 14);
  const size_t At = IgnoreCase ? FindIgnoringCase(Text, Marker) : Text.find(Marker);
  if (At == std::string_view::npos || Text.size() - At < 46) return false;
  std::string Part(Text.substr(At, 46));
  Fields.A = Part.substr(37, 8);
  Fields.Ymin = Part.substr(25, 8);
  Fields.Dimension = Part.substr(14, 8);
  // Erased from the back to the front, so that the positions 25 and 14 still hold after each cut.
  Part.erase(37, 8);
  Part.erase(25, 8);
  Part.erase(14, 8);
  return IgnoreCase ? EqualsIgnoringCase(Part, LogFloatTemplate) : Part == LogFloatTemplate;
}

}  // namespace

TCustomEDFSignalInfo::TCustomEDFSignalInfo(TCustomBaseEDFFile* Owner)
    : TCustomEDFFileHeaderInfo(Owner, EDFSignalFieldCount) {
  // Empty text is acceptable in these five fields, so they start out valid. The number fields are
  // left out because they need a value first.
  for (int32_t I : {esiLabel, esiTransducer, esiPhysicalDimension, esiPrefiltering, esiReserved}) {
    SetFieldValid(I, true);
  }
}

// Parses the kept raw fields again. The has-data flag is switched off meanwhile because
// SetSamplesPerRecord raises when the count changes in a file with data; it is restored on both
// the normal and the failing path.
void TCustomEDFSignalInfo::Revalidate() {
  const bool HadData = HasData();
  SetHasData(false);
  try {
    // A copy is passed because ReadFromRaw overwrites FRawFields with its argument.
    ReadFromRaw(TEDFSignalInfoRaw(FRawFields));
  } catch (...) {
    SetHasData(HadData);
    throw;
  }
  SetHasData(HadData);
}

// Validity is cleared first and then earned field by field through the setters. A number that does
// not parse reaches no setter, so its typed value from before stays and must not be used without
// checking validity.
void TCustomEDFSignalInfo::ReadFromRaw(const TEDFSignalInfoRaw& Raw) {
  FRawFields = Raw;
  ClearFieldValidity();

  SetLabel(Raw.Label());
  SetTransducer(Raw.Transducer());
  SetPhysicalDimension(Raw.PhysicalDimension());

  long double Number = 0;
  if (TryParseNumber(EDFTrim(Raw.PhysicalMinimum()), Number)) SetPhysicalMinimum(static_cast<double>(Number));
  if (TryParseNumber(EDFTrim(Raw.PhysicalMaximum()), Number)) SetPhysicalMaximum(static_cast<double>(Number));

  // Accepts an integer in the 16-bit range. When not strict, a number written as a real is taken
  // too if it has no fraction and lies in that range; 12.5 or 40000 leaves the field invalid.
  const auto ReadDigital = [this](const std::string& Text, void (TCustomEDFSignalInfo::*Setter)(int16_t)) {
    int32_t Value = 0;
    if (EDFTryInt32(Text, Value) && Value >= -32768 && Value <= 32767) {
      (this->*Setter)(static_cast<int16_t>(Value));
      return;
    }
    long double Real = 0;
    if (!FStrict && TryParseNumber(EDFTrim(Text), Real) && Real == std::trunc(Real) && Real >= -32768 &&
        Real <= 32767) {
      (this->*Setter)(static_cast<int16_t>(Real));
    }
  };
  ReadDigital(Raw.DigitalMinimum(), &TCustomEDFSignalInfo::SetDigitalMinimum);
  ReadDigital(Raw.DigitalMaximum(), &TCustomEDFSignalInfo::SetDigitalMaximum);
  // With a minimum of 2047 and a maximum of -2048 it cannot be told which one is wrong, so both
  // fields become invalid while their values stay.
  if (StoredFieldValid(esiDigitalMinimum) && StoredFieldValid(esiDigitalMaximum) &&
      FDigitalMinimum >= FDigitalMaximum) {
    SetFieldValid(esiDigitalMinimum, false);
    SetFieldValid(esiDigitalMaximum, false);
  }

  SetPrefiltering(Raw.Prefiltering());
  int32_t Samples = 0;
  if (EDFTryInt32(Raw.SamplesPerRecord(), Samples)) SetSamplesPerRecord(Samples);
  SetReserved(Raw.Reserved());

  // These checks must follow the setters, which mark their fields valid. Strict reading takes back
  // that validity for a leading blank, and for the physical limits also when the separators are
  // not a point and none.
  if (FStrict) {
    const bool PlainSeparators = DecimalSeparator() == '.' && ThousandSeparator() == 0;
    if (EDFBeginsWithBlank(Raw.PhysicalMinimum()) || !PlainSeparators) SetFieldValid(esiPhysicalMinimum, false);
    if (EDFBeginsWithBlank(Raw.PhysicalMaximum()) || !PlainSeparators) SetFieldValid(esiPhysicalMaximum, false);
    if (EDFBeginsWithBlank(Raw.DigitalMinimum())) SetFieldValid(esiDigitalMinimum, false);
    if (EDFBeginsWithBlank(Raw.DigitalMaximum())) SetFieldValid(esiDigitalMaximum, false);
    if (EDFBeginsWithBlank(Raw.SamplesPerRecord())) SetFieldValid(esiSamplesPerRecord, false);
  }
  // The validity changes above bypass the setters, so the gain has to be worked out once more.
  UpdateGain();
  // The setters raised the modified flag, but values just read from the header are no change to
  // it.
  SetModified(false);
}

// Goes through the setters, so a different sample count raises EDataFileDataExists when this
// header's file already holds data; the fields copied before that point stay changed. The raw
// fields and RecordOffset are not copied.
void TCustomEDFSignalInfo::Assign(const TCustomEDFSignalInfo& Other) {
  FStrict = Other.Strict();
  SetDecimalSeparator(Other.DecimalSeparator());
  SetThousandSeparator(Other.ThousandSeparator());
  SetLabel(Other.Label());
  SetTransducer(Other.Transducer());
  // GetPhysicalDimension would give the log dimension of a log-float signal, and the copy would
  // lose the "Filtered" that IsLogFloat requires.
  SetPhysicalDimension(Other.StoredPhysicalDimension());
  SetPhysicalMinimum(Other.PhysicalMinimum());
  SetPhysicalMaximum(Other.PhysicalMaximum());
  SetDigitalMinimum(Other.DigitalMinimum());
  SetDigitalMaximum(Other.DigitalMaximum());
  SetPrefiltering(Other.Prefiltering());
  SetSamplesPerRecord(Other.SamplesPerRecord());
  SetReserved(Other.Reserved());
  // Comes after the setters, since those mark fields valid that may be invalid in Other.
  for (int32_t I = 0; I < EDFSignalFieldCount; ++I) SetFieldValid(I, Other.StoredFieldValid(I));
  UpdateGain();
}

std::string TCustomEDFSignalInfo::GetPhysicalDimension() const {
  // IsLogFloat has to run first because it fills FLogDimension.
  return IsLogFloat() ? FLogDimension : FPhysicalDimension;
}

void TCustomEDFSignalInfo::SetLabel(std::string_view Text) { SetFieldValid(esiLabel, StoreText(FLabel, Text)); }

void TCustomEDFSignalInfo::SetTransducer(std::string_view Text) {
  SetFieldValid(esiTransducer, StoreText(FTransducer, Text));
}

void TCustomEDFSignalInfo::SetPhysicalDimension(std::string_view Text) {
  SetFieldValid(esiPhysicalDimension, StoreText(FPhysicalDimension, Text));
}

void TCustomEDFSignalInfo::SetPrefiltering(std::string_view Text) {
  SetFieldValid(esiPrefiltering, StoreText(FPrefiltering, Text));
}

void TCustomEDFSignalInfo::SetReserved(std::string_view Text) {
  SetFieldValid(esiReserved, StoreText(FReserved, Text));
}

void TCustomEDFSignalInfo::SetPhysicalMinimum(double Value) {
  if (!EqualValues(FPhysicalMinimum, Value)) {
    FPhysicalMinimum = Value;
    SetModified(true);
  }
  // Set even when the value is unchanged: a field that failed to parse may hold 0, and setting 0
  // must still make it valid. The other range setters do the same.
  SetFieldValid(esiPhysicalMinimum, true);
  UpdateGain();
}

void TCustomEDFSignalInfo::SetPhysicalMaximum(double Value) {
  if (!EqualValues(FPhysicalMaximum, Value)) {
    FPhysicalMaximum = Value;
    SetModified(true);
  }
  SetFieldValid(esiPhysicalMaximum, true);
  UpdateGain();
}

void TCustomEDFSignalInfo::SetDigitalMinimum(int16_t Value) {
  if (FDigitalMinimum != Value) {
    FDigitalMinimum = Value;
    SetModified(true);
  }
  SetFieldValid(esiDigitalMinimum, true);
  UpdateGain();
}

void TCustomEDFSignalInfo::SetDigitalMaximum(int16_t Value) {
  if (FDigitalMaximum != Value) {
    FDigitalMaximum = Value;
    SetModified(true);
  }
  SetFieldValid(esiDigitalMaximum, true);
  UpdateGain();
}

void TCustomEDFSignalInfo::SetSamplesPerRecord(int32_t Value) {
  if (Value != FSamplesPerRecord) {
    // Setting the same count again is allowed with data present; a different one would change the
    // layout of records already stored.
    if (HasData()) throw EDataFileDataExists("Data file already contains data");
    FSamplesPerRecord = Value;
    SetModified(true);
  }
  // Zero or a negative count is stored all the same, but the field is then invalid.
  SetFieldValid(esiSamplesPerRecord, Value > 0);
}

// Asks the virtual FieldValid, so an EDF+ signal with a reversed digital range is not calibrated.
// A physical range of -100..100 over -1000..1000 gives a gain of 0.1; a reversed physical range
// gives a negative gain. Without calibration FGain keeps its former value, so check FCalibrated
// before using it.
void TCustomEDFSignalInfo::UpdateGain() {
  FCalibrated = FieldValid(esiPhysicalMinimum) && FieldValid(esiPhysicalMaximum) && FieldValid(esiDigitalMinimum) &&
                FieldValid(esiDigitalMaximum) && FDigitalMinimum != FDigitalMaximum &&
                FPhysicalMinimum != FPhysicalMaximum;
  if (FCalibrated) {
    FGain = (static_cast<long double>(FPhysicalMaximum) - FPhysicalMinimum) /
            (static_cast<long double>(FDigitalMaximum) - FDigitalMinimum);
  }
}

// With physical -100..100 over digital -1000..1000, 25 becomes 125 / 0.1 - 1000 = 250. The result
// is not limited to the digital range: 500 gives 5000, so a caller storing 16-bit samples must
// limit it.
int32_t TCustomEDFSignalInfo::PhysicalToDigital(double Value) const {
  if (!FCalibrated) throw EConvertError("Signal is not calibrated.");
  long double X = (static_cast<long double>(Value) - FPhysicalMinimum) / FGain + FDigitalMinimum;
  if (std::isnan(X)) return FDigitalMinimum;
  // Limited before the conversion, as an infinite or huge value has no int32_t equivalent.
  X = std::clamp(X, -2147483647.0L, 2147483647.0L);
  return static_cast<int32_t>(RoundAwayFromZero(X));
}

// The template must match in letter case, and the signal must have the fixed dimension and the
// -32767..32767 ranges. The log members are written only on success, so after false they still
// hold the values of an earlier match.
bool TCustomEDFSignalInfo::IsLogFloat() const {
  if (!AllFieldsValid()) return false;
  TLogFloatFields Fields;
  if (!SplitLogFloat(FPrefiltering, false, Fields)) return false;
  if (FPhysicalDimension != "Filtered" || FDigitalMinimum != -32767 || FPhysicalMinimum != -32767 ||
      FDigitalMaximum != 32767 || FPhysicalMaximum != 32767) {
    return false;
  }
  long double Ymin = 0, A = 0;
  if (EDFBeginsWithBlank(Fields.Dimension) || EDFBeginsWithBlank(Fields.Ymin) || EDFBeginsWithBlank(Fields.A) ||
      !TryParseNumber(Fields.Ymin, Ymin) || !TryParseNumber(Fields.A, A)) {
    return false;
  }
  FLogDimension = EDFTrim(Fields.Dimension);
  FLogYmin = Ymin;
  FLogA = A;
  return true;
}

// Trailing blanks of the label are ignored. The digital range must be the full 16-bit one and the
// other texts empty, while the physical range merely must not be empty.
bool TCustomEDFSignalInfo::IsAnnotationSignal() const {
  return AllFieldsValid() && EDFTrimRight(FLabel) == "EDF Annotations" && FDigitalMinimum == -32768 &&
         FDigitalMaximum == 32767 && FPhysicalMinimum != FPhysicalMaximum && FPhysicalDimension.empty() &&
         FTransducer.empty() && FPrefiltering.empty() && FReserved.empty();
}

// Judges the two digital limits as a pair: with 100 and 100 both are reported invalid although
// each is stored as valid. While one of them is still missing, the other is judged alone.
bool TEDFPlusSignalInfo::FieldValid(int32_t Index) const {
  const bool Stored = TCustomEDFSignalInfo::FieldValid(Index);
  if ((Index == esiDigitalMinimum || Index == esiDigitalMaximum) && StoredFieldValid(esiDigitalMinimum) &&
      StoredFieldValid(esiDigitalMaximum)) {
    return Stored && DigitalMinimum() < DigitalMaximum();
  }
  return Stored;
}

bool ParseLogFloatPrefilter(std::string_view Text, long double& Ymin, long double& A, char ThousandSeparator,
                            char DecimalSeparator, std::string& Dimension) {
  TLogFloatFields Fields;
  if (!SplitLogFloat(Text, true, Fields)) return false;
  long double Y = 0, Slope = 0;
  if (!EDFTryFloat(Fields.Ymin, Y, DecimalSeparator, ThousandSeparator) ||
      !EDFTryFloat(Fields.A, Slope, DecimalSeparator, ThousandSeparator)) {
    return false;
  }
  // The outputs are assigned after both numbers have parsed, so a false result leaves the caller's
  // variables untouched.
  Ymin = Y;
  A = Slope;
  Dimension = EDFTrim(Fields.Dimension);
  return true;
}

}  // namespace quorvel
