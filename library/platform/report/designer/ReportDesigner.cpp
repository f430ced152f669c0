// The report designer's window part: actions, toolbars, docks and their wiring to the design document.
#include "platform/report/designer/ReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/HtmlHelp.h"
#include "foundation/Prompter.h"
#include "foundation/FileWriter.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/ReportPrepareProgress.h"
#include "platform/report/designer/ReportDesignCanvas.h"
#include "platform/report/designer/ReportDesignProperties.h"
#include "platform/report/designer/ReportDesignerDialogs.h"
#include "report/engine/ReportEngine.h"
#include "report/template/ReportTemplate.h"

namespace quorvel {

namespace {

// The clipboard format of report fragments (the text is a template as well, for other editors).
constexpr const char* FragmentMimeType = "application/x-quorvel-report-fragment";

// What a report tree item stands for.
enum TTreeKind { tkReport, tkPage, tkBand, tkObject };

// The kind goes into the item's user data, where ReportTreeClicked reads it back to know what type
// the item's entry in FTreeTargets has.
QTreeWidgetItem* TreeItem(QTreeWidgetItem* Parent, const std::string& Text, TTreeKind Kind) {
  auto* Item = new QTreeWidgetItem(Parent, {QString::fromStdString(Text)});
  Item->setData(0, Qt::UserRole, static_cast<int>(Kind));
  return Item;
}

}  // namespace

// Builds the window from the inside out, and the order matters: the widgets and docks first, then
// the actions whose handlers hold the dock pointers, then the toolbars that look the actions up by
// name. DocumentChanged comes last, as it touches nearly all of them.
TReportDesigner::TReportDesigner(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName("frxDesigner");
  // QMainWindow makes itself a top-level window even when it has a parent; plain widget flags let
  // the designer sit inside another form.
  setWindowFlags(Qt::Widget);
  // DocumentChanged uses Canvas, PageTabs and the trees without testing them, so the document must
  // not report a change before the rest of this constructor has run.
  FDocument.OnChange = [this] { DocumentChanged(); };

  auto* Central = new QWidget(this);
  PageTabs = new QTabBar(Central);
  PageTabs->setObjectName("PageTabs");
  CanvasScroll = new QScrollArea(Central);
  CanvasScroll->setObjectName("CanvasScroll");
  // The canvas works on the same FDocument as the window; setWidget hands its ownership to the
  // scroll area.
  Canvas = new TReportDesignCanvas(FDocument, CanvasScroll);
  CanvasScroll->setWidget(Canvas);
  CanvasScroll->setBackgroundRole(QPalette::Dark);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(PageTabs);
  Layout->addWidget(CanvasScroll, 1);
  setCentralWidget(Central);
  // Tabs count from 0 and leave out page 0 of the report, so tab 0 stands for page 1. Qt also
  // sends this signal while DocumentChanged rebuilds the tabs, and sends -1 when the last tab
  // goes; neither may change the page.
  connect(PageTabs, &QTabBar::currentChanged, Guarded("TReportDesigner", "PageTabsChange", [this](int Index) {
            if (!FFilling && Index >= 0) FDocument.SetPageIndex(Index + 1);
          }));
  // EditSelected works on a selection of exactly one object, so the object is selected before the
  // call.
  Canvas->OnEditObject = [this](TReportObject& Object) {
    FDocument.SelectObject(&Object);
    EditSelected();
  };

  ReportTree = new QTreeWidget(this);
  ReportTree->setObjectName("ReportTree");
  ReportTree->setHeaderHidden(true);
  // The click signal is used, not the one for a changed current item, because FillReportTree sets
  // the current item itself.
  connect(ReportTree, &QTreeWidget::itemClicked,
          Guarded("TReportDesigner", "ReportTreeClick",
                  [this](QTreeWidgetItem* Item, int /*Column*/) { ReportTreeClicked(Item); }));
  ObjectInspector = new QTableWidget(0, 2, this);
  ObjectInspector->setObjectName("ObjectInspector");
  ObjectInspector->setHorizontalHeaderLabels({"Property", "Value"});
  ObjectInspector->verticalHeader()->hide();
  ObjectInspector->horizontalHeader()->setStretchLastSection(true);
  // The signal comes for cells filled by FillInspector as well as for those the user edits;
  // InspectorChanged tells them apart by FFilling.
  connect(ObjectInspector, &QTableWidget::cellChanged,
          Guarded("TReportDesigner", "ObjectInspectorChange",
                  [this](int Row, int Column) { InspectorChanged(Row, Column); }));
  DataTree = new QTreeWidget(this);
  DataTree->setObjectName("DataTree");

  // The object name is what QMainWindow's saveState and restoreState know a dock by, so it must be
  // unique and stay the same.
  const auto Dock = [this](const char* Name, const QString& Title, QWidget* Content, Qt::DockWidgetArea Area) {
    auto* Result = new QDockWidget(Title, this);
    Result->setObjectName(Name);
    Result->setWidget(Content);
    addDockWidget(Area, Result);
    return Result;
  };
  ReportTreeDock = Dock("ReportTreeDock", "Report Tree", ReportTree, Qt::LeftDockWidgetArea);
  ObjectInspectorDock = Dock("ObjectInspectorDock", "Object Inspector", ObjectInspector, Qt::LeftDockWidgetArea);
  DataTreeDock = Dock("DataTreeDock", "Data Tree", DataTree, Qt::RightDockWidgetArea);

  // Dialogs and file choosing go through replaceable functions, so a host can run them in its own
  // way; these are the defaults.
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  // FileName goes in as the proposed name and comes out as the chosen one. A cancelled dialog
  // gives an empty string, which returns false and leaves FileName as it was.
  ChooseFile = [this](bool Saving, std::string& FileName) {
    const QString Filter = "Report templates (*.fr3)";
    const QString Chosen =
        Saving ? QFileDialog::getSaveFileName(this, "Save report", QString::fromStdString(FileName), Filter)
               : QFileDialog::getOpenFileName(this, "Open report", QString::fromStdString(FileName), Filter);
    if (Chosen.isEmpty()) return false;
    FileName = Chosen.toStdString();
    return true;
  };
  OnOpenReport = [this] { DefaultOpenReport(); };
  OnNewReport = [this] { DefaultNewReport(); };
  // The report is prepared in full before the preview opens. Prepared lives on this stack frame,
  // which is enough because Exec returns only after the preview has closed.
  OnPreview = [this] {
    if (Report() == nullptr) return;
    TPreparedReport Prepared;
    std::string Error;
    // ProgressClock replaces the time source of the progress display when it is set; otherwise the
    // steady clock is used.
    if (!PrepareReportWithProgress(*Report(), Prepared, Error, this,
                                   ProgressClock ? ProgressClock : TReportPrepareProgress::SteadySeconds)) {
      // The user's own cancelling also comes back as a failure, told apart by its error text, and
      // needs no message.
      if (Error != ReportPreparationCancelled) MessageDlg(Error, TMsgDlgType::mtError, mbOK);
      return;
    }
    TFrmReportPreview Preview(Prepared, this);
    Exec(Preview);
  };

  // CreateToolBars takes its buttons from FActions with at(), which throws for a name not yet
  // registered, so CreateActions must run first.
  CreateActions();
  CreateToolBars();
  DocumentChanged();
}

// Runs a modal dialog through ExecDialog, or directly when that has been emptied. The dialogs of
// this class go through here, so replacing ExecDialog reaches them all.
int TReportDesigner::Exec(QDialog& Dialog) { return ExecDialog ? ExecDialog(Dialog) : Dialog.exec(); }

// The refresh follows at once, so that no tree or inspector goes on showing parts of the previous
// report.
void TReportDesigner::SetReport(TReport* Report) {
  FDocument.SetReport(Report);
  Refresh();
}

// The data tree is filled here and not in DocumentChanged, so ordinary edits don't rebuild it.
// Call this when the report's data may have changed.
void TReportDesigner::Refresh() {
  FDocument.Changed();
  if (Report() != nullptr) FillReportPalette(*DataTree, *Report());
}

// Gives null for an unknown name; find is used because operator[] would add an empty entry that
// later lookups take for an action.
QAction* TReportDesigner::Action(const std::string& Name) const {
  const auto Found = FActions.find(Name);
  return Found == FActions.end() ? nullptr : Found->second;
}

// Creates an action owned by the window and registers it in FActions under Name, the key used by
// the toolbars, UpdateActions and Action(). An empty Handler gives an action that is shown but
// disabled.
QAction* TReportDesigner::AddAction(const char* Name, const QString& Text, const char* Shortcut,
                                    std::function<void()> Handler) {
  auto* Result = new QAction(Text, this);
  Result->setObjectName(Name);
  if (Shortcut[0] != '\0') {
    Result->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
    // The shortcut works only while the focus is in the designer or one of its children, so Ctrl+C
    // or F1 elsewhere in the program is left alone. This needs the action added to the window
    // itself, as the next line does.
    Result->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Result);
  }
  if (Handler) {
    connect(Result, &QAction::triggered, Guarded("TReportDesigner", Name, std::move(Handler)));
  } else {
    // A command of the pack that the template format has no meaning for.
    Result->setEnabled(false);
  }
  // A second action under the same name would replace the first one here, so names must be unique
  // across the menu, insert and toggle actions.
  FActions[Name] = Result;
  return Result;
}

