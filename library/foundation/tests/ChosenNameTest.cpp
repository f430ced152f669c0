// The writing module's entry for a name the user chose: whatever writer is used, a name that stands for a file open
// in the program, one of the writer's inputs, the report template, a settings file of any layer, the site file, the
// log or one of its parts (of this program or another of Quorvel) is refused before anything is made, by any
// spelling (a symbolic link, a hard link, "dir/.."), also while that file is not there yet. And every writer of
// the sources that takes a name is known here, with how its name is checked: a writer added later fails the guard
// until it is placed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileWriter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingsFiles.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

namespace tb = testsupport;
namespace fs = std::filesystem;

constexpr const char* InputReason = "one of the writer's inputs";

// The program's settings, site INI, log and default report template in a temporary folder, a recording made "open"
// by a registered open-files source, and an input of the writer.
class ChosenNames : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    Dir.MakeFolder("common");
    Dir.MakeFolder("common/Quorvel");
    Dir.MakeFolder("out");
    Dir.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\n");
    Dir.MakeFile("common/Quorvel/ConfigurationFileLocation.ini",
                 "[Files]\r\nConfigurationFilename=" + (Dir / "common/Quorvel/quorvel.ini") + "\r\n");
    Dir.MakeFile("Applic.INI", "[ApplicationLogging]\r\nCodeSiteWriteToFile=1\r\n");
    Dir.MakeFile("sleep.fr3", "<?xml version=\"1.0\"?><QVReport/>");
    Dir.MakeFile("night.edf", "a recording");
    Dir.MakeFile("input.edf", "an input");
    InitializeApplicINI();
    FreeApplicationLog();
    ApplicationLog().Client().SetEnabled(false);
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    ASSERT_TRUE(GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, Dir / "sleep.fr3", slUser));
    RegisterOpenFiles(this, [this]() { return std::vector<std::string>{Dir / "night.edf"}; });
  }
  void TearDown() override {
    UnregisterOpenFiles(this);
    FreeSettings();
    FreeApplicationLog();
    Env.Restore();
    InitializeApplicINI();
  }

  tb::TScopedEnvironment Env;
  tb::TTempFolder Dir;
  TProtectedFiles Inputs{{Dir / "input.edf", InputReason}};
};

// A writer of a chosen name: the error it gives (empty when it wrote).
using TChosenWriter = std::function<std::string(const std::string& Name, const TProtectedFiles& Inputs)>;

std::vector<std::pair<const char*, TChosenWriter>> ChosenWriters() {
  return {
      {"TOutputFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         TOutputFile Out(Name, ChosenNameOptions(Inputs));
         std::string Error;
         if (!Out.Write("new") || !Out.Commit(Error)) return Error.empty() ? Out.Error() : Error;
         return std::string();
       }},
      {"WriteWholeFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         std::string Error;
         return WriteWholeFile(Name, "new", Error, ChosenNameOptions(Inputs)) ? std::string() : Error;
       }},
      {"TAppendFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         TAppendFile File(Name, ChosenNameOptions(Inputs));
         if (!File.IsOpen() || !File.Append("new\n")) return File.Error();
         return std::string();
       }},
      {"SaveTextReplacing",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         std::string Error;
         return SaveTextReplacing(Name, "new", Error, {}, &Inputs) ? std::string() : Error;
       }},
  };
}

