// The surfaces the display benchmarks draw on: a white draw panel on a host window, a shown
// layout container over one recording, and the generated night of sine-wave signals that the
// screen benchmarks show. Header only, for the programs that link the display.
#pragma once

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Colors.h"
#include "foundation/HPDateTime.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"
#include "viewer/display/panels/FGDrawPanel.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel::bench {

// An EDF+C night starting 2024-01-01 22:00 of Hours hours in 1-s records: Signals signals
// "S0", "S1", ... of Rate samples a record, 150 sin(0.9 t + s) + 30 sin(Ripple t) uV, and
// Annotations events spread evenly over the night (arousals, apneas, limb movements of 1.5 s).
// Written into the program's temporary folder as Name; returns its path.
inline std::string WriteSineNight(const std::string& Name, int Signals, int Rate, int Hours, double Ripple,
                                  int Annotations = 0) {
  namespace tb = quorvel::testsupport;
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(int64_t{Hours} * 3600);
  for (int S = 0; S < Signals; ++S)
    B.AddSignal(tb::EdfSignal("S" + std::to_string(S))
                    .Dimension("uV")
                    .Physical(-200, 200)
                    .SamplesPerRecord(Rate)
                    .Values([S, Ripple](double T) { return 150 * std::sin(0.9 * T + S) + 30 * std::sin(Ripple * T); }));
  B.AddAnnotationSignal();
  const double Step = Hours * 3600.0 / std::max(Annotations, 1);
  for (int I = 0; I < Annotations; ++I)
    B.Annotate(I * Step, I % 3 == 0 ? "Arousal" : (I % 3 == 1 ? "Obstructive apnea" : "Limb movement"), 1.5);
  std::string Path = BenchFolder() / Name;
  B.WriteTo(Path);
  return Path;
}

// A white draw panel of Width x Height filling its host window.
struct TBenchPanel {
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TFGDrawPanel* Panel = new TFGDrawPanel(Host.get());
  TBenchPanel(int32_t Width, int32_t Height) {
    Host->resize(Width, Height);
    Panel->SetColor(clWhite);
    Panel->SetBounds(0, 0, Width, Height);
  }
};

// A layout container of Width x Height on a shown host window, over the open recording
// FileName (its first window made).
class TBenchContainer {
 public:
  TBenchContainer(const std::string& FileName, int32_t Width, int32_t Height) {
    Files.Add(FileName, false, true, false);
    Host->resize(Width, Height);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, Width, Height);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
  }
  ~TBenchContainer() {
    Host.reset();
    Files.Clear();
  }
  TBenchContainer(const TBenchContainer&) = delete;
  TBenchContainer& operator=(const TBenchContainer&) = delete;

  // Rows of the recording's first Count signals in the first window, no undo step left.
  void AddSignalRows(int Count) {
    for (int S = 0; S < Count; ++S) C->AddSignal(0, "0:(+" + std::to_string(S) + ")", -1, 0);
    C->UndoRedoList().Clear();
  }

  TQVCustomFilePanel& Page() const { return *C->GetFilePanel(0); }

  // The first window shows Start..End, read and drawn.
  void Show(const IHPDateTime& Start, const IHPDateTime& End) {
    C->SetWindowPeriodNoSync(0, Start, End);
    Page().SetReloadRequired(true);
    Page().Repaint();
  }

  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelXMLLayoutContainer* C = new TQVEDFPanelXMLLayoutContainer;
};

}  // namespace quorvel::bench
