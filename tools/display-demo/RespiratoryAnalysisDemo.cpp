// The respiratory analysis dialog over a recording: settings in a temporary folder, the recording opened; the
// dialog proposes the signals of its default labels (on the demo night its flow, belts and SpO2).
#include "tools/display-demo/RespiratoryAnalysisDemo.h"

#include <QTemporaryDir>

#include <stdexcept>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"

namespace quorvel::demo {

namespace {

class TRespiratoryAnalysisDemo : public QObject {
 public:
  explicit TRespiratoryAnalysisDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    Dialog = std::make_unique<TFrmAutomaticRespiratoryAnalysis>();
    Dialog->SetFilesList(&Files);
    Dialog->SetResultFileIndex(0);
  }
  ~TRespiratoryAnalysisDemo() override {
    Dialog.reset();
    Files.Clear();
    FreeSettings();
  }
  TRespiratoryAnalysisDemo(const TRespiratoryAnalysisDemo&) = delete;
  TRespiratoryAnalysisDemo& operator=(const TRespiratoryAnalysisDemo&) = delete;

  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::unique_ptr<TFrmAutomaticRespiratoryAnalysis> Dialog;
};

}  // namespace

std::unique_ptr<QObject> ShowRespiratoryAnalysisDemo(const std::string& Recording) {
  auto Demo = std::make_unique<TRespiratoryAnalysisDemo>(Recording);
  Demo->Dialog->move(20, 20);
  Demo->Dialog->show();
  return Demo;
}

}  // namespace quorvel::demo
