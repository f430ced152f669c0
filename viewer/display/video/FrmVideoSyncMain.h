// The video synchronisation dialog: the user picks a recording and a video file, says when
// the video started, and the dialog copies the video under a name built from the
// recording's name and that start, which the video list reads back to play the video in step
// with the recording.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomEDFFilesList;
class TCustomVideoInfoList;
class TMaskEditFixed;

// A file choice: the choices given to the dialog, followed by at most one browsed file.
// Dropping the list down rebuilds it from the choices, keeping the browsed file and the
// selection.
class TVideoSyncFileCombo final : public QComboBox {
 public:
  using QComboBox::QComboBox;

  void SetChoices(std::vector<std::string> Choices);
  // Selects Name: the choice of that name, else Name as the browsed file (replacing an
  // earlier one).
  void SelectFile(const std::string& Name);
  // The selected file; empty when none.
  std::string SelectedFile() const;
  // The index of the selection among the choices; -1 for the browsed file or none.
  int32_t ChoiceIndex() const;

  void showPopup() override;

 private:
  void Rebuild();

  std::vector<std::string> FChoices;
  std::string FBrowsed;
};

// Made for one use; reads the files list and the video list it is given, which must outlive
// it. GUI thread only.
class TfrmVideoSyncMain : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmVideoSyncMain(QWidget* Parent = nullptr);
  ~TfrmVideoSyncMain() override;

  QGroupBox* gbInputFileInformation = nullptr;
  QLabel* lblSelectedEDFFile = nullptr;
  TVideoSyncFileCombo* cbSelectedEDFFile = nullptr;
  QPushButton* btnBrowseEDFFile = nullptr;
  QLabel* lblSelectedVideoFile = nullptr;
  TVideoSyncFileCombo* cbSelectedVideoFile = nullptr;
  QPushButton* btnBrowseVideoFile = nullptr;
  QGroupBox* gbSynchronisationSettings = nullptr;
  QLabel* LblScreenStartDate = nullptr;
  TMaskEditFixed* EdtStartDate = nullptr;
  QToolButton* imgCalendar = nullptr;
  QLabel* LblStartDateFormat = nullptr;
  QLabel* LblScreenStartTime = nullptr;
  TMaskEditFixed* EdtStartTime = nullptr;
  QLabel* LblStartTimeFormat = nullptr;
  QPushButton* btnCopyEDFStartDateTime = nullptr;
  QLabel* lblNrLeadingCharacters = nullptr;
  QSpinBox* edtNrLeadingCharacters = nullptr;
  QLabel* Label1 = nullptr;
  QGroupBox* gbOutputFile = nullptr;
  QLabel* lblOutputDirectory = nullptr;
  QLineEdit* edtOutputFolder = nullptr;
  QPushButton* btnBrowseOutpuFolder = nullptr;
  QLabel* lblOutputFilename = nullptr;
  QLineEdit* edtOutputFilename = nullptr;
  QPushButton* btnUseDefaultSettings = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnCopyVideoFile = nullptr;
  QPushButton* btnClose = nullptr;

  // The file dialogs (tests answer them): true with the chosen file or folder, false when
  // cancelled. Folder is where the dialog starts.
  std::function<bool(const std::string& Folder, std::string& Chosen)> DlgOpenEDF;
  std::function<bool(const std::string& Folder, std::string& Chosen)> DlgOpenVideo;
  std::function<bool(const std::string& Folder, std::string& Chosen)> dlgSelectFolder;
  // Shows the calendar modally (tests answer it).
  std::function<int(QDialog& Dialog)> ExecDialog;

  // The open recordings become the recording choices, the list's videos the video choices.
  void SetEDFFilesList(const TCustomEDFFilesList* Files);
  void SetVideoInfoList(const TCustomVideoInfoList* Videos);
  // The default output folder, also put into the folder edit.
  void SetOutputFolder(const std::string& Folder);

  // The chosen recording's start and end, and the video's start; empty when unknown.
  IHPDateTime RecordingStart() const { return CopyHPDateTime(FRecordingStart); }
  IHPDateTime RecordingEnd() const { return CopyHPDateTime(FRecordingEnd); }
  IHPDateTime VideoStart() const { return CopyHPDateTime(FVideoStart); }
  // The chosen video's duration in milliseconds; 0 or less when unknown.
  int32_t VideoDurationMs() const { return FVideoDurationMs; }
  // The copy's full name; empty while something is missing.
  const std::string& OutputName() const { return FOutputName; }

  // Handlers.
  void btnBrowseEDFFileClick();
  void btnBrowseVideoFileClick();
  void cbSelectedEDFFileChange();
  void cbSelectedVideoFileChange();
  void EdtStartChange();
  void btnCopyEDFStartDateTimeClick();
  void imgCalendarClick();
  void btnUseDefaultSettingsClick();
  void btnBrowseOutpuFolderClick();
  void btnCopyVideoFileClick();

 private:
  void ReadRecordingTimes();
  void ReadVideoDuration();
  void UpdateLeadingCharacters();
  void UpdateOutputName();
  bool OverlapsARecording() const;

  const TCustomEDFFilesList* FFiles = nullptr;
  const TCustomVideoInfoList* FVideos = nullptr;
  std::string FDefaultOutputFolder;
  IHPDateTime FRecordingStart;
  IHPDateTime FRecordingEnd;
  IHPDateTime FVideoStart;
  int32_t FVideoDurationMs = 0;
  std::string FOutputName;
};

}  // namespace quorvel
