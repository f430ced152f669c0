// The rollback journal of in-place saves and its recovery at opening.
//
// Journal layout (little-endian): "QVJRNL02", the file's length before the save and after
// it (8 bytes each), the size and FNV-1a digest of the file's leading bytes (8 bytes each;
// the bytes the save changes count as zeros), the number of ranges (8 bytes), then per
// range its offset, its length and the length of its original bytes (8 bytes each), the
// original bytes and the bytes the save writes there; then "QVJRNLOK" and an FNV-1a
// checksum (8 bytes) of everything before it. A journal is complete only with that
// trailer and a matching checksum: a crash while it is written leaves it incomplete, and
// the file has not been touched then.
//
// A journal belongs to one state of one file: it is applied only to a file whose length
// lies between the two lengths, whose leading bytes have the digest, and whose bytes in
// every range are the original or the new ones (a save cut short leaves some of each).
// Anything else (another file that took the name, a file changed since) keeps the journal
// aside under a new name, unapplied. Journals of the first format ("QVJRNL01") name no
// file state, so they are never applied either: they are kept aside the same way.
//
// The magic at its start is the journal's signature: a file at a journal's name without it
// (a user's file, a link, a folder) is not ours and is never read as a journal, applied,
// moved or removed; it is named in a report, and a save that needs its name is refused. A
// journal is written whole under its name (WriteNewFile), never over or through what is there.
#include "recording/edf/RollbackJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/TemporaryFile.h"

