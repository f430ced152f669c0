// EDF+ label rules, the label algebra of derived signals and the hidden-tag operations,
// including that tag patterns really match (through the pattern class) what they are
// made for.
#include "recording/edf/EDFplusStandardTexts.h"

#include "foundation/PhysicalDimensions.h"
#include "foundation/RegExprAnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvel;

TEST(EDFplusStandardTexts, SignalTypes) {
  struct TCase {
    const char* Label;
    int32_t Type;
    const char* Stripped;
  };
  const std::vector<TCase> Cases = {
      {"eeg Fpz-Cz", 9, "Fpz-Cz"},
      {"Temperature", 17, "erature"},
      {"EKG II", 23, "EKG II"},
      {"EEG Fpz-EEG Cz", 9, "Fpz-Cz"},
      {"EEG Fpz+ EEG Cz", 9, "Fpz+ EEG Cz"},
      {"SaO2", 19, ""},
      {"% saturation", 7, "saturation"},
      {"", 23, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    EXPECT_EQ(SignalTypeOfLabel(C.Label), C.Type);
    std::string Label = C.Label;
    EXPECT_EQ(StripSignalType(Label), C.Type);
    EXPECT_EQ(Label, C.Stripped);
  }
}

TEST(EDFplusStandardTexts, LabelChecks) {
  struct TCase {
    const char* Label;
    const char* Dimension;  // nullptr: none given
    bool Valid;
  };
  const std::vector<TCase> Cases = {
      {"EEG Fpz-Cz", nullptr, true},     {"EEG Fpz-Cz", "uV", true},
      {"EEG Fpz-Cz", "mmHg", false},     {"Resp nasal", "l/s", true},
      {"ECG V2R", nullptr, true},        {"ECG V10", nullptr, false},
      {"EEG 1A", nullptr, false},        {"ECG", nullptr, true},
      {"Temp body", "degC", true},       {"Temp body", "V", false},
      {"Unknown thing", nullptr, false}, {"EEG C3-(A1+A2)", "mV", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Label) + " " + (C.Dimension ? C.Dimension : "-"));
    std::optional<std::string> D;
    if (C.Dimension != nullptr) D = C.Dimension;
    EXPECT_EQ(IsEDFplusSignalLabel(C.Label, D), C.Valid);
  }
  EXPECT_TRUE(IsEEGElectrode("Fpz", true));
  EXPECT_FALSE(IsEEGElectrode("FPZ", true));
  EXPECT_TRUE(IsEEGElectrode("FPZ", false));
  EXPECT_FALSE(IsEEGElectrode("", false));
  EXPECT_TRUE(IsECGLead(" avr "));
  EXPECT_TRUE(IsECGLead("  "));
  EXPECT_FALSE(IsDimensionOfSignalType(18, "l/s"));  // a type without dimensions
  EXPECT_FALSE(IsDimensionOfSignalType(9, ""));
  EXPECT_TRUE(IsDimensionOfSignalType(6, "deg"));
  // The distinct standard dimensions, in table order, reach the dimension functions.
  EXPECT_EQ(StandardDimensions(), (std::vector<std::string>{"m", "m^2", "m^3", "s", "m/s", "g", "rad", "deg", "%", "V",
                                                            "K", "degC", "degF"}));
}

