// The checker window off screen, driven through its handlers: title, result lines, summary
// and pages after a check; a fatal header hides the pages; field colours and tool tips of
// crafted codes; cancelling an EDF+ check; clicks during a running check; the file menu of
// open recordings; the display options; the annotation grid.
#include "recording/gui/FrmCheckEDF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/qt/QtMessagePump.h"
#include "recording/checker/EDFplusFileChecker.h"
#include "recording/files/EDFFilesList.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/gui/FrameCheckEDF.h"
#include "recording/gui/FrmEDFCheckerDisplayOptions.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

using testsupport::ReadWholeFile;

// Checks small recordings, built in a temporary folder, through the checker frame and its window,
// and compares listing, pages, colours, tool tips and grid cells with exact values. The fixture
// installs a message pump and the built-in settings before each test and removes them afterwards,
// while a scripted prompter takes the place of message boxes. Plus and PlainEdf give the base
// recordings, which the tests alter and Place writes to disk. Where a test must act during a
// running check or inside a modal dialog, a timer of zero interval does it, fired when events are
// pumped.
class FrmCheckEDFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pump is handed over as a pointer to a member, so TearDown has to unset it before the
    // fixture is destroyed.
    SetMessagePump(&Pump);
    // The built-in settings, without files.
    CreateSettings("");
  }
  void TearDown() override {
    // Events still pending are handled first, while the settings and the pump are in place.
    QApplication::processEvents();
    FreeSettings();
    SetMessagePump(nullptr);
  }

  // Returns the full path, which the tests need because the listing and the window title quote it.
  std::string Place(const std::string& Name, const tb::EdfBuilder& B) {
    std::string Path = Folder.File(Name);
    B.WriteTo(Path);
    return Path;
  }

  // An EDF+C recording of Records 1-s records: "C3-M2" (digital -100..100, 4 samples a
  // record, samples from Samples) and an annotation signal.
  static tb::EdfBuilder Plus(int Records, std::vector<int16_t> Samples = {0, 1, 2, 3}) {
    // The label "C3-M2" lacks the EEG prefix, so an EDF+ check of these recordings reports one
    // warning even when nothing else is wrong. The totals expected below include it.
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC)
        .Start(2021, 5, 6, 22, 30, 15)
        .Records(Records)
        .AddSignal(tb::EdfSignal("C3-M2").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(4).DigitalValues(
            std::move(Samples)))
        .AddAnnotationSignal(20);
    return B;
  }

  // A plain EDF recording of two signals and three records, without findings.
  static tb::EdfBuilder PlainEdf() {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::Edf)
        .Records(3)
        .AddSignal(tb::EdfSignal("EEG").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(4))
        .AddSignal(tb::EdfSignal("SpO2").Physical(0, 100).Digital(0, 1000).SamplesPerRecord(1).DigitalValues({900}));
    return B;
  }

  // Asks the tab bar, not the page: a page behind the current one is not visible itself although
  // its tab is. Page must belong to PCResults, or indexOf gives -1 and the answer is false.
  static bool PageShown(const TFrameCheckEDF& F, QWidget* Page) {
    return F.PCResults->isTabVisible(F.PCResults->indexOf(Page));
  }

  // Gives the object names in tab order, so comparing the result checks the order of the pages as
  // well as their choice.
  static std::vector<std::string> PagesShown(const TFrameCheckEDF& F) {
    std::vector<std::string> Result;
    for (int I = 0; I < F.PCResults->count(); ++I) {
      if (F.PCResults->isTabVisible(I)) Result.push_back(F.PCResults->widget(I)->objectName().toStdString());
    }
    return Result;
  }

  // The edits show a finding by their background, which is the Base role of the palette.
  static QColor Base(const QLineEdit* Edit) { return Edit->palette().color(QPalette::Base); }

  TQtMessagePump Pump;
  // An unexpected question fails the test.
  TScriptedPrompter Prompts;
  // Declared after Prompts and so destroyed before it, which keeps the installed prompter alive as
  // long as this refers to it.
  TScopedPrompter PromptsInstalled{Prompts};
  testsupport::TTempFolder Folder;
};

