// The signal tree: its model over a window's rows, the rebuild by list mode, the columns, the
// iterators and the quick selections by dimension and by signal type.
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/Canvas.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/QVLib.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// Header text and starting width of one column kind.
struct TColumnKind {
  const char* Header;
  int32_t Width;
};

// SetColumns indexes this table with the kind itself, so the entries must stay in the order of the
// kind values.
constexpr TColumnKind ColumnKinds[] = {
    {"Signal", 150},           {"Dimension", 100}, {"Min", 50},          {"Max", 50},
    {"SignalType", 100},       {"Filter(s)", 100}, {"Composition", 100}, {"Pane: Signals", 175},
    {"Label/SignalType", 175}, {"Fs (Hz)", 100},
};
constexpr int32_t ColumnKindCount = static_cast<int32_t>(std::size(ColumnKinds));
// The width of a column of a kind outside the table that had none before.
constexpr int32_t DefaultColumnWidth = 50;
// First entry of both quick selection boxes; index 0 is what each box is put back to when the
// other one is used.
const char* const SelectItem = "- Select -";

// A row without calibration has an empty label.
std::string LabelOf(const TEDFCalibrationToSignalsLink& Row) {
  std::string Text;
  if (const TQVEDFCalibration* Calibration = Row.GetCalibration()) Calibration->GetLabel(Text);
  return Text;
}

std::string SourceTypeText(const TEDFSourceDataToScreenSignalLink& Source) {
  return Source.IsAnnotationSource() ? "Annotations" : "Samples";
}

// The sample frequency of a sampled source in English notation, "-" for an annotation source.
std::string SampleFrequencyText(const TEDFSourceDataToScreenSignalLink& Source) {
  // GetSamplesCombiSignal is reached only for a sampled source that has a combination, so both
  // tests must come first.
  if (Source.IsAnnotationSource() || Source.GetCombiSignal() == nullptr) return "-";
  return FloatToStr(Source.GetSamplesCombiSignal()->SampleFrequency(), EnglishFormatSettings());
}

// An empty prefix matches nothing; otherwise an empty box text would select every entry. "EEG"
// matches "eeg Fp1", since only the first three characters are compared.
bool StartsTextIgnoringCase(const std::string& Prefix, const std::string& Text) {
  if (Prefix.empty() || Prefix.size() > Text.size()) return false;
  return SameText(Text.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// ---- Texts ----

std::string SignalTreeCellText(const TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex, bool RowEntry,
                               int32_t Kind) {
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  // Source stays null for a row entry even when SourceIndex is valid, as it can be in list mode 1.
  // The source columns of a row entry are therefore empty unless the case below handles RowEntry
  // itself.
  const TEDFSourceDataToScreenSignalLink* Source =
      !RowEntry && SourceIndex >= 0 && SourceIndex < Row.GetSourceCount() ? Row.GetSource(SourceIndex) : nullptr;
  const TCustomEDFCombiSignal* Combi = Source != nullptr ? Source->GetCombiSignal() : nullptr;
  switch (Kind) {
    case ckSignal: return RowEntry ? LabelOf(Row) : std::string();
    case ckDimension: return RowEntry && Calibration != nullptr ? Calibration->Unit() : std::string();
    case ckMin:
    case ckMax:
      if (!RowEntry || Calibration == nullptr) return {};
      // The limits follow the user's number format here, while the hint text and the sample
      // frequency are written in English notation.
      return FloatToStrF(Kind == ckMin ? Calibration->Minimum() : Calibration->Maximum(), TFloatFormat::ffGeneral, 18,
                         18, UserDefaultFormatSettings());
    case ckSignalType: return Source != nullptr ? SourceTypeText(*Source) : std::string();
    case ckFilters: return Combi != nullptr ? Combi->FilterText() : std::string();
    case ckComposition: return Combi != nullptr ? Combi->Definition() : std::string();
    case ckPaneSignals:
      if (RowEntry) return LabelOf(Row);
      return Combi != nullptr ? Combi->DerivedLabel() : std::string();
    case ckLabelSignalType:
      if (RowEntry) return LabelOf(Row);
      return Source != nullptr ? SourceTypeText(*Source) : std::string();
    case ckSampleFrequency:
      if (RowEntry) {
        // A row has no frequency of its own, so it shows that of its first sampled source, or "-"
        // when it has only annotations or no source.
        const TEDFSourceDataToScreenSignalLink* First = Row.GetFirstSamplesSource();
        return First != nullptr ? SampleFrequencyText(*First) : "-";
      }
      return Source != nullptr ? SampleFrequencyText(*Source) : std::string();
    default: return {};
  }
}

// Each bit of Flags adds one part, in the order label, range, filter. The parts are joined by a
// carriage return, which the model's data() turns into a line feed for the tooltip.
std::string SignalTreeHintText(const TEDFCalibrationToSignalsLink& Row, uint8_t Flags) {
  std::string Text;
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  if ((Flags & hcLabel) != 0) Text = LabelOf(Row);
  if ((Flags & hcRange) != 0 && Calibration != nullptr) {
    // The separator is written only after earlier text, so a hint without label does not begin
    // with an empty line.
    if (!Text.empty()) Text += "\r";
    Text += FloatToEnglishText(Calibration->Minimum()) + " - " + FloatToEnglishText(Calibration->Maximum()) + " " +
            Calibration->Unit();
  }
  if ((Flags & hcFilter) != 0) {
    const TEDFSourceDataToScreenSignalLink* First = Row.GetFirstSamplesSource();
    if (First != nullptr && First->GetCombiSignal() != nullptr) {
      if (!Text.empty()) Text += "\r";
      Text += First->GetCombiSignal()->FilterText();
    }
  }
  return Text;
}

// The tolerance is 1e-16 of the smaller magnitude but at least 1e-16. For rates near 256 it is
// about 2.56e-14; for 0.5 the lower bound applies. A NaN equals nothing, not even another NaN.
bool SameSampleFrequency(long double A, long double B) {
  const long double Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-16L, 1e-16L);
  return std::fabs(A - B) <= Epsilon;
}

// ---- TSignalTreeModel ----

QModelIndex TSignalTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  // An index carries the entry's number in FEntries as its internal id, while its row is the
  // position among its siblings. The other methods find the entry from the id alone.
  if (Row < 0 || Column < 0 || Column >= columnCount()) return {};
  if (!Parent.isValid()) {
    if (Row >= static_cast<int>(FTop.size())) return {};
    return createIndex(Row, Column, static_cast<quintptr>(FTop[static_cast<size_t>(Row)]));
  }
  // The parent's id is used without a range check, so the parent must be an index of this model
  // made since the last rebuild.
  const TEntry& P = FEntries[static_cast<size_t>(Parent.internalId())];
  if (Row >= static_cast<int>(P.Children.size())) return {};
  return createIndex(Row, Column, static_cast<quintptr>(P.Children[static_cast<size_t>(Row)]));
}

