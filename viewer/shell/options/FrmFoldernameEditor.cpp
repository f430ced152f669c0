// The folder-name editor.
#include "viewer/shell/options/FrmFoldernameEditor.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/Paths.h"
#include "foundation/Placeholders.h"

namespace quorvel {

// The dialog lets a user compose a folder name from text and placeholders and shows at once what
// it expands to on this computer. Inserting a variable, browsing and taking the default all end in
// SetFolderName, whose text change runs edtFolderNameChange, which refreshes the example and
// enables OK only for a valid path. The table below fills the list, and its row numbers index the
// table again when a variable is inserted, so both must keep the same order. Drops on the edit
// arrive through the event filter and end in the same insertion as a double-click.
const std::array<TFolderVariable, 6> FolderVariables{{
    {"%APPDATA%", "User application data (roaming)"},
    {"%LOCAL_APPDATA%", "User application data (non-roaming)"},
    {"%COMMON_APPDATA%", "All users application data"},
    {"%USERNAME%", "User login name"},
    {"%USERDOMAIN%", "User login domain"},
    {"%COMPUTERNAME%", "Computer name"},
}};

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Sets both attributes each time, so a style given for an earlier state does not linger when the
// text becomes valid again.
void SetStyle(QLabel* Label, bool Bold, bool Italic) {
  QFont Font = Label->font();
  Font.setBold(Bold);
  Font.setItalic(Italic);
  Label->setFont(Font);
}

}  // namespace

// The special-folder placeholders are replaced first, and the result of that step is what the
// environment step works on.
std::string ExpandFolderExample(const std::string& Text) {
  return ExpandEnvironmentOrAppData(ExpandCSIDLPlaceholders(Text));
}

// With "%APPDATA%" and "%USERNAME%" the delimiter comes from PathJoin; with "%APPDATA%\" the name
// is added directly, giving "%APPDATA%\%USERNAME%". An empty Text gives the name alone, so no
// delimiter ends up in front of it.
std::string AppendFolderVariable(const std::string& Text, const std::string& Name) {
  if (Text.empty()) return Name;
  // A trailing backslash is settled here; other endings are left to PathJoin.
  if (Text.back() == '\\') return Text + Name;
  return PathJoin(Text, Name);
}

std::string BrowseStartFolder(const std::string& Text) {
  // A drive prefix names a drive that a Linux machine does not have.
  if (ExpandFolderExample(Text).find(':') != std::string::npos) return {};
  // The start folder comes from ExpandPath, not from the example expansion, which serves here only
  // for the drive test above.
  const std::string Expanded = ExpandPath(Text);
  if (Expanded.empty() || !IsValidPath(Expanded)) return {};
  std::error_code Ec;
  // The root itself is what is left when nothing of the name exists: no start folder then.
  for (std::filesystem::path P(Expanded); P.has_relative_path(); P = P.parent_path()) {
    // For "/data/a/b" of which only "/data" exists, the loop tries "/data/a/b", "/data/a" and then
    // returns "/data". The overload with an error code does not throw, so a part that cannot be
    // examined counts as no folder and the search goes on upwards.
    if (std::filesystem::is_directory(P, Ec)) return P.string();
  }
  // Reached when the loop has cut the name back to the root, or a relative name back to nothing.
  return {};
}

