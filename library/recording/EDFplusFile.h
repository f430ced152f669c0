// The EDF+ branch of the file objects: annotation signals, continuity, the onsets of data
// records and the EDF+ validity rules. The annotation side (the onsets and, later, the
// annotation texts of every data record) is kept behind a small set of methods so that
// the annotation list can take it over without touching the rest of the file object.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "recording/EDFFile.h"

namespace quorvel {

// EDF+ rules on top of the common file object. Same life cycle and thread rules as
// TCustomBaseEDFFile.
class TCustomEDFPlusFile : public TCustomBaseEDFFile {
 public:
  TCustomEDFPlusFile();

  void Open() override;
  void Close() override;
  bool IsValid() override;
  void ReadSignalHeaders() override;

  // The indices of the annotation signals in file order.
  const std::vector<int32_t>& AnnotationSignals() const { return FAnnotationSignals; }
  // Position of signal SignalIndex among the annotation signals; -1 when it is none.
  int32_t AnnotationSignalNumber(int32_t SignalIndex) const;

  // ---- Annotation side ----
  // The onset of data record Record in seconds from the header's start date and time,
  // as read from its time-keeping annotation or set when it was written; NaN when it is
  // not known.
  long double RecordOnset(int32_t Record) const;
  // The end of the latest annotation; empty when there is none.
  IHPDateTime GetLastAnnotationEndTime() const;
  // The start of the annotations moved to Start (empty: day 0), with Block0Onset as the
  // onset of data record 0.
  void MoveAnnotationStart(const IHPDateTime& Start, long double Block0Onset);
  // The record duration handed on by the main header.
  void AnnotationsSetRecordDuration(long double Seconds);

 protected:
  std::unique_ptr<TCustomEDFFileInfo> CreateFileInfo() override;
  std::unique_ptr<TCustomEDFSignalInfo> CreateSignalInfo() override;
  void DoFlush() override;
  void DoCreateNew(int32_t Count, bool Overwrite) override;
  void RecalcSignalOffsets() override;
  void DoShutDown() override;

  // Whether data record Record has its annotation bookkeeping yet.
  bool HasAnnotationBlock(int32_t Record) const;
  // Takes the annotations of a record read through RecordBuffer into the bookkeeping;
  // false when they cannot be read.
  bool ParseRecordAnnotations(int32_t Record, const TDynSmallIntArray& Samples);
  // Reads the annotations of data record Record from the file; false when the record or
  // its annotations cannot be read.
  bool ReadAnnotationBlock(int32_t Record);
  // Sets the onset of data record Record, creating its bookkeeping when missing.
  void SetBlockOnset(int32_t Record, long double Onset);
  // Writes the annotations of data record Record (its time-keeping annotation first)
  // into the annotation signals of Samples.
  void FillAnnotationSignals(int32_t Record, TDynSmallIntArray& Samples) const;
  // Forgets every annotation (before a file is opened).
  void ClearAnnotations();
  void RebuildAnnotationSignals();

  // The record array used for reading annotations, so that the shared RecordBuffer is
  // never disturbed.
  TDynSmallIntArray FAnnotationRecord;

 private:
  // The EDF+ checks of opening: duration 0, annotations of the first and last record.
  void CheckOpenedFile();

  std::vector<int32_t> FAnnotationSignals;
  // Onsets of the data records that have their bookkeeping (NaN where the onset is not
  // known); records without an entry have none yet.
  std::map<int32_t, long double> FRecordOnsets;
  long double FAnnotationRecordDuration = 0;
};

// A concrete EDF+ file with its shared record buffer.
class TEDFplusFile : public TCustomEDFPlusFile {
 public:
  TEDFplusFile() = default;
  ~TEDFplusFile() override;

  TDynSmallIntArray& RecordBuffer() override { return FRecordBuffer; }
  // Reads the record into RecordBuffer and takes in its annotations when they are new;
  // raises EDataFileReadData "Error while reading Annotations" when they cannot be read.
  void ReadDataRecord(int32_t Record) override;
  // Writes RecordBuffer as record Record. A record without an onset gets
  // SubsecondStart + Record x duration on a continuous file and raises
  // EDataFileNotContinuous on a discontinuous one. The annotation signals of the record
  // are filled from the record's annotations (its time-keeping annotation first).
  void WriteDataRecord(int32_t Record) override;
  // The same with an explicit onset (0 <= onset < 1 for record 0; on a continuous file
  // exactly SubsecondStart + Record x duration).
  void WriteDataRecordAt(int32_t Record, long double Onset);

 protected:
  void RecalcSignalOffsets() override;

 private:
  void WriteBuffer(int32_t Record);

  TDynSmallIntArray FRecordBuffer;
};

}  // namespace quorvel
