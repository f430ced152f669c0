// Signal rows over a real recording on real panels: sources keep their own combination and
// panel signals through deletions, bars are renumbered and placed, rows are fitted to their
// data, the hypnogram switch and its colours, copies of sources between windows, the source
// iterator and the new source of a definition.
#include "viewer/display/rows/SignalRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rows/RowTestSupport.h"

namespace quorvel {
namespace {

using test::TRowScreen;

// A source as it must stay: its own combination and panel signal.
struct TIdentity {
  TEDFSourceDataToScreenSignalLink* Source;
  const TCustomEDFCombiSignal* Combi;
  const TCustomPanelSignal* Signal;
};

TIdentity IdentityOf(TEDFSourceDataToScreenSignalLink* S) { return {S, S->GetCombiSignal(), S->GetPanelSignal()}; }

void ExpectIdentities(const std::vector<TIdentity>& Expected) {
  for (size_t I = 0; I < Expected.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Expected[I].Source->GetCombiSignal(), Expected[I].Combi);
    EXPECT_EQ(Expected[I].Source->GetPanelSignal(), Expected[I].Signal);
  }
}

TEST(SignalRows, DeletionsKeepEverySourceOnItsOwnSignals) {
  TRowScreen S;
  TCustomEDFCalibrationLinksList& List = *S.Lists[0];
  for (int R = 0; R < 3; ++R) S.AddRow(0);
  S.AddRow(1);
  auto* Eeg = S.AddSource(0, 0, "0:(+0)");
  auto* Notes = S.AddSource(0, 0, "0:(+3)");
  auto* Eog = S.AddSource(0, 0, "0:(+2)");
  auto* Hypno = S.AddSource(0, 1, "0:(+1)");
  auto* Notes2 = S.AddSource(0, 1, "0:(+3)");
  auto* Last = S.AddSource(0, 2, "0:(+0)");
  auto* Other = S.AddSource(1, 0, "0:(+2)");
  ASSERT_TRUE(Eeg && Notes && Eog && Hypno && Notes2 && Last && Other);
  EXPECT_TRUE(Notes->IsAnnotationSource());
  EXPECT_FALSE(Eeg->IsAnnotationSource());
  const TIdentity Kept[] = {IdentityOf(Eeg), IdentityOf(Eog), IdentityOf(Last), IdentityOf(Other)};
  const TIdentity InRow1[] = {IdentityOf(Hypno), IdentityOf(Notes2)};

  List.GetItem(0)->DeleteSource(1);  // the annotation source between two sampled ones
  EXPECT_EQ(List.CombiSignals().Count(), 5);
  EXPECT_EQ(S.Pages[0]->Signals().Count(), 5);
  ExpectIdentities({Kept[0], Kept[1], Kept[2], Kept[3], InRow1[0], InRow1[1]});

  List.DeleteRow(1);  // a row with two sources
  EXPECT_EQ(List.GetCount(), 2);
  EXPECT_EQ(S.Labels[0]->GetCalibrationCount(), 2);
  EXPECT_EQ(List.CombiSignals().Count(), 3);
  EXPECT_EQ(S.Pages[0]->Signals().Count(), 3);
  ExpectIdentities({Kept[0], Kept[1], Kept[2], Kept[3]});
  EXPECT_EQ(List.GetItem(1)->GetSource(0), Last);
  EXPECT_EQ(S.Lists[1]->CombiSignals().Count(), 1);

  // A source that loses its panel signal lowers the others' indices as well.
  Eeg->RemovePanelSignal();
  EXPECT_EQ(Eeg->GetPanelSignal(), nullptr);
  ExpectIdentities({Kept[1], Kept[2]});
}

TEST(SignalRows, BarsAreRenumberedAndStackedInTheRow) {
  test::TFixedMetrics Metrics;
  TRowScreen S;
  TEDFCalibrationToSignalsLink* Row = S.AddRow(0, 61);
  std::vector<TEDFSourceDataToScreenSignalLink*> Bars;
  for (int I = 0; I < 3; ++I) Bars.push_back(S.AddSource(0, 0, "0:(+3)"));
  EXPECT_EQ(Bars[2]->BarIndex, 2);
  TQVEDFCalibration* Calibration = Row->GetCalibration();
  ASSERT_NE(Calibration, nullptr);
  // The bar height is seeded from the text height: 13 of 61 pixels.
  Row->ApplyCalibration();
  EXPECT_EQ(Calibration->HeightPercentage(), 21);

  Bars[1]->BarIndex = 2;
  Bars[2]->BarIndex = 5;
  Calibration->SetAnnotationHeightPercentage(20);
  Row->ApplyCalibration();
  const int32_t Top = Calibration->RowRect().Top;
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Bars[size_t(I)]->BarIndex, I);
    EXPECT_DOUBLE_EQ(Bars[size_t(I)]->GetPanelSignal()->Offset(), Top + 24 + 12 * I);
    EXPECT_DOUBLE_EQ(Bars[size_t(I)]->GetPanelSignal()->Scale(), 12);
  }
  EXPECT_EQ(S.AddSource(0, 0, "0:(+3)")->BarIndex, 3);
}

