// The designer offscreen, through its actions, canvas events, inspector and seams: edits survive save and
// reopen, undo and redo restore the exact template, drags and arrows land on the grid, fragments paste with
// fresh names, bad inspector values and bad clipboard texts are refused with a message.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "foundation/FileWriter.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportQtMeasurer.h"
#include "platform/report/designer/ReportDesignCanvas.h"
#include "platform/report/designer/ReportDesignLayout.h"
#include "platform/report/designer/ReportDesignProperties.h"
#include "platform/report/designer/ReportDesigner.h"
#include "platform/report/designer/ReportDesignerDialogs.h"
#include "report/engine/ReportEngine.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using reporttest::LoadTestReport;

// Fills the report with the three rows, prepares it with Qt's text measuring and returns the
// result as text. Tests compare two reports by what they print, not only by their templates. A
// failed preparation is recorded and the dump is returned all the same.
std::string Dump(TReport& Report) {
  reporttest::FillRows(Report, reporttest::ThreeRows());
  TQtReportMeasurer Measurer;
  TPreparedReport Prepared;
  std::string Error;
  EXPECT_TRUE(PrepareReport(Report, Measurer, Prepared, Error)) << Error;
  return Prepared.Dump();
}

// A designer over the three-rows template, its file dialogs answered from FileName.
struct TDesignerFixture {
  // ChooseFile captures this, so a fixture has to stay where it was built and must not be copied
  // or moved.
  TDesignerFixture() {
    LoadTestReport(Report, "three-rows.fr3");
    Designer.ChooseFile = [this](bool /*Save*/, std::string& Name) {
      Name = FileName;
      // An empty FileName plays the user who cancels the dialog.
      return !FileName.empty();
    };
    Designer.SetReport(&Report);
    Designer.resize(1000, 800);
  }
  // Name must be that of an object in the report, since the result of the cast is dereferenced at
  // once. A band is looked up through FindComponent instead.
  TReportObject& Object(const std::string& Name) { return *dynamic_cast<TReportObject*>(Report.FindComponent(Name)); }
  // The ASSERT ends only this method, so a missing action is reported here and the test goes on.
  void Trigger(const char* Name) {
    ASSERT_NE(Designer.Action(Name), nullptr) << Name;
    Designer.Action(Name)->trigger();
  }
  // Sets the inspector's value of Property for the selection.
  void SetProperty(const std::string& Property, const std::string& Value) {
    QTableWidget& Table = *Designer.ObjectInspector;
    for (int Row = 0; Row < Table.rowCount(); ++Row) {
      if (Table.item(Row, 0)->text().toStdString() == Property) {
        // Setting the text makes the table emit its itemChanged signal, as an edit typed into the
        // cell does. The method returns at once, so the loop does not depend on the rows staying
        // the same after the edit.
        Table.item(Row, 1)->setText(QString::fromStdString(Value));
        return;
      }
    }
    ADD_FAILURE() << "no property " << Property;
  }
  QPoint CentreOf(const std::string& Name) {
    // The place comes from the layout, in the page's coordinates, and the canvas turns it into the
    // widget coordinates that QTest's mouse events need. Ask again after an object has moved.
    const TReportRect Place = Designer.Document().Layout().PlaceOf(&Object(Name));
    return Designer.Canvas->ToWidget(Place.Left + Place.Width / 2, Place.Top + Place.Height / 2);
  }

  // Report is declared before Designer and so destroyed after it, since the designer was given a
  // pointer to it.
  TReport Report;
  TReportDesigner Designer;
  std::string FileName;
};

