// The EDF+ header editors driven through their handlers (offscreen): the identification
// dialog over recordings the test writes, the signal wizard over a screen, and the three
// small editors it opens.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cmath>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/DateTime.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/FrmBuildEDFplusSignalLabel.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmEditEDFplusSignalInfo.h"
#include "viewer/display/export/FrmEditEDFplusSignalPhysiDimField.h"
#include "viewer/display/export/FrmEditExportedSignalInfoField.h"
#include "viewer/display/export/HeaderFieldCheck.h"

namespace quorvel::test {
namespace {

// Widget texts are QString; they are compared as std::string, so a failed check prints readable
// text.
std::string S(const QString& Text) { return Text.toStdString(); }

// A four-part patient field is split into the controls and put together again from them, so the
// test reads both directions: the controls after the choice, then the two identifications built
// from them. Choosing a patient field of another form afterwards has to empty what the first one
// filled in.
TEST(EDFplusPatRecInfo, AnEDFplusPatientFieldFillsTheSubfieldsAndPlainOnesClearThem) {
  TExportScreen Screen;
  tb::EdfBuilder Plus = ExportRecording(tb::EdfFormat::EdfPlusC, 2);
  Plus.Patient("MCH-0234567 F 02-MAY-1951 Haagse_Harry").Recording("Startdate 02-MAR-2002 EMG561 BK/JOP Sony. MNC R");
  Plus.AddSignal(tb::EdfSignal("EEG").Physical(-1, 1).SamplesPerRecord(1)).AddAnnotationSignal();
  Screen.Open(Plus, "plus.edf");
  tb::EdfBuilder Plain = ExportRecording(tb::EdfFormat::Edf, 2);
  Plain.Patient("Plain patient").AddSignal(tb::EdfSignal("EEG").Physical(-1, 1).SamplesPerRecord(1));
  Screen.Open(Plain, "plain.rec");

  TFrmEditEDFplusPatRecInfo D;
  // The choice is made before the dialog has a file list; the combo box check after SetFilesList
  // shows that filling the list keeps it.
  D.SelectPatientID("MCH-0234567 F 02-MAY-1951 Haagse_Harry");
  D.SetFilesList(&Screen.Files);
  // The start date is set from outside and replaces the one in the recording field: the file says
  // 02-MAR-2002, yet the identification below starts with "Startdate 01-JAN-2024". That is also
  // why the date control is disabled.
  D.SetRecordingStartDate(EncodeDate(2024, 1, 1));
  EXPECT_EQ(S(D.CBEDFPatientId->currentText()), "MCH-0234567 F 02-MAY-1951 Haagse_Harry");
  EXPECT_EQ(S(D.EdtPatientID->text()), "MCH-0234567");
  EXPECT_TRUE(D.RbFemale->isChecked());
  // The day control shows no leading zero, while the composed field pads it again: "2" on screen,
  // "02-MAY-1951" in the identification.
  EXPECT_EQ(S(D.EdtPatientDOBDay->text()), "2");
  EXPECT_EQ(S(D.CBPatientDOBMonth->currentText()), "MAY");
  EXPECT_EQ(S(D.EdtPatientDOBYear->text()), "1951");
  // An underscore stands for a blank inside a subfield, because blanks separate the subfields. It
  // is shown as a blank and written back as an underscore.
  EXPECT_EQ(S(D.EdtPatientName->text()), "Haagse Harry");
  EXPECT_EQ(S(D.EdtRecordingID->text()), "EMG561");
  EXPECT_EQ(S(D.EdtRecordingTechnician->text()), "BK/JOP");
  EXPECT_FALSE(D.EdtStartDate->isEnabled());
  EXPECT_EQ(S(D.EdtStartDate->text()), "01-JAN-2024");
  // Without an additional subfield the patient field ends with a blank.
  EXPECT_EQ(D.GetPatientIdentification(), "MCH-0234567 F 02-MAY-1951 Haagse_Harry ");
  EXPECT_EQ(D.GetRecordingIdentification(), "Startdate 01-JAN-2024 EMG561 BK/JOP Sony. MNC R");
  EXPECT_EQ(S(D.LblExportedPatientInfo->text()), "\"MCH-0234567 F 02-MAY-1951 Haagse_Harry \"");
  EXPECT_TRUE(D.BtnOk->isEnabled());

  // Changing the combo box text reads the field anew. Two words cannot fill the code, sex, birth
  // date and name, so the controls go empty and the sex unknown; empty subfields are valid, hence
  // OK stays enabled.
  D.CBEDFPatientId->setCurrentText("Plain patient");
  EXPECT_EQ(S(D.EdtPatientID->text()), "");
  EXPECT_TRUE(D.RbUnknown->isChecked());
  EXPECT_EQ(S(D.EdtPatientDOBYear->text()), "");
  EXPECT_TRUE(D.BtnOk->isEnabled());
}

// The exported recordings' own identification is proposed, whichever recordings are open
// besides them: here the one that sorts last, while the other's fields come first in the lists.
TEST(EDFplusPatRecInfo, TheExportedRecordingsIdentificationIsProposed) {
  TExportScreen Screen;
  // The two recordings differ in the patient and in the recording subfields checked below, so each
  // expected value tells which file it came from.
  const auto Night = [](const char* Patient, const char* Recording) {
    tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 2);
    B.Patient(Patient).Recording(Recording);
    B.AddSignal(tb::EdfSignal("EEG").Physical(-1, 1).SamplesPerRecord(1)).AddAnnotationSignal();
    return B;
  };
  Screen.Open(Night("A-1 M 01-JAN-1970 Adam", "Startdate 01-JAN-2024 INV-A TechA EquipA"), "a.edf");
  Screen.Open(Night("B-2 F 02-FEB-1980 Beth", "Startdate 01-JAN-2024 INV-B TechB EquipB"), "b.edf");
  TEDFFileObjectsList Exported(false);
  // Index 1 is b.edf. Its values can therefore not come from simply taking the first file of the
  // list.
  Exported.Add(Screen.Files.Files(1));
  TFrmEditEDFplusPatRecInfo D;
  D.SetFilesList(&Screen.Files);
  D.SetExportedFiles(Exported);
  EXPECT_EQ(S(D.EdtPatientID->text()), "B-2");
  EXPECT_EQ(S(D.EdtPatientName->text()), "Beth");
  EXPECT_EQ(S(D.EdtRecordingID->text()), "INV-B");
  EXPECT_EQ(S(D.EdtRecordingTechnician->text()), "TechB");
  // The dialog is never shown here, so isVisible would be false for the label in either case.
  // isHidden reports the label's own state.
  EXPECT_TRUE(D.LblPatientsDiffer->isHidden());
  // Both recordings exported: no patient is proposed, and the box says why.
  Exported.Add(Screen.Files.Files(0));
  // The list has grown since the first call and is handed over again; the second call has to take
  // back Beth's values, not just leave the proposal as it was.
  D.SetExportedFiles(Exported);
  EXPECT_EQ(D.CBEDFPatientId->currentIndex(), -1);
  EXPECT_EQ(S(D.EdtPatientID->text()), "");
  EXPECT_EQ(S(D.EdtPatientName->text()), "");
  EXPECT_FALSE(D.LblPatientsDiffer->isHidden());
  // An unknown subfield is written as X, which gives four of them and the closing blank. Differing
  // patients are a notice and do not block OK.
  EXPECT_EQ(D.GetPatientIdentification(), "X X X X ");
  EXPECT_TRUE(D.BtnOk->isEnabled());
}

// A scorer's file copies the recording's identification and names its own scoring in it: the identification of
// the recording itself (a file of signals) is proposed, though the scorer's sorts first and is exported too; of
// scorers' files alone (a consensus of them) theirs.
TEST(EDFplusPatRecInfo, TheRecordingsOwnIdentificationIsProposedBeforeAScorersFile) {
  TExportScreen Screen;
  tb::EdfBuilder Recording = ExportRecording(tb::EdfFormat::EdfPlusC, 2);
  // Both recording fields are alike up to the last subfield, so the SleepScoring text alone shows
  // whose identification was proposed.
  Recording.Recording("Startdate 01-JAN-2024 PSG01 Tech Amp SleepScoring=R&K");
  Recording.AddSignal(tb::EdfSignal("EEG").Physical(-1, 1).SamplesPerRecord(1)).AddAnnotationSignal();
  Screen.Open(Recording, "night.edf");
  // The scorer's file has one record of zero duration and an annotation signal but no ordinary
  // signal, which sets it apart from the recording itself.
  tb::EdfBuilder Scorer = ExportRecording(tb::EdfFormat::EdfPlusC, 1, 0);
  Scorer.Recording("Startdate 01-JAN-2024 PSG01 Tech Amp SleepScoring=AASM2007").AddAnnotationSignal();
  Scorer.Annotate(0, "Sleep stage W", 30);
  Screen.Open(Scorer, "night_jd.edf");
  struct TCase {
    const char* Name;
    std::vector<int32_t> Exported;
    const char* Proposed;
  };
  // The first case lists the scorer's file (1) before the recording (0), so taking the first
  // exported file would give AASM2007 instead of R&K. In the second case no file of signals is
  // exported and the scorer's own text is used.
  for (const TCase& C : {TCase{"the recording's signals and the scorer's stages", {1, 0}, "SleepScoring=R&K"},
                         TCase{"the scorer's stages alone", {1}, "SleepScoring=AASM2007"}}) {
    SCOPED_TRACE(C.Name);
    TEDFFileObjectsList Exported(false);
    for (const int32_t F : C.Exported) Exported.Add(Screen.Files.Files(F));
    TFrmEditEDFplusPatRecInfo D;
    D.SetFilesList(&Screen.Files);
    D.SetExportedFiles(Exported);
    D.SetRecordingStartDate(EncodeDate(2024, 1, 1));
    EXPECT_EQ(S(D.EdtRecordingOther->text()), C.Proposed);
    EXPECT_EQ(D.GetRecordingIdentification(), std::string("Startdate 01-JAN-2024 PSG01 Tech Amp ") + C.Proposed);
  }
}

// A plain EDF file's patient field fills the subfields where it follows the EDF+ form (the
// Sleep-EDF nights carry "X F X Female_33yr"), and clears them otherwise.
TEST(EDFplusPatRecInfo, APlainEDFPatientFieldIsReadAsEDFplusWhereItFollowsItsForm) {
  struct TCase {
    const char* Field;
    const char* Code;
    char Sex;           // F, M or U (unknown)
    const char* Birth;  // day-MONTH-year as the three controls show it, "" when empty
    const char* Name;
    const char* Other;
  };
  // Reading is all or nothing: a field that fails in one part leaves even its valid parts unread.
  // "P1 F 31-FEB-1990 Jane" fails on the date, so P1 is not shown either; the two blanks in "P1  F
  // X Jane" make an empty subfield; "P1 F X" lacks the name. Letter case does not matter: "f" and
  // "16-sep-1987" are read as female and 16-SEP-1987. Whatever follows the name goes to the last
  // control with its underscores kept, as in "lab note_2".
  const std::vector<TCase> Cases{
      {"X F X Female_33yr", "", 'F', "", "Female 33yr", ""},
      {"MCH-0234567 M 02-MAY-1951 Haagse_Harry lab note_2", "MCH-0234567", 'M', "2-MAY-1951", "Haagse Harry",
       "lab note_2"},
      {"p-12 f 16-sep-1987 Test_Subject", "p-12", 'F', "16-SEP-1987", "Test Subject", ""},
      {"X X X X", "", 'U', "", "", ""},
      // Not in the EDF+ form: as before, nothing is read.
      {"Plain patient", "", 'U', "", "", ""},
      {"John Smith 12-MAY-1960 x", "", 'U', "", "", ""},
      {"P1 F 31-FEB-1990 Jane", "", 'U', "", "", ""},
      {"P1  F X Jane", "", 'U', "", "", ""},
      {"P1 F X", "", 'U', "", "", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Field);
    testsupport::TTempFolder Folder;
    tb::EdfBuilder Plain = ExportRecording(tb::EdfFormat::Edf, 2);
    Plain.Patient(C.Field).AddSignal(tb::EdfSignal("EEG").Physical(-1, 1).SamplesPerRecord(1));
    Plain.WriteTo(Folder / "plain.rec");
    TEDFFilesList Files;
    ASSERT_EQ(Files.Add(Folder / "plain.rec", false, true, false), 0);
    TFrmEditEDFplusPatRecInfo D;
    D.SetFilesList(&Files);
    // Nothing was selected beforehand, so SetFilesList itself chooses the field of the one file.
    // The checks below would mean nothing if another entry were current.
    ASSERT_EQ(S(D.CBEDFPatientId->currentText()), C.Field);
    EXPECT_EQ(S(D.EdtPatientID->text()), C.Code);
    // The three buttons are checked together, so a sex left over beside the right one would also
    // fail.
    EXPECT_EQ(D.RbFemale->isChecked(), C.Sex == 'F');
    EXPECT_EQ(D.RbMale->isChecked(), C.Sex == 'M');
    EXPECT_EQ(D.RbUnknown->isChecked(), C.Sex == 'U');
    const std::string Birth = S(D.EdtPatientDOBDay->text()) + "-" + S(D.CBPatientDOBMonth->currentText()) + "-" +
                              S(D.EdtPatientDOBYear->text());
    // Three empty controls join to "--", which stands for no birth date. A partly filled date
    // would keep its parts and fail the comparison.
    EXPECT_EQ(Birth == "--" ? std::string() : Birth, C.Birth);
    EXPECT_EQ(S(D.EdtPatientName->text()), C.Name);
    EXPECT_EQ(S(D.EdtPatientOther->text()), C.Other);
  }
}

// Each fault is mended before the next one is made, and OK has to come back every time. This shows
// that the state is worked out from the current contents and that no earlier fault lingers or
// hides a later one.
TEST(EDFplusPatRecInfo, InvalidPartsDisableOk) {
  TFrmEditEDFplusPatRecInfo D;
  // The dialog also works without a file list: the subfields start empty, and that is a valid
  // identification.
  D.SetFilesList(nullptr);
  D.SetRecordingStartDate(EncodeDate(2024, 1, 1));
  ASSERT_TRUE(D.BtnOk->isEnabled());
  // 31 FEB 1990 is no date.
  D.EdtPatientDOBDay->setText("31");
  // The list has one entry ahead of JAN, so index 2 is FEB.
  D.CBPatientDOBMonth->setCurrentIndex(2);
  D.EdtPatientDOBYear->setText("1990");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  // The fault lies in the combination, so all three controls are marked. This colour does not by
  // itself say whether OK is blocked: here it is, while the signal wizard uses the same colour for
  // a label it still accepts.
  for (QWidget* W : std::initializer_list<QWidget*>{D.EdtPatientDOBDay, D.CBPatientDOBMonth, D.EdtPatientDOBYear})
    EXPECT_EQ(FieldColor(W), clEDFplusConventionWarning);
  D.EdtPatientDOBDay->setText("28");
  EXPECT_TRUE(D.BtnOk->isEnabled());
  // A name that is not ASCII.
  D.EdtPatientName->setText(QString::fromUtf8("J\xC3\xBCrgen"));
  EXPECT_EQ(FieldColor(D.EdtPatientName), clRed);
  EXPECT_EQ(S(D.EdtPatientName->toolTip()), "This field contains a non-ASCII character");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  D.EdtPatientName->setText("Jurgen");
  EXPECT_TRUE(D.BtnOk->isEnabled());
  // A recording field of 81 characters: "Startdate 01-JAN-2024 X X X " is 28, the rest 53.
  D.EdtRecordingOther->setText(QString(53, 'a'));
  ASSERT_EQ(D.GetRecordingIdentification().size(), 81u);
  // The label shows the message in place of the text, but GetRecordingIdentification still returns
  // the full 81 characters; nothing is cut to fit.
  EXPECT_EQ(S(D.LblExportedRecordingInfo->text()), "exceeds 80 characters");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  // 28 + 52 = 80 characters, the longest field that is accepted.
  D.EdtRecordingOther->setText(QString(52, 'a'));
  EXPECT_TRUE(D.BtnOk->isEnabled());
}

// One file feeds the wizard's rows: signals 0 and 1 share the dimension uV but have different
// transducers, signal 2 has a dimension unusual for EEG and no transducer, and signal 3 holds the
// annotations. Rows name them as "file:(+signal)", so changing the order here changes what the
// test's rows show.
struct TWizardScreen {
  TExportScreen Screen;
  TWizardScreen() {
    tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4);
    B.AddSignal(tb::EdfSignal("EEG C3").Dimension("uV").Transducer("Cup").Physical(-100, 100).SamplesPerRecord(4));
    B.AddSignal(tb::EdfSignal("EEG A2").Dimension("uV").Transducer("Needle").Physical(-100, 100).SamplesPerRecord(4));
    B.AddSignal(tb::EdfSignal("Pos").Dimension("mm").Prefiltering("LP:1Hz").Physical(0, 9).SamplesPerRecord(1));
    B.AddAnnotationSignal();
    Screen.Open(B, "src.edf");
  }
};

