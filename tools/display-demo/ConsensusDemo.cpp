// The consensus hypnogram demo: two scorers' recordings written, opened and drawn as
// hypnograms, their consensus exported as plain EDF and shown below them.
#include "tools/display-demo/ConsensusDemo.h"

#include <QVBoxLayout>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "tools/display-demo/ExportDemo.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel::demo {

namespace {

namespace tb = testsupport;

// Two hours of 30-s epochs as runs of (stage value, epochs): 0 W, 1..4 NREM, 5 REM.
const std::vector<std::pair<int16_t, int32_t>>& EveningRuns() {
  // The counts add up to 240 epochs, which at 30 s each make the two hours. The second scorer
  // changes epochs by fixed index up to 200, so a shorter evening needs those indices changed too.
  static const std::vector<std::pair<int16_t, int32_t>> Runs = {{0, 10}, {1, 5},  {2, 30}, {3, 20}, {4, 10},
                                                                {2, 20}, {5, 15}, {0, 2},  {2, 40}, {3, 20},
                                                                {5, 30}, {2, 20}, {0, 18}};
  return Runs;
}

// Unrolls the runs to one value per epoch: epochs 0 to 9 are 0, 10 to 14 are 1, 15 to 44 are 2,
// and so on. Both scorers start from this list.
std::vector<int16_t> EveningStages() {
  std::vector<int16_t> Stages;
  for (const auto& [Stage, Count] : EveningRuns()) Stages.insert(Stages.end(), static_cast<size_t>(Count), Stage);
  return Stages;
}

// The stage is used directly as the index, so it must lie between 0 and 5.
const char* StageText(int16_t Stage) {
  static const char* const Texts[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2",
                                      "Sleep stage 3", "Sleep stage 4", "Sleep stage R"};
  return Texts[Stage];
}

// The first scorer: the evening as EDF+ stage annotations, one per run.
void WriteAnnotationScorer(const std::string& Path) {
  const std::vector<int16_t> Stages = EveningStages();
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Demo").Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(static_cast<int64_t>(Stages.size()));
  // This signal takes index 0 and the annotation signal index 1, which is why Fill shows the first
  // scorer as "0:(1)".
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size();) {
    // J ends one past the run that starts at I. The first run, epochs 0 to 9, becomes an
    // annotation at 0 s lasting 300 s; the next starts at 300 s and lasts 150 s. J always moves
    // past I, so the loop ends.
    size_t J = I;
    while (J < Stages.size() && Stages[J] == Stages[I]) ++J;
    B.Annotate(static_cast<double>(I) * 30, StageText(Stages[I]), static_cast<double>(J - I) * 30);
    I = J;
  }
  B.WriteTo(Path);
}

// The second scorer: a sampled hypnogram that differs at some transitions.
void WriteSampledScorer(const std::string& Path) {
  std::vector<int16_t> Stages = EveningStages();
  // Stage 3 becomes 4, stage 2 becomes 1, and the rest become 2: epoch 45 goes from 3 to 4, epoch
  // 75 from 2 to 1, epoch 200 from REM to 2. No replacement equals the old value, so each listed
  // epoch is a real disagreement.
  for (const size_t At : {10u, 11u, 45u, 46u, 47u, 64u, 65u, 75u, 76u, 77u, 134u, 135u, 160u, 161u, 162u, 200u})
    Stages[At] = static_cast<int16_t>(Stages[At] == 3 ? 4 : Stages[At] == 2 ? 1 : 2);
  tb::EdfBuilder B;
  // Start and record duration match the first scorer's, so a given epoch index means the same 30 s
  // in both recordings.
  B.Format(tb::EdfFormat::Edf).Patient("X F 01-JAN-1970 Demo").Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(static_cast<int64_t>(Stages.size()));
  // Equal physical and digital ranges give a gain of one, so the stage values are stored and read
  // back unchanged.
  B.AddSignal(tb::EdfSignal("Hypnogram").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1).DigitalValues(Stages));
  B.WriteTo(Path);
}