TEST(ReportDesignLayout, TextsAreCutToTheirObjectsWidthAtWholeCharacters) {
  // Seven pixels a byte: "\u2026" (three bytes) is 21 wide.
  class TBytesMeasurer final : public ITextMeasurer {
   public:
    TSize TextExtent(const TFont&, std::string_view Text) override {
      return {static_cast<int32_t>(7 * Text.size()), 13};
    }
    int32_t Ascent(const TFont&) override { return 10; }
  } Bytes;
  SetTextMeasurer(&Bytes);
  TReportPage Page;
  auto& Band = *Page.Bands.emplace_back(std::make_unique<TReportBand>());
  Band.Height = 100;
  struct TCase {
    double Width;
    const char* Text;
    const char* Drawn;
  };
  // The room for the text is the object's width less 2. For 60 that is 58: five letters and the
  // ellipsis take 35 + 21 = 56, a sixth letter would need 63. For 10 it is 8, less than the 21 of
  // the ellipsis alone, so nothing is drawn.
  const TCase Cases[] = {
      {60, "", "Pictu\u2026"},                     // a picture's caption "Picture: BMP_YourLogo", 58 pixels of room
      {51, "Gr\u00f6\u00dfer", "Gr\u00f6\u2026"},  // 28 + 21 of 49: "\u00df" is not split
      {100, "fits", "fits"},
      {10, "abc", ""},  // not even the ellipsis fits
  };
  for (const TCase& Case : Cases) {
    // An empty text marks the case of a picture, whose caption is made from its resource name.
    if (*Case.Text == 0) {
      auto Picture = std::make_unique<TReportPicture>();
      Picture->Resource = "BMP_YourLogo";
      Picture->Width = Case.Width;
      Picture->Height = 60;
      Band.Objects.push_back(std::move(Picture));
    } else {
      auto Memo = std::make_unique<TReportMemo>();
      Memo->Text = Case.Text;
      Memo->Width = Case.Width;
      Memo->Height = 20;
      Band.Objects.push_back(std::move(Memo));
    }
  }
  TReportDesignLayout Layout;
  Layout.Build(Page);
  std::vector<std::string> Drawn;
  // The widest object here is 100, so the limit of 200 keeps the objects' texts and drops wider
  // ones. The count is checked below before the texts are compared by index.
  for (const TPreparedItem& Item : Layout.Draw().Items)
    if (Item.Kind == TPreparedKind::pkText && Item.Rect.Width < 200) Drawn.push_back(Item.Text);
  // Bytes lives only as long as this test, so the measurer is taken back before the first ASSERT
  // can return early.
  SetTextMeasurer(nullptr);
  ASSERT_EQ(Drawn.size(), std::size(Cases));
  for (size_t I = 0; I < Drawn.size(); ++I) EXPECT_EQ(Drawn[I], Cases[I].Drawn) << I;
}

TEST(ReportDesigner, EditsSaveReopenAndUndoToTheSameReport) {
  testsupport::TTempFolder Tmp;
  TDesignerFixture F;
  const std::string Original = SaveReportTemplateToText(F.Report);
  // A memo with a variable in the master data band, and the header's text made bold through the inspector.
  F.Designer.Document().SelectBand(dynamic_cast<TReportBand*>(F.Report.FindComponent("MasterData1")));
  // The memo goes into the selected band and becomes the selection itself, which is why the
  // SetProperty calls below reach it without selecting it.
  F.Trigger("InsertMemo");
  ASSERT_EQ(F.Designer.Document().Selection().size(), 1U);
  EXPECT_EQ(F.Designer.Document().Selection().front()->Name(), "Memo1");
  F.SetProperty("Left", "204");
  F.SetProperty("Text", "[<Kind>]");
  F.Designer.Document().SelectObject(&F.Object("HeadName"));
  F.SetProperty("Bold", "True");
  const std::string Edited = SaveReportTemplateToText(F.Report);
  // Without this the undo checks at the end would pass even if no edit had reached the report.
  ASSERT_NE(Edited, Original);
  EXPECT_TRUE(F.Designer.Document().Modified());

  F.FileName = Tmp.Path() + "/edited.fr3";
  F.Trigger("Save");
  EXPECT_FALSE(F.Designer.Document().Modified());
  EXPECT_EQ(F.Report.FileName(), F.FileName);
  TReport Reopened;
  // Reopened starts from the same test report as the fixture, so whatever LoadTestReport sets up
  // besides the template is alike on both sides.
  LoadTestReport(Reopened, "three-rows.fr3");
  std::string Error;
  ASSERT_TRUE(LoadReportTemplateFromFile(Reopened, F.FileName, Error)) << Error;
  const std::string EditedDump = Dump(F.Report);
  EXPECT_EQ(Dump(Reopened), EditedDump);
  // Two empty dumps would be equal as well; finding a text in the dump shows that something was
  // printed.
  EXPECT_NE(EditedDump.find("data"), std::string::npos);

  // Four steps back give the template as it was read, four forward the edited one.
  for (int Step = 0; Step < 4; ++Step) F.Trigger("Undo");
  // The four steps are the insertion, Left, Text and Bold. Selecting and saving add no step, and
  // the save does not cut off the steps made before it.
  EXPECT_FALSE(F.Designer.Action("Undo")->isEnabled());
  EXPECT_EQ(SaveReportTemplateToText(F.Report), Original);
  for (int Step = 0; Step < 4; ++Step) F.Trigger("Redo");
  EXPECT_EQ(SaveReportTemplateToText(F.Report), Edited);
  EXPECT_EQ(Dump(F.Report), EditedDump);
}

