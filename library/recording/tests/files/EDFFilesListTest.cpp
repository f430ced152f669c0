// The open-files list: the codes with which Add refuses files, the order of the change
// notifications, patient ids, the preload boundary of the annotation loading, closing
// after adding, the overall time range, and the relays of the annotation loaders.
#include "recording/files/EDFFilesList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "EDFTestSupport.h"
#include "foundation/MessagePump.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFTools.h"
#include "testkit/scenarios/StageScenarios.h"

namespace quorvel {
namespace {

using edftest::Place;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::MainField;
using testsupport::TTempFolder;

// Start hour and record count fix the period: records last 30 s, so Night(22, 4) runs from
// 22:00:00 to 22:02:00 on the same day as every other night built here. Overlaps and widened time
// ranges in the tests follow from these two arguments.
EdfBuilder Night(int Hour, int Records, EdfFormat Format = EdfFormat::EdfPlusC,
                 const std::string& Patient = "P-1 F X Test") {
  // In plain EDF the EEG gives records of 300 x 2 = 600 bytes behind a header of 256 + 256 = 512
  // bytes. The sizes expected in the refusal texts further down rest on these numbers.
  EdfBuilder Builder;
  Builder.Format(Format)
      .Patient(Patient)
      .Start(2024, 5, 6, Hour, 0, 0)
      .RecordDuration(30)
      .Records(Records)
      .AddSignal(EdfSignal("EEG").SamplesPerRecord(300));
  // The annotation signal becomes signal 1, behind the EEG. Tests that replace it through
  // Signal(1) must leave plain EDF out, which has signal 0 alone.
  if (Format != EdfFormat::Edf) Builder.AddAnnotationSignal();
  return Builder;
}

// Records every announcement and every OnBeforeRemove as text.
class TListener : public TObject {
 public:
  // The kind is logged as its number. In the expectations below 0 stands for clearing, 1 for an
  // exchange, 2 for an addition, 3 for a deletion and 4 for a new time range, so renumbering the
  // enumeration breaks them.
  void Changed(TObject* Sender, TEDFFilesListChange Kind) {
    EXPECT_NE(Sender, nullptr);
    Log.push_back("change " + std::to_string(Kind));
  }
  // The exchange empties the log while returning it, so an expectation covers just what happened
  // since the previous Take.
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
  std::vector<std::string> Log;
};

class EDFFilesListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    List.Changes().Add(&Listener, &TListener::Changed);
    // Removals go into the same log as the announcements, which lets one comparison check the
    // order between the two.
    List.OnBeforeRemove = [this](TObject*, int32_t Index) {
      Listener.Log.push_back("before remove " + std::to_string(Index));
    };
  }
  // Copies the codes into a plain vector that the test macros can compare. They belong to the
  // latest call: an Add that succeeds after a refused one is expected to leave none.
  std::vector<int32_t> Codes() {
    const TDynIntegerArray C = List.Errors().GetCodes();
    return {C.begin(), C.end()};
  }

  // The order of these members matters. They are destroyed from the last to the first: the list
  // goes while the listener it reports to still exists, and its files go before the folder that
  // holds them.
  TTempFolder Folder;
  TListener Listener;
  TEDFFilesList List;
};

// The cases run in order against one list, so the expected indexes build on each other. A refused
// file must take no index: lenient.edf gets 1 although eight refusals came after first.edf.
TEST_F(EDFFilesListTest, AddCodes) {
  const std::string First = Place(Folder, "first.edf", Night(22, 4));
  Place(Folder, "other.edf", Night(23, 4, EdfFormat::EdfPlusC, "P-2 F X Test"));
  Place(Folder, "upper.edf", Night(23, 4));
  Place(Folder, "UPPER.edf", Night(23, 4));
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the list reads it.
  std::ofstream(Folder.File("junk.edf")) << "no recording";
  // A date without its leading zeros breaks the dd.mm.yy form. The strict rules refuse it and the
  // lenient reading takes it, which the check of Strict() after the loop confirms.
  EdfBuilder Lenient = Night(23, 4, EdfFormat::Edf);
  Lenient.RawField(MainField::StartDate, "6.5.24");
  Place(Folder, "lenient.edf", Lenient);
  Place(Folder, "big.edf", Night(23, 4));
  std::filesystem::create_symlink(First, Folder.File("link.edf"));

  // MaxRecordBytes 0 sets no limit: upper.edf is refused with 600 and accepted with 0 a few cases
  // later. That second try also shows that a refusal leaves no trace that would make the file
  // count as a duplicate.
  struct TCase {
    std::string Name;
    std::string File;
    bool CheckPatient;
    int32_t MaxRecordBytes;
    int32_t Index;  // -1: refused with Code
    int32_t Code;
  };
  const std::vector<TCase> Cases{
      {"first file", "first.edf", true, 0, 0, 0},
      {"the same file again", "first.edf", true, 0, -1, 1001},
      {"the same file by another spelling", "sub/../first.edf", true, 0, -1, 1001},
      {"the same file through a link", "link.edf", true, 0, -1, 1001},
      {"neither EDF+ nor EDF", "junk.edf", true, 0, -1, 1002},
      {"another patient", "other.edf", true, 0, -1, 1003},
      // Records of 2 x (300 + annotation samples) bytes exceed 600 bytes.
      {"records too large", "upper.edf", true, 600, -1, 1005},
      {"missing", "missing.edf", true, 0, -1, 1000},
      {"a folder", "sub", true, 0, -1, 1000},
      {"valid only as lenient plain EDF", "lenient.edf", true, 0, 1, 0},
      // Names that differ in letter case are different files on Linux.
      {"lower case", "upper.edf", true, 0, 2, 0},
      {"upper case", "UPPER.edf", true, 0, 3, 0},
      {"another patient without the check", "other.edf", false, 0, 4, 0},
  };
  // The folder must exist before the loop for two cases: it is itself offered as a file, and the
  // system resolves "sub/../first.edf" only when "sub" is there.
  std::filesystem::create_directories(Folder.File("sub"));
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Set anew for every case, so the limit of 600 bytes does not carry over into the cases after
    // it.
    List.MaxRecordBytes = C.MaxRecordBytes;
    const int32_t Index = List.Add(Folder.File(C.File), C.CheckPatient, true, false);
    EXPECT_EQ(Index, C.Index);
    if (C.Index < 0) {
      EXPECT_EQ(Codes(), std::vector<int32_t>{C.Code});
    } else {
      EXPECT_TRUE(Codes().empty());
    }
  }
  // Of the thirteen cases, five were accepted, at indexes 0 to 4.
  EXPECT_EQ(List.Count(), 5);
  EXPECT_NE(dynamic_cast<TBufferedEDFplusFile*>(List.Files(0)), nullptr);
  EXPECT_NE(dynamic_cast<TBufferedEDFFile*>(List.Files(1)), nullptr);
  EXPECT_FALSE(List.Files(1)->Strict());

  List.Add(Folder.File("missing.edf"), true, true, false);
  EXPECT_EQ(List.Errors().Message(0).Text,
            "Cannot open file \"" + Folder.File("missing.edf") + "\": No such file or directory");
  // big.edf has not been added so far and the patient check is off, so the record size is what is
  // left to refuse it. Its EEG alone fills 600 bytes and the annotation signal takes it over the
  // limit.
  List.MaxRecordBytes = 600;
  List.Add(Folder.File("big.edf"), false, true, false);
  EXPECT_EQ(List.Errors().Message(0).Text, "Invalid data block size (exceeds 600 bytes)");
}

