// The consensus hypnogram export over recordings the tests write: two scorers' stage
// annotations, a sampled hypnogram, the EDF and EDF+ outputs read back by our reader and
// by EDFlib (where installed), and the failures that stop the export.
#include "viewer/display/export/ConsensusHypnogramExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/FileStream.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/SignalRows.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/recording/CheckerFindings.h"

namespace quorvel::test {
namespace {

// A scorer's recording: 4 records of 30 s with a position signal and the stages given
// as (onset, text) of 30 s each (Duration overrides the length of every stage).
tb::EdfBuilder ScorerNight(const std::vector<std::pair<double, const char*>>& Stages, double Duration = 30) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4, 30);
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (const auto& [Onset, Text] : Stages) B.Annotate(Onset, Text, Duration);
  return B;
}

// A plain EDF night whose only signal is a sampled hypnogram: PerRecord stage values per
// record of Duration seconds.
tb::EdfBuilder SampledNight(std::vector<int16_t> Values, int PerRecord, double Duration, int64_t Records) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::Edf, Records, Duration);
  B.AddSignal(tb::EdfSignal("Hypnogram")
                  .Physical(0, 9)
                  .Digital(0, 9)
                  .SamplesPerRecord(PerRecord)
                  .DigitalValues(std::move(Values)));
  return B;
}

std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Prepare(TExportTimeWindowToConsensusHypnogram& E, const TDynLinkArray& Sources, const std::string& Name,
             bool Plus) {
  E.Sources = Sources;
  E.FileName = Name;
  E.AsEDFplus = Plus;
  E.OverwriteAllowed = true;
  E.PatientText = "X F 01-JAN-1970 Test";
  E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
  E.SetStartTime(ExportNight(0));
  E.SetEndTime(ExportNight(120));
}

std::vector<std::pair<std::string, std::pair<double, double>>> AnnotationsOf(const std::string& Name) {
  TEDFplusFile Read;
  Read.SetFileName(Name);
  Read.SetReadOnly(true);
  Read.Open();
  EXPECT_TRUE(Read.Valid());
  std::vector<std::pair<std::string, std::pair<double, double>>> Result;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) {
    const TEDFPlusAnnotation* A = Read.Annotations().Items(I);
    Result.push_back({A->Text(), {static_cast<double>(A->Onset()), static_cast<double>(A->Duration())}});
  }
  Read.Close();
  return Result;
}

TEST(ConsensusHypnogramExport, TwoScorersGiveTheirAgreementAsEDFplusAndEDF) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 3"}, {90, "Sleep stage R"}}),
              "a.edf");
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 2"}, {90, "Sleep stage R"}}),
              "b.edf");
  TEDFSourceDataToScreenSignalLink* A = Screen.Add("0:(+1)");
  TEDFSourceDataToScreenSignalLink* B = Screen.Add("1:(+1)");

  TExportTimeWindowToConsensusHypnogram Plus;
  const std::string PlusName = Screen.Folder / "consensus.edf";
  Prepare(Plus, {A, B}, PlusName, true);
  ASSERT_TRUE(Plus.Execute()) << Plus.Messages;
  ASSERT_EQ(Plus.Hypnograms.size(), 2u);
  EXPECT_EQ(Plus.Consensus.EpochLength, 30);
  const std::vector<std::pair<std::string, std::pair<double, double>>> Expected = {{"Sleep stage W", {0, 30}},
                                                                                   {"Sleep stage 2", {30, 30}},
                                                                                   {"Sleep stage ?", {60, 30}},
                                                                                   {"Sleep stage R", {90, 30}}};
  EXPECT_EQ(AnnotationsOf(PlusName), Expected);

  TExportTimeWindowToConsensusHypnogram Plain;
  const std::string PlainName = Screen.Folder / "consensus.rec";
  Prepare(Plain, {A, B}, PlainName, false);
  ASSERT_TRUE(Plain.Execute()) << Plain.Messages;
  for (const auto& Entry : std::filesystem::directory_iterator(Screen.Folder.Path()))
    EXPECT_EQ(Entry.path().string().find(".partial"), std::string::npos) << Entry.path();

  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  const TEdfLibFile GotPlus = ReadWithEdfLib(PlusName);
  ASSERT_TRUE(GotPlus.Opened);
  ASSERT_EQ(GotPlus.Annotations.size(), 4u);
  EXPECT_EQ(GotPlus.Annotations[2].Text, "Sleep stage ?");
  EXPECT_DOUBLE_EQ(GotPlus.Annotations[2].Onset, 60);
  const TEdfLibFile GotPlain = ReadWithEdfLib(PlainName);
  ASSERT_TRUE(GotPlain.Opened);
  ASSERT_EQ(GotPlain.Signals.size(), 1u);
  EXPECT_EQ(GotPlain.Signals[0].Label, "Hypnogram");
  EXPECT_EQ(GotPlain.Signals[0].Values, (std::vector<double>{0, 2, 9, 5}));
  EXPECT_DOUBLE_EQ(GotPlain.RecordDuration, 120);
}

