// The template designer window.
#include "viewer/reports/gui/dialogs/FrmEDFplusFastReportDesigner.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/designer/ReportDesigner.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"

namespace quorvel {

// Builds a dialog with a design page and a preview page around an embedded report designer, and
// mirrors the designer's actions in a menu. FormShow wraps the designer's open and new handlers so
// that the reporter's variables are set again after each. Every way to the preview goes through
// the tab change: PageControlChange calls ShowPreview, which prepares the report afresh and
// returns to the design page on failure. Closing asks the designer first, whichever way the window
// is left.
TFrmEDFplusFastReportDesigner::TFrmEDFplusFastReportDesigner(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEDFplusFastReportDesigner");
  setWindowTitle("Report designer");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  // Made without a parent; addTab passes the page to the tab widget, which owns it from then on.
  TSDesign = new QWidget;
  TSDesign->setObjectName("TSDesign");
  TSPreview = new QWidget;
  TSPreview->setObjectName("TSPreview");
  PageControl->addTab(TSDesign, "Design");
  PageControl->addTab(TSPreview, "Preview");
  frxDockSite1 = new QWidget(TSDesign);
  frxDockSite1->setObjectName("frxDockSite1");
  // Must exist before the menu is built, because AddItem looks up its actions.
  frxDesigner = new TReportDesigner(frxDockSite1);
  auto* SiteLayout = new QVBoxLayout(frxDockSite1);
  SiteLayout->setContentsMargins(0, 0, 0, 0);
  SiteLayout->addWidget(frxDesigner);
  auto* DesignLayout = new QVBoxLayout(TSDesign);
  DesignLayout->setContentsMargins(0, 0, 0, 0);
  DesignLayout->addWidget(frxDockSite1);
  frxPreview = new QWidget(TSPreview);
  frxPreview->setObjectName("frxPreview");
  // Stays empty until ShowPreview puts a preview window into it.
  new QVBoxLayout(frxPreview);
  frxPreview->layout()->setContentsMargins(0, 0, 0, 0);
  auto* PreviewLayout = new QVBoxLayout(TSPreview);
  PreviewLayout->setContentsMargins(0, 0, 0, 0);
  PreviewLayout->addWidget(frxPreview);

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  // A null Owner puts the menu on the menu bar, otherwise it becomes a submenu of Owner.
  const auto Menu = [this](QMenu* Owner, const char* Name, const QString& Title) {
    QMenu* Result = Owner != nullptr ? Owner->addMenu(Title) : MainMenu->addMenu(Title);
    Result->setObjectName(Name);
    return Result;
  };
  QMenu* File = Menu(nullptr, "Menu_File", "&File");
  QMenu* New = Menu(File, "MenuItem_New", "&New");
  AddItem(New, "MenuItem_NewReport", "NewReport");
  AddItem(New, "MenuItem_NewPage", "NewPage");
  AddItem(New, "MenuItem_NewDialog", "NewDialog");
  AddItem(File, "MenuItem_Open", "Open");
  AddItem(File, "MenuItem_Save", "Save");
  AddItem(File, "MenuItem_SaveAs", "SaveAs");
  File->addSeparator();
  AddItem(File, "MenuItem_Preview", "Preview");
  AddItem(File, "MenuItem_Pagesettings", "PageSettings");
  File->addSeparator();
  QAction* Exit = File->addAction("E&xit");
  Exit->setObjectName("MenuItem_Exit");
  // Exit has no action in the designer, so it bypasses AddItem and is registered by hand for
  // MenuItem to find.
  FItems["MenuItem_Exit"] = Exit;
  connect(Exit, &QAction::triggered, this,
          Guarded("TFrmEDFplusFastReportDesigner", "MenuItem_ExitClick", [this] { MenuItem_ExitClick(); }));

  QMenu* Edit = Menu(nullptr, "Menu_Edit", "&Edit");
  AddItem(Edit, "MenuItem_Undo", "Undo");
  AddItem(Edit, "MenuItem_Redo", "Redo");
  Edit->addSeparator();
  AddItem(Edit, "MenuItem_Cut", "Cut");
  AddItem(Edit, "MenuItem_Copy", "Copy");
  AddItem(Edit, "MenuItem_Paste", "Paste");
  AddItem(Edit, "MenuItem_Delete", "Delete");
  AddItem(Edit, "MenuItem_DeletePage", "DeletePage");
  AddItem(Edit, "MenuItem_SelectAll", "SelectAll");
  Edit->addSeparator();
  AddItem(Edit, "MenuItem_Group", "Group");
  AddItem(Edit, "MenuItem_Ungroup", "Ungroup");
  AddItem(Edit, "MenuItem_Edit", "Edit");
  Edit->addSeparator();
  AddItem(Edit, "MenuItem_Find", "Find");
  AddItem(Edit, "MenuItem_Replace", "Replace");
  AddItem(Edit, "MenuItem_FindNext", "FindNext");
  Edit->addSeparator();
  AddItem(Edit, "MenuItem_BringtoFront", "BringToFront");
  AddItem(Edit, "MenuItem_SendtoBack", "SendToBack");

  QMenu* Report = Menu(nullptr, "Menu_Report", "&Report");
  AddItem(Report, "MenuItem_Data", "Data");
  AddItem(Report, "MenuItem_Variables", "Variables");
  AddItem(Report, "MenuItem_Styles", "Styles");
  AddItem(Report, "MenuItem_ReportOptions", "ReportOptions");

  QMenu* View = Menu(nullptr, "Menu_View", "&View");
  QMenu* Toolbars = Menu(View, "MenuItem_Toolbars", "&Toolbars");
  AddItem(Toolbars, "MenuItem_Standard", "Standard");
  AddItem(Toolbars, "MenuItem_Text", "Text");
  AddItem(Toolbars, "MenuItem_Frame", "Frame");
  AddItem(Toolbars, "MenuItem_AlignmentPalette", "AlignmentPalette");
  AddItem(Toolbars, "MenuItem_ObjectInspector", "ObjectInspector");
  AddItem(Toolbars, "MenuItem_DataTree", "DataTree");
  AddItem(Toolbars, "MenuItem_ReportTree", "ReportTree");
  AddItem(View, "MenuItem_Rulers", "Rulers");
  AddItem(View, "MenuItem_Guides", "Guides");
  AddItem(View, "MenuItem_DeleteGuides", "DeleteGuides");
  View->addSeparator();
  AddItem(View, "MenuItem_Options", "Options");

  QMenu* Help = Menu(nullptr, "Menu_Help", "&Help");
  AddItem(Help, "MenuItem_HelpContents", "HelpContents");
  AddItem(Help, "MenuItem_AboutFastReport", "About");

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setMenuBar(MainMenu);
  Layout->addWidget(PageControl);

  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  // Reads the window's ExecDialog at the time of the call, so a replacement made after
  // construction takes effect, and an emptied one falls back to exec.
  frxDesigner->ExecDialog = [this](QDialog& Dialog) { return ExecDialog ? ExecDialog(Dialog) : Dialog.exec(); };
  // Changing the page raises currentChanged, which prepares the preview; when the preview page is
  // already current there is no signal and nothing is prepared again.
  frxDesigner->OnPreview = [this] { PageControl->setCurrentWidget(TSPreview); };
  connect(PageControl, &QTabWidget::currentChanged, this,
          Guarded("TFrmEDFplusFastReportDesigner", "PageControlChange", [this] { PageControlChange(); }));
  PageControl->setCurrentWidget(TSDesign);
  resize(1100, 800);
}

TFrmEDFplusFastReportDesigner::~TFrmEDFplusFastReportDesigner() = default;

// Name is the key for MenuItem, DesignerAction the name the designer knows. An action the designer
// lacks still gives a registered item, disabled and titled with the action's name.
QAction* TFrmEDFplusFastReportDesigner::AddItem(QMenu* Menu, const char* Name, const char* DesignerAction) {
  QAction* Target = frxDesigner->Action(DesignerAction);
  QAction* Item = Menu->addAction(Target != nullptr ? Target->text() : QString::fromLatin1(DesignerAction));
  Item->setObjectName(Name);
  FItems[Name] = Item;
  if (Target == nullptr) {
    Item->setEnabled(false);
    return Item;
  }
  Item->setShortcut(Target->shortcut());
  // The item shows the key but should not compete for it: with a wider context both actions could
  // match, and Qt triggers neither when a shortcut is ambiguous.
  Item->setShortcutContext(Qt::WidgetShortcut);
  // The item mirrors the designer's action: its state, and a click runs it.
  const auto Mirror = [Item, Target] {
    Item->setEnabled(Target->isEnabled());
    Item->setCheckable(Target->isCheckable());
    Item->setChecked(Target->isChecked());
  };
  // Run once by hand, as the changed signal reports later changes only.
  Mirror();
  connect(Target, &QAction::changed, Item, Mirror);
  // Triggering the target may change its state, which comes back through Mirror. setChecked emits
  // toggled and not triggered, so this does not loop.
  connect(Item, &QAction::triggered, Target, [Target] { Target->trigger(); });
  return Item;
}

QAction* TFrmEDFplusFastReportDesigner::MenuItem(const std::string& Name) const {
  const auto Found = FItems.find(Name);
  return Found == FItems.end() ? nullptr : Found->second;
}

// The window keeps the pointer without owning the reporter. The open and new handlers read it when
// they fire, so a reporter set after the first show is used too.
void TFrmEDFplusFastReportDesigner::SetReporter(TEDFplusAnalysisReporter_FastReport* Reporter) {
  FReporter = Reporter;
  frxDesigner->SetReport(Reporter != nullptr ? &Reporter->Report() : nullptr);
}

void TFrmEDFplusFastReportDesigner::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmEDFplusFastReportDesigner", "FormShow", [this] { FormShow(); });
}

