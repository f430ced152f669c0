/*
 * Drives the two dialogs that pair expected files with files on disk. The grid form shows expected
 * names on the left and matches on the right, fills gaps through an optional automatic matcher,
 * and takes the grid's contents over on OK. It asks for files through ChooseFirstFile and
 * ChooseFile, which the tests replace with functions that answer at once. The first-file dialog is
 * run for real instead, with timers queued beforehand to act as the user.
 */
#include "viewer/shell/FrmMatchFileName.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/LayOutNow.h"
#include "viewer/shell/FrmMatchFirstFile.h"

using namespace quorvel;
using quorvel::test::TTree;

namespace {

// Measured from the window's edge, so panels between the two do not matter.
int32_t LeftIn(const QWidget* Child, const QWidget* Window) { return Child->mapTo(Window, QPoint(0, 0)).x(); }

// Matches every open entry to "/new/<its name>" once something is matched.
void FillFromNew(TFrmMatchFileName*, const TDynStringArray& Expected, TDynStringArray& Matched) {
  // With no match at all the entries stay empty, so that FirstMatch still has a reason to ask.
  // Once one is there, only the gaps are filled; existing matches are not overwritten.
  Matched.resize(Expected.size());
  if (std::all_of(Matched.begin(), Matched.end(), [](const std::string& M) { return M.empty(); })) return;
  for (size_t I = 0; I < Expected.size(); ++I) {
    if (Matched[I].empty()) Matched[I] = "/new/" + ExtractFileName(Expected[I]);
  }
}

std::vector<std::string> Column(const TFrmMatchFileName& Form, int32_t Col) {
  std::vector<std::string> Cells;
  // Row 0 is the header, so the entries start at 1.
  for (int32_t Row = 1; Row < Form.RowCount(); ++Row) Cells.push_back(Form.Cell(Col, Row));
  return Cells;
}

}  // namespace

TEST(FrmMatchFileNameTest, GridShowsEveryEntryAndSizesItsColumns) {
  TFrmMatchFileName Form;
  // isVisibleTo answers for a form that is not shown yet. The box stays hidden until an automatic
  // matcher is set.
  EXPECT_FALSE(Form.CBAutoMatch->isVisibleTo(&Form));
  // The header and one blank row, even without any entries.
  EXPECT_EQ(Form.RowCount(), 2);
  EXPECT_EQ(Form.SelectedRow(), -1);
  const std::vector<std::string> Header = {"Path", "FileName", "", "Path", "FileName"};
  for (int32_t Col = 0; Col < 5; ++Col) EXPECT_EQ(Form.Cell(Col, 0), Header[static_cast<size_t>(Col)]) << Col;

  Form.SetExpectedFileNames({"/old/a/n1.edf", "/old/a/n2.edf", "/old/b/n3.edf"});
  Form.SetMatchedFileNames({"/new/n1.edf"});
  // The matches are padded with empty entries to the length of the expected names.
  EXPECT_EQ(Form.MatchedFileNames(), (TDynStringArray{"/new/n1.edf", "", ""}));
  EXPECT_EQ(Column(Form, 0), (std::vector<std::string>{"/old/a/", "/old/a/", "/old/b/"}));
  EXPECT_EQ(Column(Form, 1), (std::vector<std::string>{"n1.edf", "n2.edf", "n3.edf"}));
  EXPECT_EQ(Column(Form, 3), (std::vector<std::string>{"/new/", "", ""}));
  EXPECT_EQ(Column(Form, 4), (std::vector<std::string>{"n1.edf", "", ""}));
  const int32_t RowHeight = Form.SGFileNameMatching->verticalHeader()->defaultSectionSize();
  EXPECT_EQ(Form.height(), 3 * RowHeight + TFrmMatchFileName::MinimumWindowHeight);

  Form.SetLayoutFileName("/layouts/Night study.xml");
  for (const int32_t Width : {800, 1013}) {
    SCOPED_TRACE(Width);
    Form.resize(Width, Form.height());
    Form.show();
    // Sizes are valid only after the events of showing and resizing have been handled and the
    // layout has been applied.
    QApplication::processEvents();
    LayOutNow(&Form);
    // The button column has a fixed 35 pixels and the rest is shared out 3:2:3:2, rounded down. A
    // viewport 800 wide leaves 765: 229, 153, 35, 229 and 153, together 799.
    const int32_t Rest = Form.SGFileNameMatching->viewport()->width() - 35;
    const std::vector<int32_t> Widths = {Rest * 3 / 10, Rest / 5, 35, Rest * 3 / 10, Rest / 5};
    for (int32_t Col = 0; Col < 5; ++Col) {
      EXPECT_EQ(Form.SGFileNameMatching->columnWidth(Col), Widths[static_cast<size_t>(Col)]) << Col;
    }
    // The label starts above the fourth column, the first of the matches.
    EXPECT_EQ(LeftIn(Form.LblDisplayedFile, &Form), 10 + Widths[0] + Widths[1] + Widths[2]);
    const int32_t Centre = Form.width() / 2;
    // The tolerance of one pixel allows for odd widths, such as 1013, whose half is rounded down.
    EXPECT_NEAR(LeftIn(Form.BtnOk, &Form) + Form.BtnOk->width(), Centre - 20, 1);
    EXPECT_NEAR(LeftIn(Form.BtnCancel, &Form), Centre + 20, 1);
  }
  EXPECT_EQ(Form.windowTitle().toStdString(), "Template \"Night study\"");
  EXPECT_EQ(Form.SelectedRow(), 1);
  EXPECT_EQ(Form.SelectedCol(), 0);
  Form.hide();
}

