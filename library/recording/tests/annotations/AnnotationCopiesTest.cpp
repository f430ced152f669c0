// Copies of annotations added without repeats: what is left out, what the list refuses, the
// order and the stop, and agreement with the one-by-one rule of IndexOfEqual.
#include "recording/annotations/AnnotationCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"

using namespace quorvel;

namespace {

struct TAnnotationLine {
  int32_t Signal;
  std::string Text;
  long double Onset, Duration;
};

// A list of 100 records of 1 s, holding Lines.
std::unique_ptr<TCustomEDFplusAnnotationList> ListOf(const std::vector<TAnnotationLine>& Lines) {
  auto List = std::make_unique<TCustomEDFplusAnnotationList>(1);
  List->AddContinuousBlocks(0, 100, 0);
  for (const auto& L : Lines) List->Add(L.Text, L.Signal, L.Duration, L.Onset);
  return List;
}

std::vector<const TEDFPlusAnnotation*> Pointers(const std::vector<std::unique_ptr<TEDFPlusAnnotation>>& Owned) {
  std::vector<const TEDFPlusAnnotation*> Result;
  for (const auto& A : Owned) Result.push_back(A.get());
  return Result;
}

std::vector<std::unique_ptr<TEDFPlusAnnotation>> Sources(const std::vector<TAnnotationLine>& Lines) {
  std::vector<std::unique_ptr<TEDFPlusAnnotation>> Result;
  for (const auto& L : Lines)
    Result.push_back(std::make_unique<TEDFPlusAnnotation>(nullptr, L.Signal, L.Text, L.Duration, L.Onset, 0));
  return Result;
}

std::vector<std::string> Lines(TCustomEDFplusAnnotationList& List) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Result.push_back(std::to_string(A->AnnotationSignal()) + " " + A->Text() + " " +
                     std::to_string(static_cast<double>(A->Onset())) + "+" +
                     std::to_string(static_cast<double>(A->Duration())));
  }
  return Result;
}

