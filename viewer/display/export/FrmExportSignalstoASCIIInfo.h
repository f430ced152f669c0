// The dialog of the text export: the rows of the window to write, the target file, the field
// and decimal separators, the time range (the window's period or the whole recording) and
// whether the screen filters apply. The last choices are remembered while the program runs.
// Made for one use; the caller reads the choices after the OK result.
#pragma once

#include <QDialog>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFASCIIExportBase;
class TEDFCalibrationToSignalsLink;
class TFrameTreeViewSelectSignals;

// Gives Exporter source SourceIndex of Row, unless it is an annotation source: its combination definition, its
// filter chain when ApplyFilters, and the row's label.
void AddASCIIExportSource(TEDFASCIIExportBase& Exporter, TEDFCalibrationToSignalsLink& Row, bool ApplyFilters,
                          int32_t SourceIndex);

// The dialog's memory of the last choices while the program runs (never written to disk).
struct TFormSettings {
  bool ApplyScreenFilters = false;
  char DecimalSeparator = '.';
  bool WholeRecording = false;
  std::string FileName;
  std::string FieldSeparatorText;
};
// Null until the first Export.
TFormSettings* ASCIIExportFormSettings();
// Forgets the remembered choices (tests).
void ResetASCIIExportFormSettings();

class TfrmExportSignalstoASCIIInfo : public QDialog {
  Q_OBJECT

 public:
  // SystemLocale gives the default decimal separator.
  explicit TfrmExportSignalstoASCIIInfo(QWidget* Parent = nullptr, const QLocale& SystemLocale = QLocale::system());
  ~TfrmExportSignalstoASCIIInfo() override;

  // The rows the tree offers (not owned).
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  // The selected entries in order; Row is null after the last; SourceIndex -1 is the whole row.
  void GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  void GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  bool GetApplyScreenFilters() const;
  bool GetWholeRecording() const;
  // The first character of the box's text (Windows-1252); 0 when empty.
  char GetDecimalSeparator() const;
  // The box's text trimmed: tab for "TAB" in any case, else its only character; 0 otherwise.
  char GetFieldSeparator() const;
  // The trimmed name when a file of that name can be created; else empty.
  std::string GetFileName() const;
  // Export is enabled with a selection, both separators and a file name.
  void UpdateExportButton();
  // Add for every selected source in order; a selected row gives each of its sources.
  void ForEachSelectedSource(const std::function<void(TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex)>& Add);
  // The user agreed to replace the existing files that the export writes (false when none existed).
  bool OverwriteConfirmed() const { return FOverwriteConfirmed; }

  // ---- Handlers ----
  void btnBrowseFilenameClick();
  void btnExportClick();
  void edtChange();

  // The save dialog; tests replace it. Name holds the start name and receives the choice.
  std::function<bool(std::string& Name)> ChooseFileName;

  QWidget* pnlSelectSignals;
  TFrameTreeViewSelectSignals* Frame;
  QSplitter* Splitter1;
  QGroupBox* gbExportSettings;
  QLabel* lblFilename;
  QLineEdit* edtFilename;
  QPushButton* btnBrowseFilename;
  QLabel* lblFieldSeparator;
  QComboBox* cbFieldSeparator;
  QLabel* lblDecimalSeparator;
  QComboBox* cbDecimalSeparator;
  QLabel* lblExportTime;
  QRadioButton* rbCurrentScreenTime;
  QRadioButton* rbWholeRecording;
  QCheckBox* cbApplyScreenFilters;
  QWidget* pnlBottom;
  QPushButton* btnExport;
  QPushButton* btnCancel;

 private:
  void FormCreate(const QLocale& SystemLocale);
  // Why the export of the present choices to Name cannot be written (a name it writes is an open file), and the
  // files it would replace.
  std::string PlanExport(const std::string& Name, std::vector<std::string>& Existing);

  bool FOverwriteConfirmed = false;
};

}  // namespace quorvel
