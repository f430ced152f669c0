// The screen of the full program: the layout screen with its dialogs plus what manual sleep
// scoring does on the screen itself. It knows the scoring file (an annotation-only EDF+ file
// of the open files) and the row that shows it, writes sleep stages over whole epochs of the
// active window, selects a scoring annotation with the mouse and deletes or renames it,
// erases by right-to-left drags, aligns windows to epochs, jumps to the first unscored epoch
// and to the lights-off period, and keeps the scoring file when a layout is applied.
// QVEDFPanelXMLLayoutContainerGUI_FullVersion_Editing.cpp holds the mouse, the selection and
// the scoring operations.
//
// GUI thread only. The selected annotation belongs to the scoring file's list: it is dropped
// whenever that list may have lost it (a deletion, an erase, a stage written, the files list
// changing) and checked against the list before every use. Only annotation signal 0 of the
// scoring file is edited here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gui/controls/MenuMRUList.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStageEdits.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/SelectedAnnotation.h"

namespace quorvel {

class TCustomEDFPlusFile;
class TCustomEDFplusAnnotationList;

// A scoring annotation's margins as one undo step found them: which annotation (an id the screen
// gives every annotation whose margins were moved), in which scoring file, its text then and its
// onset and duration (seconds).
struct TScoringMarginState {
  int32_t Id = -1;
  std::string FileName;
  std::string Text;
  long double Onset = 0;
  long double Duration = 0;
};

// The popup commands this screen adds.
inline constexpr int32_t cmDeleteSelectedAnnotation = -40000;
inline constexpr int32_t cmEditSelectedAnnotationText = -40001;
inline constexpr int32_t cmLightsOffOnPeriod = -40002;
inline constexpr int32_t cmAlignToEpoch = -40003;

// The longest page a stage is written over without a question (AssignSleepStage).
inline constexpr long double StageWithoutQuestionSeconds = 600;

class TQVEDFPanelXMLLayoutContainerGUI_FullVersion : public TQVEDFPanelXMLLayoutContainerGUI {
  Q_OBJECT

 public:
  using TScoringFileLostEvent = std::function<void(QObject* Sender, uint8_t Mode)>;

  TQVEDFPanelXMLLayoutContainerGUI_FullVersion();
  ~TQVEDFPanelXMLLayoutContainerGUI_FullVersion() override;

  // ---- Set by the main window ----

  // 0 viewing, 1 sleep analysis; the scoring row is looked for again.
  void SetAnalysisMode(uint8_t Mode);
  uint8_t AnalysisMode() const { return FAnalysisMode; }
  // Seconds of one epoch.
  void SetEpochDuration(int32_t Seconds) { FEpochDuration = Seconds; }
  int32_t EpochDuration() const { return FEpochDuration; }
  // 0 R&K, 1 AASM labels on every window's hypnogram rows.
  void SetHypnogramLabelMode(uint8_t Mode);
  uint8_t HypnogramLabelMode() const { return FHypnogramLabelMode; }
  void SetScoringRow(TEDFSourceDataToScreenSignalLink* Source) { FScoringRow = Source; }
  // The scoring row while its source is still on the screen; null otherwise.
  TEDFSourceDataToScreenSignalLink* ScoringRow() const;
  // The scoring file, when ScoringFileIndex names an EDF+ file of the open files. Its list is guarded: its sleep
  // stages change only through the gate of stage edits (EditSleepStages).
  TCustomEDFPlusFile* GetScoringFile() const;
  // The recording scored: the one the main window names at login (the recording whose signals the scoring page
  // shows), kept for the session so that the epochs do not move when another window becomes active. By name, as
  // files come and go.
  void SetScoredRecordingName(const std::string& Name) { FScoredRecordingName = Name; }
  // The scored recording among the open files (ScoredRecordingOf): the one named at login while it is open, else the
  // first open file that holds signals; null when none does.
  TCustomBaseEDFFile* ScoredRecording() const;
  // The one epoch grid of the scoring (ScoringEpochGrid of the scored recording: EpochDuration seconds from its first
  // sample, to the end of its data); an invalid grid without a scoring file. Every page move, alignment, key, palette
  // item and selection of scoring takes its epochs from it.
  TScoringEpochGrid EpochGrid() const;

