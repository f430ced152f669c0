// Saving annotations in place when the disk fails or the process dies part way, at every
// byte of the save (a fault-injection hook on the disk calls), the rollback at opening,
// two programs that want to write one file, and damaged TALs reported with their record.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EDFTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/MessagePump.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/RollbackJournal.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {
namespace {

using namespace edftest;

// The tests flush files to disk thousands of times, which costs nothing on a memory file
// system and proves the same.
class TSaveFolder : public TTempFolder {
 public:
  TSaveFolder() : TTempFolder(testsupport::TTempPlace::MemoryWherePossible) {}
};

// What happens once a budget of disk work is used up: a byte written is one unit, any
// other call (sync, truncate, remove, open) one unit too.
enum class TFault {
  None,        // nothing: the hook only counts
  FailOnce,    // the call that crosses the budget writes what fits and fails; later calls work
  FailAlways,  // that call and every later one fail (a disk that stays broken)
  Kill,        // the process is killed there, after writing what fits
};

// Installs itself as the disk hook for its lifetime.
class TDiskFaults {
 public:
  TDiskFaults(TFault Fault, int64_t Budget, int Error = ENOSPC) : FFault(Fault), FBudget(Budget), FError(Error) {
    SetDiskHook([this](const TDiskCall& Call) { return Perform(Call); });
  }
  ~TDiskFaults() { SetDiskHook({}); }
  TDiskFaults(const TDiskFaults&) = delete;
  TDiskFaults& operator=(const TDiskFaults&) = delete;

  int64_t Used() const { return FUsed; }

 private:
  int64_t Perform(const TDiskCall& Call) {
    const int64_t Units = Call.Operation == TDiskOperation::Write ? Call.Count : 1;
    const bool Broken = FFault == TFault::FailAlways && FFailed;
    if (!Broken && (FFault == TFault::None || (FFault == TFault::FailOnce && FFailed) || FUsed + Units <= FBudget)) {
      FUsed += Units;
      return PerformDiskCall(Call);
    }
    const int64_t Room = std::max<int64_t>(FBudget - FUsed, 0);
    if (Call.Operation == TDiskOperation::Write && Room > 0 && !Broken) {
      TDiskCall Part = Call;
      Part.Count = Room;
      const int64_t Written = PerformDiskCall(Part);
      FUsed += Room;
      if (FFault != TFault::Kill) return Written;  // a short write; the rest fails next
    }
    if (FFault == TFault::Kill) ::raise(SIGKILL);
    FFailed = true;
    errno = FError;
    return -1;
  }

  TFault FFault;
  int64_t FBudget;
  int FError;
  int64_t FUsed = 0;
  bool FFailed = false;
};

struct TRow {
  long double Onset;
  std::string Text;
  int32_t Record;
  bool operator==(const TRow&) const = default;
};

std::vector<TRow> Rows(TCustomEDFplusAnnotationList& List) {
  std::vector<TRow> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Result.push_back({A->Onset(), A->Text(), A->DataRecord()});
  }
  return Result;
}

std::unique_ptr<TBufferedEDFplusFile> OpenFile(const std::string& Path, bool ReadOnly = false,
                                               TAnnotationLoadMode Mode = AnnotationsAtOpening) {
  auto File = std::make_unique<TBufferedEDFplusFile>();
  File->SetFileName(Path);
  File->SetReadOnly(ReadOnly);
  File->SetAnnotationLoadMode(Mode);
  File->SetActive(true);
  return File;
}

// Three 1-s records with a 4-sample signal and 30 bytes of annotations each.
tb::EdfBuilder Fixture() {
  tb::EdfBuilder B = SmallEdfPlus();
  B.Signal(1) = tb::EdfSignal::Annotations(15);
  B.Annotate(0.5, "first").Annotate(1.5, "second").Annotate(2.25, "third");
  return B;
}

struct TScenario {
  const char* Name;
  std::function<void(TEDFplusAnnotationList&)> Edit;
};

const std::vector<TScenario>& Scenarios() {
  static const std::vector<TScenario> List = {
      {"rewrite",
       [](TEDFplusAnnotationList& L) {
         L.Items(0)->SetText("changed");
         ASSERT_GE(L.Add("new", 0, 0, 2.5), 0);
       }},
      {"rewrite and append",
       [](TEDFplusAnnotationList& L) {
         L.Items(1)->SetText("edited");
         ASSERT_TRUE(L.SetBlockOnset(3, 3));
         ASSERT_GE(L.Add("late", 0, 0, 3.5), 0);
       }},
  };
  return List;
}

