// Fuzz target of the combination definition reader: any text, read with and without the
// shape of a files list, must give false or weights whose written form reads back to
// the same weights, and never grow the weights beyond the bounds of stored texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "recording/signals/CombinationDefinition.h"

using namespace quorvel;

namespace {

void Check(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

  TDynIntegerArrayArray Weights;
  if (ParseCombinationWeights(Text, nullptr, Weights)) {
    Check(Weights.size() <= static_cast<size_t>(CombiMaxFileIndex) + 1);
    for (const auto& Row : Weights) Check(Row.size() <= static_cast<size_t>(CombiMaxSignalIndex) + 1);
    const std::string Written = CombinationWeightsToDefinition(Weights);
    TDynIntegerArrayArray Again;
    Check(ParseCombinationWeights(Written, nullptr, Again));
    Check(SameCombinationWeights(Weights, Again));
    Check(CombinationWeightsToDefinition(Again) == Written);
  }

  // A files list of three files: 4, 0 and 2 signals (an annotation signal last in file 2).
  const TDynIntegerArray Shape{4, 0, 2};
  const TDynIntegerArrayArray Kinds{{1, 1, 1, 1}, {}, {1, 2}};
  TDynIntegerArrayArray Shaped;
  if (ParseCombinationWeights(Text, &Shape, Shaped)) {
    Check(Shaped.size() == Shape.size());
    for (size_t File = 0; File < Shape.size(); ++File) Check(Shaped[File].size() == static_cast<size_t>(Shape[File]));
    const int32_t Kind = CheckCombinationWeightKinds(Shaped, Kinds);
    Check(Kind >= 0 && Kind <= 2);
  }
  return 0;
}
