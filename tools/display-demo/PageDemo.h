// The display demo's signal pages: the time navigator and two time windows over a recording
// (the demo night by default). Each window's page is read by a plain combination array
// without filters, drawn into buffered panel signals one row per signal; a developer's
// look at the pages, not the screen's loader. The first window is the active one, with
// side panels and a selection; the second shows its period shaded; both show the time
// marker.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/panels/QVTimeNavigatorPanel.h"

namespace quorvel::demo {

// Writes the demo night, Seconds long, as an EDF+ recording to Path.
void WriteDemoNight(const std::string& Path, double Seconds = 8 * 3600);

// The demo night's recording in the demo folder ($QUORVEL_DEMO_DIR, else quorvel-demo in the
// temporary folder), written first when it is missing; its path.
std::string DemoNightRecording();

// A row of a window: the signal's label and the values its row spans (Centre +- HalfRange).
struct TPageDemoRow {
  std::string Label;
  double Centre = 0;
  double HalfRange = 1;
};

class TPageDemoWindow final : public QWidget {
  Q_OBJECT

 public:
  // Opens the recording at Path (read-only); raises std::runtime_error when it cannot.
  explicit TPageDemoWindow(const std::string& Path, QWidget* Parent = nullptr);
  ~TPageDemoWindow() override;

  TQVTimeNavigatorPanel* Navigator() const { return FNavigator; }
  TQVCustomFilePanel* Page(int32_t Window) const { return FWindows.at(static_cast<size_t>(Window))->Panel; }
  // How often the window's data were read.
  int32_t Reads(int32_t Window) const { return FWindows.at(static_cast<size_t>(Window))->Reads; }

 private:
  struct TWindow {
    TQVCustomFilePanel* Panel = nullptr;
    std::vector<TPageDemoRow> Rows;
    TEDFCombiSignalArray Array;
    // Per row: the array's combination of its signal (-1: the recording has no such signal).
    std::vector<int32_t> Combination;
    int32_t Reads = 0;
  };

  void AddWindow(int32_t Index, std::vector<TPageDemoRow> Rows);
  // The rows' scales for the panel's present height.
  void PlaceRows(TWindow& Window);
  // The DrawFileData handler: reads DataStart .. DataEnd block by block, pumping messages
  // between blocks and stopping when the panel asks; otherwise the signals redraw.
  void DrawWindow(TWindow& Window, const IHPDateTime& Start, const IHPDateTime& End, bool Reload, bool& Handled);

  TEDFFilesList FFiles;
  TQVTimeNavigatorPanel* FNavigator = nullptr;
  std::array<std::unique_ptr<TWindow>, 2> FWindows;
};

}  // namespace quorvel::demo