void TFrmEDFplusFastReportDesigner::FormShow() {
  PageControl->setCurrentWidget(TSDesign);
  // showEvent comes with every show. Wrapping twice would save the window's own handler as
  // FSavedOpen, which would then call itself without end.
  if (FHandlersReplaced) return;
  FHandlersReplaced = true;
  FSavedOpen = frxDesigner->OnOpenReport;
  FSavedNew = frxDesigner->OnNewReport;
  frxDesigner->OnOpenReport = [this] {
    // The handler found at the first show runs before the variables are set, so they go to the
    // report as that handler left it.
    if (FSavedOpen) FSavedOpen();
    if (FReporter == nullptr) return;
    FReporter->SetAvailableVariables();
    frxDesigner->Refresh();
  };
  frxDesigner->OnNewReport = [this] {
    if (FSavedNew) FSavedNew();
    if (FReporter == nullptr) return;
    // NewReport comes before the variables, which belong to the new layout.
    FReporter->NewReport();
    FReporter->SetAvailableVariables();
    // The new layout replaced the pages the designer showed.
    frxDesigner->Document().Reset();
    frxDesigner->Refresh();
  };
}

void TFrmEDFplusFastReportDesigner::PageControlChange() {
  if (PageControl->currentWidget() == TSPreview) ShowPreview();
}

