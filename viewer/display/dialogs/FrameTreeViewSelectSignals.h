// The frame that many dialogs of the EDF screen embed to pick signal rows of one time window,
// or single sources of rows: a tree of the window's rows (optionally with their sources as
// children) in columns the dialog chooses, with hints, a hide callback and quick selection by
// physical dimension or by signal type.
//
// An entry holds a row and a source index (-1: the row as a whole); its texts are computed
// when they are asked for. The frame never owns the rows, the row list or the default
// calibrations. GUI thread only.
#pragma once

#include <QAbstractItemModel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TQVDefaultCalibrationValuesList;
class TFrameTreeViewSelectSignals;

// What the hint of an entry shows (bits of HintContents).
inline constexpr uint8_t hcLabel = 1;
inline constexpr uint8_t hcRange = 2;
inline constexpr uint8_t hcFilter = 4;

// Column kinds of the tree.
inline constexpr int32_t ckSignal = 0;
inline constexpr int32_t ckDimension = 1;
inline constexpr int32_t ckMin = 2;
inline constexpr int32_t ckMax = 3;
inline constexpr int32_t ckSignalType = 4;
inline constexpr int32_t ckFilters = 5;
inline constexpr int32_t ckComposition = 6;
inline constexpr int32_t ckPaneSignals = 7;
inline constexpr int32_t ckLabelSignalType = 8;
inline constexpr int32_t ckSampleFrequency = 9;

// The text of an entry in a column of Kind: RowEntry tells a row entry (top level) from a
// source entry; SourceIndex is the source a source entry stands for. Min and Max are written
// in the user's number format, sample frequencies in English notation.
std::string SignalTreeCellText(const TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex, bool RowEntry,
                               int32_t Kind);
// The hint of an entry of Row with the contents Flags (hcLabel | hcRange | hcFilter); lines
// are separated by "\r".
std::string SignalTreeHintText(const TEDFCalibrationToSignalsLink& Row, uint8_t Flags);
// A equals B within a relative tolerance of 1e-16 (at least 1e-16).
bool SameSampleFrequency(long double A, long double B);

// The model behind the tree: one item per entry, rows at the top level, sources below.
class TSignalTreeModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  struct TEntry {
    TEDFCalibrationToSignalsLink* Row = nullptr;
    int32_t SourceIndex = -1;
    bool Enabled = true;
    bool Hidden = false;
    // The parent entry; -1 for a row entry at the top level.
    int32_t Parent = -1;
    // The entry's position under its parent (or at the top level).
    int32_t Position = 0;
    std::vector<int32_t> Children;
  };

  explicit TSignalTreeModel(TFrameTreeViewSelectSignals& Frame) : FFrame(Frame) {}

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  // The entries in tree order (a parent before its children).
  const std::vector<TEntry>& Entries() const { return FEntries; }
  // The model index of entry E (column 0).
  QModelIndex IndexOfEntry(int32_t E) const;
  // The entry of Index; -1 for an invalid one.
  int32_t EntryOfIndex(const QModelIndex& Index) const;

  // Rebuilding: Clear, then AddRowEntry / AddSourceEntry, then Finish.
  void Clear();
  int32_t AddRowEntry(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex, bool Enabled);
  int32_t AddSourceEntry(int32_t ParentEntry, int32_t SourceIndex);
  void SetHidden(int32_t E, bool Value) { FEntries[static_cast<size_t>(E)].Hidden = Value; }
  void Finish();
  // Column count and header texts changed.
  void SetHeaders(const std::vector<std::string>& Texts);

 private:
  TFrameTreeViewSelectSignals& FFrame;
  std::vector<TEntry> FEntries;
  // Entry numbers of the top-level entries.
  std::vector<int32_t> FTop;
  std::vector<std::string> FHeaders;
};

class TFrameTreeViewSelectSignals : public QWidget {
  Q_OBJECT

 public:
  using THideSignal =
      std::function<bool(TFrameTreeViewSelectSignals* Sender, TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex)>;
  using TNotify = std::function<void(TFrameTreeViewSelectSignals* Sender)>;

  // With the defaults of a loaded frame: ListMode 0, multiple selection, the select-by panel
  // shown, annotation and sample signals included, sources shown, columns "Signal" and
  // "Dimension", hints of label and range.
  explicit TFrameTreeViewSelectSignals(QWidget* Parent = nullptr);
  ~TFrameTreeViewSelectSignals() override;

