// The byte layout of EDF and EDF+ headers, the 16-bit status word of a recording file,
// the raw header records (the fields exactly as read) and the base of the typed header
// records. Header texts are raw 8-bit bytes and are never re-encoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TCustomBaseEDFFile;

// ---- Layout ----

inline constexpr int32_t EDFMainHeaderSize = 256;
inline constexpr int32_t EDFSignalHeaderSize = 256;
inline constexpr int32_t EDFMainFieldCount = 10;
inline constexpr int32_t EDFSignalFieldCount = 10;

// Indices of the main-header fields (their position in the validity array).
enum : int32_t {
  efiVersion = 0,
  efiPatient = 1,
  efiRecording = 2,
  efiStartDate = 3,
  efiStartTime = 4,
  efiHeaderBytes = 5,
  efiReserved = 6,
  efiNumberOfRecords = 7,
  efiRecordDuration = 8,
  efiNumberOfSignals = 9,
};

// Indices of the signal-header fields.
enum : int32_t {
  esiLabel = 0,
  esiTransducer = 1,
  esiPhysicalDimension = 2,
  esiPhysicalMinimum = 3,
  esiPhysicalMaximum = 4,
  esiDigitalMinimum = 5,
  esiDigitalMaximum = 6,
  esiPrefiltering = 7,
  esiSamplesPerRecord = 8,
  esiReserved = 9,
};

inline constexpr std::array<int32_t, EDFMainFieldCount> EDFMainFieldWidths{8, 80, 80, 8, 8, 8, 44, 8, 8, 4};
inline constexpr std::array<int32_t, EDFSignalFieldCount> EDFSignalFieldWidths{16, 80, 8, 8, 8, 8, 8, 80, 8, 32};

// Byte offset of main-header field Index.
int32_t EDFMainFieldOffset(int32_t Index);
// Byte offset of field Index of signal Signal in a file of SignalCount signals: the
// signal headers are stored field by field over all signals.
int64_t EDFSignalFieldOffset(int32_t Index, int32_t SignalCount, int32_t Signal);

// ---- Status word ----

// Member n of the status word is bit (1 << n).
enum class TEDFHeaderErrorType : uint8_t {
  EDFFileInfoError = 0,                   // the main header is invalid
  EDFSignalInfoError = 1,                 // the main header is valid and a signal header is invalid
  EDFUnkownNumberOfDataRecords = 2,       // plain EDF: negative number of data records
  EDFRecommendedRecordSizeError = 3,      // a data record is larger than 61440 bytes
  EDFSampleRecDurationError = 4,          // plain EDF: record shorter than 1 s although 1 s would fit
  EDFFileSizeMismatchError = 5,           // file size differs from the size the header implies
  EDFPlusMissingAnnotationSignal = 6,     // EDF+: no annotation signal
  EDFPlusAnnotationSignalError = 7,       // EDF+: annotations of the first or last record unreadable
  EDFPlusAnnotationFirstOffsetError = 8,  // EDF+: onset of record 0 outside 0 <= t < 1
  EDFPlusAnnotationOffsetError = 9,       // EDF+: first or last record without an onset
};

// The status word: a set of TEDFHeaderErrorType.
using TEDFHeaderErrorTypes = uint16_t;

constexpr TEDFHeaderErrorTypes EDFStatusBit(TEDFHeaderErrorType Member) {
  return static_cast<TEDFHeaderErrorTypes>(1u << static_cast<unsigned>(Member));
}

// The longest record duration in seconds: the largest number the 8-character field
// spells without an exponent. Longer durations would put the end of a recording beyond
// any date.
inline constexpr long double EDFMaxRecordDuration = 99999999;

// Recommended and strict upper limits of a data record in bytes.
inline constexpr int64_t EDFRecommendedRecordBytes = 61440;
inline constexpr int64_t EDFMaxStrictRecordBytes = int64_t{10} * 1024 * 1024;

// ---- Raw header records ----

