// The filter framework: the table of the 27 filters, the settings interface,
// filter texts read and written, and the sample loop's contract (ranges,
// types, output rounding and saturation).
#include "recording/filters/Filter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "filters/FilterTestSupport.h"
#include "foundation/Locale.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/IIRFilters.h"
#include "recording/filters/PointFilters.h"

using namespace quorvel;
using quorvel::testhelpers::MakeFilter;
using quorvel::testhelpers::RunFilter;

namespace {

// One expected row per filter type. Settings is counted from 0 while the filters count their
// settings from 1, so setting S is found at Settings[S - 1].
struct TTableRow {
  const char* ShortName;
  const char* ClassName;
  const char* Description;
  std::vector<std::pair<std::string, std::string>> Settings;  // name and unit of settings 1..n
};

// Settings 1 and 2 are the sample frequency and the gain in each row, so their name and unit pairs
// are shared here.
const std::pair<std::string, std::string> kFs{"SampleFrequency", "Hz"};
const std::pair<std::string, std::string> kGain{"FilterGain", ""};
// The same setting 2 under its other name, which the rows MEDIAN, MEAN, PERCENTILLIAN, EDFFLOATLOG
// and EDFFLOATANTILOG expect.
const std::pair<std::string, std::string> kGain2{"Gain", ""};

// The order of the rows is part of the expectation: a row's position is the type index that
// FilterShortName takes and FilterNameIndex returns. A new filter type needs its row at the
// matching position.
const std::vector<TTableRow>& Table() {
  // Built on the first call and kept, so the references handed out stay valid for the whole run.
  static const std::vector<TTableRow> Rows{
      {"LP", "TLPFilter", "First order low-pass", {kFs, kGain, {"-3dB frequency", "Hz"}}},
      {"HP", "THPFilter", "First order high-pass", {kFs, kGain, {"-3dB frequency", "Hz"}}},
      {"NOTCH", "TNotchFilter", "Single notch", {kFs, kGain, {"Center frequency", "Hz"}, {"Bandwidth (-3dB)", "Hz"}}},
      {"ABS", "TRectifier", "Rectifier", {kFs, kGain}},
      {"BP",
       "TBPFilter",
       "Second order band-pass",
       {kFs, kGain, {"High-pass -3dB frequency", "Hz"}, {"Low-pass  -3dB frequency", "Hz"}}},
      {"DUE", "TDUEFilter", "Inverse low-pass & integrator", {kFs, kGain, {"-3dB frequency", "Hz"}}},
      {"SE",
       "TSEFilter",
       "Inverse of low-pass & G",
       {kFs, kGain, {"Cut-off frequency", "Hz"}, {"Center frequency", "Hz"}, {"Bandwidth", "Hz"}}},
      {"G", "TGFilter", "Second order resonator", {kFs, kGain, {"Center frequency", "Hz"}, {"Bandwidth (-3dB)", "Hz"}}},
      {"1-G",
       "TInvGFilter",
       "Inverse of second order resonator",
       {kFs, kGain, {"Center frequency", "Hz"}, {"Bandwidth (-3dB)", "Hz"}}},
      {"BP12",
       "TBP12Filter",
       "1st order HP & 2nd order LP",
       {kFs, kGain, {"High-pass -3dB frequency", "Hz"}, {"Low-pass  -3dB frequency", "Hz"}}},
      {"DCATT", "TDCattFilter", "DC attenuator", {kFs, kGain, {"0 < DC gain < 1", ""}, {"DC Bandwidth", "Hz"}}},
      {"1/DCATT", "TINVDCattFilter", "DC un-attenuator", {kFs, kGain, {"0 < DC gain < 1", ""}, {"DC Bandwidth", "Hz"}}},
      {"DUE1987", "TDUE1987Filter", "Inverse low-pass & integrator", {kFs, kGain, {"-3dB frequency", "Hz"}}},
      {"DUE2007", "TDUE2007Filter", "Inverse low-pass & integrator", {kFs, kGain, {"-3dB frequency", "Hz"}}},
      {"LP05", "TLP05Filter", "Half order low-pass", {kFs, kGain, {"Rate", "Hz"}}},
      {"LP05NS",
       "TLP05NSFilter",
       "LP0.5NS:Half order LP not symmetric",
       {kFs, kGain, {"Rate up", "Hz"}, {"Rate down", "Hz"}}},
      {"HP05NS",
       "THP05NSFilter",
       "HP0.5NS:Half order HP not symmetric",
       {kFs, kGain, {"Rate up", "Hz"}, {"Rate down", "Hz"}}},
      {"MEDIAN", "TMedianFilter", "Median Filter", {kFs, kGain2, {"Seconds to look back", "s"}}},
      {"SQR", "TSqrFilter", "Square (x^2)", {kFs, kGain}},
      {"SQRT", "TSqrtFilter", "Square root (x^-2)", {kFs, kGain}},
      {"MEAN", "TMeanFilterQuick", "Mean", {kFs, kGain2, {"Seconds to look back", "s"}}},
      {"PERCENTILLIAN",
       "TPercentillianFilter",
       "Percentillian",
       {kFs, kGain2, {"Like median 50%, but now", "%"}, {"Seconds to look back", "s"}}},
      {"DB", "TdBFilter", "dB Converter", {kFs, kGain, {"0dB corresponds to ..", ""}}},
      {"1/{1-C*X}", "TGainDivOneMinusX", "Gain/{1-c*X}", {kFs, kGain, {"Input pre-gain (c)", "Hz"}}},
      {"DERIVATIVE", "TDerivative", "Derivative (dY/dt)", {kFs, kGain}},
      {"EDFFLOATLOG", "TEDFFloatLogFilter", "EDFFloatLog", {kFs, kGain2, {"Ymin", ""}, {"a", ""}}},
      {"EDFFLOATANTILOG", "TEDFFloatAntiLogFilter", "EDFFloatAntiLog", {kFs, kGain2, {"Ymin", ""}, {"a", ""}}},
  };
  return Rows;
}

}  // namespace

