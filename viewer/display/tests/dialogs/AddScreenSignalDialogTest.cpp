// The add-signal dialog through its handlers (never shown modally) on the shared real
// recordings: the listing of a file, selecting and composing signals, the definitions it
// gives, a definition shown for editing and the information mode.
#include "viewer/display/dialogs/FrmAddScreenSignal.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

const std::string Folder = std::string(QUORVEL_TESTDATA_DIR) + "/edf/";
const std::string Psg = Folder + "sleepedf_SC4001_short_psg.edf";
const std::string PlusC = Folder + "edfreader_edfPlusC.edf";
const std::string PlusD = Folder + "edfreader_edfPlusD.edf";

std::string Str(const QString& S) { return S.toStdString(); }

std::vector<std::string> Lines(const QTreeWidget* List) {
  std::vector<std::string> Texts;
  for (int I = 0; I < List->topLevelItemCount(); ++I) Texts.push_back(TreeLineText(List->topLevelItem(I)));
  return Texts;
}

struct TAddSignalFixture : ::testing::Test {
  TEDFFilesList Files;
  TScriptedPrompter Prompts;
  TScopedPrompter Installed{Prompts};
  TFrmAddScreenSignal Form;

  // A skip inside a helper would not end the test: the fixture skips before it starts.
  void SetUp() override {
    for (const std::string& Name : {Psg, PlusC, PlusD}) {
      if (!std::filesystem::exists(Name)) GTEST_SKIP() << "the shared test recordings are not present";
    }
  }
  void Open(const std::vector<std::string>& Names) {
    for (const std::string& Name : Names) ASSERT_GE(Files.Add(Name, false, true, false), 0) << Name;
    Form.SetFilesList(&Files);
  }
  void Select(const std::vector<int32_t>& Signals) { Form.SelectSignals(Signals); }
};

TEST(SampleRateText, RoundsToFourDigitsWithThePrefixOfItsThousands) {
  const QLocale Before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct TCase {
    int32_t Samples;
    long double Duration;
    const char* Text;
  };
  for (const TCase& C : {TCase{1000, 1, "1K"}, TCase{12345, 1, "12.35K"}, TCase{256, 1, "256"}, TCase{128, 10, "12.8"},
                         TCase{1, 2, "0.5"}, TCase{3000, 30, "100"}, TCase{30, 30, "1"},
                         TCase{123456789, 0.1L, "1.235G"}, TCase{200, 0, ""}}) {
    EXPECT_EQ(SampleRateText(C.Samples, C.Duration), C.Text) << C.Samples << " / " << static_cast<double>(C.Duration);
  }
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(SampleRateText(1, 2), "0,5");
  EXPECT_EQ(SampleRateText(12345, 1), "12,35K");
  QLocale::setDefault(Before);
}

TEST_F(TAddSignalFixture, ListsAPlainRecordingWithItsIdentificationAndRates) {
  Open({Psg});
  EXPECT_EQ(Str(Form.windowTitle()), "Add signal(s) to timewindow");
  EXPECT_EQ(Str(Form.BtnAdd->text()), "Add to TimeWindow");
  ASSERT_EQ(Form.LBFiles->count(), 1);
  EXPECT_EQ(Str(Form.LBFiles->item(0)->text()), "0: " + Psg);
  EXPECT_EQ(Str(Form.LblPatientIdText->text()), "\"X F X Female_33yr\"");
  EXPECT_EQ(Str(Form.LblRecordingIdText->text()), "\"Startdate 24-APR-1989 X X X\"");
  EXPECT_EQ(Str(Form.LblRecordingPeriodText->text()), "FROM 24-APR-1989 16:13:00 TILL 24-APR-1989 16:18:00");
  ASSERT_EQ(Form.LBSignals->topLevelItemCount(), 7);
  EXPECT_EQ(Form.LBSignals->header()->objectName(), "HCSignals");
  const std::vector<std::string> Labels = {"EEG Fpz-Cz",    "EEG Pz-Oz",   "EOG horizontal", "Resp oro-nasal",
                                           "EMG submental", "Temp rectal", "Event marker"};
  for (int I = 0; I < 7; ++I) {
    const QTreeWidgetItem* Line = Form.LBSignals->topLevelItem(I);
    EXPECT_EQ(Str(Line->text(0)), std::to_string(I + 1));
    EXPECT_EQ(Str(Line->text(1)), Labels[static_cast<size_t>(I)]);
    EXPECT_EQ(Str(Line->text(2)), I < 3 ? "100" : "1") << I;
  }
  EXPECT_EQ(Str(Form.LBSignals->topLevelItem(5)->text(3)), "DegC");
  // Nothing selected: neither adding nor composing.
  EXPECT_FALSE(Form.BtnAdd->isEnabled());
  EXPECT_FALSE(Form.BtnCombiAdd->isEnabled());
  Form.BtnSelectAllClick();
  EXPECT_TRUE(Form.BtnAdd->isEnabled());
  Form.BtnAddClick();
  EXPECT_EQ(Form.Result(), (std::vector<std::string>{"0:(0)", "0:(1)", "0:(2)", "0:(3)", "0:(4)", "0:(5)", "0:(6)"}));
  EXPECT_EQ(Form.result(), QDialog::Accepted);
}

