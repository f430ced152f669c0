// The definition grammar: writer and reader round trips, the reader's acceptance table
// with and without the shape of a files list, the bounds on stored texts, and the kind
// test on weight tables.

#include "recording/signals/CombinationDefinition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(CombinationDefinitionTest, WriterSpellsEveryUnitOfWeightInFileAndSignalOrder) {
  EXPECT_EQ(CombinationWeightsToDefinition({{0, 0, 0, 2, 0, -1}}), "0:(+3+3-5)");
  EXPECT_EQ(CombinationWeightsToDefinition({{1}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2}}), "0:(+0);2:(-11-11)");
  EXPECT_EQ(CombinationWeightsToDefinition({{0, 0}, {}}), "");
  EXPECT_EQ(CombinationWeightsToDefinition({}), "");
}

struct TParseCase {
  std::string Text;
  std::optional<TDynIntegerArray> Shape;  // signal counts of a files list; none: read without a list
  bool Valid;
  std::string Canonical;  // the writer's text of the weights read
};

TEST(CombinationDefinitionTest, ReaderAcceptsTheGrammarAndRefusesEverythingElse) {
  const TDynIntegerArray OneFileFourSignals{4};
  const std::vector<TParseCase> Cases{
      {"0:(+2-5)", std::nullopt, true, "0:(+2-5)"},
      {"0:(+0);1:(+0)", std::nullopt, true, "0:(+0);1:(+0)"},
      {"0:(+3+3-5)", std::nullopt, true, "0:(+3+3-5)"},
      {"0:(3)", std::nullopt, true, "0:(+3)"},                        // the first sign may be left out
      {"0:(--2)", std::nullopt, true, "0:(+2)"},                      // "-" without a number turns the sign
      {"0:(+-+2)", std::nullopt, true, "0:(-2)"},                     // "+" without a number does nothing
      {"0:(+2-)", std::nullopt, true, "0:(+2)"},                      // a trailing sign adds nothing
      {"0:(+2-2)", std::nullopt, true, ""},                           // weights that cancel
      {"0:()", std::nullopt, true, ""},                               // a part without terms
      {"", std::nullopt, true, ""},                                   // no part at all
      {"  0 :(+1) ; 1:(+007)", std::nullopt, true, "0:(+1);1:(+7)"},  // parts and indices are trimmed
      {"0:(+1);0:(+1)", std::nullopt, true, "0:(+1+1)"},              // a file may come twice
      {"$1:(+1)", std::nullopt, true, "1:(+1)"},                      // the file index is any integer text
      {"0: (+1)", std::nullopt, false, ""},                           // blank after the colon
      {"0:(+1 )", std::nullopt, false, ""},                           // blank inside the brackets
      {"0:(+1) x", std::nullopt, false, ""},                          // text after the bracket
      {"0:(+a)", std::nullopt, false, ""},
      {"0:(*2)", std::nullopt, false, ""},
      {"0:+1", std::nullopt, false, ""},
      {"0:(", std::nullopt, false, ""},
      {"0:", std::nullopt, false, ""},
      {"0(+1)", std::nullopt, false, ""},  // no colon
      {":(+1)", std::nullopt, false, ""},  // no file index
      {"-1:(+1)", std::nullopt, false, ""},
      {"x:(+1)", std::nullopt, false, ""},
      {"0:(+1);;1:(+1)", std::nullopt, false, ""},  // an empty part
      {"0:(+1);", std::nullopt, true, "0:(+1)"},    // a closing ";" leaves no part behind
      {"0:(+2147483648)", std::nullopt, false, ""},
      {"2147483648:(+1)", std::nullopt, false, ""},
      // Stored texts are bounded: no weight table for indices nobody records.
      {"0:(+9999)", std::nullopt, true, "0:(+9999)"},
      {"0:(+10000)", std::nullopt, false, ""},
      {"255:(+0)", std::nullopt, true, "255:(+0)"},
      {"256:(+0)", std::nullopt, false, ""},
      {"0:(+2147483647)", std::nullopt, false, ""},
      // Against a files list of one file with four signals.
      {"0:(+3-0)", OneFileFourSignals, true, "0:(-0+3)"},
      {"0:(+4)", OneFileFourSignals, false, ""},
      {"1:(+0)", OneFileFourSignals, false, ""},
      {"0:(+4)", std::nullopt, true, "0:(+4)"},
      {"1:(+0)", std::nullopt, true, "1:(+0)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text + (Case.Shape ? " (with a files list)" : ""));
    TDynIntegerArrayArray Weights{{42}};
    const bool Valid = ParseCombinationWeights(Case.Text, Case.Shape ? &*Case.Shape : nullptr, Weights);
    EXPECT_EQ(Valid, Case.Valid);
    if (Valid) {
      EXPECT_EQ(CombinationWeightsToDefinition(Weights), Case.Canonical);
    } else {
      EXPECT_EQ(Weights, (TDynIntegerArrayArray{{42}})) << "weights are passed out only on success";
    }
  }
}

TEST(CombinationDefinitionTest, ShapeOfTheWeights) {
  TDynIntegerArrayArray Weights;
  const TDynIntegerArray Shape{3, 0, 2};
  ASSERT_TRUE(ParseCombinationWeights("2:(+1)", &Shape, Weights));
  EXPECT_EQ(Weights, (TDynIntegerArrayArray{{0, 0, 0}, {}, {0, 1}}));
  // Without a list the rows grow to the highest indices that occur, each on its own.
  ASSERT_TRUE(ParseCombinationWeights("2:(+1);0:(-3)", nullptr, Weights));
  EXPECT_EQ(Weights, (TDynIntegerArrayArray{{0, 0, 0, -1}, {}, {0, 1}}));
}

TEST(CombinationDefinitionTest, WriterAndReaderRoundTrip) {
  const TDynIntegerArrayArray Cases[] = {
      {{0, 0, 0, 2, 0, -1}},
      {{1}, {0, -3}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& Weights : Cases) {
    const std::string Text = CombinationWeightsToDefinition(Weights);
    SCOPED_TRACE(Text);
    TDynIntegerArrayArray Read;
    ASSERT_TRUE(ParseCombinationWeights(Text, nullptr, Read));
    EXPECT_TRUE(SameCombinationWeights(Read, Weights));
    EXPECT_EQ(CombinationWeightsToDefinition(Read), Text);
  }
}

TEST(CombinationDefinitionTest, SignalIsUsedOnlyWithANonZeroWeight) {
  EXPECT_TRUE(CombinationUsesSignal("0:(+2-5);3:(+1)", 0, 5));
  EXPECT_TRUE(CombinationUsesSignal("0:(+2-5);3:(+1)", 3, 1));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-5);3:(+1)", 0, 3));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-2)", 0, 2));  // weights that cancel
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-5)", 1, 2));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-5)", 0, 6));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-5)", -1, 2));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2-5)", 0, -1));
  EXPECT_FALSE(CombinationUsesSignal("0:(+2 -5)", 0, 2));  // invalid text
}