// Registers the commands by name; most handlers only pass on to FDocument or to a method of this
// class. The docks must exist by now, since the toggles keep their pointers.
void TReportDesigner::CreateActions() {
  AddAction("NewReport", "&Report", "", [this] {
    // CloseQuery is asked here and not in DefaultNewReport or in a replacement of OnNewReport: a
    // cancelled question or a failed save ends the command before the report is touched.
    if (CloseQuery() && OnNewReport) OnNewReport();
  });
  AddAction("NewPage", "&Page", "", [this] { FDocument.NewPage(); });
  AddAction("NewDialog", "&Dialog", "", nullptr);
  AddAction("Open", "&Open...", "Ctrl+O", [this] {
    // As with a new report, unsaved changes are settled before the handler may replace the
    // contents.
    if (CloseQuery() && OnOpenReport) OnOpenReport();
  });
  AddAction("Save", "&Save", "Ctrl+S", [this] { Save(); });
  AddAction("SaveAs", "Save &as...", "", [this] { SaveAs(); });
  AddAction("Preview", "Pre&view", "Ctrl+P", [this] {
    if (OnPreview) OnPreview();
  });
  AddAction("PageSettings", "Page se&ttings...", "", [this] { PageSettings(); });
  AddAction("Undo", "&Undo", "Ctrl+Z", [this] { FDocument.Undo(); });
  AddAction("Redo", "&Redo", "Ctrl+Y", [this] { FDocument.Redo(); });
  AddAction("Cut", "Cu&t", "Ctrl+X", [this] { CutToClipboard(); });
  AddAction("Copy", "&Copy", "Ctrl+C", [this] { CopyToClipboard(); });
  AddAction("Paste", "&Paste", "Ctrl+V", [this] { PasteFromClipboard(); });
  AddAction("Delete", "&Delete", "Del", [this] { FDocument.DeleteSelection(); });
  AddAction("DeletePage", "Delete pa&ge", "", [this] { FDocument.DeletePage(); });
  AddAction("SelectAll", "Select &all", "Ctrl+A", [this] { FDocument.SelectAll(); });
  AddAction("Group", "&Group", "", nullptr);
  AddAction("Ungroup", "U&ngroup", "", nullptr);
  AddAction("Edit", "&Edit...", "", [this] { EditSelected(); });
  AddAction("Find", "&Find...", "Ctrl+F", [this] { Find(); });
  AddAction("Replace", "R&eplace...", "Ctrl+R", [this] { Replace(); });
  AddAction("FindNext", "Find &next", "F3", [this] { FindNextText(); });
  AddAction("BringToFront", "&Bring to front", "", [this] { FDocument.BringToFront(); });
  AddAction("SendToBack", "&Send to back", "", [this] { FDocument.SendToBack(); });
  AddAction("Data", "&Data...", "", [this] { ShowData(false); });
  AddAction("Variables", "&Variables...", "", [this] { ShowData(true); });
  AddAction("Styles", "&Styles...", "", nullptr);
  AddAction("ReportOptions", "&Options...", "", [this] { ShowReportOptions(); });
  // The handler flips the widget's own state and not the action's check mark, so it is right even
  // after the user closed the dock with its button. isHidden is used because isVisible is also
  // false while the designer as a whole is not shown.
  const auto Toggle = [this](const char* Name, const QString& Text, QWidget* Target) {
    QAction* Result = AddAction(Name, Text, "", [Target, this] {
      Target->setVisible(Target->isHidden());
      // Triggering has already flipped the check mark; this sets it again from what is really on
      // screen.
      UpdateActions();
    });
    Result->setCheckable(true);
    Result->setChecked(true);
    return Result;
  };
  Toggle("ObjectInspector", "&Object inspector", ObjectInspectorDock);
  Toggle("DataTree", "&Data tree", DataTreeDock);
  Toggle("ReportTree", "&Report tree", ReportTreeDock);
  QAction* Rulers = AddAction("Rulers", "R&ulers", "", [this] {
    Canvas->SetShowRulers(!Canvas->ShowRulers());
    UpdateActions();
  });
  Rulers->setCheckable(true);
  AddAction("Guides", "&Guides", "", nullptr);
  AddAction("DeleteGuides", "D&elete guides", "", nullptr);
  AddAction("Options", "O&ptions...", "", [this] { ShowOptions(); });
  AddAction("HelpContents", "&Contents", "F1", [] { HelpViewer().ShowTableOfContents(); });
  AddAction("About", "&About the designer...", "", nullptr);
  // Inserting objects and bands.
  AddAction("InsertMemo", "Text", "", [this] { FDocument.InsertObject(TReportObjectKind::okMemo); });
  AddAction("InsertPicture", "Picture", "", [this] { FDocument.InsertObject(TReportObjectKind::okPicture); });
  AddAction("InsertLine", "Line", "", [this] { FDocument.InsertObject(TReportObjectKind::okLine); });
  AddAction("InsertChart", "Chart", "", [this] { FDocument.InsertObject(TReportObjectKind::okChart); });
  for (const TReportBandKind Kind :
       {TReportBandKind::bkReportTitle, TReportBandKind::bkPageHeader, TReportBandKind::bkHeader,
        TReportBandKind::bkGroupHeader, TReportBandKind::bkMasterData, TReportBandKind::bkFooter,
        TReportBandKind::bkReportSummary, TReportBandKind::bkPageFooter}) {
    // The name is built from the band kind, and StandardToolBar looks up InsertPageHeader,
    // InsertMasterData and InsertGroupHeader. Renaming one of these kinds, or dropping it from
    // this list, makes at() throw while the window is being built.
    const std::string Name = std::string("Insert") + ReportBandKindName(Kind);
    AddAction(Name.c_str(), QString::fromLatin1(ReportBandKindName(Kind)), "",
              [this, Kind] { FDocument.InsertBand(Kind); });
  }
  // The text and frame toolbars work on the selected memos.
  AddAction("TextBold", "B", "", [this] { EditMemos([](TReportMemo& M) { M.Font.Bold = !M.Font.Bold; }); });
  AddAction("TextItalic", "I", "", [this] { EditMemos([](TReportMemo& M) { M.Font.Italic = !M.Font.Italic; }); });
  AddAction("TextUnderline", "U", "",
            [this] { EditMemos([](TReportMemo& M) { M.Font.Underline = !M.Font.Underline; }); });
  AddAction("TextAlignLeft", "Left", "",
            [this] { EditMemos([](TReportMemo& M) { M.HAlign = TReportHAlign::haLeft; }); });
  AddAction("TextAlignCenter", "Center", "",
            [this] { EditMemos([](TReportMemo& M) { M.HAlign = TReportHAlign::haCenter; }); });
  AddAction("TextAlignRight", "Right", "",
            [this] { EditMemos([](TReportMemo& M) { M.HAlign = TReportHAlign::haRight; }); });
  AddAction("FrameAll", "Frame", "", [this] { EditMemos([](TReportMemo& M) { M.Frame = "ltrb"; }); });
  AddAction("FrameNone", "No frame", "", [this] { EditMemos([](TReportMemo& M) { M.Frame.clear(); }); });
  // The numbers are the How codes of AlignSelection: 0 left, 1 top, 2 width, 3 height.
  AddAction("AlignLefts", "Align lefts", "", [this] { AlignSelection(0); });
  AddAction("AlignTops", "Align tops", "", [this] { AlignSelection(1); });
  AddAction("SameWidth", "Same width", "", [this] { AlignSelection(2); });
  AddAction("SameHeight", "Same height", "", [this] { AlignSelection(3); });
}