// Header texts are bytes of the Windows code page: the degree sign (B0 hex) is shown as one.
TEST_F(TAddSignalFixture, HeaderTextsAreShownInTheCodePage) {
  const testsupport::TTempFolder Temp;
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::Edf).Start(2024, 1, 1).RecordDuration(1).Records(2);
  B.AddSignal(testsupport::EdfSignal("Temp \xB0"
                                     "C")
                  .Dimension("\xB0"
                             "C")
                  .Physical(30, 40)
                  .SamplesPerRecord(1));
  const std::string Name = Temp.File("degree.edf");
  B.WriteTo(Name);
  Open({Name});
  ASSERT_EQ(Form.LBSignals->topLevelItemCount(), 1);
  EXPECT_EQ(Form.LBSignals->topLevelItem(0)->text(1).toStdU16String(), u"Temp \u00B0C");
  EXPECT_EQ(Form.LBSignals->topLevelItem(0)->text(3).toStdU16String(), u"\u00B0C");
}

TEST_F(TAddSignalFixture, ARememberedFileBeyondTheOpenFilesSelectsTheFirst) {
  Form.SetFileIndex(3);  // no list yet: ignored
  Open({PlusC, PlusD});
  Form.SetFileIndex(1);
  EXPECT_EQ(Form.GetFileIndex(), 1);
  TFrmAddScreenSignal Other;
  TEDFFilesList One;
  ASSERT_EQ(One.Add(Psg, false, true, false), 0);
  Other.SetFileIndex(0);
  Other.SetFilesList(&Files);
  Other.SetFileIndex(1);
  Other.SetFilesList(&One);  // the file index 1 is gone
  EXPECT_EQ(Other.GetFileIndex(), 0);
  EXPECT_EQ(Other.LBSignals->topLevelItemCount(), 7);
}

TEST_F(TAddSignalFixture, SignalsOfOtherRatesOrDimensionsDoNotCombine) {
  Open({Psg});
  // EEG Fpz-Cz (100 Hz) with Resp oro-nasal (1 Hz): no composition.
  Select({0, 3});
  EXPECT_TRUE(Form.BtnAdd->isEnabled());
  EXPECT_FALSE(Form.BtnCombiAdd->isEnabled());
  EXPECT_FALSE(Form.BtnCombiSubtract->isEnabled());
  // EMG submental, then Temp rectal (both 1 Hz; uV and DegC).
  Select({4});
  Form.BtnCombiAddClick(false);
  EXPECT_TRUE(Form.Composing());
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tEMG submental\t"}));
  Select({5});
  EXPECT_TRUE(Form.BtnCombiAdd->isEnabled());  // same rate: the dimension is checked on adding
  Prompts.Answers = {mrOk};
  Form.BtnCombiAddClick(false);
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Text, "Cannot combine signals with different dimensions.");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tEMG submental\t"}));
  EXPECT_EQ(Form.Weight(0, 5), 0);
  // EMG with EEG Fpz-Cz and Resp in one step: the step stops at the rate and changes nothing.
  Form.SelectSignals({3, 0});
  Prompts.Answers = {mrOk};
  Form.BtnCombiAddClick(false);  // disabled in the dialog, but the step itself refuses too
  ASSERT_EQ(Prompts.Prompts.size(), 2U);
  EXPECT_EQ(Prompts.Prompts[1].Text, "Cannot combine signals with different samplefrequencies.");
  EXPECT_EQ(Prompts.Prompts[1].Caption, "Different samplefrequencies");
  EXPECT_EQ(Form.Weight(0, 3), 0);
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tEMG submental\t"}));
}

