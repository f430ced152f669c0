// The EDF screen's commands and context menus: the command ids of its menu items and keys,
// and the menus of the start and end times, the signal area, a row and the space below the
// rows, each built on the container's own with the items enabled and checked from the state
// of the window and the row under the pointer.
#include <QAction>
#include <QMenu>

#include <cmath>

#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/EDFScreenCommands.h"
#include "viewer/display/container/EDFUserEventInfo.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/controls/MenuItemTags.h"

namespace quorvel {

namespace {

constexpr TQVPopupMenuItem GoForwardItems[] = {
    {"Page Forward", cmPageForward, 0, "Right"},
    {"10 Pages Forward", cmPageForward10, 1, "Shift+Right"},
    {"1 Active Event", cmNextEvent, 1, "Ctrl+Right"},
};
constexpr TQVPopupMenuItem GoBackwardItems[] = {
    {"Page Back", cmPageBack, 0, "Left"},
    {"10 Pages Back", cmPageBack10, 1, "Shift+Left"},
    {"1 Active Event", cmPreviousEvent, 1, "Ctrl+Left"},
};

// An entry that opens a submenu names the table of that submenu and gives the table's last index,
// not its length: GoForwardItems has three entries and is given as 2. A table that grows or
// shrinks needs this number changed with it.
constexpr TQVPopupMenuItem StartTimeItems[] = {
    {"", 0, -3, ""},
    {"Go Forward...", 0, 3, "", GoForwardItems, 2},
    {"", 0, -4, ""},
    {"Go Backward...", 0, 4, "", GoBackwardItems, 2},
};

// The fixed durations carry their length in seconds as tag instead of a command id, 180 for three
// minutes. BuildPopupMenu compares these tags with the window's duration to place the check mark,
// and DoCommand has no case of its own for them, so a chosen length goes on to the base class.
constexpr TQVPopupMenuItem EndTimeItems[] = {
    {"Duration 10 seconds", 10, 1, ""},
    {"Duration 30 seconds", 30, 2, ""},
    {"Duration 1 minute", 60, 3, ""},
    {"Duration 3 minutes", 180, 4, ""},
    {"Duration 5 minutes", 300, 5, ""},
    {"Duration 10 minutes", 600, 6, ""},
    {"Duration 1 hour", 3600, 7, ""},
    {"Duration 24 hours", 86400, 8, ""},
    {"-", 0, 9, ""},
    {"Duration /2", cmDurationDiv2, 10, "F3"},
    {"Duration *2", cmDurationTimes2, 11, "F4"},
    {"Duration /10", cmDurationDiv10, 12, "Shift+F3"},
    {"Duration *10", cmDurationTimes10, 13, "Shift+F4"},
};

constexpr TQVPopupMenuItem ScaleItems[] = {
    {"to fit pane", cmScaleToFit, 0, "Ctrl+F"},
    {"gain/offset", cmSetCalibration, 1, ""},
};

// The entries are the same for each row; BuildPopupMenu finds them again by command id to enable
// and check them for the row at hand. An entry whose id changes therefore needs the calls there
// changed too.
constexpr TQVPopupMenuItem RowItems[] = {
    {"Remove menu item", 0, -1, ""},
    {"Compose Signals...", cmComposeSignals, 0, ""},
    {"Compose Scorings / Annotations...", cmComposeAnnotations, 1, ""},
    {"Set Marker Size", cmSetMarkerSize, 3, ""},
    {"-", 0, 4, ""},
    {"Scale...", 0, 5, "", ScaleItems, 1},
    {"Filter...", cmSignalFilter, 6, ""},
    {"Clip to Pane", cmClipToPane, 7, ""},
    {"Logarithmic Scale", cmLogScale, 8, ""},
    {"Show Values", cmShowValues, 9, ""},
    {"Show as Hypnogram", cmShowAsHypnogram, 10, ""},
    {"-", 0, 11, ""},
    {"Frequency analysis", cmFrequencyAnalysis, 12, ""},
};

constexpr TQVPopupMenuItem AllScaleItems[] = {
    {"Fit pane", cmAllScaleToFit, 0, "Ctrl+Shift+F"},
    {"Default value", cmAllScaleToDefault, 1, ""},
};
constexpr TQVPopupMenuItem AllClipItems[] = {
    {"On", cmAllClipOn, 0, ""},
    {"Off", cmAllClipOff, 1, ""},
};
constexpr TQVPopupMenuItem AllLogItems[] = {
    {"On", cmAllLogScaleOn, 0, ""},
    {"Off", cmAllLogScaleOff, 1, ""},
};

// The submenu entries have ids of their own, such as cmAllScaleMenu, so that BuildPopupMenu can
// enable or disable a whole submenu through one tag. The commands that DoCommand runs are those of
// the entries inside.
constexpr TQVPopupMenuItem BelowRowsItems[] = {
    {"Add new signal(s)...", cmAddSignals, 0, ""},
    {"-", 0, 1, ""},
    {"All signals scale to", cmAllScaleMenu, 2, "", AllScaleItems, 1},
    {"All signals clip to pane", cmAllClipMenu, 3, "", AllClipItems, 1},
    {"All panes equal size", cmAllPanesEqualSize, 4, ""},
    {"All panes logarithmic scale", cmAllLogScaleMenu, 5, "", AllLogItems, 1},
    {"Set calibration(s)...", cmSetCalibrations, 6, ""},
    {"Set filter(s)...", cmSetFilters, 7, ""},
    {"Set marker size(s)...", cmSetMarkerSizes, 8, ""},
    {"-", 0, 9, ""},
};

// A sampled source of the row that has its panel signal.
bool HasDrawnSampledSource(const TEDFCalibrationToSignalsLink& Row) {
  // Both conditions must hold for the same source. A row with an annotation source that is drawn
  // and a sampled source without a panel signal gives false.
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    if (!Source->IsAnnotationSource() && Source->GetPanelSignal() != nullptr) return true;
  }
  return false;
}

// Unlike HasDrawnSampledSource this asks only for the kind of data, so a source that has no panel
// signal yet counts as well.
bool HasHypnogramLikeSource(const TEDFCalibrationToSignalsLink& Row) {
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    if (!Row.GetSource(I)->IsAnnotationSource() && Row.GetSource(I)->IsHypnogramLike()) return true;
  }
  return false;
}

