// The signals each analysis dialog proposes on the demo night when nothing was chosen before: the labels it
// looks for by default find the night's own.
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NewAnalysisDialogsTestSupport.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"
#include "viewer/analyses/dialogs/position/FrmBodyPositionAnalysis.h"
#include "viewer/analyses/dialogs/pulse/FrmAutomaticPulseRateAnalysis.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticOxygenSaturationAnalysis.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"

namespace quorvel {
namespace {

// An edit's text and the definition the dialog took with it.
using TProposal = std::pair<std::string, std::string>;

TProposal Of(const QLineEdit* Edit, const std::string& Definition) { return {Edit->text().toStdString(), Definition}; }

class DemoNightSignalsTest : public testsupport::TSingleSignalDialogTest {};

TEST_F(DemoNightSignalsTest, EveryDialogProposesTheNightsSignals) {
  Settings();
  // Two minutes of the night carry all its signals.
  demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>(120)).WriteTo(Dir / "demo-night.edf");
  Open({Dir / "demo-night.edf"});
  // Opens the dialog over the night as the main window does, shows it and reads its signal edits.
  const auto Shown = [this](auto& Dialog, const auto& Read) {
    Dialog.SetFilesList(Files.get());
    Dialog.SetResultFileIndex(0);
    Dialog.ShowForm();
    return Read(Dialog);
  };
  struct TCase {
    const char* Dialog;
    std::function<std::vector<TProposal>()> Proposed;
    std::vector<TProposal> Expected;
  };
  const TCase Cases[] = {
      {"LM",
       [&] {
         TFrmAutomaticLMAnalysis D;
         return Shown(D, [](auto& F) {
           return std::vector{Of(F.EdtEMGRAT, F.DefinitionRAT()), Of(F.EdtEMGLAT, F.DefinitionLAT())};
         });
       },
       {{"EMG Leg R", "0:(8)"}, {"EMG Leg L", "0:(7)"}}},
      {"SaO2",
       [&] {
         TFrmAutomaticOxygenSaturationAnalysis D;
         return Shown(D, [](auto& F) { return std::vector{Of(F.EdtSaO2, F.DefinitionSaO2())}; });
       },
       {{"SpO2", "0:(12)"}}},
      {"Pulse rate",
       [&] {
         TFrmAutomaticPulseRateAnalysis D;
         return Shown(D, [](auto& F) { return std::vector{Of(F.EdtPulseRate, F.Definition())}; });
       },
       {{"Pulse", "0:(13)"}}},
      {"Respiratory",
       [&] {
         TFrmAutomaticRespiratoryAnalysis D;
         return Shown(D, [](auto& F) {
           return std::vector{Of(F.EdtRespFlow, F.DefinitionFlow()), Of(F.EdtChestEffort, F.DefinitionChest()),
                              Of(F.EdtAbdomenEffort, F.DefinitionAbdomen()), Of(F.EdtSaO2, F.DefinitionSaO2())};
         });
       },
       {{"Resp nasal flow", "0:(9)"}, {"Resp thorax", "0:(10)"}, {"Resp abdomen", "0:(11)"}, {"SpO2", "0:(12)"}}},
      {"Body position",
       [&] {
         TfrmBodyPositionAnalysis D;
         return Shown(D, [](auto& F) { return std::vector{Of(F.EdtBodyPos, F.Definition())}; });
       },
       {{"Position", "0:(14)"}}},
      {"Tonic EMG",
       [&] {
         TFrmAutomaticTonicEMGAnalysis D;
         return Shown(D, [](auto& F) { return std::vector{Of(F.EdtTonicEMG, F.Definition())}; });
       },
       {{"EMG Chin", "0:(5)"}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dialog);
    EXPECT_EQ(C.Proposed(), C.Expected);
  }
}

}  // namespace
}  // namespace quorvel