TEST(EDFplusSignalInfo, DefaultsFollowTheRowsAndTheEDFplusTypes) {
  TWizardScreen W;
  // Signal 0 minus signal 1: a row with two sources, hence two transducers to choose from.
  TEDFSourceDataToScreenSignalLink* Derivation = W.Screen.Add("0:(+0-1)");
  Derivation->GetCalibration()->SetLabel("EEG C3-A2");
  TEDFSourceDataToScreenSignalLink* Millimetres = W.Screen.Add("0:(+2)");
  Millimetres->GetCalibration()->SetLabel("EEG Pz");
  // The source is in uV but this row is shown in mV; the header has to follow the row.
  TEDFSourceDataToScreenSignalLink* Millivolts = W.Screen.Add("0:(+0)", "mV");
  Millivolts->GetCalibration()->SetLabel("EEG C3");
  TEDFSourceDataToScreenSignalLink* Events = W.Screen.Add("0:(+3)");
  TFrmEditEDFplusSignalInfo D;
  D.SetExportedSignals({Derivation, Millimetres, Millivolts, Events});
  // Four rows give three pages, as the annotation row has no header fields to edit.
  ASSERT_EQ(D.PageCount(), 3);
  // mm on an EEG row becomes mV, mV stays; terms with other transducers leave it to the user.
  EXPECT_EQ(D.Signal(1).Dimension, "mV");
  EXPECT_EQ(D.Signal(2).Dimension, "mV");
  EXPECT_EQ(D.Signal(1).Prefilter, "LP:1Hz ");
  EXPECT_TRUE(D.Signal(0).TransducerToChoose);
  EXPECT_EQ(D.Signal(0).TransducerChoices, (std::vector<std::string>{"Cup", "Needle"}));

  // Until a transducer is chosen its field is locked and marked, and the edit button is the way
  // on.
  EXPECT_FALSE(D.EdtTransducer->isEnabled());
  EXPECT_EQ(FieldColor(D.EdtTransducer), clRed);
  EXPECT_TRUE(D.BtnEditTransducer->isEnabled());
  EXPECT_FALSE(D.BtnOk->isEnabled());
  std::vector<std::string> Shown;
  // Replaces the modal loop, which would wait for a user. The lambda plays that user: it picks row
  // 1, "Needle", copies it and accepts. The cast to a reference throws if another kind of dialog
  // is opened.
  D.ShowModal = [&Shown](QDialog& Dialog) {
    Shown.push_back(S(Dialog.objectName()) + ": " + S(Dialog.windowTitle()));
    auto& Chooser = dynamic_cast<TFrmEditExportedSignalInfoField&>(Dialog);
    EXPECT_EQ(Chooser.LBAvailableValues->count(), 2);
    Chooser.LBAvailableValues->setCurrentRow(1);
    Chooser.BtnCopySelectedValueClick();
    return static_cast<int>(QDialog::Accepted);
  };
  D.BtnEditTransducerClick();
  // The checks inside the lambda run only if it is called; this one proves that it was called, and
  // exactly once.
  EXPECT_EQ(
      Shown,
      (std::vector<std::string>{"FrmEditExportedSignalInfoField: Edit value for EDF(+) signal field \"Transducer\""}));
  EXPECT_TRUE(D.EdtTransducer->isEnabled());
  EXPECT_EQ(S(D.EdtTransducer->text()), "Needle");
  // OK waits for the last page.
  EXPECT_FALSE(D.BtnOk->isEnabled());
  D.BtnNextClick();
  EXPECT_TRUE(D.BtnBack->isEnabled());
  // The second step reaches page 3 of 3. With the transducer settled and the last page seen, both
  // conditions for OK are met.
  D.BtnNextClick();
  EXPECT_FALSE(D.BtnNext->isEnabled());
  EXPECT_TRUE(D.BtnOk->isEnabled());
  // A label of 17 printable characters.
  D.EdtLabel->setText(QString(17, 'E'));
  EXPECT_EQ(FieldColor(D.EdtLabel), clRed);
  EXPECT_EQ(S(D.EdtLabel->toolTip()), "This field contains more than 16 characters");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  D.EdtLabel->setText("Position");
  // "Position" fits the 16 characters but does not follow the EDF+ label convention. That is a
  // warning and leaves OK enabled, unlike the red fault above.
  EXPECT_EQ(FieldColor(D.EdtLabel), clEDFplusConventionWarning);
  EXPECT_TRUE(D.BtnOk->isEnabled());
  // The reset acts on the page shown: its label returns to the row's "EEG C3", while the "Needle"
  // chosen on the first page is still there in the results below.
  D.BtnResetDefClick();
  EXPECT_EQ(S(D.EdtLabel->text()), "EEG C3");
  D.BtnOkClick();
  // The results hold one entry for each page, in the order of the rows. An empty entry, such as
  // the transducer of "EEG Pz", keeps its place so that the three arrays stay aligned.
  EXPECT_EQ(D.GetLabels(), (TDynStringArray{"EEG C3-A2", "EEG Pz", "EEG C3"}));
  EXPECT_EQ(D.GetTransducers(), (TDynStringArray{"Needle", "", "Cup"}));
  EXPECT_EQ(D.GetPhysicalDimensions(), (TDynStringArray{"uV", "mV", "mV"}));
}

