// The designer's small dialogs.
#include "platform/report/designer/ReportDesignerDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/Variant.h"
#include "report/template/ReportTemplate.h"

namespace quorvel {

namespace {

// The functions every expression knows, with what a memo inserts for them.
struct TBuiltInFunction {
  // The text shown in the palette, spelled as a signature so the reader sees the argument order
  // and types. It is never inserted.
  const char* Declaration;
  // The text put into the memo, brackets included, with blanks where the arguments belong.
  const char* Insert;
};
// Shown first under "Functions", ahead of the functions that the report registers. An entry added
// here changes only the palette; it does not teach the expression evaluator a new function.
constexpr TBuiltInFunction BuiltInFunctions[] = {
    {"FormatFloat(Format: String; Value: Extended): String", "[FormatFloat('0.0', )]"},
    {"FormatDateTime(Format: String; Value: TDateTime): String", "[FormatDateTime('hh:nn', )]"},
    {"IIF(Condition: Boolean; TrueValue, FalseValue: Variant): Variant", "[IIF(, , )]"},
    {"Round(Value: Extended): Integer", "[Round()]"},
    {"Trunc(Value: Extended): Integer", "[Trunc()]"},
};

// Creates an item that can be inserted. The text goes into column 0 under Qt::UserRole, the same
// place PaletteInsertText reads, so both must change together. The parent item owns the result.
QTreeWidgetItem* Leaf(QTreeWidgetItem* Parent, const std::string& Text, const std::string& Insert) {
  auto* Item = new QTreeWidgetItem(Parent, {QString::fromStdString(Text)});
  Item->setData(0, Qt::UserRole, QString::fromStdString(Insert));
  return Item;
}

// Builds the button row shared by the dialogs that can be confirmed, and wires it to accept and
// reject, so exec() tells the caller which was pressed. The caller still has to add the row to its
// layout.
QDialogButtonBox* OkCancel(QDialog& Dialog) {
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName("BtnOk");
  Buttons->button(QDialogButtonBox::Cancel)->setObjectName("BtnCancel");
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  return Buttons;
}

// Makes a spin box for a length in pixels. The range must be set before the value: a new
// QDoubleSpinBox ends at 99.99, so a width of 700 set first would be cut to that. With one
// decimal, 37.79 is held as 37.8.
QDoubleSpinBox* PixelBox(QWidget* Parent, const char* Name, double Value, double Min) {
  auto* Box = new QDoubleSpinBox(Parent);
  Box->setObjectName(Name);
  Box->setDecimals(1);
  Box->setRange(Min, 100000);
  Box->setSuffix(" px");
  Box->setValue(Value);
  return Box;
}

}  // namespace

// Rebuilds the whole tree from the report's present state. Clearing deletes the old items, so
// pointers to them must not be kept across a call.
void FillReportPalette(QTreeWidget& Tree, const TReport& Report) {
  Tree.clear();
  Tree.setHeaderHidden(true);
  auto* Variables = new QTreeWidgetItem(&Tree, {"Variables"});
  // Variables listed before the first category hang directly under "Variables".
  QTreeWidgetItem* Category = Variables;
  for (const TReportVariable& Variable : Report.Variables().Items()) {
    // A name with a leading space is a category heading, not a variable: " Patient" opens the
    // branch "Patient", and the names after it go there until the next heading. Only the first
    // space is dropped.
    if (Variable.Name.starts_with(" ")) {
      Category = new QTreeWidgetItem(Variables, {QString::fromStdString(Variable.Name.substr(1))});
      continue;
    }
    // A variable Total is inserted as [<Total>].
    Leaf(Category, Variable.Name, "[<" + Variable.Name + ">]");
  }
  auto* DataSets = new QTreeWidgetItem(&Tree, {"Data sets"});
  for (const auto& DataSet : Report.DataSets()) {
    auto* Item = new QTreeWidgetItem(DataSets, {QString::fromStdString(DataSet->Name())});
    // A field Name of the data set Rows is inserted as [<Rows."Name">]; the quotes enclose the
    // field name alone.
    for (const std::string& Field : DataSet->FieldNames())
      Leaf(Item, Field, "[<" + DataSet->Name() + ".\"" + Field + "\">]");
  }
  auto* Functions = new QTreeWidgetItem(&Tree, {"Functions"});
  for (const auto& Function : BuiltInFunctions) Leaf(Functions, Function.Declaration, Function.Insert);
  // Registered functions are inserted with empty parentheses, whatever arguments their declaration
  // lists.
  for (const TReportFunction& Function : Report.Functions())
    Leaf(Functions, Function.Declaration, "[" + Function.Name + "()]");
  // Expansion is a state of the view, so it is set once the item is in the tree. The categories
  // below stay collapsed.
  Variables->setExpanded(true);
}

// Branches never get UserRole data; their invalid QVariant converts to an empty string, which
// callers take as "nothing to insert".
std::string PaletteInsertText(const QTreeWidgetItem& Item) {
  return Item.data(0, Qt::UserRole).toString().toStdString();
}

// Works on a copy of the text and reads the report only while filling the palette. The caller
// takes the result from Text() once the dialog is accepted; cancelling therefore needs no undo.
TReportMemoEditor::TReportMemoEditor(const TReport& Report, const std::string& Text, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName("MemoEditor");
  setWindowTitle("Memo");
  auto* Splitter = new QSplitter(this);
  EdtText = new QPlainTextEdit(Splitter);
  EdtText->setObjectName("EdtText");
  EdtText->setPlainText(QString::fromStdString(Text));
  TVPalette = new QTreeWidget(Splitter);
  TVPalette->setObjectName("TVPalette");
  FillReportPalette(*TVPalette, Report);
  Splitter->setStretchFactor(0, 2);
  Splitter->setStretchFactor(1, 1);
  // Double-clicks on branches arrive here too and insert nothing, because their insertion text is
  // empty.
  connect(TVPalette, &QTreeWidget::itemDoubleClicked,
          Guarded("TReportMemoEditor", "TVPaletteDblClick", [this](QTreeWidgetItem* Item, int /*Column*/) {
            if (Item != nullptr) InsertPaletteItem(*Item);
          }));
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel("Double-click a variable, field or function to insert it:", this));
  Layout->addWidget(Splitter, 1);
  Layout->addWidget(OkCancel(*this));
  resize(640, 400);
}

