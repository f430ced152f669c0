// The annotations of EDF+ file objects: what real recordings hold, the load modes and
// the background loader (stopped and destroyed mid-load), the status bits of the
// annotation reading, and saving edits back without ever corrupting a record.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EDFTestSupport.h"
#include "testkit/recording/SuppliedStreams.h"
#include "foundation/DateTime.h"
#include "foundation/FileWriter.h"
#include "foundation/MessagePump.h"
#include "foundation/Thread.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFInfoString.h"
#include "recording/edf/EDFMemoryStream.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/annotations/PackAnnotations.h"
#include "recording/annotations/TALCodec.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

using namespace edftest;
using E = TEDFHeaderErrorType;

struct TRow {
  long double Onset;
  long double Duration;
  std::string Text;
  int32_t Signal;
  int32_t Record;
  bool operator==(const TRow&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TRow& R) {
  return Out << static_cast<double>(R.Onset) << "+" << static_cast<double>(R.Duration) << " '" << R.Text << "' s"
             << R.Signal << " r" << R.Record;
}

std::vector<TRow> Rows(TCustomEDFplusAnnotationList& List) {
  std::vector<TRow> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Result.push_back({A->Onset(), A->Duration(), A->Text(), A->AnnotationSignal(), A->DataRecord()});
  }
  return Result;
}

std::unique_ptr<TBufferedEDFplusFile> OpenFile(const std::string& Path, TAnnotationLoadMode Mode,
                                               bool ReadOnly = false) {
  auto File = std::make_unique<TBufferedEDFplusFile>();
  File->SetFileName(Path);
  File->SetReadOnly(ReadOnly);
  File->SetAnnotationLoadMode(Mode);
  File->SetActive(true);
  return File;
}

// Dispatches queued calls until Done says so (or a generous time has passed).
template <typename TDone>
void PumpUntil(TDone&& Done) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done() && std::chrono::steady_clock::now() < Deadline) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ProcessMessages();
}

// A memory copy of a file whose record reads can be made to fail, or held back when
// they touch a range of positions until they are released or the worker reading is asked to stop.
class TTroubledStream : public TEDFMemoryStream {
 public:
  int64_t DataStart = 0;
  std::atomic<bool> FailRecords{false};
  std::atomic<int64_t> HoldFrom{std::numeric_limits<int64_t>::max()};
  int64_t HoldTo = 0;
  std::atomic<bool> Held{false};
  int64_t Read(void* Buffer, int64_t Count) override {
    if (Position() >= DataStart && FailRecords) return 0;
    while (Position() + Count > HoldFrom && Position() < HoldTo) {
      Held = true;
      // A worker held here leaves as soon as it is asked to stop, so a stop always lands mid-load.
      if (const TThread* Worker = TThread::CurrentThread(); Worker != nullptr && Worker->Terminated()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TEDFMemoryStream::Read(Buffer, Count);
  }
};

// Gives the file a troubled memory copy of Path.
TTroubledStream* SupplyStream(TCustomBaseEDFFile& File, const std::string& Path, int64_t DataStart) {
  auto Stream = std::make_unique<TTroubledStream>();
  Stream->LoadFromFile(Path);
  Stream->DataStart = DataStart;
  return testsupport::SupplyStream(File, std::move(Stream));
}

// An EDF+C file of many 1-s records, each with one annotation.
tb::EdfBuilder LongEdfPlus(int64_t Records) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2022, 3, 4, 23, 0, 0).RecordDuration(1).Records(Records);
  B.AddSignal(tb::EdfSignal("EEG C3").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(2));
  B.AddAnnotationSignal(30);
  for (int64_t R = 0; R < Records; ++R) B.Annotate(static_cast<double>(R) + 0.25, "event " + std::to_string(R));
  return B;
}

// ---- Real recordings ----

const std::string RecordingsFolder = QUORVEL_TESTDATA_DIR "/edf/";