TEST_F(FrmCheckEDFTest, AfterAnEDFplusCheck) {
  // Sixteen samples fill four records of four. Sample 1 is 101, one above the digital maximum of
  // 100. The last two lie exactly on the maximum and count as clipped: 2 of 16 is 12.5%.
  std::vector<int16_t> Samples(16, 0);
  Samples[1] = 101;
  Samples[14] = Samples[15] = 100;
  // Records last one second, so an onset of 2.5 belongs to record 2. Placing it in record 0
  // produces the "Wrong datarecord" line.
  const std::string Path = Place("night.edf", Plus(4, Samples).AnnotateInRecord(0, 2.5, "late"));
  TFrmCheckEDF Form;
  TFrameCheckEDF& F = *Form.FrameCheckEDF;
  EXPECT_EQ(F.SGAnnotations->font().family().toStdString(), "Tahoma");
  EXPECT_EQ(F.SGAnnotations->font().pointSize(), 8);
  // With no file open, the first line stays empty where the file name would stand.
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{"", "No file selected yet."}));
  EXPECT_EQ(PagesShown(F), std::vector<std::string>{"TSResults"});

  F.OpenFile(Path);
  // The totals of the last line, 1 and 3, add up to the four finding lines between the blank line
  // and the result.
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{
                                 "File: \"" + Path + "\"", "EDF+ compatibility check", "",
                                 "SignalLabel C3-M2 appears to be an EEG signal label, but the EEG prefix is missing",
                                 "Wrong datarecord (0 should be 2): Onset 2.5 Annotation \"late\"",
                                 "Signal 1 (C3-M2): 1 samples are not inside the specified digital min/max range.",
                                 "Signal 1 (C3-M2): 2 samples (12.5%) seem to be clipped against the digital range",
                                 "=== EDF+ compatibility check result: 1 errors, 3 warnings"}));
  // The memo must show the same listing that ResultLines returns; its beginning is enough to tell.
  EXPECT_EQ(F.MemoResults->toPlainText().toStdString().substr(0, 7), "File: \"");
  EXPECT_EQ(PagesShown(F),
            (std::vector<std::string>{"TSResults", "TSFileInfo", "TSSignalInformation", "TSAnnotations"}));
  // The other pages become available after a check, but the results page stays in front.
  EXPECT_EQ(F.PCResults->currentWidget(), F.TSResults);

  // The signal chooser: the first signal (an error among its findings) red on white.
  ASSERT_EQ(F.CBAvailableSignals->count(), 2);
  EXPECT_EQ(F.CBAvailableSignals->itemText(0).toStdString(), " 1 - C3-M2");
  EXPECT_EQ(F.SignalEntryColours(0), std::make_pair(ToQColor(clRed), ToQColor(clWhite)));
  // The first colour of the pair is the entry's background: the brush under BackgroundRole has the
  // same red.
  EXPECT_EQ(F.CBAvailableSignals->itemData(0, Qt::BackgroundRole).value<QBrush>().color(), ToQColor(clRed));
  // The annotation signal has no findings of its own here, so its pair starts with an invalid
  // colour.
  EXPECT_FALSE(F.SignalEntryColours(1).first.isValid());
  // The edit shows the label as it stands in the header, padded with blanks to its field of 16
  // characters.
  EXPECT_EQ(F.EdtLabel->text().toStdString(), "C3-M2           ");
  EXPECT_EQ(Base(F.EdtLabel), ToQColor(clYellow));
  EXPECT_EQ(F.EdtLabel->toolTip().toStdString(), "Warning: propably not EDF+compatible");
  EXPECT_EQ(F.EdtDigiMin->toolTip().toStdString(), "");
  // The form is never shown in this test, so isVisible would be false for each label. isVisibleTo
  // tells whether the label would show together with its page.
  EXPECT_FALSE(F.LblDigiMinGTMax->isVisibleTo(F.TSSignalInformation));
  EXPECT_TRUE(F.LblExceedsDigitalRange->isVisibleTo(F.TSSignalInformation));
  EXPECT_TRUE(F.LblClipped->isVisibleTo(F.TSSignalInformation));
  EXPECT_FALSE(F.BtnPrevious->isEnabled());
  EXPECT_TRUE(F.BtnNext->isEnabled());
  // click() does nothing on a disabled button, so this step relies on the enabled state just
  // checked.
  F.BtnNext->click();
  EXPECT_EQ(F.EdtLabel->text().toStdString(), "EDF Annotations ");
  EXPECT_FALSE(F.LblClipped->isVisibleTo(F.TSSignalInformation));
  EXPECT_TRUE(F.BtnPrevious->isEnabled());
  EXPECT_FALSE(F.BtnNext->isEnabled());

  // The annotation grid: onsets as time of day and durations as time after loading.
  ASSERT_EQ(F.SGAnnotations->columnCount(), 4);
  EXPECT_EQ(F.SGAnnotations->horizontalHeaderItem(3)->text().toStdString(), "Annotation");
  // One time-keeping annotation for each of the four records, and "late".
  ASSERT_EQ(F.SGAnnotations->rowCount(), 5);
  EXPECT_EQ(F.SGAnnotations->item(0, 1)->text().toStdString(), "22:30:15");
  // The start time 22:30:15 plus the onset of 2.5 seconds.
  EXPECT_EQ(F.SGAnnotations->item(1, 1)->text().toStdString(), "22:30:17.5");
  // An annotation without a duration is shown as a zero time, not as an empty cell.
  EXPECT_EQ(F.SGAnnotations->item(1, 2)->text().toStdString(), "00:00:00");
  EXPECT_EQ(F.SGAnnotations->item(1, 3)->text().toStdString(), "late");
  // Ticking the box refills the grid at once: the four time-keeping rows go and "late" is left
  // alone.
  F.cbHideTimeKeepingAnnotations->setChecked(true);
  ASSERT_EQ(F.SGAnnotations->rowCount(), 1);
  EXPECT_EQ(F.SGAnnotations->item(0, 0)->text().toStdString(), "0");
}