// The stored Position gives the parent's row without a search. Parents are reported in column 0,
// the only column that has children.
QModelIndex TSignalTreeModel::parent(const QModelIndex& Child) const {
  if (!Child.isValid()) return {};
  const TEntry& E = FEntries[static_cast<size_t>(Child.internalId())];
  if (E.Parent < 0) return {};
  return createIndex(FEntries[static_cast<size_t>(E.Parent)].Position, 0, static_cast<quintptr>(E.Parent));
}

int TSignalTreeModel::rowCount(const QModelIndex& Parent) const {
  if (!Parent.isValid()) return static_cast<int>(FTop.size());
  // By Qt's convention only column 0 carries children; answering for the other columns would
  // repeat the subtree under each of them.
  if (Parent.column() != 0) return 0;
  return static_cast<int>(FEntries[static_cast<size_t>(Parent.internalId())].Children.size());
}

// The headers alone decide the column count, at both levels of the tree.
int TSignalTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(FHeaders.size()); }

QVariant TSignalTreeModel::data(const QModelIndex& Index, int Role) const {
  const int32_t E = EntryOfIndex(Index);
  if (E < 0) return {};
  const TEntry& Entry = FEntries[static_cast<size_t>(E)];
  if (Role == Qt::DisplayRole) {
    const auto Column = static_cast<size_t>(Index.column());
    // The frame replaces FColumns before it passes on the new headers, so for a moment the view
    // may ask for a column that FColumns no longer has.
    if (Column >= FFrame.FColumns.size()) return {};
    // Labels and dimensions come from headers and may hold code-page bytes.
    return ByteTextToQString(
        SignalTreeCellText(*Entry.Row, Entry.SourceIndex, Entry.Parent < 0, FFrame.FColumns[Column]));
  }
  if (Role == Qt::ToolTipRole) {
    const std::string Hint = FFrame.EntryHint(E);
    if (Hint.empty()) return {};
    // Tooltips break lines at a line feed, not at the carriage return used in the hint text.
    return QString::fromStdString(Hint).replace('\r', '\n');
  }
  return {};
}

QVariant TSignalTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  if (Section < 0 || Section >= static_cast<int>(FHeaders.size())) return {};
  return QString::fromStdString(FHeaders[static_cast<size_t>(Section)]);
}

