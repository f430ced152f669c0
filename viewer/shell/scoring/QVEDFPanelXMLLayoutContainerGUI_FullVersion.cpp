// The full program's screen: windows, files and layouts, keys, menus and commands (see
// QVEDFPanelXMLLayoutContainerGUI_FullVersion.h).
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"

#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/TextHelpers.h"
#include "foundation/UndoRedo.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/controls/MenuItemTags.h"
#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/panels/PanelInput.h"
#include "viewer/shell/scoring/LayoutScoringRedirect.h"

namespace quorvel {

namespace {

constexpr int32_t AnnotationTextMRUSize = 10;

// The text of a menu item without its shortcut.
QString ItemCaption(const QAction* Item) { return Item->text().section(QLatin1Char('\t'), 0, 0); }

// Marks the top-level item with Tag as one that runs no command.
void MarkItem(const QMenu& Menu, int32_t Tag) {
  // Walks the menu's own actions and leaves submenus alone. -1 is the id that DoCommand ignores,
  // so a marked item stays in the menu but does nothing when chosen.
  for (QAction* Item : Menu.actions()) {
    if (MenuItemTag(Item) == Tag) SetMenuItemTag(Item, -1);
  }
}

}  // namespace

TQVEDFPanelXMLLayoutContainerGUI_FullVersion::TQVEDFPanelXMLLayoutContainerGUI_FullVersion() {
  AnnotationTextMRU.SetMaxHistory(AnnotationTextMRUSize);
}

// BuildPopupMenu may have tied the text list to a popup menu, and ReleasePopupMenu unties it. A
// menu that never got that far is untied here, before the list itself is destroyed.
TQVEDFPanelXMLLayoutContainerGUI_FullVersion::~TQVEDFPanelXMLLayoutContainerGUI_FullVersion() {
  AnnotationTextMRU.SetParentMenuItem(nullptr);
}

// ---- State set by the main window ----

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::SetAnalysisMode(uint8_t Mode) {
  // The row is looked for in either mode, as FindScoringRow goes by ScoringFileIndex and not by
  // the mode. The index must therefore be set before this call, or no row is found.
  FAnalysisMode = Mode;
  FScoringRow = nullptr;
  FindScoringRow();
}

// The mode is kept in a field as well as handed to the present windows, because AddTimeWindow
// gives it to windows that come later.
void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::SetHypnogramLabelMode(uint8_t Mode) {
  FHypnogramLabelMode = Mode;
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    if (TQVEDFSignalCalibrationPanel* Labels = GetEDFCalibrationPanel(W)) Labels->SetHypnogramLabelMode(Mode);
  }
}

// FScoringRow may outlive the source it points to. It is compared with the sources on the screen
// before anything reads through it, so a stale pointer gives null. Code here should use this
// method and not the bare field.
TEDFSourceDataToScreenSignalLink* TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ScoringRow() const {
  return IsScreenSource(FScoringRow) ? FScoringRow : nullptr;
}

TCustomEDFPlusFile* TQVEDFPanelXMLLayoutContainerGUI_FullVersion::GetScoringFile() const {
  const TCustomEDFFilesList* Files = FilesList();
  if (Files == nullptr || ScoringFileIndex < 0 || ScoringFileIndex >= Files->Count()) return nullptr;
  // The cast gives null when the index names an open file that is not EDF+, so callers handle that
  // case like a missing scoring file.
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files->Files(ScoringFileIndex));
  // Whoever reaches the scoring file through the screen gets a list whose stages only the gate changes.
  if (File != nullptr) File->Annotations().GuardSleepStages();
  return File;
}

TCustomBaseEDFFile* TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ScoredRecording() const {
  const TCustomEDFFilesList* Files = FilesList();
  if (Files == nullptr) return nullptr;
  const TCustomBaseEDFFile* Named = nullptr;
  // The loop stops at the first file with the wanted name and does not run at all for an empty
  // name. In both failing cases Named stays null, which leaves the choice to ScoredRecordingOf.
  for (int32_t I = 0; I < Files->Count() && Named == nullptr && !FScoredRecordingName.empty(); ++I)
    if (Files->Files(I)->FileName() == FScoredRecordingName) Named = Files->Files(I);
  return ScoredRecordingOf(*Files, Named);
}

// Built anew on each call from the present files and FEpochDuration, so no stored grid has to be
// reset when a file is closed or the epoch length changes.
TScoringEpochGrid TQVEDFPanelXMLLayoutContainerGUI_FullVersion::EpochGrid() const {
  TCustomEDFPlusFile* File = GetScoringFile();
  if (File == nullptr) return {};
  return ScoringEpochGrid(*File, ScoredRecording(), FilesList(), FEpochDuration);
}

