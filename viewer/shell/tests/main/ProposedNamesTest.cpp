// The names the full window proposes after the open recordings (the consensus, the time-window export, the
// threshold results, the report's PDF and the scoring file's base name) for a recording named with one letter.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/Prompter.h"
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"

namespace quorvel::fullversiontest {
namespace {

// Every command names its file after the letter, while viewing and while scoring (when the scoring file n_jd.edf
// shares the screen, and another scorer's file of another name is open); the base-name box proposes the letter and
// takes it, and refuses a name that makes no file name, saying why.
TEST_F(FullVersionWindowTest, ARecordingNamedWithOneLetterNamesWhatIsMadeOfIt) {
  std::vector<std::string> Names{WriteNight("n.edf", 20, 0, {})};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
  // The recording's annotations: a source of the consensus.
  Window->Container()->AddSignal(0, "0:(+1)", -1, 0);
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  Window->UpdateMenus();

  // The file name a command's dialog proposes as it opens (the dialog is cancelled).
  std::string Seen;
  OnDialog = [&Seen](QDialog& D) {
    const auto FileName = [](const std::string& Path) { return fs::path(Path).filename().string(); };
    if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
      Seen = FileName(C->GetExportFileName()) + (C->BtnCalculate->isEnabled() ? "" : " (Calculate disabled)");
    } else if (auto* E = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
      E->FormShow();
      Seen = FileName(E->GetExportFileName());
    } else if (auto* T = dynamic_cast<TFrmThresholdAnalysis*>(&D)) {
      Seen = FileName(T->EdtOutputFileName->currentText().toStdString());
    } else if (auto* R = dynamic_cast<TFrmReport*>(&D)) {
      Seen = FileName(R->ProposedPdfFileName());
    }
    return int(QDialog::Rejected);
  };
  struct TRow {
    const char* Command;
    std::function<void()> Run;
    std::string Expected;
    bool OnlyWhileScoring;
  };
  const std::vector<TRow> Rows{
      {"consensus", [&] { Window->MenuItem_ActiveTimeWindowConsensusHypnogramClick(); }, "n_consensus.edf", false},
      {"EDF export", [&] { Window->MenuItem_ActiveTimeWindowToEDFClick(); }, "n_001.edf", false},
      {"threshold", [&] { Window->MenuItem_AutomaticThresholdExcessesAnalysisClick(); }, "n.txt", false},
      {"report", [&] { Window->ShowReport(); }, "n_report_2024-03-01.pdf", true},
  };
  const auto CheckRows = [&](bool Scoring) {
    for (const TRow& R : Rows) {
      if (R.OnlyWhileScoring && !Scoring) continue;
      SCOPED_TRACE(std::string(R.Command) + (Scoring ? " while scoring" : " while viewing"));
      Seen = "(no dialog)";
      R.Run();
      EXPECT_EQ(Seen, R.Expected);
    }
    EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  };
  CheckRows(false);

  const std::string Long(200, 'n');
  struct TRefused {
    std::string Answer, Reason;
  };
  const std::vector<TRefused> Refused{
      {" ", "Please enter a basefilename: the manual analysis file is named after it."},
      {"a/b", "\"a/b\" cannot be a basefilename: a file name cannot hold \"/\", \"\\\" or control characters."},
      {"n\tx", "\"n\tx\" cannot be a basefilename: a file name cannot hold \"/\", \"\\\" or control characters."},
      {".n", "\".n\" cannot be a basefilename: a file name that starts with \".\" makes a hidden file."},
      {Long, "\"" + std::string(30, 'n') +
                 "...\" cannot be a basefilename: the manual analysis file's name would be longer than 200 bytes."},
  };
  TPresetNotingPrompter Noting(Prompts);
  const TScopedPrompter NotingScope(Noting);
  std::vector<std::string> Presets{"n"};
  for (const TRefused& R : Refused) {
    Prompts.InputAnswers.push_back({true, R.Answer});
    Prompts.Answers.push_back(mrOk);
    Presets.push_back(R.Answer == " " ? "" : R.Answer);
  }
  Prompts.InputAnswers.push_back({true, "n"});
  Score();
  EXPECT_EQ(Window->ScoringFileName(), Tree / "scores/n_jd.edf");
  EXPECT_EQ(Noting.Presets, Presets);
  ASSERT_EQ(Prompts.Prompts.size(), Refused.size()) << PromptTexts();
  for (size_t I = 0; I < Refused.size(); ++I) {
    SCOPED_TRACE(Refused[I].Answer);
    EXPECT_EQ(Prompts.Prompts[I].Caption, "Invalid basefilename");
    EXPECT_EQ(Prompts.Prompts[I].Text, Refused[I].Reason);
  }
  Prompts.Prompts.clear();
  // An earlier scorer's file of another name beside them leaves the report named after the recording.
  Window->StopManualAnalysis();
  fs::copy_file(Tree / "scores/n_jd.edf", Tree / "scores/other_ab.edf");
  std::vector<std::string> Earlier{Tree / "scores/other_ab.edf"};
  ASSERT_TRUE(Window->AddFiles(Earlier, false));
  Prompts.InputAnswers.push_back({true, "n"});
  Score();
  EXPECT_EQ(Window->ScoringFileName(), Tree / "scores/n_jd.edf");
  CheckRows(true);
}

}  // namespace
}  // namespace quorvel::fullversiontest
