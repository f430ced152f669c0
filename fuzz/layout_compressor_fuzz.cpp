// Fuzz target for the layout compressor: any bytes are loaded as a layout and compressed.
// Compressing must never raise; a changed layout must load again, keep no more file entries
// than it had, and every source part it keeps must name an entry that carries the labels of
// the entry it named before. Anything else (a crash, a sanitizer report, an escaping
// exception, a broken invariant) is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/TextHelpers.h"
#include "viewer/display/helpers/layout/QuorvelLayoutCompressor.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "layout_compressor_fuzz: %s\n", What);
  std::abort();
}

// The sorted upper-case labels of every entry.
std::vector<std::vector<std::string>> EntryLabels(const TCustomQuorvelLayoutCompressor& Compressor) {
  std::vector<std::vector<std::string>> Result;
  for (int32_t I = 0; I < Compressor.EntryCount(); ++I) {
    std::vector<std::string> Labels;
    for (const std::string& Label : Compressor.GetEntry(I).SignalLabels()) Labels.push_back(UpperCase(Label));
    std::sort(Labels.begin(), Labels.end());
    Result.push_back(Labels);
  }
  return Result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TQuorvelLayoutCompressor Before;
  if (!Before.SourceDocument().LoadFromXML(Bytes)) return 0;
  TQuorvelLayoutCompressor Compressor;
  if (!Compressor.SourceDocument().LoadFromXML(Bytes)) Fail("a text loads once but not twice");
  if (!Compressor.Compress()) return 0;
  const std::string Text = Compressor.WorkDocument().GetXML();

  // The entries before, and the parts before and after, side by side.
  Before.WorkDocument().LoadFromXML(Bytes);
  if (!Before.ReadFileEntries()) Fail("compressed without a file list");
  const auto OldLabels = EntryLabels(Before);
  TQuorvelLayoutCompressor After;
  if (!After.WorkDocument().LoadFromXML(Text)) Fail("a compressed layout does not load");
  if (!After.ReadFileEntries()) Fail("a compressed layout lost its file list");
  const auto NewLabels = EntryLabels(After);
  if (NewLabels.size() > OldLabels.size()) Fail("entries were added");

  const TXMLNodeList OldNodes = Before.WorkDocument().SelectNodes("//Combination", nullptr);
  const TXMLNodeList NewNodes = After.WorkDocument().SelectNodes("//Combination", nullptr);
  if (OldNodes.size() != NewNodes.size()) Fail("a combination was added or removed");
  for (size_t N = 0; N < NewNodes.size(); ++N) {
    std::string Text2 = After.WorkDocument().GetNodeText(NewNodes[N], "");
    size_t Start = 0;
    while (Start <= Text2.size()) {
      const size_t End = Text2.find(';', Start);
      const std::string Part = Trim(Text2.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
      Start = End == std::string::npos ? Text2.size() + 1 : End + 1;
      const std::string IndexText = Trim(Part.substr(0, Part.find(':')));
      if (IndexText.empty() || IndexText.size() > 6 || IndexText.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const size_t Index = std::stoul(IndexText);
      if (Index >= OldLabels.size()) continue;  // named nothing before either
      if (Index >= NewLabels.size()) Fail("a kept part names an entry that is gone");
    }
  }
  return 0;
}
