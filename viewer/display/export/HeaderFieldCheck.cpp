// The EDF+ header editors' field checks and the painting of a field's state.
#include "viewer/display/export/HeaderFieldCheck.h"

#include <QPalette>
#include <QString>
#include <QWidget>

#include "foundation/Format.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

std::string HeaderFieldProblem(const std::string& Text, int32_t MaxLength) {
  if (static_cast<int64_t>(Text.size()) > MaxLength)
    return Format("This field contains more than %d characters", {MaxLength});
  if (!IsPrintableASCII(Text)) return NonASCIIHint;
  return std::string();
}

std::vector<std::string> PrefixedDimensions(const std::string& Base) {
  std::vector<std::string> Result;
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
  Field->setProperty("QuorvelFieldColor", static_cast<qulonglong>(Color));
  Field->setToolTip(QString::fromStdString(Hint));
}

TColor FieldColor(const QWidget* Field) {
  const QVariant Value = Field != nullptr ? Field->property("QuorvelFieldColor") : QVariant();
  return Value.isValid() ? static_cast<TColor>(Value.toULongLong()) : clWindow;
}

}  // namespace quorvel
