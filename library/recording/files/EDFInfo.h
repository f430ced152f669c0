// Header snapshots of recordings taken without keeping the file open: the main header,
// the EDF+ patient and recording subfields and every signal header, copied from a file
// object. The finder of continuing recordings compares and lists files through them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"
#include "foundation/Root.h"
#include "recording/edf/EDFInfoString.h"

namespace quorvel {

class TCustomBaseEDFFile;

// A copy of one main header.
class TEDFInfoFileInfo : public TObject {
 public:
  // New copies on every call (empty when the file object reported none).
  IHPDateTime End() const { return CopyHPDateTime(FEnd); }
  IHPDateTime Start() const { return CopyHPDateTime(FStart); }

  int32_t HeaderBytes = 0;
  int32_t NumberOfRecords = 0;
  int32_t NumberOfSignals = 0;
  TEDFPatientInfo PatientInfo;
  TEDFRecordingInfo RecordingInfo;
  std::string Reserved;
  // Seconds.
  long double RecordDuration = 0;
  std::string Version;

 private:
  friend class TEDFInfo;
  IHPDateTime FEnd;
  IHPDateTime FStart;
};

// A copy of one signal header.
class TEDFInfoSignalInfo : public TObject {
 public:
  int32_t DigitalMaximum = 0;
  int32_t DigitalMinimum = 0;
  int32_t SamplesPerRecord = 0;
  // As the file object gives it: the dimension of a log-float signal's values.
  std::string PhysicalDimension;
  long double PhysicalMaximum = 0;
  long double PhysicalMinimum = 0;
  std::string Prefiltering;
  std::string Reserved;
  std::string Label;
  std::string Transducer;
};

// The signal headers of a snapshot, in file order; owns them.
class TEDFInfoSignalInfoList : public TObject {
 public:
  int32_t Add(std::unique_ptr<TEDFInfoSignalInfo> Signal);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram for an index out of range.
  const TEDFInfoSignalInfo& Items(int32_t Index) const;

 private:
  std::vector<std::unique_ptr<TEDFInfoSignalInfo>> FItems;
};

// The base of header snapshots: the file name and the three steps of taking one.
class TCustomEDFInfo : public TObject {
 public:
  const std::string& FileName() const { return FFileName; }

 protected:
  explicit TCustomEDFInfo(std::string FileName) : FFileName(std::move(FileName)) {}
  virtual void LoadFromFile(const std::string& FileName) { (void)FileName; }
  virtual void LoadFromFileObject(TCustomBaseEDFFile& File) { (void)File; }
  // Creates the owned parts.
  virtual void Init() {}

 private:
  std::string FFileName;
};

// The snapshot of one recording, filled once at creation and not changed afterwards.
class TEDFInfo final : public TCustomEDFInfo {
 public:
  // Opens the file read-only, first as EDF+ and, when that is not valid, as plain EDF under
  // the lenient rules, and takes the snapshot from the object that is valid. A file that
  // does not exist or cannot be opened gives an invalid snapshot; other failures (a read
  // error) pass to the caller.
  static std::unique_ptr<TEDFInfo> Create(const std::string& FileName);
  // The snapshot of an open file object, which is only read; its name becomes FileName.
  static std::unique_ptr<TEDFInfo> CreateFromFile(TCustomBaseEDFFile& File);

  // Valid as EDF or EDF+ by the rules under which the file was opened.
  bool Valid() const { return FValid; }
  // Valid as an EDF+ file.
  bool IsEDFplus() const { return FIsEDFplus; }
  // Null until a snapshot was taken.
  const TEDFInfoFileInfo* FileInfo() const { return FFileInfo.get(); }
  const TEDFInfoSignalInfoList& Signals() const { return *FSignals; }

 protected:
  void LoadFromFile(const std::string& FileName) override;
  void LoadFromFileObject(TCustomBaseEDFFile& File) override;
  void Init() override;

 private:
  explicit TEDFInfo(std::string FileName) : TCustomEDFInfo(std::move(FileName)) {}

  std::unique_ptr<TEDFInfoFileInfo> FFileInfo;
  bool FValid = false;
  bool FIsEDFplus = false;
  std::unique_ptr<TEDFInfoSignalInfoList> FSignals;
};

}  // namespace quorvel
