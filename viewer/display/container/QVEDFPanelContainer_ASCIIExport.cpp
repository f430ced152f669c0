// The container's text export: the dialog over the active window's rows, the exporter fed with
// the chosen sources, the wait window while it writes and the box that lists the files.
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Exceptions.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/export/EDFASCIIExport.h"
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"

namespace quorvel {

namespace {

// The wait window: a message without buttons or border icons, freed when it closes.
QWidget* MakeASCIIExportWaitWindow() {
  auto* Wait = new QDialog(
      nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  Wait->setObjectName("ASCIIExportWaitWindow");
  Wait->setWindowTitle("ASCII Export");
  auto* Layout = new QVBoxLayout(Wait);
  auto* Text = new QLabel(QString("\r\nExporting signal to ASCII\r\n\r\nOne moment please...").remove('\r'), Wait);
  Text->setObjectName("Message");
  Layout->addWidget(Text);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  return Wait;
}

// The page held busy while the export reads: structural commands wait until it is done.
class TASCIIExportBusy {
 public:
  explicit TASCIIExportBusy(TQVCustomFilePanel* Page) : FPage(Page) {
    if (FPage != nullptr) FPage->BeginBusy();
  }
  ~TASCIIExportBusy() {
    if (FPage != nullptr) FPage->EndBusy();
  }
  TASCIIExportBusy(const TASCIIExportBusy&) = delete;
  TASCIIExportBusy& operator=(const TASCIIExportBusy&) = delete;

 private:
  TQVCustomFilePanel* FPage;
};

}  // namespace

void TQVEDFPanelContainer::AddExportSource(TEDFASCIIExportBase& Exporter, TEDFCalibrationToSignalsLink& Row,
                                           bool ApplyFilters, int32_t SourceIndex) {
  AddASCIIExportSource(Exporter, Row, ApplyFilters, SourceIndex);
}

bool TQVEDFPanelContainer::ExportToASCII() {
  FLastASCIIExportError.clear();
  try {
    // 1. The dialog over the active window's rows.
    const int32_t W = ActiveTimeWindow();
    TfrmExportSignalstoASCIIInfo Dialog(this);
    Dialog.SetCalibrationLinks(GetCalibrationLinks(W));
    {
      const TInteractionLock Lock(*this);
      if (ExecuteDialog(Dialog) != QDialog::Accepted) return true;
    }
    // 2, 3. The period and the target.
    TQVEDFFilePanel* Page = GetActiveEDFFilePanel();
    IHPDateTime Start, End;
    if (!Dialog.GetWholeRecording() && Page != nullptr) {
      Start = Page->GetStartTime();
      End = Page->GetEndTime();
    }
    const TEDFASCIIExportInfo Info(Dialog.GetFileName(), Dialog.GetFieldSeparator(), Dialog.GetDecimalSeparator(),
                                   Start, End);
    TEDFtoASCIIExporter Exporter;
    Exporter.SetFilesList(FilesList());
    // The dialog asked about every existing file the export writes.
    Exporter.OverwriteAllowed = Dialog.OverwriteConfirmed();
    // 4. The sources of the selected entries, a whole row giving all of its sources.
    const bool ApplyFilters = Dialog.GetApplyScreenFilters();
    Dialog.ForEachSelectedSource([&](TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex) {
      AddExportSource(Exporter, Row, ApplyFilters, SourceIndex);
    });
    // 5, 6. The export behind the wait window; the list of files while the window is still up.
    TWindowList Disabled;
    QWidget* Wait = MakeASCIIExportWaitWindow();
    ShowFormDisablingOthers(Wait, Disabled);
    bool Done = false;
    try {
      {
        const TASCIIExportBusy Busy(Page);
        Done = Exporter.Export(Info);
      }
      if (Done) {
        std::string Text = "Signal(s) is/are successfully exported to the following file(s):\r\n\r\n";
        for (const std::string& Name : Exporter.OutputFiles) Text += Name + "\r\n";
        MessageDlg(Text, TMsgDlgType::mtInformation, mbOK, "ASCII export successful");
      } else {
        FLastASCIIExportError = Exporter.LastError;
      }
    } catch (...) {
      CloseFormEnablingOthers(Wait, Disabled);
      throw;
    }
    CloseFormEnablingOthers(Wait, Disabled);
    return Done;
  } catch (const Exception& E) {
    ApplicationLog().LogException(E);
    FLastASCIIExportError = E.what();
    return false;
  }
}

}  // namespace quorvel
