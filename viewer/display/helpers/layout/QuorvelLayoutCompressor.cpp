// Merging file entries of equal labels in a layout and reducing the rows that spread over them.
#include "viewer/display/helpers/layout/QuorvelLayoutCompressor.h"

#include <limits>

#include "foundation/Exceptions.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

namespace {

// Cuts the next ";"-separated part from Text (the separator removed, the part trimmed).
std::string CutLayoutPart(std::string& Text) {
  const size_t Pos = Text.find(';');
  std::string Part = Trim(Text.substr(0, Pos));
  // Without a separator the whole text must go: Pos + 1 would wrap to 0 for npos, nothing would be
  // erased and the callers' loops until empty would never end.
  Text.erase(0, Pos == std::string::npos ? Text.size() : Pos + 1);
  return Part;
}

std::string JoinLayoutParts(const std::vector<std::string>& Parts) {
  std::string Result;
  for (size_t I = 0; I < Parts.size(); ++I) Result += (I > 0 ? ";" : "") + Parts[I];
  return Result;
}

// The file index text of a source part: what stands before its first ":".
std::string PartIndexText(const std::string& Part) { return Trim(Part.substr(0, Part.find(':'))); }

// The line break closes each label, so that {"AB", "C"} and {"A", "BC"} give different texts.
// Upper case makes the comparison ignore case.
std::string LabelLines(const std::vector<std::string>& Labels) {
  std::string Result;
  for (const std::string& Label : Labels) Result += UpperCase(Label) + "\r\n";
  return Result;
}

}  // namespace

TQVLayoutEDFFileInfo::TQVLayoutEDFFileInfo(TXMLTree& Document, TXMLNode Node) : FNode(Node), FDocument(&Document) {
  ReadEntry();
}

void TQVLayoutEDFFileInfo::ReadEntry() {
  FFileName = FDocument->GetNodeText(FindLayoutChild(*FDocument, FNode, "FileName"), "");
  FSignalLabels.clear();
  TXMLNode List = FindLayoutChild(*FDocument, FNode, "SignalLabelList");
  for (TXMLNode Label = FDocument->GetFirstChild(List, NODE_ELEMENT); Label != nullptr;
       Label = FDocument->GetNextSibling(Label, NODE_ELEMENT))
    FSignalLabels.push_back(FDocument->GetNodeText(Label, ""));
}

// Works on a second document parsed from the source's XML, so the source stays as loaded. The
// first step that gives false stops the rest; the work document may by then be partly rewritten,
// so it counts only after true.
bool TCustomQuorvelLayoutCompressor::Compress() {
  if (!FWorkDocument.LoadFromXML(FSourceDocument.GetXML())) return false;
  return ReadFileEntries() && FindDuplicates() && RewriteCombinations() && RemoveReferencedDuplicates();
}

bool TCustomQuorvelLayoutCompressor::ReadFileEntries() {
  FEntries.clear();
  TXMLNode List = FWorkDocument.SelectSingleNode("//OpenFileList", nullptr);
  if (List == nullptr) return false;
  for (TXMLNode Child = FWorkDocument.GetFirstChild(List, NODE_ELEMENT); Child != nullptr;
       Child = FWorkDocument.GetNextSibling(Child, NODE_ELEMENT))
    FEntries.push_back(std::make_unique<TQVLayoutEDFFileInfo>(FWorkDocument, Child));
  return true;
}

bool TCustomQuorvelLayoutCompressor::FindDuplicates() {
  const int32_t Count = EntryCount();
  FDuplicateOf.assign(static_cast<size_t>(Count), -1);
  FReferenced.assign(static_cast<size_t>(Count), false);
  bool Found = false;
  for (int32_t I = 0; I + 1 < Count; ++I)
    for (int32_t J = I + 1; J < Count; ++J)
      if (FDuplicateOf[static_cast<size_t>(J)] < 0 && SameSignalLabels(I, J)) {
        FDuplicateOf[static_cast<size_t>(J)] = I;
        Found = true;
      }
  return Found;
}

bool TCustomQuorvelLayoutCompressor::SameSignalLabels(int32_t I, int32_t J) const {
  const std::vector<std::string>& A = GetEntry(I).SignalLabels();
  const std::vector<std::string>& B = GetEntry(J).SignalLabels();
  if (LabelLines(A) == LabelLines(B)) return true;
  if (A.size() != B.size()) return false;
  // Each label of A claims one free label of B, so repeats must match in number: C3, O1, O1
  // against C3, C3, O1 pairs only two of three and fails.
  std::vector<bool> Taken(B.size(), false);
  size_t TakenCount = 0;
  for (const std::string& Label : A)
    for (size_t K = 0; K < B.size(); ++K)
      if (!Taken[K] && SameText(Label, B[K])) {
        Taken[K] = true;
        ++TakenCount;
        break;
      }
  return TakenCount == B.size();
}

int32_t TCustomQuorvelLayoutCompressor::PartFileIndex(const std::string& Part) const {
  int64_t Index = -1;
  // The range is checked on the 64-bit value, before narrowing, so that 4294967296 cannot pass as
  // entry 0.
  if (!TryParseLayoutInteger(PartIndexText(Part), Index) || Index < 0 || Index >= EntryCount()) return -1;
  return static_cast<int32_t>(Index);
}

TXMLNodeList TCustomQuorvelLayoutCompressor::CombinationNodes() {
  // Every Combination of the document names files, wherever it stands.
  return FWorkDocument.SelectNodes("//Combination", nullptr);
}

