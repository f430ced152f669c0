// Writing and reading combination definition texts and the kind test on their weights.

#include "recording/CombinationDefinition.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// One term of a part: the weight of (File, Signal) moves by Step. False when the
// signal index is not a 32-bit number or lies outside the shape or the bounds.
bool AddTerm(std::string_view Digits, bool Negative, int32_t File, const TDynIntegerArray* SignalCounts,
             TDynIntegerArrayArray& Weights) {
  // The caller passes digits only, so Signal cannot be negative. A number too large for 32 bits
  // makes from_chars report an error and the term is refused.
  int32_t Signal = 0;
  const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Signal);
  if (Error != std::errc() || End != Digits.data() + Digits.size()) return false;
  auto& Row = Weights[static_cast<size_t>(File)];
  if (SignalCounts != nullptr) {
    if (Signal >= (*SignalCounts)[static_cast<size_t>(File)]) return false;
  } else {
    // Without a given shape the row grows to fit the signal. The bound is tested before the
    // resize, so a huge index in the text cannot demand a huge row.
    if (Signal > CombiMaxSignalIndex) return false;
    if (static_cast<size_t>(Signal) >= Row.size()) Row.resize(static_cast<size_t>(Signal) + 1, 0);
  }
  // Repeated terms add up: "+3+3" leaves weight 2 at signal 3, and "+3-3" brings it back to 0. The
  // limit tests below come before each step because signed overflow is undefined.
  int32_t& W = Row[static_cast<size_t>(Signal)];
  if (Negative) {
    if (W == std::numeric_limits<int32_t>::min()) return false;
    --W;
  } else {
    if (W == std::numeric_limits<int32_t>::max()) return false;
    ++W;
  }
  return true;
}

// Reads one part "file:(terms)" into Weights.
bool ParsePart(const std::string& Part, const TDynIntegerArray* SignalCounts, TDynIntegerArrayArray& Weights) {
  const size_t Colon = Part.find(':');
  // Without a colon substr takes the whole text here, and the part is refused further down.
  // Weights may already have grown by then, which does no harm because the caller passes a scratch
  // array.
  const std::string IndexText = Trim(std::string_view(Part).substr(0, Colon));
  int32_t File = 0;
  if (!TryStrToInt(IndexText, File) || File < 0) return false;
  if (SignalCounts != nullptr) {
    if (File >= static_cast<int32_t>(SignalCounts->size())) return false;
  } else {
    if (File > CombiMaxFileIndex) return false;
    if (static_cast<size_t>(File) >= Weights.size()) Weights.resize(static_cast<size_t>(File) + 1);
  }
  if (Colon == std::string::npos) return false;
  const std::string_view Terms = std::string_view(Part).substr(Colon + 1);
  if (Terms.size() < 2 || Terms.front() != '(' || Terms.back() != ')') return false;

  // Negative is the sign of the number being collected or expected next. A sign after digits
  // closes that number and sets the sign of the next one; in a run of signs each further '-' flips
  // it and '+' changes nothing. So "1--2" adds signal 1 and signal 2, while "1+-2" adds signal 1
  // and subtracts signal 2.
  bool Negative = false;
  size_t NumberStart = 0;
  size_t NumberLength = 0;
  const std::string_view Inside = Terms.substr(1, Terms.size() - 2);
  for (size_t I = 0; I < Inside.size(); ++I) {
    const char C = Inside[I];
    if (C >= '0' && C <= '9') {
      if (NumberLength == 0) NumberStart = I;
      ++NumberLength;
    } else if (C == '+' || C == '-') {
      if (NumberLength > 0) {
        if (!AddTerm(Inside.substr(NumberStart, NumberLength), Negative, File, SignalCounts, Weights)) return false;
        NumberLength = 0;
        Negative = C == '-';
      } else if (C == '-') {
        Negative = !Negative;
      }
    } else {
      // Any other character refuses the part, blanks between the parentheses included.
      return false;
    }
  }
  // No sign follows the last number, so it is added here. Empty parentheses reach this point with
  // no number and are accepted as a part without terms.
  if (NumberLength > 0 && !AddTerm(Inside.substr(NumberStart, NumberLength), Negative, File, SignalCounts, Weights))
    return false;
  return true;
}

}  // namespace

