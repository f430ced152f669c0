// The composition list of a combination.
#include "viewer/display/dialogs/FrameSignalComposition.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "foundation/Format.h"
#include "foundation/gui/graphics/Canvas.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFSignalInfo.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

namespace {

// The sign is dropped because it has its own column: a weight of -3 gives "(3x)", while 1 and -1
// give an empty text.
std::string CompositionWeightText(int32_t Weight) {
  const int32_t Times = std::abs(Weight);
  return Times > 1 ? Format("(%dx)", {Times}) : std::string();
}

}  // namespace

TFrameSignalComposition::TFrameSignalComposition(QWidget* Parent) : QWidget(Parent) {
  setObjectName("FrameSignalComposition");
  LBSignalComposition = new QTreeWidget(this);
  LBSignalComposition->setObjectName("LBSignalComposition");
  LBSignalComposition->setRootIsDecorated(false);
  LBSignalComposition->setUniformRowHeights(true);
  LBSignalComposition->setColumnCount(4);
  // The order of these four columns is also the order of the texts given to each item and of the
  // loop in LineText; a change here has to be made in all three.
  LBSignalComposition->setHeaderLabels({"", "File", "Label", "Count"});
  HCSignalComposition = LBSignalComposition->header();
  HCSignalComposition->setObjectName("HCSignalComposition");
  HCSignalComposition->setStretchLastSection(true);
  HCSignalComposition->setSectionsMovable(false);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(LBSignalComposition);
}

void TFrameSignalComposition::Clear() {
  LBSignalComposition->clear();
  FLines.clear();
}

// Replaces the whole list. Each tree line and its pair in FLines are added together, so a line
// number from SelectedLine is also an index into Lines().
void TFrameSignalComposition::SetComposition(TCustomEDFFilesList* FilesList, const TDynIntegerArrayArray& Weights) {
  Clear();
  if (FilesList == nullptr) return;
  // Weights may have more rows than there are files; the rows past the last file are ignored.
  for (size_t F = 0; F < Weights.size() && static_cast<int32_t>(F) < FilesList->Count(); ++F) {
    const TCustomBaseEDFFile* File = FilesList->Files(static_cast<int32_t>(F));
    for (size_t S = 0; S < Weights[F].size(); ++S) {
      const int32_t W = Weights[F][S];
      // The signal index is checked before SignalInfo is asked for it, so weights past the file's
      // last signal give no line.
      if (W == 0 || static_cast<int32_t>(S) >= File->SignalCount()) continue;
      const std::string Label = File->SignalInfo(static_cast<int32_t>(S)).Label();
      // An item built with the tree as parent appends itself as a top-level line and belongs to
      // the tree, which deletes it in Clear.
      new QTreeWidgetItem(LBSignalComposition,
                          {W < 0 ? "-" : "+", QString::fromStdString(Format("%d:", {static_cast<int32_t>(F)})),
                           ByteTextToQString(Label), QString::fromStdString(CompositionWeightText(W))});
      FLines.emplace_back(static_cast<int32_t>(F), static_cast<int32_t>(S));
    }
  }
  // The last column is left out because the header stretches it.
  for (int C = 0; C + 1 < LBSignalComposition->columnCount(); ++C) LBSignalComposition->resizeColumnToContents(C);
}

// An empty count still gets its tab: label "EEG" in file 0 with weight -1 gives "-", "0:", "EEG"
// and an empty text, joined by three tabs.
std::string TFrameSignalComposition::LineText(int32_t I) const {
  const QTreeWidgetItem* Item = LBSignalComposition->topLevelItem(I);
  if (Item == nullptr) return std::string();
  std::string Text;
  for (int C = 0; C < 4; ++C) {
    if (C > 0) Text += '\t';
    Text += Item->text(C).toStdString();
  }
  return Text;
}

int32_t TFrameSignalComposition::SelectedLine() const {
  for (int I = 0; I < LBSignalComposition->topLevelItemCount(); ++I)
    if (LBSignalComposition->topLevelItem(I)->isSelected()) return I;
  return -1;
}

void TFrameSignalComposition::SelectLine(int32_t I) {
  QTreeWidgetItem* Item = LBSignalComposition->topLevelItem(I);
  // An index outside the list leaves the present selection as it is.
  if (Item == nullptr) return;
  LBSignalComposition->clearSelection();
  Item->setSelected(true);
  // NoUpdate moves the current item without touching the selection made just above.
  LBSignalComposition->setCurrentItem(Item, 0, QItemSelectionModel::NoUpdate);
}

}  // namespace quorvel
