// A time window of signal rows for the tests of the signal tree and the filter dialogs: a label
// column, a signal page and a row list over one recording written by the test-side builder.
// The screen answers the row list as the EDF container will, and as its container it logs
// every update bracket with the sources marked for reload when the bracket closes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/RowListContainer.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {

namespace tb = quorvel::testsupport;

// Combination texts of the recording's signals: 20 s in records of 2 s.
inline constexpr const char* EegFpz = "0:(+0)";  // "EEG Fpz-Cz", uV, 256 Hz
inline constexpr const char* EegC3 = "0:(+1)";   // "eeg C3", mV, 256 Hz
inline constexpr const char* Eog = "0:(+2)";     // "EOG", %, 200 Hz
inline constexpr const char* Resp = "0:(+3)";    // "Resp", uV, 0.5 Hz
inline constexpr const char* Sound = "0:(+4)";   // "Sound SPL", log-float coded dBA, 256 Hz
inline constexpr const char* Level = "0:(+5)";   // "Level", log-float coded dBA, 256 Hz
inline constexpr const char* Notes = "0:(+6)";   // the annotations

// The log-float prefiltering note: dimension dBA, Ymin 0.001, a 0.1.
inline constexpr const char* DbaNote = "sign*LN[sign*(dBA     )/(0.001   )]/(0.1     )";

class TSignalDialogsScreen final : public TRowListOwner, public IRowListContainer {
 public:
  TSignalDialogsScreen() {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1).RecordDuration(2).Records(10);
    B.AddSignal(tb::EdfSignal("EEG Fpz-Cz").Dimension("uV").Physical(-200, 200).SamplesPerRecord(512));
    B.AddSignal(tb::EdfSignal("eeg C3").Dimension("mV").Physical(-1, 1).SamplesPerRecord(512));
    B.AddSignal(tb::EdfSignal("EOG").Dimension("%").Physical(0, 100).SamplesPerRecord(400));
    B.AddSignal(tb::EdfSignal("Resp").Dimension("uV").Physical(-500, 500).SamplesPerRecord(1));
    for (const char* Label : {"Sound SPL", "Level"})
      B.AddSignal(tb::EdfSignal(Label)
                      .Dimension("Filtered")
                      .Prefiltering(DbaNote)
                      .Physical(-32767, 32767)
                      .Digital(-32767, 32767)
                      .SamplesPerRecord(512));
    B.AddAnnotationSignal();
    B.Annotate(2, "Arousal", 3);
    Name = Folder / "signals.edf";
    B.WriteTo(Name);
    Files.Add(Name, false, true, false);
    Host->resize(900, 700);
    Labels = new TQVEDFSignalCalibrationPanel(Host.get());
    Labels->SetBounds(0, 0, 150, 400);
    Page = new TQVEDFFilePanel(Host.get());
    Page->SetBounds(150, 1, 600, 400);
    List = std::make_unique<TEDFCalibrationLinksList>(this);
    List->SetFilesList(&Files);
  }
  ~TSignalDialogsScreen() override {
    List.reset();
    Files.Clear();
  }

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* Rows) const override {
    return Rows == List.get() ? 0 : -1;
  }
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override {
    return Window == 0 ? Labels : nullptr;
  }
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override { return Window == 0 ? Page : nullptr; }
  TCustomUndoRedoList* RowListUndoList() const override { return nullptr; }

  void BeginUpdate() override { Log.push_back("begin"); }
  // "end" and the rows (label/source) whose sources are marked for reload.
  void EndUpdate() override {
    std::string Entry = "end";
    for (int32_t R = 0; R < List->GetCount(); ++R)
      for (int32_t I = 0; I < List->GetItem(R)->GetSourceCount(); ++I)
        if (List->GetSource(R, I)->NeedsReload()) Entry += " " + LabelOf(R) + "/" + std::to_string(I);
    Log.push_back(Entry);
  }

  // A row labelled Label in Unit with the range Min..Max and one source per combination text,
  // each with a panel signal of its kind.
  TEDFCalibrationToSignalsLink* AddRow(const std::string& Label, const std::string& Unit,
                                       const std::vector<std::string>& Texts, double Min = -100, double Max = 100) {
    TQVEDFCalibration* Calibration = Labels->GetCalibration(Labels->AddCalibration());
    Calibration->SetLabel(Label);
    Calibration->SetIsPhysical(true);
    Calibration->SetUnit(Unit);
    Calibration->SetRange(Max, Min);
    TEDFCalibrationToSignalsLink* Row = List->AddRow();
    for (const std::string& Text : Texts) {
      TEDFSourceDataToScreenSignalLink* Source = List->AddSourceForDefinition(List->GetCount() - 1, Text);
      std::unique_ptr<TCustomPanelSignal> Signal;
      if (Source->IsAnnotationSource())
        Signal = std::make_unique<TQVBufferedAnnotationSignal>(Page);
      else
        Signal = std::make_unique<TCustomBufferedSampleSignal>(Page);
      Source->PanelSignalIndex = Page->Signals().Add(std::move(Signal));
    }
    List->SetNeedsReload(false);
    return Row;
  }

  std::string LabelOf(int32_t Row) const {
    std::string Text;
    List->GetItem(Row)->GetCalibration()->GetLabel(Text);
    return Text;
  }

  // First, so that the recording goes after the list that holds it open.
  testsupport::TTempFolder Folder;
  std::string Name;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFSignalCalibrationPanel* Labels;
  TQVEDFFilePanel* Page;
  std::unique_ptr<TEDFCalibrationLinksList> List;
  std::vector<std::string> Log;
};

}  // namespace quorvel::test
