// The EDF screen's context menus as the user sees them (after the positions of their tables
// and the removal of disabled top-level items), their enabling and checks, and the command
// ids dispatched to the container's operations.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EDFLoadTestSupport.h"
#include "foundation/UndoRedo.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/EDFScreenCommands.h"
#include "viewer/display/controls/MenuItemTags.h"

namespace quorvel::test {
namespace {

// The screen with its menus captured instead of shown and the dialogs of its commands
// replaced by a record of the commands that would open them.
class TMenuScreen : public TQVEDFPanelContainer {
 public:
  std::vector<std::string> Shown;
  std::vector<int32_t> Dialogs;
  std::vector<std::string> Executed;
  std::vector<int32_t> Offered{cmWindowProperties, cmAddSignals, cmRemovePanes, cmComposeSignals, cmSignalFilter};

  // Every visible item: "-" for a separator, submenu items indented, "~" before a disabled
  // item, " *" after a checked one; the shortcut column left out.
  static void List(const QMenu* Menu, const std::string& Indent, std::vector<std::string>& Lines) {
    for (const QAction* Item : Menu->actions()) {
      if (!Item->isVisible()) continue;
      std::string Text = Item->isSeparator() ? "-" : Item->text().section('\t', 0, 0).toStdString();
      if (!Item->isEnabled()) Text.insert(0, "~");
      if (Item->isChecked()) Text += " *";
      Lines.push_back(Indent);
      Lines.back() += Text;
      if (Item->menu() != nullptr) List(Item->menu(), Indent + "  ", Lines);
    }
  }

 protected:
  void ExecPopupMenu(QMenu* Menu, QPoint) override {
    Shown.clear();
    List(Menu, "", Shown);
  }
  bool HasCommandDialog(int32_t CommandId, const TUserEventInfo&) const override {
    return std::find(Offered.begin(), Offered.end(), CommandId) != Offered.end();
  }
  bool RunCommandDialog(int32_t CommandId, TUserEventInfo&) override {
    Dialogs.push_back(CommandId);
    return true;
  }
  // The screen's own dialogs are cancelled.
  int ExecuteDialog(QDialog& Dialog) override {
    Executed.push_back(Dialog.objectName().toStdString());
    return QDialog::Rejected;
  }
};

// 1 hour of "EEG" (uV), "Stages" (0 .. 9) and "Level" (0 .. 10), with annotations.
tb::EdfBuilder MenuRecording() {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(1);
  B.Records(3600);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
      [](double T) { return 50 * std::sin(T); }));
  B.AddSignal(
      tb::EdfSignal("Stages").Dimension("").Physical(0, 9).SamplesPerRecord(1).Values([](double) { return 2.0; }));
  B.AddSignal(
      tb::EdfSignal("Level").Dimension("").Physical(0, 10).SamplesPerRecord(1).Values([](double) { return 2.0; }));
  B.AddAnnotationSignal();
  B.Annotate(60, "Arousal", 5);
  return B;
}

struct TMenus {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TMenuScreen* C = new TMenuScreen;