namespace quorvel {

namespace {

constexpr char JournalMagic[] = "QVJRNL02";
constexpr char FirstJournalMagic[] = "QVJRNL01";
constexpr char JournalTrailer[] = "QVJRNLOK";
constexpr size_t MagicSize = 8;

// What stands at a journal's name.
enum class TJournalName {
  Free,     // nothing
  Ours,     // a regular file that starts with a journal's signature (complete or cut short)
  Foreign,  // anything else: a user's file, a link, a folder, a file that cannot be read
};

TJournalName JournalNameState(const std::string& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TJournalName::Free : TJournalName::Foreign;
  if (!S_ISREG(Info.st_mode)) return TJournalName::Foreign;
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return errno == ENOENT ? TJournalName::Free : TJournalName::Foreign;
  char Magic[MagicSize] = {};
  ssize_t Got = 0;
  while (Got < static_cast<ssize_t>(MagicSize)) {
    const ssize_t N = ::pread(Handle, Magic + Got, MagicSize - static_cast<size_t>(Got), Got);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Got += N;
  }
  ::close(Handle);
  const std::string_view Start(Magic, static_cast<size_t>(Got));
  return Start == std::string_view(JournalMagic, MagicSize) || Start == std::string_view(FirstJournalMagic, MagicSize)
             ? TJournalName::Ours
             : TJournalName::Foreign;
}

// A journal read once, on the descriptor it was opened with (never by its name again): its state, its
// bytes and which file it was (device and inode), so that only that file is moved or removed later.
struct TOpenedJournal {
  TJournalName State = TJournalName::Free;
  std::string Bytes;
  bool Read = false;
  dev_t Device = 0;
  ino_t Inode = 0;
};

TOpenedJournal OpenJournal(const std::string& Path) {
  TOpenedJournal Journal;
  Journal.State = JournalNameState(Path);
  if (Journal.State != TJournalName::Ours) return Journal;
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat Info {};
  if (Handle < 0 || ::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    // Taken away or replaced since it was looked at.
    if (Handle >= 0) ::close(Handle);
    Journal.State = Handle < 0 && errno == ENOENT ? TJournalName::Free : TJournalName::Foreign;
    return Journal;
  }
  Journal.Device = Info.st_dev;
  Journal.Inode = Info.st_ino;
  char Buffer[65536];
  Journal.Read = true;
  for (int64_t Offset = 0;;) {
    const ssize_t N = ::pread(Handle, Buffer, sizeof Buffer, Offset);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Journal.Read = false;
    if (N <= 0) break;
    Journal.Bytes.append(Buffer, static_cast<size_t>(N));
    Offset += N;
  }
  ::close(Handle);
  // A file that took the name between the look and the opening is not ours.
  if (Journal.Bytes.compare(0, MagicSize, JournalMagic, MagicSize) != 0 &&
      Journal.Bytes.compare(0, MagicSize, FirstJournalMagic, MagicSize) != 0)
    Journal.State = TJournalName::Foreign;
  return Journal;
}

std::string NameTakenText(const std::string& Journal, const std::string& FileName) {
  return "\"" + Journal + "\" is not a rollback journal of Quorvel: it was left as it is, and \"" + FileName +
         "\" cannot be saved while that file takes the name of its rollback journal: move that file away or rename "
         "it before saving";
}

uint64_t Checksum(std::string_view Bytes) {
  uint64_t Hash = 14695981039346656037ULL;
  for (unsigned char C : Bytes) {
    Hash ^= C;
    Hash *= 1099511628211ULL;
  }
  return Hash;
}

void PutNumber(std::string& Out, uint64_t Value) {
  for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

bool TakeNumber(std::string_view& In, uint64_t& Value) {
  if (In.size() < 8) return false;
  Value = 0;
  for (int I = 7; I >= 0; --I) Value = (Value << 8) | static_cast<unsigned char>(In[static_cast<size_t>(I)]);
  In.remove_prefix(8);
  return true;
}

std::string FolderOf(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : FileName.substr(0, Slash);
}

// Flushes the folder's entries (a created or removed journal) to disk.
bool SyncFolder(const std::string& FileName, int& Error) {
  const int Handle = ::open(FolderOf(FileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) {
    Error = errno;
    return false;
  }
  TDiskCall Call;
  Call.Operation = TDiskOperation::Sync;
  Call.Handle = Handle;
  const bool Ok = DiskCall(Call) == 0;
  if (!Ok) Error = errno;
  ::close(Handle);
  return Ok;
}

// Removes the journal at Path on its open folder, only while the name still leads to the file of
// Device and Inode (looked at just before): a file put there meanwhile stays.
bool RemoveJournalFile(const std::string& Path, dev_t Device, ino_t Inode, int& Error) {
  const int Folder = ::open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Folder < 0) {
    Error = errno;
    return false;
  }
  struct TCloser {
    int Handle;
    ~TCloser() { ::close(Handle); }
  } Closer{Folder};
  switch (RemoveIfStill(Folder, Path, static_cast<uint64_t>(Device), static_cast<uint64_t>(Inode), Error)) {
    case TRemoval::Removed: break;
    case TRemoval::Gone:
    case TRemoval::Replaced: return true;
    case TRemoval::Failed: return false;
  }
  // The folder is flushed so that the removal lasts; a failed flush leaves it done all the same.
  TDiskCall Sync;
  Sync.Operation = TDiskOperation::Sync;
  Sync.Handle = Folder;
  DiskCall(Sync);
  return true;
}

bool WriteAllAt(int Handle, int64_t Offset, std::string_view Bytes, int& Error) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    TDiskCall Call;
    Call.Handle = Handle;
    Call.Offset = Offset + static_cast<int64_t>(Done);
    Call.Buffer = Bytes.data() + Done;
    Call.Count = static_cast<int64_t>(Bytes.size() - Done);
    const int64_t N = DiskCall(Call);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      Error = N < 0 ? errno : ENOSPC;
      return false;
    }
    Done += static_cast<size_t>(N);
  }
  return true;
}

// The leading bytes of a file that identify it with its journal: its headers, mostly.
constexpr int64_t ContextLimit = int64_t{64} * 1024;

struct TJournalRange {
  uint64_t Offset = 0;
  std::string Original;  // the bytes before the save, as far as the file reached
  std::string New;       // the bytes the save writes
};

// A journal read back; false when it is not complete. A journal of the first format has
// only Length and the ranges' original bytes, and FirstFormat set.
struct TJournal {
  bool FirstFormat = false;
  uint64_t Length = 0;
  uint64_t NewLength = 0;
  uint64_t ContextSize = 0;
  uint64_t ContextDigest = 0;
  std::vector<TJournalRange> Ranges;
};

bool TakeBytes(std::string_view& In, uint64_t Size, std::string& Out) {
  if (Size > In.size()) return false;
  Out.assign(In.substr(0, static_cast<size_t>(Size)));
  In.remove_prefix(static_cast<size_t>(Size));
  return true;
}

