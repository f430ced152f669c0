// What the EDF screen does with the pointer and the keys over its windows: the drawn source
// under the pointer, the highlighted row label, the hint with the annotations or the value
// there (shown after a delay), the drags of the signal pages with the measuring text, the
// mouse marker sized to a row, the jumps to the previous or next annotation of a row and the
// screen's own keys.
//
// Everything here reads what the panels drew (their buffered items and traces), never the
// rows' data, so a move that arrives through the message pump of a running load touches
// nothing being read; while a page loads, its pointer handling only hides the hint.
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/controls/CustomHint.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/dialogs/FrmMouseMarkerDimensions.h"
#include "viewer/display/helpers/rows/RowAnnotationLayout.h"
#include "viewer/display/rows/PCPanelDragInfo.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel {

namespace {

// Largest distance at which a source still counts as under the pointer, for the highlight, the
// hint and the start of a drag. The test is inclusive: 10 is a hit, 11 is not.
constexpr int32_t HintDistance = 10;
// Tighter than HintDistance, so an annotation source found at a distance of 8 may still list no
// lines; GetHintText then returns an empty text and no hint is shown.
constexpr int32_t AnnotationHintDistance = 5;
constexpr uint16_t VK_F3 = VK_F1 + 2;
constexpr uint16_t VK_F4 = VK_F1 + 3;
constexpr uint16_t VK_F = 'F';

bool ApplicationActive() {
  // The cast yields null when there is no application object or it is not a GUI one, so the state
  // is asked for only when there is a GUI application to have one.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
         QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Drops the mouse button bits that a shift state can also carry, so that DoKeyDown can compare the
// result with == and tell Ctrl+F from Ctrl+Shift+F.
TShiftState Modifiers(TShiftState Shift) { return Shift & (ssShift | ssCtrl | ssAlt); }

std::string UpperCase(std::string Text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127. The text is changed byte by byte.
  for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text;
}

// The factor that turns a value in dimension From into the prefix of dimension To; 1 when
// their base dimensions differ.
double PrefixConversion(const std::string& From, const std::string& To) {
  if (!SameBaseDimension(From, To)) return 1;
  // From uV to mV this is 0.000001 / 0.001 = 0.001, so a value of 250 uV comes out as 0.25 mV.
  return PrefixFactor(DimensionPrefix(From)) / PrefixFactor(DimensionPrefix(To));
}

// One line of the annotation hint for item I of Signal.
std::string AnnotationHintLine(const TCustomBufferedAnnotationSignal& Signal, int32_t I, bool SameDay) {
  const TAnnotationsRedrawBuffer& Item = Signal.Items(I);
  // The cast is unchecked: the drawn item must have a TEDFPlusAnnotation behind it. The exceptions
  // thrown below are caught in GetHintText, which shows a substitute text.
  const auto* Annotation = static_cast<const TEDFPlusAnnotation*>(Item.Obj);
  if (Annotation == nullptr) throw EQuorvel("No annotation behind the drawn item");
  const IHPDateTime Onset = Annotation->GetOnsetDateTime();
  if (!Onset) throw EQuorvel("The annotation has no onset");
  const std::string Time =
      UpperCase(HPDateTimeToStrLCID(SameDay ? "hh:nn:ss" : "dd-mmm-yyyy hh:nn:ss", Onset, EnglishLCID, -1));
  const std::string Duration = SecondsToDurationStr(Annotation->Duration(), 9);
  const std::string Text = StripAnnotationTag(AnnotationDisplayText(Annotation->Text()));
  // The tag in front gives the line the font colour and background of the signal it came from, so
  // lines of different sources can be told apart. The tabs separate the columns named in
  // GetHintText's heading line.
  return "<FG=" + IntToStr(static_cast<int32_t>(Signal.Font().Color)) +
         ";BG=" + IntToStr(static_cast<int32_t>(Signal.Color())) + ">" + Time + "\t" + Duration + "\t" + Text;
}

}  // namespace

// ---- Set-up ----

void TQVEDFPanelContainer::CreateHintTimer() {
  // The container is the timer's parent, so Qt deletes it along with the container. The pointer
  // handlers use FHintTimer without a null test, so this must have run before the first of them is
  // called.
  FHintTimer = new QTimer(this);
  // Single shot, and started again on each move that has a text: the hint appears only once the
  // pointer has been still for HintDelay.
  FHintTimer->setSingleShot(true);
  FHintTimer->setInterval(HintDelay);
  connect(FHintTimer, &QTimer::timeout, this,
          Guarded("TQVEDFPanelContainer", "HintTimer", [this] { HintTimerTick(); }));
}

void TQVEDFPanelContainer::ConnectPointerHandlers(int32_t W) {
  TQVCustomFilePanel* Page = GetFilePanel(W);
  // HandlePanelDrag casts the drag info to TPCPanelDragInfo to keep the source and the measured
  // values in it. With another class the drag would still be dispatched, but without snapping or
  // measuring text.
  Page->SetDragInfoClass(PCPanelDragInfoClass());
  Page->OnPanelDrag = [this](TQVCustomPanel* Sender, uint16_t Phase, uint8_t&, TPanelDragInfo& Info) {
    // Starts as false for each phase, so that HandlePanelDrag can pass every phase on to the page
    // once. The result is not handed back to the panel.
    bool Handled = false;
    HandlePanelDrag(Sender, Phase, Handled, Info);
  };
  Page->OnPanelExit = [this](TQVCustomPanel* Sender) { FilePanelMouseLeave(Sender); };
  GetCalibrationPanel(W)->OnPanelDrag = [this](TQVCustomPanel* Sender, uint16_t Phase, uint8_t&, TPanelDragInfo& Info) {
    CalibrationPanelDrag(Sender, Phase, Info);
  };
}

void TQVEDFPanelContainer::CalibrationPanelDrag(TQVCustomPanel* Panel, uint16_t Phase, TPanelDragInfo& DragInfo) {
  const TPanelArea Area = DragInfo.Area;
  const bool Range = Area == acRowLabel || Area == acRowTopValue || Area == acRowBottomValue;
  const int32_t X = DragInfo.CurrentPoint.X, Y = DragInfo.CurrentPoint.Y;
  switch (Phase) {
    case dpStart:
      // Dragging a row's label or values changes its range: one step for the whole drag,
      // opened before the panel highlights the dragged text (a change of its own).
      if (Range) FCalibrationDragStep = std::make_unique<TUndoStep>(UndoRedoList(), "Calibration(s) changed");
      Panel->DoDragStart(X, Y);
      break;
    case dpMove: Panel->DoDragMove(X, Y); break;
    case dpEnd:
      // The panel finishes the drag before the step is released, so that its last change still
      // falls inside the step.
      Panel->DoDragEnd(X, Y);
      FCalibrationDragStep.reset();
      break;
    default:
      Panel->CancelDrag();
      // The step exists only for drags that began on a row's label or values, hence the test. It
      // is cancelled before it is released, so a broken-off drag does not count as a change.
      if (FCalibrationDragStep) FCalibrationDragStep->Cancel();
      FCalibrationDragStep.reset();
      break;
  }
}

// ---- The source under a point and the hint ----

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::FindSourceAtPoint(int32_t W, int32_t X, bool AnnotationsFirst,
                                                                          int32_t MaxDistance, int32_t Y,
                                                                          int32_t& Item) const {
  Item = -1;
  if (!IsValidWindow(W)) return nullptr;
  const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  // One pass per kind of source, in the order asked for. A hit in the first pass ends the search
  // even if the other kind is nearer: with AnnotationsFirst, an annotation at distance 9 wins over
  // a trace at distance 2.
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    const bool Annotations = Pass == 0 ? AnnotationsFirst : !AnnotationsFirst;
    // A kind whose hint is switched off is not searched at all. That also holds for the row
    // highlight and the start of a drag, which use this same search.
    if (Annotations ? !AnnotationHintOn : !SignalHintOn) continue;
    TEDFSourceDataToScreenSignalLink* Best = nullptr;
    int32_t BestDistance = 0;
    for (int32_t R = 0; R < Rows.GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
      for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
        TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
        if (Source->IsAnnotationSource() != Annotations) continue;
        TCustomPanelSignal* Signal = Source->GetPanelSignal();
        if (Signal == nullptr) continue;
        int32_t Index = -1;
        // Traces and bars are searched only near X: the search runs twice on every move.
        int32_t Distance = 0;
        if (auto* Trace = dynamic_cast<TCustomBufferedSampleSignal*>(Signal)) {
          Distance = Trace->DistanceWithin(X, Y, MaxDistance, Index);
        } else if (auto* Bars = dynamic_cast<TCustomBufferedAnnotationSignal*>(Signal)) {
          Distance = Bars->DistanceWithin(X, Y, MaxDistance, Index);
        } else {
          Distance = Signal->DistanceTo(X, Y, Index);
        }
        // A later source wins only when it is strictly nearer.
        if (Distance <= MaxDistance && (Best == nullptr || Distance < BestDistance)) {
          Best = Source;
          BestDistance = Distance;
          // Item belongs to Best and is set along with it, so the caller gets the index within the
          // source that is returned, not within the last one looked at.
          Item = Index;
        }
      }
    }
    if (Best != nullptr) return Best;
  }
  Item = -1;
  return nullptr;
}

