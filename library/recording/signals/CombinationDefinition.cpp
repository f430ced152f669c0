// Writing and reading combination definition texts and the kind test on their weights.

#include "recording/signals/CombinationDefinition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <limits>

#include "foundation/HPDateTime.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

namespace {

// One term of a part: the weight of (File, Signal) moves by Step. False when the
// signal index is not a 32-bit number or lies outside the shape or the bounds.
bool AddTerm(std::string_view Digits, bool Negative, int32_t File, const TDynIntegerArray* SignalCounts,
             TDynIntegerArrayArray& Weights) {
  int32_t Signal = 0;
  // from_chars reports a number beyond 32 bits as an error; the caller passes digits only, so
  // Signal cannot come out negative.
  const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Signal);
  if (Error != std::errc() || End != Digits.data() + Digits.size()) return false;
  auto& Row = Weights[static_cast<size_t>(File)];
  if (SignalCounts != nullptr) {
    if (Signal >= (*SignalCounts)[static_cast<size_t>(File)]) return false;
  } else {
    if (Signal > CombiMaxSignalIndex) return false;
    if (static_cast<size_t>(Signal) >= Row.size()) Row.resize(static_cast<size_t>(Signal) + 1, 0);
  }
  int32_t& W = Row[static_cast<size_t>(Signal)];
  // Each term moves the weight by one, so "+2+2" gives 2 and "+2-2" gives 0 again; the limits are
  // tested first because signed overflow is undefined.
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
  const std::string IndexText = Trim(std::string_view(Part).substr(0, Colon));
  int32_t File = 0;
  if (!TryStrToInt(IndexText, File) || File < 0) return false;
  if (SignalCounts != nullptr) {
    if (File >= static_cast<int32_t>(SignalCounts->size())) return false;
  } else {
    if (File > CombiMaxFileIndex) return false;
    // Rows of files that are not named stay empty: "3:(+1)" alone gives four rows, of which only
    // the last holds weights.
    if (static_cast<size_t>(File) >= Weights.size()) Weights.resize(static_cast<size_t>(File) + 1);
  }
  if (Colon == std::string::npos) return false;
  const std::string_view Terms = std::string_view(Part).substr(Colon + 1);
  // The opening bracket must follow the colon directly, as Terms is not trimmed. "()" passes and
  // adds no weight.
  if (Terms.size() < 2 || Terms.front() != '(' || Terms.back() != ')') return false;

  // The sign for the next number. Signs before it are folded, so "--5" adds and "-+5" subtracts; a
  // number with no sign in front is added.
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
      // A sign right after digits ends that number, which is booked with the old sign before
      // Negative takes the new one. In "+2-5" the "-" books +2, and the 5 is left for the call
      // after the loop.
      if (NumberLength > 0) {
        if (!AddTerm(Inside.substr(NumberStart, NumberLength), Negative, File, SignalCounts, Weights)) return false;
        NumberLength = 0;
        Negative = C == '-';
      } else if (C == '-') {
        Negative = !Negative;
      }
    } else {
      return false;
    }
  }
  // The last number has no sign after it to end it. Terms that end in a sign have no open number
  // and pass.
  if (NumberLength > 0 && !AddTerm(Inside.substr(NumberStart, NumberLength), Negative, File, SignalCounts, Weights))
    return false;
  return true;
}

}  // namespace

// Read back with ParseCombinationWeights, the text gives the same weights as long as the indices
// keep within its bounds; zero entries leave no trace, so the tables may differ in shape. A row
// {0, 0, 2, 0, 0, -1} of file 0 becomes "0:(+2+2-5)".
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
    if (Terms.empty()) continue;
    if (!Result.empty()) Result += ';';
    Result += std::to_string(File) + ":(" + Terms + ")";
  }
  return Result;
}

