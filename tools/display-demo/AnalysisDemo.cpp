// The analysis dialogs over a recording: settings in a temporary folder, the recording opened, its leg EMG
// offered as screen signals under their own labels, as the screen offers its rows; the dialogs propose the
// signals of their default labels (on the demo night its legs and its chin EMG).
#include "tools/display-demo/AnalysisDemo.h"

#include <QTemporaryDir>

#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"

namespace quorvel::demo {

namespace {

class TAnalysisDemo : public QObject {
 public:
  explicit TAnalysisDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    Dialog = std::make_unique<TFrmAutomaticLMAnalysis>();
    Dialog->SetFilesList(&Files);
    const TCustomBaseEDFFile& File = *Files.Files(0);
    for (int32_t S = 0; S < File.SignalCount(); ++S) {
      const std::string& Label = File.SignalInfo(S).Label();
      const std::string Definition = "0:(" + std::to_string(S) + ")";
      if (Label == "EMG Leg R" || Label == "EMG Leg L") Legs.emplace_back(Label, Definition);
    }
    for (const auto& [Name, Definition] : Legs) Dialog->AddAvailableSignal(Name, Definition, "");
    Dialog->SetResultFileIndex(0);
  }
  ~TAnalysisDemo() override {
    Chooser.reset();
    Dialog.reset();
    Files.Clear();
    FreeSettings();
  }
  TAnalysisDemo(const TAnalysisDemo&) = delete;
  TAnalysisDemo& operator=(const TAnalysisDemo&) = delete;

  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::unique_ptr<TFrmAutomaticLMAnalysis> Dialog;
  std::unique_ptr<TFrmSelectSignalToAnalyse> Chooser;
  // The screen signals offered: label and definition.
  std::vector<std::pair<std::string, std::string>> Legs;
};

// The tonic EMG dialog, which proposes the chin EMG when it shows.
class TTonicEMGDemo : public QObject {
 public:
  explicit TTonicEMGDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    Dialog = std::make_unique<TFrmAutomaticTonicEMGAnalysis>();
    Dialog->SetFilesList(&Files);
  }
  ~TTonicEMGDemo() override {
    Dialog.reset();
    Files.Clear();
    FreeSettings();
  }
  TTonicEMGDemo(const TTonicEMGDemo&) = delete;
  TTonicEMGDemo& operator=(const TTonicEMGDemo&) = delete;

  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::unique_ptr<TFrmAutomaticTonicEMGAnalysis> Dialog;
};

}  // namespace

std::unique_ptr<QObject> ShowTonicEMGDemo(const std::string& Recording) {
  auto Demo = std::make_unique<TTonicEMGDemo>(Recording);
  Demo->Dialog->move(20, 20);
  Demo->Dialog->show();
  return Demo;
}

std::unique_ptr<QObject> ShowAnalysisDemo(const std::string& Recording, bool Chooser) {
  auto Demo = std::make_unique<TAnalysisDemo>(Recording);
  Demo->Dialog->move(20, 20);
  Demo->Dialog->show();
  if (Chooser) {
    // Set up as the dialog's signal buttons set it up.
    Demo->Chooser = std::make_unique<TFrmSelectSignalToAnalyse>();
    Demo->Chooser->SetShowAnnotationSignals(false);
    Demo->Chooser->SetMultiSelect(false);
    Demo->Chooser->SetFilesList(&Demo->Files);
    for (const auto& [Name, Definition] : Demo->Legs) Demo->Chooser->AddScreenSignal(Name, Definition, "");
    Demo->Chooser->move(560, 20);
    Demo->Chooser->show();
  }
  return Demo;
}

}  // namespace quorvel::demo
