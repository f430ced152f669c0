// The error window's layout, the show-more toggle and the fitting of its height.
#include "foundation/gui/forms/FrmShowErrorMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/forms/LayOutNow.h"

namespace quorvel {

namespace {

// Stacks an icon column, a message column and a button row into one dialog, and works out its
// height again whenever a text, the toggle or the window's size changes. The constructor creates
// and nests the panels and ends with FormCreate, which empties the labels and makes the first fit.
// From then on the setters, the show-more button and resizeEvent all end in ReFit. It derives what
// shows from FShowMore and FExtendedInfo, lays the window out, measures the wrapped labels and
// fixes the heights.
QWidget* Panel(QWidget* Parent, const char* Name) {
  auto* Result = new QWidget(Parent);
  Result->setObjectName(Name);
  return Result;
}

QLabel* TextLabel(QWidget* Parent, const char* Name) {
  auto* Result = new QLabel(Parent);
  Result->setObjectName(Name);
  // Wrapping makes the label's height depend on its width, which is what LabelHeight measures;
  // without it a long line would not break at the column's edge.
  Result->setWordWrap(true);
  Result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return Result;
}

// Height of a word-wrapped label at its current width.
int LabelHeight(QLabel* Label) {
  if (Label->text().isEmpty()) return 0;
  return Label->heightForWidth(Label->width());
}

}  // namespace

TFrmShowErrorMsg::TFrmShowErrorMsg(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmShowErrorMsg");
  setWindowTitle("Error");
  resize(460, 140);

  pnlClient = Panel(this, "pnlClient");
  pnlLeft = Panel(pnlClient, "pnlLeft");
  // The margins below take 12 + 8 of these 56 pixels, which leaves 36 for the 32-pixel icon set in
  // FormCreate.
  pnlLeft->setFixedWidth(56);
  Image1 = new QLabel(pnlLeft);
  Image1->setObjectName("Image1");
  auto* LeftLayout = new QVBoxLayout(pnlLeft);
  LeftLayout->setContentsMargins(12, 10, 8, 0);
  LeftLayout->addWidget(Image1);
  LeftLayout->addStretch(1);

  pnlMessageContainer = Panel(pnlClient, "pnlMessageContainer");
  pnlErrorMessage = Panel(pnlMessageContainer, "pnlErrorMessage");
  LblErrorMessage = TextLabel(pnlErrorMessage, "LblErrorMessage");
  auto* ErrorLayout = new QVBoxLayout(pnlErrorMessage);
  ErrorLayout->setContentsMargins(0, 5, 10, 0);
  ErrorLayout->addWidget(LblErrorMessage);

  pnlMoreInfo = Panel(pnlMessageContainer, "pnlMoreInfo");
  pnlMoreInfo->setFixedHeight(32);
  BtnShowMore = new QPushButton("More Info >>", pnlMoreInfo);
  BtnShowMore->setObjectName("BtnShowMore");
  auto* MoreLayout = new QHBoxLayout(pnlMoreInfo);
  MoreLayout->setContentsMargins(0, 2, 10, 2);
  MoreLayout->addWidget(BtnShowMore);
  MoreLayout->addStretch(1);

  pnlExtendedInfo = Panel(pnlMessageContainer, "pnlExtendedInfo");
  LblExtendedInfo = TextLabel(pnlExtendedInfo, "LblExtendedInfo");
  auto* ExtendedLayout = new QVBoxLayout(pnlExtendedInfo);
  ExtendedLayout->setContentsMargins(0, 0, 10, 5);
  ExtendedLayout->addWidget(LblExtendedInfo);

  auto* ContainerLayout = new QVBoxLayout(pnlMessageContainer);
  ContainerLayout->setContentsMargins(0, 0, 0, 0);
  ContainerLayout->setSpacing(0);
  ContainerLayout->addWidget(pnlErrorMessage);
  ContainerLayout->addWidget(pnlMoreInfo);
  ContainerLayout->addWidget(pnlExtendedInfo);
  ContainerLayout->addStretch(1);

  auto* ClientLayout = new QHBoxLayout(pnlClient);
  ClientLayout->setContentsMargins(0, 0, 0, 0);
  ClientLayout->setSpacing(0);
  ClientLayout->addWidget(pnlLeft);
  // The stretch factor gives the message column all the width that the fixed icon column leaves,
  // so only the texts gain from a wider window.
  ClientLayout->addWidget(pnlMessageContainer, 1);

  pnlBottom = Panel(this, "pnlBottom");
  pnlBottom->setFixedHeight(41);
  BtnOk = new QPushButton("OK", pnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  auto* BottomLayout = new QHBoxLayout(pnlBottom);
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(BtnOk);
  BottomLayout->addStretch(1);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(pnlClient, 1);
  Layout->addWidget(pnlBottom);

  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmShowErrorMsg", "BtnOkClick", [this] { accept(); }));
  connect(BtnShowMore, &QPushButton::clicked, this,
          Guarded("TFrmShowErrorMsg", "BtnShowMoreClick", [this] { BtnShowMoreClick(); }));
  // Comes last because it ends in ReFit, which uses the panels, both labels and BtnShowMore.
  FormCreate();
}

void TFrmShowErrorMsg::FormCreate() {
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  LblErrorMessage->clear();
  LblExtendedInfo->clear();
  ReFit();
}

void TFrmShowErrorMsg::SetErrorMessage(const std::string& Text) {
  // The member keeps Text as it was given, so ErrorMessage() returns it with its "\r\n" pairs;
  // only the label's copy is converted.
  FErrorMessage = Text;
  LblErrorMessage->setText(QString::fromStdString(Text).replace("\r\n", "\n"));
  ReFit();
}

// FShowMore is left as it is: once the user has opened the details, a new text that is not empty
// shows at once.
void TFrmShowErrorMsg::SetExtendedInfo(const std::string& Text) {
  FExtendedInfo = Text;
  LblExtendedInfo->setText(QString::fromStdString(Text).replace("\r\n", "\n"));
  ReFit();
}

void TFrmShowErrorMsg::BtnShowMoreClick() {
  FShowMore = !FShowMore;
  ReFit();
}

void TFrmShowErrorMsg::ReFit() {
  // Fixing the height below can raise a resize event, whose handler calls ReFit again; the flag
  // ends that inner call, so one fit runs to its end undisturbed.
  if (FFitting) return;
  FFitting = true;
  const bool ExtendedShows = FShowMore && !FExtendedInfo.empty();
  BtnShowMore->setVisible(!FExtendedInfo.empty());
  BtnShowMore->setText(ExtendedShows ? "Less Info <<" : "More Info >>");
  // Visibility is settled before the layout pass, because a layout gives no room to a hidden
  // widget.
  LblExtendedInfo->setVisible(ExtendedShows);
  // The labels take the width of the message column before they are measured.
  LayOutNow(this);
  // The 5 added to the label matches the top margin of pnlErrorMessage. A label 34 pixels high
  // gives 34 + 5 = 39; an empty text leaves just 5.
  const int ErrorHeight = FErrorMessage.empty() ? 5 : std::max(5, LabelHeight(LblErrorMessage)) + 5;
  const int ExtendedHeight = ExtendedShows ? std::max(5, LabelHeight(LblExtendedInfo)) + 5 : 5;
  pnlErrorMessage->setFixedHeight(ErrorHeight);
  pnlExtendedInfo->setFixedHeight(ExtendedHeight);
  // pnlMoreInfo counts even while its button is hidden. With an error part of 39 and no details
  // shown, the sum is 41 + 32 + 39 + 5 = 117.
  const int ClientHeight = pnlBottom->height() + pnlMoreInfo->height() + ErrorHeight + ExtendedHeight;
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  // Sets the minimum and the maximum height to the same value, so that the user can drag only the
  // width.
  setFixedHeight(ClientHeight);
  FFitting = false;
}

void TFrmShowErrorMsg::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // The texts wrap to the new width; the OK button stays centred through its layout.
  GuardCall("TFrmShowErrorMsg", "FormResize", [this] { ReFit(); });
}

}  // namespace quorvel