TEST(EDFplusHeaderEditors, TheTextChooserTakesAtMostItsMaximum) {
  TFrmEditExportedSignalInfoField D;
  // No field name has been set, so the title ends after its blank.
  EXPECT_EQ(S(D.windowTitle()), "Edit value for EDF(+) signal field ");
  D.SetMaxLength(80);
  // Values are trimmed and blank ones dropped: of these four, two are listed.
  D.SetAvailableValues({" HP:0.1Hz ", "", "  ", "LP:35Hz"});
  EXPECT_EQ(D.LBAvailableValues->count(), 2);
  EXPECT_EQ(S(D.LBAvailableValues->item(0)->text()), "HP:0.1Hz");
  EXPECT_FALSE(D.BtnCopySelectedValue->isEnabled());
  struct TCase {
    QString Text;
    bool Valid;
  };
  // 80 characters pass and 81 do not. The third text is short enough but holds a micro sign, which
  // is not ASCII; an empty value is allowed.
  for (const TCase& C : {TCase{QString(80, 'x'), true}, TCase{QString(81, 'x'), false},
                         TCase{QString::fromUtf8("\xC2\xB5V"), false}, TCase{"", true}}) {
    SCOPED_TRACE(S(C.Text));
    D.EdtValue->setText(C.Text);
    EXPECT_EQ(D.BtnOk->isEnabled(), C.Valid);
    EXPECT_EQ(FieldColor(D.EdtValue), C.Valid ? clWindow : clRed);
  }
}

