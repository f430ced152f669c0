// The signal details window: the row tree, the general details of the selected source, its
// composition with the file header of the selected term, and its applied filters.
#include "viewer/display/dialogs/FrmShowSignalDetails.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <sstream>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/gui/graphics/Canvas.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFSignalInfo.h"
#include "recording/files/EDFFilesList.h"
#include "recording/filters/FilterFactory.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrameSignalComposition.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// One selection drives all the panels here. A selection change in the tree runs RefreshDetails,
// which empties the panels, stores the selected row and source index, and fills the general
// labels, the composition and the filter list from the source's combined signal. It then selects
// the first composition line and hands over to LBSignalCompositionClick, which uses the stored row
// and index again to find the file header of that term. Both methods clear their labels first and
// fill them afterwards, so an early return leaves empty fields and not those of an earlier
// selection.
const char* const DetailsSender = "TFrmShowSignalDetails";

// The owner becomes the Qt parent and deletes the label. Value labels start with an empty text and
// get their content from the refresh methods.
QLabel* DetailsLabel(const char* Name, const char* Text, QWidget* Owner) {
  auto* L = new QLabel(Text, Owner);
  L->setObjectName(Name);
  return L;
}

}  // namespace

// Rebuilds the filter from its text just to read its description and settings; the object is gone
// again on return, so the filter that works on the signal is not touched.
std::string AppliedFilterLine(const std::string& Part, double Fs) {
  std::unique_ptr<TCustomFilter> Filter;
  // A part the factory throws on and a part it returns null for end in the same line of text. One
  // unreadable part therefore costs one line, and the other parts of the chain are still listed.
  try {
    Filter = CreateFilterFromString(Part);
  } catch (const std::exception&) {
    Filter.reset();
  }
  if (!Filter) return Format("Invalid filter string: \"%s\"", {Part});
  // Zero stands for an unknown frequency, as RefreshDetails passes for a signal that is not of the
  // samples kind; the filter then keeps the frequency it has. The call comes before the
  // description and settings are read, so that they are read at the signal's rate.
  if (Fs > 0) Filter->SetSampleFrequency(Fs);
  std::string Line = Filter->Description() + ":";
  // The first two settings are left out and the upper bound is inclusive: with a SettingCount of
  // 4, settings 3 and 4 are printed, and with 2 the line ends at the colon.
  for (int32_t I = 3; I <= Filter->SettingCount(); ++I)
    Line += Format(" %s=%g%s", {Filter->SettingName(I), Filter->GetSetting(I), Filter->SettingUnit(I)});
  return Line;
}

