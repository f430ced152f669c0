// The model behind the signal rows of the EDF screen. Every time window owns one row list;
// row i of a list is row i of the window's label column, whose calibration holds the row's
// label, range, height and display options. A row draws one or more sources: a source ties
// one combination signal of the window's combination array (the recorded data) to one panel
// signal of the window's signal page (what is drawn), optionally through a converter (a
// sleep-stage row shown as a hypnogram). Sources of kind 1 draw sampled signals, of kind 2
// annotations.
//
// A source finds its combination signal and its panel signal by index, so deleting either
// lowers the indices above it in every source of the window. GUI thread only. The screen
// that holds the row lists (TRowListOwner) owns the panels; a row list owns its rows, its
// combination array and, through its rows, its sources; a source owns its converter and
// its events, not its combination or panel signal.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/DynamicArray.h"
#include "foundation/HPDateTime.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/Persistent.h"
#include "viewer/display/engine/SamplesRedrawBuffer.h"
#include "viewer/display/helpers/rows/Extreme.h"
#include "viewer/display/helpers/rows/RowAnnotationLayout.h"
#include "viewer/display/helpers/signals/CombiSelectedSignalArray.h"
#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"
#include "viewer/display/helpers/signals/MultiCastTDynDoubleArrayValue.h"
#include "viewer/display/panels/CustomDrawPanel.h"
#include "viewer/display/rows/AnnotationItemSink.h"

namespace quorvel {

class TCustomEDFFilesList;
class TCustomUndoRedoList;
class TCustomPanelSignal;
class TCustomAnnotationSignal;
class TCustomBufferedSampleSignal;
class TQVBufferedAnnotationSignal;
class TQVEDFCalibration;
class TQVCustomSignalCalibrationPanel;
class TQVCustomFilePanel;
class TEDFCalibrationToSignalsLink;
class TCustomEDFCalibrationLinksList;

// What a window's row list needs of the screen that holds it.
class TRowListOwner {
 public:
  virtual ~TRowListOwner() = default;
  // The window whose row list List is; -1 when none.
  virtual int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const = 0;
  // The panels of a window; null for an index out of range.
  virtual TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const = 0;
  virtual TQVCustomFilePanel* RowListFilePanel(int32_t Window) const = 0;
  // The screen's undo history; null when there is none.
  virtual TCustomUndoRedoList* RowListUndoList() const = 0;
  // Gives an annotation panel signal that a row makes the screen's annotation settings
  // (opacity, font).
  virtual void PrepareAnnotationSignal(TCustomAnnotationSignal& Signal) const { (void)Signal; }
};

// Panel signal kinds.
inline constexpr int32_t PanelSignalNone = 0;
inline constexpr int32_t PanelSignalSamples = 1;
inline constexpr int32_t PanelSignalAnnotations = 2;

// One source of a row.
class TEDFSourceDataToScreenSignalLink : public TPersistent {
 public:
  // Indices -1; the three events made, with this source as their sender.
  explicit TEDFSourceDataToScreenSignalLink(TEDFCalibrationToSignalsLink* Row);
  ~TEDFSourceDataToScreenSignalLink() override;
  TEDFSourceDataToScreenSignalLink(const TEDFSourceDataToScreenSignalLink&) = delete;
  TEDFSourceDataToScreenSignalLink& operator=(const TEDFSourceDataToScreenSignalLink&) = delete;
  std::string ClassName() const override { return "TEDFSourceDataToScreenSignalLink"; }

  // ---- Virtual operations, in the design's slot order ----
  // From another source: its bar, a new combination signal of its definition in this row's
  // array (with its filter text, sample-range mode and filter pre-roll), a clone of its
  // panel signal on this window's signal page, a clone of its converter; reloads.
  void Assign(const TPersistent& Source) override;
  // 1 a sample signal, 2 an annotation signal, 0 none.
  virtual int32_t GetPanelSignalKind() const;
  // Setting it makes a buffered panel signal forget what it drew.
  virtual void SetNeedsReload(bool Value);
  // Places the panel signal in its row from the row's calibration.
  virtual void ApplyCalibration();

