// The inspection tool: JSON escaping of arbitrary header bytes, numbers, the command line,
// and its output on generated recordings (JSON, samples as CSV, refused files, a save that was
// cut off).
#include "tools/edf-inspect/EdfInspect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/accounts/ManualAnalysisUser.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "testkit/scenarios/Scenarios.h"
#include "testkit/scenarios/StageScenarios.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel::inspect {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::MainField;

TEST(EdfInspectTest, JsonStringEscapes) {
  struct TCase {
    std::string Name, Bytes, Json;
  };
  const std::vector<TCase> Cases{
      {"plain", "EEG Fpz-Cz", "\"EEG Fpz-Cz\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named controls", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\x01\x14\x15\x7f", 4), "\"\\u0001\\u0014\\u0015\\u007f\""},
      {"nul", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"UTF-8 passes", "\xe4\xbb\xb0\xe5\x8d\xa7 \xc3\xa9 \xf0\x9f\x98\x80",
       "\"\xe4\xbb\xb0\xe5\x8d\xa7 \xc3\xa9 \xf0\x9f\x98\x80\""},
      // Bytes outside well-formed UTF-8 are read as Windows-1252.
      {"lone FF",
       "\xff"
       "BIOSEMI",
       "\"\\u00ffBIOSEMI\""},
      {"euro sign", "\x80", "\"\\u20ac\""},
      {"C1 control in UTF-8", "\xc2\x9b", "\"\\u009b\""},
      {"undefined in Windows-1252", "\x81", "\"\\u0081\""},
      {"Latin-1 e acute", "caf\xe9", "\"caf\\u00e9\""},
      {"truncated sequence", "\xe4\xbb", "\"\\u00e4\\u00bb\""},
      {"overlong", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u20ac\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u20ac\\u20ac\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(JsonString(C.Bytes), C.Json);
  }
}

TEST(EdfInspectTest, TerminalTextEscapesControls) {
  struct TCase {
    std::string Name, Bytes, Shown;
  };
  const std::vector<TCase> Cases{
      {"plain", "Obstructive apnea", "Obstructive apnea"},
      {"escape sequences", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"line breaks and tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"nul and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"TAL separators", "\x14\x15", "\\x14\\x15"},
      {"C1 control in UTF-8",
       "\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
      {"UTF-8 letters pass", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xe2\x80\x9c",
       "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xe2\x80\x9c"},
      {"raw C1 bytes",
       "\x9b"
       "31m\x80\x85",
       "\\x9b31m\\x80\\x85"},
      // Bytes outside well-formed UTF-8 would reach the terminal as broken characters.
      {"a cut sequence", "\xe2\x80", "\\xe2\\x80"},
      {"lone Latin-1 letters", "caf\xe9 \xa0", "caf\\xe9 \\xa0"},
      {"C2 at the end", "\xc2", "\\xc2"},
      {"the version of a BDF file",
       "\xff"
       "BIOSEMI",
       "\\xffBIOSEMI"},
      {"backslash stays", "C:\\x", "C:\\x"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TerminalText(C.Bytes), C.Shown);
  }
}

TEST(EdfInspectTest, JsonNumbers) {
  EXPECT_EQ(JsonNumber(30), "30");
  EXPECT_EQ(JsonNumber(0.5), "0.5");
  EXPECT_EQ(JsonNumber(-250.5), "-250.5");
  EXPECT_EQ(JsonNumber(0.1), "0.1");
  EXPECT_EQ(JsonNumber(std::nan("")), "null");
  EXPECT_EQ(JsonNumber(HUGE_VAL), "null");
}

TEST(EdfInspectTest, CompensatedSum) {
  struct TCase {
    std::string Name;
    std::vector<std::vector<double>> Blocks;
    double Sum;
  };
  const std::vector<TCase> Cases{
      {"empty", {}, 0},
      {"small integers", {{1, 2, 3, 4, 5}, {-6}, {}}, 9},
      // A plain double sum loses the ones beside 1e16.
      {"cancellation across blocks", {{1e16}, {1}, {1}, {-1e16}}, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCompensatedSum Sum;
    for (const auto& Block : C.Blocks) Sum.Add(Block.data(), Block.size());
    EXPECT_EQ(Sum.Value(), C.Sum);
  }
  // A night of 0.1s, a second (256 samples) at a time: the error stays that of one
  // block's sum (at most 64 roundings of each value in a lane, 2e-8 here) where a plain
  // running sum of the 25.6 million values drifts by about 1e-3.
  TCompensatedSum Night;
  const std::vector<double> Second(256, 0.1);
  for (int I = 0; I < 100000; ++I) Night.Add(Second.data(), Second.size());
  EXPECT_NEAR(Night.Value(), 2560000.0000000001421, 2e-8);
}

TEST(EdfInspectTest, CommandLineNeedsFilesAndWholeOptions) {
  struct TCase {
    std::vector<std::string> Arguments;
    bool Ok;
  };
  const std::vector<TCase> Cases{
      {{"a.edf"}, true},
      {{"--json", "a.edf", "b.edf"}, true},
      {{"--samples", "EEG", "0", "1.5", "a.edf"}, true},
      {{"--read-all", "--annotations-on-demand", "a.edf"}, true},
      {{"--samples", "EEG", "0", "a.edf"}, false},
      {{"--samples", "EEG", "0", "x", "a.edf"}, false},
      {{"--samples", "SpO2", "nan", "inf", "a.edf"}, false},
      {{"--samples", "SpO2", "0", "-inf", "a.edf"}, false},
      {{"--report", "t.fr3", "--from", "nan", "--to", "2", "--pdf", "r.pdf", "a.edf"}, false},
      {{"--frobnicate", "a.edf"}, false},
      {{"--json"}, false},
      {{"--help"}, true},
      {{"-h", "a.edf"}, true},
      {{"--analyse", "LM", "--signal", "0:(0)", "--set", "Threshold=9", "a.edf"}, true},
      {{"--analyse", "LM", "a.edf"}, false},
      {{"--signal", "0:(0)", "a.edf"}, false},
      {{"--analyse", "LM", "--signal", "0:(0)", "--set", "Threshold", "a.edf"}, false},
      {{"--analyse", "LM", "--signal"}, false},
      {{"--report", "t.fr3", "--pdf", "r.pdf", "a.edf"}, true},
      {{"--report", "t.fr3", "--from", "60", "--to", "3600.5", "--pdf", "r.pdf", "a.edf", "b.edf"}, true},
      {{"--report", "t.fr3", "a.edf"}, false},
      {{"--report", "t.fr3", "--pdf", "r.pdf"}, false},
      {{"--report", "t.fr3", "--from", "60", "--pdf", "r.pdf", "a.edf"}, false},
      {{"--report", "t.fr3", "--from", "one", "--to", "2", "--pdf", "r.pdf", "a.edf"}, false},
      {{"--pdf", "r.pdf", "a.edf"}, false},
      {{"--report", "t.fr3", "--pdf", "r.pdf", "--json", "a.edf"}, false},
      {{"--report", "t.fr3", "--pdf"}, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Arguments));
    TInspectOptions Options;
    std::string Error;
    EXPECT_EQ(ParseArguments(C.Arguments, Options, Error), C.Ok);
    EXPECT_EQ(Error.empty(), C.Ok);
  }
  // Which argument is wrong.
  for (const auto& [Arguments, Said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--samples", "SpO2", "nan", "inf", "a.edf"}, "--samples: START \"nan\" is not a number of seconds"},
           {{"--samples", "SpO2", "0", "inf", "a.edf"}, "--samples: END \"inf\" is not a number of seconds"},
           {{"--samples", "SpO2", "0", "1e99999", "a.edf"}, "--samples: END \"1e99999\" is not a number of seconds"},
       }) {
    TInspectOptions Options;
    std::string Error;
    EXPECT_FALSE(ParseArguments(Arguments, Options, Error));
    EXPECT_EQ(Error, Said);
  }
  TInspectOptions Options;
  std::string Error;
  ASSERT_TRUE(ParseArguments({"--samples", "EEG", "1", "2.5", "x.edf"}, Options, Error));
  EXPECT_EQ(Options.SampleLabel, "EEG");
  EXPECT_EQ(Options.SampleStart, 1);
  EXPECT_EQ(Options.SampleEnd, 2.5);
  EXPECT_EQ(Options.Files, std::vector<std::string>{"x.edf"});
  EXPECT_FALSE(Options.Help);
  ASSERT_TRUE(ParseArguments({"--help"}, Options, Error));
  EXPECT_TRUE(Options.Help);
  TInspectOptions Report;
  ASSERT_TRUE(
      ParseArguments({"--report", "t.fr3", "--to", "90", "--from", "1.5", "--pdf", "r.pdf", "a.edf"}, Report, Error));
  EXPECT_EQ(Report.ReportTemplate, "t.fr3");
  EXPECT_EQ(Report.ReportPdf, "r.pdf");
  EXPECT_EQ(Report.ReportFrom, 1.5L);
  EXPECT_EQ(Report.ReportTo, 90.0L);
}

// --report opens the files and hands the one file that holds sleep stages to the writer, wherever it stands, with
// the scoring method its header records (else the one its stages suggest) and the scorer whose file extension ends
// its name, found in the program settings as the viewer keeps them; what cannot be opened or written, no file of
// stages or several, ends with 1 and the reason. The report's notes follow a written report on standard error.
TEST(EdfInspectReportTest, TheFileOfTheStagesWithTheMethodAndScorerItRecords) {
  testsupport::TTempFolder Folder;
  const auto Write = [&Folder](const std::string& Name, EdfFormat Format, const std::vector<std::string>& Stages,
                               const std::string& Method = "") {
    EdfBuilder B;
    B.Format(Format).Start(2024, 2, 3, 22, 0, 0).RecordDuration(30).Records(4);
    if (!Method.empty()) B.Recording("Startdate 03-FEB-2024 X X X SleepScoring=" + Method);
    B.AddSignal(
        EdfSignal("EEG").Dimension("uV").Physical(-100, 100).SamplesPerRecord(3).Values([](double) { return 0.0; }));
    if (Format != EdfFormat::Edf) B.AddAnnotationSignal();
    for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(30.0 * static_cast<double>(I), Stages[I], 30);
    std::string Path = Folder.File(Name);
    B.WriteTo(Path);
    return Path;
  };
  const std::string Plain = Write("psg.edf", EdfFormat::Edf, {});
  // A recording with events of its own, and a plain EDF hypnogram signal.
  const std::string Events = Write("events.edf", EdfFormat::EdfPlusC, {"Lights off", "Apnea"});
  const std::string Hypnogram = [&Folder] {
    EdfBuilder B;
    B.Format(EdfFormat::Edf).Start(2024, 2, 3, 22, 0, 0).RecordDuration(30).Records(4);
    B.AddSignal(EdfSignal("Hypnogram").Physical(0, 9).SamplesPerRecord(1).Values([](double) { return 2.0; }));
    std::string Path = Folder.File("hypnogram.rec");
    B.WriteTo(Path);
    return Path;
  }();
  // Another program's words: capitals, AASM in small letters, tagged.
  const std::string Capitals =
      Write("capitals.edf", EdfFormat::EdfPlusC, {"SLEEP STAGE W", "sleep stage n1", "Sleep Stage 2@@jd"});
  const std::vector<std::string> RKStages{"Sleep stage W", "Sleep stage 1", "Sleep stage 4"};
  const std::string RK = Write("rk.edf", EdfFormat::EdfPlusC, RKStages);
  const std::string AASM = Write("aasm.edf", EdfFormat::EdfPlusC, {"Sleep stage W", "Sleep stage N3@@EEG"});
  // The viewer stores AASM stages 1 to 3 with the R&K texts; its header names the method.
  const std::string ViewerAASM = Write("psg_JD.edf", EdfFormat::EdfPlusC, RKStages, "AASM2007");
  const std::string RecordedRK = Write("psg_x_jd.edf", EdfFormat::EdfPlusC, {"Sleep stage N2"}, "R&K");
  // A scoring whose first record lost the closing byte of its lights-off mark to the next record.
  const std::string Damaged = Folder.File("damaged.edf");
  testsupport::WriteScoringWithALongFirstRecord(Damaged);

  // The program settings file, as the viewer's options write the scorers into it: "psg_x_jd" ends in "_jd" too,
  // but is the file of the longer extension.
  const std::string Ini = Folder.File("quorvel.ini");
  {
    TManualAnalysisUser Jd, Xjd;
    Jd.SetName("jd");
    Jd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
    Jd.SetFileExt("jd");
    Jd.SetFullName("J. Doe");
    Xjd.SetName("xjd");
    Xjd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
    Xjd.SetFileExt("x_jd");
    Xjd.SetFullName("X. J. Doe");
    std::ofstream(Ini) << "[ManualAnalysisUsers]\nUser0=" << Jd.ToCSV() << "\nUser1=" << Xjd.ToCSV() << "\n";
  }
  const std::string Before = testsupport::ReadWholeFile(Ini);
  TManualAnalysisUserList Scorers;
  std::string Error;
  ASSERT_TRUE(LoadProgramScorers(Ini, Scorers, Error)) << Error;
  ASSERT_EQ(Scorers.Count(), 2);
  EXPECT_EQ(testsupport::ReadWholeFile(Ini), Before);
  TManualAnalysisUserList None;
  EXPECT_TRUE(LoadProgramScorers(Folder.File("none.ini"), None, Error));
  EXPECT_EQ(None.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder.File("none.ini")));

  struct TCase {
    std::vector<std::string> Files;
    bool Written;  // what the writer answers
    int Code;
    int32_t AnnotationFile;  // -1: the writer is not called
    uint8_t Mode;
    std::string Scorer;
    std::string Err;
    std::string Pdf = "r.pdf";
  };
  // A PDF named as one of the recordings, or as a link to it, is refused before anything is opened.
  const std::string LinkToRK = Folder.File("link.edf");
  std::filesystem::create_symlink(RK, LinkToRK);
  const auto Refused = [](const std::string& Pdf) {
    return "--report: the report cannot be saved as " + Pdf + ": that file is one of the recordings being reported\n";
  };
  const std::string PlainBefore = testsupport::ReadWholeFile(Plain);
  const std::string RKBefore = testsupport::ReadWholeFile(RK);
  const std::string NoStages = "--report: no EDF+ file among the files holds sleep-stage annotations to report";
  const std::vector<TCase> Cases{
      {{RK, Plain}, true, 0, 0, 0, "Unknown", "--report: the note\n"},
      {{Plain, RK, Events}, true, 0, 1, 0, "Unknown", "--report: the note\n"},
      {{Events, RK}, true, 0, 1, 0, "Unknown", "--report: the note\n"},
      {{RK, Events, Hypnogram}, true, 0, 0, 0, "Unknown", "--report: the note\n"},
      {{Events, Capitals}, true, 0, 1, 1, "Unknown", "--report: the note\n"},
      {{Plain, ViewerAASM}, true, 0, 1, 1, "J. Doe", "--report: the note\n"},
      {{Plain, RecordedRK}, true, 0, 1, 0, "X. J. Doe", "--report: the note\n"},
      {{AASM, Plain}, false, 1, 0, 1, "Unknown", "--report: no room\n"},
      {{Plain}, true, 1, -1, 0, "", NoStages + "\n"},
      {{Events, Hypnogram},
       true,
       1,
       -1,
       0,
       "",
       NoStages + "; the hypnogram signal of the plain EDF file " + Hypnogram + " is not read\n"},
      {{Plain, RK, AASM},
       true,
       1,
       -1,
       0,
       "",
       "--report: 2 files hold sleep-stage annotations (" + RK + ", " + AASM +
           "); give only the scoring file among "
           "them\n"},
      {{Plain, Damaged},
       true,
       1,
       -1,
       0,
       "",
       "--report: No report is made from " + Damaged +
           ": its annotations were not read whole, so the report would leave out what they hold. Annotations of data "
           "record 0 cannot be read: the last annotation list has no closing byte 0\n"},
      {{RK, Folder / "missing.edf"}, true, 1, -1, 0, "", Folder / "missing.edf: cannot be opened"},
      {{RK, Plain}, true, 1, -1, 0, "", Refused(Plain), Plain},
      {{RK, Plain}, true, 1, -1, 0, "", Refused(LinkToRK), LinkToRK},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Files));
    TInspectOptions Options;
    Options.ReportTemplate = "t.fr3";
    Options.ReportPdf = C.Pdf;
    Options.Files = C.Files;
    int32_t Given = -1;
    TReportScoring Scoring{"none", 9};
    const auto Writer = [&](TEDFFilesList&, int32_t AnnotationFile, const TReportScoring& Found, std::string& Why,
                            std::vector<std::string>& Notes) {
      Given = AnnotationFile;
      Scoring = Found;
      if (!C.Written) Why = "no room";
      Notes = {"the note"};
      return C.Written;
    };
    std::ostringstream Err;
    EXPECT_EQ(RunReport(Options, Scorers, Writer, Err), C.Code);
    EXPECT_EQ(Given, C.AnnotationFile);
    if (C.AnnotationFile >= 0) {
      EXPECT_EQ(Scoring.ScoringMode, C.Mode);
      EXPECT_EQ(Scoring.ScorerName, C.Scorer);
    }
    if (C.Code == 0 || C.AnnotationFile >= 0 || C.Err.starts_with("--report:"))
      EXPECT_EQ(Err.str(), C.Err);
    else
      EXPECT_EQ(Err.str().substr(0, C.Err.size()), C.Err);
  }
  EXPECT_EQ(testsupport::ReadWholeFile(Plain), PlainBefore);
  EXPECT_EQ(testsupport::ReadWholeFile(RK), RKBefore);

  // A method the lab's settings name is the window's, for a scoring whose header records none: it goes before the
  // words of the stages. A header's method goes before both.
  struct TNamed {
    std::string Setting;
    std::string File;
    uint8_t Mode;
  };
  for (const TNamed& N : std::vector<TNamed>{{"R&K", Capitals, 0}, {"AASM2007", RK, 1}, {"R&K", ViewerAASM, 1}}) {
    SCOPED_TRACE(N.Setting + " " + N.File);
    const std::string Named = Folder.File("named.ini");
    std::ofstream(Named) << "[SleepAnalysis]\nMode=" << N.Setting << "\n";
    CreateReadOnlySettings(Named);
    TInspectOptions Options;
    Options.ReportTemplate = "t.fr3";
    Options.ReportPdf = "r.pdf";
    Options.Files = {Plain, N.File};
    TReportScoring Scoring{"none", 9};
    const auto Writer = [&Scoring](TEDFFilesList&, int32_t, const TReportScoring& Found, std::string&,
                                   std::vector<std::string>&) {
      Scoring = Found;
      return true;
    };
    std::ostringstream Err;
    EXPECT_EQ(RunReport(Options, Scorers, Writer, Err), 0) << Err.str();
    FreeSettings();
    EXPECT_EQ(Scoring.ScoringMode, N.Mode);
  }
}