// Builds the four toolbars from the registered actions, then adds the actions that show and hide
// them. These toggles come last because each needs the finished bar.
void TReportDesigner::CreateToolBars() {
  const auto Bar = [this](const char* Name, const QString& Title, std::initializer_list<const char*> Actions) {
    auto* Result = new QToolBar(Title, this);
    Result->setObjectName(Name);
    for (const char* Action : Actions) {
      if (Action[0] == '\0') {
        Result->addSeparator();
      } else {
        // The button shares the QAction, so enabling, checking and triggering follow the same
        // action everywhere. A name missing from FActions throws here.
        Result->addAction(FActions.at(Action));
      }
    }
    addToolBar(Result);
    return Result;
  };
  StandardToolBar = Bar("StandardToolBar", "Standard",
                        {"NewReport",
                         "Open",
                         "Save",
                         "Preview",
                         "",
                         "Undo",
                         "Redo",
                         "",
                         "Cut",
                         "Copy",
                         "Paste",
                         "Delete",
                         "",
                         "InsertMemo",
                         "InsertPicture",
                         "InsertLine",
                         "InsertChart",
                         "InsertPageHeader",
                         "InsertMasterData",
                         "InsertGroupHeader"});
  TextToolBar =
      Bar("TextToolBar", "Text",
          {"TextBold", "TextItalic", "TextUnderline", "", "TextAlignLeft", "TextAlignCenter", "TextAlignRight"});
  FrameToolBar = Bar("FrameToolBar", "Frame", {"FrameAll", "FrameNone"});
  AlignmentToolBar = Bar("AlignmentToolBar", "Alignment", {"AlignLefts", "AlignTops", "SameWidth", "SameHeight"});
  const auto Toggle = [this](const char* Name, const QString& Text, QToolBar* Target) {
    QAction* Result = AddAction(Name, Text, "", [Target, this] {
      Target->setVisible(Target->isHidden());
      UpdateActions();
    });
    Result->setCheckable(true);
  };
  Toggle("Standard", "&Standard", StandardToolBar);
  Toggle("Text", "&Text", TextToolBar);
  Toggle("Frame", "&Frame", FrameToolBar);
  Toggle("AlignmentPalette", "&Alignment palette", AlignmentToolBar);
  // The toolbar toggles get their first check marks here, now that all four are registered.
  UpdateActions();
}

