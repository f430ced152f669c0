// Name=value lines of the report modules.
#include "viewer/reports/framework/NameValueLines.h"

#include "foundation/TextHelpers.h"

namespace quorvel {

// Finds name=value lines by a linear search that ignores case; reading and writing by name both
// rest on it, and because SetValue searches before it appends, a name occurs once.
int32_t TNameValueLines::IndexOfName(const std::string& Name) const {
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (SameText(FLines[I].Name, Name)) return static_cast<int32_t>(I);
  }
  return -1;
}

std::string TNameValueLines::Values(const std::string& Name) const {
  const int32_t I = IndexOfName(Name);
  return I < 0 ? std::string() : FLines[static_cast<size_t>(I)].Value;
}

void TNameValueLines::SetValue(const std::string& Name, const std::string& Value) {
  const int32_t I = IndexOfName(Name);
  // A line that exists keeps its position and the spelling of its name.
  if (I < 0)
    FLines.push_back({Name, Value});
  else
    FLines[static_cast<size_t>(I)].Value = Value;
}

}  // namespace quorvel
