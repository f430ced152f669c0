// The header record of one signal: the ten signal fields as raw text and as typed
// values, their validity, the gain between digital and physical values, and the EDF+
// special signals (log-float coded values and annotation signals).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recording/edf/EDFHeader.h"

namespace quorvel {

// One signal header. Owned by its file object, which sets RecordOffset.
class TCustomEDFSignalInfo : public TCustomEDFFileHeaderInfo {
 public:
  explicit TCustomEDFSignalInfo(TCustomBaseEDFFile* Owner);

  void Revalidate() override;
  int32_t FieldCount() const override { return EDFSignalFieldCount; }

  // Replaces every typed value from a raw record.
  virtual void ReadFromRaw(const TEDFSignalInfoRaw& Raw);
  const TEDFSignalInfoRaw& RawFields() const { return FRawFields; }
  // Copies Strict, both separators, the ten values (through their setters) and the
  // validity of every field.
  void Assign(const TCustomEDFSignalInfo& Other);

  // ---- Typed values ----
  // Index of the signal's first sample in a data record.
  int32_t RecordOffset() const { return FRecordOffset; }
  void SetRecordOffset(int32_t Value) { FRecordOffset = Value; }
  // All four range fields valid and both ranges non-empty.
  bool Calibrated() const { return FCalibrated; }
  int16_t DigitalMaximum() const { return FDigitalMaximum; }
  int16_t DigitalMinimum() const { return FDigitalMinimum; }
  int32_t SamplesPerRecord() const { return FSamplesPerRecord; }
  // Physical units per digital step.
  long double Gain() const { return FGain; }
  double PhysicalMaximum() const { return FPhysicalMaximum; }
  double PhysicalMinimum() const { return FPhysicalMinimum; }
  // The dimension of the values: LogDimension for a log-float signal, else the stored one.
  std::string GetPhysicalDimension() const;
  // The dimension text as stored in the header ("Filtered" for a log-float signal).
  const std::string& StoredPhysicalDimension() const { return FPhysicalDimension; }
  const std::string& Prefiltering() const { return FPrefiltering; }
  const std::string& Reserved() const { return FReserved; }
  const std::string& Label() const { return FLabel; }
  const std::string& Transducer() const { return FTransducer; }
  // Filled by IsLogFloat.
  const std::string& LogDimension() const { return FLogDimension; }
  long double LogYmin() const { return FLogYmin; }
  long double LogA() const { return FLogA; }

  // ---- Setters (text rule for texts; the four range setters mark their field valid) ----
  void SetLabel(std::string_view Text);
  void SetTransducer(std::string_view Text);
  void SetPhysicalDimension(std::string_view Text);
  void SetPrefiltering(std::string_view Text);
  void SetReserved(std::string_view Text);
  void SetPhysicalMinimum(double Value);
  void SetPhysicalMaximum(double Value);
  void SetDigitalMinimum(int16_t Value);
  void SetDigitalMaximum(int16_t Value);
  // Raises EDataFileDataExists when the value changes while the file holds data; valid
  // when > 0.
  void SetSamplesPerRecord(int32_t Value);

  // Whether the prefiltering text carries the EDF+ log-float coding (fills LogDimension,
  // LogYmin and LogA).
  bool IsLogFloat() const;
  // Whether this is an EDF+ annotation signal ("EDF Annotations").
  bool IsAnnotationSignal() const;
  // The digital value of a physical one, rounded half away from zero and clamped to
  // -2147483647..2147483647; raises EConvertError when the signal is not calibrated.
  int32_t PhysicalToDigital(double Value) const;

 protected:
  void UpdateGain();

 private:
  TEDFSignalInfoRaw FRawFields;
  int32_t FRecordOffset = 0;
  bool FCalibrated = false;
  int16_t FDigitalMaximum = 0;
  int16_t FDigitalMinimum = 0;
  int32_t FSamplesPerRecord = 0;
  long double FGain = 0;
  double FPhysicalMaximum = 0;
  double FPhysicalMinimum = 0;
  std::string FPhysicalDimension;
  std::string FPrefiltering;
  std::string FReserved;
  std::string FLabel;
  std::string FTransducer;
  mutable std::string FLogDimension;
  mutable long double FLogYmin = 0;
  mutable long double FLogA = 0;
};

// A plain EDF signal header.
class TEDFSignalInfo : public TCustomEDFSignalInfo {
 public:
  using TCustomEDFSignalInfo::TCustomEDFSignalInfo;
};

// An EDF+ signal header: the digital range is valid only when minimum < maximum.
class TEDFPlusSignalInfo : public TCustomEDFSignalInfo {
 public:
  using TCustomEDFSignalInfo::TCustomEDFSignalInfo;
  bool FieldValid(int32_t Index) const override;
};

// The 46-character log-float template of the prefiltering text; the three 8-character
// fields (dimension, Ymin, a) sit at the 0-based positions 14, 25 and 37.
inline constexpr std::string_view LogFloatTemplate = "sign*LN[sign*()/()]/()";

// Reads the log-float fields from a prefiltering text (template compared ignoring case).
// Returns false, never raises, when the text is not a log-float prefiltering text.
bool ParseLogFloatPrefilter(std::string_view Text, long double& Ymin, long double& A, char ThousandSeparator,
                            char DecimalSeparator, std::string& Dimension);

}  // namespace quorvel
