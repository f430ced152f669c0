// Moving rows between the available and the chosen tree.
#include "viewer/analyses/dialogs/threshold/FrmSelectScreenSignals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/OkCancelPanel.h"

namespace quorvel {

namespace {

// A tree of whole rows without annotation rows: Signal, Min, Max, Dimension; the Min and Max columns widen to
// the levels' digits.
TFrameTreeViewSelectSignals* RowTree(QWidget* Parent, const char* Name) {
  auto* Frame = new TFrameTreeViewSelectSignals(Parent);
  Frame->setObjectName(Name);
  // With several rows selected at once, one click on a move button shifts them all.
  Frame->SetMultiSelect(true);
  Frame->SetShowSelectBy(false);
  Frame->SetIncludeAnnotationSignals(false);
  Frame->SetShowSourceSignals(false);
  Frame->SetColumns({ckSignal, ckMin, ckMax, ckDimension});
  Frame->SetColumnFitsContents(1, true);
  Frame->SetColumnFitsContents(2, true);
  return Frame;
}

QPushButton* RowButton(const char* Text, QWidget* Parent, const char* Name) {
  auto* Button = new QPushButton(Text, Parent);
  Button->setObjectName(Name);
  return Button;
}

// Every row the tree offers (Selected: only the selected ones), in tree order.
std::vector<TEDFCalibrationToSignalsLink*> TreeRows(TFrameTreeViewSelectSignals& Frame, bool Selected) {
  // The walk starts from a null row and source -1, and a row that is null again marks the end. The
  // rows are gathered into a vector first, so callers can change the choice while they loop
  // without disturbing the tree's walk.
  std::vector<TEDFCalibrationToSignalsLink*> Rows;
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t Source = -1;
  if (Selected)
    Frame.GetFirstSelected(Row, Source);
  else
    Frame.GetFirstListed(Row, Source);
  while (Row != nullptr) {
    Rows.push_back(Row);
    if (Selected)
      Frame.GetNextSelected(Row, Source);
    else
      Frame.GetNextListed(Row, Source);
  }
  return Rows;
}

}  // namespace

// Builds the widgets, lays them out and only then attaches the filters and handlers, so no handler
// can run before the buttons it touches exist.
TFrmSelectScreenSignals::TFrmSelectScreenSignals(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectScreenSignals");
  setWindowTitle("Select signals");
  GBAvailableSignals = new QGroupBox("Available signals", this);
  GBAvailableSignals->setObjectName("GBAvailableSignals");
  FrameSelectableScreenSignals = RowTree(GBAvailableSignals, "FrameSelectableScreenSignals");
  PnlButtonsAddRemove = new QWidget(this);
  PnlButtonsAddRemove->setObjectName("PnlButtonsAddRemove");
  BtnSelect = RowButton(">", PnlButtonsAddRemove, "BtnSelect");
  BtnSelectAll = RowButton(">>", PnlButtonsAddRemove, "BtnSelectAll");
  BtnDeselect = RowButton("<", PnlButtonsAddRemove, "BtnDeselect");
  BtnDeselectAll = RowButton("<<", PnlButtonsAddRemove, "BtnDeselectAll");
  GBSelectedSignals = new QGroupBox("Selected signals", this);
  GBSelectedSignals->setObjectName("GBSelectedSignals");
  FrameSelectedScreenSignals = RowTree(GBSelectedSignals, "FrameSelectedScreenSignals");
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOK = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;

  (new QVBoxLayout(GBAvailableSignals))->addWidget(FrameSelectableScreenSignals);
  (new QVBoxLayout(GBSelectedSignals))->addWidget(FrameSelectedScreenSignals);
  // The four buttons stacked around the middle of their panel.
  auto* Stack = new QVBoxLayout(PnlButtonsAddRemove);
  Stack->addStretch(1);
  for (QPushButton* B : {BtnSelect, BtnSelectAll, BtnDeselect, BtnDeselectAll}) Stack->addWidget(B);
  Stack->addStretch(1);
  auto* Panels = new QHBoxLayout;
  // The two groups share spare width equally through their stretch of 1, while the button panel
  // between them has none.
  Panels->addWidget(GBAvailableSignals, 1);
  Panels->addWidget(PnlButtonsAddRemove);
  Panels->addWidget(GBSelectedSignals, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Panels, 1);
  Main->addWidget(PnlBottom);
  resize(760, 460);

  // Both trees get the same list, and these two opposite filters split it: a row is hidden on the
  // left exactly when it is chosen and on the right exactly when it is not. Moving a row therefore
  // means changing FChosen and rebuilding, never copying rows between trees.
  FrameSelectableScreenSignals->OnHideSignal = [this](TFrameTreeViewSelectSignals*, TEDFCalibrationToSignalsLink* Row,
                                                      int32_t) { return IsChosen(Row); };
  FrameSelectedScreenSignals->OnHideSignal = [this](TFrameTreeViewSelectSignals*, TEDFCalibrationToSignalsLink* Row,
                                                    int32_t) { return !IsChosen(Row); };
  FrameSelectableScreenSignals->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { UpdateButtons(); };
  FrameSelectedScreenSignals->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { UpdateButtons(); };
  const char* Self = "TFrmSelectScreenSignals";
  // The move handlers run through Guarded because Qt does not support exceptions that leave a slot
  // and pass through its event loop.
  connect(BtnSelect, &QPushButton::clicked, this, Guarded(Self, "BtnSelectClick", [this] { BtnSelectClick(); }));
  connect(BtnSelectAll, &QPushButton::clicked, this,
          Guarded(Self, "BtnSelectAllClick", [this] { BtnSelectAllClick(); }));
  connect(BtnDeselect, &QPushButton::clicked, this, Guarded(Self, "BtnDeselectClick", [this] { BtnDeselectClick(); }));
  connect(BtnDeselectAll, &QPushButton::clicked, this,
          Guarded(Self, "BtnDeselectAllClick", [this] { BtnDeselectAllClick(); }));
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // FList is still null here, so all four move buttons start disabled.
  UpdateButtons();
}

TFrmSelectScreenSignals::~TFrmSelectScreenSignals() = default;

void TFrmSelectScreenSignals::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List,
                                                  const std::vector<TEDFCalibrationToSignalsLink*>& Chosen) {
  // FChosen is set before the trees get the list, because their filters read it to decide what to
  // show. It is a copy, so the caller's own selection stays as it was if the dialog is cancelled.
  FList = List;
  FChosen = Chosen;
  FrameSelectableScreenSignals->SetCalibrationLinks(List);
  FrameSelectedScreenSignals->SetCalibrationLinks(List);
  UpdateButtons();
}

