// The calibration frame of the calibration dialogs: edits for the top value, the bottom value
// and the physical dimension of a signal row beside the list of default calibrations that fit
// the dimension. Picking a default fills the values; changing the dimension converts them
// ("uV" to "mV" divides by 1000); the values that match a default select it.
//
// GUI thread only. The defaults list is the caller's. Values are written in English notation
// and read with either decimal separator; a text that is not a number reads as NaN, which
// the dialogs refuse.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace quorvel {

class TQVDefaultCalibrationValuesList;

class TFrameSetCalibration : public QWidget {
  Q_OBJECT

 public:
  // Where the calibration group sits; the defaults group fills the rest.
  enum : uint8_t { clRight = 0, clBottom = 1, clLeft = 2, clTop = 3 };

  explicit TFrameSetCalibration(QWidget* Parent = nullptr);
  ~TFrameSetCalibration() override;

  // Stores X and writes it into its edit; then the matching default is selected (unless the
  // frame is syncing).
  void SetTopValue(double X);
  void SetBottomValue(double X);
  // Converts the values when the new dimension has the old one's base, offers the dimension
  // with its neighbouring prefixes and refills the defaults that fit it.
  void SetDimension(const std::string& Text);
  void SetCalibration(const std::string& Dimension, double Bottom, double Top);
  void SetDefaults(const TQVDefaultCalibrationValuesList* List);
  void SetShowDimension(bool Value);
  void SetLayout(uint8_t Value);
  void SetOnDefaultsDblClick(std::function<void()> Event) { FOnDefaultsDblClick = std::move(Event); }

  double TopValue() const { return FTopValue; }
  double BottomValue() const { return FBottomValue; }
  const std::string& Dimension() const { return FDimension; }
  bool ShowDimension() const { return FShowDimension; }
  uint8_t Layout() const { return FLayout; }
  bool Syncing() const { return FSyncing; }
  const TQVDefaultCalibrationValuesList* Defaults() const { return FDefaults; }
  // The text of the dimension box (what the user typed or picked).
  std::string GetDimensionText() const;

  // "Custom", then the labels of the defaults whose unit fits the dimension.
  void FillDefaults();
  // "Custom", then the label of every default.
  void FillAllDefaults();
  // Selects the first default whose values and unit are the frame's, else "Custom"; the
  // edits are enabled exactly when "Custom" is selected (all disabled while a value is NaN).
  void SelectMatchingDefault();

  // The handlers (the controls' signals run them through the exception guard).
  void EdtTopValueChange();
  void EdtBottomValueChange();
  void CBDimensionChange();
  void LBDefaultsClick();
  void LBDefaultsDblClick();

  QGroupBox* GBDefaults;
  QGroupBox* GBCalibration;
  QListWidget* LBDefaults;
  QLineEdit* EdtTopValue;
  QLineEdit* EdtBottomValue;
  QLabel* LblTopValue;
  QLabel* LblBottomValue;
  QLabel* LblDimension;
  QComboBox* CBDimension;

 private:
  // Sets Syncing for a scope and puts the old value back.
  class TSyncing {
   public:
    explicit TSyncing(TFrameSetCalibration& Frame) : FFrame(Frame), FOld(Frame.FSyncing) { FFrame.FSyncing = true; }
    ~TSyncing() { FFrame.FSyncing = FOld; }
    TSyncing(const TSyncing&) = delete;
    TSyncing& operator=(const TSyncing&) = delete;

   private:
    TFrameSetCalibration& FFrame;
    bool FOld;
  };

  // Whether a default's unit fits the frame's dimension.
  bool UnitFits(const std::string& Unit) const;
  void FillList(bool All);
  void WriteValue(QLineEdit* Edit, double X);
  void SetEditsEnabled(bool Enabled);
  void SelectRow(int Row);

  bool FSyncing = false;
  bool FShowDimension = true;
  double FTopValue;
  double FBottomValue;
  std::string FDimension;
  const TQVDefaultCalibrationValuesList* FDefaults = nullptr;
  uint8_t FLayout = clRight;
  QBoxLayout* FMainLayout;
  std::function<void()> FOnDefaultsDblClick;
};

// The number an edit of the calibration dialogs holds (either decimal separator); NaN when
// it holds none.
double CalibrationEditValue(const std::string& Text);

}  // namespace quorvel
