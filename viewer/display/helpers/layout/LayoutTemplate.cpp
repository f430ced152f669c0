// Rewriting a layout document for the files that are open (templates).
#include "viewer/display/helpers/layout/LayoutTemplate.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

#include "foundation/FileNamePatterns.h"
#include "foundation/TextHelpers.h"
#include "recording/signals/CombinationDefinition.h"

namespace quorvel {

namespace {

// The entry of Map at Index, -1 beyond it.
int32_t MapAt(const TDynIntegerArray& Map, size_t Index) { return Index < Map.size() ? Map[Index] : -1; }

// Removes every direct child element of Parent named Name (any case).
void RemoveChildren(TQVXMLLayout& Document, TXMLNode Parent, const char* Name) {
  while (TXMLNode Child = FindLayoutChild(Document, Parent, Name)) Document.RemoveNode(Child);
}

// The ";" stands only between parts, so an empty part keeps its place: "a", "" and "b" give
// "a;;b". No parts give an empty text.
std::string Join(const std::vector<std::string>& Parts) {
  std::string Result;
  for (size_t I = 0; I < Parts.size(); ++I) Result += (I > 0 ? ";" : "") + Parts[I];
  return Result;
}

// The rows of one window rewritten; the number of rows kept.
int32_t RemapRows(TQVXMLLayout& Document, TXMLNode Window, const TDynIntegerArray& FileMap,
                  const TDynIntegerArrayArray& SignalMap) {
  // Each row is settled in two steps: first its own sampled sources, then its linked annotation
  // bars, because the fate of a "@@" bar depends on the result of the first step. The caller drops
  // the window when the count returned is 0.
  int32_t KeptRows = 0;
  TXMLNode Rows = FindLayoutElement(Document, Window, "SignalList");
  // LayoutEntries collects the rows before the loop starts, so removing a row inside the loop does
  // not disturb the walk.
  for (TXMLNode Row : LayoutEntries(Document, Rows)) {
    int32_t Sampled = 0;
    // Only direct children are looked at here. The linked annotation sources further down have
    // Combination and Filter elements too, and a search of all levels could take one of those for
    // the row's own.
    TXMLNode Combination = FindLayoutChild(Document, Row, "Combination");
    const std::string Text = Trim(ReadLayoutText(Document, Combination));
    if (!Text.empty()) {
      TXMLNode Filter = FindLayoutChild(Document, Row, "Filter");
      const TRemappedRowSources Sources =
          RemapRowSources(Text, Trim(ReadLayoutText(Document, Filter)), FileMap, SignalMap);
      if (Sources.Kept > 0) {
        Document.SetNodeText(Combination, Sources.Combination);
        // With every part kept the filters stand as they were.
        if (Sources.Kept < Sources.Parts && Filter != nullptr) Document.SetNodeText(Filter, Sources.Filter);
        Sampled = Sources.Kept;
      } else {
        // RemoveChildren stays on the row's own level, so the Combination and Filter of the linked
        // sources survive for the step below.
        for (const char* Name : {"PhysiMin", "PhysiMax", "PhysiDim", "Combination", "Filter", "MarkerHeight",
                                 "MarkerHeightDimension", "MarkerWidth"})
          RemoveChildren(Document, Row, Name);
      }
    }
    // The count starts with the sampled sources and grows with each linked bar that stays, so a
    // row that has lost its own signal still lives on if one bar can be remapped.
    int32_t Kept = Sampled;
    if (TXMLNode Linked = FindLayoutElement(Document, Row, "LinkedAnnotations")) {
      TXMLNode Sources = FindLayoutElement(Document, Linked, "SignalList");
      for (TXMLNode Source : LayoutEntries(Document, Sources)) {
        const std::string Filter = ReadLayoutText(Document, FindLayoutElement(Document, Source, "Filter"));
        // A "@@" bar shows the events of the row's own signal: without it, it has nothing to show.
        if (Sampled == 0 && Filter.find("@@") != std::string::npos) {
          Document.RemoveNode(Source);
          continue;
        }
        TXMLNode Definition = FindLayoutElement(Document, Source, "Combination");
        const std::string Remapped = RemapCombination(Trim(ReadLayoutText(Document, Definition)), FileMap, SignalMap);
        // An empty result means the bar's definition could not be moved as a whole; the bar goes
        // and does not count towards keeping the row.
        if (Remapped.empty()) {
          Document.RemoveNode(Source);
          continue;
        }
        Document.SetNodeText(Definition, Remapped);
        ++Kept;
      }
    }
    if (Kept == 0) {
      Document.RemoveNode(Row);
    } else {
      ++KeptRows;
    }
  }
  return KeptRows;
}

void RemapWindowList(TQVXMLLayout& Document, TXMLNode List, const TDynIntegerArray& FileMap,
                     const TDynIntegerArrayArray& SignalMap) {
  for (TXMLNode Window : LayoutEntries(Document, List)) {
    // The rows must be rewritten before the window can be judged, since only then is it known
    // whether one of them is left.
    if (RemapRows(Document, Window, FileMap, SignalMap) == 0) {
      Document.RemoveNode(Window);
    } else {
      RemoveChildren(Document, Window, "StartDateTime");
    }
  }
}

// List may be null: there are then no entries to rewrite, and the second loop creates the list
// when it has a file to append.
void RemapFileList(TQVXMLLayout& Document, TXMLNode List, const TDynIntegerArray& FileMap,
                   const std::vector<TLayoutFile>& OpenFiles) {
  std::vector<bool> Paired(OpenFiles.size(), false);
  // The position of an entry is its index in FileMap, so the entries are collected before the
  // first removal; counting in the shrinking list would shift every later index.
  const TXMLNodeList Entries = LayoutEntries(Document, List);
  for (size_t I = 0; I < Entries.size(); ++I) {
    const int32_t F = MapAt(FileMap, I);
    // An index past the end of OpenFiles is treated like an unpaired one, which also guards the
    // two accesses to OpenFiles and Paired below.
    if (F < 0 || static_cast<size_t>(F) >= OpenFiles.size()) {
      Document.RemoveNode(Entries[I]);
      continue;
    }
    TXMLNode Name = FindLayoutElement(Document, Entries[I], "FileName");
    if (Name == nullptr) Name = Document.AddElement(Entries[I], "FileName");
    Document.SetNodeText(Name, OpenFiles[static_cast<size_t>(F)].FileName);
    Paired[static_cast<size_t>(F)] = true;
  }
  for (size_t F = 0; F < OpenFiles.size(); ++F) {
    if (Paired[F]) continue;
    // The list is made at the first file that needs it, and List then holds it for the files that
    // follow. With no open files a missing list stays missing.
    if (List == nullptr) List = Document.AddElement(Document.GetDocumentElement(), "OpenFileList");
    WriteLayoutFileNode(Document, List, OpenFiles[F]);
  }
}

}  // namespace

// Both separators count, whichever comes last: "C:\data\a.edf" and "/data/a.edf" both give
// "a.edf". A name without a separator comes back whole, one that ends in a separator gives an
// empty text.
std::string LayoutBaseName(const std::string& FileName) {
  const size_t Pos = FileName.find_last_of("/\\");
  return Pos == std::string::npos ? FileName : FileName.substr(Pos + 1);
}

// An empty pairing is filled up with -1 by the called method, so every template file starts out
// free.
TDynIntegerArray MatchTemplateFileNames(const TDynStringArray& TemplateFiles, const TDynStringArray& OpenFiles) {
  return MatchTemplateFileNamesKeeping({}, TemplateFiles, OpenFiles);
}

// Works in three passes over one result: valid entries of Pairing reserve their open files, equal
// base names take the next ones, and similarity decides the remainder. Taken carries the
// reservations from pass to pass.
TDynIntegerArray MatchTemplateFileNamesKeeping(const TDynIntegerArray& Pairing, const TDynStringArray& TemplateFiles,
                                               const TDynStringArray& OpenFiles) {
  TDynIntegerArray Result = Pairing;
  // The result has one entry per template file whatever length Pairing had: surplus entries are
  // cut off, missing ones start as -1.
  Result.resize(TemplateFiles.size(), -1);
  std::vector<bool> Taken(OpenFiles.size(), false);
  for (int32_t& F : Result) {
    // A kept index that no open file has becomes free again and is matched like the rest. It must
    // be reset before the next line uses it as an index into Taken.
    if (F >= static_cast<int32_t>(OpenFiles.size())) F = -1;
    if (F >= 0) Taken[static_cast<size_t>(F)] = true;
  }
  // The same base name first, wherever the folders lie.
  for (size_t I = 0; I < Result.size(); ++I) {
    if (Result[I] >= 0) continue;
    // The first free file in list order wins, so equal base names pair up in order: templates
    // "a/x.edf" and "b/x.edf" with open files "c/x.edf" and "d/x.edf" get 0 and 1.
    for (size_t J = 0; J < OpenFiles.size(); ++J) {
      if (Taken[J] || !SameText(LayoutBaseName(TemplateFiles[I]), LayoutBaseName(OpenFiles[J]))) continue;
      Result[I] = static_cast<int32_t>(J);
      Taken[J] = true;
      break;
    }
  }
  // The rest by similarity among the files that are still free: a kept pair is never shared.
  TDynStringArray FreeTemplates, FreeOpen;
  // The similarity matcher sees shortened lists, and these two lists lead its positions back to
  // the full ones. If open files 0 and 2 are free, OpenIndex is 0, 2 and a match at position 1
  // means open file 2.
  std::vector<size_t> TemplateIndex, OpenIndex;
  for (size_t I = 0; I < Result.size(); ++I) {
    if (Result[I] >= 0) continue;
    FreeTemplates.push_back(TemplateFiles[I]);
    TemplateIndex.push_back(I);
  }
  for (size_t J = 0; J < OpenFiles.size(); ++J) {
    if (Taken[J]) continue;
    FreeOpen.push_back(OpenFiles[J]);
    OpenIndex.push_back(J);
  }
  TDynIntegerArray Fresh;
  MatchFileNamesOfList(FreeTemplates, FreeOpen, Fresh);
  for (size_t K = 0; K < Fresh.size() && K < TemplateIndex.size(); ++K)
    if (Fresh[K] >= 0) Result[TemplateIndex[K]] = static_cast<int32_t>(OpenIndex[static_cast<size_t>(Fresh[K])]);
  return Result;
}

// The result follows the shape of the template, not of the open files: one row per template file
// and one entry per stored label.
TDynIntegerArrayArray BuildSignalMap(const std::vector<TLayoutFile>& TemplateFiles, const TDynIntegerArray& FileMap,
                                     const std::vector<TDynStringArray>& OpenLabels) {
  TDynIntegerArrayArray Map(TemplateFiles.size());
  for (size_t I = 0; I < TemplateFiles.size(); ++I) {
    const std::vector<std::string>& Stored = TemplateFiles[I].SignalLabels;
    // The row gets its full length before the pairing is tested, so an unpaired file still has an
    // entry of -1 for each of its labels.
    Map[I].assign(Stored.size(), -1);
    const int32_t F = MapAt(FileMap, I);
    if (F < 0 || static_cast<size_t>(F) >= OpenLabels.size()) continue;
    // The first signal of each label, found once: a template may store any number of labels.
    const TDynStringArray& Labels = OpenLabels[static_cast<size_t>(F)];
    // The keys are views into the strings of Labels, which belong to OpenLabels and outlive this
    // table, so no label is copied.
    std::unordered_map<std::string_view, int32_t> First;
    // Running backwards lets the lowest index be written last and win: for labels "A", "B", "A"
    // the entry of "A" is first 2 and then 0. The test before the decrement ends the unsigned
    // count at 0 and copes with an empty list.
    for (size_t K = Labels.size(); K-- > 0;) First[Labels[K]] = static_cast<int32_t>(K);
    for (size_t J = 0; J < Stored.size(); ++J) {
      const auto It = First.find(Stored[J]);
      if (It != First.end()) Map[I][J] = It->second;
    }
  }
  return Map;
}

// The text is read into weights by file and signal, each weight is moved to its new place, and the
// table is written out again. With FileMap {1} and SignalMap {{2}} the weight at file 0, signal 0
// lands at file 1, signal 2.
std::string RemapCombination(const std::string& Text, const TDynIntegerArray& FileMap,
                             const TDynIntegerArrayArray& SignalMap) {
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationWeights(Trim(Text), nullptr, Weights)) return "";
  std::vector<std::vector<int64_t>> Moved;
  for (size_t I = 0; I < Weights.size(); ++I) {
    for (size_t J = 0; J < Weights[I].size(); ++J) {
      const int32_t Weight = Weights[I][J];
      // Zeros are passed over before the maps are asked, so a signal that is only a gap in the
      // table need not be paired.
      if (Weight == 0) continue;
      const int32_t F = MapAt(FileMap, I);
      const int32_t S = I < SignalMap.size() ? MapAt(SignalMap[I], J) : -1;
      // One weight without a place voids the whole definition, since a sum or difference that
      // lacks a term would be a different signal. The upper limits also bound the two resizes
      // below.
      if (F < 0 || S < 0 || F > CombiMaxFileIndex || S > CombiMaxSignalIndex) return "";
      if (Moved.size() <= static_cast<size_t>(F)) Moved.resize(static_cast<size_t>(F) + 1);
      std::vector<int64_t>& Row = Moved[static_cast<size_t>(F)];
      if (Row.size() <= static_cast<size_t>(S)) Row.resize(static_cast<size_t>(S) + 1, 0);
      // The sum is kept in 64 bits, so that 2147483647 plus 1 is still exact when the range test
      // below looks at it.
      Row[static_cast<size_t>(S)] += Weight;
    }
  }
  TDynIntegerArrayArray Result(Moved.size());
  for (size_t F = 0; F < Moved.size(); ++F) {
    for (const int64_t Weight : Moved[F]) {
      // Two template files on one open file add up; a sum beyond 32 bits is no definition.
      if (Weight < std::numeric_limits<int32_t>::min() || Weight > std::numeric_limits<int32_t>::max()) return "";
      Result[F].push_back(static_cast<int32_t>(Weight));
    }
  }
  return CombinationWeightsToDefinition(Result);
}

