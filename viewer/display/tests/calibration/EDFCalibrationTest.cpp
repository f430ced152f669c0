// EDF rows and their label column with fixed text metrics (7 pixels a byte, 13 a line): the
// hypnogram's stage labels and caption, log scale against hypnogram, the texts of vertical
// annotation rows, the repaint inside a freeze, annotation texts without their tag, and the
// signal page that stays empty until it is drawn.
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct TText {
  int32_t X, Y;
  std::string Text;
  int32_t HAlign, VAlign;
  friend bool operator==(const TText&, const TText&) = default;
};

std::ostream& operator<<(std::ostream& S, const TText& T) {
  return S << "\"" << T.Text << "\"@" << T.X << "," << T.Y << "/" << T.HAlign << T.VAlign;
}

// Records every text it draws.
template <class TBase>
class TTextSpy : public TBase {
 public:
  using TBase::TBase;
  void TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                 int32_t VAlign) override {
    Texts.push_back({X, Y, Text, HAlign, VAlign});
    TBase::TextOutEx(Font, X, Y, Text, HAlign, VAlign);
  }
  std::vector<TText> Texts;
};

using TSpyColumn = TTextSpy<TQVEDFSignalCalibrationPanel>;

// One hypnogram row 0 .. 9 in a column 120 pixels wide; the row's rectangle starts at row 1.
struct THypnogramFixture : ::testing::Test {
  TFixedMetrics Metrics;
  THostedPanel<TSpyColumn> P{120, 300};
  TQVEDFCalibration* Row = nullptr;
  void SetUp() override {
    Row = P->GetCalibration(P->AddCalibration());
    Row->SetLabel("Hypno");
    Row->SetShowAsHypnogram(true);
  }
  std::vector<TText> Draw(uint8_t Mode, int32_t Height) {
    P->SetHypnogramLabelMode(Mode);
    Row->SetHeight(Height);
    P->Texts.clear();
    P->Repaint();
    return P->Texts;
  }
};

TEST_F(THypnogramFixture, StageLabelsThatWouldOverlapAreLeftOut) {
  struct TCase {
    uint8_t Mode;
    int32_t Height;
    std::vector<std::pair<std::string, int32_t>> Labels;  // text and top row
  };
  // 13-pixel labels whose letters lie within the 10-pixel ascent keep 10 pixels between their tops, and
  // from the top label "W"; a blank stage takes no place.
  const TCase Cases[] = {
      {hlRK, 100, {{"M", 87}, {"3", 72}, {"2", 61}, {"1", 50}, {"R", 38}, {"W", 27}}},
      {hlAASM, 100, {{"N3", 72}, {"N2", 61}, {"N1", 50}, {"R", 38}, {"W", 27}}},
      {hlRK, 60, {{"M", 47}, {"2", 34}, {"W", 14}}},
      {hlAASM, 60, {{"N3", 41}, {"N1", 27}, {"W", 14}}},
      {hlRK, 40, {{"M", 27}, {"W", 7}}},
      {hlAASM, 40, {{"N3", 25}, {"W", 7}}},
      {hlRK, 27, {}},  // 2 * 13 is not below 26: no labels
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << int(C.Mode) << " " << C.Height);
    std::vector<TText> Expected;
    for (const auto& [Text, Y] : C.Labels) Expected.push_back({117, Y, Text, haRight, vaTop});
    std::vector<TText> Labels;
    for (const TText& T : Draw(C.Mode, C.Height)) {
      if (T.VAlign == vaTop) Labels.push_back(T);
    }
    EXPECT_EQ(Labels, Expected);
    for (size_t I = 1; I < Labels.size(); ++I) EXPECT_GE(Labels[I - 1].Y - Labels[I].Y, 10) << Labels[I];
    // The value areas are the column of labels, as wide as "W" or "N3".
    const int32_t Width = C.Mode == hlRK ? 7 : 14;
    const TRect Column = C.Labels.empty() ? EmptyRowRect : TRect{119 - Width - 2, 1, 117, 1 + C.Height};
    EXPECT_EQ(Row->TopValueRect(), Column);
    EXPECT_EQ(Row->BottomValueRect(), Column);
  }
}

