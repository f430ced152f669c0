// The finder of recordings that continue a night: it searches the folder of a source
// recording for files whose names begin like the source's and whose patient subfields
// match, and the selector that keeps the candidates chained to the source in time.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Root.h"
#include "recording/files/EDFInfo.h"

namespace quorvel {

class TCustomBaseEDFFile;

// A finder searches once, when it is made, and owns the source's snapshot and every
// candidate; selectors and dialogs that list them must not outlive it. GUI thread only
// (the search dispatches the GUI thread's messages between folder entries).
//
// Files are told apart by what they are (FileIdentityKey: device and inode, links followed;
// names that differ in letter case are two files): the source itself and the excluded files,
// under any name, never become candidates.
// The prefix is compared literally (ignoring ASCII letter case, as file masks do), so
// "*", "?" and "[" in the source's name match only themselves.
class TCustomEDFSequentialFileFinder : public TObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(FCandidates.size()); }
  // Candidate Index, owned by the finder; raises EProgram for an index out of range.
  TEDFInfo* Items(int32_t Index) const;
  // The source's snapshot; null when the source is not a valid recording.
  TEDFInfo* SourceInfo() const { return FSourceInfo.get(); }
  // The source's name made absolute.
  const std::string& FileName() const { return FFileName; }
  int32_t PrefixLength() const { return FPrefixLength; }
  const std::string& Mask() const { return FMask; }
  bool SearchSubdirs() const { return FSearchSubdirs; }
  // The excluded files, by what they stand for (FileIdentityKey).
  const std::set<std::string>& ExcludeList() const { return FExcludeList; }

  // Searches again (the candidates are replaced).
  virtual void Search();

 protected:
  TCustomEDFSequentialFileFinder(const std::vector<std::string>* ExcludeList, int32_t PrefixLength, std::string Mask,
                                 bool SearchSubdirs);
  // The second half of construction (virtual operations cannot run in a constructor).
  void ConstructByName(const std::string& FileName);
  void ConstructByFile(TCustomBaseEDFFile& File);

  // A snapshot of a file, or null when it is no valid recording.
  virtual std::unique_ptr<TEDFInfo> CreateInfo(const std::string& FileName) = 0;
  virtual std::unique_ptr<TEDFInfo> CreateInfoFromFile(TCustomBaseEDFFile& File) = 0;
  virtual void Sort() = 0;
  // The base test: an info, a source, and another file than the source.
  virtual bool Accept(const TEDFInfo* Info);

  std::vector<std::unique_ptr<TEDFInfo>> FCandidates;

 private:
  // The file names in the source's folder (and below) that begin with the prefix and
  // match the mask.
  std::vector<std::string> MatchingFiles() const;

  std::set<std::string> FExcludeList;
  std::string FFileName;
  std::string FSourceKey;
  int32_t FPrefixLength;
  std::string FMask;
  bool FSearchSubdirs;
  std::unique_ptr<TEDFInfo> FSourceInfo;
};

// Accepts valid recordings of the same patient: code and name equal ignoring case, the
// same sex, and birth dates both unknown or both known and equal.
class TEdfSequentialFileFinder final : public TCustomEDFSequentialFileFinder {
 public:
  // Both search at once. ExcludeList may be null; Mask follows the prefix ("*.*").
  static std::unique_ptr<TEdfSequentialFileFinder> CreateByName(const std::string& FileName,
                                                                const std::vector<std::string>* ExcludeList,
                                                                int32_t PrefixLength, const std::string& Mask,
                                                                bool SearchSubdirs);
  // The open object is only read, the file is not opened again.
  static std::unique_ptr<TEdfSequentialFileFinder> CreateByFile(TCustomBaseEDFFile& File,
                                                                const std::vector<std::string>* ExcludeList,
                                                                int32_t PrefixLength, const std::string& Mask,
                                                                bool SearchSubdirs);

  // Orders the candidates by start (equal starts in no defined order).
  void Sort() override;

 protected:
  std::unique_ptr<TEDFInfo> CreateInfo(const std::string& FileName) override;
  std::unique_ptr<TEDFInfo> CreateInfoFromFile(TCustomBaseEDFFile& File) override;
  bool Accept(const TEDFInfo* Info) override;

 private:
  using TCustomEDFSequentialFileFinder::TCustomEDFSequentialFileFinder;
};

// Whether two patient subfield records name the same patient by the finder's rules.
bool SamePatient(const TEDFPatientInfo& A, const TEDFPatientInfo& B);

}  // namespace quorvel
