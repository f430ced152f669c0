// The wait window's layout and handlers.
#include "foundation/gui/forms/FrmWait.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/forms/LayOutNow.h"
#include "foundation/Paths.h"

namespace quorvel {

// Arranges an animation, two labels and a Cancel button in a column, and keeps the state that a
// working loop shares with the window. The text setters change the labels without running the
// event loop, so the loop has to process messages itself before a new text is painted or a click
// arrives. A click on Cancel sets FCancelled and leaves the window open; nothing here resets the
// flag.
TFrmWait::TFrmWait(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmWait");
  setWindowTitle("Please wait");
  resize(400, 200);

  Animate = new TAnimate(this);
  LblMessage = new QLabel(this);
  LblMessage->setObjectName("LblMessage");
  LblMessage->setWordWrap(true);
  LblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LblFilename = new QLabel(this);
  LblFilename->setObjectName("LblFilename");
  LblFilename->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Animate, 0, Qt::AlignHCenter);
  Layout->addWidget(LblMessage);
  Layout->addWidget(LblFilename);
  Layout->addStretch(1);
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);

  connect(BtnCancel, &QPushButton::clicked, this, Guarded("TFrmWait", "BtnCancelClick", [this] { BtnCancelClick(); }));
  FormCreate();
}

void TFrmWait::FormCreate() { LblFilename->clear(); }

void TFrmWait::SetAnimation(TCommonAVI Kind) { Animate->SetCommonAVI(Kind); }

void TFrmWait::UseHourGlassAnimation() { Animate->SetCommonAVI(TCommonAVI::aviHourGlass); }

void TFrmWait::SetMessage(const std::string& Text) {
  FMessage = Text;
  LblMessage->setText(QString::fromStdString(Text));
}

void TFrmWait::SetFileName(const std::string& Path) {
  // The member keeps the full path for FileName(); only the label shows the shortened one.
  FFileName = Path;
  LayOutNow(this);  // the label's width, also before the first showing
  const QFontMetrics Metrics(LblFilename->font());
  // Measures a piece of the path in pixels of the label's own font. The view need not end in a
  // zero byte, so its size is passed along.
  const auto Width = [&Metrics](std::string_view S) {
    return Metrics.horizontalAdvance(QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())));
  };
  // With a message label 378 pixels wide, MinimizeName is given a limit of 358 and Width to
  // measure with.
  LblFilename->setText(QString::fromStdString(MinimizeName(Path, LblMessage->width() - 20, Width)));
}

void TFrmWait::BtnCancelClick() { FCancelled = true; }

}  // namespace quorvel