TEST_F(TAddSignalFixture, ComposesRepeatedSumsAndDifferences) {
  Open({PlusC});
  ASSERT_EQ(Form.LBSignals->topLevelItemCount(), 12);
  EXPECT_EQ(TreeLineText(Form.LBSignals->topLevelItem(11)), "12\tEDF Annotations");
  Select({6});
  Form.BtnCombiAddClick(false);
  EXPECT_EQ(Str(Form.BtnAdd->text()), "Display Combination");
  EXPECT_FALSE(Form.LBFiles->isEnabled());
  const int Widened = Form.width();
  Form.LBSignalsDblClick();  // while composing a double click adds once more
  Form.BtnCombiAddClick(false);
  Select({5});
  Form.BtnCombiAddClick(true);
  // Lines and terms come in file and signal order, whatever the order of the steps.
  EXPECT_EQ(Lines(Form.LBSignalComposition),
            (std::vector<std::string>{"-\t0:\tsine 1 Hz\t", "+\t0:\tsine 8 Hz\t(3x)"}));
  EXPECT_EQ(Form.CompositionSampleCount(), 200);
  EXPECT_EQ(Form.width(), Widened);  // the form widens once, when the composition appears
  // The annotation signal does not fit a sampled composition.
  Select({11});
  EXPECT_FALSE(Form.BtnCombiAdd->isEnabled());
  Select({5});
  EXPECT_TRUE(Form.BtnAdd->isEnabled());
  Form.BtnAddClick();
  EXPECT_EQ(Form.Result(), (std::vector<std::string>{"0:(-5+6+6+6)"}));

  // Subtracting the annotation signal from an annotation composition gives weight 0.
  TFrmAddScreenSignal Fresh;
  Fresh.SetFilesList(&Files);
  Fresh.SelectSignals({11});
  Fresh.BtnCombiAddClick(false);
  EXPECT_EQ(Fresh.Weight(0, 11), 1);
  EXPECT_EQ(Fresh.CompositionSampleCount(), -1);
  Fresh.BtnCombiAddClick(true);
  EXPECT_EQ(Fresh.Weight(0, 11), 0);
  EXPECT_EQ(Fresh.LBSignalComposition->topLevelItemCount(), 0);
}

TEST_F(TAddSignalFixture, ClearingLinesReselectsTheLineAbove) {
  Open({PlusC});
  Select({0, 1, 2});
  Form.BtnCombiAddClick(false);
  ASSERT_EQ(Form.LBSignalComposition->topLevelItemCount(), 3);
  // The middle line goes; the line above it is selected.
  Form.LBSignalComposition->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(Form.BtnCombiClear->isEnabled());
  Form.BtnCombiClearClick();
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tsquarewave\t", "+\t0:\tpulse\t"}));
  EXPECT_TRUE(Form.LBSignalComposition->topLevelItem(0)->isSelected());
  EXPECT_EQ(Form.Weight(0, 1), 0);
  // The first line goes; the same position is selected.
  Form.BtnCombiClearClick();
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tpulse\t"}));
  EXPECT_TRUE(Form.LBSignalComposition->topLevelItem(0)->isSelected());
  // All lines selected: as Clear all, the composition part is hidden again.
  Form.BtnCombiClearClick();
  EXPECT_FALSE(Form.Composing());
  EXPECT_EQ(Form.CompositionSampleCount(), 0);
  EXPECT_EQ(Str(Form.BtnAdd->text()), "Add to TimeWindow");
  EXPECT_TRUE(Form.LBFiles->isEnabled());
  EXPECT_TRUE(Form.BtnAdd->isEnabled());  // signals are still selected
}

