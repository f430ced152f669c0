// Fuzz target for the display's settings texts: the input is read as the text form of the
// default calibrations and of the default mouse-marker sizes (each written back and read
// again until it settles: the second writing must equal the third), searched by a signal
// label taken from the input, scanned for a DC-attenuator note and split into tagged hint
// lines. A calibration text with a short item raises EConvertError and is expected; anything
// else (a crash, a sanitizer report, a text that does not settle, a note that parses but is
// not recognised) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"
#include "viewer/display/helpers/HintTags.h"
#include "viewer/display/helpers/QVLib.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 4096;

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

template <class TList>
std::string Settled(const std::string& Text) {
  TList List;
  List.SetAsText(Text);
  return List.GetAsText();
}

template <class TList>
void CheckSettles(const std::string& Written) {
  const std::string Second = Settled<TList>(Written);
  const std::string Third = Settled<TList>(Second);
  if (Second != Third) Finding("text form does not settle", Second + " | " + Third);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Patterns that do not compile are logged; the fuzzer needs no log file.
  ApplicationLog().SetCategories(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const std::string Label = Text.substr(0, Text.find('\n'));

  TQVDefaultCalibrationValuesList Calibrations;
  try {
    Calibrations.SetAsText(Text);
  } catch (const EConvertError&) {
    // An item with fewer than four fields; the items before it were read.
  }
  const std::string Written = Calibrations.GetAsText();
  CheckSettles<TQVDefaultCalibrationValuesList>(Written);
  const int32_t Default = Calibrations.FindDefault(Label, "uV");
  if (Default < -1 || Default >= Calibrations.Count()) Finding("default out of range", Label);

  TQVDefaultMarkerSizeList Markers;
  Markers.SetAsText(Text);
  CheckSettles<TQVDefaultMarkerSizeList>(Markers.GetAsText());
  const int32_t Marker = Markers.FindMarkerSize(Label, "uV");
  if (Marker < -1 || Marker >= Markers.Count()) Finding("marker size out of range", Label);

  double First = 0, Second = 0;
  if (ParseDCattPrefiltering(Text, First, Second) && !IsDCattPrefiltering(Text)) Finding("note parsed", Text);

  for (const THintLine& Line : SplitHintLines(Text, clBlack, clInfoBk)) {
    if (HasHintColorTags(Line.Text)) Finding("tag left in a hint line", Line.Text);
  }
  return 0;
}
