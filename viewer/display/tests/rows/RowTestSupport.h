// A screen of two time windows for the row tests: per window a label column of EDF rows, a
// signal page and a row list, over one recording written by the test-side builder, with an
// undo history. It answers the row lists as the EDF container will, and adds sources as the
// container does (the row, then the source with a panel signal of its kind).
#pragma once

#include <QWidget>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/UndoRedo.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {

namespace tb = quorvel::testsupport;

// The recording: 2024-01-01 00:00:00, 120 records of 1 s. Signals: 0 "EEG" (uV, -200..200,
// 10 Hz), 1 "Hypno" (0..9, 1 Hz), 2 "EOG" (mV, -1..1, 10 Hz), 3 the annotation signal.
// Annotations: "Sleep stage W" 0..30, "Sleep stage 2" 30..60, "Arousal" at 40 (5 s) and at
// 40 (3 s), "Apnea" at 70 (10 s), "Late" at 100.
class TRecordingFolder {
 public:
  TRecordingFolder() {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1).RecordDuration(1).Records(120);
    B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(10).Values(
        [](double T) { return 100 * std::sin(T); }));
    B.AddSignal(tb::EdfSignal("Hypno").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1).Values(
        [](double T) { return T < 60 ? 0 : 2; }));
    B.AddSignal(tb::EdfSignal("EOG").Dimension("mV").Physical(-1, 1).SamplesPerRecord(10).Values(
        [](double T) { return 0.5 * std::cos(T); }));
    B.AddAnnotationSignal();
    B.Annotate(0, "Sleep stage W", 30)
        .Annotate(30, "Sleep stage 2", 30)
        .Annotate(40, "Arousal", 5)
        .Annotate(40, "Arousal", 3)
        .Annotate(70, "Apnea", 10)
        .Annotate(100, "Late", 2);
    Name = FFolder / "night.edf";
    B.WriteTo(Name);
  }
  std::string Name;

 private:
  testsupport::TTempFolder FFolder;
};

// The time T seconds into the recording.
inline IHPDateTime RecordingTime(long double T) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), T); }

class TRowScreen : public TRowListOwner {
 public:
  static constexpr int32_t PageWidth = 601, PageHeight = 322;

  explicit TRowScreen(int32_t Windows = 2) {
    Files.Add(Folder.Name, false, true, false);
    Host->resize(900, 800);
    for (int32_t W = 0; W < Windows; ++W) {
      Labels.push_back(new TQVEDFSignalCalibrationPanel(Host.get()));
      Labels.back()->SetBounds(0, 0, 150, PageHeight + 1);
      Pages.push_back(new TQVEDFFilePanel(Host.get()));
      Pages.back()->SetBounds(150, 1, PageWidth, PageHeight);
      Pages.back()->SetPage(RecordingTime(0), RecordingTime(120), false);
      Lists.push_back(std::make_unique<TEDFCalibrationLinksList>(this));
      Lists.back()->SetFilesList(&Files);
      Lists.back()->CombiSignals().SetTimeWindow(RecordingTime(0), RecordingTime(120));
    }
  }
  ~TRowScreen() override {
    Lists.clear();
    Files.Clear();
  }

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const override {
    for (size_t I = 0; I < Lists.size(); ++I)
      if (Lists[I].get() == List) return static_cast<int32_t>(I);
    return -1;
  }
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override {
    return Window >= 0 && Window < static_cast<int32_t>(Labels.size()) ? Labels[static_cast<size_t>(Window)] : nullptr;
  }
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override {
    return Window >= 0 && Window < static_cast<int32_t>(Pages.size()) ? Pages[static_cast<size_t>(Window)] : nullptr;
  }
  TCustomUndoRedoList* RowListUndoList() const override { return &History; }

  // A new row of Height pixels in Window (label-column row and row-list row).
  TEDFCalibrationToSignalsLink* AddRow(int32_t Window, int32_t Height = 80) {
    TQVEDFSignalCalibrationPanel& Column = *Labels[static_cast<size_t>(Window)];
    Column.GetCalibration(Column.AddCalibration())->SetHeight(Height);
    Column.LayoutRows();
    return Lists[static_cast<size_t>(Window)]->AddRow();
  }
  // A source for Text in row Row of Window with a panel signal of its kind; null when Text
  // is not a combination.
  TEDFSourceDataToScreenSignalLink* AddSource(int32_t Window, int32_t Row, const std::string& Text) {
    TCustomEDFCalibrationLinksList& List = *Lists[static_cast<size_t>(Window)];
    TEDFSourceDataToScreenSignalLink* Source = List.AddSourceForDefinition(Row, Text);
    if (Source == nullptr) return nullptr;
    TQVEDFFilePanel* Page = Pages[static_cast<size_t>(Window)];
    std::unique_ptr<TCustomPanelSignal> Signal;
    if (Source->IsAnnotationSource())
      Signal = std::make_unique<TQVBufferedAnnotationSignal>(Page);
    else
      Signal = std::make_unique<TCustomBufferedSampleSignal>(Page);
    Source->PanelSignalIndex = Page->Signals().Add(std::move(Signal));
    return Source;
  }

  TRecordingFolder Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  std::vector<TQVEDFSignalCalibrationPanel*> Labels;
  std::vector<TQVEDFFilePanel*> Pages;
  std::vector<std::unique_ptr<TEDFCalibrationLinksList>> Lists;
  mutable TCustomUndoRedoList History;
};

}  // namespace quorvel::test
