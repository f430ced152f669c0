// The threshold analysis: the per-sample counting rules, whole runs over a recording whose samples the test
// computes itself (times and areas against a direct long-double sum), and the results file: header, appended
// lines, quotes, only a new file or a file of these results written, and a file left untouched by a failed,
// cancelled or refused run.
#include "viewer/analyses/core/threshold/ThresholdAnalysis.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

TEST(ThresholdCounting, CountsBeyondTheLevelsAsDrawn) {
  struct TCase {
    const char* Name;
    double Max, Min;
    std::vector<double> Values;
    int64_t Upper, Lower;
    long double UpperArea, LowerArea;
  };
  const TCase Cases[] = {
      {"inside counts nothing", 10, -10, {0, 9.5, -9.5}, 0, 0, 0, 0},
      {"beyond both levels", 10, -10, {12, 15, -11, 0}, 2, 1, 7, 1},
      {"on a level counts with area 0", 10, -10, {10, -10}, 1, 1, 0, 0},
      {"upside down: below the maximum is upper", -10, 10, {-12, 13, 0, -10, 10}, 2, 2, 2, 3},
      {"a flat row (max = min) counts every value once", 5, 5, {4, 5, 6}, 1, 2, 1, 1},
      {"NaN counts nowhere", 1, -1, {std::nan("")}, 0, 0, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFCombiSignalArray Array;
    TThresholdAnalysisSignal S(Array);
    S.ThresholdMax = C.Max;
    S.ThresholdMin = C.Min;
    S.Inverted = C.Max < C.Min;
    S.CountSamples(C.Values);
    EXPECT_EQ(S.UpperCount, C.Upper);
    EXPECT_EQ(S.LowerCount, C.Lower);
    EXPECT_EQ(S.UpperArea, C.UpperArea);
    EXPECT_EQ(S.LowerArea, C.LowerArea);
    EXPECT_EQ(S.SampleCounter(), static_cast<int64_t>(C.Values.size()));
  }
}

// Long blocks are screened a stretch at a time: a single excess anywhere in a stretch or in the tail after the
// last whole stretch, a sample on a level, NaNs, and inverted or flat levels count exactly as a sample-by-sample
// sum does.
TEST(ThresholdCounting, LongBlocksCountLikeASampleBySampleSum) {
  const std::pair<double, double> Levels[] = {{10, -10}, {-10, 10}, {3, 3}};
  for (const size_t Length : {size_t{0}, size_t{17}, size_t{100}}) {
    for (const size_t Beyond : {size_t{0}, size_t{1}, size_t{14}, size_t{15}, size_t{16}, size_t{99}}) {
      if (Length > 0 && Beyond >= Length) continue;
      std::vector<double> Values(Length);
      for (size_t I = 0; I < Length; ++I) Values[I] = 9.0 * std::sin(static_cast<double>(I) * 0.7);
      // Well beyond, or exactly on one of the levels.
      const double Excess[] = {12.5 + static_cast<double>(Beyond), 10, -10};
      if (Beyond < Length) Values[Beyond] = Excess[Beyond % 3];
      if (Length > 40) Values[40] = std::nan("");
      for (const auto& [Max, Min] : Levels) {
        SCOPED_TRACE(testing::Message() << Length << " samples, beyond at " << Beyond << ", levels " << Max << "/"
                                        << Min);
        int64_t Upper = 0, Lower = 0;
        long double UpperArea = 0, LowerArea = 0;
        for (const double V : Values) {
          const bool BeyondBottom = Max < Min ? V >= Min : V <= Min;
          const bool BeyondTop = Max < Min ? V <= Max : V >= Max;
          if (BeyondBottom) {
            ++Lower;
            LowerArea += std::fabs(static_cast<long double>(V) - Min);
          } else if (BeyondTop) {
            ++Upper;
            UpperArea += std::fabs(static_cast<long double>(V) - Max);
          }
        }
        TEDFCombiSignalArray Array;
        TThresholdAnalysisSignal S(Array);
        S.ThresholdMax = Max;
        S.ThresholdMin = Min;
        S.Inverted = Max < Min;
        S.CountSamples(Values);
        EXPECT_EQ(S.UpperCount, Upper);
        EXPECT_EQ(S.LowerCount, Lower);
        EXPECT_EQ(S.UpperArea, UpperArea);
        EXPECT_EQ(S.LowerArea, LowerArea);
      }
    }
  }
}

// A 256-Hz signal of whole microvolts (gain 1): 512 samples at 150 uV from sample 256 on, then a slow wave
// of +-300 uV; the oracle below computes the same values from the formula.
int WaveValue(int64_t N) {
  if (N >= 256 && N < 768) return 150;
  if (N < 1024) return 0;
  return static_cast<int>(std::lround(300 * std::sin(static_cast<double>(N) / 97.0)));
}

void WriteWave(const std::string& Path, double RecordDuration, const std::string& Label = "EEG \"C3\"") {
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC)
      .Start(2024, 1, 1, 22, 0, 0)
      .RecordDuration(RecordDuration)
      .Records(static_cast<int64_t>(60 / RecordDuration));
  B.AddSignal(EdfSignal(Label)
                  .Dimension("uV")
                  .Physical(-1000, 1000)
                  .Digital(-1000, 1000)
                  .SamplesPerRecord(static_cast<int>(256 * RecordDuration))
                  .DigitalValues([](int64_t N) { return WaveValue(N); }));
  B.AddAnnotationSignal();
  B.WriteTo(Path);
}

