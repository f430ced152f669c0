// The dialog in which an option page edits one configured folder: the name as typed with
// its placeholders, the predefined variables to insert (double-click or drag), a browse for
// a folder, the program default, and an example line that shows at once what the name
// expands to here and whether it is a valid path (OK only then).
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace quorvel {

struct TFolderVariable {
  const char* Name;  // the placeholder as typed, with its "%" signs
  const char* Description;
};

// The predefined variables in the order of the list.
extern const std::array<TFolderVariable, 6> FolderVariables;

// The value of a name as the editor shows it: special folders, then environment variables
// (an unset one reads as the application-data folder; the user and machine names have
// their own values).
std::string ExpandFolderExample(const std::string& Text);

// Text joined with Name by exactly one path delimiter ("\" or "/" already at the end counts);
// Name alone when Text is empty.
std::string AppendFolderVariable(const std::string& Text, const std::string& Name);

// The folder the browse starts in: the expanded name cut back, part by part, to the nearest
// existing folder; empty when the name is not a valid path or nothing of it exists.
std::string BrowseStartFolder(const std::string& Text);

// Made for one use. GUI thread only.
class TFrmFoldernameEditor : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmFoldernameEditor(QWidget* Parent = nullptr);
  ~TFrmFoldernameEditor() override;

  void SetFolderName(const std::string& Text);
  // The name as typed, placeholders kept.
  std::string GetFolderName() const;
  // The program default; the default button shows only for a non-empty one.
  void SetDefault(const std::string& Text);
  const std::string& Default() const { return FDefault; }
  // The line of row Index as the list holds it: name, tab, description, tab, value here.
  std::string VariableLine(int32_t Index) const;

  // The handlers.
  void FormCreate();
  void edtFolderNameChange();
  // Inserts the variable of row Index (0 to 5; other rows do nothing).
  void InsertVariable(int32_t Index);
  void lbPredefinedVariablesDblClick();
  // Whether a drag from Source may drop on the edit: only from the list.
  bool edtFolderNameDragOver(const QObject* Source) const;
  void edtFolderNameDragDrop(const QObject* Source);
  void btnBrowseFolderClick();
  void btnDefaultClick();

  // Asks for a folder starting in Start (empty: no start folder); true with the chosen one.
  std::function<bool(const std::string& Start, std::string& Chosen)> ChooseFolder;

  QWidget* pnlTop;
  QWidget* pnlFoldername;
  QWidget* pnlDefault;
  QWidget* pnlBottom;
  QWidget* Panel2;
  QLabel* lblManual;
  QLabel* lblFoldername;
  QLineEdit* edtFolderName;
  QPushButton* btnBrowseFolder;
  QPushButton* btnDefault;
  QLabel* lblExample;
  QLabel* lblFoldernameExample;
  QGroupBox* gbPredefinedFolderVariables;
  QTreeWidget* lbPredefinedVariables;
  QWidget* hcPredefinedVariables;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::string FDefault;
};

}  // namespace quorvel
