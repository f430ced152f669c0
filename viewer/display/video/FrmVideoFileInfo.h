// The list of the videos of a recording: file name, start and duration, one row each.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "foundation/Locale.h"

namespace quorvel {

class TCustomVideoInfoList;

// Shown modally over the video window; the list is not owned.
class TFrmVideoFileInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmVideoFileInfo(QWidget* Parent = nullptr);

  QWidget* PnlBottom = nullptr;
  QTableWidget* sgVideoFileInfo = nullptr;
  QPushButton* BtnClose = nullptr;

  // Shows List (when it is not the one shown already).
  void SetVideoInfoList(TCustomVideoInfoList* List);
  // The header row and one empty row.
  void ClearGrid();
  void RefreshGrid();

 private:
  TFormatSettings FFormatSettings;
  TCustomVideoInfoList* FList = nullptr;
};

}  // namespace quorvel
