// The CSV export of the leg-movement interval histogram: header and data lines, appending, the lock held by
// another process (given up after 20 attempts, or had once it is released) and failed writes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/DateTime.h"
#include "foundation/FileStream.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

const std::string ExportHeader =
    "Id;BirthDate;Name;Gender;RecordingStart;Interval05_2;Interval2_4;Interval4_6;Interval6_8;Interval8_10;"
    "Interval10_12;Interval12_14;Interval14_16;Interval16_18;Interval18_20;Interval20_22;Interval22_24;"
    "Interval24_26;Interval26_28;Interval28_30;Interval30_32;Interval32_34;Interval34_36;Interval36_38;"
    "Interval38_40;Interval40_42;Interval42_44;Interval44_46;Interval46_48;Interval48_50;Interval50_52;"
    "Interval52_54;Interval54_56;Interval56_58;Interval58_60;Interval60_62;Interval62_64;Interval64_66;"
    "Interval66_68;Interval68_70;Interval70_72;Interval72_74;Interval74_76;Interval76_78;Interval78_80;"
    "Interval80_82;Interval82_84;Interval84_86;Interval86_88;Interval88_90;Interval90_92;Interval92_94;"
    "Interval94_96;Interval96_98;Interval98_100;Interval100_100\r\n";

// The bins of all movements: intervals of 3 s (bin 1) and exactly 100 s (bin 50).
std::string ExportBinsText() {
  std::string Text = ";0;1";
  for (int I = 2; I < 50; ++I) Text += ";0";
  return Text + ";1\r\n";
}
const std::string ExportBins = ExportBinsText();

struct TExportRun {
  TExportRun() : Module(nullptr) {
    Module.SetEDFFile(&Night.File);
    Module.SetDocument(&Document);
    Night.Add(0, 1, "Limb movement");
    Night.Add(3, 1, "Limb movement");
    Night.Add(103, 1, "Limb movement");
    EXPECT_TRUE(Module.SetPeriodAndExecute(0, 600));
    Module.HistogramCategory = LMCategoryTIB;
    auto Info = std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>();
    Info->FileName = Folder.File("lm.csv");
    Info->PatientId = "P-17";
    Info->PatientName = "Smith \"Bob\"";
    Info->Gender = 'M';
    Info->BirthDate = EncodeDate(1961, 3, 5);
    Info->RecordingStart = EncodeDate(2024, 1, 1) + EncodeTime(22, 0, 5, 0);
    Module.SetExportInfo(std::move(Info));
    Module.SetExportPauses({[] { return 7; },
                            [this](int32_t Milliseconds) {
                              Pauses.push_back(Milliseconds);
                              if (OnPause) OnPause();
                            }});
  }
  std::string Path() const { return Module.ExportInfo()->FileName; }

  TTempFolder Folder;
  TAnnotationFile Night;
  TLMAnalysisModule Module;
  TXMLTree Document;
  std::vector<int32_t> Pauses;
  std::function<void()> OnPause;
};

TEST(LMIntervalExport, HeaderAndDataLines) {
  EXPECT_EQ(TCustomLMAnalysisModule::ExportHeaderLine(), ExportHeader);
  struct TCase {
    const char* Name;
    double BirthDate;
    char Gender;
    std::string PatientName;
    std::string Line;
  };
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<TCase> Cases = {
      {"a name with quotes", EncodeDate(1961, 3, 5), 'M', "Smith \"Bob\"",
       "P-17;05-03-1961;\"Smith \"\"Bob\"\"\";M;01-01-2024 22:00:05"},
      {"unknown birth date and sex", NaN, 0, "X", "P-17;;\"X\";;01-01-2024 22:00:05"},
      {"a name with the separator", EncodeDate(2000, 12, 31), 'F', "A;B",
       "P-17;31-12-2000;\"A;B\";F;01-01-2024 22:00:05"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportRun R;
    auto Info = std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>(*R.Module.ExportInfo());
    Info->BirthDate = C.BirthDate;
    Info->Gender = C.Gender;
    Info->PatientName = C.PatientName;
    R.Module.SetExportInfo(std::move(Info));
    EXPECT_EQ(R.Module.ExportDataLine(LMCategoryTIB), C.Line + ExportBins);
  }
}

// The answers are written again whenever the report is shown or saved: only a new analysis adds a line.
TEST(LMIntervalExport, EveryAnalysisAppendsOneLineAndOnlyANewFileGetsTheHeader) {
  TExportRun R;
  ASSERT_TRUE(R.Module.WriteXML());
  ASSERT_TRUE(R.Module.WriteXML());
  const std::string Line = R.Module.ExportDataLine(LMCategoryTIB);
  EXPECT_EQ(ReadWholeFile(R.Path()), ExportHeader + Line);
  ASSERT_TRUE(R.Module.SetPeriodAndExecute(0, 600));
  ASSERT_TRUE(R.Module.WriteXML());
  ASSERT_TRUE(R.Module.WriteXML());
  EXPECT_EQ(ReadWholeFile(R.Path()), ExportHeader + Line + Line);
  EXPECT_TRUE(R.Pauses.empty());
  // No export info, or no file name: nothing to do, and no failure.
  R.Module.SetExportInfo(std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>());
  EXPECT_TRUE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
  R.Module.SetExportInfo(nullptr);
  EXPECT_TRUE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
}

// Every entry of Folder: its kind, or a regular file's bytes.
std::map<std::string, std::string> FolderListing(const std::string& Folder) {
  std::map<std::string, std::string> Entries;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    if (Entry.is_symlink())
      Entries[Name] = "-> " + std::filesystem::read_symlink(Entry.path()).string();
    else if (Entry.is_regular_file())
      Entries[Name] = ReadWholeFile(Entry.path().string());
    else
      Entries[Name] = Entry.is_directory() ? "<folder>" : "<other>";
  }
  return Entries;
}

