// The filter dialog of a time window: loading a row's chain, applying it to the selected row,
// to further rows of the same sample frequency, and copy and paste between rows.
#include "viewer/display/dialogs/FrmSetSignalFilters.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmSelectScreenSignalsSimple.h"
#include "viewer/display/rows/RowListContainer.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// The sample frequency an entry's chain is built for: a row's first sampled source's, or the
// source's own; 0 when there is none.
double EntrySampleFrequency(const TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex) {
  // A negative index stands for the whole row. An index past the last source gives null and so
  // ends as 0 below.
  const TEDFSourceDataToScreenSignalLink* Source =
      SourceIndex < 0 ? Row.GetFirstSamplesSource()
                      : (SourceIndex < Row.GetSourceCount() ? Row.GetSource(SourceIndex) : nullptr);
  // The combination is checked before its samples are asked for. The 0 returned here makes the row
  // picker of ApplyToOthers hide every row.
  if (Source == nullptr || Source->IsAnnotationSource() || Source->GetCombiSignal() == nullptr) return 0;
  return static_cast<double>(Source->GetSamplesCombiSignal()->SampleFrequency());
}

}  // namespace

// Joins the tree and the chain editor so that they do not work against each other: selecting a row
// loads its chain into the editor, and changing the chain locks the tree until the changes are
// cancelled or the editor reports a state with nothing pending.
TFrmSetSignalFilters::TFrmSetSignalFilters(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSetSignalFilters");
  setWindowTitle("Set signal filters");
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  PnlTop = MakePanel("PnlTop", this);
  LblExplanation = new QLabel(
      "Select a signal on the left: its filters are listed on the right. Add, remove, edit or drag the filters to "
      "change the chain, then Apply it to the signal, or Apply to... further signals of the same sample frequency.",
      PnlTop);
  LblExplanation->setObjectName("LblExplanation");
  LblExplanation->setWordWrap(true);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  PnlLeft = MakePanel("PnlLeft", Splitter1);
  GBScreensignals = new QGroupBox("Signals", PnlLeft);
  GBScreensignals->setObjectName("GBScreensignals");
  Tree = new TFrameTreeViewSelectSignals(GBScreensignals);
  BtnCopy = new QPushButton("Copy", GBScreensignals);
  BtnCopy->setObjectName("BtnCopy");
  BtnPaste = new QPushButton("Paste", GBScreensignals);
  BtnPaste->setObjectName("BtnPaste");
  PnlRight = MakePanel("PnlRight", Splitter1);
  PnlFilters = MakePanel("PnlFilters", PnlRight);
  Editor = new TFrameSampledSignalFilter(PnlFilters);
  PnlBottom = MakePanel("PnlBottom", this);
  LblMessage = new QLabel(PnlBottom);
  LblMessage->setObjectName("LblMessage");
  BtnClose = new QPushButton("Close", PnlBottom);
  BtnClose->setObjectName("BtnClose");

  auto* TopLayout = new QVBoxLayout(PnlTop);
  TopLayout->setContentsMargins(0, 0, 0, 0);
  TopLayout->addWidget(LblExplanation);
  auto* CopyPaste = new QHBoxLayout;
  CopyPaste->addWidget(BtnCopy);
  CopyPaste->addWidget(BtnPaste);
  CopyPaste->addStretch(1);
  auto* SignalsLayout = new QVBoxLayout(GBScreensignals);
  SignalsLayout->addWidget(Tree, 1);
  SignalsLayout->addLayout(CopyPaste);
  auto* LeftLayout = new QVBoxLayout(PnlLeft);
  LeftLayout->setContentsMargins(0, 0, 0, 0);
  LeftLayout->addWidget(GBScreensignals);
  auto* FiltersLayout = new QVBoxLayout(PnlFilters);
  FiltersLayout->setContentsMargins(0, 0, 0, 0);
  FiltersLayout->addWidget(Editor);
  auto* RightLayout = new QVBoxLayout(PnlRight);
  RightLayout->setContentsMargins(0, 0, 0, 0);
  RightLayout->addWidget(PnlFilters);
  Splitter1->setStretchFactor(1, 1);
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addWidget(LblMessage, 1);
  BottomLayout->addWidget(BtnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlTop);
  Main->addWidget(Splitter1, 1);
  Main->addWidget(PnlBottom);
  resize(760, 480);
  // The two widths add up to the dialog's 760 pixels; the stretch factor gives later extra width
  // to the right side.
  Splitter1->setSizes({260, 500});

  // The tree: one column, rows only, sampled rows only, the filter chain as hint.
  Tree->SetColumns({ckSignal});
  Tree->SetShowSourceSignals(false);
  Tree->SetIncludeAnnotationSignals(false);
  Tree->SetHintContents(hcFilter);
  Tree->SetShowSelectBy(false);
  // One entry at a time, which is why loading and applying look only at the first selected one.
  Tree->SetMultiSelect(false);
  // Clicking the row that is already selected changes no selection, so the click has its own
  // handler to load the chain again.
  Tree->SetOnTreeClick([this](TFrameTreeViewSelectSignals*) { LoadSelected(); });
  Tree->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { LoadSelected(); };

  Editor->SetOnApply([this](TFrameSampledSignalFilter*) { ApplyToSelected(); });
  Editor->SetOnApplyTo([this](TFrameSampledSignalFilter*) { ApplyToOthers(); });
  Editor->SetOnCancelChanges([this](TFrameSampledSignalFilter*) {
    // Unlocks the tree, then loads the selected row's stored chain over the changes.
    Tree->setEnabled(true);
    LoadSelected();
  });
  // While the chain has unapplied changes another row cannot be selected, as loading that row's
  // chain would overwrite them.
  Editor->OnFiltersChanged = [this](TFrameSampledSignalFilter*) { Tree->setEnabled(false); };
  // The state passed in is ignored; UpdateTreeEnabled asks the editor itself, as it also needs to
  // know whether the chain has changed.
  Editor->OnEditStateChange = [this](TFrameSampledSignalFilter*, uint8_t) { UpdateTreeEnabled(); };

  connect(BtnCopy, &QPushButton::clicked, this,
          Guarded("TFrmSetSignalFilters", "BtnCopyClick", [this] { BtnCopyClick(); }));
  connect(BtnPaste, &QPushButton::clicked, this,
          Guarded("TFrmSetSignalFilters", "BtnPasteClick", [this] { BtnPasteClick(); }));
  connect(BtnClose, &QPushButton::clicked, this,
          Guarded("TFrmSetSignalFilters", "BtnCloseClick", [this] { BtnCloseClick(); }));
}

