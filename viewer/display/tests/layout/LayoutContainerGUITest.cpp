// The screen's dialog layer with scripted dialogs: adding signals through the add-signal
// dialog (one step, Cancel records none), the keypad keys, removing rows by identity, a
// row's composition and filter, and the window properties with the user's defaults.
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/FrmAddScreenSignal.h"
#include "viewer/display/dialogs/FrmTimeWindowProperties.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {
namespace {

// Runs every dialog through Script instead of showing it; no script: Cancel.
class TScriptedGUIContainer : public TQVEDFPanelXMLLayoutContainerGUI {
 public:
  std::function<int(QDialog&)> Script;
  // Object names in the order the dialogs were run. A name goes in even when no Script is set, so
  // an empty list proves that no dialog came up at all. Nothing clears it between two calls in one
  // test.
  std::vector<std::string> Shown;
  // Read before Script runs and overwritten by the next dialog, so after a call it tells whether
  // the last dialog ran under the lock, while InteractionLocked() by then tells whether the lock
  // was given back.
  bool LockedWhileShown = false;

 protected:
  int ExecuteDialog(QDialog& Dialog) override {
    Shown.push_back(Dialog.objectName().toStdString());
    LockedWhileShown = InteractionLocked();
    // The test for an empty Script is needed because calling an empty std::function throws
    // std::bad_function_call.
    return Script ? Script(Dialog) : QDialog::Rejected;
  }
};

// Host carries the container, and C is a plain pointer that no code here deletes. TearDown
// therefore destroys Host first and empties Files after it, since the container was given a
// pointer to Files in SetUp.
struct TGUIScreen : ::testing::Test {
  TLayoutFolder Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TScriptedGUIContainer* C = new TScriptedGUIContainer;