// A disabled entry stays visible but can't be selected. Rebuild uses this for rows that only head
// their sources.
Qt::ItemFlags TSignalTreeModel::flags(const QModelIndex& Index) const {
  const int32_t E = EntryOfIndex(Index);
  if (E < 0 || !FEntries[static_cast<size_t>(E)].Enabled) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Gives the column 0 index, which stands for the whole row in selection and hiding; an entry
// number out of range gives an invalid index.
QModelIndex TSignalTreeModel::IndexOfEntry(int32_t E) const {
  if (E < 0 || E >= static_cast<int32_t>(FEntries.size())) return {};
  return createIndex(FEntries[static_cast<size_t>(E)].Position, 0, static_cast<quintptr>(E));
}

// Returns -1 for an invalid index, one of another model or one whose entry no longer exists, so
// that data() and flags() can answer with nothing.
int32_t TSignalTreeModel::EntryOfIndex(const QModelIndex& Index) const {
  if (!Index.isValid() || Index.model() != this) return -1;
  const auto E = static_cast<int32_t>(Index.internalId());
  return E < static_cast<int32_t>(FEntries.size()) ? E : -1;
}

// Opens a model reset that only Finish closes. Entries are added between the two calls, without
// separate insert notifications to the view.
void TSignalTreeModel::Clear() {
  beginResetModel();
  FEntries.clear();
  FTop.clear();
}

int32_t TSignalTreeModel::AddRowEntry(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex, bool Enabled) {
  TEntry Entry;
  Entry.Row = Row;
  Entry.SourceIndex = SourceIndex;
  Entry.Enabled = Enabled;
  // The position is the size of the list before the entry is added, so the first row gets 0.
  Entry.Position = static_cast<int32_t>(FTop.size());
  FEntries.push_back(std::move(Entry));
  const auto E = static_cast<int32_t>(FEntries.size() - 1);
  FTop.push_back(E);
  return E;
}

int32_t TSignalTreeModel::AddSourceEntry(int32_t ParentEntry, int32_t SourceIndex) {
  TEntry Entry;
  // The parent is looked up by number each time and not held by reference, because adding to
  // FEntries may move its elements.
  Entry.Row = FEntries[static_cast<size_t>(ParentEntry)].Row;
  Entry.SourceIndex = SourceIndex;
  Entry.Parent = ParentEntry;
  Entry.Position = static_cast<int32_t>(FEntries[static_cast<size_t>(ParentEntry)].Children.size());
  FEntries.push_back(std::move(Entry));
  const auto E = static_cast<int32_t>(FEntries.size() - 1);
  FEntries[static_cast<size_t>(ParentEntry)].Children.push_back(E);
  return E;
}

// Must follow every Clear, also after an exception; until then the view waits for the end of the
// reset.
void TSignalTreeModel::Finish() { endResetModel(); }

// This is a complete reset of its own, needed because the column count changes, so it belongs
// outside a Clear and Finish pair.
void TSignalTreeModel::SetHeaders(const std::vector<std::string>& Texts) {
  beginResetModel();
  FHeaders = Texts;
  endResetModel();
}

// ---- TFrameTreeViewSelectSignals ----

TFrameTreeViewSelectSignals::TFrameTreeViewSelectSignals(QWidget* Parent) : QWidget(Parent) {
  setObjectName("FrameTreeViewSelectSignals");
  VSTAvailableSignals = new QTreeView(this);
  VSTAvailableSignals->setObjectName("VSTAvailableSignals");
  VSTAvailableSignals->setUniformRowHeights(true);
  VSTAvailableSignals->setAllColumnsShowFocus(true);
  // ApplyColumnWidths sizes the last column itself, so the header must not stretch it as well.
  VSTAvailableSignals->header()->setStretchLastSection(false);
  VSTAvailableSignals->header()->setSectionsMovable(false);
  FModel = new TSignalTreeModel(*this);
  // The model's constructor receives only the frame reference; with the frame as its parent it is
  // deleted along with it.
  FModel->setParent(this);
  VSTAvailableSignals->setModel(FModel);

  PnlSelectBy = new QWidget(this);
  PnlSelectBy->setObjectName("PnlSelectBy");
  GBSelectSignalsBy = new QGroupBox("Select signals by", PnlSelectBy);
  GBSelectSignalsBy->setObjectName("GBSelectSignalsBy");
  LblPhysiDim = new QLabel("Dimension:", GBSelectSignalsBy);
  LblPhysiDim->setObjectName("LblPhysiDim");
  CBSelectByPhysiDim = new QComboBox(GBSelectSignalsBy);
  CBSelectByPhysiDim->setObjectName("CBSelectByPhysiDim");
  LblSignalType = new QLabel("Signal type:", GBSelectSignalsBy);
  LblSignalType->setObjectName("LblSignalType");
  CBSelectBySignalType = new QComboBox(GBSelectSignalsBy);
  CBSelectBySignalType->setObjectName("CBSelectBySignalType");
  BtnClearSelection = new QPushButton("Clear selection", GBSelectSignalsBy);
  BtnClearSelection->setObjectName("BtnClearSelection");

  auto* Grid = new QGridLayout(GBSelectSignalsBy);
  Grid->addWidget(LblPhysiDim, 0, 0);
  Grid->addWidget(CBSelectByPhysiDim, 0, 1);
  Grid->addWidget(LblSignalType, 1, 0);
  Grid->addWidget(CBSelectBySignalType, 1, 1);
  Grid->addWidget(BtnClearSelection, 2, 0, 1, 2, Qt::AlignRight);
  Grid->setColumnStretch(1, 1);
  auto* SelectByLayout = new QVBoxLayout(PnlSelectBy);
  SelectByLayout->setContentsMargins(0, 0, 0, 0);
  SelectByLayout->addWidget(GBSelectSignalsBy);
  auto* Main = new QVBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->addWidget(VSTAvailableSignals, 1);
  Main->addWidget(PnlSelectBy);

  // setModel gives the view a new selection model, so this connection has to come after it. While
  // FQuiet is above zero the change is not reported; methods that alter several entries report
  // once at their end.
  connect(VSTAvailableSignals->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded("TFrameTreeViewSelectSignals", "VSTAvailableSignalsChange", [this] {
            if (FQuiet == 0) FireSelectionChange();
          }));
  connect(VSTAvailableSignals, &QTreeView::clicked, this,
          Guarded("TFrameTreeViewSelectSignals", "VSTAvailableSignalsClick", [this] {
            // The callbacks are optional, and calling an empty std::function would throw.
            if (FOnTreeClick) FOnTreeClick(this);
          }));
  connect(VSTAvailableSignals, &QTreeView::doubleClicked, this,
          Guarded("TFrameTreeViewSelectSignals", "VSTAvailableSignalsDblClick", [this] {
            if (FOnTreeDblClick) FOnTreeDblClick(this);
          }));
  connect(BtnClearSelection, &QPushButton::clicked, this,
          Guarded("TFrameTreeViewSelectSignals", "BtnClearSelectionClick", [this] { ClearSelection(); }));
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
  // or resetting a box in code does not start a selection.
  connect(CBSelectByPhysiDim, &QComboBox::activated, this,
          Guarded("TFrameTreeViewSelectSignals", "CBSelectByPhysiDimChange", [this] { CBSelectByPhysiDimChange(); }));
  connect(
      CBSelectBySignalType, &QComboBox::activated, this,
      Guarded("TFrameTreeViewSelectSignals", "CBSelectBySignalTypeChange", [this] { CBSelectBySignalTypeChange(); }));
  // The last column follows the tree's width.
  VSTAvailableSignals->viewport()->installEventFilter(this);

  // These setters use the widgets, and SetColumns also rebuilds the tree, so they come last.
  SetMultiSelect(true);
  SetShowSelectBy(true);
  SetColumns({ckSignal, ckDimension});
}

TFrameTreeViewSelectSignals::~TFrameTreeViewSelectSignals() = default;

// ---- Setters ----

void TFrameTreeViewSelectSignals::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  // The entries keep plain pointers to the rows of this list. After rows are removed, the tree
  // must be rebuilt before it is used again; null empties it.
  FCalibrationLinks = List;
  Rebuild();
}

