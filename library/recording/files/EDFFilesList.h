// The set of recordings that are open together: it opens files by name (EDF+ or plain
// EDF, chosen by probing), owns the file objects, refuses files it already holds, files of
// another patient and files whose data records are too large, keeps the overall start and
// end of all recordings, chooses how each file loads its annotations, relays the loaders'
// start, stop and end, and announces every change to its listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/HPDateTime.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/Root.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFileObjectsList.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFPlusFile;

// The kinds of change the list announces.
enum TEDFFilesListChange : int32_t {
  flcCleared,
  flcMoved,
  flcAdded,
  flcRemoved,
  flcTimeRangeChanged,
};

// The codes of the list's errors.
constexpr int32_t flecCannotOpen = 1000;
constexpr int32_t flecAlreadyInList = 1001;
constexpr int32_t flecInvalidFormat = 1002;
constexpr int32_t flecInvalidPatientId = 1003;
constexpr int32_t flecRecordTooLarge = 1005;
// Notes on a file that was accepted: an EDF+ file opened although the strict rules refuse
// it, and a file whose header says EDF+ read as plain EDF, each with the reason.
constexpr int32_t flecLenientEDFplus = 1006;
constexpr int32_t flecReadAsPlainEDF = 1007;

// The change event of a files list: handler(Sender list, Kind).
class TMultiCastEDFFilesListChange : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  TEDFFilesListChange Kind = flcCleared;

  template <class T, class C>
  static TMethod Method(T* Obj, void (C::*Handler)(TObject*, TEDFFilesListChange)) {
    return TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastEDFFilesListChange&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Kind);
    });
  }
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, TEDFFilesListChange)) {
    AddMethod(Method(Obj, Handler));
  }
  template <class T, class C>
  void Remove(T* Obj, void (C::*Handler)(TObject*, TEDFFilesListChange)) {
    RemoveMethod(Method(Obj, Handler));
  }
  // Calls every subscriber with the list and Kind.
  void Notify(TEDFFilesListChange AKind);
};

// The open recordings. Every other holder of a file object keeps only a reference and
// learns from Changes when the file goes. GUI thread only: the loaders' events reach it
// on the GUI thread.
//
// Files are identified by what they are (FileIdentityKey: device and inode while the name
// leads to a file): a name that leads to a file already in the list (another spelling, a
// link, a hard link) is refused; names that differ only in letter case are different files.
class TCustomEDFFilesList : public TObject {
 public:
  TCustomEDFFilesList();
  ~TCustomEDFFilesList() override;
  TCustomEDFFilesList(const TCustomEDFFilesList&) = delete;
  TCustomEDFFilesList& operator=(const TCustomEDFFilesList&) = delete;

  // The messages of the last Add: why a file was refused, or notes on how an accepted
  // file was opened (codes flecLenientEDFplus, flecReadAsPlainEDF, and the file's own:
  // EDFErrorSaveRolledBack, EDFErrorJournalNotApplied, EDFErrorJournalKeptAside, EDFErrorOpenedReadOnly).
  TErrorMessage& Errors() { return FErrors; }

  // Opens the file and adds it: its index, or -1 with Errors filled (codes flec...). A file
  // that is missing or cannot be opened is reported with code 1000 and the system's
  // message; other exceptions of opening pass to the caller.
  int32_t Add(const std::string& FileName, bool CheckPatientId, bool ReadOnly, bool CloseAfterAdd);
  // Adds a created file object (opening it): its index, or -1 with Errors filled. Once it is
  // in the list the list owns it and File is empty (also when a listener of the addition
  // raises); a refused file stays with the caller.
  int32_t AddFile(std::unique_ptr<TCustomBaseEDFFile>& File, bool CheckPatientId, bool CloseAfterAdd);

  // Opens the file at Index again from its name (its content was replaced on disk), as a new
  // object in the old one's place: no file moves, so what names files by their index keeps
  // naming the same ones. OnBeforeRemove, then the old object is freed; announces flcRemoved
  // and flcAdded. False with Errors filled when the file cannot be opened or accepted: the old
  // object then stays in its place as it was.
  bool Reopen(int32_t Index, bool ReadOnly);
  // OnBeforeRemove for every index, then every file freed; announces flcCleared.
  void Clear();
  // OnBeforeRemove, then the file freed; announces flcRemoved. Neither Delete nor Exchange
  // recomputes the time range or the patient ids.
  void Delete(int32_t Index);
  // Announces flcMoved.
  void Exchange(int32_t Index1, int32_t Index2);

