// Which file a name stands for, over the full program's window: the scorer's file is found under
// any name that leads to it (a link, a hard link) and never under a name that only differs in
// letter case, nor, once gone, under any other spelling; Save As... refuses an open file so
// spelt; the consensus replaces an earlier consensus where it lies and refuses every other open
// file before its overwrite question. Every refused file keeps its bytes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QRadioButton>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/FileBytes.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel::fullversiontest {
namespace {

namespace tb = testsupport;

// An EDF+ file of annotations alone from 22:00, each stage 30 s long: as a scorer's file (records that last 0 s)
// or, in one record as long as its stages, as the consensus writes one.
void WriteStages(const std::string& Name, int Day, const std::vector<const char*>& Stages, bool AsConsensus) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, Day, 22);
  B.RecordDuration(AsConsensus ? 30.0 * static_cast<double>(Stages.size()) : 0).Records(1);
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(30.0 * static_cast<double>(I), Stages[I], 30);
  B.WriteTo(Name);
}

// A scorer's night from 22:00 on 2 March: 4 records of 30 s of a position signal, one stage each.
void WriteScorerNight(const std::string& Name, const std::vector<const char*>& Stages) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 2, 22).RecordDuration(30);
  B.Records(static_cast<int64_t>(Stages.size()));
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(static_cast<double>(I) * 30, Stages[I], 30);
  B.WriteTo(Name);
}

// A plain EDF recording of one SpO2 signal over an hour from 22:00 on 2 March.
void WriteOximetry(const std::string& Name) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 2, 22).RecordDuration(1);
  B.Records(3600);
  B.AddSignal(
      tb::EdfSignal("SpO2").Dimension("%").Physical(0, 100).SamplesPerRecord(1).Values([](double) { return 97.0; }));
  B.WriteTo(Name);
}

std::vector<std::string> StagesIn(const std::string& Name) {
  TEDFplusFile Read;
  Read.SetFileName(Name);
  Read.SetReadOnly(true);
  Read.Open();
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) Result.push_back(Read.Annotations().Items(I)->Text());
  Read.Close();
  return Result;
}

// How the chosen name meets the program: the login that finds the scorer's file among the open
// ones, Save As... after a failed save, or the consensus' output.
enum class TWriter { Login, SaveAs, Consensus };

