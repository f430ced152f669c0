// The display's own cursors, pictures in the program's resources with their hot spots
// (viewer/resources/cursors, compiled in): "DRAGADD" (a drag that adds, cursor 5), "DRAGTIME"
// and "DRAGTIMELEFT" (the file panel's drags of a period's start and end, cursors 6 and 7).
// Also the start-up of the display helpers.
#pragma once

#include "foundation/gui/graphics/Cursors.h"

namespace quorvel {

inline constexpr TCursor crDragAdd = 5;
inline constexpr TCursor crDragTime = 6;
inline constexpr TCursor crDragTimeLeft = 7;

// Registers the three cursors; a picture that cannot be read is replaced by the arrow.
void InstallDragCursors();

// What the display needs once the application object exists: the hint window and the drag
// cursors.
void InitializeDisplayHelpers();

}  // namespace quorvel