// Compares pointers, not labels, so two rows with the same label remain separate choices.
bool TFrmSelectScreenSignals::IsChosen(const TEDFCalibrationToSignalsLink* Row) const {
  return std::find(FChosen.begin(), FChosen.end(), Row) != FChosen.end();
}

// Has to follow each change to FChosen: the trees do not watch that vector, and the buttons depend
// on what the rebuilt trees list.
void TFrmSelectScreenSignals::Rebuild() {
  FrameSelectableScreenSignals->Rebuild();
  FrameSelectedScreenSignals->Rebuild();
  UpdateButtons();
}

// Appends in tree order behind the rows already chosen. With C chosen, selecting A and B gives C,
// A, B. The IsChosen test keeps a row from entering twice.
void TFrmSelectScreenSignals::BtnSelectClick() {
  for (TEDFCalibrationToSignalsLink* Row : TreeRows(*FrameSelectableScreenSignals, true))
    if (!IsChosen(Row)) FChosen.push_back(Row);
  Rebuild();
}

// Takes the listed rows whether selected or not; rows chosen earlier keep their places at the
// front.
void TFrmSelectScreenSignals::BtnSelectAllClick() {
  for (TEDFCalibrationToSignalsLink* Row : TreeRows(*FrameSelectableScreenSignals, false))
    if (!IsChosen(Row)) FChosen.push_back(Row);
  Rebuild();
}

// Erasing keeps the order of the rest. From A, B, C, taking out B leaves A, C, and choosing B
// again puts it last: A, C, B.
void TFrmSelectScreenSignals::BtnDeselectClick() {
  for (TEDFCalibrationToSignalsLink* Row : TreeRows(*FrameSelectedScreenSignals, true)) std::erase(FChosen, Row);
  Rebuild();
}

// Clears the vector directly, so it does not depend on what the chosen tree lists or has selected.
void TFrmSelectScreenSignals::BtnDeselectAllClick() {
  FChosen.clear();
  Rebuild();
}

// The single-arrow buttons need a selected row in their source tree and the double-arrow buttons a
// listed one. Without a row list all four are off, whatever the trees report.
void TFrmSelectScreenSignals::UpdateButtons() {
  const bool Known = FList != nullptr;
  BtnSelect->setEnabled(Known && FrameSelectableScreenSignals->GetSelectedCount() > 0);
  BtnSelectAll->setEnabled(Known && FrameSelectableScreenSignals->ListedCount() > 0);
  BtnDeselect->setEnabled(Known && FrameSelectedScreenSignals->GetSelectedCount() > 0);
  BtnDeselectAll->setEnabled(Known && FrameSelectedScreenSignals->ListedCount() > 0);
}

}  // namespace quorvel