TEST_F(FrmCheckEDFTest, APlainFileWithoutFindingsAndAFatalHeader) {
  TFrameCheckEDF F;
  const std::string Path = Place("plain.edf", PlainEdf());
  F.OpenFile(Path);
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{"File: \"" + Path + "\"", "EDF compatibility check", "",
                                                       "=== EDF compatibility check result: 0 errors, 0 warnings"}));
  // Plain EDF has no annotations, so that page stays hidden.
  EXPECT_EQ(PagesShown(F), (std::vector<std::string>{"TSResults", "TSFileInfo", "TSSignalInformation"}));
  // The version is shown with the blanks that pad it to 8 characters.
  EXPECT_EQ(F.EdtVersion->text().toStdString(), "0       ");
  EXPECT_EQ(Base(F.EdtVersion), ToQColor(clWindow));

  // The main header of an EDF file takes 256 bytes, so a file cut at 200 ends inside it and no
  // field can be relied on.
  const std::string Small = Place("small.edf", PlainEdf().TruncateAt(200));
  F.OpenFile(Small);
  // The line about fatal errors counts as an error itself, which makes the total 2.
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{"File: \"" + Small + "\"", "EDF compatibility check", "",
                                                       "File is too small to be a valid EDF/EDF+ file",
                                                       "Fatal error(s). Unable to check other header fields.",
                                                       "=== EDF compatibility check result: 2 errors, 0 warnings"}));
  EXPECT_EQ(PagesShown(F), std::vector<std::string>{"TSResults"});

  F.OpenFile(Folder.File("missing.edf"));
  // A file that cannot be opened clears the previous result: the name is empty and the listing is
  // back to its first state.
  EXPECT_EQ(F.FileName(), "");
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{"", "No file selected yet."}));
}

