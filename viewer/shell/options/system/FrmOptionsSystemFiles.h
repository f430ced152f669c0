// The option page "System/Files": how sequential recordings and video files are matched to
// an opened recording. Only the administrator edits it, and it compares against the program
// layer alone, so that a key the program settings do not hold never counts as changed.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings/SettingRanges.h"
#include "viewer/shell/options/FrmOptionsFramework.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace quorvel {

class TMaskEditFixed;

// "ddd:hh:mm:ss" of Seconds clamped to 0 ... MaxSeparationSeconds (SettingRanges.h: 999 days
// 23:59:59, the largest separation shown).
std::string SeparationText(int64_t Seconds);
// The seconds of a "d:h:m:s" text: four parts split at ":", a part that is not a number
// counting 0; hours, minutes and seconds beyond their usual ranges taken as they are.
int64_t SeparationSeconds(const std::string& Text);
// Text with every blank ("_" or " ") before Position replaced by "0" (every one when
// Position is negative).
std::string ZeroBlanks(const std::string& Text, int32_t Position);

class TFrmOptionsSystemFiles : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsSystemFiles(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override {}
  void UpdateEditRights() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  void cbSeqSearchEnabledClick();
  void cbVideoSearchEnabledClick();
  void EdtChange(QObject* Sender);
  // The separation's blanks become zeros: up to the caret after a digit key, all of them
  // when the edit loses the focus.
  void edtInterRecDurationKeyUp();
  void edtInterRecDurationExit();
  // The separation in seconds as the edit shows it.
  int64_t Separation() const;

  QWidget* TSSystemFiles;
  QGroupBox* gbSequentialFiles;
  QCheckBox* cbSeqSearchEnabled;
  QWidget* pnlSeqFilesSettings;
  QLabel* lblSequentialFilesMinLeadCharacters;
  QSpinBox* edtSeqMinNrChar;
  QLabel* lblSeqMaxTimeDifference;
  TMaskEditFixed* edtInterRecDuration;
  QCheckBox* cbSequentialFilesSearchSubDirs;
  QGroupBox* gbVideoFiles;
  QCheckBox* cbVideoSearchEnabled;
  QWidget* pnlVideoFileSettings;
  QLabel* lblVideoFilesMinLeadCharacters;
  QSpinBox* edtVideoMinNrChar;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace quorvel
