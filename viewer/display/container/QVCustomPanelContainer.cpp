// The panel container's structure: its child controls, the windows with their heights and
// edges, the update bracket, the settings handed to the panels and the steps that add,
// remove, swap and resize windows and rows.
#include "viewer/display/container/QVCustomPanelContainer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/gui/controls/CustomHint.h"
#include "foundation/gui/controls/SplitterWithButton.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/panels/CustomPanelSignal.h"

namespace quorvel {

namespace {

constexpr TColor HeaderColor = 0xB0B0B0;
constexpr TColor RangeLineColor = 0xA0A0A0;
const char* const PlaceholderText = "- no signals selected -";

}  // namespace

void TQVCustomPanelContainer::TPanelDeleter::operator()(QWidget* Panel) const {
  // A panel may be deleted from inside its own handler (a popup menu opened on it, a drop):
  // it goes when the event loop next runs, after that handler has returned.
  Panel->hide();
  // The widget lives on until the event loop runs, which is why it is hidden first: on the screen
  // it is gone at once.
  Panel->deleteLater();
}

TQVCustomPanelContainer::TQVCustomPanelContainer() {
  resize(300, 200);
  FHint = std::make_unique<TCustomHint>();
  FHint->SetHintWindowClass([] { return std::make_unique<TQVUnicodeHintWindow>(); });
  FUndoRedoList = CreateUndoRedoList();
  // Both hooks look up their method when they run, after construction has finished, so an override
  // in a derived class can take part.
  FUndoRedoList->OnCreateItem = [this] { return CreateUndoItem(); };
  FUndoRedoList->OnRestoreItem = [this](TObject* Item) { RestoreUndoItem(Item); };
}

// Emptying the two vectors hides the panels and queues their deletion. They are children of the
// columns, which are children of the container, so Qt's child cleanup deletes them with the
// container if the event loop has not done so before.
TQVCustomPanelContainer::~TQVCustomPanelContainer() {
  FRowDrag.reset();
  FLockedPanels.clear();
  FCalibrationPanels.clear();
  FFilePanels.clear();
  FHint.reset();
}

void TQVCustomPanelContainer::SetParent(QWidget* Parent) {
  setParent(Parent);
  // When setParent has already built the controls through the ParentChange event, this call finds
  // them present and does nothing.
  if (Parent != nullptr) EnsureChildControls();
}

void TQVCustomPanelContainer::EnsureChildControls() {
  // Two flags are needed: FChildControlsCreated is set only near the end of the building, and
  // FCreatingChildControls keeps a parent or show event arriving before that from starting a
  // second one.
  if (!FChildControlsCreated && !FCreatingChildControls) CreateChildControls();
}

bool TQVCustomPanelContainer::event(QEvent* Event) {
  // A parent set by plain setParent, for example by a layout, does not pass through SetParent;
  // this event builds the controls for that case.
  if (Event->type() == QEvent::ParentChange && parentWidget() != nullptr) {
    GuardCall("TQVCustomPanelContainer", "SetParent", [&] { EnsureChildControls(); });
  }
  return QWidget::event(Event);
}

void TQVCustomPanelContainer::showEvent(QShowEvent* Event) {
  // Covers a container shown without ever having had a parent, and must come before the base
  // handler so that the controls exist when the widget appears.
  GuardCall("TQVCustomPanelContainer", "Show", [&] { EnsureChildControls(); });
  QWidget::showEvent(Event);
}

// ---- Child controls ----

void TQVCustomPanelContainer::CreateChildControls() {
  const TInteractionLock Interaction(*this);
  FCreatingChildControls = true;
  // The history stays locked while the first window is made, so that creating it is not something
  // the user can undo.
  FUndoRedoList->Lock();
  // The destructor runs on every way out, an exception included. It drops the building flag,
  // unlocks the history and empties it, in that order, so that the history starts from the
  // finished screen.
  struct TDone {
    TQVCustomPanelContainer& C;
    ~TDone() {
      C.FCreatingChildControls = false;
      C.FUndoRedoList->Unlock();
      C.FUndoRedoList->Clear();
    }
  } Done{*this};

  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(0);

  FLabelColumn = new QWidget(this);
  FLabelColumn->setObjectName("LabelColumn");
  FLabelColumn->setFixedWidth(LabelColumnWidth);
  FLabelColumn->installEventFilter(this);

  FSplitter = new TSplitterWithButton(this);
  FSplitter->setObjectName("Splitter");
  FSplitter->SetAlign(TSplitterAlign::alLeft);
  FSplitter->SetThickness(SplitterWidth);
  FSplitter->SetMinSize(2);
  FSplitter->SetButtonWidthType(TSplitterButtonWidthType::btwPercentage);
  FSplitter->SetButtonWidth(30);
  FSplitter->SetBeveled(false);
  FSplitter->SetColor(HeaderColor);
  // The bracket opens when the splitter is grabbed and closes when it is let go, so the panels
  // stay frozen during the drag. Both handlers must stay paired, or the update count never returns
  // to 0.
  FSplitter->OnStartResize = [this](TSplitterWithButton&) { BeginScreenUpdate(); };
  FSplitter->OnEndResize = [this](TSplitterWithButton&) { EndScreenUpdate(); };

  FClientPanel = new QWidget(this);
  FClientPanel->setObjectName("ClientPanel");
  FClientPanel->installEventFilter(this);

  Row->addWidget(FLabelColumn);
  Row->addWidget(FSplitter);
  Row->addWidget(FClientPanel, 1);

  FLabelHeader = new TFGDrawPanel(FLabelColumn);
  FLabelHeader->setObjectName("LabelHeader");
  FLabelHeader->SetColor(HeaderColor);
  FLabelHeader->SetCaption("");
  FLabelHeader->SetBounds(0, 0, LabelColumnWidth, HeaderHeight);

  FNavigator = new TQVTimeNavigatorPanel(FClientPanel);
  FNavigator->setObjectName("Navigator");
  // The column may have no width yet, because the layout is not activated until later; the panel
  // gets at least one pixel until PlacePanels gives it the real width.
  FNavigator->SetBounds(0, 0, std::max(FClientPanel->width(), 1), NavigatorHeight);
  FNavigator->OnPeriodChanged = [this](TQVCustomTimingPanel* S, const IHPDateTime& A, const IHPDateTime& B) {
    DoNavigatorPeriod(S, A, B);
  };
  FNavigator->OnPeriodDrag = [this](TQVCustomTimingPanel* S, const IHPDateTime& A, const IHPDateTime& B) {
    DoNavigatorPeriodDrag(S, A, B);
  };
  FNavigator->OnAreaMouseMove = [this](TQVCustomPanel* S, TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area,
                                       bool& Redraw) { PanelMouseMove(S, Shift, Redraw, Area, X, Y); };
  FNavigator->OnAreaDblClick = [this](TQVCustomPanel* S, TPanelArea Area) { PanelDblClick(S, Area); };
  FNavigator->installEventFilter(this);
  FNavigator->SetInteractionLocked(FInteractionLocked);

  // The two columns get their sizes from the container's now, so that the first window
  // takes the room it will have.
  Row->activate();
  // Must be set before the next two calls: PlacePanels returns at once without it, and
  // NewTimeWindow ends in AddTimeWindow, which throws.
  FChildControlsCreated = true;
  PlacePanels();
  NewTimeWindow(true);
}

// The handlers capture the container and no window index, because indexes change when windows are
// removed or swapped; the window is found from the sender instead. Note that the container's mouse
// methods take the area before X and Y, while the panel events pass it after them.
void TQVCustomPanelContainer::WireFilePanel(TQVCustomFilePanel* Panel) {
  Panel->OnAreaMouseUp = [this](TQVCustomPanel* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y,
                                TPanelArea Area) { PanelMouseUp(S, B, Shift, Area, X, Y); };
  Panel->OnAreaMouseDown = [this](TQVCustomPanel* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y,
                                  TPanelArea Area) { PanelMouseDown(S, B, Shift, Area, X, Y); };
  Panel->OnAreaMouseMove = [this](TQVCustomPanel* S, TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area,
                                  bool& Redraw) { PanelMouseMove(S, Shift, Redraw, Area, X, Y); };
  Panel->OnAreaDblClick = [this](TQVCustomPanel* S, TPanelArea Area) { PanelDblClick(S, Area); };
  Panel->OnEdgeDrag = [this](TQVCustomPanel* S, TPanelArea Area, int32_t X, int32_t Y) {
    PanelEdgeDragMove(S, Area, X, Y);
  };
  Panel->OnEdgeDragEnd = [this](TQVCustomPanel* S, TPanelArea Area, int32_t X, int32_t Y) {
    PanelEdgeDragEnd(S, Area, X, Y);
  };
  Panel->installEventFilter(this);
}

void TQVCustomPanelContainer::WireCalibrationPanel(TQVCustomSignalCalibrationPanel* Panel) {
  Panel->OnAreaMouseUp = [this](TQVCustomPanel* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y,
                                TPanelArea Area) { PanelMouseUp(S, B, Shift, Area, X, Y); };
  Panel->OnAreaMouseDown = [this](TQVCustomPanel* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y,
                                  TPanelArea Area) { PanelMouseDown(S, B, Shift, Area, X, Y); };
  Panel->OnAreaMouseMove = [this](TQVCustomPanel* S, TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area,
                                  bool& Redraw) { PanelMouseMove(S, Shift, Redraw, Area, X, Y); };
  Panel->OnAreaDblClick = [this](TQVCustomPanel* S, TPanelArea Area) { PanelDblClick(S, Area); };
  Panel->OnEdgeDrag = [this](TQVCustomPanel* S, TPanelArea Area, int32_t X, int32_t Y) {
    PanelEdgeDragMove(S, Area, X, Y);
  };
  Panel->OnEdgeDragEnd = [this](TQVCustomPanel* S, TPanelArea Area, int32_t X, int32_t Y) {
    PanelEdgeDragEnd(S, Area, X, Y);
  };
  // This callback names the calibration that changed and not its panel, so the panel is captured
  // here to tell CalibrationChanged which label column it was.
  Panel->SetOnCalibrationChange([this, Panel](TQVCustomCalibration*) { CalibrationChanged(Panel); });
  Panel->OnRowHeightsChanged = [this](TQVCustomPanel* S) { CalibrationHeightChanged(S); };
  Panel->OnRowsMoved = [this](TQVCustomPanel* S) { CalibrationRowsChanged(S); };
  // The filter lets the container see the panel's wheel events and the mouse events from which a
  // row drag is made.
  Panel->installEventFilter(this);
}

// ---- Windows ----

void TQVCustomPanelContainer::CheckWindow(int32_t W, const char* Operation) const {
  if (!IsValidWindow(W)) {
    throw EPanelContainer(Format("%s: invalid time window index %d (%d windows)", {Operation, W, GetTimeWindowCount()},
                                 EnglishFormatSettings()));
  }
}

TQVCustomFilePanel* TQVCustomPanelContainer::GetFilePanel(int32_t W) const {
  CheckWindow(W, "GetFilePanel");
  return FFilePanels[static_cast<size_t>(W)].get();
}

TQVCustomSignalCalibrationPanel* TQVCustomPanelContainer::GetCalibrationPanel(int32_t W) const {
  CheckWindow(W, "GetCalibrationPanel");
  return FCalibrationPanels[static_cast<size_t>(W)].get();
}

TQVCustomFilePanel* TQVCustomPanelContainer::GetActiveFilePanel() const {
  return IsValidWindow(FActiveTimeWindow) ? FFilePanels[static_cast<size_t>(FActiveTimeWindow)].get() : nullptr;
}

TQVCustomSignalCalibrationPanel* TQVCustomPanelContainer::GetActiveCalibrationPanel() const {
  return IsValidWindow(FActiveTimeWindow) ? FCalibrationPanels[static_cast<size_t>(FActiveTimeWindow)].get() : nullptr;
}

int32_t TQVCustomPanelContainer::IndexOfPanel(const QObject* Panel) const {
  if (Panel == nullptr) return -1;
  for (size_t I = 0; I < FFilePanels.size(); ++I) {
    if (FFilePanels[I].get() == Panel || FCalibrationPanels[I].get() == Panel) return static_cast<int32_t>(I);
  }
  return -1;
}

TQVCustomPanel* TQVCustomPanelContainer::GetNeighbourPanel(const TQVCustomPanel* Panel, bool Below) const {
  const int32_t W = IndexOfPanel(Panel);
  if (W < 0) return nullptr;
  const int32_t N = Below ? W + 1 : W - 1;
  if (!IsValidWindow(N)) return nullptr;
  // The neighbour is of the same kind as Panel: a file panel gets the file panel of the next
  // window, a label column that window's label column.
  if (FFilePanels[static_cast<size_t>(W)].get() == Panel) return FFilePanels[static_cast<size_t>(N)].get();
  return FCalibrationPanels[static_cast<size_t>(N)].get();
}

void TQVCustomPanelContainer::GetWindowHeights(TDynIntegerArray& Heights) const {
  Heights.clear();
  for (const auto& Panel : FFilePanels) Heights.push_back(Panel->height());
}

TDynIntegerArray TQVCustomPanelContainer::WindowHeights() const {
  TDynIntegerArray Heights;
  GetWindowHeights(Heights);
  return Heights;
}

std::string TQVCustomPanelContainer::GetDisplayedPatientID() const {
  return FNavigator != nullptr ? FNavigator->PatientText() : std::string();
}

void TQVCustomPanelContainer::SetDisplayedPatientID(const std::string& Text) {
  if (FNavigator != nullptr) FNavigator->SetPatientText(Text);
}

// The navigator takes its height off the top of the client panel; the rest is what the windows
// share. It is 0 before the controls exist.
int32_t TQVCustomPanelContainer::WindowsTotalHeight() const {
  return FClientPanel != nullptr ? FClientPanel->height() - NavigatorHeight : 0;
}

int32_t TQVCustomPanelContainer::AddSignalRow(int32_t W) { return GetCalibrationPanel(W)->AddCalibration(); }

// Makes both panels of a window, appends them below the last one, wires them, hands them the
// container's settings and then makes room for them. Gives the new index, or -1 when a factory is
// empty, throws a standard exception or makes nothing. It does not fire OnTimeWindowsChange;
// NewTimeWindow does.
int32_t TQVCustomPanelContainer::AddTimeWindow(const TFilePanelClass& FilePanelClass,
                                               const TCalibrationPanelClass& CalibrationPanelClass, bool Visible) {
  if (!FChildControlsCreated) throw EPanelContainer("AddTimeWindow: the container has no parent yet");
  std::unique_ptr<TQVCustomFilePanel> NewFile;
  std::unique_ptr<TQVCustomSignalCalibrationPanel> NewCalibration;
  try {
    if (FilePanelClass) NewFile = FilePanelClass();
    if (CalibrationPanelClass) NewCalibration = CalibrationPanelClass();
  } catch (const std::exception&) {
    return -1;
  }
  if (!NewFile || !NewCalibration) return -1;

  // Opened only once both panels exist, so a failed factory leaves no undo step behind.
  const TUndoStep Step(*FUndoRedoList, "Add new timewindow");
  const TUpdateScope Update(*this);
  TQVCustomFilePanel* File = NewFile.get();
  TQVCustomSignalCalibrationPanel* Calibration = NewCalibration.get();
  const int32_t W = GetTimeWindowCount();
  // Must be read before the new panel is appended, since back() has to be the window above it.
  const int32_t Top = W == 0 ? NavigatorHeight : FFilePanels.back()->y() + FFilePanels.back()->height();
  // In a batch the caller sizes every window afterwards; until then a new window takes no
  // more than the least height, since the client panel may still be as high as the windows
  // just removed needed, and each new window would allocate and draw a buffer of a share of
  // that height (the shares of n windows adding up to n log n window heights).
  const int32_t Share = std::max(WindowsTotalHeight() / (W + 1), 1);
  // Outside a batch, 600 pixels of room and two windows present give the third 600 / 3 = 200;
  // ResizeTimeWindows below then has to fit the others around it.
  const int32_t Height = FWindowBatch > 0 ? std::min(Share, MinWindowHeight) : Share;

  File->setParent(FClientPanel);
  File->setObjectName(QString("FilePanel%1").arg(W));
  File->SetAutoClearSelections(FAutoClearSelections);
  File->Selections().OnChange = [this](TQVCustomFilePanelSelectionList* S) { SelectionsChange(S); };
  // The panel changes owner here: the vector's pointers delete through TPanelDeleter, so the plain
  // pointer has to release it first. Each window must add one entry to both vectors, because the
  // other methods use the same index for the two.
  FFilePanels.emplace_back(NewFile.release());
  Calibration->setParent(FLabelColumn);
  Calibration->setObjectName(QString("CalibrationPanel%1").arg(W));
  FCalibrationPanels.emplace_back(NewCalibration.release());
  UpdatePanelEdges();
  {
    const TFreeze Freeze(File);
    File->SetBounds(0, Top, std::max(FClientPanel->width(), 1), Height);
    WireFilePanel(File);
    File->OnBusyChange = [this](TQVCustomPanel* S) { PanelBusyChange(S); };
    File->OnPeriodChanged = [this](TQVCustomTimingPanel* S, const IHPDateTime& A, const IHPDateTime& B) {
      DoActivePeriod(S, A, B);
    };
    File->OnPeriodDrag = [this](TQVCustomTimingPanel* S, const IHPDateTime& A, const IHPDateTime& B) {
      DoPanelPeriodChanged(S, A, B);
    };
    static_cast<TCustomDrawPanel*>(File)->SetCaption(PlaceholderText);
    // From here the container's current settings are copied to the new panel, so that it behaves
    // like the windows already there. The setters reach just the panels that exist when they are
    // called, so a new setting needs a line here as well as a loop in its setter.
    File->SetTickMarks(FTimeTickFormat);
    File->SetMouseMoveOptions(static_cast<uint32_t>(FMouseMoveDrawOptions));
    File->SetMouseCursorMode(FMouseCursorMode);
    // A tracked cursor stands at the pointer's instant in every other window.
    File->OnCursorTrack = [this](TQVCustomFilePanel* S, const IHPDateTime& Time) {
      for (const auto& Panel : FFilePanels)
        if (Panel.get() != S) Panel->ShowTrackedCursor(Time);
    };
    File->SetSidePanelWidthLeft(SidePanelWidthLeft);
    File->SetSidePanelWidthRight(SidePanelWidthRight);
    File->SetSidePanelsEnabled(true);
    File->SetInteractionLocked(FInteractionLocked);
  }
  File->setVisible(Visible);
  {
    const TFreeze Freeze(Calibration);
    Calibration->SetDefaultPrecision(4);
    // The label column lies one pixel higher than its file panel. PlacePanels and SetWindowHeights
    // keep the same offset; changing it in one place alone would shift the rows against their
    // labels' borders.
    Calibration->SetBounds(0, Top - 1, FLabelColumn->width(), Height);
    WireCalibrationPanel(Calibration);
    Calibration->SetInteractionLocked(FInteractionLocked);
  }
  Calibration->setVisible(Visible);
  // In a batch the window is left unsized and not activated, and the minimum height is untouched;
  // the caller does the first two and EndWindowBatch the last.
  if (FWindowBatch > 0) return W;
  // The new window is passed as the one to be kept at its height, so that the windows before it
  // give up the room. It may still give way itself when that is what lets the others keep their
  // labels.
  ResizeTimeWindows(false, WindowsTotalHeight(), MinWindowHeight, {}, {W});
  SetActiveTimeWindow(W);
  UpdateMinimumHeight();
  return W;
}

void TQVCustomPanelContainer::EndWindowBatch() {
  // Batches can be nested: only the end of the outermost one updates the minimum height, and a
  // call without an open batch does nothing.
  if (FWindowBatch > 0 && --FWindowBatch == 0) UpdateMinimumHeight();
}

int32_t TQVCustomPanelContainer::NewTimeWindow(bool Visible) {
  const int32_t W = AddTimeWindow(GetFilePanelClass(), GetCalibrationPanelClass(), Visible);
  // Fired only when a window was really added. It comes after AddTimeWindow has returned, so the
  // handler finds the window in place, sized and, outside a batch, active.
  if (W >= 0 && OnTimeWindowsChange) OnTimeWindowsChange(this);
  return W;
}

TQVCustomPanelContainer::TCalibrationPanelClass TQVCustomPanelContainer::GetCalibrationPanelClass() {
  return [] { return std::make_unique<TQVCustomSignalCalibrationPanel>(); };
}

TQVCustomPanelContainer::TFilePanelClass TQVCustomPanelContainer::GetFilePanelClass() {
  return [] { return std::make_unique<TQVCustomFilePanel>(); };
}

void TQVCustomPanelContainer::UpdatePanelEdges() {
  const size_t Count = FFilePanels.size();
  auto Update = [Count](TQVCustomPanel* Panel, size_t I) {
    // Only the top and bottom bits are worked out anew; the panel's other edge flags stay. Of
    // three windows the first gets a bottom edge, the second both and the last a top edge; a
    // single window gets neither, having no neighbour to drag against.
    TPanelEdges Flags = Panel->EdgeFlags() & static_cast<TPanelEdges>(~(peTop | peBottom));
    if (I > 0) Flags |= peTop;
    if (I + 1 < Count) Flags |= peBottom;
    Panel->SetEdgeFlags(Flags);
  };
  for (size_t I = 0; I < Count; ++I) {
    Update(FFilePanels[I].get(), I);
    Update(FCalibrationPanels[I].get(), I);
  }
}

// Stacks the windows from the navigator down without changing their heights. It closes the gap
// after a removal, puts swapped windows in order and follows a new width of either column.
void TQVCustomPanelContainer::PlacePanels() {
  if (!FChildControlsCreated) return;
  const int32_t ClientWidth = std::max(FClientPanel->width(), 1);
  const int32_t ColumnWidth = std::max(FLabelColumn->width(), 1);
  FNavigator->SetBounds(0, 0, ClientWidth, NavigatorHeight);
  FLabelHeader->SetBounds(0, 0, ColumnWidth, HeaderHeight);
  int32_t Y = NavigatorHeight;
  for (size_t I = 0; I < FFilePanels.size(); ++I) {
    // The file panel's height counts for both: the label column is set to it, so the two cannot
    // drift apart here.
    const int32_t H = FFilePanels[I]->height();
    FFilePanels[I]->SetBounds(0, Y, ClientWidth, H);
    FCalibrationPanels[I]->SetBounds(0, Y - 1, ColumnWidth, H);
    Y += H;
  }
}

void TQVCustomPanelContainer::SetWindowHeights(const TDynIntegerArray& Heights, bool RelayoutRows) {
  // Checked before the undo step and before any panel is touched, so a wrong number of heights
  // changes nothing.
  if (Heights.size() != FFilePanels.size()) {
    throw EPanelContainer(Format("SetWindowHeights: %d heights for %d windows",
                                 {static_cast<int64_t>(Heights.size()), GetTimeWindowCount()},
                                 EnglishFormatSettings()));
  }
  const TUndoStep Step(*FUndoRedoList, "Adjusted timewindow height");
  const int32_t ColumnWidth = std::max(FLabelColumn->width(), 1);
  // One pixel above the file panels' start, the offset of the label columns. They are handled
  // first, so that the rows are already laid out for the new heights when the file panels are
  // resized below.
  int32_t Y = NavigatorHeight - 1;
  for (size_t I = 0; I < Heights.size(); ++I) {
    TQVCustomSignalCalibrationPanel* Panel = FCalibrationPanels[I].get();
    const TFreeze Freeze(Panel);
    Panel->SetBounds(0, Y, ColumnWidth, std::max(Heights[I], 1));
    if (RelayoutRows) Panel->LayoutRows();
    Y += Heights[I];
  }
  const TUpdateScope Update(*this);
  const int32_t ClientWidth = std::max(FClientPanel->width(), 1);
  Y = NavigatorHeight;
  for (size_t I = 0; I < Heights.size(); ++I) {
    TQVCustomFilePanel* Panel = FFilePanels[I].get();
    Panel->SetBounds(0, Y, ClientWidth, std::max(Heights[I], 1));
    // The snapshot shows the panel at its old size; left in place, the next edge drag would put
    // that picture back.
    Panel->FreeSnapshot();
    Y += Heights[I];
  }
}

// Tries up to three ways to share Total, from the strictest to the loosest: label heights as
// minimums with all of Fixed kept, the same with fewer windows kept, and last MinHeight alone.
// False means that even the last one failed. Heights is only worked out here; the caller applies
// it with SetWindowHeights.
bool TQVCustomPanelContainer::ShareWindowHeights(bool Equal, int32_t Total, int32_t MinHeight,
                                                 TDynIntegerArray& Heights, const TDynIntegerArray& Adjustable,
                                                 const TDynIntegerArray& Fixed, bool FixedGiveWay) {
  // A window keeps the labels its rows show when the windows can all keep theirs (with
  // FixedGiveWay, a window to be kept at its height, such as a new one, giving way when it has
  // no labels to keep); otherwise the windows share as they would without labels.
  if (MinHeight >= 0 && Heights.size() == FCalibrationPanels.size()) {
    TDynIntegerArray Minimums(Heights.size(), MinHeight);
    bool Labels = false;
    for (size_t I = 0; I < Heights.size(); ++I) {
      // With a MinHeight of 40, a window whose labels need 70 gets a minimum of 70 and one whose
      // labels need 30 stays at 40. When no window rises above MinHeight, both label attempts are
      // skipped, as they would equal the plain one.
      Minimums[I] = std::max(MinHeight, FCalibrationPanels[I]->LabelsHeight());
      Labels = Labels || Minimums[I] > MinHeight;
    }
    // Holds those windows of Fixed that have labels to keep; the others may give way in the second
    // attempt. Indexes outside the windows are left out.
    TDynIntegerArray KeptWithLabels;
    for (const int32_t F : Fixed)
      if (F >= 0 && static_cast<size_t>(F) < Minimums.size() && Minimums[static_cast<size_t>(F)] > MinHeight)
        KeptWithLabels.push_back(F);
    const auto Share = [&](const TDynIntegerArray& Kept) {
      // Works on a copy, so that a failed attempt leaves the heights as they were for the next
      // one.
      TDynIntegerArray Work = Heights;
      if (!DistributeWindowHeights(Equal, Total, Minimums, Work, Adjustable, Kept)) return false;
      Heights = Work;
      return true;
    };
    if (Labels && Share(Fixed)) return true;
    // Tried only when it differs from the first attempt, that is when at least one window dropped
    // out of Fixed.
    if (Labels && FixedGiveWay && KeptWithLabels.size() < Fixed.size() && Share(KeptWithLabels)) return true;
  }
  return DistributeWindowHeights(Equal, Total, MinHeight, Heights, Adjustable, Fixed);
}

bool TQVCustomPanelContainer::GrowWindowRows(int32_t W, int32_t RowsHeight) {
  CheckWindow(W, "GrowWindowRows");
  const size_t Grown = static_cast<size_t>(W);
  // Computed in 64 bits, since RowsHeight comes from the caller and the sum with the window's
  // height below could exceed 32 bits.
  const int64_t Extra = static_cast<int64_t>(RowsHeight) - FCalibrationPanels[Grown]->GetRowsHeight();
  // The rows already have the room asked for: this counts as success and leaves the heights and
  // the history alone.
  if (Extra <= 0) return true;
  TDynIntegerArray Heights = WindowHeights();
  if (Heights.size() != FCalibrationPanels.size()) return false;
  // With rows of 200 that need 260 in a window of 300, Extra is 60 and the window asks for 360.
  // More than all windows have together is refused before anything is shared out.
  const int64_t Wanted = Heights[Grown] + Extra;
  if (Wanted > WindowsTotalHeight()) return false;
  Heights[Grown] = static_cast<int32_t>(Wanted);
  TDynIntegerArray Minimums(Heights.size(), MinWindowHeight);
  for (size_t I = 0; I < Heights.size(); ++I)
    Minimums[I] = std::max(MinWindowHeight, FCalibrationPanels[I]->LabelsHeight());
  // Unlike ShareWindowHeights there is no second attempt without labels: when the other windows
  // cannot make room and still keep theirs, the method gives false and nothing changes.
  if (!DistributeWindowHeights(false, WindowsTotalHeight(), Minimums, Heights, {}, {W})) return false;
  SetWindowHeights(Heights, true);
  return true;
}

bool TQVCustomPanelContainer::ResizeTimeWindows(bool Equal, int32_t Total, int32_t MinHeight,
                                                const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed) {
  // Without windows there is nothing to share, which counts as success.
  if (FFilePanels.empty()) return true;
  TDynIntegerArray Heights = WindowHeights();
  const bool Result = ShareWindowHeights(Equal, Total, MinHeight, Heights, Adjustable, Fixed, true);
  if (Result) SetWindowHeights(Heights, true);
  return Result;
}

void TQVCustomPanelContainer::RelayoutWindows() {
  if (!FFilePanels.empty()) {
    // A relayout follows the size of the container and is no step of the user's, so the undo step
    // that SetWindowHeights opens must not reach the history.
    const THistoryLock Lock(*FUndoRedoList);
    const TUpdateScope Update(*this);
    TDynIntegerArray Heights = WindowHeights();
    if (ShareWindowHeights(false, WindowsTotalHeight(), MinWindowHeight, Heights, {}, {}, false)) {
      SetWindowHeights(Heights, true);
    }
  }
  // Done even without windows, because the area for hints follows the container itself.
  UpdateHintArea();
}

bool TQVCustomPanelContainer::CheckWindowsFit(int32_t NewHeight) {
  return WindowsFit(NewHeight, 0, WindowHeights(), DrawnSignalCount());
}

int32_t TQVCustomPanelContainer::DrawnSignalCount() const {
  int32_t Count = 0;
  for (const auto& Panel : FFilePanels) Count += Panel->Signals().Count();
  return Count;
}

void TQVCustomPanelContainer::UpdateMinimumHeight() {
  if (FClientPanel == nullptr) return;
  // The minimum depends on the number of windows and of signals, so it has to be set again after
  // either changes. A new minimum can make the layout resize the client panel, which comes back
  // through eventFilter and shares the heights again.
  FClientPanel->setMinimumHeight(MinimumWindowsHeight(GetTimeWindowCount(), DrawnSignalCount()));
}

void TQVCustomPanelContainer::RemoveTimeWindow(int32_t W) {
  CheckWindow(W, "RemoveTimeWindow");
  const TUndoStep Step(*FUndoRedoList, "Remove timewindow");
  // The last window takes the path for removing all, which also clears the active index and fires
  // OnTimeWindowsChange; returning here keeps that event from firing twice.
  if (GetTimeWindowCount() == 1) {
    RemoveAllTimeWindows();
    return;
  }
  // Another window is activated while the old one still exists: the one below, or the one above
  // for the last. Removing active window 1 of 3 activates 2, and the correction after the erase
  // turns that into 1.
  if (W == FActiveTimeWindow) SetActiveTimeWindow(W + 1 < GetTimeWindowCount() ? W + 1 : W - 1);
  FFilePanels.erase(FFilePanels.begin() + W);
  FCalibrationPanels.erase(FCalibrationPanels.begin() + W);
  // The same window stays active at its new index.
  if (W < FActiveTimeWindow) --FActiveTimeWindow;
  UpdatePanelEdges();
  // First closes the gap at the old heights; the resize after it then hands the freed room to the
  // windows that are left.
  PlacePanels();
  ResizeTimeWindows(false, WindowsTotalHeight(), MinWindowHeight, {}, {});
  UpdateMinimumHeight();
  if (OnTimeWindowsChange) OnTimeWindowsChange(this);
}

void TQVCustomPanelContainer::RemoveAllTimeWindows() {
  const TUndoStep Step(*FUndoRedoList, "Remove all timewindows");
  {
    const TUpdateScope Update(*this);
    // No window may be active once the vectors are empty, so the index is cleared while the panels
    // still exist.
    SetActiveTimeWindow(-1);
    FFilePanels.clear();
    FCalibrationPanels.clear();
    UpdateMinimumHeight();
  }
  // Fired after the update scope has closed, so that this method no longer holds the panels frozen
  // when the handler runs.
  if (OnTimeWindowsChange) OnTimeWindowsChange(this);
}

void TQVCustomPanelContainer::SwapTimeWindows(int32_t I, int32_t J) {
  CheckWindow(I, "SwapTimeWindows");
  CheckWindow(J, "SwapTimeWindows");
  const TUndoStep Step(*FUndoRedoList, "Swap timewindows");
  std::swap(FFilePanels[static_cast<size_t>(I)], FFilePanels[static_cast<size_t>(J)]);
  // Both vectors must be swapped together, or a window would show its signals beside another's
  // labels. The heights travel with the panels.
  std::swap(FCalibrationPanels[static_cast<size_t>(I)], FCalibrationPanels[static_cast<size_t>(J)]);
  UpdatePanelEdges();
  // Written directly, because the swap changes where the active window stands and not which one it
  // is.
  FActiveTimeWindow = ActiveAfterSwap(FActiveTimeWindow, I, J);
  PlacePanels();
  // Inside an open update bracket the relayout is left out; the windows then keep the places
  // PlacePanels gave them.
  if (!IsUpdating()) RelayoutWindows();
}

void TQVCustomPanelContainer::MoveTimeWindowDown(int32_t W) {
  W = ResolveWindow(W);
  // The last window has none below it. Leaving before the undo step is opened means a move that
  // cannot happen leaves no trace in the history.
  if (W < 0 || W >= GetTimeWindowCount() - 1) return;
  const TUndoStep Step(*FUndoRedoList, "Move TimeWindow down");
  SwapTimeWindows(W, W + 1);
}

void TQVCustomPanelContainer::MoveTimeWindowUp(int32_t W) {
  W = ResolveWindow(W);
  // The mirror of MoveTimeWindowDown: window 0 cannot go up, and an index outside the windows is
  // ignored without raising an error.
  if (W <= 0 || W >= GetTimeWindowCount()) return;
  const TUndoStep Step(*FUndoRedoList, "Move TimeWindow up");
  SwapTimeWindows(W, W - 1);
}

void TQVCustomPanelContainer::MakeAllTimeWindowsSameSize() {
  const TUndoStep Step(*FUndoRedoList, "All timewindows same size");
  ResizeTimeWindows(true, WindowsTotalHeight(), MinWindowHeight, {}, {});
}

void TQVCustomPanelContainer::SetTimeWindowHeightPercent(int32_t W, double Percent) {
  if (FFilePanels.empty()) return;
  CheckWindow(W, "SetTimeWindowHeightPercent");
  const int32_t Total = WindowsTotalHeight();
  const double Wanted = Percent / 100.0 * Total;
  // Also turns away NaN and infinity, which would make the cast to an integer below undefined. The
  // limits amount to 0 to 100 percent.
  if (!std::isfinite(Wanted) || Wanted < 0 || Wanted > Total) return;
  TDynIntegerArray Heights = WindowHeights();
  // Rounded down: 25 percent of 810 is 202.5 and gives 202.
  Heights[static_cast<size_t>(W)] = static_cast<int32_t>(std::trunc(Wanted));
  // The window asked for is kept at its height and does not give way, even when it shows no
  // labels; if the others cannot make room, nothing changes.
  if (ShareWindowHeights(false, Total, MinWindowHeight, Heights, {}, {W}, false)) SetWindowHeights(Heights, true);
}

// ---- Edge drags ----

void TQVCustomPanelContainer::ConstrainSplitter(TQVCustomPanel* Panel, TQVCustomPanel* Neighbour, int32_t& Y, int32_t&,
                                                TPanelArea AreaCode) {
  // Limits Y, relative to Panel, by the heights of the two windows. X plays no part, since the
  // edges move only up and down.
  ConstrainEdgeDrag(AreaCode, Panel->height(), Neighbour->height(), Y);
}

void TQVCustomPanelContainer::PanelEdgeDragMove(TQVCustomPanel* Sender, TPanelArea Area, int32_t X, int32_t Y) {
  if (Area != acTopEdge && Area != acBottomEdge) return;
  TQVCustomPanel* Neighbour = GetNeighbourPanel(Sender, Area == acBottomEdge);
  if (Neighbour == nullptr) return;
  ConstrainSplitter(Sender, Neighbour, Y, X, Area);
  TQVCustomPanel* Target = Sender;
  int32_t LineY = Y;
  // Y is relative to the sender, so a line that leaves it has to be drawn on the neighbour. With a
  // sender 200 high, a bottom edge dragged to 230 is drawn at 30 in the window below; a top edge
  // at -20 is drawn at 130 in a window above that is 150 high.
  if (Area == acTopEdge && Y < 0) {
    Target = Neighbour;
    LineY = Y + Neighbour->height();
  } else if (Area == acBottomEdge && Y > Sender->height()) {
    Target = Neighbour;
    LineY = Y - Sender->height();
  }
  // The line of the previous move may stand on either panel, so both pictures are put back before
  // the new line is drawn.
  Sender->RestorePanelSnapshot();
  Neighbour->RestorePanelSnapshot();
  const ImtRestore Pen = SavePanelPen(*Target);
  Target->GetPen().Color = clBlack;
  Target->GetPen().Style = TPenStyle::psSolid;
  Target->GetPen().Mode = TPenMode::pmCopy;
  Target->GetPen().Width = 2;
  Target->MoveTo(0, LineY);
  Target->LineTo(Target->width(), LineY);
  Target->Flush();
}

void TQVCustomPanelContainer::PanelEdgeDragEnd(TQVCustomPanel* Sender, TPanelArea Area, int32_t X, int32_t Y) {
  if (Area != acTopEdge && Area != acBottomEdge) return;
  TQVCustomPanel* Neighbour = GetNeighbourPanel(Sender, Area == acBottomEdge);
  if (Neighbour == nullptr) return;
  // The release can come at another point than the last move, so its position is limited again
  // before it decides the heights.
  ConstrainSplitter(Sender, Neighbour, Y, X, Area);
  Sender->RestorePanelSnapshot();
  Neighbour->RestorePanelSnapshot();
  TDynIntegerArray Heights = WindowHeights();
  ApplyEdgeDrag(Heights, IndexOfPanel(Sender), IndexOfPanel(Neighbour), Area, Y);
  const TUpdateScope Update(*this);
  // Makes the undo step itself. During the drag just a line was drawn, so this is where the
  // windows really change, once per drag.
  SetWindowHeights(Heights, true);
}

// ---- Rows ----

void TQVCustomPanelContainer::RemoveSignal(int32_t W, int32_t R) {
  CheckWindow(W, "RemoveSignal");
  const TUndoStep Step(*FUndoRedoList, "Remove signal");
  {
    // The inner block ends the update before OnSignalsChange fires, so that this method no longer
    // freezes the panels when the handler runs.
    const TUpdateScope Update(*this);
    GetCalibrationPanel(W)->DeleteCalibration(R);
    // The range lines lie on the borders of the rows, so they have to be made again after the row
    // is gone.
    RebuildCalibrationLines(W);
  }
  if (OnSignalsChange) OnSignalsChange(this);
}

void TQVCustomPanelContainer::RemoveAllSignals(int32_t W) {
  CheckWindow(W, "RemoveAllSignals");
  const TUndoStep Step(*FUndoRedoList, "Remove all signals");
  {
    const TUpdateScope Update(*this);
    GetFilePanel(W)->Signals().Clear();
    GetCalibrationPanel(W)->ClearCalibrations();
    RebuildCalibrationLines(W);
    // The minimum height counts the drawn signals, which were just cleared; without this call the
    // client panel would keep demanding room for them.
    UpdateMinimumHeight();
  }
  if (OnSignalsChange) OnSignalsChange(this);
}

void TQVCustomPanelContainer::SelectSignalRow(int32_t R) {
  if (IsValidWindow(FActiveTimeWindow)) SetActiveSignalRow(FActiveTimeWindow, R);
}

void TQVCustomPanelContainer::SetActiveSignal(int32_t R) { SelectSignalRow(R); }

void TQVCustomPanelContainer::SetActiveSignalRow(int32_t W, int32_t R) {
  TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel(W);
  // An index outside the rows hands on a null row. The event after it fires even when the row was
  // active already.
  Panel->SetActiveCalibration(Panel->GetCalibration(R));
  if (OnActiveSignalChange) OnActiveSignalChange(this);
}

int32_t TQVCustomPanelContainer::GetActiveSignalIndex() {
  const TQVCustomSignalCalibrationPanel* Panel = GetActiveCalibrationPanel();
  return Panel != nullptr ? Panel->GetActiveSignalIndex() : -1;
}

int32_t TQVCustomPanelContainer::CloneSignalRow(int32_t W, int32_t R) { return CopySignalRowTo(W, R, W); }

int32_t TQVCustomPanelContainer::CopySignalRowTo(int32_t W, int32_t R, int32_t TargetW) {
  // Source must stay valid while a row is added to what may be the same window, as it is for
  // CloneSignalRow. That holds as long as adding a row does not move the existing row objects.
  const TQVCustomCalibration* Source = GetCalibrationPanel(W)->GetCalibration(R);
  if (Source == nullptr) {
    throw EPanelContainer(Format("CopySignalRowTo: invalid row index %d", {R}, EnglishFormatSettings()));
  }
  TQVCustomSignalCalibrationPanel* Target = GetCalibrationPanel(TargetW);
  const int32_t N = Target->AddCalibration();
  // A negative index means no row was added; it goes back to the caller and nothing is copied.
  if (N >= 0) Target->GetCalibration(N)->Assign(*Source);
  return N;
}

void TQVCustomPanelContainer::MoveSignalRow(int32_t W, int32_t From, int32_t To) {
  if (From < 0 || To < 0) return;
  TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel(W);
  const TUndoStep Step(*FUndoRedoList, "Move signal(s)");
  Panel->MoveRow(From, To);
  for (int32_t I = 0; I < GetTimeWindowCount(); ++I) RebuildCalibrationLines(I);
}

void TQVCustomPanelContainer::RebuildCalibrationLines(int32_t W) {
  TQVCustomFilePanel* File = GetFilePanel(W);
  TQVCustomSignalCalibrationPanel* Calibration = GetCalibrationPanel(W);
  const TFreeze Freeze(File);
  // Cleared before the setting is looked at, so that switching the range lines off removes them
  // through this same method.
  File->CalibrationLines().clear();
  if (FShowRangeInSignalPane && Calibration->GetCalibrationCount() > 0) {
    // The lines are taken from the rows' rectangles, which must be up to date first.
    Calibration->LayoutRows();
    auto Add = [File](int32_t Y) {
      File->CalibrationLines().push_back(std::make_unique<TQVCustomFilePanelCalibrationLine>(
          Y, RangeLineColor, 1, TPenStyle::psDash, TPenMode::pmCopy));
    };
    // One line for the top of the first row, then one for the bottom of each row, so n rows give n
    // + 1 lines. Rows from 10 to 60 and 60 to 110 give lines at 8, 58 and 108.
    Add(Calibration->GetCalibration(0)->RowRect().Top - 2);
    for (int32_t R = 0; R < Calibration->GetCalibrationCount(); ++R) {
      Add(Calibration->GetCalibration(R)->RowRect().Bottom - 2);
    }
  }
  // The snapshot still shows the old lines, and an edge drag would bring them back.
  File->FreeSnapshot();
}

void TQVCustomPanelContainer::RebuildAllCalibrationLines() {
  const TUpdateScope Update(*this);
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) RebuildCalibrationLines(W);
}