// Walks the table by index and checks each type in both directions, index to name and created
// object back to index, before comparing texts, settings and the state of a newly made filter.
TEST(FilterTable, NamesDescriptionsSettingsAndUnits) {
  // A fatal check, because the loop uses the row position as type index; with a row missing or
  // extra the later failures would only be noise.
  ASSERT_EQ(Table().size(), static_cast<size_t>(FilterTypeCount));
  for (size_t I = 0; I < Table().size(); ++I) {
    const TTableRow& Row = Table()[I];
    SCOPED_TRACE(Row.ShortName);
    EXPECT_EQ(FilterShortName(static_cast<int32_t>(I)), Row.ShortName);
    std::unique_ptr<TCustomFilter> F = CreateFilterByName(Row.ShortName);
    // Fatal, since the lines below dereference the filter.
    ASSERT_NE(F, nullptr);
    EXPECT_STREQ(F->ClassName(), Row.ClassName);
    EXPECT_EQ(FilterNameIndex(*F), static_cast<int32_t>(I));
    EXPECT_EQ(F->Description(), Row.Description);
    EXPECT_EQ(FilterDescriptionOfName(Row.ShortName), Row.Description);
    // Fatal as well: the loop below runs to the filter's own count, and a count above the row's
    // would read past the end of Row.Settings.
    ASSERT_EQ(F->SettingCount(), static_cast<int32_t>(Row.Settings.size()));
    for (int32_t S = 1; S <= F->SettingCount(); ++S) {
      EXPECT_EQ(F->SettingName(S), Row.Settings[static_cast<size_t>(S - 1)].first) << S;
      EXPECT_EQ(F->SettingUnit(S), Row.Settings[static_cast<size_t>(S - 1)].second) << S;
    }
    // New filters: gain 1, no sample frequency (so invalid), no steady-state start.
    EXPECT_EQ(F->GetFilterGain(), 1.0);
    EXPECT_EQ(F->GetSampleFrequency(), 0.0);
    // A sample frequency of 0 is reported as setting 1 even where later settings are invalid too,
    // such as the corner of a new LP, which is also 0.
    EXPECT_EQ(F->FirstInvalidSetting(), 1);
    EXPECT_TRUE(F->NeedsRecalculation());
    EXPECT_FALSE(F->SteadyStateStart());
  }
  // Names are case-insensitive and blanks around them are ignored.
  EXPECT_NE(CreateFilterByName("  notch "), nullptr);
  // The slash belongs to this name, so a lookup must not cut the name at "/".
  EXPECT_NE(CreateFilterByName("1/dcatt"), nullptr);
  EXPECT_EQ(CreateFilterByName("LOWPASS"), nullptr);
  // An unknown name gives an empty description here and a null filter above, whereas an index out
  // of range raises.
  EXPECT_EQ(FilterDescriptionOfName("LOWPASS"), "");
  // The valid indices are 0 to 26, so 27 is the first one beyond the table.
  EXPECT_THROW(FilterShortName(27), ERangeError);
}

// Expected is the number of the setting reported as invalid, or 0 when they all hold. Numbers
// count from the sample frequency as 1, so in LP(1/10) the gain is setting 2 and the corner is
// setting 3.
TEST(FilterTable, Validity) {
  struct Case {
    const char* Text;
    double Fs;
    int32_t Expected;
  };
  // Many rows sit on a limit. At 100 Hz a low-pass corner may equal fs/2 = 50 but not 50.001. A
  // notch bandwidth may reach fs/4, which is 64 at 256 Hz, so 64.1 fails. Windows are judged in
  // samples: MEDIAN over 0.005 s at 100 Hz is half a sample and fails, 65535 samples pass and
  // 65536 do not. For DB only the size of the reference counts, so -2 passes and 1e-13 fails.
  const std::vector<Case> Cases{
      {"LP(1/10)", 100, 0},
      {"LP(1/50)", 100, 0},
      {"LP(1/50.001)", 100, 3},
      {"LP(1/0)", 100, 3},
      {"LP(1/10)", 0, 1},
      {"LP(1/10)", -5, 1},
      {"HP(1/-1)", 100, 3},
      {"NOTCH(1/50/1)", 256, 0},
      {"NOTCH(1/50/64.1)", 256, 4},
      {"NOTCH(1/0/1)", 256, 3},
      {"ABS(1)", 100, 0},
      {"BP(1/0.3/35)", 100, 0},
      {"BP(1/0.3/51)", 100, 4},
      {"BP(1/60/35)", 100, 3},
      {"DUE(1/5)", 100, 0},
      {"DUE1987(1/51)", 100, 3},
      {"SE(1/5/10/2)", 100, 0},
      {"SE(1/0/10/2)", 100, 3},
      {"SE(1/5/60/2)", 100, 4},
      {"SE(1/5/10/0)", 100, 5},
      {"G(1/10/25)", 100, 0},
      {"G(1/10/25.5)", 100, 4},
      {"1-G(1/60/2)", 100, 3},
      {"BP12(1/1/30)", 100, 0},
      {"BP12(1/30/1)", 100, 4},  // the high-pass corner lies above the low-pass corner
      {"BP12(1/1/50.5)", 100, 4},
      {"DCATT(1/0.5/3.2)", 100, 0},
      {"DCATT(1/1/3.2)", 100, 3},
      {"DCATT(1/1/0)", 100, 4},  // both invalid: the bandwidth is reported
      {"1/DCATT(1/0/3.2)", 100, 3},
      {"LP05(1/0.3)", 100, 0},
      {"LP05(1/50)", 100, 0},
      {"LP05NS(1/0.3/0.1)", 100, 0},
      {"LP05NS(1/0.3/50)", 100, 4},  // the down rate must lie strictly below fs/2
      {"HP05NS(1/60/0.1)", 100, 3},
      {"MEDIAN(1/2)", 100, 0},
      {"MEDIAN(1/0.005)", 100, 3},
      {"MEDIAN(1/65536)", 1, 3},
      {"MEDIAN(1/65535)", 1, 0},
      {"MEAN(1/2)", 100, 0},
      {"MEAN(1/0.001)", 100, 3},
      {"MEAN(1/1e15)", 100, 3},
      {"PERCENTILLIAN(1/0/2)", 100, 0},
      {"PERCENTILLIAN(1/100/2)", 100, 0},
      {"PERCENTILLIAN(1/100.5/2)", 100, 3},
      {"PERCENTILLIAN(1/50/700)", 100, 4},
      {"DB(1/1)", 100, 0},
      {"DB(1/1e-13)", 100, 3},
      {"DB(1/-2)", 100, 0},
      {"1/{1-C*X}(1/0.5)", 100, 0},
      {"DERIVATIVE(1)", 100, 0},
      {"EDFFLOATLOG(1/0.5/0.125)", 100, 0},
      {"EDFFLOATLOG(1/0/0.125)", 100, 3},
      {"EDFFLOATANTILOG(1/0.5/0.25)", 100, 4},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = CreateFilterFromString(C.Text);
    ASSERT_NE(F, nullptr);
    // The text holds no sample frequency, so it has to be set separately before the limits that
    // depend on it can be judged.
    F->SetSampleFrequency(C.Fs);
    EXPECT_EQ(F->FirstInvalidSetting(), C.Expected);
  }
}