class SameFile : public FullVersionWindowTest {
 protected:
  void TearDown() override {
    ResetConsensusHypnogramFolder();
    FullVersionWindowTest::TearDown();
  }
  // A new window as the fixture makes it, the files of the case before gone; the file dialog
  // answers with Target.
  void Renew() {
    SetDiskHook(nullptr);
    Prompts.Answers.assign(8, mrNo);
    Window.reset();
    for (const char* Folder : {"scores", "x"}) {
      fs::remove_all(Tree / Folder);
      fs::create_directories(Tree / Folder);
    }
    Prompts.Prompts.clear();
    Prompts.Answers.clear();
    Requests.clear();
    Window = std::make_unique<test::TQuietFullMain>();
    Window->ExecDialog = test::ListDialogs(Dialogs, OnDialog);
    Window->ChooseFiles = [this](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
      Requests.push_back(R);
      Chosen = {Target};
      return true;
    };
    Window->ShowLogin = test::LoginAs("jd");
    Window->LayoutRestoreClock = [] { return 0.0; };
    Window->MatchFilesContext.ChooseFirstFile = [](const std::string&, std::string&) { return MatchFileCancelled; };
    test::CreateShown(*Window);
  }
  void Open(std::vector<std::string> Names) { ASSERT_TRUE(Window->AddFiles(Names, false)) << PromptTexts(); }
  // Two scorers' nights open, their stages shown as hypnograms in window 0 over two minutes.
  void OpenScorers() {
    WriteScorerNight(Tree / "x/a.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"});
    WriteScorerNight(Tree / "x/b.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"});
    Open({Tree / "x/a.edf", Tree / "x/b.edf"});
    for (int32_t F = 0; F < 2; ++F) {
      const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Window->FilesList()->Files(F));
      ASSERT_NE(Plus, nullptr);
      TEDFSourceDataToScreenSignalLink* Link =
          Window->Container()->AddSignal(0, Format("%d:(%d)", {F, Plus->AnnotationSignals().front()}), -1, 0);
      ASSERT_NE(Link, nullptr);
      Link->Row()->SetShowAsHypnogram(true);
    }
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Window->Container()->SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 120));
    Window->Container()->SetActiveTimeWindow(0);
  }
  // File > Send > Consensus hypnogram into Target as EDF+ over the window's period.
  void Consensus() {
    OnDialog = [this](QDialog& D) {
      if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
        C->RBEDFplusClick();
        C->RBTimeWindowTiming->setChecked(true);
        C->SetExportFileName(Target);
        C->BtnCalculateClick();
        return C->result();
      }
      if (dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D) != nullptr) return int(QDialog::Accepted);
      return int(QDialog::Rejected);
    };
    Prompts.Answers = {mrYes, mrOk, mrOk};
    Window->UpdateMenus();
    Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->trigger();
    OnDialog = nullptr;
  }
  // A stage scored whose save fails until a file is chosen; Stop asks, Save As... is chosen, and
  // after a refusal the second question is answered Cancel.
  void SaveAs() {
    Stage(2);
    SetDiskHook([this](const TDiskCall& Call) -> int64_t {
      if (Requests.empty() && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
        errno = ENOSPC;
        return -1;
      }
      return PerformDiskCall(Call);
    });
    Prompts.Answers = {mrOk, mrYes, mrOk, mrCancel};
    Window->StopManualAnalysis();
    SetDiskHook(nullptr);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> Result;
    for (const TPrompt& P : Prompts.Prompts) Result.push_back(P.Caption);
    return Result;
  }

  // The files and links of the case's folders.
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    for (const char* Folder : {"x", "scores"})
      for (const auto& Entry : fs::directory_iterator(Tree / Folder)) Names.push_back(Entry.path().string());
    return Names;
  }

  // One way a name meets the program, run on a new window.
  struct TCase {
    const char* Name;
    TWriter Writer;
    // Makes the files of the case and opens them beside the night (login, Save As) or the scorers.
    std::function<void()> Prepare;
    std::string Target;                 // the name chosen; for a login, the name jd's file is open under
    std::vector<std::string> Captions;  // the boxes, in order
    std::string Refusal;                // the text of the box that refuses Target
    std::string Written;                // the one file that may change (every other keeps its bytes)
  };
  void Run(const TCase& C) {
    SCOPED_TRACE(C.Name);
    Renew();
    Target = C.Target;
    if (C.Writer == TWriter::Consensus) {
      ASSERT_NO_FATAL_FAILURE(OpenScorers());
    } else {
      OpenNight();
    }
    // Save As meets a file opened while scoring.
    if (C.Writer == TWriter::SaveAs) {
      ASSERT_NO_FATAL_FAILURE(Score());
    }
    ASSERT_NO_FATAL_FAILURE(C.Prepare());
    // Every file of the case keeps its bytes, and none is added but the one written.
    std::vector<std::pair<std::string, std::string>> Kept;
    std::set<std::string> Before{C.Written};
    for (const std::string& Name : Entries()) {
      Before.insert(Name);
      if (!fs::is_symlink(Name) && !IsSameFile(Name, C.Written)) Kept.emplace_back(Name, tb::ReadWholeFile(Name));
    }
    Prompts.Prompts.clear();
    switch (C.Writer) {
      case TWriter::Login:
        ASSERT_NO_FATAL_FAILURE(Score());
        ASSERT_NE(Window->ScoringFile(), nullptr);
        EXPECT_EQ(Window->ScoringFile()->FileName(), C.Target);
        // What jd stages goes into jd's file, whatever name it is open under.
        Stage(2);
        EXPECT_TRUE(Window->AutoSaveScoringFile());
        ASSERT_TRUE(fs::exists(Scores));
        EXPECT_EQ(FileAnnotations(Scores), std::vector<std::string>{"Sleep stage 2 0+30"});
        break;
      case TWriter::SaveAs: SaveAs(); break;
      case TWriter::Consensus: Consensus(); break;
    }
    EXPECT_EQ(Captions(), C.Captions) << PromptTexts();
    if (!C.Refusal.empty() && Prompts.Prompts.size() == C.Captions.size()) {
      EXPECT_EQ(Prompts.Prompts.back().Text, C.Refusal);
    }
    // The night or the scorers, and each file of the case once, under whatever name it was opened.
    EXPECT_EQ(Window->FilesList()->Count(), 3 - (C.Target != Scores && C.Writer == TWriter::Login ? 1 : 0))
        << PromptTexts();
    for (const auto& [Name, Bytes] : Kept) EXPECT_EQ(tb::ReadWholeFile(Name), Bytes) << Name;
    for (const std::string& Name : Entries()) EXPECT_EQ(Before.count(Name), 1u) << Name << " was written";
  }
  static std::string Refused(const char* What, const std::string& Name) {
    return std::string(What) + " cannot be saved as " + Name +
           ": that file is open in Quorvel.\r\n\r\nPlease choose another name.";
  }

  std::vector<TFileDialogRequest> Requests;
  std::string Target;
  const std::string Scores = Tree / "scores/PSG01_jd.edf";
  const std::string Upper = Tree / "scores/PSG01_JD.edf";  // another scorer's file, not jd's
};