// Definitions and Filters grow together, which keeps each filter beside its definition. If the
// second of three parts cannot be remapped, the filters "f;g;h" become "f;h", with Kept 2 and
// Parts 3; the row rewriting compares the two counts to decide whether the Filter element changes.
TRemappedRowSources RemapRowSources(const std::string& Combination, const std::string& Filter,
                                    const TDynIntegerArray& FileMap, const TDynIntegerArrayArray& SignalMap) {
  TRemappedRowSources Result;
  std::vector<std::string> Definitions;
  std::vector<std::string> Filters;
  for (const TLayoutSourceText& Part : SplitLayoutSources(Combination, Filter)) {
    ++Result.Parts;
    std::string Remapped = RemapCombination(Part.Definition, FileMap, SignalMap);
    if (Remapped.empty()) continue;
    Definitions.push_back(std::move(Remapped));
    Filters.push_back(Part.Filter);
  }
  Result.Kept = static_cast<int32_t>(Definitions.size());
  Result.Combination = Join(Definitions);
  Result.Filter = Join(Filters);
  return Result;
}

// The search starts at the document node because the start itself is not tested. Without a list
// there are no entries and nothing changes.
void RemapTimeWindows(TQVXMLLayout& Document, const TDynIntegerArray& FileMap, const TDynIntegerArrayArray& SignalMap) {
  RemapWindowList(Document, FindLayoutElement(Document, Document.Document(), "TimeWindowList"), FileMap, SignalMap);
}

