// The DC-attenuator note, English number texts and the annotation-definition file names.
#include "viewer/display/helpers/QVLib.h"

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/display/helpers/LimitedRegex.h"

namespace quorvel {

namespace {

// The first note in Text, or an empty text.
std::string FindDCattNote(const std::string& Text) {
  TLimitedRegex Regex(DCattPattern);
  size_t Start = 0, Length = 0;
  if (Regex.Find(Text, Start, Length) != TLimitedRegex::TResult::Match) return {};
  return Text.substr(Start, Length);
}

}  // namespace

bool IsDCattPrefiltering(const std::string& Text) { return !FindDCattNote(Text).empty(); }

bool ParseDCattPrefiltering(const std::string& Text, double& First, double& Second) {
  const std::string Note = FindDCattNote(Text);
  if (Note.empty()) return false;
  // "DCatt:" First ":" Second "Hz"; the pattern guarantees both colons and the unit.
  const size_t Colon1 = Note.find(':');
  const size_t Colon2 = Note.find(':', Colon1 + 1);
  const size_t Unit = Note.rfind("Hz");
  double A = 0, B = 0;
  if (!TryStrToFloat(Note.substr(Colon1 + 1, Colon2 - Colon1 - 1), A, EnglishFormatSettings()) ||
      !TryStrToFloat(Note.substr(Colon2 + 1, Unit - Colon2 - 1), B, EnglishFormatSettings())) {
    return false;
  }
  First = A;
  Second = B;
  return true;
}

std::string FloatToEnglishText(long double X) {
  return FloatToStrF(X, TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings());
}

std::string GetLaboratoryAnnotationsFileName() { return GetExeFolder() + "AnnotationsLab.xml"; }

std::string GetUserAnnotationsFileName() { return GetUserSettingsFolder() + "Annotations.xml"; }

}  // namespace quorvel
