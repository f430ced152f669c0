// The label column: its rows, their heights and order, its drawing, its areas and the drags
// that pan and zoom a row's range, move a row border and move a row.
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/gui/graphics/Cursors.h"
#include "foundation/gui/graphics/mtRestore.h"
#include "viewer/display/helpers/rows/RowGeometry.h"

namespace quorvel {

namespace {

// The lower bound is one above the smallest int32_t, so a clamped value can be negated without
// overflow.
int32_t Clamp32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -2147483647, 2147483647)); }

// Holds the panel frozen for a scope; the end of the last freeze repaints.
class TFreeze {
 public:
  explicit TFreeze(TCustomVBDrawPanel& Panel) : FPanel(Panel) { FPanel.BeginUpdate(); }
  // EndUpdate may repaint, and a repaint can throw. Destructors are noexcept by default, which
  // would end the program there; noexcept(false) lets the exception reach the caller.
  ~TFreeze() noexcept(false) { FPanel.EndUpdate(); }
  TFreeze(const TFreeze&) = delete;
  TFreeze& operator=(const TFreeze&) = delete;

 private:
  TCustomVBDrawPanel& FPanel;
};

// Holds a row's update bracket for a scope.
class TRowUpdate {
 public:
  explicit TRowUpdate(TQVCustomCalibration& Row) : FRow(Row) { FRow.BeginUpdate(); }
  // EndUpdate runs the row's event handlers, whose exceptions must be able to leave this
  // destructor too.
  ~TRowUpdate() noexcept(false) { FRow.EndUpdate(); }
  TRowUpdate(const TRowUpdate&) = delete;
  TRowUpdate& operator=(const TRowUpdate&) = delete;

 private:
  TQVCustomCalibration& FRow;
};

// Both range tests rely on the order of the area codes: body 768, label 769, top value 770, bottom
// value 771, border 772. A code inserted between them would count as a row drag.
bool IsRowDragArea(TPanelArea Area) { return Area >= acRowBody && Area <= acRowBorder; }
bool IsRangeDragArea(TPanelArea Area) { return Area >= acRowLabel && Area <= acRowBottomValue; }

}  // namespace

TQVCustomSignalCalibrationPanel::TQVCustomSignalCalibrationPanel(QWidget* Parent) : TQVCustomPanel(Parent) {}

// The rows go while the panel's other members still exist. Mouse settings that a hover changed are
// put back as well, since no area leave need come before the destruction.
TQVCustomSignalCalibrationPanel::~TQVCustomSignalCalibrationPanel() {
  // The rows' events point back into this panel.
  FActiveCalibration = nullptr;
  FCalibrations.clear();
  RestoreMouseSettings();
}

// ---- Rows ----

std::unique_ptr<TQVCustomCalibration> TQVCustomSignalCalibrationPanel::CreateCalibration(TCustomDrawPanel* Panel) {
  return std::make_unique<TQVCustomCalibration>(Panel);
}

// For operations that change the list, where a wrong index is a programming error. GetCalibration
// answers the same index with null instead, which the mouse code relies on for its -1.
void TQVCustomSignalCalibrationPanel::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCalibrationCount()) {
    throw EProgram(Format("List index out of bounds (%d)", {Index}));
  }
}

TQVCustomCalibration* TQVCustomSignalCalibrationPanel::GetCalibration(int32_t Index) const {
  if (Index < 0 || Index >= GetCalibrationCount()) return nullptr;
  return FCalibrations[static_cast<size_t>(Index)].get();
}

int32_t TQVCustomSignalCalibrationPanel::IndexOfCalibration(const TQVCustomCalibration* Row) const {
  if (Row == nullptr) return -1;
  for (size_t I = 0; I < FCalibrations.size(); ++I) {
    if (FCalibrations[I].get() == Row) return static_cast<int32_t>(I);
  }
  return -1;
}

// Receives each row's OnChange. The repaint comes first, so the outside handler finds the column
// drawn and the row's Modified cleared; under a freeze the repaint waits for the last EndUpdate,
// but the handler is still called.
void TQVCustomSignalCalibrationPanel::CalibrationChanged(TQVCustomCalibration* Sender) {
  if (!IsUpdating()) Repaint();
  if (FOnCalibrationChange) FOnCalibrationChange(Sender);
}

int32_t TQVCustomSignalCalibrationPanel::AddCalibration() {
  std::unique_ptr<TQVCustomCalibration> Row = CreateCalibration(this);
  if (!Row) return -1;
  // Set before OnChange is connected, so the default precision raises no event for a row that is
  // not yet in the list.
  Row->SetPrecision(FDefaultPrecision);
  Row->OnChange = [this](TQVCustomCalibration* Sender) { CalibrationChanged(Sender); };
  FCalibrations.push_back(std::move(Row));
  TQVCustomCalibration* Added = FCalibrations.back().get();
  if (FCalibrations.size() == 1) FActiveCalibration = Added;
  // Height changes go straight to the outside handler, without a repaint of their own; the repaint
  // comes through OnChange, which SetHeight raises as well.
  Added->OnHeightChange = FOnCalibrationChange;
  Repaint();
  return GetCalibrationCount() - 1;
}

