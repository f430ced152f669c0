// The page "Display/Annotation".
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotation.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/SettingsApplication.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Lets the user choose the transparency and font of annotation bars and shows the result in a text
// sample and a drawn bar. LoadControls fills the controls from the settings layers, CollectChanges
// marks the settings whose controls differ, and ApplyChanges writes them to the layer being
// edited. Changes by the user pass through EdtChanged or FontChange, which redraw the sample
// before notifying the dialog. The controls themselves hold the edited values; there is no second
// copy.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

TFrmOptionsDisplayAnnotation::TFrmOptionsDisplayAnnotation(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSAnnotationsDisplay = new QWidget;
  TSAnnotationsDisplay->setObjectName("TSAnnotationsDisplay");
  TSAnnotationsDisplay->setWindowTitle("Annotation display options");
  SetSheet(TSAnnotationsDisplay);
  // Returns the widget with its own type, so that creating, naming and assigning fit in one
  // statement. Widgets made without a parent get one when they are added to a layout below.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  PnlAnnotationSettings = Named(new QWidget(TSAnnotationsDisplay), "PnlAnnotationSettings");
  LblTransparancy = Named(new QLabel("Transparency of annotation bars:"), "LblTransparancy");
  EdtTransparancy = Named(new QSpinBox, "EdtTransparancy");
  EdtTransparancy->setRange(0, 100);
  EdtTransparancy->setSuffix(" %");
  PnlFiller = Named(new QWidget, "PnlFiller");
  auto* Settings = new QHBoxLayout(PnlAnnotationSettings);
  Settings->setContentsMargins(0, 0, 0, 0);
  Settings->addWidget(LblTransparancy);
  Settings->addWidget(EdtTransparancy);
  Settings->addWidget(PnlFiller, 1);

  GBFont = Named(new QGroupBox("Font", TSAnnotationsDisplay), "GBFont");
  LblFontName = Named(new QLabel("Name:"), "LblFontName");
  CBFontName = Named(new QComboBox, "CBFontName");
  CBFontName->addItems(QFontDatabase::families());
  LblFontSize = Named(new QLabel("Size:"), "LblFontSize");
  EdtFontSize = Named(new QSpinBox, "EdtFontSize");
  // A size of 0 is allowed and stands for no chosen size: the samples then keep the point size
  // that QFont starts with.
  EdtFontSize->setRange(0, 200);
  LblFontHelp = Named(new QLabel("The texts of annotation bars are drawn in this font."), "LblFontHelp");
  LblFontPreview = Named(new QLabel("Preview:"), "LblFontPreview");
  MemoFont = Named(new QPlainTextEdit, "MemoFont");
  MemoFont->setPlainText("Sleep stage W  Arousal  Obstructive apnea\n0123456789");
  MemoFont->setMaximumHeight(80);
  ImgFontExample = Named(new QLabel, "ImgFontExample");
  ImgFontExample->setMinimumHeight(40);
  auto* Font = new QGridLayout(GBFont);
  Font->addWidget(LblFontName, 0, 0);
  Font->addWidget(CBFontName, 0, 1);
  Font->addWidget(LblFontSize, 1, 0);
  Font->addWidget(EdtFontSize, 1, 1, Qt::AlignLeft);
  Font->addWidget(LblFontHelp, 2, 0, 1, 2);
  Font->addWidget(LblFontPreview, 3, 0, 1, 2);
  Font->addWidget(MemoFont, 4, 0, 1, 2);
  Font->addWidget(ImgFontExample, 5, 0, 1, 2);
  Font->setColumnStretch(1, 1);

  auto* Sheet = new QVBoxLayout(TSAnnotationsDisplay);
  Sheet->addWidget(PnlAnnotationSettings);
  Sheet->addWidget(GBFont);
  Sheet->addStretch(1);

  // Connected last, because filling the font list already changes its current index and would run
  // the handler.
  connect(EdtTransparancy, &QSpinBox::valueChanged, this,
          Guarded("TFrmOptionsDisplayAnnotation", "EdtChanged", [this] { EdtChanged(); }));
  // One handler serves both signals, since the sample font is built from the name and the size
  // together.
  const auto FontChanged = Guarded("TFrmOptionsDisplayAnnotation", "FontChange", [this] { FontChange(); });
  connect(CBFontName, &QComboBox::currentIndexChanged, this, FontChanged);
  connect(EdtFontSize, &QSpinBox::valueChanged, this, FontChanged);
}

void TFrmOptionsDisplayAnnotation::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAnnotationsDisplay, "Display/Annotation", rdAlways);
}

TQuorvelKeyValueIds TFrmOptionsDisplayAnnotation::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvAnnotationTransparency);
  Ids.Include(kvAnnotationFontName);
  Ids.Include(kvAnnotationFontSize);
  return Ids;
}

