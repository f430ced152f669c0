// The EDF+ signal wizard: the defaults of every exported signal, the pages, the EDF+ checks
// of the four texts and the editors behind the page's buttons.
#include "viewer/display/export/FrmEditEDFplusSignalInfo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/FrmBuildEDFplusSignalLabel.h"
#include "viewer/display/export/FrmEditEDFplusSignalPhysiDimField.h"
#include "viewer/display/export/FrmEditExportedSignalInfoField.h"
#include "viewer/display/export/HeaderFieldCheck.h"

namespace quorvel {

namespace {

// Field widths in characters that Validate hands to HeaderFieldProblem. TextWidth serves both the
// prefilter and the transducer text, and also limits the two text choosers.
constexpr int32_t LabelWidth = 16;
constexpr int32_t DimensionWidth = 8;
constexpr int32_t TextWidth = 80;

// The size is passed explicitly, so the conversion does not depend on a terminating zero. It
// decodes UTF-8, which is what toStdString in StorePage produces, so a text survives the way to a
// field and back.
QString QSig(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Compares by SameText, not byte by byte. An empty list gives true without touching front(), but a
// caller that then uses front() itself must check for emptiness first.
bool AllSameText(const std::vector<std::string>& Texts) {
  return std::all_of(Texts.begin(), Texts.end(), [&](const std::string& T) { return SameText(T, Texts.front()); });
}

// The standard dimensions of the label's signal type (none for a label that is no EDF+ label).
std::vector<std::string> TypeDimensions(const std::string& Label) {
  std::vector<std::string> Result;
  if (!IsEDFplusSignalLabel(Label)) return Result;
  const int32_t Type = SignalTypeOfLabel(Label);
  // Keeps the table index below in bounds when the label maps to no signal type.
  if (Type < 0 || Type >= SignalTypeCount) return Result;
  // Empty entries of the type's row are skipped, so the result may hold fewer dimensions than the
  // row has entries, or none.
  for (const char* D : SignalTypeDimensions[static_cast<size_t>(Type)])
    if (*D != '\0') Result.emplace_back(D);
  return Result;
}

}  // namespace

// Builds the starting texts of one page. Label and dimension come from the calibration row,
// transducer and prefilter from the terms of the combined signal. Where the terms disagree, the
// text stays empty and its ToChoose flag makes Validate hold back OK until the user has picked
// one.
TExportedSignalTexts DefaultExportedSignalTexts(const TEDFSourceDataToScreenSignalLink& Source) {
  TExportedSignalTexts T;
  const TQVEDFCalibration* Row = Source.GetCalibration();
  T.Label = Row != nullptr ? Row->Label() : std::string();
  // Without a calibration row the source's own dimension is used, and the label stays empty.
  const std::string RowDimension = Row != nullptr ? Row->Unit() : Source.GetDimension();
  T.Dimension = RowDimension;
  const std::vector<std::string> Standard = TypeDimensions(T.Label);
  // The dimension is replaced only when the label has standard dimensions and none of them shares
  // its base with the row's. A label that is no EDF+ label gives an empty list and so keeps the
  // dimension as it is.
  if (!Standard.empty() && std::none_of(Standard.begin(), Standard.end(),
                                        [&](const std::string& D) { return SameBaseDimension(RowDimension, D); })) {
    const char Prefix = DimensionPrefix(RowDimension);
    // The row's prefix is carried over to the first standard dimension: prefix 'm' with "V" gives
    // "mV". A zero or blank prefix adds nothing, giving "V".
    T.Dimension = (Prefix != '\0' && Prefix != ' ' ? std::string(1, Prefix) : std::string()) + Standard.front();
  }
  const TCustomEDFCombiSignal* Signal = Source.GetCombiSignal();
  std::string Chain;
  if (Signal != nullptr) {
    Chain = Signal->GetFilterChainText();
    // One choice per term in term order, duplicates included, so both lists have SourceCount
    // entries at this point.
    for (int32_t I = 0; I < Signal->SourceCount(); ++I) {
      const TCustomEDFCombinationSignalSource* Term = Signal->GetSource(I);
      T.TransducerChoices.push_back(Term->SignalInfo().Transducer());
      T.PrefilterChoices.push_back(Term->SignalInfo().Prefiltering());
    }
  }
  if (!T.TransducerChoices.empty()) {
    // When all terms agree by SameText, the first term's spelling is taken.
    if (AllSameText(T.TransducerChoices))
      T.Transducer = T.TransducerChoices.front();
    else
      T.TransducerToChoose = true;
  }
  if (!T.PrefilterChoices.empty()) {
    if (AllSameText(T.PrefilterChoices)) {
      const std::string& First = T.PrefilterChoices.front();
      // The signal's own filter chain follows the filtering already stated by the recording:
      // "HP:0.1Hz" and chain "LP:35Hz" give "HP:0.1Hz LP:35Hz". With an empty first text the chain
      // stands alone, without a leading blank.
      T.Prefilter = First + (First.empty() ? "" : " ") + Chain;
    } else {
      T.PrefilterToChoose = true;
    }
  }
  // Added only after the comparison above, so the chain is offered as a choice but can never make
  // agreeing terms count as different. Without a combined signal the list holds just one empty
  // text.
  T.PrefilterChoices.push_back(Chain);
  return T;
}

TFrmEditEDFplusSignalInfo::TFrmEditEDFplusSignalInfo(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditEDFplusSignalInfo");
  setWindowTitle("EDF+ signal information");
  const auto Label = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* L = new QLabel(Caption, Owner);
    L->setObjectName(Name);
    return L;
  };
  const auto Button = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* B = new QPushButton(Caption, Owner);
    B->setObjectName(Name);
    return B;
  };
  const auto Edit = [](const char* Name, QWidget* Owner) {
    auto* E = new QLineEdit(Owner);
    E->setObjectName(Name);
    return E;
  };
  PnlTop = new QWidget(this);
  PnlTop->setObjectName("PnlTop");
  LblManual = Label("LblManual",
                    "EDF+ asks for a label of at most 16 characters that starts with a signal type, a physical "
                    "dimension of at most 8 characters, and prefiltering and transducer texts of at most 80. "
                    "Red fields must be corrected, orange ones do not follow the EDF+ conventions.",
                    PnlTop);
  LblManual->setWordWrap(true);
  GBSignalInformation = new QGroupBox("Signal", this);
  GBSignalInformation->setObjectName("GBSignalInformation");
  LblSignalLabel = Label("LblSignalLabel", "Label:", GBSignalInformation);
  EdtLabel = Edit("EdtLabel", GBSignalInformation);
  BtnBuildSignalLabel = Button("BtnBuildSignalLabel", "...", GBSignalInformation);
  LbLPhysiDim = Label("LbLPhysiDim", "Physical dimension:", GBSignalInformation);
  CBPhysicalDimension = new QComboBox(GBSignalInformation);
  CBPhysicalDimension->setObjectName("CBPhysicalDimension");
  CBPhysicalDimension->setEditable(true);
  // Pressing Enter on a typed dimension must not add it to the list, which ShowPage fills with the
  // prefixed forms of the page's dimension.
  CBPhysicalDimension->setInsertPolicy(QComboBox::NoInsert);
  BTnBuildPhysiDim = Button("BTnBuildPhysiDim", "...", GBSignalInformation);
  LblPreFilter = Label("LblPreFilter", "Prefiltering:", GBSignalInformation);
  EdtPreFilter = Edit("EdtPreFilter", GBSignalInformation);
  BtnEditFilter = Button("BtnEditFilter", "...", GBSignalInformation);
  LblTransducer = Label("LblTransducer", "Transducer:", GBSignalInformation);
  EdtTransducer = Edit("EdtTransducer", GBSignalInformation);
  BtnEditTransducer = Button("BtnEditTransducer", "...", GBSignalInformation);
  BtnBack = Button("BtnBack", "< Back", GBSignalInformation);
  BtnNext = Button("BtnNext", "Next >", GBSignalInformation);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnResetDef = Button("BtnResetDef", "Reset to default", PnlBottom);
  BtnOk = Button("BtnOk", "OK", PnlBottom);
  BtnOk->setDefault(true);
  BtnCancel = Button("BtnCancel", "Cancel", PnlBottom);