TEST(EDFplusFileAnnotations, RealRecordings) {
  if (!std::filesystem::exists(RecordingsFolder)) GTEST_SKIP() << "no test recordings";
  {
    auto File = OpenFile(RecordingsFolder + "sleepedf_SC4001EC-Hypnogram.edf", AnnotationsAtOpening, true);
    ASSERT_TRUE(File->Valid());
    TEDFplusAnnotationList& L = File->Annotations();
    ASSERT_EQ(L.Count(), 154);
    std::map<std::string, int> Stages;
    for (const TRow& R : Rows(L)) ++Stages[R.Text];
    EXPECT_EQ(Stages, (std::map<std::string, int>{{"Sleep stage W", 12},
                                                  {"Sleep stage 1", 24},
                                                  {"Sleep stage 2", 40},
                                                  {"Sleep stage 3", 48},
                                                  {"Sleep stage 4", 23},
                                                  {"Sleep stage R", 6},
                                                  {"Sleep stage ?", 1}}));
    EXPECT_EQ(Rows(L).front(), (TRow{0, 30630, "Sleep stage W", 0, 0}));
    EXPECT_EQ(Rows(L)[1], (TRow{30630, 120, "Sleep stage 1", 0, 0}));
    EXPECT_EQ(Rows(L).back(), (TRow{79500, 6900, "Sleep stage ?", 0, 0}));
    // Stages that follow one another without a gap or an overlap, each with its duration.
    EXPECT_FALSE(FindSleepStageFaults(L, -1).Any());
    EXPECT_FALSE(File->AnnotationErrors().HasErrors);
    // Duration 0: the recording ends with its latest annotation, 24 h after its start.
    EXPECT_EQ(File->FileInfo().GetEndTime()->SecondsSince(File->FileInfo().GetStartTime()), 86400);
  }
  {
    auto File = OpenFile(RecordingsFolder + "edfreader_edfPlusC.edf", AnnotationsAtOpening, true);
    EXPECT_EQ(Rows(File->Annotations()), (std::vector<TRow>{{0, 0, "RECORD START", 0, 0}, {600, 0, "REC STOP", 0, 1}}));
    EXPECT_TRUE(File->Annotations().BlocksContinuous());
    // The annotation beyond the records widens the recording.
    EXPECT_EQ(File->FileInfo().GetEndTime()->SecondsSince(File->FileInfo().GetStartTime()), 600);
  }
  {
    auto File = OpenFile(RecordingsFolder + "edfreader_edfPlusD.edf", AnnotationsAtOpening, true);
    EXPECT_EQ(File->Annotations().Count(), 1);
    std::vector<long double> Onsets;
    for (int32_t R = 0; R < File->FileInfo().NumberOfRecords(); ++R) Onsets.push_back(File->RecordOnset(R));
    EXPECT_EQ(Onsets, (std::vector<long double>{0, 2, 4, 5, 6, 7, 8, 9, 12, 15, 19}));
    EXPECT_FALSE(File->Annotations().BlocksContinuous());
    EXPECT_TRUE(File->Annotations().BlocksAscending());
    EXPECT_FALSE(File->AnnotationErrors().HasErrors);
  }
  {
    auto File = OpenFile(RecordingsFolder + "mne_test_utf8_annotations.edf", AnnotationsAtOpening, true);
    ASSERT_EQ(File->Annotations().Count(), 2);
    EXPECT_EQ(Rows(File->Annotations())[1], (TRow{2, 0.5L, "仰卧", 0, 1}));
  }
}

TEST(EDFplusFileAnnotations, RealRecordingsSurviveARewrite) {
  if (!std::filesystem::exists(RecordingsFolder)) GTEST_SKIP() << "no test recordings";
  TTempFolder Dir;
  for (const char* Name :
       {"sleepedf_SC4001EC-Hypnogram.edf", "edfreader_edfPlusD.edf", "mne_test_utf8_annotations.edf"}) {
    SCOPED_TRACE(Name);
    const std::string Path = Dir.File(Name);
    std::filesystem::copy_file(RecordingsFolder + Name, Path);
    std::vector<TRow> Before;
    {
      auto File = OpenFile(Path, AnnotationsAtOpening);
      Before = Rows(File->Annotations());
      for (int32_t R = 0; R < File->FileInfo().NumberOfRecords(); ++R)
        File->Annotations().GetBlock(R)->SetModified(true);
      ASSERT_TRUE(File->SaveAnnotations());
      EXPECT_FALSE(File->Annotations().IsModified());
    }
    auto File = OpenFile(Path, AnnotationsAtOpening, true);
    EXPECT_TRUE(File->Valid());
    EXPECT_EQ(Rows(File->Annotations()), Before);
  }
}

// ---- Status bits of the annotation reading at opening ----

