// The key/value stores over INI documents, and their comparison and synchronisation.
#include "foundation/settings/KeyValueStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

[[noreturn]] void RaiseNotImplemented() { throw ENotImplemented("Not implemented for this type"); }

const TCustomKeyValueStorageINI& AsINI(const TCustomKeyValueStorage& Other) {
  const auto* INI = dynamic_cast<const TCustomKeyValueStorageINI*>(&Other);
  if (INI == nullptr) RaiseNotImplemented();
  return *INI;
}

std::string KeyText(const std::string& Section, const std::string& Name) { return Section + "/" + Name; }

// The three comparison steps. Target is the store to change, null for a dry run; Self
// is the store compared with Other (Target itself when it is given).

bool EraseMissingSections(const TCustomKeyValueStorageINI& Self, TCustomKeyValueStorageINI* Target,
                          const TCustomKeyValueStorageINI& Other, std::vector<std::string>* List) {
  std::vector<std::string> Missing;
  for (const std::string& Section : Self.IniDocument().SectionNames()) {
    if (Other.IniDocument().HasSection(Section)) continue;
    if (List != nullptr) {
      for (const std::string& Name : Self.IniDocument().KeyNames(Section)) List->push_back(KeyText(Section, Name));
    }
    Missing.push_back(Section);
  }
  // All at once: erasing them one by one would move the later sections once per erasure.
  if (Target != nullptr && !Missing.empty()) Target->EraseSections(Missing);
  return !Missing.empty();
}

bool DeleteMissingKeys(const TCustomKeyValueStorageINI& Self, TCustomKeyValueStorageINI* Target,
                       const TCustomKeyValueStorageINI& Other, std::vector<std::string>* List) {
  bool Found = false;
  for (const std::string& Section : Self.IniDocument().SectionNames()) {
    std::vector<std::string> Missing;
    for (const std::string& Name : Self.IniDocument().KeyNames(Section)) {
      if (Other.IniDocument().HasKey(Section, Name)) continue;
      Found = true;
      if (List != nullptr) List->push_back(KeyText(Section, Name));
      Missing.push_back(Name);
    }
    if (Target != nullptr && !Missing.empty()) Target->DeleteKeys(Section, Missing);
  }
  return Found;
}

bool CopyChangedValues(const TCustomKeyValueStorageINI& Self, TCustomKeyValueStorageINI* Target,
                       const TCustomKeyValueStorageINI& Other, std::vector<std::string>* List) {
  bool Found = false;
  for (const std::string& Section : Other.IniDocument().SectionNames()) {
    for (const std::string& Name : Other.IniDocument().KeyNames(Section)) {
      std::string Theirs;
      std::string Ours;
      Other.IniDocument().ReadString(Section, Name, Theirs);
      // Values compare exactly: a folder or a name changed only in letter case is another one.
      if (Self.IniDocument().ReadString(Section, Name, Ours) && Ours == Theirs) continue;
      Found = true;
      if (List != nullptr) List->push_back(KeyText(Section, Name));
      if (Target != nullptr) Target->WriteString(KeyText(Section, Name), Theirs);
    }
  }
  return Found;
}

// One call performs (or, dry, reports) only the first step that finds a difference.
bool RunSteps(const TCustomKeyValueStorageINI& Self, TCustomKeyValueStorageINI* Target,
              const TCustomKeyValueStorageINI& Other, std::vector<std::string>* List) {
  return EraseMissingSections(Self, Target, Other, List) || DeleteMissingKeys(Self, Target, Other, List) ||
         CopyChangedValues(Self, Target, Other, List);
}

}  // namespace

bool PathExists(const std::string& Name) {
  struct stat St {};
  return !Name.empty() && ::stat(Name.c_str(), &St) == 0;
}

std::string ReadSettingsFileText(const std::string& FileName) {
  std::string Reason;
  const int Fd = OpenRegularFile(FileName, O_RDONLY, Reason);
  // The reason in the system's words ("Is a directory", "not a regular file", "Permission denied"): the start's box
  // over settings that cannot be read says why.
  if (Fd < 0) throw EFOpenError("Cannot open file " + FileName + ": " + Reason);
  std::string Text;
  // Room for the whole file at once: growing by doubling would copy it and hold both copies.
  struct stat Info {};
  if (::fstat(Fd, &Info) == 0 && Info.st_size > 0) Text.reserve(static_cast<size_t>(Info.st_size));
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      const int Error = errno;
      ::close(Fd);
      if (N < 0) throw EFOpenError("Cannot open file " + FileName + ": " + SystemErrorText(Error));
      return Text;
    }
    Text.append(Buffer, static_cast<size_t>(N));
  }
}

