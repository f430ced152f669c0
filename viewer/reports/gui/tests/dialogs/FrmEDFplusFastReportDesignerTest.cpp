// The designer window offscreen: its menu runs the designer's commands, open and new report set the night's
// variables again (the palette shows the answers), the preview page shows the prepared report, and an edit
// saved, reopened and previewed gives the same pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ReportDialogTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/designer/ReportDesigner.h"
#include "report/template/ReportTemplate.h"
#include "viewer/reports/gui/dialogs/FrmEDFplusFastReportDesigner.h"

namespace quorvel {
namespace {

using reportstest::TReportNight;

// The search is recursive because a variable may sit below another node of the tree, and exact so
// that a longer name containing Name doesn't count.
bool PaletteHas(const TReportDesigner& Designer, const char* Name) {
  return !Designer.DataTree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
}

// The night's report with the template loaded and the period run, as the report dialog opens the designer.
struct TDesignerNight {
  // The order matters: the dialog loads the template and runs the period first, so the window is
  // given a reporter that already has its answers, and FormShow comes last, once the reporter and
  // the file chooser are in place.
  TDesignerNight() {
    Template = Night.AddTemplate("Night.fr3");
    TFrmReport& Form = Night.Open(Template);
    // With an empty ShowDesigner the edit button does its preparation without opening a designer
    // of its own; the window under test takes that place.
    Form.ShowDesigner = [this](TEDFplusAnalysisReporter_FastReport&) {};
    Form.BtnEditClick();
    Window.SetReporter(Night.Reporter.get());
    // Stands in for the file dialog and accepts. FileName is read when the command runs, so a test
    // sets it just before MenuItem_Open. The lambda holds this, so the fixture must not be copied
    // or moved.
    Window.frxDesigner->ChooseFile = [this](bool, std::string& Name) {
      Name = FileName;
      return true;
    };
    Window.FormShow();
  }
  void Run(const char* Item) {
    // A fatal assertion leaves only this function: a missing item is reported by name and the test
    // goes on with its next line.
    ASSERT_NE(Window.MenuItem(Item), nullptr) << Item;
    Window.MenuItem(Item)->trigger();
  }

