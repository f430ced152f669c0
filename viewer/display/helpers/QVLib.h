// Small pieces the display and its dialogs share: the prefiltering note of a DC attenuator,
// the epoch length that sleep-stage annotations share, English number texts and the names
// of the two annotation-definition files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvel {

class TCustomEDFplusAnnotationList;

// The pattern of a DC attenuator's prefiltering note, such as "DCatt:1:0.05Hz".
inline constexpr const char* DCattPattern =
    "(DCatt:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?Hz){1}";

// Whether Text holds a DC-attenuator note.
bool IsDCattPrefiltering(const std::string& Text);
// The two numbers of the first note in Text: First between the colons, Second before "Hz"
// (English notation). False, with First and Second unchanged, when Text holds no note or
// the note's numbers do not read ("DCatt::Hz" fits the pattern but holds none).
bool ParseDCattPrefiltering(const std::string& Text, double& First, double& Second);

// The epoch length that the sleep-stage annotations of List in AnnotationSignal (-1: any)
// share, chosen among Candidates[0 .. HighIndex] (seconds). Without sleep stages: true and
// the default candidate. Durations that are not whole seconds, or onsets that are not whole
// epochs: false. A greatest common divisor of the durations that no candidate divides:
// false with Epoch -1. A DefaultIndex outside the candidates raises EProgram.
bool CheckSleepStageEpochDuration(TCustomEDFplusAnnotationList& List, std::span<const int32_t> Candidates,
                                  int32_t HighIndex, int32_t AnnotationSignal, int32_t& Epoch, int32_t DefaultIndex);

// X in the general number format with 18 significant digits and English notation.
std::string FloatToEnglishText(long double X);

// "AnnotationsLab.xml" in the program's folder and "Annotations.xml" in the user settings
// folder.
std::string GetLaboratoryAnnotationsFileName();
std::string GetUserAnnotationsFileName();

}  // namespace quorvel
