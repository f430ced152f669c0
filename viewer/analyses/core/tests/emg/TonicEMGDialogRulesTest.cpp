// The tonic EMG dialog's rules without a window: the offered output frequencies, the parameter limits that
// depend on the signal rate, the output file checks and the proposed output file.
#include "viewer/analyses/core/emg/TonicEMGDialogRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using testsupport::TTempFolder;

// A whole rate is offered its whole divisors in ascending order, as texts: 200 = 8 x 25 has
// twelve, from 1 to 200 itself.
TEST(TonicEMGDialogRules, OutputFrequencies) {
  EXPECT_EQ(TonicEMGOutputFrequencies(200),
            (std::vector<std::string>{"1", "2", "4", "5", "8", "10", "20", "25", "40", "50", "100", "200"}));
  EXPECT_EQ(TonicEMGOutputFrequencies(1), (std::vector<std::string>{"1"}));
  // A rate that is not whole is offered only as itself: 12.8 gives neither 6.4 nor 1. The text
  // keeps a decimal point.
  EXPECT_EQ(TonicEMGOutputFrequencies(0.5L), (std::vector<std::string>{"0.5"}));
  EXPECT_EQ(TonicEMGOutputFrequencies(12.8L), (std::vector<std::string>{"12.8"}));
}

// An empty error list means that the parameters are accepted; otherwise there is one message for
// each refused field, in the order of the fields.
TEST(TonicEMGDialogRules, ParameterLimitsFollowTheSignalRate) {
  struct TCase {
    const char* Name;
    long double Rate;
    TTonicEMGParameterTexts Texts;  // HP, notch centre, bandwidth, median, percentile window, percentile
    std::vector<std::string> Errors;
  };
  // The notch cases fit a bandwidth limit of twice the distance from the centre to the nearer of 0
  // and half the rate. At 256 Hz a 50-Hz centre lies 50 from 0 and 78 from 128, so 100 is the
  // most; at 100 Hz it lies on half the rate, so only 0 is left. With an unreadable centre there
  // is no such limit to check against, hence the single message.
  const TCase Cases[] = {
      {"defaults at 256 Hz", 256, {"10", "50", "1", "2", "30", "5"}, {}},
      {"256 Hz: a 50-Hz notch takes 100 Hz of bandwidth", 256, {"10", "50", "100", "2", "30", "5"}, {}},
      {"256 Hz: but not more",
       256,
       {"10", "50", "100.1", "2", "30", "5"},
       {"- Invalid value: Notch filter bandwidth value."}},
      {"100 Hz: a 50-Hz notch takes bandwidth 0 only", 100, {"10", "50", "0", "2", "30", "5"}, {}},
      {"100 Hz: any more is refused",
       100,
       {"10", "50", "0,1", "2", "30", "5"},
       {"- Invalid value: Notch filter bandwidth value."}},
      {"decimal comma and point are both read", 256, {"0,5", "49.5", "1", "1.5", "30", "12,5"}, {}},
      {"every limit at once",
       1,
       {"x", "0.6", "-1", "0.5", "3601", "101"},
       {"- Invalid value: HP filter -3dB value.", "- Invalid value: Notch filter center frequency.",
        "- Invalid value: Notch filter bandwidth value.", "- Invalid value: Median window size.",
        "- Invalid value: Percentillian window size.", "- Invalid value: Percentillian percentage."}},
      {"an unreadable centre skips the bandwidth",
       256,
       {"10", "abc", "1", "2", "30", "5"},
       {"- Invalid value: Notch filter center frequency."}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TonicEMGParameterErrors(C.Rate, C.Texts), C.Errors);
  }
}

