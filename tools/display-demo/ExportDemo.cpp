// The export dialog demo: a recording of EEG and flow whose samples start 0.4 s after 22:00:00, a window over its
// first 30 s, and the dialog beside it.
#include "tools/display-demo/ExportDemo.h"

#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/HPDateTime.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

namespace quorvel::demo {

namespace {

namespace tb = testsupport;

// Writes a two-minute recording, shows its first 30 seconds in a panel container and opens the
// export dialog next to it. MakeExportDemo builds and shows the window and then calls Fill, which
// adds the signals and places the dialog by the window's position. The export folder is either set
// directly or, in the blocked case, taken from settings made for the demo, and the destructor
// undoes both.
void WriteLateRecording(const std::string& Path) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Demo").Start(2024, 1, 1, 22).RecordDuration(1);
  B.Records(120);
  std::vector<double> Onsets;
  // Record R begins at 0.4 + R seconds, so the onsets run from 0.4 to 119.4 while the header keeps
  // the full second.
  for (int R = 0; R < 120; ++R) Onsets.push_back(0.4 + R);
  B.RecordOnsets(Onsets);
  B.AddSignal(
      tb::EdfSignal("EEG Fpz-Cz").Dimension("uV").Physical(-100, 100).SamplesPerRecord(100).Values([](double T) {
        // The amplitudes, 40 here and 6 for the flow, stay inside the physical ranges of ±100 and
        // ±10.
        return 40 * std::sin(T * 2 * 3.14159265 * 8);
      }));
  B.AddSignal(tb::EdfSignal("Flow").Dimension("a.u.").Physical(-10, 10).SamplesPerRecord(10).Values(
      [](double T) { return 6 * std::sin(T * 2 * 3.14159265 / 4); }));
  B.AddAnnotationSignal();
  B.WriteTo(Path);
}

// Holds the recording, the container over it and the dialog. The constructor leaves the screen
// without signals; Fill has to follow.
class TExportDemoWindow final : public QWidget {
 public:
  TExportDemoWindow(const std::string& Folder, bool BlockedFolder) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FContainer = new TQVEDFPanelXMLLayoutContainerGUI;
    FContainer->setObjectName("PanelContainer");
    FContainer->SetParent(this);
    Layout->addWidget(FContainer);
    resize(900, 360);
    const std::string Recording = Folder + "/late-night.edf";
    WriteLateRecording(Recording);
    if (FFiles.Add(Recording, false, true, false) < 0) throw std::runtime_error("cannot open " + Recording);
    FContainer->SetFilesList(&FFiles);
    if (BlockedFolder) {
      UseSettingsWithBlockedFolder(Folder, kvDirEDFExport, "Export");
      // Drops a folder set directly before, so that the one from the settings counts.
      ResetTimeWindowExportFolder();
      FSettings = true;
    } else {
      // The demo runs without the program's settings: its folder stands for the key's.
      SetTimeWindowExportFolder(Folder);
    }
  }
  ~TExportDemoWindow() override {
    // The dialog goes before the container it was given. The container is deleted by hand because
    // the base class would delete its children only after FFiles, a member, is gone.
    FDialog.reset();
    ResetTimeWindowExportFolder();
    if (FSettings) FreeSettings();
    delete FContainer;
    FFiles.Clear();
  }
  TExportDemoWindow(const TExportDemoWindow&) = delete;
  TExportDemoWindow& operator=(const TExportDemoWindow&) = delete;

  void Fill() {
    TQVEDFPanelXMLLayoutContainerGUI& C = *FContainer;
    if (C.GetTimeWindowCount() == 0) C.NewTimeWindow(true);
    const IHPDateTime Start = FFiles.GetStartTime();
    C.SetWindowPeriodNoSync(0, Start, CopyHPDateTimePlusSeconds(Start, 30));
    // Signals 0 and 1 of file 0: the EEG and the flow, in the order WriteLateRecording adds them.
    for (const char* Definition : {"0:(+0)", "0:(+1)"})
      if (C.AddSignal(0, Definition, -1, 0) == nullptr) throw std::runtime_error("cannot show the signals");
    FDialog = std::make_unique<TFrmExportTimeWindow>(this);
    // Keeps the dialog a window of its own although it has this one as parent.
    FDialog->setWindowFlag(Qt::Window);
    FDialog->SetContainer(FContainer);
    FDialog->SetTimeWindowIndex(0);
    FDialog->move(x() + width() + 20, y());
    FDialog->show();
  }

 private:
  TQVEDFPanelXMLLayoutContainerGUI* FContainer = nullptr;
  TEDFFilesList FFiles;
  std::unique_ptr<TFrmExportTimeWindow> FDialog;
  // True only in the blocked case, when the destructor has settings to free.
  bool FSettings = false;
};

}  // namespace

void UseSettingsWithBlockedFolder(const std::string& Folder, TQuorvelKeyValueId Key, const std::string& Name) {
  ::setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (Folder + "/state").c_str(), 1);
  ::setenv("QUORVEL_COMMON_APPDATA", (Folder + "/common").c_str(), 1);
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // settings name a folder below it.
  std::ofstream(Folder + "/blocked") << "a file where a folder should be";
  CreateSettings(Folder + "/common/Quorvel/quorvel.ini");
  GetSettings().SetValue(Key, Folder + "/blocked/" + Name, slProgram);
}

std::unique_ptr<QWidget> MakeExportDemo(const std::string& Folder, bool BlockedFolder) {
  auto Window = std::make_unique<TExportDemoWindow>(Folder, BlockedFolder);
  Window->setWindowTitle("A window starting 0.4 s after the second");
  Window->show();
  Window->Fill();
  return Window;
}

}  // namespace quorvel::demo
