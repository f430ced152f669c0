// The checks of the EDF+ header editors: EDF+ header texts are printable ASCII within their
// widths (identification fields 80, labels 16, dimensions 8, prefiltering and transducer 80).
// A field is shown in the window colour when valid, red when not, and light orange when it
// is legal but does not follow the EDF+ conventions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Colors.h"

class QWidget;

namespace quorvel {

inline constexpr TColor clEDFplusConventionWarning = 10074879;  // light orange
inline constexpr const char* NonASCIIHint = "This field contains a non-ASCII character";

// Empty when Text has at most MaxLength characters, all printable ASCII; otherwise the hint
// the field shows ("This field contains more than %d characters" or NonASCIIHint).
std::string HeaderFieldProblem(const std::string& Text, int32_t MaxLength);

// Whether a patient field follows the EDF+ form, so that its subfields can be read as EDF+ reads
// them even in a plain EDF file: at least four subfields, each separated from the next by one
// blank, the second F, M or X and the third X or a "dd-mmm-yyyy" date (letter case ignored).
// "X F X Female_33yr" does; "Plain patient" and "John Smith 12-MAY-1960 x" do not.
bool FollowsEDFplusPatientForm(const std::string& Field);

// The 21 forms of Base under the SI prefixes, yocto to yotta.
std::vector<std::string> PrefixedDimensions(const std::string& Base);

// The English upper-case short month names, JAN to DEC.
const std::vector<std::string>& EnglishShortMonths();

// Paints Field's background in Color and sets its hint.
void ShowFieldState(QWidget* Field, TColor Color, const std::string& Hint);
// Field's background colour as the editors set it (tests).
TColor FieldColor(const QWidget* Field);

}  // namespace quorvel
