// The annotations window over a fake screen: its window settings, menus, listing, colours,
// paging and what happens when a file closes while it is open.
#include "viewer/display/annotations/FrmShowAnnotations.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>

#include "../../helpers/tests/annotations/AnnotationTestSupport.h"
#include "testkit/log/LogCapture.h"
#include "foundation/DateTime.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/display/annotations/AnnotationLinesModel.h"
#include "viewer/display/annotations/AnnotationsScreen.h"

namespace quorvel {
namespace {

std::string Str(const QString& S) { return S.toStdString(); }

// Stands in for the main window: tests set the fields to choose its answers and read Paged and
// Focused to see what the form asked for. Files is borrowed, not owned. The outputs are filled
// even when a query returns false, so a caller has to heed the result.
struct TFakeScreen final : IAnnotationsScreen {
  TCustomEDFFilesList* Files = nullptr;
  IHPDateTime Start, End;
  bool HasRow = true, HasWindow = true;
  std::vector<TAnnotationsSignalProperties> Row, Window;
  IHPDateTime Paged;
  int32_t Focused = 0;

  TCustomEDFFilesList* FilesList() override { return Files; }
  bool ActivePeriod(IHPDateTime& S, IHPDateTime& E) override {
    S = Start;
    E = End;
    // A period needs the window and both of its ends; one null end is enough to have none.
    return HasWindow && Start && End;
  }
  void SetActivePeriodStart(const IHPDateTime& S) override { Paged = CopyHPDateTime(S); }
  bool ActiveRowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override {
    Sources = Row;
    return HasRow;
  }
  bool ActiveWindowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override {
    Sources = Window;
    return HasWindow;
  }
  void FocusMainWindow() override { ++Focused; }
};

// Seconds count from 22:00 on 14 March 2024, the same scale as the onsets of the first recording
// below.
IHPDateTime At(long double SecondsAfter22) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 3, 14), 22 * 3600 + SecondsAfter22);
}

// A window over two generated recordings (the second starts 5 s after the first).
struct TWindow : ::testing::Test {
  // The order of the members matters: Form comes last and is destroyed first, while the screen and
  // the files it points to still exist.
  testsupport::TLogCapture Log;
  test::TAnnotatedFiles Night;
  TFakeScreen Screen;
  TFrmShowAnnotations Form;

  void SetUp() override {
    Night.Add("a.edf", {{10, "Sleep stage W", 30},
                        {10, "X apnea", 5},
                        {20, "Videoclip 1", 1.5},
                        {30, "Example", 0},
                        {40, "X@@Flow", 2}});
    // Onset 1 in a recording that starts 5 s later is 22:00:06, ahead of everything in the first
    // file, so the list has to merge the files by time.
    Night.Add("b.edf", {{1, "Example", 0}}, 5);
    Screen.Files = &Night.Files;
    Screen.Start = At(10);
    Screen.End = At(30);
    // Comes after the screen has its files and period, since attaching it is what fills the list.
    Form.SetContainer(&Screen);
  }
  TAnnotationLinesModel& Model() { return Form.Lines(); }
  // Joins the rows in list order, so one comparison checks their number, order and texts.
  std::string Texts() {
    std::string S;
    for (int32_t R = 0; R < Model().LineCount(); ++R) S += (R ? "|" : "") + Str(Model().AnnotationText(R));
    return S;
  }
};

