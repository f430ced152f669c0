// The text export against recordings the tests write: whole outputs compared byte for byte
// with texts written out here, the names of the outputs, and a failing disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/Locale.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FolderListing.h"
#include "testkit/TempFolder.h"
#include "viewer/display/export/EDFASCIIExport.h"
#include "viewer/display/export/ExportPump.h"

namespace quorvel::test {
namespace {

namespace tb = quorvel::testsupport;

// Binary mode keeps the "\r\n" line ends as they are on disk. A file that can't be opened gives an
// empty string, so the comparison fails instead of throwing.
std::string AsciiBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The names in Folder (not in its subfolders).
std::set<std::string> AsciiNames(const std::string& Folder) {
  std::set<std::string> Names;
  // The order of a directory_iterator is unspecified; collecting into a set lets the tests compare
  // names without depending on it. A Folder that does not exist throws.
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Names.insert(Entry.path().filename());
  return Names;
}

// English settings with "/" as date separator, the export pump doing nothing.
struct TAsciiEnvironment {
  TScopedUserFormatSettings Settings{EnglishFormatSettings()};
  TScopedExportPump Pump{[] {}};
  testsupport::TTempFolder Folder;
  // Declared after Folder, so it is destroyed before the folder that holds its recordings.
  TEDFFilesList Files;
  // Runs before any member is destroyed: the recordings are let go while their folder and the
  // scoped settings still stand.
  ~TAsciiEnvironment() { Files.Clear(); }