TEST(EDFplusFileAnnotations, StatusBitsOfTheAnnotationReading) {
  TTempFolder Dir;
  {
    // Records that cannot be read: bit 128.
    const tb::EdfBuilder B = SmallEdfPlus();
    const std::string Path = Place(Dir, "unreadable.edf", B);
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    SupplyStream(File, Path, B.HeaderSize())->FailRecords = true;
    File.SetActive(true);
    EXPECT_FALSE(File.Valid());
    EXPECT_EQ(File.Status(), EDFStatusBit(E::EDFPlusAnnotationSignalError));
  }
  struct TCase {
    const char* Name;
    std::function<void(tb::EdfBuilder&)> Change;
    bool Valid;
    TEDFHeaderErrorTypes Status;
  };
  const std::vector<TCase> Cases = {
      {"record 0 at 1.5 s",
       [](tb::EdfBuilder& B) {
         B.RecordOnsets({1.5, 2.5, 3.5});
       },
       true, EDFStatusBit(E::EDFPlusAnnotationFirstOffsetError)},
      {"record 0 at -0.5 s",
       [](tb::EdfBuilder& B) {
         B.RecordOnsets({-0.5, 0.5, 1.5});
       },
       true, EDFStatusBit(E::EDFPlusAnnotationFirstOffsetError)},
      {"record 0 without time-keeping TAL", [](tb::EdfBuilder& B) { B.RawAnnotationBytes(0, 0, "+0\x14x\x14"); }, false,
       EDFStatusBit(E::EDFPlusAnnotationOffsetError)},
      {"last record without onset", [](tb::EdfBuilder& B) { B.RawAnnotationBytes(2, 0, std::string()); }, false,
       EDFStatusBit(E::EDFPlusAnnotationOffsetError)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = SmallEdfPlus();
    C.Change(B);
    auto File = OpenFile(Place(Dir, "case.edf", B), AnnotationsOnDemand, true);
    EXPECT_EQ(File->Valid(), C.Valid);
    EXPECT_EQ(File->Status(), C.Status);
  }
  // The onset of record 0 is the sub-second start.
  tb::EdfBuilder B = SmallEdfPlus();
  B.RecordOnsets({0.25, 1.25, 2.25});
  auto File = OpenFile(Place(Dir, "subsecond.edf", B), AnnotationsOnDemand, true);
  EXPECT_EQ(File->FileInfo().SubsecondStart(), 0.25L);
}

// ---- Load modes ----

TEST(EDFplusFileAnnotations, LoadModes) {
  TTempFolder Dir;
  const tb::EdfBuilder B = LongEdfPlus(40);
  const std::string Path = Place(Dir, "long.edf", B);
  std::vector<TRow> All;
  {
    // At opening: every block is there when Open returns, and the event fired once.
    TBufferedEDFplusFile File;
    int Loaded = 0;
    File.OnAnnotationsLoaded = [&](TCustomEDFPlusFile*) { ++Loaded; };
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.SetActive(true);
    EXPECT_EQ(Loaded, 1);
    EXPECT_TRUE(File.Annotations().AllBlocksLoaded());
    All = Rows(File.Annotations());
    ASSERT_EQ(All.size(), 40u);
    EXPECT_EQ(All[7], (TRow{7.25, 0, "event 7", 0, 7}));
  }
  {
    // On demand: the first and last record at opening, the rest as a walk needs them.
    auto File = OpenFile(Path, AnnotationsOnDemand, true);
    EXPECT_TRUE(File->Annotations().BlockExists(0));
    EXPECT_TRUE(File->Annotations().BlockExists(39));
    EXPECT_FALSE(File->Annotations().BlockExists(1));
    TEDFplusAnnotationListIterator It;
    It.SetList(&File->Annotations());
    It.SetStartTime(10);
    It.SetEndTime(12);
    ASSERT_TRUE(It.First());
    EXPECT_EQ(It.Current()->Text(), "event 10");
    EXPECT_FALSE(File->Annotations().BlockExists(20));
    It.SetStartTime(0);
    It.SetEndTime(100);
    std::vector<std::string> Texts;
    for (bool Ok = It.First(); Ok; Ok = It.Next()) Texts.push_back(It.Current()->Text());
    EXPECT_EQ(Texts.size(), 40u);
    EXPECT_EQ(Rows(File->Annotations()), All);
  }
  {
    // In the background: started, then loaded once its end is dispatched.
    TBufferedEDFplusFile File;
    int Started = 0;
    int Loaded = 0;
    File.OnAnnotationLoaderStarted = [&](TCustomEDFPlusFile*) { ++Started; };
    File.OnAnnotationsLoaded = [&](TCustomEDFPlusFile*) { ++Loaded; };
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetAnnotationLoadMode(AnnotationsInBackground);
    File.SetActive(true);
    EXPECT_EQ(Started, 1);
    EXPECT_TRUE(File.AnnotationsLoading());
    PumpUntil([&] { return !File.AnnotationsLoading(); });
    EXPECT_EQ(Loaded, 1);
    EXPECT_EQ(Rows(File.Annotations()), All);
    EXPECT_FALSE(File.AnnotationErrors().HasErrors);
  }
}

TEST(EDFplusFileAnnotations, WalksSeeEveryAnnotationWhateverIsLoaded) {
  // Annotations only in records 0, 3, 6 and 9 of ten: on demand, the records between
  // them hold none, and a walk must read on until it knows what comes next.
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdfPlus();
  B.Records(10).Signal(1) = tb::EdfSignal::Annotations(20);
  B.Annotate(0.5, "A0").Annotate(3.5, "A3").Annotate(6.5, "A6", 20.0).Annotate(9.5, "A9");
  const std::string Path = Place(Dir, "sparse.edf", B);
  const std::vector<std::string> All = {"A0", "A3", "A6", "A9"};
  struct TCase {
    const char* Name;
    std::function<void(TEDFplusAnnotationList&)> Check;
  };
  const std::vector<TCase> Cases = {
      {"iterator",
       [&](TEDFplusAnnotationList& L) {
         TEDFplusAnnotationListIterator It;
         It.SetList(&L).SetEndTime(100);
         std::vector<std::string> Texts;
         for (bool Ok = It.First(); Ok; Ok = It.Next()) Texts.push_back(It.Current()->Text());
         EXPECT_EQ(Texts, All);
       }},
      {"internal cursor",
       [&](TEDFplusAnnotationList& L) {
         std::vector<std::string> Texts;
         for (TEDFPlusAnnotation* A = L.First(); A != nullptr; A = L.Next()) Texts.push_back(A->Text());
         EXPECT_EQ(Texts, All);
       }},
      {"exists", [](TEDFplusAnnotationList& L) { EXPECT_TRUE(AnnotationsExist(L, "A6", true)); }},
      {"last end",
       [](TEDFplusAnnotationList& L) {
         EXPECT_EQ(L.GetLastAnnotationEndTime()->SecondsSince(L.StartDateTime()), 26.5L);
       }},
      {"delete",
       [](TEDFplusAnnotationList& L) {
         EXPECT_TRUE(DeleteAnnotations(L, "A", true));
         EXPECT_EQ(L.Count(), 0);
       }},
  };
  for (TAnnotationLoadMode Mode : {AnnotationsOnDemand, AnnotationsInBackground}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Mode == AnnotationsOnDemand ? ", on demand" : ", in the background"));
      auto File = OpenFile(Path, Mode, true);
      C.Check(File->Annotations());
      PumpUntil([&] { return !File->AnnotationsLoading(); });
    }
  }
}

