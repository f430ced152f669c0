// The preview offscreen: its only tools are print, zoom and the page navigator; the navigator stays within the
// pages, the zoom sizes the page, print runs the print handler, and pictures drawn at several times their size
// keep their thin lines on screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <set>

#include "platform/report/ReportRenderer.h"

#include "platform/report/FrmReportPreview.h"

namespace quorvel {
namespace {

TPreparedReport ThreePages() {
  TPreparedReport Prepared;
  for (int Page = 0; Page < 3; ++Page) {
    TPreparedPage& Item = Prepared.Pages().emplace_back();
    Item.Width = 400;
    Item.Height = 300;
    TPreparedItem Text;
    Text.Text = "Page " + std::to_string(Page + 1);
    Text.Rect = {20, 20, 60, 16};
    Text.Baseline = 33;
    Item.Items.push_back(Text);
  }
  return Prepared;
}

TEST(FrmReportPreview, OffersOnlyPrintZoomAndTheNavigator) {
  const TPreparedReport Prepared = ThreePages();
  TFrmReportPreview Form(Prepared);
  std::set<std::string> Controls;
  for (const QWidget* Widget : Form.findChildren<QWidget*>()) {
    if (qobject_cast<const QAbstractButton*>(Widget) != nullptr || qobject_cast<const QComboBox*>(Widget) != nullptr ||
        qobject_cast<const QSpinBox*>(Widget) != nullptr) {
      Controls.insert(Widget->objectName().toStdString());
    }
  }
  EXPECT_EQ(Controls, (std::set<std::string>{"BtnPrint", "CbZoom", "BtnFirstPage", "BtnPriorPage", "EdPage",
                                             "BtnNextPage", "BtnLastPage"}));
  EXPECT_EQ(Form.LblPageCount->text(), "of 3");
}

TEST(FrmReportPreview, NavigatesWithinThePages) {
  const TPreparedReport Prepared = ThreePages();
  TFrmReportPreview Form(Prepared);
  EXPECT_FALSE(Form.BtnPriorPage->isEnabled());
  Form.BtnNextPage->click();
  EXPECT_EQ(Form.PageIndex(), 1);
  EXPECT_EQ(Form.EdPage->value(), 2);
  Form.BtnLastPage->click();
  EXPECT_EQ(Form.PageIndex(), 2);
  EXPECT_FALSE(Form.BtnNextPage->isEnabled());
  Form.GoToPage(7);
  EXPECT_EQ(Form.PageIndex(), 2);
  Form.EdPage->setValue(1);
  EXPECT_EQ(Form.PageIndex(), 0);
  Form.BtnPriorPage->click();
  EXPECT_EQ(Form.PageIndex(), 0);
}

TEST(FrmReportPreview, ZoomSizesThePageAndPrintRunsTheHandler) {
  const TPreparedReport Prepared = ThreePages();
  TFrmReportPreview Form(Prepared);
  EXPECT_EQ(Form.PagePanel->width(), 401);
  Form.CbZoom->setCurrentIndex(Form.CbZoom->findText("200%"));
  EXPECT_DOUBLE_EQ(Form.Zoom(), 2.0);
  EXPECT_EQ(Form.PagePanel->width(), 801);
  EXPECT_EQ(Form.PagePanel->height(), 601);
  int Printed = 0;
  Form.SetOnPrint([&Printed] { ++Printed; });
  Form.BtnPrint->click();
  EXPECT_EQ(Printed, 1);
  // The panel draws without a window on screen.
  QImage Image(Form.PagePanel->size(), QImage::Format_RGB32);
  Form.PagePanel->render(&Image);
  EXPECT_NE(Image.pixel(60, 60), Image.pixel(2, 2));
}

TEST(FrmReportPreview, ThinLinesOfAPictureDrawnAtFourTimesItsSizeStayVisible) {
  // A 400 x 40 view filled with a picture of 1600 x 160 pixels holding one-pixel lines in every row of a block
  // of four: each must leave a mark at 100 % (a filter that samples only some source rows drops half of them).
  QImage Picture(1600, 160, QImage::Format_RGB32);
  Picture.fill(Qt::white);
  const int Rows[] = {40, 81, 122, 143};
  for (const int Row : Rows)
    for (int X = 0; X < Picture.width(); ++X) Picture.setPixel(X, Row, qRgb(0, 0, 0));
  TPreparedReport Prepared;
  TPreparedPage& Page = Prepared.Pages().emplace_back();
  Page.Width = 400;
  Page.Height = 40;
  TPreparedItem Item;
  Item.Kind = TPreparedKind::pkImage;
  Item.Rect = {0, 0, 400, 40};
  Item.Image = std::make_shared<TQtReportImage>(Picture);
  Page.Items.push_back(Item);
  TFrmReportPreview Form(Prepared);
  QImage Shown(Form.PagePanel->size(), QImage::Format_RGB32);
  Form.PagePanel->render(&Shown);
  for (const int Row : Rows) {
    SCOPED_TRACE(Row);
    const int Y = Row / 4;
    EXPECT_LT(qGray(Shown.pixel(200, Y)), 224) << "the line shows";
    EXPECT_GT(qGray(Shown.pixel(200, Y + 2)), 250) << "and nothing beside it";
  }
}

TEST(FrmReportPreview, AnEmptyReportHasNothingToPrint) {
  const TPreparedReport Prepared;
  TFrmReportPreview Form(Prepared);
  EXPECT_FALSE(Form.BtnPrint->isEnabled());
  EXPECT_FALSE(Form.BtnNextPage->isEnabled());
}

}  // namespace
}  // namespace quorvel
