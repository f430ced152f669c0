// The filter dialog and the signal picker over the demo night.
#include "tools/display-demo/SignalDialogDemos.h"

#include <QComboBox>
#include <QLineEdit>

#include "recording/signals/EDFCombiSignal.h"
#include "tools/display-demo/LabelColumnDemos.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"

namespace quorvel::demo {

void AddDemoNightRows(TDemoRowList& Rows) {
  // The EEG rows give 50 as minimum and -50 as maximum, the reverse of the other rows, following
  // the EEG custom of drawing negative upwards. The order of the entries matters: the dialogs demo
  // picks its row by index.
  const struct {
    const char* Label;
    const char* Unit;
    double Minimum, Maximum;
    const char* Text;
    const char* Filters;
  } Specs[] = {
      {"EEG C3-A2", "uV", 50, -50, NightEegC3, "HP(1/0.3) LP(1/35)"},
      {"EEG C4-A1", "uV", 50, -50, NightEegC4, "HP(1/0.3) LP(1/35)"},
      {"EEG O2-A1", "uV", 50, -50, NightEegO2, "HP(1/0.3) LP(1/35)"},
      {"EOG E1", "uV", -125, 125, NightEogE1, "HP(1/0.3)"},
      {"EOG E2", "uV", -125, 125, NightEogE2, "HP(1/0.3)"},
      {"EMG Chin", "uV", -100, 100, NightEmgChin, "HP(1/10)"},
      {"ECG II", "mV", -2, 2, NightEcg, ""},
      {"Resp nasal flow", "a.u.", -100, 100, NightFlow, "LP(1/5)"},
      {"SpO2", "%", 75, 100, NightSpO2, ""},
  };
  for (const auto& Spec : Specs) {
    TEDFCalibrationToSignalsLink* Row = Rows.AddRow(Spec.Label, Spec.Unit, Spec.Minimum, Spec.Maximum, {Spec.Text});
    // One text was passed, so source 0 is the row's only source. An empty filter is set as well.
    Row->GetSource(0)->GetCombiSignal()->SetFilterText(Spec.Filters);
  }
  Rows.AddRow("Scoring", "", -100, 100, {NightScoring});
}

TSignalDialogsDemo::TSignalDialogsDemo(const std::string& Path)
    : FRows(std::make_unique<TDemoRowList>(Path)),
      FSetSignalFilters(std::make_unique<TFrmSetSignalFilters>()),
      FSelectSimple(std::make_unique<TFrmSelectScreenSignalsSimple>()) {
  // The rows must exist before the dialogs get the list, as the selections below are made among
  // them.
  AddDemoNightRows(*FRows);
  TFrmSetSignalFilters& Filters = *FSetSignalFilters;
  Filters.SetDefaultCalibrations(&DemoDefaultCalibrations());
  Filters.SetCalibrationLinks(&FRows->Rows());
  // Item 1 is "EEG C4-A1", the second entry of the table, which already has a high-pass and a
  // low-pass.
  Filters.Tree->SelectRow(FRows->Rows().GetItem(1));
  Filters.Editor->AddFilter("NOTCH");
  Filters.Editor->EdtSetting[1]->setText("50");

  TFrmSelectScreenSignalsSimple& Simple = *FSelectSimple;
  // With 256 Hz set, a row such as the nasal flow at 32 Hz does not qualify for the picker.
  Simple.SetSampleFrequency(256);
  Simple.SetCalibrationLinks(&FRows->Rows());
  Simple.SetDefaultCalibrations(&DemoDefaultCalibrations());
  // findText gives -1 when "EEG" is not in the box, which would leave it without a choice. The
  // rows are then selected by the explicit call below.
  Simple.Frame->CBSelectBySignalType->setCurrentIndex(Simple.Frame->CBSelectBySignalType->findText("EEG"));
  Simple.Frame->SelectBySignalType();
}

TSignalDialogsDemo::~TSignalDialogsDemo() {
  // The dialogs go before the rows they list.
  FSelectSimple.reset();
  FSetSignalFilters.reset();
}

}  // namespace quorvel::demo