// LP has three numeric settings, which makes 0 and 4 the nearest indices outside the range; the
// string settings are numbered on from the numeric ones, so for LP they would start at 4.
TEST(FilterSettings, IndexFaultsStringSettingsAndDimensions) {
  std::unique_ptr<TCustomFilter> F = CreateFilterByName("LP");
  EXPECT_THROW(F->GetSetting(0), ERangeError);
  EXPECT_THROW(F->GetSetting(4), ERangeError);
  EXPECT_THROW(F->SettingUnit(0), ERangeError);
  EXPECT_THROW(F->SettingName(4), ERangeError);
  EXPECT_THROW(F->SetSetting(4, 1.0), ERangeError);
  // The throw itself is already proved by the check on GetSetting(4) above; this block is about
  // the message.
  try {
    F->GetSetting(4);
  } catch (const ERangeError& E) {
    EXPECT_STREQ(E.what(), "Index out of range");
  }
  // Setting 2 exists but is numeric, so asking for it as a string raises instead of converting the
  // number.
  try {
    F->GetStringSetting(2);
    ADD_FAILURE();
  } catch (const EFilter& E) {
    EXPECT_STREQ(E.what(), "String setting index invalid (2)");
  }
  // Reading and writing differ just past the numeric settings: reading gives an empty text, while
  // writing raises on a filter without string settings.
  EXPECT_EQ(F->GetStringSetting(4), "");
  try {
    F->SetStringSetting(4, "mV");
    ADD_FAILURE();
  } catch (const EFilter& E) {
    EXPECT_STREQ(E.what(), "String setting 4 not supported");
  }
  // LP has no output dimension of its own to set; it can only follow the input, as the next checks
  // show.
  try {
    F->SetOutputSignalPhysicalDimension("mV");
    ADD_FAILURE();
  } catch (const EFilter& E) {
    EXPECT_STREQ(E.what(), "OutputSignalPhysicalDimension is readonly");
  }

  // The output dimension follows the input while they are equal.
  F->SetInputSignalPhysicalDimension("uV");
  EXPECT_EQ(F->GetOutputSignalPhysicalDimension(), "uV");
  F->SetInputSignalPhysicalDimension("mV");
  EXPECT_EQ(F->GetOutputSignalPhysicalDimension(), "mV");

  // Four numeric settings come first (sample frequency, gain, Ymin, a), so the fourth value in the
  // text, "Pa", is string setting 5.
  std::unique_ptr<TCustomFilter> Log = CreateFilterFromString("EDFFLOATLOG(1/0.5/0.125/Pa)");
  ASSERT_NE(Log, nullptr);
  EXPECT_EQ(Log->GetOutputSignalPhysicalDimension(), "Pa");
  Log->SetInputSignalPhysicalDimension("dBA");  // output differs from the old input: stays
  EXPECT_EQ(Log->GetOutputSignalPhysicalDimension(), "Pa");
  EXPECT_EQ(Log->GetStringSetting(5), "Pa");
  EXPECT_EQ(Log->GetStringSetting(6), "");
  // Setting 3 is numeric here, so it is refused as a string even on a filter that does have a
  // string setting.
  EXPECT_THROW(Log->SetStringSetting(3, "x"), EFilter);

  // The name of setting 3 is put together from the current input dimension. With an empty
  // dimension no blank may be left at the end of the name.
  std::unique_ptr<TCustomFilter> DB = CreateFilterByName("DB");
  DB->SetInputSignalPhysicalDimension("uV");
  EXPECT_EQ(DB->SettingName(3), "0dB corresponds to .. uV");
  DB->SetInputSignalPhysicalDimension("");
  EXPECT_EQ(DB->SettingName(3), "0dB corresponds to ..");

  // The notch gain is read-only and always 1.
  std::unique_ptr<TCustomFilter> Notch = CreateFilterByName("NOTCH");
  EXPECT_TRUE(Notch->IsSettingReadOnly(2));
  EXPECT_FALSE(Notch->IsSettingReadOnly(3));
  // Writing the read-only gain is ignored without an exception, so callers can set a gain on any
  // filter without checking its type first; the value has to be read back to know whether it took.
  Notch->SetFilterGain(3);
  EXPECT_EQ(Notch->GetFilterGain(), 1.0);

  // Every accepted setting marks the filter for recalculation.
  std::unique_ptr<TCustomFilter> Lp = MakeFilter("LP(1/10)", 100);
  // The run is what clears the flag: coefficients are worked out when samples are processed, not
  // when a setting is changed.
  RunFilter(*Lp, {1, 2});
  EXPECT_FALSE(Lp->NeedsRecalculation());
  Lp->SetSetting(3, 20);
  EXPECT_TRUE(Lp->NeedsRecalculation());
}

