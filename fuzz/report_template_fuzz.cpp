// Fuzz target for report templates: any bytes are loaded as a template and, when they load, prepared with fixed
// metrics over a few rows of every user data set (stopped, as Cancel would, after a bounded amount of work), and
// saved and loaded again. Loading either refuses with an error or gives a report that prepares (or fails with an
// error) in bounded time; a saved template must load again. Anything else (a crash, a sanitizer report, an
// escaping exception, a hang) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/engine/ReportEngine.h"
#include "report/model/Report.h"
#include "report/template/ReportTemplate.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "report_template_fuzz: %s\n", What);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TReport Report;
  std::string Error;
  if (!LoadReportTemplate(Report, Text, Error)) {
    if (Error.empty()) Fail("a refused template without an error");
    return 0;
  }
  Report.Variables().AddVariable("Report", "Name", std::string("'[<Name>] O''Brien'"));
  Report.Variables().AddVariable("Report", "Count", int32_t{3});
  for (const auto& DataSet : Report.DataSets()) {
    if (auto* User = dynamic_cast<TReportUserDataSet*>(DataSet.get())) {
      User->SetRangeEndCount(3);
      User->SetOnGetValue(
          [User](const std::string& Field, TVariant& Value) { Value = Field + " " + std::to_string(User->RecNo()); });
    }
  }
  TFixedReportMeasurer Measurer;
  TPreparedReport Prepared;
  // The work is bounded as the user's Cancel bounds it: a template may ask for a billion rows of nothing.
  int64_t Calls = 0;
  int64_t LastDone = 0;
  const auto Progress = [&Calls, &LastDone](int64_t Done, int64_t Total) {
    if (Done < LastDone || Done > Total) Fail("progress out of order");
    LastDone = Done;
    return ++Calls < 2000;
  };
  if (!PrepareReport(Report, Measurer, Prepared, Error, MaxPreparedItems, Progress) && Error.empty())
    Fail("a failed preparation without an error");
  if (Prepared.PageCount() > MaxPreparedPages) Fail("more pages than allowed");
  const std::string Saved = SaveReportTemplateToText(Report);
  TReport Again;
  if (!LoadReportTemplate(Again, Saved, Error)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    Fail("a saved template does not load again");
  }
  if (SaveReportTemplateToText(Again) != Saved) Fail("a saved template reads back differently");
  return 0;
}