bool ParseJournal(const std::string& Bytes, TJournal& Journal) {
  const size_t TrailerSize = MagicSize + 8;
  if (Bytes.size() < MagicSize + 16 + TrailerSize) return false;
  const std::string_view Body(Bytes.data(), Bytes.size() - TrailerSize);
  std::string_view Trailer(Bytes.data() + Body.size(), TrailerSize);
  const std::string_view Magic = Body.substr(0, MagicSize);
  Journal.FirstFormat = Magic == std::string_view(FirstJournalMagic, MagicSize);
  if (!Journal.FirstFormat && Magic != std::string_view(JournalMagic, MagicSize)) return false;
  if (Trailer.substr(0, MagicSize) != std::string_view(JournalTrailer, MagicSize)) return false;
  Trailer.remove_prefix(MagicSize);
  uint64_t Sum = 0;
  if (!TakeNumber(Trailer, Sum) || Sum != Checksum(Body)) return false;
  std::string_view In = Body.substr(MagicSize);
  uint64_t Count = 0;
  if (!TakeNumber(In, Journal.Length)) return false;
  if (!Journal.FirstFormat && (!TakeNumber(In, Journal.NewLength) || !TakeNumber(In, Journal.ContextSize) ||
                               !TakeNumber(In, Journal.ContextDigest))) {
    return false;
  }
  if (!TakeNumber(In, Count)) return false;
  for (uint64_t I = 0; I < Count; ++I) {
    TJournalRange R;
    uint64_t Size = 0;
    uint64_t OriginalSize = 0;
    if (!TakeNumber(In, R.Offset) || !TakeNumber(In, Size)) return false;
    if (Journal.FirstFormat) {
      if (!TakeBytes(In, Size, R.Original)) return false;
    } else if (!TakeNumber(In, OriginalSize) || OriginalSize > Size || !TakeBytes(In, OriginalSize, R.Original) ||
               !TakeBytes(In, Size, R.New)) {
      return false;
    }
    Journal.Ranges.push_back(std::move(R));
  }
  return In.empty() && Journal.Length <= static_cast<uint64_t>(INT64_MAX) &&
         Journal.NewLength <= static_cast<uint64_t>(INT64_MAX);
}

bool ReadAt(int Handle, int64_t Offset, char* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N =
        ::pread(Handle, Buffer + Done, static_cast<size_t>(Count - Done), static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += N;
  }
  return true;
}

// The digest of the file's first Size bytes, the bytes of the ranges counted as zeros;
// false when they cannot be read.
template <typename TRanges, typename TSpan>
bool ContextDigestOf(int Handle, int64_t Size, const TRanges& Ranges, TSpan SpanOf, uint64_t& Digest) {
  std::string Bytes(static_cast<size_t>(Size), '\0');
  if (!ReadAt(Handle, 0, Bytes.data(), Size)) return false;
  for (const auto& R : Ranges) {
    const auto [Offset, Count] = SpanOf(R);
    for (int64_t I = Offset; I < std::min<int64_t>(Offset + Count, Size); ++I) Bytes[static_cast<size_t>(I)] = '\0';
  }
  Digest = Checksum(Bytes);
  return true;
}

// Whether the file open on Handle is in a state the journal was written for: before its
// save, after it, or anywhere between.
bool JournalFitsFile(int Handle, const TJournal& Journal) {
  if (Journal.FirstFormat) return false;
  struct stat Info {};
  if (::fstat(Handle, &Info) != 0) return false;
  const auto Length = static_cast<uint64_t>(Info.st_size);
  if (Length < Journal.Length || Length > std::max(Journal.Length, Journal.NewLength)) return false;
  if (Journal.ContextSize > Journal.Length) return false;
  uint64_t Digest = 0;
  const auto SpanOf = [](const TJournalRange& R) {
    return std::pair<int64_t, int64_t>(static_cast<int64_t>(R.Offset), static_cast<int64_t>(R.New.size()));
  };
  if (!ContextDigestOf(Handle, static_cast<int64_t>(Journal.ContextSize), Journal.Ranges, SpanOf, Digest) ||
      Digest != Journal.ContextDigest) {
    return false;
  }
  for (const TJournalRange& R : Journal.Ranges) {
    if (R.Offset >= Length) continue;
    const uint64_t Count = std::min<uint64_t>(R.New.size(), Length - R.Offset);
    std::string Now(static_cast<size_t>(Count), '\0');
    if (!ReadAt(Handle, static_cast<int64_t>(R.Offset), Now.data(), static_cast<int64_t>(Count))) return false;
    for (size_t I = 0; I < Now.size(); ++I) {
      // Bytes past the old end may still be a hole the save had not reached.
      const bool Fits = Now[I] == R.New[I] || (I < R.Original.size() && Now[I] == R.Original[I]) ||
                        (R.Offset + I >= Journal.Length && Now[I] == '\0');
      if (!Fits) return false;
    }
  }
  return true;
}