// Builds the widgets first and attaches the handlers last, because RefreshDetails writes to labels
// and lists from all parts of the dialog and needs them to exist. Widgets are owned through their
// Qt parents, so the destructor has nothing to free.
TFrmShowSignalDetails::TFrmShowSignalDetails(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmShowSignalDetails");
  setWindowTitle("Signal details");

  PnlScreenSignals = new QWidget(this);
  PnlScreenSignals->setObjectName("PnlScreenSignals");
  Frame = new TFrameTreeViewSelectSignals(PnlScreenSignals);
  auto* TreeLayout = new QVBoxLayout(PnlScreenSignals);
  TreeLayout->setContentsMargins(0, 0, 0, 0);
  TreeLayout->addWidget(Frame);

  GBSelectedSignalDetails = new QGroupBox("Selected signal", this);
  GBSelectedSignalDetails->setObjectName("GBSelectedSignalDetails");
  PnlGeneralSignalDetails = new QWidget(GBSelectedSignalDetails);
  PnlGeneralSignalDetails->setObjectName("PnlGeneralSignalDetails");
  LblSignalLabel = DetailsLabel("LblSignalLabel", "Label:", PnlGeneralSignalDetails);
  LblSignalLabelValue = DetailsLabel("LblSignalLabelValue", "", PnlGeneralSignalDetails);
  LblSignalType = DetailsLabel("LblSignalType", "Type:", PnlGeneralSignalDetails);
  LblSignalTypeValue = DetailsLabel("LblSignalTypeValue", "", PnlGeneralSignalDetails);
  LblSampleFrequency = DetailsLabel("LblSampleFrequency", "Sample frequency:", PnlGeneralSignalDetails);
  LblSampleFrequencyValue = DetailsLabel("LblSampleFrequencyValue", "", PnlGeneralSignalDetails);
  auto* General = new QGridLayout(PnlGeneralSignalDetails);
  General->setContentsMargins(0, 0, 0, 0);
  General->addWidget(LblSignalLabel, 0, 0);
  General->addWidget(LblSignalLabelValue, 0, 1);
  General->addWidget(LblSignalType, 1, 0);
  General->addWidget(LblSignalTypeValue, 1, 1);
  General->addWidget(LblSampleFrequency, 2, 0);
  General->addWidget(LblSampleFrequencyValue, 2, 1);
  General->setColumnStretch(1, 1);

  PCSignalDetails = new QTabWidget(GBSelectedSignalDetails);
  PCSignalDetails->setObjectName("PCSignalDetails");
  // Created without a parent: addTab below makes the tab widget its owner. The same holds for
  // TSFilters.
  TSComposition = new QWidget;
  TSComposition->setObjectName("TSComposition");
  PnlSignalComposition = new QWidget(TSComposition);
  PnlSignalComposition->setObjectName("PnlSignalComposition");
  FrameSignalComposition = new TFrameSignalComposition(PnlSignalComposition);
  auto* CompositionLayout = new QVBoxLayout(PnlSignalComposition);
  CompositionLayout->setContentsMargins(0, 0, 0, 0);
  CompositionLayout->addWidget(FrameSignalComposition);
  GBSelectedSignalComponentDetails = new QGroupBox("Selected component", TSComposition);
  GBSelectedSignalComponentDetails->setObjectName("GBSelectedSignalComponentDetails");
  QWidget* G = GBSelectedSignalComponentDetails;
  Label2 = DetailsLabel("Label2", "From the header of its file:", G);
  LblDescFileName = DetailsLabel("LblDescFileName", "File:", G);
  LblFileName = DetailsLabel("LblFileName", "", G);
  // With the Ignored policy the text has no say in the width, so a long path cannot widen the
  // dialog. The minimum of 80 is also the lower limit used when the name is shortened in
  // LBSignalCompositionClick.
  LblFileName->setMinimumWidth(80);
  LblFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  LblSigCompName = DetailsLabel("LblSigCompName", "Signal index:", G);
  LblSignalIdx = DetailsLabel("LblSignalIdx", "", G);
  Label1 = DetailsLabel("Label1", "Label:", G);
  LblLabel = DetailsLabel("LblLabel", "", G);
  Label3 = DetailsLabel("Label3", "Transducer:", G);
  LblTransducer = DetailsLabel("LblTransducer", "", G);
  Label5 = DetailsLabel("Label5", "Physical range:", G);
  LblPhysiRange = DetailsLabel("LblPhysiRange", "", G);
  Label7 = DetailsLabel("Label7", "Prefiltering:", G);
  LblPreFilter = DetailsLabel("LblPreFilter", "", G);
  auto* Term = new QGridLayout(G);
  Term->addWidget(Label2, 0, 0, 1, 2);
  // Each pair is a caption and its value label, in display order. A new pair also needs its value
  // label in ClearTermDetails, or its text would outlive the selection.
  const std::pair<QLabel*, QLabel*> TermRows[] = {
      {LblDescFileName, LblFileName}, {LblSigCompName, LblSignalIdx}, {Label1, LblLabel},
      {Label3, LblTransducer},        {Label5, LblPhysiRange},        {Label7, LblPreFilter}};
  // Row 0 holds Label2, so the six pairs take rows 1 to 6. Line is 7 after the loop, and that
  // empty row gets the stretch, which keeps the pairs together at the top.
  int Line = 1;
  for (const auto& [Caption, Value] : TermRows) {
    Term->addWidget(Caption, Line, 0);
    Term->addWidget(Value, Line++, 1);
  }
  Term->setColumnStretch(1, 1);
  Term->setRowStretch(Line, 1);
  Splitter1 = new QSplitter(Qt::Vertical, TSComposition);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(PnlSignalComposition);
  Splitter1->addWidget(GBSelectedSignalComponentDetails);
  // Keeps a drag of the splitter handle from hiding either half completely.
  Splitter1->setChildrenCollapsible(false);
  auto* CompositionPage = new QVBoxLayout(TSComposition);
  CompositionPage->addWidget(Splitter1);
  PCSignalDetails->addTab(TSComposition, "Composition");

  TSFilters = new QWidget;
  TSFilters->setObjectName("TSFilters");
  GBAppliedScreenFilters = new QGroupBox("Applied screen filters", TSFilters);
  GBAppliedScreenFilters->setObjectName("GBAppliedScreenFilters");
  LBAppliedScreenFilters = new QListWidget(GBAppliedScreenFilters);
  LBAppliedScreenFilters->setObjectName("LBAppliedScreenFilters");
  auto* FiltersBox = new QVBoxLayout(GBAppliedScreenFilters);
  FiltersBox->addWidget(LBAppliedScreenFilters);
  auto* FiltersPage = new QVBoxLayout(TSFilters);
  FiltersPage->addWidget(GBAppliedScreenFilters);
  PCSignalDetails->addTab(TSFilters, "Filters");

  auto* Details = new QVBoxLayout(GBSelectedSignalDetails);
  Details->addWidget(PnlGeneralSignalDetails);
  Details->addWidget(PCSignalDetails, 1);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->addWidget(PnlScreenSignals);
  Splitter->addWidget(GBSelectedSignalDetails);
  // Extra width goes to the details when the dialog grows; the tree keeps stretch factor 0.
  Splitter->setStretchFactor(1, 1);
  Splitter->setChildrenCollapsible(false);
  // The tree wide enough for the labels of derivations.
  Splitter->setSizes({340, 540});

  PnlBottomBar = new QWidget(this);
  PnlBottomBar->setObjectName("PnlBottomBar");
  BtnClose = new QPushButton("Close", PnlBottomBar);
  BtnClose->setObjectName("BtnClose");
  BtnClose->setDefault(true);
  auto* Bottom = new QHBoxLayout(PnlBottomBar);
  Bottom->setContentsMargins(0, 6, 0, 6);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnClose);
  Bottom->addStretch(1);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Splitter, 1);
  Main->addWidget(PnlBottomBar);
  resize(900, 540);

  // The tree shows sources below their rows because details exist for a single source, and it
  // allows one selection because the panels can describe just one.
  Frame->SetShowSelectBy(false);
  Frame->SetMultiSelect(false);
  Frame->SetShowSourceSignals(true);
  Frame->SetColumns({ckPaneSignals, ckSignalType});
  // Assigned after the tree's options, so a selection change they might cause does not run the
  // refresh. The tree passes itself as argument, which is ignored: RefreshDetails asks Frame
  // directly.
  Frame->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { RefreshDetails(); };
  connect(FrameSignalComposition->LBSignalComposition, &QTreeWidget::itemSelectionChanged, this,
          Guarded(DetailsSender, "LBSignalCompositionClick", [this] { LBSignalCompositionClick(); }));
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
  // No rows are set yet, so this puts the dialog in its empty state, with the sample frequency
  // caption disabled.
  RefreshDetails();
}

