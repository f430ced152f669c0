// The frame of one annotation colour pair.
#include "viewer/shell/options/display/FrameSelectAnnotationColor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

namespace {

// Shows a pair of colours as two combo boxes and a sample label. Each box entry carries its colour
// as item data, and both selecting and reading go through that data, not through the text. A
// change of selection runs a handler that repaints the sample and then calls OnChange, unless
// FLoading says that the code itself is setting the colour.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

QIcon Swatch(TColor Color) {
  QPixmap Picture(16, 12);
  const QColor Fill = ToQColor(Color);
  // A colour that converts to no valid QColor gets a white swatch.
  Picture.fill(Fill.isValid() ? Fill : QColor(Qt::white));
  QPainter Painter(&Picture);
  Painter.setPen(Qt::black);
  Painter.drawRect(0, 0, 15, 11);
  return QIcon(Picture);
}

void AddColor(QComboBox& Box, TColor Color, const std::string& Text) {
  // The data is stored as uint, and SelectColor searches with the same type; the two must stay
  // alike for findData to match.
  Box.addItem(Swatch(Color), Q(Text), QVariant::fromValue<uint>(Color));
}

}  // namespace

void FillColorBox(QComboBox& Box) {
  Box.clear();
  for (const std::string& Name : ColorIdents()) AddColor(Box, StringToColor(Name), Name);
}

void SelectColor(QComboBox& Box, TColor Color) {
  int Index = Box.findData(QVariant::fromValue<uint>(Color));
  if (Index < 0) {
    // The extra entry lasts until the box is filled again, since FillColorBox clears it first.
    AddColor(Box, Color, ColorToString(Color));
    Index = Box.count() - 1;
  }
  Box.setCurrentIndex(Index);
}

TColor SelectedColor(const QComboBox& Box) {
  return Box.currentIndex() < 0 ? clBlack : static_cast<TColor>(Box.currentData().toUInt());
}

TFrameSelectAnnotationColor::TFrameSelectAnnotationColor(QWidget* Parent) : QWidget(Parent) {
  PnlExample = new QLabel("Annotation", this);
  PnlExample->setObjectName("PnlExample");
  PnlExample->setAlignment(Qt::AlignCenter);
  PnlExample->setAutoFillBackground(true);
  PnlExample->setMinimumWidth(140);
  CBColor = new QComboBox(this);
  CBColor->setObjectName("CBColor");
  CBFontColor = new QComboBox(this);
  CBFontColor->setObjectName("CBFontColor");
  for (QComboBox* Box : {CBColor, CBFontColor}) {
    Box->setMinimumWidth(180);
    // The boxes are filled before the signals are connected, so the handlers do not run on a
    // half-built frame.
    FillColorBox(*Box);
  }
  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(0, 1, 0, 1);
  Row->addWidget(PnlExample);
  Row->addWidget(CBColor);
  Row->addWidget(CBFontColor);
  Row->addStretch(1);
  connect(CBColor, &QComboBox::currentIndexChanged, this,
          Guarded("TFrameSelectAnnotationColor", "CBColorChange", [this] { CBColorChange(); }));
  connect(CBFontColor, &QComboBox::currentIndexChanged, this,
          Guarded("TFrameSelectAnnotationColor", "CBFontColorChange", [this] { CBFontColorChange(); }));
  SetBarColor(clRed);
  SetTextColor(clWhite);
}

TColor TFrameSelectAnnotationColor::BarColor() const { return SelectedColor(*CBColor); }

TColor TFrameSelectAnnotationColor::TextColor() const { return SelectedColor(*CBFontColor); }

void TFrameSelectAnnotationColor::SetBarColor(TColor Color) {
  // The signal arrives while SelectColor runs, so the flag has to be up around it to hold back
  // OnChange. If the colour is already selected no signal comes, which is why the sample is
  // updated explicitly afterwards.
  FLoading = true;
  SelectColor(*CBColor, Color);
  FLoading = false;
  UpdateExample();
}

void TFrameSelectAnnotationColor::SetTextColor(TColor Color) {
  FLoading = true;
  SelectColor(*CBFontColor, Color);
  FLoading = false;
  UpdateExample();
}

void TFrameSelectAnnotationColor::RefreshColorLists() {
  // Both colours are read before the boxes are cleared, because clearing drops the selection and
  // the entries without a name. The setters below add such an entry again.
  const TColor Bar = BarColor();
  const TColor Text = TextColor();
  FLoading = true;
  FillColorBox(*CBColor);
  FillColorBox(*CBFontColor);
  FLoading = false;
  SetBarColor(Bar);
  SetTextColor(Text);
}

void TFrameSelectAnnotationColor::UpdateExample() {
  QPalette Palette = PnlExample->palette();
  Palette.setColor(QPalette::Window, ToQColor(BarColor()));
  Palette.setColor(QPalette::WindowText, ToQColor(TextColor()));
  PnlExample->setPalette(Palette);
}

void TFrameSelectAnnotationColor::CBColorChange() {
  UpdateExample();
  DoEditChanged();
}

void TFrameSelectAnnotationColor::CBFontColorChange() {
  UpdateExample();
  DoEditChanged();
}

void TFrameSelectAnnotationColor::DoEditChanged() {
  // OnChange may still be unset, as it is during construction; calling an empty std::function
  // would throw.
  if (!FLoading && OnChange) OnChange();
}

}  // namespace quorvel
