// The dialog that edits the annotation bars of a signal row: per bar its annotation signal,
// filter, bar and text colour and whether texts are shown, and for all bars of the row the
// layout (flat, piled or vertical; band height, offset, duration scale). The container fills
// it from a row (AddBar per source, the layout setters, the row height, the open files),
// shows it modally and applies the result. In filter mode (the annotations window) each
// entry is an annotation signal with a filter and the layout part is hidden.
//
// What it needs of the screen: the open-files list (for the readable signal names) and a
// picker of annotation signals (the add-signal dialog), given as OnSelectFileSignal.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quorvel {

class TColorGrid;
class TCustomEDFFilesList;
class TCustomSettingsStorage;

// What the signal picker is asked: the add-signal dialog with composition off, sampled
// signals not listed, single selection, this caption and add-button caption, the open files
// and the bar's current definition loaded.
struct TAnnotationSignalPickRequest {
  std::string Caption = "Add annotations signal(s)";
  std::string AddCaption = "Add signal";
  TCustomEDFFilesList* FilesList = nullptr;
  std::string Definition;
};
// True with the chosen definition (the first result) on OK; false when cancelled.
using TAnnotationSignalPicker = std::function<bool(const TAnnotationSignalPickRequest& Request, std::string& Chosen)>;
// Edits a filter text (the filter builder loaded with Current); true with Result on OK.
using TAnnotationFilterEditor = std::function<bool(const std::string& Current, std::string& Result)>;

// Made for one use. GUI thread only.
class TFrmModifyAnnotationSignals : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmModifyAnnotationSignals(QWidget* Parent = nullptr);
  ~TFrmModifyAnnotationSignals() override;

  // Appends an entry and its line "Bar %d" and selects it; returns its index.
  int32_t AddBar(int32_t SourceId, const std::string& Definition, bool Editable, TColor TextColor, TColor BarColor,
                 bool ShowText, const std::string& Filter);
  int32_t BarCount() const { return static_cast<int32_t>(FBars.size()); }
  // Raises EProgram outside 0 .. BarCount-1.
  const TAnnotationsSignalProperties& Bars(int32_t Index) const;
  int32_t SelectedIndex() const;

  void SetPanePercentage(int32_t Percent);
  // EdtPanePercentage as an integer, 50 when it is none.
  int32_t GetPanePercentage() const;
  // Orientation codes of the row calibration: aoFlat, aoPiled (the radio button RBhorizontal), aoVertical.
  void SetOrientation(int32_t Code);
  int32_t GetOrientation() const;
  // Switches to flat and writes the offset; GetOffset: EdtDuration as an integer, 50 when none.
  void SetOffset(int32_t Percent);
  int32_t GetOffset() const;
  // Switches to vertical and shows Seconds in the largest unit that holds it whole; a value
  // that is no whole number of seconds (or not finite) leaves the fields as they are.
  void SetDuration(long double Seconds);
  // EdtDuration's number (1 when none) times the unit's factor.
  long double GetDuration() const;
  void SetFilterMode(bool On);
  bool FilterMode() const { return FFilterMode; }

  void SetFilesList(TCustomEDFFilesList* List) { FFilesList = List; }
  void SetRowHeight(int32_t Pixels) { FRowHeight = Pixels; }
  // The font of the annotation texts (read from the settings when the form is created).
  void SetAnnotationFont(const std::string& Name, int32_t Size);
  // The settings that give the default bar colours (the program's when they exist).
  void SetSettings(const TCustomSettingsStorage* Settings) { FSettings = Settings; }

  TAnnotationSignalPicker OnSelectFileSignal;
  TAnnotationFilterEditor OnEditFilter;

  // The handlers (the controls' signals run them through the exception guard).
  void LBAnnotationsBarsClick();
  void BtnAddClick();
  void BtnRemoveClick();
  void BtnSelectFileSignalClick();
  void BtnBuildFilterClick();
  void EdtFilterChange();
  void CBShowAnnotationTextClick();
  void ColorGridChange();
  void RBOrientationClick();
  void BtnFitFontClick();
  void BtnOkClick();
  // Enables BtnOk (after every change).
  void UpdateOkButton();

  QGroupBox* GBAnnotationBars;
  QListWidget* LBAnnotationsBars;
  QPushButton* BtnAdd;
  QPushButton* BtnRemove;
  QGroupBox* GBProperties;
  QLabel* LblFileSignal;
  QLineEdit* EdtFileSignal;
  QPushButton* BtnSelectFileSignal;
  QLabel* LblFilter;
  QLineEdit* EdtFilter;
  QPushButton* BtnBuildFilter;
  QCheckBox* CBShowAnnotationText;
  QLabel* LblColorGridHelp;
  TColorGrid* ColorGrid;
  QLabel* PnlExample;
  QWidget* PnlTop;
  QRadioButton* RBFlat;
  QRadioButton* RBhorizontal;
  QRadioButton* RBvertical;
  QLabel* ImageFlat;
  QLabel* ImagePiled;
  QLabel* ImageVertical;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* EdtPanePercentage;
  QPushButton* BtnFitFont;
  QComboBox* EdtDuration;
  QComboBox* ComboBox1;
  QWidget* PnlSignals;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  TAnnotationsSignalProperties* Selected();
  void ShowBar();
  void SaveSelected();
  void Renumber();
  void SelectLine(int32_t Index);
  void ShowExample();
  void FillDurationItems(int32_t Orientation);
  bool LayoutValid() const;

  std::vector<std::unique_ptr<TAnnotationsSignalProperties>> FBars;
  TCustomEDFFilesList* FFilesList = nullptr;
  const TCustomSettingsStorage* FSettings = nullptr;
  int32_t FRowHeight = 0;
  std::string FFontName = "Tahoma";
  int32_t FFontSize = 8;
  bool FFilterMode = false;
  int32_t FShownOrientation = -1;
  int32_t FUpdating = 0;

  friend class TAnnotationBarDelegate;
};

}  // namespace quorvel
