// edf-inspect: prints the headers, signals and annotations of recordings (as text or
// JSON), the samples of one signal as CSV, or a timed sum of every sample; runs an automatic
// analysis; writes the sleep report of a scored night as a PDF file (where the build has the
// report, which needs Qt).
#include <iostream>
#include <string>
#include <vector>

#include "tools/edf-inspect/EdfInspect.h"

#ifdef QUORVEL_EDF_INSPECT_REPORT
#include <QGuiApplication>
#include <cstdlib>

#include "recording/files/EDFFilesList.h"
#include "viewer/reports/gui/generator/SleepReportExport.h"

namespace {

// The report is drawn and measured with Qt's fonts: a Qt application without windows.
int WriteReport(const quorvel::inspect::TInspectOptions& Options) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int Argc = 1;
  char Name[] = "edf-inspect";
  char* Argv[] = {Name, nullptr};
  QGuiApplication App(Argc, Argv);
  const auto Write = [&Options](quorvel::TEDFFilesList& Files, int32_t AnnotationFile, uint8_t ScoringMode,
                                std::string& Error) {
    quorvel::TSleepReportRequest Request;
    Request.TemplateFileName = Options.ReportTemplate;
    Request.PdfFileName = Options.ReportPdf;
    Request.From = Options.ReportFrom;
    Request.To = Options.ReportTo;
    Request.ScoringMode = ScoringMode;
    return quorvel::ExportSleepReport(Files, AnnotationFile, Request, Error);
  };
  return quorvel::inspect::RunReport(Options, Write, std::cerr);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> Arguments(argv + 1, argv + argc);
  quorvel::inspect::TInspectOptions Options;
  std::string Error;
  if (!quorvel::inspect::ParseArguments(Arguments, Options, Error)) {
    std::cerr << "edf-inspect: " << Error << "\n" << quorvel::inspect::Usage();
    return 2;
  }
  if (Options.Help) {
    std::cout << quorvel::inspect::Usage();
    return 0;
  }
  if (!Options.ReportTemplate.empty()) {
#ifdef QUORVEL_EDF_INSPECT_REPORT
    return WriteReport(Options);
#else
    std::cerr << "edf-inspect: --report needs a build with the program's windows (Qt)\n";
    return 1;
#endif
  }
  return quorvel::inspect::RunInspect(Options, std::cout, std::cerr);
}
