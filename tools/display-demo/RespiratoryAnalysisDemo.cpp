// The respiratory analysis dialog over a recording: settings in a temporary folder, the recording opened, its
// flow, belts and SpO2 offered as the screen signals "Resp oro-nasal", "Resp Chest", "Resp abdomen" and "SaO2".
#include "tools/display-demo/RespiratoryAnalysisDemo.h"

#include <QTemporaryDir>

#include <map>
#include <stdexcept>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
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
    const std::map<std::string, std::string> Offered = {{"Resp nasal flow", "Resp oro-nasal"},
                                                        {"Resp thorax", "Resp Chest"},
                                                        {"Resp abdomen", "Resp abdomen"},
                                                        {"SpO2", "SaO2"}};
    const TCustomBaseEDFFile& File = *Files.Files(0);
    for (int32_t S = 0; S < File.SignalCount(); ++S)
      if (const auto It = Offered.find(File.SignalInfo(S).Label()); It != Offered.end())
        Dialog->AddAvailableSignal(It->second, "0:(" + std::to_string(S) + ")", "");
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