class TConsensusDemoWindow final : public QWidget {
 public:
  TConsensusDemoWindow(const std::string& Folder, bool BlockedFolder) : FBlocked(BlockedFolder) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FContainer = new TQVEDFPanelXMLLayoutContainerGUI;
    FContainer->setObjectName("PanelContainer");
    FContainer->SetParent(this);
    Layout->addWidget(FContainer);
    resize(1380, 440);
    const std::string A = Folder + "/scorer-a.edf";
    const std::string B = Folder + "/scorer-b.rec";
    WriteAnnotationScorer(A);
    WriteSampledScorer(B);
    // The order of opening matters: Fill refers to the first scorer as file 0 and to the second as
    // file 1.
    if (FFiles.Add(A, false, true, false) < 0 || FFiles.Add(B, false, true, false) < 0)
      throw std::runtime_error("cannot open the scorers' recordings");
    FContainer->SetFilesList(&FFiles);
    FOutput = Folder + "/scorers_consensus.rec";
    if (FBlocked) {
      UseSettingsWithBlockedFolder(Folder, kvDirConsensusHypnogram, "Consensus");
      ResetConsensusHypnogramFolder();
    } else {
      // The demo runs without the program's settings: its folder stands for the key's.
      SetConsensusHypnogramFolder(Folder);
    }
  }
  // Users go before what they use: the dialog holds the container, and the container holds the
  // files list. Left to Qt, the container would be deleted as a child only after the member FFiles
  // was gone.
  ~TConsensusDemoWindow() override {
    FDialog.reset();
    ResetConsensusHypnogramFolder();
    // Only the blocked variant set up settings, so only it frees them.
    if (FBlocked) FreeSettings();
    delete FContainer;
    FFiles.Clear();
  }
  TConsensusDemoWindow(const TConsensusDemoWindow&) = delete;
  TConsensusDemoWindow& operator=(const TConsensusDemoWindow&) = delete;

  // The scorers' rows must exist before the export collects its sources from the calibration
  // links. The consensus row is added last and so is not one of its own sources.
  void Fill() {
    TQVEDFPanelXMLLayoutContainerGUI& C = *FContainer;
    if (C.GetTimeWindowCount() == 0) C.NewTimeWindow(true);
    C.SetWindowPeriodNoSync(0, FFiles.GetStartTime(), FFiles.GetEndTime());
    Row("0:(1)", "Scorer A");
    Row("1:(0)", "Scorer B");
    TExportTimeWindowToConsensusHypnogram Export;
    Export.SetHypnogramSources(C.GetCalibrationLinks(0));
    FDialog = std::make_unique<TFrmExportConsensusHypnogram>(this);
    // A widget with a parent is normally drawn inside it; this flag makes the dialog a window of
    // its own.
    FDialog->setWindowFlag(Qt::Window);
    FDialog->SetContainer(FContainer);
    FDialog->SetTimeWindowIndex(0);
    FDialog->SetSources(Export.Sources);
    // In the blocked variant the dialog is left to propose a name itself, while the export below
    // still writes to FOutput.
    if (!FBlocked) FDialog->SetExportFileName(FOutput);
    FDialog->RBEDFClick();
    Export.FileName = FOutput;
    Export.AsEDFplus = false;
    // Lets the demo run again in the same folder, where the earlier consensus is still present.
    Export.OverwriteAllowed = true;
    Export.PatientText = "X F 01-JAN-1970 Demo";
    Export.RecordingText = "Startdate 01-Jan-2024 Consensus hypnogram created using Quorvel";
    Export.SetStartTime(FFiles.GetStartTime());
    Export.SetEndTime(FFiles.GetEndTime());
    if (!Export.Execute()) throw std::runtime_error("the consensus failed: " + Export.Messages);
    const int32_t File = FFiles.Add(FOutput, false, true, false);
    if (File < 0) throw std::runtime_error("cannot open " + FOutput);
    // The index returned by Add goes into the definition, so with the two scorers open as 0 and 1
    // the row is "2:(0)".
    Row(std::to_string(File) + ":(0)", "Consensus");
    // Below the screen, so that the three rows stay in sight.
    FDialog->move(x() + 10, y() + height() + 40);
    FDialog->show();
  }

 private:
  void Row(const std::string& Definition, const std::string& Label) {
    TEDFSourceDataToScreenSignalLink* Source = FContainer->AddSignal(0, Definition, -1, 0);
    if (Source == nullptr) throw std::runtime_error("cannot show " + Definition);
    Source->Row()->SetShowAsHypnogram(true);
    Source->GetCalibration()->SetLabel(Label);
  }

  TEDFFilesList FFiles;
  TQVEDFPanelXMLLayoutContainerGUI* FContainer = nullptr;
  std::unique_ptr<TFrmExportConsensusHypnogram> FDialog;
  std::string FOutput;
  bool FBlocked = false;
};

}  // namespace

std::unique_ptr<QWidget> MakeConsensusDemo(const std::string& Folder, bool BlockedFolder) {
  auto Window = std::make_unique<TConsensusDemoWindow>(Folder, BlockedFolder);
  Window->show();
  // Filled after showing, because Fill places the dialog by the window's position and height. If
  // it throws, the unique_ptr frees the window.
  Window->Fill();
  return Window;
}

}  // namespace quorvel::demo