// Only a file this export began takes a line: a new name is made (also the file a link that leads nowhere
// names), an empty file and one whose header is the export's (also the shorter one of earlier files) take the
// line; a recording, notes, a folder and a pipe are refused with the reason and nothing changes in the folder.
TEST(LMIntervalExport, OnlyANewFileOrAnIntervalHistogramTakesTheLine) {
  std::string Earlier = ExportHeader;
  Earlier.replace(Earlier.find(";Interval100_100"), 16, "");
  struct TCase {
    const char* Name;
    std::function<void(TTempFolder& Folder)> Make;  // what stands at lm.csv
    std::string Before;                             // the bytes lm.csv leads to before, for a file
    const char* Refusal;                            // after "that file is ", or a reason; nullptr: written
    std::string Added;                              // "<line>" stands for the data line
  };
  const std::string EdfBytes = std::string("0       X F 01-JAN-1970 Test") + std::string(200, ' ');
  const std::vector<TCase> Cases = {
      {"new", [](TTempFolder&) {}, "", nullptr, ExportHeader + "<line>"},
      {"empty", [](TTempFolder& F) { F.MakeFile("lm.csv", ""); }, "", nullptr, ExportHeader + "<line>"},
      {"a histogram", [](TTempFolder& F) { F.MakeFile("lm.csv", ExportHeader + "earlier line\r\n"); },
       ExportHeader + "earlier line\r\n", nullptr, "<line>"},
      {"an earlier histogram", [&](TTempFolder& F) { F.MakeFile("lm.csv", Earlier + "earlier line\r\n"); },
       Earlier + "earlier line\r\n", nullptr, "<line>"},
      {"a histogram whose last line has no end", [](TTempFolder& F) { F.MakeFile("lm.csv", ExportHeader + "x"); },
       ExportHeader + "x", nullptr, "\r\n<line>"},
      {"a link to a histogram",
       [](TTempFolder& F) {
         F.MakeFile("kept.csv", ExportHeader);
         std::filesystem::create_symlink("kept.csv", F / "lm.csv");
       },
       ExportHeader, nullptr, "<line>"},
      {"a recording", [&](TTempFolder& F) { F.MakeFile("lm.csv", EdfBytes); }, EdfBytes,
       "that file is not an LM interval histogram", ""},
      {"notes", [](TTempFolder& F) { F.MakeFile("lm.csv", "Call the patient.\n"); }, "Call the patient.\n",
       "that file is not an LM interval histogram", ""},
      {"notes starting with the header's first part",
       [](TTempFolder& F) { F.MakeFile("lm.csv", "Id;BirthDate;Name\n"); }, "Id;BirthDate;Name\n",
       "that file is not an LM interval histogram", ""},
      {"a folder", [](TTempFolder& F) { F.MakeFolder("lm.csv"); }, "", "Is a directory", ""},
      {"a pipe", [](TTempFolder& F) { ASSERT_EQ(::mkfifo((F / "lm.csv").c_str(), 0600), 0); }, "",
       "that file is not a regular file", ""},
      {"a link that leads nowhere", [](TTempFolder& F) { std::filesystem::create_symlink("made.csv", F / "lm.csv"); },
       "", nullptr, ExportHeader + "<line>"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportRun R;
    C.Make(R.Folder);
    std::map<std::string, std::string> Expected = FolderListing(R.Folder.Path());
    const bool Written = R.Module.WriteXML();
    EXPECT_EQ(Written, C.Refusal == nullptr);
    if (C.Refusal != nullptr) {
      EXPECT_EQ(R.Module.ErrorText(), "The LM interval histogram cannot be saved as " + R.Path() + ": " + C.Refusal);
    } else {
      std::string Added = C.Added;
      Added.replace(Added.find("<line>"), 6, R.Module.ExportDataLine(LMCategoryTIB));
      // A link stays, and the file it names takes the line.
      const std::string File = std::filesystem::is_symlink(R.Path()) ? std::filesystem::read_symlink(R.Path()).string()
                                                                     : std::string("lm.csv");
      Expected[File] = C.Before + Added;
    }
    EXPECT_EQ(FolderListing(R.Folder.Path()), Expected);
  }
}

// A second process that holds the program's lock on Path until the test tells it to let go.
class TLockHolder {
 public:
  explicit TLockHolder(const std::string& Path) {
    EXPECT_EQ(::pipe(FToChild), 0);
    EXPECT_EQ(::pipe(FFromChild), 0);
    FChild = ::fork();
    if (FChild == 0) {
      ::close(FToChild[1]);
      ::close(FFromChild[0]);
      int Code = 0;
      {
        TFileStream Stream(Path, fmOpenWrite);
        if (!Stream.TryLockExclusive()) Code = 1;
        char Byte = 1;
        if (::write(FFromChild[1], &Byte, 1) != 1) Code |= 2;
        if (::read(FToChild[0], &Byte, 1) != 1) Code |= 4;
      }
      char Byte = 2;
      if (::write(FFromChild[1], &Byte, 1) != 1) Code |= 8;
      ::_exit(Code);
    }
    ::close(FToChild[0]);
    ::close(FFromChild[1]);
    char Byte = 0;
    EXPECT_EQ(::read(FFromChild[0], &Byte, 1), 1);
  }
  // Tells the child to close its stream and waits until it has.
  void Release() {
    if (FReleased) return;
    FReleased = true;
    char Byte = 1;
    EXPECT_EQ(::write(FToChild[1], &Byte, 1), 1);
    EXPECT_EQ(::read(FFromChild[0], &Byte, 1), 1);
  }
  ~TLockHolder() {
    Release();
    ::close(FToChild[1]);
    ::close(FFromChild[0]);
    int Status = 0;
    EXPECT_EQ(::waitpid(FChild, &Status, 0), FChild);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

 private:
  int FToChild[2] = {-1, -1};
  int FFromChild[2] = {-1, -1};
  pid_t FChild = -1;
  bool FReleased = false;
};

TEST(LMIntervalExport, ALockHeldElsewhereIsTriedTwentyTimes) {
  TExportRun R;
  const std::string Before = ExportHeader + "earlier line\r\n";
  R.Folder.MakeFile("lm.csv", Before);
  {
    SCOPED_TRACE("held throughout");
    TLockHolder Holder(R.Path());
    EXPECT_FALSE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
    EXPECT_EQ(R.Pauses, std::vector<int32_t>(19, 7));
    EXPECT_EQ(ReadWholeFile(R.Path()), Before);
    // Said, not only logged: the report's failure names it.
    EXPECT_EQ(R.Module.ErrorText(), "The LM interval histogram cannot be saved as " + R.Path() +
                                        ": another program keeps it locked for writing");
  }
  {
    SCOPED_TRACE("released after the fifth pause");
    R.Pauses.clear();
    TLockHolder Holder(R.Path());
    R.OnPause = [&] {
      if (R.Pauses.size() == 5) Holder.Release();
    };
    EXPECT_TRUE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
    EXPECT_EQ(R.Pauses.size(), 5U);
    EXPECT_EQ(ReadWholeFile(R.Path()), Before + R.Module.ExportDataLine(LMCategoryTIB));
  }
}

TEST(LMIntervalExport, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
  TExportRun R;
  ASSERT_TRUE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
  const std::string Before = ReadWholeFile(R.Path());
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  // The disk takes ten bytes of the line, then fails.
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
    if (Call.Count > 10) {
      TDiskCall Part = Call;
      Part.Count = 10;
      return PerformDiskCall(Part);
    }
    errno = EIO;
    return -1;
  });
  EXPECT_FALSE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
  EXPECT_EQ(R.Module.ErrorText(),
            "The LM interval histogram cannot be saved as " + R.Path() + ": " + SystemErrorText(EIO));
  EXPECT_FALSE(R.Module.WriteXML());
  SetDiskHook({});
  EXPECT_EQ(ReadWholeFile(R.Path()), Before);
  // A folder that does not exist: nothing is made.
  auto Info = std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>(*R.Module.ExportInfo());
  Info->FileName = R.Folder.File("missing/lm.csv");
  R.Module.SetExportInfo(std::move(Info));
  EXPECT_FALSE(R.Module.ExportIntervalHistogram(LMCategoryTIB));
  EXPECT_TRUE(R.Pauses.empty());
}

}  // namespace
}  // namespace quorvel