// Builds the controls first, then the layouts, then the connections, and calls FormCreate last
// because it writes to the edit, the labels and the list. The controls have Qt parents, so they
// are deleted with the dialog.
TFrmFoldernameEditor::TFrmFoldernameEditor(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmFoldernameEditor");
  setWindowTitle("Edit folder name");
  // A replaceable function, so that the browse can run without a real folder dialog. An empty
  // result from Qt means the user cancelled; it is reported as false, and the caller then leaves
  // the name alone.
  ChooseFolder = [this](const std::string& Start, std::string& Chosen) {
    const QString Folder = QFileDialog::getExistingDirectory(this, "Select folder", Q(Start));
    Chosen = Folder.toStdString();
    return !Folder.isEmpty();
  };
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeLabel = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Label = new QLabel(Caption, Owner);
    Label->setObjectName(Name);
    return Label;
  };
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    return Button;
  };
  pnlTop = MakePanel("pnlTop", this);
  lblManual = MakeLabel("lblManual",
                        "Type the folder name, insert a predefined variable (double-click or drag it onto the "
                        "name) or browse for a folder.",
                        pnlTop);
  lblManual->setWordWrap(true);
  pnlFoldername = MakePanel("pnlFoldername", pnlTop);
  lblFoldername = MakeLabel("lblFoldername", "Folder name:", pnlFoldername);
  edtFolderName = new QLineEdit(pnlFoldername);
  edtFolderName->setObjectName("edtFolderName");
  edtFolderName->setAcceptDrops(true);
  // Routes the edit's events through eventFilter of this dialog first; without it the edit would
  // treat drags in its own way and the variables could not be dropped as whole rows.
  edtFolderName->installEventFilter(this);
  btnBrowseFolder = MakeButton("btnBrowseFolder", "...", pnlFoldername);
  btnBrowseFolder->setToolTip("Browse for a folder");
  pnlDefault = MakePanel("pnlDefault", pnlFoldername);
  btnDefault = MakeButton("btnDefault", "Default", pnlDefault);
  Panel2 = MakePanel("Panel2", pnlTop);
  lblExample = MakeLabel("lblExample", "Example:", Panel2);
  lblFoldernameExample = MakeLabel("lblFoldernameExample", "", Panel2);
  lblFoldernameExample->setTextInteractionFlags(Qt::TextSelectableByMouse);

  gbPredefinedFolderVariables = new QGroupBox("Predefined folder variables", this);
  gbPredefinedFolderVariables->setObjectName("gbPredefinedFolderVariables");
  lbPredefinedVariables = new QTreeWidget(gbPredefinedFolderVariables);
  lbPredefinedVariables->setObjectName("lbPredefinedVariables");
  lbPredefinedVariables->setRootIsDecorated(false);
  lbPredefinedVariables->setColumnCount(3);
  lbPredefinedVariables->setHeaderLabels({"Variable", "Description", "Value on this computer"});
  lbPredefinedVariables->setDragEnabled(true);
  // Rows can be dragged out but nothing can be dropped in, so the rows keep the order of
  // FolderVariables on which InsertVariable relies.
  lbPredefinedVariables->setDragDropMode(QAbstractItemView::DragOnly);
  // This is the tree's own header, owned by the tree; it is only given a name here.
  hcPredefinedVariables = lbPredefinedVariables->header();
  hcPredefinedVariables->setObjectName("hcPredefinedVariables");

  pnlBottom = MakePanel("pnlBottom", this);
  btnOk = MakeButton("btnOk", "OK", pnlBottom);
  btnOk->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", pnlBottom);

  auto* NameRow = new QHBoxLayout(pnlFoldername);
  NameRow->setContentsMargins(0, 0, 0, 0);
  NameRow->addWidget(lblFoldername);
  NameRow->addWidget(edtFolderName, 1);
  NameRow->addWidget(btnBrowseFolder);
  NameRow->addWidget(pnlDefault);
  auto* DefaultRow = new QHBoxLayout(pnlDefault);
  DefaultRow->setContentsMargins(0, 0, 0, 0);
  DefaultRow->addWidget(btnDefault);
  auto* ExampleRow = new QHBoxLayout(Panel2);
  ExampleRow->setContentsMargins(0, 0, 0, 0);
  ExampleRow->addWidget(lblExample);
  ExampleRow->addWidget(lblFoldernameExample, 1);
  auto* Top = new QVBoxLayout(pnlTop);
  Top->addWidget(lblManual);
  Top->addWidget(pnlFoldername);
  Top->addWidget(Panel2);
  auto* Group = new QVBoxLayout(gbPredefinedFolderVariables);
  Group->addWidget(lbPredefinedVariables);
  // OK ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(pnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(btnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(btnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(pnlTop);
  Main->addWidget(gbPredefinedFolderVariables, 1);
  Main->addWidget(pnlBottom);

  // Connected before FormCreate runs. Later changes of the text, by typing or by SetFolderName,
  // reach the handler through this signal.
  connect(edtFolderName, &QLineEdit::textChanged, this,
          Guarded("TFrmFoldernameEditor", "edtFolderNameChange", [this] { edtFolderNameChange(); }));
  connect(
      lbPredefinedVariables, &QTreeWidget::itemDoubleClicked, this,
      Guarded("TFrmFoldernameEditor", "lbPredefinedVariablesDblClick", [this] { lbPredefinedVariablesDblClick(); }));
  connect(btnBrowseFolder, &QPushButton::clicked, this,
          Guarded("TFrmFoldernameEditor", "btnBrowseFolderClick", [this] { btnBrowseFolderClick(); }));
  connect(btnDefault, &QPushButton::clicked, this,
          Guarded("TFrmFoldernameEditor", "btnDefaultClick", [this] { btnDefaultClick(); }));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  resize(640, 360);
}

TFrmFoldernameEditor::~TFrmFoldernameEditor() = default;

// Brings the dialog to its empty state and fills the list. The list is cleared before it is
// filled, so a repeated call does not double the rows.
void TFrmFoldernameEditor::FormCreate() {
  btnOk->setEnabled(false);
  edtFolderName->clear();
  // Called directly because clearing an edit that is already empty emits no textChanged, and the
  // example and OK would then not match the empty name.
  edtFolderNameChange();
  // An empty default hides the panel with the default button until a caller sets one.
  SetDefault("");
  lbPredefinedVariables->clear();
  for (const TFolderVariable& Variable : FolderVariables) {
    auto* Item = new QTreeWidgetItem(lbPredefinedVariables);
    Item->setText(0, Variable.Name);
    Item->setText(1, Variable.Description);
    // Expanded once, when the list is filled; the column is not refreshed later.
    Item->setText(2, Q(ExpandFolderExample(Variable.Name)));
  }
  // After the rows are in, since the widths are taken from their contents.
  for (int Column = 0; Column < 3; ++Column) lbPredefinedVariables->resizeColumnToContents(Column);
}

