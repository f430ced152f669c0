// Scoring on the full program's screen over a 24-hour night of 20 signals: a 30-s window of the
// signals and a whole-night window with the scorer's hypnogram, the scoring file holding 2,880
// scored epochs and 10,000 events. Each benchmark runs both sides once an iteration and reports
// their medians:
//  - a stage key (through the window's key route, autopage on) until every window it changed is
//    painted, against a plain page forward of the same screen painted (target: at most 1.5 times);
//  - saving the scoring file after one stage, against EDFlib writing the same annotations into a
//    new annotation-only file (target: at most 1 times); the file written anew whole (as a save whose
//    annotations outgrow the file's records writes it) is printed too.
// Offscreen, in a temporary settings tree with one scorer.
#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "ShellTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/AnnotationFileSave.h"
#include "recording/edf/EDFplusFile.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"

namespace quorvel {
namespace {

constexpr int Signals = 20;
constexpr int Rate = 64;
constexpr int Hours = 24;
constexpr int Epoch = 30;
constexpr int Epochs = Hours * 3600 / Epoch;
constexpr int Events = 10000;
const char* const StageTexts[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"};
const char* const EventTexts[] = {"Obstructive apnea", "Hypopnea", "Limb movement", "EEG arousal@@S0"};

// Every box answers its default; none is expected.
class TQuietPrompter final : public IPrompter {
 public:
  TModalResult MessageDlg(const TPrompt& Prompt) override {
    ++Boxes;
    Last = Prompt.Caption + ": " + Prompt.Text;
    return mrOk;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  int Boxes = 0;
  std::string Last;
};

class TBenchScoringWindow final : public TFrmQuorvelMain_FullVersion {};

// The screen, logged in and scoring, with the night's scoring in its file.
class TScoringScreen {
 public:
  TScoringScreen() {
    namespace fs = std::filesystem;
    const fs::path Tree = fs::path(bench::BenchFolder().Path()) / "scoring";
    for (const char* Name : {"config", "data", "state", "common/Quorvel", "scores"})
      fs::create_directories(Tree / Name);
    test::SetSettingsFolders(Env, Tree.string());
    CreateSettings((Tree / "common/Quorvel/quorvel.ini").string());
    TQuorvelSettingsINIStorage& S = GetSettings();
    test::SetManualScoring(S, (Tree / "scores").string());
    S.SetValue(kvSleepAnalysisAutopage, "True", slProgram);
    S.SetValue(kvAnalysisAutoSaveInterval, "0", slProgram);
    test::AddScorerJd(S);
    SetPrompter(&Prompts);

    Window = std::make_unique<TBenchScoringWindow>();
    Window->ExecDialog = [](QDialog&) { return 0; };
    Window->ChooseFiles = [](const TFileDialogRequest&, std::vector<std::string>&) { return false; };
    Window->ShowLogin = [](TFrmEnterScorerUsername& Login) {
      Login.SelectUserName("jd");
      return mrOk;
    };
    Window->FormCreate();
    Window->resize(1600, 1000);
    Window->show();
    QApplication::processEvents();
    std::vector<std::string> Names{Night()};
    Window->AddFiles(Names, false);
    TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
    for (int I = 0; I < Signals; ++I) C.AddSignal(0, "0:(+" + std::to_string(I) + ")", -1, 0);
    C.NewTimeWindow(true);
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    C.SetTimeWindowPeriod(1, Start, CopyHPDateTimePlusSeconds(Start, Hours * 3600));
    C.SetTimeWindowPeriod(0, Start, CopyHPDateTimePlusSeconds(Start, Epoch));
    C.SetActiveTimeWindow(0);
    Window->StartManualScoring();
    if (Window->ManualAnalysisMode() != 1 || Window->ScoringFile() == nullptr) std::abort();
    // The night's scoring: every epoch staged, events between them that never touch.
    TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
    for (int E = 0; E < Epochs; ++E) List.Add(StageTexts[E % 5], 0, Epoch, static_cast<long double>(E) * Epoch);
    for (int I = 0; I < Events; ++I) List.Add(EventTexts[I % 4], 0, 4, 8.64L * I + 1);
    if (!Window->SaveScoringFile(*Window->ScoringFile())) std::abort();
    Window->FullContainer()->RefreshScoringAnnotations();
    PaintAll();
  }
  ~TScoringScreen() {
    Window.reset();
    SetPrompter(nullptr);
    FreeSettings();
  }
  TScoringScreen(const TScoringScreen&) = delete;
  TScoringScreen& operator=(const TScoringScreen&) = delete;

  static const std::string& Night() {
    static const std::string Path = bench::WriteSineNight("scoring-night.edf", Signals, Rate, Hours, 31);
    return Path;
  }
  TQVEDFPanelXMLLayoutContainerGUI& C() const { return *Window->Container(); }
  // The 30-s window back on epoch E.
  void GoTo(int E) {
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    C().SetTimeWindowPeriod(0, CopyHPDateTimePlusSeconds(Start, static_cast<long double>(E) * Epoch),
                            CopyHPDateTimePlusSeconds(Start, static_cast<long double>(E + 1) * Epoch));
    PaintAll();
  }
  // The key as the keyboard gives it to the screen.
  void Key(char Character) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_0 + (Character - '0'), Qt::NoModifier, QString(QChar(Character)));
    QApplication::sendEvent(&C(), &Press);
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_0 + (Character - '0'), Qt::NoModifier, QString(QChar(Character)));
    QApplication::sendEvent(&C(), &Release);
  }
  // Every window whose panel asked for a paint is read and painted.
  void PaintAll() {
    for (int Round = 0; Round < 3; ++Round) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }

