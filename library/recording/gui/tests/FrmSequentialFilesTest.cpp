// The dialog of continuing recordings, off screen: its lines, the singular and plural
// message, the check marks read back by the caller, and the placing of its buttons.
#include "recording/gui/FrmSequentialFiles.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "recording/files/EDFInfo.h"
#include "edf-builder/EdfBuilder.h"
#include "testkit/TempFolder.h"
#include "testkit/TestApplication.h"

// Writes real recordings to a temporary folder, reads them back as TEDFInfo snapshots and drives
// the dialog through its public methods and its named child widgets. The macro provides the
// QApplication that the widgets need. In each test the snapshots are declared before the form and
// so outlive it, as the lines hold plain pointers to them. Calling show() runs the first-showing
// step directly, so no event loop or user is needed.
QUORVEL_TEST_APPLICATION(QApplication, "quorvel_recording_gui")

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;

class FrmSequentialFilesTest : public ::testing::Test {
 protected:
  // A recording of Seconds from 1 January 2024 at Hour o'clock.
  std::unique_ptr<TEDFInfo> Night(const std::string& Name, int Day, int Hour, double Seconds, double Fraction = 0) {
    // Writes a single record as long as the whole recording. Its onset shifts the start: hour 6
    // with a Fraction of 0.25 and 3600 seconds runs from 06:00:00.25 to 07:00:00.25.
    EdfBuilder Builder;
    Builder.Start(2024, 1, Day, Hour, 0, 0)
        .RecordDuration(Seconds)
        .AddSignal(EdfSignal("EEG"))
        .AddAnnotationSignal()
        .RecordOnsets({Fraction});
    const std::string Path = Folder.File(Name);
    Builder.WriteTo(Path);
    auto Info = TEDFInfo::Create(Path);
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(Info->Valid());
    return Info;
  }

  testsupport::TTempFolder Folder;
  // Holds the English formats as the user's settings during each test, so the texts do not depend
  // on the machine.
  TScopedUserFormatSettings Locale{EnglishFormatSettings()};
};

TEST_F(FrmSequentialFilesTest, LinesAndMessages) {
  // Eight hours from 22:00 end at 06:00 on 2 January, just where the next recording begins.
  const auto Source = Night("s_0.edf", 1, 22, 8 * 3600);
  const auto A = Night("s_a.edf", 2, 6, 3600, 0.25);
  const auto B = Night("s_b.edf", 2, 7, 3600);
  TFrmSequentialFiles Form;
  EXPECT_EQ(Form.Message(), "No source file set.");
  EXPECT_EQ(Form.findChild<QLabel*>("lblMessage")->text().toStdString(), "No source file set.");

  Form.AddFile(nullptr);
  Form.AddFile(A.get());
  // Only one line, as the null before it added nothing.
  EXPECT_EQ(Form.LineCount(), 1);
  EXPECT_EQ(Form.LineText(0), "02.Jan.2024 06:00:00.25\t02.Jan.2024 07:00:00.25\t" + A->FileName());
  Form.SetSourceFile(Source.get());
  // Built with the same ToString calls as the message, so the test does not fix the format of the
  // times.
  const std::string Head = "Opening file s_0.edf\r\nRecorded from " + Source->FileInfo()->Start()->ToString() +
                           " till " + Source->FileInfo()->End()->ToString() + "\r\n\r\n";
  EXPECT_EQ(Form.Message(), Head +
                                "Quorvel has found the following file of the same subject and that also meet the "
                                "criteria set in the options.\r\nPlease indicate if the file should also be opened.");

  // Adding does not rewrite the message; showing does, and checks every line.
  Form.AddFile(B.get());
  // Two lines are in the list by now, yet the wording is still the singular one.
  EXPECT_NE(Form.Message().find("following file of"), std::string::npos);
  EXPECT_EQ(Form.CheckedCount(), 0);
  Form.show();
  EXPECT_EQ(Form.CheckedCount(), 2);
  EXPECT_EQ(Form.Message(), Head +
                                "Quorvel has found the following files of the same subject and that also meet the "
                                "criteria set in the options.\r\nPlease select the files that should also be opened.");
}

TEST_F(FrmSequentialFilesTest, CheckedAndUncheckedLines) {
  const auto A = Night("s_a.edf", 2, 6, 3600);
  const auto B = Night("s_b.edf", 2, 7, 3600);
  const auto C = Night("s_c.edf", 2, 8, 3600);
  TFrmSequentialFiles Form;
  // AddFile takes a pointer to non-const, while the loop variable points to const, hence the cast.
  for (const auto* Info : {A.get(), B.get(), C.get()}) Form.AddFile(const_cast<TEDFInfo*>(Info));
  Form.show();
  // Must come after show(), which would check the line again.
  Form.SetLineChecked(1, false);
  EXPECT_EQ(Form.CheckedCount(), 2);
  EXPECT_EQ(Form.UncheckedCount(), 1);
  EXPECT_EQ(Form.Checked(0), A.get());
  EXPECT_EQ(Form.Checked(1), C.get());
  // 2 is below the number of lines, so running out of checked lines gives null and no exception.
  EXPECT_EQ(Form.Checked(2), nullptr);
  EXPECT_EQ(Form.Unchecked(0), B.get());
  EXPECT_EQ(Form.Unchecked(1), nullptr);

  Form.findChild<QPushButton*>("btnDeselectAll")->click();
  EXPECT_EQ(Form.CheckedCount(), 0);
  EXPECT_EQ(Form.Checked(0), nullptr);
  Form.findChild<QPushButton*>("btnSelectAll")->click();
  EXPECT_EQ(Form.UncheckedCount(), 0);

  // One below the first and one past the last of three lines.
  for (int32_t Bad : {-1, 3}) {
    SCOPED_TRACE(Bad);
    try {
      Form.Checked(Bad);
      ADD_FAILURE() << "no exception";
    } catch (const ERangeError& E) {
      EXPECT_EQ(E.Message(), "Index out of range");
    }
    EXPECT_THROW(Form.Unchecked(Bad), ERangeError);
  }
}

TEST_F(FrmSequentialFilesTest, ComponentsAndButtonPlacing) {
  TFrmSequentialFiles Form;
  for (const char* Name : {"pnlTop", "pnlBottom", "lblMessage", "hcFiles", "clFiles", "btnSelectAll", "btnDeselectAll",
                           "btnOk", "btnCancel"}) {
    SCOPED_TRACE(Name);
    EXPECT_NE(Form.findChild<QObject*>(Name), nullptr);
  }
  // Sized before showing, so the buttons must be placed by the resize that the layout gives the
  // panel.
  Form.resize(700, 400);
  Form.show();
  auto* Bottom = Form.findChild<QWidget*>("pnlBottom");
  auto* Ok = Form.findChild<QPushButton*>("btnOk");
  auto* Cancel = Form.findChild<QPushButton*>("btnCancel");
  const int Half = Bottom->width() / 2;
  EXPECT_EQ(Ok->x(), Half - Ok->width() - 10);
  EXPECT_EQ(Cancel->x(), Half + 10);
  // The last column takes the rest of the header's width.
  auto* Header = Form.findChild<QHeaderView*>("hcFiles");
  // The three sections must fill the header exactly, with neither a gap nor an overhang.
  EXPECT_EQ(Header->sectionSize(0) + Header->sectionSize(1) + Header->sectionSize(2), Header->width());
}

}  // namespace
}  // namespace quorvel
