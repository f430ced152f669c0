// The band engine: prepares a report into pages of primitives. Each report page (every page after the data
// page) runs as: page header on every page, report title on the first, then the bands in their order (headers,
// group headers, master data per row and footers), the summary, and the page footer at the bottom of every
// page. A band that does not fit goes to a new page; a band taller than an empty page is cut at the page
// bottom once. Preparation stops with an error past MaxPreparedPages pages, and when its progress function
// says so (a template may ask for a billion rows of nothing). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "report/engine/PreparedReport.h"
#include "report/engine/ReportMeasurer.h"
#include "report/model/Report.h"

namespace quorvel {

inline constexpr int32_t MaxPreparedPages = 10000;
// Primitives of all pages together: bands of no height repeated over many rows add primitives without adding
// pages, so their number has a limit of its own (a 150-page table report holds about 25,000). It is checked as
// primitives are made, before a band is placed.
inline constexpr int64_t MaxPreparedItems = 2000000;

// The gap between a memo's frame and its text, in pixels.
inline constexpr double ReportMemoGapX = 2;
inline constexpr double ReportMemoGapY = 1;

// Told how far a preparation is: Done of Total steps (a step is a row of a master data band or a whole report
// page; Total is known before the first band prints). Called whenever ReportProgressEvery units of work were done
// since the last call (a band printed or skipped, each kilobyte of memo text expanded and each kilobyte wrapped
// are one unit each; a long text is wrapped between calls), so never after more than that; false stops the
// preparation.
using TReportProgressFunction = std::function<bool(int64_t Done, int64_t Total)>;
inline constexpr int64_t ReportProgressEvery = 64;
// The error of a preparation its progress function stopped.
inline constexpr const char* ReportPreparationCancelled = "The preparation of the report was cancelled";

// Prepares Report into Prepared (cleared first). False with Error (an expression error, a band naming a data
// set the report lacks, more than MaxPreparedPages pages or MaxItems primitives, ReportPreparationCancelled);
// Prepared then holds the pages made so far.
bool PrepareReport(TReport& Report, IReportMeasurer& Measurer, TPreparedReport& Prepared, std::string& Error,
                   int64_t MaxItems = MaxPreparedItems, const TReportProgressFunction& OnProgress = nullptr);

}  // namespace quorvel