TEST(SignalRows, SampledSourcesArePlacedByTheirRowsRange) {
  TRowScreen S;
  TEDFCalibrationToSignalsLink* Row = S.AddRow(0, 101);
  TEDFSourceDataToScreenSignalLink* Eeg = S.AddSource(0, 0, "0:(+0)");
  TQVEDFCalibration& Calibration = *Row->GetCalibration();
  Calibration.SetIsPhysical(true);
  Calibration.SetUnit("mV");
  Calibration.SetRange(0.05, -0.05);
  Row->ApplyCalibration();
  // 50 uV reach the top of the mV row, two pixels above its first row.
  const int32_t Top = Calibration.RowRect().Top;
  EXPECT_EQ(Eeg->GetPanelSignal()->ValueToY(50), Top - 2);
  EXPECT_EQ(Eeg->GetPanelSignal()->ValueToY(-50), Top + 98);
  // A range the row cannot show leaves the place as it was.
  Calibration.SetRange(1, 1);
  Row->ApplyCalibration();
  EXPECT_EQ(Eeg->GetPanelSignal()->ValueToY(50), Top - 2);
}

// Draws Values into the source's sample signal across the page.
void Draw(TEDFSourceDataToScreenSignalLink* Source, const TDynDoubleArray& Values) {
  TCustomBufferedSampleSignal* Signal = Source->GetSampleSignal();
  Signal->BeginDraw(0, 600, static_cast<int32_t>(Values.size()), true, true);
  Signal->DrawSamples(Values, 0, static_cast<int32_t>(Values.size()) - 1);
}

TEST(SignalRows, RowsAreFittedToTheirData) {
  struct TCase {
    const char* Name;
    bool Log, Inverted;
    TDynDoubleArray DrawnA;  // empty: nothing drawn
    TDynDoubleArray DrawnB;
    double Max, Min;
  };
  const std::vector<TCase> Cases{
      {"flat linear", false, false, {5, 5, 5}, {}, 6, 4},
      {"flat logarithmic", true, false, {5, 5, 5}, {}, 50, 0.5},
      {"inverted stays inverted", false, true, {10, 20}, {}, 10, 20},
      {"drawn data over the definition", false, false, {}, {10, 20, 15}, 20, 10},
      {"two drawn ranges joined", false, false, {-3, 1}, {10, 20}, 20, -3},
      {"nothing drawn: the physical range", false, false, {}, {}, 200, -200},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRowScreen S(1);
    TEDFCalibrationToSignalsLink* Row = S.AddRow(0);
    auto* A = S.AddSource(0, 0, "0:(+0)");
    auto* B = S.AddSource(0, 0, "0:(+0)");
    TQVEDFCalibration& Calibration = *Row->GetCalibration();
    Calibration.SetIsPhysical(true);
    Calibration.SetLogScale(C.Log);
    Calibration.SetRange(C.Inverted ? -1 : 1, C.Inverted ? 1 : -1);
    if (!C.DrawnA.empty()) Draw(A, C.DrawnA);
    if (!C.DrawnB.empty()) Draw(B, C.DrawnB);
    Row->SetAutoScale(true);
    Row->ScaleToFit();
    EXPECT_DOUBLE_EQ(Calibration.Maximum(), C.Max);
    EXPECT_DOUBLE_EQ(Calibration.Minimum(), C.Min);
    EXPECT_EQ(Calibration.Unit(), "uV");
    EXPECT_FALSE(Row->AnyAutoScale());
  }
}