TEST(ReportDesigner, DragsMoveAndResizeOnTheGrid) {
  TDesignerFixture F;
  F.Designer.show();
  TReportObject& Memo = F.Object("CellValue");  // 100,0 100x18 in its band
  QWidget* Canvas = F.Designer.Canvas;
  // A press in the middle takes hold of the object itself, away from the handles on its border, so
  // the drag moves it and leaves its size alone.
  const QPoint Start = F.CentreOf("CellValue");
  QTest::mousePress(Canvas, Qt::LeftButton, {}, Start);
  // One widget pixel is one unit of the report here, so the drag asks for 100 + 23 = 123 and 0 + 9
  // = 9. Each is rounded to the nearest multiple of 4, in the coordinates of the band.
  QTest::mouseMove(Canvas, Start + QPoint(23, 9));
  QTest::mouseRelease(Canvas, Qt::LeftButton, {}, Start + QPoint(23, 9));
  // 123 and 9 on a 4-pixel grid.
  EXPECT_EQ(Memo.Left, 124);
  EXPECT_EQ(Memo.Top, 8);
  EXPECT_EQ(Memo.Width, 100);

  // The bottom right handle: the size follows the drag, the corner lands on the grid.
  const TReportRect Place = F.Designer.Document().Layout().PlaceOf(&Memo);
  // The corner is taken from the layout after the move, when the memo reaches from 124 to 224 and
  // from 8 to 26. The memo is still selected from the first drag, so its handles can be hit.
  const QPoint Corner = F.Designer.Canvas->ToWidget(Place.Right(), Place.Bottom());
  EXPECT_EQ(F.Designer.Canvas->HandleAt(Corner), TDesignHandle::dhBottomRight);
  QTest::mousePress(Canvas, Qt::LeftButton, {}, Corner);
  QTest::mouseMove(Canvas, Corner + QPoint(-30, 13));
  QTest::mouseRelease(Canvas, Qt::LeftButton, {}, Corner + QPoint(-30, 13));
  EXPECT_EQ(Memo.Left, 124);
  EXPECT_EQ(Memo.Width, 72);   // right edge 224 - 30 = 194 -> 196
  EXPECT_EQ(Memo.Height, 32);  // bottom 26 + 13 = 39 -> 40

  // Arrows: a grid step, with Shift one pixel.
  QTest::keyClick(Canvas, Qt::Key_Left);
  EXPECT_EQ(Memo.Left, 120);
  // One pixel takes the top from 8 to 9, off the grid: with Shift the position is not rounded.
  QTest::keyClick(Canvas, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Memo.Top, 9);
  // Each gesture is one step.
  F.Trigger("Undo");
  F.Trigger("Undo");
  F.Trigger("Undo");
  F.Trigger("Undo");
  // The four undos take back the two arrows, the resize and the move, last one first. The object
  // is looked up by name again, so the check holds even if undo builds the objects anew.
  EXPECT_EQ(F.Object("CellValue").Left, 100);
  EXPECT_EQ(F.Object("CellValue").Height, 18);
}