  testsupport::TScopedEnvironment Env;
  TQuietPrompter Prompts;
  std::unique_ptr<TBenchScoringWindow> Window;
};

// Made at first use; it goes before the application object does.
std::unique_ptr<TScoringScreen>& ScreenHolder() {
  static std::unique_ptr<TScoringScreen> S;
  return S;
}
TScoringScreen& Screen() {
  if (!ScreenHolder()) ScreenHolder() = std::make_unique<TScoringScreen>();
  return *ScreenHolder();
}

void BM_StageKeyAgainstPageForward(benchmark::State& State) {
  TScoringScreen& S = Screen();
  const int E = Epochs / 2;
  S.GoTo(E);
  const IHPDateTime Before = S.C().GetFilePanel(0)->GetStartTime();
  char Stage = '1';
  const bench::TSideMedians M = bench::MedianSeconds(
      State,
      [&] {
        S.Key(Stage);
        S.PaintAll();
        Stage = Stage == '1' ? '2' : '1';
      },
      [&] {
        S.C().PageForward(1);
        S.PaintAll();
      });
  // Every stage moved the page on (autopage) as every page forward did: twice the iterations.
  State.counters["pages_moved"] =
      std::round(static_cast<double>(S.C().GetFilePanel(0)->GetStartTime()->SecondsSince(Before)) / Epoch);
  State.counters["stage_ms"] = M.Ours * 1e3;
  State.counters["page_ms"] = M.Yardstick * 1e3;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["stage_cpu_ms"] = M.OursCpu * 1e3;
  State.counters["page_cpu_ms"] = M.YardstickCpu * 1e3;
  State.counters["boxes"] = S.Prompts.Boxes;
}
BENCHMARK(BM_StageKeyAgainstPageForward)->Iterations(60)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_EDFLIB
// The same annotations written by EDFlib into a new EDF+ file without signals.
void WriteWithEDFlib(TCustomEDFplusAnnotationList& List, const std::string& Path) {
  const int Handle = edfopen_file_writeonly(Path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 0);
  if (Handle < 0) std::abort();
  for (int32_t I = 0; I < List.Count(); ++I) {
    TEDFPlusAnnotation& A = *List.Items(I);
    edfwrite_annotation_utf8(Handle, static_cast<long long>(A.Onset() * 10000),
                             static_cast<long long>(A.Duration() * 10000), A.Text().c_str());
  }
  if (edfclose_file(Handle) != 0) std::abort();
}
#endif

void BM_SaveAfterOneStage(benchmark::State& State) {
  TScoringScreen& S = Screen();
  TCustomEDFPlusFile& File = *S.Window->ScoringFile();
  const std::string Copy = (std::filesystem::path(bench::BenchFolder().Path()) / "edflib-copy.edf").string();
  int E = 0;
  char Stage = '1';
  const auto OneStage = [&] {
    S.GoTo(E);
    S.Key(Stage);
    Stage = Stage == '1' ? '2' : '1';
    E = (E + 97) % Epochs;
  };
  std::vector<double> Ours, Rewrite, Yardstick;
  for (auto _ : State) {
    State.PauseTiming();
    OneStage();
    State.ResumeTiming();
    Ours.push_back(bench::Seconds([&] {
      if (!S.Window->SaveScoringFile(File)) std::abort();
    }));
    State.PauseTiming();
    OneStage();
    State.ResumeTiming();
    Rewrite.push_back(bench::Seconds([&] {
      // The screen lets go of the annotations the file object reads anew, and shows the new ones.
      TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = S.Window->FullContainer();
      if (!RewriteAnnotationFile(File, [C] { C->DropSelectedAnnotation(); })) std::abort();
      C->RefreshScoringAnnotations();
    }));
#ifdef QUORVEL_HAVE_EDFLIB
    Yardstick.push_back(bench::Seconds([&] { WriteWithEDFlib(File.Annotations(), Copy); }));
#endif
  }
  State.counters["save_ms"] = bench::Median(Ours) * 1e3;
  State.counters["rewrite_ms"] = bench::Median(Rewrite) * 1e3;
  State.counters["annotations"] = File.Annotations().Count();
#ifdef QUORVEL_HAVE_EDFLIB
  State.counters["edflib_ms"] = bench::Median(Yardstick) * 1e3;
  State.counters["ratio"] = bench::Median(Ours) / bench::Median(Yardstick);
#endif
}
BENCHMARK(BM_SaveAfterOneStage)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv,
                                                                    [] { quorvel::ScreenHolder().reset(); });
}