TEST(EDFplusHeaderEditors, TheDimensionChooserOffersThePrefixesAndTheDefaults) {
  TFrmEditEDFplusSignalPhysiDimField D;
  D.SetSignalLabel("EEG Fpz");
  EXPECT_EQ(S(D.windowTitle()), "Set Dimension for \"EEG Fpz\"");
  EXPECT_EQ(D.LBDefaultDimensions->topLevelItemCount(), 13);
  // The prefix is split off to find the unit: "mV" selects the "V" entry, and the combo box then
  // offers that unit with its prefixes.
  D.SetDimension("mV");
  ASSERT_NE(D.LBDefaultDimensions->currentItem(), nullptr);
  EXPECT_EQ(S(D.LBDefaultDimensions->currentItem()->text(0)), "V");
  // Ten smaller prefixes, the bare unit at index 10 and ten larger ones make 21, running from "yV"
  // to "YV".
  ASSERT_EQ(D.CBValue->count(), 21);
  EXPECT_EQ(S(D.CBValue->itemText(0)), "yV");
  EXPECT_EQ(S(D.CBValue->itemText(10)), "V");
  EXPECT_EQ(S(D.CBValue->itemText(20)), "YV");
  // Entry 11 is a unit of another kind; copying it replaces the earlier "mV" and sets it without a
  // prefix.
  D.LBDefaultDimensions->setCurrentItem(D.LBDefaultDimensions->topLevelItem(11));
  D.BtnCopySelectedValueClick();
  EXPECT_EQ(D.GetDimension(), "degC");
  // Eight characters are the longest dimension accepted; the ninth disables OK.
  D.CBValue->setEditText("12345678");
  EXPECT_TRUE(D.BtnOk->isEnabled());
  D.CBValue->setEditText("123456789");
  EXPECT_FALSE(D.BtnOk->isEnabled());
}

