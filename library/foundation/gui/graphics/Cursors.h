// Cursor ids as the design numbers them (crDefault 0, the standard cursors negative, the
// program's own cursors positive once registered) and the screen cursor: the one cursor
// that overrides every window's while long work runs, kept as Qt's override cursor.
#pragma once

#include <QCursor>
#include <cstdint>

class QWidget;

namespace quorvel {

using TCursor = int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// Registers the program's own cursor under a positive id (replacing an earlier one).
void RegisterCursor(TCursor Id, const QCursor& Cursor);
// The Qt cursor of an id; crDefault and unknown ids give the arrow.
QCursor ToQCursor(TCursor Id);

// A widget's cursor; crDefault gives the widget back the cursor of its parent.
void SetWidgetCursor(QWidget* Widget, TCursor Id);

// The screen cursor (GUI thread only). Setting crDefault removes the override; any other
// value shows that cursor over every window of the program. Without a GUI application only
// the value is kept.
TCursor ScreenCursor();
void SetScreenCursor(TCursor Id);

}  // namespace quorvel