// The form the guide prints, --report T --pdf R RECORDING.edf SCORING.edf, over a recording that carries stages of
// its own (as the demo night does) beside the scoring file: the command reports the scorer's file, known by the
// scorer's file extension in its name or by its header (annotations only, as scoring writes it), in either order,
// and refuses only when several such files are left, naming them.
// Nor is the PDF ever one of the program's own settings files, which the command does not read: the user settings
// the program settings name, and the program settings where the next start looks for them, also before either
// exists (a PDF there would be the settings that start reads). Only looked at: nothing is made.
TEST(EdfInspectReportTest, ThePdfIsNeverOneOfTheProgramsSettingsFiles) {
  testsupport::TTempFolder Folder;
  testsupport::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Folder / "config");
  Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
  const std::string Program =
      Folder.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\nUserINIFileName=" + (Folder / "mine/user.ini") + "\r\n");
  const std::string User = Folder.MakeFile("mine/user.ini", "[Main]\r\n");
  std::filesystem::create_symlink(User, Folder / "link.pdf");
  const auto Refused = [](const std::string& Pdf) {
    return "--report: the report cannot be saved as " + Pdf + ": that file is a settings file of Quorvel";
  };
  const auto Refusal = [](const std::string& Pdf) {
    TInspectOptions Options;
    Options.ReportTemplate = "t.fr3";
    Options.ReportPdf = Pdf;
    return ReportTargetRefusal(Options);
  };
  for (const std::string& Pdf : {User, Folder / "link.pdf", Program}) {
    SCOPED_TRACE(Pdf);
    EXPECT_EQ(Refusal(Pdf), Refused(Pdf));
  }
  // Without program settings, the user settings are those of the built-in default.
  std::filesystem::remove(Program);
  const auto Before = Folder.Listing();
  for (const std::string& Pdf : {Program, Folder / "config/Quorvel/quorvel_user.ini"}) {
    SCOPED_TRACE(Pdf);
    EXPECT_EQ(Refusal(Pdf), Refused(Pdf));
  }
  EXPECT_EQ(Refusal(User), "");
  EXPECT_EQ(Refusal(Folder / "r.pdf"), "");
  EXPECT_EQ(Folder.Listing(), Before);
}

