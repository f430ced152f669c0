// A small tool window of its parent (above it; a modal dialog comes above it) that shows how
// much of the page the delta-percentage selections cover.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

namespace quorvel {

// GUI thread only.
class TFrmShowSelectionPercentage : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmShowSelectionPercentage(QWidget* Parent = nullptr);
  ~TFrmShowSelectionPercentage() override;
  TFrmShowSelectionPercentage(const TFrmShowSelectionPercentage&) = delete;
  TFrmShowSelectionPercentage& operator=(const TFrmShowSelectionPercentage&) = delete;

  // Stores N within 0..100; the label shows N as given, followed by "%".
  void SetPercentage(int32_t N);
  int32_t Percentage() const { return FPercentage; }

  QLabel* LbllSelected;
  QLabel* LblSelectedPercentage;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  int32_t FPercentage = 0;
};

}  // namespace quorvel