TCustomEDFplusAnnotationList* TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ScoringAnnotations() const {
  TCustomEDFPlusFile* File = GetScoringFile();
  return File != nullptr ? &File->Annotations() : nullptr;
}

// Compares addresses and never reads through Source, which is why ScoringRow can pass a pointer
// whose object may be gone. Keep it that way when adding conditions.
bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::IsScreenSource(
    const TEDFSourceDataToScreenSignalLink* Source) const {
  if (Source == nullptr) return false;
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        if (Row->GetSource(S) == Source) return true;
      }
    }
  }
  return false;
}

// Looser than the test in FindScoringRow: a combination counts as soon as it uses signal 0 of the
// scoring file, even together with other signals. The index is tested first because -1 means that
// there is no scoring file.
bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ShowsScoringFile(
    const TEDFSourceDataToScreenSignalLink& Source) const {
  const TCustomEDFCombiSignal* Combination = Source.GetCombiSignal();
  return ScoringFileIndex >= 0 && Source.IsAnnotationSource() && Combination != nullptr &&
         CombinationUsesSignal(Combination->Definition(), ScoringFileIndex, 0);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::FindScoringRow() {
  FScoringRow = nullptr;
  if (ScoringFileIndex < 0) return;
  // The definition of signal 0 of the scoring file alone; with ScoringFileIndex 2 it reads
  // "2:(0)". A source must have this same combination to become the scoring row.
  const std::string Wanted = std::to_string(ScoringFileIndex) + ":(0)";
  // Two passes over all windows: the first takes hypnogram rows alone, the second any row. A
  // hypnogram in window 1 therefore wins over a plain annotation row in window 0. Within a pass
  // the first match in window, row and source order is taken, and FScoringRow stays null when
  // neither pass finds one.
  for (const bool HypnogramsOnly : {true, false}) {
    for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
        const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
        if (HypnogramsOnly && !Row->GetShowAsHypnogram()) continue;
        for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
          TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
          const TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
          if (Combination != nullptr && SameCombination(Combination->Definition(), Wanted, FilesList())) {
            FScoringRow = Source;
            return;
          }
        }
      }
    }
  }
}

// ---- Windows, rows, files and layouts ----