// Brings the whole window in line with the document: canvas size, page tabs, report tree,
// inspector and action states. It rebuilds instead of comparing, so it suits any kind of change.
void TReportDesigner::DocumentChanged() {
  Canvas->UpdateSize();
  Canvas->update();
  // Removing and adding tabs moves the current tab, and each move sends currentChanged. Without
  // the flag the rebuild would itself switch the document's page. The flag is a plain bool, so it
  // is cleared before FillReportTree, which sets and clears it again.
  FFilling = true;
  while (PageTabs->count() > 0) PageTabs->removeTab(0);
  if (Report() != nullptr) {
    // Page 0 gets no tab; the trees and the page searches in this class start at 1 as well.
    for (size_t I = 1; I < Report()->Pages().size(); ++I)
      PageTabs->addTab(QString::fromStdString(Report()->Pages()[I]->Name()));
  }
  // The reverse of the tab handler: page 3 is tab 2.
  PageTabs->setCurrentIndex(FDocument.PageIndex() - 1);
  FFilling = false;
  FillReportTree();
  // Refilling deletes the table's items, and here the table is still sending cellChanged for one
  // of them, so the refill has to wait for the event loop.
  if (FInInspectorEdit) {
    // The inspector's own edit: its table is refilled once the edit's signal has returned.
    QMetaObject::invokeMethod(this, Guarded("TReportDesigner", "FillInspector", [this] { FillInspector(); }),
                              Qt::QueuedConnection);
  } else {
    FillInspector();
  }
  UpdateActions();
}

