// The page "Display/Annotation color".
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotationColor.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Format.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/display/FrameSelectAnnotationColor.h"

namespace quorvel {

// Edits the numbered default colour pairs of annotations, with one child frame for each pair.
// Loading, clearing, comparing and writing all walk the frames from number 0 until Frame returns
// null, and build the two settings keys from the same number. Stored texts are turned into colours
// before they reach a frame or a comparison, and missing or unreadable ones become red for the bar
// and white for the text. Applying compares again and, if anything differs, writes all pairs.
std::string DefaultBarColorKey(int32_t N) { return QuorvelKeyText(kvDefaultAnnotationBarColor) + std::to_string(N); }

// The number is counted from 0 and appended without a separator, so the first pair has a key
// ending in 0.
std::string DefaultTextColorKey(int32_t N) { return QuorvelKeyText(kvDefaultAnnotationTextColor) + std::to_string(N); }

TColor ReadStoredColor(const std::string& Text, TColor Default) {
  TColor Color = Default;
  // Color is used only when the conversion succeeds, so whatever a failed attempt leaves in it has
  // no effect.
  return !Text.empty() && TryStringToColor(Text, Color) ? Color : Default;
}

TFrmOptionsDisplayAnnotationColor::TFrmOptionsDisplayAnnotationColor(TFrmOptions& Dialog)
    : TFrmOptionsFramework(Dialog) {
  TSDisplayAnnotationColor = new QWidget;
  TSDisplayAnnotationColor->setObjectName("TSDisplayAnnotationColor");
  TSDisplayAnnotationColor->setWindowTitle("Default annotation colors");
  // The sheet is a widget of its own, so the page learns of its showing through an event filter.
  TSDisplayAnnotationColor->installEventFilter(this);
  SetSheet(TSDisplayAnnotationColor);
  PnlTop = new QWidget(TSDisplayAnnotationColor);
  PnlTop->setObjectName("PnlTop");
  LblDescription = new QLabel(
      "The colors of the annotation bars and their texts, in the order in which new kinds of annotations take them.",
      PnlTop);
  LblDescription->setObjectName("LblDescription");
  LblDescription->setWordWrap(true);
  LbLBarColor = new QLabel("Bar color", PnlTop);
  LbLBarColor->setObjectName("LbLBarColor");
  LblTextColor = new QLabel("Text color", PnlTop);
  LblTextColor->setObjectName("LblTextColor");
  auto* Sheet = new QVBoxLayout(TSDisplayAnnotationColor);
  Sheet->addWidget(PnlTop);
  auto* Top = new QGridLayout(PnlTop);
  Top->setContentsMargins(0, 0, 0, 0);
  Top->addWidget(LblDescription, 0, 0, 1, 4);
  Sheet->setSpacing(0);
  TFrameSelectAnnotationColor* First = nullptr;
  for (int32_t N = 0; N < AnnotationColorPairs; ++N) {
    auto* Frame = new TFrameSelectAnnotationColor(TSDisplayAnnotationColor);
    // Frame finds the frames by this name, so both places must build it in the same way, without
    // gaps in the numbers.
    Frame->setObjectName(QString::fromStdString(Format("FrameSelectAnnotationColor%d", {N})));
    // The sample text counts from 1: "Annotation 1" belongs to the frame and keys numbered 0.
    Frame->PnlExample->setText(QString("Annotation %1").arg(N + 1));
    // Set after the frame is built, so the colours chosen in its constructor notify nobody.
    Frame->OnChange = [this] { NotifyChanged(); };
    Sheet->addWidget(Frame);
    if (First == nullptr) First = Frame;
  }
  Sheet->addStretch(1);
  // The column captions stand above the frames' colour boxes.
  Top->addWidget(LbLBarColor, 1, 1);
  Top->addWidget(LblTextColor, 1, 2);
  // The captions lie in another layout than the frames, so the columns are matched by width: 140 +
  // 6 = 146 for the sample and 180 + 6 = 186 for the bar colour. This needs at least one frame, or
  // First would be null.
  Top->setColumnMinimumWidth(0, First->PnlExample->minimumWidth() + 6);
  Top->setColumnMinimumWidth(1, First->CBColor->minimumWidth() + 6);
  Top->setColumnMinimumWidth(2, First->CBFontColor->minimumWidth());
  Top->setColumnStretch(3, 1);
}

void TFrmOptionsDisplayAnnotationColor::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSDisplayAnnotationColor, "Display/Annotation color", rdAlways);
}

