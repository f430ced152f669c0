// The dialog that offers the recordings found to continue the one being opened: one line
// per recording with its start, end and file name and a check box, all checked when the
// dialog first shows; the caller reads the checked and unchecked recordings afterwards.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QHeaderView;
class QWidget;

namespace quorvel {

class TEDFInfo;

// Made for one use, filled through SetSourceFile and AddFile, shown modally and freed by
// its caller. The lines point to the finder's snapshots without owning them.
class TFrmSequentialFiles : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSequentialFiles(QWidget* Parent = nullptr);

  // Stores the source's snapshot (not owned) and rewrites the message.
  void SetSourceFile(TEDFInfo* Info);
  TEDFInfo* SourceInfo() const { return FSourceInfo; }
  // One line "start<TAB>end<TAB>file name" for a valid snapshot; nothing for null or an
  // invalid one. The message is not rewritten.
  void AddFile(TEDFInfo* Info);

  int32_t LineCount() const;
  // The text of line Index ("start<TAB>end<TAB>file name").
  std::string LineText(int32_t Index) const;
  bool LineChecked(int32_t Index) const;
  void SetLineChecked(int32_t Index, bool Checked);

  int32_t CheckedCount() const;
  int32_t UncheckedCount() const;
  // The snapshot of the N-th (from 0) checked or unchecked line; null when there are fewer
  // such lines. Raise ERangeError "Index out of range" for N < 0 or N >= the number of lines.
  TEDFInfo* Checked(int32_t N) const;
  TEDFInfo* Unchecked(int32_t N) const;

  // The message above the list, lines joined by carriage return and line feed.
  const std::string& Message() const { return FMessage; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormShow();
  void FormResize();
  void btnSelectAllClick();
  void btnDeselectAllClick();
  void RewriteMessage();
  void SetAllChecked(bool Checked);
  TEDFInfo* NthLine(int32_t N, bool Checked) const;

  QWidget* pnlTop;
  QWidget* pnlBottom;
  QLabel* lblMessage;
  QHeaderView* hcFiles;
  QTreeWidget* clFiles;
  QPushButton* btnSelectAll;
  QPushButton* btnDeselectAll;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  TEDFInfo* FSourceInfo = nullptr;
  std::string FMessage;
  bool FShown = false;
};

}  // namespace quorvel