// Sets the enabled and checked states from the document and the widgets. It must run after
// anything that changes the selection, the undo state, the search text or what is visible.
void TReportDesigner::UpdateActions() {
  // Before CreateActions has run, operator[] would insert null pointers and the calls below would
  // go through them.
  if (FActions.empty()) return;
  // A band alone can be cut, copied and deleted, while editing and the front and back order need
  // at least one object.
  const bool HasSelection = !FDocument.Selection().empty() || FDocument.SelectedBand() != nullptr;
  const bool HasObjects = !FDocument.Selection().empty();
  FActions["Undo"]->setEnabled(FDocument.CanUndo());
  FActions["Redo"]->setEnabled(FDocument.CanRedo());
  FActions["Cut"]->setEnabled(HasSelection);
  FActions["Copy"]->setEnabled(HasSelection);
  FActions["Delete"]->setEnabled(HasSelection);
  FActions["Edit"]->setEnabled(HasObjects);
  FActions["BringToFront"]->setEnabled(HasObjects);
  FActions["SendToBack"]->setEnabled(HasObjects);
  // Page 0 counts in the size but is not shown: with pages 0, 1 and 2 the size is 3 and a page may
  // be deleted; with 0 and 1 it is 2, and the last shown page has to stay.
  FActions["DeletePage"]->setEnabled(Report() != nullptr && Report()->Pages().size() > 2);
  FActions["FindNext"]->setEnabled(!FFindText.empty());
  // The four toolbar toggles are registered together in CreateToolBars, so finding one stands for
  // all. Before that neither the actions nor their bars can be used.
  if (FActions.count("Standard") != 0) {
    FActions["Standard"]->setChecked(!StandardToolBar->isHidden());
    FActions["Text"]->setChecked(!TextToolBar->isHidden());
    FActions["Frame"]->setChecked(!FrameToolBar->isHidden());
    FActions["AlignmentPalette"]->setChecked(!AlignmentToolBar->isHidden());
  }
  FActions["ObjectInspector"]->setChecked(!ObjectInspectorDock->isHidden());
  FActions["DataTree"]->setChecked(!DataTreeDock->isHidden());
  FActions["ReportTree"]->setChecked(!ReportTreeDock->isHidden());
  FActions["Rulers"]->setChecked(Canvas->ShowRulers());
}

// Rebuilds the tree as report, pages, bands and objects, and notes in FTreeTargets which component
// each item stands for. The targets are plain pointers into the report, so the tree must be
// refilled whenever components are removed or replaced.
void TReportDesigner::FillReportTree() {
  FFilling = true;
  ReportTree->clear();
  // clear() has deleted the items that are the keys of this map, so the map is emptied with it.
  FTreeTargets.clear();
  if (Report() != nullptr) {
    auto* Root = new QTreeWidgetItem(ReportTree, {"Report"});
    Root->setData(0, Qt::UserRole, static_cast<int>(tkReport));
    for (size_t I = 1; I < Report()->Pages().size(); ++I) {
      TReportPage& Page = *Report()->Pages()[I];
      auto* PageItem = TreeItem(Root, Page.Name(), tkPage);
      FTreeTargets[PageItem] = &Page;
      for (const auto& Band : Page.Bands) {
        auto* BandItem = TreeItem(PageItem, Band->Name(), tkBand);
        FTreeTargets[BandItem] = Band.get();
        // The tree's current item follows the document's selection, so a band or object picked on
        // the canvas is marked here too.
        if (Band.get() == FDocument.SelectedBand()) ReportTree->setCurrentItem(BandItem);
        for (const auto& Object : Band->Objects) {
          auto* ObjectItem = TreeItem(BandItem, Object->Name(), tkObject);
          FTreeTargets[ObjectItem] = Object.get();
          // The tree marks one item only; with several objects selected it is the first of them.
          if (FDocument.IsSelected(Object.get()) && FDocument.Selection().front() == Object.get())
            ReportTree->setCurrentItem(ObjectItem);
        }
      }
    }
    ReportTree->expandAll();
  }
  FFilling = false;
}

