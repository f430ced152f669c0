// The screen's dialog layer: picking signals to add (the add-signal dialog), editing a
// row's composition and its filter, removing rows, a window's properties, the open files'
// information and the keypad keys "+" and "-".
//
// Every dialog is run through ExecuteDialog, which tests replace. The remove dialog, the
// sampled filter dialog, the annotation filter builder and the annotation bars dialog are
// reached through TContainerDialogs, which the container fills with those dialogs when it
// is made; an entry set to nothing leaves its command doing nothing. Every dialog locks the
// panels' interaction for its duration and puts back the lock it found.
//
// The container is also the screen of the annotations window (IAnnotationsScreen).
// GUI thread only.
#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "viewer/display/annotations/AnnotationsScreen.h"
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"
#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {

class TFrmAddScreenSignal;
class TFrmShowAnnotations;
class TQVEDFPanelXMLLayoutContainerGUI;

// What the bars dialog shows and gives back for one row.
struct TAnnotationBarsEdit {
  std::string FontName;
  int32_t FontSize = 0;
  TCustomEDFFilesList* FilesList = nullptr;
  // The band height in percent; -1 when the row's lies outside 0 .. 100 (then it stays).
  int32_t PanePercentage = -1;
  uint8_t Orientation = 1;
  // The offset in flat orientation, the duration in vertical orientation.
  int32_t Offset = 50;
  long double Duration = 0;
  int32_t RowHeight = 0;
  std::vector<TAnnotationsSignalProperties> Bars;
};

// The dialogs that the container asks for. Each runs its dialog and answers; false is
// Cancel.
struct TContainerDialogs {
  // The rows of window W to remove, chosen from its rows with the active row preselected.
  std::function<bool(TQVEDFPanelXMLLayoutContainerGUI& Container, int32_t W,
                     std::vector<const TEDFCalibrationToSignalsLink*>& Rows)>
      ChooseRowsToRemove;
  // The new filter text of a sampled source (Text holds the current one on entry).
  std::function<bool(TEDFSourceDataToScreenSignalLink& Source, std::string& Text)> EditSampledFilter;
  // The new filter expression of an annotation source.
  std::function<bool(TEDFSourceDataToScreenSignalLink& Source, std::string& Text)> EditAnnotationFilter;
  // The annotation bars dialog, filled from a row; true on OK with the bars edited.
  std::function<bool(TAnnotationBarsEdit& Edit)> EditAnnotationBars;
};

class TQVEDFPanelXMLLayoutContainerGUI : public TQVEDFPanelXMLLayoutContainer, public IAnnotationsScreen {
  Q_OBJECT

 public:
  TQVEDFPanelXMLLayoutContainerGUI();
  ~TQVEDFPanelXMLLayoutContainerGUI() override;

  // ---- The container's dialog operations ----

  // The bars dialog for the row's annotation sources; on OK the row's layout of bars is
  // set, new bars become sources, changed ones are read again and the sources no bar
  // refers to any more are removed. Records no step of its own.
  bool EditAnnotationBars(TEDFCalibrationToSignalsLink& Row);
  // Step "Remove signal(s)": the rows chosen are removed (by identity); Cancel withdraws it.
  bool RemoveSignalsWithDialog(int32_t W);
  bool EditTimeWindowProperties(int32_t W);
  bool AddSignalsToWindow(int32_t W) { return AddSignalsWithDialog(W); }
  void EditSignalFilter(TEDFCalibrationToSignalsLink& Row);
  // EditComposition for a row with sampled sources, else EditAnnotationBars.
  void EditSignalComposition(TEDFCalibrationToSignalsLink& Row);
  // The keypad keys (Keypad: the key came from the numeric keypad); Key becomes 0 when it
  // was consumed or ignored here.
  void KeyDown(uint16_t& Key, TShiftState Shift, bool Keypad);