TEST_F(FrmCheckEDFTest, FieldColoursAndToolTipsOfCraftedCodes) {
  TFrameCheckEDF F;
  tb::EdfBuilder A = PlainEdf();
  // Three fields are spoilt in different ways: a byte above the ASCII range, a date without
  // leading zeros, and a number with a blank before it.
  A.RawField(tb::MainField::Patient, "P\xE9")
      .RawField(tb::MainField::StartDate, "1.2.03")
      .RawField(tb::MainField::NumberOfRecords, " 3");
  F.OpenFile(Place("a.edf", A));
  EXPECT_EQ(Base(F.EdtPatient), ToQColor(clRed));
  // The byte E9 is shown as one accented letter, which takes two bytes in UTF-8, so "P" and the
  // letter are three bytes.
  EXPECT_EQ(F.EdtPatient->text().toStdString().substr(0, 3), "P\xC3\xA9");
  EXPECT_EQ(F.EdtPatient->toolTip().toStdString(), "Invalid ASCII character(s)");
  EXPECT_EQ(F.EdtStartDate->toolTip().toStdString(), "Invalid format (dd.mm.yy)");
  EXPECT_EQ(F.EdtNrDataRecords->toolTip().toStdString(), "Not left justified");
  EXPECT_EQ(Base(F.EdtNrDataRecords), ToQColor(clRed));
  // A field left as built keeps the normal window colour and has no tool tip, so the findings do
  // not spread to their neighbours.
  EXPECT_EQ(Base(F.EdtRecording), ToQColor(clWindow));
  EXPECT_EQ(F.EdtRecording->toolTip().toStdString(), "");

  // Status-word findings: an unstated number of records and large records.
  tb::EdfBuilder B;
  // A sample takes two bytes, so 30721 samples make a record of 61442 bytes, just over the
  // recommended 61440; 30720 samples would meet it exactly.
  B.Format(tb::EdfFormat::Edf)
      .RawField(tb::MainField::NumberOfRecords, "-1")
      .AddSignal(tb::EdfSignal("S").SamplesPerRecord(30721));
  F.OpenFile(Place("b.edf", B));
  EXPECT_EQ(Base(F.EdtNrDataRecords), ToQColor(clRed));
  EXPECT_EQ(F.EdtNrDataRecords->toolTip().toStdString(), "Unspecified number of datarecords");
  EXPECT_EQ(F.LblOtherFileErrors->text().toStdString(), "Datarecord size exceeds recommended size (61440)");
  EXPECT_EQ(F.lblFirstBlockOffset->text().toStdString(), "");

  // An EDF+ recording whose first record starts half a second after the start time.
  F.OpenFile(Place("c.edf", Plus(3).RecordOnsets({0.5, 1.5, 2.5})));
  EXPECT_EQ(F.lblFirstBlockOffset->text().toStdString(), "Note: First blocks starts 0.5 seconds later.");
  // The text about large records from the previous file must be gone after the next check.
  EXPECT_EQ(F.LblOtherFileErrors->text().toStdString(), "");
}

