// The developer's inspection of recordings: it opens them through the open-files list and
// prints their headers, signal table and annotations as text or as JSON (one object per
// file), the physical values of one signal over a span as CSV, or the sum of every sample
// with the time reading them took. A build and test helper, not a feature of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {
class TCustomEDFFilesList;
class TCustomEDFplusAnnotationList;
class TEDFFilesList;
class TManualAnalysisUserList;
struct TReportScoring;
}  // namespace quorvel

namespace quorvel::inspect {

// Text as a JSON string literal, quotes included. Header and annotation bytes may be any
// byte: well-formed UTF-8 passes unchanged; '"', '\' and the control characters (below 20
// hex, 7F, and U+0080 .. U+009F) are escaped; every byte that is not part of a well-formed
// UTF-8 sequence is read as Windows-1252 (the system code page of the recordings' origin)
// and written as the \uXXXX escape of that character, so 0xFF becomes \u00ff and 0x80
// becomes \u20ac.
std::string JsonString(std::string_view Text);

// Text for a terminal: every byte of a control character (below 20 hex, 7F, and the C1
// controls U+0080 .. U+009F written as UTF-8) and every byte that is not part of well-formed
// UTF-8 (80 .. 9F are C1 controls to a terminal that reads bytes as they come; 0xFF and a
// lone Windows-1252 letter would come out as broken characters) is shown as \xNN, so that the
// bytes of a recording cannot move the cursor, recolour or retitle the terminal, or split the
// tab-separated columns of the text listing. Well-formed UTF-8 passes unchanged.
std::string TerminalText(std::string_view Text);

// A number as JSON: the shortest text that reads back to the same double; null for NaN
// and infinities.
std::string JsonNumber(double Value);

// The check sum of --read-all: a sum of doubles in double precision, compensated. Each
// block is summed in four lanes and the block sums are added with Neumaier's compensation,
// so the error stays near that of one block's sum whatever the number of blocks.
class TCompensatedSum {
 public:
  void Add(const double* Values, size_t N);
  double Value() const { return FSum + FCompensation; }

 private:
  void AddOne(double Value);
  double FSum = 0;
  double FCompensation = 0;
};

struct TInspectOptions {
  // -h, --help: print the usage and nothing else.
  bool Help = false;
  bool Json = false;
  bool ReadAll = false;
  // Open with the annotations read on demand instead of all at opening.
  bool AnnotationsOnDemand = false;
  // --samples LABEL START END (seconds from the file's start)
  bool Samples = false;
  std::string SampleLabel;
  // Read as extended numbers, so that the decimal seconds given are the times meant to a
  // picosecond far into a recording.
  long double SampleStart = 0;
  long double SampleEnd = 0;
  // --analyse NAME --signal DEF... [--set KEY=VALUE]: run an automatic analysis over the files (in the
  // order given, so DEF "0:(3)" is signal 3 of the first file) and print its events as JSON.
  std::string Analyse;
  std::vector<std::string> AnalysisSignals;
  std::vector<std::pair<std::string, std::string>> AnalysisSettings;
  // --report TEMPLATE [--from S] [--to S] --pdf OUT: the sleep report of the files as a PDF file; the period in
  // seconds from the start of the scoring file (RunReport chooses it).
  std::string ReportTemplate;
  std::optional<long double> ReportFrom;
  std::optional<long double> ReportTo;
  std::string ReportPdf;
  std::vector<std::string> Files;
};

// Writes the report of the open files: Files, the index of the annotation file in it and the scorer and scoring
// method the report names; false with Error when nothing was written. Notes gets what the report notes about
// the stages it read (overlapping stages read as the later one).
using TReportWriter = std::function<bool(TEDFFilesList& Files, int32_t AnnotationFile, const TReportScoring& Scoring,
                                         std::string& Error, std::vector<std::string>& Notes)>;

// Parses the command line (without the program name); false with Error set when it is
// malformed. Files are needed unless the usage is asked for.
bool ParseArguments(const std::vector<std::string>& Arguments, TInspectOptions& Options, std::string& Error);

// Runs the inspection, writing to Out and problems to Err; the process exit code (0 when
// every file could be opened and read).
int RunInspect(const TInspectOptions& Options, std::ostream& Out, std::ostream& Err);

// Runs the analysis of Options over the open files and prints one JSON object: the analysis, whether it
// succeeded, its messages and its events (onset and duration in seconds from the analysis start, code, text,
// input and that input's label). False (with the reason on Err) for an unknown analysis, setting or signal.
bool RunAnalysis(TCustomEDFFilesList& List, const TInspectOptions& Options, std::ostream& Out, std::ostream& Err);

// The line that refuses the output file of --pdf when it is a file the command reads (one of the recordings, the
// report template or one of Others: the settings file the scorers come from) or one of the program's own files
// (its settings and log, also where they are not there yet); the same file by device and inode, links followed,
// so that a swapped argument never writes the report over an input. Empty when the output may be written.
std::string ReportTargetRefusal(const TInspectOptions& Options, const std::vector<std::string>& Others = {});

// --report: refuses an output that is one of its inputs (ReportTargetRefusal), opens the files, chooses the scoring
// (the annotation file) among them as the main window's report command does (ChooseReportScoringFile, with Scorers:
// the one scorer's file of those that hold sleep stages, else the one that holds stages), wherever it stands, and
// refuses with the reason, naming the files, when none or several are left, or when the annotations of the one left
// were not read whole (UnreadAnnotationsRefusal, naming it and its records); finds its scorer among Scorers and its
// scoring method as the main window's report does (ReportScoringOfFile: the method its header records, the scorer its
// name carries), DefaultScoringMode only when the header records none, and
// hands them to Write. The exit code: 0 when the report was written, with the report's notes on Err, else 1 with the
// reason on Err.
int RunReport(const TInspectOptions& Options, const TManualAnalysisUserList& Scorers, const TReportWriter& Write,
              std::ostream& Err);

// The scoring method of the list's sleep stages: 1 (AASM) when it holds a stage only AASM names (N1, N2, N3),
// else 0 (R&K).
uint8_t ScoringModeOfAnnotations(TCustomEDFplusAnnotationList& List);

// The scoring method of a scoring file whose header records none: the one the program's settings name in the
// program or user settings file (as the main window reads them), where the global settings exist and name one;
// else ScoringModeOfAnnotations.
uint8_t DefaultScoringMode(TCustomEDFplusAnnotationList& List);

// The scorer accounts of the program settings file ProgramIniFileName, where the viewer keeps them, read
// without changing anything; none when the file does not exist. False with Error when it cannot be read.
bool LoadProgramScorers(const std::string& ProgramIniFileName, TManualAnalysisUserList& Scorers, std::string& Error);

// The usage text.
std::string Usage();

}  // namespace quorvel::inspect
