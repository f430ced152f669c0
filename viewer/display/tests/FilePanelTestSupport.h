// A stand-in for the screen's data loader in the file panel's tests: a DrawFileData handler
// that draws strokes into the panel's buffered signals chunk by chunk, pumps the message
// queue between chunks and stops when the panel asks it to, as the real loader does, and
// otherwise lets the signals redraw what they hold. It logs every call.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel::test {

class TSyntheticLoader {
 public:
  explicit TSyntheticLoader(TQVCustomFilePanel& Panel, int32_t Chunks = 4) : FChunks(Chunks) {
    Panel.DrawFileData = [this](TQVCustomFilePanel* Sender, const IHPDateTime& Start, const IHPDateTime& End,
                                bool Reload, bool Invalid, bool Continue,
                                bool& Handled) { Handle(*Sender, Start, End, Reload, Invalid, Continue, Handled); };
  }

  // Every call: "read <reload> <invalid> <continue>" (a read, finished or "aborted at <chunk>"),
  // "redraw" (nothing read) or "no page".
  std::vector<std::string> Calls;
  int32_t Reads = 0;
  int32_t Depth = 0, MaxDepth = 0;
  // Runs after each chunk of a read, before the queue is pumped (read number from 1, chunk).
  std::function<void(int32_t Read, int32_t Chunk)> BetweenChunks;
  // The next read raises EProgram after its first chunk.
  bool ThrowOnce = false;
  // Handled as the loader reports it.
  bool Handles = true;
  // Samples per stroke; each stroke is a slow sine of this amplitude around the signal's offset.
  int32_t SampleCount = 400;
  double Amplitude = 20;

 private:
  void Handle(TQVCustomFilePanel& P, const IHPDateTime& Start, const IHPDateTime& End, bool Reload, bool Invalid,
              bool Continue, bool& Handled) {
    ++Depth;
    MaxDepth = std::max(MaxDepth, Depth);
    struct TLeave {
      int32_t& Depth;
      ~TLeave() { --Depth; }
    } Leave{Depth};
    Handled = Handles;
    if (!Start || !End) {
      Calls.push_back("no page");
      return;
    }
    if (!Reload) {
      Calls.push_back("redraw");
      for (int32_t I = 0; I < P.Signals().Count(); ++I) P.Signals().Items(I)->Redraw();
      return;
    }
    ++Reads;
    std::string Call =
        "read " + std::to_string(Reload) + " " + std::to_string(Invalid) + " " + std::to_string(Continue);
    TRect Area;
    P.GetSignalAreaRect(Area);
    TDynDoubleArray Samples(static_cast<size_t>(SampleCount));
    for (int32_t I = 0; I < SampleCount; ++I) Samples[static_cast<size_t>(I)] = Amplitude * std::sin(I / 20.0);
    const int32_t Signals = P.Signals().Count();
    for (int32_t I = 0; I < Signals; ++I)
      if (auto* S = dynamic_cast<TCustomBufferedSampleSignal*>(P.Signals().Items(I)))
        S->BeginDraw(Area.Left, Area.Right, SampleCount, true, true);
    const int32_t PerChunk = (SampleCount + FChunks - 1) / FChunks;
    for (int32_t Chunk = 0; Chunk < FChunks; ++Chunk) {
      const int32_t First = Chunk * PerChunk, Last = std::min(SampleCount, First + PerChunk) - 1;
      for (int32_t I = 0; I < Signals; ++I)
        if (auto* S = dynamic_cast<TCustomSampleSignal*>(P.Signals().Items(I))) S->DrawSamples(Samples, First, Last);
      if (ThrowOnce) {
        ThrowOnce = false;
        Calls.push_back(Call + " raised");
        throw EProgram("loader failed");
      }
      if (BetweenChunks) BetweenChunks(Reads, Chunk);
      ProcessMessages();
      if (P.GetAbortRequested()) {
        Calls.push_back(Call + " aborted at " + std::to_string(Chunk));
        return;
      }
    }
    Calls.push_back(Call);
  }

  int32_t FChunks;
};

}  // namespace quorvel::test
