// The add-signal dialog: listing a file, selecting and composing signals, the composition
// list, the definition texts of the result and the definition shown for editing.
#include "viewer/display/dialogs/FrmAddScreenSignal.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/Canvas.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFFileInfo.h"
#include "recording/edf/EDFSignalInfo.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/dialogs/FrameSignalComposition.h"

namespace quorvel {

namespace {

// The dialog shows header texts, which may hold code-page bytes.
QString Q(const std::string& Text) { return ByteTextToQString(Text); }

// The class part of the origin that Guarded and GuardCall receive, next to the name of the handler
// they wrap.
const char* const Sender = "TFrmAddScreenSignal";

// Columns of the signal list.
const QStringList SignalColumns = {"Nr", "Label", "Rate", "Dimension", "Prefiltering", "Transducer"};

// Owner becomes the Qt parent and so deletes the list. The last section takes up spare width,
// which is why ListFile sizes the columns before it and leaves that one alone. Sections cannot be
// moved, so the visible order stays the column order that ListFile fills and TreeLineText joins.
QTreeWidget* MakeTabbedList(const char* Name, const char* HeaderName, const QStringList& Columns, QWidget* Owner) {
  auto* List = new QTreeWidget(Owner);
  List->setObjectName(Name);
  List->setRootIsDecorated(false);
  List->setUniformRowHeights(true);
  List->setColumnCount(static_cast<int>(Columns.size()));
  List->setHeaderLabels(Columns);
  List->header()->setObjectName(HeaderName);
  List->header()->setStretchLastSection(true);
  List->header()->setSectionsMovable(false);
  return List;
}

}  // namespace

// Text of samples per second with at most four significant digits and a unit prefix from 1000
// upwards. For 12345 samples in a record of 1 second the rate is rounded to 12350, divided once to
// 12.35, and followed by the prefix for a factor of 1000.
std::string SampleRateText(int32_t SamplesPerRecord, long double RecordDuration) {
  // Written as a negated comparison so that a NaN duration fails it too. Zero, negative, NaN and
  // infinite durations all give an empty text, and the division below cannot be by zero.
  if (!(RecordDuration > 0) || !std::isfinite(RecordDuration)) return {};
  // Rounding comes before the scaling because it can lift a rate over the limit: 999.96 becomes
  // 1000 here and is then shown as 1 with a prefix. Scaled first, it would stay below the limit
  // and print as 1000.
  long double Rate = RoundToSignificant(static_cast<long double>(SamplesPerRecord) / RecordDuration, 4, rsAwayFromZero);
  double Factor = 1;
  // A tiny duration can make the quotient infinite. Infinity divided by 1000 stays infinite, so
  // without the finite check the loop would not end.
  while (std::fabs(Rate) >= 1000 && std::isfinite(Rate)) {
    Rate /= 1000;
    Factor *= 1000;
  }
  // The quotient is rounded again so that 12350 / 1000 prints as 12.35, not as the
  // nearest binary fraction's digits.
  const double Shown = static_cast<double>(RoundToSignificant(Rate, 4, rsAwayFromZero));
  // QLocale() makes the decimal separator follow the application's default locale, so this text is
  // for display and not for parsing in a fixed notation.
  std::string Text = QLocale().toString(Shown, 'g', QLocale::FloatingPointShortest).toStdString();
  const char Prefix = FactorToPrefix(Factor);
  if (Prefix != '\0' && Prefix != ' ') Text += Prefix;
  return Text;
}

// Joins the item's own columns with tabs; a null item gives an empty text. The count comes from
// the item and not from the tree, so an annotation line, which ListFile fills with number and
// label alone, has one tab, while a sampled signal's line has five.
std::string TreeLineText(const QTreeWidgetItem* Item) {
  std::string Text;
  if (Item == nullptr) return Text;
  for (int C = 0; C < Item->columnCount(); ++C) {
    if (C > 0) Text += '\t';
    Text += Item->text(C).toStdString();
  }
  return Text;
}

// Builds the widgets, connects them and then sets the initial mode. Every widget gets a parent and
// is deleted through it. The order matters at the end: the mode setters read the lists and
// buttons, so they have to run after all of these exist.
TFrmAddScreenSignal::TFrmAddScreenSignal(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmAddScreenSignal");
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
    // Inside a QDialog push buttons are auto-default and would take the Enter key when focused.
    // Switching that off keeps Enter for BtnAdd, which gets it back explicitly below.
    Button->setAutoDefault(false);
    return Button;
  };