// jd's scoring file is the file its name leads to: found open under a link or a hard link (not opened twice), never
// taken for a file whose name only differs in letter case, nor, once that file is gone, for its name; Save As...
// refuses such a file while it is open.
TEST_F(SameFile, TheScorersFileIsTheFileItsNameLeadsTo) {
  const std::vector<TCase> Cases{
      {"a name that differs in letter case is another scorer's file",
       TWriter::Login,
       [&] {
         WriteStages(Upper, 1, {"Sleep stage R"}, false);
         Open({Upper});
       },
       Scores,
       {},
       "",
       Scores},
      {"a file that is gone is its exact name only",
       TWriter::Login,
       [&] {
         WriteStages(Upper, 1, {"Sleep stage R"}, false);
         Open({Upper});
         fs::remove(Upper);
       },
       Scores,
       {},
       "",
       Scores},
      {"the scorer's file open through a link",
       TWriter::Login,
       [&] {
         WriteStages(Scores, 1, {"Sleep stage R"}, false);
         fs::create_symlink(Scores, Tree / "x/PSG01_link.edf");
         Open({Tree / "x/PSG01_link.edf"});
       },
       Tree / "x/PSG01_link.edf",
       {},
       "",
       Scores},
      {"the scorer's file open under a hard link",
       TWriter::Login,
       [&] {
         WriteStages(Scores, 1, {"Sleep stage R"}, false);
         fs::create_hard_link(Scores, Tree / "x/PSG01_hard.edf");
         Open({Tree / "x/PSG01_hard.edf"});
       },
       Tree / "x/PSG01_hard.edf",
       {},
       "",
       Scores},
      {"Save As over an open file whose name differs in letter case",
       TWriter::SaveAs,
       [&] {
         WriteStages(Upper, 1, {"Sleep stage R"}, false);
         Open({Upper});
       },
       Upper,
       {"Error saving manual analysis", "Manual analysis not saved", "Error saving manual analysis"},
       Refused("The manual analysis", Upper),
       Scores},
  };
  for (const TCase& C : Cases) Run(C);
}

