// The five Display pages over temporary settings: what an untouched page reports, the time
// ticks and mouse options, the colour pairs, the calibration and marker grids with their
// number checks, and the rule builder's hand-off.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Locale.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/display/FrameSelectAnnotationColor.h"
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotation.h"
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotationColor.h"
#include "viewer/shell/options/display/FrmOptionsDisplayCalibration.h"
#include "viewer/shell/options/display/FrmOptionsDisplayGeneral.h"
#include "viewer/shell/options/display/FrmOptions_Display_Marker.h"

namespace quorvel {
namespace {

// Drives the display option pages through their own widgets and handlers, over settings that live
// in temporary files. A test begins with Open or WriteUser, which build a new dialog over newly
// opened settings, then changes widgets, applies, and checks the user layer or the text of the
// user file. AppliedUserValue also rebuilds the dialog, so a page reference taken before it is
// dead afterwards and has to be fetched again. The page list filled in SetUp is shared, so it must
// be filled before a dialog is built and cleared only after the dialog is gone.
class DisplayPages : public ::testing::Test, public test::TOptionsFixture {
 protected:
  void SetUp() override { RegisterOptionPages(); }
  void TearDown() override {
    Dialog.reset();
    AvailableOptionPages().Clear();
  }
  void Open() {
    // The dialog got a raw pointer to the settings, so it has to go before OpenSettings runs.
    Dialog.reset();
    OpenSettings();
    Dialog = std::make_unique<TFrmOptions>();
    // OnDialog is looked up when a dialog is run, not here, so a test may set it after Open.
    // Without one the answer is Rejected, and no modal loop can hang the run.
    Dialog->ExecDialog = [this](QDialog& D) { return OnDialog ? OnDialog(D) : int(QDialog::Rejected); };
    Dialog->SetSettings(Settings.get());
  }
  template <class TPage>
  TPage& Page(const char* Name) {
    // Name must be that of a page in the current dialog, because the result is dereferenced at
    // once. A page of another type throws std::bad_cast. The reference is good only until the next
    // Open.
    return dynamic_cast<TPage&>(*Dialog->FindPage(Name));
  }
  TFrmOptionsDisplayGeneral& General() { return Page<TFrmOptionsDisplayGeneral>("TFrmOptionsDisplayGeneral"); }
  TFrmOptionsDisplayAnnotationColor& Colors() {
    return Page<TFrmOptionsDisplayAnnotationColor>("TFrmOptionsDisplayAnnotationColor");
  }
  TFrmOptionsDisplayCalibration& Calibration() {
    return Page<TFrmOptionsDisplayCalibration>("TFrmOptionsDisplayCalibration");
  }
  TFrmOptions_Display_Marker& Marker() { return Page<TFrmOptions_Display_Marker>("TFrmOptions_Display_Marker"); }
  // Applies, reopens over the files and gives the user layer's value.
  std::string AppliedUserValue(TQuorvelKeyValueId Id) {
    // EXPECT, since the ASSERT macros return without a value and do not compile here. The "(none)"
    // fallback keeps an absent key apart from one stored as empty text.
    EXPECT_TRUE(Dialog->ApplyAll());
    Open();
    return Settings->GetValue(Id, slUser, "(none)");
  }
  void WriteUser(const std::string& Lines) {
    // The temporary stream truncates the file and closes at the end of this statement, so Lines is
    // the whole user file and is on disk before Open reads it.
    std::ofstream(UserIni()) << Lines;
    Open();
  }

