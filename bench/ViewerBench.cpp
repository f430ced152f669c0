// The viewer against EDFbrowser 2.00 on one X server (Xvfb 1600 x 1000; the program starts
// itself again under xvfb-run when there is no display), in interleaved rounds:
//  - Speed, on an 8-hour night of 20 signals (the demo night's 15 and five more EEG
//    derivations): open it and show the first 30-s page of the 20 signals; page forward
//    one 30-s page (five pages a round); show the whole night from the first page. Target:
//    ours at most a quarter of EDFbrowser's time.
//    Ours runs in this process: the real main window (TFrmQuorvelMain, 1600 x 1000) opens a
//    layout of the recording with its 20 rows and takes its menu commands ("1 page"
//    forward, "First page", "Whole recording"). A step ends when the screen is idle (no
//    load running, no command waiting, no annotation loader running), its paint events
//    have run and the X server has answered a round trip.
//    EDFbrowser runs as a child with its remote-control port (--rc-host-port), its window
//    set to 1600 x 1000 with xdotool: open is "FILe:OPEn" and "MONtage:LOAd" of a montage
//    of the same 20 signals with a 30-s page, paging "VIEwtime", the whole night
//    "TIMEScale" after "VIEwtime 0" (untimed). A step ends when "*OPC?" answers 1, asked
//    again once more so that the repaint the command posted has run; the floor of the
//    same questions after "*RST" with nothing open is taken off every step.
//  - Memory, on the 24-hour night of 19 signals (about 600 MB): peak resident memory of a
//    fresh process over opening the night (19 rows, 30-s page), 20 pages forward and the
//    whole night, beside the peak of the record caches sampled after every step; the
//    window shares its record caches out over the default budget and over 256 MB of
//    available memory injected through the memory query. EDFbrowser's peak (VmHWM) over the same
//    steps beside them. Target: ours at most 200 MB above the caches' peak.
// The lines at the end give the medians of the rounds, the ratios and the load average.
// EDFbrowser (bench/install-deps) is skipped with a message when it is not installed.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchRecordings.h"
#include "BenchSupport.h"
#include "foundation/MessagePump.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/os/MemoryQuery.h"
#include "platform/qt/QtMessagePump.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/display/controls/DragCursors.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

extern char** environ;

namespace {

using namespace quorvel;

constexpr int kRounds = 5;
constexpr int kPagesPerRound = 5;
constexpr int kMemoryPages = 20;
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : (V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2);
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string LoadAverage() {
  std::ifstream In("/proc/loadavg");
  std::string A, B, C;
  In >> A >> B >> C;
  return A + " " + B + " " + C;
}

// ---- The recordings, their layouts and montages ----

// One row of a layout and of a montage: the signal's index in the file and its label.
struct TRow {
  int Index;
  std::string Label;
};

struct TRecording {
  std::string Path;
  int Seconds = 0;
  std::string StartDate;  // <StartDateTime> of the layout
  std::vector<TRow> Rows;
  std::string Layout;   // ours
  std::string Montage;  // EDFbrowser's
};

std::string LayoutText(const TRecording& R) {
  std::ostringstream S;
  S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel_Layout><OpenFileList><File><FileName>" << R.Path
    << "</FileName></File></OpenFileList><CalibrationPanelWidthPercentage>12</CalibrationPanelWidthPercentage>"
    << "<ActiveTimeWindow>0</ActiveTimeWindow><TimeWindowLink>2</TimeWindowLink><TimeWindowList><TimeWindow>"
    << "<HeightPercentage>100</HeightPercentage>" << R.StartDate
    << "<Duration>30</Duration><ActiveSignal>0</ActiveSignal><SignalList>";
  for (const TRow& Row : R.Rows) {
    S << "<Signal><HeightPercentage>" << 100.0 / static_cast<double>(R.Rows.size()) << "</HeightPercentage>"
      << "<ScreenLabel>" << Row.Label << "</ScreenLabel><PhysiMin>-200</PhysiMin><PhysiMax>200</PhysiMax>"
      << "<PhysiDim>uV</PhysiDim><Combination>0:(+" << Row.Index << ")</Combination><Filter/>"
      << "<LinkedAnnotations><HeightPercentage>-1</HeightPercentage><OffsetPercentage>50</OffsetPercentage>"
      << "<Duration>0</Duration><Orientation>1</Orientation><SignalList/></LinkedAnnotations></Signal>";
  }
  S << "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>\n";
  return S.str();
}

std::string MontageText(const TRecording& R) {
  std::ostringstream S;
  S << "<?xml version=\"1.0\"?>\n<EDFbrowser_montage>\n";
  for (const TRow& Row : R.Rows) {
    S << "  <signalcomposition>\n    <num_of_signals>1</num_of_signals>\n    <voltpercm>100.0</voltpercm>\n"
      << "    <screen_offset>0</screen_offset>\n    <polarity>1</polarity>\n    <color>2</color>\n"
      << "    <fidfilter_cnt>0</fidfilter_cnt>\n    <ravg_filter_cnt>0</ravg_filter_cnt>\n    <signal>\n"
      << "      <label>" << Row.Label << "</label>\n      <factor>1</factor>\n    </signal>\n"
      << "  </signalcomposition>\n";
  }
  S << "  <pagetime>300000000</pagetime>\n</EDFbrowser_montage>\n";
  return S.str();
}

void WriteText(const std::string& Path, const std::string& Text) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
}