TEST(ReportDesigner, TreeInspectorAndCanvasStayInStep) {
  TDesignerFixture F;
  F.Designer.show();
  // A press and release without a move between them selects and does not drag.
  QTest::mouseClick(F.Designer.Canvas, Qt::LeftButton, {}, F.CentreOf("Count"));
  ASSERT_NE(F.Designer.ReportTree->currentItem(), nullptr);
  EXPECT_EQ(F.Designer.ReportTree->currentItem()->text(0), "Count");
  // Row 0 of the inspector holds the name and row 1 the kind, with the values in column 1.
  EXPECT_EQ(F.Designer.ObjectInspector->item(0, 1)->text(), "Count");
  // Choosing in the tree selects on the page.
  const auto Found = F.Designer.ReportTree->findItems("Header1", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(Found.size(), 1);
  // The signal is emitted by hand because changing the current item from code would not emit
  // itemClicked.
  emit F.Designer.ReportTree->itemClicked(Found.front(), 0);
  EXPECT_EQ(F.Designer.Document().SelectedBand(), F.Report.FindComponent("Header1"));
  EXPECT_EQ(F.Designer.ObjectInspector->item(1, 1)->text(), "Header");
  // A band renamed in the inspector is renamed in the tree.
  F.SetProperty("Name", "ColumnHeads");
  EXPECT_EQ(F.Designer.ReportTree->findItems("ColumnHeads", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

TEST(ReportDesigner, InspectorRefusesValuesItCannotRead) {
  struct TCase {
    const char* Property;
    const char* Value;
  };
  // The cases cover texts that are no number, numbers out of range such as a font size of 0 or
  // 501, words outside a fixed set and a name of blanks only. Bold takes True, as the test of
  // saving shows, but not yes.
  for (const TCase& C : {TCase{"Left", "abc"}, TCase{"Width", "-5"}, TCase{"Height", "1e9"}, TCase{"Bold", "yes"},
                         TCase{"FontSize", "0"}, TCase{"FontSize", "501"}, TCase{"Frame", "ltx"},
                         TCase{"HAlign", "Justify"}, TCase{"FontColor", "#red"}, TCase{"Name", " "}}) {
    SCOPED_TRACE(std::string(C.Property) + "=" + C.Value);
    // A fresh fixture for each case keeps the undo list empty and lets the check for exactly one
    // prompt hold.
    TDesignerFixture F;
    TScriptedPrompter Prompter;
    TScopedPrompter Scope(Prompter);
    // The refusal opens a message, and this is the scripted answer that closes it.
    Prompter.Answers = {mrOk};
    F.Designer.Document().SelectObject(&F.Object("Title"));
    const std::string Before = SaveReportTemplateToText(F.Report);
    F.SetProperty(C.Property, C.Value);
    EXPECT_EQ(SaveReportTemplateToText(F.Report), Before);
    ASSERT_EQ(Prompter.Prompts.size(), 1U);
    EXPECT_EQ(Prompter.Prompts[0].Text, "'" + std::string(C.Value) + "' is not a valid value for " + C.Property + ".");
    // A refused value must not leave an undo step behind, not even one that changes nothing.
    EXPECT_FALSE(F.Designer.Document().CanUndo());
  }
}

TEST(ReportDesigner, CopiesAndPastesFragmentsOfTheTemplateFormat) {
  TDesignerFixture F;
  F.Designer.Document().SelectObject(&F.Object("HeadName"));
  // The second argument adds to the selection; without it HeadValue would replace HeadName.
  F.Designer.Document().SelectObject(&F.Object("HeadValue"), true);
  F.Trigger("Copy");
  const std::string Fragment = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(Fragment.find("<QVReport"), std::string::npos);
  F.Trigger("Paste");
  auto* Header = dynamic_cast<TReportBand*>(F.Report.FindComponent("Header1"));
  // The copies are appended behind the two originals in the order they were copied, which the
  // indexes 2 and 3 below rely on.
  ASSERT_EQ(Header->Objects.size(), 4U);
  EXPECT_EQ(Header->Objects[2]->Name(), "HeadName1");
  EXPECT_EQ(Header->Objects[3]->Name(), "HeadValue1");
  // On the same places they are moved by two grid steps.
  EXPECT_EQ(Header->Objects[3]->Left, 108);
  // The shift is 100 + 2 * 4 = 108. The copies are now the selection in place of the originals, so
  // a following command acts on them.
  EXPECT_EQ(F.Designer.Document().Selection().size(), 2U);

  // A band travels with its objects; cut removes it.
  F.Designer.Document().SelectBand(dynamic_cast<TReportBand*>(F.Report.FindComponent("Footer1")));
  F.Trigger("Cut");
  EXPECT_EQ(F.Report.FindComponent("Footer1"), nullptr);
  F.Trigger("Paste");
  // The cut has freed the name, so the band comes back as Footer1 and not with a number added, as
  // the objects above did.
  auto* Pasted = dynamic_cast<TReportBand*>(F.Report.FindComponent("Footer1"));
  ASSERT_NE(Pasted, nullptr);
  EXPECT_EQ(Pasted->Objects.size(), 2U);
  EXPECT_EQ(F.Designer.Document().SelectedBand(), Pasted);

  // Text that is no fragment is refused with the template reader's reason, and changes nothing.
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk, mrOk};
  // Two kinds of refusal follow. The first text is a readable template whose page has no bands, so
  // there is nothing to paste. The second is no template at all, and there only the type of the
  // message is checked.
  const std::string Before = SaveReportTemplateToText(F.Report);
  QApplication::clipboard()->setText("<QVReport version=\"1\"><Page name=\"Page1\"/></QVReport>");
  F.Trigger("Paste");
  QApplication::clipboard()->setText("hello");
  F.Trigger("Paste");
  EXPECT_EQ(SaveReportTemplateToText(F.Report), Before);
  ASSERT_EQ(Prompter.Prompts.size(), 2U);
  EXPECT_EQ(Prompter.Prompts[0].Text, "The clipboard holds no part of a report");
  EXPECT_EQ(Prompter.Prompts[1].Type, TMsgDlgType::mtError);
}

// Every pasted picture is decoded on its own: pasting stops where the template would no longer read back.
TEST(ReportDesigner, PastedPicturesStayWithinThePicturesLimit) {
  TDesignerFixture F;
  reporttest::TPngParts Large;  // 64,000,000 bytes decoded
  // 4000 * 4000 are 16,000,000 pixels, and at four bytes each they make the 64,000,000 decoded.
  // The file itself stays small with one bit a pixel, so it is the decoded size that counts.
  Large.Width = Large.Height = 4000;
  Large.ColorType = 0;
  Large.Depth = 1;
  const std::string Picture = "<Picture name=\"Logo\">" + EncodeReportBase64(Large.Bytes()) + "</Picture>";
  const std::string Fragment =
      "<QVReport version=\"1\"><Page name=\"ObjectsFragment\"><Band kind=\"MasterData\" "
      "name=\"Objects\">" +
      Picture + Picture + "</Band></Page></QVReport>";
  F.Designer.Document().SelectBand(dynamic_cast<TReportBand*>(F.Report.FindComponent("Header1")));
  QApplication::clipboard()->setText(QString::fromStdString(Fragment));
  F.Trigger("Paste");
  // The fragment holds the same picture twice and both are counted: 2 * 64,000,000. This first
  // paste is still accepted.
  EXPECT_EQ(ReportEmbeddedPicturesBytes(F.Report), 128000000);
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk};
  const std::string Before = SaveReportTemplateToText(F.Report);
  // A second paste would bring the sum to 256,000,000. It is refused as a whole: neither of its
  // two pictures is added.
  F.Trigger("Paste");
  EXPECT_EQ(SaveReportTemplateToText(F.Report), Before);
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Text, "The pictures of the template would need more than 128 MB once decoded");
  TReport Again;
  std::string Error;
  // The reader has to accept what the designer allowed, or a saved report could not be opened
  // again.
  EXPECT_TRUE(LoadReportTemplate(Again, Before, Error)) << Error;
}

// A template that would keep the preview busy for minutes is cancelled from the progress window, quietly.
TEST(ReportDesigner, ACancelledPreviewShowsNothing) {
  TDesignerFixture F;
  std::string Text = R"(<QVReport version="1"><Page>)";
  for (int I = 0; I < 1000; ++I)
    Text += R"(<Band kind="MasterData" rowCount="1000000" name="B)" + std::to_string(I) + R"("/>)";
  std::string Error;
  // The template is loaded straight into the report the designer already holds, not through an
  // action.
  ASSERT_TRUE(LoadReportTemplate(F.Report, Text + "</Page></QVReport>", Error)) << Error;
  double Now = 0;
  int Windows = 0;
  // Each reading adds 0.1 seconds, so the progress window is due after some ten readings and the
  // test need not wait.
  F.Designer.ProgressClock = [&] {
    Now += 0.1;
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      auto* Progress = qobject_cast<TFrmProgress*>(Widget);
      // Without the test of Cancelled, a window still visible at later readings would be counted
      // and clicked again. So Windows counts windows and not readings.
      if (Progress != nullptr && Progress->isVisible() && !Progress->Cancelled()) {
        ++Windows;
        Progress->BtnCancel->click();
      }
    }
    return Now;
  };
  // The preview would be shown through this hook, so a call means that the cancel did not stop it.
  F.Designer.ExecDialog = [](QDialog&) {
    ADD_FAILURE() << "shown";
    return 0;
  };
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  F.Trigger("Preview");
  EXPECT_EQ(Windows, 1);
  // A cancel is the user's own choice, so it must not be reported as an error either.
  EXPECT_TRUE(Prompter.Prompts.empty());
}