std::string TReportMemoEditor::Text() const { return EdtText->toPlainText().toStdString(); }

// A selection in the editor is replaced by the inserted text, and the cursor ends up behind it:
// after "[Round()]" it stands past the closing bracket.
void TReportMemoEditor::InsertPaletteItem(const QTreeWidgetItem& Item) {
  const std::string Insert = PaletteInsertText(Item);
  if (!Insert.empty()) EdtText->insertPlainText(QString::fromStdString(Insert));
}

// Copies the page's sizes into the boxes and keeps no reference to the page. Width and height
// start at 1 so that a page cannot be given no area; margins may be 0.
TReportPageSettingsDialog::TReportPageSettingsDialog(const TReportPage& Page, QWidget* Parent) : QDialog(Parent) {
  setObjectName("PageSettings");
  setWindowTitle("Page settings");
  auto* Form = new QFormLayout;
  EdtWidth = PixelBox(this, "EdtWidth", Page.Width, 1);
  EdtHeight = PixelBox(this, "EdtHeight", Page.Height, 1);
  EdtLeftMargin = PixelBox(this, "EdtLeftMargin", Page.LeftMargin, 0);
  EdtTopMargin = PixelBox(this, "EdtTopMargin", Page.TopMargin, 0);
  EdtRightMargin = PixelBox(this, "EdtRightMargin", Page.RightMargin, 0);
  EdtBottomMargin = PixelBox(this, "EdtBottomMargin", Page.BottomMargin, 0);
  Form->addRow("Width", EdtWidth);
  Form->addRow("Height", EdtHeight);
  Form->addRow("Left margin", EdtLeftMargin);
  Form->addRow("Top margin", EdtTopMargin);
  Form->addRow("Right margin", EdtRightMargin);
  Form->addRow("Bottom margin", EdtBottomMargin);
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Form);
  Layout->addWidget(OkCancel(*this));
}

// Writes the six values and leaves the rest of the page alone. It does not look at the dialog's
// result, so the caller must call it only after acceptance.
void TReportPageSettingsDialog::Apply(TReportPage& Page) const {
  Page.Width = EdtWidth->value();
  Page.Height = EdtHeight->value();
  Page.LeftMargin = EdtLeftMargin->value();
  Page.TopMargin = EdtTopMargin->value();
  Page.RightMargin = EdtRightMargin->value();
  Page.BottomMargin = EdtBottomMargin->value();
}