// Loading every record (annotation bytes copied out of the file where they are a small
// part of each record, whole records read in chunks where not) gives what reading the
// records one by one on first need gives: the same annotations, onsets, damaged records
// and faults.
TEST(EDFplusFileAnnotations, LoadingEveryRecordAgreesWithReadingThemOneByOne) {
  struct TCase {
    const char* Name;
    int Samples;  // of the ordinary signal before the annotation signals
    int Between;  // of an ordinary signal between two annotation signals, 0: one annotation signal
  };
  const std::vector<TCase> Cases{
      {"annotations a small part of each record", 500, 0},
      // 24 MB: three windows of the mapping, the damaged record in the second.
      {"annotations a small part of records over several windows", 4000, 0},
      {"annotations most of each record", 2, 0},
      {"two annotation signals with a signal between", 300, 40},
  };
  TTempFolder Dir;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2022, 3, 4, 23, 0, 0).RecordDuration(2).Records(3000);
    B.AddSignal(tb::EdfSignal("EEG C3").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(C.Samples));
    B.AddAnnotationSignal(40);
    if (C.Between > 0) {
      B.AddSignal(tb::EdfSignal("EMG").SamplesPerRecord(C.Between));
      B.AddAnnotationSignal(20);
    }
    for (int64_t R = 0; R < 3000; R += 7) {
      B.Annotate(static_cast<double>(R) * 2 + 0.5, "event " + std::to_string(R), R % 3 == 0 ? 1.5 : 0.0);
      if (C.Between > 0 && R % 2 == 0) B.Annotate(static_cast<double>(R) * 2 + 1, "second " + std::to_string(R), {}, 1);
    }
    B.RawAnnotationBytes(1234, 0, std::string("+2468\x14\x14\0+nonsense\x14", 18));  // damaged
    const std::string Path = Place(Dir, std::string("layout") + std::to_string(&C - Cases.data()) + ".edf", B);

    auto All = OpenFile(Path, AnnotationsAtOpening, true);
    auto OneByOne = OpenFile(Path, AnnotationsOnDemand, true);
    const int32_t Blocks = OneByOne->Annotations().BlockCount();
    ASSERT_EQ(Blocks, 3000);
    for (int32_t R = 0; R < Blocks; ++R) OneByOne->Annotations().GetBlock(R);
    EXPECT_EQ(Rows(All->Annotations()), Rows(OneByOne->Annotations()));
    EXPECT_GT(All->Annotations().Count(), 400);
    for (int32_t R = 0; R < Blocks; ++R) {
      const long double A = All->RecordOnset(R), O = OneByOne->RecordOnset(R);
      ASSERT_TRUE(A == O || (std::isnan(A) && std::isnan(O))) << R;
    }
    std::vector<std::string> AllErrors, OneErrors;
    for (size_t I = 0; I < All->AnnotationErrors().Count(); ++I)
      AllErrors.push_back(All->AnnotationErrors().Message(I).Text);
    for (size_t I = 0; I < OneByOne->AnnotationErrors().Count(); ++I) {
      OneErrors.push_back(OneByOne->AnnotationErrors().Message(I).Text);
    }
    // The whole load also checks the order and continuity of the records.
    std::erase_if(AllErrors, [](const std::string& T) { return T.find("cannot be read") == std::string::npos; });
    EXPECT_EQ(AllErrors, OneErrors);
    EXPECT_NE(std::find(AllErrors.begin(), AllErrors.end(),
                        "Annotations of data record 1234 cannot be read: an onset is malformed, has no sign or lies "
                        "beyond any date"),
              AllErrors.end());
    EXPECT_EQ(All->GetCacheSize(), 0);
  }
}

TEST(EDFplusFileAnnotations, RecordsOutOfTimeOrderAreReported) {
  TTempFolder Dir;
  struct TCase {
    const char* Name;
    std::vector<double> Onsets;
    bool OutOfOrder;
  };
  for (const TCase& C : std::vector<TCase>{
           {"gaps", {0, 2, 5, 6}, false}, {"back in time", {0, 5, 3, 10}, true}, {"overlap", {0, 1, 1.5, 3}, true}}) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = SmallEdfPlus();
    B.Format(tb::EdfFormat::EdfPlusD).RecordOnsets(C.Onsets);
    for (TAnnotationLoadMode Mode : {AnnotationsAtOpening, AnnotationsInBackground}) {
      auto File = OpenFile(Place(Dir, "d.edf", B), Mode, true);
      PumpUntil([&] { return !File->AnnotationsLoading(); });
      EXPECT_EQ(File->AnnotationErrors().HasCode(AnnotationErrorRecordOrder), C.OutOfOrder);
    }
  }
}

// ---- The loader stopped and destroyed mid-load ----

TEST(EDFplusFileAnnotations, LoaderStoppedOrDestroyedMidLoad) {
  TTempFolder Dir;
  const tb::EdfBuilder B = LongEdfPlus(400);
  const std::string Path = Place(Dir, "slow.edf", B);
  for (bool Destroy : {false, true}) {
    SCOPED_TRACE(Destroy ? "destroyed" : "stopped");
    auto File = std::make_unique<TBufferedEDFplusFile>();
    TTroubledStream* Stream = SupplyStream(*File, Path, B.HeaderSize());
    std::vector<std::string> Events;
    File->OnAnnotationLoaderStopped = [&](TCustomEDFPlusFile*, bool Destroying) {
      Events.push_back(Destroying ? "stopped, destroying" : "stopped");
    };
    File->OnAnnotationsLoaded = [&](TCustomEDFPlusFile*) { Events.push_back("loaded"); };
    File->SetReadOnly(true);
    File->SetAnnotationLoadMode(AnnotationsInBackground);
    // The loader's read of record 10 (in a record of its own or in a chunk) waits there
    // until it is asked to stop (the last record is read at opening).
    Stream->HoldFrom = B.HeaderSize() + 10 * B.RecordSize();
    Stream->HoldTo = B.HeaderSize() + 399 * B.RecordSize();
    File->SetActive(true);
    ASSERT_TRUE(File->AnnotationsLoading());
    PumpUntil([&] { return Stream->Held.load(); });
    if (Destroy) {
      File.reset();
      EXPECT_EQ(Events, std::vector<std::string>{"stopped, destroying"});
    } else {
      File->SetAnnotationLoadMode(AnnotationsOnDemand);
      Stream->HoldFrom = std::numeric_limits<int64_t>::max();
      EXPECT_EQ(Events, (std::vector<std::string>{"loaded", "stopped"}));
      EXPECT_FALSE(File->AnnotationsLoading());
      EXPECT_FALSE(File->Annotations().AllBlocksLoaded());
      EXPECT_FALSE(File->Annotations().BlockExists(20));
      // What was read is whole and in order; a walk reads the rest.
      TEDFplusAnnotationListIterator It;
      It.SetList(&File->Annotations()).SetEndTime(1000);
      int Count = 0;
      for (bool Ok = It.First(); Ok; Ok = It.Next()) ++Count;
      EXPECT_EQ(Count, 400);
      EXPECT_EQ(File->Annotations().Count(), 400);
    }
    // The loader thread frees itself once its end report is dispatched; the report
    // reaches no file.
    ProcessMessages();
    EXPECT_EQ(Events.size(), Destroy ? 1u : 2u);
  }
}

