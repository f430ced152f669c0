// The export tests' screen: a shown EDF container over recordings the test writes with the
// test-side builder, and reading an exported file back with EDFlib (an independent reader)
// where it is installed.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "recording/files/EDFFilesList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel::test {

namespace tb = quorvel::testsupport;

// Settings of their own in Dir whose folder Key lies at Dir/blocked/Sub, below a file: that folder cannot be made.
// The settings and the environment are put back at the end.
class TBlockedFolderSettings {
 public:
  TBlockedFolderSettings(const tb::TTempFolder& Dir, TQuorvelKeyValueId Key, const std::string& Sub) {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    Dir.MakeFile("blocked", "a file where a folder should be");
    GetSettings().SetValue(Key, Dir / ("blocked/" + Sub), slProgram);
  }
  ~TBlockedFolderSettings() { FreeSettings(); }
  TBlockedFolderSettings(const TBlockedFolderSettings&) = delete;
  TBlockedFolderSettings& operator=(const TBlockedFolderSettings&) = delete;

 private:
  tb::TScopedEnvironment Env;
};

// The time T seconds after 22:00 of 2024-01-01.
inline IHPDateTime ExportNight(long double T) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + T);
}

// A builder for a night from 22:00 with records of Duration seconds.
inline tb::EdfBuilder ExportRecording(tb::EdfFormat Format, int64_t Records, double Duration = 1) {
  tb::EdfBuilder B;
  B.Format(Format).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(Duration).Records(Records);
  return B;
}

// A shown container of 1000 x 700 with one window, over the files the test adds.
struct TExportScreen {
  testsupport::TTempFolder Folder;
  TEDFFilesList Files;
  TScopedExportPump Pump{[] {}};
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelXMLLayoutContainer* C = new TQVEDFPanelXMLLayoutContainer;

  TExportScreen() {
    Host->resize(1000, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 700);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
  }
  ~TExportScreen() {
    Host.reset();
    Files.Clear();
  }
  TExportScreen(const TExportScreen&) = delete;
  TExportScreen& operator=(const TExportScreen&) = delete;

  // Writes B as Name into the folder and opens it; its full name.
  std::string Open(const tb::EdfBuilder& B, const std::string& Name) {
    std::string Path = Folder / Name;
    B.WriteTo(Path);
    Files.Add(Path, false, true, false);
    if (C->GetTimeWindowCount() == 0) C->NewTimeWindow(true);
    return Path;
  }
  // A source of Definition in a new row of window 0, the row's unit set to Unit when given.
  TEDFSourceDataToScreenSignalLink* Add(const std::string& Definition, const std::string& Unit = "") {
    TEDFSourceDataToScreenSignalLink* S = C->AddSignal(0, Definition, -1, 0);
    if (!Unit.empty()) S->GetCalibration()->SetUnit(Unit);
    return S;
  }
};

// What EDFlib reads of a file.
struct TEdfLibFile {
  bool Opened = false;
  int FileType = -1;
  long long Records = 0;
  double RecordDuration = 0;  // seconds
  std::string StartDate;      // "dd.mm.yy hh.mm.ss"
  // The start as EDFlib reads it: seconds of the day of the header's start time, and the fraction of a
  // second after it (EDF+ record 0's time-keeping), in seconds.
  double StartSecondOfDay = 0;
  double StartSubsecond = 0;
  struct TSignal {
    std::string Label, Dimension, Prefilter, Transducer;
    double PhysicalMin = 0, PhysicalMax = 0;
    int DigitalMin = 0, DigitalMax = 0, PerRecord = 0;
    std::vector<double> Values;
  };
  std::vector<TSignal> Signals;
  struct TAnnotation {
    double Onset = 0, Duration = -1;
    std::string Text;
  };
  std::vector<TAnnotation> Annotations;
  double Gain(size_t I) const {
    const TSignal& S = Signals.at(I);
    return (S.PhysicalMax - S.PhysicalMin) / (S.DigitalMax - S.DigitalMin);
  }
};

inline std::string EdfLibTrim(const char* Text) {
  std::string S(Text);
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

// The file as EDFlib reads it (Opened false when EDFlib refuses it or is not installed).
inline TEdfLibFile ReadWithEdfLib(const std::string& Path) {
  TEdfLibFile F;
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) return F;
  F.Opened = true;
  F.FileType = Header.filetype;
  F.Records = Header.datarecords_in_file;
  F.RecordDuration = static_cast<double>(Header.datarecord_duration) / EDFLIB_TIME_DIMENSION;
  F.StartSecondOfDay = Header.starttime_hour * 3600.0 + Header.starttime_minute * 60.0 + Header.starttime_second;
  F.StartSubsecond = static_cast<double>(Header.starttime_subsecond) / EDFLIB_TIME_DIMENSION;
  for (int I = 0; I < Header.edfsignals; ++I) {
    const edf_param_struct& P = Header.signalparam[I];
    TEdfLibFile::TSignal S;
    S.Label = EdfLibTrim(P.label);
    S.Dimension = EdfLibTrim(P.physdimension);
    S.Prefilter = EdfLibTrim(P.prefilter);
    S.Transducer = EdfLibTrim(P.transducer);
    S.PhysicalMin = P.phys_min;
    S.PhysicalMax = P.phys_max;
    S.DigitalMin = P.dig_min;
    S.DigitalMax = P.dig_max;
    S.PerRecord = P.smp_in_datarecord;
    S.Values.resize(static_cast<size_t>(P.smp_in_file));
    if (!S.Values.empty())
      edfread_physical_samples(Header.handle, I, static_cast<int>(S.Values.size()), S.Values.data());
    F.Signals.push_back(std::move(S));
  }
  for (long long I = 0; I < Header.annotations_in_file; ++I) {
    edf_annotation_struct A{};
    if (edf_get_annotation(Header.handle, static_cast<int>(I), &A) != 0) continue;
    TEdfLibFile::TAnnotation Item;
    Item.Onset = static_cast<double>(A.onset) / EDFLIB_TIME_DIMENSION;
    Item.Duration = A.duration_l >= 0 ? static_cast<double>(A.duration_l) / EDFLIB_TIME_DIMENSION : -1;
    Item.Text = A.annotation;
    F.Annotations.push_back(Item);
  }
  edfclose_file(Header.handle);
#else
  (void)Path;
#endif
  return F;
}

// A file an export wrote, as the checker judges it (header and signal ranges): nothing to say.
#define EXPECT_CHECKS_CLEAN(Path) EXPECT_EQ(tb::CheckerFindings(Path), std::vector<std::string>{}) << (Path)

inline bool HaveEdfLib() {
#ifdef QUORVEL_HAVE_EDFLIB
  return true;
#else
  return false;
#endif
}

}  // namespace quorvel::test
