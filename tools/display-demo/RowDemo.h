// The display demo's signal rows: two time windows over a generated ten-minute EDF+
// recording, built from the screen's row model. The first window shows sampled rows
// (linear, inverted, logarithmic, a hypnogram signal and a hypnogram made from sleep-stage
// annotations), the second annotation rows in the three orientations (one band with lanes,
// one bar per source, vertical bars of the durations). Until the screen's loader exists the
// window reads its page with the plain array protocol and pushes the samples itself.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel::demo {

// Writes the row demo's recording to Path: ten minutes of EEG, delta power, a hypnogram
// signal and annotations (sleep stages, arousals, apneas, desaturations, limb movements).
void WriteRowDemoRecording(const std::string& Path);

class TRowDemoWindow final : public QWidget, public TRowListOwner {
  Q_OBJECT

 public:
  // Opens the recording at Path.
  explicit TRowDemoWindow(const std::string& Path, QWidget* Parent = nullptr);
  ~TRowDemoWindow() override;

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const override;
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override;
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override;
  TCustomUndoRedoList* RowListUndoList() const override { return nullptr; }

  TCustomEDFCalibrationLinksList& Rows(int32_t Window) const { return *FLists[static_cast<size_t>(Window)]; }
  TQVEDFFilePanel& Page(int32_t Window) const { return *FPages[static_cast<size_t>(Window)]; }
  TQVEDFSignalCalibrationPanel& Labels(int32_t Window) const { return *FLabels[static_cast<size_t>(Window)]; }
  // Pages read so far (a developer aid for the tests).
  int32_t Reads() const { return FReads; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // A row of Height pixels labelled Label with sources for the combination texts (an
  // annotation source's text is "definition|pattern").
  TEDFCalibrationToSignalsLink* AddRow(int32_t Window, const std::string& Label, int32_t Height,
                                       const std::vector<std::string>& Texts, const std::vector<TColor>& Colours);
  void Place();
  void DrawPage(int32_t Window, const IHPDateTime& Start, const IHPDateTime& End, bool Reload, bool& Handled);

  TEDFFilesList FFiles;
  std::vector<TQVEDFSignalCalibrationPanel*> FLabels;
  std::vector<TQVEDFFilePanel*> FPages;
  std::vector<std::unique_ptr<TEDFCalibrationLinksList>> FLists;
  int32_t FReads = 0;
};

}  // namespace quorvel::demo
