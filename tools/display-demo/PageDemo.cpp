// The signal pages over a recording: the navigator, two time windows and their reading.
#include "tools/display-demo/PageDemo.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "foundation/MessagePump.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel::demo {

namespace {

// Each window pairs a file panel with a combination array, and the position of a row in Rows,
// Combination and the panel's signals is the same index throughout. The constructor opens the
// file, builds both windows through AddWindow and sets their pages. From then on a panel asks for
// its data through DrawFileData, which leads to DrawWindow: it scales the rows, reads the page
// block by block and appends each block to the buffered traces. A dragged period goes back into
// the first window's page and into the shading of the second window and the navigator.
constexpr TColor Navy = 0x00800000;
constexpr TColor DarkGreen = 0x00206020;
constexpr TColor Maroon = 0x00000080;
constexpr TColor Slate = 0x00505050;

// Labels are matched by their beginning, except Pulse, which must match whole. EMG Chin and SpO2
// match nothing and fall through to Slate.
TColor RowColor(const std::string& Label) {
  if (Label.rfind("EEG", 0) == 0 || Label.rfind("Resp", 0) == 0) return Navy;
  if (Label.rfind("EOG", 0) == 0) return DarkGreen;
  if (Label.rfind("ECG", 0) == 0 || Label == "Pulse") return Maroon;
  return Slate;
}

// The match is exact and the first signal with the label wins. The result -1 is kept by AddWindow
// as the mark of a row without data.
int32_t SignalIndexOf(const TCustomBaseEDFFile& File, const std::string& Label) {
  for (int32_t I = 0; I < File.SignalCount(); ++I)
    if (File.SignalInfo(I).Label() == Label) return I;
  return -1;
}

}  // namespace

void WriteDemoNight(const std::string& Path, double Seconds) {
  demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>(Seconds)).WriteTo(Path);
}

std::string DemoNightRecording() {
  const char* Configured = std::getenv("QUORVEL_DEMO_DIR");
  // A variable that is set but empty counts as unset.
  const std::filesystem::path Dir = Configured != nullptr && *Configured != 0
                                        ? std::filesystem::path(Configured)
                                        : std::filesystem::path(QDir::tempPath().toStdString()) / "quorvel-demo";
  const std::filesystem::path Path = Dir / "demo-night.edf";
  // An existing file is returned as it is, without a look at its contents, so a changed demo night
  // shows up only after the old file has been deleted.
  if (std::filesystem::exists(Path)) return Path.string();
  std::filesystem::create_directories(Dir);
  std::fprintf(stderr, "display-demo: writing the demo night to %s\n", Path.string().c_str());
  // Written under another name first, so that an interrupted run leaves no half file behind.
  const std::filesystem::path Partial = Dir / "demo-night.edf.part";
  WriteDemoNight(Partial.string());
  std::filesystem::rename(Partial, Path);
  return Path.string();
}

