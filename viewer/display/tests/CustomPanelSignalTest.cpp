// The base panel signal (pixel rows, clones, redraw, pen) and the panel's signal list.
#include "viewer/display/panels/CustomPanelSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"

using namespace quorvel;

namespace {

// The least signal: buffered on demand, counts its redraws.
class TTestSignal final : public TCustomPanelSignal {
 public:
  explicit TTestSignal(TCustomDrawPanel* Panel, bool Buffered = true) : TCustomPanelSignal(Panel) {
    SetBuffered(Buffered);
  }
  bool IsEmpty() const override { return true; }
  void Redraw() override {
    // The base call comes first: when it raises for an unbuffered signal, the counter is not
    // raised.
    TCustomPanelSignal::Redraw();
    ++Redraws;
  }
  int Redraws = 0;

 protected:
  // Starts unbuffered on purpose, so a clone that reports Buffered() can only have got that from
  // Clone copying the state.
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TTestSignal>(Panel, false);
  }
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

}  // namespace

// The row is Offset - Scale * Value, rounded and held within plus or minus 2147483647: 100 - 2 *
// 10 gives 80. The minus sign makes larger values lie higher on the panel. NaN in either the value
// or the offset gives row 0.
TEST(CustomPanelSignal, ValueToYRoundsAndClamps) {
  struct Case {
    double Offset, Scale, Value;
    int32_t Y;
  };
  const std::vector<Case> Cases = {
      {100, 2, 10, 80},           {100, 2, -10, 120},         {100, 1, 0.5, 100},  // 99.5 rounds away from zero
      {100, 1, 1.5, 99},                                                           // 98.5
      {-0.5, 1, 0, -1},                                                            // -0.5
      {0, 1e300, 1, -2147483647}, {0, 1e300, -1, 2147483647}, {0, 1, -Inf, 2147483647}, {0, 1, NaN, 0}, {NaN, 1, 3, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Offset) + " " + std::to_string(C.Scale) + " " + std::to_string(C.Value));
    TTestSignal S(nullptr);
    S.SetOffset(C.Offset);
    S.SetScale(C.Scale);
    EXPECT_EQ(S.ValueToY(C.Value), C.Y);
  }
}

TEST(CustomPanelSignal, DefaultsCloneAndPen) {
  test::THostedPanel<> Panel;
  TTestSignal S(Panel.Panel);
  EXPECT_EQ(S.Color(), clBlack);
  EXPECT_EQ(S.SelectedColor(), 0x00A0A003u);
  EXPECT_EQ(S.Scale(), 1.0);
  int32_t Index = 0;
  // The base class has no samples to hit, so it reports the greatest distance and the lowest index
  // as "nothing here".
  EXPECT_EQ(S.DistanceTo(3, 4, Index), 2147483647);
  EXPECT_EQ(Index, -2147483647);
  EXPECT_EQ(S.HitTest(3, 4), 2147483647);
  // Set to 0 so that the NaN check below proves both outputs are written even when the call
  // returns false.
  double First = 0, Second = 0;
  EXPECT_FALSE(S.GetValuesAt(5, First, Second));
  EXPECT_TRUE(std::isnan(First) && std::isnan(Second));

  S.SetColor(clRed);
  S.SetSelectedColor(clBlue);
  S.SetScale(2.5);
  S.SetOffset(-7.25);
  S.SetData(42);
  S.SetSelected(true);
  // Taken while S is selected and attached to a panel: the clone copies colours, scaling, data and
  // buffering, but neither the selection nor the panel.
  const std::unique_ptr<TCustomPanelSignal> C = S.Clone();
  EXPECT_NE(dynamic_cast<TTestSignal*>(C.get()), nullptr);
  EXPECT_EQ(C->Color(), clRed);
  EXPECT_EQ(C->SelectedColor(), clBlue);
  EXPECT_EQ(C->Scale(), 2.5);
  EXPECT_EQ(C->Offset(), -7.25);
  EXPECT_EQ(C->Data(), 42);
  EXPECT_TRUE(C->Buffered());
  EXPECT_FALSE(C->Selected());
  EXPECT_EQ(C->Panel(), nullptr);

  // S is still selected here, so the pen takes the selected colour first and the normal one after
  // deselecting.
  S.ApplyPen();
  EXPECT_EQ(Panel->GetPen().Color, clBlue);
  S.SetSelected(false);
  S.ApplyPen();
  EXPECT_EQ(Panel->GetPen().Color, clRed);
  C->ApplyPen();  // no panel: nothing to do
}

TEST(CustomPanelSignal, RedrawNeedsABufferedSignal) {
  test::THostedPanel<> Panel;
  TCustomPanelSignalList& List = Panel->Signals();
  EXPECT_EQ(List.Panel(), Panel.Panel);
  // The raw pointers only observe; ownership goes to the list below. B is the unbuffered one and
  // sits between the two others, so that the exception splits them.
  auto* A = new TTestSignal(Panel.Panel);
  auto* B = new TTestSignal(Panel.Panel, false);
  auto* C = new TTestSignal(Panel.Panel);
  List.Add(std::unique_ptr<TCustomPanelSignal>(A));
  List.Add(std::unique_ptr<TCustomPanelSignal>(B));
  List.Add(std::unique_ptr<TCustomPanelSignal>(C));
  try {
    List.RedrawAll();
    // Reached only when nothing was raised; FAIL then leaves the test.
    FAIL() << "an unbuffered signal redrew";
  } catch (const EDrawPanelException& E) {
    EXPECT_EQ(E.Message(), "Signal is not buffered! (Redraw)");
  }
  EXPECT_EQ(A->Redraws, 1);
  EXPECT_EQ(C->Redraws, 0);  // stopped at the first that raised

  // Moves and exchanges change the drawing order.
  List.Move(0, 2);
  // The order A, B, C is now B, C, A; the exchange below makes it C, B, A.
  EXPECT_EQ(List.IndexOf(A), 2);
  EXPECT_EQ(List.IndexOf(B), 0);
  List.Exchange(0, 1);
  EXPECT_EQ(List.Items(0), C);
  EXPECT_EQ(List.Items(1), B);
  // Takes out the unbuffered B, which leaves C, A and lets the last RedrawAll run through.
  List.Delete(1);
  EXPECT_EQ(List.Count(), 2);
  // With two items the valid indexes are 0 and 1.
  EXPECT_THROW(List.Items(2), ERangeError);
  EXPECT_THROW(List.Move(0, 5), ERangeError);
  List.RedrawAll();
  EXPECT_EQ(A->Redraws, 2);
  EXPECT_EQ(C->Redraws, 1);
}