TEST(ReportDesigner, FindsAndReplacesInTexts) {
  TDesignerFixture F;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  // The flag says that the input was confirmed, the text is what was typed. The search ignores
  // case: "rows" finds Rows in the expression of CellName.
  Prompter.InputAnswers = {{true, "rows"}};
  F.Trigger("Find");
  ASSERT_EQ(F.Designer.Document().Selection().size(), 1U);
  EXPECT_EQ(F.Designer.Document().Selection().front()->Name(), "CellName");  // [<Rows."Name">]
  F.Trigger("FindNext");
  EXPECT_EQ(F.Designer.Document().Selection().front()->Name(), "CellValue");
  F.Trigger("FindNext");
  EXPECT_EQ(F.Designer.Document().Selection().front()->Name(), "Count");
  // After the last match the search starts again from the first.
  F.Trigger("FindNext");
  EXPECT_EQ(F.Designer.Document().Selection().front()->Name(), "CellName");

  // Replace asks twice, first for the text to find and then for the new one.
  Prompter.InputAnswers = {{true, "ROWS"}, {true, "Lines"}};
  Prompter.Answers = {mrOk};
  F.Trigger("Replace");
  // The three are in CellName, CellValue and Count. RowCount is not hit, as "RowC" does not match
  // "ROWS", so the expression in Count stays whole.
  EXPECT_EQ(Prompter.Prompts.back().Text, "3 occurrence(s) replaced.");
  EXPECT_EQ(static_cast<TReportMemo&>(F.Object("Count")).Text, "[<RowCount>] Lines");
  F.Trigger("Undo");
  EXPECT_EQ(static_cast<TReportMemo&>(F.Object("Count")).Text, "[<RowCount>] rows");
}

