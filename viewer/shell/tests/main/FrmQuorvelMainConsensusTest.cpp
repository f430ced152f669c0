// The consensus hypnogram command of the main window offscreen, with the dialogs scripted: a
// new file shown as "Consensus" in one undo step, an open consensus replaced in place, the
// refusals of read-only and foreign targets, and a failed export that changes no file.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/recording/CheckerFindings.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

namespace tb = testsupport;

// A scorer's night from 22:00: 4 records of 30 s, one stage annotation per record.
void WriteScorer(const std::string& Name, const std::vector<const char*>& Stages) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(static_cast<int64_t>(Stages.size()));
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(static_cast<double>(I) * 30, Stages[I], 30);
  B.WriteTo(Name);
}

std::string Bytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::vector<std::string> StagesIn(const std::string& Name) {
  // The checker finds nothing to say about a consensus the program wrote.
  EXPECT_EQ(tb::CheckerFindings(Name), std::vector<std::string>{}) << Name;
  TEDFplusFile Read;
  Read.SetFileName(Name);
  Read.SetReadOnly(true);
  Read.Open();
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) Result.push_back(Read.Annotations().Items(I)->Text());
  Read.Close();
  return Result;
}

class FrmQuorvelMainConsensus : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    WriteScorer(Tree / "a.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"});
    WriteScorer(Tree / "b.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"});
    Window = std::make_unique<TFrmQuorvelMain>();
    Window->ExecDialog = [this](QDialog& D) {
      if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
        if (!Plain)
          C->RBEDFplusClick();
        else
          C->RBEDFClick();
        C->SetExportFileName(Target);
        C->BtnCalculateClick();
        return C->result();
      }
      if (dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D) != nullptr) return Identified;
      return int(QDialog::Rejected);
    };
    Window->FormCreate();
    Window->resize(1200, 800);
    std::vector<std::string> Names{Tree / "a.edf", Tree / "b.edf"};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    for (const char* Definition : {"0:(1)", "1:(1)"}) {
      TEDFSourceDataToScreenSignalLink* Link = Screen().AddSignal(0, Definition, -1, 0);
      ASSERT_NE(Link, nullptr);
      Link->Row()->SetShowAsHypnogram(true);
    }
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 120));
    Screen().SetActiveTimeWindow(0);
  }
  void TearDown() override {
    Window.reset();
    ResetConsensusHypnogramFolder();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }
  TQVEDFPanelXMLLayoutContainerGUI& Screen() const { return *Window->Container(); }
  int32_t Rows(int32_t W) const { return Screen().GetCalibrationLinks(W)->GetCount(); }
  std::string Label(int32_t W, int32_t R) const {
    return Screen().GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->Label();
  }
  // The command from the menu with the prompts answered in order; the prompts' captions.
  std::vector<std::string> Run(std::vector<TModalResult> Answers) {
    Prompts.Prompts.clear();
    Prompts.Answers.assign(Answers.begin(), Answers.end());
    Window->UpdateMenus();
    EXPECT_TRUE(Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->isEnabled());
    Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->trigger();
    std::vector<std::string> Captions;
    for (const TPrompt& P : Prompts.Prompts) Captions.push_back(P.Caption);
    return Captions;
  }
  std::vector<std::string> History() const {
    std::vector<std::string> Texts;
    for (int32_t I = 0; I < Screen().UndoRedoList().Count(); ++I)
      Texts.push_back(Screen().UndoRedoList().GetItem(I).Text);
    return Texts;
  }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Tree.Root()))
      Names.push_back(Entry.path().filename().string());
    return Names;
  }

  test::TTree Tree;
  tb::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TFrmQuorvelMain> Window;
  std::string Target = Tree / "c.edf";
  bool Plain = false;
  int Identified = QDialog::Accepted;
};

