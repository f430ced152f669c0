// The outputs whose names come from the settings (threshold results, an analysis' result and debug files, the
// neuro loop gain output, the LM interval histogram) never write over an open recording, the report template or
// one of the program's own files (its settings files and its log), named directly or through a symbolic link:
// each refuses with the file's reason where the user reads it, and every such file keeps its bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/xml/XMLTree.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "viewer/analyses/core/emg/TonicEMGAnalysis.h"
#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"

namespace quorvel {
namespace {

namespace tb = testsupport;
namespace fs = std::filesystem;

// A screen over one recording of 60 s (EEG at 256 Hz, limb movements scored at 10, 14 and 18 s) with one row,
// the program's settings, site INI and log in a temporary folder, a default report template set by the user.
class ConfiguredOutputTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    Dir.MakeFolder("common");
    Dir.MakeFolder("common/Quorvel");
    Dir.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\n");
    Dir.MakeFile("common/Quorvel/ConfigurationFileLocation.ini",
                 "[Files]\r\nConfigurationFilename=" + (Dir / "common/Quorvel/quorvel.ini") + "\r\n");
    Dir.MakeFile("Applic.INI", "[ApplicationLogging]\r\nCodeSiteWriteToFile=1\r\n");
    Dir.MakeFile("sleep.fr3", "<?xml version=\"1.0\"?><QVReport/>");
    InitializeApplicINI();
    FreeApplicationLog();
    // The log file exists; the refusals it would take are not what is checked here.
    ApplicationLog().Client().SetEnabled(false);
    const std::vector<std::string> LogParts = ApplicationLog().Client().FileNames();
    ASSERT_FALSE(LogParts.empty());
    tb::WriteWholeFile(LogParts.front(), "an earlier log line\n");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    ASSERT_TRUE(GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, Dir / "sleep.fr3", slUser));

    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(60);
    B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-1000, 1000).Digital(-1000, 1000).SamplesPerRecord(256));
    B.AddAnnotationSignal();
    for (const double Onset : {10.0, 14.0, 18.0}) B.Annotate(Onset, "Limb movement", 1);
    B.WriteTo(Dir / "night.edf");
    Host->resize(900, 500);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 900, 500);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    ASSERT_EQ(Files.Add(Dir / "night.edf", false, true, false), 0);
    ASSERT_NE(C->AddSignal(0, "0:(0)", -1, 0), nullptr);
    C->GetCalibrationLinks(0)->GetItem(0)->GetCalibration()->SetLabel("EEG A");
  }
  void TearDown() override {
    Host.reset();
    Files.Clear();
    FreeSettings();
    FreeApplicationLog();
    Env.Restore();
    InitializeApplicINI();
  }

  // The threshold dialog's run into Target: the box it shows.
  std::string Threshold(const std::string& Target) {
    TFrmThresholdAnalysis D;
    D.SetContainer(C);
    D.SetTimeWindowIndex(0);
    D.SetSelectedSignalNames("EEG A");
    D.EdtOutputFileName->setEditText(QString::fromStdString(Target));
    Prompter.Prompts.clear();
    Prompter.Answers = {mrOk};
    D.BtnStartAnalysis->click();
    return Prompter.Prompts.empty() ? std::string() : Prompter.Prompts.front().Text;
  }
  // An analysis whose result file (or, with Debug, whose debug file) is Target: its messages, which its dialog
  // shows.
  std::string Analysis(const std::string& Target, bool Debug) {
    TTonicEMGAnalysis A;
    A.SetFilesList(&Files);
    A.AddSignal("0:(0)", "", "");
    A.SetProtectedFiles(QuorvelOwnFiles());
    A.SetOutputFileInfo(
        std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Debug ? Dir / "result.edf" : Target, "X", "X"));
    if (Debug) {
      A.SetDebug(true);
      A.SetDebugFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Target, "X", "X"));
    }
    return A.Run() ? std::string() : A.Errors.GetText();
  }
  std::string NeuroLoopGain(const std::string& Target) {
    TNeuroLoopGainAnalysis A;
    A.BeginUpdate();
    A.SetFilesList(&Files);
    A.SetSignalDefinition("0:(0)");
    A.ApplyPreset(1);
    A.SetLP(70);
    A.SetHP(0.3);
    A.SetOutputFileName(Target);
    A.SetOverwrite(true);
    A.SetProtectedFiles(QuorvelOwnFiles());
    A.SetPatientId("X F 01-JAN-1970 Test");
    A.EndUpdate();
    return A.Run() ? std::string() : A.Errors.GetText();
  }
  // The leg-movement module writing its answers with the export named Target, in a report whose runner protects
  // the program's files: the module's reason, which the report's failure names.
  std::string IntervalHistogram(const std::string& Target) {
    TXMLTree Document;
    TCustomEDFplusAnalysisModuleList List;
    List.SetFilesList(&Files);
    List.SetEDFFile(Files.Files(0));
    List.SetDocument(&Document);
    List.SetProtectedFiles(QuorvelOwnFiles());
    auto* Module = static_cast<TLMAnalysisModule*>(List.Add(std::make_unique<TLMAnalysisModule>(&List)));
    EXPECT_TRUE(Module->SetPeriodAndExecute(0, 60)) << Module->ErrorText();
    Module->HistogramCategory = LMCategoryTIB;
    auto Info = std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>();
    Info->FileName = Target;
    Module->SetExportInfo(std::move(Info));
    return Module->ExportIntervalHistogram(LMCategoryTIB) ? std::string() : Module->ErrorText();
  }

  tb::TTempFolder Dir;
  tb::TScopedEnvironment Env;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;
  TScriptedPrompter Prompter;
  TScopedPrompter Scoped{Prompter};
};

