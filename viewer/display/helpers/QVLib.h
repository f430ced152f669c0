// Small pieces the display and its dialogs share: the prefiltering note of a DC attenuator,
// English number texts and the names of the two annotation-definition files.
#pragma once

#include <string>

namespace quorvel {

// The pattern of a DC attenuator's prefiltering note, such as "DCatt:1:0.05Hz".
inline constexpr const char* DCattPattern =
    "(DCatt:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?Hz){1}";

// Whether Text holds a DC-attenuator note.
bool IsDCattPrefiltering(const std::string& Text);
// The two numbers of the first note in Text: First between the colons, Second before "Hz"
// (English notation). False, with First and Second unchanged, when Text holds no note or
// the note's numbers do not read ("DCatt::Hz" fits the pattern but holds none).
bool ParseDCattPrefiltering(const std::string& Text, double& First, double& Second);

// X in the general number format with 18 significant digits and English notation.
std::string FloatToEnglishText(long double X);

// "AnnotationsLab.xml" in the program's folder and "Annotations.xml" in the user settings
// folder.
std::string GetLaboratoryAnnotationsFileName();
std::string GetUserAnnotationsFileName();

}  // namespace quorvel
