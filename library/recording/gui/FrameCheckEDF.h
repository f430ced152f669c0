// The frame inside the checker window: it runs the EDF or EDF+ checker on a stream, lists
// the messages with a summary of errors and warnings, shows the raw header fields of the
// file and of each signal coloured by the severity of the messages that concern them
// (the messages as tool tips), and, after an EDF+ check, every time-keeping and ordinary
// annotation in a grid.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/edf/EDFHeader.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace quorvel {

class TCustomEDFFileChecker;
class TEDFFile;
class TStream;
class TFrmProgress;

// GUI thread only. The frame holds one checker and one display file at a time; each check
// replaces the previous results. While a check runs (it dispatches window messages on every
// result line and progress report) the frame is busy: its controls are disabled and
// OpenFile, SetStream, CloseFile and RunCheck do nothing, so that nothing can free the
// stream or the checker under the running check.
class TFrameCheckEDF : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameCheckEDF(QWidget* Parent = nullptr);
  ~TFrameCheckEDF() override;

  // Checks the file FileName, opened for reading with other writers denied; a file that
  // does not exist leaves the frame without a file.
  void OpenFile(const std::string& FileName);
  // Checks Stream (not owned; null: no file) as the file FileName.
  void SetStream(TStream* Stream, const std::string& FileName);
  // Frees an owned stream, forgets another, and clears the results.
  void CloseFile();
  // Runs the check the file-type choice and the check options ask for.
  void RunCheck();

  void SetAnnotationFont(const QFont& Font);
  QFont AnnotationFont() const;
  // The formats handed to an EDF+ checker (see TEDFplusFileChecker); the grid follows.
  void SetDurationFormat(uint8_t Value);
  void SetOnsetFormat(uint8_t Value);
  uint8_t DurationFormat() const { return FDurationFormat; }
  uint8_t OnsetFormat() const { return FOnsetFormat; }

  bool Busy() const { return FBusy; }
  const std::string& FileName() const { return FFileName; }
  // The checker of the last check; null before the first.
  TCustomEDFFileChecker* Checker() const { return FChecker.get(); }
  // The lines of the results, as shown.
  const std::vector<std::string>& ResultLines() const { return FResultLines; }
  // Whether the EDF+ rules apply: the stream holds at least 256 bytes and its 4 bytes at
  // offset 192 are "EDF+" in any letter case.
  bool DetectEDFplus() const;
  // The colours of signal entry Index in the signal chooser (background, text) by the
  // largest severity of its messages; invalid colours for the normal ones.
  std::pair<QColor, QColor> SignalEntryColours(int32_t Index) const;

  // Told when a check starts (true) and when it has ended (false).
  std::function<void(bool Busy)> OnBusyChanged;

  // ---- Controls ----
  QGroupBox* GBFileType;
  QRadioButton* RBEDF;
  QRadioButton* RBEDFplus;
  QRadioButton* RBEDFEDFplus;
  QGroupBox* GBCheckOptions;
  QCheckBox* CBCheckHeader;
  QCheckBox* CBSignalRanges;
  QCheckBox* CBCheckSignalClip;
  QTabWidget* PCResults;
  QWidget* TSResults;
  QPlainTextEdit* MemoResults;
  QWidget* TSFileInfo;
  QLineEdit* EdtVersion;
  QLineEdit* EdtPatient;
  QLineEdit* EdtRecording;
  QLineEdit* EdtStartDate;
  QLineEdit* EdtStartTime;
  QLineEdit* EdtHeaderSize;
  QLineEdit* EdtFileReserved;
  QLineEdit* EdtNrDataRecords;
  QLineEdit* EdtDataRecDuration;
  QLineEdit* EdtNrSignals;
  QLabel* LblOtherFileErrors;
  QLabel* lblFirstBlockOffset;
  QWidget* TSSignalInformation;
  QComboBox* CBAvailableSignals;
  QPushButton* BtnPrevious;
  QPushButton* BtnNext;
  QLineEdit* EdtLabel;
  QLineEdit* EdtTranducer;
  QLineEdit* EdtPhysiDim;
  QLineEdit* EdtPhysiMin;
  QLineEdit* EdtPhysiMax;
  QLineEdit* EdtDigiMin;
  QLineEdit* EdtDigiMax;
  QLineEdit* EdtPrefilter;
  QLineEdit* EdtNrSamples;
  QLineEdit* EdtSignalReserved;
  QLabel* LblDigiMinGTMax;
  QLabel* LblExceedsDigitalRange;
  QLabel* LblClipped;
  QWidget* TSAnnotations;
  QTableWidget* SGAnnotations;
  QCheckBox* cbHideTimeKeepingAnnotations;
  QPushButton* BtnSelectFont;
  QFontDialog* DlgFont;

 private:
  void BuildControls();
  QWidget* BuildFileInfoPage();
  QWidget* BuildSignalPage();
  QWidget* BuildAnnotationPage();
  void ConnectHandlers();

  // ---- Event handlers ----
  void BtnNextClick();
  void BtnPreviousClick();
  void CBAvailableSignalsChange();
  void cbHideTimeKeepingAnnotationsClick();
  void BtnSelectFontClick();
  void ChangeCheckType();

  // ---- Showing ----
  void ClearResults();
  // Adds Text as lines (split at line breaks) and lets the window messages through.
  void AddResult(const std::string& Text);
  void ShowFileInfo();
  void ShowMainHeader();
  void ShowSignal(int32_t Index);
  // The signal chooser's entry colours, from SignalEntryColours.
  void ColourSignalEntries();
  void FillAnnotationGrid();
  void ShowField(QLineEdit* Edit, const std::string& Text, const std::string& Format, int32_t Code);
  bool HasCode(int32_t Code) const;
  void SetPageVisible(QWidget* Page, bool Visible);
  void SetBusy(bool Value);
  // Previous and Next are enabled where there is a signal to go to (and no check runs).
  void UpdateSignalButtons();
  void FreeDisplayFile();

  std::unique_ptr<TCustomEDFFileChecker> FChecker;
  std::string FFileName;
  // The progress window of a running EDF+ check, or none.
  TFrmProgress* FProgressWindow = nullptr;
  TEDFFileInfoRaw FRawFileInfo;
  std::vector<TEDFSignalInfoRaw> FRawSignals;
  TStream* FStream = nullptr;
  bool FOwnsStream = false;
  uint8_t FDurationFormat = 0;
  uint8_t FOnsetFormat = 1;
  std::unique_ptr<TEDFFile> FDisplayFile;
  std::vector<std::string> FResultLines;
  bool FBusy = false;
};

}  // namespace quorvel