// Writes each weight as that many repeated terms, with files and signals in ascending order: the
// row {0, 2, -1} of file 0 becomes "0:(+1+1-2)". The text grows with the size of the weights, not
// just with the number of signals.
std::string CombinationWeightsToDefinition(const TDynIntegerArrayArray& Weights) {
  std::string Result;
  for (size_t File = 0; File < Weights.size(); ++File) {
    std::string Terms;
    const auto& Row = Weights[File];
    for (size_t Signal = 0; Signal < Row.size(); ++Signal) {
      const int32_t W = Row[Signal];
      if (W == 0) continue;
      const std::string Term = (W > 0 ? "+" : "-") + std::to_string(Signal);
      // |W| without overflow for the most negative weight.
      for (int64_t K = std::llabs(static_cast<int64_t>(W)); K > 0; --K) Terms += Term;
    }
    // A file whose weights are all zero leaves no part, so all-zero weights give an empty text.
    if (Terms.empty()) continue;
    if (!Result.empty()) Result += ';';
    Result += std::to_string(File) + ":(" + Terms + ")";
  }
  return Result;
}

// Parses part by part into a local array and hands it over only when every part was accepted, so
// Weights keeps its old content on failure. With SignalCounts the result has exactly that shape
// and indices outside it are refused; without it the rows grow as far as the highest index named.
// An empty text succeeds with no weight set.
bool ParseCombinationWeights(std::string_view Text, const TDynIntegerArray* SignalCounts,
                             TDynIntegerArrayArray& Weights) {
  TDynIntegerArrayArray Result;
  if (SignalCounts != nullptr) {
    Result.resize(SignalCounts->size());
    // The rows are sized up front because AddTerm does not resize them when a shape is given. A
    // negative count becomes an empty row.
    for (size_t File = 0; File < SignalCounts->size(); ++File)
      Result[File].assign(static_cast<size_t>(std::max<int32_t>(0, (*SignalCounts)[File])), 0);
  }
  std::string Rest(Text);
  std::string Part;
  while (!Rest.empty()) {
    NextToken(Rest, ";", true, Part);
    if (!ParsePart(Part, SignalCounts, Result)) return false;
  }
  Weights = std::move(Result);
  return true;
}

// Returns the one kind shared by all signals with a nonzero weight, or CombiKindNone when they
// differ, when one lies outside Kinds or when no weight is set. Zero weights are skipped before
// the lookup, so they may lie outside Kinds.
int32_t CheckCombinationWeightKinds(const TDynIntegerArrayArray& Weights, const TDynIntegerArrayArray& Kinds) {
  int32_t Kind = CombiKindNone;
  for (size_t File = 0; File < Weights.size(); ++File) {
    const auto& Row = Weights[File];
    for (size_t Signal = 0; Signal < Row.size(); ++Signal) {
      const int32_t W = Row[Signal];
      if (W == 0) continue;
      if (File >= Kinds.size() || Signal >= Kinds[File].size()) return CombiKindNone;
      const int32_t K = Kinds[File][Signal];
      // The first used signal fixes the kind. If its own kind is CombiKindNone, the next test ends
      // the search at once.
      if (Kind == CombiKindNone) Kind = K;
      if (K != Kind || K == CombiKindNone) return CombiKindNone;
      // Annotation signals can be added but not subtracted, so one negative weight rules the
      // combination out.
      if (Kind == CombiKindAnnotation && W < 0) return CombiKindNone;
    }
  }
  return Kind;
}

// Tests the summed weight, not the mention in the text: in "0:(+3-3)" signal 3 of file 0 counts as
// unused. A text that cannot be parsed uses no signal.
bool CombinationUsesSignal(std::string_view Text, int32_t FileIndex, int32_t SignalIndex) {
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationWeights(Text, nullptr, Weights)) return false;
  if (FileIndex < 0 || SignalIndex < 0 || static_cast<size_t>(FileIndex) >= Weights.size()) return false;
  const auto& Row = Weights[static_cast<size_t>(FileIndex)];
  return static_cast<size_t>(SignalIndex) < Row.size() && Row[static_cast<size_t>(SignalIndex)] != 0;
}

// Rows and entries missing on one side count as zero, so {{1}} equals {{1, 0}, {}}. This matters
// because weights parsed without a shape are only as long as their highest index requires.
bool SameCombinationWeights(const TDynIntegerArrayArray& A, const TDynIntegerArrayArray& B) {
  const size_t Files = std::max(A.size(), B.size());
  for (size_t File = 0; File < Files; ++File) {
    const size_t LengthA = File < A.size() ? A[File].size() : 0;
    const size_t LengthB = File < B.size() ? B[File].size() : 0;
    for (size_t Signal = 0; Signal < std::max(LengthA, LengthB); ++Signal) {
      const int32_t WA = Signal < LengthA ? A[File][Signal] : 0;
      const int32_t WB = Signal < LengthB ? B[File][Signal] : 0;
      if (WA != WB) return false;
    }
  }
  return true;
}

}  // namespace quorvel
