// The filter table, the factory by short name and the filter-text reader.
#include "recording/filters/FilterFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "recording/filters/IIRFilters.h"
#include "recording/filters/PointFilters.h"
#include "recording/filters/WindowFilters.h"

namespace quorvel {

namespace {

// Turns short names and filter texts into filter objects, and filter classes back into name
// indexes, through one constant table whose row order is the name index. The text reader starts
// from a filter with default settings and feeds it the values from setting 2 on. The search for
// the lowest rate sends a filter through its own text to get a private copy, then changes the rate
// of that copy only, so the caller's filter stays as it was.
struct TFilterTableEntry {
  const char* ShortName;
  const char* ClassNameUpper;
  std::unique_ptr<TCustomFilter> (*Create)();
};

template <class T>
std::unique_ptr<TCustomFilter> Make() {
  return std::make_unique<T>();
}

// The table is built on the first call and then shared. Moving a row changes the name index of the
// rows it passes. FilterTypeCount has to match the rows: with a larger count the surplus entries
// hold null names, which the lookups would compare with. Both name columns are upper case because
// the lookups raise their key to upper case first.
const std::array<TFilterTableEntry, FilterTypeCount>& FilterTable() {
  static const std::array<TFilterTableEntry, FilterTypeCount> Table{{
      {"LP", "TLPFILTER", &Make<TLPFilter>},
      {"HP", "THPFILTER", &Make<THPFilter>},
      {"NOTCH", "TNOTCHFILTER", &Make<TNotchFilter>},
      {"ABS", "TRECTIFIER", &Make<TRectifier>},
      {"BP", "TBPFILTER", &Make<TBPFilter>},
      {"DUE", "TDUEFILTER", &Make<TDUEFilter>},
      {"SE", "TSEFILTER", &Make<TSEFilter>},
      {"G", "TGFILTER", &Make<TGFilter>},
      {"1-G", "TINVGFILTER", &Make<TInvGFilter>},
      {"BP12", "TBP12FILTER", &Make<TBP12Filter>},
      {"DCATT", "TDCATTFILTER", &Make<TDCattFilter>},
      {"1/DCATT", "TINVDCATTFILTER", &Make<TINVDCattFilter>},
      {"DUE1987", "TDUE1987FILTER", &Make<TDUE1987Filter>},
      {"DUE2007", "TDUE2007FILTER", &Make<TDUE2007Filter>},
      {"LP05", "TLP05FILTER", &Make<TLP05Filter>},
      {"LP05NS", "TLP05NSFILTER", &Make<TLP05NSFilter>},
      {"HP05NS", "THP05NSFILTER", &Make<THP05NSFilter>},
      {"MEDIAN", "TMEDIANFILTER", &Make<TMedianFilter>},
      {"SQR", "TSQRFILTER", &Make<TSqrFilter>},
      {"SQRT", "TSQRTFILTER", &Make<TSqrtFilter>},
      {"MEAN", "TMEANFILTERQUICK", &Make<TMeanFilterQuick>},
      {"PERCENTILLIAN", "TPERCENTILLIANFILTER", &Make<TPercentillianFilter>},
      {"DB", "TDBFILTER", &Make<TdBFilter>},
      {"1/{1-C*X}", "TGAINDIVONEMINUSX", &Make<TGainDivOneMinusX>},
      {"DERIVATIVE", "TDERIVATIVE", &Make<TDerivative>},
      {"EDFFLOATLOG", "TEDFFLOATLOGFILTER", &Make<TEDFFloatLogFilter>},
      {"EDFFLOATANTILOG", "TEDFFLOATANTILOGFILTER", &Make<TEDFFloatAntiLogFilter>},
  }};
  return Table;
}

}  // namespace

std::string FilterShortName(int32_t Index) {
  if (Index < 0 || Index >= FilterTypeCount) {
    throw ERangeError("Index out of range");
  }
  return FilterTable()[static_cast<size_t>(Index)].ShortName;
}

std::unique_ptr<TCustomFilter> CreateFilterByName(std::string_view Name) {
  const std::string Key = UpperCase(Trim(Name));
  for (const TFilterTableEntry& Entry : FilterTable()) {
    if (Key == Entry.ShortName) {
      return Entry.Create();
    }
  }
  return nullptr;
}

// Goes by the text of ClassName, not by the C++ type, so a class that does not override ClassName
// is found under the name of its base.
int32_t FilterNameIndex(const TCustomFilter& Filter) {
  const std::string Key = UpperCase(Filter.ClassName());
  for (size_t I = 0; I < FilterTable().size(); ++I) {
    if (Key == FilterTable()[I].ClassNameUpper) {
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

std::unique_ptr<TCustomFilter> CreateFilterFromString(std::string_view Text) {
  const size_t Open = Text.find('(');
  const size_t Close = Text.find(')');
  // The first closing bracket must also be the last character, so "LP(1/30) " with a trailing
  // blank and "LP(1))" both fall through to the bracket test below and give none.
  if (Open != std::string_view::npos && Close != std::string_view::npos && Close + 1 == Text.size()) {
    std::unique_ptr<TCustomFilter> Filter = CreateFilterByName(Trim(Text.substr(0, Open)));
    if (Filter == nullptr) {
      return nullptr;
    }
    std::string Rest(Text.substr(Open + 1));
    Rest.pop_back();  // the ")"
    const int32_t LastIndex = Filter->SettingCount() + Filter->StringSettingCount();
    // Values start at setting 2 because the text leaves out setting 1, the sample frequency:
    // "LP(1/30)" puts 1 into the gain and 30 into setting 3. "LP()" leaves nothing to read and
    // keeps the defaults.
    for (int32_t Index = 2; !Rest.empty(); ++Index) {
      std::string Token;
      NextToken(Rest, "/", true, Token);
      if (Index > LastIndex) {
        return nullptr;  // more values than the filter has settings
      }
      double Value = 0;
      // Numbers are read with English settings, so the text means the same under every locale. A
      // token that is no number goes to the string setter even in a numeric place, and the base
      // setter answers that with EFilter.
      if (Index <= Filter->SettingCount() && TryStrToFloat(Token, Value, EnglishFormatSettings())) {
        Filter->SetSetting(Index, Value);
      } else {
        Filter->SetStringSetting(Index, Token);
      }
    }
    return Filter;
  }
  if (Text.find('(') != std::string_view::npos || Text.find(')') != std::string_view::npos) {
    return nullptr;
  }
  return CreateFilterByName(Trim(Text));
}

std::string FilterDescriptionOfName(std::string_view Name) {
  const std::unique_ptr<TCustomFilter> Filter = CreateFilterByName(Name);
  return Filter == nullptr ? std::string() : Filter->Description();
}

double LowestSampleFrequency(const TCustomFilter& Filter) {
  std::unique_ptr<TCustomFilter> Copy;
  try {
    Copy = CreateFilterFromString(Filter.GetFilterString());
  } catch (const std::exception&) {
    return -1;
  }
  if (Copy == nullptr) return -1;
  const auto ValidAt = [&Copy](double Rate) {
    Copy->SetSampleFrequency(Rate);
    return Copy->CheckSettings() == 0;
  };
  // The smallest normal double stands for "any positive rate": a frequency setting bound to a
  // share of the rate fails here, so passing means that no setting depends on the rate from below.
  if (ValidAt(std::numeric_limits<double>::min())) return 0;
  // Every test of a setting against the rate compares it with fs / 2, fs / 4 or 1 / fs, some
  // of them strictly: the lowest valid rate is one of these bounds or the next number above.
  std::vector<double> Rates;
  for (int32_t I = 3; I <= Copy->SettingCount(); ++I) {
    const double Value = Copy->GetSetting(I);
    if (!std::isfinite(Value) || Value <= 0) continue;
    // A frequency of 30 Hz gives the candidates 60, 120 and 1/30. A test against fs / 2 first
    // passes at 60, a strict one at the next double above 60, which is why both are tried.
    for (const double Bound : {2 * Value, 4 * Value, 1 / Value}) {
      if (!std::isfinite(Bound) || Bound <= 0) continue;
      Rates.push_back(Bound);
      Rates.push_back(std::nextafter(Bound, std::numeric_limits<double>::infinity()));
    }
  }
  // In ascending order the first rate that passes is the lowest one.
  std::sort(Rates.begin(), Rates.end());
  for (const double Rate : Rates)
    if (ValidAt(Rate)) return Rate;
  return -1;
}

}  // namespace quorvel
