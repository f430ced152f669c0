// The table behind the annotations window's grid: one row per line (start, duration, text),
// the colours of its cells, and the hint of a line. It keeps the lines, not an item per
// cell. A line whose file has left the open-files list reads as empty, so that a paint or a
// hint that comes before the window rebuilds never touches a freed annotation.
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "viewer/display/helpers/annotations/AnnotationFilterLines.h"

namespace quorvel {

class IAnnotationsScreen;

// Cell colours (design colours, $00BBGGRR).
inline constexpr TColor AnnotationCellColor = 13160660;      // #D4D0C8
inline constexpr TColor AnnotationInPeriodColor = 15000804;  // #E4E4E4
inline constexpr TColor AnnotationMixedColor = clSilver;     // #C0C0C0

class TAnnotationLinesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TAnnotationLinesModel(QObject* Parent = nullptr);

  // Takes the lines over; Filters give their colours (kept by reference: the caller keeps
  // them as long as the lines).
  void SetLines(std::vector<TAnnotationAndFilterCombi> Lines, const TAnnotationFilterList* Filters);
  void ClearLines();
  void SetScreen(IAnnotationsScreen* Screen) { FScreen = Screen; }
  void SetLabelsBehind(bool On);
  bool LabelsBehind() const { return FLabelsBehind; }
  int32_t LineCount() const { return static_cast<int32_t>(FLines.size()); }
  // The line of Row while its file is still open; nullptr otherwise.
  const TAnnotationAndFilterCombi* Line(int32_t Row) const;

  // The texts of a line (empty for a row without a live line).
  std::string StartText(int32_t Row) const;
  std::string DurationText(int32_t Row) const;
  QString AnnotationText(int32_t Row) const;
  QString HintText(int32_t Row) const;
  // Whether the line's onset lies in the active window's period (at or after its start,
  // before its end).
  bool InActivePeriod(int32_t Row) const;
  TColor CellColor(int32_t Row, int32_t Column) const;
  TColor CellTextColor(int32_t Row, int32_t Column) const;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  std::vector<TAnnotationAndFilterCombi> FLines;
  const TAnnotationFilterList* FFilters = nullptr;
  IAnnotationsScreen* FScreen = nullptr;
  bool FLabelsBehind = false;
};

}  // namespace quorvel
