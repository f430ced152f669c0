// The page "System/Folders".
#include "viewer/shell/options/system/FrmOptionsSystemDirectories.h"

#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Paths.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Edits sixteen folder settings, one table row each. DirectoryRows gives a row its widget names,
// caption, key, rights and network folder; the constructor turns it into an entry of FRows, and
// the other methods walk FRows. The rights decide who may edit a row, whether it is checked and
// which layer it is written to. The user settings row differs: its setting is a whole file name
// while its edit holds the folder alone, so the helpers here split the stored text and join it
// again.
std::string StoredFolderPart(const std::string& Stored) {
  const size_t Cut = Stored.find_last_of("/\\");
  return Cut == std::string::npos ? std::string() : Stored.substr(0, Cut + 1);
}

// Together with StoredFolderPart this splits a text at its last slash of either kind:
// "Cfg/Me/user.ini" gives "Cfg/Me/" and "user.ini". Without a slash the whole text is the name and
// the folder is empty; "Cfg/" has an empty name.
std::string StoredNamePart(const std::string& Stored) {
  const size_t Cut = Stored.find_last_of("/\\");
  return Cut == std::string::npos ? Stored : Stored.substr(Cut + 1);
}

// Undoes the split: the folder part keeps its slash, so joining restores the stored text
// unchanged. A slash is added only where it is missing, so "Cfg/Me" and "Cfg/Me/" both give
// "Cfg/Me/user.ini".
std::string JoinStoredFolder(const std::string& Folder, const std::string& Name) {
  // An empty folder must give the bare name, as "/user.ini" would point to the root.
  if (Folder.empty()) return Name;
  if (Folder.back() == '/' || Folder.back() == '\\') return Folder + Name;
  return Folder + "/" + Name;
}

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The table below fills these fields by position, so their order has to match its entries.
struct TRowDesign {
  const char* Edit;
  const char* Browse;
  const char* Label;
  const char* Caption;
  TQuorvelKeyValueId Id;
  TFrmOptionsSystemDirectories::TRights Rights;
  // The folder below the chosen network base. It is empty for the rows that DirectoryAdminWritten
  // excludes, as btnDefaultNetworkClick gives those their built-in value instead.
  const char* NetworkName;
};

using TDirectoryRights = TFrmOptionsSystemDirectories::TRights;

// In the order the page reads and shows them.
constexpr TRowDesign DirectoryRows[TFrmOptionsSystemDirectories::RowCount] = {
    {"EdtUserSettings", "BtnBrowseUserSettings", "LblUserSettings", "User settings folder:", kvUserIniFilename,
     TDirectoryRights::Administrator, "Users\\%USERNAME%"},
    {"EdtUserLayouts", "BtnBrowseUserLayouts", "LblUserLayouts", "User layouts:", kvDirUserLayout,
     TDirectoryRights::Administrator, "Users\\%USERNAME%\\Layout"},
    {"EdtUserTemplates", "BtnBrowseUserTemplates", "LblUserTemplates", "User templates:", kvDirUserTemplate,
     TDirectoryRights::Administrator, "Users\\%USERNAME%\\Templates"},
    {"EdtLabTemplates", "BtnBrowseLaboratoryTemplates", "LblLabTemplates", "Laboratory templates:", kvDirLabTemplate,
     TDirectoryRights::Administrator, "Templates"},
    {"EdtDefaultExport", "BtnBrowseDefaultExport", "LblDefaultExport", "Default export:", kvDirEDFExport,
     TDirectoryRights::Everyone, ""},
    {"EdtConsensusHypnogram", "BtnBrowseConsensusHypnogram", "LblConsensusHypnogram",
     "Consensus hypnograms:", kvDirConsensusHypnogram, TDirectoryRights::Administrator, "Consensus"},
    {"EdtManualAnalysis", "BtnBrowseManualAnalysis", "LblManualAnalysisDir", "Manual analysis:", kvDirManualAnalysis,
     TDirectoryRights::Administrator, "Manual Analysis"},
    {"EdtAutomaticAnalysis", "BtnBrowseAutomaticAnalysis", "LblAutomaticAnalysis",
     "Automatic analysis:", kvDirAutomaticAnalysis, TDirectoryRights::Administrator, "Automatic Analysis"},
    {"EdtOverviewFiles", "BtnBrowseOverviewFiles", "LblOverviewFiles", "Overview files:", kvDirOverview,
     TDirectoryRights::Administrator, "Overview"},
    {"EdtMCAnalysis", "BtnBrowseMCAnalysis", "LblMCAnalysisResults",
     "Neuro loop gain results:", kvDirNeuroLoopGainAnalysisResult, TDirectoryRights::Everyone, ""},
    {"EdtThresholdAnalysis", "BtnBrowseThresholdAnalysis", "LblThresholdAnalysis",
     "Threshold analysis results:", kvDirThresholdAnalysisResult, TDirectoryRights::Everyone, ""},
    {"EdtTonicEMGAnalysis", "BtnBrowseTonicEMGAnalysis", "LblTonicEMGAnalysis",
     "Tonic EMG results:", kvDirTonicEMGAnalysisResult, TDirectoryRights::TonicEMG, ""},
    {"EdtKrel", "BtnBrowseKrel", "LblKrel", "Krel:", kvDirKrel, TDirectoryRights::Hidden, "Krel"},
    {"EdtReportTemplates", "BtnBrowseReportTemplates", "LblReportTemplates", "Report templates:", kvDirReportTemplate,
     TDirectoryRights::Administrator, "ReportTemplates"},
    {"EdtVideoInfoFiles", "BtnBrowseVideoInfoFiles", "lblVideoInfoFiles",
     "Video information files:", kvDirVideoInfoFiles, TDirectoryRights::Administrator, "VideoInfoFiles"},
    {"EdtVideoFiles", "BtnBrowseVideoFiles", "LblVideoFiles", "Video files:", kvDirVideoFiles,
     TDirectoryRights::Administrator, "Video"},
};