// ---- Update bracket and panel state ----

void TQVCustomPanelContainer::BeginUpdate() {
  // Only the outermost bracket freezes the panels; nested ones just count. A window added while
  // the bracket is open is therefore not frozen by it.
  if (FUpdateCount == 0) LockPanels(false);
  ++FUpdateCount;
}

void TQVCustomPanelContainer::EndUpdate() {
  // An end without a begin is ignored, which keeps the count from going negative and the next
  // bracket from being missed.
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) LockPanels(true);
}

void TQVCustomPanelContainer::LockPanels(bool Unlock) {
  if (!Unlock) {
    auto Freeze = [this](TCustomVBDrawPanel* Panel) {
      Panel->BeginUpdate();
      // Kept as a QPointer, which turns null when the panel is deleted before the bracket closes.
      FLockedPanels.emplace_back(Panel);
    };
    if (FNavigator != nullptr) Freeze(FNavigator);
    for (size_t I = 0; I < FFilePanels.size(); ++I) {
      Freeze(FFilePanels[I].get());
      Freeze(FCalibrationPanels[I].get());
    }
    return;
  }
  // Exactly the panels that were frozen: windows added meanwhile were never frozen here,
  // and windows removed meanwhile are gone (or going).
  const std::vector<QPointer<TCustomVBDrawPanel>> Locked = std::move(FLockedPanels);
  // Emptied before the first EndUpdate, because unfreezing a panel may draw and lead to a new
  // BeginUpdate, which has to start with its own list and must not disturb the loop below. A
  // vector that was moved from has no guaranteed content, hence the explicit clear.
  FLockedPanels.clear();
  for (const QPointer<TCustomVBDrawPanel>& Panel : Locked) {
    if (Panel) Panel->EndUpdate();
  }
}

