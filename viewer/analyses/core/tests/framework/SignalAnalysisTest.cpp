// The analysis framework: record durations of output files, an output file written block by block and read
// back by EDFlib, the files a failed run leaves, the annotation texts of events and the refusal of a period
// that crosses a gap.
#include "viewer/analyses/core/framework/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "AnalysisTestSupport.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

using testsupport::ReadWholeFile;
using testsupport::TEmgScenario;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

TEST(AnalysisOutputRecordDuration, FromRatesAndAnnotationSamples) {
  struct TCase {
    std::vector<double> Rates;
    int32_t AnnotationSamples;
    int32_t Expected;
  };
  const TCase Cases[] = {
      {{1}, 0, 930},        // 61440 / (2 x 33)
      {{1}, 32, 930},       // the annotation signal has at least 32 samples either way
      {{256}, 32, 106},     // 61440 / (2 x 288)
      {{0.5}, 0, 464},      // d = 2: 465 would hold 232.5 samples; lowered to a multiple of 2
      {{0.4}, 0, 180},      // d = 5
      {{1, 0.5}, 32, 228},  // d = 2, S = 2 + 1 + 64: 229 lowered to 228
      {{30704}, 0, -1},     // 2 x (30704 + 32) > 61440
      {{30688}, 0, 1},      // exactly 61440 bytes
      {{std::nan("")}, 0, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Rates[0] << " Hz, A = " << C.AnnotationSamples);
    EXPECT_EQ(AnalysisOutputRecordDuration(C.Rates, C.AnnotationSamples), C.Expected);
  }
}

// Copies its signal into an output of the same rate, scaled by Gain, so that the file's values are known.
class TCopySignal : public TEDFAnalysisSamplesInOutSignal {
 public:
  using TEDFAnalysisSamplesInOutSignal::TEDFAnalysisSamplesInOutSignal;
  bool ProcessBlock() override {
    const TEDFSamplesCombiSignal& S = CombiArray().SamplesSignal(MainCombiSignal());
    for (int64_t K = 0; K < S.SampleCount(); ++K) {
      Written.push_back(S.Samples()[static_cast<size_t>(K)]);
      OutputSignals()[0]->PushPhysical(Written.back());
    }
    FSampleCounter += S.SampleCount();
    return true;
  }
  std::vector<double> Written;
};

class TCopyAnalysis : public TCustomEDFSignalAnalysis {
 public:
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& Filter) override {
    return AddInputSignal(InputSignalClass<TCopySignal>(), Expression, Label, Filter);
  }
  // The output is made with the first block; the file needs it before the run.
  bool Initialise() override {
    auto& Input = static_cast<TCopySignal&>(this->Input(0));
    Input.AddOutputSignal("Copy \x01\xe9 of a long label", -32767, "", "", "HP:none", 100, -100, "uV", 32767, Rate);
    return TCustomEDFSignalAnalysis::Initialise();
  }
  void AddTestEvent(const TEDFSignalAnalysisDetectedEvent& Event) {
    Events().push_back(std::make_unique<TEDFSignalAnalysisDetectedEvent>(Event));
  }
  double Rate = 8;
};

struct TOutputFixture : ::testing::Test {
  TTempFolder Dir;
  std::string Recording = Dir / "in.edf";
  std::string Target = Dir / "out.edf";
  void SetUp() override {
    TEmgScenario S;
    S.Seconds = 100;
    S.Rate = 8;
    S.Labels = {"EMG RAT"};
    S.Bursts = {{0, 10, 20, 60}};
    testsupport::WriteEmgScenario(S, Recording);
  }
  // The files of the folder besides the recording.
  std::vector<std::string> Others() const {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir.Path()))
      if (E.path().filename() != "in.edf") Names.push_back(E.path().filename().string());
    return Names;
  }
};