  // The index of the scoring file in the open files; -1 none.
  int32_t ScoringFileIndex = -1;
  // After a stage is written the active window moves one page on.
  bool Autopage = false;
  // The row new selections snap to in delta mode; -1 none.
  int32_t DeltaRow = -1;
  // The annotation texts used last, offered in the selected annotation's menu (at most 10).
  TMenuMRUList AnnotationTextMRU;
  // The scoring file left the open files (mode 0); without a handler analysis mode ends.
  TScoringFileLostEvent OnScoringFileLost;
  // The scoring annotations changed (RefreshScoringAnnotations).
  TNotifyEvent OnAnnotationsChanged;
  // Sees every key of the screen first (the main window's scoring keys); a key it sets to 0
  // goes no further.
  std::function<void(TScoringKey& Key)> OnScoringKeyDown;
  // Asked (with a scoring file) before an undo or redo step that would close the scoring file
  // and before a template is applied or opened; false refuses the step. The main window saves
  // the scoring file there.
  std::function<bool()> OnBeforeScoringFileChange;

  // ---- The selected annotation ----

  // The selection when its annotation is still in the scoring file's list and its source
  // still on the screen; otherwise it is dropped and null returned.
  TSelectedAnnotation* SelectedAnnotation();
  // Drops the selection and clears the selected marks of every annotation source of window
  // W; whether anything was selected there.
  bool ClearAnnotationSelection(int32_t W);
  // Drops the selection (no repaint).
  void DropSelectedAnnotation();
  // Removes the selected annotation from the scoring file; whether it was removed.
  bool DeleteSelectedAnnotation();
  // Asks for a new text ("Enter new annotation text"); the old tag stays. A text made a stage, or a stage's text
  // changed, passes the gate of stage edits (an error box when it refuses).
  void EditSelectedAnnotationText();
  // Shows the error box of a stage edit the gate refused (or one outside the recording); whether Result was done.
  bool StageEditDone(const TSleepStageEditResult& Result);
  // Every source showing the scoring file is read again, their windows repainted, then
  // OnAnnotationsChanged.
  void RefreshScoringAnnotations();

  // ---- Scoring ----

  // Writes the stage of Character ("W", "1" .. "4", "R", "?", "M" for movement time) over the
  // whole epochs of the active window that hold some of the recording (asking first for a window above
  // StageWithoutQuestionSeconds); a window off the epochs gets nothing (the caller asks to align it).
  void AssignSleepStage(char Character);
  // Writes the stage text Text (a palette item or a typed text that is a stage; its "@@" tag left out) over the
  // epochs of the grid the selection [From, To] (onsets in the scoring file) scores (SelectionEpochs). Every stage
  // edit passes EditSleepStages: an edit that would leave stages no reader reads, or score an epoch outside the
  // recording, is refused with an error box and changes nothing (false).
  bool AssignSleepStageText(const std::string& Text, long double From, long double To);
  // Moves the active window to the first unscored epoch (its duration kept).
  void GoToFirstUnscored();
  // Lights off and on of the scoring file (analysis mode) or of the first EDF+ file that has
  // exactly both; false when none.
  bool FindLightsOffOn(IHPDateTime& LightsOff, IHPDateTime& LightsOn);
  // Whether the page lies on whole epochs of the grid (PageOnEpochs); false without a scoring file.
  bool IsWindowEpochAligned(TQVCustomFilePanel* Page) const;
  // Step "Align to epoch(s)": the window's period on whole epochs (AlignPageToEpochs).
  void AlignWindowToEpoch(int32_t W);
  // Where scoring starts: a page (no longer than StageWithoutQuestionSeconds) becomes the one epoch its alignment
  // starts with (LoginPageOnEpochs), so that each stage key scores one epoch whatever epoch the scoring before had;
  // a longer window is aligned to whole epochs.
  void AlignScoringPage(int32_t W);
  // The first row of window W whose bottom lies below Y; -1 none.
  int32_t RowAtY(int32_t W, int32_t Y) const;
  // Removes the scoring annotations of row R of window W between the two times; whether any.
  bool DeleteRowAnnotationsInRange(int32_t W, int32_t R, const IHPDateTime& From, const IHPDateTime& To);
  // The first source, hypnogram rows first, that shows the scoring file's annotations.
  void FindScoringRow();
  // Step "Moving left margin" (Margin 0) or "Moving right margin" (1): the selected annotation's
  // margin at Time, the other margin kept. Nothing when it would not leave a positive duration.
  // Undo and redo put the margins back as each step found them.
  void MoveSelectedAnnotationMargin(int32_t Margin, const IHPDateTime& Time);

  // ---- Overrides ----

