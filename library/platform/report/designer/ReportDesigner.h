// The report designer: the page canvas in the middle, the report tree, the object inspector and the data tree
// as docks kept in step with the selection, toolbars, and one named action per command (new report, new page,
// open, save, save as, preview, page settings, the edit commands, find and replace in texts, front and back,
// data, variables, report options, the toolbars and docks, rulers, options, help contents). Commands that the
// template format has no meaning for (new dialog, group, ungroup, styles, guides) exist but stay disabled.
// It designs a report it does not own. GUI thread only.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <string>

#include "platform/report/designer/ReportDesignDocument.h"

class QAction;
class QDialog;
class QDockWidget;
class QScrollArea;
class QTabBar;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {

class TReportDesignCanvas;

class TReportDesigner final : public QMainWindow {
 public:
  explicit TReportDesigner(QWidget* Parent = nullptr);

  // The report designed (not owned); the steps are forgotten.
  void SetReport(TReport* Report);
  TReport* Report() const { return FDocument.Report(); }
  TReportDesignDocument& Document() { return FDocument; }
  // Shows the report afresh after it was replaced or its variables changed.
  void Refresh();

  // The action of a command by its name ("Open", "SaveAs", "BringToFront"...); nullptr for none.
  QAction* Action(const std::string& Name) const;

  // ---- Seams ----
  // Runs a modal dialog; its result (exec() by default).
  std::function<int(QDialog&)> ExecDialog;
  // Asks for a template file to open (Save false) or to save to; false when cancelled.
  std::function<bool(bool Save, std::string& FileName)> ChooseFile;
  // The open and new-report commands. By default open asks for a file and loads it, new report empties the
  // report to one page; the program replaces them to set its variables afterwards.
  std::function<void()> OnOpenReport;
  std::function<void()> OnNewReport;
  // The preview command (by default the prepared report in the preview window, prepared under a progress window
  // whose Cancel ends the command quietly).
  std::function<void()> OnPreview;
  // The clock of that progress window (a steady clock when empty).
  std::function<double()> ProgressClock;

  // ---- Commands ----
  void DefaultOpenReport();
  void DefaultNewReport();
  // Saves to the report's file (asking for one when it has none); false when nothing was saved.
  bool Save();
  bool SaveAs();
  // Asks to save unsaved changes: false when the user cancels (the window then stays).
  bool CloseQuery();
  void EditSelected();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  void Find();
  void FindNextText();
  void Replace();
  void PageSettings();
  void ShowOptions();
  void ShowReportOptions();
  void ShowData(bool Variables);
  void InspectorChanged(int Row, int Column);

  TReportDesignCanvas* Canvas;
  QTabBar* PageTabs;
  QScrollArea* CanvasScroll;
  QTreeWidget* ReportTree;
  QTableWidget* ObjectInspector;
  QTreeWidget* DataTree;
  QDockWidget* ReportTreeDock;
  QDockWidget* ObjectInspectorDock;
  QDockWidget* DataTreeDock;
  QToolBar* StandardToolBar;
  QToolBar* TextToolBar;
  QToolBar* FrameToolBar;
  QToolBar* AlignmentToolBar;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  QAction* AddAction(const char* Name, const QString& Text, const char* Shortcut, std::function<void()> Handler);
  void CreateActions();
  void CreateToolBars();
  void DocumentChanged();
  void FillReportTree();
  void FillInspector();
  void UpdateActions();
  void ReportTreeClicked(QTreeWidgetItem* Item);
  // Applies Edit to every selected memo, as one step.
  void EditMemos(const std::function<void(TReportMemo&)>& Edit);
  void AlignSelection(int How);
  bool SaveTo(const std::string& FileName, bool Chosen = false);
  int Exec(QDialog& Dialog);

  TReportDesignDocument FDocument;
  std::map<std::string, QAction*> FActions;
  // What each report tree item stands for (a page, band or object of the report).
  std::map<const QTreeWidgetItem*, void*> FTreeTargets;
  std::string FFindText;
  bool FFilling = false;
  bool FInInspectorEdit = false;
};

}  // namespace quorvel