struct TThresholdRun {
  std::unique_ptr<TEDFFilesList> List;
  TThresholdAnalysis Analysis;
  bool Ok = false;
};

std::unique_ptr<TThresholdRun> RunThreshold(const std::string& Recording, const std::string& Output,
                                            const std::vector<std::pair<double, double>>& Levels,
                                            const std::function<void(TThresholdAnalysis&)>& Setup = nullptr) {
  auto R = std::make_unique<TThresholdRun>();
  R->List = testsupport::OpenList(Recording);
  R->Analysis.SetFilesList(R->List.get());
  R->Analysis.OutputFileName = Output;
  for (const auto& [Max, Min] : Levels) {
    const int32_t I = R->Analysis.AddSignal("0:(0)", "", "");
    auto& In = static_cast<TThresholdAnalysisSignal&>(R->Analysis.Input(I));
    In.ThresholdMax = Max;
    In.ThresholdMin = Min;
  }
  if (Setup) Setup(R->Analysis);
  R->Ok = R->Analysis.Run();
  return R;
}

// The oracle: every sample of the minute straight from the formula, summed in long double.
struct TExpected {
  int64_t Upper = 0, Lower = 0;
  long double UpperArea = 0, LowerArea = 0;
};
TExpected DirectSum(double Max, double Min) {
  TExpected E;
  for (int64_t N = 0; N < int64_t{60} * 256; ++N) {
    const long double V = WaveValue(N);
    if (V <= Min) {
      ++E.Lower;
      E.LowerArea += Min - V;
    } else if (V >= Max) {
      ++E.Upper;
      E.UpperArea += V - Max;
    }
  }
  return E;
}

TEST(ThresholdAnalysis, TimesAndAreasMatchADirectSumWhateverTheRecordSize) {
  const std::vector<std::pair<double, double>> Levels = {{100, -200}, {160, -1000}};
  for (const double Record : {1.0, 30.0}) {
    SCOPED_TRACE(Record);
    TTempFolder Dir;
    WriteWave(Dir / "n.edf", Record);
    const auto R = RunThreshold(Dir / "n.edf", Dir / "r.txt", Levels);
    ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
    for (size_t I = 0; I < Levels.size(); ++I) {
      const TExpected E = DirectSum(Levels[I].first, Levels[I].second);
      const auto& A = static_cast<TThresholdAnalysisSignal&>(R->Analysis.Input(static_cast<int32_t>(I)));
      EXPECT_EQ(A.UpperCount, E.Upper);
      EXPECT_EQ(A.LowerCount, E.Lower);
      EXPECT_DOUBLE_EQ(A.TimeExcessUpper(), static_cast<double>(E.Upper) / 256);
      EXPECT_DOUBLE_EQ(A.TimeExcessLower(), static_cast<double>(E.Lower) / 256);
      EXPECT_NEAR(A.AreaExcessUpper(), static_cast<double>(E.UpperArea / 256), 1e-9);
      EXPECT_NEAR(A.AreaExcessLower(), static_cast<double>(E.LowerArea / 256), 1e-9);
    }
    const std::string Csv = ReadWholeFile(Dir / "r.txt");
    EXPECT_EQ(Csv.substr(0, Csv.find("\r\n")), ThresholdResultHeader);
    EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 3);
  }
}

