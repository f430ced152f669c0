// The layout tests' screen: a shown layout container over two generated recordings of one
// night (their folder also holds a video and a video-information file), and the sample
// screen of the golden file built on it.
#pragma once

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {

namespace tb = quorvel::testsupport;

// Two recordings from 2024-01-01 22:00:00, 600 records of 1 s. "a.edf": 0 "EEG Fpz-Cz"
// (uV, 10 Hz), 1 "EOG" (mV, 10 Hz), 2 "Hypno" (0..9, 1 Hz), 3 annotations (sleep stages
// every 30 s, two arousals, an apnea). "b.edf": 0 "Flow" (1 Hz), 1 annotations.
class TLayoutFolder {
 public:
  TLayoutFolder() : Folder(FTemp.Path()) {
    tb::EdfBuilder A;
    A.Format(tb::EdfFormat::EdfPlusC)
        .Patient("P1 M 01-JAN-1970 Test")
        .Start(2024, 1, 1, 22)
        .RecordDuration(1)
        .Records(600);
    A.AddSignal(
        tb::EdfSignal("EEG Fpz-Cz").Dimension("uV").Physical(-200, 200).SamplesPerRecord(10).Values([](double T) {
          return 100 * std::sin(T);
        }));
    A.AddSignal(tb::EdfSignal("EOG").Dimension("mV").Physical(-1, 1).SamplesPerRecord(10).Values(
        [](double T) { return 0.5 * std::cos(T); }));
    A.AddSignal(tb::EdfSignal("Hypno").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1).Values(
        [](double T) { return T < 300 ? 0 : 2; }));
    A.AddAnnotationSignal();
    for (int I = 0; I < 20; ++I) A.Annotate(30.0 * I, I < 10 ? "Sleep stage W" : "Sleep stage 2", 30);
    A.Annotate(40, "Arousal", 5).Annotate(400, "Arousal", 3).Annotate(70, "Apnea", 10);
    FileA = (Folder / "a.edf").string();
    A.WriteTo(FileA);
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC)
        .Patient("P1 M 01-JAN-1970 Test")
        .Start(2024, 1, 1, 22)
        .RecordDuration(1)
        .Records(600);
    B.AddSignal(tb::EdfSignal("Flow").Dimension("l/s").Physical(-2, 2).SamplesPerRecord(1).Values(
        [](double T) { return std::sin(T / 4); }));
    B.AddAnnotationSignal();
    B.Annotate(100, "Hypopnea", 12);
    FileB = (Folder / "b.edf").string();
    B.WriteTo(FileB);
    Video = (Folder / "night.avi").string();
    FTemp.MakeFile("night.avi", "not a real video");
    VideoInfo = (Folder / "night-video.xml").string();
    FTemp.MakeFile("cam.avi", "not a real video");
    FTemp.MakeFile("night-video.xml",
                   "<VideoInfo><Video><File><FileName>cam.avi</FileName><StartDateTime><Year>2024</Year>"
                   "<Month>1</Month><Day>1</Day><Hour>22</Hour><Min>0</Min><Sec>0</Sec><MSec>0</MSec>"
                   "</StartDateTime></File></Video></VideoInfo>");
  }
  TLayoutFolder(const TLayoutFolder&) = delete;
  TLayoutFolder& operator=(const TLayoutFolder&) = delete;

  // A file of the folder with Text.
  std::string Write(const std::string& Name, const std::string& Text) const { return FTemp.MakeFile(Name, Text); }
  // Text with the folder written as "$DIR" (and back).
  std::string Placeholders(const std::string& Text) const { return Replace(Text, Folder.string(), "$DIR"); }
  std::string Paths(const std::string& Text) const { return Replace(Text, "$DIR", Folder.string()); }

 private:
  testsupport::TTempFolder FTemp;

 public:
  std::filesystem::path Folder;
  std::string FileA, FileB, Video, VideoInfo;

 private:
  static std::string Replace(std::string Text, const std::string& From, const std::string& To) {
    for (size_t Pos = Text.find(From); Pos != std::string::npos; Pos = Text.find(From, Pos + To.size()))
      Text.replace(Pos, From.size(), To);
    return Text;
  }
};

// The time T seconds after 22:00 of the recording night.
inline IHPDateTime NightTime(long double T) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + T);
}

class TTestLayoutContainer : public TQVEDFPanelXMLLayoutContainer {
 public:
  // Raises from the next window added, once (a fault in the middle of a restore).
  bool FailNextWindow = false;

