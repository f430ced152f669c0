// display-demo: shows a card of every drawing primitive of the draw panels and cards of
// traces drawn through the sample-to-pixel engine ("cards", the default), the time navigator
// over the demo night ("navigator"), the screen-time dialog ("screentime"), or all of them
// ("all"); "hints" shows the navigator with the hint of its period and a hint of coloured
// lines; "pages [recording.edf]" the navigator and two time windows over a recording (the demo
// night, written into the demo folder first when it is missing); "labels" shows two label
// columns, "dialogs" the three calibration dialogs; "rows" two time windows of signal rows
// over a generated recording; "container" the panel container with three time windows
// ("container-drag" with an edge drag's line, "container-menu" with the menu below the rows);
// "signal-filters" the filter dialog with a notch being edited, its quick-add menu and the picker
// of the rows of 256 Hz over half an hour of the demo night. "filters", "filters-advanced", "filters-order", "bars"
// and "annotations FILE..." show the annotation filter builder, the annotation bars dialog and
// the annotations window. "addsignal FILE..." the dialog container over recordings with the
// add-signal dialog ("addsignal-added", "addsignal-compose", "addsignal-info",
// "addsignal-properties", "addsignal-remove", "addsignal-filter", "addsignal-bars",
// "addsignal-enter": the screen after adding, a composition, the information mode, the time-window properties, the
// remove dialog, the filter of the first row, its annotation bars, the dialog confirmed); "screen" the EDF screen
// reading and drawing the demo night ("screen-hint", "screen-measure", "screen-menu-duration", "screen-menu-row":
// with an annotation's hint, a measuring drag, the end-time menu or a row's menu; "screen-spectrum",
// "screen-spectrum-zoom", "screen-ascii", "screen-details": the spectra of two EEG rows, one of them zoomed, the
// text export's dialog, the details of a row of twice C3 minus O2); "template" a screen over the demo
// night saved as a template and applied to a second night; "undo" the undo drop-down after five steps and two undos;
// "analyses [recording.edf]" the limb-movement dialog over the demo night ("analyses-chooser": with the signal
// chooser beside it); "analyses-respiratory [recording.edf]" the respiratory analysis dialog; "analyses-tonic" the
// tonic EMG dialog with the chin EMG chosen; "analyses-nlg" the neuro loop gain dialog over the EEG signals
// ("analyses-nlg-histogram": with the piB histogram window of a run on the first one); "analyses-threshold" the
// threshold dialog beside a screen of the recording; "analyses-import" the annotation import dialog over its
// annotations; "consensus" two scorers' hypnograms with their consensus below them and the consensus dialog
// beside the screen; "identification FILE..." the EDF+ identification dialog over recordings (the patient and
// recording fields of the first one chosen); "export" the export dialog over a window of a recording that starts 0.4
// s after the second ("export-blocked", "consensus-blocked": with an export or consensus folder that cannot be made).
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <cstring>
#include <vector>

#include "foundation/HPDateTime.h"
#include "platform/qt/QtMessagePump.h"
#include "recording/files/EDFFilesList.h"
#include "tools/display-demo/AddSignalDemo.h"
#include "tools/display-demo/AnalysisDemo.h"
#include "tools/display-demo/RespiratoryAnalysisDemo.h"
#include "tools/display-demo/ConsensusDemo.h"
#include "tools/display-demo/ContainerDemo.h"
#include "tools/display-demo/ExportDemo.h"
#include "tools/display-demo/AnnotationDemos.h"
#include "tools/display-demo/DisplayDemo.h"
#include "tools/display-demo/ImportThresholdDemo.h"
#include "tools/display-demo/LabelColumnDemos.h"
#include "tools/display-demo/NeuroLoopGainDemo.h"
#include "tools/display-demo/PageDemo.h"
#include "tools/display-demo/PanelDemos.h"
#include "tools/display-demo/RowDemo.h"
#include "tools/display-demo/SignalDialogDemos.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "tools/display-demo/ScreenDemo.h"
#include "tools/display-demo/TemplateDemo.h"
#include "viewer/display/controls/DragCursors.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"