TEST(ThresholdAnalysis, FiveHundredTwelveSamplesAt256HzAreTwoSeconds) {
  TTempFolder Dir;
  WriteWave(Dir / "n.edf", 1);
  const auto R = RunThreshold(Dir / "n.edf", Dir / "r.txt", {{100, -1000}}, [](TThresholdAnalysis& A) {
    const IHPDateTime Start = A.CombiArray().Signals(0).GetStartTime();
    A.SetStartDateTime(Start);
    A.SetEndDateTime(THPDateTime::CreateOffset(Start, 4));
  });
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  const auto& A = static_cast<TThresholdAnalysisSignal&>(R->Analysis.Input(0));
  EXPECT_EQ(A.TimeExcessUpper(), 2);
  EXPECT_EQ(A.AreaExcessUpper(), 100);
  EXPECT_EQ(A.TimeExcessLower(), 0);
}

TEST(ThresholdAnalysis, WritesTheHeaderOnceAndAppendsBelowTheExistingBytes) {
  TTempFolder Dir;
  WriteWave(Dir / "n.edf", 1);
  const std::string Out = Dir / "r.txt";
  const auto First = RunThreshold(Dir / "n.edf", Out, {{160, -1000}}, [](TThresholdAnalysis& A) {
    const IHPDateTime Start = A.CombiArray().Signals(0).GetStartTime();
    A.SetStartDateTime(Start);
    A.SetEndDateTime(THPDateTime::CreateOffset(Start, 4));
  });
  ASSERT_TRUE(First->Ok);
  // The period analysed ends one sample after its last one (3.996 s + 1/250 s): at 4 s.
  const std::string Line =
      "\"" + (Dir / "n.edf") +
      "\",\"EEG \"\"C3\"\"\",\"0:(0)\",\"01.01.2024 22:00:00\",\"01.01.2024 22:00:04\",160,0,0,-1000,0,0,\"uV*s\"\r\n";
  EXPECT_EQ(ReadWholeFile(Out), std::string(ThresholdResultHeader) + "\r\n" + Line);
  // Someone edited the file by hand and left the last line open: its bytes stay, the new line goes below.
  const std::string Edited = ReadWholeFile(Out) + "my note;\xe9";
  WriteWholeFile(Out, Edited);
  const auto Second = RunThreshold(Dir / "n.edf", Out, {{100, -1000}}, [](TThresholdAnalysis& A) {
    const IHPDateTime Start = A.CombiArray().Signals(0).GetStartTime();
    A.SetStartDateTime(Start);
    A.SetEndDateTime(THPDateTime::CreateOffset(Start, 4));
  });
  ASSERT_TRUE(Second->Ok);
  const std::string Csv = ReadWholeFile(Out);
  ASSERT_EQ(Csv.substr(0, Edited.size()), Edited);
  EXPECT_EQ(Csv.substr(Edited.size()),
            "\r\n\"" + (Dir / "n.edf") +
                "\",\"EEG \"\"C3\"\"\",\"0:(0)\",\"01.01.2024 22:00:00\",\"01.01.2024 22:00:04\",100,2,100,-1000,0,0,"
                "\"uV*s\"\r\n");
}