std::string TQVEDFPanelContainer::GetHintText(int32_t W, int32_t X, bool AnnotationsFirst, int32_t Y) const {
  int32_t Item = -1;
  // The source found decides the form of the text: for an annotation signal a table of the row's
  // annotations near the point, for other signals the row's label with the value there. An empty
  // result means that no hint is shown.
  TEDFSourceDataToScreenSignalLink* Source = FindSourceAtPoint(W, X, AnnotationsFirst, HintDistance, Y, Item);
  if (Source == nullptr) return {};
  TEDFCalibrationToSignalsLink* Row = Source->Row();
  TQVEDFCalibration* Calibration = Source->GetCalibration();
  if (Row == nullptr || Calibration == nullptr) return {};

  if (dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal()) != nullptr) {
    bool SameDay = false;
    if (FFilesList != nullptr && FFilesList->Count() > 0) {
      const IHPDateTime First = FFilesList->GetStartTime(), Last = FFilesList->GetEndTime();
      // Dates are left out of the lines only if the open files start and end on the same date.
      // From 23:00 to 07:00 the next day, or with either time missing, the dates are shown.
      SameDay = First && Last && First->DatePart() == Last->DatePart();
    }
    std::string Body;
    bool Any = false;
    // All annotation sources of the row are gone through, not just the one that was found, so
    // annotations lying over each other are listed together.
    for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
      auto* Signal = dynamic_cast<TCustomBufferedAnnotationSignal*>(Row->GetSource(S)->GetPanelSignal());
      if (Signal == nullptr || !Row->GetSource(S)->IsAnnotationSource()) continue;
      int32_t Nearest = -1;
      // Tests the source as a whole first, so that the items of a source with nothing near the
      // point are not walked.
      if (Signal->DistanceWithin(X, Y, AnnotationHintDistance, Nearest) > AnnotationHintDistance) continue;
      for (int32_t I = 0; I < Signal->Count(); ++I) {
        // An item has to be near both in its columns and in its overall distance. The column test
        // comes first and spares the second one for items elsewhere on the page.
        if (Signal->ItemColumnGap(X, I) > AnnotationHintDistance ||
            Signal->ItemDistance(X, Y, I) > AnnotationHintDistance)
          continue;
        try {
          const std::string Line = AnnotationHintLine(*Signal, I, SameDay);
          if (Any) Body += "\r\n";
          Body += Line;
        } catch (const std::exception&) {
          // A failing annotation must not throw out of a mouse move. This text takes the place of
          // the lines gathered so far, and Any is still set below, so the hint does appear.
          Body = "Unable to get annotation information";
        }
        Any = true;
      }
    }
    if (!Any) return {};
    // The heading gets a second tab when the lines carry dates, since the time column is wider
    // then.
    return std::string(SameDay ? "Time\tDuration\tText" : "Time\t\tDuration\tText") + "\r\n" + Body;
  }

  // A value is shown only for a physical source whose row is not drawn as a hypnogram; otherwise
  // there is no hint, not even the label.
  if (!Source->IsPhysical() || Row->GetShowAsHypnogram() || Calibration->IsHypnogramShown()) return {};
  TCustomPanelSignal* Signal = Source->GetPanelSignal();
  TQVCustomFilePanel* Page = Source->GetFilePanel();
  if (Signal == nullptr || Page == nullptr) return {};
  TRect Area;
  Page->GetSignalAreaRect(Area);
  // The mouse move passes X - 1, which is -1 at the left edge, so the column is brought back to 0.
  // The inner max keeps the upper bound from falling below the lower one, for which clamp is
  // undefined.
  const int32_t Column = std::clamp(X, 0, std::max(Area.Right, 0));
  double V1 = 0, V2 = 0;
  std::string Value;
  if (Signal->GetValuesAt(Column, V1, V2)) {
    const std::string& Unit = Calibration->Unit();
    std::string D = Source->GetDimension();
    // A source without a dimension is taken to be in the row's unit already, so its values are not
    // scaled.
    if (D.empty()) D = Unit;
    const double F = PrefixConversion(D, Unit);
    auto Shown = [&](double V) {
      // The value is converted before it is rounded, so the precision applies to the number in the
      // unit the user sees.
      return static_cast<double>(RoundToSignificant(static_cast<long double>(F) * V, Calibration->Precision(), 0));
    };
    const TFormatSettings& FS = UserDefaultFormatSettings();
    const bool Has1 = std::isfinite(V1), Has2 = std::isfinite(V2);
    // A column holds two values and either can be missing, marked by a non-finite number. With
    // just one present that one is shown; with neither, Value stays empty.
    if (Has1 && !Has2) {
      Value = FormatFloatG(Shown(V1), FS) + Unit;
    } else if (!Has1 && Has2) {
      Value = FormatFloatG(Shown(V2), FS) + Unit;
    } else if (Has1 && Has2) {
      // Y grows downwards. With V1 drawn at 100 and V2 at 40, a pointer at 70 lies between them
      // and gets both values, one at 30 gets V2 and one at 120 gets V1.
      const int32_t Y1 = Signal->ValueToY(V1), Y2 = Signal->ValueToY(V2);
      if (Y < Y1 && Y2 < Y) {
        Value = FormatFloatG(Shown(V1), FS) + " - " + FormatFloatG(Shown(V2), FS) + Unit;
      } else if (Y < Y1) {
        Value = FormatFloatG(Shown(V2), FS) + Unit;
      } else {
        Value = FormatFloatG(Shown(V1), FS) + Unit;
      }
    }
  }
  std::string Text = Calibration->Label();
  // Without a value the hint is still shown, with the label alone.
  if (!Trim(Value).empty()) Text += "\r\n" + Value;
  return Text;
}