TEST_F(TOutputFixture, OutputFileHoldsTheSamplesPaddedWithPhysicalZero) {
  auto List = testsupport::OpenList(Recording);
  TCopyAnalysis A;
  A.SetFilesList(List.get());
  A.AddFileSignal(0, 0);
  A.SetOutputFileInfo(
      std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Target, "X X X Name\t", "Startdate X X X \xff"));
  ASSERT_TRUE(A.Run()) << A.Errors.GetText();
  EXPECT_EQ(Others(), std::vector<std::string>{"out.edf"});
  EXPECT_EQ(testsupport::CheckerFindings(Target), std::vector<std::string>{});
  const auto& Written = static_cast<TCopySignal&>(A.Input(0)).Written;
  ASSERT_EQ(Written.size(), 800u);
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  ASSERT_EQ(edfopen_file_readonly(Target.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS), 0) << Header.filetype;
  const int Handle = Header.handle;
  EXPECT_EQ(Header.edfsignals, 1);
  EXPECT_EQ(Header.datarecord_duration, 768LL * EDFLIB_TIME_DIMENSION);  // 61440 / (2 x (8 + 32))
  EXPECT_EQ(Header.datarecords_in_file, 1);
  EXPECT_STREQ(Header.signalparam[0].label, "Copy __ of a lon");
  EXPECT_STREQ(Header.patient_name, "Name ");  // EDFlib shows "_" as a blank
  // One record of 768 s x 8 Hz: the 800 samples written, then physical zero.
  std::vector<double> Read(6144);
  ASSERT_EQ(edfread_physical_samples(Handle, 0, 6144, Read.data()), 6144);
  edfclose_file(Handle);
  const double Step = 200.0 / 65534;
  for (size_t K = 0; K < Read.size(); ++K) ASSERT_NEAR(Read[K], K < Written.size() ? Written[K] : 0, Step) << K;
  EXPECT_NEAR(Read.back(), 0, Step / 2);
#endif
}

TEST_F(TOutputFixture, FailedRunsLeaveNoFileAndAnEarlierFileUntouched) {
  struct TCase {
    const char* Name;
    double Rate;
    bool GiveInfo;
    bool AbortAtStart;
    const char* Message;
  };
  const TCase Cases[] = {
      {"record too large", 40000, true, false, "Unable to initialise output file"},
      {"no file info", 8, false, false, "No output file info"},
      {"aborted", 8, true, true, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteWholeFile(Target, "earlier");
    auto List = testsupport::OpenList(Recording);
    TCopyAnalysis A;
    A.Rate = C.Rate;
    A.SetFilesList(List.get());
    A.AddFileSignal(0, 0);
    if (C.GiveInfo) A.SetOutputFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Target, "X", "X"));
    if (C.AbortAtStart)
      A.OnProgress = [](TCustomEDFSignalAnalysis& S, int32_t, const std::string&, double) { S.Abort = true; };
    EXPECT_FALSE(A.Run());
    EXPECT_EQ(A.Errors.GetText(), std::string(C.Message) + (*C.Message != 0 ? "\r\n" : ""));
    EXPECT_EQ(ReadWholeFile(Target), "earlier");
    EXPECT_EQ(Others(), std::vector<std::string>{"out.edf"});
  }
}

// The output file is never an open recording (the one read, another one open beside it, a symbolic or a hard link
// to one): the run writes nothing and every recording keeps its bytes.
TEST_F(TOutputFixture, AnOutputNeverReplacesAnOpenRecording) {
  const std::string Second = Dir / "second.edf";
  std::filesystem::copy_file(Recording, Second);
  std::filesystem::create_symlink(Recording, Dir / "link.edf");
  std::filesystem::create_hard_link(Second, Dir / "hard.edf");
  const std::string Before = ReadWholeFile(Recording);
  for (const std::string& Output : {Recording, Second, Dir / "link.edf", Dir / "hard.edf"}) {
    SCOPED_TRACE(Output);
    auto List = testsupport::OpenList(Recording);
    ASSERT_GE(List->Add(Second, false, true, false), 0);
    TCopyAnalysis A;
    A.SetFilesList(List.get());
    A.AddFileSignal(0, 0);
    A.SetOutputFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Output, "X", "X"));
    EXPECT_FALSE(A.Run());
    EXPECT_EQ(A.Errors.GetText(), "The results cannot be saved as " + Output + ": that file is open in Quorvel\r\n");
    List->Clear();
    EXPECT_EQ(ReadWholeFile(Recording), Before);
    EXPECT_EQ(ReadWholeFile(Second), Before);
    EXPECT_EQ(Others().size(), 3u) << "no file was left beside them";
  }
}