void TQVCustomSignalCalibrationPanel::ClearCalibrations() {
  if (FCalibrations.empty()) return;
  FActiveCalibration = nullptr;
  FCalibrations.clear();
  Repaint();
}

void TQVCustomSignalCalibrationPanel::DeleteCalibration(int32_t Index) {
  CheckIndex(Index);
  // Must be read before the erase, which destroys the row that FActiveCalibration may point to.
  const bool WasActive = FCalibrations[static_cast<size_t>(Index)].get() == FActiveCalibration;
  if (WasActive) FActiveCalibration = nullptr;
  FCalibrations.erase(FCalibrations.begin() + Index);
  if (WasActive && !FCalibrations.empty()) {
    // The row that moved up into the gap becomes active, or the new last row when the last was
    // deleted: of three rows, deleting active row 2 activates row 1, deleting active row 0
    // activates the former row 1.
    FActiveCalibration = FCalibrations[static_cast<size_t>(std::min(Index, GetCalibrationCount() - 1))].get();
  }
  Repaint();
  // Fires only when rows stood below the deleted one, as only those have moved up.
  if (Index < GetCalibrationCount() && OnRowHeightsChanged) OnRowHeightsChanged(this);
}

void TQVCustomSignalCalibrationPanel::ExchangeRows(int32_t I, int32_t J) {
  CheckIndex(I);
  CheckIndex(J);
  if (I == J) return;
  // Swaps the owning pointers, not the rows themselves, so row addresses, and with them
  // FActiveCalibration, stay valid.
  std::swap(FCalibrations[static_cast<size_t>(I)], FCalibrations[static_cast<size_t>(J)]);
  Repaint();
  if (OnRowsMoved) OnRowsMoved(this);
}

// Appends the row and then moves it, so a real insertion also fires OnRowsMoved while one at the
// end does not. Index is clamped: -5 inserts at the front, 99 in a short list at the end. Returns
// the final index, or -1 when no row was created.
int32_t TQVCustomSignalCalibrationPanel::InsertCalibration(int32_t Index) {
  const int32_t Added = AddCalibration();
  if (Added < 0) return Added;
  const int32_t Target = std::clamp(Index, 0, Added);
  if (Added != Target) {
    MoveRow(Added, Target);
  } else {
    Repaint();
  }
  return Target;
}

// To is the index the row has afterwards, counted with the row already taken out. From rows A B C
// D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
void TQVCustomSignalCalibrationPanel::MoveRow(int32_t From, int32_t To) {
  CheckIndex(From);
  CheckIndex(To);
  if (From == To) return;
  std::unique_ptr<TQVCustomCalibration> Row = std::move(FCalibrations[static_cast<size_t>(From)]);
  FCalibrations.erase(FCalibrations.begin() + From);
  FCalibrations.insert(FCalibrations.begin() + To, std::move(Row));
  Repaint();
  if (OnRowsMoved) OnRowsMoved(this);
}

void TQVCustomSignalCalibrationPanel::SetActiveCalibration(TQVCustomCalibration* Row) {
  if (Row == FActiveCalibration) return;
  FActiveCalibration = Row;
  Repaint();
}

void TQVCustomSignalCalibrationPanel::SetDefaultPrecision(int32_t N) {
  if (N == FDefaultPrecision) return;
  FDefaultPrecision = N;
  // Each row's change would otherwise repaint the whole column; the freeze leaves one repaint at
  // its end.
  const TFreeze Freeze(*this);
  for (const auto& Row : FCalibrations) Row->SetPrecision(N);
}

void TQVCustomSignalCalibrationPanel::SetOnCalibrationChange(TQVCustomCalibration::TCalibrationEvent Event) {
  FOnCalibrationChange = std::move(Event);
  // The rows hold copies of the handler for height changes, so each needs the new one. Their
  // OnChange needs nothing, as CalibrationChanged reads FOnCalibrationChange when it is called.
  for (const auto& Row : FCalibrations) Row->OnHeightChange = FOnCalibrationChange;
}

// ---- Heights ----

int32_t TQVCustomSignalCalibrationPanel::GetRowsHeight() const { return contentsRect().height() - TimeBarRows; }

