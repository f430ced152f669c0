// The sleep report to a PDF file without a window.
#include "viewer/reports/gui/generator/SleepReportExport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "platform/report/ReportOutput.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "viewer/reports/gui/dialogs/ReportPeriod.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"

namespace quorvel {

namespace {

// The report period in seconds from Origin, as the report dialog finds it or as asked; false with Error when it
// is empty or reaches outside the recorded period.
bool ReportPeriod(TQuorvelReportGenerator& Generator, const TSleepReportRequest& Request, const IHPDateTime& Origin,
                  long double& Start, long double& End, std::string& Error) {
  TEDFFilesList& Files = *Generator.FilesList();
  const IHPDateTime First = Files.GetStartTime();
  const IHPDateTime Last = Files.GetEndTime();
  if (First == nullptr || Last == nullptr) {
    Error = "The recordings have no recorded period";
    return false;
  }
  // The dialog's pickers hold whole seconds.
  const int64_t RecordedStart = WholeSecondsOf(First);
  const int64_t RecordedEnd = WholeSecondsOf(Last);
  const auto FromOrigin = [&Origin](int64_t Seconds) { return DateTimeOfWholeSeconds(Seconds)->SecondsSince(Origin); };
  if (Request.From.has_value() || Request.To.has_value()) {
    Start = Request.From.value_or(FromOrigin(RecordedStart));
    End = Request.To.value_or(FromOrigin(RecordedEnd));
  } else {
    Start = FromOrigin(RecordedStart);
    End = FromOrigin(RecordedEnd);
    TExcludedAnnotationsModule& Annotations = Generator.ExcludedAnnotationsModule();
    long double LightsOff = 0;
    long double LightsOn = 0;
    // The lights at their own instants, as the dialog runs them: the report's rules for instants near an epoch
    // edge apply to the marks, not to their whole seconds.
    if (Annotations.AnnotationList() != nullptr && Annotations.ExecuteOverAllAnnotations() &&
        FindLightsOffPeriod(Annotations.Annotations(), LightsOff, LightsOn)) {
      const IHPDateTime ListStart = Annotations.AnnotationList()->StartDateTime();
      if (ListStart != nullptr) {
        Start = CopyHPDateTimePlusSeconds(ListStart, LightsOff)->SecondsSince(Origin);
        End = CopyHPDateTimePlusSeconds(ListStart, LightsOn)->SecondsSince(Origin);
      }
    }
  }
  // Whole seconds around the recorded period: the report itself is held to the recordings.
  const long double Low = FromOrigin(RecordedStart);
  const long double High = std::max(FromOrigin(RecordedEnd), Last->SecondsSince(Origin));
  if (!std::isfinite(static_cast<double>(Start)) || !std::isfinite(static_cast<double>(End)) || !(End > Start)) {
    Error = "The report period must end after it starts";
    return false;
  }
  if (Start < Low || End > High) {
    Error = Format(
        "The report period (%g s to %g s) reaches outside the recordings (%g s to %g s)",
        {static_cast<double>(Start), static_cast<double>(End), static_cast<double>(Low), static_cast<double>(High)});
    return false;
  }
  return true;
}

}  // namespace

bool ExportSleepReport(TEDFFilesList& Files, int32_t AnnotationFile, const TSleepReportRequest& Request,
                       std::string& Error, std::vector<std::string>* Notes) {
  Error.clear();
  if (Notes != nullptr) Notes->clear();
  auto* Scoring = AnnotationFile >= 0 && AnnotationFile < Files.Count()
                      ? dynamic_cast<TCustomEDFPlusFile*>(Files.Files(AnnotationFile))
                      : nullptr;
  if (Scoring == nullptr) {
    Error = "No EDF+ file holds the annotations to report";
    return false;
  }
  try {
    TQuorvelReportGenerator Generator;
    Generator.SetUp(&Files, Scoring, Request.Scoring, Request.OverviewFolder);
    // Nothing the report reads (the recordings, the overview recordings now open beside them, the template) may
    // be written over, nor may the program's own files.
    TProtectedFiles Inputs;
    AddProtectedFiles(Inputs, Files.FileNames(), "one of the report's inputs");
    AddProtectedFiles(Inputs, {Request.TemplateFileName}, "one of the report's inputs");
    if (const std::string Reason = ForbiddenOutputReason(Request.PdfFileName, Inputs, {}); !Reason.empty()) {
      Error = Format("The report cannot be saved as %s: that file is %s", {Request.PdfFileName, Reason});
      return false;
    }

    // Nor may the outputs named in the settings (the LM interval histogram) write over the template or the
    // program's own files.
    TProtectedFiles Protected = QuorvelOwnFiles();
    AddProtectedFiles(Protected, {Request.TemplateFileName}, ReportTemplateReason);
    AddProtectedFiles(Protected, {Request.PdfFileName}, "the report being saved");
    Generator.Report().XMLReportGenerator()->ModuleList().SetProtectedFiles(std::move(Protected));

    IHPDateTime Origin = Scoring->Annotations().StartDateTime();
    if (Origin == nullptr) Origin = Files.GetStartTime();
    long double Start = 0;
    long double End = 0;
    if (Origin == nullptr || !ReportPeriod(Generator, Request, Origin, Start, End, Error)) {
      if (Error.empty()) Error = "The annotation file has no start";
      return false;
    }
    TQuorvelAnalysisReport& Report = Generator.Report();
    std::string TemplateError;
    if (!LoadReportTemplateFromFile(Report.Report(), Request.TemplateFileName, TemplateError)) {
      // The message names the file once.
      if (const std::string Named = Request.TemplateFileName + ": "; TemplateError.rfind(Named, 0) == 0)
        TemplateError.erase(0, Named.size());
      Error = Format("The report template \"%s\" cannot be read: %s", {Request.TemplateFileName, TemplateError});
      return false;
    }
    if (TCustomEDFplusAnalysisXMLReportGenerator& Analyses = *Report.XMLReportGenerator(); !Analyses.Run(Start, End)) {
      Error = ReportRunFailureText(Analyses, "; ");
      return false;
    }
    if (Notes != nullptr) *Notes = Report.XMLReportGenerator()->Notes();
    Report.SetCompactMode(Request.CompactMode);
    if (!Report.SetAvailableVariables()) {
      Error = "The answers of the report failed their check (the application log says why)";
      return false;
    }
    // The program's report logs a failed preparation and raises it again.
    bool Prepared = false;
    try {
      Prepared = Report.DoPrepareReport(true);
    } catch (const std::exception& E) {
      Error = E.what();
    }
    if (!Prepared) {
      if (Error.empty()) Error = Report.LastError();
      Error = Format("The report template \"%s\" cannot be prepared: %s", {Request.TemplateFileName, Error});
      return false;
    }
    TReportPdfExportFilter Filter(Request.PdfFileName);
    Filter.SetInputs(Inputs);
    Report.SetExportFilter(&Filter);
    const bool Exported = Report.DoExport();
    Report.SetExportFilter(nullptr);
    if (!Exported) {
      Error = Format("The report could not be saved as \"%s\": %s", {Request.PdfFileName, Report.LastError()});
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    Error = E.what();
    return false;
  }
}

}  // namespace quorvel
