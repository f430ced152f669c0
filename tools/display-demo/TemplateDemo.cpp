// The display demo's layout templates and undo drop-down.
#include "tools/display-demo/TemplateDemo.h"

#include <QDir>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "recording/files/EDFFilesList.h"
#include "tools/demo-data/DemoRecording.h"
#include "tools/display-demo/ScreenDemo.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/layout/FrmPopupUndoRedo.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel::demo {

namespace {

// A window holding a layout screen over one recording.
class TLayoutDemoWindow final : public QWidget {
 public:
  explicit TLayoutDemoWindow(const std::string& Path) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    C = new TQVEDFPanelXMLLayoutContainer;
    C->setObjectName("PanelContainer");
    C->SetParent(this);
    Layout->addWidget(C);
    resize(1880, 1040);
    FFiles.Add(Path, false, true, false);
    C->SetFilesList(&FFiles);
  }
  ~TLayoutDemoWindow() override {
    // The screen must go while the file list it was given still exists; as a mere Qt child it
    // would outlive FFiles, because the QWidget destructor runs after the members are gone.
    delete C;
    FFiles.Clear();
  }
  TLayoutDemoWindow(const TLayoutDemoWindow&) = delete;
  TLayoutDemoWindow& operator=(const TLayoutDemoWindow&) = delete;

  // The definition of the signal Label of the recording; empty when it has none.
  std::string Definition(const std::string& Label) const {
    const TCustomBaseEDFFile* File = FFiles.Files(0);
    // The first signal with the label wins; at index 3 it gives "0:(+3)".
    for (int32_t I = 0; I < File->SignalCount(); ++I)
      if (File->SignalInfo(I).Label() == Label) return "0:(+" + std::to_string(I) + ")";
    return "";
  }
  // A new row of Label in window W, with Filter and the row label Name when given.
  TEDFSourceDataToScreenSignalLink* AddRow(int32_t W, const std::string& Label, const std::string& Filter = "",
                                           const std::string& Name = "") {
    const std::string Text = Definition(Label);
    // An unknown label has an empty definition, so no row is added and the caller gets null.
    TEDFSourceDataToScreenSignalLink* Source = Text.empty() ? nullptr : C->AddSignal(W, Text, -1, 0);
    if (Source == nullptr) return nullptr;
    if (!Filter.empty()) Source->GetCombiSignal()->SetFilterText(Filter);
    // Rows over the annotation signal pass a Name, since they would otherwise all be labelled "EDF
    // Annotations".
    Source->GetCalibration()->SetLabel(Name.empty() ? Label : Name);
    return Source;
  }
  void Repaint() {
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) {
      C->GetFilePanel(W)->SetReloadRequired(true);
      C->GetFilePanel(W)->Repaint();
    }
  }

  // Public because the layout and undo functions drive the screen directly; this window still owns
  // it and deletes it.
  TQVEDFPanelXMLLayoutContainer* C = nullptr;

 private:
  TEDFFilesList FFiles;
};

// The screen that becomes the template: 30 s of EEG, EOG, EMG and ECG with the arousals,
// 5 minutes of breathing and SpO2 with the apneas, and the hypnogram of the night.
void LayOut(TLayoutDemoWindow& Window) {
  TQVEDFPanelXMLLayoutContainer& C = *Window.C;
  while (C.GetTimeWindowCount() < 3) C.NewTimeWindow(true);
  C.SetTimeWindowHeightPercent(0, 45);
  C.SetTimeWindowHeightPercent(2, 20);
  // A template keeps the durations; every window starts at the start of the files.
  const IHPDateTime Start = C.FilesList()->GetStartTime();
  // Windows 0 and 1 both start at second 10800 and last 30 s and 300 s; window 2 spans the whole
  // recording.
  C.SetWindowPeriodNoSync(0, CopyHPDateTimePlusSeconds(Start, 3 * 3600),
                          CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 30));
  C.SetWindowPeriodNoSync(1, CopyHPDateTimePlusSeconds(Start, 3 * 3600),
                          CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 300));
  C.SetWindowPeriodNoSync(2, Start, C.FilesList()->GetEndTime());
  for (const char* Label : {"EEG C3-A2", "EEG O2-A1", "EOG E1", "EOG E2", "EMG Chin"}) Window.AddRow(0, Label);
  // AddRow gives null for a signal the recording lacks, so rows with further settings are tested
  // first.
  if (TEDFSourceDataToScreenSignalLink* Ecg = Window.AddRow(0, "ECG II")) Ecg->GetCalibration()->SetShowValues(true);
  Window.AddRow(0, "EDF Annotations", "Arousal", "Arousals");
  for (const char* Label : {"Resp nasal flow", "Resp thorax", "Resp abdomen", "SpO2"}) Window.AddRow(1, Label);
  if (TEDFSourceDataToScreenSignalLink* A = Window.AddRow(1, "EDF Annotations", "Obstructive apnea", "Apneas"))
    A->GetCalibration()->SetAnnotationOrientation(1);
  if (TEDFSourceDataToScreenSignalLink* H = Window.AddRow(2, "EDF Annotations", "Sleep stage", "Hypnogram"))
    H->Row()->SetShowAsHypnogram(true);
}