void WriteLayoutAndMontage(TRecording& R, const std::string& Name) {
  R.Layout = bench::BenchFolder() / (Name + ".xml");
  R.Montage = bench::BenchFolder() / (Name + ".mtg");
  WriteText(R.Layout, LayoutText(R));
  WriteText(R.Montage, MontageText(R));
}

// The demo night (15 signals, its annotations at index 15) with five more EEG derivations
// at 256 Hz: 20 signals over 8 hours, written once into the temporary folder.
const TRecording& Night8h() {
  static const TRecording Recording = [] {
    TRecording R;
    R.Path = bench::TempPath("quorvel-bench-viewer-demo-night-20-signals.edf");
    R.Seconds = 8 * 3600;
    R.StartDate =
        "<StartDateTime><Year>2024</Year><Month>3</Month><Day>14</Day><Seconds>81000</Seconds>"
        "</StartDateTime>";
    const char* Extra[] = {"EEG F3-A2", "EEG F4-A1", "EEG O1-A2", "EEG Fp1-A2", "EEG Fp2-A1"};
    if (!std::filesystem::exists(R.Path)) {
      auto Night = std::make_shared<const demodata::DemoNight>();
      testsupport::EdfBuilder B = demodata::MakeDemoRecording(Night);
      int Seed = 40;
      for (const char* Label : Extra) B.AddSignal(bench::WaveSignal(Label, "uV", 256, Seed++));
      B.WriteTo(R.Path + ".part");
      std::filesystem::rename(R.Path + ".part", R.Path);
    }
    const char* Demo[] = {"EEG C3-A2",   "EEG C4-A1",    "EEG O2-A1", "EOG E1",    "EOG E2",
                          "EMG Chin",    "ECG II",       "EMG Leg L", "EMG Leg R", "Resp nasal flow",
                          "Resp thorax", "Resp abdomen", "SpO2",      "Pulse",     "Position"};
    for (int I = 0; I < 15; ++I) R.Rows.push_back({I, Demo[I]});
    for (int I = 0; I < 5; ++I) R.Rows.push_back({16 + I, Extra[I]});
    WriteLayoutAndMontage(R, "night-8h-20-signals");
    return R;
  }();
  return Recording;
}

// The 24-hour night of 19 signals that the reading benchmarks share.
const TRecording& Night24h() {
  static const TRecording Recording = [] {
    TRecording R;
    R.Path = bench::Night24h();
    R.Seconds = 24 * 3600;
    R.StartDate =
        "<StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>72000</Seconds>"
        "</StartDateTime>";
    for (int I = 0; I < bench::kNightSignalCount; ++I) R.Rows.push_back({I, bench::kNightSignals[I].Label});
    WriteLayoutAndMontage(R, "night-24h-19-signals");
    return R;
  }();
  return Recording;
}

// ---- Ours: the main window in this process ----

