// The matching dialog of a layout template whose files are not where the layout says: a
// grid of the expected files beside the files proposed for them, which the user completes
// with the "..." button of a row (or by typing), helped by an automatic matcher.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DynamicArray.h"

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quorvel {

// Made for one use. GUI thread only. Names are full names; an empty entry of the matched
// names is an unmatched file. Grid rows and columns are counted as the user sees them:
// row 0 is the header, row i + 1 shows entry i; columns 0 expected folder, 1 expected
// name, 2 the "..." button, 3 matched folder, 4 matched name.
class TFrmMatchFileName : public QDialog {
  Q_OBJECT

 public:
  using TAutoMatchEvent =
      std::function<void(TFrmMatchFileName* Sender, const TDynStringArray& Expected, TDynStringArray& Matched)>;
  // Asks for the file matching Expected: MatchFileChosen with Chosen set,
  // MatchFileNoMatch or MatchFileCancelled (FrmMatchFirstFile.h).
  using TFirstFileChooser = std::function<int32_t(const std::string& Expected, std::string& Chosen)>;
  // Asks for a file, proposing InitialName ("*.edf" for a mask) in InitialFolder; true
  // with Chosen set.
  using TFileChooser =
      std::function<bool(const std::string& InitialFolder, const std::string& InitialName, std::string& Chosen)>;

  // The minimum height of the window; each entry adds a grid row to it.
  static constexpr int32_t MinimumWindowHeight = 240;

  explicit TFrmMatchFileName(QWidget* Parent = nullptr);

  // Setting either list pads the shorter one with empty entries, runs the automatic
  // matching when it is on and refills the grid.
  void SetExpectedFileNames(const TDynStringArray& Names);
  void SetMatchedFileNames(const TDynStringArray& Names);
  const TDynStringArray& ExpectedFileNames() const { return FExpected; }
  const TDynStringArray& MatchedFileNames() const { return FMatched; }
  void SetAutoMatch(bool Value);
  bool AutoMatch() const { return FAutoMatch; }
  // The automatic matcher; CBAutoMatch shows only when there is one.
  void SetOnAutoMatch(TAutoMatchEvent Handler);
  void SetLayoutFileName(const std::string& Name) { FLayoutFileName = Name; }
  const std::string& LayoutFileName() const { return FLayoutFileName; }

  // Asks for the first file when no row has a match yet, then lets the automatic matching
  // do the rest: MatchFileChosen when every file is matched, MatchFileNoMatch when the grid
  // must be shown, or what the first-file question answered (cancelled, no match).
  int32_t FirstMatch();
  // Both lists empty, or both not and no matched entry blank.
  bool EveryFileMatched() const;

  // The text of a grid cell (row 0: the header).
  std::string Cell(int32_t Col, int32_t Row) const;
  int32_t RowCount() const;
  int32_t SelectedCol() const { return FSelectedCol; }
  int32_t SelectedRow() const { return FSelectedRow; }

  // Defaults: TFrmMatchFirstFile and DlgOpenFile.
  TFirstFileChooser ChooseFirstFile;
  TFileChooser ChooseFile;

  QFrame* PnlTop;
  QFrame* PnlClient;
  QFrame* PnlBottom;
  QLabel* LblManual;
  QLabel* LblOriginalFile;
  QLabel* LblDisplayedFile;
  QTableWidget* SGFileNameMatching;
  QCheckBox* CBAutoMatch;
  QPushButton* BtnClearAllMatches;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  QFileDialog* DlgOpenFile = nullptr;  // made on first use

  // The handlers.
  void FormShow();
  void FormResize();
  void SGFileNameMatchingSelectCell(int32_t Col, int32_t Row);
  void SGFileNameMatchingClick();
  void BtnClearAllMatchesClick();
  void CBAutoMatchClick();
  void BtnOkClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void PadLists();
  void RunAutoMatch();
  void FillGrid();
  // The grid's matched folder and name of each row into the matched names.
  void TakeGridMatches();
  void SetCell(int32_t Col, int32_t Row, const std::string& Text);
  int32_t DefaultFirstFileChooser(const std::string& Expected, std::string& Chosen);
  bool DefaultFileChooser(const std::string& InitialFolder, const std::string& InitialName, std::string& Chosen);

  TDynStringArray FExpected;
  TDynStringArray FMatched;
  bool FAutoMatch = true;
  TAutoMatchEvent FOnAutoMatch;
  std::string FLayoutFileName;
  int32_t FSelectedCol = -1;
  int32_t FSelectedRow = -1;
  bool FResizing = false;
};

}  // namespace quorvel
