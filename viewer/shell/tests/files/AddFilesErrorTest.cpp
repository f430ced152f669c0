// The refusal lists of opening recordings and the checks before opening.
#include <gtest/gtest.h>

#include "recording/files/EDFFilesList.h"
#include "viewer/shell/files/AddFilesError.h"

namespace quorvel {
namespace {

// Files are added out of order on purpose: the too-large one goes in first but its group is listed
// last, so the text follows a fixed order of codes and not the order of adding. Within one group
// the files keep the order in which they were added, as bad.edf and bad2.edf show.
TEST(AddFilesError, ListsByCodeInTheWindowsOrder) {
  TAddFilesError E;
  E.Add(flecRecordTooLarge, "big.edf");
  E.Add(flecAlreadyInList, "a.edf");
  E.Add(flecCannotOpen, "gone.edf");
  E.Add(flecInvalidFormat, "bad.edf");
  E.Add(flecLenientEDFplus, "noted.edf");  // not a refusal: nothing recorded
  E.Add(flecInvalidFormat, "bad2.edf", "the header field \"start date\" is invalid");
  // Six calls, five refusals: the lenient EDF+ code leaves the count alone.
  EXPECT_EQ(E.Count(), 5);
  EXPECT_EQ(E.DetailsText(),
            "Files that do not exist or are locked exclusivly\r\n- gone.edf\r\n"
            "Files that are already open\r\n- a.edf\r\n"
            "Files that are not valid EDF/EDF+ files\r\n- bad.edf\r\n"
            "- bad2.edf: the header field \"start date\" is invalid\r\n"
            "Files that have a datablock size that is too large (> 10MB)\r\n- big.edf");
  EXPECT_EQ(TAddFilesError::Heading(flecInvalidPatientId), "Files that do not have a validated PatientId");
  // Notes follow the lists; they are no refusals.
  E.AddNote("night.edf", "An interrupted save of \"night.edf\" was rolled back");
  // A note with an empty text adds no line, so quiet.edf is absent from the text expected below.
  E.AddNote("quiet.edf", "");
  EXPECT_EQ(E.Count(), 5);
  // Comparing from the last refusal to the end of the text also proves that nothing follows the
  // one note.
  EXPECT_EQ(E.DetailsText().substr(E.DetailsText().find("- big.edf")),
            "- big.edf\r\nNotes on opening\r\n- night.edf: An interrupted save of \"night.edf\" was rolled back");
}

TEST(AddFilesError, OneDayRule) {
  const IHPDateTime OpenEnd = THPDateTime::CreateDateSeconds(45000, 3600);
  struct TCase {
    long double StartAfterEnd;  // seconds from the open end to the new start
    long double Length;
    bool Apart;
  };
  // Exactly one day (86400 s) still counts as together, one second more as apart. For a recording
  // before the open end, the gap runs from its own end: a start at -86500 s with a length of 100 s
  // ends at -86400 s, just within the limit. The last case spans the open end.
  for (const TCase& C : std::vector<TCase>{{86400, 100, false},
                                           {86401, 100, true},
                                           {-86400 - 100, 100, false},
                                           {-86401 - 100, 100, true},
                                           {-3600, 7200, false}}) {
    SCOPED_TRACE(static_cast<double>(C.StartAfterEnd));
    const IHPDateTime Start = CopyHPDateTimePlusSeconds(OpenEnd, C.StartAfterEnd);
    const IHPDateTime End = CopyHPDateTimePlusSeconds(Start, C.Length);
    EXPECT_EQ(RecordedPeriodsApart(OpenEnd, Start, End), C.Apart);
  }
}

TEST(AddFilesError, PatientIdRule) {
  struct TCase {
    std::vector<std::string> Incoming;
    std::vector<std::string> Accepted;
    size_t New;
    bool Ask;
  };
  // Ids that differ only in case count as one, both among the incoming and against the accepted.
  // The choice is needed once new and accepted ids together make more than one patient: P2 alone
  // is one new id, but beside an accepted P1 it asks.
  for (const TCase& C : std::vector<TCase>{{{"P1"}, {}, 1, false},
                                           {{"P1", "P2"}, {}, 2, true},
                                           {{"P1", "p1"}, {}, 1, false},
                                           {{"P1"}, {"p1"}, 0, false},
                                           {{"P2"}, {"P1"}, 1, true}}) {
    SCOPED_TRACE(C.Incoming.size() * 10 + C.Accepted.size());
    const std::vector<std::string> New = NewPatientIds(C.Incoming, C.Accepted);
    EXPECT_EQ(New.size(), C.New);
    EXPECT_EQ(NeedsPatientIdChoice(New, C.Accepted), C.Ask);
  }
}

}  // namespace
}  // namespace quorvel
