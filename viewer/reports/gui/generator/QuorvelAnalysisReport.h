// The program's sleep report: the reporter with the default layout of a new template, the picture views filled
// at print time (keeping a filled picture's proportions within its view's width), logged export, preview, print
// and preparation, and the page footers of the report pages left out of what prints while the template keeps
// them. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"

namespace quorvel {

// The page-footer bands of every report page taken out of Report for as long as the object lives, and put back
// at their places afterwards. The data page (index 0) holds no bands and is never touched.
class TRemovedPageFooters {
 public:
  explicit TRemovedPageFooters(TReport& Report);
  ~TRemovedPageFooters();
  TRemovedPageFooters(const TRemovedPageFooters&) = delete;
  TRemovedPageFooters& operator=(const TRemovedPageFooters&) = delete;
  int32_t Count() const { return static_cast<int32_t>(FRemoved.size()); }

 private:
  struct TRemoved {
    TReportPage* Page;
    size_t Index;
    std::unique_ptr<TReportBand> Band;
  };
  std::vector<TRemoved> FRemoved;
};

class TQuorvelAnalysisReport : public TEDFplusAnalysisReporter_FastReport {
 public:
  using TEDFplusAnalysisReporter_FastReport::TEDFplusAnalysisReporter_FastReport;

  // Fills a picture view before it prints; empty: picture views keep what the template holds.
  std::function<void(TReportPicture& View)> OnFillPicture;

  // A failure is logged ("DoExport", "DoPreview", "DoPrint") and gives false.
  bool DoExport() override;
  bool DoPreview() override;
  bool DoPrint() override;
  // Prepared without the report pages' footers; a failure is logged ("DoPrepareReport") and raised again.
  bool DoPrepareReport(bool ClearLastReport) override;
  // Picture views only, and only with OnFillPicture: the view is filled; when it is auto-sized and stretched and
  // narrower than its new picture, auto-size goes off and its height keeps the picture's proportions.
  void DoBeforePrint(TReportObject& Object) override;
  // The base's empty report, then the default layout: institute and patient header with the logo, the result
  // bands and the parameter descriptions.
  bool DoNewReport() override;
};

}  // namespace quorvel