// Builds into Result and hands it over only at the end, which is what leaves Weights untouched on
// an invalid text. An empty text is valid here and gives no weight; parts that name the same file
// add up.
bool ParseCombinationWeights(std::string_view Text, const TDynIntegerArray* SignalCounts,
                             TDynIntegerArrayArray& Weights) {
  TDynIntegerArrayArray Result;
  if (SignalCounts != nullptr) {
    Result.resize(SignalCounts->size());
    // A negative signal count gives an empty row; without the max the cast would ask for a huge
    // one.
    for (size_t File = 0; File < SignalCounts->size(); ++File)
      Result[File].assign(static_cast<size_t>(std::max<int32_t>(0, (*SignalCounts)[File])), 0);
  }
  // Each part in place: cutting the parts off the front of a copy cost the square of the
  // text's length for a text of many parts.
  for (size_t Start = 0; Start < Text.size();) {
    // find gives npos for the last part, and min turns that into the end of the text. A single ";"
    // at the very end puts Start at the text's size, so no empty part is read after it.
    const size_t End = std::min(Text.find(';', Start), Text.size());
    if (!ParsePart(Trim(Text.substr(Start, End - Start)), SignalCounts, Result)) return false;
    Start = End + 1;
  }
  Weights = std::move(Result);
  return true;
}

// The first used signal sets the kind and each later one must match it; an entry of weight 0 is
// passed over, even where Kinds has no entry for it.
int32_t CheckCombinationWeightKinds(const TDynIntegerArrayArray& Weights, const TDynIntegerArrayArray& Kinds) {
  int32_t Kind = CombiKindNone;
  for (size_t File = 0; File < Weights.size(); ++File) {
    const auto& Row = Weights[File];
    for (size_t Signal = 0; Signal < Row.size(); ++Signal) {
      const int32_t W = Row[Signal];
      if (W == 0) continue;
      if (File >= Kinds.size() || Signal >= Kinds[File].size()) return CombiKindNone;
      const int32_t K = Kinds[File][Signal];
      if (Kind == CombiKindNone) Kind = K;
      if (K != Kind || K == CombiKindNone) return CombiKindNone;
      if (Kind == CombiKindAnnotation && W < 0) return CombiKindNone;
    }
  }
  return Kind;
}

// Looks at the netted weights, so "0:(+2-2)" does not use signal 2.
bool CombinationUsesSignal(std::string_view Text, int32_t FileIndex, int32_t SignalIndex) {
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationWeights(Text, nullptr, Weights)) return false;
  if (FileIndex < 0 || SignalIndex < 0 || static_cast<size_t>(FileIndex) >= Weights.size()) return false;
  const auto& Row = Weights[static_cast<size_t>(FileIndex)];
  return static_cast<size_t>(SignalIndex) < Row.size() && Row[static_cast<size_t>(SignalIndex)] != 0;
}

// Walks the longer of both shapes, so tables read with and without a files list can be compared:
// {0, 1} equals {0, 1, 0}.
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

// ---- Against an open-files list ----

namespace {

// The signal counts of the list's files (the shape of weights read against it).
TDynIntegerArray SignalCountsOf(TCustomEDFFilesList& FilesList) {
  TDynIntegerArray Counts(static_cast<size_t>(FilesList.Count()));
  for (int32_t File = 0; File < FilesList.Count(); ++File)
    Counts[static_cast<size_t>(File)] = FilesList.Files(File)->SignalCount();
  return Counts;
}

// Seconds per sample of a signal: samples per record / record duration, 0 without a
// positive duration.
long double SignalFrequency(const TCustomBaseEDFFile& File, int32_t Signal) {
  const long double Duration = File.FileInfo().RecordDuration();
  return Duration > 0 ? File.SignalInfo(Signal).SamplesPerRecord() / Duration : 0;
}

// Labels, prefiltering and transducers must be equal to the letter, while dimensions are compared
// by their base only.
bool SameSignalKind(const TCustomBaseEDFFile& FileA, int32_t A, const TCustomBaseEDFFile& FileB, int32_t B) {
  const TCustomEDFSignalInfo& SA = FileA.SignalInfo(A);
  const TCustomEDFSignalInfo& SB = FileB.SignalInfo(B);
  if (SA.Label() != SB.Label()) return false;
  if (BaseDimension(SA.GetPhysicalDimension()) != BaseDimension(SB.GetPhysicalDimension())) return false;
  if (SA.Prefiltering() != SB.Prefiltering() || SA.Transducer() != SB.Transducer()) return false;
  const long double FA = SignalFrequency(FileA, A);
  const long double FB = SignalFrequency(FileB, B);
  // 0 stands for an unknown frequency, and two unknown ones are no match.
  if (FA == 0 || FB == 0) return false;
  // A difference below a thousandth of the lower frequency counts as equal: 256 and 256.2 Hz
  // differ by 0.2, which is below 0.256.
  return std::fabs(FA - FB) < 0.001L * std::min(FA, FB) || CompareFloatEps(FA, FB, 0) == 0;
}

// The start and end of a file's data; false when either is unknown or the end does not
// lie after the start.
bool FileTimeRange(const TCustomBaseEDFFile& File, IHPDateTime& Start, IHPDateTime& End) {
  // A time that cannot be given counts as unknown, so the search passes over that file instead of
  // failing.
  try {
    Start = File.FileInfo().GetStartTime();
    End = File.FileInfo().GetEndTime();
  } catch (const Exception&) {
    return false;
  }
  return Start && End && End->Compare(Start, opCmpGT);
}

}  // namespace