// A sampled row switched off as a hypnogram shows its signal's range: a row made as a hypnogram (no scale of its own
// yet, 0 / 0) as well as one that had a scale before, which it gets back.
TEST(SignalRows, ARowSwitchedOffAsAHypnogramShowsItsSignalsRange) {
  struct TCase {
    const char* Name;
    bool ScaledFirst;
    double Maximum, Minimum;
  };
  for (const TCase& Case :
       {TCase{"a hypnogram from the start", false, 200, -200}, TCase{"scaled before", true, 150, -150}}) {
    SCOPED_TRACE(Case.Name);
    TRowScreen S(1);
    TEDFCalibrationToSignalsLink* Row = S.AddRow(0);
    S.AddSource(0, 0, "0:(+0)");
    TQVEDFCalibration& Calibration = *Row->GetCalibration();
    if (Case.ScaledFirst) Calibration.SetRange(150, -150);
    ASSERT_EQ(Calibration.Maximum() != Calibration.Minimum(), Case.ScaledFirst);
    Row->SetShowAsHypnogram(true);
    EXPECT_EQ(Calibration.Maximum(), 9);
    Row->SetShowAsHypnogram(false);
    EXPECT_EQ(Calibration.Maximum(), Case.Maximum);
    EXPECT_EQ(Calibration.Minimum(), Case.Minimum);
  }
}

TEST(SignalRows, HypnogramSwitchKeepsTheAnnotationColours) {
  TRowScreen S(1);
  TEDFCalibrationToSignalsLink* Row = S.AddRow(0);
  auto* Stages = S.AddSource(0, 0, "0:(+3)");
  auto* Hypno = S.AddSource(0, 0, "0:(+1)");
  EXPECT_TRUE(Hypno->IsHypnogramLike());
  EXPECT_TRUE(Row->CanShowAsHypnogram());
  TQVBufferedAnnotationSignal* Bars = Stages->GetAnnotationPanelSignal();
  Bars->SetColor(0x00FF00);
  Bars->Font().Color = 0x0000FF;

  Row->SetShowAsHypnogram(true);
  EXPECT_TRUE(Row->GetShowAsHypnogram());
  EXPECT_EQ(Row->GetCalibration()->Maximum(), 9);
  auto* StageTrace = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(Stages->GetPanelSignal());
  ASSERT_NE(StageTrace, nullptr);
  EXPECT_TRUE(StageTrace->HypnogramMode());
  EXPECT_NE(dynamic_cast<TSleepStageAnnotationToSampleConverter*>(Stages->Converter()), nullptr);
  EXPECT_EQ(Stages->Converter()->Source(), Stages->GetCombiSignal());
  auto* HypnoTrace = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(Hypno->GetPanelSignal());
  ASSERT_NE(HypnoTrace, nullptr);
  EXPECT_TRUE(HypnoTrace->HypnogramMode());
  EXPECT_TRUE(Stages->NeedsReload() && Hypno->NeedsReload());
  EXPECT_FALSE(Stages->AutoScale());
  ASSERT_EQ(S.History.Count(), 1);
  EXPECT_EQ(S.History.GetItem(0).Text, "Enable show as hypnogram");
  EXPECT_EQ(S.History.LockCount(), 0);

  Row->SetShowAsHypnogram(false);
  auto* Back = dynamic_cast<TQVBufferedAnnotationSignal*>(Stages->GetPanelSignal());
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Color(), 0x00FF00u);
  EXPECT_EQ(Back->Font().Color, 0x0000FFu);
  EXPECT_EQ(Stages->Converter(), nullptr);
  EXPECT_FALSE(dynamic_cast<TQVMarvekHypnogramSampleSignal*>(Hypno->GetPanelSignal())->HypnogramMode());
  EXPECT_EQ(S.History.GetItem(1).Text, "Disable show as hypnogram");
  // A second switch-off keeps the colours the row has now.
  Back->SetColor(0x123456);
  Row->SetShowAsHypnogram(false);
  EXPECT_EQ(Stages->GetAnnotationPanelSignal()->Color(), 0x123456u);
}