void WriteNight(const std::string& Path, double Seconds, uint64_t Seed) {
  // An existing file is kept even if it was written with another length or seed.
  if (std::filesystem::exists(Path)) return;
  demodata::MakeDemoRecording(std::make_shared<demodata::DemoNight>(Seconds, Seed)).WriteTo(Path);
}

// The undo demo's window keeps its drop-down.
class TUndoDemoWindow final : public QWidget {
 public:
  explicit TUndoDemoWindow(const std::string& Path) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    // Adding the screen to the layout makes it a child of this window, so Qt deletes it and no
    // destructor is needed here.
    Screen = new TLayoutDemoWindow(Path);
    Layout->addWidget(Screen);
    resize(1880, 1040);
  }
  TLayoutDemoWindow* Screen = nullptr;
  // Freed with the members, before the QWidget destructor deletes the children, so the drop-down
  // is not deleted twice if it is a child of this window.
  std::unique_ptr<TFrmPopupUndoRedo> DropDown;
};

}  // namespace

// Lays out a screen over First, saves it as a template and applies that to a new screen over
// Second. Failures to save or apply are printed to stderr and the function goes on, so the caller
// gets a window in either case.
std::unique_ptr<QWidget> MakeTemplateDemo(const std::string& First, const std::string& Second) {
  WriteScreenDemoRecording(First);
  // The second night lasts 10800 s and has its own seed, so the template meets a recording other
  // than the one it was made on.
  WriteNight(Second, 3 * 3600, 7);
  const std::string Template = (QDir::tempPath() + "/quorvel-template-demo.xml").toStdString();
  {
    // The scope closes the source window and its recording before the target opens; only the
    // template file carries the layout across.
    TLayoutDemoWindow Source(First);
    Source.show();
    LayOut(Source);
    TErrorMessage Errors;
    if (!Source.C->SaveLayout(Template, Errors)) std::fprintf(stderr, "%s\n", Errors.GetText().c_str());
  }
  auto Target = std::make_unique<TLayoutDemoWindow>(Second);
  Target->show();
  bool Cancelled = false;
  TErrorMessage Errors;
  if (!Target->C->ApplyTemplate(Template, Cancelled, Errors)) std::fprintf(stderr, "%s\n", Errors.GetText().c_str());
  // Has the pages read and drawn with the rows the template brought.
  Target->Repaint();
  return Target;
}

std::unique_ptr<QWidget> MakeUndoDropDownDemo(const std::string& Path) {
  WriteScreenDemoRecording(Path);
  auto Window = std::make_unique<TUndoDemoWindow>(Path);
  Window->show();
  TLayoutDemoWindow& Screen = *Window->Screen;
  TQVEDFPanelXMLLayoutContainer& C = *Screen.C;
  // Drops whatever was recorded while the screen was set up, so that the drop-down lists only the
  // steps below.
  C.UndoRedoList().Clear();
  // Five steps, two of them undone.
  Screen.AddRow(0, "EEG C3-A2");
  Screen.AddRow(0, "EOG E1");
  C.NewTimeWindow(true);
  // Window 1 is the one the step before has just added, so these two steps cannot change places.
  Screen.AddRow(1, "SpO2");
  C.ScaleToFit(0, 0);
  // The two calls take back the latest steps first: the scaling, then the SpO2 row. The first
  // three steps remain done.
  C.Undo();
  C.Undo();
  Screen.Repaint();
  Window->DropDown = std::make_unique<TFrmPopupUndoRedo>(Window.get());
  TFrmPopupUndoRedo& DropDown = *Window->DropDown;
  // The history is read after the undos, so the lines hold both the steps still done and those
  // that can be redone.
  DropDown.Lines().AddHistory(C.UndoRedoList());
  DropDown.FormShow();
  DropDown.move(Window->mapToGlobal(QPoint(40, 30)));
  DropDown.show();
  const int32_t Line = DropDown.Lines().CurrentLine() + 2;
  DropDown.SelectLine(Line < DropDown.Lines().Count() ? Line : DropDown.Lines().CurrentLine() - 1);
  return Window;
}

}  // namespace quorvel::demo