// The alarm set below ends the process after 10 seconds, since SIGALRM kills it by default. An
// open that waits on the pipe thus shows as a failed run and not as one that hangs.
TEST_F(EDFFilesListTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  // A pipe nobody writes: opening it the plain way waits for a writer forever.
  const std::string Fifo = Folder.File("pipe.edf");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  ::alarm(10);
  // The two modes differ on Linux: opening a pipe for reading waits for a writer, while opening it
  // for reading and writing returns at once. Both have to be refused for what the file is.
  for (bool ReadOnly : {true, false}) {
    SCOPED_TRACE(ReadOnly);
    EXPECT_EQ(List.Add(Fifo, false, ReadOnly, false), -1);
    EXPECT_EQ(Codes(), std::vector<int32_t>{1000});
    // GetText ends a message with a carriage return and line feed; Message(I).Text, used
    // elsewhere, has no line end.
    EXPECT_EQ(List.Errors().GetText(), "Cannot open file \"" + Fifo + "\": not a regular file\r\n");
  }
  // This check opens the file by itself, outside the list, and must not wait either. It runs
  // before the alarm is taken back.
  EXPECT_FALSE(IsEDFFile(Fifo, false));
  ::alarm(0);
}

// The three nights are chosen for their periods: a.edf and b.edf each widen the range when added,
// c.edf does not, and b.edf alone holds the end at 23:02.
TEST_F(EDFFilesListTest, ChangeNotifications) {
  const std::string A = Place(Folder, "a.edf", Night(22, 4));  // 22:00 - 22:02
  const std::string B = Place(Folder, "b.edf", Night(23, 4));  // 23:00 - 23:02
  EdfBuilder Inside = Night(22, 2);
  Place(Folder, "c.edf", Inside);  // 22:00 - 22:01, inside the range

  // A file that widens the range: the time range is announced before the addition.
  EXPECT_EQ(List.Add(A, true, true, false), 0);
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"change 4", "change 2"}));
  EXPECT_EQ(List.Add(B, true, true, false), 1);
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"change 4", "change 2"}));
  EXPECT_EQ(List.Add(Folder.File("c.edf"), true, true, false), 2);
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"change 2"}));
  // Keeps the end of 23:02 for the comparisons after the deletion. The list hands out copies, so
  // later changes in the list do not alter this value.
  const IHPDateTime End = List.GetEndTime();

  // Turns a, b, c into c, b, a. b.edf stays at index 1, so the deletion below takes away the file
  // that ends last.
  List.Exchange(0, 2);
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"change 1"}));
  EXPECT_EQ(List.Files(0)->FileName(), Folder.File("c.edf"));

  // Deleting leaves the range as it was until it is recomputed.
  List.Delete(1);
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"before remove 1", "change 3"}));
  EXPECT_TRUE(List.GetEndTime()->Compare(End, opCmpEQ));
  // With b.edf gone the latest end drops from 23:02 to 22:02, which is announced. The second call
  // finds the same range again and must stay silent.
  List.UpdateTimeRange();
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"change 4"}));
  EXPECT_TRUE(List.GetEndTime()->Compare(End, opCmpLT));
  List.UpdateTimeRange();
  EXPECT_TRUE(Listener.Take().empty());

  List.Clear();
  // The indexes 0 and 1 are those the two files had before clearing began; they do not shift as
  // files go. One announcement closes the whole, with none for the time range although it is gone
  // too.
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"before remove 0", "before remove 1", "change 0"}));
  EXPECT_FALSE(List.GetStartTime());
  EXPECT_FALSE(List.GetEndTime());
  EXPECT_TRUE(List.PatientIds().empty());

  // Destruction tells OnBeforeRemove about every file and announces nothing.
  TListener Other;
  {
    // The inner block destroys this list while Other, which its handlers write to, still exists.
    // Changed stays registered to the end, so an announcement made during destruction would show
    // up in the log.
    TEDFFilesList Temporary;
    Temporary.Changes().Add(&Other, &TListener::Changed);
    Temporary.Add(A, true, true, false);
    Temporary.Add(B, true, true, false);
    // Drops what the two additions logged, which leaves the destruction alone to be checked.
    Other.Take();
    Temporary.OnBeforeRemove = [&](TObject*, int32_t Index) {
      Other.Log.push_back("before remove " + std::to_string(Index));
    };
  }
  EXPECT_EQ(Other.Take(), (std::vector<std::string>{"before remove 0", "before remove 1"}));
}