TEST_F(FrmCheckEDFTest, CancellingAnEDFplusCheck) {
  TFrameCheckEDF F;
  const std::string Path = Place("cancel.edf", Plus(50));
  std::string Stage;
  QTimer Clicker;
  // The check runs inside OpenFile and pumps events as it goes. With an interval of zero the timer
  // gets its turn at those moments, while the progress window is open.
  Clicker.setInterval(0);
  QObject::connect(&Clicker, &QTimer::timeout, [&] {
    for (QWidget* W : QApplication::topLevelWidgets()) {
      auto* Progress = qobject_cast<TFrmProgress*>(W);
      // Testing Cancelled keeps later ticks from clicking again while the window is still visible.
      if (Progress == nullptr || !Progress->isVisible() || Progress->Cancelled()) continue;
      EXPECT_EQ(Progress->Description(), "Checking EDF+ compatibility...");
      Stage = Progress->CurrentStage();
      Progress->BtnCancel->click();
    }
  });
  Clicker.start();
  F.OpenFile(Path);
  Clicker.stop();
  // Stage is filled only in the timer's handler, so this also proves that the click took place
  // during the check.
  EXPECT_EQ(Stage, "Checking annotations");
  // The label finding comes before the annotation stage and is kept. "User abort !" is listed but
  // counts neither as an error nor as a warning.
  EXPECT_EQ(F.ResultLines(), (std::vector<std::string>{
                                 "File: \"" + Path + "\"", "EDF+ compatibility check", "",
                                 "SignalLabel C3-M2 appears to be an EEG signal label, but the EEG prefix is missing",
                                 "User abort !", "=== EDF+ compatibility check result: 0 errors, 1 warnings"}));
  // Pending events are handled first. After that a progress window may still exist, but none may
  // be visible.
  QApplication::processEvents();
  for (QWidget* W : QApplication::topLevelWidgets()) {
    if (qobject_cast<TFrmProgress*>(W) != nullptr) {
      EXPECT_FALSE(W->isVisible());
    }
  }
}

TEST_F(FrmCheckEDFTest, ClicksDuringARunningCheckStartNothing) {
  const std::string First = Place("first.edf", Plus(30));
  const std::string Second = Place("second.edf", Plus(3));
  TEDFFilesList Files;
  // The second recording is in the list so that the menu has an entry MenuItem_0 to trigger during
  // the check.
  ASSERT_EQ(Files.Add(Second, false, true, false), 0);
  TFrmCheckEDF Form;
  Form.SetFilesList(&Files);
  Form.show();
  TFrameCheckEDF& F = *Form.FrameCheckEDF;
  const std::string Before = ReadWholeFile(First);

  int Ticks = 0;
  bool SawDisabled = false;
  TCustomEDFFileChecker* Running = nullptr;
  QTimer Clicker;
  Clicker.setInterval(0);
  QObject::connect(&Clicker, &QTimer::timeout, [&] {
    // Ticks before and after the check are ignored, so each action below falls inside a running
    // one.
    if (!F.Busy()) return;
    ++Ticks;
    // Kept only to compare addresses: had a tick started another check, the frame would end with a
    // different checker.
    Running = F.Checker();
    // Set anew on each tick, so the value tested at the end is that of the last tick inside the
    // check.
    SawDisabled = !Form.BtnClose->isEnabled() && !Form.MainMenu->isEnabled() && !F.GBFileType->isEnabled() &&
                  !Form.findChild<QAction*>("MenuItem_0")->isEnabled();
    // Every way of asking for another check, or of freeing this one, while it runs.
    F.RBEDF->click();
    F.CBCheckHeader->click();
    Form.findChild<QAction*>("MenuItem_0")->trigger();
    Form.MenuItemOptions->trigger();
    Form.BtnClose->click();
    Form.close();
    // Disabled controls ignore clicks, so these calls go past them and test that the frame's own
    // methods refuse while it is busy.
    F.RunCheck();
    F.SetStream(nullptr, "");
    F.OpenFile(Second);
    F.CloseFile();
  });
  Clicker.start();
  F.OpenFile(First);
  Clicker.stop();

  // Without this the test could pass with no tick having fallen inside the check.
  EXPECT_GT(Ticks, 0);
  EXPECT_TRUE(SawDisabled);
  EXPECT_EQ(F.Checker(), Running);
  EXPECT_EQ(F.FileName(), First);
  EXPECT_TRUE(Form.isVisible());
  // The clicks on the other file type and on the header box must have left no trace, not even in
  // the buttons.
  EXPECT_TRUE(F.RBEDFEDFplus->isChecked());
  EXPECT_TRUE(F.CBCheckHeader->isChecked());
  EXPECT_EQ(F.ResultLines().front(), "File: \"" + First + "\"");
  EXPECT_EQ(F.ResultLines().back(), "=== EDF+ compatibility check result: 0 errors, 1 warnings");
  // The controls locked for the check are free again once OpenFile returns.
  EXPECT_TRUE(Form.BtnClose->isEnabled());
  EXPECT_TRUE(F.GBFileType->isEnabled());
  EXPECT_EQ(ReadWholeFile(First), Before);
  Form.hide();
}