// ---- Mouse ----

void TQVEDFPanelContainer::FilePanelMouseMove(TShiftState Shift, TUserEventInfo& EventInfo, bool& Redraw) {
  const int32_t W = EventInfo.TimeWindowIndex;
  TQVCustomFilePanel* Page = IsValidWindow(W) ? GetFilePanel(W) : nullptr;
  // Own handling needs an active application and a sender that really is the page of the window
  // named in the event; any other move goes straight to the base class.
  if (!ApplicationActive() || Page == nullptr || Page != EventInfo.Sender) {
    TQVPanelContainerGUIDefaultInterface::FilePanelMouseMove(Shift, EventInfo, Redraw);
    return;
  }
  if (Page->IsBusy()) {
    // The rows are being read: nothing is looked up until the page is drawn.
    FHintTimer->stop();
    Hint().HideHint();
    // The base class is not called either while the page loads. A pending text may remain, but
    // with the timer stopped it is not shown until a later move starts the timer again.
    return;
  }
  // Holding Shift turns the order round, so a trace lying under an annotation can be reached.
  const bool AnnotationsFirst = (Shift & ssShift) == 0;
  const int32_t X = EventInfo.X, Y = EventInfo.Y;
  int32_t Item = -1;
  const TEDFSourceDataToScreenSignalLink* Source = FindSourceAtPoint(W, X, AnnotationsFirst, HintDistance, Y, Item);
  const TQVCustomCalibration* Under = Source != nullptr ? Source->GetCalibration() : nullptr;

  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  {
    // Held for the whole block because a highlight is not a step the user could undo;
    // FilePanelMouseLeave takes the same lock before it clears the highlight.
    const THistoryLock Lock(UndoRedoList());
    bool AnyHighlighted = false;
    for (int32_t R = 0; R < Labels->GetCalibrationCount(); ++R)
      AnyHighlighted = AnyHighlighted || Labels->GetCalibration(R)->HighlightLabel();
    // Goes on only if something has to change: a label is lit with nothing under the pointer, or
    // the row under the pointer is not lit yet. Moves along the same trace thus cause no repaint
    // of the labels.
    if ((Under == nullptr && AnyHighlighted) || (Under != nullptr && !Under->HighlightLabel()))
      HighlightRowLabel(W, Under);
  }

  if ((Page->MouseMoveOptions() & mmoMarkerOnRow) != 0) {
    const int32_t R = Labels->FindRow(-1, Y);
    // The marker is sized again only when the pointer reaches another row. With R at -1
    // UpdateMouseMarker falls back to the active row, while -1 is what the page remembers, so the
    // next moves outside the rows do nothing.
    if (R != Page->MarkerRowIndex()) {
      UpdateMouseMarker(W, R);
      Page->SetMarkerRowIndex(R);
    }
  }

  const TPanelArea Area = EventInfo.AreaCode;
  const bool HintArea = Area == acPeriod || Area == acPeriodStart || Area == acPeriodEnd || Area == acSignalArea;
  const bool ButtonDown = (Shift & (ssLeft | ssRight | ssMiddle | ssDouble)) != 0;
  std::string Text;
  // The text is looked up one pixel left of the pointer. With a button down it stays empty, so the
  // branch below hides the hint during a press or drag.
  if (HintArea && !ButtonDown) Text = GetHintText(W, X - 1, AnnotationsFirst, Y);
  if (Text.empty()) {
    FHintTimer->stop();
    FPendingHint.clear();
    Hint().HideHint();
  } else {
    FPendingHint = Text;
    // The event's coordinates count from the page's contents rectangle, so its corner is added
    // before mapping; without it the hint would be off by the width of the frame.
    FPendingHintPos = Page->mapToGlobal(QPoint(X, Y) + Page->contentsRect().topLeft());
    // Starting a timer that is already running begins its delay anew, so a moving pointer keeps
    // putting the hint off.
    FHintTimer->start();
  }
  TQVPanelContainerGUIDefaultInterface::FilePanelMouseMove(Shift, EventInfo, Redraw);
}