bool TCustomQuorvelLayoutCompressor::RewriteCombinations() {
  TXMLNode Windows = FWorkDocument.SelectSingleNode("//TimeWindowList", nullptr);
  if (Windows == nullptr) return false;
  bool Rewritten = false;
  for (TXMLNode Window : LayoutEntries(FWorkDocument, Windows)) {
    TXMLNode Rows = FindLayoutChild(FWorkDocument, Window, "SignalList");
    for (TXMLNode Row : LayoutEntries(FWorkDocument, Rows)) {
      TXMLNode CombinationNode = FindLayoutChild(FWorkDocument, Row, "Combination");
      if (CombinationNode == nullptr) continue;
      TXMLNode FilterNode = FindLayoutChild(FWorkDocument, Row, "Filter");
      std::string Combination = FWorkDocument.GetNodeText(CombinationNode, "");
      std::string Filter = FWorkDocument.GetNodeText(FilterNode, "");
      // A row with one source stays as it is, even when it names a duplicate;
      // RemoveReferencedDuplicates then finds that file still named and keeps its entry.
      if (Combination.find(';') == std::string::npos) continue;
      // Every part of the lowest file is kept, so that an overlay of one file's signals stays whole.
      int32_t Lowest = std::numeric_limits<int32_t>::max();
      std::vector<std::string> KeptParts;
      std::vector<std::string> KeptFilters;
      while (!Combination.empty()) {
        const std::string Part = CutLayoutPart(Combination);
        // Cut along with its part, before the skip below, so that each filter stays paired with
        // its source.
        const std::string FilterPart = CutLayoutPart(Filter);
        const int32_t Index = PartFileIndex(Part);
        if (Index < 0) continue;
        if (FDuplicateOf[static_cast<size_t>(Index)] >= 0) {
          FReferenced[static_cast<size_t>(Index)] = true;
        } else if (Index < Lowest) {
          // A lower file drops what was kept so far. With file 2 a duplicate of 0,
          // "2:a;1:b;0:c;0:d" first keeps 1:b, then ends as "0:c;0:d", and file 2 is marked as
          // referenced.
          Lowest = Index;
          KeptParts = {Part};
          KeptFilters = {FilterPart};
        } else if (Index == Lowest) {
          KeptParts.push_back(Part);
          KeptFilters.push_back(FilterPart);
        }
      }
      // Sources that are all duplicates or invalid leave the row's text alone; the duplicates
      // marked above then stay named and are not removed.
      if (KeptParts.empty()) continue;
      Rewritten = true;
      FWorkDocument.SetNodeText(CombinationNode, JoinLayoutParts(KeptParts));
      // Empty filters must keep their separators while another is set, as in ";x" for two parts;
      // when all are empty the text becomes "" instead of ";".
      bool AnyFilter = false;
      for (const std::string& F : KeptFilters) AnyFilter = AnyFilter || !F.empty();
      if (FilterNode != nullptr) FWorkDocument.SetNodeText(FilterNode, AnyFilter ? JoinLayoutParts(KeptFilters) : "");
    }
  }
  return Rewritten;
}

bool TCustomQuorvelLayoutCompressor::RemoveReferencedDuplicates() {
  try {
    const TXMLNodeList Combinations = CombinationNodes();
    // A duplicate that some combination still names stays, or that reference would dangle.
    std::vector<bool> Named(FEntries.size(), false);
    for (TXMLNode Node : Combinations) {
      std::string Text = FWorkDocument.GetNodeText(Node, "");
      while (!Text.empty()) {
        const int32_t Index = PartFileIndex(CutLayoutPart(Text));
        if (Index >= 0) Named[static_cast<size_t>(Index)] = true;
      }
    }
    // NewIndex: where each kept entry lands once the removed ones are gone.
    std::vector<int32_t> NewIndex(FEntries.size(), -1);
    int32_t Next = 0;
    bool Removed = false;
    for (size_t I = 0; I < FEntries.size(); ++I) {
      if (FDuplicateOf[I] >= 0 && FReferenced[I] && !Named[I]) {
        // FEntries keeps its size although the element goes, because the combinations still carry
        // old numbers and PartFileIndex must check them against the old count.
        FWorkDocument.RemoveNode(FEntries[I]->Node());
        Removed = true;
      } else {
        // With entry 1 of 0 to 3 removed, NewIndex becomes 0, -1, 1, 2, and a part "3:C4" is later
        // written as "2:C4".
        NewIndex[I] = Next++;
      }
    }
    // True without a removal too, since RewriteCombinations has already rewritten rows.
    if (!Removed) return true;
    for (TXMLNode Node : Combinations) {
      std::string Text = FWorkDocument.GetNodeText(Node, "");
      std::vector<std::string> Parts;
      bool Changed = false;
      while (!Text.empty()) {
        std::string Part = CutLayoutPart(Text);
        const int32_t Index = PartFileIndex(Part);
        // The -1 of a removed entry cannot turn up here: only entries that no combination names
        // are removed, and the texts have not gained a name since.
        if (Index >= 0 && NewIndex[static_cast<size_t>(Index)] != Index) {
          const size_t Colon = Part.find(':');
          Part = std::to_string(NewIndex[static_cast<size_t>(Index)]) +
                 (Colon == std::string::npos ? std::string() : Part.substr(Colon));
          Changed = true;
        }
        Parts.push_back(Part);
      }
      if (Changed) FWorkDocument.SetNodeText(Node, JoinLayoutParts(Parts));
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool CompressLayoutText(std::string& Text) {
  TQuorvelLayoutCompressor Compressor;
  if (!Compressor.SourceDocument().LoadFromXML(Text) || !Compressor.Compress()) return false;
  // Text is replaced only after every step succeeded, so a false leaves it untouched.
  Text = Compressor.WorkDocument().GetXML();
  return true;
}

}  // namespace quorvel