// Sets the menu item with Tag (searched depth-first) enabled, and checkable with Checked.
void SetChecked(const QMenu* Menu, int32_t Tag, bool Checked) {
  // A tag that is not in the menu is passed over, so callers need not know which items the menu
  // holds. The enabled state is left alone here; SetMenuItemEnabled takes care of it separately.
  if (QAction* Item = FindMenuItemByTag(Menu, Tag)) {
    Item->setCheckable(true);
    Item->setChecked(Checked);
  }
}

}  // namespace

// The returned span points into the constant tables above, which live as long as the program, so
// callers may keep it.
std::span<const TQVPopupMenuItem> EDFPopupMenuTable(TPanelArea Area) {
  switch (Area) {
    case acStartTimeText: return StartTimeItems;
    case acEndTimeText: return EndTimeItems;
    case acRowBody:
    case acRowLabel:
    case acRowTopValue:
    case acRowBottomValue:
    case acRowBorder: return RowItems;
    case acBelowRows: return BelowRowsItems;
    // The signal area and the period end up here with an empty table, because BuildPopupMenu puts
    // their menu together from the start and end time menus.
    default: return {};
  }
}

// ---- Commands ----

bool TQVEDFPanelContainer::HasCommandDialog(int32_t, const TUserEventInfo&) const { return false; }

// Without dialogs both methods answer false. The menus then show the items that need one as
// disabled, and DoCommand drops such a command even when it comes from a key and not from a menu.
bool TQVEDFPanelContainer::RunCommandDialog(int32_t, TUserEventInfo&) { return false; }