// The file before and after a save that nothing disturbs, and the disk work that save
// does.
struct TStates {
  std::string OldBytes, NewBytes;
  std::vector<TRow> OldRows, NewRows;
  int64_t Units = 0;
};

TStates StatesOf(const TSaveFolder& Dir, const TScenario& S) {
  TStates Result;
  const std::string Path = Place(Dir, "states.edf", Fixture());
  Result.OldBytes = ReadWholeFile(Path);
  {
    auto File = OpenFile(Path);
    Result.OldRows = Rows(File->Annotations());
    S.Edit(File->Annotations());
    TDiskFaults Counter(TFault::None, 0);
    EXPECT_TRUE(File->SaveAnnotations());
    Result.Units = Counter.Used();
  }
  Result.NewBytes = ReadWholeFile(Path);
  Result.NewRows = Rows(OpenFile(Path, true)->Annotations());
  return Result;
}

// The bytes a file object reads through its stream, from the first to its end.
std::string StreamBytes(TCustomBaseEDFFile& File) {
  TStream& Stream = *File.Stream();
  std::string Bytes(static_cast<size_t>(Stream.Size()), '\0');
  Stream.SetPosition(0);
  Bytes.resize(static_cast<size_t>(std::max<int64_t>(Stream.Read(Bytes.data(), Stream.Size()), 0)));
  return Bytes;
}

std::string FileOrNothing(const std::string& Path) {
  return std::filesystem::exists(Path) ? ReadWholeFile(Path) : std::string("(none)");
}

// An opening of the file at Path (read-only, or for writing while another opening writes
// it) reads it whole: all old or all new, annotations and every byte alike, as it was before
// a save that did not end (said in its Errors); it writes nothing. True when it read the
// file as it was before such a save.
bool ExpectReadsOldOrNew(const std::string& Path, const TStates& States, bool ReadOnly = true) {
  const std::string Before = FileOrNothing(Path);
  const std::string Journal = FileOrNothing(RollbackJournalPath(Path));
  auto File = OpenFile(Path, ReadOnly);
  EXPECT_TRUE(File->Valid());
  EXPECT_TRUE(File->ReadOnly());
  const std::vector<TRow> Read = Rows(File->Annotations());
  const bool Old = Read == States.OldRows;
  EXPECT_TRUE(Old || Read == States.NewRows);
  EXPECT_EQ(StreamBytes(*File), Old ? States.OldBytes : States.NewBytes);
  const bool Shown = File->Errors().HasCode(EDFErrorSaveShownBefore);
  if (Shown) {
    EXPECT_TRUE(Old);
    EXPECT_NE(File->Errors().GetText().find("is shown as it was before that save"), std::string::npos);
  }
  EXPECT_FALSE(File->Errors().HasCode(EDFErrorJournalNotApplied));
  File.reset();
  EXPECT_EQ(FileOrNothing(Path), Before);
  EXPECT_EQ(FileOrNothing(RollbackJournalPath(Path)), Journal);
  return Shown;
}

// The file at Path, once opened for writing (which rolls back an interrupted save), is
// whole: all old or all new, bytes and annotations alike.
void ExpectOldOrNew(const std::string& Path, const TStates& States) {
  {
    auto File = OpenFile(Path);
    ASSERT_TRUE(File->Valid());
    EXPECT_FALSE(File->ReadOnly());
    const std::vector<TRow> Read = Rows(File->Annotations());
    EXPECT_TRUE(Read == States.OldRows || Read == States.NewRows);
  }
  const std::string Bytes = ReadWholeFile(Path);
  EXPECT_TRUE(Bytes == States.OldBytes || Bytes == States.NewBytes);
  EXPECT_FALSE(std::filesystem::exists(RollbackJournalPath(Path)));
}

TEST(InPlaceSave, StatesDifferOnlyInAnnotationsAndHeader) {
  TSaveFolder Dir;
  for (const TScenario& S : Scenarios()) {
    SCOPED_TRACE(S.Name);
    const TStates States = StatesOf(Dir, S);
    ASSERT_NE(States.OldRows, States.NewRows);
    ASSERT_GT(States.Units, 0);
    // No sample of the ordinary signal changes; the appended record holds zeros.
    const std::string Path = Dir.File("check.edf");
    WriteWholeFile(Path, States.NewBytes);
    auto File = OpenFile(Path, true);
    for (int32_t R = 0; R < File->FileInfo().NumberOfRecords(); ++R) {
      File->ReadDataRecord(R);
      for (int32_t K = 0; K < 4; ++K) {
        EXPECT_EQ(File->RecordBuffer()[static_cast<size_t>(K)], R < 3 ? Fixture().DigitalSample(0, R, K) : 0);
      }
    }
  }
}

