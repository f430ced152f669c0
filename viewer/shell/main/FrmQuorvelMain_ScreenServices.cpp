// The main window's commands over the active window's rows that hand over to the screen's
// services: the export of signals to text files and the signal details window.
#include "foundation/Prompter.h"
#include "viewer/display/dialogs/FrmShowSignalDetails.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

void TFrmQuorvelMain::MenuItem_ActiveTimeWindowSignalstoASCIIClick() {
  if (FContainer->ExportToASCII()) return;
  // The reason (the file and the system's words) follows the advice when it is known.
  std::string Text =
      "There was an error while exporting signals to ASCII.\r\n\r\nPlease check if the output file is not in use by "
      "another program and/or \r\nif you have sufficient rights to write a file at the selected location.";
  if (!FContainer->LastASCIIExportError().empty()) Text += "\r\n\r\n" + FContainer->LastASCIIExportError();
  MessageDlg(Text, TMsgDlgType::mtError, mbOK, "Export error");
}

void TFrmQuorvelMain::MenuItem_ScreenInformationClick() {
  TFrmShowSignalDetails Dialog(this);
  Dialog.SetDefaultCalibrations(&FContainer->DefaultCalibrations());
  Dialog.SetCalibrationLinks(FContainer->GetCalibrationLinks(ActiveWindow()));
  ExecDialog(Dialog);
}

}  // namespace quorvel