void RemapOpenFileList(TQVXMLLayout& Document, const TDynIntegerArray& FileMap,
                       const std::vector<TLayoutFile>& OpenFiles) {
  RemapFileList(Document, FindLayoutElement(Document, Document.Document(), "OpenFileList"), FileMap, OpenFiles);
}

void ReplaceLayoutPatientIDs(TQVXMLLayout& Document, const TDynStringArray& Ids, const std::string& Displayed) {
  TXMLNode Root = Document.GetDocumentElement();
  TXMLNode List = FindLayoutElement(Document, Document.Document(), "ValidPatientIDList");
  if (List == nullptr) List = Document.AddElement(Root, "ValidPatientIDList");
  // The old entries go first, so repeated calls leave one set of ids; RemapTemplateDocument calls
  // this in every pass.
  Document.RemoveChildren(List, NODE_ELEMENT);
  for (const std::string& Id : Ids) AddLayoutText(Document, List, "PatientID", Id);
  // Looked up only after the list was emptied: an element of this name inside one of the old
  // entries is gone by now and cannot be mistaken for the one that stays.
  TXMLNode Shown = FindLayoutElement(Document, Document.Document(), "DisplayedPatientID");
  if (Shown == nullptr) {
    AddLayoutText(Document, Root, "DisplayedPatientID", Displayed);
  } else {
    Document.SetNodeText(Shown, Displayed);
  }
}