TEST(InPlaceSave, AFailingDiskAtAnyByteLeavesTheFileAsItWas) {
  TSaveFolder Dir;
  const std::string Path = Dir.File("night.edf");
  for (const TScenario& S : Scenarios()) {
    const TStates States = StatesOf(Dir, S);
    for (int64_t N = 0; N <= States.Units; ++N) {
      SCOPED_TRACE(std::string(S.Name) + ", failing after " + std::to_string(N) + " of " +
                   std::to_string(States.Units));
      WriteWholeFile(Path, States.OldBytes);
      auto File = OpenFile(Path);
      S.Edit(File->Annotations());
      bool Saved = false;
      {
        TDiskFaults Faults(TFault::FailOnce, N, ENOSPC);
        Saved = File->SaveAnnotations();
      }
      // A fault in the very last step (flushing the folder after the journal went) leaves
      // the save done.
      if (N >= States.Units) {
        EXPECT_TRUE(Saved);
      }
      // Other readers, while the program still has the file open, read it whole.
      ExpectReadsOldOrNew(Path, States);
      if (!Saved) {
        // Put back at once, byte for byte; the edits wait in memory; the reason is told.
        EXPECT_EQ(ReadWholeFile(Path), States.OldBytes);
        EXPECT_FALSE(std::filesystem::exists(RollbackJournalPath(Path)));
        EXPECT_EQ(File->Annotations().LastError(), AnnListErrWriteFailed);
        EXPECT_TRUE(File->Errors().HasCode(EDFErrorSaveFailed));
        EXPECT_NE(File->Errors().GetText().find(SystemErrorText(ENOSPC)), std::string::npos);
        EXPECT_TRUE(File->Annotations().IsModified());
        EXPECT_EQ(Rows(File->Annotations()), States.NewRows);
        EXPECT_EQ(File->Errors().GetText().find("could not be put back"), std::string::npos);
        // Once the disk has room again, the same edits are saved.
        EXPECT_TRUE(File->SaveAnnotations());
      }
      EXPECT_EQ(ReadWholeFile(Path), States.NewBytes);
    }
  }
}

TEST(InPlaceSave, ADiskThatStaysBrokenIsRolledBackAtTheNextOpening) {
  TSaveFolder Dir;
  const std::string Path = Dir.File("night.edf");
  for (const TScenario& S : Scenarios()) {
    const TStates States = StatesOf(Dir, S);
    for (int64_t N = 0; N <= States.Units; ++N) {
      SCOPED_TRACE(std::string(S.Name) + ", broken after " + std::to_string(N) + " of " + std::to_string(States.Units));
      WriteWholeFile(Path, States.OldBytes);
      bool Saved = false;
      {
        auto File = OpenFile(Path);
        S.Edit(File->Annotations());
        TDiskFaults Faults(TFault::FailAlways, N, EIO);
        Saved = File->SaveAnnotations();
        // A save that could not be undone says so, and what puts the file back.
        if (!Saved && ReadWholeFile(Path) != States.OldBytes) {
          EXPECT_NE(File->Errors().GetText().find("could not be put back as it was before this save"),
                    std::string::npos);
        }
        // While the program keeps the file open, other readers, and another opening for
        // writing (which gets it read-only), read it whole.
        ExpectReadsOldOrNew(Path, States);
        ExpectReadsOldOrNew(Path, States, false);
        // Closing tries once more, on the same broken disk.
        File.reset();
      }
      if (N >= States.Units) {
        EXPECT_TRUE(Saved);
      }
      ExpectReadsOldOrNew(Path, States);
      ExpectOldOrNew(Path, States);
      EXPECT_EQ(ReadWholeFile(Path), Saved ? States.NewBytes : States.OldBytes);
    }
  }
}