// The window rests at an opacity of 150 of 255 and turns opaque while the mouse is in it.
// MouseLeave(false) says that the pointer is still over the window and is ignored, until
// SetFadeOnEveryLeave makes it fade as well.
TEST(FrmShowAnnotations, FloatsAboveWithoutFocusAndTranslucent) {
  TFrmShowAnnotations Form;
  EXPECT_TRUE(Form.windowFlags() & Qt::Tool);
  // Above its owner as its tool window, never above every window (modal dialogs stay on top).
  EXPECT_FALSE(Form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Form.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(Form.AlphaBlendValue(), 150);
  EXPECT_DOUBLE_EQ(Form.windowOpacity(), 150 / 255.0);
  EXPECT_EQ(FromQColor(Form.palette().color(QPalette::Window)), TColor{13160660});
  EXPECT_FALSE(Form.MenuItem_View->isEnabled());
  EXPECT_TRUE(Form.GetShowAll());

  Form.MouseEnter();
  EXPECT_EQ(Form.AlphaBlendValue(), 255);
  Form.MouseLeave(false);  // still over the window
  EXPECT_EQ(Form.AlphaBlendValue(), 255);
  Form.MouseLeave(true);
  EXPECT_EQ(Form.AlphaBlendValue(), 150);
  Form.MouseEnter();
  Form.SetFadeOnEveryLeave(true);
  Form.MouseLeave(false);
  EXPECT_EQ(Form.AlphaBlendValue(), 150);
}

// Custom filters sit between two fixed items and a separator with three more. Their tags count up
// from 1000 in document order; the fixed items have no tag and read 0.
TEST(FrmShowAnnotations, CustomFiltersBecomeMenuItems) {
  TFrmShowAnnotations Form;  // no file beside the test program: the built-in document
  std::vector<std::string> Items;
  for (QAction* A : Form.MenuItem_Filtered->actions()) {
    Items.push_back(A->isSeparator() ? "-" : Str(A->text()) + "#" + std::to_string(A->property("Tag").toInt()));
  }
  const std::vector<std::string> Expected = {"Block standard scorings#0",
                                             "Show video clips#0",
                                             "Show \"VideoClip\" only#1000",
                                             "Show \"Example\" only#1001",
                                             "Show \"VideoClip\" and \"Example\" only#1002",
                                             "-",
                                             "Clone filters of active signal#0",
                                             "Clone filters of active time window#0",
                                             "Edit filter...#0"};
  EXPECT_EQ(Items, Expected);
  EXPECT_EQ(
      Str(Form.MenuItem_Filtered->actions()[4]->statusTip()),
      "Show only annotations that that contain the text \"Videoclip\" (case insensitive) or are equal to the text "
      "\"Example\"");

  testsupport::TLogCapture Log;
  testsupport::TTempFolder Folder;
  struct TCase {
    const char* Text;
    size_t Items;
  };
  // Six actions are fixed, the separator included. The filter with a blank expression is left out,
  // so the first document adds one item. Text that is no XML adds none and is logged.
  const TCase Cases[] = {
      {"<x><customannotationfilters><filter><name>Only a name</name><regularexpression> </regularexpression>"
       "</filter><filter><name>N</name><regularexpression>n</regularexpression></filter></customannotationfilters></x>",
       6 + 1},
      {"<not xml", 6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Each load replaces the custom items of the one before; otherwise the counts would grow from
    // case to case.
    Form.LoadCustomFilters(Folder.MakeFile("CustomAnnotationFilters", C.Text));
    EXPECT_EQ(static_cast<size_t>(Form.MenuItem_Filtered->actions().size()), C.Items);
  }
  EXPECT_TRUE(Log.Contains("not loaded"));
}

// Rows are sorted by onset across both files. The part of a text from "@@" on is hidden until the
// labels are switched on, so "X@@Flow" first reads "X".
TEST_F(TWindow, ListsEveryAnnotationWithItsTexts) {
  EXPECT_TRUE(Form.MenuItem_View->isEnabled());
  EXPECT_EQ(Texts(), "Example|Sleep stage W|X apnea|Videoclip 1|Example|X");
  EXPECT_EQ(Str(Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString()), "Start");
  EXPECT_EQ(Str(Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString()), "Duration");
  EXPECT_EQ(Str(Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString()), "Text");
  EXPECT_EQ(Model().StartText(0), "22:00:06");
  EXPECT_EQ(Model().StartText(3), "22:00:20");
  EXPECT_EQ(Model().DurationText(3), "00:00:01.5");
  EXPECT_EQ(Str(Form.HintAt(3)), "14-Mar-2024 22:00:20 00:00:01.5 \"Videoclip 1\"");
  EXPECT_EQ(Str(Form.HintAt(99)), "");

  Form.MenuItem_Labelsbehind->setChecked(true);
  // setChecked does not emit triggered, so the handler is called by hand, after the new state is
  // set.
  Form.MenuItem_LabelsbehindClick();
  EXPECT_EQ(Str(Model().AnnotationText(5)), "X@@Flow");

  // The UTF-8 text of a real recording.
  const std::string Utf8 = QUORVEL_TESTDATA_DIR "/edf/mne_test_utf8_annotations.edf";
  // The checks above have run by now; only the part that needs the recording is skipped.
  if (!std::filesystem::exists(Utf8)) GTEST_SKIP() << "the shared test recordings are not present";
  TEDFFilesList Files;
  // Set before Add, so that the annotations are read while the file opens.
  Files.SetAnnotationLoadMode(AnnotationsAtOpening);
  ASSERT_EQ(Files.Add(Utf8, false, true, false), 0);
  TFakeScreen Other;
  Other.Files = &Files;
  Form.SetContainer(&Other);
  ASSERT_EQ(Model().LineCount(), 2);
  EXPECT_EQ(Str(Model().AnnotationText(1)), "仰卧");
  EXPECT_EQ(Model().DurationText(1), "00:00:00.5");
  // Files and Other are locals and go before the fixture's Form, which must let go of them here.
  Form.SetContainer(nullptr);
}

// The commands replace the active filters, and the list follows at once. Blocking standard
// scorings makes one filter for each of the two files, a negated alternation of three families'
// expressions. "Sleep stage W" drops out, while "X apnea" stays because none of them matches it.
TEST_F(TWindow, FilterCommands) {
  Form.MenuItem_BlockStandardScoringsClick();
  EXPECT_FALSE(Form.GetShowAll());
  EXPECT_TRUE(Form.MenuItem_Filtered->menuAction()->isChecked());
  ASSERT_EQ(Form.ActiveFilters().size(), 2u);
  EXPECT_EQ(Form.ActiveFilters()[1]->Definition, "1:(1)");
  EXPECT_EQ(Form.ActiveFilters()[0]->Filter, "!(" + TEDFplusAllSleepAnnotations::Class().RegExpr() + "|" +
                                                 TEDFplusApneaAnnotations::Class().RegExpr() + "|" +
                                                 TEDFplusLMAnnotations::Class().RegExpr() + ")");
  EXPECT_EQ(Form.ActiveFilters()[0]->BarColor, TColor{12632256});
  EXPECT_EQ(Texts(), "Example|X apnea|Videoclip 1|Example|X");

  Form.MenuItem_ShowVideoClipsClick();
  EXPECT_EQ(Texts(), "Videoclip 1");
  Form.MenuItem_Filtered->actions()[3]->trigger();  // Show "Example" only
  EXPECT_EQ(Texts(), "Example|Example");
  Form.MenuItem_All->trigger();
  EXPECT_TRUE(Form.GetShowAll());
  EXPECT_EQ(Model().LineCount(), 6);

  // Clones of the active row's sources; without a row the list is not filtered.
  TAnnotationsSignalProperties Source;
  Source.Definition = "0:(1)";
  Source.Filter = "^X";
  Screen.Row = {Source};
  // Entering the window brings the clone items up to date: the row has a source now, the time
  // window still has none.
  Form.MouseEnter();
  EXPECT_TRUE(Form.MenuItem_Clonefiltersofactivesignal->isEnabled());
  EXPECT_FALSE(Form.MenuItem_ClonefiltersofactiveTimeWindow->isEnabled());
  Form.MenuItem_CloneFiltersOfActiveSignalClick();
  EXPECT_EQ(Texts(), "X apnea|X");
  // Row still holds its source, but the query now fails, and its output must not be used.
  Screen.HasRow = false;
  Form.MenuItem_CloneFiltersOfActiveSignalClick();
  EXPECT_TRUE(Form.GetShowAll());

  // The filters edited in the bars dialog in filter mode.
  Form.MenuItem_ShowVideoClipsClick();
  // Takes the place of running the dialog, and true stands for accepting it. Of the two bars, one
  // for each file, one is removed; the filter left still finds the clip.
  Form.OnExecuteFilterDialog = [](TFrmModifyAnnotationSignals& Dialog) {
    EXPECT_EQ(Str(Dialog.windowTitle()), "Edit annotation filters");
    EXPECT_TRUE(Dialog.FilterMode());
    EXPECT_EQ(Dialog.BarCount(), 2);
    Dialog.BtnRemoveClick();
    return true;
  };
  Form.MenuItem_EditfilterClick();
  ASSERT_EQ(Form.ActiveFilters().size(), 1u);
  EXPECT_EQ(Texts(), "Videoclip 1");
}

// Without a file there is nothing to build a filter for, and an empty set must not count as
// filtering.
TEST(FrmShowAnnotations, BlockStandardScoringsWithoutFilesStaysUnfiltered) {
  TEDFFilesList Files;
  TFakeScreen Screen;
  Screen.Files = &Files;
  TFrmShowAnnotations Form;
  Form.SetContainer(&Screen);
  Form.MenuItem_BlockStandardScoringsClick();
  EXPECT_TRUE(Form.GetShowAll());
  EXPECT_FALSE(Form.MenuItem_Filtered->menuAction()->isChecked());
  Form.SetContainer(nullptr);
}

TEST_F(TWindow, CellColoursAndMarkedStarts) {
  // Two filters of different colours select "X apnea": one grey line with white text.
  TAnnotationsSignalProperties Red, Blue;
  Red.Definition = Blue.Definition = "0:(1)";
  Red.Filter = "X";
  Red.BarColor = clRed;
  Red.TextColor = clYellow;
  Blue.Filter = "apnea|Sleep";
  Blue.BarColor = clBlue;
  Screen.Window = {Red, Blue};
  // "X apnea" matches both filters but is listed once. It comes before "Sleep stage W" because the
  // first filter finds it, though the file has them the other way round.
  Form.MenuItem_CloneFiltersOfActiveTimeWindowClick();
  // Equal onsets: in filter order.
  ASSERT_EQ(Texts(), "X apnea|Sleep stage W|X");
  struct TCase {
    int32_t Row, Column;
    const char* Cell;
    const char* Ink;
  };
  // The two at 10 s start at the window's start (marked); X@@Flow at 40 s lies after its end.
  const TCase Cases[] = {
      {0, 0, "#e4e4e4", "#000000"}, {0, 2, "#c0c0c0", "#ffffff"}, {1, 0, "#e4e4e4", "#000000"},
      {1, 1, "#d4d0c8", "#000000"}, {1, 2, "#0000ff", "#000000"}, {2, 0, "#d4d0c8", "#000000"},
      {2, 2, "#ff0000", "#ffff00"},
  };
  // Filter colours go to the text column alone. The mark for the active period shows in the start
  // column, so the duration cell of row 1 keeps the plain background although its start is marked.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Row) + "," + std::to_string(C.Column));
    const QModelIndex I = Model().index(C.Row, C.Column);
    EXPECT_EQ(Str(Model().data(I, Qt::BackgroundRole).value<QColor>().name()), C.Cell);
    EXPECT_EQ(Str(Model().data(I, Qt::ForegroundRole).value<QColor>().name()), C.Ink);
  }
  // An onset equal to the window's end is not marked.
  Screen.Start = At(0);
  // The period includes its start and excludes its end: an onset at 10 s is outside 0 to 10 and
  // inside 0 to 10.000001. The model asks the screen anew on each call, so no refresh is needed in
  // between.
  Screen.End = At(10);
  EXPECT_FALSE(Model().InActivePeriod(0));
  Screen.End = At(10.000001L);
  EXPECT_TRUE(Model().InActivePeriod(0));
}

// Pages to the exact onset and then hands the focus to the main window. Row -1 stands for no row
// and does neither, so the count stays at 1.
TEST_F(TWindow, ADoubleClickPagesToTheAnnotation) {
  Form.SGAnnotationsDblClick(3);  // Videoclip 1 at 20 s
  ASSERT_TRUE(Screen.Paged);
  EXPECT_TRUE(Screen.Paged->Compare(At(20), opCmpEQ));
  EXPECT_EQ(Screen.Focused, 1);
  Form.SGAnnotationsDblClick(-1);
  EXPECT_EQ(Screen.Focused, 1);
}

// Files are deleted with no call to the form, which has to drop its rows by itself. Each grab
// paints the window, so the table reads its rows again after the file behind them is gone.
TEST_F(TWindow, ClosingAFileWhileOpenReadsNothingFreed) {
  Form.resize(400, 300);
  ASSERT_EQ(Model().LineCount(), 6);
  Night.Files.Delete(0);
  // Rebuilt from what is left.
  EXPECT_EQ(Texts(), "Example");
  (void)Form.grab();
  EXPECT_EQ(Str(Form.HintAt(0)).find("Example") != std::string::npos, true);
  Night.Files.Clear();
  EXPECT_EQ(Model().LineCount(), 0);
  (void)Form.grab();
  EXPECT_EQ(Str(Form.HintAt(0)), "");
  // Row 0 no longer exists: the click must find no annotation and leave Paged null.
  Form.SGAnnotationsDblClick(0);
  EXPECT_FALSE(Screen.Paged);
  Form.SetContainer(nullptr);
}

}  // namespace
}  // namespace quorvel