  int32_t Count() const { return FFiles.Count(); }
  TCustomBaseEDFFile* Files(int32_t Index) const { return FFiles.Files(Index); }
  int32_t IndexOf(const TCustomBaseEDFFile* File) const { return FFiles.IndexOf(File); }
  // The files' names in list order (rebuilt on each call).
  std::vector<std::string> FileNames() const;
  // The underlying list (not owning from the caller's point of view: do not add to it).
  const TEDFFileObjectsList& FileObjects() const { return FFiles; }

  // Copies of the overall start and end; empty when unknown.
  IHPDateTime GetStartTime() const { return CopyHPDateTime(FStartTime); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FEndTime); }
  // Recomputes the overall start and end; announces flcTimeRangeChanged when they differ.
  void UpdateTimeRange();
  // The shortest positive record duration among the files; 0 when there is none.
  long double MinRecordDuration() const;

  // The patient texts of the accepted files: sorted, without duplicates (ignoring case).
  const std::vector<std::string>& PatientIds() const { return FPatientIds; }
  // Replaces the patient ids (sorted and made unique).
  void SetPatientIds(const std::vector<std::string>& Ids);
  void RebuildPatientIds();

  int64_t PreloadSizeLimit() const { return FPreloadSizeLimit; }
  // Files of at most Bytes opened later load all their annotations at once.
  void SetPreloadSizeLimit(int64_t Bytes) { FPreloadSizeLimit = Bytes; }
  TAnnotationLoadMode AnnotationLoadMode() const { return FAnnotationLoadMode; }
  // Stores the mode and sets it on every EDF+ file.
  void SetAnnotationLoadMode(TAnnotationLoadMode Mode);
  // Loaders run from their start; true when any EDF+ file of the list has one running.
  bool ResumeAnnotationLoaders();

  // Largest data record in bytes a file may have to be added; 0 = no limit.
  int32_t MaxRecordBytes = 0;

  TMultiCastEDFFilesListChange& Changes() { return FChanges; }

  std::function<void(TObject* Sender, bool Destroying)> OnAllAnnotationLoadersStopped;
  std::function<void(TObject* Sender)> OnAllAnnotationsLoaded;
  std::function<void(TObject* Sender, int32_t Index)> OnBeforeRemove;
  std::function<void(TCustomEDFPlusFile* Sender)> OnAnnotationsLoaded;
  std::function<void(TCustomEDFPlusFile* Sender, bool Destroying)> OnAnnotationLoaderStopped;
  std::function<void(TCustomEDFPlusFile* Sender)> OnAnnotationLoaderStarted;

 protected:
  virtual void DoClear();
  virtual void DoDelete(int32_t Index);
  virtual void DoExchange(int32_t Index1, int32_t Index2);
  // A buffered EDF+ file when the file is valid EDF+ (not strict when only the lenient
  // rules accept it), else a buffered plain EDF file (not strict) when it is valid plain
  // EDF, opened; null when it is neither. Notes on how it was opened go to OpeningNotes.
  virtual std::unique_ptr<TCustomBaseEDFFile> CreateFileObject(const std::string& FileName, bool ReadOnly);
  // The notes of the last CreateFileObject; Add passes them on in Errors when it accepts
  // the file.
  std::vector<TErrorMessage::TMessage> OpeningNotes;

 private:
  // The file object of FileName opened as Add opens it; null with Errors filled.
  std::unique_ptr<TCustomBaseEDFFile> OpenFileObject(const std::string& FileName, bool ReadOnly);
  // Whether File may join the list (not there under any name except at index Replaced, an
  // accepted patient when asked, records not too large, times a date can hold); opens it.
  // False with Errors filled.
  bool Acceptable(TCustomBaseEDFFile& File, bool CheckPatientId, int32_t Replaced);
  void AddPatientId(const std::string& Id);
  bool HasPatientId(const std::string& Id) const;
  void AnnotationsLoadedRelay(TCustomEDFPlusFile* File);
  void AnnotationLoaderStoppedRelay(TCustomEDFPlusFile* File, bool Destroying);
  void AnnotationLoaderStartedRelay(TCustomEDFPlusFile* File);

  TErrorMessage FErrors;
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
  TEDFFileObjectsList FFiles;
  TMultiCastEDFFilesListChange FChanges;
  std::vector<std::string> FPatientIds;
  int64_t FPreloadSizeLimit;
  TAnnotationLoadMode FAnnotationLoadMode = AnnotationsOnDemand;
};

class TEDFFilesList final : public TCustomEDFFilesList {};

}  // namespace quorvel
