// The designer's small dialogs: the text editor of a memo with its palette of the report's variables, data-set
// fields and functions; the page settings; the designer options; and the read-only lists of the report's data
// and variables. Each is made for one use and shown by the designer through its dialog seam.
#pragma once

#include <QDialog>
#include <string>

#include "report/model/Report.h"

class QCheckBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {

// Fills Tree with three branches: "Variables" (by category), "Data sets" (with their fields) and "Functions"
// (the built-in ones and those the report registers). Every leaf carries, as Qt::UserRole data, the text that
// inserts it into a memo ("[<Name>]", "[<DataSet."Field">]", "[Name()]").
void FillReportPalette(QTreeWidget& Tree, const TReport& Report);
// The insertion text of a palette item (empty for branches).
std::string PaletteInsertText(const QTreeWidgetItem& Item);

class TReportMemoEditor final : public QDialog {
 public:
  TReportMemoEditor(const TReport& Report, const std::string& Text, QWidget* Parent = nullptr);
  std::string Text() const;
  // Inserts the text of a palette item at the cursor.
  void InsertPaletteItem(const QTreeWidgetItem& Item);

  QPlainTextEdit* EdtText;
  QTreeWidget* TVPalette;
};

class TReportPageSettingsDialog final : public QDialog {
 public:
  explicit TReportPageSettingsDialog(const TReportPage& Page, QWidget* Parent = nullptr);
  // The page with the dialog's values.
  void Apply(TReportPage& Page) const;

  QDoubleSpinBox* EdtWidth;
  QDoubleSpinBox* EdtHeight;
  QDoubleSpinBox* EdtLeftMargin;
  QDoubleSpinBox* EdtTopMargin;
  QDoubleSpinBox* EdtRightMargin;
  QDoubleSpinBox* EdtBottomMargin;
};

class TReportDesignerOptionsDialog final : public QDialog {
 public:
  TReportDesignerOptionsDialog(double GridSize, bool SnapToGrid, bool ShowGrid, QWidget* Parent = nullptr);

  QDoubleSpinBox* EdtGridSize;
  QCheckBox* CBSnapToGrid;
  QCheckBox* CBShowGrid;
};

class TReportOptionsDialog final : public QDialog {
 public:
  explicit TReportOptionsDialog(const TReport& Report, QWidget* Parent = nullptr);

  QCheckBox* CBConvertNulls;
};

// The report's data sets with their fields, or its variables with their values (Variables true).
class TReportListDialog final : public QDialog {
 public:
  TReportListDialog(const TReport& Report, bool Variables, QWidget* Parent = nullptr);

  QTreeWidget* TVList;
};

}  // namespace quorvel