  // Writes the recording and adds it to Files. The order of the calls gives the number used in
  // definitions: the second file opened is the "1" of "1:(+0)".
  void Open(const tb::EdfBuilder& B, const std::string& Name) {
    // The prefix keeps an input from taking the name of an output in the same folder.
    const std::string Path = Folder / ("in-" + Name);
    B.WriteTo(Path);
    // A failed ASSERT returns from Open alone; the calling test is marked as failed but runs on.
    ASSERT_GE(Files.Add(Path, false, true, false), 0) << Name;
  }
  // The outputs of Definitions (labels empty: the derived ones) written to Target.
  bool Export(TEDFtoASCIIExporter& E, const std::vector<std::string>& Definitions, const std::string& Target,
              char Field = ';', char Decimal = '.') {
    // The list is set before the signals are added. Flags such as OverwriteAllowed are left to the
    // caller, who must set them before this call.
    E.SetFilesList(&Files);
    for (const std::string& D : Definitions) E.AddSignal(D, "", "");
    return E.Export(TEDFASCIIExportInfo(Target, Field, Decimal, nullptr, nullptr));
  }
};

// One second of "EEG" uV at 256 Hz and "Resp" at 100 Hz, plain EDF from 22:00.
tb::EdfBuilder TwoRates() {
  tb::EdfBuilder B;
  // With records of 1 s the samples per record are the rates themselves, which is where "256Hz"
  // and "100Hz" in the output names come from.
  B.Format(tb::EdfFormat::Edf).Patient("X").Start(2024, 1, 1, 22).RecordDuration(1).Records(1);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").SamplesPerRecord(256));
  B.AddSignal(tb::EdfSignal("Resp").SamplesPerRecord(100));
  return B;
}

// Two samples a second of one signal with digital values D0, D1 (gain 1).
tb::EdfBuilder TwoHertz(tb::EdfFormat Format, std::vector<double> Onsets = {}, int Second = 0) {
  tb::EdfBuilder B;
  // EDF+D starts a minute before midnight, at 23:59, so that onsets can carry the time into the
  // next day; the other formats start at 22:00. Second applies to both.
  B.Format(Format).Patient("X").Start(2024, 1, 1, Format == tb::EdfFormat::EdfPlusD ? 23 : 22,
                                      Format == tb::EdfFormat::EdfPlusD ? 59 : 0, Second);
  B.RecordDuration(1);
  if (Onsets.empty())
    B.Records(1);
  else
    B.RecordOnsets(std::move(Onsets));
  // Six values fill three records of two. With fewer records the first ones are used: a single
  // record holds 1 and 2.
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(2).DigitalValues(std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
  // Added after "Pos", so that signal stays number 0 in every format.
  if (Format != tb::EdfFormat::Edf) B.AddAnnotationSignal();
  return B;
}

TEST(ASCIIExportTest, LinesUnderADecimalCommaMatchTheExample) {
  TAsciiEnvironment A;
  // Gains of 0.25 and 0.125: -3.25 and 0.125 are exact.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Patient("X").Start(2021, 3, 4, 23, 7, 12).RecordDuration(1).Records(1);
  // The range of 16383.75 over 65535 digital steps gives 0.25 a step: -13 becomes -3.25 and 32767
  // becomes 8191.75.
  B.AddSignal(tb::EdfSignal("EEG C3")
                  .Dimension("uV")
                  .Physical(-8192, 8191.75)
                  .SamplesPerRecord(2)
                  .DigitalValues(std::vector<int16_t>{-13, 32767}));
  // Here 8191.875 over 65535 steps gives 0.125: 1 becomes 0.125 and -32768 becomes -4096.
  B.AddSignal(tb::EdfSignal("Resp")
                  .Physical(-4096, 4095.875)
                  .SamplesPerRecord(2)
                  .DigitalValues(std::vector<int16_t>{1, -32768}));
  A.Open(B, "a.edf");
  TEDFtoASCIIExporter E;
  E.SetFilesList(&A.Files);
  E.AddSignal("0:(+0)", "", "EEG C3");
  // With no label given the heading is derived from the signal, and without a dimension it gets no
  // brackets.
  E.AddSignal("0:(+1)", "", "");
  const std::string Target = A.Folder / "night.txt";
  ASSERT_TRUE(E.Export(TEDFASCIIExportInfo(Target, ';', ',', nullptr, nullptr))) << E.LastError;
  // The second sample lies half a second after the first, so the comma also shows in the seconds:
  // "12,5". The date keeps its leading zeros, while the hour is written as 7.
  EXPECT_EQ(AsciiBytes(Target),
            "Date;HH;MM;SS;EEG C3[uV];Resp\r\n"
            "2021/03/04;23;7;12;-3,25;0,125\r\n"
            "2021/03/04;23;7;12,5;8191,75;-4096\r\n");
  EXPECT_EQ(E.OutputFiles, std::vector<std::string>{Target});
}

TEST(ASCIIExportTest, OutputsAreNamedByFileAndFrequency) {
  struct TCase {
    const char* Name;
    int Files;
    std::vector<std::string> Definitions;
    std::set<std::string> Expected;
  };
  // The file number enters the name when more than one file is open, even if the signals come from
  // just one of them; the rate enters when the signals of a file differ in it. A definition of a
  // file that is not in the list still succeeds, with no output.
  const std::vector<TCase> Cases = {
      {"one file, one frequency: the target itself", 1, {"0:(+0)"}, {"night.txt"}},
      {"one file, 256 and 100 Hz", 1, {"0:(+0)", "0:(+1)"}, {"night_256Hz.txt", "night_100Hz.txt"}},
      {"two files, one frequency", 2, {"0:(+0)", "1:(+0)"}, {"night_0.txt", "night_1.txt"}},
      {"only the second file, two frequencies", 2, {"1:(+0)", "1:(+1)"}, {"night_1_256Hz.txt", "night_1_100Hz.txt"}},
      {"no signal uses a file", 1, {"4:(+0)"}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAsciiEnvironment A;
    for (int F = 0; F < C.Files; ++F) A.Open(TwoRates(), std::to_string(F) + ".edf");
    // A folder of its own, so the listing below does not pick up the "in-" recordings.
    const std::string Out = A.Folder.MakeFolder("out");
    // An existing target the user agreed to overwrite.
    { std::ofstream(Out + "/night.txt") << "old"; }
    TEDFtoASCIIExporter E;
    E.OverwriteAllowed = true;
    ASSERT_TRUE(A.Export(E, C.Definitions, Out + "/night.txt")) << E.LastError;
    std::set<std::string> Written;
    for (const std::string& Name : E.OutputFiles) Written.insert(std::filesystem::path(Name).filename());
    EXPECT_EQ(Written, C.Expected);
    std::set<std::string> OnDisk = C.Expected;
    // Where the export writes under other names, the old night.txt must still be there.
    if (!OnDisk.count("night.txt")) OnDisk.insert("night.txt");
    EXPECT_EQ(AsciiNames(Out), OnDisk);
    if (C.Expected.count("night_100Hz.txt") > 0) {
      // The heading line takes 20 characters with its line end, and "20" begins the year 2024: the
      // file has the "Resp" column alone and its data start right after the heading.
      EXPECT_EQ(AsciiBytes(Out + "/night_100Hz.txt").substr(0, 22), "Date;HH;MM;SS;Resp\r\n20");
    }
  }
}

TEST(ASCIIExportTest, AFolderThatLooksLikeAFileIndexKeepsItsName) {
  TAsciiEnvironment A;
  A.Open(TwoRates(), "a.edf");
  // Both the folder and the target name contain "_0_". It is dropped from the file name, x_0_y
  // giving x_y, but the folder must stay run_0_a or the outputs would go elsewhere.
  const std::string Out = A.Folder.MakeFolder("run_0_a");
  TEDFtoASCIIExporter E;
  ASSERT_TRUE(A.Export(E, {"0:(+0)", "0:(+1)"}, Out + "/x_0_y.txt")) << E.LastError;
  // Comparing vectors checks the order too: the 256 Hz output comes before the 100 Hz one.
  EXPECT_EQ(E.OutputFiles, (std::vector<std::string>{Out + "/x_y_256Hz.txt", Out + "/x_y_100Hz.txt"}));
  EXPECT_EQ(AsciiNames(Out), (std::set<std::string>{"x_y_256Hz.txt", "x_y_100Hz.txt"}));
}

TEST(ASCIIExportTest, TheTimeColumnFollowsMidnightAndRestartsAfterAGap) {
  {
    SCOPED_TRACE("23:59:59.5 at 2 Hz");
    TAsciiEnvironment A;
    // The record starts 0.5 s after 23:59:59, so its second sample falls exactly on midnight: the
    // date must move on and hour, minute and second all return to 0.
    A.Open(TwoHertz(tb::EdfFormat::EdfPlusD, {0.5}, 59), "a.edf");
    TEDFtoASCIIExporter E;
    ASSERT_TRUE(A.Export(E, {"0:(+0)"}, A.Folder / "t.txt")) << E.LastError;
    EXPECT_EQ(AsciiBytes(A.Folder / "t.txt"),
              "Date;HH;MM;SS;Pos\r\n"
              "2024/01/01;23;59;59.5;1\r\n"
              "2024/01/02;0;0;0;2\r\n");
  }
  {
    SCOPED_TRACE("EDF+D with a gap of 3 s");
    TAsciiEnvironment A;
    // The second record ends at 2 s and the third starts at 5 s. No lines fill the gap, and the
    // fifth sample takes its time from its record's onset, not from a count of samples, which
    // would give 2 s.
    A.Open(TwoHertz(tb::EdfFormat::EdfPlusD, {0, 1, 5}), "a.edf");
    TEDFtoASCIIExporter E;
    ASSERT_TRUE(A.Export(E, {"0:(+0)"}, A.Folder / "t.txt", '\t')) << E.LastError;
    EXPECT_EQ(AsciiBytes(A.Folder / "t.txt"),
              "Date\tHH\tMM\tSS\tPos\r\n"
              "2024/01/01\t23\t59\t0\t1\r\n"
              "2024/01/01\t23\t59\t0.5\t2\r\n"
              "2024/01/01\t23\t59\t1\t3\r\n"
              "2024/01/01\t23\t59\t1.5\t4\r\n"
              "2024/01/01\t23\t59\t5\t5\r\n"
              "2024/01/01\t23\t59\t5.5\t6\r\n");
  }
}

TEST(ASCIIExportTest, SeparatorsInsideLabelsAndDimensionsBecomeUnderscores) {
  TAsciiEnvironment A;
  tb::EdfBuilder B = TwoHertz(tb::EdfFormat::Edf);
  // Changed before Open writes the file, so the separator comes from the recording itself.
  B.Signal(0).Dimension("m;s");
  A.Open(B, "a.edf");
  TEDFtoASCIIExporter E;
  E.SetFilesList(&A.Files);
  E.AddSignal("0:(+0)", "", "Pos;sup;ine");
  // The minus sign negates the values and shows in the derived label as "-(Pos)".
  E.AddSignal("0:(-0)", "", "");
  ASSERT_TRUE(E.Export(TEDFASCIIExportInfo(A.Folder / "t.txt", ';', '.', nullptr, nullptr))) << E.LastError;
  // A ";" left in a heading would split it into extra columns, and the headings would no longer
  // stand over their values.
  EXPECT_EQ(AsciiBytes(A.Folder / "t.txt"),
            "Date;HH;MM;SS;Pos_sup_ine[m_s];-(Pos)[m_s]\r\n"
            "2024/01/01;22;0;0;1;-1\r\n"
            "2024/01/01;22;0;0.5;2;-2\r\n");
  // The match is case-sensitive, and a separator at the end is replaced as well.
  EXPECT_EQ(ReplaceSeparator("aXbx", 'x'), "a_b_");
}

TEST(ASCIIExportTest, AFailedWriteLeavesNoFileAndSaysWhy) {
  TAsciiEnvironment A;
  A.Open(TwoRates(), "a.edf");
  const std::string Out = A.Folder.MakeFolder("out");
  // Writes fail as on a full disk, with errno set for the error text. Other calls go through, so
  // the exporter can still create and remove files.
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Write) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  TEDFtoASCIIExporter E;
  const bool Done = A.Export(E, {"0:(+0)"}, Out + "/night.txt");
  // The hook is not tied to this exporter; it is taken out before the checks so that nothing after
  // the export meets the failing disk.
  SetDiskHook(nullptr);
  EXPECT_FALSE(Done);
  EXPECT_NE(E.LastError.find("\"" + Out + "/night.txt\": "), std::string::npos) << E.LastError;
  EXPECT_NE(E.LastError.find(SystemErrorText(ENOSPC)), std::string::npos) << E.LastError;
  EXPECT_TRUE(E.OutputFiles.empty());
  // Neither the target nor any temporary file may remain.
  EXPECT_TRUE(AsciiNames(Out).empty());
}

// Outputs of several rates are all looked at before the first is written: a pipe, a folder or a symbolic link at one
// of the generated names (a name the export made, never followed) stops the export with nothing written, and the
// question the dialog asks names every output that would be replaced. The target itself is the user's name: a link
// there is written through.
TEST(ASCIIExportTest, EveryGeneratedOutputIsCheckedBeforeTheFirstIsWritten) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Out)> Put;
    std::string Refusal;  // after "The export cannot be saved as <Out>/night_100Hz.txt: "
  };
  // Each obstacle sits at the 100 Hz name, the second output, so the refusal has to come before
  // the 256 Hz output is touched.
  const std::vector<TCase> Cases{
      {"a pipe at the second name", [](const std::string& Out) { ::mkfifo((Out + "/night_100Hz.txt").c_str(), 0600); },
       "the name is a pipe, a device or a socket, not a plain file"},
      {"a folder at the second name",
       [](const std::string& Out) { std::filesystem::create_directory(Out + "/night_100Hz.txt"); },
       "the name is a folder"},
      {"a link to the user's file at the second name",
       [](const std::string& Out) { std::filesystem::create_symlink(Out + "/mine.txt", Out + "/night_100Hz.txt"); },
       "that name is a symbolic link"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAsciiEnvironment A;
    A.Open(TwoRates(), "a.edf");
    const std::string Out = A.Folder.MakeFolder("out");
    { std::ofstream(Out + "/mine.txt") << "the user's"; }
    { std::ofstream(Out + "/night_256Hz.txt") << "old"; }
    C.Put(Out);
    // Taken after Put, so the obstacle itself belongs to what must be unchanged.
    const auto Before = tb::FolderListing(Out);
    TEDFtoASCIIExporter E;
    // Overwriting is allowed, so the refusal comes from the kind of entry and not from the name
    // being taken.
    E.OverwriteAllowed = true;
    EXPECT_FALSE(A.Export(E, {"0:(+0)", "0:(+1)"}, Out + "/night.txt"));
    EXPECT_EQ(E.LastError, "The export cannot be saved as " + Out + "/night_100Hz.txt: " + C.Refusal);
    EXPECT_TRUE(E.OutputFiles.empty());
    EXPECT_EQ(tb::FolderListing(Out), Before);
  }
  // A link at the target of a single output is the user's choice: the file it names gets the output.
  TAsciiEnvironment A;
  A.Open(TwoRates(), "a.edf");
  const std::string Out = A.Folder.MakeFolder("out");
  { std::ofstream(Out + "/mine.txt") << "the user's"; }
  std::filesystem::create_symlink(Out + "/mine.txt", Out + "/night.txt");
  TEDFtoASCIIExporter E;
  E.OverwriteAllowed = true;
  // One signal means one rate, so the output goes to the target name itself and not to a generated
  // one.
  ASSERT_TRUE(A.Export(E, {"0:(+0)"}, Out + "/night.txt")) << E.LastError;
  // The link must survive: the text goes into mine.txt, rather than a new file replacing the link.
  EXPECT_TRUE(std::filesystem::is_symlink(Out + "/night.txt"));
  EXPECT_EQ(AsciiBytes(Out + "/mine.txt").substr(0, 18), "Date;HH;MM;SS;EEG[");
}

}  // namespace
}  // namespace quorvel::test