// Moves a journal that must not be applied out of the way, under the first free name of
// "<journal>.unmatched", "<journal>.unmatched-2", ...: the new name, or empty (Error set).
std::string KeepAside(const std::string& Journal, const TOpenedJournal& Opened, int& Error) {
  const int Folder = ::open(FolderOf(Journal).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Folder < 0) {
    Error = errno;
    return {};
  }
  struct TCloser {
    int Handle;
    ~TCloser() { ::close(Handle); }
  } Closer{Folder};
  for (int N = 1; N < 1000; ++N) {
    std::string Target = Journal + ".unmatched" + (N == 1 ? std::string() : "-" + std::to_string(N));
    // Only the journal that was read moves: a file put at its name meanwhile stays.
    if (MoveIfStill(Folder, Journal, Target, static_cast<uint64_t>(Opened.Device), static_cast<uint64_t>(Opened.Inode),
                    Error)) {
      TDiskCall Sync;
      Sync.Operation = TDiskOperation::Sync;
      Sync.Handle = Folder;
      DiskCall(Sync);
      return Target;
    }
    if (Error != EEXIST) return {};
  }
  return {};
}

std::string Quoted(const std::string& FileName) { return "\"" + FileName + "\""; }

// The view of the file before the journal's save.
TJournalView ViewOf(const TJournal& Journal) {
  TJournalView View;
  View.Length = static_cast<int64_t>(Journal.Length);
  for (const TJournalRange& R : Journal.Ranges) {
    if (R.Original.empty() || R.Offset >= Journal.Length) continue;
    View.Originals.push_back({static_cast<int64_t>(R.Offset), R.Original});
  }
  std::sort(View.Originals.begin(), View.Originals.end(),
            [](const TJournalView::TPiece& A, const TJournalView::TPiece& B) { return A.Offset < B.Offset; });
  return View;
}

class TJournalViewStream final : public TStream {
 public:
  TJournalViewStream(std::unique_ptr<TStream> File, TJournalView View)
      : FFile(std::move(File)), FView(std::move(View)) {}

  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::clamp<int64_t>(FView.Length - FPosition, 0, std::max<int64_t>(Count, 0));
    if (N == 0) return 0;
    auto* Out = static_cast<char*>(Buffer);
    FFile->SetPosition(FPosition);
    const int64_t Got = FFile->Read(Out, N);
    if (Got <= 0) return 0;
    // The bytes the save changed, as they were before it.
    for (const TJournalView::TPiece& P : FView.Originals) {
      const int64_t End = P.Offset + static_cast<int64_t>(P.Bytes.size());
      if (End <= FPosition) continue;
      if (P.Offset >= FPosition + Got) break;
      const int64_t From = std::max(P.Offset, FPosition);
      const int64_t To = std::min(End, FPosition + Got);
      std::copy_n(P.Bytes.data() + (From - P.Offset), To - From, Out + (From - FPosition));
    }
    FPosition += Got;
    return Got;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : FView.Length;
    FPosition = std::max<int64_t>(Base + Offset, 0);
    return FPosition;
  }
  int64_t Size() override { return FView.Length; }
  void SetSize(int64_t) override { throw EStreamError("Stream write error"); }

 private:
  std::unique_ptr<TStream> FFile;
  TJournalView FView;
  int64_t FPosition = 0;
};

}  // namespace

std::unique_ptr<TStream> NewJournalViewStream(std::unique_ptr<TStream> File, TJournalView View) {
  return std::make_unique<TJournalViewStream>(std::move(File), std::move(View));
}

std::string FileLeftItsName(TStream& Stream, const std::string& FileName, int* Error) {
  const auto* File = dynamic_cast<const TFileStream*>(&Stream);
  if (File == nullptr || FileName.empty()) return {};
  struct stat Open {};
  struct stat Named {};
  // When that cannot be told, the file counts as where it was.
  if (::fstat(File->Handle(), &Open) != 0) return {};
  if (::stat(FileName.c_str(), &Named) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return {};
    if (Error != nullptr) *Error = ENOENT;
    return Quoted(FileName) + " was deleted or moved by another program while it was open (" + SystemErrorText(ENOENT) +
           ")";
  }
  if (Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino) return {};
  if (Error != nullptr) *Error = EEXIST;
  return Quoted(FileName) + " was replaced by another file while it was open";
}

