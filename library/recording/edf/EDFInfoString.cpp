// Parsing and composing the EDF+ patient and recording subfields.
#include "recording/edf/EDFInfoString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "recording/edf/EDFFile.h"
#include "foundation/TextHelpers.h"
#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Locale.h"

namespace quorvel {

namespace {

// Splits the EDF+ patient and recording texts at blanks into values and joins them again, with X
// for an unknown value. SetText keeps the text it was given so that a changed replacement
// character can be applied by parsing it again, while GetText composes from the current values.
// What follows the fixed subfields is kept as additional text, where SleepScoringModeOfFile looks
// for the scoring mode. An unknown date is NaN, which compares unequal even to itself, so it must
// be tested with std::isnan.
constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

bool IsX(std::string_view Token) { return Token == "X" || Token == "x"; }

// Cuts the next blank-separated token off Rest (two blanks in a row give an empty token).
std::string NextBlankToken(std::string& Rest) {
  std::string Token;
  NextToken(Rest, " ", true, Token);
  return Token;
}

}  // namespace

// Keeps a value with blanks in one token: with '_' as replacement, "A B" becomes "A_B". Decode
// turns every '_' into a blank, including one that was in the value before encoding.
std::string TCustomEDFInfoString::Encode(std::string_view Text) const {
  std::string R(Text);
  std::replace(R.begin(), R.end(), ' ', FReplacementChar);
  return R;
}

std::string TCustomEDFInfoString::Decode(std::string_view Text) const {
  std::string R(Text);
  std::replace(R.begin(), R.end(), FReplacementChar, ' ');
  return R;
}

std::string EDFPlusDateText(double Date) { return UpperCase(DateTimeToStrFmt("dd-mmm-yyyy", EnglishLCID, Date)); }

bool TryParseEDFPlusDate(std::string_view Text, double& Date) {
  double Value = 0;
  if (!TryStrToDateTimeFmt(std::string(Text), "dd-mmm-yyyy", Value, EnglishLCID)) return false;
  // Drops any time of day; Date is written only on success.
  Date = std::trunc(Value);
  return true;
}

// ---- Patient ----

TEDFPatientInfo::TEDFPatientInfo() : FBirthDate(Unknown) {}

void TEDFPatientInfo::SetReplacementChar(char Value) {
  TCustomEDFInfoString::SetReplacementChar(Value);
  // SetText overwrites FLastText while it still reads from its argument, so it needs a copy.
  // Parsing again replaces all current values.
  if (FHasText) SetText(std::string(FLastText));
}

// An empty subfield is written as X to hold its place, since SetText finds subfields by position.
// With nothing known the result is "X X X X " with a trailing blank.
std::string TEDFPatientInfo::GetText() const {
  std::string R = FCode.empty() ? std::string("X") : Encode(FCode);
  const char S = FSex == 'f' ? 'F' : FSex == 'm' ? 'M' : FSex;
  R += S == 'F' ? " F" : S == 'M' ? " M" : " X";
  R += std::isnan(FBirthDate) ? std::string(" X") : " " + EDFPlusDateText(FBirthDate);
  R += FName.empty() ? std::string(" X") : " " + Encode(FName);
  // The additional text is not encoded, because SetText takes it as the whole remainder, blanks
  // included.
  R += " " + FAdditional;
  return R;
}

void TEDFPatientInfo::SetText(std::string_view Text) {
  FLastText = std::string(Text);
  FHasText = true;
  FBirthDate = Unknown;
  FSex = 0;
  FCode.clear();
  FName.clear();
  FAdditional.clear();

  std::string Rest(Text);
  FCode = Decode(NextBlankToken(Rest));
  if (IsX(FCode)) FCode.clear();
  const std::string Sex = UpperCase(NextBlankToken(Rest));
  if (Sex == "F" || Sex == "M") FSex = Sex[0];
  const std::string Birth = Decode(UpperCase(NextBlankToken(Rest)));
  double Date = 0;
  // An X or an unreadable date fails to parse and leaves the date unknown, so X needs no test
  // here.
  if (TryParseEDFPlusDate(Birth, Date)) FBirthDate = Date;
  FName = Decode(NextBlankToken(Rest));
  if (IsX(FName)) FName.clear();
  FAdditional = Rest;
}

// ---- Recording ----

TEDFRecordingInfo::TEDFRecordingInfo() : FStartDate(Unknown) {}

void TEDFRecordingInfo::SetReplacementChar(char Value) {
  TCustomEDFInfoString::SetReplacementChar(Value);
  if (FHasText) SetText(std::string(FLastText));
}

std::string TEDFRecordingInfo::GetText() const {
  std::string R = "Startdate ";
  R += std::isnan(FStartDate) ? std::string("X") : EDFPlusDateText(FStartDate);
  // This order of subfields has to match the loop in SetText.
  for (const std::string* Field : {&FAdminCode, &FTechnician, &FEquipment}) {
    R += Field->empty() ? std::string(" X") : " " + Encode(*Field);
  }
  R += " " + FAdditional;
  return R;
}

void TEDFRecordingInfo::SetText(std::string_view Text) {
  FLastText = std::string(Text);
  FHasText = true;
  FStartDate = Unknown;
  FAdminCode.clear();
  FEquipment.clear();
  FTechnician.clear();
  FAdditional.clear();

  std::string Rest(Text);
  // Text without the leading keyword (in any letter case) is kept whole as additional text. "Lab
  // 4" thus comes back from GetText as "Startdate X X X X Lab 4".
  if (UpperCase(NextBlankToken(Rest)) != "STARTDATE") {
    FAdditional = std::string(Text);
    return;
  }
  const std::string Start = Decode(UpperCase(NextBlankToken(Rest)));
  double Date = 0;
  if (TryParseEDFPlusDate(Start, Date)) FStartDate = Date;
  for (std::string* Field : {&FAdminCode, &FTechnician, &FEquipment}) {
    *Field = Decode(NextBlankToken(Rest));
    if (IsX(*Field)) Field->clear();
  }
  FAdditional = Rest;
}

// ---- Scoring mode ----

int32_t SleepScoringModeOfFile(const TCustomBaseEDFFile* File, int32_t Default) {
  if (File == nullptr) return Default;
  // Upper case makes the search ignore letter case. If both markers occur, the R&K one wins
  // because it is tested first.
  const std::string Text = UpperCase(Trim(File->FileInfo().RecordingInfo().Additional()));
  if (Text.find("SLEEPSCORING=R&K") != std::string::npos) return SleepScoringModeRK;
  if (Text.find("SLEEPSCORING=AASM2007") != std::string::npos) return SleepScoringModeAASM2007;
  return Default;
}

}  // namespace quorvel