namespace {

const char* const DisplayDemoUsage =
    "usage: display-demo [cards|navigator|screentime|all|hints|pages [recording.edf]|labels|dialogs|"
    "rows|container|container-drag|container-menu|signal-filters|filters|filters-advanced|filters-order|bars|"
    "annotations FILE...|addsignal[-added|-compose|-info|-properties|-remove|-filter|-bars|-enter] "
    "FILE...|screen[-hint|-measure|-menu-duration|-menu-row|-spectrum|-spectrum-zoom|-ascii|-details]|"
    "template|undo|analyses[-chooser|-respiratory|-tonic|-nlg|-nlg-histogram|-threshold|-import] [recording.edf]|"
    "consensus[-blocked]|identification FILE...|export|export-blocked]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(DisplayDemoUsage, stdout);
    return 0;
  }
  QApplication App(argc, argv);
  quorvel::InitializeDisplayHelpers();
  const std::string Mode = argc > 1 ? argv[1] : "cards";
  std::unique_ptr<QWidget> Annotations;
  if (Mode == "filters" || Mode == "filters-advanced")
    Annotations = quorvel::demo::MakeFilterBuilderDemo(Mode != "filters");
  if (Mode == "filters-order") Annotations = quorvel::demo::MakeFilterOrderDemo();
  if (Mode == "bars") Annotations = quorvel::demo::MakeAnnotationBarsDemo();
  if (Mode == "annotations") {
    Annotations = quorvel::demo::MakeAnnotationsWindowDemo(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (Annotations) {
    if (Mode != "annotations") Annotations->show();
    return App.exec();
  }
  if (Mode == "analyses" || Mode == "analyses-chooser" || Mode == "analyses-respiratory" || Mode == "analyses-tonic" ||
      Mode == "analyses-nlg" || Mode == "analyses-nlg-histogram" || Mode == "analyses-threshold" ||
      Mode == "analyses-import") {
    try {
      const std::string Recording = argc > 2 ? argv[2] : quorvel::demo::DemoNightRecording();
      const auto Demo = Mode == "analyses-respiratory" ? quorvel::demo::ShowRespiratoryAnalysisDemo(Recording)
                        : Mode == "analyses-tonic"     ? quorvel::demo::ShowTonicEMGDemo(Recording)
                        : Mode == "analyses-threshold" ? quorvel::demo::ShowThresholdDemo(Recording)
                        : Mode == "analyses-import"    ? quorvel::demo::ShowAnnotationImportDemo(Recording)
                        : Mode.rfind("analyses-nlg", 0) == 0
                            ? quorvel::demo::ShowNeuroLoopGainDemo(Recording, Mode == "analyses-nlg-histogram")
                            : quorvel::demo::ShowAnalysisDemo(Recording, Mode != "analyses");
      return App.exec();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "display-demo: %s\n", E.what());
      return 1;
    }
  }
  if (Mode == "identification") {
    try {
      quorvel::TEDFFilesList Files;
      for (int I = 2; I < argc; ++I) {
        if (Files.Add(argv[I], false, true, false) < 0) throw std::runtime_error(std::string("cannot open ") + argv[I]);
      }
      quorvel::TFrmEditEDFplusPatRecInfo Dialog;
      if (Files.Count() > 0) Dialog.SelectPatientID(Files.Files(0)->FileInfo().GetPatient());
      Dialog.SetFilesList(&Files);
      if (const quorvel::IHPDateTime Start = Files.GetStartTime())
        Dialog.SetRecordingStartDate(std::floor(Start->AsDateTime()));
      Dialog.setWindowTitle("EDF+ identification");
      Dialog.show();
      return App.exec();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "display-demo: %s\n", E.what());
      return 1;
    }
  }
  if (Mode == "export" || Mode == "export-blocked") {
    try {
      const QString Folder = QDir::tempPath() + "/quorvel-export-demo";
      QDir().mkpath(Folder);
      const auto Demo = quorvel::demo::MakeExportDemo(Folder.toStdString(), Mode == "export-blocked");
      return App.exec();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "display-demo: %s\n", E.what());
      return 1;
    }
  }
  if (Mode == "consensus" || Mode == "consensus-blocked") {
    try {
      const QString Folder = QDir::tempPath() + "/quorvel-consensus-demo";
      QDir().mkpath(Folder);
      const auto Demo = quorvel::demo::MakeConsensusDemo(Folder.toStdString(), Mode == "consensus-blocked");
      Demo->setWindowTitle("Consensus hypnogram of two scorers");
      return App.exec();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "display-demo: %s\n", E.what());
      return 1;
    }
  }
  if (Mode != "cards" && Mode != "navigator" && Mode != "screentime" && Mode != "all" && Mode != "hints" &&
      Mode != "pages" && Mode != "labels" && Mode != "dialogs" && Mode != "rows" && Mode != "container" &&
      Mode != "container-drag" && Mode != "container-menu" && Mode != "signal-filters" &&
      Mode.rfind("addsignal", 0) != 0 && Mode != "screen" && Mode.rfind("screen-", 0) != 0 && Mode != "template" &&
      Mode != "undo") {
    std::fputs(DisplayDemoUsage, stderr);
    return 2;
  }
  if (Mode == "pages") {
    // The pages' reading lets the Qt event loop run between blocks.
    quorvel::TQtMessagePump Pump;
    quorvel::SetMessagePump(&Pump);
    int Result = 1;
    try {
      quorvel::demo::TPageDemoWindow Pages(argc > 2 ? argv[2] : quorvel::demo::DemoNightRecording());
      Pages.setWindowTitle("Signal pages over the demo night");
      Pages.setGeometry(10, 10, 1900, 1040);
      Pages.show();
      Result = App.exec();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "display-demo: %s\n", E.what());
    }
    quorvel::SetMessagePump(nullptr);
    return Result;
  }
  const bool All = Mode == "all";
  std::unique_ptr<quorvel::demo::TDisplayDemoWindow> Cards;
  std::unique_ptr<quorvel::demo::TNavigatorDemoWindow> Navigator;
  std::unique_ptr<quorvel::TFormEditScreenTime> ScreenTime;
  if (All || Mode == "cards") {
    std::vector<quorvel::demo::TDemoCard> CardList = quorvel::demo::PrimitiveCards();
    for (quorvel::demo::TDemoCard& Card : quorvel::demo::TraceCards()) CardList.push_back(std::move(Card));
    Cards = std::make_unique<quorvel::demo::TDisplayDemoWindow>(std::move(CardList));
    Cards->setWindowTitle("Quorvel display demo");
    Cards->show();
  }
  // In "all" the other windows go below the cards.
  const int Below = Cards ? Cards->sizeHint().height() + 20 : 20;
  std::unique_ptr<quorvel::TQVUnicodeHintWindow> Hints;
  if (All || Mode == "navigator" || Mode == "hints") {
    Navigator = std::make_unique<quorvel::demo::TNavigatorDemoWindow>();
    Navigator->setWindowTitle("Time navigator over the demo night");
    Navigator->resize(1200, 80);
    Navigator->move(20, Below);
    Navigator->show();
    if (Mode == "hints") Hints = quorvel::demo::ShowHintSamples(*Navigator);
  }
  if (All || Mode == "screentime") {
    ScreenTime = quorvel::demo::MakeScreenTimeDemo();
    ScreenTime->move(All ? 1300 : 20, All ? Below : Below + 120);
    ScreenTime->show();
  }
  std::unique_ptr<quorvel::demo::TLabelColumnDemoWindow> Labels;
  if (Mode == "labels") {
    Labels = std::make_unique<quorvel::demo::TLabelColumnDemoWindow>();
    Labels->setWindowTitle("Label columns");
    Labels->resize(420, 760);
    Labels->move(20, 20);
    Labels->show();
  }
  std::unique_ptr<quorvel::demo::TCalibrationDialogsDemo> Dialogs;
  if (Mode == "dialogs") {
    Dialogs = std::make_unique<quorvel::demo::TCalibrationDialogsDemo>();
    Dialogs->EditPhysiCalib().move(20, 20);
    Dialogs->EditPhysiCalib().show();
    Dialogs->SetCalibrations().resize(760, 460);
    Dialogs->SetCalibrations().move(600, 20);
    Dialogs->SetCalibrations().show();
    Dialogs->MouseMarker().move(20, 480);
    Dialogs->MouseMarker().show();
  }
  std::unique_ptr<quorvel::demo::TRowDemoWindow> Rows;
  if (Mode == "rows") {
    const std::string Path = (QDir::tempPath() + "/quorvel-row-demo.edf").toStdString();
    quorvel::demo::WriteRowDemoRecording(Path);
    Rows = std::make_unique<quorvel::demo::TRowDemoWindow>(Path);
    Rows->setWindowTitle("Signal rows");
    Rows->resize(1880, 1040);
    Rows->move(10, 10);
    Rows->show();
  }
  std::unique_ptr<QWidget> Container;
  if (Mode.rfind("container", 0) == 0) {
    Container = quorvel::demo::MakeContainerDemo(Mode == "container" ? "" : Mode.substr(10));
    Container->setWindowTitle("Panel container");
    Container->move(10, 10);
    Container->show();
  }
  std::unique_ptr<quorvel::demo::TSignalDialogsDemo> Filters;
  if (Mode == "signal-filters") {
    const std::string Path = (QDir::tempPath() + "/quorvel-filter-demo.edf").toStdString();
    quorvel::demo::WriteDemoNight(Path, 1800);
    Filters = std::make_unique<quorvel::demo::TSignalDialogsDemo>(Path);
    quorvel::TFrmSetSignalFilters& Dialog = Filters->SetSignalFilters();
    Dialog.resize(820, 520);
    Dialog.move(20, 20);
    Dialog.show();
    Filters->SelectSimple().move(900, 20);
    Filters->SelectSimple().show();
    // The quick-add menu as the button pops it up (the editor is busy, so the button itself is off).
    QTimer::singleShot(3000, [&Dialog] {
      quorvel::TFrameSampledSignalFilter& Editor = *Dialog.Editor;
      Editor.pmQuickAdd->popup(Editor.BtnAddQuick->mapToGlobal(QPoint(0, Editor.BtnAddQuick->height())));
    });
  }
  std::unique_ptr<QWidget> AddSignal;
  if (Mode.rfind("addsignal", 0) == 0) {
    const std::vector<std::string> Files(argv + 2, argv + argc);
    AddSignal = quorvel::demo::MakeAddSignalDemo(Files, Mode == "addsignal" ? "" : Mode.substr(10));
    if (!AddSignal) return 1;
    AddSignal->setWindowTitle("Screen with its dialogs");
    AddSignal->move(10, 10);
    AddSignal->show();
  }
  std::unique_ptr<QWidget> Screen;
  if (Mode == "screen" || Mode.rfind("screen-", 0) == 0) {
    const std::string Path = (QDir::tempPath() + "/quorvel-screen-demo.edf").toStdString();
    quorvel::demo::WriteScreenDemoRecording(Path);
    Screen = quorvel::demo::MakeScreenDemo(Path, Mode == "screen" ? "" : Mode.substr(7));
    Screen->setWindowTitle("EDF screen over the demo night");
    Screen->move(10, 10);
  }
  std::unique_ptr<QWidget> Templates;
  if (Mode == "template" || Mode == "undo") {
    const std::string Path = (QDir::tempPath() + "/quorvel-screen-demo.edf").toStdString();
    Templates = Mode == "template" ? quorvel::demo::MakeTemplateDemo(
                                         Path, (QDir::tempPath() + "/quorvel-template-night.edf").toStdString())
                                   : quorvel::demo::MakeUndoDropDownDemo(Path);
    Templates->setWindowTitle(Mode == "template" ? "Template applied to a second night" : "Undo drop-down");
    Templates->move(10, 10);
  }
  return App.exec();
}