TEST(EDFplusStandardTexts, LabelAlgebra) {
  struct TCase {
    const char* In;
    const char* Simplified;
  };
  const std::vector<TCase> Simplify = {
      {"A-(B-C)", "A+C-B"},                                           // positive terms before negative ones
      {"+(A)+(A)", "2*A"},    {"+(A)-(A)", ""}, {"A+", "A+"},         // the sign belongs to the label
      {"(A-B", "(A-B"},                                               // unbalanced: unchanged
      {" A - B ", " A - B "},                                         // already simplest: the original text
      {"-(A)+(B)", "B-A"},                                            // positive terms first
      {"A-(-B)", "A+B"},                                              // a leading sign inside meets the minus once
      {"-(+(A)-(B))", "B-A"}, {"2*A-(A)", "A"}, {"3*A-5*a", "-2*A"},  // labels compare ignoring case
      {"x*A+A", "x*A+A"},                                             // not an integer factor
      {"A++B", "A++B"},
  };
  for (const TCase& C : Simplify) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(SimplifyCombination(C.In), C.Simplified);
  }
  // An empty pair joins its neighbours; signs through nested pairs; each negative term swaps once.
  EXPECT_EQ(SimplifyCombination("A-()+B"), "A-B");
  EXPECT_EQ(SimplifyCombination("-(-(-(B)))"), "-B");
  EXPECT_EQ(SimplifyCombination("-(A-(B+C))"), "B+C-A");
  EXPECT_EQ(SimplifyCombination("-(A)+(B)-(C)+(D)-(E)"), "B+D-C-A-E");
  EXPECT_EQ(CombinationToLabel("+(EEG Fpz)-(EEG Cz)"), "EEG Fpz-Cz");
  EXPECT_EQ(CombinationToLabel("+(EEG Fpz)-(ECG II)"), "+(EEG Fpz)-(ECG II)");
  EXPECT_EQ(CombinationToLabel("+(EEG Fpz)-(EEG Cz)x"), "+(EEG Fpz)-(EEG Cz)x");
  EXPECT_EQ(NormalizedDerivationLabel("EEG Fpz-EEG Cz"), "EEG Fpz-Cz");
  EXPECT_EQ(NormalizedDerivationLabel("+(EEG C3)-(EEG A2)"), "EEG C3-A2");
  EXPECT_EQ(NormalizedDerivationLabel("+(x)-(y)+(x)"), "2*x-y");
}

// A combination adds a signal once for every unit of its weight, and a layout may hold one of
// any length: its label is worked out in one pass over the text (the pass that went back over
// the whole text for each pair of parentheses took minutes here for 100,000 terms).
TEST(EDFplusStandardTexts, ADerivationOfManySignalsIsLabelledInOnePass) {
  constexpr int Terms = 100000;
  std::string Derivation;
  for (int I = 0; I < Terms; ++I) Derivation += I % 4 == 3 ? "-(EEG O2-A1)" : "+(EEG C3-A2)";
  EXPECT_EQ(NormalizedDerivationLabel(Derivation), "EEG 75000*C3+25000*A1-25000*O2-75000*A2");
}

TEST(EDFplusStandardTexts, HiddenTags) {
  EXPECT_EQ(StripAnnotationTag("Apnea@@auto"), "Apnea");
  EXPECT_EQ(StripAnnotationTag("x@@y@@z"), "x");
  EXPECT_EQ(AnnotationTagOf("x@@y@@z"), "y@@z");
  EXPECT_EQ(AnnotationTagOf("plain"), "");
  EXPECT_EQ(StripAnnotationTagW(u"a@@b"), u"a");
  EXPECT_TRUE(HasAnnotationTag(AddAnnotationTag("Apnea", "EEG C3")));

  EXPECT_EQ(AnnotationTagPattern("a.b"), "((?i)@@a\\.b$)");
  EXPECT_EQ(TagOfAnnotationTagPattern("((?i)@@a\\.b$)"), "a\\.b");
  EXPECT_EQ(TagOfAnnotationTagPattern("(Apnea)"), "");
  EXPECT_TRUE(IsAnnotationTagPattern("((?I)@@x$)"));
  EXPECT_TRUE(IsAnnotationTagPattern(AnnotationTagPattern("a.b"), std::string("a.b")));
  EXPECT_FALSE(IsAnnotationTagPattern(AnnotationTagPattern("a.b"), std::string("a")));

  // Every metacharacter of a tag is taken literally by the pattern.
  for (const std::string Tag : {"a.b", "C3-[A1]", "x{2}", "a|b", "(p)", "^$*+?\\"}) {
    SCOPED_TRACE(Tag);
    TRegExprAnd Pattern;
    Pattern.SetPattern(AnnotationTagPattern(Tag));
    EXPECT_TRUE(Pattern.Match("Apnea@@" + Tag));
    std::string Upper = Tag;
    for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    EXPECT_TRUE(Pattern.Match("Apnea@@" + Upper));
    EXPECT_FALSE(Pattern.Match("Apnea@@" + Tag + "x"));
    EXPECT_FALSE(Pattern.Match("Apnea@@b"));
  }
}