// Every entry of Folder: a link's target, a regular file's bytes, or its kind.
std::map<std::string, std::string> ThresholdFolderListing(const std::string& Folder) {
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

// Only a new name or a file of these results takes the lines: a new file is made with the header (also the
// file a link that leads nowhere names), an empty one gets the header too; a user's notes, another recording, a
// folder and a pipe are refused before the run with the reason, and nothing in the folder changes.
TEST(ThresholdAnalysis, OnlyANewFileOrAFileOfResultsTakesTheLines) {
  const std::string Header = std::string(ThresholdResultHeader) + "\r\n";
  struct TCase {
    const char* Name;
    std::function<void(TTempFolder& Dir)> Make;  // what stands at r.txt
    std::string Before;                          // the bytes r.txt leads to before, for a file
    const char* Refusal;                         // the reason; nullptr: written
    bool Header;                                 // the header goes before the line
  };
  const std::vector<TCase> Cases = {
      {"new", [](TTempFolder&) {}, "", nullptr, true},
      {"empty", [](TTempFolder& D) { D.MakeFile("r.txt", ""); }, "", nullptr, true},
      {"results", [&](TTempFolder& D) { D.MakeFile("r.txt", Header + "earlier\r\n"); }, Header + "earlier\r\n", nullptr,
       false},
      {"only the header, with no line end", [&](TTempFolder& D) { D.MakeFile("r.txt", ThresholdResultHeader); },
       ThresholdResultHeader, nullptr, false},
      {"a link to results",
       [&](TTempFolder& D) {
         D.MakeFile("kept.csv", Header);
         std::filesystem::create_symlink("kept.csv", D / "r.txt");
       },
       Header, nullptr, false},
      {"notes", [](TTempFolder& D) { D.MakeFile("r.txt", "Call the patient.\n"); }, "Call the patient.\n",
       "that file is not a file of threshold results", false},
      {"notes starting like the header",
       [&](TTempFolder& D) { D.MakeFile("r.txt", std::string(ThresholdResultHeader) + ",Mine\n"); },
       std::string(ThresholdResultHeader) + ",Mine\n", "that file is not a file of threshold results", false},
      {"another recording", [](TTempFolder& D) { WriteWave(D / "r.txt", 1); }, "",
       "that file is not a file of threshold results", false},
      {"a folder", [](TTempFolder& D) { D.MakeFolder("r.txt"); }, "", "Is a directory", false},
      {"a pipe", [](TTempFolder& D) { ASSERT_EQ(::mkfifo((D / "r.txt").c_str(), 0600), 0); }, "",
       "that file is not a regular file", false},
      {"a link that leads nowhere", [](TTempFolder& D) { std::filesystem::create_symlink("made.csv", D / "r.txt"); },
       "", nullptr, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    WriteWave(Dir / "n.edf", 1);
    C.Make(Dir);
    std::map<std::string, std::string> Expected = ThresholdFolderListing(Dir.Path());
    const std::string Out = Dir / "r.txt";
    int Blocks = 0;
    const auto R = RunThreshold(Dir / "n.edf", Out, {{160, -1000}}, [&Blocks](TThresholdAnalysis& A) {
      const IHPDateTime Start = A.CombiArray().Signals(0).GetStartTime();
      A.SetStartDateTime(Start);
      A.SetEndDateTime(THPDateTime::CreateOffset(Start, 4));
      A.OnProgress = [&Blocks](TCustomEDFSignalAnalysis&, int32_t, const std::string&, double) { ++Blocks; };
    });
    EXPECT_EQ(R->Ok, C.Refusal == nullptr);
    if (C.Refusal != nullptr) {
      EXPECT_EQ(R->Analysis.Errors.GetText(), "The results cannot be saved as " + Out + ": " + C.Refusal + "\r\n");
      EXPECT_EQ(Blocks, 0) << "refused before the run";
    } else {
      EXPECT_GT(Blocks, 0);
      const std::string Line = "\"" + (Dir / "n.edf") +
                               "\",\"EEG \"\"C3\"\"\",\"0:(0)\",\"01.01.2024 22:00:00\",\"01.01.2024 "
                               "22:00:04\",160,0,0,-1000,0,0,\"uV*s\"\r\n";
      // A link stays, and the file it names takes the lines.
      const std::string File =
          std::filesystem::is_symlink(Out) ? std::filesystem::read_symlink(Out).string() : std::string("r.txt");
      const bool Open = !C.Before.empty() && C.Before.back() != '\n';
      Expected[File] = C.Before + (C.Header ? Header : "") + (Open ? "\r\n" : "") + Line;
    }
    EXPECT_EQ(ThresholdFolderListing(Dir.Path()), Expected);
  }
}

TEST(ThresholdAnalysis, TwoWritersAtOnceLoseNoLine) {
  TTempFolder Dir;
  const std::string Out = Dir / "r.txt";
  TThresholdResultLine Line;
  Line.FileName = "second.edf";
  // Another writer (a second run, an LM histogram's export) holds the file while it appends.
  auto Holder = std::make_unique<TAppendFile>(Out);
  ASSERT_TRUE(Holder->Lock());
  std::string Error;
  std::thread Second([&] { EXPECT_TRUE(AppendThresholdResults(Out, {Line}, Error)) << Error; });
  ASSERT_TRUE(Holder->Append(std::string(ThresholdResultHeader) + "\r\nfirst\r\n"));
  Holder.reset();
  Second.join();
  EXPECT_EQ(ReadWholeFile(Out),
            std::string(ThresholdResultHeader) + "\r\nfirst\r\n" + ThresholdResultLineText(Line) + "\r\n");
}

TEST(ThresholdAnalysis, AFailedCancelledOrRefusedRunLeavesTheFileAsItWas) {
  TTempFolder Dir;
  WriteWave(Dir / "n.edf", 1);
  const std::string Out = Dir / "r.txt";
  const std::string Before = std::string(ThresholdResultHeader) + "\r\nearlier results\r\n";
  WriteWholeFile(Out, Before);

  // The disk takes part of the row, then is full: the part goes again (no row cut short stays for the next
  // run to carry on), and the failure names the file and the reason.
  for (const int Taken : {0, 9, 40}) {
    SCOPED_TRACE(Taken);
    int Left = Taken;
    SetDiskHook([&Left](const TDiskCall& Call) -> int64_t {
      if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
      if (Left == 0) {
        errno = ENOSPC;
        return -1;
      }
      TDiskCall Part = Call;
      Part.Count = std::min<int64_t>(Call.Count, Left);
      Left -= static_cast<int>(Part.Count);
      return PerformDiskCall(Part);
    });
    const auto Full = RunThreshold(Dir / "n.edf", Out, {{100, -100}});
    SetDiskHook({});
    EXPECT_FALSE(Full->Ok);
    EXPECT_EQ(Full->Analysis.Errors.GetText(),
              "Cannot write file \"" + Out + "\": " + SystemErrorText(ENOSPC) + "\r\n");
    EXPECT_EQ(ReadWholeFile(Out), Before);
  }

  const auto Cancelled = RunThreshold(Dir / "n.edf", Out, {{100, -100}}, [](TThresholdAnalysis& A) {
    A.OnProgress = [](TCustomEDFSignalAnalysis& Sender, int32_t, const std::string&, double) { Sender.Abort = true; };
  });
  EXPECT_FALSE(Cancelled->Ok);
  EXPECT_EQ(ReadWholeFile(Out), Before);

  // The recording itself, under another spelling of its name, is refused before anything is read.
  const std::string Recording = ReadWholeFile(Dir / "n.edf");
  const std::string Other = Dir.Path() + "/./n.edf";
  const auto Refused = RunThreshold(Dir / "n.edf", Other, {{100, -100}});
  EXPECT_FALSE(Refused->Ok);
  EXPECT_EQ(Refused->Analysis.Errors.GetText(),
            "The file \"" + Other + "\" is an open recording and cannot take the results\r\n");
  Refused->List->Clear();
  EXPECT_EQ(ReadWholeFile(Dir / "n.edf"), Recording);
  // So is a hard link to it, which no spelling of the path reveals.
  std::filesystem::create_hard_link(Dir / "n.edf", Dir / "hard.csv");
  const auto Hard = RunThreshold(Dir / "n.edf", Dir / "hard.csv", {{100, -100}});
  EXPECT_FALSE(Hard->Ok);
  EXPECT_EQ(Hard->Analysis.Errors.GetText(),
            "The file \"" + Dir / "hard.csv" + "\" is an open recording and cannot take the results\r\n");
  Hard->List->Clear();
  EXPECT_EQ(ReadWholeFile(Dir / "n.edf"), Recording);
}

}  // namespace
}  // namespace quorvel