TEST(InPlaceSave, AProcessKilledAtAnyByteLeavesAWholeFile) {
  TSaveFolder Dir;
  const std::string Path = Dir.File("night.edf");
  for (const TScenario& S : Scenarios()) {
    const TStates States = StatesOf(Dir, S);
    int Killed = 0;
    int ShownBefore = 0;
    for (int64_t N = 0; N <= States.Units; ++N) {
      SCOPED_TRACE(std::string(S.Name) + ", killed after " + std::to_string(N) + " of " + std::to_string(States.Units));
      WriteWholeFile(Path, States.OldBytes);
      const pid_t Child = ::fork();
      ASSERT_GE(Child, 0);
      if (Child == 0) {
        auto File = OpenFile(Path);
        S.Edit(File->Annotations());
        TDiskFaults Faults(TFault::Kill, N);
        ::_exit(File->SaveAnnotations() ? 0 : 1);
      }
      int Status = 0;
      ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
      if (WIFSIGNALED(Status)) {
        EXPECT_EQ(WTERMSIG(Status), SIGKILL);
        ++Killed;
      } else {
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        EXPECT_EQ(N, States.Units);
      }
      // Read-only first (the viewer's -readonly, edf-inspect), which writes nothing, then
      // for writing.
      if (ExpectReadsOldOrNew(Path, States)) ++ShownBefore;
      ExpectOldOrNew(Path, States);
    }
    EXPECT_EQ(Killed, States.Units);
    // Most kills leave a journal that a read-only opening reads the file through.
    EXPECT_GT(ShownBefore, 0);
  }
}

TEST(InPlaceSave, AHeaderRewrittenOnClosingGoesThroughTheJournalToo) {
  TSaveFolder Dir;
  const std::string Path = Place(Dir, "header.edf", Fixture());
  const std::string Old = ReadWholeFile(Path);
  auto File = OpenFile(Path);
  File->FileInfo().SetRecordingAdditional("SleepScoring=AASM2007");
  {
    TDiskFaults Faults(TFault::FailOnce, 0, EIO);
    EXPECT_THROW(File->SetActive(false), EDataFileWriteData);
  }
  EXPECT_EQ(ReadWholeFile(Path), Old);
  EXPECT_TRUE(File->Errors().HasCode(EDFErrorSaveFailed));
  EXPECT_NE(File->Errors().GetText().find("Writing the header failed: "), std::string::npos);
  File = OpenFile(Path);
  File->FileInfo().SetRecordingAdditional("SleepScoring=AASM2007");
  File.reset();
  EXPECT_NE(ReadWholeFile(Path).find("SleepScoring=AASM2007"), std::string::npos);
}

// A header change that the full disk kept from the file (a wider annotation signal) leaves the object's record
// layout apart from the file's: a save of annotations then writes nothing and touches no memory beyond a record,
// and closing the object writes nothing more.
TEST(InPlaceSave, AfterAFailedWriteNeitherASaveNorTheClosingWritesPastTheFile) {
  TSaveFolder Dir;
  tb::EdfBuilder Empty = SmallEdfPlus();
  Empty.Records(0).Signal(1) = tb::EdfSignal::Annotations(15);
  const std::string Path = Place(Dir, "wider.edf", Empty);
  const std::string Old = ReadWholeFile(Path);
  auto File = OpenFile(Path);
  File->SignalInfo(1).SetSamplesPerRecord(40);
  {
    TDiskFaults Faults(TFault::FailOnce, 0, ENOSPC);
    EXPECT_THROW(File->Flush(), EDataFileWriteData);
  }
  File->Annotations().AddContinuousBlocks(0, 1, 1);
  ASSERT_GE(File->Annotations().Add("late", 0, 0, 0.25), 0);
  TDiskFaults Counted(TFault::None, 0);
  EXPECT_FALSE(File->SaveAnnotations());
  File.reset();
  EXPECT_EQ(Counted.Used(), 0);
  EXPECT_EQ(ReadWholeFile(Path), Old);
}