void TQVEDFPanelContainer::HighlightRowLabel(int32_t W, const TQVCustomCalibration* Under) {
  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  // One repaint of the label column at the end of the freeze. A highlight is no change of
  // the row: its change event, which applies the row again and repaints the page, stays
  // quiet, and the row's modified flag stays as it was (a real change later still reports).
  const TFreeze Freeze(Labels);
  for (int32_t R = 0; R < Labels->GetCalibrationCount(); ++R) {
    TQVCustomCalibration* Row = Labels->GetCalibration(R);
    // Rows already in the wanted state are left alone. With Under null this clears each lit label;
    // otherwise just the row Under ends up lit.
    if (Row->HighlightLabel() == (Row == Under)) continue;
    // Takes the row's change handler away for one turn of the loop and puts it back in the
    // destructor, so it returns even if setting the highlight throws. A copy would put it back
    // twice, hence no copying.
    struct TQuiet {
      TQVCustomCalibration& Row;
      TQVCustomCalibration::TCalibrationEvent Saved;
      explicit TQuiet(TQVCustomCalibration& ARow) : Row(ARow), Saved(std::move(ARow.OnChange)) {
        // Set to null explicitly, since a handler that was moved from is not certain to be empty.
        Row.OnChange = nullptr;
      }
      ~TQuiet() { Row.OnChange = std::move(Saved); }
      TQuiet(const TQuiet&) = delete;
      TQuiet& operator=(const TQuiet&) = delete;
    } Quiet(*Row);
    const bool Modified = Row->Modified();
    Row->SetHighlightLabel(Row == Under);
    // Runs while Quiet is still alive, so restoring the flag cannot raise the change event either.
    Row->SetModified(Modified);
  }
}

void TQVEDFPanelContainer::HintTimerTick() {
  FHintTimer->stop();
  if (FPendingHint.empty()) return;
  // Shows the text and place stored by the last move; nothing is looked up again here.
  Hint().ActivateHint(FPendingHintPos, FPendingHint, 0);
}

void TQVEDFPanelContainer::FilePanelMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo) {
  // The timer is stopped and the text dropped before the base class handles the press, so no hint
  // can come up over what the press starts.
  FHintTimer->stop();
  FPendingHint.clear();
  Hint().HideHint();
  TQVPanelContainerGUIDefaultInterface::FilePanelMouseDown(Button, Shift, EventInfo);
}