  // ---- Look-ups (null or -1 where something is missing) ----
  TCustomEDFCombiSignal* GetCombiSignal() const;
  // Typed; EInvalidCast when the combination is of the other kind.
  TEDFSamplesCombiSignal* GetSamplesCombiSignal() const;
  TEDFAnnotationCombiSignalSelected* GetAnnotationCombiSignal() const;
  bool IsAnnotationSource() const;
  TCustomPanelSignal* GetPanelSignal() const;
  // Typed; EInvalidCast when the panel signal is of another class.
  TQVBufferedAnnotationSignal* GetAnnotationPanelSignal() const;
  TCustomBufferedSampleSignal* GetSampleSignal() const;
  TQVEDFCalibration* GetCalibration() const;
  int32_t GetSignalRowIndex() const;
  TQVCustomSignalCalibrationPanel* GetCalibrationPanel() const;
  TQVCustomFilePanel* GetFilePanel() const;

  // ---- What the source delivers ----
  bool IsPhysical() const;
  std::string GetDimension() const;
  // Copies; null when unknown.
  IHPDateTime GetStartTime() const;
  IHPDateTime GetEndTime() const;
  void GetSamples(TDynDoubleArray& Values) const;
  // Samples, or collected annotations; -1 for a converter that makes none.
  int64_t GetSampleCount() const;
  // The range drawn (true), or without drawn data the combination's physical range or
  // +-2147483647 (false); a flat range widened. False at once without a buffered sample
  // signal.
  bool GetDataRange(double& Min, double& Max) const;
  // The range GetDataRange gives; false when it gives none. Drawn tells whether the range
  // comes from drawn data (GetDataRange's result).
  bool DataRange(double& Min, double& Max, bool& Drawn) const;
  // A sampled combination with the physical range 0 .. 9.
  bool IsHypnogramLike() const;

  // ---- Changes ----
  // True only while the row is not shown as a hypnogram.
  void SetAutoScale(bool Value);
  // Takes Converter over and gives it the combination signal; the old one is freed.
  void SetConverter(std::unique_ptr<TCustomEDFCombiSignalConverter> Converter);
  // The converter takes the window Start .. End (and converts it). Its conversions convert
  // what the recordings hold: one that fails (a stage the hypnogram cannot sample) leaves the
  // source without output until its next window, so its row shows nothing of it, and goes to
  // the application's error handling; the same failure again is reported only after a window
  // of this source converted without one. A conversion that notes something (stages that
  // overlap, where the later one is drawn) says each note once, in an information box.
  void SetConverterTimeWindow(const IHPDateTime& Start, const IHPDateTime& End);
  // The converter processes what was read; false when it made nothing new, also after a
  // failure of this window (handled as above).
  bool ProcessConverter();
  // Deletes the panel signal from the signal page (lowering the higher indices).
  void RemovePanelSignal();
  // Replaces the panel signal by a new one of class T, unless it is one already.
  template <class T>
  void ReplacePanelSignal();
  // With AutoScale: the row's range fitted to this source's data.
  void ScaleToFit();

  bool AutoScale() const { return FAutoScale; }
  bool NeedsReload() const { return FNeedsReload; }
  TCustomEDFCombiSignalConverter* Converter() const { return FConverter.get(); }
  // A conversion of the current window failed.
  bool ConversionFailed() const { return FConversionFailed; }
  TEDFCalibrationToSignalsLink* Row() const { return FRow; }
  void SetRow(TEDFCalibrationToSignalsLink* Row) { FRow = Row; }

  int32_t CombiIndex = -1;
  // Position among the row's annotation sources (one bar each in orientation 1).
  int32_t BarIndex = -1;
  // Read again at the next paint (set instead of NeedsReload while the page is busy).
  bool ReloadRequested = false;
  int32_t PanelSignalIndex = -1;
  // The annotation colours kept while the row is shown as a hypnogram.
  TColor SavedBarColor = 0;
  bool SavedColorsValid = false;
  TColor SavedTextColor = 0;
  TMultiCastTDynDoubleArrayValue OnSamples;
  TMultiCastNotify OnLoadEnd;
  TMultiCastNotify OnLoadStart;