// Nor the viewer's log, which this command never writes: the log file, through a link, or a part not there yet.
TEST(EdfInspectReportTest, ThePdfIsNeverTheViewersLog) {
  testsupport::TTempFolder Folder;
  testsupport::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Folder / "config");
  Env.Set("XDG_STATE_HOME", Folder / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
  const std::string Log = Folder.MakeFile("state/quorvel/ApplicationLog.txt", "a log line\n");
  std::filesystem::create_symlink(Log, Folder / "log.pdf");
  const auto Before = Folder.Listing();
  for (const std::string& Pdf : {Log, Folder / "log.pdf", Folder / "state/quorvel/ApplicationLog.2.txt"}) {
    SCOPED_TRACE(Pdf);
    TInspectOptions Options;
    Options.ReportTemplate = "t.fr3";
    Options.ReportPdf = Pdf;
    EXPECT_EQ(ReportTargetRefusal(Options),
              "--report: the report cannot be saved as " + Pdf + ": that file is the log file of Quorvel");
  }
  EXPECT_EQ(Folder.Listing(), Before);
}

TEST(EdfInspectReportTest, ARecordingWithStagesOfItsOwnReportsItsScoringFile) {
  testsupport::TTempFolder Folder;
  const auto Write = [&Folder](const std::string& Name, bool Signals, const std::string& Method) {
    EdfBuilder B;
    B.Format(EdfFormat::EdfPlusC)
        .Start(2024, 2, 3, 22, 0, 0)
        .Recording("Startdate 03-FEB-2024 X X X SleepScoring=" + Method);
    if (Signals) {
      B.RecordDuration(30).Records(4);
      B.AddSignal(
          EdfSignal("EEG").Dimension("uV").Physical(-100, 100).SamplesPerRecord(3).Values([](double) { return 0.0; }));
      B.AddAnnotationSignal();
    } else {
      B.RecordDuration(0).Records(1).AddAnnotationSignal(1024);
    }
    for (int I = 0; I < 4; ++I) B.Annotate(30.0 * I, I % 2 == 0 ? "Sleep stage W" : "Sleep stage 2", 30);
    std::string Path = Folder.File(Name);
    B.WriteTo(Path);
    return Path;
  };
  const std::string Recording = Write("night.edf", true, "R&K");
  const std::string Scoring = Write("night_jd.edf", false, "AASM2007");
  const std::string Other = Write("night_xy.edf", false, "R&K");
  // A scorer's file with signals of its own, known by its name alone.
  const std::string Named = Write("psg_jd.edf", true, "AASM2007");
  TManualAnalysisUserList Scorers;
  TManualAnalysisUser& Jd = Scorers.GetUser(Scorers.Add("jd"));
  Jd.SetFileExt("jd");
  Jd.SetFullName("J. Doe");
  const TManualAnalysisUserList None;
  struct TCase {
    std::vector<std::string> Files;
    bool Accounts;
    int Code;
    int32_t AnnotationFile;
    std::string Scorer;
    std::string Err;
  };
  const std::vector<TCase> Cases{
      {{Recording, Scoring}, true, 0, 1, "J. Doe", ""},
      {{Scoring, Recording}, false, 0, 0, "Unknown", ""},
      {{Recording, Named}, true, 0, 1, "J. Doe", ""},
      {{Recording, Named},
       false,
       1,
       -1,
       "",
       "--report: 2 files hold sleep-stage annotations (" + Recording + ", " + Named +
           "); give only the scoring file among them\n"},
      {{Recording, Scoring, Other},
       true,
       1,
       -1,
       "",
       "--report: 2 scorers' files hold sleep-stage annotations (" + Scoring + ", " + Other +
           "); give only the scoring file among them\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Files));
    std::vector<std::string> Arguments{"--report", "t.fr3", "--pdf", Folder.File("r.pdf")};
    Arguments.insert(Arguments.end(), C.Files.begin(), C.Files.end());
    TInspectOptions Options;
    std::string Error;
    ASSERT_TRUE(ParseArguments(Arguments, Options, Error)) << Error;
    int32_t Given = -1;
    TReportScoring Reported;
    const auto Writer = [&](TEDFFilesList&, int32_t AnnotationFile, const TReportScoring& Found, std::string&,
                            std::vector<std::string>&) {
      Given = AnnotationFile;
      Reported = Found;
      return true;
    };
    std::ostringstream Err;
    EXPECT_EQ(RunReport(Options, C.Accounts ? Scorers : None, Writer, Err), C.Code);
    EXPECT_EQ(Err.str(), C.Err);
    EXPECT_EQ(Given, C.AnnotationFile);
    if (C.AnnotationFile < 0) continue;
    EXPECT_EQ(Reported.ScorerName, C.Scorer);
    EXPECT_EQ(Reported.ScoringMode, 1) << "the scoring file's method, not the recording's";
  }
}

class EdfInspectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EdfBuilder Builder;
    Builder.Patient("P-1 F X Name")
        .Start(2024, 2, 3, 4, 5, 6)
        .RecordDuration(1)
        .Records(3)
        .RecordOnsets({0.5, 1.5, 2.5})
        .AddSignal(
            EdfSignal("EEG").Dimension("uV").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(4).DigitalValues(
                std::vector<int16_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -100}))
        .AddAnnotationSignal()
        .Annotate(1.75, "Say \"hi\"\tnow", 2.0)
        .Annotate(2.5, "caf\xe9");
    Name = Folder.File("night.edf");
    Builder.WriteTo(Name);
  }

  int Run(const std::vector<std::string>& Arguments, std::string& Out) {
    std::string Err;
    return Run(Arguments, Out, Err);
  }
  int Run(const std::vector<std::string>& Arguments, std::string& Out, std::string& Err) {
    TInspectOptions Options;
    std::string Error;
    EXPECT_TRUE(ParseArguments(Arguments, Options, Error)) << Error;
    std::ostringstream OutStream, ErrStream;
    const int Code = RunInspect(Options, OutStream, ErrStream);
    Out = OutStream.str();
    Err = ErrStream.str();
    return Code;
  }

  testsupport::TTempFolder Folder;
  std::string Name;
};