// The consensus reads its new content back before it takes the name: one that a disk spoilt on its way (a stage's
// onset) is said and never replaces an earlier consensus of that name, which stays byte for byte, with nothing
// left beside it.
TEST(ConsensusHypnogramExport, AConsensusThatDoesNotReadBackLeavesTheEarlierFileAsItWas) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 3"}, {90, "Sleep stage R"}}),
              "a.edf");
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 2"}, {90, "Sleep stage R"}}),
              "b.edf");
  const TDynLinkArray Sources{Screen.Add("0:(+1)"), Screen.Add("1:(+1)")};
  const std::string Name = Screen.Folder / "consensus.edf";
  {
    TExportTimeWindowToConsensusHypnogram Earlier;
    Prepare(Earlier, Sources, Name, true);
    Earlier.RecordingText = "Startdate 01-JAN-2024 X X The_earlier_one";
    ASSERT_TRUE(Earlier.Execute()) << Earlier.Messages;
  }
  const std::string Old = FileBytes(Name);
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write || Call.Count <= 0) return PerformDiskCall(Call);
    std::string Written(static_cast<const char*>(Call.Buffer), static_cast<size_t>(Call.Count));
    if (const size_t At = Written.find("Sleep stage 2"); At != std::string::npos) {
      Written[Written.rfind('+', At)] = 'x';
      TDiskCall Changed = Call;
      Changed.Buffer = Written.data();
      return PerformDiskCall(Changed);
    }
    return PerformDiskCall(Call);
  });
  TExportTimeWindowToConsensusHypnogram E;
  Prepare(E, Sources, Name, true);
  const bool Done = E.Execute();
  SetDiskHook(nullptr);
  EXPECT_FALSE(Done);
  EXPECT_EQ(E.Messages.rfind("The exported file " + Name + " does not read back: ", 0), 0u) << E.Messages;
  EXPECT_EQ(FileBytes(Name), Old);
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Screen.Folder.Path()))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"a.edf", "b.edf", "consensus.edf"}));
}

TEST(ConsensusHypnogramExport, SampledHypnogramAgainstAnnotationScorer) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 3"}, {90, "Sleep stage R"}}),
              "a.edf");
  Screen.Open(SampledNight({0, 2, 2, 5}, 1, 30, 4), "b.rec");
  TEDFSourceDataToScreenSignalLink* A = Screen.Add("0:(+1)");
  TEDFSourceDataToScreenSignalLink* B = Screen.Add("1:(+0)");
  TExportTimeWindowToConsensusHypnogram E;
  Prepare(E, {A, B}, "", false);
  ASSERT_TRUE(E.Execute()) << E.Messages;
  ASSERT_EQ(E.Hypnograms.size(), 2u);
  EXPECT_EQ(std::string(E.Hypnograms[1]->Stages.begin(), E.Hypnograms[1]->Stages.end()), "W22R");
  EXPECT_EQ(std::string(E.Consensus.Stages.begin(), E.Consensus.Stages.end()), "W2*R");
}

