// Shared by the report layer's tests: the template files of tests/templates, a report over them with a
// filled "Rows" data set, and the variables the templates ask for.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/model/Report.h"
#include "report/template/ReportTemplate.h"

namespace quorvel::reporttest {

inline std::string ReadTemplateFile(const std::string& Name) {
  std::ifstream File(std::string(QUORVEL_REPORT_TEMPLATES_DIR) + "/" + Name, std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

struct TRow {
  std::string Name;
  double Value = 0;
  std::string Group;
};

// Gives the user data set Rows the rows and a callback that reads them at the data set's current row.
inline void FillRows(TReport& Report, const std::vector<TRow>& Rows) {
  auto* DataSet = dynamic_cast<TReportUserDataSet*>(Report.FindDataSet("Rows"));
  ASSERT_NE(DataSet, nullptr);
  DataSet->SetRangeEndCount(static_cast<int32_t>(Rows.size()));
  DataSet->SetOnGetValue([DataSet, Rows](const std::string& Field, TVariant& Value) {
    const TRow& Row = Rows.at(static_cast<size_t>(DataSet->RecNo()));
    if (Field == "Name") Value = Row.Name;
    if (Field == "Value") Value = Row.Value;
    if (Field == "Group") Value = Row.Group;
  });
}

// The template Name loaded, with the variables and the compact-mode function the templates use.
inline void LoadTestReport(TReport& Report, const std::string& Name, bool Compact = true) {
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(Report, ReadTemplateFile(Name), Error)) << Name << ": " << Error;
  Report.Variables().AddVariable("Patient", "Patient", std::string("'Doe, J. [test] <x>'"));
  Report.Variables().AddVariable("Report", "RowCount", int32_t{3});
  Report.Variables().AddVariable("Report", "ShowRows", std::string("'yes'"));
  Report.Variables().AddVariable("Report", "Kind", std::string("'data'"));
  Report.Variables().AddVariable("Report", "Tricky", std::string("'[<Kind>] and ''quotes'''"));
  Report.AddFunction("Custom", "function IsReportModeCompact: Boolean",
                     [Compact](const std::string&, const std::vector<TVariant>&) { return TVariant{Compact}; });
}

inline const std::vector<TRow>& ThreeRows() {
  static const std::vector<TRow> Rows = {{"Alpha", 1.25, "A"}, {"Beta", 2.5, "A"}, {"Gamma", -3, "B"}};
  return Rows;
}

}  // namespace quorvel::reporttest