  int32_t AddTimeWindow(const TFilePanelClass& FilePanelClass, const TCalibrationPanelClass& CalibrationPanelClass,
                        bool Visible) override {
    if (FailNextWindow) {
      FailNextWindow = false;
      throw EPanelContainer("injected failure");
    }
    return TQVEDFPanelXMLLayoutContainer::AddTimeWindow(FilePanelClass, CalibrationPanelClass, Visible);
  }
};

// A shown container of 1000 x 700 over the folder's files list (empty until Open).
struct TLayoutScreen {
  TLayoutFolder Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TTestLayoutContainer* C = new TTestLayoutContainer;

  TLayoutScreen() {
    Host->resize(1000, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 700);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
  }
  ~TLayoutScreen() {
    Host.reset();
    Files.Clear();
  }
  TLayoutScreen(const TLayoutScreen&) = delete;
  TLayoutScreen& operator=(const TLayoutScreen&) = delete;
  TTestLayoutContainer* operator->() const { return C; }

  void Open() {
    Files.Add(Folder.FileA, false, true, false);
    Files.Add(Folder.FileB, false, true, false);
    Files.RebuildPatientIds();
  }
  TQVEDFCalibration& Row(int32_t W, int32_t R) const {
    return *C->GetCalibrationLinks(W)->GetItem(R)->GetCalibration();
  }
  // The layout text with the folder as "$DIR".
  std::string Text(bool Snapshot = true) const { return Folder.Placeholders(C->GetLayoutText(Snapshot)); }

  // The golden screen: two windows; a physical EEG row with a "%" marker and a UTF-8 label,
  // an overlay of two signals of one file, two annotation bars; a digital flow row of the
  // second file and a hypnogram row; a video-information file and a video.
  void BuildSample() {
    Open();
    C->VideoList().AddFile(Folder.VideoInfo);
    C->VideoList().AddVideoAt(Folder.Video, EncodeDate(2024, 1, 1) + 22.0 / 24);
    while (C->GetTimeWindowCount() < 2) C->NewTimeWindow(true);
    C->SetWindowPeriodNoSync(0, NightTime(30), NightTime(60));
    C->SetWindowPeriodNoSync(1, NightTime(0), NightTime(600));
    C->AddSignal(0, "0:(+0)", -1, 0);
    TQVEDFCalibration& Eeg = Row(0, 0);
    Eeg.SetLabel("EEG \xC2\xB5V Fpz");
    Eeg.SetRange(150, -150);
    Eeg.SetMarkerHeight(75);
    Eeg.SetMarkerHeightIsPercentage(true);
    Eeg.SetMarkerHeightDimension("uV");
    Eeg.SetMarkerWidth(0.5);
    C->AddSignal(0, "0:(+1)", -1, 0);
    C->AddSignal(0, "0:(+2)", 1, 0);
    Row(0, 1).SetLabel("EOG + Hypno");
    TEDFSourceDataToScreenSignalLink* Arousal = C->AddSignal(0, "0:(+3)", -1, 0);
    Arousal->GetCombiSignal()->SetFilterText("Arousal");
    auto& ArousalBars = *Arousal->GetAnnotationPanelSignal();
    ArousalBars.SetColor(0x00FF8000);
    ArousalBars.Font().Color = 0x00FFFFFF;
    ArousalBars.SetOpacity(128);
    ArousalBars.SetShowText(false);
    TEDFSourceDataToScreenSignalLink* Apnea = C->AddSignal(0, "0:(+3)", 2, 0);
    Apnea->GetCombiSignal()->SetFilterText("Apnea");
    Row(0, 2).SetLabel("Events");
    Row(0, 2).SetAnnotationOrientation(2);
    Row(0, 2).SetDuration(60);
    Row(0, 2).SetAnnotationHeightPercentage(20);
    C->AddSignal(1, "1:(+0)", -1, 0);
    Row(1, 0).SetIsPhysical(false);
    Row(1, 0).SetRange(2047, -2048);
    C->AddSignal(1, "0:(+3)", -1, 0)->GetCombiSignal()->SetFilterText("Sleep stage");
    C->GetCalibrationLinks(1)->GetItem(1)->SetShowAsHypnogram(true);
    Row(1, 1).SetLabel("Hypnogram");
    // The ranges set here stand as the user's: no row fits itself to its data when read.
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) C->GetCalibrationLinks(W)->SetAutoScale(false);
    C->SetActiveTimeWindow(0);
    C->SetDisplayedPatientID("P1 M 01-JAN-1970 Test");
    C->UndoRedoList().Clear();
  }
};

}  // namespace quorvel::test
