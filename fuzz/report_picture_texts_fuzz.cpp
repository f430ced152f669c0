// Fuzz target for the texts that choose a report picture's contents: a template's picture description and a
// recording's "Scale:" header field. The description reader may only end in a plan that closes with the time
// axis or in "Function not implemented (yet)"; a scale that is taken must be usable for drawing (finite limits
// in order, a positive start when logarithmic). Anything else is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "foundation/Exceptions.h"
#include "viewer/reports/picturetexts/PictureTexts.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 12;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "report_picture_texts_fuzz: %s\n", What);
  std::abort();
}

void CheckTagStr(const std::string& Text) {
  try {
    const TPicturePlan Plan = ParsePictureTagStr(Text);
    if (Plan.Strips.empty() || Plan.Strips.back().Kind != TPictureStripKind::TimeAxis)
      Fail("a plan does not end with the time axis");
    for (const TPictureStripPlan& Strip : Plan.Strips)
      if (Strip.Kind != TPictureStripKind::Events && !Strip.Rows.empty()) Fail("rows outside an events strip");
  } catch (const EProgram& E) {
    if (std::strcmp(E.what(), "Function not implemented (yet)") != 0) Fail("another message");
  }
}

void CheckScale(const std::string& Text, double Minimum, double Maximum, const char* Dimension) {
  TSignalScale Scale;
  if (!ParseSignalScaleText(Text, Minimum, Maximum, Dimension, Scale)) return;
  if (!std::isfinite(Scale.Minimum) || !std::isfinite(Scale.Maximum) || !(Scale.Minimum < Scale.Maximum))
    Fail("an unusable range was taken");
  if (!std::isfinite(Scale.Maximum - Scale.Minimum)) Fail("an infinite span was taken");
  if (Scale.Log && !(Scale.Minimum > 0.0)) Fail("a logarithmic scale from zero or below was taken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    CheckTagStr(Text);
    CheckScale(Text, 0.0, 100.0, "%");
    CheckScale(Text, 100.0, -100.0, "");
    CheckScale("Scale:" + Text, -1.0, 1.0, "uV");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "report_picture_texts_fuzz: escaping exception: %s\n", E.what());
    std::abort();
  }
  return 0;
}
