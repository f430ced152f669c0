// The preview window and its page panel.
#include "platform/report/FrmReportPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "platform/report/ReportOutput.h"

namespace quorvel {

namespace {

// Zoom steps of the combo box, in percent.
constexpr int ZoomSteps[] = {50, 75, 100, 150, 200};

// The button belongs to Parent, which deletes it.
QToolButton* NewToolButton(QWidget* Parent, const char* Name, const QString& Text) {
  auto* Button = new QToolButton(Parent);
  Button->setObjectName(Name);
  Button->setText(Text);
  return Button;
}

}  // namespace

// WA_OpaquePaintEvent tells Qt not to erase the background first, so paintEvent has to cover the
// whole panel itself, which its white fill does.
TReportPagePanel::TReportPagePanel(QWidget* Parent) : QWidget(Parent) {
  setObjectName("PagePanel");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps the pointer, not a copy: the page must stay alive until another SetPage replaces it. With
// null the panel keeps its last size and paints as an empty white sheet.
void TReportPagePanel::SetPage(const TPreparedPage* Page, double Zoom) {
  FPage = Page;
  FZoom = Zoom;
  if (Page != nullptr) {
    // Rounds up and adds one pixel, so a partly covered last pixel is not cut off: a width of 794
    // at zoom 0.75 is 595.5, which becomes 597.
    setFixedSize(static_cast<int>(std::ceil(Page->Width * Zoom)) + 1,
                 static_cast<int>(std::ceil(Page->Height * Zoom)) + 1);
  }
  update();
}

void TReportPagePanel::paintEvent(QPaintEvent* /*Event*/) {
  GuardCall("TReportPagePanel", "paintEvent", [&] {
    QPainter Painter(this);
    Painter.fillRect(rect(), Qt::white);
    Painter.setPen(Qt::gray);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, so without the
    // -1 the right and bottom border would fall outside the panel.
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Page sizes are in 96-dpi pixels, so at zoom 1 one page unit is one pixel here.
    if (FPage != nullptr) FRenderer.DrawPage(Painter, *FPage, 96, FZoom);
  });
}

// Builds the tools and the scroll area, connects the signals only once the initial values are set,
// and ends with UpdatePage to show the first page. All later changes of page or zoom pass through
// UpdatePage too.
TFrmReportPreview::TFrmReportPreview(const TPreparedReport& Prepared, QWidget* Parent)
    : QDialog(Parent), FPrepared(Prepared) {
  setObjectName("FrmReportPreview");
  setWindowTitle(tr("Preview"));
  auto* Tools = new QHBoxLayout;
  BtnPrint = NewToolButton(this, "BtnPrint", tr("Print"));
  CbZoom = new QComboBox(this);
  CbZoom->setObjectName("CbZoom");
  // The percentage is stored as the item's data, so CbZoomChange never has to parse the label.
  for (const int Step : ZoomSteps) CbZoom->addItem(QString::number(Step) + "%", Step);
  // Index 2 is 100 %, which must agree with the initial FZoom of 1. No handler is connected yet,
  // so nothing else would bring the two together.
  CbZoom->setCurrentIndex(2);
  BtnFirstPage = NewToolButton(this, "BtnFirstPage", "|<");
  BtnPriorPage = NewToolButton(this, "BtnPriorPage", "<");
  EdPage = new QSpinBox(this);
  EdPage->setObjectName("EdPage");
  // An empty report still gets the range 1 to 1.
  EdPage->setRange(1, std::max(1, Prepared.PageCount()));
  LblPageCount = new QLabel(tr("of %1").arg(Prepared.PageCount()), this);
  LblPageCount->setObjectName("LblPageCount");
  BtnNextPage = NewToolButton(this, "BtnNextPage", ">");
  BtnLastPage = NewToolButton(this, "BtnLastPage", ">|");
  Tools->addWidget(BtnPrint);
  Tools->addWidget(CbZoom);
  Tools->addSpacing(12);
  for (QWidget* Widget :
       {static_cast<QWidget*>(BtnFirstPage), static_cast<QWidget*>(BtnPriorPage), static_cast<QWidget*>(EdPage),
        static_cast<QWidget*>(LblPageCount), static_cast<QWidget*>(BtnNextPage), static_cast<QWidget*>(BtnLastPage)}) {
    Tools->addWidget(Widget);
  }
  Tools->addStretch();
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setAlignment(Qt::AlignHCenter);
  ScrollBox->setBackgroundRole(QPalette::Dark);
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  PagePanel = new TReportPagePanel;
  ScrollBox->setWidget(PagePanel);
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Tools);
  Layout->addWidget(ScrollBox, 1);
  resize(900, 1000);

  connect(BtnPrint, &QToolButton::clicked, this,
          Guarded("TFrmReportPreview", "BtnPrintClick", [this] { BtnPrintClick(); }));
  connect(CbZoom, &QComboBox::currentIndexChanged, this,
          Guarded("TFrmReportPreview", "CbZoomChange", [this] { CbZoomChange(); }));
  connect(BtnFirstPage, &QToolButton::clicked, this,
          Guarded("TFrmReportPreview", "BtnFirstPageClick", [this] { GoToPage(0); }));
  // May ask for -1 on the first page; GoToPage clamps it.
  connect(BtnPriorPage, &QToolButton::clicked, this,
          Guarded("TFrmReportPreview", "BtnPriorPageClick", [this] { GoToPage(FPageIndex - 1); }));
  connect(BtnNextPage, &QToolButton::clicked, this,
          Guarded("TFrmReportPreview", "BtnNextPageClick", [this] { GoToPage(FPageIndex + 1); }));
  connect(BtnLastPage, &QToolButton::clicked, this,
          Guarded("TFrmReportPreview", "BtnLastPageClick", [this] { GoToPage(FPrepared.PageCount() - 1); }));
  // The box counts from 1, GoToPage from 0.
  connect(EdPage, &QSpinBox::valueChanged, this,
          Guarded("TFrmReportPreview", "EdPageChange", [this] { GoToPage(EdPage->value() - 1); }));
  // The default action, which SetOnPrint replaces.
  FOnPrint = [this] {
    std::string Error;
    // A cancelled dialog also returns false but leaves Error empty, so a message appears only for
    // a real failure.
    if (!PrintPreparedReportWithDialog(FPrepared, this, Error) && !Error.empty()) {
      MessageDlg(Error, TMsgDlgType::mtError, mbOK);
    }
  };
  UpdatePage();
}

void TFrmReportPreview::BtnPrintClick() {
  // An empty handler makes the button do nothing.
  if (FOnPrint) FOnPrint();
}

void TFrmReportPreview::CbZoomChange() {
  FZoom = CbZoom->currentData().toInt() / 100.0;
  UpdatePage();
}

// Clamps any request to the existing pages: with 3 pages, 5 becomes 2 and -1 becomes 0. An empty
// report gives 0.
void TFrmReportPreview::GoToPage(int32_t Index) {
  const int32_t Clamped = std::clamp(Index, 0, std::max(0, FPrepared.PageCount() - 1));
  // Returns early only when the spin box agrees as well; otherwise UpdatePage brings its number
  // back in line.
  if (Clamped == FPageIndex && EdPage->value() == Clamped + 1) return;
  FPageIndex = Clamped;
  UpdatePage();
}

void TFrmReportPreview::UpdatePage() {
  // Without the blocker, setValue would emit valueChanged and enter GoToPage again in the middle
  // of this update.
  const QSignalBlocker Blocker(EdPage);
  EdPage->setValue(FPageIndex + 1);
  const bool HasPages = FPrepared.PageCount() > 0;
  BtnFirstPage->setEnabled(HasPages && FPageIndex > 0);
  BtnPriorPage->setEnabled(HasPages && FPageIndex > 0);
  BtnNextPage->setEnabled(HasPages && FPageIndex + 1 < FPrepared.PageCount());
  BtnLastPage->setEnabled(HasPages && FPageIndex + 1 < FPrepared.PageCount());
  BtnPrint->setEnabled(HasPages);
  // Points into the report's own page list, so that list must not change while the preview is
  // open.
  PagePanel->SetPage(HasPages ? &FPrepared.Pages()[static_cast<size_t>(FPageIndex)] : nullptr, FZoom);
}

}  // namespace quorvel
