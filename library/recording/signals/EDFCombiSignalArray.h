// Arrays of combination signals: the one way in which the display, the exports and the
// analyses read samples. The combinations of an array share one files list and one time
// window; each ReadNext reads, for every file, the lowest data record that some
// combination still needs, strictly forward, and lets every sampled combination take its
// values from it. Annotation combinations collect the window's annotations once.
//
// The reading protocol:
//   1. AddDefinition for each combination, set their filter texts, SetTimeWindow.
//   2. Loop: when AnyChanged, ClearChanged on every signal and restart each sample
//      position at FirstSample of its first source; take the SampleCount values of each
//      sampled combination's Samples (one sample period apart); continue while ReadNext
//      returns true.
//   3. SetChanged(true) or a changed window makes every reader restart at its next turn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"
#include "recording/signals/EDFCombiSignal.h"

namespace quorvel {

class TCustomEDFFilesList;

// A signal of an array asked for as a class it is not ("Invalid class typecast").
QUORVEL_DECLARE_EXCEPTION(EInvalidCast, Exception);

// Owns its signals; refers to the files list. GUI thread only.
class TCustomEDFCombiSignalArray {
 public:
  TCustomEDFCombiSignalArray() = default;
  virtual ~TCustomEDFCombiSignalArray() = default;
  TCustomEDFCombiSignalArray(const TCustomEDFCombiSignalArray&) = delete;
  TCustomEDFCombiSignalArray& operator=(const TCustomEDFCombiSignalArray&) = delete;

  // ---- Virtual operations ----
  // Every signal gets the array's window; WindowChanged and Finished are cleared.
  virtual void ApplyWindowToSignals();
  // The index of a new combination for a valid definition; -1 without a files list or
  // for a definition that is not valid over it.
  virtual int32_t AddDefinition(const std::string& Text);
  // A new signal of the kind, appended with the array's files list; its index.
  virtual int32_t CreateSignal(int32_t Kind) = 0;
  // One step; false when nothing more was read (or the window was just applied).
  virtual bool ReadNext() = 0;
  // ResetFilters of every signal.
  virtual void FinishSignals();

  // ---- Non-virtual operations ----
  void Clear() {
    FSignals.clear();
    FSampledDirty = true;
  }
  void Delete(int32_t I);
  int32_t Count() const { return static_cast<int32_t>(FSignals.size()); }
  TCustomEDFCombiSignal& Signals(int32_t I) const { return *FSignals.at(static_cast<size_t>(I)); }
  // Signal I as the class named; another class raises EInvalidCast.
  TEDFSamplesCombiSignal& SamplesSignal(int32_t I) const;
  TEDFAnnotationCombiSignal& AnnotationSignal(int32_t I) const;
  // When it differs: stores it and frees the signals.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // Stores copies and applies them at once.
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End);
  // Store a copy; applied by the next ReadNext.
  void SetStartTime(const IHPDateTime& Time);
  void SetEndTime(const IHPDateTime& Time);
  IHPDateTime GetStartTime() const { return CopyHPDateTime(FWindowStart); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FWindowEnd); }
  // Applies the stored window again.
  void ApplyTimeWindow() { ApplyWindowToSignals(); }
  bool AnyChanged() const;
  void SetChanged(bool Value);
  void SetSampleRangeMode(bool Value);
  void RestoreFilterStates();
  void ClearFilterStates();
  bool UsesFile(const TCustomBaseEDFFile* File) const;

  bool Finished() const { return FFinished; }
  bool WindowChanged() const { return FWindowChanged; }

 protected:
  // Appends a new signal with the array's files list; its index.
  int32_t AppendSignal(std::unique_ptr<TCustomEDFCombiSignal> Signal);
  // One step over the sampled combinations: steps 4 to 6 of ReadNext. Collected tells
  // whether annotation combinations collected something in this step.
  bool ReadRecords(bool Collected);

  // Descendants change FSignals only through AppendSignal, Delete and Clear (or set
  // FSampledDirty), so that the list of sampled combinations stays current.
  bool FSampledDirty = true;
  bool FFinished = false;
  bool FWindowChanged = false;
  IHPDateTime FWindowEnd;
  IHPDateTime FWindowStart;
  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::unique_ptr<TCustomEDFCombiSignal>> FSignals;

 private:
  // Per file: the record every sampled combination is handed (reused between steps).
  TDynIntegerArray FNeeded;
  // The sampled combinations among FSignals.
  std::vector<TEDFSamplesCombiSignal*> FSampled;
};

// An array of sampled combinations only.
class TEDFCombiSamplesSignalArray : public TCustomEDFCombiSignalArray {
 public:
  // Always a new sampled combination.
  int32_t CreateSignal(int32_t Kind) override;
  bool ReadNext() override;
};

// An array of sampled and annotation combinations.
class TEDFCombiSignalArray : public TCustomEDFCombiSignalArray {
 public:
  void ApplyWindowToSignals() override;
  // Kind 1 sampled, 2 annotation; another kind raises "Invalid signaltype".
  int32_t CreateSignal(int32_t Kind) override;
  bool ReadNext() override;

  // The annotation combinations have collected the current window.
  bool AnnotationsCollected() const { return FAnnotationsCollected; }

 private:
  bool FAnnotationsCollected = false;
};

}  // namespace quorvel
