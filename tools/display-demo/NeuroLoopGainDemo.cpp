// The neuro loop gain demo: settings in a temporary folder, the recording opened, its EEG signals offered as
// the screen rows, and, when asked, one run whose histogram window stays open instead of being closed.
#include "tools/display-demo/NeuroLoopGainDemo.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/nlg/FrmNeuroLoopGainAnalysis.h"
#include "viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.h"
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"

namespace quorvel::demo {

namespace {

// Settings are created before the file list or the dialog is touched, and the signals whose label
// starts with EEG become the rows that the dialog offers. Run reuses the same file list and the
// first of those rows through the one shared controller, whose histogram handler fills Histogram.
// ShowNeuroLoopGainDemo places and shows the windows and hands the whole object to the caller,
// whose lifetime then governs all of them.
class TNeuroLoopGainDemo : public QObject {
 public:
  explicit TNeuroLoopGainDemo(const std::string& Recording) {
    CreateSettings(Folder.filePath("quorvel.ini").toStdString());
    if (Files.Add(Recording, false, true, false) != 0) throw std::runtime_error("cannot open " + Recording);
    const TCustomBaseEDFFile& File = *Files.Files(0);
    const long double Duration = File.FileInfo().RecordDuration();
    for (int32_t S = 0; S < File.SignalCount(); ++S) {
      const TCustomEDFSignalInfo& Info = File.SignalInfo(S);
      // A record duration of zero would make the sample rate below a division by zero. With 100
      // samples in a record of 1 s the rate is 100.
      if (Info.Label().rfind("EEG", 0) != 0 || Duration <= 0) continue;
      // The definition uses S, the signal's index in the file, not its place in Rows: an EEG at
      // index 2 gives "0:(2)" even when it is the first row.
      Rows.push_back({Info.Label(),
                      "0:(" + std::to_string(S) + ")",
                      Info.GetPhysicalDimension(),
                      static_cast<double>(Info.SamplesPerRecord() / Duration),
                      Recording,
                      {Info.Prefiltering()}});
    }
    // SelectSignal(0) and Run both use the first row, so an empty list has to stop here.
    if (Rows.empty()) throw std::runtime_error("no EEG signal in " + Recording);
    Dialog = std::make_unique<TFrmNeuroLoopGainAnalysis>();
    Dialog->SetContainer(&Files, "", Rows);
    Dialog->SelectSignal(0);
  }
  // The windows go before the controller, the controller before the files it was given, and the
  // settings last. Folder is the first member, so it is destroyed after all the others and its
  // directory outlives them.
  ~TNeuroLoopGainDemo() override {
    Histogram.reset();
    Dialog.reset();
    FreeNeuroLoopGainController();
    Files.Clear();
    FreeSettings();
  }
  TNeuroLoopGainDemo(const TNeuroLoopGainDemo&) = delete;
  TNeuroLoopGainDemo& operator=(const TNeuroLoopGainDemo&) = delete;

  // One run over the first row, its histogram kept in a window of our own.
  void Run() {
    auto& C = NeuroLoopGainController();
    C.ResetAnalysis();
    C.BeginUpdate();
    C.SetFilesList(&Files);
    C.SetSignalDefinition(Rows.front().Definition);
    C.SetDimensionOverride(Rows.front().Dimension);
    C.SetLP(70);
    C.SetHP(0.3);
    C.SetOutputFileName(Folder.filePath("demo NeuroLoopGain.edf").toStdString());
    C.SetOverwrite(true);
    C.EndUpdate();
    // The handler captures this and stays set after Run returns; the destructor frees the
    // controller for that reason too. A second histogram would replace the first window.
    C.SetOnHistogram([this](TCustomMCAnalysis&, const THistogramInfo& Info) {
      Histogram = std::make_unique<TFrmShowSSSUhistogramPiB>();
      Histogram->ShowInfo(Info);
    });
    if (!C.Run()) std::fputs("display-demo: the neuro loop gain run failed\n", stderr);
  }

  QTemporaryDir Folder;
  TEDFFilesList Files;
  std::vector<TNlgScreenSignal> Rows;
  std::unique_ptr<TFrmNeuroLoopGainAnalysis> Dialog;
  std::unique_ptr<TFrmShowSSSUhistogramPiB> Histogram;
};

}  // namespace

std::unique_ptr<QObject> ShowNeuroLoopGainDemo(const std::string& Recording, bool Histogram) {
  auto Demo = std::make_unique<TNeuroLoopGainDemo>(Recording);
  Demo->Dialog->EdtLowestLPFilter->setText("70");
  Demo->Dialog->EdtHighestHPFilter->setText("0.3");
  Demo->Dialog->move(20, 20);
  Demo->Dialog->show();
  if (Histogram) {
    Demo->Run();
    // Histogram is still null when the run ended without calling the handler, and then the dialog
    // is shown alone.
    if (Demo->Histogram) {
      Demo->Histogram->move(Demo->Dialog->frameGeometry().right() + 20, 20);
      Demo->Histogram->show();
    }
  }
  return Demo;
}

}  // namespace quorvel::demo