// Rows whose value only the administrator checks and writes.
bool DirectoryAdminWritten(TFrmOptionsSystemDirectories::TRights Rights) {
  // TonicEMG is not among them: its edit is open only in admin mode, yet its value is checked and
  // written like that of an Everyone row.
  return Rights == TDirectoryRights::Administrator || Rights == TDirectoryRights::Hidden;
}

// isHidden tells whether the widget itself was hidden. isVisible would also be false for every row
// while another page is in front, and the defaults would then skip them all.
bool DirectoryRowShown(const QWidget* Edit) { return Edit->isEnabled() && !Edit->isHidden(); }

}  // namespace

TFrmOptionsSystemDirectories::TFrmOptionsSystemDirectories(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  // A replaceable member, so the folder can be chosen without this dialog. A cancelled dialog
  // returns an empty folder, which is reported as false.
  ChooseNetworkBase = [this](const std::string& Title, std::string& Chosen) {
    const QString Folder = QFileDialog::getExistingDirectory(OptionsDialog(), Q(Title));
    Chosen = Folder.toStdString();
    return !Folder.isEmpty();
  };
  TSEnvironmentDirectories = new QWidget;
  TSEnvironmentDirectories->setObjectName("TSEnvironmentDirectories");
  TSEnvironmentDirectories->setWindowTitle("Folders");
  SetSheet(TSEnvironmentDirectories);
  GBDirectories = new QGroupBox("Folders", TSEnvironmentDirectories);
  GBDirectories->setObjectName("GBDirectories");
  auto* Grid = new QGridLayout(GBDirectories);
  Grid->setVerticalSpacing(3);
  // The index ties the table entry, the FRows entry and the grid line together. The handlers
  // capture it rather than the loop's reference, which ends with each pass.
  for (size_t I = 0; I < RowCount; ++I) {
    const TRowDesign& Design = DirectoryRows[I];
    TRow& Row = FRows[I];
    Row.Label = new QLabel(Design.Caption, GBDirectories);
    Row.Label->setObjectName(Design.Label);
    Row.Edit = new QLineEdit(GBDirectories);
    Row.Edit->setObjectName(Design.Edit);
    Row.Label->setBuddy(Row.Edit);
    Row.Browse = new QPushButton("...", GBDirectories);
    Row.Browse->setObjectName(Design.Browse);
    Row.Browse->setFixedWidth(32);
    Row.Path = new QLabel(GBDirectories);
    Row.Path->setObjectName(std::string(Design.Edit) + "Path");
    Row.Path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is cut at the right rather than widening the dialog; the edit's hint holds it whole.
    Row.Path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette Muted = Row.Path->palette();
    Muted.setColor(QPalette::WindowText, Muted.color(QPalette::PlaceholderText));
    Row.Path->setPalette(Muted);
    QFont Small = Row.Path->font();
    Small.setPointSizeF(Small.pointSizeF() * 0.85);
    Row.Path->setFont(Small);
    Row.Id = Design.Id;
    Row.Rights = Design.Rights;
    Row.NetworkName = Design.NetworkName;
    const int Line = static_cast<int>(I);
    auto* EditAndPath = new QVBoxLayout;
    EditAndPath->setSpacing(0);
    EditAndPath->addWidget(Row.Edit);
    EditAndPath->addWidget(Row.Path);
    // The caption stays level with the edit, above its path.
    Row.Label->setMinimumHeight(Row.Edit->sizeHint().height());
    Grid->addWidget(Row.Label, Line, 0, Qt::AlignTop);
    Grid->addLayout(EditAndPath, Line, 1);
    Grid->addWidget(Row.Browse, Line, 2, Qt::AlignTop);
    // Connected before EdtChange and kept apart from it: EdtChange returns early during a load,
    // but the path under the edit must follow loaded texts too.
    connect(Row.Edit, &QLineEdit::textChanged, this,
            Guarded("TFrmOptionsSystemDirectories", "ShowExpandedPath", [this, I] { ShowExpandedPath(FRows[I]); }));
    connect(Row.Edit, &QLineEdit::textChanged, this,
            Guarded("TFrmOptionsSystemDirectories", "EdtChange", [this, Edit = Row.Edit] { EdtChange(Edit); }));
    connect(Row.Browse, &QPushButton::clicked, this,
            Guarded("TFrmOptionsSystemDirectories", Design.Browse, [this, I] { BrowseClick(I); }));
  }
  Grid->setColumnStretch(1, 1);
  // Relies on the user settings folder being the first entry of DirectoryRows.
  EdtUserSettings = FRows[0].Edit;
  // RowOf finds the keys only after the loop above has filled FRows. The result is used without a
  // null test here and in UpdateEditRights, so the table must keep its kvDirKrel entry.
  EdtKrel = RowOf(kvDirKrel)->Edit;

  gbSetDefaultValues = new QGroupBox("Set default values", TSEnvironmentDirectories);
  gbSetDefaultValues->setObjectName("gbSetDefaultValues");
  btnDefaultLocal = new QPushButton("Local defaults", gbSetDefaultValues);
  btnDefaultLocal->setObjectName("btnDefaultLocal");
  btnDefaultNetwork = new QPushButton("Network defaults...", gbSetDefaultValues);
  btnDefaultNetwork->setObjectName("btnDefaultNetwork");
  // The two buttons share the group's width, 20 pixels apart around its middle.
  auto* Defaults = new QHBoxLayout(gbSetDefaultValues);
  Defaults->setSpacing(20);
  Defaults->addWidget(btnDefaultLocal, 1);
  Defaults->addWidget(btnDefaultNetwork, 1);
  connect(btnDefaultLocal, &QPushButton::clicked, this,
          Guarded("TFrmOptionsSystemDirectories", "btnDefaultLocalClick", [this] { btnDefaultLocalClick(); }));
  connect(btnDefaultNetwork, &QPushButton::clicked, this,
          Guarded("TFrmOptionsSystemDirectories", "btnDefaultNetworkClick", [this] { btnDefaultNetworkClick(); }));

  // Sixteen folders with their paths are taller than the dialog on a small screen: they scroll.
  auto* Scroll = new QScrollArea(TSEnvironmentDirectories);
  Scroll->setObjectName("SBDirectories");
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setWidgetResizable(true);
  Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroll->setWidget(GBDirectories);
  auto* Sheet = new QVBoxLayout(TSEnvironmentDirectories);
  Sheet->addWidget(Scroll, 1);
  Sheet->addWidget(gbSetDefaultValues);
}

