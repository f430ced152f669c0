// edf-inspect: prints the headers, signals and annotations of recordings (as text or
// JSON), the samples of one signal as CSV, or a timed sum of every sample; runs an automatic
// analysis; writes the sleep report of a scored night as a PDF file (where the build has the
// report, which needs Qt).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/edf-inspect/EdfInspect.h"

#ifdef QUORVEL_EDF_INSPECT_REPORT
#include <QGuiApplication>
#include <cstdlib>

#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/gui/generator/SleepReportExport.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace {

// The report is drawn and measured with Qt's fonts: a Qt application without windows.
int WriteReport(const quorvel::inspect::TInspectOptions& Options) {
  // The scorers come from the settings file the program would read; that file is an input too, which the report
  // may not be written over. Nothing is started before that check.
  const std::string ProgramIni = quorvel::FindProgramIniFileName();
  if (const std::string Refusal = quorvel::inspect::ReportTargetRefusal(Options, {ProgramIni}); !Refusal.empty()) {
    std::cerr << Refusal << "\n";
    return 1;
  }
  // The settings the program's window reads (the epoch they name, the scoring method), read only.
  try {
    quorvel::CreateReadOnlySettings(ProgramIni);
  } catch (const std::exception& E) {
    std::cerr << "--report: the settings of " << ProgramIni << " cannot be read (" << E.what()
              << "); the report reads the built-in settings\n";
    try {
      quorvel::CreateReadOnlySettings("");
    } catch (const std::exception&) {
      // Without settings the report reads no named epoch and the method the stages' words name.
    }
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int Argc = 1;
  char Name[] = "edf-inspect";
  char* Argv[] = {Name, nullptr};
  QGuiApplication App(Argc, Argv);
  const auto Write = [&Options](quorvel::TEDFFilesList& Files, int32_t AnnotationFile,
                                const quorvel::TReportScoring& Scoring, std::string& Error,
                                std::vector<std::string>& Notes) {
    quorvel::TSleepReportRequest Request;
    Request.TemplateFileName = Options.ReportTemplate;
    Request.PdfFileName = Options.ReportPdf;
    Request.From = Options.ReportFrom;
    Request.To = Options.ReportTo;
    Request.Scoring = Scoring;
    return quorvel::ExportSleepReport(Files, AnnotationFile, Request, Error, &Notes);
  };
  // The scorers as the program knows them.
  quorvel::TManualAnalysisUserList Scorers;
  if (std::string Error; !quorvel::inspect::LoadProgramScorers(ProgramIni, Scorers, Error))
    std::cerr << "--report: the scorers of " << ProgramIni << " cannot be read (" << Error
              << "); the scorer is reported as Unknown\n";
  return quorvel::inspect::RunReport(Options, Scorers, Write, std::cerr);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // A write past the file size limit fails with "File too large" and is said, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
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