// The ten fields of a main header as text exactly as read; each setter cuts the text
// to the field's width.
class TEDFFileInfoRaw {
 public:
  const std::string& Field(int32_t Index) const { return FFields.at(static_cast<size_t>(Index)); }
  void SetField(int32_t Index, std::string_view Text);

  const std::string& Version() const { return FFields[efiVersion]; }
  const std::string& Patient() const { return FFields[efiPatient]; }
  const std::string& Recording() const { return FFields[efiRecording]; }
  const std::string& StartDate() const { return FFields[efiStartDate]; }
  const std::string& StartTime() const { return FFields[efiStartTime]; }
  const std::string& HeaderBytes() const { return FFields[efiHeaderBytes]; }
  const std::string& Reserved() const { return FFields[efiReserved]; }
  const std::string& NumberOfRecords() const { return FFields[efiNumberOfRecords]; }
  const std::string& RecordDuration() const { return FFields[efiRecordDuration]; }
  const std::string& NumberOfSignals() const { return FFields[efiNumberOfSignals]; }

  void SetVersion(std::string_view Text) { SetField(efiVersion, Text); }
  void SetPatient(std::string_view Text) { SetField(efiPatient, Text); }
  void SetRecording(std::string_view Text) { SetField(efiRecording, Text); }
  void SetStartDate(std::string_view Text) { SetField(efiStartDate, Text); }
  void SetStartTime(std::string_view Text) { SetField(efiStartTime, Text); }
  void SetHeaderBytes(std::string_view Text) { SetField(efiHeaderBytes, Text); }
  void SetReserved(std::string_view Text) { SetField(efiReserved, Text); }
  void SetNumberOfRecords(std::string_view Text) { SetField(efiNumberOfRecords, Text); }
  void SetRecordDuration(std::string_view Text) { SetField(efiRecordDuration, Text); }
  void SetNumberOfSignals(std::string_view Text) { SetField(efiNumberOfSignals, Text); }

 private:
  std::array<std::string, EDFMainFieldCount> FFields;
};

// The ten fields of one signal header as text exactly as read.
class TEDFSignalInfoRaw {
 public:
  const std::string& Field(int32_t Index) const { return FFields.at(static_cast<size_t>(Index)); }
  void SetField(int32_t Index, std::string_view Text);

  const std::string& Label() const { return FFields[esiLabel]; }
  const std::string& Transducer() const { return FFields[esiTransducer]; }
  const std::string& PhysicalDimension() const { return FFields[esiPhysicalDimension]; }
  const std::string& PhysicalMinimum() const { return FFields[esiPhysicalMinimum]; }
  const std::string& PhysicalMaximum() const { return FFields[esiPhysicalMaximum]; }
  const std::string& DigitalMinimum() const { return FFields[esiDigitalMinimum]; }
  const std::string& DigitalMaximum() const { return FFields[esiDigitalMaximum]; }
  const std::string& Prefiltering() const { return FFields[esiPrefiltering]; }
  const std::string& SamplesPerRecord() const { return FFields[esiSamplesPerRecord]; }
  const std::string& Reserved() const { return FFields[esiReserved]; }

  void SetLabel(std::string_view Text) { SetField(esiLabel, Text); }
  void SetTransducer(std::string_view Text) { SetField(esiTransducer, Text); }
  void SetPhysicalDimension(std::string_view Text) { SetField(esiPhysicalDimension, Text); }
  void SetPhysicalMinimum(std::string_view Text) { SetField(esiPhysicalMinimum, Text); }
  void SetPhysicalMaximum(std::string_view Text) { SetField(esiPhysicalMaximum, Text); }
  void SetDigitalMinimum(std::string_view Text) { SetField(esiDigitalMinimum, Text); }
  void SetDigitalMaximum(std::string_view Text) { SetField(esiDigitalMaximum, Text); }
  void SetPrefiltering(std::string_view Text) { SetField(esiPrefiltering, Text); }
  void SetSamplesPerRecord(std::string_view Text) { SetField(esiSamplesPerRecord, Text); }
  void SetReserved(std::string_view Text) { SetField(esiReserved, Text); }

