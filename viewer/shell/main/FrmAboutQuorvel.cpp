// The about box.
#include "viewer/shell/main/FrmAboutQuorvel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/os/PlatformOS.h"

namespace quorvel {

namespace {

// Builds the about box: title, version, description, link and an OK button, stacked in one layout.
// The constructor does all the work, and the dialog owns the widgets, so nothing is freed by hand.
constexpr const char* AboutText = "Quorvel views, scores and analyses sleep recordings\nstored as EDF and EDF+.";
constexpr const char* WebAddress = "https://www.edfplus.info";

}  // namespace

TFrmAboutQuorvel::TFrmAboutQuorvel(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmAboutQuorvel");
  setWindowTitle("About Quorvel");
  auto* Layout = new QVBoxLayout(this);
  auto* Title = new QLabel("<b>Quorvel</b>", this);
  Layout->addWidget(Title);
  LblFileVersion = new QLabel(this);
  LblFileVersion->setObjectName("LblFileVersion");
  // Index 2 of the version strings is the file version.
  const std::string Version = os::GetExeVersionString(2);
  LblFileVersion->setText(QString::fromStdString("Version: " + Version));
  // Without a version string the label would read just "Version: ", so it is hidden.
  LblFileVersion->setVisible(!Version.empty());
  Layout->addWidget(LblFileVersion);
  LblAbout = new QLabel(AboutText, this);
  LblAbout->setObjectName("LblAbout");
  Layout->addWidget(LblAbout);
  // One arg call fills both %1 markers, the link's target and its visible text.
  RzURLLabel1 = new QLabel(QString("<a href=\"%1\">%1</a>").arg(WebAddress), this);
  RzURLLabel1->setObjectName("RzURLLabel1");
  // Makes the label open the link itself; otherwise a click would only emit linkActivated, which
  // nothing here handles.
  RzURLLabel1->setOpenExternalLinks(true);
  RzURLLabel1->setToolTip(WebAddress);
  Layout->addWidget(RzURLLabel1);
  auto* Bottom = new QHBoxLayout;
  BtnOk = new QPushButton("OK", this);
  BtnOk->setObjectName("BtnOk");
  Bottom->addStretch();
  Bottom->addWidget(BtnOk);
  Layout->addLayout(Bottom);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quorvel
