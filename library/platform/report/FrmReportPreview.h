// The preview of a prepared report: one page at a time at a chosen zoom, with exactly three tools: print, zoom
// and the page navigator.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

#include "platform/report/ReportRenderer.h"
#include "report/engine/PreparedReport.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace quorvel {

// The page on screen: drawn by the report renderer at the preview's zoom, on white with a thin border.
class TReportPagePanel final : public QWidget {
 public:
  explicit TReportPagePanel(QWidget* Parent = nullptr);
  void SetPage(const TPreparedPage* Page, double Zoom);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  const TPreparedPage* FPage = nullptr;
  double FZoom = 1;
  TReportRenderer FRenderer;
};

// Shows the pages of a prepared report that outlives it. GUI thread only.
class TFrmReportPreview final : public QDialog {
 public:
  explicit TFrmReportPreview(const TPreparedReport& Prepared, QWidget* Parent = nullptr);

  // What the print button does; by default it asks for a printer and prints, showing a failure.
  void SetOnPrint(std::function<void()> Handler) { FOnPrint = std::move(Handler); }

  // 0-based.
  int32_t PageIndex() const { return FPageIndex; }
  double Zoom() const { return FZoom; }

  QToolButton* BtnPrint;
  QComboBox* CbZoom;
  QToolButton* BtnFirstPage;
  QToolButton* BtnPriorPage;
  QSpinBox* EdPage;
  QLabel* LblPageCount;
  QToolButton* BtnNextPage;
  QToolButton* BtnLastPage;
  QScrollArea* ScrollBox;
  TReportPagePanel* PagePanel;

  void BtnPrintClick();
  void CbZoomChange();
  void GoToPage(int32_t Index);

 private:
  void UpdatePage();

  const TPreparedReport& FPrepared;
  int32_t FPageIndex = 0;
  double FZoom = 1;
  std::function<void()> FOnPrint;
};

}  // namespace quorvel
