// The five option pages of the category "Display", registered in their order.
#pragma once

namespace quorvel {

class TAvailableOptionPagesList;

// Adds, in order: General, Annotation, Annotation color, Calibration (defaults), Marker size
// (defaults).
void RegisterDisplayOptionPages(TAvailableOptionPagesList& List);

}  // namespace quorvel