// Turns a click into a page change and a selection. The component is looked up before any document
// call, because each call that ends in DocumentChanged rebuilds the tree and deletes Item.
void TReportDesigner::ReportTreeClicked(QTreeWidgetItem* Item) {
  if (Item == nullptr || FFilling) return;
  const auto Found = FTreeTargets.find(Item);
  // The report's root item has no entry in FTreeTargets and gives null; it is handled by the
  // default case, which doesn't use Target.
  void* Target = Found != FTreeTargets.end() ? Found->second : nullptr;
  switch (Item->data(0, Qt::UserRole).toInt()) {
    case tkPage:
      for (size_t I = 1; I < Report()->Pages().size(); ++I) {
        // The page is found by address, and its position in Pages() is the page index itself,
        // without the shift the tabs need.
        if (Report()->Pages()[I].get() == Target) FDocument.SetPageIndex(static_cast<int32_t>(I));
      }
      FDocument.SelectNone();
      break;
    case tkBand: {
      // Target is an untyped pointer, so the cast must name the type FillReportTree stored for
      // this kind; the kind in the item's data is the only link between the two.
      auto* Band = static_cast<TReportBand*>(Target);
      // The item doesn't record its page, so the pages are searched for the one that owns the
      // band. The page is switched before the band is selected.
      for (size_t I = 1; I < Report()->Pages().size(); ++I) {
        for (const auto& Own : Report()->Pages()[I]->Bands)
          if (Own.get() == Band) FDocument.SetPageIndex(static_cast<int32_t>(I));
      }
      FDocument.SelectBand(Band);
      break;
    }
    case tkObject: {
      // As for a band, one level deeper: the page that owns the object is shown first, then the
      // object is selected.
      auto* Object = static_cast<TReportObject*>(Target);
      for (size_t I = 1; I < Report()->Pages().size(); ++I) {
        for (const auto& Band : Report()->Pages()[I]->Bands) {
          for (const auto& Own : Band->Objects)
            if (Own.get() == Object) FDocument.SetPageIndex(static_cast<int32_t>(I));
        }
      }
      FDocument.SelectObject(Object);
      break;
    }
    default: FDocument.SelectNone(); break;
  }
}

// Shows the properties of the one selected object, else of the selected band, else of the page.
// Several selected objects without a band leave the table empty. The row number is the property's
// position in the list, which InspectorChanged relies on.
void TReportDesigner::FillInspector() {
  // setItem sends cellChanged; without the flag each filled cell would come back to
  // InspectorChanged as an edit.
  FFilling = true;
  ObjectInspector->setRowCount(0);
  std::vector<TDesignProperty> Properties;
  if (FDocument.Selection().size() == 1) {
    Properties = ObjectPropertiesOf(*FDocument.Selection().front());
  } else if (FDocument.SelectedBand() != nullptr) {
    Properties = BandPropertiesOf(*FDocument.SelectedBand());
  } else if (FDocument.Selection().empty() && FDocument.Page() != nullptr) {
    Properties = PagePropertiesOf(*FDocument.Page());
  }
  ObjectInspector->setRowCount(static_cast<int>(Properties.size()));
  for (size_t I = 0; I < Properties.size(); ++I) {
    const int Row = static_cast<int>(I);
    auto* Name = new QTableWidgetItem(QString::fromStdString(Properties[I].Name));
    // Without the editable flag the name can't be changed; the value cell gets the same treatment
    // when the property has no setter.
    Name->setFlags(Qt::ItemIsEnabled);
    auto* Value = new QTableWidgetItem(QString::fromStdString(Properties[I].Value));
    if (!Properties[I].Set) Value->setFlags(Qt::ItemIsEnabled);
    ObjectInspector->setItem(Row, 0, Name);
    ObjectInspector->setItem(Row, 1, Value);
  }
  FFilling = false;
}

// Applies an edited value cell. The list is built anew rather than kept from FillInspector,
// because its setters refer to the component and must not outlive it. The choice of component must
// keep the order used in FillInspector, or Row would point at another property.
void TReportDesigner::InspectorChanged(int Row, int Column) {
  if (FFilling || Column != 1 || Row < 0) return;
  std::vector<TDesignProperty> Properties;
  if (FDocument.Selection().size() == 1) {
    Properties = ObjectPropertiesOf(*FDocument.Selection().front());
  } else if (FDocument.SelectedBand() != nullptr) {
    Properties = BandPropertiesOf(*FDocument.SelectedBand());
  } else if (FDocument.Page() != nullptr) {
    Properties = PagePropertiesOf(*FDocument.Page());
  }
  if (Row >= static_cast<int>(Properties.size()) || !Properties[static_cast<size_t>(Row)].Set) return;
  const TDesignProperty& Property = Properties[static_cast<size_t>(Row)];
  const std::string Text = ObjectInspector->item(Row, 1)->text().toStdString();
  bool Accepted = false;
  // While this is set, a DocumentChanged caused by the edit puts off refilling the table whose
  // signal is being handled.
  FInInspectorEdit = true;
  FDocument.SetProperty([&] { return Property.Set(Text); }, Accepted);
  FInInspectorEdit = false;
  // The cell still holds the refused text; the refill puts the property's real value back, queued
  // for the same reason as in DocumentChanged.
  if (!Accepted) {
    MessageDlg("'" + Text + "' is not a valid value for " + Property.Name + ".", TMsgDlgType::mtError, mbOK);
    QMetaObject::invokeMethod(this, Guarded("TReportDesigner", "FillInspector", [this] { FillInspector(); }),
                              Qt::QueuedConnection);
  }
}

// Applies Edit to each selected memo within a single document change and passes over other kinds
// of object, which makes the cast valid. A toggle such as bold is worked out for each memo from
// its own value.
void TReportDesigner::EditMemos(const std::function<void(TReportMemo&)>& Edit) {
  FDocument.Change([&] {
    for (TReportObject* Object : FDocument.Selection()) {
      if (Object->Kind() == TReportObjectKind::okMemo) Edit(static_cast<TReportMemo&>(*Object));
    }
  });
}

