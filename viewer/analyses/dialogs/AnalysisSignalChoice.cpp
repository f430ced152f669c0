// Default signals of the analysis dialogs and the lights-off period.
#include "viewer/analyses/dialogs/AnalysisSignalChoice.h"

#include <limits>

#include "foundation/Format.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

namespace {

// The length test comes first, so an entry shorter than the prefix fails. Case is ignored:
// "Screen::EMG" passes for "screen::".
bool HasPrefix(const std::string& Text, const std::string& Prefix) {
  return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

const TAnalysisSignalInfo* ScreenSignal(const TAnalysisSignalInfoList& Signals, const std::string& Label) {
  for (const auto& S : Signals)
    if (SameText(S->Label, Label)) return S.get();
  return nullptr;
}

// Unlike ScreenSignal, compares labels exactly, case included. Definition becomes the zero-based
// file and signal index, so the second signal of the first file gives "0:(1)"; without a match it
// is left untouched.
bool FileSignal(TCustomEDFFilesList* List, const std::string& Label, std::string& Definition) {
  if (List == nullptr) return false;
  for (int32_t F = 0; F < List->Count(); ++F) {
    const TCustomBaseEDFFile* File = List->Files(F);
    for (int32_t S = 0; S < File->SignalCount(); ++S)
      if (File->SignalInfo(S).Label() == Label) {
        Definition = Format("%d:(%d)", {F, S});
        return true;
      }
  }
  return false;
}

}  // namespace

// Only the first two colons count: "file::A:B" gives "A:B". Fewer than two give an empty text.
std::string StripSignalPrefix(const std::string& Entry) {
  const size_t First = Entry.find(':');
  if (First == std::string::npos) return "";
  const size_t Second = Entry.find(':', First + 1);
  return Second == std::string::npos ? "" : Entry.substr(Second + 1);
}

bool FindDefaultSignal(const std::vector<std::string>& MRU, const TAnalysisSignalInfoList& ScreenSignals,
                       TCustomEDFFilesList* FilesList, const std::vector<std::string>& DefaultLabels,
                       std::string& Label, std::string& Definition) {
  Label.clear();
  Definition.clear();
  // Screen entries get a full pass of their own before file entries, so with "file::A" ahead of
  // "screen::B" and both signals present, B is chosen.
  for (const std::string& Entry : MRU)
    if (HasPrefix(Entry, ScreenSignalPrefix))
      if (const TAnalysisSignalInfo* S = ScreenSignal(ScreenSignals, StripSignalPrefix(Entry))) {
        Label = S->Label;
        Definition = S->Definition;
        return true;
      }
  for (const std::string& Entry : MRU)
    if (HasPrefix(Entry, FileSignalPrefix) && FileSignal(FilesList, StripSignalPrefix(Entry), Definition)) {
      Label = StripSignalPrefix(Entry);
      return true;
    }
  // Here the order of the labels outranks the source: the first default label found as a file
  // signal beats the second one found on screen.
  for (const std::string& Default : DefaultLabels) {
    if (const TAnalysisSignalInfo* S = ScreenSignal(ScreenSignals, Default)) {
      Label = S->Label;
      Definition = S->Definition;
      return true;
    }
    if (FileSignal(FilesList, Default, Definition)) {
      Label = Default;
      return true;
    }
  }
  return false;
}

bool FindLightsOffPeriod(TCustomEDFplusAnnotationList& List, long double& LightsOff, long double& LightsOn) {
  const TCustomEDFplusAnnotations& Lights = TEDFplusLightsOnOffAnnotations::Class();
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(Lights.RegExpr());
  It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
  It.SetEndTime(std::numeric_limits<long double>::max());
  std::vector<std::pair<int32_t, long double>> Matches;
  // A third match already settles the refusal below, so the search stops there: off, on, off is
  // not usable.
  for (bool Found = It.First(); Found && Matches.size() < 3; Found = It.Next())
    Matches.emplace_back(Lights.CodeOfText(StripAnnotationTag(It.Current()->Text())), It.Current()->Onset());
  // Code 2 must come first and code 3 second, so on before off fails too. The outputs are written
  // only after this test; on false they keep the caller's values.
  if (Matches.size() != 2 || Matches[0].first != 2 || Matches[1].first != 3) return false;
  LightsOff = Matches[0].second;
  LightsOn = Matches[1].second;
  return true;
}

}  // namespace quorvel