// Gives for each row the height its label needs, or 0 when the row shows no label now. With
// Heights, the proposed new heights, only rows that would get lower are considered: a row of 40
// whose label needs 18 yields 18 for a proposed 12 and 0 for a proposed 45.
std::vector<int64_t> TQVCustomSignalCalibrationPanel::LabelNeeds(const std::vector<int64_t>* Heights) {
  const size_t Count = FCalibrations.size();
  std::vector<int64_t> Needs(Count, 0);
  // A label is a line of text or more: a row lower than a line shows none, and is not measured.
  TSize Line{-1, -1};
  TextExtent("Xy", Line);
  if (Line.cy <= 0) return Needs;
  for (size_t I = 0; I < Count; ++I) {
    const int32_t Now = FCalibrations[I]->Height();
    if (Now < Line.cy + 2 || (Heights != nullptr && I < Heights->size() && (*Heights)[I] >= Now)) continue;
    const int32_t Room = FCalibrations[I]->LabelRoom();
    if (Room > 0 && Now >= Room) Needs[I] = Room;
  }
  return Needs;
}

int32_t TQVCustomSignalCalibrationPanel::LabelsHeight() {
  int64_t Rows = 0;
  for (const int64_t Need : LabelNeeds(nullptr)) Rows += Need;
  if (Rows == 0) return 0;
  // The widget's height less its contents' height is the frame around the rows, so the result is a
  // height for the whole widget: frame, time bar and the room of each label now shown.
  return Clamp32(static_cast<int64_t>(height()) - contentsRect().height() + TimeBarRows + Rows);
}