TQuorvelKeyValueIds TFrmOptionsDisplayAnnotationColor::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvDefaultAnnotationBarColor);
  Ids.Include(kvDefaultAnnotationTextColor);
  return Ids;
}

TFrameSelectAnnotationColor* TFrmOptionsDisplayAnnotationColor::Frame(int32_t N) const {
  // Only direct children are searched, as the frames are created with the sheet as their parent.
  // The null for an unknown number is what ends the loops over the pairs.
  return TSDisplayAnnotationColor->findChild<TFrameSelectAnnotationColor*>(
      QString::fromStdString(Format("FrameSelectAnnotationColor%d", {N})), Qt::FindDirectChildrenOnly);
}

void TFrmOptionsDisplayAnnotationColor::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSDisplayAnnotationColor)) return;
  BeginLoad();
  for (int32_t N = 0; TFrameSelectAnnotationColor* F = Frame(N); ++N) {
    // New strings on every turn, so that no text of the pair before can carry over.
    std::string Bar, Text;
    Settings()->ReadString(DefaultBarColorKey(N), Bar, Mask);
    Settings()->ReadString(DefaultTextColorKey(N), Text, Mask);
    F->SetBarColor(ReadStoredColor(Bar, clRed));
    F->SetTextColor(ReadStoredColor(Text, clWhite));
  }
  EndLoad();
}

void TFrmOptionsDisplayAnnotationColor::ClearControls() {
  // The built-in colours, as the defaults layer of a settings object holds them.
  TQuorvelSettingsINIStorage BuiltIn("");
  BeginLoad();
  for (int32_t N = 0; TFrameSelectAnnotationColor* F = Frame(N); ++N) {
    std::string Bar, Text;
    // Reads from the temporary object, so clearing works without page settings and leaves them
    // untouched.
    BuiltIn.ReadString(DefaultBarColorKey(N), Bar, slDefaults);
    BuiltIn.ReadString(DefaultTextColorKey(N), Text, slDefaults);
    F->SetBarColor(ReadStoredColor(Bar, clRed));
    F->SetTextColor(ReadStoredColor(Text, clWhite));
  }
  EndLoad();
}

void TFrmOptionsDisplayAnnotationColor::CollectChanges() {
  if (Settings() == nullptr) return;
  const TSettingsLayerMask Mask = ReadMask();
  for (int32_t N = 0; TFrameSelectAnnotationColor* F = Frame(N); ++N) {
    std::string Bar, Text;
    Settings()->ReadString(DefaultBarColorKey(N), Bar, Mask);
    Settings()->ReadString(DefaultTextColorKey(N), Text, Mask);
    // Colours are compared, not texts: a stored "$000000FF" and the name of the same red are no
    // change. A missing entry counts as the default that LoadControls shows for it. One differing
    // pair is enough to mark the setting for all pairs.
    if (F->BarColor() != ReadStoredColor(Bar, clRed)) ChangedSet().Include(kvDefaultAnnotationBarColor);
    if (F->TextColor() != ReadStoredColor(Text, clWhite)) ChangedSet().Include(kvDefaultAnnotationTextColor);
  }
}

void TFrmOptionsDisplayAnnotationColor::ApplyChanges() {
  if (Settings() == nullptr) return;
  // CollectChanges only adds to the set. Without clearing it first, a colour that was changed and
  // then put back would still cause a write.
  ChangedSet().Clear();
  CollectChanges();
  if (ChangedSet().Empty()) return;
  // One change rewrites every pair, so that the layer holds the whole set.
  for (int32_t N = 0; TFrameSelectAnnotationColor* F = Frame(N); ++N) {
    // The text written is the one ReadStoredColor takes apart on the next load.
    Settings()->WriteString(DefaultBarColorKey(N), ColorToString(F->BarColor()), WriteLayer());
    Settings()->WriteString(DefaultTextColorKey(N), ColorToString(F->TextColor()), WriteLayer());
  }
}

void TFrmOptionsDisplayAnnotationColor::TSDisplayAnnotationColorShow() {
  // Later showings skip the refill. The refresh keeps the selected colours and does not call
  // OnChange, so showing the sheet does not count as an edit.
  if (FShown) return;
  FShown = true;
  for (int32_t N = 0; TFrameSelectAnnotationColor* F = Frame(N); ++N) F->RefreshColorLists();
}

bool TFrmOptionsDisplayAnnotationColor::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is only observed here; the base class still decides whether it goes on to the sheet.
  if (Watched == TSDisplayAnnotationColor && Event->type() == QEvent::Show) TSDisplayAnnotationColorShow();
  return TFrmOptionsFramework::eventFilter(Watched, Event);
}

}  // namespace quorvel