  int32_t AddTimeWindow(const TFilePanelClass& FilePanelClass, const TCalibrationPanelClass& CalibrationPanelClass,
                        bool Visible) override;
  void RemovePane(int32_t W, int32_t R) override;
  void SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) override;
  // In sleep analysis the first page begins at the recording's first sample and the last page ends with its last
  // epoch, on the grid.
  void GotoFirstPage() override;
  void GotoLastPage() override;
  void DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) override;
  std::unique_ptr<QMenu> BuildPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode, TUserEventInfo& EventInfo) override;
  void ReleasePopupMenu(std::unique_ptr<QMenu>& Menu) override;
  void FilePanelMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo) override;
  void HandlePanelDrag(TQVCustomPanel* Panel, uint16_t Phase, bool& Handled, TPanelDragInfo& DragInfo) override;
  using TQVEDFPanelXMLLayoutContainerGUI::FilesListChanged;
  // Drops the selected annotation; in analysis mode, a clearing or removal that takes the
  // scoring file fires OnScoringFileLost.
  void FilesListChanged(TObject* Sender, int32_t Kind) override;
  bool MatchLayoutFiles(const std::string& LayoutFileName, TQVXMLLayout& Document, bool& Cancelled,
                        TDynIntegerArrayArray& SignalMap, TDynIntegerArray& FileMap,
                        const TDynIntegerArray* GivenMap) override;
  bool RestoreMatchedLayout(const std::string& LayoutFileName, TQVXMLLayout& Document, TErrorMessage& Errors,
                            bool& Cancelled, const TDynIntegerArray* GivenMap) override;
  void DoKeyDown(uint16_t& Key, TShiftState Shift) override;
  // Every step also keeps the margins of the annotations whose margins were moved.
  std::unique_ptr<TCustomUndoRedoListItem> CreateUndoItem() override;
  void RestoreUndoItem(TObject* Item) override;

  // The folder of the scoring files (as the settings name it now), for keeping the scoring file in an applied
  // layout.
  std::function<std::string()> ManualAnalysisFolder;

 protected:
  bool ConfirmLayoutChange(TQVXMLLayout& Document, TLayoutChange Change) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // A drag in the signal area: the selection, or erasing right to left.
  void FinishSelectionDrag(TQVCustomFilePanel& Page, TPanelDragInfo& DragInfo);
  // The window's period becomes the dragged range.
  void ZoomToDraggedRange(TQVCustomFilePanel& Page, TPanelDragInfo& DragInfo);
  // Makes Incoming open the scoring file (analysis mode).
  void RedirectLayoutScoringFile(TQVXMLLayout& Incoming);

 private:
  // The scoring file's annotation list; null without a scoring file.
  TCustomEDFplusAnnotationList* ScoringAnnotations() const;
  // Whether Source is still a source of a row on the screen.
  bool IsScreenSource(const TEDFSourceDataToScreenSignalLink* Source) const;
  // Whether Source is an annotation source showing the scoring file's annotation signal.
  bool ShowsScoringFile(const TEDFSourceDataToScreenSignalLink& Source) const;
  // Inserts the lights and epoch items before the item captioned Anchor.
  void InsertPeriodItems(QMenu& Menu, const char* Anchor, TQVCustomPanel* Panel, bool EpochItem);
  // The rectangle of the selected annotation's drawn item on Page, when its margins may be
  // moved there: a writable scoring file and no sleep stage (stages stay on whole epochs).
  bool MovableItemRect(const TQVCustomFilePanel& Page, TRect& Rect);
  // Puts the margins of States back onto the annotations they name, found by their present
  // values.
  void ApplyMarginStates(const std::vector<TScoringMarginState>& States);

  // The present margins of every annotation whose margins were moved, by id.
  std::map<int32_t, TScoringMarginState> FMargins;
  int32_t FNextMarginId = 0;
  // A margin dropped by the page during the end of its drag, moved once the drag has closed.
  struct TDroppedMargin {
    int32_t Margin;
    IHPDateTime Time;
  };
  std::optional<TDroppedMargin> FDroppedMargin;
  // The last history move was refused (ConfirmLayoutChange).
  bool FHistoryRefused = false;

  uint8_t FAnalysisMode = 0;
  int32_t FEpochDuration = 30;
  std::string FScoredRecordingName;
  uint8_t FHypnogramLabelMode = 0;
  TEDFSourceDataToScreenSignalLink* FScoringRow = nullptr;
  std::unique_ptr<TSelectedAnnotation> FSelectedAnnotation;
  int32_t FPopupDepth = 0;
};

}  // namespace quorvel