void TFrmOptionsSystemDirectories::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSEnvironmentDirectories, "System/Folders", 0);
}

// Returns null for a key that has no row on this page.
const TFrmOptionsSystemDirectories::TRow* TFrmOptionsSystemDirectories::RowOf(TQuorvelKeyValueId Id) const {
  for (const TRow& Row : FRows) {
    if (Row.Id == Id) return &Row;
  }
  return nullptr;
}

TQuorvelKeyValueIds TFrmOptionsSystemDirectories::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  for (const TRow& Row : FRows) Ids.Include(Row.Id);
  return Ids;
}

std::string TFrmOptionsSystemDirectories::Stored(TQuorvelKeyValueId Id, TSettingsLayerMask Mask) const {
  std::string Value;
  // Value stays empty when there are no settings, so callers get an empty text rather than an
  // error.
  if (Settings() != nullptr) Settings()->TryGetValue(Id, Value, Mask);
  return Value;
}

// The user can change only the folder, so the file name comes from the stored setting. When that
// is empty or ends in a slash there is no name to keep, and the default name is used.
std::string TFrmOptionsSystemDirectories::UserIniName() const {
  std::string Name = StoredNamePart(Stored(kvUserIniFilename, ReadMask()));
  return Name.empty() ? std::string(DefaultUserIniName) : Name;
}

