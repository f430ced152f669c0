// The two patient-id dialogs of opening recordings: which new patient ids to accept beside
// the accepted ones, and which accepted id the time navigator shows.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace quorvel {

// Accepted ids in ListBox1, new ids unchecked in RzCheckList1. Made for one use.
class TFrmSelectValidPatientIDs : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectValidPatientIDs(QWidget* Parent = nullptr);
  void SetIds(const std::vector<std::string>& Accepted, const std::vector<std::string>& New);
  void BtnSelectAllClick();
  void BtnInvertSelectionClick();
  // The checked new ids in list order.
  std::vector<std::string> CheckedIds() const;

  QListWidget* ListBox1;
  QListWidget* RzCheckList1;
  QPushButton* BtnSelectAll;
  QPushButton* BtnInvertSelection;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
};

// The accepted ids in LBPatientIDs; OK only with a selection; a double click chooses.
class TFrmSelectPatientId : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectPatientId(QWidget* Parent = nullptr);
  // Selects Shown, or the first id when Shown is not listed.
  void SetIds(const std::vector<std::string>& Ids, const std::string& Shown);
  // The selected id; empty when none.
  std::string SelectedId() const;

  QListWidget* LBPatientIDs;
  QPushButton* btnOk;
};

}  // namespace quorvel