TEST_F(FrmQuorvelMainConsensus, ANewFileIsShownAsConsensusAndAnOpenOneIsReplaced) {
  const std::vector<std::string> Before = History();
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileName(), Target);
  EXPECT_EQ(StagesIn(Target),
            (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Sleep stage ?", "Sleep stage R"}));
  // A new window shows the file as "Consensus"; the whole command is one step.
  ASSERT_EQ(Screen().GetTimeWindowCount(), 2);
  ASSERT_EQ(Rows(1), 1);
  EXPECT_EQ(Label(1, 0), "Consensus");
  std::vector<std::string> Expected = Before;
  Expected.push_back("Compute consensus hypnogram");
  EXPECT_EQ(History(), Expected);

  // Again over the first minute: the open consensus is replaced, its backup and the
  // temporary file are gone, and the new content is open and shown in the active window.
  Screen().SetActiveTimeWindow(0);
  const IHPDateTime Start = Window->FilesList()->GetStartTime();
  Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 60));
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export successful"}));
  EXPECT_EQ(StagesIn(Target), (std::vector<std::string>{"Sleep stage W", "Sleep stage 2"}));
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileName(), Target);
  EXPECT_EQ(Screen().GetTimeWindowCount(), 2);
  EXPECT_EQ(Rows(1), 0);
  ASSERT_EQ(Rows(0), 3);
  EXPECT_EQ(Label(0, 2), "Consensus");
  const std::vector<std::string> Files = FolderNames();
  for (const std::string& Name : Files)
    EXPECT_TRUE(Name.find(".bak") == std::string::npos && Name.find("temp") == std::string::npos) << Name;
  // Closing and reopening the file recorded no "File close" or "File open" of their own.
  Expected.push_back("Compute consensus hypnogram");
  EXPECT_EQ(History(), Expected);
  // One undo puts the screen of before the replacement back.
  Window->BtnUndoClick();
  EXPECT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Rows(0), 2);
  ASSERT_EQ(Rows(1), 1);
  EXPECT_EQ(Label(1, 0), "Consensus");
}

// A third scorer who scored only the first three epochs: the consensus covers those, and the
// success message says so.
TEST_F(FrmQuorvelMainConsensus, AConsensusShorterThanThePeriodSaysWhatItCovers) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(4).AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1)).AddAnnotationSignal();
  for (int I = 0; I < 3; ++I) B.Annotate(I * 30.0, "Sleep stage 2", 30);
  B.WriteTo(Tree / "d.edf");
  std::vector<std::string> Names{Tree / "d.edf"};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TEDFSourceDataToScreenSignalLink* Link = Screen().AddSignal(0, "2:(1)", -1, 0);
  ASSERT_NE(Link, nullptr);
  Link->Row()->SetShowAsHypnogram(true);
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(
      Prompts.Prompts[0].Text,
      "Export to " + Target +
          " complete\r\n\r\nThe consensus covers only 01-JAN-2024 22.00.00 till 01-JAN-2024 22.01.30 of the "
          "period 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00: the hypnograms do not all cover the rest of it.");
  EXPECT_EQ(StagesIn(Target), (std::vector<std::string>{"Sleep stage ?", "Sleep stage 2", "Sleep stage ?"}));
}

TEST_F(FrmQuorvelMainConsensus, PlainEDFIsShownAsAHypnogramRow) {
  Plain = true;
  Target = Tree / "c.rec";
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  EXPECT_EQ(tb::CheckerFindings(Target), std::vector<std::string>{});
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileInfo().GetRecording(),
            "Startdate 01-Jan-2024 Consensus hypnogram created using Quorvel");
  ASSERT_EQ(Screen().GetTimeWindowCount(), 2);
  ASSERT_EQ(Rows(1), 1);
  const TEDFCalibrationToSignalsLink* Row = Screen().GetCalibrationLinks(1)->GetItem(0);
  EXPECT_TRUE(Row->GetShowAsHypnogram());
  EXPECT_EQ(Row->GetCalibration()->Label(), "Consensus");
}

TEST_F(FrmQuorvelMainConsensus, RefusalsAndFailuresLeaveTheFilesAsTheyWere) {
  ASSERT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  Screen().SetActiveTimeWindow(0);
  const std::string Old = Bytes(Target);
  const size_t Steps = History().size();
  // A read-only consensus.
  std::filesystem::permissions(Target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "File is read-only"}));
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "The file you have selected is read-only.\r\n\r\nPlease remove the read-only attribute or select another "
            "filename.");
  std::filesystem::permissions(Target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Plain EDF over the shown EDF+ consensus, and a recording with two signals.
  const std::string Foreign =
      "The file you have selected already exists and \r\ndoes not have the same fileformat.\r\n\r\nPlease select "
      "another filename or fileformat.";
  Plain = true;
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Invalid fileformat"}));
  EXPECT_EQ(Prompts.Prompts.back().Text, Foreign);
  Plain = false;
  const std::string Scorer = Bytes(Tree / "a.edf");
  Target = Tree / "a.edf";
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Invalid fileformat"}));
  EXPECT_EQ(Bytes(Tree / "a.edf"), Scorer);
  // A cancelled identification fails the export: the open consensus keeps its content.
  Target = Tree / "c.edf";
  Identified = QDialog::Rejected;
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export error"}));
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "There was an error during the export\n\r\n\rNo recording info\n\rNo patient info\n\r");
  EXPECT_EQ(Bytes(Target), Old);
  EXPECT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(History().size(), Steps);
  for (const std::string& Name : FolderNames())
    EXPECT_TRUE(Name.find(".bak") == std::string::npos && Name.find("temp") == std::string::npos) << Name;
}

}  // namespace
}  // namespace quorvel