TEST(EDFplusHeaderEditors, TheLabelBuilderBuildsDerivationsOfTheStandard) {
  TFrmBuildEDFplusSignalLabel D;
  // The SignalType constants are used as row numbers below, so the list has to keep their order.
  ASSERT_EQ(D.LBSignalType->count(), 23);
  EXPECT_EQ(S(D.LBSignalType->item(0)->text()), "Dist");
  EXPECT_EQ(S(D.LBSignalType->item(22)->text()), "Event");
  // The label is split into its type and its specification: "ECG" selects the type, whose own
  // specifications are then listed.
  D.SetLabel("ECG II");
  EXPECT_EQ(D.LBSignalType->currentRow(), SignalTypeECG);
  EXPECT_EQ(D.GetLabel(), "ECG II");
  EXPECT_EQ(D.LBSignalSpecification->count(), 22);
  // A label of no standard type leaves no type selected, rather than keeping ECG from the call
  // before.
  D.SetLabel("Something");
  EXPECT_TRUE(D.LBSignalType->selectedItems().isEmpty());
  D.LBSignalType->setCurrentRow(SignalTypeEEG);
  // Setting the current row is not a click, so the handler is called by hand. It restarts the
  // label from the type and lists that type's specifications.
  D.LBSignalTypeClick();
  EXPECT_EQ(D.GetLabel(), "EEG");
  ASSERT_EQ(D.LBSignalSpecification->count(), 99);
  D.BtnAddClick();  // nothing selected: nothing happens
  EXPECT_EQ(D.GetLabel(), "EEG");
  D.LBSignalSpecification->setCurrentItem(D.LBSignalSpecification->findItems("Fpz", Qt::MatchExactly).front());
  D.BtnAddClick();
  D.LBSignalSpecification->setCurrentItem(D.LBSignalSpecification->findItems("Cz", Qt::MatchExactly).front());
  D.BtnSubtractClick();
  // The expected text goes through the same normalising function, so the exact form of the
  // derivation is not fixed here; the next check pins down the type prefix on its own.
  EXPECT_EQ(D.GetLabel(), NormalizedDerivationLabel("EEG +Fpz-Cz"));
  EXPECT_EQ(D.GetLabel().substr(0, 4), "EEG ");
  // Row 0, "Dist", offers no specifications, so their whole group is hidden.
  D.LBSignalType->setCurrentRow(0);
  D.LBSignalTypeClick();
  EXPECT_TRUE(D.GBSignalSpecification->isHidden());
}

}  // namespace
}  // namespace quorvel::test