  // The splitter adopts widgets created with it as parent, in order of creation: PnlFiles becomes
  // index 0 and the signals panel index 1. The stretch factors and sizes set further down rely on
  // that order.
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);

  // The files with the selected one's identification.
  PnlFiles = MakePanel("PnlFiles", Splitter);
  LblSelectFile = MakeLabel("LblSelectFile", "Select file:", PnlFiles);
  LBFiles = new QListWidget(PnlFiles);
  LBFiles->setObjectName("LBFiles");
  LblPatientId = MakeLabel("LblPatientId", "Patient:", PnlFiles);
  LblPatientIdText = MakeLabel("LblPatientIdText", "", PnlFiles);
  LblRecordingId = MakeLabel("LblRecordingId", "Recording:", PnlFiles);
  LblRecordingIdText = MakeLabel("LblRecordingIdText", "", PnlFiles);
  LblRecordingPeriod = MakeLabel("LblRecordingPeriod", "Period:", PnlFiles);
  LblRecordingPeriodText = MakeLabel("LblRecordingPeriodText", "", PnlFiles);
  for (QLabel* Label : {LblPatientIdText, LblRecordingIdText, LblRecordingPeriodText}) {
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  auto* FilesGrid = new QGridLayout(PnlFiles);
  FilesGrid->addWidget(LblSelectFile, 0, 0, 1, 2);
  FilesGrid->addWidget(LBFiles, 1, 0, 1, 2);
  FilesGrid->addWidget(LblPatientId, 2, 0);
  FilesGrid->addWidget(LblPatientIdText, 2, 1);
  FilesGrid->addWidget(LblRecordingId, 3, 0);
  FilesGrid->addWidget(LblRecordingIdText, 3, 1);
  FilesGrid->addWidget(LblRecordingPeriod, 4, 0);
  FilesGrid->addWidget(LblRecordingPeriodText, 4, 1);
  FilesGrid->setColumnStretch(1, 1);

  // The signals (PnlSelect) and, while composing, the composition beside them.
  auto* Signals = MakePanel("PnlSignals", Splitter);
  PnlSelect = MakePanel("PnlSelect", Signals);
  GBSrcSignals = new QGroupBox("Signals", PnlSelect);
  GBSrcSignals->setObjectName("GBSrcSignals");
  PnlSrcSignalsList = MakePanel("PnlSrcSignalsList", GBSrcSignals);
  LBSignals = MakeTabbedList("LBSignals", "HCSignals", SignalColumns, PnlSrcSignalsList);
  HCSignals = LBSignals->header();
  auto* ListLayout = new QVBoxLayout(PnlSrcSignalsList);
  ListLayout->setContentsMargins(0, 0, 0, 0);
  ListLayout->addWidget(LBSignals);
  PnlSrcSignalsSelectButton = MakePanel("PnlSrcSignalsSelectButton", GBSrcSignals);
  BtnSelectAll = MakeButton("BtnSelectAll", "Select all", PnlSrcSignalsSelectButton);
  auto* SelectLayout = new QHBoxLayout(PnlSrcSignalsSelectButton);
  SelectLayout->setContentsMargins(0, 0, 0, 0);
  SelectLayout->addStretch(1);
  SelectLayout->addWidget(BtnSelectAll);
  auto* SrcLayout = new QVBoxLayout(GBSrcSignals);
  SrcLayout->addWidget(PnlSrcSignalsList, 1);
  SrcLayout->addWidget(PnlSrcSignalsSelectButton);
  PnlCombinationButtons = MakePanel("PnlCombinationButtons", PnlSelect);
  BtnCombiAdd = MakeButton("BtnCombiAdd", "Add >>", PnlCombinationButtons);
  BtnCombiSubtract = MakeButton("BtnCombiSubtract", "Subtract >>", PnlCombinationButtons);
  auto* CombiButtons = new QVBoxLayout(PnlCombinationButtons);
  CombiButtons->addStretch(1);
  CombiButtons->addWidget(BtnCombiAdd);
  CombiButtons->addWidget(BtnCombiSubtract);
  CombiButtons->addStretch(1);
  auto* SelectRow = new QHBoxLayout(PnlSelect);
  SelectRow->setContentsMargins(0, 0, 0, 0);
  SelectRow->addWidget(GBSrcSignals, 1);
  SelectRow->addWidget(PnlCombinationButtons);

  PnlCombination = MakePanel("PnlCombination", Signals);
  PnlCombination->setMinimumWidth(200);
  GBSignalComposition = new QGroupBox("Signal composition", PnlCombination);
  GBSignalComposition->setObjectName("GBSignalComposition");
  LblCombination = MakeLabel("LblCombination", "Combination:", GBSignalComposition);
  // The list and its header live inside the frame; the two members taken from it below are plain
  // aliases, valid as long as the frame exists.
  FrameComposition = new TFrameSignalComposition(GBSignalComposition);
  LBSignalComposition = FrameComposition->LBSignalComposition;
  LBSignalComposition->setSelectionMode(QAbstractItemView::ExtendedSelection);
  HCSignalComposition = FrameComposition->HCSignalComposition;
  PnlSignalCompositionButtons = MakePanel("PnlSignalCompositionButtons", GBSignalComposition);
  BtnCombiClearAll = MakeButton("BtnCombiClearAll", "Clear all", PnlSignalCompositionButtons);
  BtnCombiClear = MakeButton("BtnCombiClear", "Clear", PnlSignalCompositionButtons);
  // Clear all ends 15 pixels left of the panel's middle, Clear starts 15 pixels right of it.
  auto* ClearButtons = new QHBoxLayout(PnlSignalCompositionButtons);
  ClearButtons->addStretch(1);
  ClearButtons->addWidget(BtnCombiClearAll);
  ClearButtons->addSpacing(30);
  ClearButtons->addWidget(BtnCombiClear);
  ClearButtons->addStretch(1);
  auto* CompositionLayout = new QVBoxLayout(GBSignalComposition);
  CompositionLayout->addWidget(LblCombination);
  CompositionLayout->addWidget(FrameComposition, 1);
  CompositionLayout->addWidget(PnlSignalCompositionButtons);
  auto* CombinationLayout = new QVBoxLayout(PnlCombination);
  CombinationLayout->setContentsMargins(0, 0, 0, 0);
  CombinationLayout->addWidget(GBSignalComposition);
  auto* SignalsRow = new QHBoxLayout(Signals);
  SignalsRow->setContentsMargins(0, 0, 0, 0);
  SignalsRow->addWidget(PnlSelect, 3);
  SignalsRow->addWidget(PnlCombination, 2);
  PnlCombination->hide();
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);

  PnlBottom = MakePanel("PnlBottom", this);
  // Created without a caption because its text depends on the mode; SetEditMode at the end of the
  // constructor fills it in.
  BtnAdd = MakeButton("BtnAdd", "", PnlBottom);
  BtnAdd->setDefault(true);
  BtnAdd->setAutoDefault(true);
  BtnCancel = MakeButton("BtnCancel", "Cancel", PnlBottom);
  BtnAdd->setMinimumWidth(140);
  BtnCancel->setMinimumWidth(140);
  // Add ends 10 pixels left of the middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnAdd);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Splitter, 1);
  Main->addWidget(PnlBottom);
  // The signals get the room; the files list shows a few lines.
  LBFiles->setMinimumHeight(60);
  Splitter->setSizes({170, 430});
  resize(820, 660);

  // FUpdating is above zero while code fills or moves the list, so those changes do not count as a
  // user's choice. Clearing the list reports row -1, which must not reach FFileIndex. The index is
  // stored before the handler runs because ListFile reads it.
  connect(LBFiles, &QListWidget::currentRowChanged, this, Guarded(Sender, "LBFilesClick", [this](int Row) {
            if (FUpdating == 0 && Row >= 0) {
              FFileIndex = Row;
              LBFilesClick();
            }
          }));
  connect(LBSignals, &QTreeWidget::itemSelectionChanged, this, Guarded(Sender, "LBSignalsClick", [this] {
            if (FUpdating == 0 && !FInfoMode) LBSignalsClick();
          }));
  // The double click itself does not close the dialog. LBSignalsDblClick either adds to the
  // composition or sets a flag that eventFilter acts on when the button is released.
  connect(LBSignals, &QTreeWidget::itemDoubleClicked, this, Guarded(Sender, "LBSignalsDblClick", [this] {
            if (!FInfoMode) LBSignalsDblClick();
          }));
  // Mouse events of an item view arrive at its viewport, so a filter on LBSignals itself would
  // miss the release.
  LBSignals->viewport()->installEventFilter(this);
  connect(LBSignalComposition, &QTreeWidget::itemSelectionChanged, this,
          Guarded(Sender, "LBSignalCompositionClick", [this] {
            if (FUpdating == 0) LBSignalCompositionClick();
          }));
  connect(BtnSelectAll, &QPushButton::clicked, this,
          Guarded(Sender, "BtnSelectAllClick", [this] { BtnSelectAllClick(); }));
  connect(BtnCombiAdd, &QPushButton::clicked, this,
          Guarded(Sender, "BtnCombiAddClick", [this] { BtnCombiAddClick(false); }));
  connect(BtnCombiSubtract, &QPushButton::clicked, this,
          Guarded(Sender, "BtnCombiAddClick", [this] { BtnCombiAddClick(true); }));
  connect(BtnCombiClearAll, &QPushButton::clicked, this,
          Guarded(Sender, "BtnCombiClearAllClick", [this] { BtnCombiClearAllClick(); }));
  connect(BtnCombiClear, &QPushButton::clicked, this,
          Guarded(Sender, "BtnCombiClearClick", [this] { BtnCombiClearClick(); }));
  connect(BtnAdd, &QPushButton::clicked, this, Guarded(Sender, "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Initial state: several signals selectable, add mode, and buttons that match a list without
  // files.
  SetMultiSelect(true);
  SetEditMode(false);
  UpdateCombinationButtons();
  BtnCombiClear->setEnabled(false);
}

TFrmAddScreenSignal::~TFrmAddScreenSignal() = default;

// Second half of the double click: the confirmation waits for the release, so the dialog closes
// with the mouse button already up. The flag is cleared before anything else so that one double
// click confirms at most once. The release is consumed even when BtnAdd is disabled and nothing is
// confirmed.
bool TFrmAddScreenSignal::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == LBSignals->viewport() && Event->type() == QEvent::MouseButtonRelease && FConfirmOnRelease) {
    FConfirmOnRelease = false;
    GuardCall(Sender, "LBSignalsMouseUp", [this] {
      if (BtnAdd->isEnabled()) BtnAddClick();
    });
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

// ---- Files ----

void TFrmAddScreenSignal::SetFilesList(TCustomEDFFilesList* List) {
  // Handing over the same list again does nothing, so files added to it in the meantime are not
  // picked up by this call.
  if (List == FFilesList) return;
  FFilesList = List;
  // Clearing the list and setting the current row both emit currentRowChanged. The counter holds
  // those signals back, and ListFile is called once at the end instead.
  ++FUpdating;
  LBFiles->clear();
  FWeights.clear();
  const int32_t Count = List != nullptr ? List->Count() : 0;
  for (int32_t I = 0; I < Count; ++I) {
    const TCustomBaseEDFFile* File = List->Files(I);
    LBFiles->addItem(Q(Format("%d: %s", {I, File->FileName()})));
    // FWeights gets one row per file and one zero per signal. This shape must match the files
    // list, because AddToComposition and BtnCombiClearClick index into it without a range check.
    FWeights.emplace_back(static_cast<size_t>(File->SignalCount()), 0);
  }
  // A remembered index of a file closed since selects the first file.
  if (FFileIndex < 0 || FFileIndex >= Count) FFileIndex = 0;
  if (Count > 0) LBFiles->setCurrentRow(FFileIndex);
  --FUpdating;
  ListFile();
}

// Selects a file from code. An index outside the list is ignored and the current file stays.
// Unlike a click, this leaves FUnchanged as it is, which ShowDefinition depends on less than on
// its own final assignment, as selecting signals there resets the flag anyway.
void TFrmAddScreenSignal::SetFileIndex(int32_t Index) {
  if (Index == FFileIndex && LBFiles->currentRow() == Index) return;
  if (FFilesList == nullptr || Index < 0 || Index >= FFilesList->Count()) return;
  FFileIndex = Index;
  ++FUpdating;
  LBFiles->setCurrentRow(Index);
  --FUpdating;
  ListFile();
}

void TFrmAddScreenSignal::LBFilesClick() {
  FUnchanged = false;
  ListFile();
}

// Refills the signal list and the identification texts from the file at FFileIndex; without a
// valid file everything is left empty. The old selection is lost, so callers that want signals
// selected must do so afterwards, as ShowDefinition does.
void TFrmAddScreenSignal::ListFile() {
  ++FUpdating;
  LBSignals->clear();
  FLineSignals.clear();
  LblPatientIdText->clear();
  LblRecordingIdText->clear();
  LblRecordingPeriodText->clear();
  if (FFilesList != nullptr && FFileIndex >= 0 && FFileIndex < FFilesList->Count()) {
    const TCustomBaseEDFFile& File = *FFilesList->Files(FFileIndex);
    const TCustomEDFFileInfo& Info = File.FileInfo();
    LblPatientIdText->setText(Q("\"" + Info.GetPatient() + "\""));
    LblRecordingIdText->setText(Q("\"" + Info.GetRecording() + "\""));
    const std::string TimeFormat = "dd-mmm-yyyy hh:nn:ssss";
    IHPDateTime End = Info.GetEndTime();
    // A file info without an end time of its own falls back to the end time of its records.
    if (!End) End = Info.GetRecordsEndTime();
    LblRecordingPeriodText->setText(
        Q(UpperCase(Format("from %s till %s", {HPDateTimeToStrLCID(TimeFormat, Info.GetStartTime(), EnglishLCID, -1),
                                               HPDateTimeToStrLCID(TimeFormat, End, EnglishLCID, -1)}))));
    for (int32_t S = 0; S < File.SignalCount(); ++S) {
      const TCustomEDFSignalInfo& Signal = File.SignalInfo(S);
      QStringList Columns;
      if (CombinationSignalKindOf(File, S) == CombiKindAnnotation) {
        if (!FListAnnotationSignals) continue;
        Columns = {QString::number(S + 1), Q(Signal.Label())};
      } else {
        if (!FListSampledSignals) continue;
        Columns = {QString::number(S + 1),
                   Q(Signal.Label()),
                   Q(SampleRateText(Signal.SamplesPerRecord(), Info.RecordDuration())),
                   Q(Signal.GetPhysicalDimension()),
                   Q(Signal.Prefiltering()),
                   Q(Signal.Transducer())};
      }
      // The item adds itself to LBSignals, which then owns it.
      new QTreeWidgetItem(LBSignals, Columns);
      FLineSignals.push_back(S);
    }
  }
  for (int C = 0; C + 1 < LBSignals->columnCount(); ++C) LBSignals->resizeColumnToContents(C);
  --FUpdating;
  // The selection is gone after a refill, so the buttons that depend on it are worked out again,
  // now that FUpdating is back to its former value.
  UpdateCombinationButtons();
  UpdateBtnAdd();
}

// ---- Modes ----

void TFrmAddScreenSignal::SetEditMode(bool Value) {
  FEditMode = Value;
  setWindowTitle(Q(Value ? EditFormCaption : FormCaption));
  // Outside edit mode a running composition keeps the caption that BtnCombiAddClick or
  // ShowDefinition gave the button. Edit mode uses the apply caption whether or not a composition
  // is shown.
  if (!FComposing || Value) BtnAdd->setText(Q(Value ? ApplyCaption : AddCaption));
  UpdateBtnAdd();
}

void TFrmAddScreenSignal::SetMultiSelect(bool Value) {
  LBSignals->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  // Select all makes no sense when one line at most can be selected.
  BtnSelectAll->setEnabled(Value);
}

void TFrmAddScreenSignal::SetCombineAllowed(bool Value) {
  FCombineAllowed = Value;
  UpdateCombinationButtons();
}

void TFrmAddScreenSignal::PrepareInfo() {
  // Set first, because UpdateBtnAdd at the end enables the button unconditionally in this mode,
  // and the connections of the signal list check the flag before they react.
  FInfoMode = true;
  setWindowTitle(Q(InfoFormCaption));
  PnlSrcSignalsSelectButton->hide();
  PnlCombinationButtons->hide();
  ShowComposition(false);
  BtnCancel->hide();
  BtnAdd->setText(Q(InfoButtonCaption));
  BtnAdd->setFixedWidth(BtnCancel->minimumWidth());
  LBSignals->setSelectionMode(QAbstractItemView::SingleSelection);
  UpdateBtnAdd();
}

void TFrmAddScreenSignal::ShowInfo() {
  PrepareInfo();
  exec();
}

// ---- Selecting ----

TDynIntegerArray TFrmAddScreenSignal::SelectedSignals() const {
  // Result in list order, not in the order of clicking, and therefore ascending. The lines are
  // translated through FLineSignals because hidden kinds make line numbers differ from signal
  // indices.
  TDynIntegerArray Signals;
  for (int I = 0; I < LBSignals->topLevelItemCount(); ++I) {
    if (LBSignals->topLevelItem(I)->isSelected()) Signals.push_back(FLineSignals[static_cast<size_t>(I)]);
  }
  return Signals;
}

// Replaces the selection. Signals that are not listed, for example because their kind is switched
// off, are silently left out. The click handler runs once at the end rather than per line, and it
// resets FUnchanged.
void TFrmAddScreenSignal::SelectSignals(const TDynIntegerArray& Signals) {
  ++FUpdating;
  LBSignals->clearSelection();
  for (int I = 0; I < LBSignals->topLevelItemCount(); ++I) {
    const int32_t S = FLineSignals[static_cast<size_t>(I)];
    if (std::find(Signals.begin(), Signals.end(), S) != Signals.end()) {
      LBSignals->topLevelItem(I)->setSelected(true);
      // NoUpdate moves the current item without touching the selection; the default command could
      // drop lines selected in earlier rounds.
      LBSignals->setCurrentItem(LBSignals->topLevelItem(I), 0, QItemSelectionModel::NoUpdate);
    }
  }
  --FUpdating;
  LBSignalsClick();
}

// Whether all selected signals can join the composition as far as kind and sample count go.
// Dimensions are not compared here; AddToComposition does that and tells the user.
bool TFrmAddScreenSignal::SelectionFits() const {
  if (FFilesList == nullptr || FFileIndex < 0 || FFileIndex >= FFilesList->Count()) return false;
  const TCustomBaseEDFFile& File = *FFilesList->Files(FFileIndex);
  const TDynIntegerArray Signals = SelectedSignals();
  if (Signals.empty()) return false;
  // Count is 0 while nothing has fixed it, -1 for annotation signals and otherwise the samples per
  // record. It starts from the composition, so with 256 there a selected signal of 128 fails. With
  // an empty composition the first selected signal sets the value for the rest.
  int32_t Count = FCompositionSampleCount;
  for (const int32_t S : Signals) {
    const bool Annotation = CombinationSignalKindOf(File, S) == CombiKindAnnotation;
    const int32_t Samples = File.SignalInfo(S).SamplesPerRecord();
    if (Count == 0) {
      Count = Annotation ? -1 : Samples;
    } else if (Count == -1) {
      if (!Annotation) return false;
    } else if (Annotation || Samples != Count) {
      return false;
    }
  }
  return true;
}

void TFrmAddScreenSignal::UpdateCombinationButtons() {
  const bool Enabled = FCombineAllowed && !FInfoMode && SelectionFits();
  BtnCombiAdd->setEnabled(Enabled);
  BtnCombiSubtract->setEnabled(Enabled);
  LBFiles->setEnabled(!FComposing);
}

// Info mode always allows closing. Edit mode needs at least one composition line, add mode a
// composition or a selected signal, and both need a change since ShowDefinition last ran. Call it
// after the lists and flags have been updated, since it reads them all.
void TFrmAddScreenSignal::UpdateBtnAdd() {
  bool Enabled = false;
  if (FInfoMode) {
    Enabled = true;
  } else if (FEditMode) {
    Enabled = LBSignalComposition->topLevelItemCount() > 0 && !FUnchanged;
  } else {
    Enabled = (FComposing || !SelectedSignals().empty()) && !FUnchanged;
  }
  BtnAdd->setEnabled(Enabled);
}

void TFrmAddScreenSignal::LBSignalsClick() {
  FUnchanged = false;
  UpdateCombinationButtons();
  UpdateBtnAdd();
}

void TFrmAddScreenSignal::BtnSelectAllClick() {
  // selectAll would otherwise run LBSignalsClick through the selection signal and then once more
  // below.
  ++FUpdating;
  LBSignals->selectAll();
  --FUpdating;
  LBSignalsClick();
}

void TFrmAddScreenSignal::LBSignalsDblClick() {
  if (FComposing) {
    // The same condition as the button, so a double click cannot add what the button would refuse.
    if (BtnCombiAdd->isEnabled()) BtnCombiAddClick(false);
  } else {
    FConfirmOnRelease = true;
  }
}

// ---- Composing ----

int32_t TFrmAddScreenSignal::Weight(int32_t File, int32_t Signal) const {
  // Indices outside the known files or signals count as weight 0 instead of failing.
  if (File < 0 || static_cast<size_t>(File) >= FWeights.size()) return 0;
  const TDynIntegerArray& Row = FWeights[static_cast<size_t>(File)];
  if (Signal < 0 || static_cast<size_t>(Signal) >= Row.size()) return 0;
  return Row[static_cast<size_t>(Signal)];
}

void TFrmAddScreenSignal::ShowComposition(bool Value) {
  // isHidden, not isVisible: the dialog itself may not be shown yet.
  const bool Shown = !PnlCombination->isHidden();
  // Set even when the panel is already in the wanted state, since FComposing also steers
  // BtnAddClick, UpdateBtnAdd and the double click.
  FComposing = Value;
  if (Value && !Shown) {
    // The form grows by the composition part's width.
    resize(width() + std::max(200, PnlCombination->sizeHint().width()), height());
  }
  if (Value != Shown) PnlCombination->setVisible(Value);
  // The files list is locked while composing, so steps taken by hand draw on the file that is
  // shown.
  LBFiles->setEnabled(!Value);
}

// Changes the weight of one signal, or reports why it cannot and returns false. Both indices must
// be valid, and the caller must already have set FCompositionSampleCount and FCompositionBaseUnit.
bool TFrmAddScreenSignal::AddToComposition(int32_t FileIndex, int32_t Signal, bool Subtract) {
  const TCustomBaseEDFFile& File = *FFilesList->Files(FileIndex);
  int32_t& W = FWeights[static_cast<size_t>(FileIndex)][static_cast<size_t>(Signal)];
  // Annotation signals are either part of the composition or not: adding sets 1 however often it
  // is repeated, and subtracting sets 0. Sampled signals count up and down instead, so adding one
  // three times gives 3.
  if (FCompositionSampleCount < 1) {
    W = Subtract ? 0 : 1;
    return true;
  }
  const TCustomEDFSignalInfo& Info = File.SignalInfo(Signal);
  if (CombinationSignalKindOf(File, Signal) == CombiKindAnnotation ||
      Info.SamplesPerRecord() != FCompositionSampleCount) {
    MessageDlg("Cannot combine signals with different samplefrequencies.", TMsgDlgType::mtError, mbOK,
               "Different samplefrequencies");
    return false;
  }
  // Base dimensions are compared rather than the dimension texts, so signals whose texts differ
  // can still be combined when BaseDimension gives the same result.
  if (BaseDimension(Info.GetPhysicalDimension()) != FCompositionBaseUnit) {
    MessageDlg("Cannot combine signals with different dimensions.", TMsgDlgType::mtError, mbOK);
    return false;
  }
  W += Subtract ? -1 : 1;
  return true;
}

void TFrmAddScreenSignal::BtnCombiAddClick(bool Subtract) {
  if (FFilesList == nullptr || FFileIndex < 0 || FFileIndex >= FFilesList->Count()) return;
  FUnchanged = false;
  // Remembered because ShowComposition sets FComposing; a first step that fails has to close the
  // panel again.
  const bool WasComposing = FComposing;
  if (!WasComposing) BtnCombiClear->setEnabled(false);
  ShowComposition(true);
  if (FEditMode) {
    BtnAdd->setEnabled(true);
  } else {
    BtnAdd->setText(Q(CombinationCaption));
  }
  // A step that stops leaves the composition as it was before it.
  const TDynIntegerArrayArray WeightsBefore = FWeights;
  // The weights, the sample count and the base unit belong together and are restored together. If
  // the first of two signals is accepted into an empty composition and the second refused, the
  // first one's weight returns to 0 and the count to 0, so the next step can start with another
  // kind.
  const int32_t CountBefore = FCompositionSampleCount;
  const std::string UnitBefore = FCompositionBaseUnit;
  const TCustomBaseEDFFile& File = *FFilesList->Files(FFileIndex);
  const TDynIntegerArray Signals = SelectedSignals();
  if (!Signals.empty()) {
    const int32_t First = Signals.front();
    // The first selected signal fixes the kind and sample count of an empty composition. This has
    // to happen before AddToComposition, which takes a count below 1 for annotation signals.
    if (FCompositionSampleCount == 0) {
      FCompositionSampleCount =
          CombinationSignalKindOf(File, First) == CombiKindAnnotation ? -1 : File.SignalInfo(First).SamplesPerRecord();
    }
    if (FCompositionBaseUnit.empty()) {
      FCompositionBaseUnit = BaseDimension(File.SignalInfo(First).GetPhysicalDimension());
    }
  }
  bool Stopped = false;
  for (const int32_t S : Signals) {
    if (!AddToComposition(FFileIndex, S, Subtract)) {
      Stopped = true;
      break;
    }
  }
  if (Stopped) {
    FWeights = WeightsBefore;
    FCompositionSampleCount = CountBefore;
    FCompositionBaseUnit = UnitBefore;
  }
  RebuildComposition();
  if (!WasComposing && Stopped) {
    ShowComposition(false);
    if (!FEditMode) BtnAdd->setText(Q(AddCaption));
  }
  if (!Signals.empty()) BtnCombiClear->setEnabled(true);
  UpdateCombinationButtons();
  UpdateBtnAdd();
}

void TFrmAddScreenSignal::RebuildComposition() {
  // Refilling the list may change its selection, which must not count as a click.
  // FCompositionLines is copied right after SetComposition because it has to describe the lines
  // now shown.
  ++FUpdating;
  FrameComposition->SetComposition(FFilesList, FWeights);
  FCompositionLines = FrameComposition->Lines();
  --FUpdating;
}

// Zeroes the weights but keeps the shape of FWeights. Count 0 and an empty unit mean that the next
// signal may be of any kind.
void TFrmAddScreenSignal::ClearComposition() {
  for (TDynIntegerArray& Row : FWeights) std::fill(Row.begin(), Row.end(), 0);
  FCompositionSampleCount = 0;
  FCompositionBaseUnit.clear();
  RebuildComposition();
}

void TFrmAddScreenSignal::BtnCombiClearAllClick() {
  FUnchanged = false;
  ClearComposition();
  // In edit mode the composition stays open but empty, and there is nothing to apply until a
  // signal is added. Otherwise the dialog returns to plain selection.
  if (FEditMode) {
    BtnAdd->setEnabled(false);
  } else {
    ShowComposition(false);
    BtnAdd->setText(Q(AddCaption));
  }
  UpdateCombinationButtons();
  BtnCombiSubtract->setEnabled(BtnCombiAdd->isEnabled() || SelectionFits());
  UpdateBtnAdd();
}

void TFrmAddScreenSignal::BtnCombiClearClick() {
  const int Count = LBSignalComposition->topLevelItemCount();
  std::vector<int> Selected;
  for (int I = 0; I < Count; ++I) {
    if (LBSignalComposition->topLevelItem(I)->isSelected()) Selected.push_back(I);
  }
  if (Selected.empty()) return;
  // Clearing every line goes through Clear all, because zeroing weights alone would keep the old
  // sample count and base unit and so restrict what can be added next.
  if (static_cast<int>(Selected.size()) == Count) {
    BtnCombiClearAllClick();
    return;
  }
  FUnchanged = false;
  // With one line selected, the line above it is selected afterwards (the same position
  // when it was the first line).
  int Reselect = -1;
  if (Selected.size() == 1) {
    const int Line = Selected.front();
    if (Line > 0) {
      Reselect = Line - 1;
    } else if (Line + 1 < Count) {
      Reselect = 0;
    }
  }
  for (auto It = Selected.rbegin(); It != Selected.rend(); ++It) {
    // FCompositionLines translates a line into its file and signal. It still matches the selected
    // line numbers here, so all weights are zeroed before RebuildComposition replaces it.
    const auto [F, S] = FCompositionLines[static_cast<size_t>(*It)];
    FWeights[static_cast<size_t>(F)][static_cast<size_t>(S)] = 0;
  }
  RebuildComposition();
  if (Reselect >= 0 && Reselect < LBSignalComposition->topLevelItemCount()) {
    ++FUpdating;
    LBSignalComposition->topLevelItem(Reselect)->setSelected(true);
    LBSignalComposition->setCurrentItem(LBSignalComposition->topLevelItem(Reselect), 0, QItemSelectionModel::NoUpdate);
    --FUpdating;
  }
  if (FEditMode) BtnAdd->setEnabled(true);
  UpdateBtnAdd();
}

// Runs on any selection change, also when the selection becomes empty; BtnCombiClearClick returns
// early in that case.
void TFrmAddScreenSignal::LBSignalCompositionClick() { BtnCombiClear->setEnabled(true); }

// ---- Result ----

void TFrmAddScreenSignal::BtnAddClick() {
  // Writes the result and accepts the dialog. In info mode the result stays empty. Otherwise it is
  // one definition for the whole composition or one per selected signal.
  FResult.clear();
  if (FInfoMode) {
    accept();
    return;
  }
  if (FComposing) {
    // Each file's part carries its own index.
    std::string Text;
    for (size_t F = 0; F < FWeights.size(); ++F) {
      std::string Terms;
      for (size_t S = 0; S < FWeights[F].size(); ++S) {
        const int32_t W = FWeights[F][S];
        // A weight is written as repeated terms. Weights 0, 2, -1 in file 0 and 1 in file 1 give
        // 0:(+1+1-2);1:(+0). Signal indices start at 0 here, while the Nr column starts at 1.
        for (int32_t K = 0; K < std::abs(W); ++K) {
          Terms += Format("%s%d", {W < 0 ? "-" : "+", static_cast<int32_t>(S)});
        }
      }
      if (Terms.empty()) continue;
      Text += Format("%s%d:(%s)", {Text.empty() ? "" : ";", static_cast<int32_t>(F), Terms});
    }
    // A composition whose weights are all zero leaves FResult empty although the dialog is
    // accepted.
    if (!Text.empty()) FResult.push_back(Text);
  } else {
    // Plain selection gives one entry per signal, without a sign: signals 0 and 3 of file 2 become
    // 2:(0) and 2:(3).
    for (const int32_t S : SelectedSignals()) FResult.push_back(Format("%d:(%d)", {FFileIndex, S}));
  }
  accept();
}

// Splits on line feeds and drops carriage returns, so both line-end styles work. Empty lines in
// between are kept as empty entries, and a last line needs no line feed. ShowDefinition then shows
// the first entry alone.
void TFrmAddScreenSignal::SetResultText(const std::string& Text) {
  FResult.clear();
  std::string Line;
  for (const char C : Text) {
    if (C == '\r') continue;
    if (C == '\n') {
      FResult.push_back(Line);
      Line.clear();
    } else {
      Line += C;
    }
  }
  if (!Line.empty()) FResult.push_back(Line);
  ShowDefinition();
}

// Shows the first definition of FResult as a selection or a composition. A definition that cannot
// be parsed leaves the lists as they are and disables BtnAdd until the user changes something.
void TFrmAddScreenSignal::ShowDefinition() {
  TDynIntegerArrayArray Weights;
  const bool Valid = !FResult.empty() && ParseCombinationDefinition(FResult.front(), FFilesList, Weights);
  if (!Valid) {
    BtnAdd->setEnabled(false);
    FUnchanged = true;
    return;
  }
  const int32_t Kind = CheckCombinationWeights(Weights, FFilesList);
  int32_t FirstFile = -1;
  int32_t Used = 0;
  int32_t UsedSignal = -1;
  // Finds the first file with a non-zero weight and looks through all its signals before stopping.
  // Used counts that file's signals; with weights 0, 0 in file 0 and 1, 0, 1 in file 1, FirstFile
  // is 1, Used is 2 and UsedSignal is 2.
  for (size_t F = 0; F < Weights.size() && FirstFile < 0; ++F) {
    for (size_t S = 0; S < Weights[F].size(); ++S) {
      if (Weights[F][S] == 0) continue;
      FirstFile = static_cast<int32_t>(F);
      ++Used;
      UsedSignal = static_cast<int32_t>(S);
    }
  }
  // Must precede the filling below, which takes sample count and base unit from the first signal
  // only while the count is 0.
  ClearComposition();
  if (FirstFile >= 0 && Used == 1 && Kind == CombiKindAnnotation) {
    ShowComposition(false);
    // The file comes first because ListFile rebuilds the lines that SelectSignals then marks.
    SetFileIndex(FirstFile);
    SelectSignals({UsedSignal});
  } else if (FirstFile >= 0) {
    ShowComposition(true);
    if (!FEditMode) BtnAdd->setText(Q(CombinationCaption));
    SetFileIndex(FirstFile);
    // Every file's weights, not only the first file's (a definition that was read is
    // shown as it stands, without the questions of a composition step); the sample count
    // and the base unit come from the first signal used.
    for (size_t F = 0; F < Weights.size() && F < FWeights.size(); ++F) {
      const TCustomBaseEDFFile& File = *FFilesList->Files(static_cast<int32_t>(F));
      for (size_t S = 0; S < Weights[F].size() && S < FWeights[F].size(); ++S) {
        const int32_t W = Weights[F][S];
        if (W == 0) continue;
        const int32_t Signal = static_cast<int32_t>(S);
        if (FCompositionSampleCount == 0) {
          FCompositionSampleCount = Kind == CombiKindAnnotation ? -1 : File.SignalInfo(Signal).SamplesPerRecord();
          FCompositionBaseUnit = BaseDimension(File.SignalInfo(Signal).GetPhysicalDimension());
        }
        // Annotation signals carry no multiplicity, so any non-zero weight becomes 1, as in
        // AddToComposition.
        FWeights[F][S] = Kind == CombiKindAnnotation ? 1 : W;
      }
    }
    RebuildComposition();
  }
  LBSignals->setFocus();
  // Has to follow the calls above, since SelectSignals resets the flag through LBSignalsClick.
  // UpdateBtnAdd then keeps BtnAdd disabled until the user changes something.
  FUnchanged = true;
  UpdateCombinationButtons();
  UpdateBtnAdd();
}

}  // namespace quorvel