// Gives the selected objects the position or size of the first one. With lefts 10, 40 and 25 and
// How 0, all end at 10; their widths stay as they are.
void TReportDesigner::AlignSelection(int How) {
  const auto& Selection = FDocument.Selection();
  // One object has nothing to be aligned with, so no document change is started.
  if (Selection.size() < 2) return;
  const TReportObject& First = *Selection.front();
  const double Left = First.Left;
  const double Top = First.Top;
  const double Width = First.Width;
  const double Height = First.Height;
  FDocument.Change([&] {
    for (TReportObject* Object : Selection) {
      switch (How) {
        case 0: Object->Left = Left; break;
        case 1: Object->Top = Top; break;
        case 2: Object->Width = Width; break;
        default: Object->Height = Height; break;
      }
    }
  });
}

// ---- Commands ----

void TReportDesigner::DefaultOpenReport() {
  // Without a report there is nothing to load into: the template is read into the existing TReport
  // object, not into a new one.
  if (Report() == nullptr) return;
  std::string FileName = Report()->FileName();
  if (!ChooseFile || !ChooseFile(false, FileName)) return;
  std::string Error;
  if (!LoadReportTemplateFromFile(*Report(), FileName, Error)) {
    MessageDlg("The report \"" + FileName + "\" could not be opened:\r\n" + Error, TMsgDlgType::mtError, mbOK);
    return;
  }
  // The components have been replaced, so the document's state is reset before Refresh reads the
  // page and selection to fill the views.
  FDocument.Reset();
  Refresh();
}

// Empties the existing report in place. Its file name is cleared too, so that the next Save asks
// for one instead of writing over the old template.
void TReportDesigner::DefaultNewReport() {
  if (Report() == nullptr) return;
  Report()->NewReport();
  Report()->SetFileName("");
  FDocument.Reset();
  Refresh();
}

// Writes the report to FileName and returns whether that worked. Report() must not be null; Save
// and SaveAs test it before calling.
bool TReportDesigner::SaveTo(const std::string& FileName, bool Chosen) {
  // A name chosen under Save As is checked as every chosen name is: never a recording open in the program nor
  // one of its own files (every other report template among them). Save writes the template where it was read, and
  // so does Save As at that file.
  if (Chosen && !Report()->FileName().empty() && IsSameFileOrName(FileName, Report()->FileName())) Chosen = false;
  if (const std::string Reason = Chosen ? ChosenNameReason(FileName) : std::string(); !Reason.empty()) {
    MessageDlg("The report could not be saved to \"" + FileName + "\": that file is " + Reason + ".",
               TMsgDlgType::mtError, mbOK);
    return false;
  }
  std::string Error;
  if (!WriteWholeFile(FileName, SaveReportTemplateToText(*Report()), Error,
                      Chosen ? ChosenNameOptions() : TWriteOptions())) {
    MessageDlg("The report could not be saved to \"" + FileName + "\".", TMsgDlgType::mtError, mbOK);
    return false;
  }
  // The name and the modified flag change only after a successful write. After a failure the
  // report keeps its old name and still counts as changed, so CloseQuery asks again.
  Report()->SetFileName(FileName);
  FDocument.SetModified(false);
  return true;
}

bool TReportDesigner::Save() {
  if (Report() == nullptr) return false;
  // A report without a file name has never been saved or opened from a file, so the user has to
  // choose one.
  if (Report()->FileName().empty()) return SaveAs();
  return SaveTo(Report()->FileName());
}

bool TReportDesigner::SaveAs() {
  if (Report() == nullptr) return false;
  std::string FileName = Report()->FileName();
  if (!ChooseFile || !ChooseFile(true, FileName)) return false;
  const QString Name = QString::fromStdString(FileName);
  // The ending is added before SaveTo, so its checks see the name that is really written: "Sales"
  // becomes "Sales.fr3", while "Sales.FR3" stays as it is.
  if (!Name.endsWith(".fr3", Qt::CaseInsensitive)) FileName += ".fr3";
  return SaveTo(FileName, true);
}

