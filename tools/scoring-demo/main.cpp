// scoring-demo: the full program's screen over a generated 20-minute recording and its
// scoring file (written to a temporary folder), with the scoring row below the EEG; after a
// second stage 1 of the scoring row is selected with a press on its bar and
// its menu opens. With a mode it shows a scoring tool window instead of the menu:
//   palette            the annotation palette by categories, "Apnea" locked, beside the screen
//   palette-shortcuts  the palette with its shortcuts only
//   pad-rk, pad-aasm   the sleep-staging pad of either scoring method
//   editor-error       the list editor refusing a new item
//   duplicate          the shortcut editor with a key that another item uses
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "edf-builder/EdfBuilder.h"
#include "platform/qt/QtPrompter.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/controls/DragCursors.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/shell/scoring/AnnotationTreeModel.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmEditAnnotationsList.h"
#include "viewer/shell/scoring/FrmEditShortcuts.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace {

namespace tb = quorvel::testsupport;
using namespace quorvel;

// Writes two EDF+ files that must agree: same patient, same start and same length, 1200 records of
// 1 s against 40 records of 30 s, both 1200 s or 20 minutes. A change to one length needs the
// matching change to the other.
void WriteFiles(const std::filesystem::path& Folder) {
  tb::EdfBuilder Recording;
  Recording.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Demo").Start(2024, 1, 1, 22).RecordDuration(1);
  Recording.Records(1200);
  Recording.AddSignal(
      tb::EdfSignal("EEG C3-A2").Dimension("uV").Physical(-200, 200).SamplesPerRecord(128).Values([](double T) {
        // The two sines together never exceed 40 + 15 = 55 uV, well inside the physical range of
        // -200 to 200, so the wave is not clipped.
        return 40 * std::sin(2 * M_PI * 1.3 * T) + 15 * std::sin(2 * M_PI * 10.1 * T);
      }));
  Recording.AddAnnotationSignal();
  Recording.WriteTo((Folder / "demo.edf").string());
  tb::EdfBuilder Scoring;
  Scoring.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Demo").Start(2024, 1, 1, 22).RecordDuration(30);
  Scoring.Records(40);
  Scoring.AddAnnotationSignal();
  // Arguments are onset, text and duration in seconds. The stages touch without gaps: W 0-60,
  // stage 1 60-90, stage 2 90-180. SelectAndOpenMenu looks for the text "Sleep stage 1" exactly,
  // so renaming it here leaves the menu closed.
  Scoring.Annotate(0, "Sleep stage W", 60).Annotate(60, "Sleep stage 1", 30).Annotate(90, "Sleep stage 2", 90);
  // The part after @@ repeats the label of the recording's signal; the arousal lies inside W
  // (45-53 s) and the apnea inside stage 2 (120-134 s).
  Scoring.Annotate(45, "EEG arousal@@EEG C3-A2", 8).Annotate(120, "Obstructive apnea", 14);
  Scoring.WriteTo((Folder / "demo_jd.edf").string());
}