// The settings and the screen's helpers, once per process, in temporary folders.
void PrepareViewer() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  const std::string Root = bench::BenchFolder().Path();
  setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (Root + "/state").c_str(), 1);
  setenv("QUORVEL_COMMON_APPDATA", (Root + "/common").c_str(), 1);
  setenv("QUORVEL_SITE_INI", (Root + "/Applic.INI").c_str(), 1);
  CreateSettings(Root + "/common/Quorvel/quorvel.ini");
  static TQtMessagePump Pump;
  SetMessagePump(&Pump);
  InitializeDisplayHelpers();
}

bool AnyAnnotationLoaderRunning(TEDFFilesList& Files) {
  for (int32_t I = 0; I < Files.Count(); ++I) {
    const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Files.Files(I));
    if (Plus != nullptr && Plus->AnnotationsLoading()) return true;
  }
  return false;
}

// Runs the event loop until the screen is idle, then its paints, then an X round trip.
void WaitUntilShown(TFrmQuorvelMain& Window) {
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window.Container();
  for (;;) {
    QApplication::processEvents();
    if (!C.IsBusy() && C.PendingCommandCount() == 0 && !AnyAnnotationLoaderRunning(*Window.FilesList())) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  QApplication::processEvents();
  QGuiApplication::sync();
}

// The main window as the program makes it, over the whole screen; dialogs are declined.
std::unique_ptr<TFrmQuorvelMain> NewWindow() {
  auto Window = std::make_unique<TFrmQuorvelMain>();
  Window->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
  Window->ChooseFiles = [](const TFileDialogRequest&, std::vector<std::string>&) { return false; };
  Window->FormCreate();
  Window->setGeometry(0, 0, kScreenWidth, kScreenHeight);
  Window->show();
  QApplication::processEvents();
  QGuiApplication::sync();
  return Window;
}

// Triggers a menu command; false when the window has it disabled.
bool Command(TFrmQuorvelMain& Window, const char* Name) {
  Window.UpdateMenus();
  QAction* Item = Window.Action(Name);
  if (Item == nullptr || !Item->isEnabled()) return false;
  Item->trigger();
  return true;
}

// ---- EDFbrowser through its remote-control port ----

std::optional<std::string> FindProgram(const char* Name) {
  const char* Path = std::getenv("PATH");
  std::stringstream Folders(Path != nullptr ? Path : "/usr/bin:/bin");
  for (std::string Folder; std::getline(Folders, Folder, ':');) {
    const std::string Candidate = Folder + "/" + Name;
    if (::access(Candidate.c_str(), X_OK) == 0) return Candidate;
  }
  return std::nullopt;
}

pid_t Spawn(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment) {
  std::vector<std::string> Args = Arguments;
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  std::vector<std::string> Env = Environment;
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  const int Error = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  return Error == 0 ? Pid : -1;
}

// This process's environment with HOME replaced.
std::vector<std::string> EnvironmentWithHome(const std::string& Home) {
  std::vector<std::string> Env;
  for (char** E = environ; *E != nullptr; ++E)
    if (std::strncmp(*E, "HOME=", 5) != 0) Env.emplace_back(*E);
  Env.push_back("HOME=" + Home);
  return Env;
}

double PeakResidentMB(pid_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind("VmHWM:", 0) == 0) return std::strtod(Line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

class TEDFbrowser {
 public:
  // Starts the program on a free port with a fresh home folder and connects.
  bool Start(const std::string& Program) {
    static int Instance = 0;
    const std::string Home = bench::BenchFolder() / ("edfbrowser-home-" + std::to_string(Instance++));
    std::filesystem::create_directories(Home);
    FPort = FreePort();
    FPid = Spawn({Program, "--rc-host-port=" + std::to_string(FPort)}, EnvironmentWithHome(Home));
    if (FPid <= 0) return false;
    for (int Try = 0; Try < 200 && FSocket < 0; ++Try) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      FSocket = Connect(FPort);
    }
    if (FSocket < 0) return false;
    Ask("*IDN?");
    // The window over the whole screen, as ours.
    std::system(("xdotool search --pid " + std::to_string(FPid) + " --name 'EDFbrowser' windowsize %@ " +
                 std::to_string(kScreenWidth) + " " + std::to_string(kScreenHeight) + " >/dev/null 2>&1")
                    .c_str());
    WaitDone();
    return true;
  }
  ~TEDFbrowser() { Stop(); }
  TEDFbrowser() = default;
  TEDFbrowser(const TEDFbrowser&) = delete;
  TEDFbrowser& operator=(const TEDFbrowser&) = delete;

  void Stop() {
    if (FSocket >= 0) {
      Send("*QUIT");
      ::close(FSocket);
      FSocket = -1;
    }
    if (FPid > 0) {
      int Status = 0;
      for (int Try = 0; Try < 100 && ::waitpid(FPid, &Status, WNOHANG) == 0; ++Try)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (::waitpid(FPid, &Status, WNOHANG) == 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &Status, 0);
      }
      FPid = -1;
    }
  }

  void Send(const std::string& Command) {
    const std::string Line = Command + "\n";
    (void)::send(FSocket, Line.data(), Line.size(), MSG_NOSIGNAL);
  }
  // The answer's line; "" once the program has stopped answering (Failed is set then).
  std::string Ask(const std::string& Query) {
    if (FFailed) return {};
    Send(Query);
    std::string Answer;
    char C = 0;
    for (;;) {
      if (::recv(FSocket, &C, 1, 0) != 1) {
        FFailed = true;
        return {};
      }
      if (C == '\n') return Answer;
      Answer += C;
    }
  }
  // "*OPC?" until it answers 1, then once more.
  void WaitDone() {
    while (!FFailed && Ask("*OPC?") != "1") std::this_thread::sleep_for(std::chrono::microseconds(200));
    Ask("*OPC?");
  }
  // The first error of the program's queue ("0": none), the queue emptied.
  std::string Errors() {
    std::string First = Ask("SYStem:ERRor?");
    for (std::string Next = First; !FFailed && !Next.empty() && Next != "0";) Next = Ask("SYStem:ERRor?");
    return First;
  }
  bool Failed() const { return FFailed; }
  // The seconds from sending the first command to the end of the last. A command sent while
  // the program is busy is refused (error 301), so each waits for the one before.
  double Timed(const std::vector<std::string>& Commands) {
    const double Start = Now();
    for (const std::string& C : Commands) {
      Send(C);
      WaitDone();
    }
    return Now() - Start;
  }
  pid_t Pid() const { return FPid; }

 private:
  static int FreePort() {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = 0;
    socklen_t Length = sizeof A;
    int Port = 30433;
    if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 &&
        ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &Length) == 0)
      Port = ntohs(A.sin_port);
    ::close(S);
    return Port;
  }
  static int Connect(int Port) {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    if (::connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
      ::close(S);
      return -1;
    }
    int One = 1;
    ::setsockopt(S, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    timeval Timeout{120, 0};
    ::setsockopt(S, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof Timeout);
    return S;
  }

  pid_t FPid = -1;
  int FPort = 0;
  int FSocket = -1;
  bool FFailed = false;
};