// Fits the rows to the column's present height, in proportion to their old heights or, with Equal,
// all alike. A row without a height enters with an average weight. In 300 pixels, rows of 200, 100
// and unset weigh 2/3, 1/3 and 1/3 and become 150, 75 and 75.
void TQVCustomSignalCalibrationPanel::DistributeRowHeights(bool Equal) {
  const size_t Count = FCalibrations.size();
  if (Count == 0) return;
  const int32_t RowsHeight = GetRowsHeight();
  std::vector<long double> Weights(Count);
  long double Sum = 0;
  for (size_t I = 0; I < Count; ++I) {
    const int32_t H = FCalibrations[I]->Height();
    if (Equal || H < 1) {
      Weights[I] = 1.0L / Count;
    } else {
      Weights[I] = RowsHeight == 0 ? 1.0L : static_cast<long double>(H) / RowsHeight;
    }
    Sum += Weights[I];
  }
  // Weights that cannot be normalised (a column too low for its time bar) count equally.
  if (!(Sum > 0) || !std::isfinite(Sum)) {
    std::fill(Weights.begin(), Weights.end(), 1.0L / Count);
    Sum = 1;
  }
  std::vector<int64_t> Heights(Count);
  {
    long double A = 0;
    int64_t SoFar = 0;
    // Rounds against the running total, so rounding errors do not pile up, and the last row takes
    // the remainder: the heights add up to RowsHeight exactly.
    for (size_t I = 0; I + 1 < Count; ++I) {
      A += Weights[I] / Sum;
      Heights[I] = RoundAwayFromZero(RowsHeight * A - SoFar);
      SoFar += Heights[I];
    }
    Heights[Count - 1] = RowsHeight - SoFar;
  }
  // Shared in proportion, a row that shows its label keeps room for it while the column has
  // room for every such label: a lower window or more rows take from the others first.
  if (!Equal) {
    // A first look that measures only the rows about to shrink; the labels of the whole column are
    // measured only when one of these would lose its room.
    const std::vector<int64_t> Shrinking = LabelNeeds(&Heights);
    bool Short = false;
    for (size_t I = 0; I < Count; ++I) Short = Short || Heights[I] < Shrinking[I];
    if (Short) ShareRowHeights(RowsHeight, Weights, LabelNeeds(nullptr), Heights);
  }
  {
    // The block ends the freeze, and with it repaints, before OnRowHeightsChanged, so the handler
    // sees the new row rectangles unless an outer freeze is still open.
    const TFreeze Freeze(*this);
    for (size_t I = 0; I < Count; ++I) FCalibrations[I]->SetHeight(Clamp32(Heights[I]));
  }
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

// Positive entries are taken as given; entries that are missing, zero or negative share what is
// left, in proportion to their present heights. In 300 pixels, {100, 0, 0} with the last two rows
// now at 50 and 150 leaves 200 and gives them 50 and 150. Were one of them still unsized, each
// would get 100.
void TQVCustomSignalCalibrationPanel::SetRowHeights(const std::vector<int32_t>& Heights) {
  const size_t Count = FCalibrations.size();
  if (Count == 0) return;
  const int32_t RowsHeight = GetRowsHeight();
  std::vector<int64_t> H(Count, -1);
  for (size_t I = 0; I < Count && I < Heights.size(); ++I) H[I] = Heights[I];
  std::vector<bool> IsGiven(Count);
  for (size_t I = 0; I < Count; ++I) IsGiven[I] = H[I] > 0;
  int64_t Given = 0, Scaled = 0, ToScale = 0;
  bool Unsized = false;
  for (size_t I = 0; I < Count; ++I) {
    if (H[I] > 0) {
      Given += H[I];
    } else {
      ++ToScale;
      Scaled += FCalibrations[I]->Height();
      Unsized = Unsized || FCalibrations[I]->Height() < 1;
    }
  }
  const long double Left = static_cast<long double>(RowsHeight) - Given;
  std::vector<size_t> Shared;
  std::vector<long double> Weights;
  // The shares are rounded as they add up, so that together they are what is left: rounded
  // one by one, many rows a half pixel up each would take from the last row, given or not.
  long double SharedSoFar = 0;
  int64_t RoundedSoFar = 0;
  for (size_t I = 0; I < Count; ++I) {
    if (H[I] > 0) continue;
    // Rows without a height of their own share what is left equally.
    const long double Share =
        Unsized || Scaled <= 0 ? Left / ToScale : static_cast<long double>(FCalibrations[I]->Height()) * Left / Scaled;
    SharedSoFar += Share;
    H[I] = RoundAwayFromZero(SharedSoFar) - RoundedSoFar;
    RoundedSoFar += H[I];
    Shared.push_back(I);
    Weights.push_back(Unsized || Scaled <= 0 ? 1.0L : static_cast<long double>(FCalibrations[I]->Height()));
  }
  std::vector<int64_t> Result(Count);
  {
    int64_t SoFar = 0;
    for (size_t I = 0; I + 1 < Count; ++I) {
      Result[I] = Clamp32(H[I]);
      SoFar += Result[I];
    }
    // The last row closes the column whether its height was given or not, so a given height there
    // yields to the sum of the others.
    Result[Count - 1] = Clamp32(RowsHeight - SoFar);
  }
  // The rows that share what is left keep room for the labels they show, as in
  // DistributeRowHeights; where what is left is too little for them, the rows given a height
  // give way, each no lower than the room its own label needs.
  const std::vector<int64_t> Shrinking = LabelNeeds(&Result);
  bool Short = false;
  for (const size_t I : Shared) Short = Short || Result[I] < Shrinking[I];
  if (Short && !Shared.empty()) {
    std::vector<int64_t> Needs = LabelNeeds(nullptr);
    // A row given a height keeps the room of its label at that height, whatever it has now.
    for (size_t I = 0; I < Count; ++I)
      if (IsGiven[I]) Needs[I] = std::min<int64_t>(H[I], FCalibrations[I]->LabelRoom());
    std::vector<int64_t> SharedNeeds, SharedHeights;
    int64_t SharedNeed = 0, Surplus = 0;
    for (const size_t I : Shared) {
      SharedNeeds.push_back(Needs[I]);
      SharedNeed += Needs[I];
    }
    for (size_t I = 0; I < Count; ++I)
      if (IsGiven[I]) Surplus += std::max<int64_t>(H[I] - Needs[I], 0);
    const int64_t Room = static_cast<int64_t>(Left);
    // What the given rows must hand over: the shared labels' need less what is left, limited to
    // what the given rows have to spare. In 100 pixels, a row given 90 with a label room of 18 can
    // spare 72. A sharing row that needs 18 has 10 left, so 8 are handed over and the rows become
    // 82 and 18.
    const int64_t GiveWay = std::clamp<int64_t>(SharedNeed - Room, 0, Surplus);
    // When even the whole surplus cannot cover the labels, nothing is taken and the plain result
    // above stands.
    if (Room + GiveWay >= SharedNeed && ShareRowHeights(Room + GiveWay, Weights, SharedNeeds, SharedHeights)) {
      int64_t Seen = 0, CutSoFar = 0;
      for (size_t I = 0; I < Count; ++I) {
        if (!IsGiven[I]) continue;
        // Each gives way in proportion to what it has above its room.
        Seen += std::max<int64_t>(H[I] - Needs[I], 0);
        // Cuts are rounded as they add up. At the last given row Seen equals Surplus, so the cuts
        // total GiveWay exactly and the column's height is kept.
        const int64_t Cut =
            Surplus > 0 ? RoundAwayFromZero(static_cast<long double>(GiveWay) * Seen / Surplus) - CutSoFar : 0;
        CutSoFar += Cut;
        Result[I] = H[I] - Cut;
      }
      // SharedHeights follows the order of Shared, not of the rows, hence the step through the
      // index list.
      for (size_t K = 0; K < Shared.size(); ++K) Result[Shared[K]] = SharedHeights[K];
    }
  }
  {
    const TFreeze Freeze(*this);
    for (size_t I = 0; I < Count; ++I) FCalibrations[I]->SetHeight(Clamp32(Result[I]));
  }
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

// ---- Ranges ----

TQVCustomCalibration* TQVCustomSignalCalibrationPanel::DraggedRow() const {
  if (!IsDragging() || !IsRowDragArea(DragInfo().Area)) return nullptr;
  return GetCalibration(FDragRowIndex);
}

// DY counts from the start of the drag, so a dragged row is shifted from its range at that moment;
// using the current one would add each move again. Upwards is positive: in a row 100 high showing
// 0 to 10, a DY of 20 gives -2 to 8, and the value 0 stands 20 pixels higher.
void TQVCustomSignalCalibrationPanel::ShiftRange(TQVCustomCalibration* Row, int32_t DY) {
  if (Row == nullptr || !Row->ShowRange() || Row->Height() <= 0) return;
  const bool Dragged = Row == DraggedRow();
  const double Max0 = Dragged ? FDragStartMaximum : Row->Maximum();
  const double Min0 = Dragged ? FDragStartMinimum : Row->Minimum();
  const double F = static_cast<double>(DY) * (Max0 - Min0) / Row->Height();
  const TRowUpdate Update(*Row);
  Row->SetRange(Max0 - F, Min0 - F);
}

// Scales the range about its centre by Height / (Height + 2 * DY). In a row 100 high showing 0 to
// 10, a DY of 50 gives 2.5 to 7.5, and a DY of -25 gives -5 to 15. Like ShiftRange it starts from
// the range at the start of the drag.
void TQVCustomSignalCalibrationPanel::ZoomRange(TQVCustomCalibration* Row, int32_t DY) {
  if (Row == nullptr) return;
  const int64_t N = static_cast<int64_t>(Row->Height()) + 2 * static_cast<int64_t>(DY);
  // At zero or below the scale would be infinite or turn the range over, so the last valid range
  // stays.
  if (N <= 0) return;
  const bool Dragged = Row == DraggedRow();
  const long double Max0 = Dragged ? FDragStartMaximum : Row->Maximum();
  const long double Min0 = Dragged ? FDragStartMinimum : Row->Minimum();
  const long double C = (Max0 + Min0) / 2;
  const long double P = (Max0 - Min0) / N;
  const long double Half = static_cast<long double>(Row->Height()) / 2;
  // Holds back the event until both ends are set; otherwise a handler could see the new maximum
  // beside the old minimum.
  const TRowUpdate Update(*Row);
  Row->SetMaximum(static_cast<double>(RoundToSignificant(C + Half * P, 4, rsAwayFromZero)));
  Row->SetMinimum(static_cast<double>(RoundToSignificant(C - Half * P, 4, rsAwayFromZero)));
}

// ---- Drawing ----

TRect TQVCustomSignalCalibrationPanel::RowRectAt(const TRect& Area, int64_t Y, const TQVCustomCalibration& Row) {
  // Rectangles are inclusive, so a row's bottom line is also the top line of the next row. A row
  // of no or negative height still takes one pixel, and both callers advance Y by the same amount.
  return {Area.Left, Clamp32(Y), Area.Right, Clamp32(Y + std::max(Row.Height(), 1))};
}

void TQVCustomSignalCalibrationPanel::LayoutRows() {
  TRect Area;
  GetDrawArea(Area);
  // The first line of the area belongs to the black line Repaint draws there. This walk must match
  // the one in Repaint, or the mouse areas would differ from what is drawn.
  int64_t Y = static_cast<int64_t>(Area.Top) + 1;
  for (const auto& Row : FCalibrations) {
    Row->ComputeLayout(RowRectAt(Area, Y, *Row));
    Y += std::max(Row->Height(), 1);
  }
  FEmptyAreaRect = {Area.Left, Clamp32(Y + 1), Area.Right, Area.Bottom};
}

// Draws the column and thereby renews the row rectangles that the mouse code reads. Does nothing
// during a freeze, so until that ends the rectangles are those of the last layout. The snapshot is
// taken only after a drawing that succeeded.
void TQVCustomSignalCalibrationPanel::Repaint() {
  if (IsUpdating()) return;
  BeginBusy();
  try {
    SetAbortRequested(false);
    Clear();
    TRect Area;
    GetDrawArea(Area);
    if (FCalibrations.empty()) {
      FEmptyAreaRect = Area;
    } else if (static_cast<int64_t>(Area.Right) - Area.Left + 1 < 2) {
      // In a column too narrow to draw, old rectangles would still answer to the mouse.
      for (const auto& Row : FCalibrations) Row->ClearLayout();
      FEmptyAreaRect = EmptyRowRect;
    } else {
      const TmtPenRestore SavedPen(GetPen());
      // Draw sets the font colour for each row and does not put it back.
      const TmtFontRestore SavedFont(GetFont());
      GetPen() = TPen();
      GetPen().Color = clBlack;
      MoveTo(Area.Left, Area.Top);
      LineTo(Area.Right, Area.Top);
      int64_t Y = static_cast<int64_t>(Area.Top) + 1;
      for (const auto& Row : FCalibrations) {
        Row->Draw(RowRectAt(Area, Y, *Row), Row.get() == FActiveCalibration);
        Y += std::max(Row->Height(), 1);
      }
      FEmptyAreaRect = {Area.Left, Clamp32(Y + 1), Area.Right, Area.Bottom};
    }
    Flush();
  } catch (...) {
    EndBusy();
    throw;
  }
  EndBusy();
  TakeSnapshot();
}

void TQVCustomSignalCalibrationPanel::DrawMarkLine(int32_t Y, int32_t Width) {
  TRect Area;
  GetDrawArea(Area);
  const TmtPenRestore SavedPen(GetPen());
  GetPen() = TPen();
  GetPen().Color = clBlack;
  GetPen().Width = Width;
  MoveTo(Area.Left, Y);
  LineTo(Area.Right, Y);
}

void TQVCustomSignalCalibrationPanel::DrawDropMark(int32_t Row, bool AtTop, bool AtBottom) {
  {
    const TFlushLock Lock(*this);
    Repaint();
    const TQVCustomCalibration* Target = GetCalibration(Row);
    // Row -1 marks the empty area below the rows; another index without a row only repaints. The
    // flush waits for the end of the block, so rows and mark appear together.
    if (Target != nullptr || Row == -1) {
      const TRect R = Target != nullptr ? Target->RowRect() : FEmptyAreaRect;
      if (!IsEmptyRowRect(R)) {
        if (AtTop) DrawMarkLine(R.Top, 3);
        if (AtBottom) DrawMarkLine(R.Bottom, 3);
      }
    }
  }
  Flush();
}

// ---- Rows under the mouse ----

int32_t TQVCustomSignalCalibrationPanel::RowAt(int32_t X, int32_t Y) const {
  for (size_t I = 0; I < FCalibrations.size(); ++I) {
    if (FCalibrations[I]->ContainsPoint(X, Y)) return static_cast<int32_t>(I);
  }
  return -1;
}

// A negative X asks by height alone. Otherwise the row's areas decide, and these include the
// border strip: 2 pixels below the first of several rows this finds row 0, while RowAt finds row
// 1.
int32_t TQVCustomSignalCalibrationPanel::FindRow(int32_t X, int32_t Y) const {
  for (size_t I = 0; I < FCalibrations.size(); ++I) {
    TQVCustomCalibration& Row = *FCalibrations[I];
    const TRect& R = Row.RowRect();
    const bool Found = X < 0 ? !IsEmptyRowRect(R) && Y >= R.Top && Y <= R.Bottom : Row.GetAreaAt(X, Y) != acNone;
    if (Found) return static_cast<int32_t>(I);
  }
  return -1;
}

// Also records the row under the point in FHoverRowIndex, which the hint, the drag test and the
// start of a drag read afterwards, so it has to run before them. A panel edge wins over the rows
// and leaves the index as it was.
TPanelArea TQVCustomSignalCalibrationPanel::GetAreaAt(int32_t X, int32_t Y) {
  const TPanelArea Edge = TQVCustomPanel::GetAreaAt(X, Y);
  if (Edge != acNone) return Edge;
  for (size_t I = 0; I < FCalibrations.size(); ++I) {
    const TPanelArea Area = FCalibrations[I]->GetAreaAt(X, Y);
    if (Area != acNone) {
      FHoverRowIndex = static_cast<int32_t>(I);
      return Area;
    }
  }
  FHoverRowIndex = -1;
  return RowRectContains(FEmptyAreaRect, X, Y) ? acBelowRows : acNone;
}

std::string TQVCustomSignalCalibrationPanel::GetAreaHint(TPanelArea Area) {
  std::string Hint = TQVCustomPanel::GetAreaHint(Area);
  if (Area == acRowLabel) {
    if (const TQVCustomCalibration* Row = GetCalibration(FHoverRowIndex)) Row->GetLabel(Hint);
  } else if (Area == acBelowRows) {
    Hint = "Right click for timewindow operations";
  }
  return Hint;
}

bool TQVCustomSignalCalibrationPanel::IsAreaDraggable(TPanelArea Area) {
  if (TQVCustomPanel::IsAreaDraggable(Area)) return true;
  switch (Area) {
    case acRowBody:
    case acRowLabel:
    case acRowBorder: return true;
    case acRowTopValue:
    case acRowBottomValue: {
      const TQVCustomCalibration* Row = GetCalibration(FHoverRowIndex);
      // Zooming multiplies the width of the range, so a range of width zero could not change.
      return Row != nullptr && Row->Maximum() != Row->Minimum();
    }
    default: return false;
  }
}

void TQVCustomSignalCalibrationPanel::SetAreaCursor(TPanelArea Area) {
  if (Area == acBottomEdge || Area == acRowBorder) {
    SetWidgetCursor(this, crVSplit);
  } else {
    TQVCustomPanel::SetAreaCursor(Area);
  }
}

// ---- Mouse settings ----

void TQVCustomSignalCalibrationPanel::DoAreaEnter(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area,
                                                  bool& Redraw) {
  TPanelMouseSettings& Settings = PanelMouseSettings();
  // Saves only once until the restore. A second enter without a leave would otherwise save this
  // panel's own values, and the former ones would be lost.
  if (!FMouseSettingsSaved) {
    FSavedDragImmediate = Settings.DragImmediate;
    FSavedDragThreshold = Settings.DragThreshold;
    FMouseSettingsSaved = true;
  }
  Settings.DragImmediate = false;
  Settings.DragThreshold = 2;
  TQVCustomPanel::DoAreaEnter(Shift, X, Y, Area, Redraw);
}

void TQVCustomSignalCalibrationPanel::DoAreaLeave(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area,
                                                  bool& Redraw) {
  RestoreMouseSettings();
  TQVCustomPanel::DoAreaLeave(Shift, X, Y, Area, Redraw);
}

void TQVCustomSignalCalibrationPanel::RestoreMouseSettings() {
  if (!FMouseSettingsSaved) return;
  // The flag makes repeated calls harmless, as the area leave, DoExit and the destructor may all
  // come here.
  FMouseSettingsSaved = false;
  PanelMouseSettings().DragImmediate = FSavedDragImmediate;
  PanelMouseSettings().DragThreshold = FSavedDragThreshold;
}

void TQVCustomSignalCalibrationPanel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TQVCustomPanel::MouseDown(Button, Shift, X, Y);
  FPressedRowIndex = RowAt(X, Y);
}

void TQVCustomSignalCalibrationPanel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  {
    // Clearing highlights on several rows then costs one repaint; rows without a highlight raise
    // no change.
    const TFreeze Freeze(*this);
    for (const auto& Row : FCalibrations) {
      Row->SetHighlightRange(false);
      Row->SetHighlightLabel(false);
    }
  }
  TQVCustomPanel::MouseUp(Button, Shift, X, Y);
}

