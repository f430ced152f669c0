// The screen's own dialogs behind its commands, driven through the container: the remove
// dialog, the filter dialogs of sampled and annotation rows, the annotation bars dialog
// with the add-signal dialog as its picker, the DC un-attenuation of a composition, the
// annotation font, and the screen as the annotations window sees it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "foundation/Prompter.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/annotations/AnnotationLinesModel.h"
#include "viewer/display/annotations/FrmShowAnnotations.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmAddScreenSignal.h"
#include "viewer/display/dialogs/FrmEditSignalFilter.h"
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/display/dialogs/FrmRemoveSignals.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {
namespace {

// Runs each dialog through the script of its object name; none: Cancel.
class TDialogScreen : public TQVEDFPanelXMLLayoutContainerGUI {
 public:
  std::map<std::string, std::function<int(QDialog&)>> Scripts;
  std::vector<std::string> Shown;

 protected:
  int ExecuteDialog(QDialog& Dialog) override {
    const std::string Name = Dialog.objectName().toStdString();
    Shown.push_back(Name);
    const auto Script = Scripts.find(Name);
    return Script != Scripts.end() ? Script->second(Dialog) : QDialog::Rejected;
  }
};

template <class TForm>
std::function<int(QDialog&)> On(const std::function<int(TForm&)>& Act) {
  return [Act](QDialog& D) { return Act(dynamic_cast<TForm&>(D)); };
}

struct TDialogs : ::testing::Test {
  TLayoutFolder Folder;
  TEDFFilesList Files;
  TScriptedPrompter Prompts;
  TScopedPrompter PromptsInstalled{Prompts};
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TDialogScreen* C = new TDialogScreen;

  void SetUp() override {
    Host->resize(1000, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 700);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    Files.Add(Folder.FileA, false, true, false);
    Files.Add(Folder.FileB, false, true, false);
  }
  void TearDown() override {
    Host.reset();
    Files.Clear();
  }
  int32_t Rows() const { return C->GetCalibrationLinks(0)->GetCount(); }
  TEDFCalibrationToSignalsLink& Row(int32_t R) const { return *C->GetCalibrationLinks(0)->GetItem(R); }
  std::string Definition(int32_t R, int32_t S = 0) const { return Row(R).GetSource(S)->GetCombiSignal()->Definition(); }
  std::string Filter(int32_t R, int32_t S = 0) const { return Row(R).GetSource(S)->GetCombiSignal()->FilterText(); }
  std::vector<std::string> Steps() const {
    std::vector<std::string> Texts;
    for (int32_t I = 0; I < C->UndoRedoList().Count(); ++I) Texts.push_back(C->UndoRedoList().GetItem(I).Text);
    return Texts;
  }
};

TEST_F(TDialogs, TheRemoveDialogListsTheRowsAndRemovesTheChosenOnes) {
  for (const char* D : {"0:(0)", "0:(1)", "0:(2)", "1:(0)", "0:(0)"}) C->AddSignal(0, D, -1, 0);
  C->SetActiveSignalRow(0, 2);
  C->UndoRedoList().Clear();
  int32_t Listed = -1, SignalTypes = -1;
  bool ActiveSelected = false;
  C->Scripts["FrmRemoveSignals"] = On<TFrmRemoveSignals>([&](TFrmRemoveSignals& Form) {
    Listed = Form.Frame->ListedCount();
    SignalTypes = Form.Frame->CBSelectBySignalType->count();
    ActiveSelected = Form.Frame->GetSelectedCount() == 1 && Form.BtnRemove->isEnabled();
    // Nothing selected: Remove is off.
    Form.Frame->ClearSelection();
    EXPECT_FALSE(Form.BtnRemove->isEnabled());
    // Rows 2 and 4: the second goes by identity, not by its shifted index.
    Form.Frame->SelectRow(&Row(1));
    Form.Frame->SelectRow(&Row(3));
    EXPECT_TRUE(Form.BtnRemove->isEnabled());
    Form.BtnRemoveClick();
    return Form.result();
  });
  EXPECT_TRUE(C->RemoveSignalsWithDialog(0));
  EXPECT_EQ(Listed, 5);  // the rows, without their sources
  EXPECT_EQ(SignalTypes, C->DefaultCalibrations().Count() + 1);
  EXPECT_TRUE(ActiveSelected);
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(Definition(0), "0:(0)");
  EXPECT_EQ(Definition(1), "0:(2)");
  EXPECT_EQ(Definition(2), "0:(0)");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"Remove signal(s)"}));
  EXPECT_FALSE(C->InteractionLocked());
  // The keypad "-" opens it for the active window; Cancel leaves no step.
  C->Scripts.clear();
  C->Shown.clear();
  uint16_t Key = VK_SUBTRACT;
  C->KeyDown(Key, 0, true);
  EXPECT_EQ(C->Shown, (std::vector<std::string>{"FrmRemoveSignals"}));
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(C->UndoRedoList().Count(), 1);
}