 private:
  std::array<std::string, EDFSignalFieldCount> FFields;
};

// ---- Field rules shared by the typed records ----

// The text rule of header text fields: in strict mode a printable-ASCII text is valid
// when it does not begin with a blank, and a text with any other byte is invalid; in
// non-strict mode every text is valid.
bool EDFTextFieldValid(std::string_view Text, bool Strict);
// Text with trailing blanks removed (the form in which text fields are stored).
std::string EDFTrimRight(std::string_view Text);
// Text with blanks (and control characters) removed at both ends.
std::string EDFTrim(std::string_view Text);
// Whether Text begins with a blank before other characters (all blanks: no).
bool EDFBeginsWithBlank(std::string_view Text);
// Whether Text (blanks at both ends allowed) is a 32-bit integer; gives its value.
bool EDFTryInt32(std::string_view Text, int32_t& Value);
// Whether Text is a number with the given separators (grouping is never accepted).
bool EDFTryFloat(std::string_view Text, long double& Value, char DecimalSeparator, char ThousandSeparator);

// ---- Base of the typed header records ----

// What the main-header and signal-header records share: their owner, the validity of
// each field, the modified flag, whether the file already holds data (sizes may no
// longer change), strict mode and the separators with which numbers are parsed.
// Thread rule: a record belongs to its file object and is used from one thread at a
// time (the GUI thread); the annotation loader only reads records that no longer change.
class TCustomEDFFileHeaderInfo {
 public:
  TCustomEDFFileHeaderInfo(TCustomBaseEDFFile* Owner, int32_t FieldCountValue);
  virtual ~TCustomEDFFileHeaderInfo() = default;
  TCustomEDFFileHeaderInfo(const TCustomEDFFileHeaderInfo&) = delete;
  TCustomEDFFileHeaderInfo& operator=(const TCustomEDFFileHeaderInfo&) = delete;

  // Reads the record again from its raw fields (after Strict or the separators changed).
  virtual void Revalidate() = 0;
  virtual bool FieldValid(int32_t Index) const;
  virtual int32_t FieldCount() const = 0;
  // Stores the flag and revalidates when it changes.
  virtual void SetStrict(bool Value);
  // Stores the flag of a record that has read nothing yet (nothing to revalidate).
  void InitializeStrict(bool Value) { FStrict = Value; }

  // FieldValid holds for every index.
  bool AllFieldsValid() const;
  // Marks a field invalid (a rule of the file object found its value unusable).
  void InvalidateField(int32_t Index) { SetFieldValid(Index, false); }

  TCustomBaseEDFFile* Owner() const { return FOwner; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool HasData() const { return FHasData; }
  void SetHasData(bool Value) { FHasData = Value; }
  bool Strict() const { return FStrict; }
  char DecimalSeparator() const { return FDecimalSeparator; }
  // The character code 0 means none.
  char ThousandSeparator() const { return FThousandSeparator; }
  // Store the separator; the caller revalidates (the file object does it for every record).
  void SetDecimalSeparator(char Value) { FDecimalSeparator = Value; }
  void SetThousandSeparator(char Value) { FThousandSeparator = Value; }

 protected:
  void SetFieldValid(int32_t Index, bool Valid);
  bool StoredFieldValid(int32_t Index) const;
  void ClearFieldValidity();
  // Replaces Stored by Text without trailing blanks, marking the record modified when
  // that changes it; returns the validity of Text by the text rule.
  bool StoreText(std::string& Stored, std::string_view Text);
  // Whether Text is a number under the record's separators; gives its value.
  bool TryParseNumber(std::string_view Text, long double& Value) const;

  bool FStrict = true;

 private:
  TCustomBaseEDFFile* FOwner;
  std::vector<bool> FFieldValid;
  bool FModified = false;
  bool FHasData = false;
  char FDecimalSeparator = '.';
  char FThousandSeparator = 0;
};

}  // namespace quorvel