void TQVCustomSignalCalibrationPanel::DoExit() {
  TQVCustomPanel::DoExit();
  FHoverRowIndex = -1;
  // Leaving the panel straight from an area passes no area change: put the settings back
  // here, and let the next move enter its area anew.
  RestoreMouseSettings();
  ForgetCurrentArea();
}

void TQVCustomSignalCalibrationPanel::KeyDownHook(uint16_t& Key, TShiftState Shift) {
  // Only the drag that moves a row is cancelled here; the repaint removes its drop mark, and a Key
  // of 0 marks the key as used up.
  if (Key == VK_ESCAPE && IsDragging() && DragInfo().Area == acRowBody) {
    CancelDrag();
    Repaint();
    Key = 0;
    return;
  }
  TQVCustomPanel::KeyDownHook(Key, Shift);
}

// ---- Drags ----

void TQVCustomSignalCalibrationPanel::DoDragStart(int32_t X, int32_t Y) {
  TQVCustomPanel::DoDragStart(X, Y);
  TPanelDragInfo& Info = DragInfo();
  Info.DragHeight = 0;
  Info.DragWidth = 0;
  // The row is fixed for the whole drag, because FHoverRowIndex may follow the mouse to other
  // rows.
  FDragRowIndex = FHoverRowIndex;
  TQVCustomCalibration* Row = GetCalibration(FDragRowIndex);
  Info.Row = Row;
  if (Row == nullptr || !IsRangeDragArea(Info.Area)) return;
  // ShiftRange and ZoomRange compute from these values on every move, and a failed move returns to
  // them.
  FDragStartMaximum = Row->Maximum();
  FDragStartMinimum = Row->Minimum();
  if (Info.Area == acRowLabel) {
    Row->SetHighlightLabel(true);
  } else {
    Row->SetHighlightRange(true);
  }
}