std::string JournalNameTakenBy(const std::string& FileName) {
  if (FileName.empty()) return {};
  const std::string Path = RollbackJournalPath(FileName);
  return JournalNameState(Path) == TJournalName::Foreign ? NameTakenText(Path, FileName) : std::string();
}

std::string RollbackJournalPath(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  const std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  const std::string Folder = Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
  return Folder + "." + Name + ".journal";
}

// ---- TInPlaceSave ----

TInPlaceSave::TInPlaceSave(TStream& Stream, std::string FileName)
    : FStream(Stream), FFile(dynamic_cast<TFileStream*>(&Stream)), FFileName(std::move(FileName)) {
  if (!FFileName.empty()) FJournalPath = RollbackJournalPath(FFileName);
}

void TInPlaceSave::Write(int64_t Offset, std::string Bytes) {
  if (!Bytes.empty()) FRanges.push_back({Offset, std::move(Bytes), {}});
}

void TInPlaceSave::Fail(const std::string& What, int Error) {
  if (FError == 0) {
    FError = Error != 0 ? Error : EIO;
    FMessage = What + ": " + SystemErrorText(FError);
  } else {
    FMessage += "; " + What + " too: " + SystemErrorText(Error != 0 ? Error : EIO);
  }
}

void TInPlaceSave::FailNameTaken() {
  if (FError != 0) return;
  FError = EEXIST;
  FMessage = NameTakenText(FJournalPath, FFileName);
}

