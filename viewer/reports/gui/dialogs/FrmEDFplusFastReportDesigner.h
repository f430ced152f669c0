// The template designer window: the report layer's designer on the design page and the prepared report on the
// preview page, under a main menu whose every item runs the designer's command of the same name. Opening a
// template or making a new one sets the reporter's variables again, so that the palette and the preview show
// the night's answers.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;

namespace quorvel {

class TEDFplusAnalysisReporter_FastReport;
class TFrmReportPreview;
class TReportDesigner;

// Made for one use, shown modally. GUI thread only. The reporter is not owned.
class TFrmEDFplusFastReportDesigner : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEDFplusFastReportDesigner(QWidget* Parent = nullptr);
  ~TFrmEDFplusFastReportDesigner() override;

  void SetReporter(TEDFplusAnalysisReporter_FastReport* Reporter);
  TEDFplusAnalysisReporter_FastReport* Reporter() const { return FReporter; }
  // The menu item of that name (nullptr when none).
  QAction* MenuItem(const std::string& Name) const;

  // Runs the designer's dialogs (exec() by default).
  std::function<int(QDialog&)> ExecDialog;

  // Saves the designer's open and new-report handlers and puts the program's in their place (once).
  void FormShow();
  void PageControlChange();
  void MenuItem_ExitClick();

  QMenuBar* MainMenu;
  QTabWidget* PageControl;
  QWidget* TSDesign;
  QWidget* TSPreview;
  QWidget* frxDockSite1;
  TReportDesigner* frxDesigner;
  QWidget* frxPreview;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 public:
  void reject() override;

 private:
  QAction* AddItem(QMenu* Menu, const char* Name, const char* DesignerAction);
  void ShowPreview();

  TEDFplusAnalysisReporter_FastReport* FReporter = nullptr;
  std::map<std::string, QAction*> FItems;
  std::function<void()> FSavedOpen;
  std::function<void()> FSavedNew;
  bool FHandlersReplaced = false;
  TFrmReportPreview* FPreview = nullptr;
};

}  // namespace quorvel