void TQVCustomSignalCalibrationPanel::ConstrainDragPoint(int32_t& X, int32_t& Y) {
  TQVCustomPanel::ConstrainDragPoint(X, Y);
  const TQVCustomCalibration* Row = GetCalibration(FDragRowIndex);
  if (Row == nullptr) return;
  const TRect& R = Row->RowRect();
  const int64_t Middle = static_cast<int64_t>(R.Top) + (static_cast<int64_t>(R.Bottom) - R.Top) / 2;
  switch (DragInfo().Area) {
    // The two value texts stay in their own halves: in a row from 100 to 200 the top value stops
    // at 149 and the bottom value at 151.
    case acRowTopValue: Y = Clamp32(std::min<int64_t>(Y, Middle - 1)); break;
    case acRowBottomValue: Y = Clamp32(std::max<int64_t>(Y, Middle + 1)); break;
    case acRowBorder: {
      const TQVCustomCalibration* Next = GetCalibration(FDragRowIndex + 1);
      if (Next == nullptr) break;
      TSize Xy;
      TextExtent("Xy", Xy);
      const int64_t Low = static_cast<int64_t>(R.Top) + Xy.cy;
      const int64_t High = static_cast<int64_t>(Next->RowRect().Bottom) - Xy.cy;
      // Leaves a line of text to the rows on both sides: with rows 0 to 50 and 50 to 100 and a
      // line of 16, Y stays within 16 to 84. Low is applied last, so it wins when the rows are too
      // small for both limits.
      Y = Clamp32(std::max<int64_t>(std::min<int64_t>(Y, High), Low));
      break;
    }
    default: break;
  }
}

