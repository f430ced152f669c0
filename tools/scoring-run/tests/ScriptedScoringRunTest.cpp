// A night scored the way a technician scores it, with the real program on a virtual X screen:
// xdotool logs in, stages 100 epochs by key from a fixed random sequence, marks events by a drag
// and a key, erases one by a click and Delete, stops and quits; a second session scores more and is
// killed 70 s after its last key, so that only autosave can have kept that work. Before the third
// login the scoring file is left as a save interrupted at its end leaves it, with the journal that
// undoes that save beside it: the login rolls the save back and says so. EDFlib then reads the
// scoring file as any other program would: every stage at its epoch and every event with its text,
// onset and duration (within a pixel of the drag), and nothing else.
//
// Positions on the screen are found in screenshots (the menu bar's captions, the pages' white
// signal areas, the blue bars of the respiratory row), never fixed in the test, so that a changed
// font or layout moves the clicks with it. With QUORVEL_SCORING_RUN_SHOTS naming a folder, the
// run leaves its screenshots there (setup prompt, login, the staged night, the rolled-back save,
// the failed-save question).
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <edflib.h>

#include "InterruptedSave.h"
#include "ShellTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoLayout.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The layout's pages (tools/demo-data/DemoLayout.cpp): the 30-s page starts 3 h into the night,
// its seventh row is the nasal flow.
constexpr double PageStart = 3 * 3600;
constexpr double PageSeconds = 30;
constexpr size_t FlowRow = 6;
constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

bool Have(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command on the virtual screen; its standard output.
std::string Capture(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buffer[4096];
    size_t N = 0;
    while ((N = fread(Buffer, 1, sizeof Buffer, P)) > 0) Out.append(Buffer, N);
    pclose(P);
  }
  return Out;
}

void RunShell(const std::string& Command) {
  if (std::system(Command.c_str()) != 0) ADD_FAILURE() << "failed: " << Command;
}

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
  const auto End = std::chrono::steady_clock::now() + Timeout;
  while (std::chrono::steady_clock::now() < End) {
    if (Done()) return true;
    std::this_thread::sleep_for(200ms);
  }
  return Done();
}

// A screenshot of the whole screen as RGB bytes.
struct TShot {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  struct TPixel {
    int R, G, B;
  };
  TPixel At(int X, int Y) const {
    const size_t I = (static_cast<size_t>(Y) * Width + X) * 3;
    return {Rgb[I], Rgb[I + 1], Rgb[I + 2]};
  }
  bool White(int X, int Y) const {
    const TPixel P = At(X, Y);
    return P.R == 255 && P.G == 255 && P.B == 255;
  }
  bool Dark(int X, int Y) const {
    const TPixel P = At(X, Y);
    return P.R + P.G + P.B < 200;
  }
  // Blue bars, drawn translucent over the page.
  bool Blue(int X, int Y) const {
    const TPixel P = At(X, Y);
    return P.B > P.R + 100 && P.B > P.G + 100;
  }
};

TShot TakeShot(const std::string& Ppm) {
  TShot Shot;
  if (std::system(("import -window root -depth 8 ppm:" + Ppm).c_str()) != 0) return Shot;
  std::ifstream In(Ppm, std::ios::binary);
  std::string Magic;
  int Max = 0;
  In >> Magic >> Shot.Width >> Shot.Height >> Max;
  In.get();
  if (Magic != "P6" || Max != 255) return {};
  Shot.Rgb.resize(static_cast<size_t>(Shot.Width) * Shot.Height * 3);
  In.read(reinterpret_cast<char*>(Shot.Rgb.data()), static_cast<std::streamsize>(Shot.Rgb.size()));
  if (!In) return {};
  return Shot;
}

// Runs of X (first, last) along a line where Hit holds, runs closer than Gap joined.
std::vector<std::pair<int, int>> Runs(int From, int To, int Gap, const std::function<bool(int)>& Hit) {
  std::vector<std::pair<int, int>> Result;
  for (int X = From; X < To; ++X) {
    if (!Hit(X)) continue;
    if (!Result.empty() && X - Result.back().second <= Gap)
      Result.back().second = X;
    else
      Result.push_back({X, X});
  }
  return Result;
}

