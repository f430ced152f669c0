// The report dialog: its controls, the template list, the period and the commands.
#include "viewer/reports/gui/dialogs/FrmReport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <sys/stat.h>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/FileWriter.h"
#include "foundation/Format.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/OutputNameCheck.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "viewer/reports/gui/dialogs/FrmEDFplusFastReportDesigner.h"
#include "viewer/reports/gui/dialogs/ReportPeriod.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"

namespace quorvel {

namespace {

// Uses CRLF line breaks, as the other message texts here do. ShowLoadError adds the reader's own
// reason after a blank line when there is one.
const char* const LoadErrorText =
    "There was an error while loading the report file.\r\n\r\nCheck if the file exists and is a valid report "
    "layout file\r\nor ask your system administrator.";
const char* const LoadErrorCaption = "Error loading report file";
const char* const RunErrorCaption = "Report error";

QPushButton* NewButton(QWidget* Parent, const char* Name, const QString& Text) {
  auto* Button = new QPushButton(Text, Parent);
  Button->setObjectName(Name);
  return Button;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text) {
  auto* Label = new QLabel(Text, Parent);
  Label->setObjectName(Name);
  return Label;
}

// Turns seconds counted from 30 December 1899, 00:00, into a date and a time of day. Days is
// rounded down for negative values too, so the remainder stays within 0 to 86399 and addSecs
// cannot wrap past midnight. For -1, Days is -((1 + 86399) / 86400) = -1 and the remainder is
// 86399, which gives 29 December 1899, 23:59:59.
QDateTime QtDateTimeOf(int64_t Seconds) {
  const int64_t Days = Seconds >= 0 ? Seconds / 86400 : -((-Seconds + 86399) / 86400);
  return {QDate(1899, 12, 30).addDays(Days), QTime(0, 0).addSecs(static_cast<int>(Seconds - Days * 86400))};
}

// The inverse of QtDateTimeOf, with the same day zero; the two must keep the same epoch, or a
// period would shift when it is written to the pickers and read back. 2 January 1900 at 00:01:00
// is day 3, so 3 * 86400 + 60 = 259260.
int64_t SecondsOfQt(const QDate& Date, const QTime& Time) {
  return static_cast<int64_t>(QDate(1899, 12, 30).daysTo(Date)) * 86400 + QTime(0, 0).secsTo(Time);
}

// Whether anything stands at the name: a link counts, also one that leads nowhere.
bool NameTaken(const std::string& FileName) {
  struct stat Info {};
  // A failed lstat counts as not taken, whatever the reason, a missing folder included.
  // CanCreateFile therefore also asks OutputNameProblem about the name and its folder.
  return ::lstat(FileName.c_str(), &Info) == 0;
}

// Whether a new file of that name can be made, decided by looking only (nothing is made or removed there): a
// name that is taken cannot, and the name must be one the folder can hold, in a folder that exists and is
// writable.
bool CanCreateFile(const std::string& FileName) { return !NameTaken(FileName) && OutputNameProblem(FileName).empty(); }

// Finds the module by its type in the generator's module list and returns the first match. The
// pointer still belongs to that list. It is nullptr without a reporter, without a generator or
// when the list holds no such module, and FillAnnotations then leaves the annotation list empty.
TExcludedAnnotationsModule* ExcludedAnnotationsModuleOf(TEDFplusAnalysisReporter_FastReport* Reporter) {
  if (Reporter == nullptr || Reporter->XMLReportGenerator() == nullptr) return nullptr;
  TCustomEDFplusAnalysisModuleList& Modules = Reporter->XMLReportGenerator()->ModuleList();
  for (int32_t I = 0; I < Modules.Count(); ++I) {
    if (auto* Module = dynamic_cast<TExcludedAnnotationsModule*>(Modules.Items(I))) return Module;
  }
  return nullptr;
}

}  // namespace

// Disables the commands for its lifetime.
class TFrmReport::TBusy {
 public:
  // FBusy is a plain flag and not a count, so two guards must not overlap: the end of the inner
  // one would enable the commands while the outer one still runs. That is why the helpers called
  // under a guard, such as LoadTemplate and ApplyPeriod, take none themselves.
  explicit TBusy(TFrmReport& Form) : FForm(Form) { FForm.SetBusy(true); }
  ~TBusy() { FForm.SetBusy(false); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TFrmReport& FForm;
};

// Builds the controls first, then connects them, then installs the default ExecDialog and
// ShowDesigner. Initial values are set before the signals are connected, so no handler runs on a
// half-built form. The widgets have Qt parents, which delete them.
TFrmReport::TFrmReport(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmReport");
  setWindowTitle("Report");

  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  Splitter1 = new QSplitter(Qt::Horizontal, PnlClient);
  Splitter1->setObjectName("Splitter1");

  GBAvailableReportTemplates = new QGroupBox("Available report templates", Splitter1);
  GBAvailableReportTemplates->setObjectName("GBAvailableReportTemplates");
  LBAvailableTemplates = new QListWidget(GBAvailableReportTemplates);
  LBAvailableTemplates->setObjectName("LBAvailableTemplates");
  LBAvailableTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
  PnlEditTemplates = new QWidget(GBAvailableReportTemplates);
  PnlEditTemplates->setObjectName("PnlEditTemplates");
  BtnNew = NewButton(PnlEditTemplates, "BtnNew", "&New...");
  BtnEdit = NewButton(PnlEditTemplates, "BtnEdit", "&Edit...");
  BtnSetAsDefault = NewButton(PnlEditTemplates, "BtnSetAsDefault", "Set as &default");
  auto* EditLayout = new QHBoxLayout(PnlEditTemplates);
  EditLayout->setContentsMargins(0, 0, 0, 0);
  EditLayout->addWidget(BtnNew);
  EditLayout->addWidget(BtnEdit);
  EditLayout->addWidget(BtnSetAsDefault);
  EditLayout->addStretch();
  auto* TemplatesLayout = new QVBoxLayout(GBAvailableReportTemplates);
  TemplatesLayout->addWidget(LBAvailableTemplates, 1);
  TemplatesLayout->addWidget(PnlEditTemplates);

  GBAvailableAnnotations = new QGroupBox("Available annotations", Splitter1);
  GBAvailableAnnotations->setObjectName("GBAvailableAnnotations");
  LBAvailableAnnotations = new QTreeWidget(GBAvailableAnnotations);
  LBAvailableAnnotations->setObjectName("LBAvailableAnnotations");
  LBAvailableAnnotations->setColumnCount(2);
  LBAvailableAnnotations->setHeaderLabels({"Time", "Annotation"});
  LBAvailableAnnotations->setRootIsDecorated(false);
  LBAvailableAnnotations->setSelectionMode(QAbstractItemView::SingleSelection);
  LBAvailableAnnotations->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  PnlUseAnnotation = new QWidget(GBAvailableAnnotations);
  PnlUseAnnotation->setObjectName("PnlUseAnnotation");
  BtnUseAsStart = NewButton(PnlUseAnnotation, "BtnUseAsStart", "Use as &start");
  BtnUseAsEnd = NewButton(PnlUseAnnotation, "BtnUseAsEnd", "Use as e&nd");
  auto* UseLayout = new QHBoxLayout(PnlUseAnnotation);
  UseLayout->setContentsMargins(0, 0, 0, 0);
  UseLayout->addWidget(BtnUseAsStart);
  UseLayout->addWidget(BtnUseAsEnd);
  UseLayout->addStretch();
  auto* AnnotationsLayout = new QVBoxLayout(GBAvailableAnnotations);
  AnnotationsLayout->addWidget(LBAvailableAnnotations, 1);
  AnnotationsLayout->addWidget(PnlUseAnnotation);
  // Equal factors let the templates and the annotations share extra width evenly.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 1);

  GBReportedPeriod = new QGroupBox("Reported period", PnlClient);
  GBReportedPeriod->setObjectName("GBReportedPeriod");
  LblRecordedPeriod = NewLabel(GBReportedPeriod, "LblRecordedPeriod", "");
  PnlReportPeriod = new QWidget(GBReportedPeriod);
  PnlReportPeriod->setObjectName("PnlReportPeriod");
  LblReportStart = NewLabel(PnlReportPeriod, "LblReportStart", "Start:");
  EdtStartDate = new QDateEdit(PnlReportPeriod);
  EdtStartDate->setObjectName("EdtStartDate");
  EdtStartTime = new QTimeEdit(PnlReportPeriod);
  EdtStartTime->setObjectName("EdtStartTime");
  LblReportEnd = NewLabel(PnlReportPeriod, "LblReportEnd", "End:");
  EdtEndDate = new QDateEdit(PnlReportPeriod);
  EdtEndDate->setObjectName("EdtEndDate");
  EdtEndTime = new QTimeEdit(PnlReportPeriod);
  EdtEndTime->setObjectName("EdtEndTime");
  for (QDateEdit* Edit : {EdtStartDate, EdtEndDate}) {
    Edit->setDisplayFormat("dd-MM-yyyy");
    Edit->setCalendarPopup(true);
  }
  for (QTimeEdit* Edit : {EdtStartTime, EdtEndTime}) Edit->setDisplayFormat("HH:mm:ss");
  auto* PeriodLayout = new QHBoxLayout(PnlReportPeriod);
  PeriodLayout->setContentsMargins(0, 0, 0, 0);
  PeriodLayout->addWidget(LblReportStart);
  PeriodLayout->addWidget(EdtStartDate);
  PeriodLayout->addWidget(EdtStartTime);
  PeriodLayout->addSpacing(16);
  PeriodLayout->addWidget(LblReportEnd);
  PeriodLayout->addWidget(EdtEndDate);
  PeriodLayout->addWidget(EdtEndTime);
  PeriodLayout->addStretch();
  LblTemplate = NewLabel(GBReportedPeriod, "LblTemplate", "Template:");
  EdtTemplate = new QLineEdit(GBReportedPeriod);
  EdtTemplate->setObjectName("EdtTemplate");
  // The field shows the current template's name and takes no typing; the name changes through the
  // list, a new template or SetDefaultTemplate.
  EdtTemplate->setReadOnly(true);
  EdtTemplate->setFocusPolicy(Qt::NoFocus);
  CBCompactReport = new QCheckBox("&Compact report", GBReportedPeriod);
  CBCompactReport->setObjectName("CBCompactReport");
  CBCompactReport->setChecked(true);
  auto* TemplateRow = new QHBoxLayout;
  TemplateRow->addWidget(LblTemplate);
  TemplateRow->addWidget(EdtTemplate, 1);
  TemplateRow->addWidget(CBCompactReport);
  auto* ReportedLayout = new QVBoxLayout(GBReportedPeriod);
  ReportedLayout->addWidget(LblRecordedPeriod);
  ReportedLayout->addWidget(PnlReportPeriod);
  ReportedLayout->addLayout(TemplateRow);
  // What the last run of the period notes about the stages it read; hidden while there is nothing.
  LblStageNote = NewLabel(GBReportedPeriod, "LblStageNote", "");
  LblStageNote->setWordWrap(true);
  LblStageNote->setVisible(false);
  ReportedLayout->addWidget(LblStageNote);

  auto* ClientLayout = new QVBoxLayout(PnlClient);
  ClientLayout->setContentsMargins(0, 0, 0, 0);
  ClientLayout->addWidget(Splitter1, 1);
  ClientLayout->addWidget(GBReportedPeriod);

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnPreview = NewButton(PnlBottom, "BtnPreview", "Pre&view");
  BtnPrint = NewButton(PnlBottom, "BtnPrint", "&Print");
  BtnSavePDF = NewButton(PnlBottom, "BtnSavePDF", "Save as P&DF...");
  BtnClose = NewButton(PnlBottom, "BtnClose", "&Close");
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addWidget(BtnPreview);
  BottomLayout->addWidget(BtnPrint);
  BottomLayout->addWidget(BtnSavePDF);
  BottomLayout->addStretch();
  BottomLayout->addWidget(BtnClose);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(PnlClient, 1);
  Layout->addWidget(PnlBottom);

  // One dialog serves every save. BtnSavePDFClick proposes a fresh name each time before it is
  // shown.
  DlgSave = new QFileDialog(this, "Save report as PDF");
  DlgSave->setObjectName("DlgSave");
  DlgSave->setAcceptMode(QFileDialog::AcceptSave);
  DlgSave->setFileMode(QFileDialog::AnyFile);
  DlgSave->setNameFilter("PDF files (*.pdf)");
  DlgSave->setDefaultSuffix("pdf");

  // Routes each button through Guarded together with its handler's name, since Qt does not support
  // exceptions that leave a slot. New commands should be connected the same way.
  const auto Connect = [this](QPushButton* Button, const char* Name, void (TFrmReport::*Handler)()) {
    connect(Button, &QPushButton::clicked, this, Guarded("TFrmReport", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Connect(BtnNew, "BtnNewClick", &TFrmReport::BtnNewClick);
  Connect(BtnEdit, "BtnEditClick", &TFrmReport::BtnEditClick);
  Connect(BtnSetAsDefault, "BtnSetAsDefaultClick", &TFrmReport::BtnSetAsDefaultClick);
  Connect(BtnUseAsStart, "BtnUseAsStartClick", &TFrmReport::BtnUseAsStartClick);
  Connect(BtnUseAsEnd, "BtnUseAsEndClick", &TFrmReport::BtnUseAsEndClick);
  Connect(BtnPreview, "BtnPreviewClick", &TFrmReport::BtnPreviewClick);
  Connect(BtnPrint, "BtnPrintClick", &TFrmReport::BtnPrintClick);
  Connect(BtnSavePDF, "BtnSavePDFClick", &TFrmReport::BtnSavePDFClick);
  Connect(BtnClose, "BtnCloseClick", &TFrmReport::BtnCloseClick);
  connect(LBAvailableTemplates, &QListWidget::itemSelectionChanged, this,
          Guarded("TFrmReport", "LBAvailableTemplatesClick", [this] { LBAvailableTemplatesClick(); }));
  connect(LBAvailableAnnotations, &QTreeWidget::itemSelectionChanged, this,
          Guarded("TFrmReport", "LBAvailableAnnotationsClick", [this] { LBAvailableAnnotationsClick(); }));
  connect(CBCompactReport, &QCheckBox::toggled, this,
          Guarded("TFrmReport", "CBCompactReportClick", [this] { CBCompactReportClick(); }));
  // Writing a date and then a time into the pickers emits up to two signals, and after the first
  // the pair is half old and half new. FSettingPeriod mutes the handler for that time, so code
  // that sets the period must call EdtReportPeriodChange itself once both ends stand.
  const auto PeriodChanged = Guarded("TFrmReport", "EdtReportPeriodChange", [this] {
    if (!FSettingPeriod) EdtReportPeriodChange();
  });
  for (QDateEdit* Edit : {EdtStartDate, EdtEndDate}) connect(Edit, &QDateEdit::dateChanged, this, PeriodChanged);
  for (QTimeEdit* Edit : {EdtStartTime, EdtEndTime}) connect(Edit, &QTimeEdit::timeChanged, this, PeriodChanged);

  // Both functions can be replaced from outside. ShowDesigner reads ExecDialog when it runs, so a
  // replacement made later also reaches the designer window and the dialogs that window opens.
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  ShowDesigner = [this](TEDFplusAnalysisReporter_FastReport& Reporter) {
    // The designer window lives on the stack for one showing and gets the reporter before it is
    // executed; the reporter stays with its owner.
    TFrmEDFplusFastReportDesigner Designer(this);
    Designer.ExecDialog = ExecDialog;
    Designer.SetReporter(&Reporter);
    Designer.setWindowState(Designer.windowState() | Qt::WindowMaximized);
    Exec(Designer);
  };
  resize(760, 520);
  // No reporter is set yet, so the preview, print, save, new and edit commands start disabled.
  UpdateButtons();
}

TFrmReport::~TFrmReport() {
  // The reporter holds a pointer to frxPDFExport, a member of this dialog, and may outlive it. The
  // pointer is taken back here while the member still exists; a filter that someone else has set
  // since is left alone.
  if (FReporter != nullptr && FReporter->ExportFilter() == &frxPDFExport) FReporter->SetExportFilter(nullptr);
}

// Falls back to Dialog.exec() when ExecDialog has been emptied, because calling an empty
// std::function would throw.
int32_t TFrmReport::Exec(QDialog& Dialog) { return ExecDialog ? ExecDialog(Dialog) : Dialog.exec(); }

void TFrmReport::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmReport", "FormShow", [this] { FormShow(); });
}

// UpdateButtons looks at the template file on disk, so a file that was removed or made read-only
// while the dialog was hidden is noticed when it is shown again.
void TFrmReport::FormShow() { UpdateButtons(); }

// ---- Templates ----

void TFrmReport::SetTemplateFolder(const std::string& Folder) {
  FTemplateFolder = Folder;
  RefreshTemplates();
}

// Makes the file both the default and the current template. Setting the same default again returns
// early and so leaves the template the user has picked meanwhile. Both names are copied before
// RefreshTemplates, because BtnSetAsDefaultClick passes a reference into FTemplateFiles, which the
// refresh clears.
void TFrmReport::SetDefaultTemplate(const std::string& FileName) {
  if (FileName == FDefaultTemplate || IsSameFileOrName(FileName, FDefaultTemplate)) return;
  FDefaultTemplate = FileName;
  FTemplateFileName = FileName;
  ShowTemplateName();
  RefreshTemplates();
}

void TFrmReport::ShowTemplateName() {
  // completeBaseName cuts at the last dot only, so "Night.v2.fr3" is shown as "Night.v2".
  EdtTemplate->setText(QFileInfo(QString::fromStdString(FTemplateFileName)).completeBaseName());
}

void TFrmReport::RefreshTemplates() {
  const std::string Remembered = FTemplateFileName;
  // Clearing and selecting would otherwise call LBAvailableTemplatesClick while the list box and
  // FTemplateFiles are out of step. The handler is called once by hand at the end instead.
  LBAvailableTemplates->blockSignals(true);
  LBAvailableTemplates->clear();
  FTemplateFiles.clear();
  FDefaultIndex = -1;
  if (!FTemplateFolder.empty()) {
    // The templates the program counts as its own (ReportTemplateFiles), those that can be read.
    for (const std::string& File :
         ReportTemplateFiles(QDir(QString::fromStdString(FTemplateFolder)).absolutePath().toStdString()))
      if (QFileInfo(QString::fromStdString(File)).isReadable()) FTemplateFiles.push_back(File);
    // Sorts without regard to case and breaks ties by the exact spelling, which gives a fixed
    // order where a folder holds names differing only in case: "Night.fr3" and "night.fr3" are
    // equal in upper case, and then "N" sorts before "n".
    std::sort(FTemplateFiles.begin(), FTemplateFiles.end(), [](const std::string& A, const std::string& B) {
      const std::string UpperA = UpperCase(A);
      const std::string UpperB = UpperCase(B);
      return UpperA != UpperB ? UpperA < UpperB : A < B;
    });
  }
  int32_t Reselect = -1;
  for (size_t I = 0; I < FTemplateFiles.size(); ++I) {
    const QString Full = QString::fromStdString(FTemplateFiles[I]);
    QString Text = QFileInfo(Full).completeBaseName();
    if (IsSameFileOrName(FTemplateFiles[I], FDefaultTemplate)) {
      Text += " (default)";
      FDefaultIndex = static_cast<int32_t>(I);
    }
    auto* Item = new QListWidgetItem(Text, LBAvailableTemplates);
    Item->setData(Qt::UserRole, Full);
    if (!Remembered.empty() && FTemplateFiles[I] == Remembered) Reselect = static_cast<int32_t>(I);
  }
  if (Reselect >= 0) LBAvailableTemplates->item(Reselect)->setSelected(true);
  LBAvailableTemplates->blockSignals(false);
  LBAvailableTemplatesClick();
}

// Reads the selection back into FSelectedIndex. With nothing selected the index is -1 but
// FTemplateFileName is kept, so a current template that is not in the list, such as a default from
// another folder, can still be previewed, printed and saved. A prepared report is dropped in
// either case.
void TFrmReport::LBAvailableTemplatesClick() {
  FSelectedIndex = -1;
  for (int Row = 0; Row < LBAvailableTemplates->count(); ++Row) {
    if (LBAvailableTemplates->item(Row)->isSelected()) {
      FSelectedIndex = Row;
      break;
    }
  }
  if (FSelectedIndex >= 0) {
    FTemplateFileName = FTemplateFiles[static_cast<size_t>(FSelectedIndex)];
    ShowTemplateName();
  }
  FPrepared = false;
  UpdateButtons();
}

void TFrmReport::EdtTemplateEnter() { focusNextChild(); }

void TFrmReport::BtnSetAsDefaultClick() {
  if (FSelectedIndex < 0) return;
  SetDefaultTemplate(FTemplateFiles[static_cast<size_t>(FSelectedIndex)]);
}

// ---- Period ----

bool TFrmReport::RecordedPeriod(int64_t& Start, int64_t& End) const {
  if (FReporter == nullptr || FReporter->XMLReportGenerator() == nullptr) return false;
  const TEDFFilesList* Files = FReporter->XMLReportGenerator()->GetFilesList();
  if (Files == nullptr) return false;
  const IHPDateTime First = Files->GetStartTime();
  const IHPDateTime Last = Files->GetEndTime();
  if (First == nullptr || Last == nullptr) return false;
  // The pickers hold whole seconds: a start at a fraction of a second is reached by its whole second, an end by the
  // next one (the report holds both to the recordings).
  Start = WholeSecondsOf(First);
  End = WholeSecondsUpOf(Last);
  return true;
}

// The instant from which the generator's period is counted in seconds. The start of the annotation
// list comes first and the start of the files list is the fallback; nullptr means that no period
// can be expressed, and ApplyPeriod then does not run the analysis.
IHPDateTime TFrmReport::PeriodOrigin() const {
  TCustomEDFplusAnalysisXMLReportGenerator* Generator =
      FReporter != nullptr ? FReporter->XMLReportGenerator() : nullptr;
  if (Generator == nullptr) return nullptr;
  TCustomEDFplusAnnotationList* List = AnnotationListOfFile(Generator->GetEDFFile());
  IHPDateTime Origin = List != nullptr ? List->StartDateTime() : nullptr;
  if (Origin == nullptr && Generator->GetFilesList() != nullptr) Origin = Generator->GetFilesList()->GetStartTime();
  return Origin;
}

std::string TFrmReport::RecordedPeriodText() const {
  int64_t Start = 0;
  int64_t End = 0;
  if (!RecordedPeriod(Start, End)) return {};
  IHPDateTime First = DateTimeOfWholeSeconds(Start);
  IHPDateTime Last = DateTimeOfWholeSeconds(End);
  // RecordedPeriod has widened the span to whole seconds. Here both ends are turned into offsets
  // from the origin, held to the recordings in place and turned back into instants, so the text
  // names the real limits: a start at 22:00:00.4 shows its tenths again instead of 22:00:00.
  if (const IHPDateTime Origin = PeriodOrigin(); Origin != nullptr) {
    long double From = First->SecondsSince(Origin);
    long double To = Last->SecondsSince(Origin);
    FReporter->XMLReportGenerator()->HoldToRecordings(From, To);
    First = CopyHPDateTimePlusSeconds(Origin, From);
    Last = CopyHPDateTimePlusSeconds(Origin, To);
  }
  const auto Text = [](const IHPDateTime& Instant) {
    return HPDateTimeToTenthsStrLCID("dd-mmm-yyyy hh:nn:ssss", Instant, EnglishLCID);
  };
  return Format("Select a period between %s and %s", {Text(First), Text(Last)});
}

int64_t TFrmReport::PeriodStart() const { return SecondsOfQt(EdtStartDate->date(), EdtStartTime->time()); }
int64_t TFrmReport::PeriodEnd() const { return SecondsOfQt(EdtEndDate->date(), EdtEndTime->time()); }

void TFrmReport::SetPeriodStart(int64_t Seconds) {
  const QDateTime Value = QtDateTimeOf(Seconds);
  FSettingPeriod = true;
  EdtStartDate->setDate(Value.date());
  EdtStartTime->setTime(Value.time());
  FSettingPeriod = false;
}

void TFrmReport::SetPeriodEnd(int64_t Seconds) {
  const QDateTime Value = QtDateTimeOf(Seconds);
  FSettingPeriod = true;
  EdtEndDate->setDate(Value.date());
  EdtEndTime->setTime(Value.time());
  FSettingPeriod = false;
}

// The picker can show whole seconds only, so the exact instant is kept beside it in FStartMark.
// SetPeriodStartAt does not validate the period; the caller follows it with EdtReportPeriodChange.
void TFrmReport::SetPeriodStartAt(const IHPDateTime& Instant) {
  FStartMark = CopyHPDateTime(Instant);
  SetPeriodStart(NearestWholeSecondsOf(Instant));
}

void TFrmReport::SetPeriodEndAt(const IHPDateTime& Instant) {
  FEndMark = CopyHPDateTime(Instant);
  SetPeriodEnd(NearestWholeSecondsOf(Instant));
}

// Returns the exact mark as long as the picker still shows the second the mark was rounded to, and
// otherwise the picker's own whole second. A mark at 22:15:30.6 shows as 22:15:31 and the report
// starts at 30.6; when the user changes the picker to 22:15:40, the report starts at exactly
// 22:15:40.
IHPDateTime TFrmReport::PeriodStartInstant() const {
  if (FStartMark != nullptr && NearestWholeSecondsOf(FStartMark) == PeriodStart()) return CopyHPDateTime(FStartMark);
  return DateTimeOfWholeSeconds(PeriodStart());
}

// Works for the end as PeriodStartInstant does for the start. The rounding in the comparison must
// be the one SetPeriodEndAt used for the picker, or the mark would not be recognised.
IHPDateTime TFrmReport::PeriodEndInstant() const {
  if (FEndMark != nullptr && NearestWholeSecondsOf(FEndMark) == PeriodEnd()) return CopyHPDateTime(FEndMark);
  return DateTimeOfWholeSeconds(PeriodEnd());
}

// Starts with the whole recorded period, then lets FillAnnotations narrow it to the lights-off
// period if the annotations give one. The order matters, because the later step overwrites the
// pickers. With nullptr the period becomes invalid and the annotation list is emptied.
void TFrmReport::SetReporter(TEDFplusAnalysisReporter_FastReport* Reporter) {
  FReporter = Reporter;
  int64_t Start = 0;
  int64_t End = 0;
  if (RecordedPeriod(Start, End)) {
    LblRecordedPeriod->setText(QString::fromStdString(RecordedPeriodText()));
    SetPeriodStart(Start);
    SetPeriodEnd(End);
  } else {
    LblRecordedPeriod->clear();
  }
  EdtReportPeriodChange();
  FillAnnotations();
}

// Every change of the period ends here, whether typed or set by code. It checks the pickers
// against the recordings and forgets the run; without that, ApplyPeriod would find HasRun true and
// print the old period's results.
void TFrmReport::EdtReportPeriodChange() {
  int64_t Start = 0;
  int64_t End = 0;
  FPeriodValid = RecordedPeriod(Start, End) && IsReportPeriodValid(PeriodStart(), PeriodEnd(), Start, End);
  // The report is made again for the new period. Only the run is forgotten: the generator's Clear would also drop
  // what the main window configured (the scorer's name, the report's title).
  if (FReporter != nullptr && FReporter->XMLReportGenerator() != nullptr) FReporter->XMLReportGenerator()->ResetRun();
  FPrepared = false;
  UpdateButtons();
}

void TFrmReport::CBCompactReportClick() {
  // The compact mode changes what the report prints: a report prepared before the toggle is stale.
  FPrepared = false;
  UpdateButtons();
}

// ---- Annotations ----

void TFrmReport::FillAnnotations() {
  LBAvailableAnnotations->clear();
  FAnnotations.clear();
  TExcludedAnnotationsModule* Module = ExcludedAnnotationsModuleOf(FReporter);
  TCustomEDFplusAnnotationList* List = Module != nullptr ? Module->AnnotationList() : nullptr;
  if (List != nullptr && Module->ExecuteOverAllAnnotations()) {
    FAnnotations = Module->Annotations();
    for (const TEDFPlusAnnotation* Annotation : FAnnotations) {
      const int64_t Onset = NearestWholeSecondsOf(Annotation->GetOnsetDateTime());
      const QString Time = QtDateTimeOf(Onset).time().toString("hh:mm:ss");
      new QTreeWidgetItem(LBAvailableAnnotations,
                          {Time, QString::fromStdString(StripAnnotationTag(Annotation->Text()))});
    }
    long double LightsOff = 0;
    long double LightsOn = 0;
    // Both values are seconds from the start of the annotation list: with a start at 21:50:00, a
    // LightsOff of 1500 puts the period's start at 22:15:00. Both ends are set before the single
    // EdtReportPeriodChange, so a mixed pair is not judged.
    if (FindLightsOffPeriod(FAnnotations, LightsOff, LightsOn) && List->StartDateTime() != nullptr) {
      SetPeriodStartAt(CopyHPDateTimePlusSeconds(List->StartDateTime(), LightsOff));
      SetPeriodEndAt(CopyHPDateTimePlusSeconds(List->StartDateTime(), LightsOn));
      EdtReportPeriodChange();
    }
  }
  UpdateButtons();
}

void TFrmReport::LBAvailableAnnotationsClick() { UpdateButtons(); }

void TFrmReport::BtnUseAsStartClick() {
  const int Row = LBAvailableAnnotations->indexOfTopLevelItem(LBAvailableAnnotations->currentItem());
  // indexOfTopLevelItem gives -1 when there is no current item, so the lower bound also covers an
  // empty list.
  if (Row < 0 || Row >= static_cast<int>(FAnnotations.size())) return;
  SetPeriodStartAt(FAnnotations[static_cast<size_t>(Row)]->GetOnsetDateTime());
  EdtReportPeriodChange();
}

void TFrmReport::BtnUseAsEndClick() {
  const int Row = LBAvailableAnnotations->indexOfTopLevelItem(LBAvailableAnnotations->currentItem());
  if (Row < 0 || Row >= static_cast<int>(FAnnotations.size())) return;
  // Takes the end of the annotation where BtnUseAsStartClick takes the onset, so the chosen
  // annotation lies within the period whole.
  SetPeriodEndAt(FAnnotations[static_cast<size_t>(Row)]->GetEndDateTime());
  EdtReportPeriodChange();
}

// ---- Buttons ----

void TFrmReport::SetBusy(bool Busy) {
  FBusy = Busy;
  UpdateButtons();
}

// The one place that decides which commands are enabled; whatever changes the state it reads must
// call it afterwards. Preview, print and save need a reporter, a valid period and an existing
// template file. New needs no template, and Edit also needs one that is selected in the list and
// writable.
void TFrmReport::UpdateButtons() {
  const QFileInfo Template(QString::fromStdString(FTemplateFileName));
  const bool Selected = FSelectedIndex >= 0;
  const bool Exists = !FTemplateFileName.empty() && Template.isFile();
  const bool Ready = !FBusy && FReporter != nullptr;
  BtnPreview->setEnabled(Ready && FPeriodValid && Exists);
  BtnPrint->setEnabled(Ready && FPeriodValid && Exists);
  BtnSavePDF->setEnabled(Ready && FPeriodValid && Exists);
  BtnNew->setEnabled(Ready && FPeriodValid);
  // Read-only: the user may not write it, or its mode gives nobody write access (as the read-only attribute
  // does; root may write anything).
  const bool ReadOnly = !Template.isWritable() ||
                        (Template.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) == 0;
  BtnEdit->setEnabled(Ready && FPeriodValid && Selected && Exists && !ReadOnly);
  BtnSetAsDefault->setEnabled(!FBusy && Selected && FSelectedIndex != FDefaultIndex);
  const bool Annotation =
      LBAvailableAnnotations->topLevelItemCount() > 0 && !LBAvailableAnnotations->selectedItems().isEmpty();
  BtnUseAsStart->setEnabled(!FBusy && Annotation);
  BtnUseAsEnd->setEnabled(!FBusy && Annotation);
  BtnClose->setEnabled(!FBusy);
}

// Loads the current template into the reporter's report. Whatever was prepared before is given up
// first, even if the load then fails. The reason for a failure is logged and kept in FLoadError
// for ShowLoadError. It also answers false without a reporter, which lets callers use FReporter
// freely after a true.
bool TFrmReport::LoadTemplate() {
  FPrepared = false;
  if (FReporter == nullptr) return false;
  std::string Error;
  const bool Loaded = LoadReportTemplateFromFile(FReporter->Report(), FTemplateFileName, Error);
  FLoadError = Loaded ? std::string() : Error;
  if (!Loaded) ApplicationLog().LogMessage("Report template not loaded: " + Error, lcException);
  return Loaded;
}

void TFrmReport::ShowLoadError() const {
  // The reader's reason (a damaged picture, an unknown element, a file that cannot be read) follows the general
  // text, so that whoever looks after the templates knows what to mend.
  std::string Text = LoadErrorText;
  if (!FLoadError.empty()) Text += "\r\n\r\n" + FLoadError;
  MessageDlg(Text, TMsgDlgType::mtError, mbOK, LoadErrorCaption);
}

// Hands the analysis modules the files they must not write over: the current template, the listed
// templates and the files given to this dialog. It has to come before the run, so ApplyPeriod
// calls it first.
void TFrmReport::ProtectReportFiles() {
  TCustomEDFplusAnalysisXMLReportGenerator* Generator =
      FReporter != nullptr ? FReporter->XMLReportGenerator() : nullptr;
  if (Generator == nullptr) return;
  TProtectedFiles Files;
  AddProtectedFiles(Files, {FTemplateFileName}, ReportTemplateReason);
  AddProtectedFiles(Files, FTemplateFiles, ListedReportTemplateReason);
  Files.insert(Files.end(), FProtectedFiles.begin(), FProtectedFiles.end());
  Generator->ModuleList().SetProtectedFiles(std::move(Files));
}

// The files no output of the report may replace. The current template is added beside the list
// because it can lie outside the template folder.
TProtectedFiles TFrmReport::ReportInputs() const {
  TProtectedFiles Inputs;
  AddProtectedFiles(Inputs, FTemplateFiles, ListedReportTemplateReason);
  AddProtectedFiles(Inputs, {FTemplateFileName}, ListedReportTemplateReason);
  Inputs.insert(Inputs.end(), FProtectedFiles.begin(), FProtectedFiles.end());
  return Inputs;
}

// Brings the generator and the reporter up to the dialog's settings and runs the analysis unless a
// run for this period exists. FReporter must not be nullptr; callers check it or have come through
// LoadTemplate. True means that there are results to print or no generator to run; false means
// that the run failed or that no origin was known.
bool TFrmReport::ApplyPeriod() {
  TCustomEDFplusAnalysisXMLReportGenerator* Generator = FReporter->XMLReportGenerator();
  ProtectReportFiles();
  // A print into a file, from here, the preview or the designer, refuses what Save as PDF refuses.
  FReporter->SetOutputInputs(ReportInputs());
  if (Generator != nullptr && !Generator->HasRun()) {
    if (const IHPDateTime Origin = PeriodOrigin(); Origin != nullptr) {
      // The marks the pickers show count at their own instants; the generator holds the period to the recordings.
      Generator->Run(PeriodStartInstant()->SecondsSince(Origin), PeriodEndInstant()->SecondsSince(Origin));
      // Said once per run, beside the period it applies to.
      std::string Notes;
      for (const std::string& Note : Generator->Notes()) Notes += (Notes.empty() ? "" : "\n") + Note;
      LblStageNote->setText(QString::fromStdString(Notes));
      LblStageNote->setVisible(!Notes.empty());
    }
  }
  // Stands outside the branch above because a toggle of the box drops the prepared report but
  // keeps the run, so the new mode must be passed on without another analysis.
  FReporter->SetCompactMode(CBCompactReport->isChecked());
  return Generator == nullptr || Generator->HasRun();
}

void TFrmReport::ShowRunFailure() const {
  TCustomEDFplusAnalysisXMLReportGenerator* Generator =
      FReporter != nullptr ? FReporter->XMLReportGenerator() : nullptr;
  if (Generator == nullptr) return;
  MessageDlg(ReportRunFailureText(*Generator, "\r\n"), TMsgDlgType::mtError, mbOK, RunErrorCaption);
}

// The order is template, period, variables, preview: the variables take their values from the run,
// so they are set after it. BtnPrintClick keeps the same order. LoadTemplate clears FPrepared, so
// a later save as PDF prepares the report anew.
void TFrmReport::BtnPreviewClick() {
  TBusy Busy(*this);
  if (!LoadTemplate()) {
    ShowLoadError();
    return;
  }
  if (!ApplyPeriod()) {
    ShowRunFailure();
    return;
  }
  FReporter->SetAvailableVariables();
  FReporter->Preview();
}

void TFrmReport::BtnPrintClick() {
  TBusy Busy(*this);
  if (!LoadTemplate()) {
    ShowLoadError();
    return;
  }
  if (!ApplyPeriod()) {
    ShowRunFailure();
    return;
  }
  FReporter->SetAvailableVariables();
  FReporter->Print();
}

// Proposes a name from the PDF folder, the recording's name and a start time. The start of the
// generator's own file is preferred, then the start of the recorded period; -1 tells
// ProposedReportPdfName that no start is known.
std::string TFrmReport::ProposedPdfFileName() const {
  int64_t Start = -1;
  int64_t End = 0;
  const TCustomEDFplusAnalysisXMLReportGenerator* Generator =
      FReporter == nullptr ? nullptr : FReporter->XMLReportGenerator();
  if (const TCustomBaseEDFFile* File = Generator == nullptr ? nullptr : Generator->GetEDFFile(); File != nullptr)
    if (const IHPDateTime First = File->FileInfo().GetStartTime()) Start = WholeSecondsOf(First);
  if (Start < 0 && !RecordedPeriod(Start, End)) Start = -1;
  return ProposedReportPdfName(FPdfFolder, FRecordingName, Start);
}

void TFrmReport::BtnSavePDFClick() {
  DlgSave->selectFile(QString::fromStdString(ProposedPdfFileName()));
  if (Exec(*DlgSave) != QDialog::Accepted || DlgSave->selectedFiles().isEmpty()) return;
  std::string FileName = DlgSave->selectedFiles().front().toStdString();
  // A name without a suffix gets ".pdf" before the refusal check, so the check sees the name that
  // will be written: "night" is tested as "night.pdf". A suffix the user typed is kept.
  if (QFileInfo(QString::fromStdString(FileName)).suffix().isEmpty()) FileName += ".pdf";
  if (const std::string Refusal = PdfTargetRefusal(FileName); !Refusal.empty()) {
    MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Error saving report");
    return;
  }
  // The name and the inputs are set on the filter before DoExportReport, whose shortcut for a
  // prepared report goes straight to the export.
  frxPDFExport.SetFileName(FileName);
  frxPDFExport.SetInputs(ReportInputs());
  // A preparation the user cancelled is no failure to report.
  if (!DoExportReport(frxPDFExport) && FReporter != nullptr && !FReporter->PreparationCancelled()) {
    MessageDlg(Format("The report could not be saved as \"%s\":\r\n%s", {FileName, FReporter->LastError()}),
               TMsgDlgType::mtError, mbOK);
  }
}

// Returns the message to show when the target must not be written, or an empty string when it may
// be.
std::string TFrmReport::PdfTargetRefusal(const std::string& Target) const {
  const auto Refusal = [&Target](const char* Why) {
    return "The report cannot be saved as " + Target + ": that file is " + Why + ".\r\n\r\nPlease choose another name.";
  };
  // The report's inputs beside the files open in the program (the report's recordings among them) and the program's
  // own files: the check the writing module makes of the PDF and of a print into a file.
  const std::string Reason = ChosenNameReason(Target, ReportInputs());
  return Reason.empty() ? Reason : Refusal(Reason.c_str());
}

// Exports through the given filter and prepares the report first where needed. The result says
// whether the caller still has something to report and not whether a file was written: a failed
// load or run has already shown its own message and returns true. The reporter keeps the pointer
// to Filter after the call, so the filter must live until it is replaced or detached.
bool TFrmReport::DoExportReport(TReportExportFilter& Filter) {
  if (FReporter == nullptr) return false;
  auto& Log = ApplicationLog();
  const auto Trace = Log.TraceMethod("TFrmReport.DoExportReport", lcMethodTrace);
  TBusy Busy(*this);
  FReporter->SetExportFilter(&Filter);
  // Saving again under another name with the same template, period and compact mode reuses the
  // prepared pages. Anything that changes one of these must therefore clear FPrepared.
  if (FPrepared) {
    Log.LogMessage("Report prepared, exporting...", lcProgress);
    return FReporter->DoExport();
  }
  Log.LogMessage("Report not prepared, loading template...", lcProgress);
  if (!LoadTemplate()) {
    ShowLoadError();
    return true;
  }
  Log.LogMessage("Analysing...", lcProgress);
  if (!ApplyPeriod()) {
    ShowRunFailure();
    return true;
  }
  Log.LogMessage("Setting variables...", lcProgress);
  if (!FReporter->SetAvailableVariables()) return false;
  Log.LogMessage("Preparing report...", lcProgress);
  // The program's report logs a failed preparation and raises it again.
  try {
    // False covers a preparation the user cancelled as well as a failed one; BtnSavePDFClick tells
    // them apart with PreparationCancelled.
    if (!FReporter->DoPrepareReport(true)) return false;
  } catch (const std::exception&) {
    return false;
  }
  FPrepared = true;
  Log.LogMessage("Exporting...", lcProgress);
  return FReporter->DoExport();
}

void TFrmReport::BtnEditClick() {
  if (!LoadTemplate()) {
    ShowLoadError();
    return;
  }
  OpenDesigner();
}

// Expects the template to be in the reporter's report already and FReporter to be set:
// BtnEditClick loads it, BtnNewClick creates it. The prepared report is dropped because the user
// may change the template.
void TFrmReport::OpenDesigner() {
  FPrepared = false;
  bool Failed = false;
  {
    // The guard ends with this block, so the commands are enabled again before the failure message
    // and the designer open. The result is kept in Failed so that the variables are still set
    // after a failed run.
    TBusy Busy(*this);
    Failed = !ApplyPeriod();
    TCustomEDFplusAnalysisXMLReportGenerator* Generator = FReporter->XMLReportGenerator();
    if (Generator != nullptr && Generator->HasRun()) {
      FReporter->UpdateVariables();
    } else {
      FReporter->SetAvailableVariables();
    }
  }
  // The template can still be edited; its preview shows what the failed run left, and the user knows why.
  if (Failed) ShowRunFailure();
  if (ShowDesigner) ShowDesigner(*FReporter);
}

// Asks for a name until a usable one is given or the user cancels. A bad name leads back to the
// question, while a failure to create or save the report ends the command. "Night" becomes
// Night.fr3 in the template folder.
void TFrmReport::BtnNewClick() {
  if (FReporter == nullptr) return;
  for (;;) {
    std::string Name;
    if (!Prompter().InputQuery("New template name", "Template name", Name)) return;
    const std::string FileName =
        QDir::cleanPath(
            QDir(QString::fromStdString(FTemplateFolder)).absoluteFilePath(QString::fromStdString(Name + ".fr3")))
            .toStdString();
    // Only a plain file name stays inside the template folder.
    const bool Plain = IsPlainTemplateName(Name);
    // Plain is tested first, so a name that would lead out of the folder is not looked up on disk
    // and gets the message about invalid names instead of the one about duplicates.
    if (Plain && NameTaken(FileName)) {
      MessageDlg("A layout with this name already exists.\r\n\r\nPlease enter an unique layout name.",
                 TMsgDlgType::mtError, mbOK, "Duplicate Layout Name");
      continue;
    }
    if (!Plain || !CanCreateFile(FileName)) {
      MessageDlg(
          "The filename used for storing a report layout\r\nis the same as the name of the report.\r\n\r\nPlease use "
          "only valid (filename)characters for the layout name.",
          TMsgDlgType::mtError, mbOK, "Invalid Layout Name");
      continue;
    }
    FReporter->Report().SetFileName(FileName);
    if (!FReporter->NewReport()) {
      MessageDlg("Unable to set default report layout.\r\n\r\nPlease ask your system administrator.",
                 TMsgDlgType::mtError, mbOK, "Report error");
      return;
    }
    std::string Error;
    // The new template is saved before the designer opens, so the file exists even if the user
    // closes the designer without saving.
    if (!SaveReportTemplateToFile(FReporter->Report(), FileName, Error)) {
      MessageDlg(Format("The report could not be saved to \"%s\":\r\n%s", {FileName, Error}), TMsgDlgType::mtError,
                 mbOK);
      return;
    }
    OpenDesigner();
    // Set before the refresh, which reselects the template named here. Without it the list would
    // go back to the template that was current before.
    FTemplateFileName = FileName;
    RefreshTemplates();
    // The first template in an empty folder becomes the default at once.
    if (FTemplateFiles.size() == 1 && FTemplateFiles.front() == FileName) SetDefaultTemplate(FileName);
    return;
  }
}

void TFrmReport::BtnCloseClick() { reject(); }

}  // namespace quorvel
