// The sleep report of the scoring file: the report generator over the open recordings and the
// scoring file, shown through the report dialog; a default template chosen there is kept in
// the user's settings.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/sleep/ReportScoring.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/main/ShellNames.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"

namespace quorvel {

void TFrmQuorvelMain_FullVersion::ShowReport() {
  if (FManualAnalysisMode != 1) {
    MessageDlg("There is no report implemented\r\nfor this manual analysis mode.", TMsgDlgType::mtError, mbOK,
               "Report not implemented");
    return;
  }
  // The scorer's full name as the accounts stand now, not as they stood at login.
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  // The scoring the report reads, chosen as edf-inspect --report chooses it: the file of the scorer logged in.
  const TReportScoringFile Choice = ChooseReportScoringFile(*FilesList(), Users, ScoringFile());
  auto* Scoring = Choice.Index >= 0 ? dynamic_cast<TCustomEDFPlusFile*>(FilesList()->Files(Choice.Index)) : nullptr;
  // A scoring whose annotations were not read whole would be reported without what they hold.
  if (Scoring != nullptr) {
    if (const std::string Refusal = UnreadAnnotationsRefusal(*Scoring, TAnnotationsUse::Report, true);
        !Refusal.empty()) {
      MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Report");
      return;
    }
  }
  // The reported recording's name for the proposed PDF file, before the generator opens the overview
  // recordings into the same list: the files that hold signals, not the annotation files beside them (the
  // scorers' files may go by another name), unless there are none.
  std::vector<std::string> Recordings, AnnotationFiles;
  for (int32_t I = 0; I < FilesList()->Count(); ++I) {
    TCustomBaseEDFFile* File = FilesList()->Files(I);
    if (File == Scoring) continue;
    (HoldsSignals(*File) ? Recordings : AnnotationFiles).push_back(File->FileName());
  }
  if (Recordings.empty()) Recordings = AnnotationFiles;
  const std::string RecordingName = Recordings.empty() ? std::string() : quorvel::DefaultLayoutName(Recordings);
  // A report saved as PDF goes to the export folder; one that cannot be made leaves the choice to the dialog.
  std::string PdfFolder;
  try {
    PdfFolder = GetExportDirectory();
  } catch (const std::exception&) {
    PdfFolder.clear();
  }
  TQuorvelReportGenerator Generator;
  // The method the scoring file records, else the one scoring runs with; the scorer logged in for their own file,
  // else the one its name carries.
  const std::string Scorer = Scoring != nullptr && Scoring == ScoringFile() ? FScorerName : std::string();
  const TReportScoring Found = Scoring != nullptr ? ReportScoringOfFile(*Scoring, Users, Scorer, FScoringMethod)
                                                  : TReportScoring{"Unknown", FScoringMethod};
  // The scoring being scored is reported on the recording its login chose, whose epochs it was scored on; another
  // on the first open file that holds signals.
  const TCustomBaseEDFFile* Recording =
      Scoring != nullptr && Scoring == ScoringFile() ? FullContainer()->ScoredRecording() : nullptr;
  Generator.SetUp(FilesList(), Scoring, Found, GetOverviewDirectory(), Recording);
  // Without a default of the user's, the sleep report the program ships; it is written to the settings only
  // when the user chooses another.
  const std::string TemplateFolder = GetReportTemplateDirectory();
  const std::string Default = DefaultReportTemplate(GetDefaultReportTemplate(), TemplateFolder);
  {
    // Declared after the generator: the dialog goes first.
    TFrmReport Form;
    Form.ExecDialog = ExecDialog;
    Form.SetTemplateFolder(TemplateFolder);
    Form.SetDefaultTemplate(Default);
    Form.SetReporter(&Generator.Report());
    Form.SetPdfFolder(PdfFolder);
    Form.SetRecordingName(RecordingName);
    Form.SetProtectedFiles(QuorvelOwnFiles());
    ExecDialog(Form);
    const std::string Chosen = Form.GetDefaultTemplate();
    if (Chosen != Default && !GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, Chosen, slUser))
      MessageDlg("The default report template could not be written to the user settings file.", TMsgDlgType::mtError,
                 mbOK, "Report");
  }
}

}  // namespace quorvel
