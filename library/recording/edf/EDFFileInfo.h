// The main-header record of a recording file: the ten main fields as raw text and as
// typed values, the validity of each field, and the plain EDF and EDF+ rules for
// reading them (lenient or strict start texts, continuity, the EDF+ subfields).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/HPDateTime.h"
#include "recording/edf/EDFHeader.h"
#include "recording/edf/EDFInfoString.h"

namespace quorvel {

// The main header. Setters mark the record modified when the value changes and
// recompute the validity of their field. Owned by its file object (one per file).
class TCustomEDFFileInfo : public TCustomEDFFileHeaderInfo {
 public:
  explicit TCustomEDFFileInfo(TCustomBaseEDFFile* Owner);

  // ReadFromRaw on the raw fields again with HasData off, so that a changed Strict or
  // changed separators take effect.
  void Revalidate() override;
  int32_t FieldCount() const override { return EDFMainFieldCount; }

  // Replaces every typed value from a raw record.
  virtual void ReadFromRaw(const TEDFFileInfoRaw& Raw);
  const TEDFFileInfoRaw& RawFields() const { return FRawFields; }

  // ---- Typed values ----
  const std::string& Version() const { return FVersion; }
  // The stored patient text.
  virtual std::string GetPatient() const { return FPatient; }
  // The stored recording text (EDF+: composed from the recording subfields).
  virtual std::string GetRecording() const { return FRecording; }
  // The recording text the header is written with: the text as read (trailing blanks
  // removed) until the recording text is changed, so that writing a header back never
  // fills in a subfield the file left unknown ("X"); else GetRecording.
  std::string RecordingToWrite() const { return FRecordingKept ? FRecordingAsRead : GetRecording(); }
  TEDFPatientInfo& PatientInfo() { return FPatientInfo; }
  const TEDFPatientInfo& PatientInfo() const { return FPatientInfo; }
  TEDFRecordingInfo& RecordingInfo() { return FRecordingInfo; }
  const TEDFRecordingInfo& RecordingInfo() const { return FRecordingInfo; }
  // The start as a whole day, a fraction of a day and their sum (TDateTime).
  TDateTime StartDate() const { return FStartDate; }
  TDateTime StartTimeOfDay() const { return FStartTimeOfDay; }
  TDateTime StartDateTime() const { return FStartDateTime; }
  int32_t HeaderBytes() const { return FHeaderBytes; }
  const std::string& Reserved() const { return FReserved; }
  // -1 = unknown.
  int32_t NumberOfRecords() const { return FNumberOfRecords; }
  // Seconds.
  long double RecordDuration() const { return FRecordDuration; }
  int32_t NumberOfSignals() const { return FNumberOfSignals; }
  // Seconds after StartDateTime at which data record 0 begins; always 0 for plain EDF.
  long double SubsecondStart() const { return FSubsecondStart; }
  // Plain EDF: the stored flag (true); EDF+: the reserved text begins with "EDF+C".
  virtual bool GetContinuous() const { return FContinuous; }

  // A new value made from StartDateTime (EDF+ adds SubsecondStart).
  virtual IHPDateTime GetStartTime() const;
  // The end of the recording; raises EDataFileFieldValue when a main field is invalid
  // (EDF+ GetEndTime gives an empty handle instead).
  virtual TDateTime GetEndDateTime() const;
  virtual IHPDateTime GetEndTime() const;
  // The end of the last data record.
  virtual IHPDateTime GetRecordsEndTime() const;

  std::string GetPatientCode() const { return FPatientInfo.Code(); }
  std::string GetPatientName() const { return FPatientInfo.Name(); }
  char GetPatientSex() const { return FPatientInfo.Sex(); }
  TDateTime GetPatientBirthDate() const { return FPatientInfo.BirthDate(); }
  std::string GetRecordingAdditional() const { return FRecordingInfo.Additional(); }