TFrmSetSignalFilters::~TFrmSetSignalFilters() = default;

void TFrmSetSignalFilters::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  Tree->SetCalibrationLinks(List);
  // Selects a row at once, so the editor starts with a chain where there is one.
  Tree->SelectFirst();
}

void TFrmSetSignalFilters::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  Tree->SetDefaultCalibrations(List);
}

TCustomEDFCalibrationLinksList* TFrmSetSignalFilters::GetCalibrationLinks() const { return Tree->CalibrationLinks(); }

// Puts the chain of a row or of one source in Text and its sample frequency in Fs. False means
// that the entry has no sampled signal to read or that the row's sources have different chains.
bool TFrmSetSignalFilters::GetEntryFilters(const TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex,
                                           std::string& Text, double& Fs) {
  Text.clear();
  Fs = 0;
  // An index of -1 passes this test even for a row without sources, as -1 is below 0.
  if (Row == nullptr || SourceIndex >= Row->GetSourceCount()) return false;
  if (SourceIndex >= 0) {
    const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(SourceIndex);
    if (Source->IsAnnotationSource() || Source->GetCombiSignal() == nullptr) return false;
    Fs = static_cast<double>(Source->GetSamplesCombiSignal()->SampleFrequency());
    Text = Source->GetCombiSignal()->FilterText();
    return true;
  }
  // A start value above any real frequency, so the first sampled source replaces it. A row without
  // sampled sources would keep it and return true with an empty Text; LoadSelected turns such rows
  // away beforehand.
  Fs = 1.7e308;
  bool Success = true, First = true;
  for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
    if (Source->IsAnnotationSource() || Source->GetCombiSignal() == nullptr) continue;
    // The row counts with its lowest frequency: sources of 200 and 100 Hz give 100.
    Fs = std::min(Fs, static_cast<double>(Source->GetSamplesCombiSignal()->SampleFrequency()));
    if (First) {
      Text = Source->GetCombiSignal()->FilterText();
      First = false;
    } else if (Source->GetCombiSignal()->FilterText() != Text) {
      // The loop goes on after a mismatch, so Fs still covers all sampled sources. Text keeps the
      // chain of the first one.
      Success = false;
    }
  }
  return Success;
}

void TFrmSetSignalFilters::LoadSelected() {
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  Tree->GetFirstSelected(Row, SourceIndex);
  // With nothing to load the editor and the message stay as they are.
  if (Row == nullptr || Row->GetSamplesSourceCount() == 0) return;
  std::string Text;
  double Fs = 0;
  if (!GetEntryFilters(Row, SourceIndex, Text, Fs)) {
    // The editor keeps what it shows.
    LblMessage->setText("The signals drawn in this row have different filters; Apply gives them the filters shown.");
    return;
  }
  LblMessage->clear();
  // The frequency goes in before the text, so the new chain does not meet the previous row's
  // frequency.
  Editor->SetSampleFrequency(Fs);
  Editor->SetFilterText(Text);
}

