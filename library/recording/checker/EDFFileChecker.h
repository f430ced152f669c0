// The conformance checker of recordings: it reads the raw header bytes itself, opens the
// file with a read-only file object of its own on the caller's stream, re-judges every
// header field strictly and, on request, scans every data record for samples outside the
// digital range and for clipping. Every finding is a message with a numeric code that
// ties it to a header field or a signal; the codes carry the severities from which the
// checker window counts errors and warnings. TEDFFileChecker judges plain EDF; the EDF+
// checker is in EDFplusFileChecker.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ErrorMessage.h"
#include "foundation/FileStream.h"
#include "foundation/Locale.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

// Bits of the flags given to Check.
inline constexpr uint8_t CheckHeaderFlag = 1;
inline constexpr uint8_t CheckSignalRangesFlag = 2;
inline constexpr uint8_t CheckClippingFlag = 4;

// ---- Message codes ----
// File-level codes.
inline constexpr int32_t CheckCodeFatal = 1000;
inline constexpr int32_t CheckCodeFileTooSmall = 1002;
inline constexpr int32_t CheckCodeUnknownRecordCount = 1003;
inline constexpr int32_t CheckCodeRecordSize = 1004;
inline constexpr int32_t CheckCodeRecordDuration = 1005;
inline constexpr int32_t CheckCodeFileSize = 1006;
inline constexpr int32_t CheckCodeFileNameExtension = 1007;
inline constexpr int32_t CheckCodeMissingAnnotationSignal = 1008;
inline constexpr int32_t CheckCodeAnnotationSignalErrors = 1009;
inline constexpr int32_t CheckCodeFirstOnset = 1010;
inline constexpr int32_t CheckCodeRecordOrder = 1011;
inline constexpr int32_t CheckCodeWrongRecord = 1012;
// EDF+: a file marked continuous whose records leave gaps; a record without a readable
// time-keeping annotation; annotations that were not checked because the reader refuses
// the file.
inline constexpr int32_t CheckCodeNotContinuous = 1013;
inline constexpr int32_t CheckCodeMissingTimeKeeping = 1014;
inline constexpr int32_t CheckCodeAnnotationsNotChecked = 1015;
inline constexpr int32_t CheckCodeReadError = 1050;
// Base codes of the main-header fields.
inline constexpr int32_t CheckCodeVersion = 1100;
inline constexpr int32_t CheckCodePatient = 1120;
inline constexpr int32_t CheckCodeRecording = 1140;
inline constexpr int32_t CheckCodeStartDate = 1160;
inline constexpr int32_t CheckCodeStartTime = 1180;
inline constexpr int32_t CheckCodeHeaderSize = 1200;
inline constexpr int32_t CheckCodeReserved = 1220;
inline constexpr int32_t CheckCodeNumberOfRecords = 1240;
inline constexpr int32_t CheckCodeDuration = 1260;
inline constexpr int32_t CheckCodeNumberOfSignals = 1280;
// Offsets from a field's base code.
inline constexpr int32_t CheckOffsetNotLeftJustified = 0;
inline constexpr int32_t CheckOffsetInvalidASCII = 1;
inline constexpr int32_t CheckOffsetFormat = 2;
inline constexpr int32_t CheckOffsetNotInteger = 3;
inline constexpr int32_t CheckOffsetNotFloat = 4;
inline constexpr int32_t CheckOffsetOutOfRange = 5;
inline constexpr int32_t CheckOffsetLogFloat = 6;
inline constexpr int32_t CheckOffsetRemark = 10;
// Signal codes: CheckSignalCode(i) plus an offset.
inline constexpr int32_t CheckSignalBase = 11000;
inline constexpr int32_t CheckSignalStride = 500;
inline constexpr int32_t CheckSignalDigitalMinAboveMax = 1;
inline constexpr int32_t CheckSignalHypnogram = 2;
inline constexpr int32_t CheckSignalOutsideRange = 3;
inline constexpr int32_t CheckSignalClipped = 4;
inline constexpr int32_t CheckSignalLabel = 20;
inline constexpr int32_t CheckSignalTransducer = 40;
inline constexpr int32_t CheckSignalPhysicalDimension = 60;
inline constexpr int32_t CheckSignalPhysicalMinimum = 80;
inline constexpr int32_t CheckSignalPhysicalMaximum = 100;
inline constexpr int32_t CheckSignalDigitalMinimum = 120;
inline constexpr int32_t CheckSignalDigitalMaximum = 140;
inline constexpr int32_t CheckSignalPrefilter = 160;
inline constexpr int32_t CheckSignalSamples = 180;
inline constexpr int32_t CheckSignalReserved = 200;
inline constexpr int32_t CheckSignalEEGLabel = CheckSignalLabel + CheckOffsetRemark;
inline constexpr int32_t CheckSignalLogFloat = CheckSignalPrefilter + CheckOffsetLogFloat;

// The first code of signal Index (from 0, in header order).
constexpr int32_t CheckSignalCode(int32_t Index) { return CheckSignalBase + CheckSignalStride * Index; }

// Severities of message codes.
inline constexpr int32_t SeverityInformation = 0;
inline constexpr int32_t SeverityWarning = 1;
inline constexpr int32_t SeverityError = 2;
inline constexpr int32_t SeverityReadError = 3;

