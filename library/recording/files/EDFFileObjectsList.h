// A list of open recording file objects, owning them or not, with the overall start and
// end of the recordings it holds. The open-files list keeps its files in one; the
// operations on several recordings (common time ranges, gap tests) take one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "foundation/Root.h"

namespace quorvel {

class TCustomBaseEDFFile;

// Misuse of a list: adding an object that is already in it under policy dupError.
QUORVEL_DECLARE_EXCEPTION(EListError, Exception);

// What Add does with an object that is already in the list.
enum TDuplicatePolicy : int32_t {
  dupIgnore = 0,  // returns the index it has
  dupAccept = 1,  // adds it again
  dupError = 2,   // raises EListError "EDFFile object already in list"
};

// An owning list owns its objects (it is given them as unique_ptr) and frees each when its
// last entry is deleted, when it is cleared and when it is destroyed; a list that does not
// own its objects only refers to them. GUI thread only.
class TEDFFileObjectsList : public TObject {
 public:
  explicit TEDFFileObjectsList(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
  ~TEDFFileObjectsList() override;
  TEDFFileObjectsList(const TEDFFileObjectsList&) = delete;
  TEDFFileObjectsList& operator=(const TEDFFileObjectsList&) = delete;

  TDuplicatePolicy DuplicatePolicy = dupIgnore;
  bool OwnsObjects() const { return FOwnsObjects; }

  // The index of File in an owning list, which takes it over (EProgram for a list that does not own its
  // objects, for an empty pointer, and for an object the list owns already: two owners would free it twice).
  int32_t Add(std::unique_ptr<TCustomBaseEDFFile> File);
  // The index of File: a new entry in a list that does not own its objects, or another entry of an object
  // that the owning list holds already (EProgram for any other object in an owning list).
  int32_t Add(TCustomBaseEDFFile* File);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EListError for an index out of range.
  TCustomBaseEDFFile* Files(int32_t Index) const;
  int32_t IndexOf(const TCustomBaseEDFFile* File) const;
  // Removes entry Index, freeing its object when owning and no other entry holds it.
  void Delete(int32_t Index);
  void Exchange(int32_t Index1, int32_t Index2);
  void Clear();

  // New date-times: the earliest start of the files (an EDF+ file's first annotation when
  // earlier) and the latest end (an EDF+ file's latest annotation end when later; this
  // reads every annotation). Empty when the list is empty. A file whose times cannot be
  // computed takes no part.
  IHPDateTime GetStartTime() const;
  IHPDateTime GetEndTime() const;

 private:
  // The index an Add of File gets under the duplicate policy, or -1 for a new entry.
  int32_t ExistingIndexForAdd(const TCustomBaseEDFFile* File) const;
  void Free(TCustomBaseEDFFile* File);

  bool FOwnsObjects;
  std::vector<TCustomBaseEDFFile*> FItems;
  // The objects an owning list owns, each once.
  std::vector<std::unique_ptr<TCustomBaseEDFFile>> FOwned;
};

// The start and the end of one recording as the list's time range takes them (empty
// when unknown). Raise what the date-time arithmetic raises (EInvalidOp for a time that
// no date can hold).
IHPDateTime RecordingStartTime(TCustomBaseEDFFile& File);
IHPDateTime RecordingEndTime(TCustomBaseEDFFile& File);

}  // namespace quorvel
