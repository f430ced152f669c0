// The report dialog: the templates of the template folder (the default one marked), the reported period (preset
// to the longest lights-off interval) with the annotations to take a start or end from, the compact mode, and
// the commands that preview, print or save the report as PDF, edit a template in the designer, make a new one
// or mark one as the default.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileOperations.h"
#include "foundation/HPDateTime.h"
#include "platform/report/ReportOutput.h"

class QCheckBox;
class QDateEdit;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTimeEdit;
class QTreeWidget;

namespace quorvel {

class TEDFPlusAnnotation;
class TEDFplusAnalysisReporter_FastReport;
class TFrmEDFplusFastReportDesigner;

// Made for one use. GUI thread only. The reporter (the report generator's report) is not owned; the dialog
// reaches the generator's recordings, annotation file and excluded-annotations module through the reporter's
// XML report generator. Message boxes and the template-name prompt go through the Prompter, dialogs (the save
// dialog, the designer) through ExecDialog.
class TFrmReport : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmReport(QWidget* Parent = nullptr);
  ~TFrmReport() override;

  void SetTemplateFolder(const std::string& Folder);
  void SetDefaultTemplate(const std::string& FileName);
  const std::string& GetDefaultTemplate() const { return FDefaultTemplate; }
  void SetReporter(TEDFplusAnalysisReporter_FastReport* Reporter);
  // Where "Save as PDF" proposes its file (empty: the save dialog's own folder), and the name of the reported
  // recording that the proposed file name starts with.
  void SetPdfFolder(const std::string& Folder) { FPdfFolder = Folder; }
  const std::string& PdfFolder() const { return FPdfFolder; }
  void SetRecordingName(const std::string& Name) { FRecordingName = Name; }
  const std::string& RecordingName() const { return FRecordingName; }
  // The program's own files, which no output of the report named in the settings (the LM interval histogram)
  // may replace; each run adds the template in use and the listed templates to them.
  void SetProtectedFiles(TProtectedFiles Files) { FProtectedFiles = std::move(Files); }
  // The PDF folder joined with the recording's name, "_report_" and the start date of the annotation file
  // (else of the recordings) as "yyyy-mm-dd", with ".pdf".
  std::string ProposedPdfFileName() const;

  const std::string& TemplateFileName() const { return FTemplateFileName; }
  int32_t DefaultIndex() const { return FDefaultIndex; }
  int32_t SelectedIndex() const { return FSelectedIndex; }
  bool PeriodValid() const { return FPeriodValid; }
  bool Prepared() const { return FPrepared; }
  TEDFplusAnalysisReporter_FastReport* Reporter() const { return FReporter; }
  // The full names behind the template list's entries, in list order.
  const std::vector<std::string>& TemplateFiles() const { return FTemplateFiles; }
  // The annotations behind the annotation list's entries, in list order.
  const std::vector<TEDFPlusAnnotation*>& ListedAnnotations() const { return FAnnotations; }

  // Runs a modal dialog; its result (exec() by default). The save dialog and the designer are shown with it.
  std::function<int(QDialog&)> ExecDialog;
  // Opens the designer on the reporter (by default the designer window through ExecDialog).
  std::function<void(TEDFplusAnalysisReporter_FastReport& Reporter)> ShowDesigner;

  // ---- Handlers ----
  void FormShow();
  void RefreshTemplates();
  void LBAvailableTemplatesClick();
  void LBAvailableAnnotationsClick();
  void EdtTemplateEnter();
  void EdtReportPeriodChange();
  void CBCompactReportClick();
  void UpdateButtons();
  void FillAnnotations();
  void BtnUseAsStartClick();
  void BtnUseAsEndClick();
  void BtnPreviewClick();
  void BtnPrintClick();
  void BtnSavePDFClick();
  void BtnEditClick();
  void BtnNewClick();
  void BtnSetAsDefaultClick();
  void BtnCloseClick();

  bool LoadTemplate();
  // The loading error box, with the reason of the last LoadTemplate that failed.
  void ShowLoadError() const;
  // Runs the analyses over the period unless they have run for it; true when they have run without failing.
  bool ApplyPeriod();
  // The error box of analyses that failed: which module failed and why.
  void ShowRunFailure() const;
  void OpenDesigner();
  // What the report is made from: the listed templates and the one in use, and the protected files. Neither the
  // PDF nor a print into a file may replace one of them.
  TProtectedFiles ReportInputs() const;
  // Why Target cannot take the PDF (ChosenNameReason with ReportInputs): it is a report template, a file the report
  // reads (open in Quorvel: the recordings, the annotation file, the overview recordings) or one of the program's own
  // files (its settings and log, also where they are not there yet), the same file by device and inode, links
  // followed. Empty when it may be written.
  std::string PdfTargetRefusal(const std::string& Target) const;
  // Prepares the report when it is not prepared for the template and period, then exports it through Filter.
  bool DoExportReport(TReportExportFilter& Filter);