TEST_F(ConfiguredOutputTargets, NoOutputNamedInTheSettingsReplacesAProtectedFile) {
  struct TKind {
    const char* Name;
    std::string File;
    const char* Reason;
  };
  const std::vector<TKind> Kinds = {
      {"recording", Dir / "night.edf", "open in Quorvel"},
      {"report template", Dir / "sleep.fr3", "the report template"},
      {"program settings", GetSettings().GetLayerFileName(slProgram), "a settings file of Quorvel"},
      {"user settings", GetSettings().GetLayerFileName(slUser), "a settings file of Quorvel"},
      {"site settings", Dir / "Applic.INI", "a settings file of Quorvel"},
      {"where the settings are", Dir / "common/Quorvel/ConfigurationFileLocation.ini", "a settings file of Quorvel"},
      {"log", ApplicationLog().Client().FileNames().front(), "the log file of Quorvel"},
  };
  const auto Results = [](const std::string& Target, const char* Reason) {
    return "The results cannot be saved as " + Target + ": that file is " + Reason + "\r\n";
  };
  struct TWriter {
    const char* Name;
    std::function<std::string(const std::string& Target)> Write;
    std::function<std::string(const std::string& Target, const TKind& Kind)> Expected;
  };
  const std::vector<TWriter> Writers = {
      {"threshold results", [&](const std::string& T) { return Threshold(T); },
       [](const std::string& T, const TKind& K) {
         return "There was an error during the analysis:\r\n\r\n" +
                (std::string(K.Name) == "recording"
                     ? "The file \"" + T + "\" is an open recording and cannot take the results"
                     : "The results cannot be saved as " + T + ": that file is " + K.Reason);
       }},
      {"analysis results", [&](const std::string& T) { return Analysis(T, false); },
       [&](const std::string& T, const TKind& K) { return Results(T, K.Reason); }},
      {"analysis debug file", [&](const std::string& T) { return Analysis(T, true); },
       [&](const std::string& T, const TKind& K) { return Results(T, K.Reason); }},
      {"neuro loop gain", [&](const std::string& T) { return NeuroLoopGain(T); },
       [&](const std::string& T, const TKind& K) { return Results(T, K.Reason); }},
      {"LM interval histogram", [&](const std::string& T) { return IntervalHistogram(T); },
       [](const std::string& T, const TKind& K) {
         return "The LM interval histogram cannot be saved as " + T + ": that file is " + K.Reason;
       }},
  };
  std::map<std::string, std::string> Before;
  for (const TKind& K : Kinds) {
    ASSERT_TRUE(fs::is_regular_file(K.File)) << K.Name << ": " << K.File;
    Before[K.File] = tb::ReadWholeFile(K.File);
  }
  Dir.MakeFolder("links");
  for (const TWriter& W : Writers)
    for (const TKind& K : Kinds) {
      const std::string Link = Dir / ("links/" + std::string(K.Name));
      if (!fs::is_symlink(Link)) fs::create_symlink(K.File, Link);
      for (const std::string& Target : {K.File, Link}) {
        SCOPED_TRACE(std::string(W.Name) + " to the " + K.Name + " as " + Target);
        EXPECT_EQ(W.Write(Target), W.Expected(Target, K));
        for (const auto& [File, Bytes] : Before) EXPECT_EQ(tb::ReadWholeFile(File), Bytes) << File;
        EXPECT_TRUE(fs::is_symlink(Link));
      }
    }
  // Nothing was left beside them; a name that is none of them is written.
  EXPECT_FALSE(fs::exists(Dir / "result.edf"));
  EXPECT_EQ(IntervalHistogram(Dir / "lm.csv"), "");
  EXPECT_TRUE(fs::exists(Dir / "lm.csv"));
}