TEST_F(FrmCheckEDFTest, TheFileMenuChecksOpenRecordings) {
  const std::string A = Place("a.edf", Plus(3));
  const std::string B = Place("b.edf", PlainEdf());
  const std::string BBefore = ReadWholeFile(B);
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(A, false, false, false), 0);
  ASSERT_EQ(Files.Add(B, false, false, false), 1);
  TFrmCheckEDF Form;
  Form.SetFilesList(&Files);
  std::vector<std::string> Entries;
  // Joins name, text and tool tip so that one comparison covers content and order. A separator has
  // neither text nor tool tip and appears as "N1||".
  for (QAction* Action : Form.MenuItem_File->actions()) {
    Entries.push_back(Action->objectName().toStdString() + "|" + Action->text().toStdString() + "|" +
                      Action->toolTip().toStdString());
  }
  // The number in the object name is the recording's index in the files list. The text is the bare
  // file name and the tool tip the full path.
  EXPECT_EQ(Entries, (std::vector<std::string>{"MenuItem_0|a.edf|" + A, "MenuItem_1|b.edf|" + B, "N1||",
                                               "MenuItem_Browse|&Browse...|Browse", "N2||", "Exit1|E&xit|Exit"}));

  Form.findChild<QAction*>("MenuItem_1")->trigger();
  EXPECT_EQ(Form.windowTitle().toStdString(), "Check EDF/EDF+ - " + B);
  EXPECT_EQ(Form.FrameCheckEDF->FileName(), B);
  EXPECT_EQ(Form.FrameCheckEDF->ResultLines().back(), "=== EDF compatibility check result: 0 errors, 0 warnings");
  // Checking a recording that is also open in the files list must leave its bytes unchanged.
  EXPECT_EQ(ReadWholeFile(B), BBefore);
  // The viewer's file still reads.
  Files.Files(1)->ReadDataRecord(2);

  // An entry whose name holds no index: the guard shows the error.
  Prompts.Answers.push_back(mrOk);
  // The handler takes the index from the object name, so renaming the action is enough to make it
  // fail.
  Form.findChild<QAction*>("MenuItem_0")->setObjectName("MenuItem_x");
  Form.findChild<QAction*>("MenuItem_x")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Text, "Unable to find file index.");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);

  // Taking the list away removes the recording entries, so the first separator leads the menu.
  Form.SetFilesList(nullptr);
  EXPECT_EQ(Form.MenuItem_File->actions().front(), Form.N1);
}

