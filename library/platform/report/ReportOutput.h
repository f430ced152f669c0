// Prepared reports to PDF files and printers, both through the one renderer.
#pragma once

#include <string>
#include <utility>

#include "foundation/FileOperations.h"
#include "report/engine/PreparedReport.h"

class QPrinter;
class QWidget;

namespace quorvel {

// PDF files are written at this resolution.
inline constexpr int ReportPdfDotsPerInch = 300;

// The PDF file and the print into a file are names the user chose: each is written with ChosenNameOptions(Inputs),
// Inputs being what the report was made from (its template, the templates listed beside it). So Save as PDF and a
// print into a file refuse the same files: those, the files open in the program and the program's own files.

// Writes Prepared as a PDF file (A4 pages, or each page's own size when it is no A4) at 300 dpi with lossless
// images, into a temporary file that replaces FileName at the end. False with Error when anything fails; the
// old file is then untouched.
bool ExportReportToPdf(const TPreparedReport& Prepared, const std::string& FileName, std::string& Error,
                       const TProtectedFiles& Inputs = {});

// Prints Prepared on Printer (its page range, if any, counted from 1), into the file Printer prints into through
// PrintPages. False with Error when nothing prints.
bool PrintPreparedReport(const TPreparedReport& Prepared, QPrinter& Printer, std::string& Error,
                         const TProtectedFiles& Inputs = {});

// Asks for the printer with the print dialog (the report's pages as its range) over Parent; false when the user
// cancels.
bool ChooseReportPrinter(const TPreparedReport& Prepared, QPrinter& Printer, QWidget* Parent);

// Asks for the printer (ChooseReportPrinter) and prints. False when the user cancels or printing fails.
bool PrintPreparedReportWithDialog(const TPreparedReport& Prepared, QWidget* Parent, std::string& Error,
                                   const TProtectedFiles& Inputs = {});

// Where a prepared report is exported to; the reporter is handed one (not owned) by the report dialog.
class TReportExportFilter {
 public:
  virtual ~TReportExportFilter() = default;
  // False with Error when the export fails.
  virtual bool Export(const TPreparedReport& Prepared, std::string& Error) = 0;
};

// Export to the PDF file FileName, which may not replace one of Inputs (ExportReportToPdf).
class TReportPdfExportFilter final : public TReportExportFilter {
 public:
  explicit TReportPdfExportFilter(std::string FileName = {}) : FFileName(std::move(FileName)) {}
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  void SetInputs(TProtectedFiles Value) { FInputs = std::move(Value); }
  bool Export(const TPreparedReport& Prepared, std::string& Error) override {
    return ExportReportToPdf(Prepared, FFileName, Error, FInputs);
  }

 private:
  std::string FFileName;
  TProtectedFiles FInputs;
};

}  // namespace quorvel
