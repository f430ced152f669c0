// Panel signals of sampled data: a trace drawn through the sample-to-pixel engine, the
// buffered trace that the panel can redraw, hit-test and read values from without its
// samples, and the hypnogram signal that draws sleep stages as levels.
//
// GUI thread only. A signal owns its engine; the panel is not owned. The loader draws a
// page as BeginDraw once per stroke and DrawSamples per chunk; Reset forgets the page.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/DynamicArray.h"
#include "viewer/display/panels/CustomPanelSignal.h"
#include "viewer/display/signals/SampledSignalDrawEngine.h"

namespace quorvel {

class TCustomSampleSignal : public TCustomPanelSignal {
 public:
  // The engine is made with the panel, scale and offset.
  explicit TCustomSampleSignal(TCustomDrawPanel* Panel);

  // Scale, offset and panel go to the engine too.
  void SetScale(double Value) override;
  void SetOffset(double Value) override;
  void SetPanel(TCustomDrawPanel* Panel) override;
  // The engine's row (with the log-float option).
  int32_t ValueToY(double Value) override;
  // An unbuffered trace keeps nothing.
  bool IsEmpty() const override { return true; }

  // Samples[First .. Last] as the stroke's next chunk, in a solid one-pixel pen of the
  // selected or normal colour (the panel's pen is put back afterwards); nothing when
  // Last < First. Drawn grows by Last - First + 1.
  virtual void DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last);
  // The same for 16-bit samples: only First .. Last are converted, into a buffer the
  // signal keeps for the next chunk.
  virtual void DrawSmallInts(const TDynSmallIntArray& Samples, int32_t First, int32_t Last);
  // A new stroke of Count samples over the columns X1 .. X2 (see the engine).
  virtual void BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd);

  // Draw each value's EDF+ log-float code (with Ymin and a) instead of the value.
  void SetDrawLogFloatCode(bool Value) { FEngine->SetDrawLogFloatCode(Value); }
  void SetLogFloatYmin(double Value) { FEngine->SetLogFloatYmin(Value); }
  void SetLogFloatA(double Value) { FEngine->SetLogFloatA(Value); }

  TSampledSignalDrawEngine& Engine() { return *FEngine; }
  const TSampledSignalDrawEngine& Engine() const { return *FEngine; }
  // The Count of the current stroke and the samples drawn of it.
  int32_t SampleCount() const { return FSampleCount; }
  int64_t Drawn() const { return FDrawn; }

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TCustomSampleSignal>(Panel);
  }

  std::unique_ptr<TSampledSignalDrawEngine> FEngine;
  int32_t FSampleCount = 0;
  int64_t FDrawn = 0;

 private:
  TDynDoubleArray FConverted;
};

// The trace that the engine's records remember.
class TCustomBufferedSampleSignal : public TCustomSampleSignal {
 public:
  explicit TCustomBufferedSampleSignal(TCustomDrawPanel* Panel);

  // BeginDraw with ClearBuffer.
  void BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) override;
  // The engine's BeginDraw; the stroke's Count is kept and Drawn starts at 0.
  virtual void BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer);
  // Clears the records.
  void Reset() override;
  // No record is used.
  bool IsEmpty() const override;
  // The pen colour, then the engine's Redraw.
  void Redraw() override;
  bool GetValuesAt(int32_t X, double& First, double& Second) override;
  // The pixels from (X, Y) to the nearest drawn point, segment or bar (at most
  // 2147483647); Index is that column. No drawn data: Index -2147483647, 2147483647.
  int32_t DistanceTo(int32_t X, int32_t Y, int32_t& Index) override;
  // DistanceTo for a caller that only needs distances up to Limit: looks only at the
  // columns near X. Up to Limit it gives what DistanceTo gives (distance and Index); a
  // larger result only says that nothing lies within Limit.
  int32_t DistanceWithin(int32_t X, int32_t Y, int32_t Limit, int32_t& Index);
  double MaxDrawnValue() const { return FEngine->RedrawBuffer().MaxValue(); }
  double MinDrawnValue() const { return FEngine->RedrawBuffer().MinValue(); }

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TCustomBufferedSampleSignal>(Panel);
  }

 private:
  // DistanceTo over the records From .. To - 1.
  int32_t DistanceInRange(int32_t X, int32_t Y, size_t From, size_t To, int32_t& Index);
};

// A buffered trace that draws sleep stages as levels when its hypnogram mode is on. Jumps
// to and from movement time and unscored epochs are on from the start.
class TQVMarvekHypnogramSampleSignal : public TCustomBufferedSampleSignal {
 public:
  explicit TQVMarvekHypnogramSampleSignal(TCustomDrawPanel* Panel);

  bool HypnogramMode() const { return FHypnogramMode; }
  void SetHypnogramMode(bool Value);
  bool JumpOnMovementTime() const { return FJumpOnMovementTime; }
  void SetJumpOnMovementTime(bool Value);
  bool JumpOnUnscored() const { return FJumpOnUnscored; }
  void SetJumpOnUnscored(bool Value);

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TQVMarvekHypnogramSampleSignal>(Panel);
  }

 private:
  bool FHypnogramMode = false;
  bool FJumpOnMovementTime = true;
  bool FJumpOnUnscored = true;
};

}  // namespace quorvel