TEST(ConsensusHypnogramExport, FailuresNameTheirCause) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}}, 29.5), "a.edf");
  Screen.Open(SampledNight({0, 1, 2, 0, 1, 2}, 3, 100, 2), "b.rec");
  TEDFSourceDataToScreenSignalLink* Fractional = Screen.Add("0:(+1)");
  TEDFSourceDataToScreenSignalLink* Sampled = Screen.Add("1:(+0)");
  const std::string Name = Screen.Folder / "out.edf";
  {
    TExportTimeWindowToConsensusHypnogram E;
    Prepare(E, {Fractional}, Name, true);
    EXPECT_FALSE(E.Execute());
    EXPECT_NE(E.Messages.find("Unable to get hypnogram from annotation signal"), std::string::npos) << E.Messages;
  }
  {
    TExportTimeWindowToConsensusHypnogram E;
    Prepare(E, {Sampled}, Name, true);
    EXPECT_FALSE(E.Execute());
    EXPECT_NE(E.Messages.find("Epoch duration is not an integer value: " + Screen.Folder / "b.rec" +
                              " holds 3 samples in each record of 100 s"),
              std::string::npos)
        << E.Messages;
    EXPECT_NE(E.Messages.find("Unable to get hypnogram(s) from Marvek type hypnogram"), std::string::npos);
  }
  {
    TExportTimeWindowToConsensusHypnogram E;
    Prepare(E, {Sampled}, Name, true);
    E.Sources.clear();
    EXPECT_FALSE(E.Execute());
    EXPECT_EQ(E.Messages, "No signals selected to export");
  }
  {
    TExportTimeWindowToConsensusHypnogram E;
    Prepare(E, {Sampled}, Name, true);
    E.RecordingText = " ";
    E.PatientText.clear();
    EXPECT_FALSE(E.Execute());
    EXPECT_EQ(E.Messages, "No recording info\n\rNo patient info\n\r");
  }
  EXPECT_FALSE(std::filesystem::exists(Name));
}

// A window as scoring leaves it: the night's own hypnogram, a position row that also shows
// the bars of events marked over it in a scorer's file, that scorer's event row and
// hypnogram, and a sampled hypnogram. Only the hypnograms are taken; the other rows are
// named as left out, are not read, and change nothing of what the hypnograms yield, also
// when the last page read left the sampled hypnogram's combination disabled.
TEST(ConsensusHypnogramExport, OnlyTheHypnogramsOfTheWindowAreTakenAndRead) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 3"}, {90, "Sleep stage R"}}),
              "night.edf");
  tb::EdfBuilder Scorer = ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}, {60, "Sleep stage 2"}});
  Scorer.Annotate(40, "Limb movement", 2).Annotate(70, "Hypopnea@@Pos", 12);
  Screen.Open(Scorer, "night_jd.edf");
  Screen.Open(SampledNight({0, 2, 2, 5}, 1, 30, 4), "night.rec");
  TEDFSourceDataToScreenSignalLink* Own = Screen.Add("0:(+1)");
  Own->GetCombiSignal()->SetFilterText("Sleep stage");
  Own->GetCalibration()->SetLabel("Hypnogram");
  TEDFSourceDataToScreenSignalLink* Position = Screen.Add("0:(+0)");
  Position->GetCalibration()->SetLabel("Position");
  TEDFSourceDataToScreenSignalLink* Bars = Screen.C->AddSignal(0, "1:(+1)", 1, 0);
  ASSERT_NE(Bars, nullptr);
  Bars->GetCombiSignal()->SetFilterText("((?i)@@Pos$)");
  TEDFSourceDataToScreenSignalLink* Events = Screen.Add("1:(+1)");
  Events->GetCombiSignal()->SetFilterText(TEDFplusLMAnnotations::Class().RegExpr());
  Events->GetCalibration()->SetLabel("LMs");
  TEDFSourceDataToScreenSignalLink* Jd = Screen.Add("1:(+1)");
  Jd->GetCombiSignal()->SetFilterText(TEDFplusAllSleepAnnotations::Class().RegExpr());
  TEDFSourceDataToScreenSignalLink* Sampled = Screen.Add("2:(+0)");
  Sampled->Row()->SetShowAsHypnogram(true);
  Sampled->GetCalibration()->SetLabel("Imported");

  for (const bool LastPageReadSampled : {true, false}) {
    SCOPED_TRACE(LastPageReadSampled);
    // What the loader leaves: annotation combinations enabled, sampled ones only when read.
    for (TEDFSourceDataToScreenSignalLink* S : {Position, Sampled})
      S->GetCombiSignal()->SetEnabled(LastPageReadSampled);
    TExportTimeWindowToConsensusHypnogram E;
    E.SetHypnogramSources(Screen.C->GetCalibrationLinks(0));
    EXPECT_EQ(E.Sources, (TDynLinkArray{Own, Jd, Sampled}));
    EXPECT_EQ(E.LeftOutText,
              "Rows left out, as they show no sleep stages: Position (night.edf, night_jd.edf); LMs (night_jd.edf).");
    EXPECT_EQ(E.TookPartText,
              "Rows that took part: Hypnogram (night.edf); Annotations (night_jd.edf); Imported (night.rec).");
    Prepare(E, E.Sources, "", true);
    ASSERT_TRUE(E.Execute()) << E.Messages;
    ASSERT_EQ(E.Hypnograms.size(), 3u);
    EXPECT_EQ(std::string(E.Hypnograms[0]->Stages.begin(), E.Hypnograms[0]->Stages.end()), "W23R");
    EXPECT_EQ(std::string(E.Hypnograms[1]->Stages.begin(), E.Hypnograms[1]->Stages.end()), "W22");
    EXPECT_EQ(std::string(E.Hypnograms[2]->Stages.begin(), E.Hypnograms[2]->Stages.end()), "W22R");
    EXPECT_EQ(std::string(E.Consensus.Stages.begin(), E.Consensus.Stages.end()), "W2*");
    // The screen's combinations are as the export found them.
    EXPECT_EQ(Position->GetCombiSignal()->Enabled(), LastPageReadSampled);
    EXPECT_EQ(Sampled->GetCombiSignal()->Enabled(), LastPageReadSampled);
  }
}