TEST_F(THypnogramFixture, TheRowIsCaptionedWithItsLabelOrHypnogram) {
  // The hypnograms of a window (the recording's, each scorer's, a consensus) are told apart by their labels;
  // a row without one, or with the label of a new annotation row, reads "Hypnogram".
  const struct {
    const char* Label;
    std::string Caption;
  } Captions[] = {{"Hypnogram (jd)", "Hypnogram (jd)"},
                  {"Consensus", "Consensus"},
                  {"", "Hypnogram"},
                  {"Annotations", "Hypnogram"}};
  for (const auto& C : Captions) {
    SCOPED_TRACE(C.Label);
    Row->SetLabel(C.Label);
    const std::vector<TText> Texts = Draw(hlRK, 100);
    ASSERT_FALSE(Texts.empty());
    // Right-aligned left of the stage column ("W" and 4 pixels), 7 pixels a byte.
    EXPECT_EQ(Texts.front(), (TText{108, 50, C.Caption, haRight, vaMiddle}));
    const auto Width = static_cast<int32_t>(7 * C.Caption.size());
    EXPECT_EQ(Row->LabelRect(), (TRect{108 - Width, 44, 117, 57}));
  }
  Row->SetLabel("Hypno");
  Draw(hlRK, 100);
  P->GetAreaAt(60, 50);
  EXPECT_EQ(P->GetAreaHint(acRowLabel), "Hypno");
  // Not a hypnogram once the range leaves 0 .. 9 or the range is hidden: the row's label.
  Row->SetRange(20, 10);
  EXPECT_FALSE(Row->IsHypnogramShown());
  P->Texts.clear();
  P->Repaint();
  EXPECT_EQ(P->Texts.front().Text, "Hypno");
  EXPECT_EQ(P->Texts[1].Text, "digital 20");
  // A mode without labels fails while drawing, and the panel is not left busy.
  // (The change of mode repaints the column at once.)
  Row->SetRange(9, 0);
  try {
    Row->SetHypnogramLabelMode(2);
    FAIL() << "no exception";
  } catch (const EProgram& E) {
    EXPECT_STREQ(E.what(), "Function not implemented (yet)");
  }
  EXPECT_FALSE(P->IsBusy());
}

TEST(EDFCalibrationTest, LogScaleAndHypnogramExcludeEachOther) {
  TQVEDFCalibration Row(nullptr);
  int32_t Changes = 0;
  Row.OnChange = [&](TQVCustomCalibration*) { ++Changes; };
  Row.SetRange(100, -100);
  Row.SetLogScale(true);
  Row.SetModified(false);
  Changes = 0;
  Row.SetShowAsHypnogram(true);
  EXPECT_FALSE(Row.LogScale());
  EXPECT_DOUBLE_EQ(Row.Maximum(), 9);
  EXPECT_DOUBLE_EQ(Row.Minimum(), 0);
  EXPECT_TRUE(Row.IsHypnogramShown());
  EXPECT_EQ(Changes, 1);  // one change for the whole switch
  Row.SetLogScale(true);
  EXPECT_FALSE(Row.ShowAsHypnogram());
  EXPECT_TRUE(Row.LogScale());
  // Switching the hypnogram off puts back the range and log scale the row had before it, also
  // when the hypnogram's range was changed meanwhile.
  Row.SetRange(50, 2);
  Row.SetShowAsHypnogram(true);
  Row.SetRange(5, 1);
  Row.SetShowAsHypnogram(false);
  EXPECT_DOUBLE_EQ(Row.Maximum(), 50);
  EXPECT_DOUBLE_EQ(Row.Minimum(), 2);
  EXPECT_TRUE(Row.LogScale());
  // ClipToPane tells at once and leaves Modified as it was.
  Row.SetModified(false);
  Changes = 0;
  Row.SetClipToPane(true);
  EXPECT_TRUE(Row.ClipToPane());
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(Row.Modified());
}

TEST(EDFCalibrationTest, VerticalRowsShowTheirDurationAboveTheValues) {
  struct TCase {
    long double Duration;
    bool ShowRange;
    const char *Top, *Bottom;
  };
  const TCase Cases[] = {
      {90000, true, "1:01:00:00 / 100 uV", "0s / -100 uV"},
      {30, true, "30s / 100 uV", "0s / -100 uV"},
      {61, false, "00:01:01", "0s"},
      {60, false, "60s", "0s"},
      {0.25L, false, "0.25s", "0s"},
      {86399.9996L, false, "1:00:00:00", "0s"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Top);
    TQVEDFCalibration Row(nullptr);
    Row.SetIsPhysical(true);
    Row.SetUnit("uV");
    Row.SetRange(100, -100);
    Row.SetShowRange(C.ShowRange);
    Row.SetDuration(C.Duration);
    std::string Top, Bottom;
    Row.GetTopText(Top);
    EXPECT_EQ(Top, C.ShowRange ? "100 uV" : "");  // piled bars by default: the plain value texts
    Row.SetAnnotationOrientation(aoVertical);
    Row.GetTopText(Top);
    Row.GetBottomText(Bottom);
    EXPECT_EQ(Top, C.Top);
    EXPECT_EQ(Bottom, C.Bottom);
  }
}

