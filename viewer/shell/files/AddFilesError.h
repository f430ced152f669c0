// The refusals of one run of opening recordings: one list of file names per reason code,
// each with the heading the result window shows, and the rules that decide, before anything
// is opened, whether a batch of recordings needs the patient-id choice or the one-day warning.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"

namespace quorvel {

class TAddFilesError {
 public:
  // The codes in the order the result window lists them.
  static const std::vector<int32_t>& Codes();
  // The heading of a code; empty for a code that is not one of the five.
  static std::string Heading(int32_t Code);
  // Records Name under Code, with what was found wrong with it when Reason is not empty; a
  // code that is not one of the five records nothing.
  void Add(int32_t Code, const std::string& Name, const std::string& Reason = "");
  const std::vector<std::string>& Names(int32_t Code) const;
  int32_t Count() const;
  // A note on how Name was opened or why it was refused (a save rolled back, records left
  // out, the reason of a refusal), said in the details after the lists.
  void AddNote(const std::string& Name, const std::string& Text);
  const std::vector<std::string>& Notes() const { return FNotes; }
  // The result window's details: per code with names, its heading and "- name" lines;
  // then the notes, one "- name: note" line each.
  std::string DetailsText() const;

 private:
  std::map<int32_t, std::vector<std::string>> FNames;
  // The reasons by code, one per name (empty: none).
  std::map<int32_t, std::vector<std::string>> FReasons;
  std::vector<std::string> FNotes;  // "name: note"
};

// The one-day rule: true when the new recording starts more than 86400 s after OpenEnd, or
// OpenEnd lies more than 86400 s after its end.
bool RecordedPeriodsApart(const IHPDateTime& OpenEnd, const IHPDateTime& NewStart, const IHPDateTime& NewEnd);

// The ids of NewIds (case ignored) that Accepted does not hold, in order, without repeats.
std::vector<std::string> NewPatientIds(const std::vector<std::string>& NewIds,
                                       const std::vector<std::string>& Accepted);
// Whether the patient-id choice is asked: accepted ids exist and new ones come, or more than
// one new id comes.
bool NeedsPatientIdChoice(const std::vector<std::string>& NewIds, const std::vector<std::string>& Accepted);

}  // namespace quorvel
