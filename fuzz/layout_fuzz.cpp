// Fuzz target for layout files: any bytes are loaded as a layout document and read into
// the layout's plain values, which are written and read again. Reading must never raise
// past its error collection; a layout read once (its defaults filled in) must come back
// unchanged from its own text, and that text must load. Anything else (a crash, a
// sanitizer report, an escaping exception, a changed read-back) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/ErrorMessage.h"
#include "viewer/display/helpers/layout/LayoutModel.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "layout_fuzz: %s\n", What);
  std::abort();
}

// The values of Screen written as a snapshot and read back.
TLayoutScreen RoundTrip(const TLayoutScreen& Screen) {
  TQVXMLLayout Document;
  WriteLayoutScreen(Document, Screen, true);
  TQVXMLLayout Again;
  if (!Again.LoadFromXML(Document.GetXML())) Fail("a written layout does not load");
  TLayoutScreen Read;
  TErrorMessage Errors;
  if (!ReadLayoutScreen(Again, Read, Errors)) Fail("a written layout does not read");
  return Read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TQVXMLLayout Document;
  if (!Document.LoadFromXML(Bytes) || !Document.IsLayoutDocument()) return 0;
  TLayoutScreen Screen;
  TErrorMessage Errors;
  if (!ReadLayoutScreen(Document, Screen, Errors)) {
    if (!Errors.HasErrors) Fail("a failed read without a message");
    return 0;
  }
  (void)ReadLayoutFileNames(Document);
  for (const TLayoutTimeWindow& Window : Screen.Windows)
    for (const TLayoutRow& Row : Window.Rows) (void)SplitLayoutSources(Row.Combination, Row.Filter);
  const TLayoutScreen Once = RoundTrip(Screen);
  if (!SameLayoutScreen(RoundTrip(Once), Once)) Fail("a layout's own text reads back differently");
  return 0;
}
