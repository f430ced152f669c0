// Common file-name patterns and the pairing of two sets of names by similarity.
#include "foundation/FileNamePatterns.h"

#include <algorithm>

#include "foundation/NumericHelpers.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

using TPartOf = std::string (*)(const std::string&);

// Every name of the set carries the part of the first name that has one.
bool HaveSamePart(const TDynStringArray& Names, TPartOf PartOf) {
  if (Names.size() < 2) return true;
  std::string Reference;
  for (const std::string& Name : Names) {
    Reference = PartOf(NormalizePathDelimiters(Name));
    if (!Reference.empty()) break;
  }
  if (Reference.empty()) return true;
  for (const std::string& Name : Names) {
    if (!Name.empty() && !SameText(PartOf(NormalizePathDelimiters(Name)), Reference)) return false;
  }
  return true;
}

bool IsUTF8Continuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// The part of the upper-cased, trimmed base name of a pattern before its first "*".
std::string PatternPrefix(const std::string& Pattern) {
  std::string Base = UpperCase(Trim(ExtractFileBaseName(NormalizePathDelimiters(Pattern))));
  const size_t Star = Base.find('*');
  return Star == std::string::npos ? Base : Base.substr(0, Star);
}

// S with every occurrence of From replaced by To, searched left to right (From not empty).
std::string ReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
  std::string R;
  size_t Pos = 0;
  for (size_t Hit = S.find(From); Hit != std::string::npos; Hit = S.find(From, Pos)) {
    R.append(S, Pos, Hit - Pos).append(To);
    Pos = Hit + From.size();
  }
  return R.append(S, Pos);
}

// The longest run of equal characters from any position of A and any position of B;
// a run whose first position past it (1-based) equals the length of A or of B counts
// one character less.
int32_t LongestRun(const std::string& A, const std::string& B) {
  const size_t LengthA = A.size(), LengthB = B.size();
  int32_t Best = 0;
  for (size_t I = 0; I < LengthA; ++I) {
    for (size_t J = 0; J < LengthB; ++J) {
      size_t N = 0;
      while (I + N < LengthA && J + N < LengthB && A[I + N] == B[J + N]) ++N;
      if (N == 0) continue;
      // 1-based start I + 1: the position past the run is I + 1 + N.
      const size_t Past = I + 1 + N;
      const size_t Counted = Past == LengthA || J + 1 + N == LengthB ? N - 1 : N;
      Best = std::max(Best, static_cast<int32_t>(Counted));
    }
  }
  return Best;
}

}  // namespace

bool HaveSameExtension(const TDynStringArray& Names) { return HaveSamePart(Names, ExtractFileExt); }

bool HaveSameDirectory(const TDynStringArray& Names) { return HaveSamePart(Names, ExtractFilePath); }

std::string CommonFileNamePattern(const TDynStringArray& Names, int32_t MinPrefix, bool WithDirectory) {
  std::vector<std::string> Bases;  // upper-cased base names of the non-empty names
  const std::string* First = nullptr;
  size_t Shortest = 0, Longest = 0;
  for (const std::string& Name : Names) {
    if (Name.empty()) continue;
    std::string Base = UpperCase(ExtractFileBaseName(NormalizePathDelimiters(Name)));
    if (First == nullptr) {
      First = &Name;
      Shortest = Longest = Base.size();
    }
    Shortest = std::min(Shortest, Base.size());
    Longest = std::max(Longest, Base.size());
    Bases.push_back(std::move(Base));
  }
  if (First == nullptr) return {};

  size_t L = Shortest;
  for (const std::string& Base : Bases) {
    while (L > 0 && Base.compare(0, L, Bases.front(), 0, L) != 0) --L;
  }
  // Never cut a UTF-8 sequence in two.
  while (L > 0 && L < Bases.front().size() && IsUTF8Continuation(Bases.front()[L])) --L;
  // The minimum keeps out beginnings that differing names share by chance ("a" of "ab" and
  // "ax"); a beginning that is a whole name of the set ("n" of "n.edf" and "n_jd.edf") is that
  // name, however short.
  if (L == 0 || (static_cast<int64_t>(L) < MinPrefix && L < Shortest)) return {};

  const std::string FirstName = NormalizePathDelimiters(*First);
  std::string Pattern = ExtractFileBaseName(FirstName).substr(0, L);
  if (L < Longest) Pattern += '*';
  Pattern += HaveSameExtension(Names) ? ExtractFileExt(FirstName) : std::string(".*");
  if (WithDirectory && HaveSameDirectory(Names)) Pattern = PathJoin(ExtractFilePath(FirstName), Pattern);
  return Pattern;
}