// Settings start at setting 2 because the written text leaves out the sample frequency; two
// filters that differ only in their rate give the same text.
TEST(FilterText, Writing) {
  struct Case {
    const char* Name;
    std::vector<double> Settings;  // from setting 2 on
    const char* Expected;
  };
  // Numbers are written with up to 18 significant digits and without trailing zeros, so 0.1 shows
  // the digits of its nearest double while 0.5, which is exact, stays short. 123456789012345678
  // has no exact double and comes out as its neighbour 123456789012345680. Very large and very
  // small values take an exponent: 0.0001 is still written plainly, 9.5367431640625E-7 is not.
  const std::vector<Case> Cases{
      {"LP", {1, 0.1}, "LP(1/0.100000000000000006)"},
      {"HP", {1, 0.5}, "HP(1/0.5)"},
      {"HP", {1, 0.3}, "HP(1/0.299999999999999989)"},
      {"LP", {1, 0.001}, "LP(1/0.00100000000000000002)"},
      {"NOTCH", {1, 50, 1}, "NOTCH(1/50/1)"},
      {"MEDIAN", {1, 2}, "MEDIAN(1/2)"},
      {"ABS", {1}, "ABS(1)"},
      {"LP", {-2.5, 9.5367431640625e-7}, "LP(-2.5/9.5367431640625E-7)"},
      {"LP", {1e20, 123456789012345678.0}, "LP(1E20/123456789012345680)"},
      {"LP", {1, 0.0001}, "LP(1/0.000100000000000000005)"},
      {"1/{1-C*X}", {1, 0.5}, "1/{1-C*X}(1/0.5)"},
      {"EDFFLOATLOG", {1, 0.5, 0.125}, "EDFFLOATLOG(1/0.5/0.125)"},  // no output dimension: no string part
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    std::unique_ptr<TCustomFilter> F = CreateFilterByName(C.Name);
    // Element 0 is the gain, which is setting 2, hence the offset.
    for (size_t I = 0; I < C.Settings.size(); ++I) F->SetSetting(static_cast<int32_t>(I) + 2, C.Settings[I]);
    EXPECT_EQ(F->GetFilterString(), C.Expected);
  }
  // The string part appears only once an output dimension is set; compare the last row above,
  // which has the same numbers and no dimension.
  std::unique_ptr<TCustomFilter> Log = CreateFilterByName("EDFFLOATLOG");
  Log->SetSetting(3, 0.5);
  Log->SetSetting(4, 0.125);
  Log->SetOutputSignalPhysicalDimension("mV");
  EXPECT_EQ(Log->GetFilterString(), "EDFFLOATLOG(1/0.5/0.125/mV)");
}

// LP, HP, NOTCH and BP have a short form of their own, with the corner or centre in readable
// digits and neither gain nor notch bandwidth. ABS and MEDIAN show the form that equals the filter
// text.
TEST(FilterText, ShortDescriptions) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const std::vector<Case> Cases{
      {"LP(1/0.1)", "LP:0.1Hz"},   {"HP(1/0.5)", "HP:0.5Hz"},
      {"NOTCH(1/50/1)", "N:50Hz"}, {"BP(1/0.3/35)", "HP:0.3Hz LP:35Hz"},
      {"ABS(1)", "ABS(1)"},        {"MEDIAN(1/2)", "MEDIAN(1/2)"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(CreateFilterFromString(C.Text)->ShortDescription(), C.Expected);
  }
}