void TQVCustomPanelContainer::SetInteractionLocked(bool Value) {
  // Stored as well as passed on, because windows and a navigator made later take their state from
  // it.
  FInteractionLocked = Value;
  for (size_t I = 0; I < FFilePanels.size(); ++I) {
    FCalibrationPanels[I]->SetInteractionLocked(Value);
    FFilePanels[I]->SetInteractionLocked(Value);
  }
  if (FNavigator != nullptr) FNavigator->SetInteractionLocked(Value);
}

void TQVCustomPanelContainer::BeginScreenUpdate() { BeginUpdate(); }

void TQVCustomPanelContainer::EndScreenUpdate() { EndUpdate(); }

bool TQVCustomPanelContainer::IsBusy() const {
  return std::any_of(FFilePanels.begin(), FFilePanels.end(), [](const auto& P) { return P->IsBusy(); });
}

bool TQVCustomPanelContainer::IsDragging() const {
  // A row drag is run by the container and not by a panel, so it is asked for separately.
  if (FRowDrag) return true;
  for (size_t I = 0; I < FFilePanels.size(); ++I) {
    if (FFilePanels[I]->IsDragging() || FCalibrationPanels[I]->IsDragging()) return true;
  }
  return false;
}

void TQVCustomPanelContainer::AbortDrawing() {
  for (const auto& Panel : FFilePanels) Panel->AbortDrawing();
}