  // ---- Setters ----
  void SetVersion(std::string_view Text);
  virtual void SetPatient(std::string_view Text);
  virtual void SetRecording(std::string_view Text);
  // Stores the additional recording subfield and replaces the recording text by the
  // composed one.
  void SetRecordingAdditional(std::string_view Text);
  // Stores the start date of the recording subfields and replaces the recording text by
  // the composed one.
  void SetRecordingStartDate(TDateTime Date);
  // Keeps the whole-day part; valid when >= 0.
  virtual void SetStartDate(TDateTime Date);
  // Keeps the fraction of the day; valid when >= 0.
  void SetStartTimeOfDay(TDateTime Time);
  void SetStartDateTime(TDateTime Value);
  virtual void SetStartTime(const IHPDateTime& Value);
  virtual void SetStartDateText(std::string_view Text) = 0;
  virtual void SetStartTimeText(std::string_view Text) = 0;
  // Raises EDataFileDataExists when the file holds data.
  void SetHeaderBytes(int32_t Value);
  virtual void SetReserved(std::string_view Text);
  virtual void SetContinuous(bool Value);
  // Never raises; valid when >= -1.
  void SetNumberOfRecords(int32_t Value);
  // Sets the count without marking the record modified (the count derived from the
  // file size at opening, which must not make a viewed file rewrite its header).
  void SetNumberOfRecordsUnmodified(int32_t Value);
  // Returns whether the duration is valid: above 0 (EDF+: at least 0) and at most
  // EDFMaxRecordDuration.
  virtual bool SetRecordDuration(long double Seconds);
  // Raises EDataFileDataExists when the file holds data; also sets the header bytes.
  void SetNumberOfSignals(int32_t Value);
  virtual void SetSubsecondStart(long double Seconds);

 protected:
  // StartDateTime := date + time of day whenever both are valid.
  void UpdateStartDateTime();
  void StoreRecording(std::string_view Text);

  TEDFFileInfoRaw FRawFields;
  std::string FVersion;
  std::string FPatient;
  TEDFPatientInfo FPatientInfo;
  std::string FRecording;
  TEDFRecordingInfo FRecordingInfo;
  TDateTime FStartDate = 0;
  TDateTime FStartTimeOfDay = 0;
  TDateTime FStartDateTime = 0;
  int32_t FHeaderBytes = 0;
  std::string FReserved;
  int32_t FNumberOfRecords = 0;
  long double FRecordDuration = 0;
  int32_t FNumberOfSignals = 0;
  long double FSubsecondStart = 0;
  bool FContinuous = true;
  // The recording text as read, and whether the recording text is still the one read.
  std::string FRecordingAsRead;
  bool FRecordingKept = false;
  bool FReadingRaw = false;
};

// Plain EDF: lenient start date and time texts.
class TEDFFileInfo : public TCustomEDFFileInfo {
 public:
  using TCustomEDFFileInfo::TCustomEDFFileInfo;

  void ReadFromRaw(const TEDFFileInfoRaw& Raw) override;
  // Blanks become "0" and a missing leading zero of the day or month is added
  // (1.2.03 reads as 01.02.03) before the text must match "dd?mm?yy".
  void SetStartDateText(std::string_view Text) override;
  void SetStartTimeText(std::string_view Text) override;
};

// EDF+: strict start texts, continuity in the reserved field, the patient and recording
// subfields, a subsecond start, and the annotation list for the end of the recording.
class TEDFPlusFileInfo : public TCustomEDFFileInfo {
 public:
  explicit TEDFPlusFileInfo(TCustomBaseEDFFile* Owner);

  std::string GetRecording() const override;
  bool GetContinuous() const override;
  IHPDateTime GetStartTime() const override;
  TDateTime GetEndDateTime() const override;
  IHPDateTime GetEndTime() const override;
  IHPDateTime GetRecordsEndTime() const override;

  void SetPatient(std::string_view Text) override;
  void SetRecording(std::string_view Text) override;
  void SetStartDate(TDateTime Date) override;
  void SetStartTime(const IHPDateTime& Value) override;
  void SetStartDateText(std::string_view Text) override;
  void SetStartTimeText(std::string_view Text) override;
  void SetReserved(std::string_view Text) override;
  void SetContinuous(bool Value) override;
  bool SetRecordDuration(long double Seconds) override;
  void SetSubsecondStart(long double Seconds) override;
};

}  // namespace quorvel