// A white signal area of a page: its left and right edges and its top and bottom.
struct TArea {
  int Left = 0, Right = -1, Top = 0, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// The active page: the rectangle of the active page's background colour. Rows where at least
// a fifth of the sampled columns show it belong to it (traces cross the rest), and so do
// columns where a third of its rows show it.
constexpr TShot::TPixel ActivePageColor{228, 228, 228};
constexpr TShot::TPixel ActiveTimeBarColor{172, 254, 253};

bool Is(const TShot::TPixel& P, const TShot::TPixel& Q) { return P.R == Q.R && P.G == Q.G && P.B == Q.B; }

TArea FindActivePage(const TShot& Shot) {
  TArea Page;
  if (Shot.Width == 0) return Page;
  std::vector<int> Columns;
  for (int X = Shot.Width / 4; X < Shot.Width * 9 / 10; X += 17) Columns.push_back(X);
  std::vector<bool> Rows(static_cast<size_t>(Shot.Height));
  for (int Y = 0; Y < Shot.Height; ++Y) {
    const auto Count =
        std::count_if(Columns.begin(), Columns.end(), [&](int X) { return Is(Shot.At(X, Y), ActivePageColor); });
    Rows[static_cast<size_t>(Y)] = Count * 5 >= static_cast<long>(Columns.size());
  }
  // Nothing else on the screen has that colour: the first and the last such row.
  const auto First = std::find(Rows.begin(), Rows.end(), true);
  const auto Last = std::find(Rows.rbegin(), Rows.rend(), true);
  if (First == Rows.end()) return Page;
  const int BestTop = static_cast<int>(First - Rows.begin());
  const int BestBottom = static_cast<int>(Rows.rend() - Last) - 1;
  if (BestBottom - BestTop < 100) return Page;
  const auto ColumnShows = [&](int X) {
    int Count = 0;
    for (int Y = BestTop; Y <= BestBottom; ++Y) Count += Is(Shot.At(X, Y), ActivePageColor) ? 1 : 0;
    return Count * 3 >= BestBottom - BestTop + 1;
  };
  int Left = 0;
  while (Left < Shot.Width && !ColumnShows(Left)) ++Left;
  int Right = Shot.Width - 1;
  while (Right > Left && !ColumnShows(Right)) --Right;
  return {Left, Right, BestTop, BestBottom};
}

class ScriptedScoringRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Program = std::getenv("QUORVEL_PROGRAM");
    if (Program == nullptr || !fs::exists(Program)) GTEST_SKIP() << "QUORVEL_PROGRAM names no program";
    for (const char* Tool : {"Xvfb", "xdotool", "import"})
      if (!Have(Tool)) GTEST_SKIP() << Tool << " is not installed";
    FProgram = Program;
    if (const char* Shots = std::getenv("QUORVEL_SCORING_RUN_SHOTS"); Shots != nullptr && *Shots != 0) {
      FShots = Shots;
      fs::create_directories(FShots);
    }
    StartScreen();
    ASSERT_FALSE(FDisplay.empty()) << "Xvfb did not start";
    // The program's folders all lie in the temporary tree.
    for (const char* Name : {"home", "config", "data", "state", "common", "scores", "night", "runtime"})
      fs::create_directories(Tree / Name);
    fs::permissions(Tree / "runtime", fs::perms::owner_all);
    Env.Set("DISPLAY", FDisplay);
    Env.Set("HOME", Tree / "home");
    test::SetSettingsFolders(Env, Tree.Path());
    Env.Set("XDG_RUNTIME_DIR", Tree / "runtime");
    Env.Set("QT_QPA_PLATFORM", "xcb");
    // The sanitizer build's leak report at exit says nothing about this run.
    Env.Set("ASAN_OPTIONS", "detect_leaks=0");
    Env.Unset("DBUS_SESSION_BUS_ADDRESS");
    WriteSettings(true);
    auto Night = std::make_shared<const demodata::DemoNight>();
    FNight = Tree / "night/demo-night.edf";
    demodata::MakeDemoRecording(Night).WriteTo(FNight);
    FLayout = Tree / "night/demo-night.xml";
    std::ofstream(FLayout) << demodata::DemoLayoutText(FNight, std::floor(Night->Seconds()));
    FNightSeconds = std::floor(Night->Seconds());
    FScoring = Tree / "scores/demo-night_jd.edf";
  }
  void TearDown() override {
    KillProgram();
    if (FScreen > 0) {
      kill(FScreen, SIGTERM);
      waitpid(FScreen, nullptr, 0);
    }
    Env.Restore();
  }

  void StartScreen() {
    int Fds[2];
    if (pipe(Fds) != 0) return;
    FScreen = fork();
    if (FScreen == 0) {
      close(Fds[0]);
      const std::string Fd = std::to_string(Fds[1]);
      const std::string Size = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", Size.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Fds[1]);
    std::string Number;
    char C = 0;
    while (read(Fds[0], &C, 1) == 1 && C != '\n') Number += C;
    close(Fds[0]);
    if (!Number.empty()) FDisplay = ":" + Number;
  }

  // The program's settings: one scorer "jd" with the password "pw", the scoring files in scores/,
  // R&K with 30-s epochs, autopage, autosave every minute; the set-up notice when asked.
  void WriteSettings(bool AskSetup = false) {
    CreateSettings(Tree / "common/Quorvel/quorvel.ini");
    TQuorvelSettingsINIStorage& S = GetSettings();
    test::SetManualScoring(S, Tree / "scores", AskSetup);
    S.SetValue(kvSleepAnalysisEpochDuration, "30", slProgram);
    S.SetValue(kvSleepAnalysisAutopage, "True", slProgram);
    S.SetValue(kvAnalysisAutoSaveInterval, "1", slProgram);
    EXPECT_TRUE(test::AddScorerJd(S));
    FreeSettings();
  }

  // ---- The program ----

  void StartProgram() {
    FPid = fork();
    if (FPid == 0) {
      if (chdir((Tree / "home").c_str()) != 0) _exit(126);
      execl(FProgram.c_str(), FProgram.c_str(), FLayout.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(FPid, 0);
    ASSERT_TRUE(WaitFor([&] { return !MainWindow().empty(); }, 120s)) << "no main window";
    Xdo("windowmove " + MainWindow() + " 0 0 windowsize " + MainWindow() + " " + std::to_string(ScreenWidth) + " " +
        std::to_string(ScreenHeight));
    // The layout is read and both pages drawn.
    const bool Shown = WaitFor([&] { return FindActivePage(Shot()).Width() >= 400; }, 120s);
    if (!Shown) KeepShot("no-pages");
    ASSERT_TRUE(Shown) << "the pages did not appear";
    std::this_thread::sleep_for(2s);
  }
  bool ProgramRunning() {
    if (FPid <= 0) return false;
    if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      return false;
    }
    return true;
  }
  void KillProgram() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  // Ends the program by its Exit command and waits for it to go.
  void QuitProgram() {
    Focus(MainWindow());
    Xdo("key alt+F4");
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 60s)) << "the program did not end";
  }

  // ---- The screen ----

  void Xdo(const std::string& Arguments) { RunShell("xdotool " + Arguments); }
  std::string FirstWindow(const std::string& Search) {
    std::istringstream Ids(Capture("xdotool search --onlyvisible " + Search + " 2>/dev/null"));
    std::string Id;
    Ids >> Id;
    return Id;
  }
  std::string MainWindow() { return FirstWindow("--name '^Quorvel'"); }
  std::string WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout = 60s) {
    std::string Id;
    WaitFor([&] { return !(Id = FirstWindow("--name '^" + Title + "$'")).empty(); }, Timeout);
    return Id;
  }
  void Focus(const std::string& Window) {
    if (!Window.empty()) Xdo("windowfocus --sync " + Window);
  }
  TShot Shot() { return TakeShot(Tree / "shot.ppm"); }
  void KeepShot(const std::string& Name) {
    if (!FShots.empty()) RunShell("import -window root " + (fs::path(FShots) / (Name + ".png")).string());
  }
  // The captions of the menu bar: the runs of columns with dark pixels in the bar's text band,
  // letters and words closer than 8 pixels joined.
  std::vector<std::pair<int, int>> MenuCaptions() {
    const TShot S = Shot();
    if (S.Width == 0) return {};
    return Runs(0, S.Width / 2, 8, [&](int X) {
      for (int Y = 5; Y < 24; ++Y)
        if (S.Dark(X, Y)) return true;
      return false;
    });
  }
  // Opens a top-level menu by its caption's place (File, Time windows, Signals, View, Analysis, ...).
  void OpenMenu(size_t Index) {
    const auto Words = MenuCaptions();
    ASSERT_GT(Words.size(), Index) << "menu bar not found";
    Focus(MainWindow());
    Xdo("mousemove " + std::to_string((Words[Index].first + Words[Index].second) / 2) + " 15 click 1");
    std::this_thread::sleep_for(700ms);
    KeepShot("menu-" + std::to_string(Index));
  }
  static constexpr size_t AnalysisMenu = 4;

  // Starts sleep scoring from the Analysis menu and logs jd in.
  void LogIn(const std::string& ShotName = "") {
    OpenMenu(AnalysisMenu);
    Xdo("key s");
    // Until the set-up is confirmed its notice comes first: "Remind me next time" (Escape).
    if (const std::string Setup = WaitForWindow("Setup manual scoring", 15s); !Setup.empty()) {
      KeepShot("setup-prompt");
      Focus(Setup);
      Xdo("key Escape");
    }
    const std::string Login = WaitForWindow("Manual analysis login");
    ASSERT_FALSE(Login.empty()) << "no login window";
    Focus(Login);
    // The password box has the focus; the scorer is chosen in the box before it.
    Xdo("key shift+Tab");
    Xdo("key j");
    Xdo("key Tab");
    Xdo("type --delay 80 pw");
    if (!ShotName.empty()) KeepShot(ShotName);
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(FScoring); }, 60s)) << "no scoring file";
    // The scoring rows and tool windows appear.
    std::this_thread::sleep_for(3s);
    Focus(MainWindow());
    KeepShot("logged-in-" + std::to_string(++FLogins));
  }
  void StopScoring() {
    OpenMenu(AnalysisMenu);
    // Sleep scoring is disabled while scoring: the first item reached is Stop.
    Xdo("key Down Return");
    std::this_thread::sleep_for(2s);
  }
  // Starts sleep scoring and logs in by the password alone: the one scorer is chosen already and
  // the password box has the focus.
  void LogInByPassword(const std::string& ShotName = "") {
    OpenMenu(AnalysisMenu);
    Xdo("key s");
    if (const std::string Setup = WaitForWindow("Setup manual scoring", 15s); !Setup.empty()) {
      Focus(Setup);
      Xdo("key Escape");
    }
    const std::string Login = WaitForWindow("Manual analysis login");
    ASSERT_FALSE(Login.empty()) << "no login window";
    Focus(Login);
    Xdo("type --delay 80 pw");
    if (!ShotName.empty()) KeepShot(ShotName);
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return FirstWindow("--name '^Manual analysis login$'").empty(); }, 30s))
        << "the login did not end";
    std::this_thread::sleep_for(3s);
    Focus(MainWindow());
  }
  // The recently used signals of the limb-movement dialog name the demo night's leg EMGs, so
  // that the dialog opens with them chosen.
  void ChooseLegSignals() {
    CreateSettings(Tree / "common/Quorvel/quorvel.ini");
    TQuorvelSettingsINIStorage& S = GetSettings();
    for (const auto& [Id, Label] : {std::pair{kvMRUAutomaticLMAnalysisSignalEMGRAT, "file::EMG Leg R"},
                                    std::pair{kvMRUAutomaticLMAnalysisSignalEMGLAT, "file::EMG Leg L"}}) {
      TMRUList List;
      TMRUListSettingsStorage Storage;
      List.SetMaxHistory(10);
      List.SetAutoSaveList(false);
      Storage.SetStorageId(slUser);
      Storage.SetSection(S.GetKeySection(Id, false));
      Storage.SetIdentifier(S.GetKeyName(Id));
      Storage.SetStorage(&S);
      List.SetMRUStorage(&Storage);
      List.Add(Label);
      EXPECT_TRUE(List.Save());
      List.SetMRUStorage(nullptr);
    }
    FreeSettings();
  }
  // Runs the limb-movement analysis from the Analysis menu; Answer ("Return" keeps, "alt+r"
  // removes) answers the question before earlier limb movements are removed.
  void RunLMAnalysis(const std::string& Answer, const std::string& ShotName) {
    OpenMenu(AnalysisMenu);
    Xdo("key l");
    const std::string Dialog = WaitForWindow("Automatic LM analysis");
    ASSERT_FALSE(Dialog.empty()) << "no limb-movement dialog";
    KeepShot(ShotName + "-dialog");
    Focus(Dialog);
    Xdo("key Return");
    const std::string Question = WaitForWindow("Remove earlier annotations");
    ASSERT_FALSE(Question.empty()) << "no question before removing";
    KeepShot(ShotName + "-question");
    Focus(Question);
    Xdo("key " + Answer);
    const std::string Ready = WaitForWindow("Analysis ready", 600s);
    ASSERT_FALSE(Ready.empty()) << "the analysis did not end";
    Focus(Ready);
    Xdo("key Return");
    std::this_thread::sleep_for(2s);
    Focus(MainWindow());
  }

  // The 30-s page, where stages and events are scored: the active page.
  TArea ScoringPage() { return FindActivePage(Shot()); }
  // The night page: the same columns, from below the scoring page's time bar to the bottom of
  // the screen.
  static TArea NightPage(const TShot& S) {
    TArea Night = FindActivePage(S);
    if (Night.Width() <= 0) return Night;
    const int X = Night.Left + Night.Width() / 2;
    int Y = Night.Bottom + 1;
    while (Y < S.Height && !Is(S.At(X, Y), ActiveTimeBarColor)) ++Y;
    while (Y < S.Height && Is(S.At(X, Y), ActiveTimeBarColor)) ++Y;
    Night.Top = Y;
    Night.Bottom = S.Height - 1;
    // Its columns: right of the calibration panel's edge to the screen's.
    const TShot::TPixel Edge{176, 176, 176};
    const int Middle = (Night.Top + Night.Bottom) / 2;
    int Left = Night.Left;
    while (Left > 0 && !Is(S.At(Left - 1, Middle), Edge)) --Left;
    Night.Left = Left;
    Night.Right = S.Width - 1;
    return Night;
  }

  // The rows of the night's window: the grey lines across its labels separate them.
  int NightRowCount() {
    const TShot S = Shot();
    const TArea Night = NightPage(S);
    if (Night.Width() <= 0) return -1;
    const TShot::TPixel Line{160, 160, 160};
    int Lines = 0;
    for (int Y = Night.Top + 1; Y < Night.Bottom - 25; ++Y)
      if (Is(S.At(20, Y), Line) && !Is(S.At(20, Y - 1), Line)) ++Lines;
    return Lines + 1;
  }
  // Where the page shows something over a row that Before did not: the columns (joined when
  // closer than 3) with at least three changed pixels between the row's separators.
  std::vector<std::pair<int, int>> ChangedColumns(const TShot& Before, const TArea& Page, size_t Row) {
    const TShot After = Shot();
    const int Middle = RowMiddle(Page, Row);
    int Top = Middle, Bottom = Middle;
    const TShot::TPixel Line{160, 160, 160};
    while (Top > Page.Top && !Is(After.At(20, Top), Line)) --Top;
    while (Bottom < Page.Bottom && !Is(After.At(20, Bottom), Line)) ++Bottom;
    return Runs(Page.Left, Page.Right + 1, 3, [&](int X) {
      int Changed = 0;
      for (int Y = Top + 2; Y < Bottom - 1; ++Y) {
        const TShot::TPixel A = Before.At(X, Y), B = After.At(X, Y);
        Changed += A.R != B.R || A.G != B.G || A.B != B.B ? 1 : 0;
      }
      return Changed >= 3;
    });
  }

  // The middle of a row of the page: the rows are separated by grey lines across the labels
  // beside the page (their heights change as the user drags them).
  int RowMiddle(const TArea& Page, size_t Row) {
    const TShot S = Shot();
    const TShot::TPixel Line{160, 160, 160};
    std::vector<int> Edges{Page.Top - 1};
    for (int Y = Page.Top; Y <= Page.Bottom; ++Y)
      if (Is(S.At(20, Y), Line)) Edges.push_back(Y);
    Edges.push_back(Page.Bottom + 1);
    EXPECT_GT(Edges.size(), Row + 1) << "row " << Row << " not found";
    if (Edges.size() <= Row + 1) return (Page.Top + Page.Bottom) / 2;
    return (Edges[Row] + Edges[Row + 1]) / 2;
  }

  // Stages the shown epoch and the ones after it by key; the page follows (autopage).
  void StageByKeys(const std::vector<char>& Keys) {
    for (char K : Keys) {
      Xdo(std::string("key ") + K);
      std::this_thread::sleep_for(FKeyPause);
    }
  }
  // Drags over the flow row of the scoring page from fraction A to fraction B of its width, then
  // presses the event's key. The expected annotation: its onset and duration from the pixels.
  struct TEvent {
    std::string Text;
    double Onset = 0, Duration = 0;
    double Pixel = 0;  // seconds of one pixel of the page it was marked on
  };
  TEvent MarkEvent(const TArea& Page, double PageOnset, double A, double B, char Key, const std::string& Text) {
    const int Y = RowMiddle(Page, FlowRow);
    const int X1 = Page.Left + static_cast<int>(A * Page.Width());
    const int X2 = Page.Left + static_cast<int>(B * Page.Width());
    Xdo("mousemove " + std::to_string(X1) + " " + std::to_string(Y) + " mousedown 1");
    for (int X = X1; X <= X2; X += 25) Xdo("mousemove " + std::to_string(X) + " " + std::to_string(Y));
    Xdo("mousemove " + std::to_string(X2) + " " + std::to_string(Y) + " mouseup 1");
    std::this_thread::sleep_for(500ms);
    Xdo(std::string("key ") + Key);
    std::this_thread::sleep_for(FKeyPause);
    const double PerPixel = PageSeconds / Page.Width();
    return {Text, PageOnset + (X1 - Page.Left) * PerPixel, (X2 - X1) * PerPixel, PerPixel};
  }
  // Erases the Index-th respiratory event of the night (in time order): its bar, one of the blue
  // marks of the night page, is clicked and Delete pressed.
  void EraseEvent(size_t Index) {
    const TShot S = Shot();
    const TArea Night = NightPage(S);
    ASSERT_GT(Night.Width(), 0);
    const auto Bars = Runs(Night.Left, Night.Right + 1, 3, [&](int X) {
      for (int Y = Night.Top; Y <= Night.Bottom; ++Y)
        if (S.Blue(X, Y)) return true;
      return false;
    });
    ASSERT_GT(Bars.size(), Index) << "too few respiratory bars";
    const int X = (Bars[Index].first + Bars[Index].second) / 2;
    int Y = Night.Top;
    while (Y < Night.Bottom && !S.Blue(X, Y)) ++Y;
    // A press on the bar selects its annotation; Delete removes it.
    Focus(MainWindow());
    Xdo("mousemove " + std::to_string(X) + " " + std::to_string(Y + 2) + " click 1");
    std::this_thread::sleep_for(1s);
    Xdo("key Delete");
    std::this_thread::sleep_for(1s);
    KeepShot("erased");
  }

  // ---- The file ----

  struct TStored {
    std::string Text;
    double Onset = 0, Duration = 0;
  };
  std::vector<TStored> StoredAnnotations() {
    std::vector<TStored> Result;
    edf_hdr_struct Header{};
    if (edfopen_file_readonly(FScoring.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
      ADD_FAILURE() << "EDFlib cannot open " << FScoring << ": " << Header.filetype;
      return Result;
    }
    for (long long I = 0; I < Header.annotations_in_file; ++I) {
      edf_annotation_struct A{};
      edf_get_annotation(Header.handle, static_cast<int>(I), &A);
      Result.push_back({A.annotation, static_cast<double>(A.onset) / EDFLIB_TIME_DIMENSION,
                        static_cast<double>(A.duration_l) / EDFLIB_TIME_DIMENSION});
    }
    edfclose_file(Header.handle);
    return Result;
  }
  // The file holds exactly the stages (epoch onset -> text) and the events: each event's onset
  // within a pixel of the drag's start, its duration within two (the drag's last pixel counts,
  // and durations are rounded to the page's resolution).
  void ExpectStored(const std::map<double, std::string>& Stages, const std::vector<TEvent>& Events) {
    std::map<double, std::string> FoundStages;
    std::vector<TStored> Others;
    for (const TStored& A : StoredAnnotations()) {
      if (A.Text.rfind("Sleep stage", 0) == 0) {
        // Touching epochs of one stage are kept as one annotation.
        const double Epochs = A.Duration / PageSeconds;
        EXPECT_TRUE(Epochs >= 1 && Epochs == std::floor(Epochs))
            << A.Text << " at " << A.Onset << " for " << A.Duration;
        for (int E = 0; E < static_cast<int>(Epochs); ++E) {
          const double Onset = A.Onset + E * PageSeconds;
          EXPECT_EQ(FoundStages.count(Onset), 0u) << "two stages at " << Onset;
          FoundStages[Onset] = A.Text;
        }
      } else {
        Others.push_back(A);
      }
    }
    EXPECT_EQ(FoundStages, Stages);
    std::string Found;
    for (const TStored& A : Others)
      Found += A.Text + " at " + std::to_string(A.Onset) + " for " + std::to_string(A.Duration) + "\n";
    SCOPED_TRACE("stored events:\n" + Found);
    ASSERT_EQ(Others.size(), Events.size());
    for (const TEvent& E : Events) {
      const auto Match = std::find_if(Others.begin(), Others.end(), [&](const TStored& A) {
        return A.Text == E.Text && std::abs(A.Onset - E.Onset) <= E.Pixel;
      });
      ASSERT_NE(Match, Others.end()) << E.Text << " at " << E.Onset;
      EXPECT_NEAR(Match->Duration, E.Duration, 2 * E.Pixel) << E.Text << " at " << E.Onset;
    }
  }

  testsupport::TTempFolder Tree;
  testsupport::TScopedEnvironment Env;
  std::string FProgram, FShots, FDisplay, FNight, FLayout, FScoring;
  double FNightSeconds = 0;
  pid_t FScreen = -1, FPid = -1;
  int FLogins = 0;
  std::chrono::milliseconds FKeyPause{600};
};