int32_t TQVEDFPanelXMLLayoutContainerGUI_FullVersion::AddTimeWindow(const TFilePanelClass& FilePanelClass,
                                                                    const TCalibrationPanelClass& CalibrationPanelClass,
                                                                    bool Visible) {
  const int32_t W = TQVEDFPanelXMLLayoutContainerGUI::AddTimeWindow(FilePanelClass, CalibrationPanelClass, Visible);
  // The base may return an index that is no valid window; it is then passed on to the caller and
  // nothing is set up.
  if (IsValidWindow(W)) {
    TQVCustomFilePanel* Page = GetFilePanel(W);
    Page->SetAutoClearSelections(true);
    // The selected annotation's margins are areas of the page of their own.
    Page->OnGetMovableItem = [this](TQVCustomFilePanel* Sender, TRect& Rect) {
      // Stays false until MovableItemRect has returned a result, so a call that breaks off inside
      // the guard reports no movable item.
      bool Movable = false;
      if (Sender != nullptr)
        GuardCall("TQVEDFPanelXMLLayoutContainerGUI_FullVersion", "GetMovableItem",
                  [&] { Movable = MovableItemRect(*Sender, Rect); });
      return Movable;
    };
    Page->OnItemMarginMoved = [this](TQVCustomFilePanel*, int32_t Margin, const IHPDateTime& Time) {
      // One drop is held at a time: a second one before the first is used replaces it.
      FDroppedMargin = TDroppedMargin{Margin, CopyHPDateTime(Time)};
    };
    // SetHypnogramLabelMode reached only the windows that existed when it was called, so a new
    // window gets the mode here.
    if (TQVEDFSignalCalibrationPanel* Labels = GetEDFCalibrationPanel(W))
      Labels->SetHypnogramLabelMode(FHypnogramLabelMode);
  }
  return W;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RemovePane(int32_t W, int32_t R) {
  const TEDFSourceDataToScreenSignalLink* Scoring = ScoringRow();
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  // Decided before the base removes the row, since afterwards index R no longer stands for it. The
  // range test keeps GetItem from being asked for a row that is not there.
  const bool ScoringRowGoes =
      Scoring != nullptr && Rows != nullptr && R >= 0 && R < Rows->GetCount() && Scoring->Row() == Rows->GetItem(R);
  TQVEDFPanelXMLLayoutContainerGUI::RemovePane(W, R);
  // A new row is looked for only when the scoring row itself went. Removing another row keeps the
  // present choice, including one made through SetScoringRow.
  if (ScoringRowGoes) {
    FScoringRow = nullptr;
    FindScoringRow();
  }
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start,
                                                                       const IHPDateTime& End) {
  // Moving any window drops the selected annotation, even when it is drawn in another window. Code
  // that needs the selection must use it before it changes a period.
  DropSelectedAnnotation();
  TQVEDFPanelXMLLayoutContainerGUI::SetTimeWindowPeriod(W, Start, End);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::FilesListChanged(TObject* Sender, int32_t Kind) {
  // Any change of the files may take the scoring annotations with it.
  DropSelectedAnnotation();
  // Whether to watch is settled from the mode as it was before the base handles the change;
  // whether the scoring file is gone is asked afterwards, when the base is done with it.
  const bool Watch = FAnalysisMode == 1 && (Kind == 0 || Kind == 3);
  TQVEDFPanelXMLLayoutContainerGUI::FilesListChanged(Sender, Kind);
  if (!Watch || GetScoringFile() != nullptr) return;
  // With a handler, FAnalysisMode is not changed here: ending the analysis is then the handler's
  // task. Mode 0 is set directly only when no handler is there.
  if (OnScoringFileLost) {
    OnScoringFileLost(this, 0);
  } else {
    SetAnalysisMode(0);
  }
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::MatchLayoutFiles(const std::string& LayoutFileName,
                                                                    TQVXMLLayout& Document, bool& Cancelled,
                                                                    TDynIntegerArrayArray& SignalMap,
                                                                    TDynIntegerArray& FileMap,
                                                                    const TDynIntegerArray* GivenMap) {
  // The document must be changed before the base matches its files, or the match would still work
  // with the scoring file the layout was saved with.
  if (FAnalysisMode == 1) RedirectLayoutScoringFile(Document);
  return TQVEDFPanelXMLLayoutContainerGUI::MatchLayoutFiles(LayoutFileName, Document, Cancelled, SignalMap, FileMap,
                                                            GivenMap);
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RestoreMatchedLayout(const std::string& LayoutFileName,
                                                                        TQVXMLLayout& Document, TErrorMessage& Errors,
                                                                        bool& Cancelled,
                                                                        const TDynIntegerArray* GivenMap) {
  const bool Restored =
      TQVEDFPanelXMLLayoutContainerGUI::RestoreMatchedLayout(LayoutFileName, Document, Errors, Cancelled, GivenMap);
  // The restore may have replaced the rows, so the old pointer is given up and the row looked for
  // again. This does not depend on Restored, because a failed or cancelled restore may also have
  // touched the screen.
  if (FAnalysisMode == 1) {
    FScoringRow = nullptr;
    FindScoringRow();
  }
  return Restored;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RedirectLayoutScoringFile(TQVXMLLayout& Incoming) {
  const TCustomEDFPlusFile* Scoring = GetScoringFile();
  if (Scoring == nullptr) return;
  TQVXMLLayout Current;
  // The present screen is written out as a layout of its own, from which the redirection can take
  // how the scoring file is shown now. The call below needs its leading "::quorvel::", as this
  // method has the same name and would hide the free function.
  WriteLayout(Current, false);
  ::quorvel::RedirectLayoutScoringFile(Incoming, Current, Scoring->FileName(), ScoringFileIndex,
                                       ManualAnalysisFolder ? ManualAnalysisFolder() : std::string());
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ConfirmLayoutChange(TQVXMLLayout& Document, TLayoutChange Change) {
  const TCustomEDFPlusFile* Scoring = GetScoringFile();
  // Without a scoring file or without a handler there is nothing to ask, and the base decides
  // alone. For a change other than a history step the handler is asked without looking at the
  // document's files.
  bool Closes = Scoring != nullptr && OnBeforeScoringFileChange;
  if (Closes && Change == TLayoutChange::History) {
    // A step whose screen still lists the scoring file leaves it open as it is.
    const std::vector<std::string> Names = ReadLayoutFileNames(Document);
    // A result below 0 means that the step's layout does not list the scoring file, so taking the
    // step would close it.
    Closes = IndexOfSameFileOrName(Scoring->FileName(), Names) < 0;
  }
  // The handler comes first, and its refusal ends the matter without the base being asked. The
  // base can still refuse after the handler has agreed, so the handler's work may be done for a
  // change that then does not happen.
  const bool Confirmed = (!Closes || OnBeforeScoringFileChange()) &&
                         TQVEDFPanelXMLLayoutContainerGUI::ConfirmLayoutChange(Document, Change);
  // Set for a refusal from either side, the handler or the base.
  if (!Confirmed && Change == TLayoutChange::History) FHistoryRefused = true;
  return Confirmed;
}

// ---- Keys ----

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::keyPressEvent(QKeyEvent* Event) {
  // The handler gets its keys before the locked and busy tests of DoKeyDown, so it must check
  // those states itself if they matter to it. Shift, Ctrl and the like pressed alone are not
  // offered.
  if (OnScoringKeyDown && !IsModifierKeyEvent(*Event)) {
    TScoringKey Key = ScoringKeyFromEvent(*Event);
    GuardCall("TQVEDFPanelXMLLayoutContainerGUI_FullVersion", "KeyDown", [&] { OnScoringKeyDown(Key); });
    // The handler takes a key by setting it to 0. The event is then accepted, so Qt does not offer
    // it to the parent widget, and DoKeyDown is not reached through the base.
    if (Key.Key == 0) {
      Event->accept();
      return;
    }
  }
  TQVEDFPanelXMLLayoutContainerGUI::keyPressEvent(Event);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // While interaction is locked the base alone decides on the key, and none of the scoring actions
  // below can run.
  if (InteractionLocked()) {
    TQVEDFPanelXMLLayoutContainerGUI::DoKeyDown(Key, Shift);
    return;
  }
  if (IsBusy()) {
    // Nothing may change the annotations while a page is being read.
    if (Key == VK_ESCAPE) TQVEDFPanelXMLLayoutContainerGUI::DoKeyDown(Key, Shift);
    return;
  }
  switch (ScoringScreenKeyAction(Key, Shift, FAnalysisMode == 1)) {
    case TScoringScreenKeyAction::DeleteSelectedAnnotation:
      // With nothing deleted the key keeps its value and goes on to the base, so it can still have
      // its ordinary meaning there. GoToFirstUnscored in contrast uses up its key whether or not
      // the window moved.
      if (!DeleteSelectedAnnotation()) break;
      Key = 0;
      return;
    case TScoringScreenKeyAction::GoToFirstUnscored:
      GoToFirstUnscored();
      Key = 0;
      return;
    case TScoringScreenKeyAction::None: break;
  }
  TQVEDFPanelXMLLayoutContainerGUI::DoKeyDown(Key, Shift);
}

// ---- Menus and commands ----

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::InsertPeriodItems(QMenu& Menu, const char* Anchor,
                                                                     TQVCustomPanel* Panel, bool EpochItem) {
  // Looked up anew for each inserted item, because the first insertion shifts the anchor. With the
  // anchor at 3, the lights item goes to 3 and the anchor moves to 4, where the epoch item then
  // goes: lights, epoch, anchor. A menu without the anchor gets the items at its end, so a caption
  // changed in the base menu would silently move them.
  const auto AnchorIndex = [&] {
    const QList<QAction*> Items = Menu.actions();
    for (qsizetype I = 0; I < Items.size(); ++I) {
      if (ItemCaption(Items[I]) == QLatin1String(Anchor)) return static_cast<int32_t>(I);
    }
    return static_cast<int32_t>(Items.size());
  };
  IHPDateTime LightsOff, LightsOn;
  const TQVPopupMenuItem Lights[] = {{"Lights Off/On period", cmLightsOffOnPeriod, AnchorIndex(), ""}};
  AddMenuItems(&Menu, Lights, nullptr);
  // The item is shown even without a lights period, but marked. The times found here are not kept;
  // DoCommand looks for them again when the item is chosen.
  if (!FindLightsOffOn(LightsOff, LightsOn)) MarkItem(Menu, cmLightsOffOnPeriod);
  auto* Page = qobject_cast<TQVCustomFilePanel*>(Panel);
  // The cast gives null for a panel that is no signal page, such as a label panel, and the epoch
  // item is then left out.
  if (!EpochItem || FAnalysisMode != 1 || Page == nullptr) return;
  const TQVPopupMenuItem Epoch[] = {{"Align to epoch(s)", cmAlignToEpoch, AnchorIndex(), ""}};
  AddMenuItems(&Menu, Epoch, nullptr);
  if (IsWindowEpochAligned(Page)) MarkItem(Menu, cmAlignToEpoch);
}

std::unique_ptr<QMenu> TQVEDFPanelXMLLayoutContainerGUI_FullVersion::BuildPopupMenu(TQVCustomPanel* Panel,
                                                                                    TPanelArea AreaCode,
                                                                                    TUserEventInfo& EventInfo) {
  // The base builds the page and duration submenus through this function: only the menu
  // that is shown gets the period items.
  ++FPopupDepth;
  // Counts back on every way out, an exception included. A count left at 1 would make the next
  // menu start at 2, be taken for a submenu and lose its period items.
  const struct TDepth {
    int32_t& Depth;
    ~TDepth() { --Depth; }
  } Depth{FPopupDepth};
  if (FPopupDepth > 1) return TQVEDFPanelXMLLayoutContainerGUI::BuildPopupMenu(Panel, AreaCode, EventInfo);
  switch (AreaCode) {
    case acPeriod:
    case acSignalArea:
    case acItemLeftMargin:
    case acItemRightMargin: {
      std::unique_ptr<QMenu> Menu;
      TSelectedAnnotation* Selected = SelectedAnnotation();
      // Page is null without a selection, so the hit test is skipped. A click beside the selected
      // annotation also leaves Menu empty, and the base menu is built below.
      if (TQVCustomFilePanel* Page = Selected != nullptr ? Selected->Source->GetFilePanel() : nullptr) {
        // The event's point is on the screen; the hit test works in the page's pixels.
        const QPoint At = Page->mapFromGlobal(QPoint(EventInfo.X, EventInfo.Y));
        if (Selected->HitTest(At.x(), At.y())) {
          Menu = std::make_unique<QMenu>();
          static constexpr TQVPopupMenuItem Items[] = {
              {"Delete", cmDeleteSelectedAnnotation, 0, ""},
              {"Edit text...", cmEditSelectedAnnotationText, 1, ""},
              {"-", 0, 2, ""},
          };
          AddMenuItems(Menu.get(), Items, nullptr);
          // Ties the recent texts to this menu, so the menu must be given back through
          // ReleasePopupMenu, which unties them.
          AnnotationTextMRU.SetParentMenuItem(Menu.get());
        }
      }
      if (!Menu) Menu = TQVEDFPanelXMLLayoutContainerGUI::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (Menu) InsertPeriodItems(*Menu, "User Defined...", Panel, true);
      return Menu;
    }
    case acStartTimeText:
    case acEndTimeText: {
      std::unique_ptr<QMenu> Menu = TQVEDFPanelXMLLayoutContainerGUI::BuildPopupMenu(Panel, AreaCode, EventInfo);
      if (Menu)
        InsertPeriodItems(*Menu, AreaCode == acStartTimeText ? "User Defined..." : "Whole recording", Panel, true);
      return Menu;
    }
    default: return TQVEDFPanelXMLLayoutContainerGUI::BuildPopupMenu(Panel, AreaCode, EventInfo);
  }
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ReleasePopupMenu(std::unique_ptr<QMenu>& Menu) {
  // Untied before the base disposes of the menu, so the list is not left pointing at it. The
  // comparison keeps the release of some other menu from cutting the tie to the one in use.
  if (Menu && AnnotationTextMRU.ParentMenuItem() == Menu.get()) AnnotationTextMRU.SetParentMenuItem(nullptr);
  TQVEDFPanelXMLLayoutContainerGUI::ReleasePopupMenu(Menu);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) {
  switch (CommandId) {
    case cmAlignToEpoch: AlignWindowToEpoch(EventInfo.TimeWindowIndex); break;
    case cmLightsOffOnPeriod: {
      // The undo step is opened before the period moves, so that it covers the move. When the
      // window is not valid or no lights period is found, it is cancelled and no empty step is
      // left in the history.
      TUndoStep Step(UndoRedoList(), "Lights Off/On", true);
      IHPDateTime LightsOff, LightsOn;
      if (IsValidWindow(EventInfo.TimeWindowIndex) && FindLightsOffOn(LightsOff, LightsOn)) {
        SetTimeWindowPeriod(EventInfo.TimeWindowIndex, LightsOff, LightsOn);
      } else {
        Step.Cancel();
      }
      break;
    }
    case cmEditSelectedAnnotationText: EditSelectedAnnotationText(); break;
    case cmDeleteSelectedAnnotation: DeleteSelectedAnnotation(); break;
    case -1: break;  // a marked item: no command
    default: TQVEDFPanelXMLLayoutContainerGUI::DoCommand(CommandId, EventInfo); break;
  }
}

}  // namespace quorvel
