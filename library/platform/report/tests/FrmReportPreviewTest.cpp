// The preview offscreen: its only tools are print, zoom and the page navigator; the navigator stays within the
// pages, the zoom sizes the page, and print runs the print handler.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <set>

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

TEST(FrmReportPreview, AnEmptyReportHasNothingToPrint) {
  const TPreparedReport Prepared;
  TFrmReportPreview Form(Prepared);
  EXPECT_FALSE(Form.BtnPrint->isEnabled());
  EXPECT_FALSE(Form.BtnNextPage->isEnabled());
}

}  // namespace
}  // namespace quorvel