void TQVEDFPanelContainer::FilePanelMouseLeave(TQVCustomPanel* Panel) {
  const int32_t W = IndexOfPanel(Panel);
  // The panel has to be the window's signal page itself for the highlight to be cleared. The hint
  // is hidden below for whatever panel was left.
  if (IsValidWindow(W) && GetFilePanel(W) == Panel) {
    const THistoryLock Lock(UndoRedoList());
    HighlightRowLabel(W, nullptr);
  }
  FHintTimer->stop();
  FPendingHint.clear();
  Hint().HideHint();
}

// ---- Drags of the signal pages ----

void TQVEDFPanelContainer::HandlePanelDrag(TQVCustomPanel* Panel, uint16_t Phase, bool& Handled,
                                           TPanelDragInfo& DragInfo) {
  auto* Page = qobject_cast<TQVCustomFilePanel*>(Panel);
  if (Page == nullptr) return;
  auto* Info = dynamic_cast<TPCPanelDragInfo*>(&DragInfo);
  // Hands the phase to the panel's own drag handling, once.
  auto Dispatch = [&](uint16_t P) {
    // Handled is set by the first dispatch and by Cancel, so a phase reaches the page at most once
    // and not at all after it was cancelled.
    if (Handled) return;
    Handled = true;
    DispatchDragEvent(Page, DragInfo, 0, 0, P);
  };
  auto Cancel = [&] {
    // The page gives up its drag while the step is still open, so whatever it puts back belongs to
    // the step that is then cancelled. The step may be missing if a cancel comes without a start.
    Page->CancelDrag();
    Handled = true;
    if (FDragStep) FDragStep->Cancel();
    FDragStep.reset();
  };
  const TPanelArea Area = DragInfo.Area;

  switch (Phase) {
    case dpStart: {
      // Releases a leftover step before the new one is opened. The assignment alone would
      // construct the new step first and end the old one after it.
      FDragStep.reset();
      FDragStep = std::make_unique<TUndoStep>(UndoRedoList(), "Dragging active time", true);
      // The page begins its drag before the source is looked up, so the checks further down have
      // to use Cancel to take it back.
      Dispatch(dpStart);
      if (Info == nullptr) break;
      if (Area != acSignalArea) {
        // A drag outside the signal area measures nothing, so no source from an earlier use may
        // remain in the info.
        Info->WindowIndex = -1;
        Info->Source = nullptr;
        break;
      }
      const int32_t W = IndexOfPanel(Page);
      Info->WindowIndex = W;
      if (!IsValidWindow(W)) {
        Cancel();
        break;
      }
      const int32_t X = DragInfo.StartX(), Y = DragInfo.StartY();
      int32_t Item = -1;
      // Traces are searched first here. An annotation can still come back when no trace is near;
      // it is dropped on the next line so that the row under the pointer decides.
      TEDFSourceDataToScreenSignalLink* Source = FindSourceAtPoint(W, X, false, HintDistance, Y, Item);
      if (Source != nullptr && Source->IsAnnotationSource()) Source = nullptr;
      TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
      const int32_t R = Labels->FindRow(-1, Y);
      DragInfo.Row = R >= 0 ? Labels->GetCalibration(R) : nullptr;
      const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
      // With no trace near enough, the row at this height supplies the source: its first one if it
      // has no sample combinations, else the nearest trace, however far away. Between equal
      // distances the earlier source stays.
      if (Source == nullptr && R >= 0 && R < Rows.GetCount()) {
        const TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
        if (Row->GetSamplesCombiSignalCount() == 0) {
          if (Row->GetSourceCount() > 0) Source = Row->GetSource(0);
        } else {
          int32_t Best = 0;
          for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
            TEDFSourceDataToScreenSignalLink* Candidate = Row->GetSource(I);
            TCustomPanelSignal* Signal = Candidate->GetPanelSignal();
            if (Candidate->IsAnnotationSource() || Signal == nullptr) continue;
            const int32_t Distance = Signal->HitTest(X, Y);
            if (Source == nullptr || Distance < Best) {
              Source = Candidate;
              Best = Distance;
            }
          }
        }
      }
      if (const TQVCustomCalibration* Active = Labels->ActiveCalibration(); Labels->GetCalibrationCount() > 0) {
        if (Active != nullptr) {
          // The band follows the active row, not the row under the pointer, and begins two pixels
          // above it: a row whose top is 120 gives a band from 118.
          DragInfo.BandTop = Active->RowRect().Top - 2;
          DragInfo.BandHeight = Active->Height();
        }
      }
      Info->Source = Source;
      // Without a source there is no value to snap to or measure, so the drag that was already
      // begun is taken back.
      if (Source == nullptr) {
        Cancel();
        break;
      }
      // With this selection style the start point is moved onto the signal, and StartValue takes
      // the value there, from which MeasuringText reckons dY.
      if (Page->SelectionStyle() == 5) {
        int32_t Snapped = Y;
        Info->SnapToSignal(X, Y, Info->StartValue, Snapped);
        DragInfo.StartPoint.Y = Snapped;
      }
      break;
    }
    case dpMove:
      switch (Area) {
        case acTopEdge:
        case acBottomEdge:
        case acLeftEdge:
        case acRightEdge:
        case acPeriodStart:
        case acPeriodEnd:
        case acLeftSidePanelBorder:
        case acRightSidePanelBorder:
          // These drags are broken off when the container becomes busy, while those of the period,
          // the time marker and the signal area go on.
          if (IsBusy()) {
            Cancel();
          } else {
            Dispatch(dpMove);
          }
          break;
        case acPeriod:
        case acTimeMarker: Dispatch(dpMove); break;
        case acSignalArea:
          if (Info != nullptr && Info->Source != nullptr) {
            TRect SignalArea;
            Page->GetSignalAreaRect(SignalArea);
            // The drag works one pixel left of and above the pointer's hot spot (on the page's edge when the
            // pointer is on it).
            const int32_t X =
                std::clamp(Page->DragColumnAt(DragInfo.CurrentPoint.X), 0, std::max(SignalArea.Right - 1, 0));
            int32_t Snapped = DragInfo.CurrentPoint.Y - 1;
            // Replaces Snapped by the height of the signal in this column and sets CurrentValue.
            // MeasuringText reads that value, so it has to be called after this.
            Info->SnapToSignal(X, Snapped, Info->CurrentValue, Snapped);
            Info->SetText(MeasuringText(*Page, *Info, X));
            // Turns the position back into pointer coordinates: a pointer at Y 100 is looked up at
            // 99, and if that snaps to 87, 88 is stored. This comes before the dispatch, which
            // reads CurrentPoint.
            DragInfo.CurrentPoint = {X + 1, Snapped + 1};
          }
          Dispatch(dpMove);
          break;
        default: break;
      }
      break;
    case dpEnd: {
      // Drags of the edges, the side panel borders and the time marker do reach the page, but
      // their step is cancelled. Drags of the period and the signal area keep theirs.
      bool Revert = true;
      switch (Area) {
        case acTopEdge:
        case acBottomEdge:
        case acLeftEdge:
        case acRightEdge:
        case acLeftSidePanelBorder:
        case acRightSidePanelBorder:
        case acTimeMarker: Dispatch(dpEnd); break;
        case acPeriod:
        case acPeriodStart:
        case acPeriodEnd:
        case acSignalArea:
          Dispatch(dpEnd);
          Revert = false;
          break;
        default: break;
      }
      if (FDragStep && Revert) FDragStep->Cancel();
      FDragStep.reset();
      break;
    }
    default: Cancel(); break;
  }
}