void TQVCustomSignalCalibrationPanel::DragMove(int32_t X, int32_t Y) {
  {
    const TFlushLock Lock(*this);
    TQVCustomPanel::DragMove(X, Y);
  }
  Flush();
}

void TQVCustomSignalCalibrationPanel::DoDragMove(int32_t X, int32_t Y) {
  TQVCustomPanel::DoDragMove(X, Y);
  const TPanelArea Area = DragInfo().Area;
  TQVCustomCalibration* Row = GetCalibration(FDragRowIndex);
  if (Row == nullptr || !IsRowDragArea(Area)) return;
  const int32_t StartY = DragInfo().StartPoint.Y;
  try {
    switch (Area) {
      case acRowBody: {
        int32_t T = RowAt(X, Y);
        if (T < 0) T = Y < FCalibrations.front()->RowRect().Top ? 0 : GetCalibrationCount() - 1;
        const TRect& Target = FCalibrations[static_cast<size_t>(T)]->RowRect();
        // The mark shows where MoveRow would put the row: above a target further up, below one
        // further down. Over the dragged row itself both lines appear.
        if (FDragRowIndex >= T) DrawMarkLine(Target.Top, 3);
        if (T >= FDragRowIndex) DrawMarkLine(Target.Bottom, 3);
        break;
      }
      case acRowLabel: ShiftRange(Row, Clamp32(static_cast<int64_t>(StartY) - Y)); break;
      // The signs differ so that pulling either value text away from the row's middle gives a
      // positive DY and narrows the range.
      case acRowTopValue: ZoomRange(Row, Clamp32(static_cast<int64_t>(StartY) - Y)); break;
      case acRowBottomValue: ZoomRange(Row, Clamp32(static_cast<int64_t>(Y) - StartY)); break;
      // Only a line follows the mouse; the heights change in DoDragEnd.
      case acRowBorder: DrawMarkLine(Y, 2); break;
      default: break;
    }
  } catch (...) {
    if (IsRangeDragArea(Area)) {
      // The range goes back to where the drag started; a second failure while it does so
      // must not hide the first.
      try {
        Row->SetRange(FDragStartMaximum, FDragStartMinimum);
      } catch (...) {
      }
    }
    try {
      CancelDrag();
    } catch (...) {
    }
    // Passes on the exception of the move itself, as those of the clean-up were caught inside
    // their own blocks.
    throw;
  }
}