TEST_F(ChosenNames, EveryProtectedFileIsRefusedUnderEveryNameByEveryWriter) {
  const std::string Log = ApplicationLog().Client().FileNames().front();
  const std::vector<std::string> ViewerLog = ApplicationLogPartNames("quorvel");
  struct TKind {
    const char* What;
    std::string File;
    std::string Reason;
  };
  const std::vector<TKind> Kinds{
      {"open recording", Dir / "night.edf", OpenFileReason},
      {"input", Dir / "input.edf", InputReason},
      {"report template", Dir / "sleep.fr3", ReportTemplateReason},
      {"program settings", GetSettings().GetLayerFileName(slProgram), SettingsFileReason},
      {"user settings", GetSettings().GetLayerFileName(slUser), SettingsFileReason},
      {"site file", ApplicINIFileName(), SettingsFileReason},
      {"this program's log", Log, LogFileReason},
      {"the viewer's log", ViewerLog.front(), LogFileReason},
      {"a part of the viewer's log", ViewerLog.at(2), LogFileReason},
  };
  enum class TForm { Existing, Missing, Link, HardLink, UpAndBack };
  const std::vector<std::pair<const char*, TForm>> Forms{{"existing", TForm::Existing},
                                                         {"not there yet", TForm::Missing},
                                                         {"through a symbolic link", TForm::Link},
                                                         {"through a hard link", TForm::HardLink},
                                                         {"as dir/..", TForm::UpAndBack}};
  for (const TKind& Kind : Kinds) {
    for (const auto& [FormName, Form] : Forms) {
      // The protected file as the case needs it: there (with its bytes) or not.
      std::error_code Ec;
      fs::create_directories(fs::path(Kind.File).parent_path(), Ec);
      if (Form == TForm::Missing)
        fs::remove(Kind.File, Ec);
      else if (!fs::exists(Kind.File, Ec))
        tb::WriteWholeFile(Kind.File, "kept");
      std::string Name = Kind.File;
      fs::remove(Dir / "out/link", Ec);
      fs::remove(Dir / "out/hard", Ec);
      if (Form == TForm::Link) {
        fs::create_symlink(Kind.File, Dir / "out/link");
        Name = Dir / "out/link";
      } else if (Form == TForm::HardLink) {
        ASSERT_EQ(::link(Kind.File.c_str(), (Dir / "out/hard").c_str()), 0) << Kind.File;
        Name = Dir / "out/hard";
      } else if (Form == TForm::UpAndBack) {
        fs::create_directories(fs::path(Kind.File).parent_path() / "sub", Ec);
        Name = (fs::path(Kind.File).parent_path() / "sub" / ".." / fs::path(Kind.File).filename()).string();
      }
      const auto Before = tb::FolderListing(Dir.Path());
      for (const auto& [WriterName, Writer] : ChosenWriters()) {
        SCOPED_TRACE(std::string(Kind.What) + ", " + FormName + ", " + WriterName + ": " + Name);
        EXPECT_EQ(ChosenNameReason(Name, Inputs), Kind.Reason);
        const std::string Error = Writer(Name, Inputs);
        EXPECT_NE(Error.find("that file is " + Kind.Reason), std::string::npos) << Error;
        EXPECT_EQ(tb::FolderListing(Dir.Path()), Before);
      }
    }
  }
  // A name that is none of them is written by each, through a link at it too.
  fs::create_symlink(Dir / "out/linked.txt", Dir / "out/to-linked.txt");
  for (const auto& [WriterName, Writer] : ChosenWriters()) {
    SCOPED_TRACE(WriterName);
    EXPECT_EQ(Writer(Dir / "out/free.txt", Inputs), "");
    EXPECT_EQ(Writer(Dir / "out/to-linked.txt", Inputs), "");
    EXPECT_TRUE(fs::is_symlink(Dir / "out/to-linked.txt"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dir / "out/linked.txt")));
  }
}

TEST_F(ChosenNames, AProcessWithoutSettingsKnowsTheProgramsOwnFilesAndEveryLog) {
  // A tool: no settings of its own, no log written; the program settings the viewer finds name the user settings.
  const std::string User = Dir / "config/mine.ini";
  Dir.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\nUserINIFileName=" + User + "\r\n");
  FreeSettings();
  FreeApplicationLog();
  for (const std::string& Name :
       {Dir / "common/Quorvel/quorvel.ini", User, ApplicINIFileName(), ApplicationLogPartNames("quorvel").back(),
        ApplicationLogPartNames("edf-inspect")[0], ApplicationLogPartNames("ConfigMigrator")[1]}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(ChosenNameReason(Name).empty());
    std::string Error;
    EXPECT_FALSE(WriteWholeFile(Name, "new", Error, ChosenNameOptions()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Name)) && tb::ReadWholeFile(Name) == "new");
  }
  CreateSettings(Dir / "common/Quorvel/quorvel.ini");
}