void RemapTemplateDocument(TQVXMLLayout& Document, const TDynIntegerArray& FileMap,
                           const TDynIntegerArrayArray& SignalMap, const std::vector<TLayoutFile>& OpenFiles,
                           const TDynStringArray& Ids, const std::string& Displayed) {
  // Removed nodes stay with the document until it goes, so a node seen is never another one.
  std::set<TXMLNode> Done;
  // Removing entries can bring another list to the front, so each pass looks up both lists afresh.
  // The loop ends with a pass that finds no list it has not already rewritten.
  for (bool Changed = true; Changed;) {
    Changed = false;
    // Repeated in each pass, because a removal in the pass before may have taken the elements just
    // written with it or changed which ones come first.
    ReplaceLayoutPatientIDs(Document, Ids, Displayed);
    TXMLNode Files = FindLayoutElement(Document, Document.Document(), "OpenFileList");
    // Done lets each list be rewritten only once. A second run would apply the maps to indexes
    // already moved: with FileMap {1, 0}, file 0 would become 1 and then 0 again.
    if (Files != nullptr && Done.insert(Files).second) {
      RemapFileList(Document, Files, FileMap, OpenFiles);
      Changed = true;
    }
    TXMLNode Windows = FindLayoutElement(Document, Document.Document(), "TimeWindowList");
    if (Windows != nullptr && Done.insert(Windows).second) {
      RemapWindowList(Document, Windows, FileMap, SignalMap);
      Changed = true;
    }
  }
}

// A missing list counts as an empty one and gives false.
bool LayoutHasTimeWindows(TQVXMLLayout& Document) {
  return !LayoutEntries(Document, FindLayoutElement(Document, Document.Document(), "TimeWindowList")).empty();
}

}  // namespace quorvel