// Every character of code 32 or less replaced by Replacement, the other bytes kept.
std::string ShowControlChars(std::string_view Text, char Replacement);

class TCustomEDFFileChecker;
// (Sender, message text or none, percent).
using TCheckProgressEvent =
    std::function<void(TCustomEDFFileChecker& Sender, const std::optional<std::string>& Message, double Percent)>;

// A checker is made for one check: Check opens its own file object on the caller's stream,
// runs, and frees it; Errors (never cleared by Check) and what a descendant collects stay
// for the caller to read. The file object is always read-only, so a check never writes:
// the checked file stays byte for byte what it was, also when the stream belongs to a
// recording the viewer has open (the caller must keep any other reader of that stream
// quiet meanwhile, such as its background annotation loader).
//
// Threads: Check runs on the caller's thread. OnProgress may dispatch window messages, so
// the owner can call Abort (from a Cancel button) while the check runs.
class TCustomEDFFileChecker {
 public:
  TCustomEDFFileChecker();
  virtual ~TCustomEDFFileChecker();
  TCustomEDFFileChecker(const TCustomEDFFileChecker&) = delete;
  TCustomEDFFileChecker& operator=(const TCustomEDFFileChecker&) = delete;

  // Checks the recording in Stream (not owned) named FileName with the CheckXxxFlag bits
  // of Flags. True when Errors holds no message. Raises nothing: an exception becomes the
  // message "EXCEPTION: <message>". The stream's position is kept.
  bool Check(TStream* Stream, const std::string& FileName, uint8_t Flags);

  TErrorMessage& Errors() { return FErrors; }
  const TErrorMessage& Errors() const { return FErrors; }
  const std::string& FileName() const { return FFileName; }
  TStream* Stream() const { return FStream; }
  // The English (United States) settings without a thousands separator.
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  // The file object of the running check; null outside Check.
  TCustomBaseEDFFile* FileUnderCheck() const { return FFileUnderCheck.get(); }

  // Stops the record loops of a running check at the next record.
  void Abort() { FAborted = true; }
  bool Aborted() const { return FAborted; }

  TCheckProgressEvent OnProgress;

  // 0 information, 1 warning, 2 error, 3 read error.
  static int32_t GetCodeSeverity(int32_t Code);
  static int32_t MaxSeverity(int32_t A, int32_t B) { return A > B ? A : B; }

 protected:
  // The steps, in their order of overriding.
  virtual void CheckRawHeader();
  virtual void CheckMainHeader();
  virtual void CheckSignalHeaders();
  virtual void CheckLogFloatPrefilters();
  virtual void CheckHypnogramSignals();
  virtual void CheckClipping();
  virtual void CheckSignalRanges();
  // Creates and opens FFileUnderCheck (read-only, on the checked stream).
  virtual void OpenCheckedFile() = 0;
  virtual void CheckFileStatus();
  virtual void CheckHeaders() = 0;

  void DoProgress(double Percent, const std::optional<std::string>& Message = std::nullopt);
  // The progress of the record loops: (Record x 100 + 100) / Records, rounded.
  void RecordProgress(int32_t Record, int32_t Records);
  // The file object's OnCreateStream handler: hands over Stream without ownership.
  void GetCheckStream(TCustomBaseEDFFile& Sender, TStream*& Stream, bool& OwnsStream);
  // Makes the file object read-only and hands it the checked stream, then opens it.
  void OpenWithCheckStream(std::unique_ptr<TCustomBaseEDFFile> File, bool StrictRules);
  TCustomBaseEDFFile& File() { return *FFileUnderCheck; }

  // The field checks (Raw: the header text as read; Code: the field's base code).
  void CheckTextField(const std::string& Name, std::string_view Raw, int32_t Code);
  void CheckIntegerField(const std::string& Name, std::string_view Raw, int64_t Max, int64_t Min, int32_t Code);
  void CheckFloatField(const std::string& Name, std::string_view Raw, long double Max, long double Min, int32_t Code);
  // Whether the size the raw header texts give differs from the stream's size. Used where
  // the file object never compared them (its headers are invalid); false when the texts
  // do not give a size.
  bool RawHeaderSizeMismatch();
  // Adds Fmt formatted with the English settings.
  void AddFmt(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code);
  // Whether the file is plain EDF (its header records are then switched to strict rules
  // while they are judged).
  virtual bool IsPlainEDF() const { return true; }

 private:
  void RunChecks(TStream* Stream, uint8_t Flags);
  // Reads record Record into Buffer; false (with message 1050) when it cannot be read.
  bool ReadRecordForScan(int32_t Record, TDynSmallIntArray& Buffer);
  // The digital range of signal Index as the scans take it: the smaller and the larger of
  // its digital minimum and maximum.
  void ScanRange(int32_t Index, int32_t& Lo, int32_t& Hi);

  std::unique_ptr<TCustomBaseEDFFile> FFileUnderCheck;
  TErrorMessage FErrors;
  TStream* FStream = nullptr;
  TFormatSettings FFormatSettings;
  std::atomic<bool> FAborted{false};
  std::string FFileName;
};

// The checker of plain EDF files: the file object is opened with lenient rules, and each
// header record is judged strictly while its fields are checked.
class TEDFFileChecker : public TCustomEDFFileChecker {
 protected:
  void OpenCheckedFile() override;
  void CheckHeaders() override;
};

}  // namespace quorvel
