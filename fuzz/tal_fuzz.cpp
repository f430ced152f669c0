// Fuzz target for the TAL codec: the input is the annotation-signal bytes of one data
// record. They are parsed as the first and as a second annotation signal; what was read
// is written back into buffers of several sizes, and whatever fits whole must parse again
// to the same annotations. A TAL never lands in a buffer partly, and writing never runs
// past the buffer. Anything else (a crash, a sanitizer report, an exception) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/TALCodec.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "tal_fuzz: %s\n", What);
  std::abort();
}

// An annotation as a TAL spells it: signal, text, onset and duration (none at or below 0)
// in their written form, which reading and writing again keeps.
using TKey = std::tuple<int32_t, std::string, std::string, std::string>;

std::vector<TKey> Keys(TCustomEDFplusAnnotationList& List) {
  std::vector<TKey> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Result.emplace_back(A->AnnotationSignal(), A->Text(), FormatTALOnset(A->Onset(), 18),
                        A->Duration() > 0 ? FormatTALNumber(A->Duration(), 18) : std::string());
  }
  std::sort(Result.begin(), Result.end());
  return Result;
}

void RoundTrip(const uint8_t* Data, int32_t Size, int32_t Signal) {
  TCustomEDFplusAnnotationList List(30);
  if (!List.ParseBlockTALs(0, Data, Signal, Size)) Fail("the block of a parsed record does not exist");
  TEDFPlusAnnotationDataBlock& Block = *List.GetBlock(0);
  const std::vector<TKey> Before = Keys(List);

  const int32_t Needed = TALBytesNeeded(Block, Signal);
  for (int32_t Length : {0, 1, 7, Size, Needed < 0 ? 16 : Needed, Needed < 0 ? 64 : Needed + 3}) {
    if (Length < 0) continue;
    // Guard bytes around the buffer catch writing past its end.
    std::vector<uint8_t> Buffer(static_cast<size_t>(Length) + 16, 0xA5);
    const bool Fits = WriteTALsToBuffer(Block, Buffer.data() + 8, Length, Signal);
    for (size_t I = 0; I < 8; ++I) {
      if (Buffer[I] != 0xA5 || Buffer[Buffer.size() - 1 - I] != 0xA5) Fail("writing ran past the buffer");
    }
    if (!Fits) continue;
    if (Needed < 0 || Length < Needed) Fail("TALs fitted a buffer smaller than they need");
    TCustomEDFplusAnnotationList Again(30);
    Again.ParseBlockTALs(0, Buffer.data() + 8, Signal, Length);
    if (Again.GetBlock(0)->ParseFailed()) Fail("written TALs do not parse");
    if (Signal == 0 &&
        FormatTALOnset(Again.GetBlock(0)->RecordOnset(), 15) != FormatTALOnset(Block.RecordOnset(), 15)) {
      Fail("the record onset changed");
    }
    if (Keys(Again) != Before) Fail("written TALs parse to other annotations");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  try {
    RoundTrip(Data, static_cast<int32_t>(Size), 0);
    RoundTrip(Data, static_cast<int32_t>(Size), 1);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "unexpected exception: %s\n", Error.what());
    std::abort();
  }
  return 0;
}