void TQVCustomSignalCalibrationPanel::DoDragEnd(int32_t X, int32_t Y) {
  const TPanelArea Area = DragInfo().Area;
  TQVCustomCalibration* Row = GetCalibration(FDragRowIndex);
  struct TEnd {
    TQVCustomSignalCalibrationPanel& Panel;
    // Forgets the dragged row even when a handler throws on the way out.
    ~TEnd() { Panel.FDragRowIndex = -1; }
  } End{*this};
  if (Row != nullptr) {
    switch (Area) {
      case acRowBody: {
        const int32_t T = RowAt(X, Y);
        if (T >= 0 && T != FDragRowIndex) MoveRow(FDragRowIndex, T);
        break;
      }
      case acRowLabel:
      case acRowTopValue:
      case acRowBottomValue:
        Row->SetHighlightLabel(false);
        Row->SetHighlightRange(false);
        break;
      case acRowBorder:
        if (TQVCustomCalibration* Next = GetCalibration(FDragRowIndex + 1)) {
          const int64_t Moved = static_cast<int64_t>(Y) - DragInfo().StartPoint.Y;
          {
            const TFreeze Freeze(*this);
            // One row gains what the other loses, so the rows below stay in place: 50 and 50 with
            // the border moved by 10 become 60 and 40.
            Row->SetHeight(Clamp32(Row->Height() + Moved));
            Next->SetHeight(Clamp32(Next->Height() - Moved));
          }
          if (OnRowHeightsChanged) OnRowHeightsChanged(this);
        }
        break;
      default: break;
    }
  }
  // Cleared before the base class ends the drag, so nothing it calls finds a dragged row by this
  // index.
  FDragRowIndex = -1;
  TQVCustomPanel::DoDragEnd(X, Y);
}

void TQVCustomSignalCalibrationPanel::CancelDrag() {
  // The drag is over before the highlights go, whose change events may fail.
  TQVCustomCalibration* Row = GetCalibration(FDragRowIndex);
  FDragRowIndex = -1;
  TQVCustomPanel::CancelDrag();
  if (Row != nullptr) {
    Row->SetHighlightLabel(false);
    Row->SetHighlightRange(false);
  }
}

}  // namespace quorvel
