// The demo's window of rows over a recording.
#include "tools/display-demo/DemoRowList.h"

#include <stdexcept>

#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::demo {

// Opens a recording and acts as both owner and container for one list of rows over it. The
// constructor builds a label column and a signal page on a host widget, then a row list that
// points back to this object. AddRow fills the three in step: a calibration in the column, a row
// in the list, and for each combination text a source whose signal lives on the page. The lookups
// know window 0 and answer -1 or null for others.
TDemoRowList::TDemoRowList(const std::string& Path) : FHost(std::make_unique<QWidget>()) {
  if (FFiles.Add(Path, false, true, false) < 0) throw std::runtime_error("cannot open " + Path);
  FHost->resize(800, 600);
  FLabels = new TQVEDFSignalCalibrationPanel(FHost.get());
  FLabels->SetBounds(0, 0, 150, 600);
  FPage = new TQVEDFFilePanel(FHost.get());
  FPage->SetBounds(150, 0, 650, 600);
  FList = std::make_unique<TEDFCalibrationLinksList>(this);
  FList->SetFilesList(&FFiles);
}

TDemoRowList::~TDemoRowList() {
  // Members are destroyed after this body, so the list is dropped by hand before Clear takes away
  // the files it uses.
  FList.reset();
  FFiles.Clear();
}

int32_t TDemoRowList::WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const {
  return List == FList.get() ? 0 : -1;
}

TQVCustomSignalCalibrationPanel* TDemoRowList::RowListCalibrationPanel(int32_t Window) const {
  return Window == 0 ? FLabels : nullptr;
}

TQVCustomFilePanel* TDemoRowList::RowListFilePanel(int32_t Window) const { return Window == 0 ? FPage : nullptr; }

TEDFCalibrationToSignalsLink* TDemoRowList::AddRow(const std::string& Label, const std::string& Unit, double Minimum,
                                                   double Maximum, const std::vector<std::string>& Texts) {
  TQVEDFCalibration* Calibration = FLabels->GetCalibration(FLabels->AddCalibration());
  Calibration->SetLabel(Label);
  Calibration->SetIsPhysical(true);
  Calibration->SetUnit(Unit);
  // SetRange takes the maximum first, the reverse of this method's own parameters.
  Calibration->SetRange(Maximum, Minimum);
  TEDFCalibrationToSignalsLink* Row = FList->AddRow();
  for (const std::string& Text : Texts) {
    // GetCount() - 1 is the index of the row just added, so each text becomes a source of that
    // row.
    TEDFSourceDataToScreenSignalLink* Source = FList->AddSourceForDefinition(FList->GetCount() - 1, Text);
    if (Source == nullptr) throw std::runtime_error("not a combination: " + Text);
    std::unique_ptr<TCustomPanelSignal> Signal;
    if (Source->IsAnnotationSource())
      Signal = std::make_unique<TQVBufferedAnnotationSignal>(FPage);
    else
      Signal = std::make_unique<TCustomBufferedSampleSignal>(FPage);
    // The page takes over the signal; the source keeps the index returned by Add to find it.
    Source->PanelSignalIndex = FPage->Signals().Add(std::move(Signal));
  }
  return Row;
}

}  // namespace quorvel::demo