 private:
  // Appends Signal to the signal page; its index becomes PanelSignalIndex.
  void AppendPanelSignal(std::unique_ptr<TCustomPanelSignal> Signal);
  // A new annotation panel signal takes the screen's annotation settings.
  void PrepareNewPanelSignal(TCustomPanelSignal& Signal) const;
  // The list this source belongs to; null without.
  TCustomEDFCalibrationLinksList* List() const;
  // The window's signal page as a draw panel; null without.
  TCustomDrawPanel* SignalPage() const;
  // A conversion failed: no output for this window, and the failure reported.
  void ConversionFailure(const std::exception_ptr& Error);
  // The converter's notes on files not noted yet, each in an information box from the message queue.
  void SayConverterNotes();

  bool FAutoScale = false;
  bool FNeedsReload = false;
  std::unique_ptr<TCustomEDFCombiSignalConverter> FConverter;
  bool FConversionFailed = false;
  // The failure last reported (class and message); empty after a conversion that succeeded.
  std::string FReportedConversionFailure;
  // The files whose converter notes were said already (until the converter is replaced).
  std::vector<std::string> FSaidNotes;
  TEDFCalibrationToSignalsLink* FRow;
};

// Source references handed to exports and dialogs (not owned).
using TDynLinkArray = std::vector<TEDFSourceDataToScreenSignalLink*>;

// One row.
class TEDFCalibrationToSignalsLink : public TObject {
 public:
  explicit TEDFCalibrationToSignalsLink(TCustomEDFCalibrationLinksList* List) : FList(List) {}
  ~TEDFCalibrationToSignalsLink() override;
  TEDFCalibrationToSignalsLink(const TEDFCalibrationToSignalsLink&) = delete;
  TEDFCalibrationToSignalsLink& operator=(const TEDFCalibrationToSignalsLink&) = delete;

  // Deletes source I with its combination signal and panel signal, lowering the indices
  // above them in every source of the window; renumbers the bars.
  virtual void DeleteSource(int32_t I);

  // A new source; its index.
  int32_t AddSource();
  int32_t GetSourceCount() const { return static_cast<int32_t>(FSources.size()); }
  // ERangeError outside the sources.
  TEDFSourceDataToScreenSignalLink* GetSource(int32_t I) const;
  // The source whose combination signal is Signal; null when none.
  TEDFSourceDataToScreenSignalLink* FindSource(const TCustomEDFCombiSignal* Signal) const;
  TEDFSourceDataToScreenSignalLink* GetFirstSamplesSource() const;

  // The calibration at the row's position in the label column; null when there is none.
  TQVEDFCalibration* GetCalibration() const;
  int32_t GetIndex() const;
  TQVCustomSignalCalibrationPanel* GetCalibrationPanel() const;
  TQVCustomFilePanel* GetFilePanel() const;
  int32_t GetWindowIndex() const;

  int32_t GetAnnotationSourceCount() const;
  int32_t GetSamplesSourceCount() const;
  int32_t GetSamplesCombiSignalCount() const;
  int32_t GetAnnotationCombiSignalCount() const;
  // -1 without sources.
  int32_t GetMaxBarIndex() const;
  bool AnyAutoScale() const;
  bool NeedsReload() const;
  bool CanShowAsHypnogram() const;
  bool GetShowAsHypnogram() const;
  // One undo step; annotation sources draw their sleep stages as a hypnogram (and get their
  // colours back when switched off), sampled sources switch their hypnogram mode.
  void SetShowAsHypnogram(bool Enable);
  void SetAutoScale(bool Value);
  void SetNeedsReload(bool Value);
  void SetSelected(bool Value);
  // The row's range fitted to its sources with AutoScale.
  void ScaleToFit();
  // RenumberBars, then every source's ApplyCalibration.
  void ApplyCalibration();
  void RenumberBars();

  TCustomEDFCalibrationLinksList* List() const { return FList; }
  void SetList(TCustomEDFCalibrationLinksList* List) { FList = List; }
  // The annotations of the last layout (orientations 0 and 2); valid until the row's sources
  // or panel signals change.
  TBufAnnotationArray BufferedAnnotations;
  // The sinks BufferedAnnotations refer to.
  std::vector<std::unique_ptr<TAnnotationItemSink>> AnnotationSinks;