const char* StageText(char Key) {
  switch (Key) {
    case '0': return "Sleep stage W";
    case '1': return "Sleep stage 1";
    case '2': return "Sleep stage 2";
    case '3': return "Sleep stage 3";
    case '4': return "Sleep stage 4";
    default: return "Sleep stage R";
  }
}

TEST_F(ScriptedScoringRun, ANightScoredByKeysAndMouseIsAllInTheFile) {
  // A fixed random sequence of the six stage keys.
  std::mt19937 Random(52);
  std::uniform_int_distribution<int> StageKey(0, 5);
  std::vector<char> Keys;
  for (int I = 0; I < 120; ++I) Keys.push_back(static_cast<char>('0' + StageKey(Random)));

  // First session: 100 epochs from the page's start, with an event marked every 20 epochs.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LogIn("login"));
  std::map<double, std::string> Stages;
  std::vector<TEvent> Events;
  for (int Epoch = 0; Epoch < 100; ++Epoch) {
    const double Onset = PageStart + Epoch * PageSeconds;
    if (Epoch % 20 == 10) {
      const TArea Page = ScoringPage();
      ASSERT_GT(Page.Width(), 0);
      Events.push_back(Epoch % 40 == 10 ? MarkEvent(Page, Onset, 0.2, 0.6, 'a', "Apnea@@Resp nasal flow")
                                        : MarkEvent(Page, Onset, 0.35, 0.75, 'h', "Hypopnea@@Resp nasal flow"));
    }
    StageByKeys({Keys[static_cast<size_t>(Epoch)]});
    Stages[Onset] = StageText(Keys[static_cast<size_t>(Epoch)]);
  }
  KeepShot("staged");
  // The third event goes again.
  ASSERT_NO_FATAL_FAILURE(EraseEvent(2));
  Events.erase(Events.begin() + 2);
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  ASSERT_NO_FATAL_FAILURE(QuitProgram());
  ASSERT_NO_FATAL_FAILURE(ExpectStored(Stages, Events));

  // Second session: Ctrl+Home goes to the first epoch without a stage (the night's first); 20
  // epochs there and one event, then the program is killed after autosave had its minute.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Xdo("key ctrl+Home");
  std::this_thread::sleep_for(2s);
  const TArea Page = ScoringPage();
  Events.push_back(MarkEvent(Page, 0, 0.1, 0.4, 'a', "Apnea@@Resp nasal flow"));
  for (int Epoch = 0; Epoch < 20; ++Epoch) {
    StageByKeys({Keys[100 + static_cast<size_t>(Epoch)]});
    Stages[Epoch * PageSeconds] = StageText(Keys[100 + static_cast<size_t>(Epoch)]);
  }
  std::this_thread::sleep_for(70s);
  KillProgram();
  ASSERT_NO_FATAL_FAILURE(ExpectStored(Stages, Events));

  // A save of one more stage, over an hour into the night where none was scored, is interrupted at
  // its end. The next login rolls it back: the result window of opening ("Open files") carries the
  // note in its details, the log has it, and the file is again as autosave left it (the stage
  // would be one too many).
  ASSERT_TRUE(test::LeaveInterruptedSave(FScoring, StageText('3'), PageSeconds, 3600));
  ASSERT_TRUE(fs::exists(RollbackJournalPath(FScoring)));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const std::string Opened = WaitForWindow("Open files");
  ASSERT_FALSE(Opened.empty()) << "no result window of opening";
  // With the file open the window comes with its details shown; Return answers it (OK).
  KeepShot("rolled-back-save");
  Focus(Opened);
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return FirstWindow("--name '^Open files$'").empty(); }, 10s));
  EXPECT_FALSE(fs::exists(RollbackJournalPath(FScoring)));
  ASSERT_NO_FATAL_FAILURE(ExpectStored(Stages, Events));
  std::ifstream LogFile(Tree / "state/quorvel/ApplicationLog.txt");
  const std::string Log((std::istreambuf_iterator<char>(LogFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(Log.find("Opening " + FScoring + ": An interrupted save of \"" + FScoring + "\" was rolled back"),
            std::string::npos)
      << Log;
  // Scoring starts once the window is answered.
  Focus(MainWindow());
  std::this_thread::sleep_for(3s);

  // The same session goes on. One more stage over the first epoch of the page; then the folder
  // of the scoring file goes away, so that stopping cannot save: the error and the question
  // "The manual analysis has NOT been saved." come, Cancel keeps scoring. With the folder back,
  // Stop saves.
  StageByKeys({'5'});
  Stages[PageStart] = StageText('5');
  fs::rename(Tree / "scores", Tree / "scores.away");
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  const std::string Error = WaitForWindow("Error saving manual analysis");
  ASSERT_FALSE(Error.empty()) << "no error box";
  KeepShot("failed-save-error");
  Focus(Error);
  Xdo("key Return");
  const std::string Question = WaitForWindow("Manual analysis not saved");
  ASSERT_FALSE(Question.empty()) << "no question";
  KeepShot("failed-save-question");
  Focus(Question);
  Xdo("key Escape");
  std::this_thread::sleep_for(1s);
  fs::rename(Tree / "scores.away", Tree / "scores");
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  ASSERT_NO_FATAL_FAILURE(QuitProgram());
  ExpectStored(Stages, Events);
}

// The scoring screen as a technician resumes a night: an event marked on the 30-s page shows
// there as a bar over its row, is selected with a click and its right margin dragged (Undo puts
// it back, a second drag stays); a limb movement marked by hand survives the limb-movement
// analysis until its removal is confirmed; stopping and logging in again three times adds no
// row; Ctrl+Home resumes at the first unscored epoch, so the next key scores that epoch and
// none before it. EDFlib then reads the stages and events.
TEST_F(ScriptedScoringRun, AResumedNightKeepsItsRowsItsHandScoredEventsAndMovedMargins) {
  ASSERT_NO_FATAL_FAILURE(ChooseLegSignals());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LogInByPassword("first-login"));
  const int Rows = NightRowCount();
  ASSERT_GT(Rows, 0);
  KeepShot("scoring-rows");

  // An apnea marked over the flow row of the page is drawn there as a bar.
  const TArea Page = ScoringPage();
  ASSERT_GT(Page.Width(), 0);
  Focus(MainWindow());
  const TShot Plain = Shot();
  TEvent Apnea = MarkEvent(Page, PageStart, 0.2, 0.5, 'a', "Apnea@@Resp nasal flow");
  std::this_thread::sleep_for(2s);
  auto Bars = ChangedColumns(Plain, Page, FlowRow);
  KeepShot("event-on-page");
  ASSERT_EQ(Bars.size(), 1u) << "no bar of the apnea on the page";
  const auto Bar = Bars.front();
  EXPECT_NEAR(Bar.first, Page.Left + 0.2 * Page.Width(), 3);
  EXPECT_NEAR(Bar.second, Page.Left + 0.5 * Page.Width(), 3);
  // A click selects it; its right margin dragged 40 pixels on widens it.
  const int Y = RowMiddle(Page, FlowRow);
  Xdo("mousemove " + std::to_string((Bar.first + Bar.second) / 2) + " " + std::to_string(Y) + " click 1");
  std::this_thread::sleep_for(1s);
  KeepShot("event-selected");
  const auto DragRightMargin = [&](int By) {
    const int X = Bar.second + 1;
    Xdo("mousemove " + std::to_string(X) + " " + std::to_string(Y) + " mousedown 1");
    for (int D = 5; D <= By; D += 5) Xdo("mousemove " + std::to_string(X + D) + " " + std::to_string(Y));
    Xdo("mouseup 1");
    std::this_thread::sleep_for(2s);
  };
  DragRightMargin(40);
  Bars = ChangedColumns(Plain, Page, FlowRow);
  KeepShot("margin-dragged");
  ASSERT_FALSE(Bars.empty());
  EXPECT_NEAR(Bars.back().second, Bar.second + 40, 3);
  // Undo (the tool bar's first button after the menus) puts the margin back.
  const auto Captions = MenuCaptions();
  ASSERT_GT(Captions.size(), 7u);
  Xdo("mousemove " + std::to_string((Captions[7].first + Captions[7].second) / 2) + " 15 click 1");
  std::this_thread::sleep_for(3s);
  Bars = ChangedColumns(Plain, Page, FlowRow);
  KeepShot("margin-undone");
  ASSERT_FALSE(Bars.empty());
  EXPECT_NEAR(Bars.back().second, Bar.second, 3);
  // Selected again and dragged again, the longer apnea stays.
  Focus(MainWindow());
  Xdo("mousemove " + std::to_string((Bar.first + Bar.second) / 2) + " " + std::to_string(Y) + " click 1");
  std::this_thread::sleep_for(1s);
  DragRightMargin(40);
  Apnea.Duration += 40 * Apnea.Pixel;

  // A limb movement marked by hand over the chin EMG.
  constexpr size_t ChinRow = 4;
  const int ChinY = RowMiddle(Page, ChinRow);
  Xdo("mousemove " + std::to_string(Page.Left + Page.Width() / 10) + " " + std::to_string(ChinY) + " mousedown 1");
  Xdo("mousemove " + std::to_string(Page.Left + Page.Width() / 8) + " " + std::to_string(ChinY) + " mouseup 1");
  std::this_thread::sleep_for(500ms);
  Xdo("key l");
  std::this_thread::sleep_for(FKeyPause);
  const auto Texts = [this] {
    std::map<std::string, int> Count;
    for (const TStored& A : StoredAnnotations()) ++Count[A.Text];
    return Count;
  };
  // The analysis with its first answer, Keep: the hand-marked movement stays beside those found.
  ASSERT_NO_FATAL_FAILURE(RunLMAnalysis("Return", "lm-keep"));
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  std::map<std::string, int> Stored = Texts();
  EXPECT_EQ(Stored["Limb movement@@EMG Chin"], 1);
  const int Found = Stored["Limb movement@@EMG Leg R"] + Stored["Limb movement@@EMG Leg L"];
  EXPECT_GT(Found, 0);
  EXPECT_EQ(Rows, NightRowCount());
  // Removal confirmed: only the movements found are left.
  ASSERT_NO_FATAL_FAILURE(LogInByPassword());
  ASSERT_NO_FATAL_FAILURE(RunLMAnalysis("alt+r", "lm-remove"));
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  Stored = Texts();
  EXPECT_EQ(Stored["Limb movement@@EMG Chin"], 0);
  EXPECT_EQ(Stored["Limb movement@@EMG Leg R"] + Stored["Limb movement@@EMG Leg L"], Found);

  // Stopping and logging in again, three times: no row more.
  for (int Login = 0; Login < 3; ++Login) {
    ASSERT_NO_FATAL_FAILURE(LogInByPassword());
    EXPECT_EQ(NightRowCount(), Rows) << "login " << Login;
    if (Login < 2) {
      ASSERT_NO_FATAL_FAILURE(StopScoring());
    }
  }
  KeepShot("rows-after-logins");

  // Ctrl+Home: nothing is scored, so the night's first epoch; five epochs there. Then from the
  // last page Ctrl+Home resumes at the sixth, which the next key scores.
  std::map<double, std::string> Stages;
  Xdo("key ctrl+Home");
  std::this_thread::sleep_for(2s);
  const std::vector<char> Keys{'2', '2', '3', '3', '2'};
  StageByKeys(Keys);
  for (size_t E = 0; E < Keys.size(); ++E) Stages[static_cast<double>(E) * PageSeconds] = StageText(Keys[E]);
  Xdo("key End");
  std::this_thread::sleep_for(2s);
  Xdo("key ctrl+Home");
  std::this_thread::sleep_for(2s);
  KeepShot("resumed");
  StageByKeys({'1'});
  Stages[5 * PageSeconds] = StageText('1');
  ASSERT_NO_FATAL_FAILURE(StopScoring());
  ASSERT_NO_FATAL_FAILURE(QuitProgram());

  std::map<double, std::string> FoundStages;
  bool ApneaFound = false;
  for (const TStored& A : StoredAnnotations()) {
    if (A.Text.rfind("Sleep stage", 0) == 0) {
      for (int E = 0; E < static_cast<int>(A.Duration / PageSeconds); ++E)
        FoundStages[A.Onset + E * PageSeconds] = A.Text;
    } else if (A.Text == Apnea.Text) {
      ApneaFound = true;
      EXPECT_NEAR(A.Onset, Apnea.Onset, Apnea.Pixel);
      EXPECT_NEAR(A.Duration, Apnea.Duration, 3 * Apnea.Pixel);
    }
  }
  EXPECT_EQ(FoundStages, Stages);
  EXPECT_TRUE(ApneaFound);
}

// A scoring file deleted from a shell while it is scored: File > Exit no longer quits at once. The
// save's error names the cause and the failed-save question follows; Save As... writes a copy
// from the work in memory, which is the scoring file from then on: the program ends without
// another box and leaves no recovery copy. EDFlib finds every epoch in the copy; nothing is
// written where the file was.
TEST_F(ScriptedScoringRun, AScoringFileDeletedWhileScoringIsKeptBySaveAs) {
  const auto StagesIn = [](const std::string& Path) {
    std::map<double, std::string> Found;
    edf_hdr_struct Header{};
    if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
      ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
      return Found;
    }
    for (long long I = 0; I < Header.annotations_in_file; ++I) {
      edf_annotation_struct A{};
      edf_get_annotation(Header.handle, static_cast<int>(I), &A);
      const double Onset = static_cast<double>(A.onset) / EDFLIB_TIME_DIMENSION;
      const double Duration = static_cast<double>(A.duration_l) / EDFLIB_TIME_DIMENSION;
      for (double T = Onset; T < Onset + Duration - 1e-6; T += PageSeconds) Found[T] = A.annotation;
    }
    edfclose_file(Header.handle);
    return Found;
  };
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const std::vector<char> Keys{'2', '2', '3', '1', '0', '5', '2', '3'};
  std::map<double, std::string> Stages;
  for (size_t Epoch = 0; Epoch < Keys.size(); ++Epoch) {
    // Half-way the file goes, as a shell's rm takes it.
    if (Epoch == 4) RunShell("rm '" + FScoring + "'");
    StageByKeys({Keys[Epoch]});
    Stages[PageStart + static_cast<double>(Epoch) * PageSeconds] = StageText(Keys[Epoch]);
  }
  KeepShot("deleted-file-scored");
  Focus(MainWindow());
  Xdo("key alt+F4");
  const std::string Error = WaitForWindow("Error saving manual analysis");
  ASSERT_FALSE(Error.empty()) << "no error box";
  KeepShot("deleted-file-error");
  Focus(Error);
  Xdo("key Return");
  const std::string Question = WaitForWindow("Manual analysis not saved");
  ASSERT_FALSE(Question.empty()) << "no question";
  KeepShot("deleted-file-question");
  ASSERT_TRUE(ProgramRunning());
  // Save As... stands before the default button Retry.
  Focus(Question);
  Xdo("key shift+Tab space");
  const std::string Chooser = WaitForWindow("Save the manual analysis as");
  ASSERT_FALSE(Chooser.empty()) << "no file dialog";
  // The name the dialog proposes, in another folder: the open files keep their common name, under
  // which the screen's layout is saved when the program ends.
  const std::string Copy = Tree / ("home/" + fs::path(FScoring).filename().string());
  Focus(Chooser);
  Xdo("type --delay 40 '" + Copy + "'");
  KeepShot("deleted-file-save-as");
  Xdo("key Return");
  // The copy is the scoring file now: the program ends without saying more.
  ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 60s)) << "the program did not end";
  EXPECT_EQ(StagesIn(Copy), Stages);
  std::vector<std::string> Copies;
  std::error_code Ec;
  for (const auto& Entry : fs::directory_iterator(Tree / "state/Quorvel/Recovery", Ec))
    Copies.push_back(Entry.path().string());
  EXPECT_EQ(Copies, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(FScoring));
  EXPECT_FALSE(fs::exists(RollbackJournalPath(FScoring)));
}

}  // namespace
}  // namespace quorvel