// EDFbrowser's program, when it is installed and there is a display for it.
const std::optional<std::string>& EDFbrowserProgram() {
  static const std::optional<std::string> Program =
      std::getenv("DISPLAY") != nullptr ? FindProgram("edfbrowser") : std::nullopt;
  return Program;
}

// ---- Speed ----

// With QUORVEL_BENCH_SHOTS naming a folder, the warm-up round saves the X screen there after
// each step (ImageMagick's import), to see that both programs show what is timed.
void ScreenShot(const std::string& Name) {
  const char* Folder = std::getenv("QUORVEL_BENCH_SHOTS");
  if (Folder == nullptr || *Folder == 0) return;
  std::system(("import -window root '" + std::string(Folder) + "/" + Name + ".png' >/dev/null 2>&1").c_str());
}

struct TSteps {
  std::vector<double> Open, Page, WholeNight;
  bool Failed = false;
};

struct TSpeed {
  TSteps Ours, Theirs;
  std::vector<double> Floor;
  bool TheirsRan = false;
  bool OursFailed = false;
};

TSpeed& Speed() {
  static TSpeed S;
  return S;
}

// One round of ours; false when a command was not available.
bool OursRound(TSteps& Steps, bool Shots = false) {
  const TRecording& R = Night8h();
  auto Window = NewWindow();
  double Start = Now();
  if (!Window->OpenLayout(R.Layout)) return false;
  WaitUntilShown(*Window);
  Steps.Open.push_back(Now() - Start);
  if (Shots) ScreenShot("quorvel-open");
  for (int I = 0; I < kPagesPerRound; ++I) {
    Start = Now();
    if (!Command(*Window, "MenuItem_GoForward1Page")) return false;
    WaitUntilShown(*Window);
    Steps.Page.push_back(Now() - Start);
  }
  if (Shots) ScreenShot("quorvel-paged");
  if (!Command(*Window, "MenuItem_FirstPage")) return false;
  WaitUntilShown(*Window);
  Start = Now();
  if (!Command(*Window, "MenuItem_WholeRecording")) return false;
  WaitUntilShown(*Window);
  Steps.WholeNight.push_back(Now() - Start);
  if (Shots) ScreenShot("quorvel-whole-night");
  return true;
}