void TFrameTreeViewSelectSignals::SetIncludeAnnotationSignals(bool Value) {
  FIncludeAnnotationSignals = Value;
  Rebuild();
}

void TFrameTreeViewSelectSignals::SetIncludeSampleSignals(bool Value) {
  FIncludeSampleSignals = Value;
  Rebuild();
}

void TFrameTreeViewSelectSignals::SetShowSourceSignals(bool Value) {
  FShowSourceSignals = Value;
  Rebuild();
}

// Sets the kinds shown, from left to right, and rebuilds. Fit-to-contents marks are cleared, so
// SetColumnFitsContents has to be called after this.
void TFrameTreeViewSelectSignals::SetColumns(const std::vector<int32_t>& Kinds) {
  FColumns = Kinds;
  const size_t Count = Kinds.size();
  FHeaderTexts.resize(Count);
  // Only positions that are new get the default width. A kind outside the table keeps the width
  // and header its position had before: widths {150, 100} grown by one unknown kind become {150,
  // 100, 50}.
  FWidths.resize(Count, DefaultColumnWidth);
  FFitsContents.assign(Count, false);
  for (size_t I = 0; I < Count; ++I) {
    if (Kinds[I] < 0 || Kinds[I] >= ColumnKindCount) continue;
    FHeaderTexts[I] = ColumnKinds[static_cast<size_t>(Kinds[I])].Header;
    FWidths[I] = ColumnKinds[static_cast<size_t>(Kinds[I])].Width;
  }
  // The headers go first because the rebuild ends in ApplyColumnWidths, which does nothing while
  // the header's column count differs from FWidths.
  FModel->SetHeaders(FHeaderTexts);
  VSTAvailableSignals->setHeaderHidden(Count == 0);
  Rebuild();
}

