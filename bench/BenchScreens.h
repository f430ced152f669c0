// The surfaces the display benchmarks draw on: a white draw panel on a host window, and a
// shown layout container over one recording. Header only, for the programs that link the
// display.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Colors.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"
#include "viewer/display/panels/FGDrawPanel.h"

namespace quorvel::bench {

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

  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelXMLLayoutContainer* C = new TQVEDFPanelXMLLayoutContainer;
};

}  // namespace quorvel::bench