TEST(EDFplusFileAnnotations, ScoringModeChoosesTheStageFamily) {
  TTempFolder Dir;
  struct TCase {
    const char* Recording;
    const char* Stage;
    int32_t Code;
  };
  for (const TCase& C :
       std::vector<TCase>{{"Startdate 01-JAN-2024 X X X SleepScoring=AASM2007", "Sleep stage N2", 1009},
                          {"Startdate 01-JAN-2024 X X X SleepScoring=R&K", "Sleep stage 2", 1002},
                          {"Startdate 01-JAN-2024 X X X", "Sleep stage 4", 1004}}) {
    SCOPED_TRACE(C.Recording);
    tb::EdfBuilder B = SmallEdfPlus();
    B.Recording(C.Recording).Start(2024, 1, 1);
    B.Signal(1) = tb::EdfSignal::Annotations(20);
    B.Annotate(1, C.Stage, 30.0);
    auto File = OpenFile(Place(Dir, "scored.edf", B), AnnotationsAtOpening, true);
    const TCustomEDFplusAnnotations& Stages =
        SleepAnnotationsOfScoringMode(SleepScoringModeOfFile(File.get(), SleepScoringModeRK));
    ASSERT_EQ(File->Annotations().Count(), 1);
    EXPECT_EQ(Stages.CodeOfText(File->Annotations().Items(0)->Text()), C.Code);
  }
}

TEST(EDFplusFileAnnotations, GUIReadsWhileTheLoaderRuns) {
  // Both threads take in records; no record's annotations come in twice.
  TTempFolder Dir;
  const tb::EdfBuilder B = LongEdfPlus(300);
  auto File = OpenFile(Place(Dir, "both.edf", B), AnnotationsInBackground, true);
  for (int32_t R = 299; R >= 0; --R) File->ReadDataRecord(R);
  PumpUntil([&] { return !File->AnnotationsLoading(); });
  EXPECT_TRUE(File->Annotations().AllBlocksLoaded());
  ASSERT_EQ(File->Annotations().Count(), 300);
  for (int32_t I = 0; I < 300; ++I) EXPECT_EQ(File->Annotations().Items(I)->DataRecord(), I);
}

// However the records order their annotations, reading a whole file sorts them once,
// not once per record: every way of reading costs a bounded number of annotation moves,
// and the list comes out in onset order, equal onsets in the order they were read.
TEST(EDFplusFileAnnotations, AnnotationsOutOfTimeOrderAreSortedOnce) {
  constexpr int Records = 300;
  constexpr int PerRecord = 10;
  constexpr int N = Records * PerRecord;
  std::vector<int> Shuffled(static_cast<size_t>(N));
  std::iota(Shuffled.begin(), Shuffled.end(), 0);
  std::shuffle(Shuffled.begin(), Shuffled.end(), std::mt19937(7));
  struct TCase {
    const char* Name;
    int Holding;                       // the leading records that hold annotations
    std::function<double(int)> Onset;  // of the file's annotation I, in record I / PerRecord
  };
  const std::vector<TCase> Cases{
      {"ascending", Records, [](int I) { return I * 0.1; }},
      {"descending", Records, [&](int I) { return (N - 1 - I) * 0.1; }},
      // A walk must read half of the records before it knows that nothing earlier comes.
      {"descending, the last record holding none", Records - 1, [&](int I) { return (N - 1 - I) * 0.1 + 60; }},
      {"shuffled", Records, [&](int I) { return Shuffled[static_cast<size_t>(I)] * 0.1; }},
      {"equal onsets in every record", Records, [](int I) { return (I * 7 % 13) * 10.0; }},
  };
  TTempFolder Dir;
  for (const TCase& C : Cases) {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2022, 3, 4, 23, 0, 0).RecordDuration(1).Records(Records);
    B.AddSignal(tb::EdfSignal("EEG C3").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(2));
    B.AddAnnotationSignal(120);
    const int Count = C.Holding * PerRecord;
    for (int I = 0; I < Count; ++I) B.AnnotateInRecord(I / PerRecord, C.Onset(I), "a" + std::to_string(I));
    const std::string Path = Place(Dir, "order.edf", B);
    for (TAnnotationLoadMode Mode : {AnnotationsAtOpening, AnnotationsInBackground, AnnotationsOnDemand}) {
      SCOPED_TRACE(std::string(C.Name) + ", load mode " + std::to_string(static_cast<int>(Mode)));
      auto File = OpenFile(Path, Mode, true);
      PumpUntil([&] { return !File->AnnotationsLoading(); });
      TEDFplusAnnotationList& List = File->Annotations();
      if (Mode == AnnotationsOnDemand) {
        TEDFplusAnnotationListIterator It;
        It.SetList(&List).SetEndTime(1000);
        for (bool Ok = It.First(); Ok; Ok = It.Next()) {
        }
      }
      ASSERT_EQ(List.Count(), Count);
      EXPECT_LE(List.SortWork(), 3u * static_cast<uint64_t>(Count));
      std::set<std::string> Texts;
      for (int32_t I = 0; I < Count; ++I) {
        const TEDFPlusAnnotation* A = List.Items(I);
        Texts.insert(A->Text());
        if (I == 0) continue;
        const TEDFPlusAnnotation* P = List.Items(I - 1);
        ASSERT_TRUE(P->Onset() < A->Onset() || (P->Onset() == A->Onset() && P->OrderKey() < A->OrderKey()))
            << P->Text() << " before " << A->Text();
      }
      EXPECT_EQ(Texts.size(), static_cast<size_t>(Count));
    }
  }
}