TEST_F(TDialogs, TheSampledFilterDialogSetsAPendingEditOnOk) {
  C->AddSignal(0, "0:(0)", -1, 0);
  C->AddSignal(0, "0:(0)", 0, 0);
  C->UndoRedoList().Clear();
  // A low pass typed but not set; a value that is no number keeps the dialog open.
  std::string Shown;
  bool Collapsed = false;
  C->Scripts["FrmEditSignalFilter"] = On<TFrmEditSignalFilter>([&](TFrmEditSignalFilter& Form) {
    Collapsed = Form.Frame->BtnApply->isHidden() && Form.Frame->BtnApplyTo->isHidden();
    Form.Frame->AddFilter("LP");
    Form.Frame->EdtSetting[1]->setText("two");
    Form.BtnOkClick();
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    Form.Frame->EdtSetting[1]->setText("2");
    Form.BtnOkClick();
    Shown = Form.GetFilterText();
    return Form.result();
  });
  Prompts.Answers = {mrOk};
  C->EditSignalFilter(Row(0));
  EXPECT_TRUE(Collapsed);
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid format");
  EXPECT_EQ(Shown, "LP(1/2)");
  for (int32_t S = 0; S < 2; ++S) EXPECT_EQ(Filter(0, S), "LP(1/2)");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"Edit filter(s)"}));
  // The page was read again through the new filter, not left for the next page change.
  EXPECT_FALSE(Row(0).NeedsReload());
  // Cancel: the filter and the history stay.
  C->Scripts.clear();
  C->EditSignalFilter(Row(0));
  EXPECT_EQ(Filter(0), "LP(1/2)");
  EXPECT_EQ(C->UndoRedoList().Count(), 1);
}

// The builder accepted as the rules in rule 1 give it, or Cancel when OK is off.
std::function<int(QDialog&)> BuilderWith(const char* Text) {
  return On<TFrmRegExprBuilder>([Text](TFrmRegExprBuilder& Form) {
    Form.ComboBox[0]->setCurrentIndex(frkContain);
    Form.Edit[0]->setText(Text);
    if (!Form.BtnOk->isEnabled()) return static_cast<int>(QDialog::Rejected);
    Form.BtnOkClick();
    return Form.result();
  });
}

TEST_F(TDialogs, AnAnnotationRowsFilterComesFromTheBuilder) {
  C->AddSignal(0, "0:(3)", -1, 0);
  C->UndoRedoList().Clear();
  EXPECT_TRUE(C->CanEditAnnotationFilter());
  // "apnea(" does not compile: OK stays off, the row stays as it was.
  C->Scripts["FrmRegExprBuilder"] = BuilderWith("apnea(");
  C->EditSignalFilter(Row(0));
  EXPECT_EQ(C->Shown, (std::vector<std::string>{"FrmRegExprBuilder"}));
  EXPECT_EQ(Filter(0), "");
  EXPECT_EQ(C->UndoRedoList().Count(), 0);
  C->Scripts["FrmRegExprBuilder"] = BuilderWith("Arousal");
  C->EditSignalFilter(Row(0));
  EXPECT_NE(Filter(0), "");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"Edit filter(s)"}));
}

TEST_F(TDialogs, ComposingAnnotationsAddsABarInOneStep) {
  TFont Font;
  Font.Name = "DejaVu Sans";
  Font.SetSize(11);
  C->SetAnnotationFont(Font);
  C->AddSignal(0, "0:(0)", -1, 0);
  C->UndoRedoList().Clear();
  EXPECT_TRUE(C->CanEditAnnotationBars());
  // The bars dialog adds a bar; its picker is the add-signal dialog listing only the
  // annotation signal of the first file.
  std::vector<std::string> Listed;
  std::string Caption;
  C->Scripts["FrmAddScreenSignal"] = On<TFrmAddScreenSignal>([&](TFrmAddScreenSignal& Form) {
    for (int I = 0; I < Form.LBSignals->topLevelItemCount(); ++I)
      Listed.push_back(TreeLineText(Form.LBSignals->topLevelItem(I)));
    Caption = Form.windowTitle().toStdString();
    Form.SelectSignals({3});
    Form.BtnAddClick();
    return Form.result();
  });
  C->Scripts["FrmModifyAnnotationSignals"] = On<TFrmModifyAnnotationSignals>([](TFrmModifyAnnotationSignals& Form) {
    EXPECT_EQ(Form.BarCount(), 0);
    Form.BtnAddClick();
    Form.BtnOkClick();
    return Form.result();
  });
  EXPECT_TRUE(C->ComposeAnnotations(Row(0)));
  EXPECT_EQ(Caption, "Add annotations signal(s)");
  EXPECT_EQ(Listed.size(), 1U);
  ASSERT_EQ(Row(0).GetSourceCount(), 2);
  EXPECT_EQ(Definition(0, 1), "0:(3)");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"Add/view annotation"}));
  // The bar is written in a copy of the screen's annotation font, in its text colour.
  const TQVBufferedAnnotationSignal& Bars = *Row(0).GetSource(1)->GetAnnotationPanelSignal();
  EXPECT_EQ(Bars.Font().Name, "DejaVu Sans");
  EXPECT_EQ(Bars.Font().Size(), 11);
  // Cancel withdraws the step.
  C->Scripts.erase("FrmModifyAnnotationSignals");
  EXPECT_FALSE(C->ComposeAnnotations(Row(0)));
  EXPECT_EQ(C->UndoRedoList().Count(), 1);
}