bool TInPlaceSave::ReadOriginals(int64_t OldLength) {
  for (TRange& R : FRanges) {
    const int64_t Count = std::clamp<int64_t>(OldLength - R.Offset, 0, static_cast<int64_t>(R.Bytes.size()));
    R.Original.assign(static_cast<size_t>(Count), '\0');
    // Straight from the file: a few bytes must not cost a read-ahead block.
    int64_t Done = 0;
    while (Done < Count) {
      const ssize_t N = ::pread(FFile->Handle(), R.Original.data() + Done, static_cast<size_t>(Count - Done),
                                static_cast<off_t>(R.Offset + Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        Fail("Reading " + Quoted(FFileName) + " failed", N < 0 ? errno : EIO);
        return false;
      }
      Done += N;
    }
  }
  // Only the bytes that change are written and kept in the journal: a rewritten header
  // whose record count changes touches a digit or two.
  for (TRange& R : FRanges) {
    const size_t Old = R.Original.size();
    size_t First = 0;
    while (First < Old && R.Original[First] == R.Bytes[First]) ++First;
    size_t End = R.Bytes.size();
    if (Old == R.Bytes.size()) {
      while (End > First && R.Original[End - 1] == R.Bytes[End - 1]) --End;
    }
    R.Offset += static_cast<int64_t>(First);
    R.Bytes = R.Bytes.substr(First, End - First);
    R.Original = R.Original.substr(First, std::min(End, Old) - std::min(First, Old));
  }
  std::erase_if(FRanges, [](const TRange& R) { return R.Bytes.empty(); });
  // The journal names the file it belongs to by its leading bytes, those the save leaves.
  FContextSize = std::min(OldLength, ContextLimit);
  const auto SpanOf = [](const TRange& R) {
    return std::pair<int64_t, int64_t>(R.Offset, static_cast<int64_t>(R.Bytes.size()));
  };
  if (!FRanges.empty() && !ContextDigestOf(FFile->Handle(), FContextSize, FRanges, SpanOf, FContextDigest)) {
    Fail("Reading " + Quoted(FFileName) + " failed", errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool TInPlaceSave::WriteRanges(bool Original, int64_t OldLength) {
  for (const TRange& R : FRanges) {
    const std::string& Bytes = Original ? R.Original : R.Bytes;
    if (Bytes.empty() || (Original && R.Offset >= OldLength)) continue;
    FStream.SetPosition(R.Offset);
    const auto Count = static_cast<int64_t>(Bytes.size());
    if (FStream.Write(Bytes.data(), Count) != Count) {
      Fail((Original ? "Restoring " : "Writing ") + Quoted(FFileName) + " failed",
           FFile != nullptr ? FFile->LastError() : EIO);
      return false;
    }
  }
  return true;
}

bool TInPlaceSave::WriteJournal(int64_t OldLength) {
  std::string Out(JournalMagic, MagicSize);
  int64_t NewLength = OldLength;
  for (const TRange& R : FRanges) NewLength = std::max(NewLength, R.Offset + static_cast<int64_t>(R.Bytes.size()));
  PutNumber(Out, static_cast<uint64_t>(OldLength));
  PutNumber(Out, static_cast<uint64_t>(NewLength));
  PutNumber(Out, static_cast<uint64_t>(FContextSize));
  PutNumber(Out, FContextDigest);
  PutNumber(Out, FRanges.size());
  for (const TRange& R : FRanges) {
    PutNumber(Out, static_cast<uint64_t>(R.Offset));
    PutNumber(Out, R.Bytes.size());
    PutNumber(Out, R.Original.size());
    Out += R.Original;
    Out += R.Bytes;
  }
  const uint64_t Sum = Checksum(Out);
  Out.append(JournalTrailer, MagicSize);
  PutNumber(Out, Sum);
  const std::string What = "Writing the rollback journal " + Quoted(FJournalPath) + " failed";
  // Whole or not at all, and never over a file that took the name since RestoreLeftover.
  int Error = 0;
  if (!WriteNewFile(FJournalPath, Out, Error)) {
    if (Error == EEXIST && JournalNameState(FJournalPath) == TJournalName::Foreign) {
      FailNameTaken();
    } else {
      Fail(What, Error);
    }
    return false;
  }
  // Which file the journal is, so that only it is removed again.
  struct stat Info {};
  if (::lstat(FJournalPath.c_str(), &Info) == 0) {
    FJournalDevice = static_cast<uint64_t>(Info.st_dev);
    FJournalInode = static_cast<uint64_t>(Info.st_ino);
  }
  if (!SyncFolder(FJournalPath, Error)) {
    Fail(What, Error);
    // The journal is complete: it goes with the rollback.
    return false;
  }
  return true;
}

bool TInPlaceSave::RemoveJournal() {
  // Only the journal this save wrote or applied goes, and the folder is flushed after it: once
  // the journal is gone the file stands as written, also through a power cut (after which a
  // journal that comes back would undo the save as a whole, never in part).
  int Error = 0;
  if (!RemoveJournalFile(FJournalPath, static_cast<dev_t>(FJournalDevice), static_cast<ino_t>(FJournalInode), Error)) {
    Fail("Removing the rollback journal " + Quoted(FJournalPath) + " failed", Error);
    return false;
  }
  return true;
}

bool TInPlaceSave::RollBack(int64_t OldLength) {
  bool Ok = WriteRanges(true, OldLength);
  if (Ok && FStream.Size() != OldLength) {
    try {
      FStream.SetSize(OldLength);
    } catch (const EStreamError&) {
      Fail("Restoring the length of " + Quoted(FFileName) + " failed", FFile != nullptr ? FFile->LastError() : EIO);
      Ok = false;
    }
  }
  if (Ok && FFile != nullptr && !FFile->Sync()) {
    Fail("Flushing " + Quoted(FFileName) + " failed", FFile->LastError());
    Ok = false;
  }
  // A journal left behind puts the file back at the next opening.
  if (Ok) RemoveJournal();
  return Ok;
}

void TInPlaceSave::RollBackAfterFailure(int64_t OldLength) {
  if (RollBack(OldLength)) return;
  FMessage +=
      ". The file could not be put back as it was before this save: until it is next opened for writing, "
      "which puts it back from the rollback journal " +
      Quoted(FJournalPath) + ", it may hold part of the save (readers are shown it as it was)";
}

bool TInPlaceSave::RestoreLeftover() {
  const TOpenedJournal Opened = OpenJournal(FJournalPath);
  switch (Opened.State) {
    case TJournalName::Free: return true;
    case TJournalName::Foreign:
      // Not ours: it stays, and so does the file as it is.
      FailNameTaken();
      return false;
    case TJournalName::Ours: break;
  }
  // A save of this opening that failed and could not put the file back left its journal:
  // it is applied first, or it would be lost with the file half written.
  FJournalDevice = static_cast<uint64_t>(Opened.Device);
  FJournalInode = static_cast<uint64_t>(Opened.Inode);
  TJournal Journal;
  const bool Complete = Opened.Read && ParseJournal(Opened.Bytes, Journal);
  if (Complete && !JournalFitsFile(FFile->Handle(), Journal)) {
    // Not this file's: it is kept, never applied (the opening has said so).
    int Error = 0;
    if (KeepAside(FJournalPath, Opened, Error).empty()) {
      Fail("Keeping the rollback journal " + Quoted(FJournalPath) + " aside failed", Error);
      return false;
    }
    return true;
  }
  if (Complete) {
    for (const TJournalRange& R : Journal.Ranges) {
      const std::string& Original = R.Original;
      FStream.SetPosition(static_cast<int64_t>(R.Offset));
      if (FStream.Write(Original.data(), static_cast<int64_t>(Original.size())) !=
          static_cast<int64_t>(Original.size())) {
        Fail("Rolling back an earlier save of " + Quoted(FFileName) + " failed", FFile->LastError());
        return false;
      }
    }
    try {
      if (FStream.Size() != static_cast<int64_t>(Journal.Length)) FStream.SetSize(static_cast<int64_t>(Journal.Length));
    } catch (const EStreamError&) {
      Fail("Rolling back an earlier save of " + Quoted(FFileName) + " failed", FFile->LastError());
      return false;
    }
    if (!FFile->Sync()) {
      Fail("Rolling back an earlier save of " + Quoted(FFileName) + " failed", FFile->LastError());
      return false;
    }
  }
  return RemoveJournal();
}

bool TInPlaceSave::StillAtItsName() {
  if (FFileName.empty()) return true;
  int Error = 0;
  const std::string Why = FileLeftItsName(FStream, FFileName, &Error);
  if (Why.empty()) return true;
  FError = Error;
  FMessage = Why;
  return false;
}

bool TInPlaceSave::Commit(bool Journal, int& Error, std::string& Message) {
  FError = 0;
  FMessage.clear();
  // A file that no longer stands at its name would take the save with it when it closes,
  // and a journal beside the name would belong to another file: nothing is written.
  if (!StillAtItsName()) {
    Error = FError;
    Message = FMessage;
    return false;
  }
  const bool UseJournal = Journal && FFile != nullptr && !FJournalPath.empty();
  bool Ok = !UseJournal || RestoreLeftover();
  const int64_t OldLength = FStream.Size();
  if (Ok && UseJournal) {
    Ok = ReadOriginals(OldLength);
    if (Ok && FRanges.empty()) return true;
    if (Ok && !WriteJournal(OldLength)) {
      // Nothing was touched; a journal that was written whole goes (it leaves no other).
      if (FError != EEXIST) {
        int Ignored = 0;
        RemoveJournalFile(FJournalPath, static_cast<dev_t>(FJournalDevice), static_cast<ino_t>(FJournalInode), Ignored);
      }
      Ok = false;
    } else if (Ok && !WriteRanges(false, OldLength)) {  // NOLINT(bugprone-branch-clone): the steps fail apart
      RollBackAfterFailure(OldLength);
      Ok = false;
    } else if (Ok && !FFile->Sync()) {
      Fail("Flushing " + Quoted(FFileName) + " failed", FFile->LastError());
      RollBackAfterFailure(OldLength);
      Ok = false;
    } else if (Ok && !RemoveJournal()) {
      // The journal would undo this save at the next opening: undo it now.
      RollBackAfterFailure(OldLength);
      Ok = false;
    }
  } else if (Ok) {
    Ok = WriteRanges(false, OldLength);
  }
  Error = FError;
  Message = FMessage;
  return Ok;
}

// ---- Recovery ----

TJournalRecovery RecoverInterruptedSave(const std::string& FileName, bool ReadOnly, std::string& Report,
                                        TJournalView* View) {
  Report.clear();
  if (View != nullptr) *View = TJournalView();
  if (FileName.empty()) return TJournalRecovery::None;
  const std::string Path = RollbackJournalPath(FileName);
  // Read once, on the descriptor it is opened with.
  const TOpenedJournal Opened = OpenJournal(Path);
  switch (Opened.State) {
    case TJournalName::Free: return TJournalRecovery::None;
    case TJournalName::Foreign:
      // Left as it is; an opening for writing, whose saves it stops, names it.
      if (ReadOnly) return TJournalRecovery::None;
      Report = NameTakenText(Path, FileName);
      return TJournalRecovery::NameTaken;
    case TJournalName::Ours: break;
  }
  struct stat Info {};

  TJournal Journal;
  const bool Complete = Opened.Read && ParseJournal(Opened.Bytes, Journal);

  // For writing when the opening may write; else (or when the file cannot be written)
  // only for reading, which never blocks and never changes the file.
  int Handle = -1;
  int WriteError = 0;
  if (!ReadOnly) {
    TDiskCall Opening;
    Opening.Operation = TDiskOperation::Open;
    Opening.Path = FileName.c_str();
    Handle = static_cast<int>(DiskCall(Opening));
    if (Handle < 0) WriteError = errno;
  }
  if (Handle < 0) {
    Handle = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Handle < 0) {
      if (errno == ENOENT || !Complete) return Complete ? TJournalRecovery::None : TJournalRecovery::Incomplete;
      Report = "An interrupted save of " + Quoted(FileName) +
               " left its rollback journal, which cannot be applied here (" +
               SystemErrorText(WriteError != 0 ? WriteError : errno) + "): the file may hold part of that save";
      return TJournalRecovery::NotRestored;
    }
  }
  struct TCloser {
    int Handle;
    ~TCloser() { ::close(Handle); }
  } Closer{Handle};
  if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode)) return TJournalRecovery::None;
  const bool Writable = !ReadOnly && WriteError == 0;
  struct flock Lock {};
  Lock.l_type = F_WRLCK;
  Lock.l_whence = SEEK_SET;
  if (Writable ? ::fcntl(Handle, F_OFD_SETLK, &Lock) != 0
               : ::fcntl(Handle, F_OFD_GETLK, &Lock) == 0 && Lock.l_type != F_UNLCK) {
    // Another opening writes the file. A complete journal of it means that its save failed
    // and could not be undone, or is running: either way the file may hold part of that
    // save, and the journal knows how it was before.
    if (View == nullptr || !Complete || !JournalFitsFile(Handle, Journal)) return TJournalRecovery::InUse;
    *View = ViewOf(Journal);
    Report = "A save of " + Quoted(FileName) +
             " that another opening of the file has not finished left its rollback journal: the file is shown as "
             "it was before that save";
    return TJournalRecovery::ShownBefore;
  }

  int Error = 0;
  if (!Complete) {
    // Cut short before the file was touched: the file is whole.
    if (Writable) RemoveJournalFile(Path, Opened.Device, Opened.Inode, Error);
    return TJournalRecovery::Incomplete;
  }
  if (!JournalFitsFile(Handle, Journal)) {
    Report = "A rollback journal beside " + Quoted(FileName) +
             " does not belong to the file as it is now (another file of that name, or a file changed since): " +
             "it was not applied";
    if (!Writable) {
      Report += ", and is kept as " + Quoted(Path) + " while the file is opened read-only";
    } else if (const std::string Aside = KeepAside(Path, Opened, Error); !Aside.empty()) {
      Report += " and is kept as " + Quoted(Aside);
    } else {
      Report += ", and could not be kept aside (" + SystemErrorText(Error) + ")";
    }
    return TJournalRecovery::KeptAside;
  }
  if (ReadOnly && View != nullptr) {
    *View = ViewOf(Journal);
    Report = "An interrupted save of " + Quoted(FileName) +
             " left its rollback journal: the file is shown as it was before that save (the journal is applied "
             "when the file is next opened for writing)";
    return TJournalRecovery::ShownBefore;
  }
  if (!Writable) {
    Report = "An interrupted save of " + Quoted(FileName) + " left its rollback journal, which " +
             (ReadOnly ? std::string("is not applied while the file is opened read-only")
                       : "cannot be applied here (" + SystemErrorText(WriteError) + ")") +
             ": the file may hold part of that save";
    return TJournalRecovery::NotRestored;
  }
  bool Ok = true;
  for (const TJournalRange& R : Journal.Ranges) {
    if (Ok) Ok = WriteAllAt(Handle, static_cast<int64_t>(R.Offset), R.Original, Error);
  }
  if (Ok) {
    TDiskCall Call;
    Call.Operation = TDiskOperation::Truncate;
    Call.Handle = Handle;
    Call.Offset = static_cast<int64_t>(Journal.Length);
    Ok = DiskCall(Call) == 0;
    if (!Ok) Error = errno;
  }
  if (Ok) {
    TDiskCall Call;
    Call.Operation = TDiskOperation::Sync;
    Call.Handle = Handle;
    Ok = DiskCall(Call) == 0;
    if (!Ok) Error = errno;
  }
  if (!Ok) {
    Report = "An interrupted save of " + Quoted(FileName) + " could not be rolled back (" + SystemErrorText(Error) +
             "): the file may hold part of that save";
    return TJournalRecovery::NotRestored;
  }
  RemoveJournalFile(Path, Opened.Device, Opened.Inode, Error);
  Report = "An interrupted save of " + Quoted(FileName) + " was rolled back: the file is as it was before that save";
  return TJournalRecovery::RolledBack;
}

}  // namespace quorvel