// ---- Saving ----

TEST(EDFplusFileAnnotations, EditSaveAndReadBack) {
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdfPlus();
  B.Signal(1) = tb::EdfSignal::Annotations(40);
  B.Annotate(0.5, "Lights off").Annotate(1.25, "Sleep stage W", 30.0).Annotate(2.5, "Apnea", 12.5);
  const std::string Path = Place(Dir, "edit.edf", B);
  std::vector<TRow> Expected;
  {
    auto File = OpenFile(Path, AnnotationsAtOpening);
    TEDFplusAnnotationList& L = File->Annotations();
    ASSERT_EQ(L.Count(), 3);
    L.Items(1)->SetText("Sleep stage N1");
    L.Items(2)->SetOnset(2.75);
    L.Items(2)->SetDuration(9);
    L.Remove(L.Items(0));
    ASSERT_GE(L.Add("Lights on", 0, 0, 2.75), 0);
    ASSERT_GE(L.Add("仰卧@@C3", 0, 9, 2.75), 0);  // shares the apnea's TAL
    Expected = Rows(L);
    EXPECT_TRUE(L.IsModified());
    ASSERT_TRUE(File->SaveAnnotations());
    EXPECT_FALSE(L.IsModified());
  }
  auto File = OpenFile(Path, AnnotationsAtOpening, true);
  std::vector<TRow> Read = Rows(File->Annotations());
  // Equal onsets may come back in another order among themselves; compare as sets.
  auto Key = [](const TRow& R) { return std::make_tuple(R.Onset, R.Text); };
  std::sort(Read.begin(), Read.end(), [&](const TRow& X, const TRow& Y) { return Key(X) < Key(Y); });
  std::sort(Expected.begin(), Expected.end(), [&](const TRow& X, const TRow& Y) { return Key(X) < Key(Y); });
  EXPECT_EQ(Read, Expected);
  // The samples of the ordinary signal are untouched.
  for (int32_t R = 0; R < 3; ++R) {
    File->ReadDataRecord(R);
    for (int32_t K = 0; K < 4; ++K) EXPECT_EQ(File->RecordBuffer()[static_cast<size_t>(K)], B.DigitalSample(0, R, K));
  }
}

// A save in place writes every modified record or none: a record that cannot be written (its TALs do not fit, it was
// not read whole) keeps the others from being written too, and the save names it.
TEST(EDFplusFileAnnotations, SavingWritesEveryRecordOrNone) {
  TTempFolder Dir;
  // Two annotation signals: 40 and 10 bytes per record. Record 1's first signal holds a
  // TAL that cannot be read.
  tb::EdfBuilder B = SmallEdfPlus();
  B.Signal(1) = tb::EdfSignal::Annotations(20);
  B.AddSignal(tb::EdfSignal::Annotations(5));
  B.RawAnnotationBytes(1, 0, std::string("+1\x14\x14\0+1.5\x14ok\x14\0broken", 19));
  const std::string Path = Place(Dir, "save.edf", B);
  const std::string Original = ReadWholeFile(Path);
  auto File = OpenFile(Path, AnnotationsAtOpening);
  TEDFplusAnnotationList& L = File->Annotations();
  EXPECT_TRUE(L.GetBlock(1)->ParseFailed());
  ASSERT_EQ(Rows(L), (std::vector<TRow>{{1.5, 0, "ok", 0, 1}}));

  // Record 2 fits; record 0 fits on signal 0 but not on signal 1: nothing is written, and the save says which
  // record of which signal lacks room.
  ASSERT_GE(L.Add("later", 0, 0, 2.5), 0);
  ASSERT_GE(L.Add("fits", 0, 0, 0.5), 0);
  ASSERT_GE(L.Add("far too long for ten bytes", 1, 0, 0.5), 0);
  size_t Known = File->Errors().Count();
  EXPECT_FALSE(File->SaveAnnotations());
  EXPECT_TRUE(L.LastError() & (1u << TALErrNoRoom));
  EXPECT_EQ(ReadWholeFile(Path), Original);
  ASSERT_EQ(File->Errors().Count(), Known + 1);
  EXPECT_EQ(File->Errors().Message(Known).Text,
            "The annotations are not saved: those of data record 0 need 33 bytes in annotation signal 2, which holds "
            "10");
  for (int32_t R : {0, 2}) EXPECT_TRUE(L.GetBlock(R)->IsModified()) << R;

  // Record 1 was not read whole: it is never rewritten, and neither are the others with it.
  L.Items(L.IndexOfEqual(TEDFPlusAnnotation(nullptr, 1, "far too long for ten bytes", 0, 0.5, 0)))->SetText("ok");
  ASSERT_GE(L.Add("edit", 0, 0, 1.75), 0);
  Known = File->Errors().Count();
  EXPECT_FALSE(File->SaveAnnotations());
  EXPECT_EQ(ReadWholeFile(Path), Original);
  ASSERT_EQ(File->Errors().Count(), Known + 1);
  EXPECT_EQ(File->Errors().Message(Known).Text,
            "The annotations are not saved: those of data record 1 were not read whole (not a time-stamped annotation "
            "list)");

  // Without the edit of record 1 the others go, in one save.
  ASSERT_GE(L.Remove(L.Items(L.IndexOfEqual(TEDFPlusAnnotation(nullptr, 0, "edit", 0, 1.75, 0)))), 0);
  L.GetBlock(1)->SetModified(false);
  EXPECT_TRUE(File->SaveAnnotations());
  EXPECT_FALSE(L.GetBlock(0)->IsModified());
  EXPECT_FALSE(L.GetBlock(2)->IsModified());
  File.reset();
  auto Reread = OpenFile(Path, AnnotationsAtOpening, true);
  std::multiset<std::string> Texts;
  for (const TRow& R : Rows(Reread->Annotations())) Texts.insert(R.Text);
  EXPECT_EQ(Texts, (std::multiset<std::string>{"fits", "ok", "ok", "later"}));
}