// Every source file that uses the writing module's entries (TOutputFile, WriteWholeFile, TAppendFile,
// SaveTextReplacing, TTemporaryFile), with how the names it writes are checked. A file missing here fails the test:
// a writer added later is placed here, as a writer of chosen names (which then uses ChosenNameOptions, or hands
// SaveTextReplacing its inputs) or with the reason why its names are the program's own.
TEST(ChosenNameWriters, EveryWriterOfTheSourcesIsPlaced) {
  constexpr const char* Chosen = "";
  const std::map<std::string, const char*> Writers{
      // The writing module itself.
      {"library/foundation/FileWriter.cpp", "the writing module"},
      {"library/foundation/FileWriter.h", "the writing module"},
      {"library/foundation/TemporaryFile.cpp", "the writing module's temporary files"},
      {"library/foundation/TemporaryFile.h", "the writing module's temporary files"},
      // The program's own files.
      {"library/foundation/log/LogClient.cpp", "the log, at its own name"},
      {"library/foundation/log/LogClient.h", "the log, at its own name"},
      {"library/foundation/settings/KeyValueStorage.cpp", "the settings layers, at their own names"},
      {"library/foundation/settings/QuorvelSettingsINIStorage.cpp", "the user settings upgraded in place"},
      {"library/foundation/settings/SettingsFiles.h", "settings files; a chosen output passes its inputs"},
      {"library/foundation/settings/SettingsFiles.cpp", Chosen},
      {"library/recording/edf/AnnotationFileSave.cpp",
       "writes an open annotation file anew at its own name; a copy into an output its caller made"},
      {"library/recording/edf/AnnotationFileSave.h", "declares the writers AnnotationFileSave.cpp makes"},
      {"library/recording/edf/EDFFile.cpp", "writes into an output its caller made"},
      {"library/recording/edf/EDFFile.h", "writes into an output its caller made"},
      {"tools/line-patcher/LinePatcher.cpp", "patches the file it was given in place"},
      {"tools/config-migrator/FrmMain.cpp", "upgrades the file it was given in place"},
      {"viewer/shell/main/FrmQuorvelMain_Consensus.cpp", "a backup of the open consensus file it replaces"},
      {"viewer/shell/main/FrmQuorvelMain.h", "declares a writer of FrmQuorvelMain_Consensus.cpp"},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion.h", "declares the writers of the scoring files"},
      {"viewer/analyses/core/framework/SignalAnalysis.h", "holds the outputs SignalAnalysis.cpp makes"},
      {"viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h", "holds the output NeuroLoopGainAnalysis.cpp makes"},
      {"viewer/analyses/core/threshold/ThresholdResultFile.h", "declares the append ThresholdResultFile.cpp makes"},
      {"viewer/display/export/ConsensusHypnogramExport.h", "holds the output ConsensusHypnogramExport.cpp makes"},
      {"viewer/display/export/TimeWindowExport.h", "declares the output TimeWindowExport.cpp makes"},
      // Writers of names the user chose.
      {"library/foundation/xml/CustomXMLDOMDocument.cpp", Chosen},
      {"library/platform/report/ReportOutput.cpp", Chosen},
      {"library/platform/report/designer/ReportDesigner.cpp", Chosen},
      {"library/report/template/ReportTemplate.cpp", Chosen},
      {"tools/config-migrator/BatchUpgrade.cpp", Chosen},
      {"viewer/analyses/core/framework/SignalAnalysis.cpp", Chosen},
      {"viewer/analyses/core/nlg/NeuroLoopGainAnalysis.cpp", Chosen},
      {"viewer/analyses/core/threshold/ThresholdResultFile.cpp", Chosen},
      {"viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.cpp", Chosen},
      {"viewer/analyses/dialogs/nlg/NeuroLoopGainController.cpp", Chosen},
      {"viewer/display/export/ConsensusHypnogramExport.cpp", Chosen},
      {"viewer/display/export/EDFASCIIExport.cpp", Chosen},
      {"viewer/display/export/TimeWindowExport.cpp", Chosen},
      {"viewer/display/helpers/video/VideoSync.cpp", Chosen},
      {"viewer/display/spectrum/FrmShowFrequencyAnalysis.cpp", Chosen},
      {"viewer/reports/sleep/LMAnalysisModule_Export.cpp", Chosen},
      {"viewer/shell/main/FrmQuorvelMain_Commands.cpp", Chosen},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp", Chosen},
      {"viewer/shell/scoring/UserAnnotationList.cpp", Chosen},
  };
  // Whether Source names one of the entries as a word of its own.
  const auto UsesEntry = [](const std::string& Source) {
    const auto IsWordChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '_'; };
    for (const char* Word : {"TOutputFile", "TAppendFile", "TTemporaryFile", "WriteWholeFile", "SaveTextReplacing"}) {
      const std::string_view W(Word);
      for (size_t At = Source.find(W); At != std::string::npos; At = Source.find(W, At + 1)) {
        const size_t End = At + W.size();
        if ((At == 0 || !IsWordChar(Source[At - 1])) && (End == Source.size() || !IsWordChar(Source[End]))) return true;
      }
    }
    return false;
  };
  const fs::path Root = QUORVEL_SOURCE_DIR;
  std::set<std::string> Found;
  for (const char* Top : {"library", "viewer", "tools"}) {
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Root / Top)) {
      const std::string Relative = fs::relative(Item.path(), Root).generic_string();
      const std::string Ext = Item.path().extension().string();
      if (!Item.is_regular_file() || (Ext != ".cpp" && Ext != ".h")) continue;
      if (Relative.find("/tests/") != std::string::npos || Relative.rfind("library/testkit/", 0) == 0) continue;
      std::ifstream In(Item.path());
      std::stringstream Text;
      Text << In.rdbuf();
      const std::string Source = Text.str();
      if (!UsesEntry(Source)) continue;
      Found.insert(Relative);
      SCOPED_TRACE(Relative);
      const auto Placed = Writers.find(Relative);
      EXPECT_NE(Placed, Writers.end()) << "a writer that is not placed: is the name it writes one the user chose?";
      if (Placed != Writers.end() && std::string(Placed->second).empty()) {
        EXPECT_TRUE(Source.find("ChosenNameOptions") != std::string::npos ||
                    Source.find("SaveTextReplacing(Target, Upgrade->NewText(), Error, Hook, InPlace ? nullptr") !=
                        std::string::npos);
      }
    }
  }
  // A placed file that no longer writes is taken off the list.
  for (const auto& [File, How] : Writers) EXPECT_TRUE(Found.contains(File)) << File;
}

}  // namespace
}  // namespace quorvel