  void SetUp() override {
    Host->resize(1000, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 700);
    C->SetFilesList(&Files);
    // Showing the host and running the event loop once lets the pending show and resize events
    // arrive before a test starts.
    Host->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Host.reset();
    Files.Clear();
  }
  // Kept out of SetUp because some tests first check the screen with no file open. The order
  // matters: FileA becomes file 0 and FileB file 1, which is what the "0:" and "1:" in the signal
  // definitions refer to.
  void Open() {
    Files.Add(Folder.FileA, false, true, false);
    Files.Add(Folder.FileB, false, true, false);
  }
  int32_t Rows(int32_t W = 0) const { return C->GetCalibrationLinks(W)->GetCount(); }
  TEDFCalibrationToSignalsLink& Row(int32_t R, int32_t W = 0) const { return *C->GetCalibrationLinks(W)->GetItem(R); }
  // Looks at the first source alone; a row with several sources needs GetSource(I) for the others.
  std::string Definition(int32_t R, int32_t W = 0) const {
    return Row(R, W).GetSource(0)->GetCombiSignal()->Definition();
  }
  // Accepts the add-signal dialog after Act.
  static std::function<int(QDialog&)> AddDialog(const std::function<void(TFrmAddScreenSignal&)>& Act) {
    // Act is captured by value because the returned function is stored in C->Script and runs long
    // after AddDialog has returned. Whatever Act itself captures by reference must still live when
    // the dialog runs.
    return [Act](QDialog& D) {
      // The cast to a reference throws std::bad_cast when another dialog comes up, so the test
      // fails there instead of working on the wrong form.
      auto& Form = dynamic_cast<TFrmAddScreenSignal&>(D);
      Act(Form);
      // BtnAddClick is called directly and would run even with the button disabled, which a user
      // cannot do, so a disabled button counts as Cancel. The cast to int gives both returns of
      // the lambda the same type, which its return type deduction requires.
      if (!Form.BtnAdd->isEnabled()) return static_cast<int>(QDialog::Rejected);
      Form.BtnAddClick();
      return Form.result();
    };
  }
};

TEST_F(TGUIScreen, AddsTheSignalsPickedAsOneStep) {
  std::vector<std::string> Result;
  EXPECT_FALSE(C->SelectScreenSignals(Result));  // no file open: no dialog
  EXPECT_TRUE(C->Shown.empty());
  Open();
  // Opening the files can leave steps in the history; emptying it makes the counts below start
  // from 0.
  C->UndoRedoList().Clear();
  // Cancel adds nothing and records no step.
  EXPECT_FALSE(C->AddSignalsWithDialog(0));
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(C->UndoRedoList().Count(), 0);
  // Script is still empty here, so the dialog was run and cancelled. The two checks together show
  // the lock held while it ran and released after the cancel.
  EXPECT_FALSE(C->InteractionLocked());
  EXPECT_TRUE(C->LockedWhileShown);
  // OK: every signal of the file, in header order, selected at the start; focus on BtnAdd.
  std::vector<std::string> Selected;
  bool AddFocused = false;
  // This Act selects nothing itself; it records what the dialog preselected and then accepts it,
  // so the rows below come from the default selection.
  C->Script = AddDialog([&](TFrmAddScreenSignal& Form) {
    for (QTreeWidgetItem* Item : Form.LBSignals->selectedItems()) Selected.push_back(TreeLineText(Item));
    AddFocused = Form.focusWidget() == Form.BtnAdd;
  });
  EXPECT_TRUE(C->AddSignalsWithDialog(0));
  EXPECT_EQ(Selected.size(), 4U);
  EXPECT_TRUE(AddFocused);
  ASSERT_EQ(Rows(), 4);
  // A signal picked by itself is written without a sign, for example "0:(2)" for R = 2; the signed
  // form appears once signals are combined.
  for (int32_t R = 0; R < 4; ++R) EXPECT_EQ(Definition(R), "0:(" + std::to_string(R) + ")");
  // Four rows came in but the history grew by one entry, so a single undo covers the whole pick.
  ASSERT_EQ(C->UndoRedoList().Count(), 1);
  EXPECT_EQ(C->UndoRedoList().GetItem(0).Text, "Add signals");
  // The file picked is remembered for the next time.
  C->Script = AddDialog([](TFrmAddScreenSignal& Form) {
    // The file is set before the signals because the indices count within the file shown: {0}
    // after SetFileIndex(1) gives the definition "1:(0)".
    Form.SetFileIndex(1);
    Form.SelectSignals({0});
  });
  EXPECT_TRUE(C->AddSignalsWithDialog(0));
  EXPECT_EQ(C->LastFileIndex, 1);
  EXPECT_EQ(Definition(4), "1:(0)");
  // A remembered file closed since: the first file.
  C->LastFileIndex = 5;
  // Starts at -1, which no file has, so the check for 0 below would also fail if the dialog did
  // not run.
  int32_t FileShown = -1;
  C->Script = [&](QDialog& D) {
    FileShown = dynamic_cast<TFrmAddScreenSignal&>(D).GetFileIndex();
    return static_cast<int>(QDialog::Rejected);
  };
  EXPECT_FALSE(C->AddSignalsWithDialog(0));
  EXPECT_EQ(FileShown, 0);
}

TEST_F(TGUIScreen, ALoneHypnogramRowShowsItsWholeSignal) {
  Open();
  // A page of 30 s to 60 s, clearly smaller than the recording, so that the change to the whole
  // signal, 0 s to 600 s, can be seen.
  C->SetWindowPeriodNoSync(0, NightTime(30), NightTime(60));
  C->UndoRedoList().Clear();  // the steps of opening the files
  // The 0..9 signal arrives as a hypnogram row.
  C->Script = AddDialog([](TFrmAddScreenSignal& Form) { Form.SelectSignals({2}); });
  ASSERT_TRUE(C->AddSignalsWithDialog(0));
  ASSERT_TRUE(Row(0).GetShowAsHypnogram());
  EXPECT_NEAR(static_cast<double>(C->GetFilePanel(0)->GetStartTime()->SecondsSince(NightTime(0))), 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(C->GetFilePanel(0)->GetEndTime()->SecondsSince(NightTime(600))), 0, 1e-6);
  ASSERT_EQ(C->UndoRedoList().Count(), 1);
  // One signal gives the singular text, where four gave "Add signals" in the test above.
  EXPECT_EQ(C->UndoRedoList().GetItem(0).Text, "Add signal");
  // A second row: the period stays.
  C->SetWindowPeriodNoSync(0, NightTime(30), NightTime(60));
  // Script is unchanged, so signal 2 is added again, now as the second row. The start stays at 30
  // s because the page widens for a hypnogram row that stands alone.
  ASSERT_TRUE(C->AddSignalsWithDialog(0));
  EXPECT_NEAR(static_cast<double>(C->GetFilePanel(0)->GetStartTime()->SecondsSince(NightTime(30))), 0, 1e-6);
}

TEST_F(TGUIScreen, InformationModeShowsTheFirstFile) {
  C->ShowOpenFileInformation();
  EXPECT_TRUE(C->Shown.empty());
  Open();
  // Remembers the second file on purpose: information mode must ignore it and open at file 0.
  C->LastFileIndex = 1;
  bool Info = false;
  int32_t File = -1;
  C->Script = [&](QDialog& D) {
    auto& Form = dynamic_cast<TFrmAddScreenSignal&>(D);
    Info = Form.InfoMode();
    File = Form.GetFileIndex();
    // Accepting in information mode must still add nothing, which the row count of 0 checks.
    return static_cast<int>(QDialog::Accepted);
  };
  C->ShowOpenFileInformation();
  EXPECT_TRUE(Info);
  EXPECT_EQ(File, 0);
  EXPECT_EQ(Rows(), 0);
}

TEST_F(TGUIScreen, KeypadKeys) {
  int Asked = 0;
  C->Script = [&](QDialog&) {
    ++Asked;
    return static_cast<int>(QDialog::Rejected);
  };
  std::vector<const TEDFCalibrationToSignalsLink*> Remove;
  int RemoveAsked = 0;
  // Stands in for the remove dialog. Returning false means Cancel, so the row stays there for the
  // cases that follow, and the separate counter tells a removal request from an add dialog.
  C->Dialogs.ChooseRowsToRemove = [&](TQVEDFPanelXMLLayoutContainerGUI&, int32_t,
                                      std::vector<const TEDFCalibrationToSignalsLink*>&) {
    ++RemoveAsked;
    return false;
  };
  struct TCase {
    const char* Name;
    uint16_t Key;
    TShiftState Shift;
    bool Keypad;
    bool Consumed;
    int AddDialogs;
    int RemoveDialogs;
  };
  const auto Run = [&](const TCase& Case) {
    Asked = 0;
    RemoveAsked = 0;
    // A copy, because KeyDown takes the key by reference and sets it to 0 when it has handled it;
    // a key that is still nonzero goes on to others.
    uint16_t Key = Case.Key;
    C->KeyDown(Key, Case.Shift, Case.Keypad);
    EXPECT_EQ(Key == 0, Case.Consumed) << Case.Name;
    EXPECT_EQ(Asked, Case.AddDialogs) << Case.Name;
    EXPECT_EQ(RemoveAsked, Case.RemoveDialogs) << Case.Name;
  };
  C->SetActiveTimeWindow(0);
  // With no file there is nothing to add and with no row nothing to remove, so both keys must stay
  // unhandled and open no dialog.
  Run({"+ without files", VK_ADD, 0, true, false, 0, 0});
  Run({"- without rows", VK_SUBTRACT, 0, true, false, 0, 0});
  Open();
  C->AddSignal(0, "0:(0)", -1, 0);
  C->SetActiveTimeWindow(0);
  for (const TCase& Case :
       {TCase{"+", VK_ADD, 0, true, true, 1, 0}, TCase{"-", VK_SUBTRACT, 0, true, true, 0, 1},
        TCase{"shift +", VK_ADD, ssShift, true, false, 0, 0}, TCase{"ctrl -", VK_SUBTRACT, ssCtrl, true, false, 0, 0},
        TCase{"alt +", VK_ADD, ssAlt, true, false, 0, 0},
        TCase{"+ of the main keyboard", VK_ADD, 0, false, false, 0, 0},
        TCase{"Esc", VK_ESCAPE, 0, true, false, 0, 0}}) {
    Run(Case);
  }
  // Locked: every key goes on unhandled here.
  C->SetInteractionLocked(true);
  Run({"+ while locked", VK_ADD, 0, true, false, 0, 0});
  // The lock has to be released before the Qt events below, or "+" would go unhandled as in the
  // case just run.
  C->SetInteractionLocked(false);
  // Through Qt: Key_Plus with the keypad flag opens the dialog, without it does not.
  QKeyEvent Keypad(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
  Asked = 0;
  // sendEvent delivers the event before it returns, so the counter can be read on the next line.
  QApplication::sendEvent(C, &Keypad);
  EXPECT_EQ(Asked, 1);
  QKeyEvent Main(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
  // Asked is not reset in between: a count that stays at 1 shows that this second event opened
  // nothing.
  QApplication::sendEvent(C, &Main);
  EXPECT_EQ(Asked, 1);
}

TEST_F(TGUIScreen, RemovesTheChosenRowsByIdentity) {
  Open();
  // A row argument of -1 appends a new row. After the two calls that follow, the rows are 0:(0),
  // 0:(1), 0:(2), 1:(0) and 0:(3) at indices 0 to 4.
  for (int32_t S = 0; S < 3; ++S) C->AddSignal(0, "0:(" + std::to_string(S) + ")", -1, 0);
  C->AddSignal(0, "1:(0)", -1, 0);
  C->AddSignal(0, "0:(3)", -1, 0);
  ASSERT_EQ(Rows(), 5);
  C->UndoRedoList().Clear();
  EXPECT_FALSE(C->RemoveSignalsWithDialog(0));  // the dialog cancelled
  // Cancel: nothing removed, no step.
  C->Dialogs.ChooseRowsToRemove = [](TQVEDFPanelXMLLayoutContainerGUI&, int32_t,
                                     std::vector<const TEDFCalibrationToSignalsLink*>&) { return false; };
  EXPECT_FALSE(C->RemoveSignalsWithDialog(0));
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(C->UndoRedoList().Count(), 0);
  // Rows 2 and 4 (1-based), that is indices 1 and 3.
  C->Dialogs.ChooseRowsToRemove = [this](TQVEDFPanelXMLLayoutContainerGUI&, int32_t W,
                                         std::vector<const TEDFCalibrationToSignalsLink*>& Chosen) {
    // The choice is handed over as pointers to rows and not as indices. Once index 1 is removed,
    // the row that was at 3 stands at 2, so a stored index would then hit 0:(3) instead of 1:(0).
    Chosen = {&Row(1, W), &Row(3, W)};
    return true;
  };
  EXPECT_TRUE(C->RemoveSignalsWithDialog(0));
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(Definition(0), "0:(0)");
  EXPECT_EQ(Definition(1), "0:(2)");
  EXPECT_EQ(Definition(2), "0:(3)");
  ASSERT_EQ(C->UndoRedoList().Count(), 1);
  EXPECT_EQ(C->UndoRedoList().GetItem(0).Text, "Remove signal(s)");
  // One undo must bring back both rows, as they went in one step.
  C->Undo();
  EXPECT_EQ(Rows(), 5);
}

TEST_F(TGUIScreen, EditsARowsComposition) {
  Open();
  C->AddSignal(0, "0:(0)", -1, 0);
  // A label of the row's own, different from the signal's, so that the later check shows the
  // derived label taking its place.
  Row(0).GetCalibration()->SetLabel("My EEG");
  C->UndoRedoList().Clear();
  // The dialog opens with the row's signal once; Cancel changes nothing and records no step.
  std::vector<std::string> Lines;
  bool Edit = false;
  C->Script = [&](QDialog& D) {
    auto& Form = dynamic_cast<TFrmAddScreenSignal&>(D);
    // Besides the mode this checks that the button is disabled as long as the composition is
    // unchanged.
    Edit = Form.EditMode() && !Form.BtnAdd->isEnabled();
    for (int I = 0; I < Form.LBSignalComposition->topLevelItemCount(); ++I)
      Lines.push_back(TreeLineText(Form.LBSignalComposition->topLevelItem(I)));
    return static_cast<int>(QDialog::Rejected);
  };
  C->EditSignalComposition(Row(0));
  EXPECT_TRUE(Edit);
  // The line shows sign, file and the signal's own label, not the row's label "My EEG".
  EXPECT_EQ(Lines, (std::vector<std::string>{"+\t0:\tEEG Fpz-Cz\t"}));
  EXPECT_EQ(C->UndoRedoList().Count(), 0);
  EXPECT_EQ(Definition(0), "0:(0)");
  // EEG minus EOG: other dimensions (uV, mV) share the base unit V.
  C->Script = AddDialog([](TFrmAddScreenSignal& Form) {
    // Signal 1 is selected and then taken in with the argument true, which subtracts it: signal 0
    // becomes "0:(+0-1)". The row keeps one source, since this is one combined signal and not a
    // second source beside the first.
    Form.SelectSignals({1});
    Form.BtnCombiAddClick(true);
  });
  C->EditSignalComposition(Row(0));
  ASSERT_EQ(Rows(), 1);
  ASSERT_EQ(Row(0).GetSourceCount(), 1);
  EXPECT_EQ(Definition(0), "0:(+0-1)");
  ASSERT_EQ(C->UndoRedoList().Count(), 1);
  EXPECT_EQ(C->UndoRedoList().GetItem(0).Text, "Signal composition");
  const TQVEDFCalibration& Calibration = *Row(0).GetCalibration();
  EXPECT_EQ(Calibration.Label(), Row(0).GetSource(0)->GetCombiSignal()->DerivedLabel());
  EXPECT_TRUE(Calibration.IsPhysical());
  EXPECT_FALSE(Row(0).GetShowAsHypnogram());
}

TEST_F(TGUIScreen, FilterEditsGiveTheRowTheFilteredDimension) {
  Open();
  C->AddSignal(0, "0:(0)", -1, 0);
  // A row argument of 0 instead of -1 adds the signal to row 0 as its second source.
  C->AddSignal(0, "0:(1)", 0, 0);
  ASSERT_EQ(Row(0).GetSourceCount(), 2);
  C->UndoRedoList().Clear();
  C->EditSignalFilter(Row(0));  // the dialog cancelled: nothing
  EXPECT_EQ(C->UndoRedoList().Count(), 0);
  std::string Given;
  // Text goes both ways: it arrives with the filter in use, kept in Given, and leaves with the new
  // one. Returning true accepts it.
  C->Dialogs.EditSampledFilter = [&](TEDFSourceDataToScreenSignalLink&, std::string& Text) {
    Given = Text;
    Text = "HP(1/0.3)";
    return true;
  };
  C->EditSignalFilter(Row(0));
  EXPECT_EQ(Given, "");
  // Both sources must end with the new filter although the row was edited once, and the history
  // must gain one step and not one per source.
  for (int32_t I = 0; I < 2; ++I) EXPECT_EQ(Row(0).GetSource(I)->GetCombiSignal()->FilterText(), "HP(1/0.3)");
  // uV and mV after filtering: the row's dimension is "?".
  EXPECT_EQ(Row(0).GetCalibration()->Unit(), "?");
  ASSERT_EQ(C->UndoRedoList().Count(), 1);
  EXPECT_EQ(C->UndoRedoList().GetItem(0).Text, "Edit filter(s)");
}

TEST_F(TGUIScreen, AnnotationBarsKeepRemoveAndAddSources) {
  Open();
  TEDFSourceDataToScreenSignalLink* Arousal = C->AddSignal(0, "0:(3)", -1, 0);
  Arousal->GetCombiSignal()->SetFilterText("Arousal");
  C->AddSignal(0, "0:(3)", 0, 0)->GetCombiSignal()->SetFilterText("Apnea");
  C->AddSignal(0, "0:(3)", 0, 0)->GetCombiSignal()->SetFilterText(AnnotationTagPattern("EEG Fpz-Cz"));
  ASSERT_EQ(Row(0).GetSourceCount(), 3);
  Arousal->GetAnnotationPanelSignal()->SetColor(0x00FF8000);
  Row(0).GetCalibration()->SetAnnotationHeightPercentage(40);
  C->UndoRedoList().Clear();
  EXPECT_FALSE(C->EditAnnotationBars(Row(0)));  // the dialog cancelled
  TAnnotationBarsEdit Seen;
  C->Dialogs.EditAnnotationBars = [&](TAnnotationBarsEdit& Edit) {
    // Copied before the bars are changed below, so the later checks on Seen are about what the
    // dialog was given and not about what it returned.
    Seen = Edit;
    // The first and the third bar go, a bar of the second file comes, the second bar's
    // filter changes, all bars become vertical.
    TAnnotationsSignalProperties Apnea = Edit.Bars[1];
    Apnea.Filter = "Apnea|Hypopnea";
    TAnnotationsSignalProperties New;
    New.Definition = "1:(1)";
    New.Filter = "Hypopnea";
    New.BarColor = 0x0000FF00;
    Edit.Bars = {Apnea, New};
    Edit.Orientation = aoVertical;
    Edit.Duration = 120;
    return true;
  };
  EXPECT_TRUE(C->EditAnnotationBars(Row(0)));
  ASSERT_EQ(Seen.Bars.size(), 3U);
  EXPECT_EQ(Seen.PanePercentage, 40);
  EXPECT_EQ(Seen.Bars[0].BarColor, 0x00FF8000U);
  EXPECT_EQ(Seen.Bars[0].SourceId, 0);
  EXPECT_TRUE(Seen.Bars[0].Editable);
  EXPECT_FALSE(Seen.Bars[2].Editable);  // a tag source
  // Three bars less the first and third plus the new one leave two: the former second source now
  // stands at 0 and the signal of the second file at 1.
  ASSERT_EQ(Row(0).GetSourceCount(), 2);
  EXPECT_EQ(Row(0).GetSource(0)->GetCombiSignal()->FilterText(), "Apnea|Hypopnea");
  EXPECT_EQ(Row(0).GetSource(1)->GetCombiSignal()->Definition(), "1:(1)");
  EXPECT_EQ(Row(0).GetSource(1)->GetAnnotationPanelSignal()->Color(), 0x0000FF00U);
  EXPECT_EQ(Row(0).GetCalibration()->Orientation(), aoVertical);
  EXPECT_EQ(static_cast<double>(Row(0).GetCalibration()->Duration()), 120.0);
  EXPECT_TRUE(Row(0).GetCalibration()->AnnotationsOnly());
  EXPECT_FALSE(C->InteractionLocked());
}

// The same numbering serves the tick box in the next test, where "H" shows as index 3 and index 4
// gives "D". An empty format or an unknown letter falls to 0.
TEST(TimeTickItems, FirstLetterOfTheFormat) {
  for (const auto& [Format, Item] : std::vector<std::pair<std::string, int32_t>>{
           {"", 0}, {"S", 1}, {"N", 2}, {"H", 3}, {"D", 4}, {"M", 5}, {"Y", 6}, {"C", 7}, {"x", 0}, {"HD", 3}}) {
    EXPECT_EQ(TimeTickItemOfFormat(Format), Item) << Format;
  }
}

TEST_F(TGUIScreen, WindowPropertiesApplyAndBecomeTheUsersDefaults) {
  Open();
  while (C->GetTimeWindowCount() < 2) C->NewTimeWindow(true);
  TQVCustomFilePanel& Panel = *C->GetFilePanel(1);
  Panel.SetTickMarks("H");
  Panel.SetMouseMoveOptions(3);
  Panel.SetSidePanelsEnabled(true);
  Panel.SetSidePanelWidthLeft(12.5);
  C->SetAnnotationTransparency(255);
  // The form is built here and not through the container, so that its fields can be read and OK
  // pressed several times on the same form.
  TFrmTimeWindowProperties Form;
  Form.SetContainer(C);
  EXPECT_FALSE(Form.BtnOk->isEnabled());  // no window yet
  Form.SetTimeWindowIndex(1);
  EXPECT_TRUE(Form.BtnOk->isEnabled());
  EXPECT_EQ(Form.CBShowTimeTicks->currentIndex(), 3);
  EXPECT_TRUE(Form.CBShowMouseTimeBar->isChecked());
  EXPECT_TRUE(Form.CBShowMouseTimeBarTime->isChecked());
  // The width of 12.5 is shown rounded to a whole number, 13. The next line turns full opacity,
  // 255, into a transparency of 0 %.
  EXPECT_EQ(Form.EdtSidePanelWidthLeft->text().toStdString(), "13");
  EXPECT_EQ(Form.EdtTransparency->text().toStdString(), "0");
  // Mouse-move options from the dialog: 0, 1, 3.
  Form.CBShowMouseTimeBar->setChecked(false);
  // The box for the time is still checked here, yet the result is 0: without the bar its time does
  // not count.
  EXPECT_EQ(Form.MouseMoveOptions(), 0);
  Form.CBShowMouseTimeBar->setChecked(true);
  Form.CBShowMouseTimeBarTime->setChecked(false);
  EXPECT_EQ(Form.MouseMoveOptions(), 1);
  Form.CBShowMouseTimeBarTime->setChecked(true);
  EXPECT_EQ(Form.MouseMoveOptions(), 3);
  Form.CBShowMouseTimeBar->setChecked(false);
  // setChecked does not emit clicked, so the click handler is called by hand to update the
  // dependent box.
  Form.CBShowMouseTimeBarClick();
  EXPECT_FALSE(Form.CBShowMouseTimeBarTime->isEnabled());
  // Transparency 100/0/50 % give opacity 0/255/128.
  for (const auto& [Percent, Opacity] : std::vector<std::pair<const char*, int>>{{"100", 0}, {"0", 255}, {"50", 128}}) {
    Form.EdtTransparency->setText(Percent);
    Form.BtnOkClick();
    // The opacity is 255 * (100 - percent) / 100, rounded: 50 % gives 127.5 and so 128.
    EXPECT_EQ(C->AnnotationTransparency(), Opacity) << Percent;
  }
  // Not a number: the opacity and the widths stay.
  const double WidthBefore = Panel.LeftPanelPercent();
  Form.EdtTransparency->setText("half");
  Form.EdtSidePanelWidthLeft->setText("wide");
  Form.CBShowTimeTicks->setCurrentIndex(0);
  Form.BtnOkClick();
  EXPECT_EQ(C->AnnotationTransparency(), 128);
  // Compared with a width read just before and not with 12.5, because the earlier OK clicks ran
  // with this field at "13".
  EXPECT_DOUBLE_EQ(Panel.LeftPanelPercent(), WidthBefore);
  // The unreadable numbers do not stop the rest of the dialog from being applied: tick index 0
  // clears the format, and the unchecked bar gives mouse-move options 0.
  EXPECT_EQ(Panel.TickMarks(), "");
  EXPECT_EQ(Panel.MouseMoveOptions(), 0U);
  EXPECT_EQ(C->GetFilePanel(0)->TickMarks(), "");  // only the chosen window
  // Applied to all windows and stored as the user's defaults.
  TQuorvelSettingsINIStorage Settings("");
  Form.SetSettings(&Settings);
  Form.EdtTransparency->setText("40");
  Form.CBShowTimeTicks->setCurrentIndex(4);
  Form.CBShowMouseTimeBar->setChecked(true);
  Form.CBShowMouseTimeBarTime->setChecked(true);
  Form.CBShowRangeInSignalPane->setChecked(true);
  Form.CBApplyToAllTimeWindows->setChecked(true);
  Form.CBSetAsCurrentUserDefault->setChecked(true);
  Form.BtnOkClick();
  for (int32_t W = 0; W < 2; ++W) {
    EXPECT_EQ(C->GetFilePanel(W)->TickMarks(), "D");
    EXPECT_EQ(C->GetFilePanel(W)->MouseMoveOptions(), 3U);
  }
  EXPECT_TRUE(C->ShowRangeInSignalPane());
  // 40 % transparency gives 255 * 60 / 100 = 153. The settings below keep the 40 as typed, not the
  // opacity.
  EXPECT_EQ(C->AnnotationTransparency(), 153);
  std::string Value;
  const std::vector<std::pair<std::string, std::string>> Stored = {{"TimeWindow/AnnotationTransparency", "40"},
                                                                   {"TimeWindow/TimeTickFormat", "D"},
                                                                   {"TimeWindow/MouseMoveDrawOptions", "3"},
                                                                   {"TimeWindow/ShowRangeInSignalPane", "True"}};
  for (const auto& [Key, Expected] : Stored) {
    EXPECT_TRUE(Settings.ReadString(Key, Value, slUser)) << Key;
    EXPECT_EQ(Value, Expected) << Key;
  }
  // Through the container: the dialog under the lock, which is put back as it was.
  C->SetInteractionLocked(true);
  // Locked before the call on purpose: the dialog must leave the lock on when it was on, where the
  // earlier tests expect it off again.
  C->Script = [](QDialog& D) {
    EXPECT_EQ(D.objectName(), "FrmTimeWindowProperties");
    return static_cast<int>(QDialog::Rejected);
  };
  EXPECT_FALSE(C->EditTimeWindowProperties(0));
  EXPECT_TRUE(C->InteractionLocked());
  // The screen has two windows, so index 7 names none and the call returns false.
  EXPECT_FALSE(C->EditTimeWindowProperties(7));
}

}  // namespace
}  // namespace quorvel::test