// The file's own saves (annotations, an appended record, the header) are no change by another program:
// reads go on. Another program's rewrite is: nothing more is read, and a save that would write into the
// rewritten file is refused with its reason, the file left as the other program wrote it.
TEST(InPlaceSave, OwnSavesAreNoChangeAndAFileRewrittenByAnotherProgramIsNotWritten) {
  TSaveFolder Dir;
  const std::string Path = Place(Dir, "own.edf", Fixture());
  auto File = OpenFile(Path);
  // Every read goes to the file.
  File->SetCacheLimit(1);
  File->ReadDataRecord(0);
  for (const TScenario& S : Scenarios()) {
    SCOPED_TRACE(S.Name);
    S.Edit(File->Annotations());
    ASSERT_TRUE(File->SaveAnnotations());
  }
  File->FileInfo().SetRecordingAdditional("SleepScoring=AASM2007");
  File->Flush();
  ASSERT_EQ(File->FileInfo().NumberOfRecords(), 4);
  for (int32_t R = 0; R < 4; ++R) {
    File->ReadDataRecord(R);
    EXPECT_EQ(File->RecordBuffer()[1], R < 3 ? Fixture().DigitalSample(0, R, 1) : 0) << R;
  }
  EXPECT_EQ(File->CheckFileOnDisk(), TFileOnDisk::Unchanged);
  EXPECT_FALSE(File->ChangedOnDisk());

  // Another program changes the header in place and sets the time of change back.
  std::string Other = ReadWholeFile(Path);
  const size_t At = Other.find("SleepScoring=AASM2007");
  ASSERT_NE(At, std::string::npos);
  Other.replace(At, 21, "SleepScoring=AASM2012");
  RewriteInPlace(Path, Other, true);
  ASSERT_TRUE(File->Annotations().SetBlockOnset(4, 4));
  ASSERT_GE(File->Annotations().Add("later", 0, 0, 4.5), 0);
  EXPECT_FALSE(File->SaveAnnotations());
  EXPECT_NE(File->Errors().GetText().find("Saving the annotations failed: \"" + Path +
                                          "\" was changed by another program while it was open"),
            std::string::npos)
      << File->Errors().GetText();
  EXPECT_TRUE(File->ChangedOnDisk());
  EXPECT_THROW(File->ReadDataRecord(0), EDataFileChanged);
  File.reset();
  EXPECT_EQ(ReadWholeFile(Path), Other);
  EXPECT_FALSE(std::filesystem::exists(RollbackJournalPath(Path)));
}

TEST(InPlaceSave, JournalsFoundAtOpening) {
  TSaveFolder Dir;
  const TScenario& S = Scenarios()[1];
  const TStates States = StatesOf(Dir, S);
  const std::string Path = Dir.File("night.edf");
  const std::string Journal = RollbackJournalPath(Path);
  EXPECT_EQ(Journal, Dir.File(".night.edf.journal"));
  // A journal that a broken disk left complete: a save cut short half-way.
  auto LeaveJournal = [&] {
    WriteWholeFile(Path, States.OldBytes);
    auto File = OpenFile(Path);
    S.Edit(File->Annotations());
    {
      // Broken at the flush of the file: every record is written, the journal complete.
      TDiskFaults Faults(TFault::FailAlways, States.Units - 3);
      EXPECT_FALSE(File->SaveAnnotations());
      File.reset();
    }
    ASSERT_TRUE(std::filesystem::exists(Journal));
    ASSERT_NE(ReadWholeFile(Path), States.OldBytes);
  };

  // A read-only opening writes nothing: it reads the file as it was before the save, and
  // says so.
  LeaveJournal();
  const std::string Half = ReadWholeFile(Path);
  const std::string Left = ReadWholeFile(Journal);
  for (TAnnotationLoadMode Mode : {AnnotationsAtOpening, AnnotationsInBackground, AnnotationsOnDemand}) {
    SCOPED_TRACE(Mode);
    auto File = OpenFile(Path, true, Mode);
    EXPECT_EQ(File->Errors().GetCodes(), TDynIntegerArray{EDFErrorSaveShownBefore});
    EXPECT_EQ(File->Errors().GetText(), "An interrupted save of \"" + Path +
                                            "\" left its rollback journal: the file is shown as it was before that "
                                            "save (the journal is applied when the file is next opened for "
                                            "writing)\r\n");
    while (File->AnnotationsLoading()) ProcessMessages();
    File->LoadAllAnnotations(nullptr);
    EXPECT_EQ(Rows(File->Annotations()), States.OldRows);
    EXPECT_EQ(File->FileInfo().NumberOfRecords(), 3);
    EXPECT_EQ(StreamBytes(*File), States.OldBytes);
    EXPECT_FALSE(File->SaveAnnotations() && File->Annotations().IsModified());
  }
  {
    // The open-files list passes the note on, once.
    TEDFFilesList List;
    ASSERT_EQ(List.Add(Path, false, true, false), 0);
    EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorSaveShownBefore});
  }
  EXPECT_EQ(ReadWholeFile(Path), Half);
  EXPECT_EQ(ReadWholeFile(Journal), Left);

  // An opening for writing rolls it back, and says so once.
  {
    auto File = OpenFile(Path);
    EXPECT_TRUE(File->Valid());
    EXPECT_TRUE(File->Errors().HasCode(EDFErrorSaveRolledBack));
    EXPECT_EQ(File->Errors().Count(), 1u);
    EXPECT_EQ(Rows(File->Annotations()), States.OldRows);
  }
  EXPECT_EQ(ReadWholeFile(Path), States.OldBytes);
  EXPECT_FALSE(std::filesystem::exists(Journal));
  EXPECT_FALSE(OpenFile(Path, true)->Errors().HasErrors);

  // The open-files list passes the report on, once.
  LeaveJournal();
  {
    TEDFFilesList List;
    ASSERT_EQ(List.Add(Path, false, false, false), 0);
    EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorSaveRolledBack});
    EXPECT_EQ(ReadWholeFile(Path), States.OldBytes);
  }

  // On a medium that cannot be written the journal is reported and nothing changes.
  LeaveJournal();
  const std::string Torn = ReadWholeFile(Path);
  const std::string JournalBytes = ReadWholeFile(Journal);
  {
    SetDiskHook([](const TDiskCall& Call) -> int64_t {
      if (Call.Operation != TDiskOperation::Open) return PerformDiskCall(Call);
      errno = EROFS;
      return -1;
    });
    auto File = OpenFile(Path);
    SetDiskHook({});
    EXPECT_TRUE(File->Errors().HasCode(EDFErrorJournalNotApplied));
    EXPECT_NE(File->Errors().GetText().find(SystemErrorText(EROFS)), std::string::npos);
  }
  EXPECT_EQ(ReadWholeFile(Path), Torn);
  EXPECT_EQ(ReadWholeFile(Journal), JournalBytes);

  // A journal cut short: the file was never touched; the journal goes without a word
  // (when the file is opened for writing).
  WriteWholeFile(Path, States.OldBytes);
  WriteWholeFile(Journal, JournalBytes.substr(0, JournalBytes.size() - 3));
  EXPECT_FALSE(OpenFile(Path, true)->Errors().HasErrors);
  EXPECT_TRUE(std::filesystem::exists(Journal));
  EXPECT_FALSE(OpenFile(Path)->Errors().HasErrors);
  EXPECT_EQ(ReadWholeFile(Path), States.OldBytes);
  EXPECT_FALSE(std::filesystem::exists(Journal));
}