  // Window is declared last and so destroyed first, while the reporter in Night and the FileName
  // its callback reads still exist.
  TReportNight Night{{}};
  std::string Template;
  std::string FileName;
  TFrmEDFplusFastReportDesigner Window;
};

TEST(FrmEDFplusFastReportDesigner, MenuItemsRunTheDesignersCommands) {
  TDesignerNight D;
  TReportDesigner& Designer = *D.Window.frxDesigner;
  EXPECT_EQ(D.Window.PageControl->currentWidget(), D.Window.TSDesign);
  EXPECT_FALSE(D.Window.MenuItem("MenuItem_Undo")->isEnabled());
  D.Run("MenuItem_NewPage");
  // The loaded template has two pages, so the new one is the third; undo takes the count back to
  // two and enables redo.
  EXPECT_EQ(D.Night.Reporter->Report().Pages().size(), 3U);
  EXPECT_TRUE(D.Window.MenuItem("MenuItem_Undo")->isEnabled());
  D.Run("MenuItem_Undo");
  EXPECT_EQ(D.Night.Reporter->Report().Pages().size(), 2U);
  EXPECT_TRUE(D.Window.MenuItem("MenuItem_Redo")->isEnabled());
  // The docks and toolbars follow their items.
  D.Run("MenuItem_ReportTree");
  EXPECT_TRUE(Designer.ReportTreeDock->isHidden());
  EXPECT_FALSE(D.Window.MenuItem("MenuItem_ReportTree")->isChecked());
  for (const char* Item : {"MenuItem_NewDialog", "MenuItem_Group", "MenuItem_Ungroup", "MenuItem_Styles",
                           "MenuItem_Guides", "MenuItem_DeleteGuides", "MenuItem_AboutFastReport"}) {
    // The checks in this loop share one source line, so the trace is what tells which item failed.
    SCOPED_TRACE(Item);
    EXPECT_FALSE(D.Window.MenuItem(Item)->isEnabled());
  }
  for (const char* Item :
       {"MenuItem_NewReport",       "MenuItem_Open",         "MenuItem_Save",      "MenuItem_SaveAs",
        "MenuItem_Preview",         "MenuItem_Pagesettings", "MenuItem_SelectAll", "MenuItem_Find",
        "MenuItem_Replace",         "MenuItem_Data",         "MenuItem_Variables", "MenuItem_ReportOptions",
        "MenuItem_Standard",        "MenuItem_Text",         "MenuItem_Frame",     "MenuItem_AlignmentPalette",
        "MenuItem_ObjectInspector", "MenuItem_DataTree",     "MenuItem_Rulers",    "MenuItem_Options",
        "MenuItem_HelpContents",    "MenuItem_Exit"}) {
    SCOPED_TRACE(Item);
    EXPECT_TRUE(D.Window.MenuItem(Item)->isEnabled());
  }
}

TEST(FrmEDFplusFastReportDesigner, OpenAndNewReportSetTheNightsVariables) {
  TDesignerNight D;
  TReportDesigner& Designer = *D.Window.frxDesigner;
  EXPECT_TRUE(PaletteHas(Designer, "Patient"));
  // The variables are dropped; opening a template brings them back.
  D.Night.Reporter->Report().Variables().Clear();
  // The variables were cleared on the report directly, past the designer, so the palette has to be
  // refreshed before it shows the loss. This makes the later check prove that Open set them again.
  Designer.Refresh();
  EXPECT_FALSE(PaletteHas(Designer, "Patient"));
  D.FileName = D.Template;
  D.Run("MenuItem_Open");
  EXPECT_TRUE(PaletteHas(Designer, "Patient"));
  EXPECT_EQ(D.Night.Reporter->Report().FileName(), D.Template);
  // A new report: the reporter's layout, and the variables again.
  D.Night.Reporter->Report().Variables().Clear();
  D.Run("MenuItem_NewReport");
  EXPECT_TRUE(PaletteHas(Designer, "Patient"));
  // The loaded template has two pages as well, so the count alone doesn't show a new layout; the
  // second page is therefore also checked to have no bands.
  EXPECT_EQ(D.Night.Reporter->Report().Pages().size(), 2U);
  EXPECT_TRUE(D.Night.Reporter->Report().Pages()[1]->Bands.empty());
}

TEST(FrmEDFplusFastReportDesigner, EditSaveReopenAndPreviewGiveTheSamePages) {
  TDesignerNight D;
  TReportDesigner& Designer = *D.Window.frxDesigner;
  TReport& Report = D.Night.Reporter->Report();
  // Goes back to the design page first, so that the switch to the preview page is the command's
  // own doing on each call. The returned dump is a text of the prepared pages, which lets the test
  // compare whole reports as strings.
  const auto Preview = [&D] {
    D.Window.PageControl->setCurrentWidget(D.Window.TSDesign);
    D.Run("MenuItem_Preview");
    EXPECT_EQ(D.Window.PageControl->currentWidget(), D.Window.TSPreview);
    EXPECT_NE(D.Window.frxPreview->findChild<TFrmReportPreview*>(), nullptr);
    return D.Night.Reporter->PreparedReport().Dump();
  };
  const std::string Original = Preview();
  // The selected band is where the memo goes. After the insertion the memo itself is the
  // selection, and the cast in the change below relies on that.
  Designer.Document().SelectBand(dynamic_cast<TReportBand*>(Report.FindComponent("Title")));
  Designer.Action("InsertMemo")->trigger();
  // Both properties are set inside one Change, so they make a single undo step.
  Designer.Document().Change([&] {
    auto& Memo = static_cast<TReportMemo&>(*Designer.Document().Selection().front());
    Memo.Left = 260;
    Memo.Text = "TST [<Seconds>]";
  });
  const std::string Edited = Preview();
  // The expression in the memo must come out as its value, 7200, which shows that the edited
  // report was prepared with the night's answers.
  EXPECT_NE(Edited.find("TST 7200"), std::string::npos) << Edited;
  // Undo and redo give the pages back.
  D.Run("MenuItem_Undo");
  D.Run("MenuItem_Undo");
  EXPECT_EQ(Preview(), Original);
  D.Run("MenuItem_Redo");
  D.Run("MenuItem_Redo");
  EXPECT_EQ(Preview(), Edited);
  // Saved, reopened from the file and previewed again.
  D.Run("MenuItem_Save");
  std::string Error;
  ASSERT_TRUE(LoadReportTemplateFromFile(Report, D.Template, Error)) << Error;
  // The load replaced the report's content outside the designer's commands, so the document is
  // reset before it is used again.
  Designer.Document().Reset();
  EXPECT_EQ(Preview(), Edited);
}

// A preview the user cancels in the progress window goes back to the design page without a message.
TEST(FrmEDFplusFastReportDesigner, ACancelledPreviewGoesBackToTheDesignQuietly) {
  TDesignerNight D;
  std::string Text = R"(<QVReport version="1"><Page>)";
  // A thousand bands of a million rows each make a billion rows, far too many to finish in a test,
  // so the preparation has to be ended by Cancel.
  for (int I = 0; I < 1000; ++I)
    Text += R"(<Band kind="MasterData" rowCount="1000000" name="B)" + std::to_string(I) + R"("/>)";
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(D.Night.Reporter->Report(), Text + "</Page></QVReport>", Error)) << Error;
  D.Window.frxDesigner->Document().Reset();
  double Now = 0;
  int Windows = 0;
  // Each reading moves the time on by 0.1 s, so the one second before the progress window appears
  // passes after about ten readings without real waiting. The menu command blocks while it
  // prepares, so the click on Cancel has to come from inside this callback.
  D.Night.Reporter->ProgressClock = [&] {
    Now += 0.1;
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      auto* Progress = qobject_cast<TFrmProgress*>(Widget);
      // The Cancelled test limits the click to one per window; without it later readings could
      // click again and raise the count.
      if (Progress != nullptr && Progress->isVisible() && !Progress->Cancelled()) {
        ++Windows;
        Progress->BtnCancel->click();
      }
    }
    return Now;
  };
  // Installed before the command runs, so a message shown during the cancelled preview would be
  // recorded in Prompts, which must stay empty.
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  D.Run("MenuItem_Preview");
  // Exactly one means that the window did appear and was cancelled; zero would mean that the
  // preparation ended in some other way.
  EXPECT_EQ(Windows, 1);
  EXPECT_EQ(D.Window.PageControl->currentWidget(), D.Window.TSDesign);
  EXPECT_TRUE(Prompter.Prompts.empty());
}

}  // namespace
}  // namespace quorvel
