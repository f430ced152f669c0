// The display demo's EDF screen over the demo night.
#include "tools/display-demo/ScreenDemo.h"

#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "recording/files/EDFFilesList.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"

namespace quorvel::demo {

namespace {

// The window of the demo with the files list it shows.
class TScreenDemoWindow final : public QWidget {
 public:
  explicit TScreenDemoWindow(const std::string& Path) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FContainer = new TQVEDFPanelContainer;
    FContainer->setObjectName("PanelContainer");
    FContainer->SetParent(this);
    Layout->addWidget(FContainer);
    resize(1880, 1040);
    FFiles.Add(Path, false, true, false);
    FContainer->SetFilesList(&FFiles);
  }
  ~TScreenDemoWindow() override {
    delete FContainer;
    FFiles.Clear();
  }
  TScreenDemoWindow(const TScreenDemoWindow&) = delete;
  TScreenDemoWindow& operator=(const TScreenDemoWindow&) = delete;

  // The signal index of Label in the recording; -1 when none.
  int32_t SignalOf(const std::string& Label) const {
    const TCustomBaseEDFFile* File = FFiles.Files(0);
    for (int32_t I = 0; I < File->SignalCount(); ++I)
      if (File->SignalInfo(I).Label() == Label) return I;
    return -1;
  }

  // A row of Label (a new row, labelled by its signal); the row's calibration for further
  // settings.
  TQVEDFCalibration* AddRow(int32_t W, const std::string& Label, const std::string& Filter = std::string()) {
    const int32_t S = SignalOf(Label);
    if (S < 0) return nullptr;
    TEDFSourceDataToScreenSignalLink* Source = FContainer->AddSignal(W, "0:(+" + std::to_string(S) + ")", -1, 0);
    if (Source == nullptr) return nullptr;
    if (!Filter.empty()) Source->GetCombiSignal()->SetFilterText(Filter);
    return Source->GetCalibration();
  }

  void Fill() {
    TQVEDFPanelContainer& C = *FContainer;
    while (C.GetTimeWindowCount() < 3) C.NewTimeWindow(true);
    const IHPDateTime Start = FFiles.GetStartTime();
    C.SetWindowPeriodNoSync(0, CopyHPDateTimePlusSeconds(Start, 3 * 3600),
                            CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 30));
    C.SetWindowPeriodNoSync(1, CopyHPDateTimePlusSeconds(Start, 3 * 3600 - 120),
                            CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 180));
    C.SetWindowPeriodNoSync(2, Start, FFiles.GetEndTime());
    C.SetTimeWindowHeightPercent(0, 45);
    C.SetTimeWindowHeightPercent(2, 20);
    for (const char* Label : {"EEG C3-A2", "EEG O2-A1", "EOG E1", "EOG E2", "EMG Chin"}) AddRow(0, Label);
    if (TQVEDFCalibration* Ecg = AddRow(0, "ECG II")) Ecg->SetShowValues(true);
    const int32_t Annotations = SignalOf("EDF Annotations");
    if (Annotations >= 0) {
      const std::string Text = "0:(+" + std::to_string(Annotations) + ")";
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(0, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Arousal");
        A->GetCalibration()->SetLabel("Arousals");
      }
      for (const char* Label : {"Resp nasal flow", "Resp thorax", "Resp abdomen"}) AddRow(1, Label);
      if (TQVEDFCalibration* SpO2 = AddRow(1, "SpO2")) SpO2->SetShowValues(true);
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(1, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Obstructive apnea");
        A->GetCalibration()->SetLabel("Respiratory events");
        A->GetCalibration()->SetAnnotationOrientation(1);
      }
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(2, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Sleep stage");
        A->Row()->SetShowAsHypnogram(true);
        A->GetCalibration()->SetLabel("Hypnogram");
      }
    }
    AddRow(2, "Position");
    C.SetActiveTimeWindow(0);
    for (int32_t W = 0; W < 3; ++W) {
      C.GetFilePanel(W)->SetReloadRequired(true);
      C.GetFilePanel(W)->Repaint();
    }
  }

 private:
  TEDFFilesList FFiles;
  TQVEDFPanelContainer* FContainer = nullptr;
};

}  // namespace

void WriteScreenDemoRecording(const std::string& Path) {
  if (std::filesystem::exists(Path)) return;
  demodata::MakeDemoRecording(std::make_shared<demodata::DemoNight>()).WriteTo(Path);
}

std::unique_ptr<QWidget> MakeScreenDemo(const std::string& Path) {
  auto Window = std::make_unique<TScreenDemoWindow>(Path);
  Window->show();
  Window->Fill();
  return Window;
}

}  // namespace quorvel::demo