// FNV-1a, as the journal's checksum: the test writes a journal of the first format by hand.
uint64_t Fnv1a(std::string_view Bytes) {
  uint64_t Hash = 14695981039346656037ULL;
  for (unsigned char C : Bytes) {
    Hash ^= C;
    Hash *= 1099511628211ULL;
  }
  return Hash;
}

void PutLE(std::string& Out, uint64_t Value) {
  for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

TEST(InPlaceSave, AJournalThatDoesNotBelongToTheFileIsNeverApplied) {
  TSaveFolder Dir;
  const TScenario& S = Scenarios()[1];
  const TStates States = StatesOf(Dir, S);
  const std::string Path = Dir.File("night.edf");
  const std::string Journal = RollbackJournalPath(Path);
  const std::string Aside = Journal + ".unmatched";
  tb::EdfBuilder Other = Fixture();
  Other.Records(6).Annotate(4.5, "another night");
  const std::string OtherBytes = Other.Bytes();

  struct TCase {
    const char* Name;
    std::function<void()> Leave;  // leaves a journal beside the other recording at Path
  };
  const std::vector<TCase> Cases = {
      {"a save interrupted, then another recording of the same name",
       [&] {
         WriteWholeFile(Path, States.OldBytes);
         auto File = OpenFile(Path);
         S.Edit(File->Annotations());
         TDiskFaults Faults(TFault::FailAlways, States.Units - 3);
         EXPECT_FALSE(File->SaveAnnotations());
         File.reset();
         ASSERT_TRUE(std::filesystem::exists(Journal));
         WriteWholeFile(Path, OtherBytes);
       }},
      {"a journal of the first format, which names no file state",
       [&] {
         WriteWholeFile(Path, OtherBytes);
         // It would put back the first bytes of the header and the file's length.
         std::string Out("QVJRNL01");
         PutLE(Out, OtherBytes.size());
         PutLE(Out, 1);
         PutLE(Out, 0);
         PutLE(Out, 8);
         Out += "0       ";
         const uint64_t Sum = Fnv1a(Out);
         Out += "QVJRNLOK";
         PutLE(Out, Sum);
         WriteWholeFile(Journal, Out);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(Aside);
    C.Leave();
    const std::string JournalBytes = ReadWholeFile(Journal);
    // Read-only: nothing is written, the journal stays where it is, the user hears of it.
    for (int Pass = 0; Pass < 2; ++Pass) {
      auto File = OpenFile(Path, true);
      EXPECT_TRUE(File->Valid());
      EXPECT_EQ(File->Errors().GetCodes(), TDynIntegerArray{EDFErrorJournalKeptAside});
      EXPECT_NE(File->Errors().GetText().find("does not belong to the file"), std::string::npos);
    }
    {
      TEDFFilesList List;
      ASSERT_EQ(List.Add(Path, false, true, false), 0);
      EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorJournalKeptAside});
    }
    EXPECT_EQ(ReadWholeFile(Path), OtherBytes);
    EXPECT_EQ(ReadWholeFile(Journal), JournalBytes);
    // For writing: the journal is put aside under a new name, named in the report.
    {
      TEDFFilesList List;
      ASSERT_EQ(List.Add(Path, false, false, false), 0);
      EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorJournalKeptAside});
      EXPECT_NE(List.Errors().GetText().find(Aside), std::string::npos);
    }
    EXPECT_EQ(ReadWholeFile(Path), OtherBytes);
    EXPECT_FALSE(std::filesystem::exists(Journal));
    EXPECT_EQ(ReadWholeFile(Aside), JournalBytes);
    EXPECT_FALSE(OpenFile(Path)->Errors().HasErrors);
    EXPECT_EQ(ReadWholeFile(Path), OtherBytes);
  }
}

