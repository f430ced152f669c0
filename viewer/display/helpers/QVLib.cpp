// The DC-attenuator note, the epoch check of sleep stages, English number texts and the
// annotation-definition file names.
#include "viewer/display/helpers/QVLib.h"

#include <algorithm>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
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

bool CheckSleepStageEpochDuration(TCustomEDFplusAnnotationList& List, std::span<const int32_t> Candidates,
                                  int32_t HighIndex, int32_t AnnotationSignal, int32_t& Epoch, int32_t DefaultIndex) {
  const std::span<const int32_t> Used =
      Candidates.first(static_cast<size_t>(std::clamp<int64_t>(int64_t{HighIndex} + 1, 0, int64_t(Candidates.size()))));
  if (DefaultIndex < 0 || static_cast<size_t>(DefaultIndex) >= Used.size()) {
    throw EProgram("Default epoch candidate out of range");
  }
  Epoch = Used[static_cast<size_t>(DefaultIndex)];

  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetStartTime(List.FirstAnnotationOffset());
  It.SetEndTime(List.LastAnnotationEndOffset());
  It.SetAnnotationSignal(AnnotationSignal);
  It.SetFilter(AnySleepStageExpression());
  std::vector<long double> Onsets;
  int64_t D = 0;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) {
    const long double Duration = It.Current()->Duration();
    if (!IsIntegral(Duration)) return false;
    D = GCD64(D, RoundAwayFromZero(Duration));
    Onsets.push_back(It.Current()->Onset());
  }
  if (Onsets.empty()) return true;

  Epoch = -1;
  int32_t Dividing = 0;
  int32_t Divisor = -1;
  for (const int32_t Candidate : Used) {
    if (Candidate == D) {
      Epoch = Candidate;
      break;
    }
    // A candidate of 0 or less divides nothing.
    if (Candidate > 0 && D % Candidate == 0) {
      ++Dividing;
      Divisor = Candidate;
    }
  }
  if (Epoch == -1) {
    if (Dividing == 0) return false;
    Epoch = Dividing == 1 ? Divisor : Used[static_cast<size_t>(DefaultIndex)];
  }
  if (Epoch > 0) {
    for (const long double Onset : Onsets) {
      if (!IsIntegral(Onset / Epoch)) return false;
    }
  }
  return true;
}

std::string FloatToEnglishText(long double X) {
  return FloatToStrF(X, TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings());
}

std::string GetLaboratoryAnnotationsFileName() { return GetExeFolder() + "AnnotationsLab.xml"; }

std::string GetUserAnnotationsFileName() { return GetUserSettingsFolder() + "Annotations.xml"; }

}  // namespace quorvel