void TQVEDFPanelContainer::DispatchDragEvent(TQVCustomPanel* Panel, TPanelDragInfo& DragInfo, int32_t Data,
                                             uint8_t Kind, uint16_t Phase) {
  if (Panel == nullptr) return;
  // Data and Kind are stored before the call, so whatever runs inside the panel's drag handling
  // finds the values of this dispatch.
  DragInfo.DispatchedData = Data;
  DragInfo.DispatchedKind = Kind;
  const int32_t X = DragInfo.CurrentPoint.X, Y = DragInfo.CurrentPoint.Y;
  switch (Phase) {
    case dpStart: Panel->DoDragStart(X, Y); break;
    case dpMove: Panel->DoDragMove(X, Y); break;
    case dpEnd: Panel->DoDragEnd(X, Y); break;
    default: Panel->CancelDrag(); break;
  }
}

std::string TQVEDFPanelContainer::MeasuringText(TQVCustomFilePanel& Page, const TPCPanelDragInfo& Info, int32_t X) {
  const TFormatSettings& English = EnglishFormatSettings();
  std::string XText;
  // If the column has no time, XText stays empty and the line reads just "X=".
  if (const IHPDateTime At = Page.PixelToTime(X, true)) {
    int32_t Decimals = 0;
    IHPDateTime Rounded;
    Page.GetTimeResolution(At, Decimals, Rounded);
    Page.FormatTime(Rounded, Decimals, XText);
  }
  std::string DXText;
  {
    const IHPDateTime To = Page.PixelToTime(X, false), From = Page.PixelToTime(Info.StartX(), true);
    // A missing time at either end gives a difference of 0 rather than an error.
    long double DX = To && From ? To->SecondsSince(From) : 0;
    int32_t Decimals = 0;
    // Also sets Decimals, which the formatting below needs. The clamp there keeps the number of
    // digits between 0 and 64.
    DX = RoundToPixelResolution(Page, Decimals, DX);
    DXText = FormatFloatFixed(DX, std::clamp(Decimals, 0, 64), English);
  }
  std::string DYText;
  try {
    // Without two finite values or a source, dY stays blank; "Invalid" is kept for a calculation
    // that failed.
    if (std::isfinite(Info.StartValue) && std::isfinite(Info.CurrentValue) && Info.Source != nullptr) {
      const TQVEDFCalibration* Calibration = Info.Source->GetCalibration();
      if (Calibration == nullptr) throw EQuorvel("The dragged source has no row");
      const std::string& Unit = Calibration->Unit();
      // Brings the difference from the source's prefix to the row's: from 0.2 to 0.5 mV in a row
      // shown in uV is 0.3 * 0.001 / 0.000001 = 300 uV.
      const long double DY = (Info.CurrentValue - Info.StartValue) *
                             PrefixFactor(DimensionPrefix(Info.Source->GetDimension())) /
                             PrefixFactor(DimensionPrefix(Unit));
      if (!std::isfinite(DY)) throw EQuorvel("Invalid value difference");
      DYText = FormatFloatG(DY, English) + " " + Unit;
    }
  } catch (const std::exception&) {
    DYText = "Invalid";
  }
  return "X=" + XText + "\r\ndX=" + DXText + "\r\ndY=" + DYText;
}