TEST(InPlaceSave, AFileThatIsNotAJournalAtTheJournalsNameIsKeptAndNamed) {
  TSaveFolder Dir;
  const TScenario& S = Scenarios()[0];
  const TStates States = StatesOf(Dir, S);
  const std::string Path = Dir.File("night.edf");
  const std::string Journal = RollbackJournalPath(Path);
  const std::string Said = "\"" + Journal + "\" is not a rollback journal of Quorvel: it was left as it is, and \"" +
                           Path +
                           "\" cannot be saved while that file takes the name of its rollback journal: move that file "
                           "away or rename it before saving";
  // What a user may keep at that name: none of it carries a journal's signature.
  struct TCase {
    const char* Name;
    std::function<void()> Make;
  };
  const std::vector<TCase> Cases = {
      {"a user's file", [&] { WriteWholeFile(Journal, "my notes on the night"); }},
      {"an empty file", [&] { WriteWholeFile(Journal, ""); }},
      {"a link to a user's file",
       [&] { std::filesystem::create_symlink(Dir.MakeFile("mine.txt", "my notes"), Journal); }},
      {"a link that leads nowhere", [&] { std::filesystem::create_symlink(Dir.File("nowhere.txt"), Journal); }},
      {"a folder", [&] { std::filesystem::create_directory(Journal); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove_all(Journal);
    std::filesystem::remove(Dir.File("mine.txt"));
    WriteWholeFile(Path, States.OldBytes);
    C.Make();
    const auto Before = Dir.Listing();
    // Read-only openings save nothing: they say nothing of it.
    EXPECT_FALSE(OpenFile(Path, true)->Errors().HasErrors);
    // Openings for writing open the file and name what is in the way, once.
    {
      TEDFFilesList List;
      ASSERT_EQ(List.Add(Path, false, false, false), 0);
      EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorJournalNameTaken});
      EXPECT_EQ(List.Errors().GetText(), Said + "\r\n");
    }
    {
      auto File = OpenFile(Path);
      EXPECT_TRUE(File->Valid());
      EXPECT_EQ(File->Errors().GetCodes(), TDynIntegerArray{EDFErrorJournalNameTaken});
      // A save needs the name: it is refused, and the edits wait in memory.
      S.Edit(File->Annotations());
      EXPECT_FALSE(File->SaveAnnotations());
      EXPECT_TRUE(File->Errors().HasCode(EDFErrorSaveFailed));
      EXPECT_NE(File->Errors().GetText().find("failed: " + Said), std::string::npos);
      EXPECT_TRUE(File->Annotations().IsModified());
    }
    EXPECT_EQ(Dir.Listing(), Before);
  }
}