TEST_F(EdfInspectFileTest, JsonOfARecording) {
  std::string Out;
  ASSERT_EQ(Run({"--json", Name}, Out), 0);
  // Annotations read on demand are listed the same.
  std::string OnDemand;
  ASSERT_EQ(Run({"--json", "--annotations-on-demand", Name}, OnDemand), 0);
  EXPECT_EQ(OnDemand, Out);
  const std::string Expected =
      "{\"file\":\"" + Name +
      "\",\"status\":0,\"errors\":[],\"version\":\"0       \",\"patient\":\"P-1 F X Name\","
      "\"recording\":\"Startdate 03-FEB-2024 X X X\",\"startdate\":\"03.02.24\",\"starttime\":\"04.05.06\","
      "\"start\":\"2024-02-03T04:05:06.500\",\"header_bytes\":768,\"reserved\":\"EDF+C\",\"records\":3,"
      "\"record_duration\":1,\"signals\":[{\"label\":\"EEG\",\"transducer\":\"\",\"dimension\":\"uV\","
      "\"physical_min\":-100,\"physical_max\":100,\"digital_min\":-100,\"digital_max\":100,\"prefiltering\":\"\","
      "\"samples_per_record\":4,\"is_annotation\":false},{\"label\":\"EDF Annotations\"";
  EXPECT_EQ(Out.substr(0, Expected.size()), Expected);
  EXPECT_NE(Out.find("\"annotations\":[{\"onset\":1.75,\"duration\":2,\"text\":\"Say \\\"hi\\\"\\tnow\",\"signal\":0},"
                     "{\"onset\":2.5,\"duration\":null,\"text\":\"caf\\u00e9\",\"signal\":0}]}\n"),
            std::string::npos)
      << Out;
}

