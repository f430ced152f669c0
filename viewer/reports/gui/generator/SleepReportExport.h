// The sleep report written to a PDF file without a window, in the steps of the report dialog's "Save as PDF": the
// report generator set up over the open files and their annotation (scoring) file as the main window sets it up,
// the template loaded, the period run, the variables set, the report prepared and exported. For tools and tests.
// GUI thread only (the pictures and the text measurer need the Qt application).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel {

class TEDFFilesList;

struct TSleepReportRequest {
  std::string TemplateFileName;
  std::string PdfFileName;
  // Seconds from the start of the annotation file's list. Without them the period the report dialog presets:
  // the longest lights-off interval, else the whole recorded period of the files.
  std::optional<long double> From;
  std::optional<long double> To;
  // The scorer and the scoring method the report names.
  TReportScoring Scoring;
  // The folder of the overview recordings (empty: none).
  std::string OverviewFolder;
  bool CompactMode = true;
};

// Writes the sleep report of the file AnnotationFile of Files to Request.PdfFileName. False with Error when
// anything fails (an index that names no EDF+ file, a period that is empty or outside the recordings, a template
// that cannot be read or prepared, a report module that fails, named with its reason, an export that fails, a PDF
// file that is one of the report's inputs: a recording, an overview recording or the template); no file is
// written then. Notes (when given) gets what the report's run notes about the data it read (the generator's Notes).
bool ExportSleepReport(TEDFFilesList& Files, int32_t AnnotationFile, const TSleepReportRequest& Request,
                       std::string& Error, std::vector<std::string>* Notes = nullptr);

}  // namespace quorvel