  auto* Top = new QVBoxLayout(PnlTop);
  Top->addWidget(LblManual);
  auto* Grid = new QGridLayout(GBSignalInformation);
  Grid->addWidget(LblSignalLabel, 0, 0);
  Grid->addWidget(EdtLabel, 0, 1);
  Grid->addWidget(BtnBuildSignalLabel, 0, 2);
  Grid->addWidget(LbLPhysiDim, 1, 0);
  Grid->addWidget(CBPhysicalDimension, 1, 1);
  Grid->addWidget(BTnBuildPhysiDim, 1, 2);
  Grid->addWidget(LblPreFilter, 2, 0);
  Grid->addWidget(EdtPreFilter, 2, 1);
  Grid->addWidget(BtnEditFilter, 2, 2);
  Grid->addWidget(LblTransducer, 3, 0);
  Grid->addWidget(EdtTransducer, 3, 1);
  Grid->addWidget(BtnEditTransducer, 3, 2);
  // Only the column of the edits grows with the dialog; captions and buttons keep their width.
  Grid->setColumnStretch(1, 1);
  // Back ends 10 pixels left of the group's centre, Next starts 10 pixels right of it.
  auto* Paging = new QHBoxLayout;
  Paging->addStretch(1);
  Paging->addWidget(BtnBack);
  Paging->addSpacing(20);
  Paging->addWidget(BtnNext);
  Paging->addStretch(1);
  Grid->addLayout(Paging, 4, 0, 1, 3);
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addWidget(BtnResetDef);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnOk);
  Bottom->addWidget(BtnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlTop);
  Main->addWidget(GBSignalInformation);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);
  resize(560, 330);

  // Every handler runs inside Guarded, because an exception must not escape from a slot into Qt's
  // event loop. The name given is the one the guard receives for that handler.
  const auto Connect = [this](QPushButton* B, const char* Name, void (TFrmEditEDFplusSignalInfo::*Handler)()) {
    connect(B, &QPushButton::clicked, this,
            Guarded("TFrmEditEDFplusSignalInfo", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Connect(BtnNext, "BtnNextClick", &TFrmEditEDFplusSignalInfo::BtnNextClick);
  Connect(BtnBack, "BtnBackClick", &TFrmEditEDFplusSignalInfo::BtnBackClick);
  Connect(BtnOk, "BtnOkClick", &TFrmEditEDFplusSignalInfo::BtnOkClick);
  Connect(BtnResetDef, "BtnResetDefClick", &TFrmEditEDFplusSignalInfo::BtnResetDefClick);
  Connect(BtnBuildSignalLabel, "BtnBuildSignalLabelClick", &TFrmEditEDFplusSignalInfo::BtnBuildSignalLabelClick);
  Connect(BTnBuildPhysiDim, "BTnBuildPhysiDimClick", &TFrmEditEDFplusSignalInfo::BTnBuildPhysiDimClick);
  Connect(BtnEditFilter, "BtnEditFilterClick", &TFrmEditEDFplusSignalInfo::BtnEditFilterClick);
  Connect(BtnEditTransducer, "BtnEditTransducerClick", &TFrmEditEDFplusSignalInfo::BtnEditTransducerClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // One handler serves all four fields: StorePage reads the whole page anyway, so it need not know
  // which field changed.
  const auto Change = Guarded("TFrmEditEDFplusSignalInfo", "FieldChange", [this] { FieldChange(); });
  for (QLineEdit* E : {EdtLabel, EdtPreFilter, EdtTransducer}) connect(E, &QLineEdit::textChanged, this, Change);
  connect(CBPhysicalDimension, &QComboBox::editTextChanged, this, Change);
  // There are no signals yet, so this shows an empty page, "Signal 0 of 0", with Back, Next and OK
  // disabled.
  ShowPage(0);
}

// Runs a nested editor through the ShowModal hook when one is set, else through ExecPlacedDialog.
// The callers compare the result with QDialog::Accepted, so a hook must return a QDialog result
// code.
int TFrmEditEDFplusSignalInfo::Run(QDialog& Dialog) { return ShowModal ? ShowModal(Dialog) : ExecPlacedDialog(Dialog); }

// Setting the same container again does nothing, because Rebuild throws away what the user has
// typed. The two setters below return early for the same reason.
void TFrmEditEDFplusSignalInfo::SetContainer(TQVEDFPanelContainer* Container) {
  if (Container == FContainer) return;
  FContainer = Container;
  Rebuild();
}

void TFrmEditEDFplusSignalInfo::SetTimeWindowIndex(int32_t Index) {
  if (Index == FWindow) return;
  FWindow = Index;
  Rebuild();
}

void TFrmEditEDFplusSignalInfo::SetExportedSignals(const TDynLinkArray& Sources) {
  if (Sources == FSources) return;
  FSources = Sources;
  Rebuild();
}

// Recomputes every page from FSources and returns to the first one; edits are lost. Null and
// annotation sources get no page, so a page number is not an index into FSources: with EEG,
// annotations, EMG, page 1 is the EMG.
void TFrmEditEDFplusSignalInfo::Rebuild() {
  FSignals.clear();
  for (const TEDFSourceDataToScreenSignalLink* Source : FSources)
    if (Source != nullptr && !Source->IsAnnotationSource()) FSignals.push_back(DefaultExportedSignalTexts(*Source));
  // Must precede ShowPage, which sets the flag again at once when there is only one page.
  FLastPageSeen = false;
  ShowPage(0);
}

// The four getters return parallel arrays with one entry per page, in source order without null
// and annotation sources. They read the stored texts, not the controls.
TDynStringArray TFrmEditEDFplusSignalInfo::GetLabels() const {
  TDynStringArray Result;
  for (const auto& S : FSignals) Result.push_back(S.Label);
  return Result;
}

TDynStringArray TFrmEditEDFplusSignalInfo::GetPhysicalDimensions() const {
  TDynStringArray Result;
  for (const auto& S : FSignals) Result.push_back(S.Dimension);
  return Result;
}

TDynStringArray TFrmEditEDFplusSignalInfo::GetPrefilters() const {
  TDynStringArray Result;
  for (const auto& S : FSignals) Result.push_back(S.Prefilter);
  return Result;
}

TDynStringArray TFrmEditEDFplusSignalInfo::GetTransducers() const {
  TDynStringArray Result;
  for (const auto& S : FSignals) Result.push_back(S.Transducer);
  return Result;
}

void TFrmEditEDFplusSignalInfo::StorePage() {
  // With no signals FPage is 0 and PageCount() is 0, so this also keeps the index below off an
  // empty vector.
  if (FPage < 0 || FPage >= PageCount()) return;
  TExportedSignalTexts& S = FSignals[static_cast<size_t>(FPage)];
  S.Label = EdtLabel->text().toStdString();
  S.Dimension = CBPhysicalDimension->currentText().toStdString();
  S.Prefilter = EdtPreFilter->text().toStdString();
  S.Transducer = EdtTransducer->text().toStdString();
}

// Loads a page into the controls and does not save the one being left, so callers that want to
// keep its edits call StorePage first.
void TFrmEditEDFplusSignalInfo::ShowPage(int32_t Index) {
  // Zero pages are handled apart, since std::clamp is undefined when its upper bound, here -1,
  // lies below the lower one.
  FPage = PageCount() == 0 ? 0 : std::clamp(Index, 0, PageCount() - 1);
  // The setters below emit change signals while FPage already names the new page. Without this
  // flag the first setText would run StorePage and write the previous page's remaining texts into
  // the new page, which S refers to.
  FShowing = true;
  const bool Has = PageCount() > 0;
  const TExportedSignalTexts Empty;
  const TExportedSignalTexts& S = Has ? FSignals[static_cast<size_t>(FPage)] : Empty;
  EdtLabel->setText(QSig(S.Label));
  CBPhysicalDimension->clear();
  for (const std::string& D : PrefixedDimensions(BaseDimension(S.Dimension))) CBPhysicalDimension->addItem(QSig(D));
  // Comes after the items, because the first item added to an empty combo box becomes current and
  // puts its own text in the edit.
  CBPhysicalDimension->setEditText(QSig(S.Dimension));
  EdtPreFilter->setText(QSig(S.Prefilter));
  EdtTransducer->setText(QSig(S.Transducer));
  FShowing = false;
  // An exact comparison, unlike AllSameText: choices that SameText treats as equal but that differ
  // in spelling still enable the button.
  const auto Differ = [](const std::vector<std::string>& Choices) {
    return Choices.size() > 1 &&
           !std::all_of(Choices.begin(), Choices.end(), [&](const std::string& C) { return C == Choices.front(); });
  };
  BtnEditTransducer->setEnabled(Has && Differ(S.TransducerChoices));
  BtnEditFilter->setEnabled(Has && Differ(S.PrefilterChoices));
  BtnBack->setEnabled(FPage > 0);
  BtnNext->setEnabled(FPage < PageCount() - 1);
  // With three signals this happens on reaching page index 2. It stays set when the user pages
  // back, and must be set before Validate reads it.
  if (FPage >= PageCount() - 1) FLastPageSeen = true;
  GBSignalInformation->setTitle(
      QSig("Signal " + std::to_string(Has ? FPage + 1 : 0) + " of " + std::to_string(PageCount())));
  Validate();
}

void TFrmEditEDFplusSignalInfo::FieldChange() {
  if (FShowing) return;
  StorePage();
  Validate();
}

// Checks every page, since OK depends on all of them, but colours only the fields of the current
// one.
void TFrmEditEDFplusSignalInfo::Validate() {
  // OK needs the last page to have been shown, so the user cannot accept the defaults of several
  // signals from the first page.
  bool AllValid = FLastPageSeen;
  for (int32_t I = 0; I < PageCount(); ++I) {
    const TExportedSignalTexts& S = FSignals[static_cast<size_t>(I)];
    const bool Current = I == FPage;
    // The label; a legal one that is no EDF+ label is light orange.
    const std::string LabelProblem = HeaderFieldProblem(S.Label, LabelWidth);
    const bool PlusLabel = IsEDFplusSignalLabel(S.Label);
    // The dimension: in the window colour when it fits the label's signal type.
    const std::string DimensionProblem = HeaderFieldProblem(S.Dimension, DimensionWidth);
    // Either test is enough. This and PlusLabel only choose between the window colour and orange;
    // they do not hold back OK.
    const bool FitsType =
        IsEDFplusSignalLabel(S.Label, S.Dimension) || IsDimensionOfSignalType(SignalTypeOfLabel(S.Label), S.Dimension);
    // Returns -1 when a choice is still due, 0 for a text HeaderFieldProblem rejects and 1 for a
    // good one. An empty text without the ToChoose flag goes through the normal check.
    const auto TextState = [](const std::string& Text, bool ToChoose, std::string& Problem) {
      if (Text.empty() && ToChoose) {
        Problem = "Choose a text with the button beside the field";
        return -1;
      }
      Problem = HeaderFieldProblem(Text, TextWidth);
      return Problem.empty() ? 1 : 0;
    };
    std::string PrefilterProblem, TransducerProblem;
    const int PrefilterState = TextState(S.Prefilter, S.PrefilterToChoose, PrefilterProblem);
    const int TransducerState = TextState(S.Transducer, S.TransducerToChoose, TransducerProblem);
    AllValid =
        AllValid && LabelProblem.empty() && DimensionProblem.empty() && PrefilterState > 0 && TransducerState > 0;
    // Must stay below the update of AllValid, or problems on other pages would not count.
    if (!Current) continue;
    ShowFieldState(EdtLabel,
                   !LabelProblem.empty() ? clRed
                   : PlusLabel           ? clWindow
                                         : clEDFplusConventionWarning,
                   LabelProblem);
    ShowFieldState(CBPhysicalDimension,
                   !DimensionProblem.empty() ? clRed
                   : FitsType                ? clWindow
                                             : clEDFplusConventionWarning,
                   DimensionProblem);
    // Only the state -1 locks the field, which sends the user to the button. A rejected text (0)
    // is red too but stays editable, so it can be corrected.
    EdtPreFilter->setEnabled(PrefilterState >= 0);
    ShowFieldState(EdtPreFilter, PrefilterState > 0 ? clWindow : clRed, PrefilterProblem);
    EdtTransducer->setEnabled(TransducerState >= 0);
    ShowFieldState(EdtTransducer, TransducerState > 0 ? clWindow : clRed, TransducerProblem);
  }
  BtnOk->setEnabled(PageCount() > 0 && AllValid);
}

void TFrmEditEDFplusSignalInfo::BtnNextClick() {
  // Stored before ShowPage overwrites the controls.
  StorePage();
  ShowPage(FPage + 1);
}

void TFrmEditEDFplusSignalInfo::BtnBackClick() {
  StorePage();
  ShowPage(FPage - 1);
}

void TFrmEditEDFplusSignalInfo::BtnOkClick() {
  StorePage();
  accept();
}

// Resets the current page only, including its ToChoose flags, so OK can become disabled again. The
// other pages and FLastPageSeen are kept.
void TFrmEditEDFplusSignalInfo::BtnResetDefClick() {
  int32_t Sampled = 0;
  for (const TEDFSourceDataToScreenSignalLink* Source : FSources) {
    if (Source == nullptr || Source->IsAnnotationSource()) continue;
    // Counts sources with the same filter as Rebuild, so that the count matches page numbers. For
    // EEG, annotations, EMG on page 1, the EEG is 0, the annotations are skipped and the EMG
    // matches as 1.
    if (Sampled++ == FPage) FSignals[static_cast<size_t>(FPage)] = DefaultExportedSignalTexts(*Source);
  }
  ShowPage(FPage);
}

void TFrmEditEDFplusSignalInfo::BtnBuildSignalLabelClick() {
  TFrmBuildEDFplusSignalLabel Builder(this);
  Builder.SetLabel(EdtLabel->text().toStdString());
  if (Run(Builder) != QDialog::Accepted) return;
  // The change signal of setText runs FieldChange, which stores and validates the new label. After
  // a cancel nothing is touched.
  EdtLabel->setText(QSig(Builder.GetLabel()));
}

void TFrmEditEDFplusSignalInfo::BTnBuildPhysiDimClick() {
  TFrmEditEDFplusSignalPhysiDimField Chooser(this);
  // The chooser gets label and dimension as they stand in the controls.
  Chooser.SetSignalLabel(EdtLabel->text().toStdString());
  Chooser.SetDimension(CBPhysicalDimension->currentText().toStdString());
  if (Run(Chooser) != QDialog::Accepted) return;
  CBPhysicalDimension->setEditText(QSig(Chooser.GetDimension()));
}

void TFrmEditEDFplusSignalInfo::BtnEditFilterClick() {
  if (PageCount() == 0) return;
  // This reference is held while the chooser is open, so FSignals must not be rebuilt during that
  // time.
  TExportedSignalTexts& S = FSignals[static_cast<size_t>(FPage)];
  TFrmEditExportedSignalInfoField Chooser(this);
  Chooser.SetFieldName("Prefilter");
  Chooser.SetMaxLength(TextWidth);
  Chooser.SetAvailableValues(S.PrefilterChoices);
  Chooser.SetValue(S.Prefilter);
  if (Run(Chooser) != QDialog::Accepted) return;
  // Cleared before the text is set, because setText already triggers Validate. From here on an
  // empty prefilter counts as a decision and no longer as a choice still due.
  S.PrefilterToChoose = false;
  EdtPreFilter->setText(QSig(Chooser.GetValue()));
  // Needed when the chosen text equals the one shown, for instance an empty one: Qt then emits no
  // textChanged, and the field would stay locked and red although the flag is cleared.
  FieldChange();
}

// Works like BtnEditFilterClick, with the same order: clear the flag, set the text, then call
// FieldChange in case the text did not change.
void TFrmEditEDFplusSignalInfo::BtnEditTransducerClick() {
  if (PageCount() == 0) return;
  TExportedSignalTexts& S = FSignals[static_cast<size_t>(FPage)];
  TFrmEditExportedSignalInfoField Chooser(this);
  Chooser.SetFieldName("Transducer");
  Chooser.SetMaxLength(TextWidth);
  Chooser.SetAvailableValues(S.TransducerChoices);
  Chooser.SetValue(S.Transducer);
  if (Run(Chooser) != QDialog::Accepted) return;
  S.TransducerToChoose = false;
  EdtTransducer->setText(QSig(Trim(Chooser.GetValue())));
  FieldChange();
}

}  // namespace quorvel