// The commands take one of three ways. Duration changes act at once, the event steps wait with
// RunWhenIdle, and the others go through Later, which looks up window and row again just before
// the work is done. Ids without a case are left to the base class.
void TQVEDFPanelContainer::DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) {
  // Every command here changes rows or reads files: it waits for a running load to unwind,
  // and then finds its window again by its panel and its row by index.
  using TCommand = std::function<void(int32_t W, TEDFCalibrationToSignalsLink * Row, TUserEventInfo & Event)>;
  auto Later = [this, &EventInfo](TCommand Command) {
    // The work may run after the caller's EventInfo is gone, so it keeps its own clone. The shared
    // pointer is needed because std::function requires a copyable closure.
    const std::shared_ptr<TUserEventInfo> Event = EventInfo.Clone();
    RunStructural(EventInfo, [this, Event, Command = std::move(Command)](int32_t W, int32_t R) {
      // The window may have been closed while the command waited; then the command lapses without
      // a message.
      if (!IsValidWindow(W)) return;
      Event->TimeWindowIndex = W;
      const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
      // A row index that no longer exists, or a command given outside the rows, arrives as a null
      // Row. Commands for a single row have to test for that, while those for the whole window
      // ignore the argument.
      Command(W, R >= 0 && R < Rows.GetCount() ? Rows.GetItem(R) : nullptr, *Event);
    });
  };
  // Capturing Later by reference is sound only because Dialog is called while DoCommand is still
  // running. The inner closure, which may outlive it, takes nothing but this and the id.
  auto Dialog = [this, &Later](int32_t Id) {
    Later([this, Id](int32_t, TEDFCalibrationToSignalsLink*, TUserEventInfo& Event) {
      if (!HasCommandDialog(Id, Event)) return;
      if (Id != cmComposeAnnotations) {
        RunCommandDialog(Id, Event);
        return;
      }
      // Only composing annotations gets its undo step here. The step is open before the dialog
      // runs, so changes made in the dialog fall into it, and it is cancelled when the dialog
      // returns false.
      TUndoStep Step(UndoRedoList(), "Add/view annotation");
      if (!RunCommandDialog(Id, Event)) Step.Cancel();
    });
  };
  // This uses EventInfo by reference and runs immediately, without a clone. The factor applies to
  // the present duration: a page of 10 seconds becomes 5 with 0.5 and 100 with 10.
  auto Duration = [this, &EventInfo](long double Factor) {
    const int32_t W = EventInfo.TimeWindowIndex;
    if (IsValidWindow(W)) SetTimeWindowDuration(W, GetFilePanel(W)->GetDuration() * Factor);
  };
  switch (CommandId) {
    case cmDurationTimes10: Duration(10); break;
    case cmDurationDiv10: Duration(0.1L); break;
    case cmDurationTimes2: Duration(2); break;
    case cmDurationDiv2: Duration(0.5L); break;
    case cmAllLogScaleOff:
    case cmAllLogScaleOn:
      // On is worked out now and stored in the closure, so one closure serves both ids.
      Later([this, On = CommandId == cmAllLogScaleOn](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) {
        SetAllLogarithmicScale(W, On);
      });
      break;
    case cmAllClipOff:
    case cmAllClipOn:
      Later([this, On = CommandId == cmAllClipOn](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) {
        SetAllClipToPane(W, On);
      });
      break;
    case cmLogScale:
    case cmShowValues:
    case cmShowAsHypnogram:
      // The new value is the opposite of what the row has when the work runs, not when the menu
      // was opened. Two waiting toggles of the same kind therefore cancel each other.
      Later([this, CommandId](int32_t W, TEDFCalibrationToSignalsLink* Row, TUserEventInfo&) {
        if (Row == nullptr || Row->GetCalibration() == nullptr) return;
        TQVEDFCalibration& Calibration = *Row->GetCalibration();
        if (CommandId == cmLogScale) {
          const TUndoStep Step(UndoRedoList(), "Calibration(s) changed");
          Calibration.SetLogScale(!Calibration.LogScale());
        } else if (CommandId == cmShowValues) {
          const TUndoStep Step(UndoRedoList(), "Calibration(s) changed");
          Calibration.SetShowValues(!Calibration.ShowValues());
        } else {
          Row->SetShowAsHypnogram(!Row->GetShowAsHypnogram());
        }
        // The calibration only holds the settings; they have to be handed to the row's sources
        // before the repaint, or the old picture would be drawn again.
        Row->ApplyCalibration();
        RepaintWindow(W);
      });
      break;
    case cmPreviousEvent:
    case cmNextEvent:
      // The step goes to the window and row that are active once the screen is idle, not to those
      // under the pointer, and so works the same from a key and from the menu.
      RunWhenIdle([this, Next = CommandId == cmNextEvent] {
        const int32_t W = ActiveTimeWindow();
        if (IsValidWindow(W)) GotoAdjacentAnnotation(W, GetCalibrationPanel(W)->GetActiveSignalIndex(), Next);
      });
      break;
    case cmSetMarkerSize:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink* Row, TUserEventInfo&) {
        if (Row == nullptr || Row->GetCalibration() == nullptr) return;
        // The marker is refreshed only when the edit reports a change.
        if (EditMouseMarkerDimensions(GetCalibrationPanel(W), Row->GetCalibration())) UpdateMouseMarker(W, -1);
      });
      break;
    case cmAllPanesEqualSize:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { MakeAllSignalsSameSize(W); });
      break;
    case cmAllScaleToDefault:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { ScaleAllToDefault(W); });
      break;
    case cmAllScaleToFit:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { ScaleAllToFit(W); });
      break;
    case cmClipToPane:
    case cmScaleToDefault:
    case cmScaleToFit:
      Later([this, CommandId](int32_t W, TEDFCalibrationToSignalsLink* Row, TUserEventInfo&) {
        if (Row == nullptr) return;
        // The index is read from the row just found, because ToggleClipToPane and the scale
        // methods address a row by window and index.
        const int32_t R = Row->GetIndex();
        if (CommandId == cmClipToPane) {
          ToggleClipToPane(W, R);
        } else if (CommandId == cmScaleToDefault) {
          ScaleToDefault(W, R);
        } else {
          ScaleToFit(W, R);
        }
      });
      break;
    case cmSetCalibrations:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { EditCalibrations(W); });
      break;
    case cmSetFilters:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { EditFilters(W); });
      break;
    case cmSetMarkerSizes:
      Later([this](int32_t W, TEDFCalibrationToSignalsLink*, TUserEventInfo&) { SetMarkerSizes(W, true); });
      break;
    case cmWindowProperties:
    case cmAddSignals:
    case cmComposeSignals:
    case cmComposeAnnotations:
    case cmSignalFilter:
    case cmRemovePanes: Dialog(CommandId); break;
    case cmFrequencyAnalysis:
      Later([this](int32_t, TEDFCalibrationToSignalsLink* Row, TUserEventInfo&) { ToggleFrequencyAnalysis(Row); });
      break;
    // The fixed durations of the end time menu also come this way, with their seconds as the id.
    default: TQVPanelContainerGUIDefaultInterface::DoCommand(CommandId, EventInfo); break;
  }
}

