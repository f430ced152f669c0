// The SaO2 parameter controls and their settings.
#include "viewer/analyses/dialogs/respiration/SaO2Parameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace quorvel {

namespace {

// Makes the SaO2 spin boxes and labels, loads their defaults from the settings, checks the values
// against each other and builds the pattern for the annotations. Create has to run first, since
// RestoreDefaults and Validate use the pointers it sets. The spin box ranges limit each value
// alone; Validate adds the rules between them.
QSpinBox* SpinEdit(QWidget* Parent, const char* Name, int Minimum, int Maximum) {
  auto* Edit = new QSpinBox(Parent);
  Edit->setObjectName(Name);
  Edit->setRange(Minimum, Maximum);
  return Edit;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Text) {
  auto* L = new QLabel(Text, Parent);
  L->setObjectName(Name);
  return L;
}

}  // namespace

std::string SaO2AnnotationsPattern() {
  // The first alternative is anchored at both ends and takes the desaturation code as the whole
  // text. The second matches an XML document with the histogram's name inside; its (?is) sits
  // within the group, so ignoring case and letting the dot cross line breaks apply to that
  // alternative only.
  return "^" + TextOfCode(SaO2DesaturationCode) + "$|" +
         "((?is)^<\\?xml.*\\<AnalysisResult\\>.*\\<Name\\>Oxygen\\ Saturation\\ " + "histogram\\<\\/Name\\>)";
}

void TSaO2ParameterControls::Create(QWidget* Parent, QGridLayout* Layout, int Row) {
  LblValidSignalRange = Label(Parent, "LblValidSignalRange", "Valid signal range (%):");
  // A QSpinBox clamps what setValue gives it, so 250 would become 200 here.
  EdtValidFrom = SpinEdit(Parent, "EdtValidFrom", 0, 200);
  LblTill = Label(Parent, "LblTill", "till");
  EdtValidTill = SpinEdit(Parent, "EdtValidTill", 0, 200);
  LblDesaturationThreshold = Label(Parent, "LblDesaturationThreshold", "Desaturation threshold (%):");
  EdtThreshold = SpinEdit(Parent, "EdtThreshold", 1, 100);
  LblDesatMinDuration = Label(Parent, "LblDesatMinDuration", "Minimum desaturation duration (s):");
  EdtDesatMinDuration = SpinEdit(Parent, "EdtDesatMinDuration", 0, 600);
  Layout->addWidget(LblValidSignalRange, Row, 0);
  Layout->addWidget(EdtValidFrom, Row, 1);
  Layout->addWidget(LblTill, Row, 2);
  Layout->addWidget(EdtValidTill, Row, 3);
  Layout->addWidget(LblDesaturationThreshold, Row + 1, 0);
  Layout->addWidget(EdtThreshold, Row + 1, 1);
  Layout->addWidget(LblDesatMinDuration, Row + 2, 0);
  Layout->addWidget(EdtDesatMinDuration, Row + 2, 1);
}

void TSaO2ParameterControls::RestoreDefaults() {
  // A value outside what the option page allows is its default (logged).
  const auto Setting = [](TQuorvelKeyValueId Id) { return static_cast<int>(ReadRangedSetting(GetSettings(), Id)); };
  EdtValidFrom->setValue(Setting(kvAutomaticSaO2AnalysisValidMin));
  EdtValidTill->setValue(Setting(kvAutomaticSaO2AnalysisValidMax));
  EdtThreshold->setValue(Setting(kvAutomaticSaO2AnalysisThreshold));
  EdtDesatMinDuration->setValue(Setting(kvAutomaticSaO2AnalysisDurationMin));
}

bool TSaO2ParameterControls::Validate(TErrorMessage& Errors) const {
  bool Ok = true;
  // Equal bounds are refused too, as they leave no range.
  if (EdtValidFrom->value() >= EdtValidTill->value()) {
    Errors.Add("- Invalid desaturation artifact thresholds.");
    Ok = false;
  }
  // The range must be at least as wide as the threshold. With a threshold of 4, 96 till 100 passes
  // and 97 till 100 fails. As the threshold is at least 1, a range refused above fails here as
  // well and adds both messages.
  if (EdtValidTill->value() - EdtValidFrom->value() < EdtThreshold->value()) {
    Errors.Add("- Invalid desaturation threshold value.");
    Ok = false;
  }
  return Ok;
}

}  // namespace quorvel