  std::unique_ptr<TFrmOptions> Dialog;
  std::function<int(QDialog&)> OnDialog;
};

TEST_F(DisplayPages, UntouchedPagesReportNothingAndTheUninstalledDefaultFontStays) {
  Open();
  EXPECT_FALSE(Dialog->HasChanges());
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  // The built-in "Tahoma" is not installed here: it stays as an entry of its own.
  auto& Annotation = Page<TFrmOptionsDisplayAnnotation>("TFrmOptionsDisplayAnnotation");
  EXPECT_EQ(Annotation.FontName(), "Tahoma");
  EXPECT_EQ(Annotation.EdtFontSize->value(), 8);
  EXPECT_TRUE(Dialog->ApplyAll());
  // A default that was merely shown must not be written on apply, or it would be pinned in the
  // user's file.
  EXPECT_EQ(test::FileText(UserIni()).find("FontName"), std::string::npos);
  // The other sheets' paths and flags.
  for (const char* Path : {"Display/General", "Display/Annotation", "Display/Annotation color",
                           "Display/Calibration (defaults)", "Display/Marker size (defaults)"}) {
    SCOPED_TRACE(Path);
    // ASSERT, because the next line passes the pointer on.
    ASSERT_NE(Dialog->FindSheet(Path), nullptr);
    Dialog->ShowSheet(Dialog->FindSheet(Path));
    EXPECT_TRUE(Dialog->BtnResetDefaults->isEnabled());
  }
}

TEST_F(DisplayPages, TimeTickLettersAndTheMouseOptions) {
  struct TCase {
    const char* Stored;
    int Item;
    bool Changed;
  };
  // Y, S and C select their own items and empty text selects item 0, all without a change. "h" and
  // "X" match no item and also land on 0, but what the page would now store, "", differs from the
  // stored letter, so the page reports a change and applying clears the value.
  for (const TCase& C : std::vector<TCase>{
           {"Y", 6, false}, {"S", 1, false}, {"C", 7, false}, {"", 0, false}, {"h", 0, true}, {"X", 0, true}}) {
    SCOPED_TRACE(C.Stored);
    WriteUser(std::string("[TimeWindow]\nTimeTickFormat=") + C.Stored + "\n");
    EXPECT_EQ(General().CBTimeTickFormat->currentIndex(), C.Item);
    EXPECT_EQ(Dialog->HasChanges(), C.Changed);
    if (C.Changed) {
      EXPECT_EQ(AppliedUserValue(kvTimeWindowTimetickFormat), "");
    }
  }
  // Mouse options: the time box follows the bar box but keeps its check.
  WriteUser("[TimeWindow]\nMouseMoveDrawOptions=2\n");
  EXPECT_FALSE(General().CBShowMouseTimeBar->isChecked());
  EXPECT_TRUE(General().CBShowMouseTimeBarTime->isChecked());
  EXPECT_FALSE(General().CBShowMouseTimeBarTime->isEnabled());
  General().CBShowMouseTimeBar->setChecked(true);
  EXPECT_TRUE(General().CBShowMouseTimeBarTime->isEnabled());
  EXPECT_EQ(AppliedUserValue(kvTimeWindowMouseMoveDrawOptions), "3");
  General().CBShowMouseTimeBar->setChecked(false);
  // setChecked works on a disabled box too. The 2 read back shows that the time flag is stored
  // even while its box is greyed out.
  General().CBShowMouseTimeBarTime->setChecked(true);
  EXPECT_EQ(AppliedUserValue(kvTimeWindowMouseMoveDrawOptions), "2");
  // The radio pairs and hints write Booleans.
  General().RBInterruptTopBar->setChecked(true);
  General().CBShowSignalHints->setChecked(false);
  EXPECT_EQ(AppliedUserValue(kvHypnogramJumpOnUnscored), "False");
  // The apply one line up wrote both options and reopened the settings, so this one is read
  // directly.
  EXPECT_EQ(Settings->GetValue(kvShowHintSignal, slUser, ""), "False");
  // General() is a new page by now, so this check mark was loaded from the file.
  EXPECT_TRUE(General().RBInterruptTopBar->isChecked());
  EXPECT_FALSE(General().RBUpwardJumps->isChecked());
}

TEST_F(DisplayPages, ColourPairsRoundTripAndOneChangeWritesAllSixteenKeys) {
  // One value has no named colour and the other is a name in the wrong case; both must load
  // without counting as a change.
  WriteUser("[Annotations]\nDefBarColor2=$00A0A003\nDefTextColor2=clblue\n");
  TFrameSelectAnnotationColor* Third = Colors().Frame(2);
  ASSERT_NE(Third, nullptr);
  // The pairs are numbered 0 to 7; a number past them gives null.
  EXPECT_EQ(Colors().Frame(8), nullptr);
  EXPECT_EQ(Third->BarColor(), 0x00A0A003U);
  EXPECT_EQ(Third->CBColor->currentText(), "$00A0A003");  // an extra entry
  EXPECT_EQ(Third->TextColor(), clBlue);
  // Pairs 0 and 3 have no line in the user file, so these are the defaults.
  EXPECT_EQ(Colors().Frame(0)->BarColor(), clRed);
  EXPECT_EQ(Colors().Frame(3)->TextColor(), clWhite);
  EXPECT_FALSE(Dialog->HasChanges());
  Colors().TSDisplayAnnotationColorShow();  // the lists refilled keep the colours
  EXPECT_EQ(Third->BarColor(), 0x00A0A003U);
  EXPECT_FALSE(Dialog->HasChanges());

  // A single new colour in pair 5 is the only edit before the apply.
  Colors().Frame(5)->CBColor->setCurrentIndex(Colors().Frame(5)->CBColor->findText("clAqua"));
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());
  EXPECT_TRUE(Dialog->ApplyAll());
  const std::string Text = test::FileText(UserIni());
  for (int N = 0; N < 8; ++N) {
    SCOPED_TRACE(N);
    EXPECT_NE(Text.find("DefBarColor" + std::to_string(N) + "="), std::string::npos);
    EXPECT_NE(Text.find("DefTextColor" + std::to_string(N) + "="), std::string::npos);
  }
  EXPECT_NE(Text.find("DefBarColor5=clAqua"), std::string::npos);
  EXPECT_NE(Text.find("DefBarColor2=$00A0A003"), std::string::npos);
  // Pair 2 was not edited, yet its "clblue" comes back as "clBlue": all pairs are written anew
  // from their colours, not copied as text.
  EXPECT_NE(Text.find("DefTextColor2=clBlue"), std::string::npos);
  EXPECT_TRUE(Settings->ChangedKeys().Contains(kvDefaultAnnotationBarColor));
}

TEST_F(DisplayPages, CalibrationRowsAreSetRemovedAndCheckedInTheUsersFormat) {
  Open();
  TFrmOptionsDisplayCalibration& P = Calibration();
  EXPECT_EQ(P.DefCalibStringGrid->rowCount(), 7);
  EXPECT_EQ(P.DefCalibStringGrid->item(6, 1)->text(), "-0.9");
  EXPECT_EQ(P.EdtCalibSignalType->text(), "EEG");
  // A row whose minimum equals its maximum is stored, and gone at the next load.
  P.SelectRow(1);
  P.EdtCalibPhysiMin->setText("10");
  P.EdtCalibPhysiMax->setText("10");
  P.EdtCalibChange();
  EXPECT_TRUE(P.BtnCalibSet->isEnabled());
  P.BtnCalibSetClick();
  EXPECT_FALSE(P.BtnCalibSet->isEnabled());
  // P is dead after this call, hence the fresh Calibration() below. The EMG row reaches the file
  // as 10,10 but is dropped on loading, so 7 rows become 6 and EOG moves up to row 1.
  EXPECT_NE(AppliedUserValue(kvDefaultCalibrations).find("\"EMG\",10,10"), std::string::npos);
  EXPECT_EQ(Calibration().DefCalibStringGrid->rowCount(), 6);
  EXPECT_EQ(Calibration().DefCalibStringGrid->item(1, 0)->text(), "EOG");
  // A number the user's format does not read is refused and changes nothing.
  {
    TScopedUserFormatSettings German(FormatSettingsFromPosixLocale("de_DE.UTF-8"));
    Calibration().EdtCalibPhysiMin->setText("1.5x");
    Prompts.Answers = {mrOk};
    Calibration().BtnCalibSetClick();
    // ASSERT guards the indexing below.
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "Invalid Physical Minimum and/or Physical Maximum value.\r\n\r\nPlease retype the value(s)");
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid value");
    // Text typed into an edit is no change until Set accepts it.
    EXPECT_FALSE(Dialog->HasChanges());
  }
  // Removing the only row leaves one empty row that cannot be removed.
  WriteUser("[Calibration]\nDefaultCalibrationValues=\"EEG\",-50,50,\"uV\"\n");
  TFrmOptionsDisplayCalibration& Only = Calibration();
  EXPECT_TRUE(Only.BtnCalibRemove->isEnabled());
  Only.BtnCalibRemoveClick();
  EXPECT_EQ(Only.DefCalibStringGrid->rowCount(), 1);
  EXPECT_EQ(Only.DefCalibStringGrid->item(0, 0)->text(), "");
  EXPECT_FALSE(Only.BtnCalibRemove->isEnabled());
  // The blank row is stored as empty text. Getting "" and not "(none)" shows that the key is
  // really there.
  EXPECT_EQ(AppliedUserValue(kvDefaultCalibrations), "");
}