void TheirsRound(TEDFbrowser& E, TSteps& Steps, std::vector<double>& Floor, bool Shots = false) {
  const TRecording& R = Night8h();
  Floor.push_back(E.Timed({"*RST"}));
  Steps.Open.push_back(E.Timed({"FILe:OPEn " + R.Path, "MONtage:LOAd " + R.Montage + " 1"}));
  if (Shots) ScreenShot("edfbrowser-open");
  for (int I = 1; I <= kPagesPerRound; ++I) Steps.Page.push_back(E.Timed({"VIEwtime " + std::to_string(30 * I)}));
  if (Shots) ScreenShot("edfbrowser-paged");
  E.Timed({"VIEwtime 0"});
  Steps.WholeNight.push_back(E.Timed({"TIMEScale " + std::to_string(R.Seconds)}));
  if (Shots) ScreenShot("edfbrowser-whole-night");
  E.Timed({"*RST"});
  if (const std::string Error = E.Errors(); Error != "0") {
    std::printf("EDFbrowser reported error %s in a round\n", Error.c_str());
    Steps.Failed = true;
  }
}

void BM_ViewerAgainstEDFbrowser(benchmark::State& State) {
  PrepareViewer();
  Night8h();
  TSpeed& S = Speed();
  TEDFbrowser Theirs;
  S.TheirsRan = EDFbrowserProgram().has_value() && Theirs.Start(*EDFbrowserProgram());
  if (S.TheirsRan && Theirs.Errors() != "0") S.TheirsRan = false;
  // A warm-up round of each fills the page cache and both programs' own pages.
  TSteps WarmUp;
  std::vector<double> WarmFloor;
  if (!OursRound(WarmUp, true)) {
    State.SkipWithError("the main window refused a command");
    S.OursFailed = true;
    return;
  }
  if (S.TheirsRan) TheirsRound(Theirs, WarmUp, WarmFloor, true);
  int Round = 0;
  for (auto _ : State) {
    // Interleaved, each side first in every other round.
    const bool OursFirst = Round++ % 2 == 0;
    if (!OursFirst && S.TheirsRan) TheirsRound(Theirs, S.Theirs, S.Floor);
    const double Start = Now();
    OursRound(S.Ours);
    State.SetIterationTime(Now() - Start);
    if (OursFirst && S.TheirsRan) TheirsRound(Theirs, S.Theirs, S.Floor);
  }
  if (S.TheirsRan && (Theirs.Failed() || S.Theirs.Failed || WarmUp.Failed)) {
    std::printf("EDFbrowser stopped answering or refused a command: its figures are left out\n");
    S.TheirsRan = false;
  }
  State.counters["open_ms"] = 1000 * Median(S.Ours.Open);
  State.counters["page_ms"] = 1000 * Median(S.Ours.Page);
  State.counters["whole_night_ms"] = 1000 * Median(S.Ours.WholeNight);
  State.SetLabel("load " + LoadAverage());
}
BENCHMARK(BM_ViewerAgainstEDFbrowser)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

