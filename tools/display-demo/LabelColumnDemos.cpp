// The label-column and calibration-dialog demos.
#include "tools/display-demo/LabelColumnDemos.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings/QuorvelKeyValueId.h"
#include "tools/display-demo/PageDemo.h"
#include "tools/display-demo/SignalDialogDemos.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrameSetCalibration.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"

namespace quorvel::demo {
namespace {

// The built-in value of a settings key ("Name=value" among the default lines).
std::string BuiltInValue(TQuorvelKeyValueId Id) {
  const std::string Key = QuorvelKeyText(Id);
  // Keeps the part after the slash, so "Group/Item" becomes "Item=". Without a slash, npos + 1
  // wraps to 0 and the whole key is used. The equals sign stops a name from matching a longer one
  // that begins the same way.
  const std::string Name = Key.substr(Key.find('/') + 1) + "=";
  for (const std::string& Line : QuorvelDefaultSettingsLines()) {
    // Searching backwards from position 0 can match only at the start of the line, and the first
    // such line wins.
    if (Line.rfind(Name, 0) == 0) return Line.substr(Name.size());
  }
  return {};
}

// Minimum is the bottom value and Maximum the top one, so Minimum may be the larger: 50 and -50
// draw negative values upwards.
struct TRowSpec {
  const char* Label;
  const char* Unit;
  double Minimum, Maximum;
  int32_t Height;
};

// A physical row of the column.
TQVEDFCalibration& AddRow(TQVEDFSignalCalibrationPanel& Column, const TRowSpec& Spec) {
  TQVEDFCalibration& Row = *Column.GetCalibration(Column.AddCalibration());
  Row.BeginUpdate();
  Row.SetLabel(Spec.Label);
  Row.SetIsPhysical(true);
  Row.SetUnit(Spec.Unit);
  Row.SetRange(Spec.Maximum, Spec.Minimum);
  Row.SetHeight(Spec.Height);
  Row.EndUpdate();
  return Row;
}

// Adds one row or more of each kind the column can show: plain, with highlighted range,
// logarithmic, hypnogram and annotations only. Mode chooses how the hypnogram's stages are
// labelled.
void FillColumn(TQVEDFSignalCalibrationPanel& Column, uint8_t Mode) {
  Column.SetDefaultPrecision(4);
  Column.SetHypnogramLabelMode(Mode);
  Column.BeginUpdate();
  AddRow(Column, {"EEG C3-A2", "uV", 50, -50, 90});
  AddRow(Column, {"EEG C4-A1", "uV", 50, -50, 90});
  AddRow(Column, {"EOG LOC-A2", "uV", -125, 125, 90}).SetHighlightRange(true);
  AddRow(Column, {"Snore", "dB", 0, 80, 60}).SetLogScale(true);
  TQVEDFCalibration& Hypnogram = AddRow(Column, {"Hypnogram", "", 0, 9, 150});
  Hypnogram.SetShowAsHypnogram(true);
  // Replaces the 0 to 9 that AddRow set a moment ago: 6.9 at the top, -0.9 at the bottom.
  Hypnogram.SetRange(6.9, -0.9);
  TQVEDFCalibration& Events = AddRow(Column, {"Respiratory events", "", 0, 1, 90});
  Events.SetAnnotationsOnly(true);
  Events.SetShowRange(false);
  Events.SetAnnotationOrientation(aoVertical);
  Events.SetDuration(120);
  Column.EndUpdate();
}

}  // namespace

const TQVDefaultCalibrationValuesList& DemoDefaultCalibrations() {
  // Parsed at the first call and shared by later ones. The static lives until the process ends, so
  // a dialog may keep the pointer it is given.
  static const TQVDefaultCalibrationValuesList List = [] {
    TQVDefaultCalibrationValuesList L;
    L.SetAsText(BuiltInValue(kvDefaultCalibrations));
    return L;
  }();
  return List;
}

const TQVDefaultMarkerSizeList& DemoMarkerSizes() {
  // Built once and kept like the calibration list above, for the same reason.
  static const TQVDefaultMarkerSizeList List = [] {
    TQVDefaultMarkerSizeList L;
    L.SetAsText(BuiltInValue(kvDefaultMarkerSizes));
    return L;
  }();
  return List;
}

TLabelColumnDemoWindow::TLabelColumnDemoWindow(QWidget* Parent) : QWidget(Parent) {
  setObjectName("LabelColumnDemo");
  auto* Layout = new QHBoxLayout(this);
  const char* Titles[] = {"R&K stages", "AASM stages"};
  for (int I = 0; I < 2; ++I) {
    auto* Box = new QVBoxLayout;
    Box->addWidget(new QLabel(Titles[I], this));
    auto* Column = new TQVEDFSignalCalibrationPanel(this);
    Column->setObjectName(I == 0 ? "LabelColumnRK" : "LabelColumnAASM");
    Column->setMinimumSize(170, 300);
    Column->SetColor(clWhite);
    // Both columns get the same rows; just the label mode differs, which makes the stage names
    // comparable side by side.
    FillColumn(*Column, I == 0 ? hlRK : hlAASM);
    // Shares out the new height among the rows; a change of width alone leaves them as they are.
    // The cast holds because the handler is set only on columns of this type.
    Column->OnResized = [](TQVCustomPanel* Sender, bool, bool HeightChanged) {
      if (HeightChanged) static_cast<TQVEDFSignalCalibrationPanel*>(Sender)->DistributeRowHeights(false);
    };
    Box->addWidget(Column, 1);
    Layout->addLayout(Box);
    // Kept for access; the column belongs to this window as its Qt parent.
    FColumns[static_cast<size_t>(I)] = Column;
  }
}

// The process id in the path keeps two demos running at once from writing to the same file.
// FMarkerRow is given no column, as it serves just to feed the marker dialog.
TCalibrationDialogsDemo::TCalibrationDialogsDemo()
    : FNightPath(
          (QDir::tempPath() + QString("/quorvel-calibration-demo-%1.edf").arg(QCoreApplication::applicationPid()))
              .toStdString()),
      FEditPhysiCalib(std::make_unique<TFrmEditPhysiCalib>()),
      FSetCalibrations(std::make_unique<TFrmSetCalibrations>()),
      FMarkerRow(std::make_unique<TQVEDFCalibration>(nullptr)),
      FMouseMarker(std::make_unique<TFrmMouseMarkerDimensions>()) {
  // The EEG default draws EEG negative up: its top is -50.
  TFrmEditPhysiCalib& One = *FEditPhysiCalib;
  One.SetShowDimension(true);
  One.SetDefaults(&DemoDefaultCalibrations());
  One.SetTopValue(-50);
  One.SetBottomValue(50);
  One.SetDimension("uV");

  // The several-row dialog over a minute of the demo night, its two first EEG rows copied.
  WriteDemoNight(FNightPath, 60);
  // The recording must be written by now: the constructor of TDemoRowList opens it and throws if
  // it cannot.
  FRows = std::make_unique<TDemoRowList>(FNightPath);
  AddDemoNightRows(*FRows);
  TFrmSetCalibrations& Several = *FSetCalibrations;
  Several.SetDefaultCalibrations(&DemoDefaultCalibrations());
  Several.SetCalibrationLinks(&FRows->Rows());
  // The copy button works on the selected rows, so both are selected before it is pressed.
  Several.Tree->SelectRow(FRows->Rows().GetItem(0));
  Several.Tree->SelectRow(FRows->Rows().GetItem(1));
  Several.BtnCopyClick();

  TQVEDFCalibration& Row = *FMarkerRow;
  Row.SetLabel("EEG C3-A2");
  Row.SetIsPhysical(true);
  Row.SetUnit("uV");
  Row.SetPrecision(4);
  // Top 50, bottom -50: positive values point up here, the reverse of the first dialog.
  Row.SetRange(50, -50);
  FMouseMarker->SetMarkerSizes(&DemoMarkerSizes());
  // Comes last because it takes the values from the row, which must be complete.
  FillMouseMarkerDimensions(*FMouseMarker, Row);
}

TCalibrationDialogsDemo::~TCalibrationDialogsDemo() {
  // The dialog goes before the rows it lists, the rows before their recording.
  FSetCalibrations.reset();
  FRows.reset();
  std::error_code Error;
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do; a file that is already gone is no error.
  std::filesystem::remove(FNightPath, Error);
}

}  // namespace quorvel::demo