// ---- Menus ----

std::unique_ptr<QMenu> TQVEDFPanelContainer::BuildPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode,
                                                            TUserEventInfo& EventInfo) {
  const int32_t W = EventInfo.TimeWindowIndex;
  switch (AreaCode) {
    case acStartTimeText: {
      std::unique_ptr<QMenu> Menu = TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (!Menu) Menu = std::make_unique<QMenu>();
      AddMenuItems(Menu.get(), EDFPopupMenuTable(AreaCode), nullptr);
      const TQVCustomFilePanel* Page = EventInfo.GetFilePanel();
      const TEDFCalibrationToSignalsLink* Active = GetActiveSignalRow();
      // The event items step through the annotations of the active row, so they are enabled only
      // on the page that holds this row and only when the row has an annotation source. On another
      // page they stay disabled even if that page shows annotations.
      const bool Events = Page != nullptr && Page == GetActiveFilePanel() && Active != nullptr &&
                          Active->GetAnnotationSourceCount() > 0;
      // Both "1 Active Event" items: the submenus are searched one by one.
      for (QAction* Item : Menu->actions()) {
        if (Item->menu() == nullptr) continue;
        SetMenuItemsEnabled(Item->menu(), {cmNextEvent, cmPreviousEvent}, Events);
      }
      return Menu;
    }
    case acEndTimeText: {
      std::unique_ptr<QMenu> Menu = TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (!Menu) Menu = std::make_unique<QMenu>();
      AddMenuItems(Menu.get(), EDFPopupMenuTable(AreaCode), nullptr);
      // An invalid window counts as duration 0. No item is checked then, since only tags above 0
      // are compared.
      const long double Duration = IsValidWindow(W) ? GetFilePanel(W)->GetDuration() : 0;
      for (QAction* Item : Menu->actions()) {
        const int32_t Seconds = MenuItemTag(Item);
        // Durations are floating point and may come from multiplying, so equality is tested with a
        // small tolerance: 300 seconds divided by ten is still recognised as 30. A duration of 45
        // seconds matches no fixed length and leaves them all unchecked.
        if (Seconds > 0 && std::fabs(Duration - Seconds) < 1e-6L) {
          Item->setCheckable(true);
          Item->setChecked(true);
        }
      }
      return Menu;
    }
    case acPeriod:
    case acSignalArea: {
      const TQVCustomFilePanel* Page = EventInfo.GetFilePanel();
      // Without a start and an end there is no period to page through or to resize, so only the
      // base menu is given.
      if (Page == nullptr || !Page->PageStart() || !Page->PageEnd())
        return TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
      auto Menu = std::make_unique<QMenu>();
      const auto Submenu = [&](const char* Caption, int32_t Tag, TPanelArea Area) {
        auto* Sub = new QMenu(QString::fromUtf8(Caption), Menu.get());
        // The two time menus are built by calling this method again for their own area, which
        // keeps their enabled and checked items the same in both places. Source is destroyed when
        // the lambda ends, so its items have to be carried over into Sub, which belongs to Menu.
        const std::unique_ptr<QMenu> Source = BuildPopupMenu(Panel, Area, EventInfo);
        CopyMenuItems(Sub, Source.get(), nullptr);
        // The command is offered once in the outer menu as "User Defined...", so it is hidden in
        // the submenus.
        SetMenuItemVisible(Sub, cmEditWindowTimes, false);
        // The tag goes on the action that opens the submenu, so that the submenu as a whole can be
        // found by tag like a plain item.
        SetMenuItemTag(Sub->menuAction(), Tag);
        Menu->addAction(Sub->menuAction());
      };
      Submenu("Page", cmPageMenu, acStartTimeText);
      Submenu("Duration", cmDurationMenu, acEndTimeText);
      static constexpr TQVPopupMenuItem Items[] = {
          {"User Defined...", cmEditWindowTimes, 2, "Ctrl+F10"},
          {"-", 0, 3, ""},
          {"Properties...", cmWindowProperties, 4, ""},
      };
      AddMenuItems(Menu.get(), Items, nullptr);
      SetMenuItemEnabled(Menu.get(), cmWindowProperties, HasCommandDialog(cmWindowProperties, EventInfo));
      return Menu;
    }
    case acRowBody:
    case acRowLabel:
    case acRowTopValue:
    case acRowBottomValue:
    case acRowBorder: {
      std::unique_ptr<QMenu> Menu = TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (!Menu) Menu = std::make_unique<QMenu>();
      AddMenuItems(Menu.get(), EDFPopupMenuTable(AreaCode), nullptr);
      // Event information of another type carries no row. Row is then null, and the tests below
      // disable the items that depend on one.
      const auto* Event = dynamic_cast<const TEDFUserEventInfo*>(&EventInfo);
      const TEDFCalibrationToSignalsLink* Row = Event != nullptr ? Event->GetRowLink() : nullptr;
      const TQVEDFCalibration* Calibration = Row != nullptr ? Row->GetCalibration() : nullptr;
      // Sampled asks whether the row has sampled signals, Drawn whether one of them also has its
      // panel signal. Marker size and values need only the first; scaling, clipping and frequency
      // analysis need the second.
      const bool Sampled = Row != nullptr && Row->GetSamplesCombiSignalCount() > 0;
      const bool Drawn = Row != nullptr && HasDrawnSampledSource(*Row);
      const bool Hypnogram = Row != nullptr && Row->GetShowAsHypnogram();
      // A row drawn as a hypnogram is not scaled by the user, so scale, label, gain and filter
      // items are off for it even while its data is drawn.
      const bool Scalable = Drawn && !Hypnogram;
      const auto Dialog = [&](int32_t Id) { return HasCommandDialog(Id, EventInfo); };
      SetMenuItemEnabled(Menu.get(), cmSetMarkerSize, Sampled);
      SetMenuItemEnabled(Menu.get(), cmShowValues, Sampled);
      SetMenuItemEnabled(Menu.get(), cmComposeSignals, Sampled && Dialog(cmComposeSignals));
      SetMenuItemEnabled(Menu.get(), cmComposeAnnotations, Row != nullptr && Dialog(cmComposeAnnotations));
      SetMenuItemEnabled(Menu.get(), cmFrequencyAnalysis, Drawn);
      // The present mode is one of the conditions, so that a row already shown as a hypnogram can
      // be switched back even when its sources no longer suggest that mode.
      SetMenuItemEnabled(
          Menu.get(), cmShowAsHypnogram,
          Row != nullptr && (Row->GetAnnotationSourceCount() > 0 || HasHypnogramLikeSource(*Row) || Hypnogram));
      SetChecked(Menu.get(), cmShowAsHypnogram, Hypnogram);
      SetMenuItemsEnabled(Menu.get(), {cmLogScale, cmClipToPane}, Drawn);
      SetChecked(Menu.get(), cmLogScale, Calibration != nullptr && Calibration->LogScale());
      SetChecked(Menu.get(), cmClipToPane, Calibration != nullptr && Calibration->ClipToPane());
      SetChecked(Menu.get(), cmShowValues, Calibration != nullptr && Calibration->ShowValues());
      SetChecked(Menu.get(), cmFrequencyAnalysis, InFrequencyAnalysis(Row));
      // cmScaleToDefault and cmSetLabel are not in RowItems; the calls concern items that the base
      // menu may have brought along.
      SetMenuItemsEnabled(Menu.get(), {cmScaleToFit, cmScaleToDefault, cmSetLabel, cmSetCalibration}, Scalable);
      SetMenuItemEnabled(Menu.get(), cmSignalFilter, Scalable && Dialog(cmSignalFilter));
      return Menu;
    }
    case acBelowRows: {
      std::unique_ptr<QMenu> Menu = TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (!Menu) Menu = std::make_unique<QMenu>();
      AddMenuItems(Menu.get(), EDFPopupMenuTable(AreaCode), nullptr);
      bool Draws = false;
      if (IsValidWindow(W)) {
        const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
        for (int32_t R = 0; R < Rows.GetCount() && !Draws; ++R) {
          const TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
          // The pointer turns into true for a source of either kind, so a window with annotation
          // rows alone also counts as drawing something. Both loops stop at the first hit.
          for (int32_t I = 0; I < Row->GetSourceCount() && !Draws; ++I) Draws = Row->GetSource(I)->GetPanelSignal();
        }
      }
      const bool FilesOpen = FFilesList != nullptr && FFilesList->Count() > 0;
      SetMenuItemEnabled(Menu.get(), cmAddSignals, FilesOpen && HasCommandDialog(cmAddSignals, EventInfo));
      SetMenuItemsEnabled(
          Menu.get(), {cmAllScaleMenu, cmAllClipMenu, cmAllPanesEqualSize, cmAllLogScaleMenu, cmRemoveAllPanes}, Draws);
      SetMenuItemsEnabled(Menu.get(), {cmSetCalibrations, cmSetFilters}, Draws);
      // This item is only ever switched off here. When there is a dialog for it, the state it came
      // with remains.
      if (!HasCommandDialog(cmRemovePanes, EventInfo)) SetMenuItemEnabled(Menu.get(), cmRemovePanes, false);
      return Menu;
    }
    default: return TQVPanelContainerGUIDefaultInterface::BuildPopupMenu(Panel, AreaCode, EventInfo);
  }
}

}  // namespace quorvel