TEST(ReportDesigner, MemoEditorInsertsFromItsPalette) {
  TDesignerFixture F;
  F.Designer.Document().SelectObject(&F.Object("Count"));
  // Stands in for the modal loop: it gets the finished dialog, works on it directly and returns
  // the code with which the user would have closed it.
  F.Designer.ExecDialog = [](QDialog& Dialog) {
    auto& Editor = dynamic_cast<TReportMemoEditor&>(Dialog);
    Editor.EdtText->setPlainText("TST: ");
    // setPlainText leaves the cursor at the start, and the palette items would then be inserted
    // before "TST: ".
    Editor.EdtText->moveCursor(QTextCursor::End);
    const auto Variable = Editor.TVPalette->findItems("Kind", Qt::MatchExactly | Qt::MatchRecursive);
    const auto Field = Editor.TVPalette->findItems("Value", Qt::MatchExactly | Qt::MatchRecursive);
    const auto Function = Editor.TVPalette->findItems("IsReportModeCompact", Qt::MatchContains | Qt::MatchRecursive);
    EXPECT_EQ(Variable.size(), 1);
    EXPECT_EQ(Field.size(), 1);
    EXPECT_EQ(Function.size(), 1);
    // An ASSERT cannot be used in a lambda that returns a value, so the early return protects the
    // two front() calls below. The casts give both returns the same type, which the lambda's
    // deduced return type needs.
    if (Variable.size() != 1 || Field.size() != 1) return static_cast<int>(QDialog::Rejected);
    Editor.InsertPaletteItem(*Variable.front());
    Editor.InsertPaletteItem(*Field.front());
    return static_cast<int>(QDialog::Accepted);
  };
  F.Trigger("Edit");
  // A variable is inserted as its name in angle brackets, a field as its data set with the quoted
  // field name.
  EXPECT_EQ(static_cast<TReportMemo&>(F.Object("Count")).Text, "TST: [<Kind>][<Rows.\"Value\">]");
}