// The journal is read on the descriptor it was found with and removed on its folder only while its name still
// leads to it: a user's file put at the name while the journal is being applied stays.
TEST(InPlaceSave, AFilePutAtTheJournalsNameMeanwhileStays) {
  TSaveFolder Dir;
  const TScenario& S = Scenarios()[1];
  const TStates States = StatesOf(Dir, S);
  const std::string Path = Dir.File("night.edf");
  const std::string Journal = RollbackJournalPath(Path);
  WriteWholeFile(Path, States.OldBytes);
  {
    auto File = OpenFile(Path);
    S.Edit(File->Annotations());
    TDiskFaults Faults(TFault::FailAlways, States.Units - 3);
    EXPECT_FALSE(File->SaveAnnotations());
    File.reset();
  }
  ASSERT_TRUE(std::filesystem::exists(Journal));
  // While the opening rolls the save back, the journal is taken away and a user's file put at its name.
  SetDiskHook([&](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Truncate && std::filesystem::exists(Journal) &&
        !std::filesystem::exists(Dir.File("moved.journal"))) {
      std::filesystem::rename(Journal, Dir.File("moved.journal"));
      WriteWholeFile(Journal, "my notes");
    }
    return PerformDiskCall(Call);
  });
  {
    auto File = OpenFile(Path);
    SetDiskHook({});
    EXPECT_EQ(ReadWholeFile(Path), States.OldBytes);
  }
  SetDiskHook({});
  EXPECT_EQ(ReadWholeFile(Journal), "my notes");
  EXPECT_TRUE(std::filesystem::exists(Dir.File("moved.journal")));
}

TEST(InPlaceSave, ASecondWriterGetsTheFileReadOnly) {
  TSaveFolder Dir;
  const std::string Path = Place(Dir, "shared.edf", Fixture());
  auto First = OpenFile(Path);
  EXPECT_FALSE(First->ReadOnly());
  ASSERT_GE(First->Annotations().Add("w1", 0, 0, 0.75), 0);

  // In this program: a second file object for writing gets the file read-only.
  {
    auto Second = OpenFile(Path);
    EXPECT_TRUE(Second->ReadOnly());
    EXPECT_TRUE(Second->Errors().HasCode(EDFErrorOpenedReadOnly));
    EXPECT_NE(Second->Errors().GetText().find("is opened read-only: another program is writing it"), std::string::npos);
    // Readers are never held back.
    EXPECT_TRUE(OpenFile(Path, true)->Valid());
    // The open-files list says so too.
    TEDFFilesList List;
    ASSERT_EQ(List.Add(Path, false, false, false), 0);
    EXPECT_TRUE(List.Files(0)->ReadOnly());
    EXPECT_EQ(List.Errors().GetCodes(), TDynIntegerArray{EDFErrorOpenedReadOnly});
  }

  // In another program.
  int Ready[2];
  ASSERT_EQ(::pipe(Ready), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::close(Ready[0]);
    auto File = OpenFile(Path);
    int Code = 0;
    if (!File->ReadOnly()) Code |= 1;
    if (!File->Errors().HasCode(EDFErrorOpenedReadOnly)) Code |= 2;
    if (File->Annotations().Add("w2", 0, 0, 1.75) < 0) Code |= 4;
    if (File->SaveAnnotations()) Code |= 8;
    File.reset();
    const char Done = 1;
    if (::write(Ready[1], &Done, 1) != 1) Code |= 16;
    ::_exit(Code);
  }
  ::close(Ready[1]);
  char Done = 0;
  EXPECT_EQ(::read(Ready[0], &Done, 1), 1);
  ::close(Ready[0]);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);

  ASSERT_TRUE(First->SaveAnnotations());
  First.reset();
  auto Reread = OpenFile(Path, true);
  std::vector<std::string> Texts;
  for (const TRow& R : Rows(Reread->Annotations())) Texts.push_back(R.Text);
  EXPECT_EQ(Texts, (std::vector<std::string>{"first", "w1", "second", "third"}));
  // Once the first writer is gone, the file can be written again.
  EXPECT_FALSE(OpenFile(Path)->ReadOnly());
}

TEST(InPlaceSave, ATornTALIsReportedWithItsRecord) {
  TSaveFolder Dir;
  tb::EdfBuilder B = Fixture();
  B.Records(5);
  B.RawAnnotationBytes(2, 0, std::string("+2\x14\x14\0+", 6));
  const std::string Path = Place(Dir, "torn.edf", B);
  for (TAnnotationLoadMode Mode : {AnnotationsAtOpening, AnnotationsInBackground, AnnotationsOnDemand}) {
    SCOPED_TRACE(Mode);
    auto File = OpenFile(Path, true, Mode);
    while (File->AnnotationsLoading()) ProcessMessages();
    TEDFPlusAnnotation* Last = nullptr;
    if (Mode == AnnotationsOnDemand) File->Annotations().LastItem(Last);
    EXPECT_EQ(File->AnnotationErrors().GetText(),
              "Annotations of data record 2 cannot be read: not a time-stamped annotation list\r\n");
    EXPECT_EQ(File->AnnotationErrors().GetCodes(), TDynIntegerArray{AnnotationErrorDamagedRecord});
  }
}

}  // namespace
}  // namespace quorvel
