// The option page "Display/Annotation color": the eight default colour pairs that new
// annotation families take, one frame each, kept under "Annotations/DefBarColor<n>" and
// "Annotations/DefTextColor<n>" as colour names or "$00BBGGRR" numbers.
#pragma once

#include <string>

#include "foundation/Colors.h"
#include "viewer/shell/options/FrmOptionsFramework.h"

class QLabel;

namespace quorvel {

class TFrameSelectAnnotationColor;

// The number of colour pairs.
inline constexpr int32_t AnnotationColorPairs = 8;

// The key texts of pair n.
std::string DefaultBarColorKey(int32_t N);
std::string DefaultTextColorKey(int32_t N);
// A stored colour: a name of the table or a number; Default when missing or unreadable.
TColor ReadStoredColor(const std::string& Text, TColor Default);

class TFrmOptionsDisplayAnnotationColor : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsDisplayAnnotationColor(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override {}
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // The frame of pair N, found by its name; null past the last one.
  TFrameSelectAnnotationColor* Frame(int32_t N) const;
  // The first showing of the sheet refreshes the frames' colour lists.
  void TSDisplayAnnotationColorShow();

  QWidget* TSDisplayAnnotationColor;
  QWidget* PnlTop;
  QLabel* LblDescription;
  QLabel* LbLBarColor;
  QLabel* LblTextColor;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FShown = false;
};

}  // namespace quorvel