TEST_F(EdfInspectFileTest, TextEndsWithASummaryLine) {
  std::string Out;
  ASSERT_EQ(Run({Name}, Out), 0);
  EXPECT_EQ(Out.rfind("File: " + Name + "\n", 0), 0u) << Out;
  const size_t LastLine = Out.rfind('\n', Out.size() - 2) + 1;
  EXPECT_EQ(Out.substr(LastLine), "Summary: 2 signals, 3 records, 3 s of data (0:00:03), 2 annotations\n") << Out;
}

TEST_F(EdfInspectFileTest, SamplesAndReadAll) {
  std::string Out;
  // Seconds from the file's start (04:05:06.5): record 1 begins at 1 s, a sample every 0.25 s.
  ASSERT_EQ(Run({"--samples", "EEG", "0.75", "1.5", Name}, Out), 0);
  EXPECT_EQ(Out, "time,value\n0.75,30\n1,40\n1.25,50\n");
  // 0 + 10 + ... + 100 - 100 = 450, with the annotations read at opening or on demand.
  for (const char* Option : {"--read-all", "--annotations-on-demand"}) {
    SCOPED_TRACE(Option);
    ASSERT_EQ(Run({"--read-all", Option, Name}, Out), 0);
    EXPECT_EQ(Out.rfind(Name + ": 12 samples, sum 450, ", 0), 0u) << Out;
  }
  EXPECT_EQ(Run({"--samples", "EMG", "0", "1", Name}, Out), 1);
}

