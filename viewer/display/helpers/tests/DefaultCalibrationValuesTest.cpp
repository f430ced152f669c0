// The default calibrations and mouse-marker sizes: their text forms and the searches by signal.
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Exceptions.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "testkit/log/LogCapture.h"

namespace quorvel {
namespace {

// The built-in default of a key, as the settings' first layer holds it.
std::string BuiltInDefault(const std::string& Name) {
  for (const std::string& Line : QuorvelDefaultSettingsLines()) {
    if (Line.starts_with(Name + "=")) return Line.substr(Name.size() + 1);
  }
  return {};
}

TEST(DefaultCalibrationValues, TextFormReadsAndWritesBack) {
  struct TCase {
    const char* Text;
    const char* Back;
  };
  const TCase Cases[] = {
      // An item with equal minimum and maximum is dropped.
      {R"~("EEG",50,-50,"uV";"Flat",5,5,"mV")~", R"~("EEG",50,-50,"uV")~"},
      // Blanks around items and fields, a bad number read as 0, a doubled quote inside the label.
      {R"~(  "A""B" , 0.25 , x , "%" ; "C",1e3,-1.5E-2,"" )~", R"~("A""B",0.25,0,"%";"C",1000,-0.015,"")~"},
      {"", ""},
      {"   ", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TQVDefaultCalibrationValuesList List;
    List.SetAsText(C.Text);
    EXPECT_EQ(List.GetAsText(), C.Back);
  }
  TQVDefaultCalibrationValuesList List;
  List.SetAsText(R"~("A""B",0.25,x,"%")~");
  EXPECT_EQ(List.GetItem(0).Label, "A\"B");
  EXPECT_EQ(List.GetItem(0).Minimum, 0.25);
  EXPECT_EQ(List.GetItem(0).Maximum, 0);
  EXPECT_EQ(List.GetItem(0).Unit, "%");
}

TEST(DefaultCalibrationValues, AnItemWithTooFewFieldsIsNamedInTheError) {
  TQVDefaultCalibrationValuesList List;
  try {
    List.SetAsText(R"~("EEG",50,-50,"uV";"EMG",-100)~");
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), R"~(Invalid default calibration '"EMG",-100': four fields expected)~");
  }
  // The items before the faulty one stay.
  EXPECT_EQ(List.Count(), 1);
}

TEST(DefaultCalibrationValues, FindDefaultByLabelStartAndBaseDimension) {
  TQVDefaultCalibrationValuesList List;
  List.SetAsText(R"~("EEG",50,-50,"%";"EEG",50,-50,"mV";"eog",-1,1,"uV";"EEG C4",1,2,"uV")~");
  struct TCase {
    const char* Label;
    const char* Dimension;
    int32_t Expected;
  };
  const TCase Cases[] = {
      {"EEG C3-A2", "uV", 1},                                       // not the one in %
      {"EOG E1", "nV", 2},                                          // the label is compared ignoring case
      {"EEG C4-A1", "%", 0},  {"ECG", "uV", -1}, {"EE", "uV", -1},  // a signal label shorter than the default's
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    EXPECT_EQ(List.FindDefault(C.Label, C.Dimension), C.Expected);
  }
  EXPECT_EQ(List.IndexOfLabel("eog"), 2);
  EXPECT_EQ(List.IndexOfLabel("EOG"), -1);
}

TEST(DefaultMarkerSizes, TextFormReadsAndWritesBack) {
  struct TCase {
    const char* Text;
    const char* Back;
  };
  const TCase Cases[] = {
      {R"~("Resp","((?i)^Resp)",25%,"",10)~", R"~("Resp","((?i)^Resp)",25%,"",10)~"},
      // ";" and doubled quotes inside quoted fields; a bad number is 0; missing fields are empty.
      {R"~("A;B","x""y;z",abc,"uV",0.5;"Short")~", R"~("A;B","x""y;z",0,"uV",0.5;"Short","",0,"",0)~"},
      // An item enclosed as a whole in one more pair of quotes reads as the item inside.
      {R"~(""EEG","((?i)^EEG)",75,"uV",1";""EMG","((?i)^EMG)",7,"uV",0.5")~",
       R"~("EEG","((?i)^EEG)",75,"uV",1;"EMG","((?i)^EMG)",7,"uV",0.5)~"},
      {"", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TQVDefaultMarkerSizeList List;
    List.SetAsText(C.Text);
    EXPECT_EQ(List.GetAsText(), C.Back);
  }
  TQVDefaultMarkerSizeList List;
  List.SetAsText(R"~("Resp","((?i)^Resp)",50%,"",10)~");
  ASSERT_EQ(List.Count(), 1);
  EXPECT_TRUE(List.GetItem(0).IsPercentage);
  EXPECT_EQ(List.GetItem(0).Height, 50);
  EXPECT_EQ(List.GetItem(0).Width, 10);
}

TEST(DefaultMarkerSizes, TheBuiltInDefaultsRead) {
  TQVDefaultCalibrationValuesList Calibrations;
  Calibrations.SetAsText(BuiltInDefault("DefaultCalibrationValues"));
  EXPECT_EQ(Calibrations.Count(), 7);
  EXPECT_EQ(Calibrations.GetAsText(), BuiltInDefault("DefaultCalibrationValues"));

  TQVDefaultMarkerSizeList List;
  List.SetAsText(BuiltInDefault("DefaultMarkerSizes"));
  ASSERT_EQ(List.Count(), 3);
  const TQVDefaultMarkerSize& Resp = List.GetItem(2);
  EXPECT_EQ(Resp.Name, "Respiration");
  EXPECT_EQ(Resp.SignalRegex, "((?i)^Resp)");
  EXPECT_TRUE(Resp.IsPercentage);
  EXPECT_EQ(Resp.Height, 25);
  EXPECT_EQ(Resp.Dimension, "");
  EXPECT_EQ(Resp.Width, 10);
  EXPECT_EQ(List.FindMarkerSize("EMG Chin", "mV"), 1);
  EXPECT_EQ(List.FindMarkerSize("resp nasal flow", ""), 2);
}

// A percentage height has no unit: its entry fits a label of any unit. An absolute height
// fits only a unit of the same base dimension.
TEST(DefaultMarkerSizes, PercentageHeightsMatchByLabelAloneAbsoluteOnesByUnitToo) {
  TQVDefaultMarkerSizeList List;
  List.SetAsText(BuiltInDefault("DefaultMarkerSizes"));
  ASSERT_EQ(List.Count(), 3);
  struct TCase {
    const char* Label;
    const char* Unit;
    int32_t Index;
  };
  const TCase Cases[] = {
      {"Resp nasal flow", "a.u.", 2},  // Respiration, 25 %: the label decides
      {"Resp nasal flow", "", 2},     {"RESP thorax", "mV", 2},   {"Flow", "a.u.", -1},
      {"EEG Fpz-Cz", "uV", 0},  // EEG, 75 uV: volts of any prefix
      {"EEG Fpz-Cz", "mV", 0},        {"EEG Fpz-Cz", "a.u.", -1}, {"EEG Fpz-Cz", "", -1},
      {"EMG chin", "uV", 1},          {"EMG chin", "%", -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Label) + " [" + C.Unit + "]");
    EXPECT_EQ(List.FindMarkerSize(C.Label, C.Unit), C.Index);
  }
}

TEST(DefaultMarkerSizes, FindMarkerSizeSkipsPatternsThatCannotMatch) {
  testsupport::TLogCapture Log;
  TQVDefaultMarkerSizeList List;
  // A pattern that does not compile, one that backtracks beyond its budget, then a good one.
  List.SetAsText(R"~("Bad","(EEG",1,"uV",1;"Slow","^(a+)+$",1,"uV",1;"Good","^a",1,"uV",1)~");
  EXPECT_EQ(List.FindMarkerSize(std::string(40, 'a') + "!", "uV"), 2);
  EXPECT_EQ(List.FindMarkerSize("EEG", "uV"), -1);
  EXPECT_EQ(List.FindMarkerSize("a", "%"), -1);  // the dimension does not fit
  // Both faulty patterns were logged, once for each search that reached them.
  ASSERT_EQ(Log.Lines.size(), 3u);
  EXPECT_NE(Log.Lines[0].find("Marker size 'Bad': pattern '(EEG' not usable: missing closing parenthesis"),
            std::string::npos);
  EXPECT_NE(Log.Lines[1].find("Marker size 'Slow': pattern '^(a+)+$' not usable: match limit exceeded"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvel
