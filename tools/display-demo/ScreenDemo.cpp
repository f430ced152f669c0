// The display demo's EDF screen over the demo night.
#include "tools/display-demo/ScreenDemo.h"

#include <QChart>
#include <QCursor>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "foundation/gui/controls/CustomHint.h"
#include "recording/files/EDFFilesList.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmShowSignalDetails.h"
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"
#include "viewer/display/spectrum/PSDLink.h"

namespace quorvel::demo {

namespace {

// The window of the demo with the files list it shows.
class TScreenDemoWindow final : public QWidget {
 public:
  explicit TScreenDemoWindow(const std::string& Path) {
    // The layout is set on this window, so adding the container to it makes the container a Qt
    // child that follows the window's size.
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FContainer = new TQVEDFPanelXMLLayoutContainerGUI;
    FContainer->setObjectName("PanelContainer");
    FContainer->SetParent(this);
    Layout->addWidget(FContainer);
    resize(1880, 1040);
    // The recording is added before the list goes to the container, and it is the only one, which
    // is why SignalOf can ask for file 0.
    FFiles.Add(Path, false, true, false);
    FContainer->SetFilesList(&FFiles);
  }
  ~TScreenDemoWindow() override {
    // The container works on FFiles, so it is deleted by hand before the list is cleared. Left to
    // Qt, it would go with the other children in the QWidget destructor, which runs after FFiles
    // has been destroyed.
    delete FContainer;
    FFiles.Clear();
  }
  TScreenDemoWindow(const TScreenDemoWindow&) = delete;
  TScreenDemoWindow& operator=(const TScreenDemoWindow&) = delete;

  // The signal index of Label in the recording; -1 when none.
  int32_t SignalOf(const std::string& Label) const {
    const TCustomBaseEDFFile* File = FFiles.Files(0);
    // The first match wins, so of several signals with the same label the one with the lowest
    // index is used.
    for (int32_t I = 0; I < File->SignalCount(); ++I)
      if (File->SignalInfo(I).Label() == Label) return I;
    return -1;
  }

  // A row of Label (a new row, labelled by its signal); the row's calibration for further
  // settings.
  TQVEDFCalibration* AddRow(int32_t W, const std::string& Label, const std::string& Filter = std::string()) {
    const int32_t S = SignalOf(Label);
    // A label the recording lacks gives null and adds no row. Callers that go on to change the
    // calibration test the result; for the plain rows it is ignored.
    if (S < 0) return nullptr;
    // The definition names the signal by index: index 4 gives "0:(+4)".
    TEDFSourceDataToScreenSignalLink* Source = FContainer->AddSignal(W, "0:(+" + std::to_string(S) + ")", -1, 0);
    if (Source == nullptr) return nullptr;
    if (!Filter.empty()) Source->GetCombiSignal()->SetFilterText(Filter);
    return Source->GetCalibration();
  }

  // Sets up the windows first and their rows after, then has the pages read. Point depends on the
  // result: it looks in window 0 for the row labelled "ECG II" and for a row of annotations.
  void Fill() {
    TQVEDFPanelContainer& C = *FContainer;
    while (C.GetTimeWindowCount() < 3) C.NewTimeWindow(true);
    const IHPDateTime Start = FFiles.GetStartTime();
    // Window 0 covers seconds 10800 to 10830 of the night.
    C.SetWindowPeriodNoSync(0, CopyHPDateTimePlusSeconds(Start, 3 * 3600),
                            CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 30));
    // Window 1 covers seconds 10680 to 10980, five minutes in all, so the 30 s of window 0 lie
    // inside it, starting 120 s after its left edge.
    C.SetWindowPeriodNoSync(1, CopyHPDateTimePlusSeconds(Start, 3 * 3600 - 120),
                            CopyHPDateTimePlusSeconds(Start, 3 * 3600 + 180));
    C.SetWindowPeriodNoSync(2, Start, FFiles.GetEndTime());
    // Window 1 gets no height of its own here; 45 and 20 leave 35 of the hundred.
    C.SetTimeWindowHeightPercent(0, 45);
    C.SetTimeWindowHeightPercent(2, 20);
    for (const char* Label : {"EEG C3-A2", "EEG O2-A1", "EOG E1", "EOG E2", "EMG Chin"}) AddRow(0, Label);
    if (TQVEDFCalibration* Ecg = AddRow(0, "ECG II")) Ecg->SetShowValues(true);
    // The arousals, the respiratory events and the hypnogram are three rows over this one signal,
    // told apart by their filter texts and labels.
    const int32_t Annotations = SignalOf("EDF Annotations");
    // The rows of window 1 are added inside this block too, between the annotation rows, so a
    // recording without the annotation signal leaves window 1 without rows.
    if (Annotations >= 0) {
      const std::string Text = "0:(+" + std::to_string(Annotations) + ")";
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(0, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Arousal");
        A->GetCalibration()->SetLabel("Arousals");
      }
      for (const char* Label : {"Resp nasal flow", "Resp thorax", "Resp abdomen"}) AddRow(1, Label);
      if (TQVEDFCalibration* SpO2 = AddRow(1, "SpO2")) SpO2->SetShowValues(true);
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(1, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Obstructive apnea");
        A->GetCalibration()->SetLabel("Respiratory events");
        A->GetCalibration()->SetAnnotationOrientation(1);
      }
      if (TEDFSourceDataToScreenSignalLink* A = C.AddSignal(2, Text, -1, 0)) {
        A->GetCombiSignal()->SetFilterText("Sleep stage");
        // The hypnogram setting belongs to the row, whereas the label and the annotation
        // orientation belong to the calibration.
        A->Row()->SetShowAsHypnogram(true);
        A->GetCalibration()->SetLabel("Hypnogram");
      }
    }
    AddRow(2, "Position");
    C.SetActiveTimeWindow(0);
    // The window is already shown when the rows are added, so each page is marked for reloading
    // first and repainted second; a mark set after the repaint would come too late for it.
    for (int32_t W = 0; W < 3; ++W) {
      C.GetFilePanel(W)->SetReloadRequired(true);
      C.GetFilePanel(W)->Repaint();
    }
  }

  // What the pointer does for a screenshot: "hint" rests on an arousal and shows its hint,
  // "measure" drags across the ECG in measuring mode, "menu-duration" opens the end-time
  // menu of the 30-s window, "menu-row" the menu of the ECG row.
  void Point(const std::string& Show) {
    // Besides the names above, "spectrum", "spectrum-zoom", "ascii" and "details" open further
    // windows. Any other text does nothing.
    TQVEDFPanelContainer& C = *FContainer;
    TQVCustomFilePanel& Page = *C.GetFilePanel(0);
    TEDFCalibrationLinksList& Rows = *C.GetCalibrationLinks(0);
    if (Show == "hint") {
      for (int32_t R = 0; R < Rows.GetCount(); ++R) {
        TEDFSourceDataToScreenSignalLink* Source = Rows.GetItem(R)->GetSource(0);
        // For a row of samples the cast gives null. Such rows and annotation rows without an item
        // are passed over, so the hint lands on the first row that has something to show.
        auto* Bars = dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal());
        if (Bars == nullptr || Bars->Count() == 0) continue;
        TRect Item{0, 0, -1, -1};
        Bars->GetItemRect(0, Item);
        // The hint stands at the mouse and stays for the screenshot; the pointer is moved
        // there first, so that the panel it leaves has left before the hint shows.
        const QPoint At((Item.Left + Item.Right) / 2 + 1, (Item.Top + Item.Bottom) / 2);
        // At is in page coordinates, as PanelMouseMove takes it below, while QCursor::setPos needs
        // screen coordinates. An item from x 100 to 140 gives x 121.
        QCursor::setPos(Page.mapToGlobal(At));
        C.Hint().HidePauseMs = 600000;
        // The second's wait lets the event loop deliver what the pointer's move set off. With this
        // window as the timer's context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(1000, this, [this, At] {
          TQVEDFPanelContainer& Screen = *FContainer;
          bool Redraw = true;
          // The move is reported directly instead of waiting for a real mouse event, and the tick
          // after it stands in for the hint timer. The tick must come second, as the move tells
          // the screen what lies under the pointer.
          Screen.PanelMouseMove(Screen.GetFilePanel(0), 0, Redraw, acSignalArea, At.x(), At.y());
          Screen.HintTimerTick();
        });
        return;
      }
    } else if (Show == "measure") {
      // The measuring mode is set before the button goes down, so that the drag begins in it.
      Page.SetSelectionStyle(5);
      for (int32_t R = 0; R < Rows.GetCount(); ++R) {
        TEDFSourceDataToScreenSignalLink* Source = Rows.GetItem(R)->GetSource(0);
        if (Source->GetCalibration()->Label() != "ECG II") continue;
        const TRect Row = Source->GetCalibration()->RowRect();
        // The drag runs from x 400 at half the row's height to x 700, 5 pixels below its top. No
        // release follows, so the measurement is still open when the screenshot is taken.
        Page.MouseDown(TMouseButton::mbLeft, ssLeft, 400, (Row.Top + Row.Bottom) / 2);
        Page.MouseMove(ssLeft, 700, Row.Top + 5);
        return;
      }
    } else if (Show == "menu-duration") {
      // The menu opens at the top left corner of the end-time text, converted from page to screen
      // coordinates.
      const TRect End = Page.EndTextRect();
      C.ShowPopupMenu(&Page, acEndTimeText, Page.mapToGlobal(QPoint(End.Left, End.Top)));
    } else if (Show == "menu-row") {
      TQVCustomSignalCalibrationPanel& Labels = *C.GetCalibrationPanel(0);
      for (int32_t R = 0; R < Labels.GetCalibrationCount(); ++R) {
        if (Labels.GetCalibration(R)->Label() != "ECG II") continue;
        const TRect Row = Labels.GetCalibration(R)->RowRect();
        const QPoint At((Row.Left + Row.Right) / 2, (Row.Top + Row.Bottom) / 2);
        Labels.GetAreaAt(At.x(), At.y());
        C.ShowPopupMenu(&Labels, acRowLabel, Labels.mapToGlobal(At));
        return;
      }
    } else if (Show == "spectrum" || Show == "spectrum-zoom") {
      ShowSpectra(Show == "spectrum-zoom");
    } else if (Show == "ascii") {
      ShowASCIIExport();
    } else if (Show == "details") {
      ShowDetails();
    }
  }

 private:
  // The spectra of the two EEG rows beside the screen, the first zoomed into 0 .. 30 Hz.
  void ShowSpectra(bool Zoom) {
    TQVEDFPanelContainer& C = *FContainer;
    TEDFCalibrationLinksList& Rows = *C.GetCalibrationLinks(0);
    for (int32_t R = 0; R < Rows.GetCount(); ++R) {
      const std::string& Label = Rows.GetItem(R)->GetCalibration()->Label();
      // The call is a toggle, so each row must be passed once; a second call for the same row
      // could undo the first.
      if (Label == "EEG C3-A2" || Label == "EEG O2-A1") C.ToggleFrequencyAnalysis(Rows.GetItem(R));
    }
    // Fetched after the toggles and tested, since without a spectra window there is nothing to
    // place or zoom.
    TFrmShowFrequencyAnalysis* Spectra = C.FrequencyAnalysis();
    if (Spectra == nullptr) return;
    Spectra->setGeometry(1100, 420, 760, 560);
    if (!Zoom) return;
    // A chart's plot area is known only once the chart has been laid out, so the zoom waits 1.5 s
    // after the window is placed.
    QTimer::singleShot(1500, this, [Spectra] {
      if (Spectra->LinkCount() == 0) return;
      QChart* Chart = Spectra->GetLink(0)->Chart();
      const QRectF Plot = Chart->plotArea();
      // Takes the left 23 % and the lower 60 % of the plot. For a plot of 400 by 200 at (50, 20)
      // the rectangle starts at (50, 100) and is 92 wide and 120 high. On an axis ending at 128
      // Hz, 23 % reaches about 29 Hz.
      Chart->zoomIn(QRectF(Plot.left(), Plot.top() + Plot.height() * 0.4, Plot.width() * 0.23, Plot.height() * 0.6));
      // As after a rubber band drawn with the mouse.
      FitValueAxisToShownFrequencies(*Chart);
    });
  }

  // The text export's dialog over the first window, two rows chosen.
  void ShowASCIIExport() {
    auto* Dialog = new TfrmExportSignalstoASCIIInfo(this);
    // The dialog frees itself when closed; as a child of this window it also goes when the window
    // is destroyed first.
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    Dialog->SetCalibrationLinks(FContainer->GetCalibrationLinks(0));
    TEDFCalibrationLinksList& Rows = *FContainer->GetCalibrationLinks(0);
    // Rows 0 and 1 are taken without a check, so window 0 must hold at least two rows, as it does
    // after Fill.
    Dialog->Frame->SelectRow(Rows.GetItem(0));
    Dialog->Frame->SelectRow(Rows.GetItem(1));
    // Only the name field is filled in; no file is written here.
    Dialog->edtFilename->setText(QDir::homePath() + "/night.txt");
    Dialog->show();
  }

  // The details window on a row of twice C3 minus O2, its source selected.
  void ShowDetails() {
    const int32_t C3 = SignalOf("EEG C3-A2"), O2 = SignalOf("EEG O2-A1");
    // Naming a signal twice counts it twice: with C3 at index 0 and O2 at index 2 the text is
    // "0:(+0+0-2)".
    TEDFSourceDataToScreenSignalLink* Source = FContainer->AddSignal(
        0, "0:(+" + std::to_string(C3) + "+" + std::to_string(C3) + "-" + std::to_string(O2) + ")", -1, 0);
    if (Source == nullptr) return;
    Source->GetCombiSignal()->SetFilterText("HP(1/0.3) LP(1/35)");
    auto* Details = new TFrmShowSignalDetails(this);
    Details->setAttribute(Qt::WA_DeleteOnClose);
    Details->SetDefaultCalibrations(&FContainer->DefaultCalibrations());
    Details->SetCalibrationLinks(FContainer->GetCalibrationLinks(0));
    const auto& Entries = Details->Frame->Model().Entries();
    // The entry is found by the row pointer and source index 0, not by label, since other rows
    // show the same signals. ClearAndSelect with Rows replaces any earlier selection and covers
    // all columns.
    for (size_t E = 0; E < Entries.size(); ++E)
      if (Entries[E].Row == Source->Row() && Entries[E].SourceIndex == 0)
        Details->Frame->VSTAvailableSignals->selectionModel()->select(
            Details->Frame->Model().IndexOfEntry(static_cast<int32_t>(E)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Details->show();
  }

  TEDFFilesList FFiles;
  TQVEDFPanelXMLLayoutContainerGUI* FContainer = nullptr;
};

}  // namespace

void WriteScreenDemoRecording(const std::string& Path) {
  // A file already at Path is kept whatever it holds, so it must be deleted before a changed demo
  // night can be written there.
  if (std::filesystem::exists(Path)) return;
  demodata::MakeDemoRecording(std::make_shared<demodata::DemoNight>()).WriteTo(Path);
}

std::unique_ptr<QWidget> MakeScreenDemo(const std::string& Path, const std::string& Show) {
  auto Window = std::make_unique<TScreenDemoWindow>(Path);
  Window->show();
  // Fill finishes before the timer below is started, so Point finds the rows in place.
  Window->Fill();
  if (!Show.empty()) {
    // The raw pointer stays valid after the unique_ptr is moved to the caller. As the timer's
    // context it also cancels the call if the window is destroyed within the second. Show is
    // copied into the lambda because the reference ends with this function, and the caller must
    // run the event loop for the timer to fire.
    TScreenDemoWindow* Shown = Window.get();
    Window->activateWindow();
    QTimer::singleShot(1000, Shown, [Shown, Show] { Shown->Point(Show); });
  }
  return Window;
}

}  // namespace quorvel::demo