void TFrmSetSignalFilters::ApplyToEntry(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex) {
  if (Row == nullptr) return;
  // Read once, so all sources of the entry get the same chain.
  const std::string Text = Editor->GetFilterText();
  const auto Apply = [&](TEDFSourceDataToScreenSignalLink& Source) {
    if (Source.IsAnnotationSource() || Source.GetCombiSignal() == nullptr) return;
    Source.GetCombiSignal()->SetFilterText(Text);
    // The samples held were made with the old chain, so the source is marked to load them again.
    Source.SetNeedsReload(true);
    // Set only when a source was really given a chain, even one equal to what it had; skipped
    // sources do not set it.
    FFiltersApplied = true;
  };
  // A negative index reaches all sampled sources of the row, any other index just that source. An
  // index past the end does nothing.
  if (SourceIndex < 0) {
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) Apply(*Row->GetSource(I));
  } else if (SourceIndex < Row->GetSourceCount()) {
    Apply(*Row->GetSource(SourceIndex));
  }
}

void TFrmSetSignalFilters::ApplyToSelected() {
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  Tree->GetFirstSelected(Row, SourceIndex);
  if (Row == nullptr) return;
  // The update bracket of the row list's container goes around the whole change, so a row with
  // several sources is handled as one update.
  WithContainerUpdate(ContainerOfRowList(Row->List()), [&] { ApplyToEntry(Row, SourceIndex); });
  LblMessage->setText("Filters applied.");
}

void TFrmSetSignalFilters::ApplyToOthers() {
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  Tree->GetFirstSelected(Row, SourceIndex);
  if (Row == nullptr) return;
  TFrmSelectScreenSignalsSimple Dialog(this);
  // Set before the rows are given, because the picker's hide rule uses it while its tree is built.
  Dialog.SetSampleFrequency(EntrySampleFrequency(*Row, SourceIndex));
  Dialog.SetCalibrationLinks(Tree->CalibrationLinks());
  Dialog.SetDefaultCalibrations(Tree->DefaultCalibrations());
  // ShowModal, when set, answers in place of the real modal loop; its result is judged in the same
  // way.
  const int Result = ShowModal ? ShowModal(Dialog) : ExecPlacedDialog(Dialog);
  if (Result != QDialog::Accepted) return;
  std::vector<TEDFCalibrationToSignalsLink*> Chosen;
  TEDFCalibrationToSignalsLink* Other = nullptr;
  int32_t Index = -1;
  // The choice is gathered before anything is changed, so the walk over the picker's tree does not
  // run while rows are being updated.
  for (Dialog.GetFirstSelected(Other, Index); Other != nullptr; Dialog.GetNextSelected(Other, Index))
    Chosen.push_back(Other);
  if (Chosen.empty()) return;
  // The chosen rows come from one tree over one list, so the first row's container serves for all
  // of them.
  WithContainerUpdate(ContainerOfRowList(Chosen.front()->List()), [&] {
    // The -1 treats each target as a whole row, the picker's tree being set to show no sources.
    for (TEDFCalibrationToSignalsLink* Target : Chosen) ApplyToEntry(Target, -1);
  });
  LblMessage->setText(QString("Filters applied to %1 further signal(s).").arg(Chosen.size()));
}

// The editor serves as the clipboard: Copy loads the selected row's chain into it, and Paste
// writes what it shows to the row selected then. With differing chains in the row the editor keeps
// its old content.
void TFrmSetSignalFilters::BtnCopyClick() { LoadSelected(); }

void TFrmSetSignalFilters::BtnPasteClick() {
  std::vector<std::pair<TEDFCalibrationToSignalsLink*, int32_t>> Selected;
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  for (Tree->GetFirstSelected(Row, SourceIndex); Row != nullptr; Tree->GetNextSelected(Row, SourceIndex))
    Selected.emplace_back(Row, SourceIndex);
  if (Selected.empty()) return;
  WithContainerUpdate(ContainerOfRowList(Selected.front().first->List()), [&] {
    // The source index is kept with its row, so a selected source alone gets the chain and not the
    // rest of its row.
    for (const auto& [Target, Index] : Selected) ApplyToEntry(Target, Index);
  });
  LblMessage->setText("Filters pasted.");
}

// Rejecting undoes nothing: chains already applied stay in their rows.
void TFrmSetSignalFilters::BtnCloseClick() { reject(); }

void TFrmSetSignalFilters::UpdateTreeEnabled() {
  // Needs both: no filter being edited and no unapplied change. With state 0 and a changed chain
  // the tree stays locked while Copy and Paste are enabled, as they look at the state alone.
  Tree->setEnabled(Editor->EditState() == 0 && !Editor->Changed());
  // Copy would drop the filter being edited, Paste would apply it unchecked.
  BtnCopy->setEnabled(Editor->EditState() == 0);
  BtnPaste->setEnabled(Editor->EditState() == 0);
}

}  // namespace quorvel