TEST(CombinationDefinitionTest, SameWeightsCountMissingEntriesAsZero) {
  EXPECT_TRUE(SameCombinationWeights({{1, 0}}, {{1}, {}}));
  EXPECT_FALSE(SameCombinationWeights({{1, 0, 0}}, {{2, 0, 0}}));  // only the first weight differs
  EXPECT_FALSE(SameCombinationWeights({{1}}, {{1}, {0, 1}}));
}

TEST(CombinationDefinitionTest, KindIsSampledOrAnnotationsNeverMixed) {
  // File 0: two sampled signals and an annotation signal; file 1: one sampled signal
  // and a signal of unknown kind.
  const TDynIntegerArrayArray Kinds{{1, 1, 2}, {1, 0}};
  struct TKindCase {
    TDynIntegerArrayArray Weights;
    int32_t Kind;
  };
  const std::vector<TKindCase> Cases{
      {{{1, -1, 0}}, 1},            // a derivation of two sampled signals
      {{{2, 0, 0}, {-1}}, 1},       // across files
      {{{0, 0, 1}}, 2},             // an annotation signal
      {{{0, 0, 2}}, 2},             // added twice
      {{{0, 0, -1}}, 0},            // annotation signals are never subtracted
      {{{1, 0, 1}}, 0},             // mixed kinds
      {{{0, 0, 1}, {1}}, 0},        // mixed kinds across files
      {{{0, 0, 0}}, 0},             // nothing used
      {{{1}, {0, 1}}, 0},           // a signal of unknown kind
      {{{0, 0, 0}, {0, 0, 1}}, 0},  // outside the kinds table
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(CombinationWeightsToDefinition(Case.Weights));
    EXPECT_EQ(CheckCombinationWeightKinds(Case.Weights, Kinds), Case.Kind);
  }
}

}  // namespace
}  // namespace quorvel
