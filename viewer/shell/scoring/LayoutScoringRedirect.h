// Keeping the scoring file when a layout is applied during manual scoring: the incoming
// layout is made to open the scorer's current scoring file, either in the place of the file
// its hypnogram rows and tagged annotation links use most, or, when it names none, by
// carrying over the screen's hypnogram window with the scoring file added to its files.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

// The scoring file's name for the incoming layout: the beginning that the names of Current's
// files share (at least five characters) replaced, ignoring case, by the one Incoming's share,
// in the file-name part of ScoringFileName; ScoringFileName itself when either is missing.
std::string RedirectedScoringFileName(TQVXMLLayout& Incoming, TQVXMLLayout& Current,
                                      const std::string& ScoringFileName);

// Rewrites Incoming so that it opens the scoring file. Current is the screen written as a
// layout, ScoringFileIndex the scoring file's index in it, ManualAnalysisFolder the folder of
// the scoring files. Combinations of Incoming that do not name a file index count for
// nothing. Whether Incoming was changed.
bool RedirectLayoutScoringFile(TQVXMLLayout& Incoming, TQVXMLLayout& Current, const std::string& ScoringFileName,
                               int32_t ScoringFileIndex, const std::string& ManualAnalysisFolder);

// The file index a combination text starts with ("3:(0)" gives 3); -1 when it names none.
int32_t CombinationFileIndex(const std::string& Combination);

}  // namespace quorvel
