// No export writes over one of its inputs or over another open recording, also when the target is a symbolic
// link to it: every writer of a time window (EDF, EDF+, text, consensus) and the three dialogs that choose their
// targets, each over every open file as target and a link to it, refuse with their text and leave every file
// byte for byte as it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/export/EDFASCIIExport.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/display/export/TimeWindowExport.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

std::string TargetTestBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A scorer's night: 4 records of 30 s with a position signal at 1 Hz and one stage per record.
tb::EdfBuilder TargetTestScorer(const std::vector<const char*>& Stages) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4, 30);
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(30).Values([](double T) { return T / 10; }));
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(static_cast<double>(I) * 30, Stages[I], 30);
  return B;
}

// The screen: scorers "a.edf" and "b.edf" and the recording "other.edf", all open; window 0 shows a's
// position signal and both scorers' stages. Only "other.edf" is read by no source.
struct TExportTargetTest : ::testing::Test {
  TExportScreen Screen;
  TScriptedPrompter Prompts;
  TScopedPrompter Installed{Prompts};
  std::vector<std::string> Inputs;
  TEDFSourceDataToScreenSignalLink* Pos = nullptr;
  TEDFSourceDataToScreenSignalLink* StagesA = nullptr;
  TEDFSourceDataToScreenSignalLink* StagesB = nullptr;

  void SetUp() override {
    SetTimeWindowExportFolder(Screen.Folder / "exports");
    SetConsensusHypnogramFolder(Screen.Folder / "consensus");
    ResetASCIIExportFormSettings();
    Inputs.push_back(
        Screen.Open(TargetTestScorer({"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"}), "a.edf"));
    Inputs.push_back(
        Screen.Open(TargetTestScorer({"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"}), "b.edf"));
    tb::EdfBuilder Other = ExportRecording(tb::EdfFormat::Edf, 120);
    Other.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-100, 100).SamplesPerRecord(10));
    Inputs.push_back(Screen.Open(Other, "other.edf"));
    Pos = Screen.Add("0:(+0)");
    StagesA = Screen.Add("0:(+1)");
    StagesB = Screen.Add("1:(+1)");
    Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(120));
    Screen.C->SetActiveTimeWindow(0);
  }
  void TearDown() override {
    ResetTimeWindowExportFolder();
    ResetConsensusHypnogramFolder();
    ResetASCIIExportFormSettings();
  }

  // A signal export of Sources to Target with the texts the main window gives; its messages, empty when it wrote.
  std::string ExportSignals(const TDynLinkArray& Sources, const std::string& Target, bool Plus) const {
    TTimeWindowSignalsToEDFExport E;
    E.FileName = Target;
    E.OverwriteAllowed = true;
    E.AsEDFplus = Plus;
    E.PatientText = "X F 01-JAN-1970 Test";
    E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
    E.Sources = Sources;
    for (const TEDFSourceDataToScreenSignalLink* S : Sources) {
      if (S->IsAnnotationSource()) continue;
      E.Labels.push_back(S->GetCalibration()->Label());
      E.PhysicalDimensions.push_back(S->GetCalibration()->Unit());
      E.Prefilters.push_back("");
      E.Transducers.push_back("");
    }
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(120));
    return E.Execute() ? std::string() : E.Messages;
  }
  std::string ExportConsensus(const std::string& Target) const {
    TExportTimeWindowToConsensusHypnogram E;
    E.Sources = {StagesA, StagesB};
    E.FileName = Target;
    E.AsEDFplus = true;
    E.OverwriteAllowed = true;
    E.PatientText = "X F 01-JAN-1970 Test";
    E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(120));
    return E.Execute() ? std::string() : E.Messages;
  }
  std::string ExportText(const std::string& Target) {
    TEDFtoASCIIExporter E;
    E.OverwriteAllowed = true;
    E.SetFilesList(&Screen.Files);
    E.AddSignal("0:(0)", "", "");
    return E.Export(TEDFASCIIExportInfo(Target, ';', '.', nullptr, nullptr)) ? std::string() : E.LastError;
  }
  // The three dialogs that choose the targets, each given Target and its button clicked with every question
  // answered No: the first box each showed.
  std::string ExportDialog(const std::string& Target) {
    TFrmExportTimeWindow D;
    D.SetExportAsEDFplus(true);
    D.SetContainer(Screen.C);
    D.SetTimeWindowIndex(0);
    D.FormShow();
    D.SetExportFileName(Target);
    return FirstPrompt(D, [&] { D.BtnExportClick(); });
  }
  std::string TextDialog(const std::string& Target) {
    TfrmExportSignalstoASCIIInfo D;
    D.SetCalibrationLinks(Screen.C->GetCalibrationLinks(0));
    D.Frame->SelectRow(Screen.C->GetCalibrationLinks(0)->GetItem(0));
    D.edtFilename->setText(QString::fromStdString(Target));
    return FirstPrompt(D, [&] { D.btnExportClick(); });
  }
  std::string ConsensusDialog(const std::string& Target) {
    TFrmExportConsensusHypnogram D;
    D.SetContainer(Screen.C);
    D.SetTimeWindowIndex(0);
    D.SetSources({StagesA, StagesB});
    D.SetExportFileName(Target);
    return FirstPrompt(D, [&] { D.BtnCalculateClick(); });
  }
  // A dialog's handler run with every question answered No: the first box it showed ("" when it showed none
  // and closed with OK).
  std::string FirstPrompt(QDialog& Dialog, const std::function<void()>& Click) {
    Prompts.Prompts.clear();
    Prompts.Answers = {mrNo, mrNo, mrNo};
    Click();
    if (!Prompts.Prompts.empty()) return Prompts.Prompts.front().Text;
    return Dialog.result() == QDialog::Accepted ? std::string() : "(closed without a box)";
  }
};