TEST(EDFplusFileAnnotations, SavingAppendsARecordOfAnnotations) {
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdfPlus();
  B.Signal(1) = tb::EdfSignal::Annotations(20);
  const std::string Path = Place(Dir, "append.edf", B);
  {
    auto File = OpenFile(Path, AnnotationsAtOpening);
    ASSERT_TRUE(File->Annotations().SetBlockOnset(3, 3));
    ASSERT_EQ(File->Annotations().Add("late", 0, 0, 3.5), 0);
    EXPECT_EQ(File->Annotations().Items(0)->DataRecord(), 3);
    ASSERT_TRUE(File->SaveAnnotations());
    EXPECT_EQ(File->FileInfo().NumberOfRecords(), 4);
  }
  auto File = OpenFile(Path, AnnotationsAtOpening, true);
  ASSERT_TRUE(File->Valid());
  EXPECT_EQ(File->FileInfo().NumberOfRecords(), 4);
  EXPECT_EQ(Rows(File->Annotations()), (std::vector<TRow>{{3.5, 0, "late", 0, 3}}));
  File->ReadDataRecord(3);
  for (int32_t K = 0; K < 4; ++K) EXPECT_EQ(File->RecordBuffer()[static_cast<size_t>(K)], 0);
}

TEST(EDFplusFileAnnotations, PackingAnnotationsIntoRecords) {
  TTempFolder Dir;
  for (tb::EdfFormat Format : {tb::EdfFormat::EdfPlusC, tb::EdfFormat::EdfPlusD}) {
    const bool Continuous = Format == tb::EdfFormat::EdfPlusC;
    SCOPED_TRACE(Continuous ? "EDF+C" : "EDF+D");
    tb::EdfBuilder B;
    B.Format(Format).RecordDuration(0).Records(1).AddAnnotationSignal(40);  // 80 bytes per record
    const std::string Path = Place(Dir, "pack.edf", B);
    std::vector<TRow> Packed;
    {
      auto File = OpenFile(Path, AnnotationsAtOpening);
      ASSERT_TRUE(File->Valid());
      for (int I = 0; I < 12; ++I) ASSERT_GE(File->Annotations().Add("Sleep stage W", 0, 30, I * 30.0L), 0);
      PackAnnotationsIntoRecords(*File, 0, 80, 25);
      TEDFplusAnnotationList& L = File->Annotations();
      // Each record's annotation TALs stay within the 60-byte budget, and record r + 1
      // starts with the annotation that did not fit any more: at its onset in an EDF+D
      // file, where record 0 starts in an EDF+C file (records of duration 0 all start
      // there).
      ASSERT_GT(L.BlockCount(), 3);
      int32_t Previous = 0;
      for (const TRow& Row : Rows(L)) {
        EXPECT_GE(Row.Record, Previous);
        Previous = Row.Record;
      }
      for (int32_t R = 0; R < L.BlockCount(); ++R) {
        int64_t Sum = 0;
        for (const TRow& Row : Rows(L)) {
          if (Row.Record == R) Sum += static_cast<int64_t>(FormatTAL(Row.Onset, Row.Duration, Row.Text).size());
        }
        EXPECT_LT(Sum, 60) << R;
        for (const TRow& Row : Rows(L)) {
          if (R > 0 && Row.Record == R) {
            EXPECT_EQ(L.GetBlock(R)->RecordOnset(), Continuous ? 0 : Row.Onset) << R;
            break;
          }
        }
      }
      Packed = Rows(L);
      ASSERT_TRUE(File->SaveAnnotations());
    }
    auto File = OpenFile(Path, AnnotationsAtOpening, true);
    ASSERT_TRUE(File->Valid());
    EXPECT_EQ(File->FileInfo().GetContinuous(), Continuous);
    EXPECT_EQ(Rows(File->Annotations()), Packed);
    EXPECT_FALSE(File->AnnotationErrors().HasErrors);
  }

  // Only annotation-only files with records of duration 0 can be packed.
  auto Timed = OpenFile(Place(Dir, "timed.edf", SmallEdfPlus()), AnnotationsAtOpening);
  try {
    PackAnnotationsIntoRecords(*Timed, 0, 80, 25);
    ADD_FAILURE() << "no exception";
  } catch (const EProgram& Error) {
    EXPECT_STREQ(Error.what(), "Function not implemented (yet)");
  }
}