TIniDocument LoadIniDocument(const std::string& FileName) {
  return TIniDocument::FromText(ReadSettingsFileText(FileName));
}

// TCustomKeyValueStorage

bool TCustomKeyValueStorage::Flush() {
  if (!FModified || !FAutoSave) return true;
  const bool Ok = Save();
  FModified = false;
  return Ok;
}

bool TCustomKeyValueStorage::CheckFileAccess() {
  FFileReadOnly = !PathExists(FFileName) || IsFileLocked(FFileName);
  FModified = false;
  return FFileReadOnly;
}

void TCustomKeyValueStorage::GetAllKeys(std::vector<std::string>&) const { RaiseNotImplemented(); }
void TCustomKeyValueStorage::ReadSections(std::vector<std::string>&) const { RaiseNotImplemented(); }
void TCustomKeyValueStorage::ReadSectionKeys(const std::string&, std::vector<std::string>&) const {
  RaiseNotImplemented();
}

bool TCustomKeyValueStorage::SetFileName(const std::string& Name) {
  FFileName = Name;
  FFileReadOnly = PathExists(Name) && IsFileLocked(Name);
  FModified = false;
  return FFileReadOnly;
}

bool TCustomKeyValueStorage::SyncWith(const TCustomKeyValueStorage&, std::vector<std::string>*) {
  RaiseNotImplemented();
}
bool TCustomKeyValueStorage::SameAs(const TCustomKeyValueStorage&, std::vector<std::string>*) const {
  RaiseNotImplemented();
}

bool TCustomKeyValueStorage::WriteValue(const std::string& Key, const std::string& Value) {
  if (IsReadOnly()) return false;
  const bool Written = WriteString(Key, Value);
  // A failed write does not forget an earlier change that is still waiting for a save.
  FModified = FModified || Written;
  const bool Flushed = Flush();
  // A change that should have reached the file but did not is not reported as done; a
  // store without a file keeps its changes in memory by design.
  if (Written && !Flushed && !FFileName.empty()) return false;
  return Written;
}

bool TCustomKeyValueStorage::DeleteValue(const std::string& Key) {
  bool Result = DeleteKey(Key);
  if (Result) {
    FModified = true;
    Result = Flush();
  }
  return Result;
}

bool TCustomKeyValueStorage::ReadValue(const std::string& Key, std::string& Value) const {
  Value.clear();
  return ReadString(Key, Value);
}

bool TCustomKeyValueStorage::SetAutoSaveFlush(bool Value) {
  FAutoSave = Value;
  return Flush();
}

// TCustomKeyValueStorageINI

TCustomKeyValueStorageINI::TCustomKeyValueStorageINI(const std::string& FileName, bool ReadOnly)
    : TCustomKeyValueStorage(ReadOnly) {
  TCustomKeyValueStorageINI::SetFileName(FileName);
}

void TCustomKeyValueStorageINI::Assign(const TPersistent& Source) {
  if (const auto* INI = dynamic_cast<const TCustomKeyValueStorageINI*>(&Source)) {
    FIniDocument = INI->FIniDocument;
    return;
  }
  TCustomKeyValueStorage::Assign(Source);
}

bool TCustomKeyValueStorageINI::SplitKey(const std::string& Key, std::string& Section, std::string& Name) {
  const size_t Slash = Key.find('/');
  if (Slash == std::string::npos) return false;
  Section = Trim(std::string_view(Key).substr(0, Slash));
  Name = Trim(std::string_view(Key).substr(Slash + 1));
  return !Section.empty() && !Name.empty() && Name.find('/') == std::string::npos;
}

bool TCustomKeyValueStorageINI::DeleteKey(const std::string& Key) {
  std::string Section, Name;
  if (!SplitKey(Key, Section, Name) || IsReadOnly()) return false;
  FIniDocument.DeleteKey(Section, Name);
  return true;
}

