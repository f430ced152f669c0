// Tests of splitting dimension texts into SI prefix and base, and of converting between prefixes.
#include "foundation/PhysicalDimensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Registers a standard dimension list for one test and restores the previous one.
class ScopedStandardDimensions {
 public:
  // The standard list is shared by the whole program. The member initializer copies it before the
  // body replaces it; in the other order the previous list would be lost.
  explicit ScopedStandardDimensions(const std::vector<std::string>& List) : FSaved(StandardDimensions()) {
    RegisterStandardDimensions(List);
  }
  // Running in the destructor, the restore also happens when a failed assertion leaves the test
  // early, so later tests do not see this list.
  ~ScopedStandardDimensions() { RegisterStandardDimensions(FSaved); }
  // A copy would restore the saved list a second time, possibly over a list registered since.
  ScopedStandardDimensions(const ScopedStandardDimensions&) = delete;
  ScopedStandardDimensions& operator=(const ScopedStandardDimensions&) = delete;

 private:
  std::vector<std::string> FSaved;
};

}  // namespace

TEST(PhysicalDimensions, PrefixOfADimension) {
  struct Case {
    std::string D;
    char Expected;
  };
  // '\0' means that there is no prefix. Kilo and hecto are reported as 'K' and 'H' even when
  // written in lower case, whereas the case of "m", "d" and "y" is kept because it changes the
  // meaning.
  const std::vector<Case> Cases = {
      {"mV", 'm'},
      {"kV", 'K'},
      {"KV", 'K'},
      {"MV", 'M'},
      {"uV", 'u'},
      {"m/s", '\0'},
      {"Pa", '\0'},
      {"V", '\0'},
      {"%", '\0'},
      {"m%", 'm'},
      {"m2", '\0'},
      {"hPa", 'H'},
      {"dB", '\0'},
      {"dBA", '\0'},
      {"degC", '\0'},
      {"mm", 'm'},
      {" mV ", 'm'},
      {"", '\0'},
      {"xV", '\0'},
      {"BPM", '\0'},
      {"yV", 'y'},
      {"YV", 'Y'},
      {"dV", 'd'},
      {"DV", 'D'},
      {"ms", 'm'},
      {"s", '\0'},
      // Units that only look prefixed, and their prefixed forms.
      {"Hz", '\0'},
      {"kHz", 'K'},
      {"mHz", 'm'},
      {"min", '\0'},
      {"mol", '\0'},
      {"mmol", 'm'},
      {"ppm", '\0'},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("'" + C.D + "'");
    EXPECT_EQ(DimensionPrefix(C.D), C.Expected);
  }
}

TEST(PhysicalDimensions, BaseDimensionWithAndWithoutTheStandardList) {
  struct Case {
    std::string D;
    std::string WithoutList;
    std::string WithList;
  };
  // A standard entry is matched before any prefix is split off, ignoring case, and is returned in
  // the spelling of the list. So "DEGC" gives "degC" with the list, but without it loses its "D"
  // as a prefix.
  const std::vector<Case> Cases = {
      {"uV", "V", "uV"},     {"UV", "UV", "uV"},      {"mV", "V", "V"},         {" kV ", "V", "V"},
      {"%", "%", "%"},       {"m%", "%", "%"},        {"m", "m", "m"},          {"mm", "m", "m"},
      {"m/s", "m/s", "m/s"}, {"DEGC", "EGC", "degC"}, {"degC", "degC", "degC"}, {"", "", ""},
  };
  {
    // The inner block ends the empty list before the next one is registered.
    ScopedStandardDimensions None({});
    for (const auto& C : Cases) {
      SCOPED_TRACE("without list '" + C.D + "'");
      EXPECT_EQ(BaseDimension(C.D), C.WithoutList);
    }
  }
  ScopedStandardDimensions Standard({"uV", "%", "V", "degC"});
  for (const auto& C : Cases) {
    SCOPED_TRACE("with list '" + C.D + "'");
    EXPECT_EQ(BaseDimension(C.D), C.WithList);
  }
  EXPECT_TRUE(SameBaseDimension("mV", "V"));
  EXPECT_TRUE(SameBaseDimension("mV", "kV"));
  EXPECT_FALSE(SameBaseDimension("mV", "uV"));  // "uV" is standard and stays whole
  EXPECT_FALSE(SameBaseDimension("mV", "m%"));
}

TEST(PhysicalDimensions, FactorsAndConversion) {
  // The value is multiplied by the ratio of the two prefix factors: 1e-3 / 1e-6 = 1000, so 1.5
  // becomes 1500.
  EXPECT_EQ(ConvertDimensionValue("mV", "uV", 1.5), 1500);
  EXPECT_EQ(ConvertDimensionValue("V", "mV", 2), 2000);
  EXPECT_DOUBLE_EQ(ConvertDimensionValue("uV", "mV", 250), 0.25);
  EXPECT_EQ(ConvertDimensionValue("ms", "ms", 7), 7);
  EXPECT_EQ(ConvertDimensionValue("s", "ms", 1.25), 1250);
  EXPECT_DOUBLE_EQ(ConvertDimensionValue("Hz", "kHz", 1), 0.001);
  EXPECT_EQ(ConvertDimensionValue("kHz", "Hz", 2), 2000);
  EXPECT_EQ(BaseDimension("kHz"), "Hz");
  EXPECT_EQ(BaseDimension("min"), "min");

  EXPECT_EQ(PrefixFactor('K'), 1e3);
  EXPECT_EQ(PrefixFactor('k'), 1.0);  // only the table letter "K" is known
  EXPECT_EQ(PrefixFactor('u'), 1e-6);
  EXPECT_EQ(PrefixFactor(' '), 1.0);
  EXPECT_EQ(PrefixFactor('\0'), 1.0);
  EXPECT_EQ(PrefixFactor('x'), 1.0);

  struct Case {
    double F;
    char Expected;
  };
  // The match allows a small relative error: 1001 still counts as 'K', 1002 does not. A factor of
  // 1 gives a blank, distinct from the '\0' for factors without a prefix, among them zero and
  // negative ones.
  const std::vector<Case> Cases = {{1000, 'K'}, {1001, 'K'},  {1002, '\0'}, {1.0, ' '},    {3, '\0'},  {1e-6, 'u'},
                                   {1e24, 'Y'}, {1e-24, 'y'}, {0, '\0'},    {-1000, '\0'}, {100, 'H'}, {10, 'D'}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.F);
    EXPECT_EQ(FactorToPrefix(C.F), C.Expected);
  }
}