void TFrmOptionsDisplayAnnotation::SelectFontName(const std::string& Name) {
  // MatchFixedString alone ignores case. With the second flag a stored "arial" does not select
  // "Arial", so FontName gives back exactly the stored spelling.
  int Index = CBFontName->findText(Q(Name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // An empty name is not added. The index then stays -1, which leaves nothing selected, and
  // FontName returns an empty string.
  if (Index < 0 && !Name.empty()) {
    CBFontName->addItem(Q(Name));
    Index = CBFontName->count() - 1;
  }
  CBFontName->setCurrentIndex(Index);
}

std::string TFrmOptionsDisplayAnnotation::FontName() const { return CBFontName->currentText().toStdString(); }

void TFrmOptionsDisplayAnnotation::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // A null Sheet means that the load is not limited to one sheet; a sheet of another page is
  // ignored.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSAnnotationsDisplay)) return;
  BeginLoad();
  // The spin edits show the stored integer; a text that is none reads as the default.
  EdtTransparancy->setValue(
      static_cast<int>(StrToInt64Def(Settings()->GetValue(kvAnnotationTransparency, Mask, ""), 0)));
  SelectFontName(Settings()->GetValue(kvAnnotationFontName, Mask, ""));
  // A text that is no number becomes 8 here. The spin box also holds values to its range, so a
  // stored 250 shows as 200.
  EdtFontSize->setValue(static_cast<int>(StrToInt64Def(Settings()->GetValue(kvAnnotationFontSize, Mask, ""), 8)));
  EndLoad();
  // If the loaded values equal those already shown, the controls send no signal, so the samples
  // are brought up to date by a direct call.
  FontChange();
}

void TFrmOptionsDisplayAnnotation::ClearControls() {
  BeginLoad();
  EdtTransparancy->setValue(0);
  // Takes the first font of the list, or no selection where the list is empty.
  CBFontName->setCurrentIndex(CBFontName->count() > 0 ? 0 : -1);
  EdtFontSize->setValue(0);
  EndLoad();
}

void TFrmOptionsDisplayAnnotation::CollectChanges() {
  const TSettingsLayerMask Mask = ReadMask();
  // Numbers are compared in the text form in which they are written. value() leaves out the
  // suffix, so a box showing "25 %" gives "25".
  MarkIfChangedString(IntToStr(EdtTransparancy->value()), kvAnnotationTransparency, "", Mask);
  MarkIfChangedString(FontName(), kvAnnotationFontName, "", Mask);
  MarkIfChangedString(IntToStr(EdtFontSize->value()), kvAnnotationFontSize, "", Mask);
}

void TFrmOptionsDisplayAnnotation::ApplyChanges() {
  const TSettingsLayer Layer = WriteLayer();
  WriteStringIfChanged(IntToStr(EdtTransparancy->value()), kvAnnotationTransparency, Layer);
  WriteStringIfChanged(FontName(), kvAnnotationFontName, Layer);
  WriteStringIfChanged(IntToStr(EdtFontSize->value()), kvAnnotationFontSize, Layer);
}

void TFrmOptionsDisplayAnnotation::AfterLoad() {
  EdtTransparancy->setToolTip("0%=Solid, 100%=Transparant");
  CBFontName->setToolTip("The font used when drawing annotations");
  EdtFontSize->setToolTip("The fontsize used when drawing annotations");
  DrawExample();
}

// The text sample does not depend on the transparency, so redrawing the picture is enough.
void TFrmOptionsDisplayAnnotation::EdtChanged() {
  DrawExample();
  NotifyChanged();
}

void TFrmOptionsDisplayAnnotation::FontChange() {
  QFont Font(CBFontName->currentText());
  // setPointSize accepts only sizes above 0, so a 0 leaves the size of the new font alone.
  if (EdtFontSize->value() > 0) Font.setPointSize(EdtFontSize->value());
  MemoFont->setFont(Font);
  DrawExample();
  NotifyChanged();
}

void TFrmOptionsDisplayAnnotation::DrawExample() {
  // An annotation bar over a trace, in the chosen font and transparency.
  QPixmap Picture(360, 40);
  Picture.fill(Qt::white);
  QPainter Painter(&Picture);
  Painter.setPen(QColor(0, 0, 160));
  // Each stroke starts 8 pixels above or below the middle line, in turn, and ends on it: the first
  // runs from (0, 12) to (12, 20), the second from (12, 28) to (24, 20). The last one starts at
  // 336, since 348 + 12 is no longer less than 360.
  for (int X = 0; X + 12 < Picture.width(); X += 12) Painter.drawLine(X, 20 + (X % 24 == 0 ? -8 : 8), X + 12, 20);
  QColor Bar(255, 0, 0);
  Bar.setAlpha(AnnotationOpacity(IntToStr(EdtTransparancy->value())));
  // The order of drawing matters: the bar goes over the trace, so that the trace shows through
  // according to the transparency. The text comes last with an opaque pen and does not fade with
  // the bar.
  Painter.fillRect(QRect(20, 8, 320, 24), Bar);
  QFont Font(CBFontName->currentText());
  if (EdtFontSize->value() > 0) Font.setPointSize(EdtFontSize->value());
  Painter.setFont(Font);
  Painter.setPen(Qt::white);
  Painter.drawText(QRect(20, 8, 320, 24), Qt::AlignCenter, "Sleep stage W");
  // Painting on the pixmap has to be finished before the label takes it over.
  Painter.end();
  ImgFontExample->setPixmap(Picture);
}

}  // namespace quorvel
