// The frequency analysis window: one spectrum chart per screen row the user put into it, placed
// in a grid of about square cells, with the settings menu (amplitude or power, transform size,
// f^n weighting, mean removal, total power) and a chart menu (CSV export, removing the row). As
// a tool window of the main window it stays above that window (not above the dialogs), half
// transparent while the pointer is outside it.
#pragma once

#include <QAction>
#include <QChartView>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Root.h"
#include "viewer/display/spectrum/PSDLink.h"

namespace quorvel {

class TEDFCalibrationToSignalsLink;

// A chart that zooms with a rubber band, pans while the middle button is held (QChart::scroll)
// and opens the window's chart menu on a right click.
class TPSDChartView : public QChartView {
 public:
  TPSDChartView(QChart* Chart, QWidget* Parent, std::function<void(const QPoint&)> OnMenu);

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  std::function<void(const QPoint&)> FOnMenu;
  bool FPanning = false;
  QPointF FLast;
};

// The value axis from 0 to a little above the highest value of the chart's first series within
// the frequencies its horizontal axis shows (1 when there is none).
void FitValueAxisToShownFrequencies(QChart& Chart);

// Made once by the container. Links are owned here; rows are not. GUI thread only.
class TFrmShowFrequencyAnalysis : public QWidget, public TObject, public TOnDestroyListener {
  Q_OBJECT

 public:
  explicit TFrmShowFrequencyAnalysis(QWidget* Parent = nullptr);
  ~TFrmShowFrequencyAnalysis() override;

  QMenuBar* MainMenuSettings = nullptr;
  QMenu* MenuItemSettings = nullptr;
  QMenu* MenuItemAnalysisType = nullptr;
  QAction* MenuItemASD = nullptr;
  QAction* MenuItemPSD = nullptr;
  QMenu* MenuItemFFTWindowSize = nullptr;
  std::vector<QAction*> MenuItemWindowSizes;  // 256 .. 16384, each with its size as data
  QMenu* MenuItemProportionality = nullptr;
  std::vector<QAction*> MenuItemProportionalities;  // exponents 0, 1, 2 as data
  QAction* MenuItemRemoveDC = nullptr;
  QAction* MenuItemShowTotalPower = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* MenuItemExportToCSV = nullptr;
  QAction* MenuItemRemovePSD = nullptr;
  QWidget* PnlClient = nullptr;
  QWidget* PnlBottom = nullptr;

  // -1 when the row is in the window already or has no drawn sampled source.
  int32_t AddRow(TEDFCalibrationToSignalsLink* Row);
  // Removes the row's chart; the window closes with its last row.
  void RemoveRow(TEDFCalibrationToSignalsLink* Row);
  int32_t IndexOfRow(const TEDFCalibrationToSignalsLink* Row) const;
  int32_t LinkCount() const { return static_cast<int32_t>(FLinks.size()); }
  TPSDLink* GetLink(int32_t I) const { return FLinks[static_cast<size_t>(I)].get(); }
  void ReplaceRow(int32_t I, TEDFCalibrationToSignalsLink* Row);
  void Clear();
  // Every link redraws what it has (the loader's end does this itself).
  void UpdateAll();

  // Applied to every link, then OnSettingsChange.
  void SetAnalysisType(TAnalysisType Type);
  void SetWindowSize(int32_t N);
  void SetProportionality(int32_t N);
  void SetRemoveDC(bool Value);
  void SetShowTotalPower(bool Value);
  TAnalysisType AnalysisType() const { return FAnalysisType; }
  int32_t WindowSize() const { return FWindowSize; }
  int32_t Proportionality() const { return FProportionality; }
  bool RemoveDC() const { return FRemoveDC; }
  bool ShowTotalPower() const { return FShowTotalPower; }

  // The row of the chart clicked last (the chart menu acts on it).
  TPSDLink* ClickedLink() const { return FClickedLink; }
  void SetClickedLink(TPSDLink* Link) { FClickedLink = Link; }
  // Writes the clicked link's raw spectrum; the error box on failure. FileName empty: ask.
  bool ExportClickedToCSV(const std::string& FileName);
  // Screen-saver multicast handler.
  void ScreenSaverChanged(TObject* Sender, bool Running);

  // Rows must read again: the container marks them and repaints their panels.
  std::function<void()> OnSettingsChange;
  // After the window closed (its rows taken out), so that the menus can follow.
  std::function<void()> OnClosed;
  // The screen keys go on to the container.
  std::function<void(QKeyEvent*)> OnKeyDown;
  std::function<void(QKeyEvent*)> OnKeyUp;
  // Asks for the CSV file name; empty cancels. A save dialog unless set.
  std::function<std::string()> AskCSVFileName;

  uint8_t OpacityInside = 255;
  uint8_t OpacityOutside = 150;

  // The panels placed by the layout formula (also on resizes of PnlClient).
  void LayoutPanels();
  // The menus' checks from the settings.
  void SyncMenus();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildMenus();
  QWidget* MakePanel(TPSDLink& Link);
  void SettingsChanged();
  void ShowChartMenu(TPSDLink* Link, const QPoint& GlobalPos);

  TAnalysisType FAnalysisType = TAnalysisType::PSD;
  int32_t FWindowSize = 256;
  TPSDLink* FClickedLink = nullptr;
  int32_t FProportionality = 1;
  std::vector<std::unique_ptr<TPSDLink>> FLinks;
  bool FRemoveDC = true;
  bool FScreenSaverRunning = false;
  bool FShowTotalPower = false;
};

}  // namespace quorvel
