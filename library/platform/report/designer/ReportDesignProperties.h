// The properties the designer's object inspector shows and edits for a page, a band or an object: each as a
// name, its value written as text (numbers in English form, switches "True"/"False", colours "#RRGGBB") and a
// setter that reads such a text back and refuses what it cannot read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/model/ReportObjects.h"

namespace quorvel {

struct TDesignProperty {
  std::string Name;
  std::string Value;
  // False, changing nothing, when Text is no value of the property; null for properties that are only shown.
  std::function<bool(const std::string& Text)> Set;
};

// The properties of Page, Band or Object (the component must outlive the setters).
std::vector<TDesignProperty> PagePropertiesOf(TReportPage& Page);
std::vector<TDesignProperty> BandPropertiesOf(TReportBand& Band);
std::vector<TDesignProperty> ObjectPropertiesOf(TReportObject& Object);

// The kind names the inspector shows ("Memo", "Picture", "Line", "Chart").
const char* ReportObjectKindName(TReportObjectKind Kind);

// A number as the inspector writes it (English, shortest form).
std::string DesignNumberText(double Value);

}  // namespace quorvel