  // The period in the pickers, in whole seconds since 1899-12-30.
  int64_t PeriodStart() const;
  int64_t PeriodEnd() const;
  void SetPeriodStart(int64_t Seconds);
  void SetPeriodEnd(int64_t Seconds);
  // The pickers show the instant of a mark (lights, an annotation's onset or end) to the nearest second; while they
  // show it, the report runs from the mark's own instant, as the recording's time line has it, so that the report's
  // rules for instants near an epoch edge apply to the mark and not to its rounding.
  void SetPeriodStartAt(const IHPDateTime& Instant);
  void SetPeriodEndAt(const IHPDateTime& Instant);
  // The instants the report runs between: the marks the pickers show, else their whole seconds.
  IHPDateTime PeriodStartInstant() const;
  IHPDateTime PeriodEndInstant() const;

  QWidget* PnlClient;
  QSplitter* Splitter1;
  QGroupBox* GBAvailableReportTemplates;
  QListWidget* LBAvailableTemplates;
  QWidget* PnlEditTemplates;
  QPushButton* BtnNew;
  QPushButton* BtnEdit;
  QPushButton* BtnSetAsDefault;
  QGroupBox* GBAvailableAnnotations;
  QTreeWidget* LBAvailableAnnotations;
  QWidget* PnlUseAnnotation;
  QPushButton* BtnUseAsStart;
  QPushButton* BtnUseAsEnd;
  QGroupBox* GBReportedPeriod;
  QLabel* LblRecordedPeriod;
  QWidget* PnlReportPeriod;
  QLabel* LblReportStart;
  QDateEdit* EdtStartDate;
  QTimeEdit* EdtStartTime;
  QLabel* LblReportEnd;
  QDateEdit* EdtEndDate;
  QTimeEdit* EdtEndTime;
  QLabel* LblTemplate;
  QLineEdit* EdtTemplate;
  QCheckBox* CBCompactReport;
  QLabel* LblStageNote;
  QWidget* PnlBottom;
  QPushButton* BtnPreview;
  QPushButton* BtnPrint;
  QPushButton* BtnSavePDF;
  QPushButton* BtnClose;
  QFileDialog* DlgSave;
  TReportPdfExportFilter frxPDFExport;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Disables the commands while a report is made (the message pump runs meanwhile); UpdateButtons on leaving.
  class TBusy;
  void SetBusy(bool Busy);
  int32_t Exec(QDialog& Dialog);
  // The recording's overall start and end in whole seconds, the end's next second where it lies within one, so that
  // the pickers reach the whole recording (false without a files list or times).
  bool RecordedPeriod(int64_t& Start, int64_t& End) const;
  // The instant the generator counts the report period from: the annotation file's start, else the files list's
  // (recordings added beside the annotation file may start earlier); null when neither is known.
  IHPDateTime PeriodOrigin() const;
  // "Select a period between <first> and <last>": the instants a report over the whole recorded period covers, as
  // the generator holds the pickers' bounds to the recordings, to the tenth of a second where they have a fraction.
  std::string RecordedPeriodText() const;
  void ShowTemplateName();
  // Hands the generator's modules the files their outputs may not replace: the protected files, the template in
  // use and the listed templates.
  void ProtectReportFiles();

  std::string FTemplateFileName;
  std::string FLoadError;
  std::string FDefaultTemplate;
  int32_t FDefaultIndex = -1;
  TEDFplusAnalysisReporter_FastReport* FReporter = nullptr;
  std::string FTemplateFolder;
  std::string FPdfFolder;
  std::string FRecordingName;
  int32_t FSelectedIndex = -1;
  bool FPeriodValid = false;
  bool FPrepared = false;
  std::vector<std::string> FTemplateFiles;
  TProtectedFiles FProtectedFiles;
  std::vector<TEDFPlusAnnotation*> FAnnotations;
  // The marks last put into the pickers (SetPeriodStartAt, SetPeriodEndAt); none at first.
  IHPDateTime FStartMark;
  IHPDateTime FEndMark;
  bool FBusy = false;
  bool FSettingPeriod = false;
};

}  // namespace quorvel