std::string TFrmOptionsSystemDirectories::UserIniFileName() const {
  return JoinStoredFolder(EdtUserSettings->text().toStdString(), UserIniName());
}

// The text that CollectChanges compares and ApplyChanges writes. Taking the edit's text directly
// would lose the file name of the user settings row.
std::string TFrmOptionsSystemDirectories::ValueOf(const TRow& Row) const {
  return Row.Id == kvUserIniFilename ? UserIniFileName() : Row.Edit->text().toStdString();
}

bool TFrmOptionsSystemDirectories::GetPendingValue(TQuorvelKeyValueId Id, std::string& Value) const {
  // The edit of this key holds just the folder, so the pending value has to be joined here; other
  // keys take the framework's way.
  if (Id != kvUserIniFilename) return TFrmOptionsFramework::GetPendingValue(Id, Value);
  Value = UserIniFileName();
  return true;
}

void TFrmOptionsSystemDirectories::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSEnvironmentDirectories)) return;
  BeginLoad();
  for (TRow& Row : FRows) {
    // The built-in values go only where the user can see and change them.
    if (Mask == slDefaults && !DirectoryRowShown(Row.Edit)) continue;
    std::string Value = Stored(Row.Id, Mask);
    // Stored "Cfg/Me/user.ini" shows as "Cfg/Me/"; UserIniFileName puts the name back.
    if (Row.Id == kvUserIniFilename) Value = StoredFolderPart(Value);
    Row.Edit->setText(Q(Value));
  }
  EndLoad();
}

void TFrmOptionsSystemDirectories::ClearControls() {
  BeginLoad();
  for (TRow& Row : FRows) Row.Edit->clear();
  EndLoad();
  // Has to follow EndLoad: EdtChange does nothing during a load, so the calls from the cleared
  // edits had no effect and this one makes up for them.
  EdtChange(this);
}

void TFrmOptionsSystemDirectories::CollectChanges() {
  if (Settings() == nullptr) return;
  for (const TRow& Row : FRows) MarkIfChangedString(ValueOf(Row), Row.Id, "", ReadMask());
}

void TFrmOptionsSystemDirectories::ApplyChanges() {
  if (Settings() == nullptr) return;
  // Outside admin mode the administrator's rows are not written, whatever their edits hold. In
  // admin mode they go to the program layer, not to the layer WriteLayer names.
  if (IsAdminMode()) {
    for (const TRow& Row : FRows) {
      if (DirectoryAdminWritten(Row.Rights)) WriteStringIfChanged(ValueOf(Row), Row.Id, slProgram);
    }
  }
  // These rows are written in both modes.
  for (const TRow& Row : FRows) {
    if (!DirectoryAdminWritten(Row.Rights)) WriteStringIfChanged(ValueOf(Row), Row.Id, WriteLayer());
  }
}