TFrmShowSignalDetails::~TFrmShowSignalDetails() = default;

// The list must outlive its use here, since FRow points to one of its rows. The refresh at the end
// runs even if the tree reports no selection change, and so replaces a row and index that may
// still belong to the previous list.
void TFrmShowSignalDetails::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  FRows = List;
  Frame->SetCalibrationLinks(List);
  RefreshDetails();
}

void TFrmShowSignalDetails::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  Frame->SetDefaultCalibrations(List);
}

// Before the dialog is laid out the label width is not the final one, so the term is filled in
// again here. Running just the term handler, not RefreshDetails, leaves the composition and its
// selected line as they are.
void TFrmShowSignalDetails::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall(DetailsSender, "FormShow", [this] { LBSignalCompositionClick(); });
}

// Empties the values and leaves the captions. The tooltip holds the full file name and needs its
// own reset, because clear() removes just the text.
void TFrmShowSignalDetails::ClearTermDetails() {
  for (QLabel* L : {LblFileName, LblSignalIdx, LblLabel, LblTransducer, LblPhysiRange, LblPreFilter}) L->clear();
  LblFileName->setToolTip(QString());
}

void TFrmShowSignalDetails::RefreshDetails() {
  // 1. Everything empty.
  for (QLabel* L : {LblSignalLabelValue, LblSignalTypeValue, LblSampleFrequencyValue}) L->clear();
  ClearTermDetails();
  LblSampleFrequency->setEnabled(false);
  FrameSignalComposition->Clear();
  LBAppliedScreenFilters->clear();
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  // Row and index are preset to null and -1, so a call that leaves them alone reads as no
  // selection.
  Frame->GetFirstSelected(Row, SourceIndex);
  // Stored before the check below, so that LBSignalCompositionClick also sees an empty selection
  // and does not work with the previous row.
  FRow = Row;
  FSourceIndex = SourceIndex;
  if (Row == nullptr || SourceIndex < 0) return;
  const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(SourceIndex);
  const TCustomEDFCombiSignal* Signal = Source != nullptr ? Source->GetCombiSignal() : nullptr;
  if (Signal == nullptr) return;
  // 2. Label, kind and sample frequency.
  const bool Annotations = Source->IsAnnotationSource();
  LblSignalLabelValue->setText(ByteTextToQString(Signal->DerivedLabel()));
  LblSignalTypeValue->setText(Annotations ? "Annotations" : "Samples");
  double Fs = 0;
  // The kind check is what makes the static_cast valid. For other signals Fs stays 0, which
  // AppliedFilterLine takes as unknown, and the caption stays disabled.
  if (!Annotations && Signal->Kind() == CombiKindSamplesSignal) {
    Fs = static_cast<double>(static_cast<const TCustomEDFSamplesCombiSignal*>(Signal)->SampleFrequency());
    LblSampleFrequency->setEnabled(true);
    LblSampleFrequencyValue->setText(
        QString::fromStdString(FloatToStrF(Fs, TFloatFormat::ffGeneral, 18, 0, UserDefaultFormatSettings()) + " Hz"));
  }
  // 3. The composition.
  TDynIntegerArrayArray Weights;
  // A definition that does not parse leaves the composition as Clear() left it; the general labels
  // and the filters are shown all the same.
  if (ParseCombinationDefinition(Signal->Definition(), Signal->FilesList(), Weights))
    FrameSignalComposition->SetComposition(Signal->FilesList(), Weights);
  // 4. The filters.
  if (!Annotations) {
    // Parts are separated by white space, and repeated or leading blanks give no empty items: a
    // text of two parts makes two lines. The text of an annotation source is not split and goes in
    // as one line below.
    std::istringstream Parts(Signal->FilterText());
    std::string Part;
    while (Parts >> Part) LBAppliedScreenFilters->addItem(QString::fromStdString(AppliedFilterLine(Part, Fs)));
  } else if (!Signal->FilterText().empty()) {
    LBAppliedScreenFilters->addItem(QString::fromStdString(Signal->FilterText()));
  }
  // 5. The first term.
  if (FrameSignalComposition->LineCount() > 0) FrameSignalComposition->SelectLine(0);
  // Called directly as well, because without lines there is no selection signal. If SelectLine did
  // raise it, the second run just writes the same texts again.
  LBSignalCompositionClick();
}