TPageDemoWindow::TPageDemoWindow(const std::string& Path, QWidget* Parent) : QWidget(Parent) {
  setObjectName("PageDemo");
  if (FFiles.Add(Path, false, true, false) != 0) throw std::runtime_error("cannot open " + Path);
  const IHPDateTime First = FFiles.GetStartTime(), Last = FFiles.GetEndTime();
  // The page start is the smaller of 9000 s and half the length: 8 hours give min(9000, 14400) =
  // 9000, one hour gives min(9000, 1800) = 1800.
  const long double Length = Last->SecondsSince(First);
  // A page at 2.5 hours into the night (in the middle of a shorter recording).
  const long double At = std::min<long double>(2.5L * 3600, std::floor(Length / 2));

  auto* Layout = new QVBoxLayout(this);
  FNavigator = new TQVTimeNavigatorPanel(this);
  FNavigator->setObjectName("Navigator");
  FNavigator->setFixedHeight(19);
  Layout->addWidget(FNavigator);
  AddWindow(0, {{"EEG C3-A2", 0, 75},
                {"EEG C4-A1", 0, 75},
                {"EOG E1", 0, 150},
                {"EOG E2", 0, 150},
                {"EMG Chin", 0, 40},
                {"ECG II", 0, 1.5}});
  // Centre and half range give the span of a row: SpO2 covers 92 - 8 = 84 to 92 + 8 = 100, Pulse
  // 40 to 100.
  AddWindow(1, {{"Resp nasal flow", 0, 80},
                {"Resp thorax", 0, 80},
                {"Resp abdomen", 0, 80},
                {"SpO2", 92, 8},
                {"Pulse", 70, 30}});
  Layout->addWidget(FWindows[0]->Panel, 3);
  Layout->addWidget(FWindows[1]->Panel, 2);

  FNavigator->SetFirstStartTime(First);
  FNavigator->SetLastEndTime(Last);
  FNavigator->SetPatientText(FFiles.Files(0)->FileInfo().GetPatient());

  // The active window: 30 s with side panels of 10 % and a second ticks; the other: five
  // minutes around it with minute ticks, showing its period.
  TQVCustomFilePanel& Active = *FWindows[0]->Panel;
  TQVCustomFilePanel& Other = *FWindows[1]->Panel;
  const IHPDateTime PageStart = CopyHPDateTimePlusSeconds(First, At);
  Active.SetActive(true);
  Active.SetSidePanelWidthLeft(10);
  Active.SetSidePanelWidthRight(10);
  Active.SetTickMarks("S");
  Active.SetMouseMoveOptions(mmoCursorLine | mmoTimeBox);
  Active.SetPageDuration(PageStart, false, 30);
  Other.SetTickMarks("N");
  // The second page runs from 120 s before the active page's start to 180 s after it, so the 30 s
  // of the active page lie inside it with 120 s before and 150 s after.
  Other.SetPageDuration(CopyHPDateTimePlusSeconds(PageStart, -120), false, 300);
  // The period is read back from the active panel, so this has to follow its SetPageDuration.
  Other.SetPeriod(Active.PageStart(), Active.PageEnd());
  FNavigator->SetPeriod(Active.PageStart(), Active.PageEnd());
  FNavigator->Repaint();
  const TDateTime Marker = CopyHPDateTimePlusSeconds(PageStart, 20)->AsDateTime();
  for (const auto& W : FWindows) W->Panel->SetTimeMarker(Marker);
  // A selection from 5 s to 8 s of the active page, made again whenever a new width (which
  // sets the page again) has dropped it.
  Active.OnResized = [this](TQVCustomPanel*, bool WidthChanged, bool) {
    TQVCustomFilePanel& Page = *FWindows[0]->Panel;
    // A change of height alone, a panel without a page and a selection that still exists all leave
    // things as they are. The last test also keeps a second selection from being stacked on the
    // first.
    if (!WidthChanged || !Page.PageStart() || Page.Selections().Count() > 0) return;
    TRect Area;
    Page.GetSignalAreaRect(Area);
    // The edges are pixels worked out for the present width, which is why a selection cannot
    // simply be carried over to a new one.
    Page.Selections().Add(TQVCustomFilePanelSelection::CreateWithRect(
        Page.TimeToPixel(CopyHPDateTimePlusSeconds(Page.PageStart(), 5), true), Area.Top,
        Page.TimeToPixel(CopyHPDateTimePlusSeconds(Page.PageStart(), 8), false), Area.Bottom, 0x00D0D080, 100));
    Page.Repaint();
  };
  // Both windows follow the period dragged in either.
  const auto FollowPeriod = [this](TQVCustomTimingPanel*, const IHPDateTime& Start, const IHPDateTime& End) {
    // The dragged period becomes the active window's page, while the second window only moves its
    // shading and keeps its own page.
    FWindows[0]->Panel->SetPage(Start, End, false);
    FWindows[1]->Panel->SetPeriod(Start, End);
    FNavigator->SetPeriod(Start, End);
    FNavigator->Repaint();
  };
  FNavigator->OnPeriodChanged = FollowPeriod;
  Other.OnPeriodChanged = FollowPeriod;
}

TPageDemoWindow::~TPageDemoWindow() {
  // The panels outlive this object's members (Qt deletes its children afterwards).
  for (const auto& W : FWindows) W->Panel->DrawFileData = nullptr;
}

// Rows, Combination and the panel's signals are filled in step, one entry each per row, because
// PlaceRows and DrawWindow pair them by index. The panel belongs to this widget as its Qt parent;
// the rest of the window belongs to FWindows.
void TPageDemoWindow::AddWindow(int32_t Index, std::vector<TPageDemoRow> Rows) {
  auto W = std::make_unique<TWindow>();
  // The plain pointer is taken for the handler below. Moving the unique_ptr into FWindows does not
  // move the object, so the pointer stays valid until FWindows is destroyed.
  TWindow* Window = W.get();
  W->Rows = std::move(Rows);
  W->Panel = new TQVCustomFilePanel(this);
  W->Panel->setObjectName(QString("Page%1").arg(Index + 1));
  W->Panel->SetFirstStartTime(FFiles.GetStartTime());
  W->Panel->SetLastEndTime(FFiles.GetEndTime());
  W->Panel->SetCaption(QFileInfo(QString::fromStdString(FFiles.Files(0)->FileName())).fileName().toStdString());
  W->Array.SetFilesList(&FFiles);
  for (const TPageDemoRow& Row : W->Rows) {
    const int32_t Signal = SignalIndexOf(*FFiles.Files(0), Row.Label);
    // A missing signal still gets its -1 and, below, its trace, so that the later rows keep their
    // index and the row's space stays empty.
    W->Combination.push_back(Signal < 0 ? -1 : W->Array.AddDefinition("0:(+" + std::to_string(Signal) + ")"));
    auto Trace = std::make_unique<TCustomBufferedSampleSignal>(W->Panel);
    Trace->SetColor(RowColor(Row.Label));
    W->Panel->Signals().Add(std::move(Trace));
  }
  W->Panel->DrawFileData = [this, Window](TQVCustomFilePanel*, const IHPDateTime& Start, const IHPDateTime& End,
                                          bool Reload, bool, bool,
                                          bool& Handled) { DrawWindow(*Window, Start, End, Reload, Handled); };
  FWindows.at(static_cast<size_t>(Index)) = std::move(W);
}

