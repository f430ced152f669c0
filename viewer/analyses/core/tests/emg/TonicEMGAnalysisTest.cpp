// The tonic EMG analysis: its filter texts, the level of a steady sine against the steady state of the linear
// stages worked out in the frequency domain, the decimation phase, the output file as EDFlib reads it, a chain
// the filters refuse, and (with the neuro loop gain) the files beside the output that a run must leave alone.
#include "viewer/analyses/core/emg/TonicEMGAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <numbers>

#include "AnalysisTestSupport.h"
#include "foundation/FileStream.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/EegScenario.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

using testsupport::TEmgScenario;
using testsupport::TTempFolder;

TEST(TonicEMGAnalysis, FilterTexts) {
  TTonicEMGParameters P;
  EXPECT_EQ(TonicEMGFilterTexts(P), (std::vector<std::string>{"HP(1/10)", "HP(1/10)", "NOTCH(1/50/1)", "ABS(1)",
                                                              "MEDIAN(1/2)", "PERCENTILLIAN(1/5/30)"}));
  EXPECT_EQ(TonicEMGPrefiltering(P), "HP:10Hz Notch:50/1Hz Median:2s Percentillian:5%/30s");
  P = {0.5, 2.5, 60, 1.5, 12.5, 45};
  EXPECT_EQ(TonicEMGFilterTexts(P), (std::vector<std::string>{"HP(1/0.5)", "HP(1/0.5)", "NOTCH(1/60/2.5)", "ABS(1)",
                                                              "MEDIAN(1/1.5)", "PERCENTILLIAN(1/12.5/45)"}));
  EXPECT_EQ(TonicEMGPrefiltering(P), "HP:0.5Hz Notch:60/2.5Hz Median:1.5s Percentillian:12.5%/45s");
}

// A steady sine of Amplitude uV at CarrierHz on one 256-Hz channel, no noise.
TEmgScenario SteadySine(double Seconds, double Amplitude) {
  TEmgScenario S;
  S.Seconds = Seconds;
  S.NoiseUv = 0;
  S.Labels = {"EMG Chin"};
  S.Bursts = {{0, 0, Seconds, Amplitude}};
  return S;
}

struct TEmgRun {
  std::unique_ptr<TEDFFilesList> List;
  TTonicEMGAnalysis Analysis;
  bool Ok = false;
};

std::unique_ptr<TEmgRun> RunTonic(const std::string& Input, const std::string& Output, double OutputRate,
                                  const std::function<void(TTonicEMGAnalysis&)>& Setup = nullptr) {
  auto R = std::make_unique<TEmgRun>();
  R->List = testsupport::OpenList(Input);
  R->Analysis.SetFilesList(R->List.get());
  R->Analysis.AddSignal("0:(0)", "", "ignored");
  R->Analysis.OutputRate = OutputRate;
  R->Analysis.SetOutputFileInfo(
      std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Output, "X X X X", "Startdate X X X X"));
  if (Setup) Setup(R->Analysis);
  R->Ok = R->Analysis.Run();
  // Every output a run writes checks clean.
  if (R->Ok) {
    EXPECT_EQ(testsupport::CheckerFindings(Output), std::vector<std::string>{}) << Output;
  }
  return R;
}

#ifdef QUORVEL_HAVE_EDFLIB
struct TEdfOutput {
  edf_hdr_struct Header{};
  std::vector<double> Samples;
};