// A row whose filter lets sleep stages through, but none of those its file holds in the
// period, is not reported as a file without stages.
TEST(ConsensusHypnogramExport, AFilterThatKeepsTheFilesStagesOutIsNamed) {
  TExportScreen Screen;
  Screen.Open(ScorerNight({{0, "Sleep stage W"}, {30, "Sleep stage 2"}}), "a.edf");
  TEDFSourceDataToScreenSignalLink* Rem = Screen.Add("0:(+1)");
  Rem->GetCombiSignal()->SetFilterText("Sleep stage R");
  Rem->GetCalibration()->SetLabel("REM only");
  TExportTimeWindowToConsensusHypnogram E;
  E.SetHypnogramSources(Screen.C->GetCalibrationLinks(0));
  ASSERT_EQ(E.Sources, TDynLinkArray{Rem});
  Prepare(E, E.Sources, "", true);
  EXPECT_FALSE(E.Execute());
  EXPECT_EQ(E.Messages, "Unable to get hypnogram from annotation signal: " + Screen.Folder / "a.edf" +
                            " holds 2 sleep stages in the exported period 01-JAN-2024 22.00.00 till 01-JAN-2024 "
                            "22.02.00, but the filter of the row REM only lets none of them through.\n\r");
}

// The stage of every 30-s epoch of the sleep-stage annotations of a file, as our reader
// gives them (the last character of the text; '?' where none lies).
std::string EpochsOf(const std::vector<std::pair<std::string, std::pair<double, double>>>& Annotations, size_t Count) {
  std::string Epochs(Count, '?');
  for (const auto& [Text, Time] : Annotations) {
    if (Text.rfind("Sleep stage ", 0) != 0) continue;
    for (auto E = static_cast<size_t>(Time.first / 30);
         E < static_cast<size_t>((Time.first + Time.second) / 30) && E < Count; ++E)
      Epochs[E] = Text.back();
  }
  return Epochs;
}

TEST(ConsensusHypnogramExport, RealHypnogramAgainstItselfAndAChangedCopy) {
  const std::string Night = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001EC-Hypnogram.edf";
  if (!std::filesystem::exists(Night)) GTEST_SKIP() << "the shared test recordings are not present";
  TExportScreen Screen;
  std::filesystem::copy_file(Night, Screen.Folder / "a.edf");
  std::filesystem::copy_file(Night, Screen.Folder / "a2.edf");
  // Two copies of the night; the second has its first stage 2 scored as stage 3 (same length, so the TALs stay valid).
  std::string Bytes = FileBytes(Night);
  const size_t At = Bytes.find("Sleep stage 2");
  ASSERT_NE(At, std::string::npos);
  Bytes[At + 12] = '3';
  {
    std::ofstream Out(Screen.Folder / "b.edf", std::ios::binary);
    Out << Bytes;
  }
  const auto Original = AnnotationsOf(Night);
  ASSERT_EQ(Original.size(), 154u);
  const size_t Epochs = 86400 / 30;
  const std::string Truth = EpochsOf(Original, Epochs);
  std::string Changed = EpochsOf(AnnotationsOf(Screen.Folder / "b.edf"), Epochs);
  for (size_t E = 0; E < Epochs; ++E)
    if (Changed[E] != Truth[E]) Changed[E] = '?';
  ASSERT_NE(Changed, Truth);

  for (const bool WithChange : {false, true}) {
    SCOPED_TRACE(WithChange);
    TExportScreen S;
    S.Files.Add(Screen.Folder / "a.edf", false, true, false);
    S.Files.Add(Screen.Folder / (WithChange ? "b.edf" : "a2.edf"), false, true, false);
    S.C->NewTimeWindow(true);
    TExportTimeWindowToConsensusHypnogram E;
    const std::string Name = S.Folder / "consensus.edf";
    Prepare(E, {S.Add("0:(+0)"), S.Add("1:(+0)")}, Name, true);
    const IHPDateTime Start = S.Files.GetStartTime();
    E.SetStartTime(Start);
    E.SetEndTime(THPDateTime::CreateOffset(Start, 86400));
    ASSERT_TRUE(E.Execute()) << E.Messages;
    EXPECT_EQ(E.Consensus.Length, static_cast<int64_t>(Epochs));
    EXPECT_EQ(EpochsOf(AnnotationsOf(Name), Epochs), WithChange ? Changed : Truth);
  }
}

