// Refusal lists of opening recordings and the checks before opening.
#include "viewer/shell/files/AddFilesError.h"

#include "foundation/TextHelpers.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

// Collects, per reason code, the names of recordings that were refused, and turns them into the
// details text; beside that, plain functions apply the checks made before opening. Codes sets the
// order of the groups in DetailsText, and Heading doubles as the test for a known code, so a new
// code needs an entry in both. Names and reasons sit in two maps that Add fills in step, so equal
// positions belong together.
const std::vector<int32_t>& TAddFilesError::Codes() {
  static const std::vector<int32_t> List{flecCannotOpen, flecAlreadyInList, flecInvalidFormat, flecInvalidPatientId,
                                         flecRecordTooLarge};
  return List;
}

std::string TAddFilesError::Heading(int32_t Code) {
  switch (Code) {
    case flecCannotOpen: return "Files that do not exist or are locked exclusivly";
    case flecAlreadyInList: return "Files that are already open";
    case flecInvalidFormat: return "Files that are not valid EDF/EDF+ files";
    case flecInvalidPatientId: return "Files that do not have a validated PatientId";
    case flecRecordTooLarge: return "Files that have a datablock size that is too large (> 10MB)";
    default: return std::string();
  }
}

void TAddFilesError::Add(int32_t Code, const std::string& Name, const std::string& Reason) {
  // An unknown code would be counted by Count but not be listed by DetailsText, so it is turned
  // away here.
  if (Heading(Code).empty()) return;
  FNames[Code].push_back(Name);
  FReasons[Code].push_back(Reason);
}

const std::vector<std::string>& TAddFilesError::Names(int32_t Code) const {
  static const std::vector<std::string> None;
  const auto It = FNames.find(Code);
  return It == FNames.end() ? None : It->second;
}

int32_t TAddFilesError::Count() const {
  size_t N = 0;
  for (const auto& [Code, Names] : FNames) N += Names.size();
  return static_cast<int32_t>(N);
}

void TAddFilesError::AddNote(const std::string& Name, const std::string& Text) {
  if (!Text.empty()) FNotes.push_back(Name + ": " + Text);
}

std::string TAddFilesError::DetailsText() const {
  std::string Text;
  for (const int32_t Code : Codes()) {
    const std::vector<std::string>& List = Names(Code);
    if (List.empty()) continue;
    Text = AppendLine(Text, Heading(Code));
    // A code with names has reasons too, since Add fills both, so at does not throw and both lists
    // have the same length.
    const std::vector<std::string>& Reasons = FReasons.at(Code);
    for (size_t I = 0; I < List.size(); ++I) {
      std::string Line = "- ";
      Line += List[I];
      if (!Reasons[I].empty()) Line += ": " + Reasons[I];
      Text = AppendLine(Text, Line);
    }
  }
  if (!FNotes.empty()) Text = AppendLine(Text, "Notes on opening");
  for (const std::string& Note : FNotes) {
    std::string Line = "- ";
    Line += Note;
    Text = AppendLine(Text, Line);
  }
  return Text;
}

bool RecordedPeriodsApart(const IHPDateTime& OpenEnd, const IHPDateTime& NewStart, const IHPDateTime& NewEnd) {
  if (!OpenEnd || !NewStart || !NewEnd) return false;
  // Exactly 86400 s apart still counts as together; 86401 s, on either side, is apart.
  return NewStart->SecondsSince(OpenEnd) > 86400 || OpenEnd->SecondsSince(NewEnd) > 86400;
}

std::vector<std::string> NewPatientIds(const std::vector<std::string>& NewIds,
                                       const std::vector<std::string>& Accepted) {
  std::vector<std::string> Result;
  for (const std::string& Id : NewIds)
    if (IndexOfText(Id, Accepted) < 0 && IndexOfText(Id, Result) < 0) Result.push_back(Id);
  return Result;
}

bool NeedsPatientIdChoice(const std::vector<std::string>& NewIds, const std::vector<std::string>& Accepted) {
  // One new id with none accepted needs no choice. The size counts repeats, so NewIds should come
  // from NewPatientIds: an unfiltered list with one id twice would ask.
  return (!Accepted.empty() && !NewIds.empty()) || NewIds.size() > 1;
}

}  // namespace quorvel