TEST_F(TAddSignalFixture, EditModeShowsTheDefinitionAndWaitsForAChange) {
  Open({Psg});
  Form.SetListAnnotationSignals(false);
  Form.SetEditMode(true);
  EXPECT_EQ(Str(Form.windowTitle()), "Signal Composition");
  EXPECT_EQ(Str(Form.BtnAdd->text()), "Apply Changes");
  Form.SetResultText("0:(1)");
  EXPECT_TRUE(Form.Composing());
  EXPECT_EQ(Lines(Form.LBSignalComposition), (std::vector<std::string>{"+\t0:\tEEG Pz-Oz\t"}));
  EXPECT_FALSE(Form.BtnAdd->isEnabled());
  Select({0});
  Form.BtnCombiAddClick(true);
  EXPECT_TRUE(Form.BtnAdd->isEnabled());
  Form.BtnAddClick();
  EXPECT_EQ(Form.Result(), (std::vector<std::string>{"0:(-0+1)"}));
  // Clear all in edit mode keeps the composition part and disables applying.
  Form.BtnCombiClearAllClick();
  EXPECT_TRUE(Form.Composing());
  EXPECT_FALSE(Form.BtnAdd->isEnabled());

  // Bad or unknown definitions keep BtnAdd disabled.
  for (const char* Bad : {"0:(+", "7:(1)", "", "0:(99)", "x"}) {
    TFrmAddScreenSignal Edit;
    Edit.SetFilesList(&Files);
    Edit.SetEditMode(true);
    Edit.SetResultText(Bad);
    EXPECT_FALSE(Edit.BtnAdd->isEnabled()) << Bad;
    EXPECT_FALSE(Edit.Composing()) << Bad;
  }
}

TEST_F(TAddSignalFixture, ADefinitionOverTwoFilesKeepsEachFilesIndex) {
  Open({PlusC, PlusD});
  Form.SetEditMode(true);
  Form.SetResultText("0:(+6+6);1:(-5)");
  EXPECT_EQ(Form.GetFileIndex(), 0);
  EXPECT_EQ(Lines(Form.LBSignalComposition),
            (std::vector<std::string>{"+\t0:\tsine 8 Hz\t(2x)", "-\t1:\tsine 1 Hz\t"}));
  Form.BtnAddClick();
  EXPECT_EQ(Form.Result(), (std::vector<std::string>{"0:(+6+6);1:(-5)"}));
  // A lone annotation signal is shown as a selected line, not as a composition.
  TFrmAddScreenSignal Bars;
  Bars.SetFilesList(&Files);
  Bars.SetResultText("1:(11)");
  EXPECT_FALSE(Bars.Composing());
  EXPECT_EQ(Bars.GetFileIndex(), 1);
  ASSERT_EQ(Bars.LBSignals->selectedItems().size(), 1);
  EXPECT_EQ(Str(Bars.LBSignals->selectedItems()[0]->text(1)), "EDF Annotations");
  EXPECT_FALSE(Bars.BtnAdd->isEnabled());
}

TEST_F(TAddSignalFixture, InformationModeOnlyShows) {
  Open({Psg});
  Form.PrepareInfo();
  EXPECT_EQ(Str(Form.windowTitle()), "Open File Information");
  EXPECT_EQ(Str(Form.BtnAdd->text()), "Ok");
  EXPECT_TRUE(Form.BtnAdd->isEnabled());
  EXPECT_TRUE(Form.BtnCancel->isHidden());
  EXPECT_TRUE(Form.PnlCombinationButtons->isHidden());
  EXPECT_TRUE(Form.PnlSrcSignalsSelectButton->isHidden());
  EXPECT_EQ(Form.LBSignals->selectionMode(), QAbstractItemView::SingleSelection);
  Form.LBSignals->topLevelItem(2)->setSelected(true);
  Form.BtnAddClick();
  EXPECT_TRUE(Form.Result().empty());
  EXPECT_EQ(Form.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace quorvel