int32_t FileNameSimilarity(const std::string& A, const std::string& PatternA, const std::string& B,
                           const std::string& PatternB) {
  const std::string UpperA = UpperCase(Trim(NormalizePathDelimiters(A)));
  const std::string UpperB = UpperCase(Trim(NormalizePathDelimiters(B)));
  const std::string PrefixA = PatternPrefix(PatternA);
  const std::string PrefixB = PatternPrefix(PatternB);
  if (UpperA == UpperB) return 100;
  // Names that differ only in their sets' prefixes ("PSG_01.EDF" and "VID_01.EDF").
  if (!PrefixA.empty() && !PrefixB.empty() && ReplaceAll(UpperA, PrefixA, PrefixB) == UpperB) return 100;

  int32_t Score = 0;
  if (ExtractFilePath(UpperA) == ExtractFilePath(UpperB)) Score += 20;
  if (ExtractFileExt(UpperA) == ExtractFileExt(UpperB)) Score += 20;
  std::string BaseA = ExtractFileBaseName(UpperA);
  BaseA.erase(0, std::min(PrefixA.size(), BaseA.size()));
  if (!BaseA.empty()) {
    std::string BaseB = ExtractFileBaseName(UpperB);
    BaseB.erase(0, std::min(PrefixB.size(), BaseB.size()));
    const long double Run = LongestRun(BaseA, BaseB);
    Score += static_cast<int32_t>(RoundAwayFromZero(Run / static_cast<long double>(BaseA.size()) * 20.0L));
  }
  return Score;
}

void MatchFileNames(const TDynStringArray& A, const TDynStringArray& B, TDynIntegerArray& Pairing) {
  Pairing.assign(A.size(), -1);
  if (A.empty() || B.empty()) return;
  const std::string PatternA = CommonFileNamePattern(A, 2, false);
  const std::string PatternB = CommonFileNamePattern(B, 2, false);
  std::vector<std::vector<int32_t>> Score(A.size(), std::vector<int32_t>(B.size()));
  for (size_t I = 0; I < A.size(); ++I) {
    for (size_t J = 0; J < B.size(); ++J) Score[I][J] = FileNameSimilarity(A[I], PatternA, B[J], PatternB);
  }
  std::vector<bool> RowFixed(A.size(), false);
  for (;;) {
    int32_t Best = 0;
    size_t BestRow = 0, BestColumn = 0;
    for (size_t I = 0; I < A.size(); ++I) {
      if (RowFixed[I]) continue;
      for (size_t J = 0; J < B.size(); ++J) {
        if (Score[I][J] > Best) {
          Best = Score[I][J];
          BestRow = I;
          BestColumn = J;
        }
      }
    }
    if (Best == 0) break;
    // The other cells of the row and the column can no longer be chosen.
    for (size_t J = 0; J < B.size(); ++J) Score[BestRow][J] = 0;
    for (size_t I = 0; I < A.size(); ++I) Score[I][BestColumn] = 0;
    RowFixed[BestRow] = true;
    Pairing[BestRow] = static_cast<int32_t>(BestColumn);
  }
}

void MatchFileNamesKeeping(const TDynIntegerArray& Pairing, const TDynStringArray& A, const TDynStringArray& B,
                           TDynIntegerArray& Result) {
  TDynIntegerArray Fresh;
  MatchFileNames(A, B, Fresh);
  Result = Pairing;
  for (size_t I = 0; I < Result.size() && I < Fresh.size(); ++I) {
    if (Result[I] < 0 && Fresh[I] >= 0) Result[I] = Fresh[I];
  }
}

}  // namespace quorvel
