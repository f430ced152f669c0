// Restorers put pens, brushes, fonts and the screen cursor back at the end of their
// scope, also when an exception leaves it, and nested ones unwind in reverse order.
#include "foundation/gui/graphics/mtRestore.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/Exceptions.h"
#include "foundation/gui/graphics/Canvas.h"

namespace quorvel {
namespace {

// Checks that restorers put a saved value back when their scope or their last handle ends. Each
// test saves a pen, brush, font or the screen cursor, changes it, lets the restorers go and
// compares. Restorers appear both as plain stack objects and as shared handles, which restore only
// when the last copy is released. The cursor tests also follow the value through to Qt's override
// cursor.
TEST(mtRestoreTest, PenBrushAndFontComeBackAlsoAfterAnException) {
  TCanvas Canvas;
  // These are copies by value; references would change along with the canvas and the final
  // comparisons would prove nothing.
  const TPen Pen = Canvas.Pen();
  const TBrush Brush = Canvas.Brush();
  const TFont Font = Canvas.Font();
  try {
    TmtPenRestore SavedPen(Canvas.Pen());
    ImtRestore SavedBrush = SaveBrush(Canvas.Brush());
    ImtRestore SavedFont = std::make_shared<TmtRestore>(Canvas.Font());  // a copy of the target's own class
    Canvas.Pen().Color = clRed;
    Canvas.Pen().Width = 3;
    Canvas.Pen().Mode = TPenMode::pmXor;
    Canvas.Brush().Style = TBrushStyle::bsClear;
    Canvas.Font().Name = "Courier";
    Canvas.Font().Style = fsBold;
    // Unwinding destroys the three restorers before the handler is entered, so the canvas is
    // already back when the checks run.
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Canvas.Pen(), Pen);
  EXPECT_EQ(Canvas.Pen().Color, clBlack);
  EXPECT_EQ(Canvas.Brush(), Brush);
  EXPECT_EQ(Canvas.Font(), Font);
}

TEST(mtRestoreTest, NestedRestorersUnwindInReverseAndSharedHandlesRestoreOnce) {
  TPen Pen;
  ImtRestore Outer = SavePen(Pen);
  Pen.Color = clRed;
  {
    ImtRestore Inner = SavePen(Pen);
    ImtRestore Copy = Inner;
    Pen.Color = clBlue;
    Inner.reset();
    EXPECT_EQ(Pen.Color, clBlue);  // the copy still holds the restorer
  }
  // Copy ended with the block, and the pen has the colour it had when Inner was made.
  EXPECT_EQ(Pen.Color, clRed);
  Outer.reset();
  EXPECT_EQ(Pen.Color, clBlack);
}

TEST(mtRestoreTest, SavingIntoAnObjectOfAnotherClassFails) {
  TPen Pen;
  // The object that receives the saved state must be of the target's own class; a brush cannot
  // hold a pen, and null is refused with the same exception.
  EXPECT_THROW(TmtRestore(std::make_unique<TBrush>(), Pen), EProgram);
  EXPECT_THROW(TmtRestore(nullptr, Pen), EProgram);
}

TEST(mtRestoreTest, TheScreenCursorComesBack) {
  // The cursor is state of the whole program, so the test first makes sure that nothing is left
  // over from elsewhere.
  ASSERT_EQ(ScreenCursor(), crDefault);
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    TmtCursorRestore Saved;
    SetScreenCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      ImtRestore Inner = SaveScreenCursor();
      SetScreenCursor(crHSplit);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    }
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(ScreenCursor(), crDefault);
  // Going back to the default must remove the override altogether; an arrow left as override would
  // hide the widgets' own cursors.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(mtRestoreTest, CursorIdsMapToQtShapes) {
  EXPECT_EQ(ToQCursor(crVSplit).shape(), Qt::SplitVCursor);
  EXPECT_EQ(ToQCursor(crHandPoint).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(ToQCursor(crDefault).shape(), Qt::ArrowCursor);
  // An id that is not registered falls back to the arrow, so this check has to come before
  // RegisterCursor.
  EXPECT_EQ(ToQCursor(7).shape(), Qt::ArrowCursor);
  RegisterCursor(7, QCursor(Qt::CrossCursor));
  EXPECT_EQ(ToQCursor(7).shape(), Qt::CrossCursor);
}

}  // namespace
}  // namespace quorvel