// Texts of a recording reach the terminal with their control characters shown, never acted on.
TEST_F(EdfInspectFileTest, TheTextListingShowsControlCharacters) {
  EdfBuilder Builder;
  Builder.Patient("P-1 \x1b[31mred")
      .Recording("Startdate 03-FEB-2024 X \x1b[2J X")
      .Start(2024, 2, 3, 4, 5, 6)
      .RecordDuration(1)
      .Records(1)
      .AddSignal(EdfSignal("EEG\x07").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(4))
      .AddAnnotationSignal()
      .Annotate(0.5, "x\x1b]0;pwned\x07gone\r\x1b[2J")
      .Annotate(0.75, "two\ttabs\there")
      .Annotate(0.8,
                "\x9b"
                "31mC1 \xc2\x9b"
                "0m");
  const std::string Hostile = Folder.File("hostile.edf");
  Builder.WriteTo(Hostile);
  std::string Out;
  ASSERT_EQ(Run({Hostile}, Out), 0);
  for (const char C : Out) {
    const auto Byte = static_cast<unsigned char>(C);
    ASSERT_TRUE(Byte >= 0x20 || C == '\n' || C == '\t') << "byte " << int(Byte) << " in\n" << Out;
  }
  EXPECT_NE(Out.find("Patient: P-1 \\x1b[31mred"), std::string::npos) << Out;
  EXPECT_NE(Out.find("  0\tEEG\\x07\t"), std::string::npos) << Out;
  EXPECT_NE(Out.find("\tx\\x1b]0;pwned\\x07gone\\x0d\\x1b[2J\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("\ttwo\\x09tabs\\x09here\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("\t\\x9b31mC1 \\xc2\\x9b0m\n"), std::string::npos) << Out;
  // Both fields say that they are read although they break the rules.
  for (const char* Field : {"patient", "recording"}) {
    EXPECT_NE(Out.find("Error 1006: The header field \"" + std::string(Field) +
                       "\" is accepted although it holds characters outside printable ASCII\n"),
              std::string::npos)
        << Out;
  }
}

TEST_F(EdfInspectFileTest, RefusedFiles) {
  std::string Out;
  const std::string Missing = Folder.File("missing.edf");
  EXPECT_EQ(Run({"--json", Missing, Name}, Out), 1);
  EXPECT_EQ(Out.substr(0, Out.find('\n') + 1),
            "{\"file\":\"" + Missing +
                "\",\"status\":null,\"errors\":[{\"code\":1000,\"text\":\"Cannot open file \\\"" + Missing +
                "\\\": No such file or directory\"}]}\n");
  EXPECT_NE(Out.find("{\"file\":\"" + Name + "\",\"status\":0"), std::string::npos);
  // Text output names the file and the error, and no header a file that has none.
  EXPECT_EQ(Run({Missing}, Out), 1);
  EXPECT_EQ(Out,
            "File: " + Missing + "\nError 1000: Cannot open file \"" + Missing + "\": No such file or directory\n");
  // A pipe nobody writes is refused at once.
  const std::string Fifo = Folder.File("pipe.edf");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  ::alarm(10);
  EXPECT_EQ(Run({Fifo}, Out), 1);
  ::alarm(0);
  EXPECT_EQ(Out, "File: " + Fifo + "\nError 1000: Cannot open file \"" + Fifo + "\": not a regular file\n");
  // A header whose signals cannot fit in the file says that first and lists none of them.
  EdfBuilder Claims;
  Claims.Records(1).AddSignal(EdfSignal("EEG").SamplesPerRecord(4));
  Claims.RawField(MainField::NumberOfSignals, "9999").RawField(MainField::HeaderBytes, "2560000").TruncateAt(256);
  const std::string Short = Folder.File("short.edf");
  Claims.WriteTo(Short);
  EXPECT_EQ(Run({Short}, Out), 1);
  EXPECT_EQ(Out.substr(0, Out.find("Status:")),
            "File: " + Short +
                "\nError 1002: Invalid file format: the header of 9999 signals takes 2560000 bytes, more than the 256 "
                "bytes of the file\n");
  EXPECT_NE(Out.find("\nSignals: 9999 (their headers are not in the file)\nSummary: "), std::string::npos) << Out;
  EXPECT_EQ(Run({"--json", Short}, Out), 1);
  EXPECT_NE(Out.find("\"signals\":[]"), std::string::npos) << Out.substr(0, 2000);
  const std::string Junk = Folder.MakeFile("junk.edf", "not a recording");
  EXPECT_EQ(Run({Junk}, Out), 1);
  const std::string JunkRefusal = "Invalid file format: the file is shorter than the 256 bytes of a header";
  EXPECT_EQ(Out, "File: " + Junk + "\nError 1002: " + JunkRefusal + "\n");
  EXPECT_EQ(Run({"--json", Junk}, Out), 1);
  EXPECT_EQ(Out, "{\"file\":\"" + Junk + "\",\"status\":null,\"errors\":[{\"code\":1002,\"text\":\"" + JunkRefusal +
                     "\"}]}\n");
  // The samples and the sums have no listing: the refusal goes to the error stream, and the exit
  // code says that a file was not read. A file that opens still gives its lines.
  const std::string Refused = Junk + ": Error 1002: " + JunkRefusal + "\n";
  for (const std::vector<std::string>& Arguments :
       std::vector<std::vector<std::string>>{{"--read-all", Junk, Name}, {"--samples", "EEG", "0", "1", Junk, Name}}) {
    SCOPED_TRACE(Arguments.front());
    std::string Err;
    EXPECT_EQ(Run(Arguments, Out, Err), 1);
    EXPECT_EQ(Err, Refused);
    EXPECT_NE(Out.find(Arguments.front() == "--read-all" ? Name + ": 12 samples" : "time,value\n0,0\n"),
              std::string::npos)
        << Out;
  }
  std::string Err;
  EXPECT_EQ(Run({"--read-all", Short}, Out, Err), 1);
  EXPECT_EQ(Out, "");
  EXPECT_EQ(Err, Short +
                     ": Error 1002: Invalid file format: the header of 9999 signals takes 2560000 bytes, more than "
                     "the 256 bytes of the file\n");
}

// The patient and recording fields are shown as the file holds them, every control byte
// escaped wherever it stands in a subfield.
TEST_F(EdfInspectFileTest, HeaderTextsAreShownAsStoredWithTheirControlBytes) {
  struct TCase {
    std::string Recording, Shown, Json;
  };
  const std::vector<TCase> Cases{
      {"Startdate 03-FEB-2024 X \x1b[2J\x1b]0;title\x07 X", "Startdate 03-FEB-2024 X \\x1b[2J\\x1b]0;title\\x07 X",
       "Startdate 03-FEB-2024 X \\u001b[2J\\u001b]0;title\\u0007 X"},
      {"Startdate 03-FEB-2024 A\x1b"
       "B\x07"
       "C \x1bLEAD TRAIL\x07",
       "Startdate 03-FEB-2024 A\\x1bB\\x07C \\x1bLEAD TRAIL\\x07",
       "Startdate 03-FEB-2024 A\\u001bB\\u0007C \\u001bLEAD TRAIL\\u0007"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Shown);
    EdfBuilder Builder;
    Builder.Patient("\x1bP F X \x07Name\x07")
        .Recording(C.Recording)
        .Start(2024, 2, 3, 4, 5, 6)
        .RecordDuration(1)
        .Records(1)
        .AddSignal(EdfSignal("EEG").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(4))
        .AddAnnotationSignal();
    const std::string File = Folder.File("fields.edf");
    Builder.WriteTo(File);
    std::string Out;
    ASSERT_EQ(Run({File}, Out), 0);
    EXPECT_NE(Out.find("\nPatient: \\x1bP F X \\x07Name\\x07\nRecording: " + C.Shown + "\n"), std::string::npos) << Out;
    ASSERT_EQ(Run({"--json", File}, Out), 0);
    EXPECT_NE(Out.find("\"recording\":\"" + C.Json + "\""), std::string::npos) << Out;
  }
}

// A save cut off before it removed its journal: the tool, which only reads, lists the file as it
// was before that save, says so, and changes nothing.
TEST_F(EdfInspectFileTest, ASaveCutOffIsShownAsTheFileWasBeforeIt) {
  std::string Before;
  ASSERT_EQ(Run({"--json", Name}, Before), 0);
  {
    TEDFplusFile File;
    File.SetFileName(Name);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.Open();
    ASSERT_GE(File.Annotations().Add("added", 0, 0, 0.75), 0);
    // The journal is kept where the save removes it, and put back afterwards.
    const std::string Kept = Name + ".kept";
    SetDiskHook([&Kept](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Remove && std::string(Call.Path).find(".journal") != std::string::npos)
        std::filesystem::copy_file(Call.Path, Kept, std::filesystem::copy_options::overwrite_existing);
      return PerformDiskCall(Call);
    });
    const bool Saved = File.SaveAnnotations();
    SetDiskHook({});
    ASSERT_TRUE(Saved);
    File.Close();
    std::filesystem::rename(Kept, RollbackJournalPath(Name));
  }
  const std::string Torn = testsupport::ReadWholeFile(Name);
  std::string Out;
  ASSERT_EQ(Run({"--json", Name}, Out), 0);
  const std::string Note = "{\"code\":2009,\"text\":\"An interrupted save of \\\"" + Name +
                           "\\\" left its rollback journal: the file is shown as it was before that save";
  EXPECT_NE(Out.find("\"errors\":[" + Note), std::string::npos) << Out;
  EXPECT_EQ(Out.find("added"), std::string::npos) << Out;
  EXPECT_EQ(Out.substr(Out.find("\"annotations\":")), Before.substr(Before.find("\"annotations\":")));
  EXPECT_EQ(testsupport::ReadWholeFile(Name), Torn);
  EXPECT_TRUE(std::filesystem::exists(RollbackJournalPath(Name)));
}

