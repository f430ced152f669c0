// The SaO2 parameters shared by the oxygen-saturation and respiratory dialogs: the valid signal range, the
// desaturation threshold and the minimum desaturation duration, their defaults from the settings, their checks,
// and the pattern of the annotations the SaO2 analysis writes.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/ErrorMessage.h"
#include "foundation/settings/QuorvelKeyValueId.h"

class QGridLayout;
class QLabel;
class QSpinBox;
class QWidget;

namespace quorvel {

// The pattern of the SaO2 analysis' annotations: desaturations and its histogram documents.
std::string SaO2AnnotationsPattern();

// The SaO2 parameter controls; the widgets belong to the parent they are made in.
struct TSaO2ParameterControls {
  QSpinBox* EdtDesatMinDuration;
  QSpinBox* EdtThreshold;
  QSpinBox* EdtValidFrom;
  QSpinBox* EdtValidTill;
  QLabel* LblDesatMinDuration;
  QLabel* LblDesaturationThreshold;
  QLabel* LblTill;
  QLabel* LblValidSignalRange;

  // Makes the controls in Parent and lays them out in Layout from row Row on.
  void Create(QWidget* Parent, QGridLayout* Layout, int Row);
  // The four edits from the settings (valid minimum 50, maximum 100, threshold 4, minimum duration 1).
  void RestoreDefaults();
  // Adds "- Invalid desaturation artifact thresholds." when from >= till and "- Invalid desaturation threshold
  // value." when till - from < threshold; false when either was added.
  bool Validate(TErrorMessage& Errors) const;
};

}  // namespace quorvel
