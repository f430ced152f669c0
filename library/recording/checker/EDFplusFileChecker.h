// The EDF+ checker: on top of the common checks it judges the file name, the EEG signal
// labels and every annotation, and keeps a listing of the time-keeping and ordinary
// annotations of the file, one tab-separated line per row, for the checker window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"
#include "recording/checker/EDFFileChecker.h"

namespace quorvel {

class TEDFplusFile;
class TEDFPlusAnnotationDataBlock;

// One row of the annotation listing: the onset of a data record (a time-keeping row) or
// one annotation.
class TAnnotationInfoBufferItem {
 public:
  // A time-keeping row: the onset of data record Record.
  static std::unique_ptr<TAnnotationInfoBufferItem> CreateBlock(int32_t Record, const IHPDateTime& Time,
                                                                long double Onset);
  // An annotation row of annotation signal Signal (its position among the annotation
  // signals).
  static std::unique_ptr<TAnnotationInfoBufferItem> CreateAnnotation(int32_t Signal, const std::string& Text,
                                                                     const IHPDateTime& Time, long double Duration,
                                                                     long double Onset);

  bool IsBlock() const { return FRecordNr >= 0; }
  // A copy of the onset date-time.
  IHPDateTime GetOnsetTime() const { return CopyHPDateTime(FOnsetTime); }
  // Seconds; NaN for a time-keeping row.
  long double Duration() const { return FDuration; }
  // Seconds from the start of the recording.
  long double Onset() const { return FOnset; }
  // The data record of a time-keeping row; -1 for an annotation row.
  int32_t RecordNr() const { return FRecordNr; }
  // The annotation signal of an annotation row; -1 for a time-keeping row.
  int32_t SignalNr() const { return FSignalNr; }
  // The annotation text as read (UTF-8 when the file follows EDF+).
  const std::string& Text() const { return FText; }

 private:
  TAnnotationInfoBufferItem() = default;

  IHPDateTime FOnsetTime;
  long double FDuration = 0;
  long double FOnset = 0;
  int32_t FRecordNr = -1;
  int32_t FSignalNr = -1;
  std::string FText;
};

// Onset formats of the listing.
inline constexpr uint8_t OnsetFormatDateTime = 0;
inline constexpr uint8_t OnsetFormatTimeOfDay = 1;
inline constexpr uint8_t OnsetFormatSeconds = 2;
// Duration formats of the listing.
inline constexpr uint8_t DurationFormatTime = 0;
inline constexpr uint8_t DurationFormatSeconds = 1;

// The checker of EDF+ files. Same life cycle and thread rules as TCustomEDFFileChecker;
// the listing and FirstBlockOffset stay after the check for the caller to read.
class TEDFplusFileChecker : public TCustomEDFFileChecker {
 public:
  TEDFplusFileChecker();
  ~TEDFplusFileChecker() override;

  // The listing, built again from the rows with the current formats: one line per row,
  // fields separated by TAB.
  const std::vector<std::string>& GetAnnotationLines();
  // The listing's column titles separated by CR.
  const std::string& HeaderLine() const { return FHeaderLine; }
  const std::vector<std::unique_ptr<TAnnotationInfoBufferItem>>& AnnotationItems() const { return FAnnotationItems; }

  uint8_t DurationFormat() const { return FDurationFormat; }
  void SetDurationFormat(uint8_t Value) { FDurationFormat = Value; }
  uint8_t OnsetFormat() const { return FOnsetFormat; }
  void SetOnsetFormat(uint8_t Value) { FOnsetFormat = Value; }
  bool HideTimeKeeping() const { return FHideTimeKeeping; }
  void SetHideTimeKeeping(bool Value) { FHideTimeKeeping = Value; }
  bool MultipleAnnotationSignals() const { return FMultipleAnnotationSignals; }
  // After a check: the seconds after the start time at which data record 0 begins.
  long double FirstBlockOffset() const { return FFirstBlockOffset; }

 protected:
  void OpenCheckedFile() override;
  void CheckHeaders() override;
  virtual void CheckFileNameExtension();
  bool IsPlainEDF() const override { return false; }

  void CheckEEGLabels();
  void CheckAnnotations();
  // The annotation list's OnTALError handler.
  void TALErrorHandler(TEDFPlusAnnotationDataBlock* Block, int32_t Record, int32_t Code, const std::string& Text,
                       int32_t Signal);

 private:
  // Reads every record's annotations into the emptied list (inside its update bracket)
  // and adds the rows; false when the check was aborted.
  bool WalkAnnotationRecords();
  // Names, for every signal labelled as an annotation signal that does not count as one,
  // the fields that keep it from counting.
  void ExplainAnnotationSignalFields();
  // Why the reader refuses the file, in words; used when its annotations cannot be walked.
  std::string RefusalReason() const;
  std::string OnsetText(const TAnnotationInfoBufferItem& Item) const;
  std::string DurationText(const TAnnotationInfoBufferItem& Item) const;

  TEDFplusFile* FPlusFile = nullptr;
  std::vector<std::unique_ptr<TAnnotationInfoBufferItem>> FAnnotationItems;
  std::vector<std::string> FAnnotationLines;
  std::string FHeaderLine;
  uint8_t FDurationFormat = DurationFormatSeconds;
  bool FMultipleAnnotationSignals = false;
  uint8_t FOnsetFormat = OnsetFormatSeconds;
  long double FFirstBlockOffset = 0;
  bool FHideTimeKeeping = false;
};

}  // namespace quorvel