TEST_F(DisplayPages, MarkerNumbersAreEnglishWhateverTheLocaleAndTheBuilderHandsItsExpressionBack) {
  // Set before Open, so that loading and filling the grid also run under a decimal comma.
  TScopedUserFormatSettings German(FormatSettingsFromPosixLocale("de_DE.UTF-8"));
  Open();
  TFrmOptions_Display_Marker& P = Marker();
  ASSERT_EQ(P.DefMarkerSizeStringGrid->rowCount(), 3);
  EXPECT_EQ(P.DefMarkerSizeStringGrid->item(1, 4)->text(), "0.5");
  EXPECT_EQ(P.DefMarkerSizeStringGrid->item(2, 2)->text(), "25%");
  // The "25%" of row 2 comes back as the percentage choice with 25 in its box, and the absolute
  // height is locked.
  P.SelectRow(2);
  EXPECT_TRUE(P.RBHeightPercentage->isChecked());
  EXPECT_EQ(P.EdtMarkerHeightPercentage->value(), 25);
  EXPECT_FALSE(P.EdtMarkerHeightAbsolute->isEnabled());
  struct TCase {
    const char* Width;
    bool Accepted;
  };
  // "0,5" is a proper German number and is still refused. The accepted case stands last because it
  // turns the cell from "1" to "0.5", while the refusals expect the old "1".
  for (const TCase& C : std::vector<TCase>{{"0,5", false}, {"abc", false}, {"0.5", true}}) {
    SCOPED_TRACE(C.Width);
    P.SelectRow(0);
    P.EdtMarkerWidth->setText(C.Width);
    // Cleared on each pass, so the count below belongs to this case alone.
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    P.BtnMarkerSizeSetClick();
    EXPECT_EQ(Prompts.Prompts.size(), C.Accepted ? 0U : 1U);
    if (!C.Accepted) {
      EXPECT_EQ(Prompts.Prompts[0].Text, "Invalid height and/or width value\r\n\r\nPlease retype the value(s)");
    }
    EXPECT_EQ(P.DefMarkerSizeStringGrid->item(0, 4)->text(), C.Accepted ? "0.5" : "1");
  }
  // The builder gets the row's expression and its caption; its result goes into the edit.
  std::vector<std::string> Seen;
  // Seen is captured by reference, so this handler may run only while the test body does. The cast
  // throws if some other dialog is opened.
  OnDialog = [&](QDialog& D) {
    auto& Builder = dynamic_cast<TFrmRegExprBuilder&>(D);
    Seen.push_back(Builder.windowTitle().toStdString());
    Seen.push_back(Builder.SubjectName());
    Builder.SetFilterExpression("((?i)^EMG)");
    Builder.BtnOkClick();
    return int(QDialog::Accepted);
  };
  P.BtnBuildExpressionClick();
  // Exactly two entries also prove that the builder was run once.
  EXPECT_EQ(Seen, (std::vector<std::string>{"Edit the rules that define which signallabel is affected",
                                            "Apply to all signals"}));
  EXPECT_FALSE(P.EdtMarkerExpression->text().isEmpty());
  EXPECT_TRUE(P.BtnMarkerSizeSet->isEnabled());
  P.BtnMarkerSizeSetClick();
  const std::string Stored = AppliedUserValue(kvDefaultMarkerSizes);
  EXPECT_NE(Stored.find("\"EEG\""), std::string::npos);
  EXPECT_NE(Stored.find(",0.5"), std::string::npos);
  // The German format is still in force here, so a comma would show that the writer follows the
  // locale.
  EXPECT_EQ(Stored.find("0,5"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