// A file whose content was replaced on disk is opened again in its place: no other file moves.
// Content that cannot be opened leaves the old object where it was, untold.
TEST_F(EDFFilesListTest, ReopenKeepsTheFileInItsPlace) {
  const std::string A = Place(Folder, "a.edf", Night(22, 4));
  const std::string B = Place(Folder, "b.edf", Night(22, 4));
  const std::string C = Place(Folder, "c.edf", Night(22, 4));
  for (const std::string& Name : {A, B, C}) ASSERT_GE(List.Add(Name, true, true, false), 0);
  Listener.Take();
  // Eight records in place of four end at 22:04 and not at 22:02. This is why the time range is
  // among the announcements below.
  Place(Folder, "b.edf", Night(22, 8));
  ASSERT_TRUE(List.Reopen(1, true));
  // To listeners a reopening looks like a removal followed by an addition, although the index
  // stays 1. Whoever holds the old object must let go of it at "before remove".
  EXPECT_EQ(Listener.Take(), (std::vector<std::string>{"before remove 1", "change 4", "change 3", "change 2"}));
  EXPECT_EQ(List.FileNames(), (std::vector<std::string>{A, B, C}));
  EXPECT_EQ(List.Files(1)->FileInfo().NumberOfRecords(), 8);
  // Remembered to compare identity later. A reopening that removed the old object before knowing
  // whether the new content opens would fail the comparison below.
  const TCustomBaseEDFFile* Old = List.Files(1);
  // Opening the stream cuts the file to nothing first, so just this text remains of the recording.
  std::ofstream(B) << "no recording";
  EXPECT_FALSE(List.Reopen(1, true));
  EXPECT_EQ(Codes(), std::vector<int32_t>{flecInvalidFormat});
  EXPECT_TRUE(Listener.Take().empty());
  EXPECT_EQ(List.Files(1), Old);
  EXPECT_EQ(List.FileNames(), (std::vector<std::string>{A, B, C}));
}

// Patients count as the same when their fields differ in letter case or trailing blanks alone. The
// three matching files leave a single id, in the spelling of the first.
TEST_F(EDFFilesListTest, PatientIds) {
  Place(Folder, "a.edf", Night(22, 2, EdfFormat::EdfPlusC, "P-1 F X Test"));
  // The same patient field followed by blanks (the header keeps them in its raw field).
  EdfBuilder Padded = Night(23, 2, EdfFormat::EdfPlusC, "P-1 F X Test");
  Padded.RawField(MainField::Patient, "P-1 F X Test      ");
  Place(Folder, "b.edf", Padded);
  Place(Folder, "c.edf", Night(23, 2, EdfFormat::EdfPlusC, "p-1 f x test"));
  Place(Folder, "d.edf", Night(23, 2, EdfFormat::EdfPlusC, "P-9 M X Other"));

  // An empty list accepts any patient.
  EXPECT_EQ(List.Add(Folder.File("a.edf"), true, true, false), 0);
  EXPECT_EQ(List.Add(Folder.File("b.edf"), true, true, false), 1);
  EXPECT_EQ(List.Add(Folder.File("c.edf"), true, true, false), 2);
  EXPECT_EQ(List.Add(Folder.File("d.edf"), true, true, false), -1);
  EXPECT_EQ(List.PatientIds(), (std::vector<std::string>{"P-1 F X Test"}));

  // The ids are sorted without regard to letter case and "a" is dropped as a duplicate of "A",
  // which came first. An order by byte values would have put "Z" before "b".
  List.SetPatientIds({"Z", "b", "A", "a"});
  EXPECT_EQ(List.PatientIds(), (std::vector<std::string>{"A", "b", "Z"}));
  // Collects the ids from the files in the list again, so those set by hand disappear.
  List.RebuildPatientIds();
  EXPECT_EQ(List.PatientIds(), (std::vector<std::string>{"P-1 F X Test"}));
}

TEST_F(EDFFilesListTest, PreloadBoundaryAndClosingAfterAdd) {
  // 10 records of 2 x 26176 bytes after a header of 768 bytes: exactly 524288 bytes.
  EdfBuilder Builder;
  Builder.Start(2024, 5, 6, 22, 0, 0)
      .RecordDuration(30)
      .Records(10)
      .AddSignal(EdfSignal("EEG").SamplesPerRecord(26144))
      .AddAnnotationSignal(32);
  // Stops the test if the builder's layout changes, since both limits below have a meaning only
  // when the size is exactly this: 768 + 10 x 2 x (26144 + 32).
  ASSERT_EQ(Builder.FileSize(), 524288);
  const std::string Name = Place(Folder, "night.edf", Builder);

  List.SetAnnotationLoadMode(AnnotationsOnDemand);
  // A size equal to the limit is still within it. The file is therefore read whole at opening even
  // though the list's mode is to load on demand.
  List.SetPreloadSizeLimit(524288);
  ASSERT_EQ(List.Add(Name, true, true, false), 0);
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(File->AnnotationLoadMode(), AnnotationsAtOpening);
  EXPECT_TRUE(File->Annotations().AllBlocksLoaded());

  List.Clear();
  // One byte less puts the same file over the limit, and the list's own mode applies.
  List.SetPreloadSizeLimit(524287);
  ASSERT_EQ(List.Add(Name, true, true, true), 0);
  // The pointer must be fetched again: clearing the list ended the object it referred to.
  File = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
  EXPECT_EQ(File->AnnotationLoadMode(), AnnotationsOnDemand);
  // Closed after adding, but still counted.
  EXPECT_EQ(List.Count(), 1);
  EXPECT_FALSE(File->Active());
}