// What a message says of a filter: its text with readable numbers, and the lowest sample rate at
// which its settings hold (0: any rate; -1: no rate).
TEST(FilterText, ReadableTextAndLowestSampleFrequency) {
  struct Case {
    const char* Text;
    const char* Readable;
    double Lowest;
  };
  // A strict limit has no exact lowest rate, so the expected value is the next double above it: a
  // down rate of 1 needs fs / 2 > 1, and the first double above 2 satisfies that.
  const double JustAbove2 = std::nextafter(2.0, 3.0);
  // The largest demand of the settings wins. NOTCH(1/50/3) needs 2 * 50 = 100 for its centre and 4
  // * 3 = 12 for its bandwidth, giving 100; NOTCH(1/5/3) needs 10 and 12, giving 12. A window of 2
  // s holds one sample from 1 / 2 = 0.5 Hz on.
  const std::vector<Case> Cases{
      {"BP(1/0.3/1)", "BP(1/0.3/1)", 2},        // the low-pass corner at fs / 2
      {"NOTCH(1/50/3)", "NOTCH(1/50/3)", 100},  // the centre, not the bandwidth (fs / 4)
      {"NOTCH(1/5/3)", "NOTCH(1/5/3)", 12},     // here the bandwidth
      {"HP(1/0.1)", "HP(1/0.1)", 0.2},
      {"LP(1/1E-5)", "LP(1/1E-5)", 2e-5},
      {"MEDIAN(1/2)", "MEDIAN(1/2)", 0.5},  // one sample in the window
      {"PERCENTILLIAN(1/50/4)", "PERCENTILLIAN(1/50/4)", 0.25},
      {"LP05NS(1/0.5/1)", "LP05NS(1/0.5/1)", JustAbove2},  // the rate down strictly below fs / 2
      {"BP12(1/0.3/35)", "BP12(1/0.3/35)", 70},
      {"BP12(1/35/0.3)", "BP12(1/35/0.3)", -1},  // corners the wrong way round at any rate
      {"DCATT(1/2/0.5)", "DCATT(1/2/0.5)", -1},  // a DC gain above 1
      {"ABS(1)", "ABS(1)", 0},
      {"1/{1-C*X}(1/0.7)", "1/{1-C*X}(1/0.7)", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = CreateFilterFromString(C.Text);
    ASSERT_NE(F, nullptr);
    // A known rate that differs from most of the expected results, so that the last check in the
    // loop would notice a trial rate left behind in the filter.
    F->SetSampleFrequency(1);
    EXPECT_EQ(F->ReadableFilterString(), C.Readable);
    EXPECT_EQ(LowestSampleFrequency(*F), C.Lowest);
    EXPECT_EQ(F->GetSampleFrequency(), 1) << "the filter itself is left as it was";
  }
  // The stored digits of 0.3 stay in the filter text and leave the readable one.
  std::unique_ptr<TCustomFilter> Band = CreateFilterFromString("BP(1/0.3/1)");
  EXPECT_EQ(Band->GetFilterString(), "BP(1/0.299999999999999989/1)");
  EXPECT_EQ(Band->ReadableFilterString(), "BP(1/0.3/1)");
}

TEST(FilterText, ReadingRoundTripsEveryDouble) {
  // 18 significant digits identify every double: texts read back bit for bit.
  const double Values[] = {0.1, 0.3, 1.0 / 3, 2.0 / 3 * 1e-7, 6.02214076e23, 5e-324, 1.7976931348623157e308, -0.7};
  for (double V : Values) {
    SCOPED_TRACE(V);
    std::unique_ptr<TCustomFilter> F = CreateFilterByName("LP");
    // The value only has to be stored, not to be a usable corner: -0.7 is accepted here although
    // it would be reported as invalid.
    F->SetSetting(3, V);
    std::unique_ptr<TCustomFilter> Back = CreateFilterFromString(F->GetFilterString());
    ASSERT_NE(Back, nullptr);
    // An exact comparison on purpose; a tolerance would hide a lost last digit.
    EXPECT_EQ(Back->GetSetting(3), V);
    EXPECT_EQ(Back->GetFilterString(), F->GetFilterString());
  }
}

// Each text is read and then written again, so Written also shows the normal form: name in
// capitals, no blanks, no plus sign and 18-digit numbers.
TEST(FilterText, Reading) {
  struct Case {
    const char* Text;
    const char* Written;  // nullptr: the text gives no filter
  };
  // Blanks are accepted around the name and the values but not after the closing bracket. Missing
  // values keep their defaults, so LP() has gain 1 and corner 0. Names may contain "/", "{" and
  // "*", so the value list starts at the round bracket and not at the first slash. Structural
  // faults, unknown names and surplus values give null rather than an exception.
  const std::vector<Case> Cases{
      {"lp(1/0.5)", "LP(1/0.5)"},
      {"  LP  ", "LP(1/0)"},  // a bare name keeps the defaults
      {"LP()", "LP(1/0)"},
      {"LP ( 2 / 0.5 )", "LP(2/0.5)"},
      {"LP(1/0.5/)", "LP(1/0.5)"},  // a trailing "/" adds no value
      {"LP(+1/.5)", "LP(1/0.5)"},
      {"LP(1/5E-1)", "LP(1/0.5)"},
      {"NOTCH(2/50/1)", "NOTCH(1/50/1)"},  // the notch keeps gain 1
      {"EDFFLOATLOG(1/0.5/0.125/mV)", "EDFFLOATLOG(1/0.5/0.125/mV)"},
      {"EDFFLOATLOG(1/0.5/0.125/5)", "EDFFLOATLOG(1/0.5/0.125/5)"},  // a string setting may look like a number
      {"1/DCATT(1/0.5/3.2)", "1/DCATT(1/0.5/3.20000000000000018)"},
      {"1/{1-c*x}(3/0.25)", "1/{1-C*X}(3/0.25)"},
      {"LP(1/0.5) ", nullptr},  // blanks after ")"
      {"LP 1/0.5)", nullptr},
      {"LP(1/0.5", nullptr},
      {"LP(1/0.5))", nullptr},
      {"LP)1/0.5(", nullptr},
      {"(1/0.5)", nullptr},
      {"", nullptr},
      {"LOWPASS(1/0.5)", nullptr},
      {"LP(1/0.5/3)", nullptr},  // more values than settings
      {"ABS(1/2)", nullptr},
      {"EDFFLOATLOG(1/0.5/0.125/mV/x)", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = CreateFilterFromString(C.Text);
    if (C.Written == nullptr) {
      EXPECT_EQ(F, nullptr);
    } else {
      ASSERT_NE(F, nullptr);
      EXPECT_EQ(F->GetFilterString(), C.Written);
    }
  }
}

// In contrast to the malformed texts of the previous test, these have the right shape and a known
// name, and fail only when a value is stored.
TEST(FilterText, ValuesThatAreNotNumbersRaise) {
  // A value that is not a number goes to the string settings; filters without
  // them raise, and the half-built filter is freed (the leak checker watches).
  const char* Texts[] = {
      "LP(1/abc)", "LP(1//0.5)", "LP(1/0,5)", "LP(1/nan)", "LP(1/inf)", "LP(1/1e999)", "EDFFLOATLOG(x/0.5/0.125)"};
  for (const char* Text : Texts) {
    SCOPED_TRACE(Text);
    EXPECT_THROW(CreateFilterFromString(Text), EFilter);
  }
  try {
    CreateFilterFromString("HP(1/fast)");
  } catch (const EFilter& E) {
    // The number in the message is the setting number, not the position in the text: "fast" is the
    // second value and therefore setting 3.
    EXPECT_STREQ(E.what(), "String setting 3 not supported");
  }
}

TEST(FilterText, EnglishNumbersUnderADecimalCommaLocale) {
  // A named object that lives to the end of the test, so that reading, writing and the short
  // description all run under the comma settings.
  TScopedUserFormatSettings Comma(DutchFormatSettings());
  std::unique_ptr<TCustomFilter> F = CreateFilterFromString("HP(1/0.5)");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetSetting(3), 0.5);
  F->SetSetting(3, 0.25);
  EXPECT_EQ(F->GetFilterString(), "HP(1/0.25)");
  EXPECT_EQ(F->ShortDescription(), "HP:0.25Hz");
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Saturation is symmetric: the
// lowest integer of each type is not produced, and -32768 becomes -32767 in 16 bits.
TEST(FilterProcess, IntegerOutputsRoundHalfToEvenAndSaturate) {
  struct Case {
    double Input;
    int16_t Small;
    int32_t Integer;
  };
  const double Inf = std::numeric_limits<double>::infinity();
  // 32767.5 separates the two types: as a 32-bit value it rounds to the even 32768, which 16 bits
  // cannot hold, so there it stops at 32767.
  const std::vector<Case> Cases{
      {2.5, 2, 2},
      {3.5, 4, 4},
      {-2.5, -2, -2},
      {-40000.0, -32767, -40000},
      {-32768.0, -32767, -32768},
      {32767.5, 32767, 32768},
      {32766.5, 32766, 32766},
      {-2147483648.0, -32767, -2147483647},
      {3e9, 32767, 2147483647},
      {1e300, 32767, 2147483647},
  };
  // LP at fs / 4 has A[1] = 0 and B = [G/2, G/2]; from a steady-state start
  // its first output is the input itself, which reaches the output conversion.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Input);
    std::unique_ptr<TCustomFilter> F = CreateFilterFromString("LP(1/64)");
    F->SetSampleFrequency(256);
    F->InputSampleType = fstDouble;
    F->SetSteadyStateStart(true);  // the first output is the input itself
    std::vector<double> In{C.Input};
    std::vector<int16_t> Small(1);
    // The output type has to match the array handed to Process; a mismatch raises EFilter. It is
    // therefore switched before each change of target.
    F->SetOutputSampleType(fstSmallInt);
    // Both range ends are inclusive, so 0 to 0 is one sample.
    F->Process(In, Small, 0, 0);
    EXPECT_EQ(Small[0], C.Small);
    std::vector<int32_t> Integer(1);
    F->SetOutputSampleType(fstInteger);
    // Asked for again because the same filter has already run once, and this run too must give the
    // input as its first output.
    F->SetSteadyStateStart(true);
    F->Process(In, Integer, 0, 0);
    EXPECT_EQ(Integer[0], C.Integer);
  }
  // Infinities saturate by sign (through the rectifier with gain 1 and -1).
  for (double Gain : {1.0, -1.0}) {
    SCOPED_TRACE(Gain);
    std::unique_ptr<TCustomFilter> F = CreateFilterByName("ABS");
    F->SetSampleFrequency(100);
    F->SetFilterGain(Gain);
    F->InputSampleType = fstDouble;
    std::vector<double> In{-Inf};
    std::vector<int16_t> Small(1);
    // No output type was set on this filter, so writing to a 16-bit target relies on that being
    // the default.
    F->Process(In, Small, 0, 0);
    // The rectifier turns minus infinity into plus infinity before the gain applies, so the sign
    // of the result is that of the gain.
    EXPECT_EQ(Small[0], Gain * 32767);
    std::vector<int32_t> Integer(1);
    F->SetOutputSampleType(fstInteger);
    F->Process(In, Integer, 0, 0);
    EXPECT_EQ(Integer[0], Gain * 2147483647);
  }
  // The same rule on a point filter: ABS of -3.5 is 4.
  std::unique_ptr<TCustomFilter> Abs = CreateFilterFromString("ABS(1)");
  Abs->SetSampleFrequency(100);
  Abs->InputSampleType = fstDouble;
  // -3.5 is rectified to 3.5, a tie that goes to the even 4. The 200 is there for the SQR filter
  // below.
  std::vector<double> In{-3.5, 200.0};
  std::vector<int16_t> Out(2);
  Abs->Process(In, Out, 0, 1);
  EXPECT_EQ(Out[0], 4);
  std::unique_ptr<TCustomFilter> Sqr = CreateFilterFromString("SQR(1)");
  Sqr->SetSampleFrequency(100);
  Sqr->InputSampleType = fstDouble;
  // Only sample 1 is processed and it lands in Out[1], since the output index defaults to the
  // first input index: 200 squared is 40000, which saturates.
  Sqr->Process(In, Out, 1, 1);
  EXPECT_EQ(Out[1], 32767);
}

TEST(FilterProcess, FloatOutputsAndNaN) {
  // Recursive filters clamp float outputs; point filters let them overflow.
  std::unique_ptr<TCustomFilter> Lp = MakeFilter("LP(1/64)", 256);
  Lp->SetOutputSampleType(fstSingle);
  Lp->SetSteadyStateStart(true);
  // The steady-state start passes 1e39 through as the first output, beyond the range of a float.
  // The second output is the mean of both inputs, about -5e299, and meets the negative limit.
  std::vector<double> In{1e39, -1e300};
  std::vector<float> Single(2);
  Lp->Process(In, Single, 0, 1);
  EXPECT_FLOAT_EQ(Single[0], 3.4e38f);
  EXPECT_FLOAT_EQ(Single[1], -3.4e38f);

  std::unique_ptr<TCustomFilter> Derivative = MakeFilter("DERIVATIVE(1)", 100);
  // The step between these two samples is already too large for a double, so the expected -1.7e308
  // can only come from the clamp.
  std::vector<double> Extreme{DBL_MAX, -DBL_MAX};
  std::vector<double> Out = RunFilter(*Derivative, Extreme);
  EXPECT_EQ(Out[1], -1.7e308);

  std::unique_ptr<TCustomFilter> Sqr = MakeFilter("SQR(1)", 100);
  Sqr->SetOutputSampleType(fstSingle);
  // The square is 1e40, too large for a float though not for a double; the 1e200 below squares to
  // 1e400, too large for a double as well.
  std::vector<double> Big{1e20};
  std::vector<float> SqrOut(1);
  Sqr->Process(Big, SqrOut, 0, 0);
  EXPECT_TRUE(std::isinf(SqrOut[0]));
  Sqr->SetOutputSampleType(fstDouble);
  std::vector<double> Huge{1e200};
  EXPECT_TRUE(std::isinf(RunFilter(*Sqr, Huge)[0]));

  // A NaN output raises, whatever the output type.
  std::unique_ptr<TCustomFilter> Unstable = MakeFilter("LP(1/10)", 100);
  // The NaN comes in through the gain, which accepts it; the exception is raised only when an
  // output sample is computed.
  Unstable->SetFilterGain(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW(RunFilter(*Unstable, {1.0}), EFilter);
  std::unique_ptr<TCustomFilter> Abs = MakeFilter("ABS(1)", 100);
  Abs->SetOutputSampleType(fstSmallInt);
  std::vector<double> NaN{std::nan("")};
  std::vector<int16_t> Small(1);
  EXPECT_THROW(Abs->Process(NaN, Small, 0, 0), EFilter);
  // A NaN in the middle of a block of a recursive filter's double loop, to each output type.
  std::vector<double> WithNaN(300, 1.0);
  // Placed well inside the 300 samples, so a check of only the first or last output would miss it.
  WithNaN[150] = std::nan("");
  for (TFilterSampleType Type : {fstSmallInt, fstInteger, fstSingle, fstDouble}) {
    SCOPED_TRACE(Type);
    std::unique_ptr<TCustomFilter> Hp = MakeFilter("HP(1/0.3)", 256);
    Hp->SetOutputSampleType(Type);
    std::vector<int16_t> S16(300);
    std::vector<int32_t> S32(300);
    std::vector<float> F32(300);
    std::vector<double> F64(300);
    // Any of the four vector types converts to the parameter type, which lets one lambda serve all
    // the targets.
    auto Run = [&](TFilterSampleArray Target) { Hp->Process(WithNaN, Target, 0, 299); };
    // The target must be the vector that belongs to Type. A wrong one would also raise EFilter,
    // for the type mismatch, and the test would pass without having met the NaN.
    switch (Type) {
      case fstSmallInt: EXPECT_THROW(Run(S16), EFilter); break;
      case fstInteger: EXPECT_THROW(Run(S32), EFilter); break;
      case fstSingle: EXPECT_THROW(Run(F32), EFilter); break;
      case fstDouble: EXPECT_THROW(Run(F64), EFilter); break;
    }
  }
}

// SQR(2) gives 2 * x * x without depending on earlier samples, so each expected number can be
// worked out by hand.
TEST(FilterProcess, RangesTypesAndInPlace) {
  std::unique_ptr<TCustomFilter> F = MakeFilter("SQR(2)", 100);
  std::vector<double> Data{1, 2, 3, 4};
  // Samples 1 and 2 become 2 * 4 = 8 and 2 * 9 = 18; their neighbours 1 and 4 must stay untouched.
  F->Process(Data, Data, 1, 2);  // in place, output index -1 means FromIndex
  EXPECT_EQ(Data, (std::vector<double>{1, 8, 18, 4}));
  std::vector<double> Out(3, 0.0);
  // The last argument shifts the output: Data[0] = 1 gives 2 in Out[1] and Data[1] = 8, from the
  // step above, gives 128 in Out[2].
  F->Process(Data, Out, 0, 1, 1);
  EXPECT_EQ(Out, (std::vector<double>{0, 2, 128}));
  // A range is empty when its end is exactly one below its start, and the start may then equal the
  // length. An end further below, such as 2 to 0, raises.
  F->Process(Data, Out, 4, 3);  // an empty range
  F->Process(Data, Out, 0, -1);

  EXPECT_THROW(F->Process(Data, Out, -1, 0), ERangeError);
  EXPECT_THROW(F->Process(Data, Out, 2, 4), ERangeError);
  EXPECT_THROW(F->Process(Data, Out, 2, 0), ERangeError);
  EXPECT_THROW(F->Process(Data, Out, 0, 3), ERangeError);  // output too short
  // Two samples from output index 2 on would need a length of 4, and Out has 3.
  EXPECT_THROW(F->Process(Data, Out, 0, 1, 2), ERangeError);
  std::vector<int16_t> Wrong(4);
  EXPECT_THROW(F->Process(Data, Wrong, 0, 1), EFilter);
  EXPECT_THROW(F->Process(Wrong, Data, 0, 1), EFilter);

  // Every input type converts.
  std::vector<int16_t> S16{-3};
  std::vector<int32_t> S32{-70000};
  std::vector<float> F32{0.5f};
  std::vector<double> R(1);
  // The declared input type has to follow the array that is passed, just as on the output side.
  F->InputSampleType = fstSmallInt;
  F->Process(S16, R, 0, 0);
  EXPECT_EQ(R[0], 18);
  F->InputSampleType = fstInteger;
  F->Process(S32, R, 0, 0);
  // The square of 70000 does not fit in 32 bits, so the sample has to be converted to double
  // before it is squared.
  EXPECT_EQ(R[0], 2 * 4.9e9);
  F->InputSampleType = fstSingle;
  F->Process(F32, R, 0, 0);
  EXPECT_EQ(R[0], 0.5);
}

// Every filter, in double and in extended precision: filtering in blocks, or
// going back to a snapshot mid-stream, gives the same samples as one run over
// the whole stream.
TEST(FilterState, BlocksAndRestartsMidStreamGiveIdenticalOutput) {
  // The list names each of the 27 types once, followed by four more texts with low corners. A new
  // filter type should be added here, as nothing ties the list to the type count.
  const char* Texts[] = {"LP(1/5)", "HP(1/0.5)", "NOTCH(1/50/2)", "ABS(1)", "BP(1/0.5/30)", "DUE(1/2)", "SE(1/8/10/3)",
                         "G(1/10/2)", "1-G(1/10/2)", "BP12(1/1/20)", "DCATT(1/0.5/3.2)", "1/DCATT(1/0.5/3.2)",
                         "DUE1987(1/2)", "DUE2007(1/2)", "LP05(1/0.3)", "LP05NS(1/2/0.3)", "HP05NS(1/2/0.3)",
                         "MEDIAN(1/0.37)", "SQR(1)", "SQRT(1)", "MEAN(1/0.41)", "PERCENTILLIAN(1/80/0.3)", "DB(1/1)",
                         "1/{1-C*X}(1/0.1)", "DERIVATIVE(1)", "EDFFLOATLOG(1/0.01/0.05)",
                         "EDFFLOATANTILOG(1/0.01/0.05)",
                         // Corners low enough for the recursive loops to run in extended precision.
                         "HP(1/0.005)", "NOTCH(1/1/0.05)", "BP12(1/0.01/0.1)", "LP05NS(1/2/0.01)"};
  std::vector<double> Signal(600);
  // A fixed seed makes the noise the same in each run. The unsigned multiplication wraps modulo
  // 2^32, which is well defined.
  uint32_t Seed = 12345;
  for (size_t I = 0; I < Signal.size(); ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    // The shift keeps the top 24 bits and the division brings them to 0 up to, but not including,
    // 1, so the noise around the sine lies from -0.5 to just below 0.5.
    Signal[I] = 3 * std::sin(0.05 * static_cast<double>(I)) + static_cast<double>(Seed >> 8) / (1u << 24) - 0.5;
  }
  std::vector<double> Noise(100, 0.0);
  // Values from -4 to 5 in a pattern unlike the signal, so any state left over from the detour
  // would show in the output.
  for (size_t I = 0; I < Noise.size(); ++I) Noise[I] = static_cast<double>(I % 7) * 1.5 - 4;
  // To is exclusive here, unlike the inclusive end index of Process.
  auto Slice = [](const std::vector<double>& V, size_t From, size_t To) {
    return std::vector<double>(V.begin() + static_cast<std::ptrdiff_t>(From),
                               V.begin() + static_cast<std::ptrdiff_t>(To));
  };
  for (const char* Text : Texts) {
    SCOPED_TRACE(Text);
    std::unique_ptr<TCustomFilter> Whole = MakeFilter(Text, 100);
    Whole->SetSteadyStateStart(true);
    // One run over the whole stream is the reference that the block and restart runs below must
    // reproduce exactly.
    const std::vector<double> Reference = RunFilter(*Whole, Signal);

    // In blocks of uneven sizes.
    std::unique_ptr<TCustomFilter> Blocks = MakeFilter(Text, 100);
    Blocks->SetSteadyStateStart(true);
    std::vector<double> Out(Signal.size());
    std::vector<double> In = Signal;
    int32_t From = 0;
    // The sizes add up to the 600 samples. The 0 gives an empty range in mid-stream, which must
    // not disturb the filter's state.
    for (int32_t Size : {1, 7, 50, 0, 142, 400}) {
      Blocks->Process(In, Out, From, From + Size - 1);
      From += Size;
    }
    // Compared without a tolerance: the state carried between calls must keep the full precision
    // of the loop, or the first samples of a block would differ slightly.
    EXPECT_EQ(Out, Reference);

    // Back to a snapshot after a detour through other samples.
    std::unique_ptr<TCustomFilter> Restart = MakeFilter(Text, 100);
    Restart->SetSteadyStateStart(true);
    RunFilter(*Restart, Slice(Signal, 0, 300));
    // Taken after samples 0 to 299, so after a restore the filter must continue as if sample 300
    // came next.
    Restart->SaveState();
    RunFilter(*Restart, Noise);
    Restart->RestoreSavedState();
    EXPECT_EQ(RunFilter(*Restart, Slice(Signal, 300, 600)), Slice(Reference, 300, 600));
    Restart->RestoreSavedState();  // the snapshot is kept until cleared
    // The filter has moved on by another 300 samples since the first restore, so this also shows
    // that running does not alter the snapshot itself.
    EXPECT_EQ(RunFilter(*Restart, Slice(Signal, 300, 400)), Slice(Reference, 300, 400));
    Restart->ClearState();
    EXPECT_FALSE(Restart->HasSavedState());

    // A snapshot taken before the filter first ran brings back an empty state.
    std::unique_ptr<TCustomFilter> Early = MakeFilter(Text, 100);
    std::unique_ptr<TCustomFilter> Fresh = MakeFilter(Text, 100);
    // Saved before any samples or coefficients exist; restoring it after the noise must make Early
    // equal to Fresh, which has not run at all.
    Early->SaveState();
    RunFilter(*Early, Noise);
    Early->RestoreSavedState();
    EXPECT_EQ(RunFilter(*Early, Signal), RunFilter(*Fresh, Signal));
  }
}