QWidget* TFrmOptionsSystemDirectories::FindInvalidSheet() {
  QWidget* InError = nullptr;
  // Follows the same split as ApplyChanges, so a user is not stopped by a bad folder that is
  // neither open to them nor about to be written. The checks go on after an error and share
  // InError.
  if (IsAdminMode()) {
    for (const TRow& Row : FRows) {
      if (DirectoryAdminWritten(Row.Rights)) CheckDirectoryName(TSEnvironmentDirectories, Row.Edit, InError);
    }
  }
  for (const TRow& Row : FRows) {
    if (!DirectoryAdminWritten(Row.Rights)) CheckDirectoryName(TSEnvironmentDirectories, Row.Edit, InError);
  }
  return InError;
}

void TFrmOptionsSystemDirectories::UpdateEditRights() {
  const bool Admin = IsAdminMode();
  for (TRow& Row : FRows) {
    // Everyone rows stay enabled. All others, TonicEMG included, follow admin mode.
    if (Row.Rights == TDirectoryRights::Everyone) continue;
    Row.Edit->setEnabled(Admin);
    Row.Browse->setEnabled(Admin);
  }
  // Hidden in admin mode too, all four widgets of the row. Its value still takes part: it is
  // loaded, compared and, in admin mode, checked and written.
  const TRow* Krel = RowOf(kvDirKrel);
  Krel->Label->setVisible(false);
  Krel->Edit->setVisible(false);
  Krel->Browse->setVisible(false);
  Krel->Path->setVisible(false);
}

void TFrmOptionsSystemDirectories::EdtChange(QObject* Sender) {
  // A load sets many edits in a row; ShowExpandedPath keeps the paths current meanwhile.
  if (IsLoading()) return;
  for (const TRow& Row : FRows)
    PathEditChanged(Sender, Row.Edit, Row.Id == kvUserIniFilename ? UserIniName() : std::string());
  AfterLoad();
}

void TFrmOptionsSystemDirectories::ShowExpandedPath(const TRow& Row) {
  // An empty edit shows no path. Without this test the user settings row would go on to expand a
  // file name that has no folder.
  const std::string Path =
      Row.Edit->text().isEmpty()
          ? std::string()
          : ExpandedEditPath(Row.Edit, Row.Id == kvUserIniFilename ? UserIniName() : std::string());
  Row.Path->setText(Q(Path));
  Row.Path->setToolTip(Q(Path));
}

void TFrmOptionsSystemDirectories::AfterLoad() {
  // Also called by EdtChange and btnDefaultNetworkClick, so the hints follow edits as well as
  // loads.
  for (const TRow& Row : FRows) UpdatePathHint(Row.Edit, Row.Id == kvUserIniFilename ? UserIniName() : std::string());
}

void TFrmOptionsSystemDirectories::BrowseClick(size_t Index) {
  const TRow& Row = FRows.at(Index);
  // The built-in value, not the current one, is handed over as default. For the user settings row
  // it is cut to its folder, as the edit must not receive a file name.
  std::string Default = Stored(Row.Id, slDefaults);
  if (Row.Id == kvUserIniFilename) Default = StoredFolderPart(Default);
  EditFolderName(Row.Edit, Default);
}

void TFrmOptionsSystemDirectories::btnDefaultLocalClick() { ResetDefaults(this, TSEnvironmentDirectories); }

void TFrmOptionsSystemDirectories::btnDefaultNetworkClick() {
  std::string Base;
  // Without a chooser, or when the choice is cancelled, every edit keeps its text.
  if (!ChooseNetworkBase || !ChooseNetworkBase("Please select your network base folder", Base)) return;
  // The texts are set outside BeginLoad and EndLoad on purpose, so that EdtChange treats them like
  // typed ones.
  for (TRow& Row : FRows) {
    if (DirectoryAdminWritten(Row.Rights)) {
      // Hidden and disabled folders too: the whole installation moves to the base folder.
      if (IsAdminMode()) Row.Edit->setText(Q(PathJoin(Base, Row.NetworkName)));
    } else if (DirectoryRowShown(Row.Edit)) {
      // Personal result folders do not move to the network but return to their built-in value.
      // TonicEMG does so only while its edit is enabled.
      Row.Edit->setText(Q(Stored(Row.Id, slDefaults)));
    }
  }
  AfterLoad();
}

}  // namespace quorvel