void TFrmEDFplusFastReportDesigner::ShowPreview() {
  // The old preview shows the prepared report that is about to be replaced, so it goes first. The
  // pointer is nulled because the early returns below make no new preview.
  delete FPreview;
  FPreview = nullptr;
  if (FReporter == nullptr) return;
  // The program's report logs a failed preparation and raises it again.
  bool Prepared = false;
  std::string Failure;
  try {
    Prepared = FReporter->DoPrepareReport(true);
    if (!Prepared) Failure = FReporter->LastError();
  } catch (const std::exception& E) {
    Failure = E.what();
  }
  if (!Prepared) {
    // A cancelled preparation goes back to the design page without a message.
    if (!FReporter->PreparationCancelled()) MessageDlg(Failure, TMsgDlgType::mtError, mbOK);
    // This raises currentChanged again, but PageControlChange ignores the design page, so there is
    // no second preparation.
    PageControl->setCurrentWidget(TSDesign);
    return;
  }
  FPreview = new TFrmReportPreview(FReporter->PreparedReport(), frxPreview);
  // Makes the preview an embedded child instead of a window of its own. Changing the flags hides a
  // widget, hence the show call below.
  FPreview->setWindowFlags(Qt::Widget);
  FPreview->SetOnPrint([this] {
    std::string Error;
    // A false result without an error text is passed over in silence.
    if (!FReporter->PrintPrepared(FPreview, Error) && !Error.empty()) MessageDlg(Error, TMsgDlgType::mtError, mbOK);
  });
  frxPreview->layout()->addWidget(FPreview);
  FPreview->show();
}

void TFrmEDFplusFastReportDesigner::MenuItem_ExitClick() { close(); }

void TFrmEDFplusFastReportDesigner::closeEvent(QCloseEvent* Event) {
  // QDialog's own closeEvent is not called, since it would go through reject and ask the designer
  // a second time.
  GuardCall("TFrmEDFplusFastReportDesigner", "closeEvent", [&] {
    if (frxDesigner->CloseQuery()) {
      Event->accept();
    } else {
      Event->ignore();
    }
  });
}

// Escape reaches a dialog through reject and not through closeEvent, so the question is needed
// here as well.
void TFrmEDFplusFastReportDesigner::reject() {
  if (frxDesigner->CloseQuery()) QDialog::reject();
}

}  // namespace quorvel