  TMenus() {
    Host->resize(1000, 600);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 600);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    Files.Add(Folder.Write("m.edf", MenuRecording()), false, true, false);
    for (const char* Text : {"0:(+0)", "0:(+3)", "0:(+1)", "0:(+2)"}) EXPECT_NE(C->AddSignal(0, Text, -1, 0), nullptr);
    C->SetActiveTimeWindow(0);
    Period(300);
  }
  ~TMenus() {
    Host.reset();
    Files.Clear();
  }
  TMenus(const TMenus&) = delete;
  TMenus& operator=(const TMenus&) = delete;

  void Period(long double Seconds, int32_t W = 0) const {
    const IHPDateTime Start = Files.GetStartTime();
    C->SetTimeWindowPeriod(W, Start, CopyHPDateTimePlusSeconds(Start, Seconds));
    C->GetFilePanel(W)->SetReloadRequired(true);
    C->GetFilePanel(W)->Repaint();
  }
  // The menu of Area over window W (row R for the label column) as shown.
  std::vector<std::string> Menu(TPanelArea Area, int32_t W = 0, int32_t R = -1) const {
    TQVCustomPanel* Panel = Area >= acRowBody ? static_cast<TQVCustomPanel*>(C->GetCalibrationPanel(W))
                                              : static_cast<TQVCustomPanel*>(C->GetFilePanel(W));
    // The label column's row under the pointer is the menu's row.
    TQVCustomSignalCalibrationPanel* Labels = C->GetCalibrationPanel(W);
    if (R >= 0) {
      const TRect Rect = Labels->GetCalibration(R)->RowRect();
      Labels->GetAreaAt((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
      EXPECT_EQ(Labels->HoverRowIndex(), R);
    } else {
      Labels->GetAreaAt(-100, -100);
    }
    C->Shown.clear();
    C->ShowPopupMenu(Panel, Area, QPoint(0, 0));
    return C->Shown;
  }
};

using TLines = std::vector<std::string>;

TEST(EDFScreenMenusTest, TheTimeFieldAndSignalAreaMenus) {
  TMenus M;
  M.C->SetActiveSignalRow(0, 1);
  const TLines Start = {
      "First Page",         "Last Page",      "-",           "Go Forward...",    "  Page Forward",  "  1 Active Event",
      "  10 Pages Forward", "Go Backward...", "  Page Back", "  1 Active Event", "  10 Pages Back", "-",
      "User Defined..."};
  EXPECT_EQ(M.Menu(acStartTimeText), Start);
  const TLines End = {
      "Duration 1 second",    "Duration 10 seconds", "Duration 30 seconds", "Duration 1 minute", "Duration 3 minutes",
      "Duration 5 minutes *", "Duration 10 minutes", "Duration 1 hour",     "Duration 24 hours", "-",
      "Duration /2",          "Duration *2",         "Duration /10",        "Duration *10",      "-",
      "Whole recording",      "User Defined..."};
  EXPECT_EQ(M.Menu(acEndTimeText), End);
  // 45 s is none of the durations.
  M.Period(45);
  TLines Unchecked = End;
  Unchecked[5] = "Duration 5 minutes";
  EXPECT_EQ(M.Menu(acEndTimeText), Unchecked);
  // The signal area: the two menus above without "User Defined...", which follows them.
  TLines Area = {"Page"};
  for (size_t I = 0; I + 1 < Start.size(); ++I) Area.push_back("  " + Start[I]);
  Area.push_back("Duration");
  for (size_t I = 0; I + 1 < Unchecked.size(); ++I) Area.push_back("  " + Unchecked[I]);
  for (const char* Line : {"User Defined...", "-", "Properties..."}) Area.emplace_back(Line);
  EXPECT_EQ(M.Menu(acSignalArea), Area);
  // Without a page: the container's menu of the signal area (none).
  M.C->SetWindowPeriodNoSync(0, nullptr, nullptr);
  EXPECT_EQ(M.Menu(acSignalArea), TLines{});
}

TEST(EDFScreenMenusTest, TheActiveEventItemsNeedTheActiveWindowsRowWithAnnotations) {
  TMenus M;
  M.C->AddTimeWindow(M.C->GetFilePanelClass(), M.C->GetCalibrationPanelClass(), true);
  ASSERT_NE(M.C->AddSignal(1, "0:(+3)", -1, 0), nullptr);
  M.C->SetActiveTimeWindow(0);
  struct TCase {
    int32_t ActiveRow;
    int32_t MenuWindow;
    bool Enabled;
  };
  for (const TCase& Case : {TCase{1, 0, true}, TCase{0, 0, false}, TCase{1, 1, false}}) {
    SCOPED_TRACE(Case.ActiveRow * 10 + Case.MenuWindow);
    M.C->SetActiveSignalRow(0, Case.ActiveRow);
    const TLines Lines = M.Menu(acStartTimeText, Case.MenuWindow);
    const std::string Item = Case.Enabled ? "  1 Active Event" : "  ~1 Active Event";
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), Item), 2);
  }
}