// Runs Command before returning when no file panel is busy; otherwise it stops the drawing and
// keeps the command for later. The caller cannot rely on it having run, so it must not capture
// anything that ends with the calling function.
void TQVCustomPanelContainer::RunWhenIdle(std::function<void()> Command) {
  if (!IsBusy()) {
    Command();
    return;
  }
  AbortDrawing();
  FDeferred.push_back(std::move(Command));
}

void TQVCustomPanelContainer::RunDeferredCommands() {
  // Cleared first, so that a command which starts a new load can have the rest queued again when
  // that load ends.
  FDeferredQueued = false;
  while (!FDeferred.empty() && !IsBusy()) {
    std::function<void()> Command = std::move(FDeferred.front());
    // The command leaves the queue before it runs, so it may queue others, and one that throws is
    // not run a second time.
    FDeferred.pop_front();
    Command();
  }
}

void TQVCustomPanelContainer::PanelBusyChange(TQVCustomPanel* Sender) {
  if (OnPanelBusyChange) OnPanelBusyChange(Sender);
  // The busy count falls to 0 inside the load's own frames: the waiting commands run from
  // the event loop, once that load has returned.
  if (!FDeferred.empty() && !FDeferredQueued && !IsBusy()) {
    // The flag keeps it to one timer, however often the busy state changes before the event loop
    // gets to run.
    FDeferredQueued = true;
    // With the container as the timer's context object, Qt drops the call if the container is
    // deleted first.
    QTimer::singleShot(0, this, [this] {
      GuardCall("TQVCustomPanelContainer", "RunDeferredCommands", [this] { RunDeferredCommands(); });
    });
  }
}

