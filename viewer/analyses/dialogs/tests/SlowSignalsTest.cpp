// An analysis run on a signal sampled too slowly for its filters: the Sleep-EDF night's 1-Hz channels. The run is
// refused with the failing filter's text, the signal, its rate and the rate the analysis needs.
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "NewAnalysisDialogsTestSupport.h"
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"

namespace quorvel {
namespace {

class SlowSignalsTest : public testsupport::TSingleSignalDialogTest {};

// Chooses the file signal Label in the chooser that Press opens.
void Choose(TCustomFrmAutomaticAnalysis& D, QPushButton* Press, const std::string& Label) {
  D.OnShowChooser = [Label](TFrmSelectSignalToAnalyse& C) {
    const auto Found =
        C.TVAvailableSignals->findItems(QString::fromStdString(Label), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(Found.isEmpty()) << Label;
    C.TVAvailableSignals->clearSelection();
    if (!Found.isEmpty()) Found.front()->setSelected(true);
    C.BtnOkClick();
    return C.result();
  };
  Press->click();
}

TEST_F(SlowSignalsTest, ARunOnAOneHertzSignalNamesTheSignalItsRateAndTheRateNeeded) {
  const std::string Psg = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001_short_psg.edf";
  const std::string Hypnogram = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001EC-Hypnogram.edf";
  if (!std::filesystem::exists(Psg) || !std::filesystem::exists(Hypnogram)) GTEST_SKIP() << "shared recordings absent";
  Settings();
  // The hypnogram (EDF+) receives the events, as a scoring file would.
  Open({Hypnogram, Psg});
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCustomFrmAutomaticAnalysis>()> Make;
    // Chooses the signal where the dialog does not propose it.
    std::function<void(TCustomFrmAutomaticAnalysis&)> ChooseSignal;
    const char* Reason;
  };
  const std::vector<TCase> Cases{
      {"limb movements on the chin EMG", [] { return std::make_unique<TFrmAutomaticLMAnalysis>(); },
       [](TCustomFrmAutomaticAnalysis& D) {
         Choose(D, dynamic_cast<TFrmAutomaticLMAnalysis&>(D).BtnSelectEMGRAT, "EMG submental");
       },
       "Filter NOTCH(1/50/3) is unstable.\r\nThe signal \"EMG submental\" is sampled at 1 Hz, but this analysis "
       "needs at least 100 Hz."},
      {"respiration on the oro-nasal flow (proposed by its label)",
       [] { return std::make_unique<TFrmAutomaticRespiratoryAnalysis>(); }, nullptr,
       "Filter BP(1/0.3/1) is unstable.\r\nThe signal \"Resp oro-nasal\" is sampled at 1 Hz, but this analysis "
       "needs at least 2 Hz."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TCustomFrmAutomaticAnalysis> D = C.Make();
    D->SetFilesList(Files.get());
    D->SetResultFileIndex(0);
    D->ShowForm();
    if (C.ChooseSignal) C.ChooseSignal(*D);
    const auto Before = Texts();
    Prompter.Prompts.clear();
    Prompter.Answers = {mrOk};
    D->BtnStartAnalysis->click();
    ASSERT_EQ(Prompter.Prompts.size(), 1u) << LastPrompt();
    EXPECT_EQ(Prompter.Prompts[0].Caption, "Analysis error");
    EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(LastPrompt(), std::string("There was an error during the automatic analysis.\r\n\r\n") + C.Reason);
    EXPECT_EQ(Texts(), Before) << "nothing imported";
  }
}

}  // namespace
}  // namespace quorvel
