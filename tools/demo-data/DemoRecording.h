// Turns a planned demo night into the description of an EDF+ recording: sixteen signals sampled from the plan
// (EEG, EOG, EMG, ECG, breathing, SpO2, pulse, position) and an annotation signal with the scoring.
#pragma once

#include "edf-builder/EdfBuilder.h"
#include "tools/demo-data/DemoNight.h"

#include <memory>

namespace quorvel::demodata {

// The recording of Night in 1-s data records. The signal generators keep Night alive. Most of them carry
// filter and noise state from record to record, so the recording is meant to be written once, record after
// record, as EdfBuilder::WriteTo does; the breathing, SpO2, pulse and position signals are pure functions of
// time and may also be asked for single samples.
testsupport::EdfBuilder MakeDemoRecording(const std::shared_ptr<const DemoNight>& Night);

}  // namespace quorvel::demodata