// The scale is pixels per unit, and the offset is the y of value zero, chosen so that Centre falls
// on the middle of the row. With five rows in an area from 0 to 499 each row is 100 high; SpO2, at
// index 3, gets scale 100 / 2 / 8 = 6.25 and offset 350 + 92 * 6.25 = 925. The value 92 then lies
// at 925 - 575 = 350 and 100 at 300, the top of its row. HalfRange must not be zero.
void TPageDemoWindow::PlaceRows(TWindow& Window) {
  TRect Area;
  Window.Panel->GetSignalAreaRect(Area);
  const auto Count = static_cast<int32_t>(Window.Rows.size());
  const double RowHeight = static_cast<double>(Area.Bottom - Area.Top + 1) / Count;
  for (int32_t I = 0; I < Count; ++I) {
    const TPageDemoRow& Row = Window.Rows[static_cast<size_t>(I)];
    TCustomPanelSignal& Trace = *Window.Panel->Signals().Items(I);
    const double Scale = RowHeight / 2 / Row.HalfRange;
    Trace.SetScale(Scale);
    Trace.SetOffset(Area.Top + RowHeight * (I + 0.5) + Row.Centre * Scale);
  }
}

void TPageDemoWindow::DrawWindow(TWindow& Window, const IHPDateTime& Start, const IHPDateTime& End, bool Reload,
                                 bool& Handled) {
  TQVCustomFilePanel& Panel = *Window.Panel;
  // The rows are placed on every call, also without a reload, so that a mere redraw follows a new
  // panel height.
  PlaceRows(Window);
  // Without a page there is nothing to draw; without a reload the signals redraw what they hold.
  Handled = !Start || !End;
  if (!Reload || Handled) return;
  ++Window.Reads;
  // The traces are emptied before the new window is read, since the loop below only appends to
  // them.
  for (int32_t I = 0; I < Panel.Signals().Count(); ++I) Panel.Signals().Items(I)->Reset();
  Window.Array.SetTimeWindow(Start, End);
  do {
    for (size_t I = 0; I < Window.Combination.size(); ++I) {
      if (Window.Combination[I] < 0) continue;
      TEDFSamplesCombiSignal& Combination = Window.Array.SamplesSignal(Window.Combination[I]);
      auto& Trace = dynamic_cast<TCustomBufferedSampleSignal&>(*Panel.Signals().Items(static_cast<int32_t>(I)));
      // Changed marks a new read range, which starts a new stroke. Later blocks of the same range
      // skip this and continue the stroke, so the flag must be cleared here.
      if (Combination.Changed()) {
        Combination.ClearChanged();
        const int32_t X1 = Panel.TimeToPixel(Combination.WindowStart(), true);
        const int32_t X2 = std::max(X1, Panel.TimeToPixel(Combination.WindowEnd(), true));
        // The sample count is 64 bits wide and BeginDraw is given 32, so it is capped at the
        // largest int32_t.
        const auto Count = static_cast<int32_t>(std::min<int64_t>(Combination.WindowSampleCount(), 2147483647));
        Trace.BeginDraw(X1, X2, Count, true, false);
      }
      // An empty block would give a last index of -1.
      if (Combination.SampleCount() > 0)
        Trace.DrawSamples(Combination.Samples(), 0, static_cast<int32_t>(Combination.SampleCount() - 1));
    }
    ProcessMessages();
    // Pumping messages is what lets a request to abort arrive during the loop. The blocks drawn so
    // far stay, and the call still counts as handled.
    if (Panel.GetAbortRequested()) break;
  } while (Window.Array.ReadNext());
  Handled = true;
}

}  // namespace quorvel::demo