TEdfOutput ReadWithEdflib(const std::string& Path) {
  TEdfOutput Out;
  if (edfopen_file_readonly(Path.c_str(), &Out.Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib refuses " << Path << ": " << Out.Header.filetype;
    return Out;
  }
  const auto Count = static_cast<int>(Out.Header.signalparam[0].smp_in_file);
  Out.Samples.resize(static_cast<size_t>(Count));
  edfread_physical_samples(Out.Header.handle, 0, Count, Out.Samples.data());
  edfclose_file(Out.Header.handle);
  return Out;
}
#endif

// The steady level of the chain for a periodic input of 32 samples at 256 Hz (the 40-Hz sine repeats after 32
// samples): the two high-pass stages and the notch act on each harmonic of the period by their transfer
// functions, written from their textbook forms (first-order high-pass by the bilinear transform without
// prewarping, K = pi fc / fs; notch with zeros on the unit circle at the centre frequency and poles at radius
// R on the same angle, where R = 1 - |e^(j w0) - e^(j w1)| sqrt(e^2 - 1), w1 the lower -3 dB edge); the
// rectified period then fills the 512-sample median window 16 times, so the median is the mean of the 16th
// and 17th smallest rectified values, and the percentile of that constant is itself.
double SteadyLevel(const std::vector<double>& Period) {
  using C = std::complex<double>;
  const double Fs = 256, Pi = std::numbers::pi;
  const double K = Pi * 10 / Fs;
  const double W0 = 2 * Pi * 50 / Fs, W1 = 2 * Pi * (50 - 0.5) / Fs;
  const double R = 1 - std::abs(std::polar(1.0, W0) - std::polar(1.0, W1)) * std::sqrt(std::exp(2.0) - 1);
  auto H = [&](double W) {
    const C Z1 = std::polar(1.0, -W);  // z^-1
    const C HP = (1.0 - Z1) / ((1 + K) + (K - 1) * Z1);
    const C Notch = (1.0 - 2 * std::cos(W0) * Z1 + Z1 * Z1) / (1.0 - 2 * R * std::cos(W0) * Z1 + R * R * Z1 * Z1);
    return HP * HP * Notch;
  };
  const size_t N = Period.size();
  std::vector<double> Rectified(N);
  for (size_t M = 0; M < N; ++M) {
    C Y = 0;
    for (size_t Kx = 0; Kx < N; ++Kx) {
      C X = 0;
      for (size_t Mx = 0; Mx < N; ++Mx) X += Period[Mx] * std::polar(1.0, -2 * Pi * double(Kx * Mx) / double(N));
      Y += X * H(2 * Pi * double(Kx) / double(N)) * std::polar(1.0, 2 * Pi * double(Kx * M) / double(N));
    }
    Rectified[M] = std::abs(Y.real() / double(N));
  }
  std::sort(Rectified.begin(), Rectified.end());
  return (Rectified[15] + Rectified[16]) / 2;
}

TEST(TonicEMGAnalysis, SteadySineGivesTheLevelOfTheLinearStages) {
  TTempFolder Dir;
  const TEmgScenario S = SteadySine(120, 20);
  const auto Builder = testsupport::MakeEmgRecording(S);
  Builder.WriteTo(Dir / "sine.edf");
  std::vector<double> Period;
  for (int M = 0; M < 32; ++M) Period.push_back(Builder.PhysicalSample(0, 10, M));  // sample 2560 + M
  const double Level = SteadyLevel(Period);
  // Roughly the amplitude times |sin| at its median, pi/4, times a high-pass gain a little under 1.
  ASSERT_NEAR(Level, 20 * std::sin(std::numbers::pi / 4), 1.5);

  const auto R = RunTonic(Dir / "sine.edf", Dir / "tonic.edf", 1);
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  const auto& Input = static_cast<const TCustomTonicEMGAnalysisSignal&>(R->Analysis.Input(0));
  EXPECT_EQ(Input.DecimationFactor, 256);
#ifdef QUORVEL_HAVE_EDFLIB
  const TEdfOutput Out = ReadWithEdflib(Dir / "tonic.edf");
  ASSERT_EQ(Out.Header.edfsignals, 1);
  EXPECT_STREQ(Out.Header.signalparam[0].label, "TonicEMG        ");
  EXPECT_STREQ(Out.Header.signalparam[0].prefilter,
               "HP:10Hz Notch:50/1Hz Median:2s Percentillian:5%/30s                             ");
  EXPECT_STREQ(Out.Header.signalparam[0].physdimension, "uV      ");
  EXPECT_EQ(Out.Header.signalparam[0].dig_min, -32767);
  EXPECT_EQ(Out.Header.signalparam[0].phys_max, 30);
  // 16 s before the analysis start (22:00:00).
  EXPECT_EQ(Out.Header.starttime_hour * 3600 + Out.Header.starttime_minute * 60 + Out.Header.starttime_second,
            21 * 3600 + 59 * 60 + 44);
  ASSERT_GE(Out.Samples.size(), 120u);
  const double Step = 30.0 / 65534;
  for (size_t K = 40; K < 120; ++K) {
    SCOPED_TRACE(K);
    EXPECT_NEAR(Out.Samples[K], Level, 2 * Step);
  }
  // The record is padded with physical zero after the data.
  for (size_t K = 120; K < Out.Samples.size(); ++K)
    ASSERT_NEAR(Out.Samples[K], 0, Step) << K << " of " << Out.Samples.size();
#endif
}

#ifdef QUORVEL_HAVE_EDFLIB
TEST(TonicEMGAnalysis, DecimationTakesTheLastSampleOfEachGroup) {
  TTempFolder Dir;
  // Bursts make the level change, so that neighbouring samples differ.
  TEmgScenario S;
  S.Seconds = 40;
  S.Labels = {"EMG Chin"};
  S.Bursts = {{0, 3, 4, 20}, {0, 12, 6, 10}, {0, 25, 2, 25}};
  testsupport::WriteEmgScenario(S, Dir / "emg.edf");
  const auto Setup = [](TTonicEMGAnalysis& A) {
    A.Parameters.MedianWindow = 0.05;
    A.Parameters.PercentileWindow = 0.1;
  };
  ASSERT_TRUE(RunTonic(Dir / "emg.edf", Dir / "full.edf", 256, Setup)->Ok);
  const auto R = RunTonic(Dir / "emg.edf", Dir / "fourth.edf", 64, Setup);
  ASSERT_TRUE(R->Ok);
  EXPECT_EQ(static_cast<const TCustomTonicEMGAnalysisSignal&>(R->Analysis.Input(0)).DecimationFactor, 4);
  const TEdfOutput Full = ReadWithEdflib(Dir / "full.edf");
  const TEdfOutput Fourth = ReadWithEdflib(Dir / "fourth.edf");
  ASSERT_GE(Full.Samples.size(), 40u * 256);
  ASSERT_GE(Fourth.Samples.size(), 40u * 64);
  size_t Differ = 0;
  for (size_t K = 0; K < size_t{40} * 64; ++K) {
    ASSERT_EQ(Fourth.Samples[K], Full.Samples[4 * K + 3]) << K;
    Differ += Fourth.Samples[K] != Full.Samples[4 * K + 2] ? 1 : 0;
  }
  EXPECT_GT(Differ, 100u);
}
#endif

TEST(TonicEMGAnalysis, ARefusedFilterFailsTheRun) {
  TTempFolder Dir;
  testsupport::WriteEmgScenario(SteadySine(60, 20), Dir / "sine.edf");
  // 3600 s at 256 Hz is more than the running percentile's window can hold.
  const auto R = RunTonic(Dir / "sine.edf", Dir / "tonic.edf", 1,
                          [](TTonicEMGAnalysis& A) { A.Parameters.PercentileWindow = 3600; });
  EXPECT_FALSE(R->Ok);
  EXPECT_EQ(R->Analysis.Errors.GetText(), "Invalid filter string: \"PERCENTILLIAN(1/5/3600)\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(Dir / "tonic.edf"));
}

// What a user may keep at the names the analyses that write a recording take for themselves beside it: the
// temporary file (the first name tried) and that file's rollback journal. The tonic EMG and the neuro loop gain
// pass over or leave all of it and write their output; nothing else in the folder changes.
TEST(AnalysisOutputFiles, TheNamesTheyTakeForThemselvesCostTheUserNothing) {
  TTempFolder Dir;
  testsupport::WriteEmgScenario(SteadySine(60, 20), Dir / "emg.edf");
  testsupport::TEegScenario Sleep = testsupport::SleepEegScenario(1);
  Sleep.Seconds = 900;
  testsupport::MakeEegRecording(Sleep).WriteTo(Dir / "eeg.edf");
  struct TAnalysis {
    const char* Name;
    std::function<std::string(const std::string& Output)> Run;  // its errors; empty when it wrote
  };
  const std::vector<TAnalysis> Analyses = {
      {"tonic EMG",
       [&](const std::string& Output) {
         const auto R = RunTonic(Dir / "emg.edf", Output, 1);
         return R->Ok ? std::string() : "failed: " + R->Analysis.Errors.GetText();
       }},
      {"neuro loop gain",
       [&](const std::string& Output) {
         const auto List = testsupport::OpenList(Dir / "eeg.edf");
         TNeuroLoopGainAnalysis A;
         A.BeginUpdate();
         A.SetFilesList(List.get());
         A.SetSignalDefinition("0:(0)");
         A.ApplyPreset(1);
         A.SetLP(70);
         A.SetHP(0.3);
         A.SetOutputFileName(Output);
         A.SetPatientId("X F 01-JAN-1970 Test");
         A.EndUpdate();
         return A.Run() ? std::string() : "failed: " + A.Errors.GetText();
       }},
  };
  struct TTaken {
    const char* Name;
    std::function<void(const std::string& Folder)> Make;
  };
  const std::vector<TTaken> Cases = {
      {"a link that leads nowhere at the temporary name",
       [](const std::string& Folder) {
         std::filesystem::create_symlink(Folder + "/nowhere.edf", Folder + "/out.edf.partial");
       }},
      {"a link to a user's file at the temporary name",
       [](const std::string& Folder) {
         testsupport::WriteWholeFile(Folder + "/mine.txt", "the user's notes");
         std::filesystem::create_symlink(Folder + "/mine.txt", Folder + "/out.edf.partial");
       }},
      {"a user's file at the temporary file's journal name",
       [](const std::string& Folder) { testsupport::WriteWholeFile(Folder + "/.out.edf.partial.journal", "notes"); }},
  };
  int N = 0;
  for (const TAnalysis& A : Analyses)
    for (const TTaken& C : Cases) {
      SCOPED_TRACE(std::string(A.Name) + ", " + C.Name);
      const std::string Name = "case" + std::to_string(N++);
      C.Make(Dir.MakeFolder(Name));
      auto Expected = Dir.Listing();
      EXPECT_EQ(A.Run(Dir / (Name + "/out.edf")), "");
      ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Dir / (Name + "/out.edf"))));
      Expected[Name + "/out.edf"] = Dir.Listing().at(Name + "/out.edf");
      EXPECT_EQ(Dir.Listing(), Expected);
    }

  // A disk that fills up at the header or among the data records: the run fails, says which file and why,
  // and leaves nothing behind.
  for (const TAnalysis& A : Analyses)
    for (const int64_t Taken : {int64_t{0}, int64_t{100}, int64_t{1000}}) {
      SCOPED_TRACE(std::string(A.Name) + ", the disk full after " + std::to_string(Taken) + " bytes");
      const std::string Name = "full" + std::to_string(N++);
      Dir.MakeFolder(Name);
      const auto Expected = Dir.Listing();
      int64_t Left = Taken;
      SetDiskHook([&Left](const TDiskCall& Call) -> int64_t {
        if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
        if (Left == 0) {
          errno = ENOSPC;
          return -1;
        }
        TDiskCall Part = Call;
        Part.Count = std::min(Call.Count, Left);
        Left -= Part.Count;
        return PerformDiskCall(Part);
      });
      const std::string Errors = A.Run(Dir / (Name + "/out.edf"));
      SetDiskHook({});
      EXPECT_NE(Errors.find("Cannot write file \"" + Dir / (Name + "/out.edf") + "\": " + SystemErrorText(ENOSPC)),
                std::string::npos)
          << Errors;
      EXPECT_EQ(Errors.find("Stream write error"), std::string::npos) << Errors;
      EXPECT_EQ(Dir.Listing(), Expected);
    }
}

}  // namespace
}  // namespace quorvel