TEST_F(TExportTargetTest, NoWriterReplacesAnInputOrAnOpenFileAlsoThroughALink) {
  // What each writer says for input I (0 a, 1 b, 2 other) as Target.
  const auto Refused = [](const std::string& Why) {
    return [Why](int32_t, const std::string& Target) {
      return "The export cannot be saved as " + Target + ": that file is " + Why;
    };
  };
  const auto ReadOr = [](const char* Read, const char* Open, const char* Tail) {
    return [=](int32_t Input, const std::string& Target) {
      return "The export cannot be saved as " + Target + ": that file is " + (Input < 2 ? Read : Open) + Tail;
    };
  };
  const std::string ExportRefusal = std::string(ExportInputsText);
  struct TWriter {
    const char* Name;
    std::function<std::string(const std::string& Target)> Write;
    std::function<std::string(int32_t Input, const std::string& Target)> Expected;
  };
  const std::vector<TWriter> Writers = {
      {"EDF", [&](const std::string& T) { return ExportSignals({Pos}, T, false); },
       [&](int32_t Input, const std::string& T) {
         return "The export cannot be saved as " + T + ": that file is " +
                (Input == 0 ? ExportRefusal : std::string("open in Quorvel")) + "\n\r";
       }},
      {"EDF+",
       [&](const std::string& T) {
         return ExportSignals({Pos, StagesA, StagesB}, T, true);
       },
       ReadOr(ExportInputsText, "open in Quorvel", "\n\r")},
      {"text", [&](const std::string& T) { return ExportText(T); }, Refused("open in Quorvel")},
      {"consensus", [&](const std::string& T) { return ExportConsensus(T); },
       ReadOr(ConsensusInputsText, "open in Quorvel", "\n\r")},
      {"export dialog", [&](const std::string& T) { return ExportDialog(T); },
       [](int32_t, const std::string& T) {
         return "\"" + T +
                "\"\r\n\r\nis a recording that is open in the viewer and cannot be overwritten.\r\n\r\nPlease choose "
                "another file name.";
       }},
      {"text dialog", [&](const std::string& T) { return TextDialog(T); },
       [](int32_t, const std::string& T) {
         return "The export cannot be saved as " + T +
                ": that file is open in Quorvel.\r\n\r\nPlease choose another name.";
       }},
      // An open file that no scorer's row reads is refused as well: it holds no earlier consensus.
      {"consensus dialog", [&](const std::string& T) { return ConsensusDialog(T); },
       [](int32_t Input, const std::string& T) {
         return "The export cannot be saved as " + T + ": that file is " +
                (Input == 2 ? std::string("open in Quorvel") : std::string(ConsensusInputsText)) +
                ".\r\n\r\nPlease choose another name.";
       }},
  };

  std::map<std::string, std::string> Before;
  for (const std::string& Input : Inputs) Before[Input] = TargetTestBytes(Input);
  std::vector<std::string> Links;
  for (const std::string& Input : Inputs) {
    Links.push_back(Screen.Folder / ("link-to-" + fs::path(Input).filename().string()));
    fs::create_symlink(Input, Links.back());
  }
  for (const TWriter& W : Writers)
    for (int32_t I = 0; I < static_cast<int32_t>(Inputs.size()); ++I)
      for (const std::string& Target : {Inputs[static_cast<size_t>(I)], Links[static_cast<size_t>(I)]}) {
        SCOPED_TRACE(std::string(W.Name) + " to " + Target);
        EXPECT_EQ(W.Write(Target), W.Expected(I, Target));
        for (const std::string& Input : Inputs) EXPECT_EQ(TargetTestBytes(Input), Before[Input]) << Input;
        for (size_t L = 0; L < Links.size(); ++L) {
          EXPECT_TRUE(fs::is_symlink(Links[L])) << Links[L];
          EXPECT_EQ(fs::read_symlink(Links[L]), Inputs[L]);
        }
      }
  // Nothing half-written is left beside them.
  for (const auto& Entry : fs::directory_iterator(Screen.Folder.Path()))
    EXPECT_EQ(Entry.path().string().find(".partial"), std::string::npos) << Entry.path();
  // The same writers write a file that is nobody's input.
  for (size_t W = 0; W < 4; ++W) {
    const std::string Fresh = Screen.Folder / ("fresh" + std::to_string(W) + (W == 2 ? ".txt" : ".edf"));
    EXPECT_EQ(Writers[W].Write(Fresh), "") << Writers[W].Name;
    EXPECT_TRUE(fs::exists(Fresh)) << Writers[W].Name;
  }
}

