// Shrinks a screen layout made from several files that carry the same signals: file entries
// with equal label lists are merged into the first of them, and rows whose sources spread over
// such files keep the sources of the lowest-numbered file that is not a duplicate. A montage
// saved over a night split into continuing files then applies to any file with those labels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/xml/XMLTree.h"

namespace quorvel {

// One child of OpenFileList: its file name (read, never used in a decision), its element and
// the texts of all children of its SignalLabelList. Does not own the document.
class TQVLayoutEDFFileInfo {
 public:
  TQVLayoutEDFFileInfo(TXMLTree& Document, TXMLNode Node);

  const std::string& FileName() const { return FFileName; }
  TXMLNode Node() const { return FNode; }
  const std::vector<std::string>& SignalLabels() const { return FSignalLabels; }

 private:
  void ReadEntry();

  std::string FFileName;
  TXMLNode FNode;
  std::vector<std::string> FSignalLabels;
  TXMLTree* FDocument;
};

// Made for one layout: the caller loads the text into SourceDocument(), calls Compress once and,
// when it gives true, takes WorkDocument().GetXML() as the new layout text. Not thread-safe.
class TCustomQuorvelLayoutCompressor {
 public:
  TCustomQuorvelLayoutCompressor() = default;
  virtual ~TCustomQuorvelLayoutCompressor() = default;
  TCustomQuorvelLayoutCompressor(const TCustomQuorvelLayoutCompressor&) = delete;
  TCustomQuorvelLayoutCompressor& operator=(const TCustomQuorvelLayoutCompressor&) = delete;

  TXMLTree& SourceDocument() { return FSourceDocument; }
  TXMLTree& WorkDocument() { return FWorkDocument; }

  // The four steps in order while each succeeds; true when the work document holds a changed
  // layout.
  bool Compress();

  // Each child of the first OpenFileList becomes an entry; false without such a list.
  bool ReadFileEntries();
  // Marks every entry with the earliest entry of equal labels; true when one was found.
  bool FindDuplicates();
  // Rows with several sources keep those of the lowest valid file that is not a duplicate;
  // true when some row kept a part. A part whose file index is not a number or names no entry
  // is never looked up and never kept.
  bool RewriteCombinations();
  // Removes the duplicate entries that rewritten rows used and that no combination names any
  // more, and moves every later file index in the rows down to match; false on an exception.
  bool RemoveReferencedDuplicates();

  // Equal label lists: any case, the same multiplicities, any order.
  bool SameSignalLabels(int32_t I, int32_t J) const;
  int32_t EntryCount() const { return static_cast<int32_t>(FEntries.size()); }
  const TQVLayoutEDFFileInfo& GetEntry(int32_t I) const { return *FEntries[static_cast<size_t>(I)]; }
  int32_t DuplicateOf(int32_t I) const { return FDuplicateOf[static_cast<size_t>(I)]; }

 private:
  // The entry index a source part names, or -1 when it is not a number or out of range.
  int32_t PartFileIndex(const std::string& Part) const;
  // Every Combination element of the document (rows and their linked annotations).
  TXMLNodeList CombinationNodes();

  TXMLTree FWorkDocument;
  std::vector<std::unique_ptr<TQVLayoutEDFFileInfo>> FEntries;
  TDynIntegerArray FDuplicateOf;
  std::vector<bool> FReferenced;
  TXMLTree FSourceDocument;
};

// The compressor the layout container makes.
class TQuorvelLayoutCompressor : public TCustomQuorvelLayoutCompressor {};

// Compresses a layout text in place; true when it changed. A text that does not load is kept.
bool CompressLayoutText(std::string& Text);

}  // namespace quorvel