void TFrameTreeViewSelectSignals::SetColumnFitsContents(int32_t Column, bool Value) {
  // A column that does not exist is ignored.
  if (Column < 0 || Column >= static_cast<int32_t>(FFitsContents.size())) return;
  FFitsContents[static_cast<size_t>(Column)] = Value;
  ApplyColumnWidths();
}

void TFrameTreeViewSelectSignals::SetMultiSelect(bool Value) {
  VSTAvailableSignals->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
}

void TFrameTreeViewSelectSignals::SetShowSelectBy(bool Value) {
  FShowSelectBy = Value;
  PnlSelectBy->setVisible(Value);
}

// Offers the label of each default after the head entry. SelectBySignalType works with the label
// text, not with the position in this list.
void TFrameTreeViewSelectSignals::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  FDefaultCalibrations = List;
  CBSelectBySignalType->clear();
  CBSelectBySignalType->addItem(SelectItem);
  if (List != nullptr)
    for (int32_t I = 0; I < List->Count(); ++I)
      CBSelectBySignalType->addItem(QString::fromStdString(List->GetItem(I).Label));
  CBSelectBySignalType->setCurrentIndex(0);
}

// ---- Rebuild and columns ----

bool TFrameTreeViewSelectSignals::HiddenByCallback(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex) {
  // Without a callback no entry is hidden.
  return OnHideSignal && OnHideSignal(this, Row, SourceIndex);
}

// Fills the model inside one reset, then applies to the view what depends on finished indexes:
// hidden rows, expansion and widths. Last it refills the dimension box. The reset drops the
// selection, and this is not reported through OnSelectionChange.
void TFrameTreeViewSelectSignals::Rebuild() {
  ++FQuiet;
  // The cursors are entry numbers and mean nothing once the entries are replaced.
  FSelectedCursor = FListedCursor = -1;
  std::vector<std::string> Dimensions;
  FModel->Clear();
  try {
    if (FCalibrationLinks != nullptr) {
      FListedCount = 0;
      // A hidden entry only becomes invisible; a shown one counts as listed.
      const auto HideOrCount = [this](int32_t E) {
        const TSignalTreeModel::TEntry& Entry = FModel->Entries()[static_cast<size_t>(E)];
        if (HiddenByCallback(Entry.Row, Entry.SourceIndex))
          FModel->SetHidden(E, true);
        else
          ++FListedCount;
      };
      for (int32_t R = 0; R < FCalibrationLinks->GetCount(); ++R) {
        TEDFCalibrationToSignalsLink* Row = FCalibrationLinks->GetItem(R);
        int32_t E;
        if (FListMode == 0) {
          // List mode 0 takes a row when it has a combination of an included kind.
          if (!((FIncludeSampleSignals && Row->GetSamplesCombiSignalCount() > 0) ||
                (FIncludeAnnotationSignals && Row->GetAnnotationCombiSignalCount() > 0)))
            continue;
          // With sources shown, the row is only a disabled heading and its sources are what can be
          // picked; without them the row itself is. A row with two sampled sources and one
          // annotation source, with only samples included, gives a heading and two entries.
          E = FModel->AddRowEntry(Row, -1, !FShowSourceSignals);
          if (!FShowSourceSignals) HideOrCount(E);
          if (FShowSourceSignals) {
            for (int32_t J = 0; J < Row->GetSourceCount(); ++J) {
              const bool Annotations = Row->GetSource(J)->IsAnnotationSource();
              // The kind is tested again for each source, since a row accepted for its samples may
              // also hold annotations that are not wanted.
              if ((FIncludeSampleSignals && !Annotations) || (FIncludeAnnotationSignals && Annotations))
                HideOrCount(FModel->AddSourceEntry(E, J));
            }
          }
        } else if (FListMode == 1) {
          // List mode 1 lets the row entry stand for its sampled sources and puts only annotation
          // sources below it.
          if (!((FIncludeSampleSignals && Row->GetSamplesSourceCount() > 0) ||
                (FIncludeAnnotationSignals && Row->GetAnnotationSourceCount() > 0)))
            continue;
          // Index of the first sampled source, or -1 when the row has annotations only; the loop
          // ends at the first hit.
          int32_t FirstSampled = -1;
          for (int32_t J = 0; J < Row->GetSourceCount() && FirstSampled < 0; ++J)
            if (!Row->GetSource(J)->IsAnnotationSource()) FirstSampled = J;
          // A row without sampled sources is still added, but disabled, as the heading of its
          // annotation entries.
          E = FModel->AddRowEntry(Row, FirstSampled, Row->GetSamplesSourceCount() > 0);
          if (FIncludeAnnotationSignals && Row->GetAnnotationSourceCount() > 0) {
            for (int32_t K = 0; K < Row->GetSourceCount(); ++K)
              if (Row->GetSource(K)->IsAnnotationSource()) HideOrCount(FModel->AddSourceEntry(E, K));
          }
        } else {
          // Other list modes add no entries, and their rows offer no dimension either.
          continue;
        }
        // Only rows that got an entry reach this point, so the box offers no dimension of a row
        // that was left out.
        if (const TQVEDFCalibration* Calibration = Row->GetCalibration()) {
          const std::string Dimension = Trim(BaseDimension(Calibration->Unit()));
          if (!Dimension.empty()) Dimensions.push_back(Dimension);
        }
      }
    }
  } catch (...) {
    // The reset must be closed and FQuiet lowered on failure too; otherwise the view would stay in
    // the reset and selection changes would be muted from then on.
    FModel->Finish();
    --FQuiet;
    throw;
  }
  FModel->Finish();
  // Hiding is a state of the view that a model reset discards, so it is applied after Finish, when
  // the new indexes are valid. The model itself still counts hidden entries as rows.
  for (int32_t E = 0; E < static_cast<int32_t>(FModel->Entries().size()); ++E) {
    if (!FModel->Entries()[static_cast<size_t>(E)].Hidden) continue;
    const QModelIndex Index = FModel->IndexOfEntry(E);
    VSTAvailableSignals->setRowHidden(Index.row(), Index.parent(), true);
  }
  VSTAvailableSignals->expandAll();
  // Tree lines only where there are children to show.
  VSTAvailableSignals->setRootIsDecorated(std::any_of(FModel->Entries().begin(), FModel->Entries().end(),
                                                      [](const auto& Entry) { return !Entry.Children.empty(); }));
  // Comes after hiding and expanding because the fitted widths are measured on the visible
  // entries.
  ApplyColumnWidths();
  --FQuiet;

  // Without a list the dimension box keeps its entries.
  if (FCalibrationLinks == nullptr) return;
  // Sorted without duplicates, ignoring case, as a sorted text list keeps them.
  const auto Less = [](const std::string& A, const std::string& B) { return UpperCase(A) < UpperCase(B); };
  // The stable sort leaves spellings that differ only in case in row order, so the one met first
  // survives: "mmHg" followed by "MMHG" leaves "mmHg".
  std::stable_sort(Dimensions.begin(), Dimensions.end(), Less);
  Dimensions.erase(std::unique(Dimensions.begin(), Dimensions.end(),
                               [](const std::string& A, const std::string& B) { return SameText(A, B); }),
                   Dimensions.end());
  CBSelectByPhysiDim->clear();
  // With no dimension the box stays empty, even without the head entry, which is why
  // SelectBySignalType checks the count before it sets index 0.
  if (Dimensions.empty()) return;
  CBSelectByPhysiDim->addItem(SelectItem);
  for (const std::string& Dimension : Dimensions) CBSelectByPhysiDim->addItem(QString::fromStdString(Dimension));
  CBSelectByPhysiDim->setCurrentIndex(0);
}

