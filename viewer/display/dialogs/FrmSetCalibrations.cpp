// The dialog for the calibration of several rows: Copy, Paste and the buttons' states.
#include "viewer/display/dialogs/FrmSetCalibrations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/FrameSetCalibration.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/rows/RowListContainer.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

// The rows selected in the dialog's tree; their container is the row list's.
class TFrmSetCalibrations::TTreeRows final : public ICalibrationRows {
 public:
  // Holds the tree by reference, so the tree has to outlive this object.
  explicit TTreeRows(TFrameTreeViewSelectSignals& Tree) : FTree(Tree) {}

  // The selected rows, read again at every question (the selection may have changed).
  int32_t SelectedCount() const override { return static_cast<int32_t>(Selected().size()); }
  // Index counts selected rows, not all rows of the tree. A bad index, negative ones included
  // after the cast, makes at() throw std::out_of_range; a row without a calibration raises
  // EProgram.
  TQVCustomCalibration& SelectedCalibration(int32_t Index) override {
    TQVEDFCalibration* Calibration = Selected().at(static_cast<size_t>(Index))->GetCalibration();
    if (Calibration == nullptr) throw EProgram("Variable not assigned");
    return *Calibration;
  }
  bool HasContainer() const override { return Container() != nullptr; }
  void BeginContainerUpdate() override {
    // Without a container the bracket does nothing here; BtnPasteClick turns that case away before
    // it opens one.
    if (IRowListContainer* C = Container()) C->BeginUpdate();
  }
  void EndContainerUpdate() override {
    if (IRowListContainer* C = Container()) C->EndUpdate();
  }
  void ApplyCalibrationToSignals(int32_t Index) override {
    Selected().at(static_cast<size_t>(Index))->ApplyCalibration();
  }

 private:
  std::vector<TEDFCalibrationToSignalsLink*> Selected() const {
    std::vector<TEDFCalibrationToSignalsLink*> Rows;
    TEDFCalibrationToSignalsLink* Row = nullptr;
    int32_t SourceIndex = -1;
    // Only the row is kept and the source index is dropped. This gives each row once because the
    // dialog hides source entries; if they were shown, a row could appear several times.
    for (FTree.GetFirstSelected(Row, SourceIndex); Row != nullptr; FTree.GetNextSelected(Row, SourceIndex))
      Rows.push_back(Row);
    return Rows;
  }
  // Looked up from the tree's current list at each call, so it follows a later
  // SetCalibrationLinks.
  IRowListContainer* Container() const { return ContainerOfRowList(FTree.CalibrationLinks()); }

  TFrameTreeViewSelectSignals& FTree;
};