bool TCustomKeyValueStorageINI::EraseSection(const std::string& Section) {
  if (IsReadOnly()) return false;
  FIniDocument.EraseSection(Section);
  return true;
}

bool TCustomKeyValueStorageINI::EraseSections(const std::vector<std::string>& Sections) {
  if (IsReadOnly()) return false;
  FIniDocument.EraseSections(Sections);
  return true;
}

bool TCustomKeyValueStorageINI::DeleteKeys(const std::string& Section, const std::vector<std::string>& Names) {
  if (IsReadOnly()) return false;
  // Only what DeleteKey would take: a key whose "Section/Name" splits back into the same two parts.
  std::vector<std::string> Deletable;
  for (const std::string& Name : Names) {
    std::string S, N;
    if (SplitKey(KeyText(Section, Name), S, N) && S == Section && N == Name) Deletable.push_back(Name);
  }
  FIniDocument.DeleteKeys(Section, Deletable);
  return true;
}

void TCustomKeyValueStorageINI::GetAllKeys(std::vector<std::string>& List) const {
  List.clear();
  for (const std::string& Section : FIniDocument.SectionNames()) {
    for (const std::string& Name : FIniDocument.KeyNames(Section)) List.push_back(KeyText(Section, Name));
  }
}

void TCustomKeyValueStorageINI::ReadSections(std::vector<std::string>& List) const {
  List = FIniDocument.SectionNames();
}

void TCustomKeyValueStorageINI::ReadSectionKeys(const std::string& Section, std::vector<std::string>& List) const {
  List.clear();
  const int I = FIniDocument.FindSection(Section);
  if (I < 0) return;
  const std::string& Name = FIniDocument.Sections()[static_cast<size_t>(I)].Name;
  for (const std::string& Key : FIniDocument.KeyNames(Section)) List.push_back(KeyText(Name, Key));
}

bool TCustomKeyValueStorageINI::ReadString(const std::string& Key, std::string& Value) const {
  std::string Section, Name;
  return SplitKey(Key, Section, Name) && FIniDocument.ReadString(Section, Name, Value);
}

bool TCustomKeyValueStorageINI::Save() {
  if (FFileName.empty() || FReadOnly) return false;
  // The file is replaced through a rename, which its own write protection would not
  // stop: a file that may not be written is left alone, and why is said (looked at, never
  // opened: a pipe at the name would hold the program).
  if (PathExists(FFileName)) {
    if (const std::string Refusal = FileWriteRefusal(FFileName); !Refusal.empty()) {
      FSaveError = "Cannot write file \"" + FFileName + "\": " + Refusal;
      return false;
    }
  }
  // The settings file is the program's own document: a link at its name is followed.
  return WriteWholeFile(FFileName, FIniDocument.Text(), FSaveError);
}

bool TCustomKeyValueStorageINI::SetFileName(const std::string& Name) {
  FIniDocument.Clear();
  const bool Result = TCustomKeyValueStorage::SetFileName(Name);
  if (PathExists(Name)) FIniDocument = LoadIniDocument(Name);
  return Result;
}

bool TCustomKeyValueStorageINI::SyncWith(const TCustomKeyValueStorage& Other, std::vector<std::string>* Changes) {
  const TCustomKeyValueStorageINI& OtherINI = AsINI(Other);
  const bool Changed = RunSteps(*this, this, OtherINI, Changes);
  if (Changed && FAutoSave) Save();
  return Changed;
}

bool TCustomKeyValueStorageINI::SameAs(const TCustomKeyValueStorage& Other,
                                       std::vector<std::string>* Differences) const {
  return !RunSteps(*this, nullptr, AsINI(Other), Differences);
}

bool TCustomKeyValueStorageINI::WriteString(const std::string& Key, const std::string& Value) {
  std::string Section, Name;
  if (!SplitKey(Key, Section, Name) || IsReadOnly()) return false;
  // A line break would add sections or keys to the file; such texts are refused.
  if (!IsWritableIniEntry(Section, Name, Value)) return false;
  FIniDocument.WriteString(Section, Name, Value);
  return true;
}

}  // namespace quorvel