TEST_F(TDialogs, AComposedSignalRecordedDCAttenuatedIsCompensated) {
  // A recording whose two signals were recorded with one DC attenuation.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(60);
  for (const char* Label : {"EEG C3", "EEG C4"}) {
    B.AddSignal(tb::EdfSignal(Label).Dimension("uV").Physical(-200, 200).SamplesPerRecord(10).Prefiltering(
        "HP:0.1Hz DCatt:0.5:3.2Hz"));
  }
  B.AddAnnotationSignal();
  const std::string File = (Folder.Folder / "dc.edf").string();
  B.WriteTo(File);
  Files.Add(File, false, true, false);
  C->AddSignal(0, "2:(0)", -1, 0);
  std::vector<uint8_t> Kinds;
  C->OnSourceLinksNotify = [&](TQVEDFPanelContainer*, const TDynLinkArray&, uint8_t Kind) { Kinds.push_back(Kind); };
  C->Scripts["FrmAddScreenSignal"] = On<TFrmAddScreenSignal>([](TFrmAddScreenSignal& Form) {
    Form.SelectSignals({1});
    Form.BtnCombiAddClick(true);
    Form.BtnAddClick();
    return Form.result();
  });
  C->EditComposition(Row(0));
  EXPECT_EQ(Definition(0), "2:(+0-1)");
  EXPECT_EQ(Filter(0), "1/DCATT(1/0.5/3.2) ");
  EXPECT_EQ(Kinds, (std::vector<uint8_t>{0}));
}

TEST_F(TDialogs, TheAnnotationsWindowWorksThroughTheScreen) {
  C->AddSignal(0, "0:(0)", -1, 0);
  TEDFSourceDataToScreenSignalLink* Apnea = C->AddSignal(0, "0:(3)", 0, 0);
  Apnea->GetCombiSignal()->SetFilterText("Apnea");
  Apnea->GetAnnotationPanelSignal()->SetColor(clBlue);
  C->AddSignal(0, "1:(1)", -1, 0);
  C->SetActiveSignalRow(0, 0);
  C->SetTimeWindowPeriod(0, NightTime(60), NightTime(90));
  TFrmShowAnnotations Window;
  C->ConnectAnnotationsWindow(Window);
  // Every annotation of both files: 20 stages, 2 arousals, an apnea, a hypopnea.
  ASSERT_EQ(Window.Lines().LineCount(), 24);
  IHPDateTime Start, End;
  ASSERT_TRUE(C->ActivePeriod(Start, End));
  EXPECT_NEAR(static_cast<double>(Start->SecondsSince(NightTime(60))), 0, 1e-6);
  // The clone commands take the active row's sources and the whole window's.
  Window.MenuItem_CloneFiltersOfActiveSignalClick();
  ASSERT_EQ(Window.ActiveFilters().size(), 1U);
  EXPECT_EQ(Window.ActiveFilters()[0]->Definition, "0:(3)");
  EXPECT_EQ(Window.ActiveFilters()[0]->Filter, "Apnea");
  EXPECT_EQ(Window.ActiveFilters()[0]->BarColor, clBlue);
  ASSERT_EQ(Window.Lines().LineCount(), 1);
  Window.MenuItem_CloneFiltersOfActiveTimeWindowClick();
  EXPECT_EQ(Window.ActiveFilters().size(), 2U);
  // A double click pages the active window to the annotation, keeping its duration, and
  // gives the main window the focus.
  int32_t Focused = 0;
  C->OnFocusMainWindow = [&] { ++Focused; };
  Window.MenuItem_CloneFiltersOfActiveSignalClick();
  Window.SGAnnotationsDblClick(0);
  EXPECT_NEAR(static_cast<double>(C->GetFilePanel(0)->GetStartTime()->SecondsSince(NightTime(70))), 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(C->GetFilePanel(0)->GetDuration()), 30, 1e-6);
  EXPECT_EQ(Focused, 1);
  // Editing the filters runs the bars dialog through the screen, in filter mode.
  bool FilterMode = false;
  C->Scripts["FrmModifyAnnotationSignals"] = On<TFrmModifyAnnotationSignals>([&](TFrmModifyAnnotationSignals& Form) {
    FilterMode = Form.FilterMode() && C->InteractionLocked();
    return static_cast<int>(QDialog::Rejected);
  });
  Window.MenuItem_EditfilterClick();
  EXPECT_TRUE(FilterMode);
  EXPECT_FALSE(C->InteractionLocked());
  Window.SetContainer(nullptr);
}

}  // namespace
}  // namespace quorvel::test
