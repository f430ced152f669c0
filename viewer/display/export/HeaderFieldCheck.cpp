// The EDF+ header editors' field checks and the painting of a field's state.
#include "viewer/display/export/HeaderFieldCheck.h"

#include <QPalette>
#include <QString>
#include <QWidget>

#include "foundation/Format.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/edf/EDFInfoString.h"

namespace quorvel {

std::string HeaderFieldProblem(const std::string& Text, int32_t MaxLength) {
  // Text.size() counts bytes, so a character of several bytes uses up more than one of MaxLength.
  // Length is tested first: a text that is both too long and non-ASCII gets the length hint.
  if (static_cast<int64_t>(Text.size()) > MaxLength)
    return Format("This field contains more than %d characters", {MaxLength});
  if (!IsPrintableASCII(Text)) return NonASCIIHint;
  return std::string();
}

bool FollowsEDFplusPatientForm(const std::string& Field) {
  std::vector<std::string> Subfields;
  size_t From = 0;
  // Splits at no more than three blanks: "X F X Female_33yr" gives X, F and X here and leaves
  // Female_33yr for the name. "Plain patient" ends with two subfields and fails the count below.
  while (Subfields.size() < 3) {
    const size_t Blank = Field.find(' ', From);
    if (Blank == std::string::npos) break;
    Subfields.push_back(Field.substr(From, Blank - From));
    // From is at most Field.size(), so the substr calls cannot throw; a trailing blank gives an
    // empty subfield.
    From = Blank + 1;
  }
  // The name: up to the next blank; what follows it is the free additional text.
  Subfields.push_back(Field.substr(From, Field.find(' ', From) - From));
  if (Subfields.size() < 4) return false;
  // Two blanks in a row leave an empty subfield between them, which would shift the sex and birth
  // date, so the field is rejected.
  for (const std::string& Subfield : Subfields)
    if (Subfield.empty()) return false;
  const std::string Sex = UpperCase(Subfields[1]);
  const std::string Birth = UpperCase(Subfields[2]);
  double Date = 0;
  // Only whether the date parses matters; Date itself is dropped.
  return (Sex == "F" || Sex == "M" || Sex == "X") && (Birth == "X" || TryParseEDFPlusDate(Birth, Date));
}

std::vector<std::string> PrefixedDimensions(const std::string& Base) {
  std::vector<std::string> Result;
  // The entry with a blank letter stands for no prefix: for "V", the letter m gives "mV" and the
  // blank gives "V".
  for (const TSIPrefix& Prefix : SIPrefixes)
    Result.push_back(Prefix.Letter == ' ' ? Base : std::string(1, Prefix.Letter) + Base);
  return Result;
}

const std::vector<std::string>& EnglishShortMonths() {
  static const std::vector<std::string> Months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  return Months;
}

void ShowFieldState(QWidget* Field, TColor Color, const std::string& Hint) {
  if (Field == nullptr) return;
  QPalette Palette = Field->palette();
  Palette.setColor(QPalette::Base, ToQColor(Color));
  Field->setPalette(Palette);
  // Keeps the TColor itself for FieldColor, which must read the same property name.
  Field->setProperty("QuorvelFieldColor", static_cast<qulonglong>(Color));
  Field->setToolTip(QString::fromStdString(Hint));
}

TColor FieldColor(const QWidget* Field) {
  const QVariant Value = Field != nullptr ? Field->property("QuorvelFieldColor") : QVariant();
  // A null field, or one that ShowFieldState never painted, counts as having the window colour.
  return Value.isValid() ? static_cast<TColor>(Value.toULongLong()) : clWindow;
}

}  // namespace quorvel
