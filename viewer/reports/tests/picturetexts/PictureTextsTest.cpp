// Picture descriptions and "Scale:" fields: what each text plans, and that bad texts end in the one documented
// error or in no scale.
#include "viewer/reports/picturetexts/PictureTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

namespace quorvel {
namespace {

using K = TPictureStripKind;
using R = TEventRowKind;

struct TTagStrCase {
  const char* Text;
  bool ReportPeriod;
  std::vector<TPictureStripPlan> Strips;  // without the closing time axis
};

TEST(PictureTagStrTest, PlansStripsAndPeriod) {
  const std::vector<R> AllEight = {R::Apnea, R::ObstructiveApnea, R::CentralApnea,  R::MixedApnea, R::Hypopnea,
                                   R::RERA,  R::LimbMovement,     R::PositionSupine};
  const std::vector<TTagStrCase> Cases = {
      {"Period(report);Hypnogram;Events(Respiration(AOCMHR),LM(A),Position(S));Overview",
       true,
       {{K::Hypnogram, {}}, {K::Events, AllEight}, {K::Overview, {}}}},
      {"", false, {}},
      {"Hypnogram;", false, {{K::Hypnogram, {}}}},
      {"hypnogram;cpap;PERIOD(Analysis)", true, {{K::Hypnogram, {}}, {K::CPAP, {}}}},
      // The last period wins; anything but "analysis" or "report" is the whole recording.
      {"Period(report);Period(night)", false, {}},
      {"Period(report);Period", false, {}},
      {"Period(report", true, {}},
      // An empty events argument adds no strip; letters without rows give a strip without rows.
      {"Events()", false, {}},
      {"Events(  )", false, {}},
      {"Events", false, {}},
      {"Events(Respiration())", false, {{K::Events, {}}}},
      {"Events(Respiration(xyz))", false, {{K::Events, {}}}},
      {"Events( respiration(ha) , lm(aab), position(sS))",
       false,
       {{K::Events, {R::Hypopnea, R::Apnea, R::LimbMovement, R::LimbMovement, R::PositionSupine, R::PositionSupine}}}},
      {"Events(LM(A));Events(Position(S))", false, {{K::Events, {R::LimbMovement}}, {K::Events, {R::PositionSupine}}}},
  };
  for (const TTagStrCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const TPicturePlan Plan = ParsePictureTagStr(Case.Text);
    EXPECT_EQ(Plan.ReportPeriod, Case.ReportPeriod);
    std::vector<TPictureStripPlan> Expected = Case.Strips;
    Expected.push_back({K::TimeAxis, {}});
    EXPECT_EQ(Plan.Strips, Expected);
  }
}

TEST(PictureTagStrTest, UnknownKeywordsRaise) {
  for (const char* Text : {" Hypnogram", "Hypnogram ", "Hypnogram;;CPAP", ";", "Signal(EEG)", "Events(Sleep(W))",
                           "Events(Respiration(A),)", "Events(Respiration(A,O))", "(Hypnogram)"}) {
    SCOPED_TRACE(Text);
    try {
      (void)ParsePictureTagStr(Text);
      ADD_FAILURE() << "no exception";
    } catch (const EProgram& E) {
      EXPECT_STREQ(E.what(), "Function not implemented (yet)");
    }
  }
}

struct TScaleCase {
  const char* Text;
  bool Valid;
  double Minimum;
  double Maximum;
  const char* Dimension;
  bool Log;
  bool Limit;
};

// The signal in these cases has physical limits 50 and 100 and the dimension "%".
TEST(SignalScaleTextTest, ReadsFieldsOverHeaderDefaults) {
  const std::vector<TScaleCase> Cases = {
      {"Scale:", true, 50, 100, "%", false, false},
      {"  scale: 80 , 100 ", true, 80, 100, "%", false, false},
      {"SCALE:80,100,%,Log,Limit", true, 80, 100, "%", true, true},
      {"Scale:,,,log,LIMIT", true, 50, 100, "%", true, true},
      {"Scale:1e1,1.5e2", true, 10, 150, "%", false, false},
      {"Scale:80,100,,,Limit,extra", true, 80, 100, "%", false, true},
      // Numbers not in the English format keep the header's limits.
      {"Scale:80,5;95.5", true, 80, 100, "%", false, false},
      {"Scale:abc,def,%", true, 50, 100, "%", false, false},
      // Fields are taken by position: "Log" fifth is no limit and no log.
      {"Scale:60,90,%,Limit,Log", true, 60, 90, "%", false, false},
      // Unusable scales.
      {"Range:80,100", false, 0, 0, "", false, false},
      {"", false, 0, 0, "", false, false},
      {"Scale:100,80", false, 0, 0, "", false, false},
      {"Scale:90,90", false, 0, 0, "", false, false},
      {"Scale:0,100,%,Log", false, 0, 0, "", false, false},
      {"Scale:-1,100,%,Log", false, 0, 0, "", false, false},
      {"Scale:0,100,V", false, 0, 0, "", false, false},
      {"Scale:-1e308,1e308", false, 0, 0, "", false, false},
      {"Scale:nan,100", true, 50, 100, "%", false, false},
      {"Scale:inf,100", true, 50, 100, "%", false, false},
  };
  for (const TScaleCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TSignalScale Scale;
    Scale.Minimum = -7;
    ASSERT_EQ(ParseSignalScaleText(Case.Text, 50, 100, "%", Scale), Case.Valid);
    if (!Case.Valid) {
      EXPECT_EQ(Scale.Minimum, -7) << "an unusable scale is not stored";
      continue;
    }
    EXPECT_EQ(Scale.Minimum, Case.Minimum);
    EXPECT_EQ(Scale.Maximum, Case.Maximum);
    EXPECT_EQ(Scale.Dimension, Case.Dimension);
    EXPECT_EQ(Scale.Log, Case.Log);
    EXPECT_EQ(Scale.Limit, Case.Limit);
  }
}

TEST(SignalScaleTextTest, DimensionsAndHeaderLimits) {
  TSignalScale Scale;
  // A prefixed dimension of the same base fits; a signal without dimension takes any.
  EXPECT_TRUE(ParseSignalScaleText("Scale:-1,1,mV", -500, 500, "uV", Scale));
  EXPECT_EQ(Scale.Dimension, "mV");
  EXPECT_TRUE(ParseSignalScaleText("Scale:0,10,bpm", 0, 1, "", Scale));
  EXPECT_FALSE(ParseSignalScaleText("Scale:0,10,bpm", 0, 1, "%", Scale));
  // The header's own limits decide when the text gives none: inverted or non-finite ones are no scale.
  EXPECT_FALSE(ParseSignalScaleText("Scale:", 100, 0, "%", Scale));
  EXPECT_FALSE(ParseSignalScaleText("Scale:", std::numeric_limits<double>::quiet_NaN(), 1, "%", Scale));
  EXPECT_TRUE(ParseSignalScaleText("Scale:0", std::numeric_limits<double>::quiet_NaN(), 1, "%", Scale));
}

}  // namespace
}  // namespace quorvel
