// The mouse-marker dialog through its setters and handlers (never shown modally): filled from
// a row, the default size of the row, the dimension list, the choice of rows and OK.
#include "viewer/display/dialogs/FrmMouseMarkerDimensions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"

namespace quorvel {
namespace {

std::string Str(const QString& S) { return S.toStdString(); }

struct TMarkerFixture : ::testing::Test {
  TQVEDFCalibration Row{nullptr};
  TQVDefaultMarkerSizeList Sizes;
  TFrmMouseMarkerDimensions Form;
  void SetUp() override {
    Row.SetLabel("EEG C3-A2");
    Row.SetIsPhysical(true);
    Row.SetUnit("uV");
    Row.SetPrecision(4);
    Row.SetRange(50, -50);
    Sizes.SetAsText(R"("EEG","^EEG",75%,"uV",1.5;"Flow","^Flow",20,"l/s",10)");
  }
};

TEST_F(TMarkerFixture, ARowWithoutAMarkerOpensWithItsRangeAndOneSecond) {
  FillMouseMarkerDimensions(Form, Row);
  EXPECT_FALSE(Form.GetHeightIsPercentage());
  EXPECT_EQ(Str(Form.EdtMarkerHeightAbsolute->text()), "100");
  EXPECT_EQ(Str(Form.EdtWidth->text()), "1");
  EXPECT_EQ(Form.GetDimension(), "uV");
  EXPECT_TRUE(Form.EdtMarkerHeightAbsolute->isEnabled());
  EXPECT_FALSE(Form.EdtMarkerHeightPercentage->isEnabled());
  EXPECT_TRUE(Form.BtnOk->isEnabled());
  EXPECT_DOUBLE_EQ(Form.GetHeight(), 100);
  EXPECT_DOUBLE_EQ(Form.GetWidth(), 1);
  // A row with a marker of its own: its values, its dimension.
  Row.SetMarkerHeight(0.2L);
  Row.SetMarkerHeightDimension("mV");
  Row.SetMarkerWidth(0.5L);
  FillMouseMarkerDimensions(Form, Row);
  EXPECT_EQ(Str(Form.EdtMarkerHeightAbsolute->text()), "0.2");
  EXPECT_EQ(Str(Form.EdtWidth->text()), "0.5");
  EXPECT_EQ(Form.GetDimension(), "mV");
  // The range is rounded to the row's precision in significant digits.
  Row.SetMarkerHeight(-1);
  Row.SetPrecision(2);
  Row.SetRange(12.34, 0);
  FillMouseMarkerDimensions(Form, Row);
  EXPECT_EQ(Str(Form.EdtMarkerHeightAbsolute->text()), "12");
}

TEST_F(TMarkerFixture, TheDefaultSizeOfTheRow) {
  Form.SetCalibration(&Row);
  EXPECT_FALSE(Form.btnDefault->isEnabled());  // no sizes yet
  Form.SetMarkerSizes(&Sizes);
  EXPECT_TRUE(Form.btnDefault->isEnabled());
  Form.btnDefaultClick();
  EXPECT_TRUE(Form.GetHeightIsPercentage());
  EXPECT_EQ(Form.EdtMarkerHeightPercentage->value(), 75);
  EXPECT_TRUE(Form.EdtMarkerHeightPercentage->isEnabled());
  EXPECT_FALSE(Form.EdtMarkerHeightAbsolute->isEnabled());
  EXPECT_FALSE(Form.CBDimension->isEnabled());
  EXPECT_DOUBLE_EQ(Form.GetHeight(), 75);
  EXPECT_DOUBLE_EQ(Form.GetWidth(), 1.5);
  EXPECT_TRUE(Form.BtnOk->isEnabled());
  // A percentage height has no unit: a row of any unit whose label fits takes it (a
  // respiration row in a.u. takes the 25 % of "Resp").
  Row.SetUnit("a.u.");
  Form.SetCalibration(&Row);
  EXPECT_TRUE(Form.btnDefault->isEnabled());
  // An absolute height needs the unit too, and no entry fits another label.
  Row.SetLabel("Flow nasal");
  Form.SetCalibration(&Row);
  EXPECT_FALSE(Form.btnDefault->isEnabled());
  Row.SetUnit("ml/s");
  Form.SetCalibration(&Row);
  EXPECT_TRUE(Form.btnDefault->isEnabled());
  Row.SetLabel("ECG");
  Form.SetCalibration(&Row);
  EXPECT_FALSE(Form.btnDefault->isEnabled());
}

TEST_F(TMarkerFixture, TheDimensionListHasEveryPrefixOfTheBase) {
  Form.SetDimension("mV");
  std::vector<std::string> Items;
  for (int I = 0; I < Form.CBDimension->count(); ++I) Items.push_back(Str(Form.CBDimension->itemText(I)));
  EXPECT_EQ(Items, (std::vector<std::string>{"yV", "zV", "aV", "fV", "pV", "nV", "uV", "mV", "cV", "dV", "V",
                                             "DV", "HV", "KV", "MV", "GV", "TV", "PV", "EV", "ZV", "YV"}));
  EXPECT_EQ(Form.CBDimension->currentIndex(), 7);
  Form.SetDimension("kV");  // not spelled as in the list: nothing selected
  EXPECT_EQ(Form.CBDimension->currentIndex(), -1);
  EXPECT_EQ(Form.GetDimension(), "");
  Form.SetDimension("");
  EXPECT_EQ(Form.CBDimension->count(), 0);
}

TEST_F(TMarkerFixture, OneRowHidesTheChoiceOfRowsAndShortensTheForm) {
  Form.resize(360, 320);
  const int Before = Form.height();
  Form.SetApplyChoiceShown(false);
  EXPECT_TRUE(Form.PnlClient->isHidden());
  EXPECT_LT(Form.height(), Before);
  Form.SetApplyChoiceShown(false);
  Form.SetApplyChoiceShown(true);
  EXPECT_EQ(Form.height(), Before);
  EXPECT_FALSE(Form.PnlClient->isHidden());
  // Applying to all rows hides the dimension, which only rows of one base share.
  EXPECT_TRUE(Form.IsApplyActiveOnly());
  Form.RBApplyToAllSignals->setChecked(true);
  EXPECT_TRUE(Form.IsApplyToAll());
  EXPECT_TRUE(Form.CBDimension->isHidden());
  Form.RBSameBaseDimensionOnly->setChecked(true);
  EXPECT_FALSE(Form.IsApplyToAll());
  EXPECT_FALSE(Form.IsApplyActiveOnly());
  EXPECT_FALSE(Form.CBDimension->isHidden());
}

TEST_F(TMarkerFixture, OkNeedsANumberInBothEdits) {
  struct TCase {
    const char *Height, *Width;
    bool Ok;
  };
  const TCase Cases[] = {
      {"100", "1", true}, {"1,5", "0,25", true}, {"abc", "1", false}, {"100", "", false}, {"", "", false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Height << " " << C.Width);
    Form.EdtMarkerHeightAbsolute->setText(C.Height);
    Form.EdtWidth->setText(C.Width);
    EXPECT_EQ(Form.BtnOk->isEnabled(), C.Ok);
    Form.SetHeightIsPercentage(true);  // whatever the mode
    EXPECT_EQ(Form.BtnOk->isEnabled(), C.Ok);
    Form.SetHeightIsPercentage(false);
  }
  try {
    (void)Form.GetHeight();
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'' is not a valid floating point value");
  }
  Form.SetHeight(std::nan(""));
  Form.SetWidth(std::nan(""));
  EXPECT_DOUBLE_EQ(Form.GetHeight(), 1);
  EXPECT_DOUBLE_EQ(Form.GetWidth(), 1);
}

}  // namespace
}  // namespace quorvel
