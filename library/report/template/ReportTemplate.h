// Report template files: XML with the root QVReport, checked against the schema compiled into the library
// (template/QVReport.xsd; ReportTemplateFormat.md describes it), then read with range checks of our own. A
// template is outside input: anything the schema does not allow, the format of other report programs, a
// newer version and pictures that are no PNG, do not decode or are too large (each, or all together) are refused
// with a clear error naming the picture, and nothing outside the file is ever read.
#pragma once

#include <string>

#include "report/model/Report.h"

namespace quorvel {

// The schema of report templates (template/QVReport.xsd).
extern const char QVReportSchema[];

// The version written; templates of a higher version are refused.
inline constexpr int32_t ReportTemplateVersion = 1;

// Replaces the pages and data sets of Report with those of the template Text (variables, functions and events
// stay). False with Error, and Report untouched, when the template is refused.
bool LoadReportTemplate(TReport& Report, const std::string& Text, std::string& Error);
// The same from a file; the report's FileName becomes FileName.
bool LoadReportTemplateFromFile(TReport& Report, const std::string& FileName, std::string& Error);

// The memory the embedded pictures of Report take once decoded, as MaxReportImagesTotalBytes counts it.
int64_t ReportEmbeddedPicturesBytes(const TReport& Report);

// The template text of Report (pictures set by hooks or resources are not saved, embedded PNGs are).
std::string SaveReportTemplateToText(const TReport& Report);
// Writes the file as a whole (a temporary file renamed over it); false with Error when that fails.
bool SaveReportTemplateToFile(TReport& Report, const std::string& FileName, std::string& Error);

}  // namespace quorvel
