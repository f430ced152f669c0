// The table of standard annotation texts and codes, and the code lists and regular
// expressions of the families.
#include "recording/annotations/EDFplusAnnotationFamilies.h"

#include <cstdio>

#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFInfoString.h"

namespace quorvel {

namespace {

// Only the letters a to z are folded, by the fixed distance of 32 to their capitals ('a' is 97,
// 'A' is 65), so the result does not depend on the locale. Other bytes, such as those of accented
// letters in UTF-8, must be identical.
bool SameTextAscii(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I];
    char Y = B[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

// Both ends are included: 1000 and 1007 add eight codes. It appends without clearing, so a caller
// that begins a list with it must empty Result first.
void AddRange(TDynIntegerArray& Result, int32_t First, int32_t Last) {
  for (int32_t Code = First; Code <= Last; ++Code) Result.push_back(Code);
}

}  // namespace

// The virtual Codes supplies the list and its order. Each code a family lists must be known to
// TextOfCode, or the exception leaves Result partly filled.
void TCustomEDFplusAnnotations::Texts(TDynStringArray& Result) const {
  TDynIntegerArray C;
  Codes(C);
  Result.clear();
  for (int32_t Code : C) Result.push_back(TextOfCode(Code));
}

std::string TCustomEDFplusAnnotations::AnyCaseRegExpr() const { return CaselessExpression(RegExpr()); }

// Each pair is an inclusive range and both codes must fall in the same one: 1000 and 1008 share a
// group, while 1 and 2 do not, though they are neighbours. Codes from 10000 up are in no group, so
// even two equal ones give false, and so does -1.
bool TCustomEDFplusAnnotations::SameGroup(int32_t Code1, int32_t Code2) {
  static const int32_t Groups[][2] = {{0, 1},       {2, 3},       {4, 5},       {6, 9},
                                      {1000, 1010}, {2000, 2005}, {3000, 3001}, {4000, 4000}};
  for (const auto& G : Groups) {
    if (Code1 >= G[0] && Code1 <= G[1] && Code2 >= G[0] && Code2 <= G[1]) return true;
  }
  return false;
}

// A text outside the family becomes -1, which no group contains, so two unknown texts are never
// reported as belonging together, even when they are identical.
bool TCustomEDFplusAnnotations::SameGroupText(const std::string& Text1, const std::string& Text2) const {
  return SameGroup(CodeOfText(Text1), CodeOfText(Text2));
}

// A linear search through the family's own codes, so the same text can have a code in one family
// and give -1 in another. The table holds no text twice, even ignoring case, so the order of Codes
// does not affect the answer.
int32_t TCustomEDFplusAnnotations::CodeOfText(const std::string& Text) const {
  TDynIntegerArray C;
  Codes(C);
  for (int32_t Code : C) {
    if (SameTextAscii(TextOfCode(Code), Text)) return Code;
  }
  return -1;
}

std::string TCustomEDFplusAnnotations::TextOfCode(int32_t Code) {
  switch (Code) {
    case 0: return "Recording ends";
    case 1: return "Recording starts";
    case 2: return "Lights off";
    case 3: return "Lights on";
    case 4: return "Nap starts";
    case 5: return "Nap ends";
    case 6: return "Patient-reports Sleep";
    case 7: return "Patient-reports No Sleep";
    case 8: return "Patient-reports Dream";
    case 9: return "Patient-reports No Dream";
    case 1000: return "Sleep stage W";
    case 1001: return "Sleep stage 1";
    case 1002: return "Sleep stage 2";
    case 1003: return "Sleep stage 3";
    case 1004: return "Sleep stage 4";
    case 1005: return "Sleep stage R";
    case 1006: return "Movement time";
    case 1007: return "Sleep stage ?";
    case 1008: return "Sleep stage N1";
    case 1009: return "Sleep stage N2";
    case 1010: return "Sleep stage N3";
    case 2000: return "Obstructive apnea";
    case 2001: return "Central apnea";
    case 2002: return "Mixed apnea";
    case 2003: return "Apnea";
    case 2004: return "Hypopnea";
    case 2005: return "RERA";
    case 3000: return "Limb movement";
    case 3001: return "Limb movement +Arousal";
    case 4000: return "EEG arousal";
    case 10000: return "Desaturation";
    case 10001: return "HypoFlow";
    case 10002: return "HypoFlow*";
    case 10003: return "ApnoFlow";
    case 10004: return "ApnoFlow*";
    case 10005: return "ApnoEffort";
    case 10006: return "ApnoEffort*";
    case 10007: return "AdjustThresholds";
    case 10100: return "Prone";
    case 10101: return "Upside down";
    case 10102: return "Left";
    case 10103: return "Right";
    case 10104: return "Upright";
    case 10105: return "Supine";
    case 10200: return "CPAP OFF";
    case 10300: return "Split";
    default: break;
  }
  // CPAP codes carry the pressure as their distance from 10200: 10204 gives "CPAP 4cm H2O" and
  // 10216 gives "CPAP 16cm H2O". 10201 to 10203 have no text and end in the exception.
  if (Code >= 10204 && Code <= 10216) return "CPAP " + std::to_string(Code - 10200) + "cm H2O";
  // The -1 of CodeOfText also ends here, so it has to be checked before it is passed on as a code.
  throw EEDFplusAnnotations("Invalid annotation value");
}

// Defines Class() for one family. The instance is a function-local static, built on the first call
// and initialised once even when threads race for it. Being a member, Class() can reach the
// private constructor. A family declared in the header needs its line below, or calls to its
// Class() will not link.
#define QUORVEL_FAMILY_CLASS(Name) \
  const Name& Name::Class() {      \
    static const Name Instance;    \
    return Instance;               \
  }

QUORVEL_FAMILY_CLASS(TEDFplusRKSleepAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusAASMSleepAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusAllSleepAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusApneaAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusLMAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusBodyPosAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusExtendedAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusNapAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusPatientReportsAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusLightsOnOffAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusCPAPpressureAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusSplitReportAnnotations)
QUORVEL_FAMILY_CLASS(TEDFplusDesaturationAnnotations)

#undef QUORVEL_FAMILY_CLASS

void TEDFplusRKSleepAnnotations::Codes(TDynIntegerArray& Result) const {
  Result.clear();
  AddRange(Result, 1000, 1007);
}

// The bracket stands for exactly one character before the end of the text, so "Sleep stage 2"
// matches and "Sleep stage N2" does not.
std::string TEDFplusRKSleepAnnotations::RegExpr() const { return "(^Sleep\\ stage\\ [W1234R\\?]$|^Movement\\ time$)"; }

void TEDFplusAASMSleepAnnotations::Codes(TDynIntegerArray& Result) const {
  // Listed singly because the AASM stages are not consecutive: W, R and ? share their codes with
  // the other scoring, and N1 to N3 are 1008 to 1010. The order puts R after N3, which a range
  // could not do.
  Result = {1000, 1008, 1009, 1010, 1005, 1007};
}

std::string TEDFplusAASMSleepAnnotations::RegExpr() const { return "(^Sleep\\ stage\\ (W|N1|N2|N3|R|\\?)$)"; }

void TEDFplusAllSleepAnnotations::Codes(TDynIntegerArray& Result) const {
  Result.clear();
  AddRange(Result, 1000, 1010);
}

std::string TEDFplusAllSleepAnnotations::RegExpr() const {
  return "(^Sleep\\ stage\\ ([W1234R\\?]|(N[123]))$|^Movement\\ time$)";
}

void TEDFplusApneaAnnotations::Codes(TDynIntegerArray& Result) const {
  Result.clear();
  AddRange(Result, 2000, 2005);
}

std::string TEDFplusApneaAnnotations::RegExpr() const {
  return "(^(Obstructive|Central|Mixed)\\ apnea$|^Apnea$|^Hypopnea$|^RERA$)";
}

void TEDFplusLMAnnotations::Codes(TDynIntegerArray& Result) const { Result = {3000, 3001}; }

// The empty alternative lets "Limb movement" match alone; the escaped plus is a literal character
// of the longer text.
std::string TEDFplusLMAnnotations::RegExpr() const { return "(^Limb\\ movement(|( \\+Arousal))$)"; }

void TEDFplusBodyPosAnnotations::Codes(TDynIntegerArray& Result) const {
  Result.clear();
  AddRange(Result, 10100, 10105);
}

std::string TEDFplusBodyPosAnnotations::RegExpr() const {
  // The finished expression takes 67 characters and its terminator. snprintf would cut a longer
  // one off without an error, so check the size when adding texts.
  char Buffer[160];
  std::snprintf(Buffer, sizeof(Buffer), "(^%s$|^%s$|^%s$|^%s$|^%s$|^%s$|^%s$)", "Prone", "Upside down", "Left", "Right",
                "Upright", "Supine", "Unknown");
  return Buffer;
}

void TEDFplusExtendedAnnotations::Codes(TDynIntegerArray& Result) const {
  // The assignment replaces whatever Result held, and the calls after it append. This order is the
  // one in which Texts lists the family.
  Result = {2, 3, 0, 1, 4, 5, 6, 8};
  AddRange(Result, 2000, 2005);
  AddRange(Result, 3000, 3001);
  AddRange(Result, 1000, 1010);
  Result.push_back(4000);
  AddRange(Result, 10000, 10007);
}

std::string TEDFplusExtendedAnnotations::RegExpr() const {
  return "(^Lights\\ (off|on)$|^Recording\\ (starts|ends)$|^Nap\\ (starts|ends)$|"
         "^(Obstructive|Central|Mixed)\\ apnea$|^Apnea$|^Hypopnea$|^RERA$|^Limb\\ movement(|(\\ \\+Arousal))$|"
         "^Sleep\\ stage\\ ([W1234R\\?]|N[123])$|^Movement\\ time$|^EEG arousal$|^Desaturation$)";
}

void TEDFplusNapAnnotations::Codes(TDynIntegerArray& Result) const { Result = {4, 5}; }

std::string TEDFplusNapAnnotations::RegExpr() const { return "^Nap\\ (starts|ends)$"; }

void TEDFplusPatientReportsAnnotations::Codes(TDynIntegerArray& Result) const { Result = {6, 7, 8, 9}; }

std::string TEDFplusPatientReportsAnnotations::RegExpr() const { return "^Patient-reports\\ (No\\ |)(Sleep|Dream)"; }

void TEDFplusLightsOnOffAnnotations::Codes(TDynIntegerArray& Result) const { Result = {2, 3}; }

std::string TEDFplusLightsOnOffAnnotations::RegExpr() const { return "^Lights\\ (off|on)$"; }

void TEDFplusCPAPpressureAnnotations::Codes(TDynIntegerArray& Result) const {
  // The range starts at 10204, not 10201, because TextOfCode throws for the codes between, which
  // would make Texts and CodeOfText fail for this family.
  Result = {10200};
  AddRange(Result, 10204, 10216);
}

std::string TEDFplusCPAPpressureAnnotations::RegExpr() const {
  // The pressures are spelled out to agree with codes 10204 to 10216, so "CPAP 3cm H2O" and "CPAP
  // 17cm H2O" do not match. A change to the range must be made here, in Codes and in TextOfCode.
  return "^CPAP\\ ((OFF)|(4|5|6|7|8|9|10|11|12|13|14|15|16)cm\\ H2O)$";
}

void TEDFplusSplitReportAnnotations::Codes(TDynIntegerArray& Result) const { Result = {10300}; }

std::string TEDFplusSplitReportAnnotations::RegExpr() const { return "^!?Split report$"; }

void TEDFplusDesaturationAnnotations::Codes(TDynIntegerArray& Result) const { Result = {10000}; }

// Built from the table, so a new wording there carries over. The text goes in unescaped, which
// works while it has no characters special to regular expressions.
std::string TEDFplusDesaturationAnnotations::RegExpr() const { return "^" + TextOfCode(10000) + "$"; }

const TCustomEDFplusAnnotations& SleepAnnotationsOfScoringMode(int32_t Mode) {
  if (Mode == SleepScoringModeAASM2007) return TEDFplusAASMSleepAnnotations::Class();
  return TEDFplusRKSleepAnnotations::Class();
}

// Not the inverse of TextOfCode for every code: body positions and CPAP pressures are outside the
// extended family, so "Supine" gives -1 although 10105 has that text.
int32_t CodeOfText(const std::string& Text) { return TEDFplusExtendedAnnotations::Class().CodeOfText(Text); }

std::string TextOfCode(int32_t Code) { return TCustomEDFplusAnnotations::TextOfCode(Code); }

bool SameGroupText(const std::string& Text1, const std::string& Text2) {
  return TEDFplusExtendedAnnotations::Class().SameGroupText(Text1, Text2);
}

}  // namespace quorvel