int32_t CombinationSignalKindOf(const TCustomBaseEDFFile& File, int32_t SignalIndex) {
  if (SignalIndex < 0 || SignalIndex >= File.SignalCount()) return CombiKindNone;
  // EDF+ is asked first because only here are annotation signals told apart; the plain EDF answer
  // below looks at no signal.
  if (dynamic_cast<const TCustomEDFPlusFile*>(&File) != nullptr)
    return File.SignalInfo(SignalIndex).IsAnnotationSignal() ? CombiKindAnnotation : CombiKindSamples;
  if (dynamic_cast<const TCustomEDFFile*>(&File) != nullptr) return CombiKindSamples;
  return CombiKindNone;
}

// Builds a kind table in the list's shape and leaves the decision to CheckCombinationWeightKinds,
// which also turns down a weight outside that shape.
int32_t CheckCombinationWeights(const TDynIntegerArrayArray& Weights, TCustomEDFFilesList* FilesList) {
  if (FilesList == nullptr) return CombiKindNone;
  TDynIntegerArrayArray Kinds(static_cast<size_t>(FilesList->Count()));
  for (int32_t File = 0; File < FilesList->Count(); ++File) {
    const TCustomBaseEDFFile& F = *FilesList->Files(File);
    auto& Row = Kinds[static_cast<size_t>(File)];
    Row.resize(static_cast<size_t>(F.SignalCount()));
    // Only the used signals matter; the others keep kind 0.
    for (int32_t Signal = 0; Signal < F.SignalCount(); ++Signal) {
      // Weights may be smaller than the list, as after a read without one, so both indices are
      // tested before the lookup.
      if (static_cast<size_t>(File) < Weights.size() && static_cast<size_t>(Signal) < Weights[File].size() &&
          Weights[File][Signal] != 0)
        Row[static_cast<size_t>(Signal)] = CombinationSignalKindOf(F, Signal);
    }
  }
  return CheckCombinationWeightKinds(Weights, Kinds);
}

// Success means at least one non-zero weight, since the kind test gives CombiKindNone for a table
// of zeros; an empty text therefore fails here although ParseCombinationWeights takes it.
bool ParseCombinationDefinition(std::string_view Text, TCustomEDFFilesList* FilesList, TDynIntegerArrayArray& Weights) {
  if (FilesList == nullptr) return false;
  const TDynIntegerArray Counts = SignalCountsOf(*FilesList);
  TDynIntegerArrayArray Read;
  if (!ParseCombinationWeights(Text, &Counts, Read)) return false;
  if (CheckCombinationWeights(Read, FilesList) == CombiKindNone) return false;
  Weights = std::move(Read);
  return true;
}

int32_t CombinationSignalKind(std::string_view Text, TCustomEDFFilesList* FilesList) {
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationDefinition(Text, FilesList, Weights)) return CombiKindNone;
  // The reading has passed this test already; it runs again only to get the kind.
  return CheckCombinationWeights(Weights, FilesList);
}

std::string CombinationDisplayText(TCustomEDFFilesList* FilesList, std::string_view Text) {
  TDynIntegerArrayArray Weights;
  if (!ParseCombinationDefinition(Text, FilesList, Weights)) return {};
  std::string Result;
  for (size_t File = 0; File < Weights.size(); ++File) {
    const TCustomBaseEDFFile& F = *FilesList->Files(static_cast<int32_t>(File));
    std::string Terms;
    for (size_t Signal = 0; Signal < Weights[File].size(); ++Signal) {
      const int32_t W = Weights[File][Signal];
      if (W == 0) continue;
      // Below -1 the minus comes from the number itself: weight 2 gives "+2*(label)", -1 gives
      // "-(label)" and -2 gives "-2*(label)".
      const std::string Sign = W > 0 ? "+" : (W == -1 ? "-" : "");
      const std::string Factor = std::llabs(W) > 1 ? std::to_string(W) + "*" : "";
      Terms += Sign + Factor + "(" + F.SignalInfo(static_cast<int32_t>(Signal)).Label() + ")";
    }
    if (Terms.empty()) continue;
    if (!Result.empty()) Result += "+";
    Result += std::filesystem::path(F.FileName()).filename().string() + ":(" + Terms + ")";
  }
  return Result;
}