// True means the caller may go on and drop or replace the report's contents; false means the user
// cancelled or saving didn't succeed.
bool TReportDesigner::CloseQuery() {
  if (Report() == nullptr || !FDocument.Modified()) return true;
  switch (MessageDlg("Save changes to the report?", TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    // The result of Save is passed on, so cancelling the file dialog or a failed write also stops
    // the closing.
    case mrYes: return Save();
    // The flag is cleared so that a second query on the way out doesn't ask about the same
    // changes.
    case mrNo: FDocument.SetModified(false); return true;
    default: return false;
  }
}

void TReportDesigner::closeEvent(QCloseEvent* Event) {
  GuardCall("TReportDesigner", "closeEvent", [&] {
    if (CloseQuery()) {
      Event->accept();
    } else {
      // An ignored close event keeps the window open.
      Event->ignore();
    }
  });
}

// Opens the text editor for a single selected memo. Other kinds have no editor of their own, so
// the inspector is brought up, even if its dock was closed, and given the focus.
void TReportDesigner::EditSelected() {
  if (FDocument.Selection().size() != 1 || Report() == nullptr) return;
  TReportObject& Object = *FDocument.Selection().front();
  if (Object.Kind() != TReportObjectKind::okMemo) {
    ObjectInspectorDock->show();
    ObjectInspector->setFocus();
    return;
  }
  auto& Memo = static_cast<TReportMemo&>(Object);
  TReportMemoEditor Editor(*Report(), Memo.Text, this);
  // The dialog gets the text and the memo is written only after it was accepted, so cancelling
  // leaves no change in the document.
  if (Exec(Editor) != QDialog::Accepted) return;
  const std::string Text = Editor.Text();
  FDocument.Change([&] { Memo.Text = Text; });
}

void TReportDesigner::CopyToClipboard() {
  const std::string Fragment = FDocument.CopyFragment();
  // With nothing to copy, the clipboard keeps what it had.
  if (Fragment.empty()) return;
  auto* Data = new QMimeData;
  // The fragment is offered twice, under its own format for pasting here and as plain text for
  // other editors. The clipboard takes ownership of Data.
  Data->setData(FragmentMimeType, QByteArray::fromStdString(Fragment));
  Data->setText(QString::fromStdString(Fragment));
  QApplication::clipboard()->setMimeData(Data);
}

// The copy has to come first, since it is made from the selection that the next call deletes.
void TReportDesigner::CutToClipboard() {
  CopyToClipboard();
  FDocument.DeleteSelection();
}

// Prefers the fragment format and falls back to plain text, so a template copied from a text
// editor can be pasted too. Paste stays enabled whatever the clipboard holds; unsuitable text is
// refused here with a message.
void TReportDesigner::PasteFromClipboard() {
  const QMimeData* Data = QApplication::clipboard()->mimeData();
  if (Data == nullptr) return;
  const std::string Text =
      Data->hasFormat(FragmentMimeType) ? Data->data(FragmentMimeType).toStdString() : Data->text().toStdString();
  std::string Error;
  if (!FDocument.PasteFragment(Text, Error)) MessageDlg(Error, TMsgDlgType::mtError, mbOK);
}

// Offers the last search text as the start value. Cancelling or an empty entry keeps the earlier
// text, so FindNext goes on with it.
void TReportDesigner::Find() {
  std::string What = FFindText;
  if (!Prompter().InputQuery("Find", "Text to find", What) || What.empty()) return;
  FFindText = What;
  FindNextText();
}

void TReportDesigner::FindNextText() {
  if (FFindText.empty()) return;
  if (!FDocument.FindNext(FFindText))
    MessageDlg("Text \"" + FFindText + "\" not found.", TMsgDlgType::mtInformation, mbOK);
  // FindNext is enabled only once there is a search text, and Find may just have set the first
  // one.
  UpdateActions();
}

void TReportDesigner::Replace() {
  std::string What = FFindText;
  if (!Prompter().InputQuery("Replace", "Text to find", What) || What.empty()) return;
  std::string With;
  // Only cancelling stops here: an empty replacement is allowed and removes the found text.
  // FFindText is set after both questions, so cancelling either keeps the old one.
  if (!Prompter().InputQuery("Replace", "Replace with", With)) return;
  FFindText = What;
  const int32_t Count = FDocument.ReplaceAll(What, With);
  MessageDlg(std::to_string(Count) + " occurrence(s) replaced.", TMsgDlgType::mtInformation, mbOK);
}

void TReportDesigner::PageSettings() {
  TReportPage* Page = FDocument.Page();
  if (Page == nullptr) return;
  TReportPageSettingsDialog Dialog(*Page, this);
  if (Exec(Dialog) != QDialog::Accepted) return;
  // The dialog's values go to the page inside a document change, and only when it was accepted.
  FDocument.Change([&] { Dialog.Apply(*Page); });
}

// These settings belong to the designer and not to the report: grid size and snapping go to the
// document object, the visible grid to the canvas, and none of them passes through
// FDocument.Change.
void TReportDesigner::ShowOptions() {
  TReportDesignerOptionsDialog Dialog(FDocument.GridSize(), FDocument.SnapToGrid(), Canvas->ShowGrid(), this);
  if (Exec(Dialog) != QDialog::Accepted) return;
  FDocument.SetGridSize(Dialog.EdtGridSize->value());
  FDocument.SetSnapToGrid(Dialog.CBSnapToGrid->isChecked());
  Canvas->SetShowGrid(Dialog.CBShowGrid->isChecked());
}

void TReportDesigner::ShowReportOptions() {
  if (Report() == nullptr) return;
  TReportOptionsDialog Dialog(*Report(), this);
  if (Exec(Dialog) == QDialog::Accepted) Report()->SetConvertNulls(Dialog.CBConvertNulls->isChecked());
}

// One dialog serves both the Data and the Variables action, with the flag choosing the list. Its
// result is not used, as nothing is written back here.
void TReportDesigner::ShowData(bool Variables) {
  if (Report() == nullptr) return;
  TReportListDialog Dialog(*Report(), Variables, this);
  Exec(Dialog);
}

}  // namespace quorvel