 private:
  friend class TCustomEDFCalibrationLinksList;
  std::vector<std::unique_ptr<TEDFSourceDataToScreenSignalLink>> FSources;
  TCustomEDFCalibrationLinksList* FList;
};

// The rows of one window.
class TCustomEDFCalibrationLinksList {
 public:
  explicit TCustomEDFCalibrationLinksList(TRowListOwner* Owner);
  virtual ~TCustomEDFCalibrationLinksList();
  TCustomEDFCalibrationLinksList(const TCustomEDFCalibrationLinksList&) = delete;
  TCustomEDFCalibrationLinksList& operator=(const TCustomEDFCalibrationLinksList&) = delete;

  // ---- Virtual operations, in the design's slot order ----
  void Changed() { DoChanged(); }
  virtual void DoChanged() {}
  // A new empty row at the end.
  virtual TEDFCalibrationToSignalsLink* AddRow();
  // Deletes row I with the combination and panel signals of its sources and the label
  // column's row I.
  virtual void DeleteRow(int32_t I);

  // Every update counts as a change of the list's structure (see StructureVersion).
  void BeginUpdate() {
    ++FUpdateCount;
    ++FStructureVersion;
  }
  void EndUpdate();
  // Takes Row over (appended).
  void AddRowObject(std::unique_ptr<TEDFCalibrationToSignalsLink> Row);
  void DeleteRowObject(const TEDFCalibrationToSignalsLink* Row);
  void MoveRow(int32_t From, int32_t To);

  int32_t GetCount() const { return static_cast<int32_t>(FRows.size()); }
  // ERangeError outside the rows.
  TEDFCalibrationToSignalsLink* GetItem(int32_t I) const;
  TEDFSourceDataToScreenSignalLink* GetSource(int32_t Row, int32_t I) const { return GetItem(Row)->GetSource(I); }
  int32_t IndexOfRow(const TEDFCalibrationToSignalsLink* Row) const;
  TEDFSourceDataToScreenSignalLink* FindSource(const TCustomEDFCombiSignal* Signal) const;
  // The row whose calibration is Calibration; null when none.
  TEDFCalibrationToSignalsLink* FindRow(const TQVEDFCalibration* Calibration) const;

  // Every source, row by row: null at the end (and after it).
  TEDFSourceDataToScreenSignalLink* GetFirstSource();
  TEDFSourceDataToScreenSignalLink* GetNextSource();

  TQVCustomSignalCalibrationPanel* GetCalibrationPanel() const;
  TQVCustomFilePanel* GetFilePanel() const;
  int32_t GetWindowIndex() const;

  bool AnyAutoScale() const;
  bool NeedsReload() const;
  int32_t GetSamplesCombiSignalCount() const;
  void ScaleAllToFit();
  void ApplyAllCalibrations();
  void SetAutoScale(bool Value);
  void SetNeedsReload(bool Value);
  // Row I's panel signals drawn selected, all others not.
  void SelectRow(int32_t I);
  // The names of the files the sources' combinations read, sorted, without duplicates.
  void GetFileNames(std::vector<std::string>& Names) const;
  // The common name pattern of those files: the window's caption.
  std::string GetCaption() const;
  // When it differs: stored and given to the combination array (which frees its signals).
  void SetFilesList(TCustomEDFFilesList* List);
  // A source for the combination Text appended to row RowIndex, reloading; an annotation
  // source gets the next bar. Null when Text is not a combination over the files list. The
  // row shows its range and the window's caption is renewed; the panel signal is the
  // caller's to make.
  TEDFSourceDataToScreenSignalLink* AddSourceForDefinition(int32_t RowIndex, const std::string& Text);
  // Every row lays out and draws its annotations inside the signal area.
  void DrawAllAnnotations(bool Flush);

  // ---- Reading and drawing the page ----