void TQVCustomPanelContainer::SelectionsChange(TQVCustomFilePanelSelectionList* Sender) {
  if (!OnSelectionsChange) return;
  // Stays -1 when the list belongs to no current window; the event is fired all the same.
  int32_t W = -1;
  for (size_t I = 0; I < FFilePanels.size(); ++I) {
    if (&FFilePanels[I]->Selections() == Sender) W = static_cast<int32_t>(I);
  }
  OnSelectionsChange(Sender, W);
}

void TQVCustomPanelContainer::SetAutoClearSelections(bool Value) {
  FAutoClearSelections = Value;
  for (const auto& Panel : FFilePanels) Panel->SetAutoClearSelections(Value);
}

void TQVCustomPanelContainer::SetMouseMoveDrawOptions(int32_t Value) {
  // An unchanged value returns before the update bracket, so it causes no freezing and redrawing
  // of the windows.
  if (Value == FMouseMoveDrawOptions) return;
  FMouseMoveDrawOptions = Value;
  const TUpdateScope Update(*this);
  for (const auto& Panel : FFilePanels) Panel->SetMouseMoveOptions(static_cast<uint32_t>(Value));
}

void TQVCustomPanelContainer::SetMouseCursorMode(int32_t Mode) {
  FMouseCursorMode = Mode;
  for (const auto& Panel : FFilePanels) Panel->SetMouseCursorMode(Mode);
}