TFrmSetCalibrations::TFrmSetCalibrations(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSetCalibrations");
  setWindowTitle("Set signal(s) calibration");
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    return Button;
  };
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  // A QSplitter takes its children in order of creation, so this panel is index 0 on the left and
  // PnlRight index 1, the one given the stretch below.
  PnlAvailableSignals = MakePanel("PnlAvailableSignals", Splitter1);
  PnlRight = MakePanel("PnlRight", Splitter1);
  PnlTop = MakePanel("PnlTop", PnlRight);
  PnlCalibration = MakePanel("PnlCalibration", PnlRight);
  PnlSetCalibration = MakePanel("PnlSetCalibration", PnlRight);
  PnlCloseButton = MakePanel("PnlCloseButton", this);
  LblManual = new QLabel(
      "Select one or more signals on the left. Copy takes the calibration of the first selected signal; Paste "
      "gives the values below to every selected signal.",
      PnlTop);
  LblManual->setObjectName("LblManual");
  LblManual->setWordWrap(true);
  LblWarning = new QLabel("The selected signals have different dimensions.", PnlSetCalibration);
  LblWarning->setObjectName("LblWarning");
  LblWarning->setStyleSheet("color: red");
  LblWarning->hide();
  BtnCopy = MakeButton("BtnCopy", "Copy", PnlSetCalibration);
  BtnPaste = MakeButton("BtnPaste", "Paste", PnlSetCalibration);
  BtnClose = MakeButton("BtnClose", "Close", PnlCloseButton);

  // The frame fills the calibration panel with its calibration group on top.
  Frame = new TFrameSetCalibration(PnlCalibration);
  Frame->SetLayout(TFrameSetCalibration::clTop);
  auto* FrameLayout = new QVBoxLayout(PnlCalibration);
  FrameLayout->setContentsMargins(0, 0, 0, 0);
  FrameLayout->addWidget(Frame);

  auto* TopLayout = new QVBoxLayout(PnlTop);
  TopLayout->addWidget(LblManual);
  auto* SetLayout = new QHBoxLayout(PnlSetCalibration);
  SetLayout->addWidget(BtnCopy);
  SetLayout->addWidget(BtnPaste);
  SetLayout->addWidget(LblWarning, 1);
  auto* RightLayout = new QVBoxLayout(PnlRight);
  RightLayout->setContentsMargins(0, 0, 0, 0);
  RightLayout->addWidget(PnlTop);
  RightLayout->addWidget(PnlSetCalibration);
  RightLayout->addWidget(PnlCalibration, 1);
  // The signal tree fills this panel: rows without annotation rows and without sources.
  Tree = new TFrameTreeViewSelectSignals(PnlAvailableSignals);
  Tree->SetShowSourceSignals(false);
  Tree->SetIncludeAnnotationSignals(false);
  // A double click copies whatever the state of the Copy button, so it also takes the first row's
  // values when the selected rows differ.
  Tree->SetOnTreeDblClick([this](TFrameTreeViewSelectSignals*) { BtnCopyClick(); });
  // FRows is still null at this point; UpdateButtons counts that as no selection, so an early call
  // does no harm.
  Tree->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { UpdateButtons(); };
  auto* TreeLayout = new QVBoxLayout(PnlAvailableSignals);
  TreeLayout->setContentsMargins(0, 0, 0, 0);
  TreeLayout->addWidget(Tree);
  PnlAvailableSignals->setMinimumWidth(160);
  // The adapter is a member and the tree a child widget, so the adapter is destroyed first and its
  // reference never outlives the tree.
  FTreeRows = std::make_unique<TTreeRows>(*Tree);
  FRows = FTreeRows.get();
  Splitter1->setStretchFactor(1, 1);
  auto* CloseLayout = new QHBoxLayout(PnlCloseButton);
  CloseLayout->addStretch(1);
  CloseLayout->addWidget(BtnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Splitter1, 1);
  Main->addWidget(PnlCloseButton);

  connect(BtnCopy, &QPushButton::clicked, this,
          Guarded("TFrmSetCalibrations", "BtnCopyClick", [this] { BtnCopyClick(); }));
  connect(BtnPaste, &QPushButton::clicked, this,
          Guarded("TFrmSetCalibrations", "BtnPasteClick", [this] { BtnPasteClick(); }));
  connect(BtnClose, &QPushButton::clicked, this,
          Guarded("TFrmSetCalibrations", "BtnCloseClick", [this] { BtnCloseClick(); }));
  UpdateButtons();
}

// Defaulted here and not in the header, because unique_ptr needs the complete TTreeRows to delete
// it.
TFrmSetCalibrations::~TFrmSetCalibrations() = default;

void TFrmSetCalibrations::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  Tree->SetDefaultCalibrations(List);
  // The frame gets the list before it is told to fill in the defaults from it.
  Frame->SetDefaults(List);
  Frame->FillAllDefaults();
}

void TFrmSetCalibrations::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  // Returns to the tree's rows after an earlier SetCalibrationRows. It is done before the tree is
  // refilled, so a selection change reported meanwhile already reads the right rows.
  FRows = FTreeRows.get();
  Tree->SetCalibrationLinks(List);
  UpdateButtons();
}

// Null is allowed: Copy and Paste are then disabled and their handlers return at once. The rows
// given must stay alive while the dialog uses them.
void TFrmSetCalibrations::SetCalibrationRows(ICalibrationRows* Rows) {
  FRows = Rows;
  UpdateButtons();
}

void TFrmSetCalibrations::BtnCopyClick() {
  // Repeated here because the handler can also be reached by the tree's double click, with nothing
  // selected.
  if (FRows == nullptr || FRows->SelectedCount() == 0) return;
  const TQVCustomCalibration& Row = FRows->SelectedCalibration(0);
  Frame->SetShowDimension(Row.IsPhysical());
  Frame->SetCalibration(Row.Unit(), Row.Minimum(), Row.Maximum());
  // "Custom", clicked: the edits are open for typing.
  Frame->LBDefaults->setCurrentRow(0);
  // Called directly, since setCurrentRow moves the selection without being a click.
  Frame->LBDefaultsClick();
  // The frame's dimension may have changed, and Paste depends on how it compares with the rows'
  // units.
  UpdateButtons();
}