TEST_F(EDFFilesListTest, TimeRangeAndRecordDurations) {
  // An annotation before the first record and one ending after the last widen the range.
  EdfBuilder Builder = Night(22, 4);
  // The four records cover 0 to 120 s. "Early" starts at -5 s, and "Late" starts at 100 s and
  // lasts 200 s, so the range reaches from -5 s to 300 s.
  Builder.AnnotateInRecord(0, -5, "Early").AnnotateInRecord(3, 100, "Late", 200.0);
  ASSERT_EQ(List.Add(Place(Folder, "x.edf", Builder), true, true, false), 0);
  const IHPDateTime Start = List.GetStartTime();
  const IHPDateTime End = List.GetEndTime();
  const IHPDateTime HeaderStart = List.Files(0)->FileInfo().GetStartTime();
  EXPECT_NEAR(static_cast<double>(Start->SecondsSince(HeaderStart)), -5, 1e-9);
  EXPECT_NEAR(static_cast<double>(End->SecondsSince(HeaderStart)), 300, 1e-9);
  // Copies are handed out.
  Start->AddSeconds(1);
  // Start was moved by one second just before. Were it the list's own object, this would give -4.
  EXPECT_NEAR(static_cast<double>(List.GetStartTime()->SecondsSince(HeaderStart)), -5, 1e-9);

  EXPECT_EQ(List.MinRecordDuration(), 30);
  TEDFFilesList Empty;
  EXPECT_EQ(Empty.MinRecordDuration(), 0);
  // A record duration of 0 suits a file that holds annotations and no samples. Such a file leaves
  // the minimum at 0, the same value an empty list gives.
  EdfBuilder AnnotationsOnly;
  AnnotationsOnly.RecordDuration(0).Records(1).AddAnnotationSignal().Annotate(0, "Lights off");
  ASSERT_EQ(Empty.Add(Place(Folder, "ann.edf", AnnotationsOnly), true, true, false), 0);
  EXPECT_EQ(Empty.MinRecordDuration(), 0);
}

