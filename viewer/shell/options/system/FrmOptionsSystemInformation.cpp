// The page "System/Configuration files".
#include "viewer/shell/options/system/FrmOptionsSystemInformation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/system/FrmFileView.h"

namespace quorvel {

// Shows the names of the all-users and the user settings files in two read-only edits, each with a
// button that opens the file in a viewer. The constructor builds both groups alike and connects
// the buttons. UpdateEditRights fills the names from the dialog's real settings, and ViewFile
// takes the name back from the edit, so a button does nothing until that has run. The page edits
// no setting.
TFrmOptionsSystemInformation::TFrmOptionsSystemInformation(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSSystemInformation = new QWidget;
  TSSystemInformation->setObjectName("TSSystemInformation");
  TSSystemInformation->setWindowTitle("Configuration files");
  SetSheet(TSSystemInformation);
  auto* Sheet = new QVBoxLayout(TSSystemInformation);
  // The pointers are taken by reference, so that each call fills the members of its own group; the
  // connections below need them set.
  const auto Group = [&](QGroupBox*& Box, const char* BoxName, const char* Title, QLabel*& Label, const char* LabelName,
                         QLineEdit*& Edit, const char* EditName, QPushButton*& View, const char* ViewName) {
    Box = new QGroupBox(Title, TSSystemInformation);
    Box->setObjectName(BoxName);
    Label = new QLabel("File name:", Box);
    Label->setObjectName(LabelName);
    Edit = new QLineEdit(Box);
    Edit->setObjectName(EditName);
    Edit->setReadOnly(true);
    View = new QPushButton("View...", Box);
    View->setObjectName(ViewName);
    auto* Grid = new QGridLayout(Box);
    Grid->addWidget(Label, 0, 0);
    Grid->addWidget(Edit, 0, 1);
    Grid->addWidget(View, 0, 2);
    Grid->setColumnStretch(1, 1);
    Sheet->addWidget(Box);
  };
  Group(GBProgramINI, "GBProgramINI", "All-users settings", LblProgramINIFilename, "LblProgramINIFilename",
        EdtQuorvelIniFilename, "EdtQuorvelIniFilename", BtnQuorvelIniFileView, "BtnQuorvelIniFileView");
  Group(GBUserIni, "GBUserIni", "User settings", LblUserINIFilename, "LblUserINIFilename", EdtUserIniFilename,
        "EdtUserIniFilename", BtnUserIniFileView, "BtnUserIniFileView");
  Sheet->addStretch(1);
  connect(
      BtnQuorvelIniFileView, &QPushButton::clicked, this,
      Guarded("TFrmOptionsSystemInformation", "BtnQuorvelIniFileViewClick", [this] { BtnQuorvelIniFileViewClick(); }));
  connect(BtnUserIniFileView, &QPushButton::clicked, this,
          Guarded("TFrmOptionsSystemInformation", "BtnUserIniFileViewClick", [this] { BtnUserIniFileViewClick(); }));
}

void TFrmOptionsSystemInformation::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSSystemInformation, "System/Configuration files", 0);
}

// Besides rights, this is where the names are read, so they are refreshed at each call. Without
// real settings the edits keep the text they have.
void TFrmOptionsSystemInformation::UpdateEditRights() {
  const TQuorvelSettingsINIStorage* Real = OptionsDialog()->RealSettings();
  if (Real == nullptr) return;
  EdtQuorvelIniFilename->setText(QString::fromStdString(Real->GetLayerFileName(slProgram)));
  EdtUserIniFilename->setText(QString::fromStdString(Real->GetLayerFileName(slUser)));
}

void TFrmOptionsSystemInformation::ViewFile(const QLineEdit* Edit) {
  const std::string Name = Edit->text().toStdString();
  std::error_code Ec;
  // The error code overload reports a failed lookup as false instead of throwing. An empty name, a
  // missing file or a folder therefore ends here without a viewer being opened.
  if (Name.empty() || !std::filesystem::is_regular_file(Name, Ec)) return;
  // The viewer is a local object, gone when this method returns, so it has to be loaded and shown
  // within this call.
  TFrmFileView Viewer(OptionsDialog());
  Viewer.LoadFile(Name);
  OptionsDialog()->ExecDialog(Viewer);
}

void TFrmOptionsSystemInformation::BtnQuorvelIniFileViewClick() { ViewFile(EdtQuorvelIniFilename); }
void TFrmOptionsSystemInformation::BtnUserIniFileViewClick() { ViewFile(EdtUserIniFilename); }

}  // namespace quorvel