void TFrmSetCalibrations::BtnPasteClick() {
  if (FRows == nullptr || FRows->SelectedCount() == 0) return;
  // Read once before the loop, so each row gets the same pair. NaN marks a value that cannot be
  // used, and the paste stops before any row is touched.
  const double Top = Frame->TopValue(), Bottom = Frame->BottomValue();
  if (std::isnan(Top) || std::isnan(Bottom)) {
    MessageDlg("The top and/or bottom value you have entered is invalid.\r\n\r\nPlease check and retype the value(s)",
               TMsgDlgType::mtError, mbOK, "Invalid input");
    return;
  }
  // Tested before the first write, so a failure here leaves all rows as they were.
  if (!FRows->HasContainer()) throw EProgram("Variable not assigned");
  const std::string Unit = Frame->GetDimensionText();
  FRows->BeginContainerUpdate();
  try {
    // Each count and each lookup reads the selection afresh, so nothing in this loop may change
    // the selection, or the indexes would shift.
    for (int32_t I = 0; I < FRows->SelectedCount(); ++I) {
      TQVCustomCalibration& Row = FRows->SelectedCalibration(I);
      // Compared before the setters overwrite the old range. Once true it stays true: pasting
      // -100..100 onto a row of -100..100 leaves it false, -50..50 sets it. A change of unit alone
      // does not count.
      FChanged = FChanged || Row.Maximum() != Top || Row.Minimum() != Bottom;
      Row.SetMaximum(Top);
      Row.SetMinimum(Bottom);
      Row.SetUnit(Unit);
      // Runs after all three values are set, so the signals never get a half-changed calibration.
      FRows->ApplyCalibrationToSignals(I);
    }
  } catch (...) {
    // Closes the bracket on failure too, or the container would stay in its update state. Rows
    // already handled keep their new values.
    FRows->EndContainerUpdate();
    throw;
  }
  FRows->EndContainerUpdate();
  // All selected rows now share one range and unit, which is what Copy asks for, so no new
  // comparison is needed.
  BtnCopy->setEnabled(true);
}

// The pastes have taken effect by now, so the caller learns of them from Changed and not from the
// dialog's result.
void TFrmSetCalibrations::BtnCloseClick() { close(); }

void TFrmSetCalibrations::UpdateButtons() {
  const int32_t Count = FRows != nullptr ? FRows->SelectedCount() : 0;
  if (Count == 0) {
    LblWarning->hide();
    BtnCopy->setEnabled(false);
    BtnPaste->setEnabled(false);
    return;
  }
  const TQVCustomCalibration& First = FRows->SelectedCalibration(0);
  // Units are compared trimmed, so " uV" and "uV" count as the same.
  const std::string Dimension = Trim(First.Unit());
  bool SameDimension = true, SameBase = true, SameRange = true;
  // Starts at the second row. With a single row the three flags stay true, so Copy is enabled and
  // Paste depends on the frame alone.
  for (int32_t I = 1; I < Count; ++I) {
    const TQVCustomCalibration& Row = FRows->SelectedCalibration(I);
    SameDimension = SameDimension && Trim(Row.Unit()) == Dimension;
    SameBase = SameBase && SameBaseDimension(Row.Unit(), First.Unit());
    // An exact comparison: ranges of -100..100 and -100..100.5 already differ.
    SameRange = SameRange && Row.Minimum() == First.Minimum() && Row.Maximum() == First.Maximum();
  }
  if (SameBase) {
    LblWarning->hide();
    // Paste needs only a shared base dimension, between the rows and with the frame's own text,
    // while Copy needs equal units and ranges. Rows with one unit but ranges of 0..50 and 0..100
    // can thus be pasted to, yet not copied from by the button.
    BtnPaste->setEnabled(SameBaseDimension(Frame->GetDimensionText(), First.Unit()));
    BtnCopy->setEnabled(SameDimension && SameRange);
  } else {
    // One mismatch is enough to block both buttons, as no single dimension fits all the rows.
    LblWarning->show();
    BtnPaste->setEnabled(false);
    BtnCopy->setEnabled(false);
  }
}

}  // namespace quorvel
