// The list of the terms of a combination: one line per file signal with a non-zero weight, in
// file order then signal order, with its sign, file index, label and, above 1, the weight.
// The add-signal dialog and the signal details window show their compositions in it.
// GUI thread only; the files list is not owned.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DynamicArray.h"

class QHeaderView;
class QTreeWidget;

namespace quorvel {

class TCustomEDFFilesList;

class TFrameSignalComposition : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameSignalComposition(QWidget* Parent = nullptr);

  // The lines of Weights ([file][signal]) with the labels of FilesList; an empty list without
  // files list.
  void SetComposition(TCustomEDFFilesList* FilesList, const TDynIntegerArrayArray& Weights);
  void Clear();
  int32_t LineCount() const { return static_cast<int32_t>(FLines.size()); }
  // (file index, signal index) of each line.
  const std::vector<std::pair<int32_t, int32_t>>& Lines() const { return FLines; }
  // Line I as its four columns joined by tabs: sign, "file:", label and "(Nx)" for a weight above 1.
  std::string LineText(int32_t I) const;
  // The selected line; -1 when none.
  int32_t SelectedLine() const;
  void SelectLine(int32_t I);

  QTreeWidget* LBSignalComposition;
  QHeaderView* HCSignalComposition;

 private:
  std::vector<std::pair<int32_t, int32_t>> FLines;
};

}  // namespace quorvel
