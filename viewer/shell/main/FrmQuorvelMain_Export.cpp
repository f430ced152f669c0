// The main window's commands that write or check recording files: the export of the active
// time window to EDF or EDF+, and the checker window on the open files.
#include <QApplication>
#include <QCursor>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmFlashingMessage.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "recording/gui/FrmCheckEDF.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmEditEDFplusSignalInfo.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/display/export/TimeWindowExport.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// The term texts of a combination when they agree (letter case ignored), else empty.
std::string CommonTermText(const TCustomEDFCombiSignal& Signal, bool Prefilter) {
  std::string First;
  for (int32_t I = 0; I < Signal.SourceCount(); ++I) {
    const TCustomEDFSignalInfo& Info = Signal.GetSource(I)->SignalInfo();
    const std::string& Text = Prefilter ? Info.Prefiltering() : Info.Transducer();
    if (I == 0)
      First = Text;
    else if (!SameText(First, Text))
      return std::string();
  }
  return First;
}

// The cursor an export shows, put back also when it raises.
class TExportCursor {
 public:
  TExportCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TExportCursor() { QApplication::restoreOverrideCursor(); }
  TExportCursor(const TExportCursor&) = delete;
  TExportCursor& operator=(const TExportCursor&) = delete;
};

}  // namespace

void TFrmQuorvelMain::MenuItem_ActiveTimeWindowToEDFClick() {
  const int32_t Window = ActiveWindow();
  // 1. Signals, period and name.
  TFrmExportTimeWindow Dialog(this);
  Dialog.SetExportAsEDFplus(false);
  Dialog.SetContainer(FContainer);
  Dialog.SetTimeWindowIndex(Window);
  if (ExecDialog(Dialog) != QDialog::Accepted) return;
  const std::string FileName = Dialog.GetExportFileName();
  const bool AsEDFplus = Dialog.ExportAsEDFplus();
  const TDynLinkArray Sources = Dialog.GetExportedSignals();
  const IHPDateTime Start = Dialog.GetExportStartTime();
  const IHPDateTime End = Dialog.GetExportEndTime();
  // 2. The export makes the folders of the name once every check before writing has passed: a refusal makes none.
  // 3. The default texts. The patient is that of the recordings the exported signals come
  // from, whichever patient the screen shows: their one patient ("X", unknown, for a blank
  // field); of several patients none, the identification box then asks.
  TTimeWindowSignalsToEDFExport Export;
  Export.Sources = Sources;
  const std::unique_ptr<TEDFFileObjectsList> Exported = Export.SourceFiles();
  const std::vector<std::string> Patients = PatientsOf(*Exported);
  std::string PatientText = Patients.size() == 1 ? Patients.front() : std::string();
  if (Patients.size() <= 1 && Trim(PatientText).empty()) PatientText = "X";
  const IHPDateTime DateSource = Start ? Start : Dialog.ExportStart();
  std::string RecordingText =
      Format("Startdate %s X X Quorvel",
             {UpperCase(DateSource ? DateTimeToStrFmt("dd-MMM-yyyy", EnglishLCID, DateSource->AsDateTime()) : "X")});
  TDynStringArray Labels, Dimensions, Prefilters, Transducers;
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    if (Source->IsAnnotationSource()) continue;
    const TQVEDFCalibration* Row = Source->GetCalibration();
    Labels.push_back(Row != nullptr ? Row->Label() : std::string());
    Dimensions.push_back(Row != nullptr ? Row->Unit() : Source->GetDimension());
    const TCustomEDFCombiSignal* Signal = Source->GetCombiSignal();
    std::string Prefilter, Transducer;
    if (Signal != nullptr && Signal->SourceCount() > 0) {
      Prefilter = CommonTermText(*Signal, true);
      if (!Prefilter.empty()) Prefilter += ' ';
      Prefilter += Signal->GetFilterChainText();
      Transducer = CommonTermText(*Signal, false);
    }
    Prefilters.push_back(Prefilter);
    Transducers.push_back(Transducer);
  }
  // 4. The identification box for EDF+, and for plain EDF when the signals of several patients
  // are exported together; then the EDF+ signal wizard.
  if (AsEDFplus || Patients.size() > 1) {
    TFrmEditEDFplusPatRecInfo Identification(this);
    Identification.SetFilesList(FFilesList.get());
    Identification.SetExportedFiles(*Exported);
    if (DateSource) Identification.SetRecordingStartDate(std::floor(DateSource->AsDateTime()));
    if (ExecDialog(Identification) != QDialog::Accepted) return;
    PatientText = Identification.GetPatientIdentification();
    RecordingText = Identification.GetRecordingIdentification();
  }
  if (AsEDFplus && !Dialog.AreAllAnnotationSignals()) {
    TFrmEditEDFplusSignalInfo Wizard(this);
    Wizard.ShowModal = ExecDialog;
    Wizard.SetContainer(FContainer);
    Wizard.SetTimeWindowIndex(Window);
    Wizard.SetExportedSignals(Sources);
    if (ExecDialog(Wizard) != QDialog::Accepted) return;
    Labels = Wizard.GetLabels();
    Dimensions = Wizard.GetPhysicalDimensions();
    Prefilters = Wizard.GetPrefilters();
    Transducers = Wizard.GetTransducers();
  }
  // 5.
  Export.FileName = FileName;
  Export.OverwriteAllowed = true;
  Export.AsEDFplus = AsEDFplus;
  Export.PatientText = PatientText;
  Export.RecordingText = RecordingText;
  Export.SetStartTime(Start);
  Export.SetEndTime(End);
  // The export's messages are said in the one box below, never in boxes of their own before it.
  Export.ShowErrors = false;
  Export.Prefilters = Prefilters;
  Export.Labels = Labels;
  Export.PhysicalDimensions = Dimensions;
  Export.Transducers = Transducers;
  // 6. The export under a notice, the other windows disabled.
  bool Done = false;
  {
    auto* Notice = new TFrmFlashingMessage(this);
    Notice->SetMessage("Export to EDF(+) in progress.\r\n\r\nPlease wait a moment.");
    const TShownDisablingOthers Shown(Notice);
    const TExportCursor Cursor;
    Done = Export.Execute();
  }
  // 7.
  if (Done)
    MessageDlg(Format("Export to %s complete", {FileName}), TMsgDlgType::mtInformation, mbOK, "Export successful");
  else
    MessageDlg("There was an error during the export\n\r\n\r" + Export.Messages, TMsgDlgType::mtError, mbOK,
               "Export error");
  // 8. The window reads its page again.
  if (FContainer->IsValidWindow(Window)) FContainer->GetFilePanel(Window)->Repaint();
}

void TFrmQuorvelMain::MenuItem_CheckEDFClick() {
  TFrmCheckEDF Checker(this);
  Checker.SetFilesList(FFilesList.get());
  ExecDialog(Checker);
}

}  // namespace quorvel