void ReportSpeed() {
  const TSpeed& S = Speed();
  if (S.OursFailed || S.Ours.Open.empty()) return;
  std::printf("\nSpeed on the 8-hour night of 20 signals, medians of %d rounds (load average %s):\n", kRounds,
              LoadAverage().c_str());
  if (!S.TheirsRan) {
    std::printf("  EDFbrowser not run: %s\n", EDFbrowserProgram()
                                                  ? "its remote-control port did not answer or reported an error"
                                                  : "not installed (bench/install-deps adds it) or no display");
  }
  const double Floor = Median(S.Floor);
  if (S.TheirsRan) std::printf("  EDFbrowser's floor (*RST and *OPC? with nothing open): %.2f ms\n", 1000 * Floor);
  const auto Line = [&](const char* Title, const std::vector<double>& Ours, const std::vector<double>& Theirs) {
    const double O = Median(Ours);
    if (!S.TheirsRan) {
      std::printf("  %-34s ours %8.1f ms\n", Title, 1000 * O);
      return;
    }
    const double T = std::max(Median(Theirs) - Floor, 1e-6);
    std::printf("  %-34s ours %8.1f ms, EDFbrowser %8.1f ms, ratio %.2f (target <= 0.25)\n", Title, 1000 * O, 1000 * T,
                O / T);
  };
  Line("open and show the first page:", S.Ours.Open, S.Theirs.Open);
  Line("page forward one 30-s page:", S.Ours.Page, S.Theirs.Page);
  Line("show the whole night:", S.Ours.WholeNight, S.Theirs.WholeNight);
}

// ---- Memory ----

int64_t CacheBytes(TEDFFilesList& Files) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    TCustomBaseEDFFile* File = Files.Files(I);
    if (auto* Plain = dynamic_cast<TBufferedFile<TEDFFile>*>(File)) Sum += Plain->GetCacheSize();
    if (auto* Plus = dynamic_cast<TBufferedFile<TEDFplusFile>*>(File)) Sum += Plus->GetCacheSize();
  }
  return Sum;
}

class TFixedMemory final : public os::IMemoryQuery {
 public:
  explicit TFixedMemory(uint64_t Bytes) : FBytes(Bytes) {}
  std::optional<uint64_t> AvailablePhysicalMemory() override { return FBytes; }

 private:
  uint64_t FBytes;
};

// The child: the window shares its record caches out of the available memory, Mode "shared"
// as the system reports it, "shared-256" over 256 MB injected. Prints "peak_MB caches_peak_MB".
int MemoryChild(const std::string& Mode) {
  PrepareViewer();
  const TRecording& R = Night24h();
  if (Mode == "shared-256") os::SetMemoryQuery(std::make_shared<TFixedMemory>(uint64_t{256} << 20));
  auto Window = NewWindow();
  int64_t CachesPeak = 0;
  const auto Sample = [&] { CachesPeak = std::max(CachesPeak, CacheBytes(*Window->FilesList())); };
  if (!Window->OpenLayout(R.Layout)) return 1;
  WaitUntilShown(*Window);
  Sample();
  for (int I = 0; I < kMemoryPages; ++I) {
    if (!Command(*Window, "MenuItem_GoForward1Page")) return 1;
    WaitUntilShown(*Window);
    Sample();
  }
  if (!Command(*Window, "MenuItem_FirstPage") || !Command(*Window, "MenuItem_WholeRecording")) return 1;
  WaitUntilShown(*Window);
  Sample();
  std::printf("%.1f %.1f\n", PeakResidentMB(::getpid()), static_cast<double>(CachesPeak) / (1 << 20));
  std::fflush(stdout);
  Window.reset();
  FreeSettings();
  return 0;
}

std::string& SelfPath() {
  static std::string Path;
  return Path;
}

// Runs this program as a memory child; its line of output.
std::string RunMemoryChild(const std::string& Mode) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return {};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::string Self = SelfPath(), Flag = "--memory-child", M = Mode;
  char* Argv[] = {Self.data(), Flag.data(), M.data(), nullptr};
  pid_t Pid = 0;
  const int Spawned = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  std::string Output;
  if (Spawned == 0) {
    char Chunk[256];
    for (ssize_t N; (N = ::read(Pipe[0], Chunk, sizeof Chunk)) > 0;) Output.append(Chunk, static_cast<size_t>(N));
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) Output.clear();
  }
  ::close(Pipe[0]);
  return Output;
}

struct TMemory {
  std::map<std::string, std::vector<double>> Peak, Caches;
  std::vector<double> Theirs;
};

