// The annotation import chooser: source files and their annotation signals, the check list of annotations
// and the rule-based select and deselect.
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/FileOperations.h"
#include "foundation/Prompter.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FrmWaitForThreadToFinish.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"

namespace quorvel {

namespace {

// Passes the length along, so a text with a zero byte in it is not cut there. The bytes are read
// as UTF-8.
QString AnnotationImportText(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Hands back the same pointer in its own type, which lets the constructor create, name and store a
// widget in one statement.
template <class T>
T* NamedAnnotationImportWidget(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// The text of an annotation without its "@@" tag.
std::string UntaggedText(const std::string& Text) {
  // Cuts at the first tag: "Apnea@@C3" gives "Apnea", and a text that starts with the tag gives an
  // empty one. The list and the rules both use this, so a rule is matched against the text the
  // user sees.
  const size_t Tag = Text.find("@@");
  return Tag == std::string::npos ? Text : Text.substr(0, Tag);
}

}  // namespace

// Builds the three texts from one word. Dropping the last two letters turns "selected" into
// "select" and "deselected" into "deselect"; the first letter is then raised, giving "Select all
// annotations that:".
TAnnotationRuleCaptions AnnotationRuleCaptions(bool Select) {
  const std::string Word = Select ? "selected" : "deselected";
  std::string Verb = Word.substr(0, Word.size() - 2);
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // hold.
  Verb[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Verb[0])));
  return {"Edit the rules that define which annotations are " + Word,
          Verb + " all annotations that:", Verb + " all annotations except those that:"};
}

// Creates and lays out the widgets, connects them and finally runs FormCreate. That last call goes
// through the refill handlers, which touch both combo boxes, the list and the buttons, so it
// cannot move up.
TFrmSelectAnnotationsToImport::TFrmSelectAnnotationsToImport(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectAnnotationsToImport");
  setWindowTitle("Select annotations to import");
  GBSelectAnnotationSignal =
      NamedAnnotationImportWidget(new QGroupBox("Select annotation signal", this), "GBSelectAnnotationSignal");
  LblFilename = NamedAnnotationImportWidget(new QLabel("Filename:", GBSelectAnnotationSignal), "LblFilename");
  CBFileName = NamedAnnotationImportWidget(new QComboBox(GBSelectAnnotationSignal), "CBFileName");
  CBFileName->setMinimumWidth(360);
  LblSignalName = NamedAnnotationImportWidget(new QLabel("Signal:", GBSelectAnnotationSignal), "LblSignalName");
  CBSignalLabel = NamedAnnotationImportWidget(new QComboBox(GBSelectAnnotationSignal), "CBSignalLabel");
  GBAnnotationsToImport =
      NamedAnnotationImportWidget(new QGroupBox("Annotations to import", this), "GBAnnotationsToImport");
  CLSelectedAnnotations = NamedAnnotationImportWidget(new QListWidget(GBAnnotationsToImport), "CLSelectedAnnotations");
  // Every line is a check box and one line of text: laid out as one size, a night of annotations is listed
  // without measuring each text.
  CLSelectedAnnotations->setUniformItemSizes(true);
  PnlGBSelectAnnotationsBottom =
      NamedAnnotationImportWidget(new QWidget(GBAnnotationsToImport), "PnlGBSelectAnnotationsBottom");
  BtnSelectAll =
      NamedAnnotationImportWidget(new QPushButton("Select all", PnlGBSelectAnnotationsBottom), "BtnSelectAll");
  BtnDeselectAll =
      NamedAnnotationImportWidget(new QPushButton("Deselect all", PnlGBSelectAnnotationsBottom), "BtnDeselectAll");
  BtnSelect = NamedAnnotationImportWidget(new QPushButton("Select...", PnlGBSelectAnnotationsBottom), "BtnSelect");
  BtnDeselect =
      NamedAnnotationImportWidget(new QPushButton("Deselect...", PnlGBSelectAnnotationsBottom), "BtnDeselect");
  PnlBottom = NamedAnnotationImportWidget(new QWidget(this), "PnlBottom");
  BtnOk = NamedAnnotationImportWidget(new QPushButton("OK", PnlBottom), "BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = NamedAnnotationImportWidget(new QPushButton("Cancel", PnlBottom), "BtnCancel");

  auto* Grid = new QGridLayout(GBSelectAnnotationSignal);
  Grid->addWidget(LblFilename, 0, 0);
  Grid->addWidget(CBFileName, 0, 1);
  Grid->addWidget(LblSignalName, 1, 0);
  Grid->addWidget(CBSignalLabel, 1, 1);
  Grid->setColumnStretch(1, 1);
  auto* Rules = new QHBoxLayout(PnlGBSelectAnnotationsBottom);
  for (QPushButton* B : {BtnSelectAll, BtnDeselectAll, BtnSelect, BtnDeselect}) Rules->addWidget(B);
  auto* List = new QVBoxLayout(GBAnnotationsToImport);
  List->addWidget(CLSelectedAnnotations, 1);
  List->addWidget(PnlGBSelectAnnotationsBottom);
  // OK ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  auto* Left = new QHBoxLayout;
  Left->addStretch(1);
  Left->addWidget(BtnOk);
  auto* Right = new QHBoxLayout;
  Right->addWidget(BtnCancel);
  Right->addStretch(1);
  Buttons->addLayout(Left, 1);
  Buttons->addSpacing(20);
  Buttons->addLayout(Right, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(GBSelectAnnotationSignal);
  Main->addWidget(GBAnnotationsToImport, 1);
  Main->addWidget(PnlBottom);
  resize(560, 520);

  // Points to a string literal, which outlives the connections that are given it.
  const char* Self = "TFrmSelectAnnotationsToImport";
  // This signal, like the list's itemChanged below, also comes when code changes the widget. The
  // handlers therefore return at once while FUpdating is above zero, and the code that raised it
  // calls them afterwards where needed.
  connect(CBFileName, &QComboBox::currentIndexChanged, this,
          Guarded(Self, "CBFileNameChange", [this] { CBFileNameChange(); }));
  connect(CBSignalLabel, &QComboBox::currentIndexChanged, this,
          Guarded(Self, "CBSignalLabelChange", [this] { CBSignalLabelChange(); }));
  connect(BtnSelectAll, &QPushButton::clicked, this,
          Guarded(Self, "BtnSelectAllClick", [this] { BtnSelectAllClick(); }));
  connect(BtnDeselectAll, &QPushButton::clicked, this,
          Guarded(Self, "BtnDeselectAllClick", [this] { BtnDeselectAllClick(); }));
  connect(BtnSelect, &QPushButton::clicked, this, Guarded(Self, "BtnSelectClick", [this] { BtnSelectClick(); }));
  connect(BtnDeselect, &QPushButton::clicked, this, Guarded(Self, "BtnDeselectClick", [this] { BtnDeselectClick(); }));
  connect(CLSelectedAnnotations, &QListWidget::itemChanged, this,
          Guarded(Self, "CLSelectedAnnotationsChange", [this] { CLSelectedAnnotationsChange(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TFrmSelectAnnotationsToImport::~TFrmSelectAnnotationsToImport() = default;

// Starts from the empty state: without a files list the refill leaves no files, no signals and no
// annotations, and disables the buttons that depend on them.
void TFrmSelectAnnotationsToImport::FormCreate() { SetFilesList(nullptr); }

void TFrmSelectAnnotationsToImport::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Runs under the guard because an exception must not travel out through Qt's event handling.
  GuardCall("TFrmSelectAnnotationsToImport", "FormActivate", [this] { FormActivate(); });
}

// Acts on the first show only, so showing the dialog again keeps what the user chose. A single
// offered file is chosen for the user; with several, none is.
void TFrmSelectAnnotationsToImport::FormActivate() {
  if (FActivated) return;
  FActivated = true;
  if (CBFileName->count() == 1) {
    // The signal is held back and the handler called directly, so it runs exactly once, even if
    // the index was 0 already and Qt would report no change.
    ++FUpdating;
    CBFileName->setCurrentIndex(0);
    --FUpdating;
    CBFileNameChange();
  }
}

// Keeps the pointer without owning the list. This setter and SetTargetFileName each refill the
// names, so they may be called in either order, and each drops the present choice.
void TFrmSelectAnnotationsToImport::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  RefillFileNames();
}

void TFrmSelectAnnotationsToImport::SetTargetFileName(const std::string& Name) {
  FTargetFileName = Name;
  RefillFileNames();
}

// Offers the EDF+ files of the list except the target itself. The choice ends up empty, and
// CBFileNameChange then clears everything that hangs on it.
void TFrmSelectAnnotationsToImport::RefillFileNames() {
  ++FUpdating;
  CBFileName->clear();
  if (FFilesList != nullptr)
    for (int32_t I = 0; I < FFilesList->Count(); ++I) {
      const auto* File = dynamic_cast<const TCustomEDFPlusFile*>(FFilesList->Files(I));
      if (File == nullptr || IsSameFileOrName(File->FileName(), FTargetFileName)) continue;
      // The list index travels as item data because skipped files make the two numberings differ.
      // If only files 1 and 3 are offered, items 0 and 1 carry the values 1 and 3.
      CBFileName->addItem(AnnotationImportText(File->FileName()), I);
    }
  // Adding the first item to an empty combo box selects it, so the selection is taken back here.
  CBFileName->setCurrentIndex(-1);
  --FUpdating;
  CBFileNameChange();
}

// Translates the chosen item back to a file through its item data. Gives nullptr when nothing is
// chosen, there is no list, or the stored index is outside the list's present range.
TCustomEDFPlusFile* TFrmSelectAnnotationsToImport::ChosenFile() const {
  const int32_t Item = CBFileName->currentIndex();
  if (Item < 0 || FFilesList == nullptr) return nullptr;
  const int32_t Index = CBFileName->itemData(Item).toInt();
  if (Index < 0 || Index >= FFilesList->Count()) return nullptr;
  return dynamic_cast<TCustomEDFPlusFile*>(FFilesList->Files(Index));
}

// Goes from the chosen file to its signals: waits for a running annotation load, refuses a file
// that was not read whole, fills the signal box and relists the annotations. It ends in the same
// two calls on every path, so a refused file leaves an empty list.
void TFrmSelectAnnotationsToImport::CBFileNameChange() {
  if (FUpdating > 0) return;
  ++FUpdating;
  CBSignalLabel->clear();
  // Set again only for a file that passes all checks below, so it has no value whenever no signals
  // are offered.
  FFileStartDateTime.reset();
  TCustomEDFPlusFile* File = ChosenFile();
  std::error_code Error;
  // The form with an error code does not throw; a failed check counts as a file that does not
  // exist, and no signals are then offered.
  if (File != nullptr && std::filesystem::exists(File->FileName(), Error)) {
    bool Ready = true;
    if (File->AnnotationsLoading()) {
      // A handler set here takes the place of the wait dialog and returns whether to go on.
      if (OnWaitForAnnotations) {
        Ready = OnWaitForAnnotations(*File);
      } else {
        TFrmWaitForThreadToFinish Wait(this);
        Wait.SetMessage("Not all annotations are read from the file.\r\nPlease wait one moment.....");
        Wait.SetThread(File->AnnotationLoaderHandle());
        // Blocks this method, but events are still handled meanwhile. FUpdating is raised, so
        // changes in the combo boxes do not start the handlers a second time.
        Wait.exec();
        Ready = !Wait.Cancelled();
      }
    }
    // A file whose annotations were not read whole offers none: an import would leave out what the unread
    // records hold, and say nothing of it.
    std::string Unread;
    // Asked only once the wait ended well. An empty answer means the file may be imported.
    if (Ready) Unread = UnreadAnnotationsRefusal(*File, TAnnotationsUse::Import, true);
    if (!Unread.empty()) MessageDlg(Unread, TMsgDlgType::mtError, mbOK, "EDF+ annotation error");
    if (!Ready || !Unread.empty()) {
      // Makes ChosenFile return nullptr, so ListAnnotations below finds no file and leaves the
      // list empty.
      CBFileName->setCurrentIndex(-1);
    } else {
      // Labels are added in the order of AnnotationSignals, so an item's index is the signal's
      // position there. ListAnnotations relies on that.
      for (const int32_t Signal : File->AnnotationSignals())
        CBSignalLabel->addItem(AnnotationImportText(File->SignalInfo(Signal).Label()));
      FFileStartDateTime = CopyHPDateTime(File->Annotations().StartDateTime());
    }
  }
  // A lone signal is chosen at once. With several the user has to pick, and until then no
  // annotations are listed.
  CBSignalLabel->setCurrentIndex(CBSignalLabel->count() == 1 ? 0 : -1);
  --FUpdating;
  // Called directly because CBSignalLabelChange was held back while the box was filled.
  ListAnnotations();
  UpdateButtons();
}

void TFrmSelectAnnotationsToImport::CBSignalLabelChange() {
  if (FUpdating > 0) return;
  ListAnnotations();
  UpdateButtons();
}

// Rebuilds the check list and FItems together. Row K of the list belongs to FItems[K], and the
// rules and both getters of checked annotations depend on it, so the list must not be sorted or
// edited on its own.
void TFrmSelectAnnotationsToImport::ListAnnotations() {
  ++FUpdating;
  CLSelectedAnnotations->clear();
  FItems.clear();
  TCustomEDFPlusFile* File = ChosenFile();
  const int32_t Signal = CBSignalLabel->currentIndex();
  if (File != nullptr && Signal >= 0) {
    // The selected position must exist in the file's signals; a mismatch is treated as a program
    // error, not as user input.
    if (Signal >= static_cast<int32_t>(File->AnnotationSignals().size())) throw EProgram("Invalid parameters");
    TEDFplusAnnotationList& List = File->Annotations();
    const int32_t Count = List.Count();
    for (int32_t I = 0; I < Count; ++I) {
      TEDFPlusAnnotation* A = List.Items(I);
      // Compares against the position among the file's annotation signals, not the signal number
      // that SignalInfo takes.
      if (A->AnnotationSignal() != Signal) continue;
      const std::string Text =
          HPDateTimeToStr("dd-mmm-yyyy hh:nn:ss", A->GetOnsetDateTime(), -1) + "\t" + UntaggedText(A->Text());
      // The item is complete before it joins the list: a change to an item of a shown list makes the view
      // lay out all items again, which over a night of annotations grows with the square of their number.
      auto* Item = new QListWidgetItem(AnnotationImportText(Text));
      Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
      // Everything starts checked, so pressing OK without further choice takes all annotations of
      // the signal.
      Item->setCheckState(Qt::Checked);
      // The list widget now owns the item and deletes it on clear. FItems owns nothing: its
      // pointers lead into the file's annotation list.
      CLSelectedAnnotations->addItem(Item);
      FItems.push_back(A);
    }
  }
  --FUpdating;
}

// OK and the two ways to deselect need at least one checked row, the two ways to select only a
// listed one. Counting walks all rows, so this belongs after a bulk change, not inside it.
void TFrmSelectAnnotationsToImport::UpdateButtons() {
  const bool AnyChecked = CheckedAnnotationCount() > 0;
  const bool AnyListed = CLSelectedAnnotations->count() > 0;
  BtnOk->setEnabled(AnyChecked);
  BtnDeselectAll->setEnabled(AnyChecked);
  BtnDeselect->setEnabled(AnyChecked);
  BtnSelectAll->setEnabled(AnyListed);
  BtnSelect->setEnabled(AnyListed);
}

void TFrmSelectAnnotationsToImport::CLSelectedAnnotationsChange() {
  // Without this, checking 10,000 rows in one go would count 10,000 rows each time, 100 million
  // looks in all.
  if (FUpdating > 0) return;
  UpdateButtons();
}

void TFrmSelectAnnotationsToImport::BtnSelectAllClick() {
  ++FUpdating;
  for (int I = 0; I < CLSelectedAnnotations->count(); ++I) CLSelectedAnnotations->item(I)->setCheckState(Qt::Checked);
  --FUpdating;
  UpdateButtons();
}

void TFrmSelectAnnotationsToImport::BtnDeselectAllClick() {
  ++FUpdating;
  for (int I = 0; I < CLSelectedAnnotations->count(); ++I) CLSelectedAnnotations->item(I)->setCheckState(Qt::Unchecked);
  --FUpdating;
  UpdateButtons();
}

void TFrmSelectAnnotationsToImport::BtnSelectClick() { ApplyRules(true); }

void TFrmSelectAnnotationsToImport::BtnDeselectClick() { ApplyRules(false); }

// Lets the user build a pattern and sets the matching rows to checked or unchecked. Rows that do
// not match keep their state, so several rounds add up: selecting by one rule and then by another
// leaves the matches of both checked.
void TFrmSelectAnnotationsToImport::ApplyRules(bool Select) {
  const TAnnotationRuleCaptions Captions = AnnotationRuleCaptions(Select);
  TFrmRegExprBuilder Builder(this);
  Builder.setWindowTitle(AnnotationImportText(Captions.Caption));
  Builder.RBInclude->setText(AnnotationImportText(Captions.Include));
  Builder.RBExclude->setText(AnnotationImportText(Captions.Exclude));
  // OnExecRuleBuilder, when set, replaces the modal run and receives the builder with its captions
  // already in place.
  const bool Ok = OnExecRuleBuilder ? OnExecRuleBuilder(Builder) : Builder.exec() == QDialog::Accepted;
  if (Ok) {
    TRegExprAnd Pattern;
    Pattern.SetPattern(Builder.Expression());
    // Compiled before FUpdating is raised, so a pattern that throws here leaves the counter and
    // the check marks as they were.
    Pattern.Compile();
    ++FUpdating;
    for (size_t I = 0; I < FItems.size(); ++I)
      if (Pattern.Match(UntaggedText(FItems[I]->Text())))
        CLSelectedAnnotations->item(static_cast<int>(I))->setCheckState(Select ? Qt::Checked : Qt::Unchecked);
    --FUpdating;
  }
  UpdateButtons();
}

int32_t TFrmSelectAnnotationsToImport::CheckedAnnotationCount() const {
  int32_t Count = 0;
  for (int I = 0; I < CLSelectedAnnotations->count(); ++I)
    if (CLSelectedAnnotations->item(I)->checkState() == Qt::Checked) ++Count;
  return Count;
}

TEDFPlusAnnotation* TFrmSelectAnnotationsToImport::GetCheckedAnnotation(int32_t I) const {
  if (I < 0) return nullptr;
  for (int K = 0; K < CLSelectedAnnotations->count(); ++K)
    if (CLSelectedAnnotations->item(K)->checkState() == Qt::Checked && I-- == 0) return FItems[static_cast<size_t>(K)];
  return nullptr;
}

// Collects all in one pass, in list order, where asking GetCheckedAnnotation for each would start
// from the first row every time. The pointers still belong to the file's annotation list.
std::vector<const TEDFPlusAnnotation*> TFrmSelectAnnotationsToImport::CheckedAnnotations() const {
  std::vector<const TEDFPlusAnnotation*> Checked;
  for (int K = 0; K < CLSelectedAnnotations->count(); ++K)
    if (CLSelectedAnnotations->item(K)->checkState() == Qt::Checked) Checked.push_back(FItems[static_cast<size_t>(K)]);
  return Checked;
}

}  // namespace quorvel
