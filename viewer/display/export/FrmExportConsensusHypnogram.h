// The dialog of the consensus hypnogram export: output format (EDF+ annotations or a plain
// EDF hypnogram signal), the period (the window's or the whole common period of the scorers'
// files) and the output name. The main window's command then collects the header texts and
// runs the export (TExportTimeWindowToConsensusHypnogram).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/HPDateTime.h"
#include "viewer/display/rows/SignalRows.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvel {

class TQVEDFPanelContainer;
class TExportTimeWindowToConsensusHypnogram;

// The folder consensus hypnograms go to: the folder of the settings key
// Directories/ConsensusHypnogram (made when missing), read once while the program runs. With Problem: why the
// key's folder cannot be made (SettingsDirectoryProblem), empty when it can; that folder is still given, and made
// again at the next use.
std::string ConsensusHypnogramFolder(std::string* Problem = nullptr);
// Sets the folder in place of the key's (tests).
void SetConsensusHypnogramFolder(const std::string& Folder);
// Reads the key again at the next use (tests).
void ResetConsensusHypnogramFolder();

// Made for one use. GUI thread only. The container and its rows must outlive it.
class TFrmExportConsensusHypnogram : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmExportConsensusHypnogram(QWidget* Parent = nullptr);
  ~TFrmExportConsensusHypnogram() override;

  void SetContainer(TQVEDFPanelContainer* Container);
  void SetTimeWindowIndex(int32_t Index);
  // The hypnogram sources whose files bound the period and give the default name.
  void SetSources(const TDynLinkArray& Sources);
  bool ExportAsEDFplus() const { return FAsEDFplus; }
  std::string GetExportFileName() const;
  void SetExportFileName(const std::string& Name);
  // The period shown: the window's (with RBTimeWindowTiming) or the whole recording, narrowed
  // to the common time of the sources' files; null when there is none.
  const IHPDateTime& ExportStart() const { return FExportStart; }
  const IHPDateTime& ExportEnd() const { return FExportEnd; }
  // The period chosen, before it was narrowed: the window's, or null for the whole recording.
  const IHPDateTime& AskedStart() const { return FAskedStart; }
  const IHPDateTime& AskedEnd() const { return FAskedEnd; }

  // The save dialog: true with the chosen name (starts with Name). Tests replace it.
  std::function<bool(std::string& Name)> ChooseFileName;
  // The name a source's file goes by for the default output name; its own name when unset.
  std::function<std::string(const std::string& FileName)> NameForDefault;

  // The handlers (the controls' signals run them through the exception guard).
  void RBEDFClick();
  void RBEDFplusClick();
  void HandleUpdateControlsEvent();
  void EdtExportedFileNameChange();
  void BtnBrowseClick();
  void BtnCalculateClick();

  QGroupBox* GBOutputFormat;
  QRadioButton* RBEDF;
  QRadioButton* RBEDFplus;
  QGroupBox* GBExportPeriod;
  QRadioButton* RBTimeWindowTiming;
  QRadioButton* RBWholeRecording;
  QLabel* Label9;
  QGroupBox* GBOutputFile;
  QLineEdit* EdtExportedFileName;
  QPushButton* BtnBrowse;
  QWidget* PnlBottom;
  // Beside Calculate: why it is greyed out when the window has no hypnogram row.
  QLabel* LblCalculateReason;
  QPushButton* BtnCalculate;
  QPushButton* BtnCancel;

 private:
  void UpdateControls();
  void ApplyDefaultFileName();

  std::unique_ptr<TExportTimeWindowToConsensusHypnogram> FProbe;
  TQVEDFPanelContainer* FContainer = nullptr;
  int32_t FWindow = -1;
  IHPDateTime FExportStart;
  IHPDateTime FExportEnd;
  IHPDateTime FAskedStart;
  IHPDateTime FAskedEnd;
  bool FAsEDFplus = true;
  bool FNameEdited = false;
  bool FUpdating = false;
  // Why the consensus folder the default name was proposed in cannot be made, and that folder.
  std::string FFolderProblem;
  std::string FProblemFolder;
};

}  // namespace quorvel