  // The add-signal dialog over the open files, all signals of the remembered file
  // selected; on OK Result holds its definitions and the file is remembered. False when no
  // file is open or on Cancel.
  virtual bool SelectScreenSignals(std::vector<std::string>& Result);
  // The filter of a source: Text holds the current filter on entry, the new one on OK.
  virtual bool EditSourceFilter(TEDFSourceDataToScreenSignalLink& Source, std::string& Text);
  // Adds the signals picked as new rows of window W (one step "Add signals"); a lone
  // hypnogram row then shows its signal's whole span. True when signals were added.
  bool AddSignalsWithDialog(int32_t W);
  // The add-signal dialog in information mode over the open files.
  void ShowOpenFileInformation();
  // Step "Signal composition": the row's sampled sources become the composition edited in
  // the add-signal dialog; a definition that does not read changes nothing.
  void EditComposition(TEDFCalibrationToSignalsLink& Row);

  // Step "Add/view annotation" around EditAnnotationBars (withdrawn on Cancel): the row
  // command "Compose Scorings / Annotations...".
  bool ComposeAnnotations(TEDFCalibrationToSignalsLink& Row);
  // Whether the dialogs behind the annotation commands are there ("Compose Scorings /
  // Annotations...", "Filter..." on an annotation row).
  bool CanEditAnnotationBars() const { return static_cast<bool>(Dialogs.EditAnnotationBars); }
  bool CanEditAnnotationFilter() const { return static_cast<bool>(Dialogs.EditAnnotationFilter); }

  // The picker of one annotation signal for the bars dialog: the add-signal dialog with
  // composition off, sampled signals not listed and single selection.
  bool PickAnnotationSignal(const TAnnotationSignalPickRequest& Request, std::string& Chosen);
  // Gives the annotations window this screen, the signal picker and the dialogs it opens
  // (run through ExecuteDialog).
  void ConnectAnnotationsWindow(TFrmShowAnnotations& Window);

  // ---- IAnnotationsScreen ----
  TCustomEDFFilesList* FilesList() override { return TQVEDFPanelXMLLayoutContainer::FilesList(); }
  TCustomEDFFilesList* FilesList() const { return TQVEDFPanelXMLLayoutContainer::FilesList(); }
  bool ActivePeriod(IHPDateTime& Start, IHPDateTime& End) override;
  void SetActivePeriodStart(const IHPDateTime& Start) override;
  bool ActiveRowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override;
  bool ActiveWindowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override;
  // OnFocusMainWindow when set, else the container's own window and the container.
  void FocusMainWindow() override;
  std::function<void()> OnFocusMainWindow;

  // The file last used in the add-signal dialog.
  int32_t LastFileIndex = 0;
  // The dialogs others provide (see above).
  TContainerDialogs Dialogs;

 protected:
  // The screen's menu commands that run the dialogs above.
  bool HasCommandDialog(int32_t CommandId, const TUserEventInfo& EventInfo) const override;
  bool RunCommandDialog(int32_t CommandId, TUserEventInfo& EventInfo) override;
  void DoKeyDown(uint16_t& Key, TShiftState Shift) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // Called with every source that a composition edit made, before the row is adjusted: a
  // source recorded DC-attenuated gets the un-attenuator in front of its filters, and the
  // compensated-sources notification (kind 0) fires.
  virtual void CompositionSourceAdded(TEDFSourceDataToScreenSignalLink& Source);

 private:
  // Fills Dialogs with the dialogs of the screen.
  void InstallDialogs();
  bool RunRemoveDialog(int32_t W, std::vector<const TEDFCalibrationToSignalsLink*>& Rows);
  bool RunSampledFilterDialog(TEDFSourceDataToScreenSignalLink& Source, std::string& Text);
  bool RunAnnotationFilterDialog(const std::string& Current, std::string& Text);
  bool RunAnnotationBarsDialog(TAnnotationBarsEdit& Edit);
  // The annotation sources of Row as the annotations window takes them.
  void CollectAnnotationSources(const TEDFCalibrationToSignalsLink& Row,
                                std::vector<TAnnotationsSignalProperties>& Sources) const;

  // Fills the add-signal dialog with the open files and the remembered file.
  void PrepareAddSignalDialog(TFrmAddScreenSignal& Dialog);

  bool FKeypad = false;
};

}  // namespace quorvel