TEST(SignalAnalysisEvents, AnnotationTextsAndTags) {
  TTempFolder Dir;
  TEmgScenario S;
  S.Seconds = 20;
  testsupport::WriteEmgScenario(S, Dir / "a.edf");
  auto List = testsupport::OpenList(Dir / "a.edf");
  TCopyAnalysis A;
  A.SetFilesList(List.get());
  A.AddSignal("0:(1)", "", "");
  EXPECT_EQ(A.Input(0).Label(), "EMG LAT");
  A.AddTestEvent({0, 1.5L, 2, 3000});
  A.AddTestEvent({-1, "Free text", 4, 0});
  A.AddTestEvent({7, 6, 1, 3000});  // no such input: no tag
  const auto Rows = AnnotationsOfEvents(A, 10);
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[0].Text, "Limb movement@@EMG LAT");
  EXPECT_EQ(static_cast<double>(Rows[0].Onset), 11.5);
  EXPECT_EQ(Rows[1].Text, "Free text");
  EXPECT_EQ(Rows[2].Text, "Limb movement");
}

TEST(SignalAnalysisPeriod, AGapInThePeriodIsRefused) {
  TTempFolder Dir;
  TEmgScenario S;
  S.RecordOnsets = {0, 1, 2, 10, 11, 12};
  testsupport::WriteEmgScenario(S, Dir / "d.edf");
  auto List = testsupport::OpenList(Dir / "d.edf");
  TCopyAnalysis A;
  A.SetFilesList(List.get());
  A.AddFileSignal(0, 0);
  A.SetOutputFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Dir / "o.edf", "X", "X"));
  EXPECT_FALSE(A.Run());
  EXPECT_EQ(A.Errors.GetText(), std::string(AnalysisNotContinuousText) + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(Dir / "o.edf"));
  // Within one stretch of data it runs.
  TCopyAnalysis B;
  B.SetFilesList(List.get());
  B.AddFileSignal(0, 0);
  B.SetOutputFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Dir / "o.edf", "X", "X"));
  const IHPDateTime Start = List->Files(0)->FileInfo().GetStartTime();
  B.SetStartDateTime(THPDateTime::CreateOffset(Start, 10));
  B.SetEndDateTime(THPDateTime::CreateOffset(Start, 13));
  EXPECT_TRUE(B.Run()) << B.Errors.GetText();
}

TEST(SignalAnalysisImport, AFailedImportLeavesTheListAsItWas) {
  TTempFolder Dir;
  TEmgScenario S;
  S.Seconds = 20;
  testsupport::WriteEmgScenario(S, Dir / "a.edf");
  auto List = testsupport::OpenList(Dir / "a.edf", true);
  TEDFplusAnnotationList& Annotations = static_cast<TCustomEDFPlusFile*>(List->Files(0))->Annotations();
  Annotations.Add("Limb movement", 0, 1, 2);
  Annotations.Add("Lights off", 0, 0, 3);
  const auto Texts = [&] {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Annotations.Count(); ++I) T.push_back(Annotations.Items(I)->Text());
    return T;
  };
  const auto Before = Texts();
  const auto RemoveLM = [](TCustomEDFplusAnnotationList& L) {
    for (int32_t I = L.Count() - 1; I >= 0; --I)
      if (L.Items(I)->Text() == "Limb movement") L.Delete(I);
    return true;
  };
  // The list refuses the second annotation (a TAL separator in its text), so nothing changes.
  EXPECT_THROW(ImportAnnotations(Annotations, RemoveLM, {{"Limb movement", 1, 5}, {"Limb\x14movement", 1, 6}}),
               ESignalAnalysis);
  EXPECT_EQ(Texts(), Before);
  EXPECT_TRUE(ImportAnnotations(Annotations, RemoveLM, {{"Limb movement", 1, 5}}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Lights off", "Limb movement"}));
}

}  // namespace
}  // namespace quorvel