TEST(EDFScreenMenusTest, RowMenusAndTheMenuBelowTheRows) {
  TMenus M;
  // A sampled row: every item of the table but the dialogs nobody offers.
  const TLines Sampled = {"Compose Signals...", "Set Label...",
                          "Set Marker Size",    "-",
                          "Scale...",           "  to fit pane",
                          "  gain/offset",      "Filter...",
                          "Clip to Pane",       "Logarithmic Scale",
                          "Show Values",        "-",
                          "Frequency analysis", "-",
                          "Remove Pane"};
  EXPECT_EQ(M.Menu(acRowLabel, 0, 0), Sampled);
  // Checks follow the row's flags.
  M.C->GetCalibrationLinks(0)->GetItem(0)->GetCalibration()->SetClipToPane(true);
  M.C->GetCalibrationLinks(0)->GetItem(0)->GetCalibration()->SetShowValues(true);
  TLines Checked = Sampled;
  Checked[8] += " *";
  Checked[10] += " *";
  EXPECT_EQ(M.Menu(acRowBody, 0, 0), Checked);
  // The frequency analysis item is checked while the row is in its window.
  M.C->ToggleFrequencyAnalysis(M.C->GetCalibrationLinks(0)->GetItem(0));
  Checked[12] += " *";
  EXPECT_EQ(M.Menu(acRowBody, 0, 0), Checked);
  M.C->ToggleFrequencyAnalysis(M.C->GetCalibrationLinks(0)->GetItem(0));
  // An annotation row: no trace to scale, clip or filter (without an annotation filter).
  const TLines Notes = {"-", "Scale...", "  ~to fit pane", "  ~gain/offset", "Show as Hypnogram",
                        "-", "-",        "Remove Pane"};
  EXPECT_EQ(M.Menu(acRowLabel, 0, 1), Notes);
  // "Show as Hypnogram" for a range of 0 .. 9, not 0 .. 10.
  // (A new row of a 0 .. 9 signal already shows it as a hypnogram: the item is checked.)
  const TLines Stages = M.Menu(acRowLabel, 0, 2), Level = M.Menu(acRowLabel, 0, 3);
  const auto Hypnogram = [](const std::string& Line) { return Line.rfind("Show as Hypnogram", 0) == 0; };
  EXPECT_NE(std::find_if(Stages.begin(), Stages.end(), Hypnogram), Stages.end());
  EXPECT_EQ(std::find_if(Level.begin(), Level.end(), Hypnogram), Level.end());

  const TLines Below = {"Add new signal(s)...",
                        "-",
                        "All signals scale to",
                        "  Fit pane",
                        "  Default value",
                        "All signals clip to pane",
                        "  On",
                        "  Off",
                        "All panes equal size",
                        "All panes logarithmic scale",
                        "  On",
                        "  Off",
                        "Set calibration(s)...",
                        "Set filter(s)...",
                        "Set marker size(s)...",
                        "-",
                        "Remove Pane(s)...",
                        "Remove All Panes",
                        "-",
                        "Remove timewindow"};
  EXPECT_EQ(M.Menu(acBelowRows), Below);
  // Nothing drawn, no files: only what needs neither.
  M.C->RemoveAllSignals(0);
  M.Files.Clear();
  EXPECT_EQ(M.Menu(acBelowRows), (TLines{"-", "Set marker size(s)...", "-", "-", "Remove timewindow"}));
}