// The order of terms does not matter, as the weights are compared: "0:(+2-5)" equals "0:(-5+2)".
// An invalid text equals nothing, not even itself.
bool SameCombination(std::string_view TextA, std::string_view TextB, TCustomEDFFilesList* FilesList) {
  TDynIntegerArrayArray A;
  TDynIntegerArrayArray B;
  return ParseCombinationDefinition(TextA, FilesList, A) && ParseCombinationDefinition(TextB, FilesList, B) &&
         SameCombinationWeights(A, B);
}

// ---- TFindSameCombinations ----

void TFindSameCombinations::SetFilesList(TCustomEDFFilesList* List) {
  // Only another list pointer starts a new search; files opened or closed in the same list do not.
  if (List == FFilesList) return;
  FFilesList = List;
  Update();
}

void TFindSameCombinations::SetDefinition(const std::string& Text) {
  if (Text == FDefinition) return;
  FDefinition = Text;
  Update();
}

// Starts from empty results, so an early return leaves no match from an earlier list or
// definition.
void TFindSameCombinations::Update() {
  FResults.clear();
  FWeights.clear();
  FSourceFileIndex = -1;
  if (!ParseCombinationDefinition(FDefinition, FFilesList, FWeights)) return;
  for (size_t File = 0; File < FWeights.size(); ++File) {
    if (std::none_of(FWeights[File].begin(), FWeights[File].end(), [](int32_t W) { return W != 0; })) continue;
    if (FSourceFileIndex >= 0) {
      FSourceFileIndex = -1;  // more than one file: no single source
      return;
    }
    FSourceFileIndex = static_cast<int32_t>(File);
  }
  if (FSourceFileIndex < 0) return;
  const TCustomBaseEDFFile& Source = *FFilesList->Files(FSourceFileIndex);
  IHPDateTime SourceStart;
  IHPDateTime SourceEnd;
  if (!FileTimeRange(Source, SourceStart, SourceEnd)) return;
  const auto& Used = FWeights[static_cast<size_t>(FSourceFileIndex)];

  for (int32_t Candidate = 0; Candidate < FFilesList->Count(); ++Candidate) {
    if (Candidate == FSourceFileIndex) continue;
    const TCustomBaseEDFFile& Other = *FFilesList->Files(Candidate);
    IHPDateTime OtherStart;
    IHPDateTime OtherEnd;
    if (!FileTimeRange(Other, OtherStart, OtherEnd)) continue;
    // Files that only touch pass: a source from 22:00 to 02:00 goes with a file that starts at
    // 02:00, while one that starts at 01:59 overlaps.
    if (!OtherEnd->Compare(SourceStart, opCmpLE) && !SourceEnd->Compare(OtherStart, opCmpLE)) continue;  // overlap

    // A full table in the list's shape in which only the candidate's row gets weights, so the text
    // written from it names that file alone.
    TDynIntegerArrayArray Weights(FWeights.size());
    for (int32_t File = 0; File < FFilesList->Count(); ++File)
      Weights[static_cast<size_t>(File)].assign(static_cast<size_t>(FFilesList->Files(File)->SignalCount()), 0);
    bool Found = true;
    for (size_t Signal = 0; Signal < Used.size() && Found; ++Signal) {
      if (Used[Signal] == 0) continue;
      // Each used signal has to find a partner, or the whole candidate is dropped.
      Found = false;
      for (int32_t J = 0; J < Other.SignalCount(); ++J) {
        // The first signal that agrees, in the candidate's own order, takes over the weight: with
        // the source "0:(+2-5)" and partners 3 and 4 in file 1 the result is "1:(+3-4)".
        if (SameSignalKind(Source, static_cast<int32_t>(Signal), Other, J)) {
          Weights[static_cast<size_t>(Candidate)][static_cast<size_t>(J)] = Used[Signal];
          Found = true;
          break;
        }
      }
    }
    if (Found) FResults.push_back(CombinationWeightsToDefinition(Weights));
  }
}

}  // namespace quorvel