#ifdef QUORVEL_HAVE_EDFLIB
TEST(EDFplusFileAnnotations, SavedFilesStayValidForOtherReaders) {
  // Saving that appends records keeps the EDF+C time line (or makes the file EDF+D) and
  // leaves a recording field the file left unknown as it was: EDFlib reads the saved
  // file and sees what we see.
  TTempFolder Dir;
  struct TCase {
    const char* Name;
    std::function<void(tb::EdfBuilder&)> Make;
    std::function<void(TCustomEDFPlusFile&)> Edit;
    bool Continuous;  // as saved; EDFlib refuses EDF+D files
  };
  const std::vector<TCase> Cases = {
      {"annotation-only file packed into records",
       [](tb::EdfBuilder& B) {
         B = tb::EdfBuilder();
         B.Recording("Startdate X X X X").RecordDuration(0).Records(1).AddAnnotationSignal(40);
       },
       [](TCustomEDFPlusFile& File) {
         for (int I = 0; I < 12; ++I) ASSERT_GE(File.Annotations().Add("Sleep stage W", 0, 30, I * 30.0L), 0);
         PackAnnotationsIntoRecords(File, 0, 80, 25);
       },
       true},
      {"a record appended on the time line", [](tb::EdfBuilder& B) { B.Recording("Startdate X X X X"); },
       [](TCustomEDFPlusFile& File) {
         ASSERT_TRUE(File.Annotations().SetBlockOnset(3, 3));
         ASSERT_GE(File.Annotations().Add("late", 0, 0, 3.5), 0);
       },
       true},
      {"a record appended after a gap", [](tb::EdfBuilder& B) { B.Recording("Startdate X X X X"); },
       [](TCustomEDFPlusFile& File) {
         ASSERT_TRUE(File.Annotations().SetBlockOnset(3, 10));
         ASSERT_GE(File.Annotations().Add("late", 0, 0, 10.5), 0);
       },
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = SmallEdfPlus();
    B.Signal(1) = tb::EdfSignal::Annotations(20);
    C.Make(B);
    const std::string Path = Place(Dir, "saved.edf", B);
    {
      auto File = OpenFile(Path, AnnotationsAtOpening);
      C.Edit(*File);
      ASSERT_TRUE(File->SaveAnnotations());
    }
    const std::string Bytes = ReadWholeFile(Path);
    EXPECT_EQ(Bytes.substr(88, 80), std::string("Startdate X X X X").append(63, ' '));
    auto File = OpenFile(Path, AnnotationsAtOpening, true);
    ASSERT_TRUE(File->Valid());
    EXPECT_EQ(File->FileInfo().GetContinuous(), C.Continuous);
    EXPECT_FALSE(File->AnnotationErrors().HasErrors);

    edf_hdr_struct Header{};
    const int Opened = edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS);
    if (!C.Continuous) {
      EXPECT_EQ(Header.filetype, EDFLIB_FILE_IS_DISCONTINUOUS);
      continue;
    }
    ASSERT_EQ(Opened, 0) << "EDFlib: " << Header.filetype;
    std::vector<std::pair<long long, std::string>> Theirs;
    for (long long I = 0; I < Header.annotations_in_file; ++I) {
      edf_annotation_struct A{};
      ASSERT_EQ(edf_get_annotation(Header.handle, static_cast<int>(I), &A), 0);
      Theirs.emplace_back(A.onset, A.annotation);
    }
    edfclose_file(Header.handle);
    std::vector<std::pair<long long, std::string>> Ours;
    for (const TRow& Row : Rows(File->Annotations())) {
      Ours.emplace_back(::llroundl(Row.Onset * EDFLIB_TIME_DIMENSION), Row.Text);
    }
    EXPECT_EQ(Theirs, Ours);
  }
}
#endif

TEST(EDFplusFileAnnotations, NewFileKeepsItsAnnotations) {
  TTempFolder Dir;
  const std::string Path = Dir.File("new.edf");
  TOutputFile Output(Path);
  {
    TEDFplusFile File;
    File.UseOutputFile(Output);
    File.CreateNew(1, false);
    File.FileInfo().SetStartDateTime(EncodeDate(2023, 1, 2) + EncodeTime(3, 4, 5, 0));
    File.FileInfo().SetRecordDuration(30);
    TCustomEDFSignalInfo& S = File.SignalInfo(0);
    S.SetLabel("EEG C3");
    S.SetPhysicalMinimum(-100);
    S.SetPhysicalMaximum(100);
    S.SetDigitalMinimum(-100);
    S.SetDigitalMaximum(100);
    S.SetSamplesPerRecord(3);
    File.Flush();
    ASSERT_TRUE(File.Valid());
    for (int32_t R = 0; R < 3; ++R) File.WriteDataRecord(R);
    ASSERT_GE(File.Annotations().Add("x", 0, 0, 31), 0);
  }
  std::string Error;
  ASSERT_TRUE(Output.Commit(Error)) << Error;
  auto File = OpenFile(Path, AnnotationsAtOpening, true);
  ASSERT_TRUE(File->Valid());
  EXPECT_EQ(Rows(File->Annotations()), (std::vector<TRow>{{31, 0, "x", 0, 1}}));
}

}  // namespace
}  // namespace quorvel
