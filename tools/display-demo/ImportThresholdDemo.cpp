// The threshold and annotation import dialogs over a recording, with settings in a temporary folder.
#include "tools/display-demo/ImportThresholdDemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>

#include <stdexcept>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

namespace quorvel::demo {

namespace {

// Opens the threshold dialog and the annotation import dialog over a recording, each inside an
// object that owns what the dialog works on. The constructors create settings in a temporary
// folder, open the recording and attach the dialog; the two Show functions then place and show it,
// and the import one also applies a deselect rule. The caller must keep the returned object while
// the dialog is in use, as destroying it closes everything down.
class TThresholdDemo : public QObject {
 public:
  explicit TThresholdDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    Host->setWindowTitle("Screen");
    Host->setGeometry(10, 10, 900, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 900, 700);
    C->SetFilesList(&Files);
    Host->show();
    // Handles the pending show and resize events now, before the recording arrives.
    QApplication::processEvents();
    // The file must land at index 0, because the code below reads Files(0) and names its signals
    // with "0:".
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    QApplication::processEvents();
    const TCustomBaseEDFFile& File = *Files.Files(0);
    // S = 2 gives "0:(2)". A recording with fewer than eight signals gets fewer rows.
    for (int32_t S = 0; S < File.SignalCount() && S < 8; ++S) C->AddSignal(0, "0:(" + std::to_string(S) + ")", -1, 0);
    Dialog = std::make_unique<TFrmThresholdAnalysis>();
    Dialog->SetContainer(C);
    Dialog->SetTimeWindowIndex(0);
    Dialog->SetSelectedSignalNames("EEG C3-A2\r\nEMG Chin");
    Dialog->SetUseTimeWindow(false);
  }
  ~TThresholdDemo() override {
    // Users go before what they use: the dialog, then the screen with its container, then the
    // files, and the settings last.
    Dialog.reset();
    Host.reset();
    Files.Clear();
    FreeSettings();
  }
  TThresholdDemo(const TThresholdDemo&) = delete;
  TThresholdDemo& operator=(const TThresholdDemo&) = delete;

  // Declared first and so destroyed last: the temporary folder is removed after everything that
  // may use the settings file in it.
  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  // Not deleted by this class: Host becomes its parent and takes it along.
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;
  std::unique_ptr<TFrmThresholdAnalysis> Dialog;
};

class TAnnotationImportDemo : public QObject {
 public:
  explicit TAnnotationImportDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    // Set before Add, so that the mode already holds when the file is opened.
    Files.SetAnnotationLoadMode(AnnotationsAtOpening);
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    Dialog = std::make_unique<TFrmSelectAnnotationsToImport>();
    Dialog->SetFilesList(&Files);
  }
  ~TAnnotationImportDemo() override {
    Dialog.reset();
    Files.Clear();
    FreeSettings();
  }
  TAnnotationImportDemo(const TAnnotationImportDemo&) = delete;
  TAnnotationImportDemo& operator=(const TAnnotationImportDemo&) = delete;

  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::unique_ptr<TFrmSelectAnnotationsToImport> Dialog;
};

}  // namespace

std::unique_ptr<QObject> ShowThresholdDemo(const std::string& Recording) {
  auto Demo = std::make_unique<TThresholdDemo>(Recording);
  Demo->Dialog->move(940, 20);
  Demo->Dialog->show();
  return Demo;
}

std::unique_ptr<QObject> ShowAnnotationImportDemo(const std::string& Recording) {
  auto Demo = std::make_unique<TAnnotationImportDemo>(Recording);
  Demo->Dialog->move(20, 20);
  // Shown first: the only source file is chosen and listed when the dialog appears.
  Demo->Dialog->show();
  QApplication::processEvents();
  // Takes the place of the user in the rule builder: it fills in one rule, presses OK and returns
  // true for accepted. It has to be assigned before the click below, which asks for the rule.
  Demo->Dialog->OnExecRuleBuilder = [](TFrmRegExprBuilder& Builder) {
    Builder.ComboBox[0]->setCurrentIndex(frkEqual);
    Builder.Edit[0]->setText("Sleep stage W");
    Builder.CheckBox[0]->setChecked(true);
    Builder.RBInclude->setChecked(true);
    Builder.BtnOkClick();
    return true;
  };
  Demo->Dialog->BtnDeselect->click();
  return Demo;
}

}  // namespace quorvel::demo