void TFrameTreeViewSelectSignals::ApplyColumnWidths() {
  QHeaderView* Header = VSTAvailableSignals->header();
  const auto Count = static_cast<int32_t>(FWidths.size());
  // While SetColumns is at work the header may still have the old number of columns; the widths
  // are then left alone until the rebuild.
  if (Count == 0 || Header->count() != Count) return;
  // Works on a copy so that FWidths keeps the set widths. Otherwise a column once widened for a
  // long text could never shrink again.
  std::vector<int32_t> Widths = FWidths;
  // The tree's own hint (public through the item-view base) measures the visible entries of a column.
  const QAbstractItemView& View = *VSTAvailableSignals;
  for (int32_t I = 0; I < Count; ++I) {
    int32_t& Width = Widths[static_cast<size_t>(I)];
    // Fitting only widens: the set width remains the minimum, and the header text is measured too.
    if (FFitsContents[static_cast<size_t>(I)])
      Width = std::max({Width, View.sizeHintForColumn(I), Header->sectionSizeHint(I)});
  }
  int32_t Others = 0;
  for (int32_t I = 0; I < Count; ++I) {
    Header->resizeSection(I, Widths[static_cast<size_t>(I)]);
    if (I < Count - 1) Others += Widths[static_cast<size_t>(I)];
  }
  const int32_t Client = VSTAvailableSignals->viewport()->width();
  // The last column takes the space left over. Widths 150 and 100 in a viewport of 400 make it
  // 250; in a viewport of 200 it keeps its 100 and the tree scrolls.
  if (Others + Widths.back() < Client) Header->resizeSection(Count - 1, Client - Others);
}

bool TFrameTreeViewSelectSignals::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VSTAvailableSignals->viewport() && Event->type() == QEvent::Resize)
    GuardCall("TFrameTreeViewSelectSignals", "VSTAvailableSignalsResize", [this] { ApplyColumnWidths(); });
  // The event is passed on, so the tree still handles its own resize.
  return QWidget::eventFilter(Watched, Event);
}