TEST_F(FrmCheckEDFTest, DisplayOptions) {
  TFrmEDFCheckerDisplayOptions Options;
  // Ties a pair of codes to the two buttons they must check. Setter, button and getter are then
  // compared together, so a mix-up of codes cannot cancel itself out.
  struct TCase {
    uint8_t Onset, Duration;
    QRadioButton* OnsetButton;
    QRadioButton* DurationButton;
  };
  for (const TCase& C : std::vector<TCase>{{0, 0, Options.RBdfoDateTime, Options.RBdfdTime},
                                           {1, 1, Options.RBdfoTime, Options.RBdfdSeconds},
                                           {2, 0, Options.RBdfoSeconds, Options.RBdfdTime}}) {
    SCOPED_TRACE(C.Onset);
    Options.SetOnsetFormat(C.Onset);
    Options.SetDurationFormat(C.Duration);
    EXPECT_TRUE(C.OnsetButton->isChecked());
    EXPECT_TRUE(C.DurationButton->isChecked());
    EXPECT_EQ(Options.GetOnsetFormat(), C.Onset);
    EXPECT_EQ(Options.GetDurationFormat(), C.Duration);
  }

  // Through the window: the options chosen reach the grid.
  TFrmCheckEDF Form;
  Form.FrameCheckEDF->OpenFile(Place("late.edf", Plus(3).Annotate(1.25, "x", 2.5)));
  // The time-keeping entries at 0 and 1 second fill rows 0 and 1, so "x" is in row 2. Its time is
  // 22:30:15 plus 1.25 seconds.
  EXPECT_EQ(Form.FrameCheckEDF->SGAnnotations->item(2, 1)->text().toStdString(), "22:30:16.25");
  // trigger() below does not return until the modal dialog closes, so its handling must be queued
  // beforehand. It then runs in the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* Dialog = qobject_cast<TFrmEDFCheckerDisplayOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(Dialog, nullptr);
    // The dialog must open with the formats the grid is using, here time of day and time.
    EXPECT_TRUE(Dialog->RBdfoTime->isChecked());
    EXPECT_TRUE(Dialog->RBdfdTime->isChecked());
    Dialog->RBdfoSeconds->setChecked(true);
    Dialog->RBdfdSeconds->setChecked(true);
    Dialog->BtnOk->click();
  });
  Form.MenuItemOptions->trigger();
  // The two codes differ for the same choice: seconds is 2 for onsets but 1 for durations.
  EXPECT_EQ(Form.FrameCheckEDF->OnsetFormat(), 2);
  EXPECT_EQ(Form.FrameCheckEDF->DurationFormat(), 1);
  // In seconds the onset counts from the start of the recording, so the clock time is gone from
  // the cell.
  EXPECT_EQ(Form.FrameCheckEDF->SGAnnotations->item(2, 1)->text().toStdString(), "1.25");
  EXPECT_EQ(Form.FrameCheckEDF->SGAnnotations->item(2, 2)->text().toStdString(), "2.5");
}

TEST_F(FrmCheckEDFTest, DetectsEDFplusInAnyCaseAndShowsUnicodeAnnotations) {
  TFrameCheckEDF F;
  const std::string Path =
      Place("lower.edf", Plus(3).RawField(tb::MainField::Reserved, "edf+c").Annotate(1.5, "\xE4\xBB\xB0\xE5\x8D\xA7"));
  F.OpenFile(Path);
  EXPECT_EQ(F.ResultLines()[1], "EDF+ compatibility check");
  EXPECT_TRUE(PageShown(F, F.TSAnnotations));
  // Choosing another type checks the open file again at once, without a new OpenFile.
  F.RBEDF->setChecked(true);
  EXPECT_EQ(F.ResultLines()[1], "EDF compatibility check");
  EXPECT_FALSE(PageShown(F, F.TSAnnotations));

  // Set back before the next file, because the annotations page stays hidden under a plain EDF
  // check.
  F.RBEDFEDFplus->setChecked(true);
  F.OpenFile(Place("utf8.edf", Plus(3).Annotate(1.5, "\xE4\xBB\xB0\xE5\x8D\xA7")));
  ASSERT_TRUE(PageShown(F, F.TSAnnotations));
  // Two characters of three UTF-8 bytes each must arrive whole. Row 2 again follows the
  // time-keeping entries at 0 and 1 second.
  EXPECT_EQ(F.SGAnnotations->item(2, 3)->text(), QString::fromUtf8("\xE4\xBB\xB0\xE5\x8D\xA7"));
}

}  // namespace
}  // namespace quorvel