TEST(EDFScreenMenusTest, CommandsReachTheirOperations) {
  TMenus M;
  TMenuScreen& C = *M.C;
  const auto Step = [&C](const char* Text) {
    return [&C, Text] {
      ASSERT_GT(C.UndoRedoList().Count(), 0);
      EXPECT_EQ(C.UndoRedoList().GetItem(C.UndoRedoList().Count() - 1).Text, Text);
    };
  };
  const auto Duration = [&M](double Seconds) {
    return [&M, Seconds] { EXPECT_NEAR(static_cast<double>(M.C->GetFilePanel(0)->GetDuration()), Seconds, 1e-6); };
  };
  const auto Dialog = [&C](int32_t Id) { return [&C, Id] { EXPECT_EQ(C.Dialogs, std::vector<int32_t>{Id}); }; };
  const auto Row = [&C] { return C.GetCalibrationLinks(0)->GetItem(0)->GetCalibration(); };
  struct TCase {
    int32_t Id;
    TPanelArea Area;
    std::function<void()> Check;
  };
  const TCase Cases[] = {
      {cmDurationTimes10, acEndTimeText, Duration(3000)},
      {cmDurationDiv10, acEndTimeText, Duration(30)},
      {cmDurationTimes2, acEndTimeText, Duration(600)},
      {cmDurationDiv2, acEndTimeText, Duration(150)},
      {cmAllLogScaleOn, acBelowRows, [&] { EXPECT_TRUE(Row()->LogScale()); }},
      {cmAllLogScaleOff, acBelowRows, Step("All panes logarithmic scale on/off")},
      {cmLogScale, acRowLabel, [&] { EXPECT_TRUE(Row()->LogScale()); }},
      {cmAllClipOff, acBelowRows, Step("All clip to pane False")},
      {cmAllClipOn, acBelowRows, Step("All clip to pane True")},
      {cmShowValues, acRowLabel, [&] { EXPECT_TRUE(Row()->ShowValues()); }},
      {cmShowAsHypnogram, acRowLabel, Step("Enable show as hypnogram")},
      {cmAllPanesEqualSize, acBelowRows, Step("All signals same size")},
      {cmAllScaleToDefault, acBelowRows, Step("All signals scale to default")},
      {cmAllScaleToFit, acBelowRows, Step("All scale to fit")},
      {cmClipToPane, acRowLabel, Step("Clip to pane")},
      {cmScaleToDefault, acRowLabel, Step("Scale to default")},
      {cmScaleToFit, acRowLabel, Step("Scale to fit")},
      {cmWindowProperties, acSignalArea, Dialog(cmWindowProperties)},
      {cmAddSignals, acBelowRows, Dialog(cmAddSignals)},
      {cmComposeSignals, acRowLabel, Dialog(cmComposeSignals)},
      {cmSignalFilter, acRowLabel, Dialog(cmSignalFilter)},
      {cmRemovePanes, acBelowRows, Dialog(cmRemovePanes)},
      {cmSetCalibrations, acBelowRows, [&] { EXPECT_EQ(C.Executed, std::vector<std::string>{"FrmSetCalibrations"}); }},
      {cmSetFilters, acBelowRows, [&] { EXPECT_EQ(C.Executed, std::vector<std::string>{"FrmSetSignalFilters"}); }},
      {cmSetMarkerSizes, acBelowRows, Step("Set signal(s) marker sizes")},
      // Not offered: nothing happens.
      {cmComposeAnnotations, acRowLabel, [&] { EXPECT_TRUE(C.Dialogs.empty()); }},
      // The frequency analysis is the container's own window.
      {cmFrequencyAnalysis, acRowLabel,
       [&] {
         EXPECT_TRUE(C.Dialogs.empty());
         EXPECT_TRUE(C.InFrequencyAnalysis(C.GetCalibrationLinks(0)->GetItem(0)));
       }},
      // The container's own ids still reach it.
      {cmWholeRecording, acEndTimeText, Duration(3600)},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Id);
    M.Period(300);
    C.Dialogs.clear();
    C.Executed.clear();
    C.UndoRedoList().Clear();
    C.SetActiveSignalRow(0, 0);
    TQVCustomPanel* Panel = Case.Area >= acRowBody ? static_cast<TQVCustomPanel*>(C.GetCalibrationPanel(0))
                                                   : static_cast<TQVCustomPanel*>(C.GetFilePanel(0));
    std::unique_ptr<TUserEventInfo> Info = C.NewUserEventInfo(0, 0, Case.Area, Panel);
    Info->TimeWindowIndex = 0;
    Info->RowIndex = Case.Area >= acRowBody && Case.Area != acBelowRows ? 0 : -1;
    C.DoCommand(Case.Id, *Info);
    Case.Check();
  }
}

}  // namespace
}  // namespace quorvel::test