TEST(ReportDesigner, PagesBandsOrderAndTheCommandsLeftOut) {
  TDesignerFixture F;
  F.Trigger("NewPage");
  EXPECT_EQ(F.Report.Pages().size(), 3U);
  // The template has two pages, so the new one has index 2. It becomes the current page, where the
  // page header is then inserted and which DeletePage removes.
  EXPECT_EQ(F.Designer.Document().PageIndex(), 2);
  EXPECT_TRUE(F.Designer.Action("DeletePage")->isEnabled());
  F.Trigger("InsertPageHeader");
  EXPECT_EQ(F.Report.Pages()[2]->Bands.size(), 1U);
  F.Trigger("DeletePage");
  EXPECT_EQ(F.Report.Pages().size(), 2U);
  // The number of pages alone does not decide this: two are left, and still the page now current
  // cannot be deleted.
  EXPECT_FALSE(F.Designer.Action("DeletePage")->isEnabled());

  auto* Header = dynamic_cast<TReportBand*>(F.Report.FindComponent("Header1"));
  F.Designer.Document().SelectObject(&F.Object("HeadName"));
  F.Trigger("BringToFront");
  // The order of the list is the order from back to front, so the last object is the one in front.
  EXPECT_EQ(Header->Objects.back()->Name(), "HeadName");
  F.Trigger("SendToBack");
  EXPECT_EQ(Header->Objects.front()->Name(), "HeadName");
  F.Trigger("Delete");
  EXPECT_EQ(Header->Objects.size(), 1U);

  for (const char* Name : {"NewDialog", "Group", "Ungroup", "Styles", "Guides", "DeleteGuides", "About"}) {
    SCOPED_TRACE(Name);
    // The commands left out still exist as actions, so a lookup by name finds them; they are only
    // disabled.
    ASSERT_NE(F.Designer.Action(Name), nullptr);
    EXPECT_FALSE(F.Designer.Action(Name)->isEnabled());
  }
}