// jd's file in the manual analysis folder that is the open recording or ab's file under a second name (a symbolic or
// a hard link) is refused at the login, with the reason, before anything is read or written: scoring does not
// start, nothing is opened, and the file keeps its bytes.
TEST_F(SameFile, AScoringFileThatIsAnotherFileIsRefusedAtLogin) {
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  TManualAnalysisUser& Ab = Users.GetUser(Users.Add("ab"));
  Ab.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Ab.SetFileExt("ab");
  ASSERT_TRUE(Users.Save(slProgram));
  const std::string Night = Tree / "PSG01.edf";
  const std::string AbsName = Tree / "scores/PSG01_ab.edf";
  const auto AbsFile = [&] { WriteStages(AbsName, 1, {"Sleep stage R", "Sleep stage 2"}, false); };
  struct TLinkCase {
    const char* Name;
    std::function<void()> Link;  // makes jd's file
    std::string Other;           // the file jd's file is
    std::string What;
  };
  const std::vector<TLinkCase> Cases{
      {"a symbolic link to the open recording", [&] { fs::create_symlink(Night, Scores); }, Night,
       "the open recording"},
      {"a hard link of the open recording", [&] { fs::create_hard_link(Night, Scores); }, Night, "the open recording"},
      {"a symbolic link to ab's file",
       [&] {
         AbsFile();
         fs::create_symlink(AbsName, Scores);
       },
       AbsName, "the manual analysis file of ab"},
      {"a hard link of ab's file",
       [&] {
         AbsFile();
         fs::create_hard_link(AbsName, Scores);
       },
       AbsName, "the manual analysis file of ab"},
  };
  for (const TLinkCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Renew();
    OpenNight();
    C.Link();
    const std::string Bytes = tb::ReadWholeFile(C.Other);
    Prompts.Answers = {mrOk};
    Window->StartManualScoring();
    EXPECT_EQ(Window->ManualAnalysisMode(), 0);
    EXPECT_EQ(Window->ScoringFile(), nullptr);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Error"}) << PromptTexts();
    if (!Prompts.Prompts.empty()) {
      EXPECT_EQ(Prompts.Prompts.back().Text,
                "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nThe manual analysis file " + Scores +
                    " is the same file as " + C.What + " " + C.Other +
                    ": scoring would write into it.\r\n\r\nMove or rename " + Scores + " to score this recording.");
    }
    // A stage typed now goes nowhere; only the night is open, as it was.
    Stage(2);
    EXPECT_EQ(Window->FilesList()->Count(), 1);
    EXPECT_EQ(tb::ReadWholeFile(C.Other), Bytes);
  }
}

// The consensus replaces no open file but an earlier consensus, known by what it holds, and that one where it lies
// when the name chosen leads to it; every other open file is refused before the overwrite question.
TEST_F(SameFile, TheConsensusReplacesOnlyAnEarlierConsensus) {
  const std::string Oximetry = Tree / "x/oximetry.edf";
  const std::string Earlier = Tree / "x/c.edf";
  const std::vector<TCase> Cases{
      {"an open one-signal recording",
       TWriter::Consensus,
       [&] {
         WriteOximetry(Oximetry);
         Open({Oximetry});
       },
       Oximetry,
       {"Invalid file name"},
       Refused("The export", Oximetry),
       ""},
      {"another scorer's file, not compared",
       TWriter::Consensus,
       [&] {
         WriteStages(Upper, 2, {"Sleep stage R"}, false);
         Open({Upper});
       },
       Upper,
       {"Invalid file name"},
       Refused("The export", Upper),
       ""},
      {"a hard link to an open recording",
       TWriter::Consensus,
       [&] {
         WriteOximetry(Oximetry);
         fs::create_hard_link(Oximetry, Tree / "x/hard.edf");
         Open({Oximetry});
       },
       Tree / "x/hard.edf",
       {"Invalid file name"},
       Refused("The export", Tree / "x/hard.edf"),
       ""},
      {"an earlier consensus open through a link",
       TWriter::Consensus,
       [&] {
         WriteStages(Earlier, 2, {"Sleep stage 1", "Sleep stage W"}, true);
         fs::create_symlink(Earlier, Tree / "x/c-link.edf");
         Open({Tree / "x/c-link.edf"});
       },
       Earlier,
       {"Overwrite file confirmation", "Export successful"},
       "",
       Earlier},
  };
  for (const TCase& C : Cases) Run(C);
  // The file itself holds the new consensus; the link still leads to it.
  EXPECT_EQ(StagesIn(Earlier),
            (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Sleep stage ?", "Sleep stage R"}));
  EXPECT_TRUE(fs::is_symlink(Tree / "x/c-link.edf"));
}

}  // namespace
}  // namespace quorvel::fullversiontest
