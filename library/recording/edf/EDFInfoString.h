// The EDF+ subfields of the patient and recording fields of a main header: patient
// code, sex, birth date, name; start date, administration code, technician, equipment;
// and the free text that also carries a recording's sleep-scoring mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

class TCustomBaseEDFFile;

// Subfields are separated by single blanks; a blank inside a subfield is stored as the
// replacement character, and an unknown subfield is written as a single X.
class TCustomEDFInfoString {
 public:
  virtual ~TCustomEDFInfoString() = default;

  char ReplacementChar() const { return FReplacementChar; }
  virtual void SetReplacementChar(char Value) { FReplacementChar = Value; }

  // Every blank replaced by the replacement character, and back.
  std::string Encode(std::string_view Text) const;
  std::string Decode(std::string_view Text) const;

 private:
  char FReplacementChar = '_';
};

// The patient field: code, sex, birth date, name, additional text.
class TEDFPatientInfo : public TCustomEDFInfoString {
 public:
  TEDFPatientInfo();

  void SetReplacementChar(char Value) override;

  // The composed patient field; ends with a blank when there is no additional text.
  std::string GetText() const;
  // Parses a patient field (the text is kept for a later change of the replacement character).
  void SetText(std::string_view Text);

  // TDateTime; NaN = unknown.
  double BirthDate() const { return FBirthDate; }
  // 'F', 'M', or the character code 0 = unknown.
  char Sex() const { return FSex; }
  const std::string& Code() const { return FCode; }
  const std::string& Name() const { return FName; }
  const std::string& Additional() const { return FAdditional; }
  const std::string& LastText() const { return FLastText; }

  void SetBirthDate(double Value) { FBirthDate = Value; }
  void SetSex(char Value) { FSex = Value; }
  void SetCode(std::string Value) { FCode = std::move(Value); }
  void SetName(std::string Value) { FName = std::move(Value); }
  void SetAdditional(std::string Value) { FAdditional = std::move(Value); }

 private:
  double FBirthDate;
  char FSex = 0;
  std::string FCode;
  std::string FName;
  std::string FAdditional;
  std::string FLastText;
  bool FHasText = false;
};

// The recording field: "Startdate", start date, administration code, technician,
// equipment, additional text.
class TEDFRecordingInfo : public TCustomEDFInfoString {
 public:
  TEDFRecordingInfo();

  void SetReplacementChar(char Value) override;

  std::string GetText() const;
  void SetText(std::string_view Text);

  const std::string& AdminCode() const { return FAdminCode; }
  const std::string& Equipment() const { return FEquipment; }
  const std::string& Technician() const { return FTechnician; }
  const std::string& Additional() const { return FAdditional; }
  const std::string& LastText() const { return FLastText; }
  // TDateTime; NaN = unknown.
  double StartDate() const { return FStartDate; }

  void SetAdminCode(std::string Value) { FAdminCode = std::move(Value); }
  void SetEquipment(std::string Value) { FEquipment = std::move(Value); }
  void SetTechnician(std::string Value) { FTechnician = std::move(Value); }
  void SetAdditional(std::string Value) { FAdditional = std::move(Value); }
  void SetStartDate(double Value) { FStartDate = Value; }

 private:
  std::string FAdminCode;
  std::string FEquipment;
  std::string FTechnician;
  std::string FAdditional;
  std::string FLastText;
  bool FHasText = false;
  double FStartDate;
};

// A date as EDF+ subfields write it, "dd-mmm-yyyy" with the English month abbreviation
// in capitals (02-MAR-2002).
std::string EDFPlusDateText(double Date);
// Parses such a date (letter case ignored); false leaves Date untouched.
bool TryParseEDFPlusDate(std::string_view Text, double& Date);

// Sleep-scoring modes carried in the additional text of the recording field.
inline constexpr int32_t SleepScoringModeRK = 0;
inline constexpr int32_t SleepScoringModeAASM2007 = 1;

// The scoring mode of a recording: "SleepScoring=R&K" (tested first) gives 0 and
// "SleepScoring=AASM2007" gives 1, searched without regard to case in the additional
// subfield of its recording field; no file, or neither text, gives Default.
int32_t SleepScoringModeOfFile(const TCustomBaseEDFFile* File, int32_t Default);

}  // namespace quorvel