TEST(TonicEMGDialogRules, OutputFileChecks) {
  TTempFolder Dir;
  // This is the one file passed as open to every check below; user/file.edf exists too but is not
  // in use, so a link to it is accepted.
  const std::string Open = Dir.MakeFile("night.edf");
  Dir.MakeFile("user/file.edf");
  std::filesystem::create_symlink(Dir / "user/file.edf", Dir / "link.edf");
  std::filesystem::create_symlink(Dir / "user/new.edf", Dir / "dangling.edf");
  std::filesystem::create_symlink(Open, Dir / "to-night.edf");
  // A hard link has a path of its own and no target to resolve, so only the identity of the file,
  // not a comparison of paths, shows that it is night.edf.
  ASSERT_EQ(::link(Open.c_str(), (Dir / "hard-night.edf").c_str()), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so a check that opened it
  // would hang here.
  ASSERT_EQ(::mkfifo((Dir / "fifo.edf").c_str(), 0600), 0);
  // Taken after the last file is made and before the first check, so that any difference at the
  // end comes from the checks.
  const auto Before = Dir.Listing();
  struct TCase {
    std::string Name;
    std::vector<std::string> Errors;
  };
  // The extension is compared by case: "edf" and "EDF" pass, the mixed "Edf" does not, and a
  // refusal gives two lines. "./night.edf" is only another spelling of the open file.
  const TCase Cases[] = {
      {Dir / "out.edf", {}},
      {Dir / "OUT.EDF", {}},
      {Dir / "link.edf", {}},
      {Dir / "dangling.edf", {}},
      {Dir / "missing/out.edf", {"Invalid output filename"}},
      {Dir / "fifo.edf", {"Invalid output filename"}},
      {Dir / "user", {"Invalid output filename"}},
      {"", {"Invalid output filename"}},
      {"  ", {"Invalid output filename"}},
      {Dir / "./night.edf", {"Selected output filename is already in use"}},
      {Dir / "to-night.edf", {"Selected output filename is already in use"}},
      {Dir / "hard-night.edf", {"Selected output filename is already in use"}},
      {Dir / "out.Edf",
       {"Selected output filename has an invalid extension.", "Extension should be \"edf\" or \"EDF\""}},
      {Dir / "out.txt",
       {"Selected output filename has an invalid extension.", "Extension should be \"edf\" or \"EDF\""}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TonicEMGOutputFileNameErrors(C.Name, {Open}), C.Errors);
  }
  // Only looked at: no file made, no link followed into a new file or removed, the FIFO never opened.
  EXPECT_EQ(Dir.Listing(), Before);
}

TEST(TonicEMGDialogRules, ProposedOutputFile) {
  TTempFolder Dir;
  const std::string Folder = Dir.MakeFolder("out");
  EXPECT_EQ(ProposeTonicEMGOutputFileName("  ", {"/data/a.edf"}, Folder), "");
  // Characters are dropped rather than replaced: the brackets go, the blanks and the hyphen stay.
  // When nothing is left, as with "%%", a fixed name is used.
  EXPECT_EQ(ProposeTonicEMGOutputFileName("EMG chin (1-2)", {}, Folder), Folder + "/EMG chin 1-2.edf");
  EXPECT_EQ(ProposeTonicEMGOutputFileName("%%", {}, Folder), Folder + "/TonicEMGAnalysisResult.edf");
  // The prefix PSG0012 is what both base names begin with; the name "ab" in the next case adds no
  // prefix.
  EXPECT_EQ(ProposeTonicEMGOutputFileName("Chin", {"/data/PSG0012.edf", "/data/PSG0012b.edf"}, Folder),
            Folder + "/PSG0012-Chin.edf");
  EXPECT_EQ(ProposeTonicEMGOutputFileName("Chin", {"/data/ab.edf"}, Folder), Folder + "/Chin.edf");
  Dir.MakeFile("out/Chin.edf");
  // The proposal avoids files that exist at the time of the call, so each file must be made before
  // the next call: Chin, then Chin0, then Chin1.
  EXPECT_EQ(ProposeTonicEMGOutputFileName("Chin", {}, Folder), Folder + "/Chin0.edf");
  Dir.MakeFile("out/Chin0.edf");
  EXPECT_EQ(ProposeTonicEMGOutputFileName("Chin", {}, Folder), Folder + "/Chin1.edf");
}

}  // namespace
}  // namespace quorvel