// Nor does any of them replace one of the program's own files: its settings and its log, also where they are not
// there yet (the program settings before their first save, a later part of the log), named directly or through a
// link. Each refuses with the file's reason, and nothing in the folders changes.
TEST_F(TExportTargetTest, NoWriterReplacesTheProgramsOwnFiles) {
  tb::TScopedEnvironment Env;
  // The program's settings and log go again when the test ends, however it ends.
  struct TRestore {
    tb::TScopedEnvironment& Env;
    ~TRestore() {
      FreeSettings();
      FreeApplicationLog();
      Env.Restore();
      InitializeApplicINI();
    }
  } Restore{Env};
  const tb::TTempFolder& Dir = Screen.Folder;
  Env.Set("XDG_CONFIG_HOME", Dir / "config");
  Env.Set("XDG_STATE_HOME", Dir / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
  Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
  Dir.MakeFile("Applic.INI", "[ApplicationLogging]\r\nCodeSiteWriteToFile=1\r\n");
  InitializeApplicINI();
  FreeApplicationLog();
  ApplicationLog().Client().SetEnabled(false);
  const std::vector<std::string> LogParts = ApplicationLog().Client().FileNames();
  ASSERT_GE(LogParts.size(), 2U);
  tb::WriteWholeFile(LogParts[0], "an earlier log line\n");
  CreateSettings(Dir / "common/Quorvel/quorvel.ini");
  const std::string Program = GetSettings().GetLayerFileName(slProgram);
  const std::string User = GetSettings().GetLayerFileName(slUser);
  tb::WriteWholeFile(User, "[Main]\r\n");
  std::filesystem::remove(Program);
  ASSERT_FALSE(fs::exists(LogParts[1]));
  const std::string Settings = "a settings file of Quorvel";
  const std::string Log = "the log file of Quorvel";
  struct TTarget {
    std::string Name;
    std::string Reason;
    bool Link;
  };
  Dir.MakeFolder("links");
  std::vector<TTarget> Targets;
  for (const auto& [File, Reason] : std::vector<std::pair<std::string, std::string>>{
           {User, Settings}, {Program, Settings}, {LogParts[0], Log}, {LogParts[1], Log}}) {
    const std::string Link = Dir / ("links/" + fs::path(File).filename().string() + ".edf");
    fs::create_symlink(File, Link);
    Targets.push_back({File, Reason, false});
    Targets.push_back({Link, Reason, true});
  }
  struct TWriter {
    const char* Name;
    std::function<std::string(const std::string& Target)> Write;
    const char* Tail;
    // The export and consensus dialogs take only names that end in ".edf" for EDF+: the links.
    bool LinksOnly = false;
  };
  const std::vector<TWriter> Writers = {
      {"EDF", [&](const std::string& T) { return ExportSignals({Pos}, T, false); }, "\n\r"},
      {"text", [&](const std::string& T) { return ExportText(T); }, ""},
      {"consensus", [&](const std::string& T) { return ExportConsensus(T); }, "\n\r"},
      {"export dialog", [&](const std::string& T) { return ExportDialog(T); }, ".\r\n\r\nPlease choose another name.",
       true},
      {"text dialog", [&](const std::string& T) { return TextDialog(T); }, ".\r\n\r\nPlease choose another name."},
      {"consensus dialog", [&](const std::string& T) { return ConsensusDialog(T); },
       ".\r\n\r\nPlease choose another name.", true},
  };
  const auto Before = Dir.Listing();
  for (const TWriter& W : Writers)
    for (const TTarget& T : Targets) {
      if (W.LinksOnly && !T.Link) continue;
      SCOPED_TRACE(std::string(W.Name) + " to " + T.Name);
      EXPECT_EQ(W.Write(T.Name), "The export cannot be saved as " + T.Name + ": that file is " + T.Reason + W.Tail);
      EXPECT_EQ(Dir.Listing(), Before);
    }
}

// At each writer's target a plain file, a link to a user's file, a link that leads nowhere, a FIFO or a hard link to
// a user's file. Each dialog asks about every one of them (No: nothing changes). Each writer told to replace writes
// the file the name leads to (a link stays and its target is written; the other name of a hard link keeps the old
// bytes) and refuses a FIFO without opening it, saying why. Nothing else in the folder changes.
TEST_F(TExportTargetTest, WhatStandsAtTheTargetIsAskedAboutThenReplacedAsItsLinkSays) {
  struct TKind {
    const char* Name;
    std::function<void(const std::string& Folder, const std::string& Ext)> Make;
    const char* Written;  // the entry that takes the output ("out", "user", "new" + Ext); nullptr: refused
  };
  const std::vector<TKind> Kinds = {
      {"a plain file", [](const std::string& F, const std::string& E) { std::ofstream(F + "/out" + E) << "old"; },
       "out"},
      {"a link to a user's file",
       [](const std::string& F, const std::string& E) {
         std::ofstream(F + "/user" + E) << "old";
         fs::create_symlink(F + "/user" + E, F + "/out" + E);
       },
       "user"},
      {"a link that leads nowhere",
       [](const std::string& F, const std::string& E) { fs::create_symlink(F + "/new" + E, F + "/out" + E); }, "new"},
      {"a FIFO",
       [](const std::string& F, const std::string& E) { ASSERT_EQ(::mkfifo((F + "/out" + E).c_str(), 0600), 0); },
       nullptr},
      {"a hard link to a user's file",
       [](const std::string& F, const std::string& E) {
         std::ofstream(F + "/user" + E) << "old";
         fs::create_hard_link(F + "/user" + E, F + "/out" + E);
       },
       "out"},
  };
  struct TWriter {
    const char* Name;
    const char* Ext;
    std::function<std::string(const std::string& Target)> Write;
    // The dialog's question about Target; empty for a writer without a dialog.
    std::function<std::string(const std::string& Target)> Question;
  };
  const std::vector<TWriter> Writers = {
      {"EDF", ".edf", [&](const std::string& T) { return ExportSignals({Pos}, T, false); }, nullptr},
      {"text", ".txt", [&](const std::string& T) { return ExportText(T); }, nullptr},
      {"consensus", ".edf", [&](const std::string& T) { return ExportConsensus(T); }, nullptr},
      {"export dialog", ".edf", [&](const std::string& T) { return ExportDialog(T); },
       [](const std::string& T) {
         return "There already is a file named\r\n\r\n\"" + T + "\"\r\n\r\nDo you want to overwrite this file?";
       }},
      {"text dialog", ".txt", [&](const std::string& T) { return TextDialog(T); },
       [](const std::string& T) { return "Do you want to overwrite the existing output file?\r\n\r\n" + T; }},
      {"consensus dialog", ".edf", [&](const std::string& T) { return ConsensusDialog(T); },
       [](const std::string& T) { return T + "  already exists.\r\n\r\nDo you want to replace it?"; }},
  };
  int N = 0;
  for (const TWriter& W : Writers)
    for (const TKind& K : Kinds) {
      SCOPED_TRACE(std::string(W.Name) + " to " + K.Name);
      const std::string Folder = Screen.Folder.MakeFolder("kind" + std::to_string(N++));
      K.Make(Folder, W.Ext);
      const std::string Target = Folder + "/out" + W.Ext;
      auto Before = Screen.Folder.Listing();
      const std::string Said = W.Write(Target);
      auto After = Screen.Folder.Listing();
      // The text export looks at every output before it asks or writes: what cannot take one is refused first.
      const std::string TextRefusal =
          "The export cannot be saved as " + Target + ": the name is a pipe, a device or a socket, not a plain file";
      if (K.Written == nullptr && std::string(W.Name) == "text dialog") {
        EXPECT_EQ(Said, TextRefusal + ".\r\n\r\nPlease choose another name.");
      } else if (K.Written == nullptr && std::string(W.Name) == "text") {
        EXPECT_EQ(Said, TextRefusal);
      } else if (W.Question) {
        EXPECT_EQ(Said, W.Question(Target));
      } else if (K.Written == nullptr) {
        EXPECT_NE(Said.find(NotRegularFileText), std::string::npos) << Said;
      } else {
        EXPECT_EQ(Said, "");
        const std::string Written = fs::relative(Folder + "/" + K.Written + W.Ext, Screen.Folder.Path()).string();
        ASSERT_EQ(After.count(Written), 1U);
        EXPECT_NE(After[Written], "old");
        EXPECT_NE(After[Written].substr(0, 1), "-");
        After.erase(Written);
        Before.erase(Written);
      }
      EXPECT_EQ(After, Before);
    }
}

// A disk that fills up part way (at once, in the header, among the records): every writer fails, says which file
// and the system's reason, and leaves the old file and nothing else.
TEST_F(TExportTargetTest, OnAFullDiskEveryWriterSaysWhyAndLeavesTheOldFile) {
  struct TWriter {
    const char* Name;
    const char* Ext;
    std::function<std::string(const std::string& Target)> Write;
  };
  const std::vector<TWriter> Writers = {
      {"EDF", ".edf", [&](const std::string& T) { return ExportSignals({Pos}, T, false); }},
      {"EDF+", ".edf",
       [&](const std::string& T) {
         return ExportSignals({Pos, StagesA, StagesB}, T, true);
       }},
      {"text", ".txt", [&](const std::string& T) { return ExportText(T); }},
      {"consensus", ".edf", [&](const std::string& T) { return ExportConsensus(T); }},
  };
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  int N = 0;
  for (const TWriter& W : Writers)
    for (const int64_t Taken : {int64_t{0}, int64_t{200}, int64_t{1000}}) {
      SCOPED_TRACE(std::string(W.Name) + ", the disk full after " + std::to_string(Taken) + " bytes");
      const std::string Folder = Screen.Folder.MakeFolder("full" + std::to_string(N++));
      const std::string Target = Folder + "/out" + W.Ext;
      { std::ofstream(Target) << "old"; }
      const auto Before = Screen.Folder.Listing();
      int64_t Left = Taken;
      SetDiskHook([&Left](const TDiskCall& Call) -> int64_t {
        if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
        if (Left == 0) {
          errno = ENOSPC;
          return -1;
        }
        TDiskCall Part = Call;
        Part.Count = std::min(Call.Count, Left);
        Left -= Part.Count;
        return PerformDiskCall(Part);
      });
      const std::string Said = W.Write(Target);
      SetDiskHook({});
      EXPECT_NE(Said.find("Cannot write file \"" + Target + "\": " + SystemErrorText(ENOSPC)), std::string::npos)
          << Said;
      EXPECT_EQ(Said.find("Stream write error"), std::string::npos) << Said;
      EXPECT_EQ(Screen.Folder.Listing(), Before);
    }
}

// What a user may keep at the names the writers take for themselves beside their output: the temporary file
// (the first name a writer tries) and that file's rollback journal. Each writer passes over or leaves all of it
// and writes its output; nothing else in the folder changes.
TEST_F(TExportTargetTest, TheNamesWritersTakeForThemselvesCostTheUserNothing) {
  struct TWriter {
    const char* Name;
    const char* Target;
    const char* Temporary;  // the first name its temporary file is tried under
    std::function<std::string(const std::string& Target)> Write;
  };
  const std::vector<TWriter> Writers = {
      {"EDF", "out.edf", "out.edf.partial", [&](const std::string& T) { return ExportSignals({Pos}, T, false); }},
      {"EDF+", "out.edf", "out.edf.partial",
       [&](const std::string& T) {
         return ExportSignals({Pos, StagesA, StagesB}, T, true);
       }},
      // One open file, one rate: the output is written at the target itself.
      {"text", "out.txt", "out.txt.partial", [&](const std::string& T) { return ExportText(T); }},
      {"consensus", "out.edf", "out.edf.partial", [&](const std::string& T) { return ExportConsensus(T); }},
  };
  struct TTaken {
    const char* Name;
    std::function<void(const std::string& Folder, const std::string& Temporary)> Make;
  };
  const std::vector<TTaken> Cases = {
      {"a link that leads nowhere at the temporary name",
       [](const std::string& Folder, const std::string& Temporary) {
         fs::create_symlink(Folder + "/nowhere.edf", Folder + "/" + Temporary);
       }},
      {"a link to a user's file at the temporary name",
       [](const std::string& Folder, const std::string& Temporary) {
         { std::ofstream(Folder + "/mine.txt") << "the user's notes"; }
         fs::create_symlink(Folder + "/mine.txt", Folder + "/" + Temporary);
       }},
      {"a user's file at the temporary file's journal name",
       [](const std::string& Folder, const std::string& Temporary) {
         std::ofstream(Folder + "/." + Temporary + ".journal") << "the user's notes";
       }},
  };
  int N = 0;
  for (const TWriter& W : Writers)
    for (const TTaken& C : Cases) {
      SCOPED_TRACE(std::string(W.Name) + ", " + C.Name);
      const std::string Folder = Screen.Folder.MakeFolder("case" + std::to_string(N++));
      C.Make(Folder, W.Temporary);
      auto Expected = Screen.Folder.Listing();
      const std::string Target = Folder + "/" + W.Target;
      EXPECT_EQ(W.Write(Target), "");
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Target)));
      EXPECT_GT(fs::file_size(Target), 0u);
      Expected[fs::relative(Target, Screen.Folder.Path()).string()] =
          Screen.Folder.Listing().at(fs::relative(Target, Screen.Folder.Path()).string());
      EXPECT_EQ(Screen.Folder.Listing(), Expected);
    }
}

}  // namespace
}  // namespace quorvel::test
