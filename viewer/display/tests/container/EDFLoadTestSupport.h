// The loading tests' screen: an EDF container on a shown host over generated recordings,
// with a manual message pump and a manual clock for the loader.
#pragma once

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/rows/LoadPump.h"

namespace quorvel::test {

namespace tb = quorvel::testsupport;

// The time T seconds after 22:00 of the night of the recordings.
inline IHPDateTime LoadTime(long double T) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + T);
}

// A folder of recordings from 2024-01-01 22:00:00 that lives as long as the object.
class TLoadFolder {
 public:
  TLoadFolder() {
    static int Counter = 0;
    Folder = std::filesystem::temp_directory_path() /
             ("quorvel-load-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter));
    std::filesystem::create_directories(Folder);
  }
  ~TLoadFolder() {
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
  }
  TLoadFolder(const TLoadFolder&) = delete;
  TLoadFolder& operator=(const TLoadFolder&) = delete;

  // Writes B as Name; its path.
  std::string Write(const std::string& Name, const tb::EdfBuilder& B) const {
    std::string Path = (Folder / Name).string();
    B.WriteTo(Path);
    return Path;
  }

  std::filesystem::path Folder;
};

// A recording of Records records of 1 s starting at 22:00 with one signal "EEG" (uV, Rate
// Hz) of the values F(t), and optional record onsets (EDF+D).
inline tb::EdfBuilder LoadRecording(int64_t Records, int Rate, const std::function<double(double)>& F,
                                    std::vector<double> Onsets = {}) {
  tb::EdfBuilder B;
  B.Format(Onsets.empty() ? tb::EdfFormat::EdfPlusC : tb::EdfFormat::EdfPlusD)
      .Patient("P1 M 01-JAN-1970 Test")
      .Start(2024, 1, 1, 22)
      .RecordDuration(1);
  if (Onsets.empty())
    B.Records(Records);
  else
    B.RecordOnsets(std::move(Onsets));
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(Rate).Values(F));
  B.AddAnnotationSignal();
  return B;
}

// The manual pump and clock: every clock reading advances the clock by Step ms; every pump
// runs OnPump (with the pump's number, from 1) and then the application's events.
struct TManualLoadHooks {
  uint32_t Now = 1000;
  uint32_t Step = 5;
  int32_t Pumps = 0;
  std::function<void(int32_t)> OnPump;
  TScopedLoadHooks Hooks{[this] {
                           ++Pumps;
                           if (OnPump) OnPump(Pumps);
                         },
                         [this] {
                           Now += Step;
                           return Now;
                         }};
};

// A shown EDF container of 1000 x 600 over a files list.
struct TLoadScreen {
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;

  TLoadScreen() {
    Host->resize(1000, 600);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 600);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
  }
  ~TLoadScreen() {
    Host.reset();
    Files.Clear();
  }
  TLoadScreen(const TLoadScreen&) = delete;
  TLoadScreen& operator=(const TLoadScreen&) = delete;
  TQVEDFPanelContainer* operator->() const { return C; }

  void Open(const std::string& Path) { Files.Add(Path, false, true, false); }
  TQVEDFFilePanel& Page(int32_t W = 0) const { return *C->GetEDFFilePanel(W); }
  TEDFCalibrationLinksList& Rows(int32_t W = 0) const { return *C->GetCalibrationLinks(W); }
  // Reads the page of window W again now.
  void Reload(int32_t W = 0) const {
    Page(W).SetReloadRequired(true);
    Page(W).Repaint();
  }
};

}  // namespace quorvel::test