TEST(EDFCalibrationTest, AssignCopiesTheMarkerOfAnEDFRow) {
  TQVEDFCalibration Source(nullptr), Target(nullptr);
  Source.SetLabel("EEG C3");
  Source.SetRange(50, -50);
  Source.SetMarkerHeight(75);
  Source.SetMarkerHeightIsPercentage(true);
  Source.SetMarkerWidth(2.5L);
  Source.SetShowValues(true);
  Source.SetShowAsHypnogram(true);
  Target.Assign(Source);
  EXPECT_EQ(Target.Label(), "EEG C3");
  EXPECT_DOUBLE_EQ(Target.Maximum(), 9);
  EXPECT_EQ(Target.MarkerHeight(), 75);
  EXPECT_TRUE(Target.MarkerHeightIsPercentage());
  EXPECT_EQ(Target.MarkerWidth(), 2.5L);
  EXPECT_TRUE(Target.ShowValues());
  EXPECT_FALSE(Target.ShowAsHypnogram());
  EXPECT_TRUE(Target.Modified());
  // A plain row takes what the base copies.
  TQVCustomCalibration Plain(nullptr);
  Plain.Assign(Source);
  EXPECT_EQ(Plain.Label(), "EEG C3");
  EXPECT_THROW(Target.Assign(TPersistent()), EConvertError);
}

TEST(EDFLabelColumnTest, ForceRepaintDrawsInsideAFreeze) {
  TFixedMetrics Metrics;
  THostedPanel<TSpyColumn> P{120, 122};
  P->SetHypnogramLabelMode(hlAASM);
  TQVEDFCalibration& Row = *P->GetCalibration(P->AddCalibration());
  EXPECT_EQ(Row.HypnogramLabelMode(), hlAASM);
  Row.SetHeight(100);
  Row.SetShowAsHypnogram(true);
  P->Repaint();
  P->BeginUpdate();
  Row.SetHypnogramLabelMode(hlRK);
  P->Texts.clear();
  P->Repaint();
  EXPECT_TRUE(P->Texts.empty());  // frozen
  P->ForceRepaint();
  EXPECT_FALSE(P->Texts.empty());
  EXPECT_EQ(P->Texts.back().Text, "W");
  EXPECT_TRUE(P->IsUpdating());
  // A failing repaint leaves the freeze as it was.
  Row.SetHypnogramLabelMode(7);
  EXPECT_THROW(P->ForceRepaint(), EProgram);
  EXPECT_TRUE(P->IsUpdating());
  Row.SetHypnogramLabelMode(hlRK);
  P->EndUpdate();
  EXPECT_FALSE(P->IsUpdating());
}

TEST(QVBufferedAnnotationSignalTest, TextsAreDrawnWithoutTheirTag) {
  TFixedMetrics Metrics;
  THostedPanel<TTextSpy<TFGDrawPanel>> P{200, 60};
  TQVBufferedAnnotationSignal Signal(P.Panel);
  Signal.SetOffset(50);
  Signal.SetScale(20);
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"Arousal@@abc", "Arousal"}, {"Apnea", "Apnea"}, {"a@@b@@c", "a"}};
  for (const auto& [Text, Shown] : Cases) {
    SCOPED_TRACE(Text);
    P->Texts.clear();
    Signal.DrawBand(10, 150, Text, 0, false);
    ASSERT_EQ(P->Texts.size(), 1u);
    EXPECT_EQ(P->Texts[0].Text, Shown);
  }
  // The redraw shows the kept items the same way.
  P->Texts.clear();
  Signal.Redraw();
  ASSERT_EQ(P->Texts.size(), 3u);
  EXPECT_EQ(P->Texts[0].Text, "Arousal");
  // A clone is of the screen's class and strips the tag too.
  const auto Copy = Signal.Clone();
  ASSERT_NE(dynamic_cast<TQVBufferedAnnotationSignal*>(Copy.get()), nullptr);
}

}  // namespace

namespace {

TEST(QVEDFFilePanelTest, APageNobodyDrewStaysEmpty) {
  TFixedMetrics Metrics;
  const auto At = [](long double Seconds) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 3, 14), Seconds); };
  // The base panel boxes its placeholder text in black in the middle of the signal area.
  THostedPanel<TQVCustomFilePanel> Base{1001, 121};
  THostedPanel<TQVEDFFilePanel> P{1001, 121};
  for (TQVCustomFilePanel* Panel :
       {static_cast<TQVCustomFilePanel*>(Base.Panel), static_cast<TQVCustomFilePanel*>(P.Panel)}) {
    Panel->SetColor(clWhite);
    Panel->SetPage(At(0), At(30), false);
    EXPECT_TRUE(Panel->PlaceholderShown());
  }
  EXPECT_EQ(Base.At(377, 60), 0x000000u);
  // Rows 0 .. 99 are the signal area: nothing but its background.
  const uint32_t Background = P.At(500, 5);
  for (int32_t Y = 0; Y < 100; ++Y)
    for (int32_t X = 0; X < 1001; ++X) ASSERT_EQ(P.At(X, Y), Background) << X << "," << Y;
}

}  // namespace
