// Converters between a source's combination signal and its panel signal: they turn what
// the combination delivers into another form. The one concrete converter turns the
// sleep-stage annotations of an annotation combination's files into the window's part of a
// sampled hypnogram: one value per epoch, 0 to 6 for the stages and 9 where no stage is
// scored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/DynamicArray.h"
#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomEDFCombiSignal;

// Sleep-stage annotations that a hypnogram cannot hold (the one reading refuses them). The message names the file
// and the place (SleepStageEpochsFaultText).
QUORVEL_DECLARE_EXCEPTION(ESleepStageFault, EConvertError);

// Output kinds.
inline constexpr uint8_t ConverterOutputNothing = 0;
inline constexpr uint8_t ConverterOutputSamples = 1;

// The most samples a conversion makes (a night of 1-s epochs is below 2^17).
inline constexpr int64_t MaxConvertedSamples = int64_t{1} << 24;

// The source is not owned. GUI thread only.
class TCustomEDFCombiSignalConverter {
 public:
  TCustomEDFCombiSignalConverter() = default;
  virtual ~TCustomEDFCombiSignalConverter() = default;
  TCustomEDFCombiSignalConverter(const TCustomEDFCombiSignalConverter&) = delete;
  TCustomEDFCombiSignalConverter& operator=(const TCustomEDFCombiSignalConverter&) = delete;

  // ---- Virtual operations, in the design's slot order ----
  // Turns what the source holds into the output; true when done.
  virtual bool Convert() = 0;
  virtual void SetSource(TCustomEDFCombiSignal* Source) { FSource = Source; }
  // A new converter of the same class with the same source and output kind.
  virtual std::unique_ptr<TCustomEDFCombiSignalConverter> Clone() const;
  // The output was delivered; it is not delivered again until the next window.
  virtual void Invalidate() = 0;
  // Passes the window to the source when there is one.
  virtual void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End);
  virtual void SetTimeWindowDT(TDateTime Start, TDateTime End);
  // Process with an empty argument.
  virtual bool Prepare() { return Process(nullptr); }
  // Nothing without a source. Otherwise SampleCount := 0, the source's Process; when the
  // source then holds at least one value, Convert's result.
  virtual bool Process(const TDynIntegerArray* Argument);
  virtual void ResetFilters();

  // Copies of the span the output covers (null when unset).
  IHPDateTime GetStartTime() const { return CopyHPDateTime(FStartTime); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FEndTime); }

  int32_t SampleCount() const { return FSampleCount; }
  uint8_t OutputKind() const { return FOutputKind; }
  bool HasData() const { return FHasData; }
  TCustomEDFCombiSignal* Source() const { return FSource; }

 protected:
  // A new object of the converter's own class without a source.
  virtual std::unique_ptr<TCustomEDFCombiSignalConverter> NewOfSameClass() const = 0;
  // Copies what Clone copies into Target (a new object of this class).
  virtual void CopyTo(TCustomEDFCombiSignalConverter& Target) const;

  int32_t FSampleCount = 0;
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
  uint8_t FOutputKind = ConverterOutputNothing;
  bool FHasData = false;
  TCustomEDFCombiSignal* FSource = nullptr;
};

// A converter that produces samples.
class TCustomToSamplesConverter : public TCustomEDFCombiSignalConverter {
 public:
  // The inherited store, then Reset.
  void SetSource(TCustomEDFCombiSignal* Source) override;
  void Invalidate() override { FInvalid = true; }
  // The inherited window; the output may be delivered again.
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) override;
  // Output nothing, no frequency, no count, no physical range.
  virtual void Reset();

  // Empty while invalid, else the output.
  void GetSamples(TDynDoubleArray& Values) const;
  const TDynDoubleArray& Samples() const { return FSamples; }
  bool Invalid() const { return FInvalid; }
  bool HasPhysicalRange() const { return FHasPhysicalRange; }
  const std::string& Dimension() const { return FDimension; }
  double PhysicalMax() const { return FPhysicalMax; }
  double PhysicalMin() const { return FPhysicalMin; }
  long double SampleFrequency() const { return FSampleFrequency; }
  int64_t SampleCount64() const { return FSampleCount64; }

 protected:
  void CopyTo(TCustomEDFCombiSignalConverter& Target) const override;

  bool FInvalid = false;
  bool FHasPhysicalRange = false;
  TDynDoubleArray FSamples;
  std::string FDimension;
  double FPhysicalMax = 0;
  double FPhysicalMin = 0;
  long double FSampleFrequency = 0;
  int64_t FSampleCount64 = 0;
};

// Sleep-stage annotations to a hypnogram signal: the part of the window of the hypnogram that the one reading of the
// combination's files gives (ReadCombiSleepStages: each file's stages that the row's filter selects, in any letter
// case, on the epochs they fit), one sample per epoch.
class TSleepStageAnnotationToSampleConverter : public TCustomToSamplesConverter {
 public:
  // The epochs of the window, from the one that holds its start to the last one that begins before its end, without
  // unscored epochs at either side: one sample per epoch (the epoch's length is the sample period), 9 where no stage
  // lies. ESleepStageFault when the stages of a file are refused (no duration, durations that fit no epoch, an
  // onset off the epochs, ...), in words that name the file and the place, the same on every page. Stages that
  // overlap (the later counts) leave their note in StageNotes, counted over the file's whole annotation signal.
  bool Convert() override;
  // Once per window: nothing (false) when the window was converted. A window that collects no annotation has no
  // samples.
  bool Process(const TDynIntegerArray* Argument) override;
  // The inherited window, then the source's changed flag cleared and the window converted
  // at once; the next Process converts again.
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) override;
  // The inherited reset; with an annotation source: samples, physical range 0 to 9.
  void Reset() override;

  bool Converted() const { return FConverted; }
  // After a conversion: one note for each file whose stages overlap (SleepStageOverlapText), counted over the file's
  // whole annotation signal; empty when none overlap.
  struct TStageNote {
    std::string FileName;
    std::string Text;
  };
  const std::vector<TStageNote>& StageNotes() const { return FStageNotes; }

 protected:
  std::unique_ptr<TCustomEDFCombiSignalConverter> NewOfSameClass() const override {
    return std::make_unique<TSleepStageAnnotationToSampleConverter>();
  }

 private:
  // No samples, no notes, no time range.
  void ClearOutput();

  bool FConverted = false;
  std::vector<TStageNote> FStageNotes;
};

}  // namespace quorvel