TEST(ReportDesigner, ASaveThatFailsSaysSoAndKeepsTheChanges) {
  testsupport::TTempFolder Tmp;
  TDesignerFixture F;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  // The first answer closes the message about the failed save, the second answers the question
  // asked on closing.
  Prompter.Answers = {mrOk, mrCancel};
  F.Designer.Document().SelectObject(&F.Object("Count"));
  F.Trigger("Delete");
  // The folders do not exist, which is what makes the save fail.
  F.FileName = Tmp.Path() + "/missing/folder/report.fr3";
  F.Trigger("SaveAs");
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Text, "The report could not be saved to \"" + F.FileName + "\".");
  EXPECT_TRUE(F.Designer.Document().Modified());
  // Closing asks; Cancel keeps the window.
  EXPECT_FALSE(F.Designer.CloseQuery());
  EXPECT_EQ(Prompter.Prompts[1].Text, "Save changes to the report?");
}

}  // namespace
// Save As... takes a name the user chose: a recording open in the program, also through a link named as a template,
// is refused with its reason, stays as it was, and the changes stay unsaved.
TEST(ReportDesigner, SaveAsNeverTakesAnOpenRecording) {
  testsupport::TTempFolder Tmp;
  TDesignerFixture F;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk};
  const std::string Night = Tmp.MakeFile("night.edf", "a recording");
  // The link has a template's name but leads to the recording, so comparing names alone would not
  // notice that the two are the same file.
  std::filesystem::create_symlink(Night, Tmp.Path() + "/night.fr3");
  // The list of open files is asked for through a function, with the fixture's address as the key
  // for taking it back.
  RegisterOpenFiles(&F, [&Night]() { return std::vector<std::string>{Night}; });
  F.Designer.Document().SelectObject(&F.Object("Count"));
  F.Trigger("Delete");
  F.FileName = Tmp.Path() + "/night.fr3";
  F.Trigger("SaveAs");
  // Taken back before the first ASSERT, which could leave the test while the function still refers
  // to Night.
  UnregisterOpenFiles(&F);
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "The report could not be saved to \"" + F.FileName + "\": that file is open in Quorvel.");
  EXPECT_EQ(testsupport::ReadWholeFile(Night), "a recording");
  // The link itself must survive too: a save that put a new file in its place would leave the
  // recording's bytes alone and still pass the check before.
  EXPECT_TRUE(std::filesystem::is_symlink(F.FileName));
  EXPECT_TRUE(F.Designer.Document().Modified());
}

// Every report template of the template folder is one of the program's own files: Save As... never takes another
// one, which keeps its bytes, but takes the template's own file, as Save does.
TEST(ReportDesigner, SaveAsTakesTheTemplatesOwnFileButNoOtherTemplate) {
  testsupport::TTempFolder Tmp;
  testsupport::TScopedEnvironment Env;
  // The folders are set before the fixture is built, so the template folder the designer sees lies
  // in the temporary folder and not among the user's own files.
  for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "QUORVEL_COMMON_APPDATA"})
    Env.Set(Name, Tmp / Name);
  const std::string Folder = Tmp.MakeFolder("QUORVEL_COMMON_APPDATA/Quorvel/ReportTemplate");
  const std::string Other = Tmp.MakeFile("QUORVEL_COMMON_APPDATA/Quorvel/ReportTemplate/Other.fr3", "another");
  TDesignerFixture F;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk};
  // A name not yet taken is accepted in the template folder, and from this save on Mine.fr3 is the
  // report's own file.
  F.FileName = Folder + "/Mine.fr3";
  F.Trigger("SaveAs");
  F.Designer.Document().SelectObject(&F.Object("Count"));
  F.Trigger("Delete");
  // Mine.fr3 now exists in the template folder, yet it may be written again because the report was
  // saved there before.
  F.Trigger("SaveAs");
  EXPECT_TRUE(Prompter.Prompts.empty());
  EXPECT_FALSE(F.Designer.Document().Modified());
  F.Designer.Document().SelectObject(&F.Object("Title"));
  F.Trigger("Delete");
  // The same command with the name of another existing template is what gets refused.
  F.FileName = Other;
  F.Trigger("SaveAs");
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "The report could not be saved to \"" + Other + "\": that file is a report template.");
  EXPECT_EQ(testsupport::ReadWholeFile(Other), "another");
  EXPECT_TRUE(F.Designer.Document().Modified());
}

}  // namespace quorvel