// Setting a different text emits textChanged, so the example, its styles and OK follow without a
// further call. Setting the same text emits nothing and changes nothing.
void TFrmFoldernameEditor::SetFolderName(const std::string& Text) { edtFolderName->setText(Q(Text)); }

std::string TFrmFoldernameEditor::GetFolderName() const { return edtFolderName->text().toStdString(); }

// Only remembers the text and shows or hides the button; the name in the edit stays as it is until
// btnDefaultClick.
void TFrmFoldernameEditor::SetDefault(const std::string& Text) {
  FDefault = Text;
  pnlDefault->setVisible(!Text.empty());
  btnDefault->setToolTip(Q("Set the program default value\r\n\"" + Text + "\""));
}

std::string TFrmFoldernameEditor::VariableLine(int32_t Index) const {
  const QTreeWidgetItem* Item = lbPredefinedVariables->topLevelItem(Index);
  // Qt returns null for a row outside the list, which becomes an empty line.
  if (Item == nullptr) return {};
  return (Item->text(0) + "\t" + Item->text(1) + "\t" + Item->text(2)).toStdString();
}

// The single place that decides whether OK is enabled. Validity is judged on the expanded text,
// not on the name as typed, so a name with placeholders is accepted when what it stands for here
// is a valid path.
void TFrmFoldernameEditor::edtFolderNameChange() {
  const std::string Example = ExpandFolderExample(GetFolderName());
  lblFoldernameExample->setText(Q(Example));
  const bool Valid = IsValidPath(Example);
  // An invalid name shows its expansion in italics and the caption "Invalid:" in bold; a valid one
  // has both in plain style.
  SetStyle(lblFoldernameExample, false, !Valid);
  lblExample->setText(Valid ? "Example:" : "Invalid:");
  SetStyle(lblExample, !Valid, false);
  btnOk->setEnabled(Valid);
}

// Puts the variable at the end of the name, not at the cursor. The index is checked against the
// table, so a -1 for an item that is not found does nothing.
void TFrmFoldernameEditor::InsertVariable(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FolderVariables.size())) return;
  SetFolderName(AppendFolderVariable(GetFolderName(), FolderVariables[static_cast<size_t>(Index)].Name));
}

// The row number of the item serves as index into FolderVariables, which holds as long as the list
// is filled in table order and not sorted.
void TFrmFoldernameEditor::lbPredefinedVariablesDblClick() {
  QTreeWidgetItem* Item = lbPredefinedVariables->currentItem();
  if (Item != nullptr) InsertVariable(lbPredefinedVariables->indexOfTopLevelItem(Item));
}

// Compares addresses, so a drag from another widget or another program is refused even when it
// carries text. A null source, as Qt gives for a drag from outside the program, fails too.
bool TFrmFoldernameEditor::edtFolderNameDragOver(const QObject* Source) const {
  return Source == lbPredefinedVariables;
}

// Reads no data from the drag itself: the row being dragged is taken to be the current one, as
// pressing the mouse on it makes it current.
void TFrmFoldernameEditor::edtFolderNameDragDrop(const QObject* Source) {
  if (edtFolderNameDragOver(Source)) lbPredefinedVariablesDblClick();
}

void TFrmFoldernameEditor::btnBrowseFolderClick() {
  std::string Chosen;
  // The name changes only when a folder was chosen. The chosen path replaces the whole text,
  // including any placeholders that were in it; an unset ChooseFolder does nothing.
  if (ChooseFolder && ChooseFolder(BrowseStartFolder(GetFolderName()), Chosen)) SetFolderName(Chosen);
}

void TFrmFoldernameEditor::btnDefaultClick() { SetFolderName(FDefault); }

// Handles only the drag events of the edit and passes the rest to QDialog, so typing, focus and
// the like keep their normal path.
bool TFrmFoldernameEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != edtFolderName) return QDialog::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Drag-enter and drag-move events both derive from QDropEvent, which holds the source and
      // the proposed action, so one cast serves both.
      auto* Drag = static_cast<QDropEvent*>(Event);
      if (edtFolderNameDragOver(Drag->source())) {
        Drag->acceptProposedAction();
      } else {
        Drag->ignore();
      }
      // True ends the handling here; otherwise QLineEdit would answer the event again with its own
      // rule for text and could override the decision above.
      return true;
    }
    case QEvent::Drop: {
      auto* Drop = static_cast<QDropEvent*>(Event);
      // Uses the same source test as the drag, so a drop from elsewhere inserts nothing.
      GuardCall("TFrmFoldernameEditor", "edtFolderNameDragDrop", [&] { edtFolderNameDragDrop(Drop->source()); });
      Drop->acceptProposedAction();
      return true;
    }
    default: return QDialog::eventFilter(Watched, Event);
  }
}

}  // namespace quorvel