// ---- Mouse marker ----

int32_t TQVEDFPanelContainer::UpdateMouseMarker(int32_t W, int32_t R) {
  // For both W and R, -1 stands for the active one. The result is the bottom of the row, or -1 if
  // there is no such window or row, in which case the page is left untouched.
  if (W == -1) W = ActiveTimeWindow();
  if (!IsValidWindow(W)) return -1;
  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  if (R == -1) R = Labels->GetActiveSignalIndex();
  if (R < 0 || R >= Labels->GetCalibrationCount()) return -1;
  const auto* Row = dynamic_cast<const TQVEDFCalibration*>(Labels->GetCalibration(R));
  if (Row == nullptr) return -1;
  TQVCustomFilePanel* Page = GetFilePanel(W);
  // Both sizes stay at -1 unless the row shows a usable range and has a marker height. They are
  // handed to the page even so, together with the row's top and bottom, so no size of an earlier
  // row lingers.
  int32_t Width = -1, Height = -1;
  const int32_t Top = Row->RowRect().Top, Bottom = Row->RowRect().Bottom;
  const double Range = std::fabs(Row->Maximum() - Row->Minimum());
  if (Row->ShowRange() && Range > 0 && Row->Height() > 0 && Row->MarkerHeight() > 0) {
    TRect Area;
    Page->GetSignalAreaRect(Area);
    // The width that stands for the page's duration: the signal area less the two side panels.
    const long double Pixels =
        static_cast<long double>(Area.Right) - Area.Left - Page->LeftPanelPixels() - Page->RightPanelPixels();
    const long double Duration = Page->GetDuration();
    auto ToPixels = [](long double V) {
      // Clamped before the cast, because converting a number outside the range of int32_t is
      // undefined. Infinities and NaN give -1.
      return std::isfinite(V)
                 ? static_cast<int32_t>(std::clamp<long double>(RoundAwayFromZero(V), -2147483647.0L, 2147483647.0L))
                 : -1;
    };
    // A marker of 1 second on a page of 30 seconds over 1500 pixels is 1 / 30 * 1500 = 50 pixels
    // wide.
    const int32_t MarkerWidth = Duration > 0 ? ToPixels(Row->MarkerWidth() / Duration * Pixels) : -1;
    if (Row->MarkerHeightIsPercentage()) {
      Width = MarkerWidth;
      // 25 percent of a row 80 pixels high gives 20 pixels.
      Height = ToPixels(static_cast<long double>(Row->Height()) / 100 * Row->MarkerHeight());
    } else if (SameBaseDimension(Row->MarkerHeightDimension(), Row->Unit())) {
      Width = MarkerWidth;
      // A marker of 75 uV in a row spanning 500 uV over 200 pixels is 75 / 500 * 200 = 30 pixels
      // high. The conversion makes up for a different prefix: 0.075 mV first gives 0.03 and then
      // also 30. If the base dimensions differ, both sizes stay at -1.
      Height = ToPixels(ConvertDimensionValue(
          Row->MarkerHeightDimension(), Row->Unit(),
          static_cast<double>(Row->MarkerHeight() / static_cast<long double>(Range) * Row->Height())));
    }
  }
  Page->SetMarkerWidth(Width);
  Page->SetMarkerHeight(Height);
  Page->SetRowTop(Top);
  Page->SetRowBottom(Bottom);
  return Bottom;
}

bool TQVEDFPanelContainer::EditMouseMarkerDimensions(TQVCustomSignalCalibrationPanel* Panel, TQVEDFCalibration* Row) {
  if (Panel == nullptr) return false;
  // Without a given row the dialog starts from the active one and offers the choice of which rows
  // to apply to; with a given row that choice is hidden and only this row is changed.
  auto* Shown = Row != nullptr ? Row : dynamic_cast<TQVEDFCalibration*>(Panel->ActiveCalibration());
  if (Shown == nullptr) return false;
  const TInteractionLock Lock(*this);
  TFrmMouseMarkerDimensions Dialog(this);
  Dialog.SetMarkerSizes(&DefaultMarkerSizes());
  FillMouseMarkerDimensions(Dialog, *Shown);
  Dialog.SetApplyChoiceShown(Row == nullptr);
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  const bool Percentage = Dialog.GetHeightIsPercentage();
  const double Height = Dialog.GetHeight();
  const double Width = Dialog.GetWidth();
  const std::string Dimension = Dialog.GetDimension();
  auto Apply = [&](TQVEDFCalibration& Target) {
    Target.SetMarkerHeightIsPercentage(Percentage);
    Target.SetMarkerHeight(Height);
    Target.SetMarkerWidth(Width);
    // A percentage has no dimension, so the row keeps the one it had.
    if (Percentage) return;
    // A row takes over the dimension only if it fits its own unit. Otherwise it gets the number
    // but keeps its dimension, or its unit if it had none.
    if (SameBaseDimension(Dimension, Target.Unit())) {
      Target.SetMarkerHeightDimension(Dimension);
    } else if (Target.MarkerHeightDimension().empty()) {
      Target.SetMarkerHeightDimension(Target.Unit());
    }
  };
  if (Row != nullptr || Dialog.IsApplyActiveOnly()) {
    Apply(*Shown);
    return true;
  }
  for (int32_t R = 0; R < Panel->GetCalibrationCount(); ++R) {
    auto* Target = dynamic_cast<TQVEDFCalibration*>(Panel->GetCalibration(R));
    if (Target == nullptr) continue;
    // Unless applied to all, the sizes go to physical rows of the same base dimension: a marker in
    // uV reaches a row in mV, but not one in percent.
    if (!Dialog.IsApplyToAll() && (!Target->IsPhysical() || !SameBaseDimension(Target->Unit(), Dimension))) continue;
    Apply(*Target);
  }
  return true;
}