class TScoringDemoWindow final : public QWidget {
 public:
  explicit TScoringDemoWindow(const std::filesystem::path& Folder) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FContainer = new TQVEDFPanelXMLLayoutContainerGUI_FullVersion;
    FContainer->setObjectName("PanelContainer");
    FContainer->SetParent(this);
    Layout->addWidget(FContainer);
    resize(1200, 700);
    // The order of the two Add calls fixes the file numbers: the recording is 0 and the scoring
    // file 1, which ScoringFileIndex and the "0:" and "1:" signal texts in Fill rely on.
    FFiles.Add((Folder / "demo.edf").string(), false, true, false);
    FFiles.Add((Folder / "demo_jd.edf").string(), false, true, false);
    FContainer->SetFilesList(&FFiles);
    FContainer->ScoringFileIndex = 1;
    FContainer->AnnotationTextMRU.Add("Central apnea");
    FContainer->AnnotationTextMRU.Add("Hypopnea");
  }
  ~TScoringDemoWindow() override {
    // The container holds a pointer to FFiles, so it is deleted here, before the list is cleared.
    // Left to QWidget's destructor it would go only after the member FFiles had been destroyed.
    // Deleting a child also takes it off its parent, so it is not deleted twice.
    delete FContainer;
    FFiles.Clear();
  }
  TScoringDemoWindow(const TScoringDemoWindow&) = delete;
  TScoringDemoWindow& operator=(const TScoringDemoWindow&) = delete;

  void Fill() {
    FContainer->AddSignal(0, "0:(+0)", -1, 0);
    FScored = FContainer->AddSignal(0, "1:(+0)", -1, 0);
    FContainer->SetAnalysisMode(1);
    FContainer->SetActiveTimeWindow(0);
    const IHPDateTime Start = FFiles.GetStartTime();
    // Shows seconds 30 to 210, a span of 180 s that holds all of stage 1, the arousal and the
    // apnea. The middle of stage 1, at 75 s, falls a quarter of the way across: (75 - 30) / 180.
    FContainer->SetTimeWindowPeriod(0, CopyHPDateTimePlusSeconds(Start, 30), CopyHPDateTimePlusSeconds(Start, 210));
  }

  // Selects stage 1 with a press on its bar and opens its menu there.
  void SelectAndOpenMenu() {
    auto* Signal =
        FScored != nullptr ? dynamic_cast<TCustomBufferedAnnotationSignal*>(FScored->GetPanelSignal()) : nullptr;
    // A null Signal, from a missing link or a failed cast, ends the loop at once, so nothing is
    // selected and no menu opens.
    for (int32_t I = 0; Signal != nullptr && I < Signal->Count(); ++I) {
      const auto* A = static_cast<const TEDFPlusAnnotation*>(Signal->Items(I).Obj);
      // Unused slots and null objects are passed over before Text() is read.
      if (!Signal->Items(I).Used || A == nullptr || A->Text() != "Sleep stage 1") continue;
      TRect R;
      Signal->GetItemRect(I, R);
      const QPoint At((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      TQVCustomFilePanel* Page = FContainer->GetFilePanel(0);
      // The press has to come first, since it makes the selection that the menu then applies to.
      // It takes the point in the page's coordinates, the menu takes it in screen coordinates.
      FContainer->PanelMouseDown(Page, TMouseButton::mbRight, 0, acSignalArea, At.x(), At.y());
      FContainer->ShowPopupMenu(Page, acSignalArea, Page->mapToGlobal(At));
      return;
    }
  }

 private:
  TEDFFilesList FFiles;
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion* FContainer = nullptr;
  // Null until Fill has run.
  TEDFSourceDataToScreenSignalLink* FScored = nullptr;
};

// The palette with the R&K list and a small user list, right of the screen.
std::unique_ptr<TFrmAddUserAnnotationList> MakePalette(bool ShortcutsOnly) {
  auto Palette = std::make_unique<TFrmAddUserAnnotationList>();
  // A reference to the palette's own list, so the items added below reach the palette without
  // being handed over.
  TUserAnnotationList& Items = Palette->Items();
  Items.LoadFromText(ualtProgramDefault, UserAnnotationResourceText("XMLDefaultRKUserAnnotations"));
  Items.AddNew(ualtUser, "Notes", "Patient", -1, -1, -1, "\"b\"", true, false, "Bathroom break", "", -1);
  Items.AddNew(ualtUser, "Notes", "Patient", -1, -1, -1, "", true, false, "Talking", "", -1);
  Palette->AddAction("Next page", 20, "One page on", false, "\"n\"");
  Palette->RefreshTree();
  Palette->MenuItem_ShowCategoriesClick();
  // The left edge at 1215 leaves 15 pixels beside the main window, which is 1200 wide and moved to
  // 0, 0 in the palette modes.
  Palette->setGeometry(1215, 40, 330, 640);
  if (ShortcutsOnly) Palette->MenuItem_ShowshortcutsonlyClick();
  for (int32_t I = 0; I < Items.Count(); ++I) {
    if (Items.Items(I)->Text != "Apnea") continue;
    TAnnotationTreeModel& Model = Palette->TreeModel();
    // The index is looked up only now, after the tree is built and the view options are set, so it
    // belongs to the rows as shown.
    Palette->VTAnnotationsClick(Model.IndexOfNode(Model.FindItemNode(Items.Items(I)), 1));
  }
  return Palette;
}

const char* const ScoringDemoUsage =
    "usage: scoring-demo [palette|palette-shortcuts|pad-rk|pad-aasm|editor-error|duplicate]\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before QApplication is constructed, so the usage text needs no display.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(ScoringDemoUsage, stdout);
    return 0;
  }
  QApplication App(argc, argv);
  quorvel::InitializeDisplayHelpers();
  TQtPrompter Prompter;
  SetPrompter(&Prompter);
  const std::string Mode = argc > 1 ? argv[1] : "";
  if (Mode == "pad-rk" || Mode == "pad-aasm") {
    TFrmSleepStaging Pad;
    Pad.SetScoringMethod(Mode == "pad-rk" ? 0 : 1);
    Pad.setGeometry(100, 100, 260, 160);
    Pad.show();
    // The event loop runs inside this block because Pad is a local and would be destroyed on
    // leaving it.
    return QApplication::exec();
  }
  if (Mode == "editor-error") {
    TFrmEditAnnotationsList Editor;
    Editor.Items().AddNew(ualtLaboratory, "Resp", "Apneas", 10, -1, -1, "\"a\"", true, true, "Apnea", "", -1);
    Editor.Items().AddNew(ualtLaboratory, "Notes", "Patient", -1, -1, -1, "", true, false, "Awake", "", -1);
    Editor.SetListKind(ualtLaboratory);
    Editor.move(60, 60);
    Editor.show();
    Editor.BtnAddClick();
    // Each field gets a value to refuse: an overlong category, a negative default duration, and a
    // minimum of 10 above a maximum of 5.
    Editor.CBCategory->setEditText("A category name that is far too long");
    Editor.EdtDefDuration->setText("-0.5");
    Editor.EdtDurationMin->setText("10");
    Editor.EdtDurationMax->setText("5");
    // The timer fires only once exec() runs, so the check happens with the editor on screen.
    QTimer::singleShot(500, &Editor, [&Editor] { Editor.ValidateDetails(); });
    return QApplication::exec();
  }
  if (Mode == "duplicate") {
    // Declared before Editor, which is given its address, so the list outlives the editor.
    TUserAnnotationList Items;
    Items.LoadFromText(ualtProgramDefault, UserAnnotationResourceText("XMLDefaultRKUserAnnotations"));
    TFrmEditShortcuts Editor;
    Editor.SetItems(&Items);
    Editor.SetShortcutsText("\"x\"");
    Editor.move(60, 60);
    Editor.show();
    Editor.BtnAddClick();
    QTimer::singleShot(500, &Editor, [&Editor] {
      QKeyEvent Press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      // sendEvent delivers the key at once and takes no ownership, so the event can live on the
      // stack.
      QCoreApplication::sendEvent(Editor.EdtShortcut, &Press);
    });
    return QApplication::exec();
  }
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "quorvel-scoring-demo";
  std::filesystem::create_directories(Folder);
  WriteFiles(Folder);
  TScoringDemoWindow Window(Folder);
  Window.show();
  Window.Fill();
  std::unique_ptr<TFrmAddUserAnnotationList> Palette;
  if (Mode == "palette" || Mode == "palette-shortcuts") {
    Window.move(0, 0);
    Palette = MakePalette(Mode == "palette-shortcuts");
    Palette->show();
  } else {
    // An unknown mode also ends up here. The second's delay lets the event loop show the window
    // before the bar's rectangle is read.
    QTimer::singleShot(1000, &Window, [&Window] { Window.SelectAndOpenMenu(); });
  }
  const int Result = QApplication::exec();
  // Clears the pointer while Prompter still exists, before the locals are destroyed.
  SetPrompter(nullptr);
  return Result;
}
