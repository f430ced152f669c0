// The option pages of the category "Analysis", registered in their order.
#pragma once

namespace quorvel {

class TAvailableOptionPagesList;

// Adds, in order: General, Users, Sleep, Automatic/Respiratory, Automatic/LM,
// Automatic/Position.
void RegisterAnalysisOptionPages(TAvailableOptionPagesList& List);

}  // namespace quorvel