  // With ResetPanelSignals every panel signal of the page forgets what it drew; the
  // combination array and every converter get the window Start .. End.
  void SetReadPeriod(const IHPDateTime& Start, const IHPDateTime& End, bool ResetPanelSignals);
  // Reads the sources that need it block by block and draws them, pumping the message
  // queue on the way (see LoadPump.h); every other source redraws from its buffer. Ends
  // early when the page's abort flag is set at a flush, when the rows or the page change
  // under a pump, or at a read error (one message; the page keeps what was drawn). True
  // when the data was read to its end.
  bool LoadData();
  // Marks local maxima and minima of the rows that show values.
  void DrawValueLabels();
  // Every panel signal of the page forgets what it drew.
  void ResetPanelSignals();
  // Counts every change of the rows, sources and files list; a load compares it across
  // every pump.
  uint64_t StructureVersion() const { return FStructureVersion; }
  // A read error is shown once for one period, rows and files; a change of them (or this)
  // lets it show again.
  void ForgetReadError() { FReadErrorKey.clear(); }
  // Reports of the loader (tests and benchmarks): flushes and pumps of the last load.
  int32_t LastLoadFlushes() const { return FLastLoadFlushes; }
  int32_t LastLoadPumps() const { return FLastLoadPumps; }

  TCombiSelectedSignalArray& CombiSignals() { return FCombiSignals; }
  const TCombiSelectedSignalArray& CombiSignals() const { return FCombiSignals; }
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  TRowListOwner* Owner() const { return FOwner; }
  int32_t UpdateCount() const { return FUpdateCount; }

 protected:
  // The index fix-up of deleting a combination signal and a panel signal, and the deletion
  // of both (indices below 0 delete nothing).
  void DeleteSignalsOf(int32_t CombiIndex, int32_t PanelSignalIndex);

 private:
  friend class TEDFSourceDataToScreenSignalLink;
  friend class TEDFCalibrationToSignalsLink;
  std::vector<std::unique_ptr<TEDFCalibrationToSignalsLink>> FRows;
  int32_t FRowCursor = -1;
  int32_t FSourceCursor = 0;
  TRowListOwner* FOwner;
  int32_t FUpdateCount = 0;
  TCombiSelectedSignalArray FCombiSignals;
  TCustomEDFFilesList* FFilesList = nullptr;
  uint64_t FStructureVersion = 0;
  std::string FReadErrorKey;
  int32_t FLastLoadFlushes = 0;
  int32_t FLastLoadPumps = 0;
  // Expires with the list: a load that pumped the queue finds out whether it still exists.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The row list of an EDF window: its hypnogram signals take the jump settings.
class TEDFCalibrationLinksList : public TCustomEDFCalibrationLinksList {
 public:
  using TCustomEDFCalibrationLinksList::TCustomEDFCalibrationLinksList;
  bool JumpOnMovementTime() const { return FJumpOnMovementTime; }
  bool JumpOnUnscored() const { return FJumpOnUnscored; }
  // Stored and given to every hypnogram panel signal of the rows.
  void SetJumpOnMovementTime(bool Value);
  void SetJumpOnUnscored(bool Value);

 private:
  bool FJumpOnMovementTime = false;
  bool FJumpOnUnscored = false;
};

// The extremes the value labels mark on a drawn trace, as record indices of Buffer:
// alternately maxima and minima, at least MinSeparation records apart, the first kind the
// side the trace leaves its start to.
std::vector<TExtreme> FindValueExtremes(const TSamplesRedrawBuffer& Buffer, int32_t MinSeparation);
// Decimals of the value labels of a row RowHeight pixels high: Trunc(Log10(height)) for 1 ..
// 10000 pixels, else 5.
int32_t ValueLabelDecimals(int32_t RowHeight);
// The text of a value label: Value x Factor rounded to Decimals, in the general format
// ("%g"); empty for a value that is not finite.
std::string ValueLabelText(double Value, double Factor, int32_t Decimals);

// ---- Template ----

template <class T>
void TEDFSourceDataToScreenSignalLink::ReplacePanelSignal() {
  TCustomPanelSignal* Current = GetPanelSignal();
  if (Current != nullptr && typeid(*Current) == typeid(T)) return;
  // The new signal is drawn as selected as the one it replaces (the active row's).
  const bool Selected = Current != nullptr && Current->Selected();
  RemovePanelSignal();
  TCustomDrawPanel* Page = SignalPage();
  if (Page == nullptr) return;
  auto Signal = std::make_unique<T>(Page);
  PrepareNewPanelSignal(*Signal);
  Signal->SetSelected(Selected);
  AppendPanelSignal(std::move(Signal));
  SetNeedsReload(true);
}

}  // namespace quorvel