// Looks the signal up anew from FRow and FSourceIndex instead of keeping a pointer to it. Each
// missing link on the way to the file returns with the labels already cleared.
void TFrmShowSignalDetails::LBSignalCompositionClick() {
  ClearTermDetails();
  const int32_t Line = FrameSignalComposition->SelectedLine();
  if (Line < 0 || FRow == nullptr || FSourceIndex < 0) return;
  const TEDFSourceDataToScreenSignalLink* Source = FRow->GetSource(FSourceIndex);
  const TCustomEDFCombiSignal* Signal = Source != nullptr ? Source->GetCombiSignal() : nullptr;
  if (Signal == nullptr || Signal->FilesList() == nullptr) return;
  // The pair holds positions in the signal's own files list and in that file. A definition can
  // name a file or signal beyond what is loaded, hence the two count checks before the header is
  // read.
  const auto [FileIndex, SignalIndex] = FrameSignalComposition->Lines()[static_cast<size_t>(Line)];
  if (FileIndex >= Signal->FilesList()->Count()) return;
  const TCustomBaseEDFFile* File = Signal->FilesList()->Files(FileIndex);
  if (File == nullptr || SignalIndex >= File->SignalCount()) return;
  const QString Name = QString::fromStdString(File->FileName());
  // Shortening in the middle keeps the start of the path and the file name at its end readable.
  // The single ellipsis character Qt inserts is replaced by three dots, and the tooltip carries
  // the full name.
  LblFileName->setText(LblFileName->fontMetrics()
                           .elidedText(Name, Qt::ElideMiddle, std::max(LblFileName->width(), 80))
                           .replace(QChar(0x2026), "..."));
  LblFileName->setToolTip(Name);
  const TCustomEDFSignalInfo& Info = File->SignalInfo(SignalIndex);
  LblSignalIdx->setText(QString::number(SignalIndex));
  // Header texts go through ByteTextToQString as they come from the file as bytes, while the file
  // name above is read as UTF-8 by fromStdString.
  LblLabel->setText(ByteTextToQString(Info.Label()));
  LblTransducer->setText(ByteTextToQString(Info.Transducer()));
  // A calibrated signal from -3200 to 3200 with dimension uV reads "-3200 - 3200 uV". Without
  // calibration the limits are not shown at all.
  LblPhysiRange->setText(Info.Calibrated()
                             ? ByteTextToQString(Format("%g - %g %s", {Info.PhysicalMinimum(), Info.PhysicalMaximum(),
                                                                       Info.GetPhysicalDimension()}))
                             : QString("Not calibrated"));
  LblPreFilter->setText(ByteTextToQString(Info.Prefiltering()));
}

}  // namespace quorvel