// Loader events reach these handlers through the list, which passes on the start and end for each
// file and reports itself as the sender when all are loaded.
TEST_F(EDFFilesListTest, LoaderRelays) {
  const std::string A = Place(Folder, "a.edf", Night(22, 40));
  const std::string B = Place(Folder, "b.edf", Night(23, 40));
  std::vector<std::string> Events;
  List.OnAnnotationLoaderStarted = [&](TCustomEDFPlusFile*) { Events.push_back("started"); };
  List.OnAnnotationsLoaded = [&](TCustomEDFPlusFile*) { Events.push_back("loaded"); };
  List.OnAllAnnotationsLoaded = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &List);
    Events.push_back("all loaded");
  };
  // With a limit of 0 both files are too large for loading at opening; otherwise nights this small
  // would get no loader. Limit and mode are set before the files are added, as they are applied
  // when a file is opened.
  List.SetPreloadSizeLimit(0);
  List.SetAnnotationLoadMode(AnnotationsInBackground);
  ASSERT_EQ(List.Add(A, true, true, false), 0);
  ASSERT_EQ(List.Add(B, true, true, false), 1);
  // The loaders' ends arrive as queued calls on this (the GUI) thread.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Pumping is what lets the handlers run: waiting without ProcessMessages would never see
  // "loaded". The deadline turns a loader that does not end into failed counts below.
  while (std::count(Events.begin(), Events.end(), "loaded") < 2 && std::chrono::steady_clock::now() < Deadline) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "started"), 2);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "loaded"), 2);
  // Only its place is checked: the report for the whole list comes after both files have reported.
  EXPECT_EQ(Events.back(), "all loaded");
  // False means that no loader is left to resume. The loop at the end of this test uses the same
  // answer to wait.
  EXPECT_FALSE(List.ResumeAnnotationLoaders());

  // Switching the list's mode starts loaders again; stopping them is relayed.
  std::vector<bool> Stopped;
  List.OnAllAnnotationLoadersStopped = [&](TObject*, bool Destroying) { Stopped.push_back(Destroying); };
  // Leaving background mode first makes the next call a real change that starts loaders, and the
  // call after that stops them.
  List.SetAnnotationLoadMode(AnnotationsOnDemand);
  List.SetAnnotationLoadMode(AnnotationsInBackground);
  List.SetAnnotationLoadMode(AnnotationsOnDemand);
  EXPECT_FALSE(Stopped.empty());
  // The flag tells a stop caused by the list's destruction from an ordinary one. The list lives on
  // here, so it must be false every time.
  for (bool Destroying : Stopped) EXPECT_FALSE(Destroying);
  // Let the stopped loaders report their end.
  while (List.ResumeAnnotationLoaders() && std::chrono::steady_clock::now() < Deadline) ProcessMessages();
  ProcessMessages();
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST_F(EDFFilesListTest, TimesBeyondAnyDateSpoilNothing) {
  // One time value that no date can hold: the file is refused, or opened with the value
  // reported; it is never left half-made in the list, and the other files keep working.
  const std::string Huge = "100000000000000000000";  // 1e20 s
  // Annotation lists are closed by a byte 0. It is added as a string of length one because a zero
  // inside a literal would end the text there.
  const std::string Zero(1, '\0');
  struct TCase {
    std::string Name;
    EdfFormat Format;
    std::function<void(EdfBuilder&)> Break;
    int32_t Code;  // 0: opened, the damaged record 1 reported; else refused with Code
  };
  // In the first two cases "+30" is the right time for record 1 and stays readable. The record
  // keeps its place in time, and just the list after it is damaged.
  const std::vector<TCase> Cases{
      {"annotation onset", EdfFormat::EdfPlusC,
       [&](EdfBuilder& B) { B.RawAnnotationBytes(1, 0, "+30\x14\x14" + Zero + "+" + Huge + "\x14huge\x14"); }, 0},
      {"annotation duration", EdfFormat::EdfPlusC,
       [&](EdfBuilder& B) {
         // Dropping two characters of the 21 leaves 19 zeros, so the duration is 1e19 s. The digit
         // 1 stands in a literal of its own because it would otherwise be read as part of the
         // hexadecimal escape before it.
         B.RawAnnotationBytes(1, 0,
                              "+30\x14\x14" + Zero +
                                  "+31\x15"
                                  "1" +
                                  Huge.substr(2) + "\x14long\x14");
       },
       0},
      {"record duration of an EDF+ file", EdfFormat::EdfPlusC,
       [](EdfBuilder& B) { B.RawField(MainField::RecordDuration, "1e30"); }, flecInvalidFormat},
      {"record duration of a plain file", EdfFormat::Edf,
       [](EdfBuilder& B) { B.RawField(MainField::RecordDuration, "1e30"); }, flecInvalidFormat},
  };
  const std::string Good = Place(Folder, "good.edf", Night(22, 4));
  const std::string Later = Place(Folder, "later.edf", Night(21, 4));
  // Puts a good file before the broken one and another after it. A failed ASSERT in here leaves
  // this lambda alone, so the remaining cases still run.
  auto Check = [&](const std::function<int32_t()>& AddBroken, int32_t Code) {
    List.Clear();
    ASSERT_EQ(List.Add(Good, true, true, false), 0);
    const int32_t Index = AddBroken();
    if (Code == 0) {
      ASSERT_EQ(Index, 1);
      auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(List.Files(1));
      ASSERT_NE(Plus, nullptr);
      EXPECT_TRUE(Plus->AnnotationErrors().HasCode(AnnotationErrorDamagedRecord));
      // The blank after the number keeps "data record 10" and the like from matching.
      EXPECT_NE(Plus->AnnotationErrors().GetText().find("data record 1 "), std::string::npos);
    } else {
      EXPECT_EQ(Index, -1);
      EXPECT_EQ(Codes(), std::vector<int32_t>{Code});
      EXPECT_EQ(List.Count(), 1);
    }
    // Recomputing the range goes through the times of the files in the list again, so a value no
    // date can hold would come up here if it had been let in.
    EXPECT_NO_THROW(List.UpdateTimeRange());
    const int32_t Before = List.Count();
    EXPECT_EQ(List.Add(Later, true, true, false), Before);
    // 21:00 to the end of the good file, or of the broken one when it was opened.
    const double Span = Code == 0 ? 2 * 3600 + 120 : 3600 + 120;
    // A broken file that was opened counts up to its last record at 23:02, which gives 7320 s from
    // 21:00. When it was refused the good file ends the range at 22:02, after 3720 s. The huge
    // value must widen neither.
    EXPECT_NEAR(static_cast<double>(List.GetEndTime()->SecondsSince(List.GetStartTime())), Span, 1e-6);
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EdfBuilder B = Night(23, 4, C.Format);
    // The number is in samples of two bytes, so a record has 80 bytes for the long texts.
    if (C.Format != EdfFormat::Edf) B.Signal(1) = EdfSignal::Annotations(40);
    C.Break(B);
    const std::string Path = Place(Folder, "broken.edf", B);
    Check([&] { return List.Add(Path, true, true, false); }, C.Code);
  }
  {
    // An onset edited beyond any date in a file object handed to the list.
    SCOPED_TRACE("edited onset");
    EdfBuilder B = Night(23, 4);
    B.Annotate(31, "edited");
    // The list is handed an object that is open already. Name, mode and loading are set before it
    // is made active, and loading at opening ensures that Items(0) exists for the edit below.
    auto File = std::make_unique<TBufferedEDFplusFile>();
    File->SetFileName(Place(Folder, "edited.edf", B));
    File->SetReadOnly(true);
    File->SetAnnotationLoadMode(AnnotationsAtOpening);
    File->SetActive(true);
    // What is on disk stays valid; just the object in memory holds the impossible onset. The list
    // must therefore check the times of the object and not rely on how the file was read.
    File->Annotations().Items(0)->SetOnset(1e20L);
    std::unique_ptr<TCustomBaseEDFFile> Refused = std::move(File);
    Check([&] { return List.AddFile(Refused, true, false); }, flecInvalidFormat);
    EXPECT_NE(Refused, nullptr);  // a refused file stays with the caller
  }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST_F(EDFFilesListTest, FilesThatSayEDFplusKeepTheirAnnotationsOrSayWhyNot) {
  // Opened as EDF+ with notes when only the strict rules refuse them; read as plain EDF
  // with the reasons when their annotations or record times cannot be read; EDF+ with
  // the record times reported when those are odd.
  const std::string Zero(1, '\0');
  // EDFplus is the class expected after opening. It also decides which of the two codes the list's
  // notes must carry.
  struct TCase {
    std::string Name;
    std::function<void(EdfBuilder&)> Make;
    bool EDFplus;
    std::vector<std::string> Notes;  // the list's messages, all with code 1006 or 1007
    int32_t AnnotationError;         // 0: none
  };
  // Two places are checked for messages: the list says how a file was opened, and the file itself
  // reports odd record times. The cases about record times alone therefore expect no notes.
  const std::vector<TCase> Cases{
      {"140 signals in records of 130682 bytes",
       [](EdfBuilder& B) {
         B = EdfBuilder();
         B.Records(3);
         // 139 x 470 samples and 11 for the annotations make 65341 samples, or 130682 bytes. The
         // fresh builder above removes the EEG and annotation signals that the loop below had set
         // up.
         for (int I = 0; I < 139; ++I) B.AddSignal(EdfSignal("S" + std::to_string(I)).SamplesPerRecord(470));
         B.AddAnnotationSignal(11).Annotate(1.5, "x");
       },
       true,
       {"Data records of 130682 bytes exceed the recommended 61440 bytes"},
       0},
      {"a degree sign in a dimension",
       [](EdfBuilder& B) {
         // Split into two literals because C is a hexadecimal digit and would be taken into the
         // escape.
         B.Signal(0).Dimension(
             "\xB0"
             "C");
       },
       true,
       {"The field \"physical dimension\" of signal 0 (\"EEG\") is accepted although it holds characters outside "
        "printable ASCII"},
       0},
      {"records that overlap",
       [](EdfBuilder& B) {
         // Records last 30 s, so record 0 runs until 30 s while record 1 starts at 20 s. The gap
         // before 60 s is allowed in a discontinuous recording.
         B.Format(EdfFormat::EdfPlusD).RecordOnsets({0, 20, 60});
       },
       true,
       {},
       AnnotationErrorRecordOrder},
      {"a record duration of 1e-9 s",
       [](EdfBuilder& B) { B.RawField(MainField::RecordDuration, "1e-9"); },
       true,
       {},
       AnnotationErrorNotContinuous},
      {"an edited onset",
       [](EdfBuilder& B) {
         // Two records of 30 s come before record 2, which should start at 60 s in a continuous
         // recording.
         B.RecordOnsets({0, 30, 65});
       },
       true,
       {},
       AnnotationErrorNotContinuous},
      {"a first time-keeping TAL without its sign",
       [&](EdfBuilder& B) { B.RawAnnotationBytes(0, 0, "0\x14\x14" + Zero + "+1.5\x14x\x14"); },
       false,
       {"Read as plain EDF although the header says EDF+: the first or the last data record has no time-keeping "
        "annotation",
        "Read as plain EDF although the header says EDF+: annotations of data record 0 cannot be read: an onset is "
        "malformed, has no sign or lies beyond any date"},
       0},
      {"record 0 beyond any date",
       [&](EdfBuilder& B) { B.Format(EdfFormat::EdfPlusD).RawAnnotationBytes(0, 0, "+100000000000000000000\x14\x14"); },
       false,
       {"Read as plain EDF although the header says EDF+: the first or the last data record has no time-keeping "
        "annotation",
        "Read as plain EDF although the header says EDF+: annotations of data record 0 cannot be read: an onset is "
        "malformed, has no sign or lies beyond any date"},
       0},
      {"no annotation signal",
       [](EdfBuilder& B) {
         // A fresh builder already says EDF+, as the expected note shows, so leaving out the
         // annotation signal is enough to make header and content disagree.
         B = EdfBuilder();
         B.Records(3).AddSignal(EdfSignal("EEG").SamplesPerRecord(4));
       },
       false,
       {"Read as plain EDF although the header says EDF+: no signal is an annotation signal"},
       0},
      {"plain EDF", [](EdfBuilder& B) { B.Format(EdfFormat::Edf); }, false, {}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EdfBuilder B = Night(22, 3);
    B.Signal(1) = EdfSignal::Annotations(20);
    B.Annotate(1.5, "x");
    // Runs after the common setup, so a case can alter the annotation signal and the "x" or
    // replace the whole recording.
    C.Make(B);
    List.Clear();
    ASSERT_EQ(List.Add(Place(Folder, C.Name + ".edf", B), false, true, false), 0);
    std::vector<std::string> Notes;
    for (size_t I = 0; I < List.Errors().Count(); ++I) {
      Notes.push_back(List.Errors().Message(I).Text);
      EXPECT_EQ(List.Errors().Message(I).Code, C.EDFplus ? flecLenientEDFplus : flecReadAsPlainEDF);
    }
    EXPECT_EQ(Notes, C.Notes);
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
    ASSERT_EQ(Plus != nullptr, C.EDFplus);
    // A file read as plain EDF offers no annotations to look at; its notes were checked above.
    if (Plus == nullptr) continue;
    ASSERT_EQ(Plus->Annotations().Count(), 1);
    EXPECT_EQ(Plus->Annotations().Items(0)->Text(), "x");
    const TDynIntegerArray Codes = Plus->AnnotationErrors().GetCodes();
    EXPECT_EQ(std::vector<int32_t>(Codes.begin(), Codes.end()),
              C.AnnotationError == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{C.AnnotationError});
  }
  // The note names the first record whose onset is off.
  EdfBuilder Edited = Night(22, 3);
  // Same onsets as one of the cases above, here for the wording: the text gives the time found and
  // the time worked out from the record duration.
  Edited.RecordOnsets({0, 30, 65});
  List.Clear();
  ASSERT_EQ(List.Add(Place(Folder, "edited.edf", Edited), false, true, false), 0);
  EXPECT_EQ(dynamic_cast<TCustomEDFPlusFile*>(List.Files(0))->AnnotationErrors().GetText(),
            "Data record 2 of a continuous recording starts at 65 s instead of 60 s\r\n");
}

TEST_F(EDFFilesListTest, ADamagedEDFplusDKeepsTheTimesOfItsReadableRecords) {
  // A night with pauses; the damaged copies keep the times of the records they can read,
  // leave the rest out and say so.
  const auto Twin = [] {
    // Builds a new recording on every call because the damage changes the builder. Whole stays
    // untouched and supplies the expected onsets.
    EdfBuilder B = Night(22, 6, EdfFormat::EdfPlusD);
    B.Signal(1) = EdfSignal::Annotations(20);
    // Records 2 and 4 start after pauses. Counting 30 s per record would give 60 s for record 2
    // where 300 s is right, so the times have to come from the records themselves.
    B.RecordOnsets({0, 30, 300, 330, 3600, 3630}).Annotate(31, "x");
    return B;
  };
  const EdfBuilder Whole = Twin();
  const int64_t RecordSize = Whole.RecordSize();
  struct TCase {
    std::string Name;
    std::function<void(EdfBuilder&)> Damage;
    int32_t Records;   // kept
    std::string Note;  // said with code EDFErrorRecordsLeftOut
  };
  // A record holds 2 x (300 + 20) = 640 bytes, so the cut leaves 320 of them. The last case shows
  // that the header's count decides: a full 640 bytes appended do not become a seventh record.
  const std::vector<TCase> Cases{
      {"damaged last annotation block", [](EdfBuilder& B) { B.RawAnnotationBytes(5, 0, "garbage"); }, 5,
       "Data record 5 is left out: its time-keeping annotation cannot be read"},
      {"cut short", [&](EdfBuilder& B) { B.TruncateAt(B.FileSize() - RecordSize / 2); }, 5,
       "The last data record is cut short (" + std::to_string(RecordSize - RecordSize / 2) + " of " +
           std::to_string(RecordSize) + " bytes): it is left out"},
      {"bytes appended", [](EdfBuilder& B) { B.AppendBytes(std::string(100, 'z')); }, 6,
       "100 bytes after the last data record are not read"},
      {"a record's worth appended", [&](EdfBuilder& B) { B.AppendBytes(std::string(RecordSize, 'z')); }, 6,
       std::to_string(RecordSize) + " bytes after the last data record are not read"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EdfBuilder B = Twin();
    C.Damage(B);
    List.Clear();
    ASSERT_EQ(List.Add(Place(Folder, C.Name + ".edf", B), false, true, false), 0);
    EXPECT_EQ(Codes(), std::vector<int32_t>{EDFErrorRecordsLeftOut});
    EXPECT_EQ(List.Errors().GetText(), C.Note + "\r\n");
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
    ASSERT_NE(Plus, nullptr);
    // Losing a record must not turn the recording into a continuous one, which would discard the
    // pauses.
    EXPECT_FALSE(Plus->FileInfo().GetContinuous());
    ASSERT_EQ(Plus->FileInfo().NumberOfRecords(), C.Records);
    for (int32_t R = 0; R < C.Records; ++R) EXPECT_EQ(Plus->RecordOnset(R), Whole.RecordOnset(R)) << "record " << R;
    // The end follows the last record kept: 3600 + 30 = 3630 s with five records, 3630 + 30 = 3660
    // s with six.
    EXPECT_EQ(Plus->FileInfo().GetRecordsEndTime()->SecondsSince(Plus->FileInfo().GetStartTime()),
              Whole.RecordOnset(C.Records - 1) + 30);
  }
}

// A scoring file whose writer put one byte too many into its first record (the closing byte of the last annotation
// list), so that every later record is shifted by one: the first record is reported damaged, the bytes after the
// last record are left out, and every record that can be read gives its annotations once.
TEST_F(EDFFilesListTest, ARecordOneByteTooLongIsSaidAndNoRecordIsReadTwice) {
  const std::string Path = Folder.File("scoring.edf");
  testsupport::WriteScoringWithALongFirstRecord(Path);
  ASSERT_EQ(List.Add(Path, false, true, false), 0);
  EXPECT_EQ(Codes(), std::vector<int32_t>{EDFErrorRecordsLeftOut});
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
  ASSERT_NE(Plus, nullptr);
  TEDFplusAnnotationList& Annotations = Plus->Annotations();
  // Asks for every block, so the result does not depend on how much was loaded at opening. A block
  // that was loaded already must not add its annotations again.
  for (int32_t R = 0; R < Annotations.BlockCount(); ++R) Annotations.GetBlock(R);
  std::vector<std::string> Texts;
  for (int32_t I = 0; I < Annotations.Count(); ++I) Texts.push_back(Annotations.Items(I)->Text());
  EXPECT_EQ(Texts, (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Lights on"}));
  EXPECT_EQ(Plus->AnnotationErrors().GetText(),
            "Annotations of data record 0 cannot be read: the last annotation list has no closing byte 0\r\n");
}

TEST_F(EDFFilesListTest, AFirstRecordFarFromTheHeaderStartIsSaid) {
  // Consistent records from +100000 s on: the period follows the records, and the user is told.
  EdfBuilder B = Night(22, 3, EdfFormat::EdfPlusD);
  B.Signal(1) = EdfSignal::Annotations(20);
  B.RecordOnsets({100000, 100030, 100060});
  ASSERT_EQ(List.Add(Place(Folder, "late.edf", B), false, true, false), 0);
  EXPECT_EQ(Codes(), std::vector<int32_t>{EDFErrorStartMoved});
  EXPECT_EQ(List.Errors().GetText(),
            "Data record 0 starts at 100000 s from the start time in the header: the recording is shown from its "
            "first data record\r\n");
  const TCustomBaseEDFFile& File = *List.Files(0);
  // A negative difference means the start lies before the end. With a start moved to the first
  // record and an end still counted from the header, it would be positive.
  EXPECT_LT(File.FileInfo().GetStartTime()->SecondsSince(File.FileInfo().GetRecordsEndTime()), 0);
  // Within the first second nothing is said.
  B.RecordOnsets({0.5, 30.5, 60.5});
  List.Clear();
  ASSERT_EQ(List.Add(Place(Folder, "subsecond.edf", B), false, true, false), 0);
  EXPECT_EQ(List.Errors().GetText(), "");
}

// The last record ends at 60 + 30 = 90 s, long before the first one starts. The refusal compares
// these two; record 1, which is also early, is not named.
TEST_F(EDFFilesListTest, RecordTimesThatRunBackwardsAreRefused) {
  // The first record at +100000 s, the last at 60 s: no period has its start before its end.
  EdfBuilder B = Night(22, 3, EdfFormat::EdfPlusD);
  B.Signal(1) = EdfSignal::Annotations(20);
  B.RecordOnsets({100000, 30, 60});
  // Such a file is refused whether it calls itself continuous or not, although lesser faults in
  // record times are merely reported.
  for (EdfFormat Format : {EdfFormat::EdfPlusD, EdfFormat::EdfPlusC}) {
    B.Format(Format);
    EXPECT_EQ(List.Add(Place(Folder, "backwards.edf", B), false, true, false), -1);
    EXPECT_EQ(Codes(), std::vector<int32_t>{flecInvalidFormat});
    EXPECT_EQ(List.Errors().GetText(),
              "Invalid file format: data record 2 starts at 60 s, before data record 0 (at 100000 s)\r\n");
  }
}

// A refusal names the field and what it holds, or the sizes that differ; a BDF file is named
// as such. The texts are the reader's, as the viewer's result window and the inspection tool
// show them.
TEST_F(EDFFilesListTest, EveryRefusalNamesTheFieldOrTheSize) {
  using testsupport::SignalField;
  // Text is the whole message and is compared in full, so a changed word in the reader has to be
  // changed here too.
  struct TCase {
    std::string Name;
    std::function<void(EdfBuilder&)> Make;
    std::string Text;
  };
  const std::string Refused = "Invalid file format: ";
  const std::vector<TCase> Cases{
      {"a start date of 00.00.00", [](EdfBuilder& B) { B.RawField(MainField::StartDate, "00.00.00"); },
       Refused + "the header field \"start date\" holds \"00.00.00\", not a date (dd.mm.yy)"},
      {"a start time that is no time", [](EdfBuilder& B) { B.RawField(MainField::StartTime, "lunch"); },
       Refused + "the header field \"start time\" holds \"lunch\", not a time of day (hh.mm.ss)"},
      {"an EDF+ start date of 00.00.00",
       [](EdfBuilder& B) {
         // The base recording is plain EDF, so the case has to add the annotation signal along
         // with the format before it breaks the date.
         B.Format(EdfFormat::EdfPlusC).AddAnnotationSignal().RawField(MainField::StartDate, "00.00.00");
       },
       Refused + "the header field \"start date\" holds \"00.00.00\", not a date (dd.mm.yy)"},
      {"a digital maximum beyond 16 bits",
       [](EdfBuilder& B) { B.Signal(0).RawField(SignalField::DigitalMaximum, "32767000"); },
       Refused + "the field \"digital maximum\" of signal 0 holds \"32767000\", not a whole number in -32768..32767"},
      {"a digital minimum above the maximum",
       [](EdfBuilder& B) {
         // One contradiction is told twice, once for each field involved, because either of them
         // may be the wrong one.
         B.Signal(0).RawField(SignalField::DigitalMinimum, "200").RawField(SignalField::DigitalMaximum, "100");
       },
       Refused +
           "the field \"digital minimum\" of signal 0 holds \"200\", but the digital minimum 200 is not below the "
           "digital maximum 100; the field \"digital maximum\" of signal 0 holds \"100\", but the digital minimum 200 "
           "is not below the digital maximum 100"},
      {"a number of signals in words", [](EdfBuilder& B) { B.RawField(MainField::NumberOfSignals, "one"); },
       Refused +
           "the header field \"header bytes\" holds \"512\", but the number of signals cannot be read; the header "
           "field \"number of signals\" holds \"one\", not a whole number of signals"},
      {"99,999,999 samples per record in a small file",
       [](EdfBuilder& B) {
         // The raw fields change the header alone, so the file keeps one record of 600 bytes: 512
         // + 600 = 1112. The header promises 2 x 99999999 bytes for the record and 512 for itself,
         // 200000510 in all.
         B.Records(1).RawField(MainField::NumberOfRecords, "1");
         B.Signal(0).RawField(SignalField::SamplesPerRecord, "99999999");
       },
       Refused + "the file holds 1112 bytes, not the 200000510 bytes its header gives (a header of 512 bytes and "
                 "1 data record of 199999998 bytes)"},
      // A device's summary of a day in one record, of which the file holds a part.
      {"a day's record of 11 MB in a small file",
       [](EdfBuilder& B) {
         B.RecordDuration(86400).Records(1).RawField(MainField::NumberOfRecords, "1");
         B.Signal(0).RawField(SignalField::SamplesPerRecord, "5529600");
       },
       Refused + "the file holds 1112 bytes, not the 11059712 bytes its header gives (a header of 512 bytes and 1 data "
                 "record of 11059200 bytes)"},
      {"BDF",
       [](EdfBuilder& B) {
         // The literal is split because B is a hexadecimal digit. In the message the byte 0xFF
         // appears as readable text and not as a raw byte.
         B.RawField(MainField::Version,
                    "\xff"
                    "BIOSEMI");
       },
       Refused + "BDF is not EDF: the version field \"\\xffBIOSEMI\" marks a BDF file of 24-bit samples, and only "
                 "EDF and EDF+ files of 16-bit samples are read"},
      {"twenty signals without sizes",
       [](EdfBuilder& B) {
         for (int I = 1; I < 20; ++I) B.AddSignal(EdfSignal("S" + std::to_string(I)).SamplesPerRecord(300));
         // Breaks signal 0, the EEG, and the 19 added ones alike, which makes 20 faults: eight are
         // spelled out and 20 - 8 = 12 are counted.
         for (int I = 0; I < 20; ++I) B.Signal(I).RawField(SignalField::SamplesPerRecord, "many");
       },
       Refused +
           [] {
             // The first eight faults, and how many more there are.
             std::string Faults;
             for (int I = 0; I < 8; ++I)
               Faults += "the field \"samples per data record\" of signal " + std::to_string(I) +
                         " holds \"many\", not a whole number of samples; ";
             return Faults + "and 12 faults more";
           }()},
  };
  // The index goes into the file name, so no case writes over the file of another.
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    EdfBuilder B = Night(22, 3, EdfFormat::Edf);
    C.Make(B);
    EXPECT_EQ(List.Add(Place(Folder, "refused" + std::to_string(I) + ".edf", B), false, true, false), -1);
    EXPECT_EQ(Codes(), std::vector<int32_t>{flecInvalidFormat});
    EXPECT_EQ(List.Errors().Message(0).Text, C.Text);
  }
}

}  // namespace
}  // namespace quorvel