TEST(SignalRows, CopyingASourceToAnotherWindowCarriesIt) {
  TRowScreen S;
  S.AddRow(0);
  TEDFCalibrationToSignalsLink* Target = S.AddRow(1);
  auto* Eeg = S.AddSource(0, 0, "0:(+0)");
  auto* Stages = S.AddSource(0, 0, "0:(+3)");
  Eeg->GetCombiSignal()->SetFilterText("HP(1/0.3)");
  Eeg->GetPanelSignal()->SetColor(0x00AA00);
  S.Lists[0]->GetItem(0)->SetShowAsHypnogram(true);
  S.Lists[0]->GetItem(0)->SetShowAsHypnogram(false);
  S.Lists[0]->GetItem(0)->SetShowAsHypnogram(true);

  for (TEDFSourceDataToScreenSignalLink* From : {Eeg, Stages}) {
    TEDFSourceDataToScreenSignalLink* Copy = Target->GetSource(Target->AddSource());
    Copy->Assign(*From);
    SCOPED_TRACE(From->GetCombiSignal()->Definition());
    ASSERT_NE(Copy->GetCombiSignal(), nullptr);
    EXPECT_NE(Copy->GetCombiSignal(), From->GetCombiSignal());
    EXPECT_EQ(Copy->GetCombiSignal()->Definition(), From->GetCombiSignal()->Definition());
    EXPECT_EQ(Copy->GetCombiSignal()->FilterText(), From->GetCombiSignal()->FilterText());
    ASSERT_NE(Copy->GetPanelSignal(), nullptr);
    EXPECT_EQ(Copy->GetPanelSignal()->Panel(), S.Pages[1]);
    EXPECT_EQ(typeid(*Copy->GetPanelSignal()), typeid(*From->GetPanelSignal()));
    EXPECT_EQ(Copy->GetPanelSignal()->Color(), From->GetPanelSignal()->Color());
    EXPECT_TRUE(Copy->NeedsReload());
  }
  // The stage source drawn as a hypnogram: its mode, converter and kept colours come along.
  TEDFSourceDataToScreenSignalLink* StagesCopy = Target->GetSource(1);
  EXPECT_TRUE(dynamic_cast<TQVMarvekHypnogramSampleSignal*>(StagesCopy->GetPanelSignal())->HypnogramMode());
  ASSERT_NE(StagesCopy->Converter(), nullptr);
  EXPECT_EQ(StagesCopy->Converter()->Source(), StagesCopy->GetCombiSignal());
  EXPECT_EQ(StagesCopy->SavedBarColor, Stages->SavedBarColor);
  EXPECT_TRUE(StagesCopy->SavedColorsValid);
}

TEST(SignalRows, IteratorAndNewSources) {
  TRowScreen S(1);
  TCustomEDFCalibrationLinksList& List = *S.Lists[0];
  EXPECT_EQ(List.GetFirstSource(), nullptr);
  for (int R = 0; R < 3; ++R) S.AddRow(0);
  std::vector<TEDFSourceDataToScreenSignalLink*> Added{S.AddSource(0, 0, "0:(+0)"), S.AddSource(0, 0, "0:(+2)"),
                                                       S.AddSource(0, 2, "0:(+3)")};
  std::vector<TEDFSourceDataToScreenSignalLink*> Walked;
  for (auto* Src = List.GetFirstSource(); Src != nullptr; Src = List.GetNextSource()) Walked.push_back(Src);
  EXPECT_EQ(Walked, Added);
  EXPECT_EQ(List.GetNextSource(), nullptr);
  EXPECT_EQ(List.FindSource(Added[1]->GetCombiSignal()), Added[1]);
  EXPECT_EQ(List.FindRow(List.GetItem(2)->GetCalibration()), List.GetItem(2));

  // A text that is no combination over the files gives no source; the window's caption
  // names the file.
  EXPECT_EQ(List.AddSourceForDefinition(1, "0:(+9)"), nullptr);
  EXPECT_EQ(List.GetItem(1)->GetSourceCount(), 0);
  EXPECT_NE(S.Pages[0]->Caption().find("night"), std::string::npos);
  EXPECT_TRUE(Added[0]->NeedsReload());
  EXPECT_EQ(Added[2]->BarIndex, 0);
  EXPECT_EQ(Added[0]->BarIndex, -1);
}

}  // namespace
}  // namespace quorvel