TReportDesignerOptionsDialog::TReportDesignerOptionsDialog(double GridSize, bool SnapToGrid, bool ShowGrid,
                                                           QWidget* Parent)
    : QDialog(Parent) {
  setObjectName("DesignerOptions");
  setWindowTitle("Options");
  EdtGridSize = PixelBox(this, "EdtGridSize", GridSize, 1);
  // Narrows the general pixel range; a grid size of 250 passed in is cut to 100 here. The lower
  // limit of 1 keeps the grid step from becoming zero.
  EdtGridSize->setMaximum(100);
  CBSnapToGrid = new QCheckBox("Snap to grid", this);
  CBSnapToGrid->setObjectName("CBSnapToGrid");
  CBSnapToGrid->setChecked(SnapToGrid);
  CBShowGrid = new QCheckBox("Show grid", this);
  CBShowGrid->setObjectName("CBShowGrid");
  CBShowGrid->setChecked(ShowGrid);
  auto* Form = new QFormLayout;
  Form->addRow("Grid size", EdtGridSize);
  Form->addRow(CBSnapToGrid);
  Form->addRow(CBShowGrid);
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Form);
  Layout->addWidget(OkCancel(*this));
}

// Only the check box can be edited; the rows above it are information. The report is const here,
// so the caller has to carry the box's state back to it.
TReportOptionsDialog::TReportOptionsDialog(const TReport& Report, QWidget* Parent) : QDialog(Parent) {
  setObjectName("ReportOptions");
  setWindowTitle("Report options");
  auto* Form = new QFormLayout;
  auto* File = new QLabel(QString::fromStdString(Report.FileName().empty() ? "(not saved)" : Report.FileName()), this);
  File->setObjectName("LblFileName");
  Form->addRow("File", File);
  Form->addRow("Template format", new QLabel(QString::number(ReportTemplateVersion), this));
  // The first entry of Pages() is not counted as a report page: three entries show 2. The size is
  // cast to int before subtracting, so an empty list gives -1, raised to 0, instead of wrapping
  // round.
  Form->addRow("Report pages",
               new QLabel(QString::number(std::max(0, static_cast<int>(Report.Pages().size()) - 1)), this));
  CBConvertNulls = new QCheckBox("Empty fields print as 0 or an empty text", this);
  CBConvertNulls->setObjectName("CBConvertNulls");
  CBConvertNulls->setChecked(Report.ConvertNulls());
  Form->addRow(CBConvertNulls);
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Form);
  Layout->addWidget(OkCancel(*this));
}

// Fills the list once from the report, so later changes to the report do not appear in an open
// dialog. The object name depends on the mode, which lets the two uses be told apart.
TReportListDialog::TReportListDialog(const TReport& Report, bool Variables, QWidget* Parent) : QDialog(Parent) {
  setObjectName(Variables ? "ReportVariables" : "ReportData");
  setWindowTitle(Variables ? "Variables" : "Report data");
  TVList = new QTreeWidget(this);
  TVList->setObjectName("TVList");
  TVList->setColumnCount(2);
  TVList->setHeaderLabels({"Name", Variables ? "Value" : "Rows"});
  if (Variables) {
    // Stays null until the first category heading; variables before it become top-level rows,
    // unlike in the palette, where they have a common branch.
    QTreeWidgetItem* Category = nullptr;
    for (const TReportVariable& Variable : Report.Variables().Items()) {
      if (Variable.Name.starts_with(" ")) {
        Category = new QTreeWidgetItem(TVList, {QString::fromStdString(Variable.Name.substr(1))});
        continue;
      }
      const QStringList Columns{QString::fromStdString(Variable.Name),
                                QString::fromStdString(VarToStr(Variable.Value))};
      // Two branches are needed because the parent is a tree item in one case and the tree widget
      // in the other, which are different constructors.
      if (Category != nullptr) {
        new QTreeWidgetItem(Category, Columns);
      } else {
        new QTreeWidgetItem(TVList, Columns);
      }
    }
  } else {
    for (const auto& DataSet : Report.DataSets()) {
      auto* Item = new QTreeWidgetItem(
          TVList, {QString::fromStdString(DataSet->Name()), QString::number(DataSet->RecordCount())});
      for (const std::string& Field : DataSet->FieldNames()) new QTreeWidgetItem(Item, {QString::fromStdString(Field)});
    }
  }
  // Comes after the filling, since it expands only the items that exist at that moment.
  TVList->expandAll();
  // Qt gives the Close button the reject role, so rejected is the signal to connect; this dialog
  // has nothing to accept.
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  Buttons->button(QDialogButtonBox::Close)->setObjectName("BtnClose");
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(TVList, 1);
  Layout->addWidget(Buttons);
  resize(480, 400);
}

}  // namespace quorvel