void TQVCustomPanelContainer::SetTimeTickMarksFormat(const std::string& Text) {
  if (Text == FTimeTickFormat) return;
  FTimeTickFormat = Text;
  const TUpdateScope Update(*this);
  for (const auto& Panel : FFilePanels) Panel->SetTickMarks(Text);
}

void TQVCustomPanelContainer::SetShowRangeInSignalPane(bool Value) {
  if (Value == FShowRangeInSignalPane) return;
  FShowRangeInSignalPane = Value;
  // Serves both directions: it adds the lines to every window when the setting is on and just
  // clears them when it is off.
  RebuildAllCalibrationLines();
}

// The bounds are in screen coordinates, so they are right only for the position the container has
// at this moment.
void TQVCustomPanelContainer::UpdateHintArea() { FHint->SetBoundsRect(QRect(mapToGlobal(QPoint(0, 0)), size())); }

std::unique_ptr<TCustomUndoRedoList> TQVCustomPanelContainer::CreateUndoRedoList() {
  auto List = std::make_unique<TCustomUndoRedoList>();
  List->MaxCount = 25;
  List->MaxTrailingFlagged = 5;
  return List;
}

// This class keeps no state of its own for undo: it supplies no item here, and RestoreUndoItem
// does nothing with one. The data and calibration methods after them are empty in the same way.
std::unique_ptr<TCustomUndoRedoListItem> TQVCustomPanelContainer::CreateUndoItem() { return nullptr; }

