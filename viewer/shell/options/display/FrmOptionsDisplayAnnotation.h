// The option page "Display/Annotation": the transparency of annotation bars and the font of
// their texts, with a sample in that font.
#pragma once

#include "viewer/shell/options/FrmOptionsFramework.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace quorvel {

class TFrmOptionsDisplayAnnotation : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsDisplayAnnotation(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  void EdtChanged();
  // The sample follows the font name and size; the dialog hears of the change.
  void FontChange();
  // Selects Name in the font list; a font this machine does not have is added to the list,
  // so that the stored name stays what the page reports.
  void SelectFontName(const std::string& Name);
  std::string FontName() const;

  QWidget* TSAnnotationsDisplay;
  QWidget* PnlAnnotationSettings;
  QWidget* PnlFiller;
  QLabel* LblTransparancy;
  QSpinBox* EdtTransparancy;
  QGroupBox* GBFont;
  QLabel* LblFontName;
  QComboBox* CBFontName;
  QLabel* LblFontSize;
  QSpinBox* EdtFontSize;
  QLabel* LblFontHelp;
  QLabel* LblFontPreview;
  QPlainTextEdit* MemoFont;
  QLabel* ImgFontExample;

 private:
  void DrawExample();
};

}  // namespace quorvel