// ---- Selection ----

void TFrameTreeViewSelectSignals::FireSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

// Selections cover whole rows, so asking for column 0 is enough.
bool TFrameTreeViewSelectSignals::IsEntrySelected(int32_t E) const {
  return VSTAvailableSignals->selectionModel()->isSelected(FModel->IndexOfEntry(E));
}

bool TFrameTreeViewSelectSignals::IsEntryHidden(int32_t E) const {
  return E >= 0 && E < static_cast<int32_t>(FModel->Entries().size()) &&
         FModel->Entries()[static_cast<size_t>(E)].Hidden;
}

// Returns the state read back from the selection model, not the one asked for, so SelectRow can
// tell whether an entry really took the selection.
bool TFrameTreeViewSelectSignals::SetEntrySelected(int32_t E, bool Value) {
  const QModelIndex Index = FModel->IndexOfEntry(E);
  QItemSelectionModel* Selection = VSTAvailableSignals->selectionModel();
  if (Value) {
    // The selection model does not hold a single-selection tree to one entry by itself.
    const bool Single = VSTAvailableSignals->selectionMode() == QAbstractItemView::SingleSelection;
    // In a single-selection tree each call replaces the one before, so when a loop selects several
    // matches the last one remains.
    Selection->select(Index, (Single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                 QItemSelectionModel::Rows);
  } else {
    Selection->select(Index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
  return Selection->isSelected(Index);
}

template <class TAccept>
void TFrameTreeViewSelectSignals::Step(int32_t& Cursor, bool First, TAccept Accept, TEDFCalibrationToSignalsLink*& Row,
                                       int32_t& SourceIndex) {
  // Shared walk of the four iterators: looks for the next entry that Accept takes and remembers it
  // in Cursor. At the end it gives a null row and source index -1.
  const auto Count = static_cast<int32_t>(FModel->Entries().size());
  // A negative cursor starts at entry 0. As the end of the walk also sets it to -1, a further call
  // to a Next method begins again at the front; loops must stop at the null row.
  for (int32_t E = First || Cursor < 0 ? 0 : Cursor + 1; E < Count; ++E) {
    if (!Accept(E)) continue;
    Cursor = E;
    Row = FModel->Entries()[static_cast<size_t>(E)].Row;
    SourceIndex = FModel->Entries()[static_cast<size_t>(E)].SourceIndex;
    return;
  }
  Cursor = -1;
  Row = nullptr;
  SourceIndex = -1;
}

// Selected and listed entries have separate cursors, so one walk may run inside the other, but two
// walks of the same kind would disturb each other.
void TFrameTreeViewSelectSignals::GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Step(
      FSelectedCursor, true, [this](int32_t E) { return IsEntrySelected(E); }, Row, SourceIndex);
}

void TFrameTreeViewSelectSignals::GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Step(
      FSelectedCursor, false, [this](int32_t E) { return IsEntrySelected(E); }, Row, SourceIndex);
}

void TFrameTreeViewSelectSignals::GetFirstListed(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Step(
      FListedCursor, true, [this](int32_t E) { return !IsEntryHidden(E); }, Row, SourceIndex);
}

void TFrameTreeViewSelectSignals::GetNextListed(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Step(
      FListedCursor, false, [this](int32_t E) { return !IsEntryHidden(E); }, Row, SourceIndex);
}

// Counts entries, not cells: a selected row counts once however many columns it has.
int32_t TFrameTreeViewSelectSignals::GetSelectedCount() const {
  int32_t Count = 0;
  for (int32_t E = 0; E < static_cast<int32_t>(FModel->Entries().size()); ++E)
    if (IsEntrySelected(E)) ++Count;
  return Count;
}

// The selection model's own signal is muted, and the change is then reported exactly once, even if
// nothing was selected before.
void TFrameTreeViewSelectSignals::ClearSelection() {
  ++FQuiet;
  VSTAvailableSignals->selectionModel()->clearSelection();
  --FQuiet;
  FireSelectionChange();
}

void TFrameTreeViewSelectSignals::SelectFirst() {
  ++FQuiet;
  const auto& Entries = FModel->Entries();
  for (int32_t E = 0; E < static_cast<int32_t>(Entries.size()); ++E) {
    // Headings and hidden entries are passed over, so the first entry the user could pick is
    // taken.
    if (!Entries[static_cast<size_t>(E)].Enabled || Entries[static_cast<size_t>(E)].Hidden) continue;
    SetEntrySelected(E, true);
    // Makes the entry current for the keyboard as well; NoUpdate keeps the selection as it was
    // just set.
    VSTAvailableSignals->selectionModel()->setCurrentIndex(FModel->IndexOfEntry(E), QItemSelectionModel::NoUpdate);
    break;
  }
  --FQuiet;
  FireSelectionChange();
}

// Selects every entry that belongs to Row, its source entries included. With multiple selection
// they are added to what is already selected. Nothing is reported when no entry took the
// selection.
void TFrameTreeViewSelectSignals::SelectRow(const TEDFCalibrationToSignalsLink* Row) {
  bool Any = false;
  ++FQuiet;
  for (int32_t E = 0; E < static_cast<int32_t>(FModel->Entries().size()); ++E)
    if (FModel->Entries()[static_cast<size_t>(E)].Row == Row && SetEntrySelected(E, true)) Any = true;
  --FQuiet;
  if (Any) FireSelectionChange();
}

// Replaces the selection by the entries whose unit has the same base dimension as the box text.
// Entries passed over below stay unselected because the selection is cleared first.
void TFrameTreeViewSelectSignals::SelectByDimension() {
  const std::string Text = CBSelectByPhysiDim->currentText().toStdString();
  ++FQuiet;
  VSTAvailableSignals->selectionModel()->clearSelection();
  for (int32_t E = 0; E < static_cast<int32_t>(FModel->Entries().size()); ++E) {
    const TSignalTreeModel::TEntry& Entry = FModel->Entries()[static_cast<size_t>(E)];
    // An entry without source is judged by the unit of the row's calibration, and only if the row
    // has samples; an entry with a source is judged by the physical dimension of its own signal.
    if (Entry.SourceIndex < 0) {
      const TQVEDFCalibration* Calibration = Entry.Row->GetCalibration();
      if (Entry.Row->GetSamplesSourceCount() > 0 && Calibration != nullptr)
        SetEntrySelected(E, SameBaseDimension(Text, Calibration->Unit()));
      continue;
    }
    const TEDFSourceDataToScreenSignalLink* Source = Entry.Row->GetSource(Entry.SourceIndex);
    // Annotation sources and sources without combination are left out before GetSamplesCombiSignal
    // is used.
    if (Source->IsAnnotationSource() || Source->GetCombiSignal() == nullptr) continue;
    SetEntrySelected(E, SameBaseDimension(Text, Source->GetSamplesCombiSignal()->GetPhysicalDimension()));
  }
  --FQuiet;
  FireSelectionChange();
}

// Selects the entries whose label begins with the chosen default's label, ignoring case: "EEG"
// takes "EEG Fp1" as well as "eeg". Row entries without source use the calibration label, the
// others the label derived from their combination.
void TFrameTreeViewSelectSignals::SelectBySignalType() {
  if (CBSelectByPhysiDim->count() > 0) {
    // Only one of the two boxes shows a choice at a time; the blocker keeps this reset from
    // sending signals.
    const QSignalBlocker Blocker(CBSelectByPhysiDim);
    CBSelectByPhysiDim->setCurrentIndex(0);
  }
  const std::string Text = CBSelectBySignalType->currentText().toStdString();
  ++FQuiet;
  VSTAvailableSignals->selectionModel()->clearSelection();
  for (int32_t E = 0; E < static_cast<int32_t>(FModel->Entries().size()); ++E) {
    const TSignalTreeModel::TEntry& Entry = FModel->Entries()[static_cast<size_t>(E)];
    // Stays empty when the source has no combination, and an empty label matches no prefix.
    std::string Label;
    if (Entry.SourceIndex < 0) {
      Label = LabelOf(*Entry.Row);
    } else if (const TCustomEDFCombiSignal* Combi = Entry.Row->GetSource(Entry.SourceIndex)->GetCombiSignal()) {
      Label = Combi->DerivedLabel();
    }
    SetEntrySelected(E, StartsTextIgnoringCase(Text, Label));
  }
  --FQuiet;
  FireSelectionChange();
}

// The other box is reset here and not in SelectByDimension, whereas SelectBySignalType resets the
// dimension box itself.
void TFrameTreeViewSelectSignals::CBSelectByPhysiDimChange() {
  if (CBSelectBySignalType->count() > 0) {
    const QSignalBlocker Blocker(CBSelectBySignalType);
    CBSelectBySignalType->setCurrentIndex(0);
  }
  SelectByDimension();
  // Moves the keyboard focus from the box to the tree, so that the next keys act on the new
  // selection.
  VSTAvailableSignals->setFocus();
}

void TFrameTreeViewSelectSignals::CBSelectBySignalTypeChange() {
  SelectBySignalType();
  VSTAvailableSignals->setFocus();
}

// The hint is built from the row alone, so a source entry shows the same text as the row it
// belongs to. It is empty when no hint contents are set.
std::string TFrameTreeViewSelectSignals::EntryHint(int32_t E) const {
  if (E < 0 || E >= static_cast<int32_t>(FModel->Entries().size()) || FHintContents == 0) return {};
  return SignalTreeHintText(*FModel->Entries()[static_cast<size_t>(E)].Row, FHintContents);
}

}  // namespace quorvel