// A scorer's night of Epochs.size() 30-s epochs from 22:00 as another program writes it with
// EDFlib: an annotation-only EDF+ file, one annotation per run of equal stages, each in a
// data record of 1 s of its own; Extra (onset, text) annotations of no duration follow.
void WriteEdfLibScorer(const std::string& Path, const std::string& Epochs,
                       const std::vector<std::pair<double, std::string>>& Extra = {}) {
#ifdef QUORVEL_HAVE_EDFLIB
  const int Handle = edfopen_file_writeonly(Path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 0);
  ASSERT_GE(Handle, 0);
  ASSERT_EQ(edf_set_startdatetime(Handle, 2024, 1, 1, 22, 0, 0), 0);
  for (size_t E = 0; E < Epochs.size();) {
    size_t Next = E + 1;
    while (Next < Epochs.size() && Epochs[Next] == Epochs[E]) ++Next;
    const std::string Text = std::string("Sleep stage ") + Epochs[E];
    ASSERT_EQ(edfwrite_annotation_utf8(Handle, static_cast<long long>(E) * 300000,
                                       static_cast<long long>(Next - E) * 300000, Text.c_str()),
              0);
    E = Next;
  }
  for (const auto& [Onset, Text] : Extra)
    ASSERT_EQ(edfwrite_annotation_utf8(Handle, static_cast<long long>(Onset * 10000), -1, Text.c_str()), 0);
  ASSERT_EQ(edfclose_file(Handle), 0);
#else
  (void)Path, (void)Epochs, (void)Extra;
#endif
}

// The stage of every epoch of the sleep-stage annotations EDFlib reads from a file.
std::string EdfLibEpochs(const TEdfLibFile& F, size_t Count) {
  std::string Epochs(Count, '-');
  for (const TEdfLibFile::TAnnotation& A : F.Annotations) {
    if (A.Text.rfind("Sleep stage ", 0) != 0) continue;
    for (auto E = static_cast<size_t>(std::lround(A.Onset / 30));
         E < static_cast<size_t>(std::lround((A.Onset + A.Duration) / 30)) && E < Count; ++E)
      Epochs[E] = A.Text.back();
  }
  return Epochs;
}