TMemory& Memory() {
  static TMemory M;
  return M;
}

double TheirsMemoryRound(const std::string& Program) {
  const TRecording& R = Night24h();
  TEDFbrowser E;
  if (!E.Start(Program)) return 0;
  E.Timed({"FILe:OPEn " + R.Path, "MONtage:LOAd " + R.Montage + " 1"});
  for (int I = 1; I <= kMemoryPages; ++I) E.Timed({"VIEwtime " + std::to_string(30 * I)});
  E.Timed({"VIEwtime 0"});
  E.Timed({"TIMEScale " + std::to_string(R.Seconds)});
  const double Peak = E.Failed() ? 0 : PeakResidentMB(E.Pid());
  E.Stop();
  return Peak;
}

const char* const kMemoryModes[] = {"shared", "shared-256"};

void BM_PeakMemory24h(benchmark::State& State) {
  Night24h();
  TMemory& M = Memory();
  RunMemoryChild("shared");  // warms the page cache
  for (auto _ : State) {
    for (const char* Mode : kMemoryModes) {
      const std::string Line = RunMemoryChild(Mode);
      double Peak = 0, Caches = 0;
      if (std::sscanf(Line.c_str(), "%lf %lf", &Peak, &Caches) != 2) {
        State.SkipWithError((std::string("the memory child failed: ") + Mode).c_str());
        return;
      }
      M.Peak[Mode].push_back(Peak);
      M.Caches[Mode].push_back(Caches);
    }
    if (EDFbrowserProgram()) M.Theirs.push_back(TheirsMemoryRound(*EDFbrowserProgram()));
  }
  State.counters["peak_MB"] = Median(M.Peak["shared"]);
  State.SetLabel("load " + LoadAverage());
}
BENCHMARK(BM_PeakMemory24h)->Iterations(3)->Unit(benchmark::kMillisecond);

void ReportMemory() {
  TMemory& M = Memory();
  if (M.Peak.empty()) return;
  std::printf("\nPeak resident memory on the 24-hour night of 19 signals (open, %d pages, whole night), medians:\n",
              kMemoryPages);
  const std::pair<const char*, const char*> Titles[] = {{"shared", "caches shared out, default budget"},
                                                        {"shared-256", "caches shared out, 256 MB available"}};
  for (const auto& [Mode, Title] : Titles) {
    const double Peak = Median(M.Peak[Mode]), Caches = Median(M.Caches[Mode]);
    std::printf("  ours, %-42s peak %7.1f MB, caches' peak %7.1f MB, above the caches %6.1f MB (target <= 200)\n",
                Title, Peak, Caches, Peak - Caches);
  }
  if (!M.Theirs.empty())
    std::printf("  EDFbrowser                                             peak %7.1f MB\n", Median(M.Theirs));
  else
    std::printf("  EDFbrowser not installed (bench/install-deps adds it)\n");
}

// Starts the program again under xvfb-run with a screen of 1600 x 1000 when there is no
// display; returns only when that cannot be done.
void EnsureDisplay(int argc, char** argv) {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("QUORVEL_BENCH_UNDER_XVFB") != nullptr) return;
  const auto XvfbRun = FindProgram("xvfb-run");
  if (!XvfbRun) return;
  setenv("QUORVEL_BENCH_UNDER_XVFB", "1", 1);
  std::vector<std::string> Args = {
      *XvfbRun, "-a", "-s", "-screen 0 " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
      SelfPath()};
  for (int I = 1; I < argc; ++I) Args.emplace_back(argv[I]);
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  ::execv(XvfbRun->c_str(), Argv.data());
}

}  // namespace

int main(int argc, char** argv) {
  SelfPath() = std::filesystem::canonical("/proc/self/exe").string();
  const bool Child = argc == 3 && std::strcmp(argv[1], "--memory-child") == 0;
  if (!Child) EnsureDisplay(argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("No X display and no xvfb-run: the viewer runs offscreen and EDFbrowser is skipped.\n");
    bench::UseOffscreenPlatformUnlessSet();
  }
  int QtArgc = 1;
  QApplication Application(QtArgc, argv);
  if (Child) return MemoryChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportSpeed();
  ReportMemory();
  FreeSettings();
  return 0;
}