// ---- Annotation jumps ----

void TQVEDFPanelContainer::GotoAdjacentAnnotation(int32_t W, int32_t R, bool Next) {
  if (!IsValidWindow(W) || FFilesList == nullptr || FFilesList->Count() == 0) return;
  const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  if (R < 0 || R >= Rows.GetCount()) return;
  const TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
  if (Row->GetAnnotationSourceCount() == 0) return;
  // The jump is reckoned from the start of the page shown, not from the pointer or a selection.
  const IHPDateTime Reference = GetFilePanel(W)->PeriodStart();
  if (!Reference) return;
  // A look-up of its own over the open files: the rows' combinations keep their window.
  TCombiSelectedSignalArray Search;
  Search.SetFilesList(FFilesList);
  for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
    if (!Source->IsAnnotationSource()) continue;
    const TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
    // A source that cannot be taken over ends the jump, rather than searching only part of the
    // row's annotations.
    if (Combination == nullptr) return;
    const int32_t Index = Search.AddDefinition(Combination->Definition());
    if (Index < 0) return;
    // The filter text goes along with the definition, so that the search keeps to the annotations
    // the row itself lets through.
    Search.Signals(Index).SetFilterText(Combination->FilterText());
  }
  if (Next) {
    Search.SetTimeWindow(Reference, FFilesList->GetEndTime());
  } else {
    Search.SetTimeWindow(FFilesList->GetStartTime(), Reference);
  }
  Search.SetChanged(false);
  if (!Search.ReadNext()) return;
  IHPDateTime Found;
  for (int32_t S = 0; S < Search.Count() && !Found; ++S) {
    const auto* Annotations = dynamic_cast<const TEDFAnnotationCombiSignal*>(&Search.Signals(S));
    if (Annotations == nullptr) continue;
    const int32_t N = Annotations->CollectedCount();
    for (int32_t K = 0; K < N && !Found; ++K) {
      // Backwards the collection is read from its end: with 5 annotations, K = 0 takes number 4.
      // The first match is taken as the nearest, which relies on the collection being in order of
      // onset.
      const TEDFPlusAnnotation* A = Annotations->Collected(Next ? K : N - 1 - K);
      if (A == nullptr) continue;
      IHPDateTime Onset = A->GetOnsetDateTime();
      if (!Onset) continue;
      // The collection holds the annotations that overlap the search window: one that
      // begins on the other side of the reference is no candidate.
      const long double Offset = Onset->SecondsSince(Reference);
      // Strictly on the far side: a jump puts the start of the page on the onset it found, so with
      // equality allowed the next jump would find the same annotation and stay put.
      if (Next ? Offset > 0 : Offset < 0) Found = Onset;
    }
  }
  if (Found) SetTimeWindowPeriod(W, Found, nullptr);
}

// ---- Keys ----

void TQVEDFPanelContainer::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  const int32_t W = ActiveTimeWindow();
  // Escape, and any key while the screen is locked or busy or has no valid window, skips the keys
  // below and goes to the base class.
  if (Key != VK_ESCAPE && !InteractionLocked() && !IsBusy() && IsValidWindow(W)) {
    const TShiftState Mods = Modifiers(Shift);
    const TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
    const int32_t ActiveRow = Labels->GetActiveSignalIndex();
    if ((Key == VK_LEFT || Key == VK_RIGHT) && Mods == ssCtrl) {
      GotoAdjacentAnnotation(W, ActiveRow, Key == VK_RIGHT);
      // The key counts as used even if there was no annotation to jump to, so the base class does
      // not act on the arrow as well.
      Key = 0;
      return;
    }
    // Unlike the other keys here, both forms of the F key also go on to the base class afterwards,
    // with Key unchanged.
    if (Key == VK_F && Mods == ssCtrl && ActiveRow >= 0 && ActiveRow < FRowLists[static_cast<size_t>(W)]->GetCount()) {
      ScaleToFit(W, ActiveRow);
    } else if (Key == VK_F && Mods == (ssCtrl | ssShift) && FRowLists[static_cast<size_t>(W)]->GetCount() > 0) {
      ScaleAllToFit(W);
    } else if ((Key == VK_F3 || Key == VK_F4) && (Mods == 0 || Mods == ssShift)) {
      const long double Factor = Mods == ssShift ? 10 : 2;
      const long double Duration = GetFilePanel(W)->GetDuration();
      // F3 shortens the page and F4 lengthens it: 30 seconds become 15 or 60, and with Shift held
      // 3 or 300.
      SetTimeWindowDuration(W, Key == VK_F3 ? Duration / Factor : Duration * Factor);
      Key = 0;
      return;
    }
  }
  TQVPanelContainerGUIDefaultInterface::DoKeyDown(Key, Shift);
}

}  // namespace quorvel