// The program's own files that are not there yet (the program settings before their first save, the log's later
// parts) are refused by every writer under every name that would make them, directly or through a folder link,
// and none of them is made; the folders keep what they held.
TEST_F(ConfiguredOutputTargets, OwnFilesThatAreNotThereYetAreRefusedToo) {
  const std::string Settings = GetSettings().GetLayerFileName(slProgram);
  ASSERT_TRUE(fs::remove(Settings)) << Settings;
  const std::vector<std::string> LogParts = ApplicationLog().Client().FileNames();
  ASSERT_GE(LogParts.size(), 2U);
  const std::string& LogPart = LogParts[1];
  ASSERT_FALSE(fs::exists(LogPart)) << LogPart;
  const std::string SettingsFolder = fs::path(Settings).parent_path().string();
  const std::string LogFolder = fs::path(LogPart).parent_path().string();
  Dir.MakeFolder("links");
  fs::create_symlink(SettingsFolder, Dir / "links/settings folder");
  fs::create_symlink(LogFolder, Dir / "links/log folder");
  const auto Listing = [&] {
    std::map<std::string, std::string> Files;
    for (const std::string& Folder : {SettingsFolder, LogFolder, Dir / "links"})
      for (const auto& Entry : fs::directory_iterator(Folder))
        Files[Entry.path().string()] = Entry.is_regular_file() ? tb::ReadWholeFile(Entry.path().string()) : "<entry>";
    return Files;
  };
  const std::map<std::string, std::string> Before = Listing();
  struct TTarget {
    std::string Name;
    const char* Reason;
  };
  const std::vector<TTarget> Targets = {
      {Settings, "a settings file of Quorvel"},
      {Dir / ("links/settings folder/" + fs::path(Settings).filename().string()), "a settings file of Quorvel"},
      {LogPart, "the log file of Quorvel"},
      {Dir / ("links/log folder/" + fs::path(LogPart).filename().string()), "the log file of Quorvel"},
  };
  for (const TTarget& T : Targets) {
    SCOPED_TRACE(T.Name);
    const std::string Results = "The results cannot be saved as " + T.Name + ": that file is " + T.Reason;
    EXPECT_EQ(Threshold(T.Name), "There was an error during the analysis:\r\n\r\n" + Results);
    EXPECT_EQ(Analysis(T.Name, false), Results + "\r\n");
    EXPECT_EQ(Analysis(T.Name, true), Results + "\r\n");
    EXPECT_EQ(NeuroLoopGain(T.Name), Results + "\r\n");
    EXPECT_EQ(IntervalHistogram(T.Name),
              "The LM interval histogram cannot be saved as " + T.Name + ": that file is " + T.Reason);
    EXPECT_EQ(Listing(), Before);
  }
  EXPECT_FALSE(fs::exists(Dir / "result.edf"));
}

}  // namespace
}  // namespace quorvel