TEST_F(EdfInspectFileTest, SampleSpansHeaderFactsAndPlainSignalsNamedLikeAnnotations) {
  // Far into a recording a span given in decimal seconds ends where it says, not one
  // sample later; a plain file's "EDF Annotations" signal is an ordinary one; a start
  // date that cannot be read is no date, and a refused file shows its header's count.
  EdfBuilder Long;
  Long.Format(EdfFormat::Edf)
      .RecordDuration(1)
      .Records(8200)
      .AddSignal(
          EdfSignal("EEG").SamplesPerRecord(10).DigitalValues([](int64_t I) { return static_cast<int>(I % 1000); }));
  Long.AddSignal(EdfSignal("EDF Annotations").Physical(-1, 1).SamplesPerRecord(2).DigitalValues([](int64_t I) {
    return static_cast<int>(I % 2 == 0 ? 16384 : -16384);
  }));
  const std::string LongName = Folder.File("long.edf");
  Long.WriteTo(LongName);
  EdfBuilder BadDate = Long;
  BadDate.Records(2).RawField(MainField::StartDate, "31.02.24");
  const std::string BadDateName = Folder.File("baddate.edf");
  BadDate.WriteTo(BadDateName);

  struct TCase {
    std::vector<std::string> Arguments;
    int Code;
    std::string Expected;  // the output, or a part of it (Part)
    bool Part;
  };
  const std::vector<TCase> Cases = {
      {{"--samples", "EEG", "8192.3", "8192.5", LongName}, 0, "time,value\n8192.3,923\n8192.4,924\n", false},
      {{"--samples", "EEG", "8192.6", "8192.7", LongName}, 0, "time,value\n8192.6,926\n", false},
      {{"--samples", "EEG", "8191.9", "8192.1", LongName}, 0, "time,value\n8191.9,919\n8192,920\n", false},
      {{"--samples", "EDF Annotations", "1", "2", LongName},
       0,
       "time,value\n1,0.500022888532845\n1.5,-0.49999237048905165\n",
       false},
      {{"--json", LongName}, 0, "\"samples_per_record\":2,\"is_annotation\":false}", true},
      {{"--json", BadDateName}, 1, "\"start\":null,", true},
      {{"--json", BadDateName}, 1, "\"records\":2,", true},
      {{BadDateName}, 1, "Start: 31.02.24 00.00.00\n", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Arguments.front() + " " + C.Arguments.back());
    std::string Out;
    EXPECT_EQ(Run(C.Arguments, Out), C.Code);
    if (C.Part) {
      EXPECT_NE(Out.find(C.Expected), std::string::npos) << Out;
    } else {
      EXPECT_EQ(Out, C.Expected);
    }
  }
}

