// Fuzz target for applying a layout as a template: any bytes are loaded as a layout
// document and rewritten for a fixed pairing of three template files with two open files.
// The rewriting must never raise or read outside its maps; what it leaves must load again,
// list only the open files, every window left must hold a row and no start, and every
// definition left must read and use only the open files' signals that the maps lead to. Anything else (a crash,
// a sanitizer report, an escaping exception, a broken invariant) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/TextHelpers.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/helpers/layout/LayoutTemplate.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "layout_template_fuzz: %s\n", What);
  std::abort();
}

// Template file 0 is open file 1 (its signals 0, 1, 2 are there), file 1 is not open, file 2
// is open file 0 (its signal 0 is signal 3 there, signal 2 is signal 0).
const TDynIntegerArray kFileMap = {1, -1, 0};
const TDynIntegerArrayArray kSignalMap = {{0, 1, 2, -1}, {5, 6}, {3, -1, 0}};
const std::set<std::pair<size_t, size_t>> kReachable = {{1, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 0}};

void CheckDefinition(const std::string& Text) {
  if (Text.empty()) Fail("an empty definition was kept");
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationWeights(Text, nullptr, Weights)) Fail("a kept definition does not read");
  bool Any = false;
  for (size_t F = 0; F < Weights.size(); ++F)
    for (size_t S = 0; S < Weights[F].size(); ++S) {
      if (Weights[F][S] == 0) continue;
      Any = true;
      if (kReachable.count({F, S}) == 0) Fail("a kept definition uses a signal the maps do not lead to");
    }
  if (!Any) Fail("a kept definition has no weight");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TQVXMLLayout Document;
  if (!Document.LoadFromXML(Bytes) || !Document.IsLayoutDocument()) return 0;
  const std::vector<TLayoutFile> Open = {{"/data/a.edf", {"EEG", "EOG"}}, {"/data/b.edf", {"Flow"}}};
  RemapTemplateDocument(Document, kFileMap, kSignalMap, Open, {"P1"}, "P1");

  // The files a restore reads are the open ones.
  for (const std::string& Name : ReadLayoutFileNames(Document))
    if (Name != Open[0].FileName && Name != Open[1].FileName) Fail("a file of the template is left in the list");

  TXMLNode List = FindLayoutElement(Document, Document.Document(), "TimeWindowList");
  for (TXMLNode Window : LayoutEntries(Document, List)) {
    if (FindLayoutChild(Document, Window, "StartDateTime") != nullptr) Fail("a kept window keeps its start");
    const TXMLNodeList Rows = LayoutEntries(Document, FindLayoutElement(Document, Window, "SignalList"));
    if (Rows.empty()) Fail("a window without rows was kept");
    for (TXMLNode Row : Rows) {
      const std::string Combination = Trim(ReadLayoutText(Document, FindLayoutChild(Document, Row, "Combination")));
      if (!Combination.empty())
        for (const TLayoutSourceText& Part : SplitLayoutSources(Combination, "")) CheckDefinition(Part.Definition);
      TXMLNode Linked = FindLayoutElement(Document, Row, "LinkedAnnotations");
      for (TXMLNode Source : LayoutEntries(Document, FindLayoutElement(Document, Linked, "SignalList")))
        CheckDefinition(Trim(ReadLayoutText(Document, FindLayoutElement(Document, Source, "Combination"))));
    }
  }
  if (LayoutHasTimeWindows(Document) != !LayoutEntries(Document, List).empty()) Fail("the window test disagrees");

  TQVXMLLayout Again;
  if (!Again.LoadFromXML(Document.GetXML())) Fail("a rewritten layout does not load");
  TLayoutScreen Screen;
  TErrorMessage Errors;
  if (!ReadLayoutScreen(Again, Screen, Errors) && !Errors.HasErrors) Fail("a failed read without a message");
  return 0;
}