void TQVCustomPanelContainer::RestoreUndoItem(TObject*) {}

bool TQVCustomPanelContainer::NeedsDataReload(int32_t) { return false; }

void TQVCustomPanelContainer::RefreshTimeWindowData(int32_t, bool) {}

void TQVCustomPanelContainer::CalibrationChanged(QObject*) {}

void TQVCustomPanelContainer::CalibrationHeightChanged(QObject*) {}

void TQVCustomPanelContainer::CalibrationRowsChanged(QObject*) {}

void TQVCustomPanelContainer::SetOnTimeWindowPeriodChange(TNotifyEvent Event) {
  FOnTimeWindowPeriodChange = std::move(Event);
}

// ---- Qt events ----

bool TQVCustomPanelContainer::eventFilter(QObject* Watched, QEvent* Event) {
  // Lives outside the guarded call, since the returns below leave only the lambda. It stays false
  // unless a handler takes the event, which then goes on to the base filter.
  bool Consumed = false;
  GuardCall("TQVCustomPanelContainer", "eventFilter", [&] {
    if (Event->type() == QEvent::Resize && (Watched == FClientPanel || Watched == FLabelColumn)) {
      // Either column changing size needs the panels placed again, but only the client panel's
      // height decides the window heights. While the controls are being created the relayout is
      // skipped, as the first window is sized when it is added.
      PlacePanels();
      if (Watched == FClientPanel && !FCreatingChildControls) RelayoutWindows();
      return;
    }
    if (Event->type() == QEvent::Wheel) {
      auto* Panel = qobject_cast<TQVCustomPanel*>(Watched);
      if (Panel == nullptr) return;
      const auto* Wheel = static_cast<QWheelEvent*>(Event);
      bool Handled = false;
      PanelMouseWheel(Panel, ShiftStateFromQt(Wheel->modifiers(), Wheel->buttons()), Wheel->angleDelta().y(),
                      Wheel->globalPosition().toPoint(), Handled);
      // A wheel turn that was handled is kept from the panel, which would otherwise react to it a
      // second time.
      Consumed = Handled;
      return;
    }
    if (auto* Calibration = qobject_cast<TQVCustomSignalCalibrationPanel*>(Watched)) {
      // The remaining events of a label column go to the row drag, which says whether it used them
      // up; those of other widgets pass through untouched.
      Consumed = RowDragMouseEvent(Calibration, Event);
    }
  });
  return Consumed || QWidget::eventFilter(Watched, Event);
}

}  // namespace quorvel