TEST(AnnotationCopies, WhatIsLeftOut) {
  const long double Tiny = 1e-17L;  // within the list's tolerance
  struct TCase {
    const char* Name;
    std::vector<TAnnotationLine> Existing, Copied;
    long double Shift;
    int32_t Added;
  };
  const std::vector<TCase> Cases{
      {"nothing there yet", {}, {{0, "Apnea", 5, 10}, {0, "Hypopnea", 6, 0}}, 0, 2},
      {"already there, text in another case", {{0, "apnea", 5, 10}}, {{0, "APNEA", 5, 10}}, 0, 0},
      {"already there within the tolerance", {{0, "Apnea", 5, 10}}, {{0, "Apnea", 5 + Tiny, 10 - Tiny}}, 0, 0},
      {"another signal", {{0, "Apnea", 5, 10}}, {{1, "Apnea", 5, 10}}, 0, 1},
      {"another duration", {{0, "Apnea", 5, 10}}, {{0, "Apnea", 5, 11}}, 0, 1},
      {"another onset", {{0, "Apnea", 5, 10}}, {{0, "Apnea", 5.001L, 10}}, 0, 1},
      {"another text", {{0, "Apnea", 5, 10}}, {{0, "Apnea@@EEG", 5, 10}}, 0, 1},
      {"blanks at the text's ends, which the file drops", {{0, "Apnea", 5, 10}}, {{0, " Apnea\t", 5, 10}}, 0, 0},
      {"a letter beyond ASCII differs in case", {{0, "\xC9t\xE9", 5, 0}}, {{0, "\xE9t\xE9", 5, 0}}, 0, 1},
      {"repeated among the copies", {}, {{0, "Apnea", 5, 10}, {0, "apnea", 5, 10}, {0, "Apnea", 5, 10}}, 0, 1},
      {"equal only once moved", {{0, "Apnea", 15, 10}}, {{0, "Apnea", 5, 10}}, 10, 0},
      // Kept in the first or the last record's block, as any addition is.
      {"moved before the first record", {}, {{0, "Apnea", 5, 10}}, -500, 1},
      {"moved past the last record", {}, {{0, "Apnea", 5, 10}}, 1000, 1},
      {"a time a TAL cannot hold", {}, {{0, "Apnea", 5, 10}}, 2e15L, 0},
      {"a text a TAL cannot hold", {}, {{0, std::string("a\x14z"), 5, 0}}, 0, 0},
      {"none", {{0, "Apnea", 5, 10}}, {}, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto List = ListOf(C.Existing);
    const auto Owned = Sources(C.Copied);
    EXPECT_EQ(AddAnnotationCopies(*List, Pointers(Owned), C.Shift), C.Added);
    EXPECT_EQ(List->Count(), static_cast<int32_t>(C.Existing.size()) + C.Added);
  }
}

// The copies join in onset order, the one sort at the end included; a stop before anything is
// added leaves the list as it was.
TEST(AnnotationCopies, OrderProgressAndStop) {
  auto List = ListOf({{0, "Sleep stage W", 0, 30}, {0, "Sleep stage 2", 30, 30}});
  const auto Owned = Sources({{0, "c", 40, 0}, {0, "a", 10, 0}, {1, "b", 12, 0}, {0, "d", 99.5L, 0}});
  std::vector<std::pair<int64_t, int64_t>> Asked;
  EXPECT_EQ(AddAnnotationCopies(*List, Pointers(Owned), 0,
                                [&](int64_t Done, int64_t Total) {
                                  Asked.emplace_back(Done, Total);
                                  return true;
                                }),
            4);
  EXPECT_EQ(Lines(*List), (std::vector<std::string>{"0 Sleep stage W 0.000000+30.000000", "0 a 10.000000+0.000000",
                                                    "1 b 12.000000+0.000000", "0 Sleep stage 2 30.000000+30.000000",
                                                    "0 c 40.000000+0.000000", "0 d 99.500000+0.000000"}));
  ASSERT_FALSE(Asked.empty());
  EXPECT_EQ(Asked.front(), (std::pair<int64_t, int64_t>{0, 4}));
  EXPECT_EQ(Asked.back(), (std::pair<int64_t, int64_t>{4, 4}));

  // Stopped at the first question, or at the last, when every copy is checked.
  for (const bool AtOnce : {true, false}) {
    SCOPED_TRACE(AtOnce ? "stopped at once" : "stopped after the check");
    auto Untouched = ListOf({{0, "Sleep stage W", 0, 30}});
    const auto Fresh = Sources({{0, "a", 10, 0}});
    EXPECT_EQ(AddAnnotationCopies(*Untouched, Pointers(Fresh), 0,
                                  [&](int64_t Done, int64_t Total) { return !AtOnce && Done < Total; }),
              -1);
    EXPECT_EQ(Lines(*Untouched), (std::vector<std::string>{"0 Sleep stage W 0.000000+30.000000"}));
  }
}

// Many copies of a few texts at a few onsets, some near-equal, over a list that holds some of
// them: the result is what adding one copy at a time after IndexOfEqual found no equal gives.
TEST(AnnotationCopies, AgreesWithAddingOneAtATime) {
  std::mt19937 Random(5);
  const char* const Texts[] = {"Apnea", "APNEA", "Arousal", "Limb movement"};
  const long double Onsets[] = {1, 1 + 1e-17L, 2.5L, 50, 50.25L};
  const long double Durations[] = {0, 10, 10 + 1e-16L};
  const auto Line = [&] {
    return TAnnotationLine{static_cast<int32_t>(Random() % 2), Texts[Random() % 4], Onsets[Random() % 5],
                           Durations[Random() % 3]};
  };
  for (int Round = 0; Round < 30; ++Round) {
    std::vector<TAnnotationLine> Existing, Copied;
    for (int I = 0; I < 10; ++I) Existing.push_back(Line());
    for (int I = 0; I < 40; ++I) Copied.push_back(Line());
    const long double Shift = Random() % 2 == 0 ? 0 : 0.25L;
    auto Together = ListOf(Existing);
    auto OneByOne = ListOf(Existing);
    const auto Owned = Sources(Copied);
    int32_t Expected = 0;
    for (const auto& A : Owned) {
      const TEDFPlusAnnotation Moved(nullptr, A->AnnotationSignal(), A->Text(), A->Duration(), A->Onset() + Shift, -1);
      if (OneByOne->IndexOfEqual(Moved) >= 0) continue;
      if (OneByOne->AddCopy(*A, Shift) >= 0) ++Expected;
    }
    ASSERT_EQ(AddAnnotationCopies(*Together, Pointers(Owned), Shift), Expected) << "round " << Round;
    // Annotations at the same onset may stand in either order.
    std::vector<std::string> Mine = Lines(*Together), Theirs = Lines(*OneByOne);
    std::sort(Mine.begin(), Mine.end());
    std::sort(Theirs.begin(), Theirs.end());
    ASSERT_EQ(Mine, Theirs) << "round " << Round;
  }
}

}  // namespace