TEST(EdfInspectAnalyseTest, PrintsTheEventsOfAScenarioAsJson) {
  testsupport::TTempFolder Folder;
  testsupport::TEmgScenario S;
  S.Seconds = 60;
  S.Bursts = {{0, 20, 2, 50}, {1, 30, 1, 40}};
  testsupport::WriteEmgScenario(S, Folder / "legs.edf");
  const auto Run = [&](const std::vector<std::string>& Arguments, std::string& Out, std::string& Err) {
    TInspectOptions Options;
    std::string Error;
    EXPECT_TRUE(ParseArguments(Arguments, Options, Error)) << Error;
    std::ostringstream OutStream, ErrStream;
    const int Code = RunInspect(Options, OutStream, ErrStream);
    Out = OutStream.str();
    Err = ErrStream.str();
    return Code;
  };
  std::string Out, Err;
  ASSERT_EQ(Run({"--analyse", "LM", "--signal", "0:(0)", "--signal", "0:(1)", Folder / "legs.edf"}, Out, Err), 0)
      << Err;
  EXPECT_EQ(Out.rfind("{\"analysis\":\"LM\",\"ok\":true,\"errors\":[],\"events\":[\n{\"onset\":20.0", 0), 0u) << Out;
  EXPECT_NE(Out.find(",\"code\":3000,\"text\":\"Limb movement\",\"input\":0,\"label\":\"EMG RAT\"}"),
            std::string::npos);
  EXPECT_NE(Out.find("\n{\"onset\":30.0"), std::string::npos);
  EXPECT_NE(Out.find("\"input\":1,\"label\":\"EMG LAT\"}]}\n"), std::string::npos) << Out;
  // A threshold above the bursts finds nothing; unknown names fail with a reason.
  ASSERT_EQ(Run({"--analyse", "LM", "--signal", "0:(0)", "--set", "Threshold=60", Folder / "legs.edf"}, Out, Err), 0);
  EXPECT_EQ(Out, "{\"analysis\":\"LM\",\"ok\":true,\"errors\":[],\"events\":[]}\n");
  EXPECT_EQ(Run({"--analyse", "SpO2", "--signal", "0:(0)", Folder / "legs.edf"}, Out, Err), 1);
  EXPECT_EQ(Err, "--analyse: unknown analysis SpO2 (known: LM, SaO2, Resp)\n");
  EXPECT_EQ(Run({"--analyse", "LM", "--signal", "0:(0)", "--set", "Speed=1", Folder / "legs.edf"}, Out, Err), 1);
  EXPECT_EQ(Err, "--set: LM has no parameter Speed\n");
  EXPECT_EQ(Run({"--analyse", "LM", "--signal", "3:(0)", Folder / "legs.edf"}, Out, Err), 1);
  EXPECT_EQ(Err, "--analyse LM: Invalid signal definition \"3:(0)\"\n");
}

TEST(EdfInspectAnalyseTest, RunsTheSaO2AndRespiratoryAnalyses) {
  testsupport::TTempFolder Folder;
  testsupport::TRespiratoryScenario S;
  S.Seconds = 600;
  S.Spans = {testsupport::ObstructiveSpan(300, 20)};
  S.Drops = {{400, 20, 6, 0}};
  testsupport::WriteRespiratoryScenario(S, Folder / "r.edf");
  const auto Run = [&](const std::vector<std::string>& Arguments, std::string& Out, std::string& Err) {
    TInspectOptions Options;
    std::string Error;
    EXPECT_TRUE(ParseArguments(Arguments, Options, Error)) << Error;
    std::ostringstream OutStream, ErrStream;
    const int Code = RunInspect(Options, OutStream, ErrStream);
    Out = OutStream.str();
    Err = ErrStream.str();
    return Code;
  };
  std::string Out, Err;
  ASSERT_EQ(Run({"--analyse", "Resp", "--signal", "flow=0:(0)", "--signal", "effort=0:(1)", "--signal", "effort=0:(2)",
                 "--signal", "sao2=0:(3)", "--set", "DesaturationThreshold=5", Folder / "r.edf"},
                Out, Err),
            0)
      << Err;
  EXPECT_EQ(Out.rfind("{\"analysis\":\"Resp\",\"ok\":true,\"errors\":[],\"events\":[\n{\"onset\":0,", 0), 0u) << Out;
  EXPECT_NE(Out.find("\"code\":2000,\"text\":\"Obstructive apnea\",\"input\":0,\"label\":\"Resp oro-nasal\"}"),
            std::string::npos)
      << Out;
  EXPECT_NE(Out.find("\"code\":10000,\"text\":\"Desaturation\",\"input\":3,\"label\":\"SaO2\"}"), std::string::npos);
  ASSERT_EQ(
      Run({"--analyse", "SaO2", "--signal", "0:(3)", "--set", "DesaturationThreshold=6", Folder / "r.edf"}, Out, Err),
      0);
  EXPECT_EQ(Out.find("Desaturation"), std::string::npos) << "a 6 % drop is not above a threshold of 6";
  EXPECT_EQ(Run({"--analyse", "Resp", "--signal", "0:(0)", Folder / "r.edf"}, Out, Err), 1);
  EXPECT_EQ(Err, "--signal 0:(0): Resp takes flow=DEF, effort=DEF or sao2=DEF\n");
  EXPECT_EQ(Run({"--analyse", "SaO2", "--signal", "0:(3)", "--set", "Threshold=3", Folder / "r.edf"}, Out, Err), 1);
  EXPECT_EQ(Err, "--set: SaO2 has no parameter Threshold\n");
}

}  // namespace
}  // namespace quorvel::inspect
