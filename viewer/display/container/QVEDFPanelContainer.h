// The screen over the open recordings, as far as the layouts need it: the container keeps
// one row list per time window in step with its windows (added, removed, swapped, rows
// added, deleted, moved and copied), turns combination texts into rows and sources with
// panel signals of their kind, holds the open-files list it is given, the in-memory video
// list and the displayed-annotations notification with its hold counter. Loading and
// drawing the pages, the scoring links, the mouse marker and the DC un-attenuation come
// with the rest of the EDF screen.
//
// GUI thread only. The open-files list is the owner's (the main window), not the
// container's; the row lists are the container's and go before their panels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/container/QVCustomPanelContainerGUI.h"
#include "viewer/display/helpers/VideoInfoList.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

class TQVEDFPanelContainer : public TQVPanelContainerGUIDefaultInterface, public TRowListOwner {
  Q_OBJECT

 public:
  TQVEDFPanelContainer();
  ~TQVEDFPanelContainer() override;

  // ---- Open files ----

  // Attaches the open-files list (null detaches it and removes all windows): follows its
  // changes and gives the windows its time limits.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // The files list changed: time limits of the navigator and every window, the row lists'
  // combinations rebuilt, the displayed-annotations notification raised.
  virtual void FilesListChanged();
  // Whether a row of any window reads the file.
  bool IsFileDisplayed(int32_t FileIndex) const;

  // ---- Rows ----

  // The rows of window W; null out of range.
  TEDFCalibrationLinksList* GetCalibrationLinks(int32_t W) const;
  TQVEDFFilePanel* GetEDFFilePanel(int32_t W) const;
  TQVEDFSignalCalibrationPanel* GetEDFCalibrationPanel(int32_t W) const;
  // The active row of the active window; null when none.
  TEDFCalibrationToSignalsLink* GetActiveSignalRow() const;
  // A row in the label column and the row list.
  int32_t AddSignalRow(int32_t W) override;
  // Step "Add signal": Definition as a new row (Row -1, Height pixels when above 0) or as a
  // source of row Row; the row becomes active. Null when Definition gives no source.
  TEDFSourceDataToScreenSignalLink* AddSignal(int32_t W, const std::string& Definition, int32_t Row, int32_t Height);
  // The same without a step and without the extras of the add-signal dialog (the annotation
  // sources of a layout).
  TEDFSourceDataToScreenSignalLink* AddSignalWithoutExtras(int32_t W, const std::string& Definition, int32_t Row);
  // The row rectangles of window W from its label column.
  void RelayoutTimeWindow(int32_t W);
  // The scoring annotations linked to the rows (none yet) and the mouse marker of a row
  // (-1, -1: all); kept as hooks for the scoring and marker code.
  virtual void UpdateLinkedScoringAnnotations(int32_t W);
  virtual void UpdateMouseMarker(int32_t W, int32_t R);

  // ---- Windows and rows kept in step with the row lists ----

  int32_t AddTimeWindow(const TFilePanelClass& FilePanelClass, const TCalibrationPanelClass& CalibrationPanelClass,
                        bool Visible) override;
  // With RelayoutRows, every window's rows are rescaled to fill its label column again.
  void SetWindowHeights(const TDynIntegerArray& Heights, bool RelayoutRows) override;
  void RemoveTimeWindow(int32_t W) override;
  void RemoveAllTimeWindows() override;
  void SwapTimeWindows(int32_t I, int32_t J) override;
  void RemoveSignal(int32_t W, int32_t R) override;
  void RemoveAllSignals(int32_t W) override;
  void MoveSignalRow(int32_t W, int32_t From, int32_t To) override;
  int32_t CopySignalRowTo(int32_t W, int32_t R, int32_t TargetW) override;
  void RemovePane(int32_t W, int32_t R) override;
  void GetTimeWindowCaption(int32_t W, std::string& Text) override;
  TCalibrationPanelClass GetCalibrationPanelClass() override;
  TFilePanelClass GetFilePanelClass() override;

  // ---- Videos ----

  TCustomVideoInfoList& VideoList() { return FVideoList; }
  // Shows the video periods in the navigator and every window (nothing to show yet).
  virtual void ShowVideoPeriods();

  // ---- Annotations ----

  // 0..255, given to every annotation bar made.
  uint8_t AnnotationTransparency() const { return FAnnotationTransparency; }
  void SetAnnotationTransparency(uint8_t Value);
  // Fired when the annotations the screen shows may have changed (files added, removed,
  // loaded); held while a hold is open and fired once at the last release when it was
  // raised meanwhile.
  TNotifyEvent OnDisplayedAnnotationsChange;
  void HoldDisplayedAnnotationsChange() { ++FDisplayedAnnotationsHold; }
  void ReleaseDisplayedAnnotationsChange();
  void DisplayedAnnotationsChanged();
  int32_t DisplayedAnnotationsHold() const { return FDisplayedAnnotationsHold; }

  // ---- TRowListOwner ----

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const override;
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override;
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override;
  TCustomUndoRedoList* RowListUndoList() const override;
  void PrepareAnnotationSignal(TCustomAnnotationSignal& Signal) const override;

 protected:
  // A source for Definition in row Row (a new row for -1) with a panel signal of its kind.
  TEDFSourceDataToScreenSignalLink* AddSource(int32_t W, const std::string& Definition, int32_t Row, int32_t Height);

 private:
  void FilesListChange(TObject* Sender, TEDFFilesListChange Kind);
  // Gives every window the time limits of the files.
  void ApplyTimeLimits();

  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::unique_ptr<TEDFCalibrationLinksList>> FRowLists;
  TCustomVideoInfoList FVideoList;
  uint8_t FAnnotationTransparency = 255;
  int32_t FDisplayedAnnotationsHold = 0;
  bool FDisplayedAnnotationsPending = false;
};

}  // namespace quorvel