TEST(FrmMatchFileNameTest, FirstMatchAsksForTheFirstFileOnlyWhenNothingIsMatched) {
  struct TCase {
    const char* Title;
    int32_t Answer;
    bool AutoMatcher;
    TDynStringArray Before;
    int32_t Result;
    bool Asked;
    TDynStringArray After;
  };
  const TDynStringArray None = {"", "", ""};
  // In the second case the user did choose a file, but without a matcher two rows stay open, so
  // the result is MatchFileNoMatch. The last case holds the answer "cancelled" only to show that
  // nobody is asked: the matcher fills both gaps and the result is MatchFileChosen.
  const std::vector<TCase> Cases = {
      {"chosen, the rest matched",
       MatchFileChosen,
       true,
       {},
       MatchFileChosen,
       true,
       {"/new/n1.edf", "/new/n2.edf", "/new/n3.edf"}},
      {"chosen, the rest open", MatchFileChosen, false, {}, MatchFileNoMatch, true, {"/new/n1.edf", "", ""}},
      {"cancelled", MatchFileCancelled, true, {}, MatchFileCancelled, true, None},
      {"no match", MatchFileNoMatch, true, {}, MatchFileNoMatch, true, None},
      {"a row matched before",
       MatchFileCancelled,
       true,
       {"", "/new/n2.edf", ""},
       MatchFileChosen,
       false,
       {"/new/n1.edf", "/new/n2.edf", "/new/n3.edf"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Title);
    TFrmMatchFileName Form;
    if (Case.AutoMatcher) Form.SetOnAutoMatch(FillFromNew);
    Form.SetExpectedFileNames({"/old/n1.edf", "/old/n2.edf", "/old/n3.edf"});
    Form.SetMatchedFileNames(Case.Before);
    std::string Asked;
    Form.ChooseFirstFile = [&](const std::string& Expected, std::string& Chosen) {
      Asked = Expected;
      // Filled in for every answer, so the cancelled and no-match cases also show that the form
      // ignores the name unless the answer is MatchFileChosen.
      Chosen = "/new/n1.edf";
      return Case.Answer;
    };
    EXPECT_EQ(Form.FirstMatch(), Case.Result);
    EXPECT_EQ(Asked, Case.Asked ? "/old/n1.edf" : "");
    EXPECT_EQ(Form.MatchedFileNames(), Case.After);
    // What the grid shows is what was matched.
    std::vector<std::string> Names;
    for (const std::string& M : Case.After) Names.push_back(ExtractFileName(M));
    EXPECT_EQ(Column(Form, 4), Names);
  }
  TFrmMatchFileName Empty;
  Empty.ChooseFirstFile = [](const std::string&, std::string&) -> int32_t { throw EProgram("not asked"); };
  // With no expected files there is nothing to ask, and the form counts as fully matched.
  EXPECT_EQ(Empty.FirstMatch(), MatchFileChosen);
  EXPECT_TRUE(Empty.EveryFileMatched());
}

TEST(FrmMatchFileNameTest, ButtonColumnChoosesAFileAndOkTakesTheGrid) {
  TFrmMatchFileName Form;
  int32_t AutoRuns = 0;
  Form.SetOnAutoMatch([&AutoRuns](TFrmMatchFileName*, const TDynStringArray&, TDynStringArray&) { ++AutoRuns; });
  EXPECT_TRUE(Form.CBAutoMatch->isVisibleTo(&Form));
  EXPECT_TRUE(Form.CBAutoMatch->isChecked());
  Form.SetExpectedFileNames({"/old/n1.edf", "/old/n2.rec"});
  std::vector<std::pair<std::string, std::string>> Offered;
  Form.ChooseFile = [&Offered](const std::string& Folder, const std::string& Name, std::string& Chosen) {
    Offered.emplace_back(Folder, Name);
    // The detour through ".." must be gone from the stored match. The first question proposes
    // "*.edf" and gets n1.edf; the second proposes n1.edf and gets n9.edf.
    Chosen = "/new/x/../" + std::string(Name == "*.edf" ? "n1.edf" : "n9.edf");
    return true;
  };
  // Counts from here on, whatever the setters above have run.
  AutoRuns = 0;
  // A click outside the button column chooses nothing.
  Form.SGFileNameMatchingSelectCell(1, 1);
  Form.SGFileNameMatchingClick();
  EXPECT_TRUE(Offered.empty());
  // Without a match, a file like the expected one is proposed in the expected folder.
  Form.SGFileNameMatchingSelectCell(2, 1);
  Form.SGFileNameMatchingClick();
  ASSERT_EQ(Offered.size(), 1u);
  EXPECT_EQ(Offered[0], std::make_pair(std::string("/old/"), std::string("*.edf")));
  EXPECT_EQ(Form.MatchedFileNames(), (TDynStringArray{"/new/n1.edf", ""}));
  EXPECT_EQ(AutoRuns, 1);
  // With a match, the match itself is proposed; the row's own "..." button asks.
  auto* Browse = Form.findChild<QPushButton*>("BtnChooseFile1");
  ASSERT_NE(Browse, nullptr);
  Browse->click();
  ASSERT_EQ(Offered.size(), 2u);
  EXPECT_EQ(Offered[1], std::make_pair(std::string("/new/"), std::string("n1.edf")));
  EXPECT_EQ(Form.Cell(4, 1), "n9.edf");

  // Switching the automatic matching off runs nothing; on again runs it.
  AutoRuns = 0;
  Form.CBAutoMatch->click();
  EXPECT_FALSE(Form.AutoMatch());
  EXPECT_EQ(AutoRuns, 0);
  Form.CBAutoMatch->click();
  EXPECT_TRUE(Form.AutoMatch());
  EXPECT_EQ(AutoRuns, 1);

  // Typed matches count; cleared ones go.
  Form.SGFileNameMatching->item(1, 3)->setText(" /typed/ ");
  Form.SGFileNameMatching->item(1, 4)->setText("t.rec");
  Form.BtnOk->click();
  EXPECT_EQ(Form.result(), mrOk);
  EXPECT_EQ(Form.MatchedFileNames(), (TDynStringArray{"/new/n9.edf", "/typed/t.rec"}));
  Form.BtnClearAllMatches->click();
  EXPECT_EQ(Column(Form, 3), (std::vector<std::string>{"", ""}));
  // Clearing empties the grid; OK is pressed again so that the list takes that over.
  Form.BtnOk->click();
  EXPECT_EQ(Form.MatchedFileNames(), (TDynStringArray{"", ""}));
  EXPECT_FALSE(Form.EveryFileMatched());
  Form.BtnCancel->click();
  EXPECT_EQ(Form.result(), mrCancel);
}

TEST(FrmMatchFirstFileTest, PromptNoMatchAndChoice) {
  TTree Tree;
  const std::string Expected = Tree.File("old/n1.edf");
  const std::string Other = Tree.File("new/n1.edf");
  {
    TFrmMatchFirstFile Dialog;
    Dialog.SetFileToMatch(Expected);
    EXPECT_EQ(Dialog.windowTitle().toStdString(), "Select matching file");
    EXPECT_EQ(Dialog.Prompt(), "Please select the file that matches the following file:\r - " + Expected);
    // The prompt text holds a carriage return where the label shows a line feed.
    EXPECT_EQ(Dialog.LblPrompt->text().toStdString(),
              "Please select the file that matches the following file:\n - " + Expected);
    Dialog.show();
    QApplication::processEvents();
    LayOutNow(&Dialog);
    EXPECT_EQ(Dialog.PnlTop->height(), Dialog.LblPrompt->sizeHint().height() + 8);
    EXPECT_EQ(Dialog.PnlTop->frameShape(), QFrame::NoFrame);
    // This button belongs to the file dialog's own widgets, which are there only when Qt draws the
    // dialog itself rather than the platform.
    const QPushButton* Cancel = Dialog.DlgOpen->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    EXPECT_EQ(Dialog.BtnNoMatch->width(), Cancel->sizeHint().width());
    EXPECT_EQ(Dialog.width() - (LeftIn(Dialog.BtnNoMatch, &Dialog) + Dialog.BtnNoMatch->width()), 16);
    Dialog.hide();
    // Execute blocks until the dialog closes, so the click is queued first and runs once its event
    // loop starts.
    QTimer::singleShot(0, &Dialog, [&Dialog] { Dialog.BtnNoMatch->click(); });
    EXPECT_EQ(Dialog.Execute(), MatchFileNoMatch);
    EXPECT_TRUE(Dialog.NoMatch());
  }
  {
    TFrmMatchFirstFile Dialog;
    Dialog.SetFileToMatch(Expected);
    QTimer::singleShot(0, &Dialog, [&Dialog, &Other] {
      Dialog.DlgOpen->selectFile(QString::fromStdString(Other));
      // accept is protected in QFileDialog, so it is invoked by name as a slot; reject, used
      // further down, is public.
      QMetaObject::invokeMethod(Dialog.DlgOpen, "accept");
    });
    EXPECT_EQ(Dialog.Execute(), MatchFileChosen);
    EXPECT_EQ(Dialog.FileName(), Other);
    EXPECT_FALSE(Dialog.NoMatch());
  }
  {
    TFrmMatchFirstFile Dialog;
    // A new dialog for each answer, so no result carries over from the one before.
    Dialog.SetFileToMatch(Expected);
    QTimer::singleShot(0, &Dialog, [&Dialog] { Dialog.DlgOpen->reject(); });
    EXPECT_EQ(Dialog.Execute(), MatchFileCancelled);
  }
}