// Two scorers' nights written by EDFlib (1-s records, one annotation each): the period of each
// file is that of its annotations, so the consensus covers all 960 epochs over the whole
// recording and over a window that takes it in, and equals the epochs' agreement computed here.
TEST(ConsensusHypnogramExport, ScorersWrittenByEDFlibGiveTheConsensusOfTheirWholeNight) {
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  constexpr size_t Epochs = 960;
  std::string A(Epochs, 'W');
  uint32_t Seed = 12345;
  const char Stages[] = "W123R";
  for (size_t E = 0; E < Epochs;) {
    Seed = Seed * 1103515245u + 12345u;
    const size_t Run = 1 + (Seed >> 16) % 12;
    const char Stage = Stages[(Seed >> 8) % 5];
    for (size_t K = 0; K < Run && E < Epochs; ++K) A[E++] = Stage;
  }
  std::string B = A;
  for (size_t E = 7; E < Epochs; E += 37) B[E] = B[E] == '2' ? '3' : '2';
  std::string Agreement(Epochs, '?');
  for (size_t E = 0; E < Epochs; ++E)
    if (A[E] == B[E]) Agreement[E] = A[E];

  TExportScreen Screen;
  WriteEdfLibScorer(Screen.Folder / "night_ab.edf", A);
  WriteEdfLibScorer(Screen.Folder / "night_cd.edf", B);
  ASSERT_GE(Screen.Files.Add(Screen.Folder / "night_ab.edf", false, true, false), 0);
  ASSERT_GE(Screen.Files.Add(Screen.Folder / "night_cd.edf", false, true, false), 0);
  Screen.C->NewTimeWindow(true);
  // Each annotation in a record of its own: far fewer records than seconds of scoring.
  ASSERT_LT(ReadWithEdfLib(Screen.Folder / "night_ab.edf").Records, 960);
  const TDynLinkArray Sources{Screen.Add("0:(+0)"), Screen.Add("1:(+0)")};

  struct TCase {
    const char* Name;
    IHPDateTime Start, End;  // none: the whole recording
    bool Plus;
  };
  const std::vector<TCase> Cases = {
      {"whole recording, EDF+", nullptr, nullptr, true},
      {"a window beyond the night, EDF", ExportNight(-600), ExportNight(30000), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportTimeWindowToConsensusHypnogram E;
    const std::string Name = Screen.Folder / (C.Plus ? "consensus.edf" : "consensus.rec");
    Prepare(E, Sources, Name, C.Plus);
    IHPDateTime Start = C.Start ? CopyHPDateTime(C.Start) : nullptr;
    IHPDateTime End = C.End ? CopyHPDateTime(C.End) : nullptr;
    ASSERT_TRUE(E.GetCommonRange(Start, End));
    EXPECT_DOUBLE_EQ(static_cast<double>(Start->SecondsSince(ExportNight(0))), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(End->SecondsSince(ExportNight(0))), 28800);
    E.SetStartTime(Start);
    E.SetEndTime(End);
    ASSERT_TRUE(E.Execute()) << E.Messages;
    EXPECT_FALSE(E.Partial) << E.CoverageText;
    ASSERT_EQ(E.Consensus.Length, static_cast<int64_t>(Epochs));
    EXPECT_EQ(E.Consensus.EpochLength, 30);
    std::string Computed(E.Consensus.Stages.begin(), E.Consensus.Stages.end());
    for (char& Stage : Computed)
      if (Stage == StageDisagree) Stage = '?';
    EXPECT_EQ(Computed, Agreement);
    const TEdfLibFile Got = ReadWithEdfLib(Name);
    ASSERT_TRUE(Got.Opened);
    if (C.Plus) {
      EXPECT_EQ(EdfLibEpochs(Got, Epochs), Agreement);
    } else {
      ASSERT_EQ(Got.Signals.size(), 1u);
      ASSERT_EQ(Got.Signals[0].Values.size(), Epochs);
      std::string Read;
      for (const double V : Got.Signals[0].Values) Read += "W1234RM??"[std::min<size_t>(8, std::lround(V))];
      EXPECT_EQ(Read, Agreement);
    }
    EXPECT_EQ(tb::CheckerFindings(Name), std::vector<std::string>{});
  }
}

// A consensus shorter than the period says which part it covers: here both scorers noted
// "Lights on" ten minutes after their last epoch, so nothing any scorer scored is left out.
TEST(ConsensusHypnogramExport, AConsensusShorterThanThePeriodSaysWhatItCovers) {
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  TExportScreen Screen;
  WriteEdfLibScorer(Screen.Folder / "a.edf", "W1223R", {{780, "Lights on"}});
  WriteEdfLibScorer(Screen.Folder / "b.edf", "W1233R", {{780, "Lights on"}});
  ASSERT_GE(Screen.Files.Add(Screen.Folder / "a.edf", false, true, false), 0);
  ASSERT_GE(Screen.Files.Add(Screen.Folder / "b.edf", false, true, false), 0);
  Screen.C->NewTimeWindow(true);
  TExportTimeWindowToConsensusHypnogram E;
  Prepare(E, {Screen.Add("0:(+0)"), Screen.Add("1:(+0)")}, Screen.Folder / "consensus.edf", true);
  IHPDateTime Start, End;
  ASSERT_TRUE(E.GetCommonRange(Start, End));
  E.SetStartTime(Start);
  E.SetEndTime(End);
  ASSERT_TRUE(E.Execute()) << E.Messages;
  EXPECT_EQ(std::string(E.Consensus.Stages.begin(), E.Consensus.Stages.end()), "W12*3R");
  EXPECT_FALSE(E.Partial);
  EXPECT_EQ(E.CoverageText,
            "The consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.03.00 of the period "
            "01-JAN-2024 22.00.00 till 01-JAN-2024 22.13.00; no scorer scored the rest of it.");
  EXPECT_EQ(tb::CheckerFindings(Screen.Folder / "consensus.edf"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::test
