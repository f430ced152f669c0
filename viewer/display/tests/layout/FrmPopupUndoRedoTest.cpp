// The undo drop-down on the screen: the mouse selects and highlights, a click chooses, Esc
// and a click outside cancel; its size comes from the measured lines.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "viewer/display/layout/FrmPopupUndoRedo.h"

namespace quorvel {
namespace {

// Five steps S0..S4 at position 3: Abort, -, Redo S4, Redo S3, marker, Undo S2, S1, S0.
void Fill(TFrmPopupUndoRedo& Form) {
  for (int32_t I = 4; I >= 0; --I) Form.AddItem("S" + std::to_string(I), I);
  Form.SetPosition(3);
  Form.TextWidth = [](const std::string& Text) { return 7 * static_cast<int32_t>(Text.size()); };
  Form.LineHeight = 16;
}

QPoint Centre(TFrmPopupUndoRedo& Form, int32_t Line) {
  return Form.LBUndoRedoItems->visualItemRect(Form.LBUndoRedoItems->item(Line)).center();
}

// Runs ShowModal with Act called once the drop-down shows.
TModalResult ShowWith(TFrmPopupUndoRedo& Form, const std::function<void()>& Act) {
  QTimer::singleShot(0, &Form, Act);
  return Form.ShowModal();
}

TEST(FrmPopupUndoRedoTest, AMoveSelectsAndHighlightsAndAClickChooses) {
  TFrmPopupUndoRedo Form;
  Fill(Form);
  QColor Highlighted, Plain;
  const TModalResult Result = ShowWith(Form, [&] {
    QWidget* View = Form.LBUndoRedoItems->viewport();
    QTest::mouseMove(View, Centre(Form, 6));
    EXPECT_EQ(Form.SelectedLine(), 6);
    const QImage Image = View->grab().toImage();
    Highlighted = Image.pixelColor(4, Centre(Form, 5).y());
    Plain = Image.pixelColor(4, Centre(Form, 7).y());
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, Centre(Form, 6));
  });
  EXPECT_EQ(Result, mrOk);
  // Undo S1 goes to position 1; S2 and S1 were highlighted, S0 not.
  EXPECT_EQ(Form.Chosen, 1);
  EXPECT_EQ(Highlighted, Form.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(Plain, Form.palette().color(QPalette::Active, QPalette::Button));
  EXPECT_FALSE(Form.isVisible());
  // The size: "Abort current action" + 40 by 8 lines of 16 + 10.
  EXPECT_EQ(Form.size(), QSize(7 * 20 + 40, 8 * 16 + 10));
}

TEST(FrmPopupUndoRedoTest, LinesThatCannotBeChosenIgnoreClicksAndAbortAsksToAbort) {
  TFrmPopupUndoRedo Form;
  Fill(Form);
  Form.SetActionRunning(true);
  const TModalResult Result = ShowWith(Form, [&] {
    QWidget* View = Form.LBUndoRedoItems->viewport();
    // The separator and the marker do nothing.
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, Centre(Form, 1));
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, Centre(Form, 4));
    EXPECT_TRUE(Form.isVisible());
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, Centre(Form, 0));
  });
  EXPECT_EQ(Result, mrOk);
  EXPECT_EQ(Form.Chosen, TUndoRedoLines::AbortRequest);
}

TEST(FrmPopupUndoRedoTest, EscAndAClickOutsideCancel) {
  struct TCase {
    const char* Name;
    std::function<void(TFrmPopupUndoRedo&)> Act;
  };
  const TCase Cases[] = {
      {"Esc released", [](TFrmPopupUndoRedo& Form) { QTest::keyRelease(Form.LBUndoRedoItems, Qt::Key_Escape); }},
      {"a click outside",
       [](TFrmPopupUndoRedo& Form) {
         QTest::mouseClick(&Form, Qt::LeftButton, Qt::NoModifier, QPoint(Form.width() + 50, Form.height() + 50));
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFrmPopupUndoRedo Form;
    Fill(Form);
    EXPECT_EQ(ShowWith(Form, [&] { C.Act(Form); }), mrCancel);
    EXPECT_EQ(Form.Chosen, -1);
    EXPECT_FALSE(Form.isVisible());
  }
}

TEST(FrmPopupUndoRedoTest, AChoiceMovesTheScreensHistoryThere) {
  test::TLayoutScreen Screen;
  Screen.Open();
  Screen->SetWindowPeriodNoSync(0, test::NightTime(0), test::NightTime(600));
  Screen->SetDisplayedPatientID("P1 M 01-JAN-1970 Test");
  Screen->UndoRedoList().Clear();
  const std::string Start = Screen->GetLayoutText(true);
  Screen->AddSignal(0, "0:(+0)", -1, 0);
  Screen->AddSignal(0, "0:(+1)", -1, 0);
  const std::string End = Screen->GetLayoutText(true);
  TUndoRedoLines Lines;
  Lines.AddHistory(Screen->UndoRedoList());
  Lines.Prepare();
  // The oldest step undone: the screen before both.
  CarryOutUndoRedoChoice(*Screen.C, *Lines.ChoiceFor(Lines.Count() - 1));
  EXPECT_EQ(Screen->GetLayoutText(true), Start);
  EXPECT_EQ(Screen->UndoRedoList().Position(), 0);
  // Nothing runs: the request to abort changes nothing.
  CarryOutUndoRedoChoice(*Screen.C, TUndoRedoLines::AbortRequest);
  EXPECT_EQ(Screen->GetLayoutText(true), Start);
  // The newest step redone: the screen after both.
  TUndoRedoLines Again;
  Again.AddHistory(Screen->UndoRedoList());
  Again.Prepare();
  CarryOutUndoRedoChoice(*Screen.C, *Again.ChoiceFor(2));
  EXPECT_EQ(Screen->GetLayoutText(true), End);
}

}  // namespace
}  // namespace quorvel