  // ---- Setters ----
  // Stores the list (not owned; null shows nothing) and rebuilds.
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  void SetIncludeAnnotationSignals(bool Value);
  void SetIncludeSampleSignals(bool Value);
  void SetShowSourceSignals(bool Value);
  // One column per kind; kinds 0..9 get their header and width, others keep theirs. The
  // last column is widened to fill the tree (never narrowed). Rebuilds.
  void SetColumns(const std::vector<int32_t>& Kinds);
  // Column (an index into the columns) is widened to its visible values and its header whenever the widths are
  // applied; its set width stays the least. Off for every column after SetColumns.
  void SetColumnFitsContents(int32_t Column, bool Value);
  void SetMultiSelect(bool Value);
  void SetShowSelectBy(bool Value);
  // Not owned; "- Select -" and every default's label become the signal-type choices.
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  void SetOnTreeClick(TNotify Handler) { FOnTreeClick = std::move(Handler); }
  void SetOnTreeDblClick(TNotify Handler) { FOnTreeDblClick = std::move(Handler); }
  // A plain field: changing it does not rebuild (set it before handing over the rows).
  void SetListMode(uint8_t Value) { FListMode = Value; }
  void SetHintContents(uint8_t Flags) { FHintContents = Flags; }

  // ---- State ----
  TCustomEDFCalibrationLinksList* CalibrationLinks() const { return FCalibrationLinks; }
  const TQVDefaultCalibrationValuesList* DefaultCalibrations() const { return FDefaultCalibrations; }
  uint8_t ListMode() const { return FListMode; }
  uint8_t HintContents() const { return FHintContents; }
  bool ShowSourceSignals() const { return FShowSourceSignals; }
  bool ShowSelectBy() const { return FShowSelectBy; }
  bool IncludeAnnotationSignals() const { return FIncludeAnnotationSignals; }
  bool IncludeSampleSignals() const { return FIncludeSampleSignals; }
  const std::vector<int32_t>& Columns() const { return FColumns; }
  // The entries the last rebuild counted as listed.
  int32_t ListedCount() const { return FListedCount; }
  TSignalTreeModel& Model() const { return *FModel; }

  // ---- Operations ----
  void Rebuild();
  // The selected entries in tree order; at the end Row is null and SourceIndex -1, and the
  // next call starts again from the first.
  void GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  void GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  // The visible entries in tree order, selected or not; the same end rule.
  void GetFirstListed(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  void GetNextListed(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  int32_t GetSelectedCount() const;
  // Clears the selection; OnSelectionChange.
  void ClearSelection();
  // Selects the first selectable visible entry when there is one; OnSelectionChange also
  // without one.
  void SelectFirst();
  // Selects every entry of Row, keeping other selections; OnSelectionChange only when an
  // entry was selected.
  void SelectRow(const TEDFCalibrationToSignalsLink* Row);
  void SelectByDimension();
  void SelectBySignalType();
  // Whether entry E is selected / hidden.
  bool IsEntrySelected(int32_t E) const;
  bool IsEntryHidden(int32_t E) const;
  // The hint of entry E as the tree shows it ("\r" between lines); empty when none.
  std::string EntryHint(int32_t E) const;

  // ---- Handlers ----
  void CBSelectByPhysiDimChange();
  void CBSelectBySignalTypeChange();

  THideSignal OnHideSignal;
  TNotify OnSelectionChange;

  QTreeView* VSTAvailableSignals;
  QWidget* PnlSelectBy;
  QGroupBox* GBSelectSignalsBy;
  QLabel* LblPhysiDim;
  QComboBox* CBSelectByPhysiDim;
  QLabel* LblSignalType;
  QComboBox* CBSelectBySignalType;
  QPushButton* BtnClearSelection;

 protected:
  // The tree's client area resized: the last column follows.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TSignalTreeModel;
  // Column widths as set, the last one widened to the tree's client width.
  void ApplyColumnWidths();
  bool HiddenByCallback(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex);
  void FireSelectionChange();
  // Selects or unselects entry E without notifying; whether it is selected afterwards.
  bool SetEntrySelected(int32_t E, bool Value);
  // The next entry from Cursor on that Accept takes; the end rule of the iterators.
  template <class TAccept>
  void Step(int32_t& Cursor, bool First, TAccept Accept, TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);

  TSignalTreeModel* FModel;
  uint8_t FHintContents = hcLabel | hcRange;
  uint8_t FListMode = 0;
  bool FShowSourceSignals = true;
  const TQVDefaultCalibrationValuesList* FDefaultCalibrations = nullptr;
  TCustomEDFCalibrationLinksList* FCalibrationLinks = nullptr;
  int32_t FSelectedCursor = -1;
  int32_t FListedCursor = -1;
  bool FShowSelectBy = true;
  bool FIncludeAnnotationSignals = true;
  bool FIncludeSampleSignals = true;
  std::vector<int32_t> FColumns;
  // Per column: the width it was given (kinds 0..9 from the table).
  std::vector<int32_t> FWidths;
  // Per column: widened to its contents.
  std::vector<bool> FFitsContents;
  std::vector<std::string> FHeaderTexts;
  int32_t FListedCount = 0;
  // Programmatic selection changes notify once, at their end.
  int32_t FQuiet = 0;
  TNotify FOnTreeClick;
  TNotify FOnTreeDblClick;
};

}  // namespace quorvel
