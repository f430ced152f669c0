// The neuro loop gain analysis: parameter checks and the computation frequency, presets, the piB template and
// matching against goldens written by tests/nlg/pib_golden.py, the output header read back byte by byte, and
// whole runs over a synthetic sleep EEG (same bytes whatever the input's record size, artifact traces against
// an independent computation, gain events inside the planted bursts, cancel leaving the old file intact).
#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "AnalysisTestSupport.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/EegScenario.h"

namespace quorvel {
namespace {

using testsupport::ReadWholeFile;
using testsupport::TTempFolder;
using NLG = TNeuroLoopGainAnalysis;

// An analysis over a written recording, with its files list kept alive.
struct TNlgRun {
  // Declared before the analysis so that it is destroyed after it; the analysis is only given a
  // plain pointer to the list.
  std::unique_ptr<TEDFFilesList> List;
  std::unique_ptr<NLG> Analysis = std::make_unique<NLG>();
  std::string Output;
};

// Gives every test the same valid starting point, from which it changes only the parameter it is
// about. Nothing is computed yet: the caller decides between CheckParameters and Run.
std::unique_ptr<TNlgRun> PrepareRun(const std::string& Recording, const std::string& Output,
                                    const std::string& Definition = "0:(0)") {
  auto R = std::make_unique<TNlgRun>();
  R->List = testsupport::OpenList(Recording);
  R->Output = Output;
  NLG& A = *R->Analysis;
  A.BeginUpdate();
  A.SetFilesList(R->List.get());
  A.SetSignalDefinition(Definition);
  // Preset 1 brings F0 = 1, B0 = 1.5, Fc = 1.8 and a smooth rate of 0.01666. The limits checked
  // further down, such as HP below 3 F0, are relative to these values.
  A.ApplyPreset(1);
  A.SetLP(70);
  A.SetHP(0.3);
  A.SetOutputFileName(Output);
  A.SetPatientId("X F 01-JAN-1970 Test");
  A.EndUpdate();
  return R;
}

// Copies the errors into plain pairs, so that one comparison covers codes, texts, their number and
// their order.
std::vector<std::pair<int32_t, std::string>> Messages(const TErrorMessage& E) {
  std::vector<std::pair<int32_t, std::string>> Out;
  for (size_t I = 0; I < E.Count(); ++I) Out.emplace_back(E.Message(I).Code, E.Message(I).Text);
  return Out;
}

// The samples of one output signal read straight from the file's bytes (plain EDF, 16-bit little endian).
struct TEdfBytes {
  // Parses the header without the library under test, so that a mistake shared by its writer and
  // reader cannot hide. The order matters: the number of signals gives the header size and the
  // place of every signal field, and the samples per record give the record size.
  explicit TEdfBytes(const std::string& Path) : Bytes(ReadWholeFile(Path)) {
    Signals = std::stoi(Field(252, 4));
    // An EDF header takes 256 bytes for the file and 256 for each signal, so 14 signals give 3840
    // bytes.
    HeaderBytes = 256 * (Signals + 1);
    for (int32_t S = 0; S < Signals; ++S) PerRecord.push_back(std::stoi(SignalField(S, 216, 8)));
    for (const int32_t N : PerRecord) RecordSamples += N;
    // The number of records is derived from the file size instead of being read from the header.
    // With 14 signals of 1800 samples a record takes 50400 bytes; the division drops an incomplete
    // last record.
    Records = static_cast<int32_t>((static_cast<int64_t>(Bytes.size()) - HeaderBytes) / (2 * RecordSamples));
  }
  std::string Field(size_t Offset, size_t Width) const { return Bytes.substr(Offset, Width); }
  // Field at Offset (in 256-byte signal header units of Width bytes per signal), e.g. label (0, 16).
  std::string SignalField(int32_t Signal, int32_t Offset, int32_t Width) const {
    // EDF stores the signal headers field by field: first the labels of all signals, then all
    // transducers, and so on. With 14 signals the transducer (offset 16, width 80) of signal 2
    // starts at 256 + 16 x 14 + 2 x 80 = 640.
    return Bytes.substr(256 + static_cast<size_t>(Offset) * static_cast<size_t>(Signals) +
                            static_cast<size_t>(Signal) * static_cast<size_t>(Width),
                        static_cast<size_t>(Width));
  }
  std::vector<int16_t> Samples(int32_t Signal) const {
    std::vector<int16_t> Out;
    // Counts the samples that the signals ahead of this one take up in each record.
    int32_t Before = 0;
    for (int32_t S = 0; S < Signal; ++S) Before += PerRecord[static_cast<size_t>(S)];
    for (int32_t R = 0; R < Records; ++R)
      for (int32_t I = 0; I < PerRecord[static_cast<size_t>(Signal)]; ++I) {
        // Within a record the signals follow one another, each with its whole block of samples.
        // With 14 signals of 1800 samples, the first sample of signal 1 in record 1 lies at 3840 +
        // 2 x (25200 + 1800) = 57840.
        const size_t At = static_cast<size_t>(HeaderBytes) + 2 * (static_cast<size_t>(R) * RecordSamples + Before + I);
        // Both bytes pass through uint8_t because char may be signed: a low byte of 0x80 or more
        // would otherwise be sign-extended and overwrite the high byte.
        Out.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(Bytes[At]) | (static_cast<uint8_t>(Bytes[At + 1]) << 8)));
      }
    return Out;
  }
  // The records without the header, so that a hash of them does not depend on header texts.
  std::string Data() const { return Bytes.substr(static_cast<size_t>(HeaderBytes)); }
  std::string Bytes;
  int32_t Signals = 0, HeaderBytes = 0, Records = 0;
  size_t RecordSamples = 0;
  std::vector<int32_t> PerRecord;
};

// The 64-bit FNV-1a hash: xor first, then multiply, with unsigned wrap-around. The cast to uint8_t
// keeps the result the same whether char is signed or not.
uint64_t Fnv1a(const std::string& Bytes) {
  uint64_t H = 0xcbf29ce484222325ull;
  for (const char C : Bytes) H = (H ^ static_cast<uint8_t>(C)) * 0x100000001b3ull;
  return H;
}

std::string WriteEeg(const TTempFolder& Dir, const std::string& Name, const testsupport::TEegScenario& S) {
  std::string Path = Dir / Name;
  testsupport::MakeEegRecording(S).WriteTo(Path);
  return Path;
}

TEST(NeuroLoopGainParameters, ComputationFrequencyAndUnderSampler) {
  TTempFolder Dir;
  testsupport::TEegScenario S;
  S.Seconds = 60;
  const std::string Eeg = WriteEeg(Dir, "eeg.edf", S);
  auto R = PrepareRun(Eeg, Dir / "out.edf");
  NLG& A = *R->Analysis;
  ASSERT_TRUE(A.CheckParameters()) << A.Errors.GetText();
  // Taking one in 5 of the 256 samples per second gives the 51.2 Hz expected below.
  EXPECT_EQ(A.IIRunderSampler(), 5);
  EXPECT_DOUBLE_EQ(A.ComputeFrequency(), 51.2);
  // With LP 30 (Fmax 45, a = 5) a fresh analysis chooses N = 6 (42.7 Hz); a second check keeps the N chosen
  // first.
  A.SetLP(30);
  ASSERT_TRUE(A.CheckParameters()) << A.Errors.GetText();
  EXPECT_EQ(A.IIRunderSampler(), 5);
  auto Fresh = PrepareRun(Eeg, Dir / "out.edf");
  Fresh->Analysis->SetLP(30);
  ASSERT_TRUE(Fresh->Analysis->CheckParameters()) << Fresh->Analysis->Errors.GetText();
  EXPECT_EQ(Fresh->Analysis->IIRunderSampler(), 6);

  // No N in [a + 1, n]: both 1100 messages, and no file is written.
  auto Bad = PrepareRun(Eeg, Dir / "none.edf");
  // Preset 4 sets F0 to 14, which together with an LP of only 20 leaves no usable undersampling
  // factor.
  Bad->Analysis->ApplyPreset(4);
  Bad->Analysis->SetLP(20);
  Bad->Analysis->SetHP(0.3);
  EXPECT_FALSE(Bad->Analysis->Run());
  const std::vector<std::pair<int32_t, std::string>> Expected = {
      {1100, "No valid IIRunderSampler value with these parameters. F0 and/or Fc too large, or LP too small"},
      {1100, "Unable to find a valid computation frequency. F0 and/or Fc too large, or LP too small"}};
  EXPECT_EQ(Messages(Bad->Analysis->Errors), Expected);
  // The name none.edf is used by no other run of this test, so its absence shows that this run
  // wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(Dir / "none.edf"));
}

TEST(NeuroLoopGainParameters, CheckCodesAndTexts) {
  TTempFolder Dir;
  testsupport::TEegScenario S;
  S.Seconds = 60;
  const std::string Eeg = WriteEeg(Dir, "eeg.edf", S);
  const double NaN = std::nan("");
  struct TCase {
    const char* Name;
    std::function<void(NLG&)> Change;
    std::vector<std::pair<int32_t, std::string>> Expected;
  };
  // One change may break two rules, and the messages must come in this order: an LP of -1 is out
  // of range and also below the HP of 0.3, and an HP of 300 exceeds both the 256 Hz sampling and
  // the LP of 70. The limits relative to F0 are strict: with F0 = 1, an HP of exactly 3 and a B0
  // of exactly 2 are refused.
  const TCase Cases[] = {
      {"LP below 0", [](NLG& A) { A.SetLP(-1); }, {{1102, "0 <= LP <= Fsample"}, {1102, "HP <= LP"}}},
      {"HP above fs", [](NLG& A) { A.SetHP(300); }, {{1103, "0 <= HP <= Fsample"}, {1102, "HP <= LP"}}},
      {"F0 empty", [NaN](NLG& A) { A.SetF0(NaN); }, {{1104, "0 <= F0 <= Fsample"}}},
      {"B0 above fs", [](NLG& A) { A.SetB0(257); }, {{1105, "0 <= B0 <= Fsample"}}},
      {"Fc below 0", [](NLG& A) { A.SetFc(-0.1); }, {{1106, "0 <= Fc <= Fsample"}}},
      {"rate above 1", [](NLG& A) { A.SetSmoothRate(1.5); }, {{1107, "0 <= rate <= 1"}}},
      {"HP not below 3 F0", [](NLG& A) { A.SetHP(3); }, {{1103, "HP filter should be < 3Hz"}}},
      {"B0 not below 2 F0", [](NLG& A) { A.SetB0(2); }, {{1105, "B0 should be < 2*F0"}}},
      {"no signal", [](NLG& A) { A.SetSignalDefinition(""); }, {{1101, "Samplefrequency should be > 0"}}},
      {"annotations",
       [](NLG& A) { A.SetSignalDefinition("0:(1)"); },
       {{1001, "Selected signal combination is not a sampled signal"}, {1101, "Samplefrequency should be > 0"}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto R = PrepareRun(Eeg, Dir / "out.edf");
    // Cleared before the change and not after it, so that a message raised by a setter is counted
    // along with those of the check.
    R->Analysis->Errors.Clear();
    C.Change(*R->Analysis);
    EXPECT_FALSE(R->Analysis->CheckParameters());
    EXPECT_EQ(Messages(R->Analysis->Errors), C.Expected);
  }
  // An existing output is kept unless overwriting is allowed.
  auto R = PrepareRun(Eeg, Dir / "exists.edf");
  // The file in the way is a copy of the recording, which makes it easy to prove untouched
  // afterwards. It appears after the analysis was prepared, so the refusal must come from the run.
  std::filesystem::copy_file(Eeg, Dir / "exists.edf");
  EXPECT_FALSE(R->Analysis->Run());
  EXPECT_EQ(Messages(R->Analysis->Errors),
            (std::vector<std::pair<int32_t, std::string>>{{1002, "Output file already exists."}}));
  EXPECT_EQ(ReadWholeFile(Dir / "exists.edf"), ReadWholeFile(Eeg));
}

TEST(NeuroLoopGainParameters, PresetsSettersAndConstants) {
  struct TCase {
    int32_t Kind;
    double F0, B0, Fc, Rate;  // NaN: empty
  };
  const double E = std::nan("");
  const TCase Cases[] = {{0, E, E, E, E},
                         {1, 1.0, 1.5, 1.8, 0.01666},
                         {2, E, 3.5, 1.8, E},
                         {3, E, 3.5, 1.8, E},
                         {4, 14.0, 3.5, 1.8, 0.01666}};
  // NaN never equals itself, so two empty parameters need their own branch to count as the same.
  auto Same = [](double A, double B) { return (std::isnan(A) && std::isnan(B)) || A == B; };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Kind);
    NLG A;
    int32_t Changes = 0;
    A.OnChange.Add([&](TCustomMCAnalysis&) { ++Changes; });
    A.ApplyPreset(C.Kind);
    // A preset sets several parameters but must notify its listeners once, even for kind 0, which
    // leaves all four empty.
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Same(A.F0(), C.F0) && Same(A.B0(), C.B0) && Same(A.Fc(), C.Fc) && Same(A.SmoothRate(), C.Rate));
  }
  NLG A;
  const std::pair<std::function<void()>, std::string> Refused[] = {
      {[&] { A.SetXPiBminus(0); }, "XPiBminus should be < 0"},
      {[&] { A.SetXPiBplus(0); }, "XPiBplus should be > 0"},
      {[&] { A.SetXPiBzero(-1); }, "XPiBzero should be > 0"},
      {[&] { A.SetDUEFilterName("DUE1999"); }, "Invalid DUE filtername"},
  };
  for (const auto& [Call, Text] : Refused) {
    // The exception is caught by hand and not with EXPECT_THROW because its text is compared as
    // well. Zero is refused for XPiBminus and XPiBplus, so both limits are strict.
    try {
      Call();
      // Reached only when the setter accepted the value; ADD_FAILURE records that and lets the
      // remaining setters be tried.
      ADD_FAILURE() << Text;
    } catch (const EMicroContinuity& Error) {
      EXPECT_EQ(std::string(Error.what()), Text);
    }
  }
  A.SetDUEFilterName("DUE2007");
  EXPECT_EQ(A.DUEFilterName(), "DUE2007");
  // Supplies the smooth rate and the other parameters before the constants below are computed.
  A.ApplyPreset(1);
  A.ComputeSmoothingConstants();
  EXPECT_EQ(A.SmootherWindow(), 61);
  EXPECT_EQ(A.JumpLookBack(), 4);
  EXPECT_EQ(A.EventThreshold(), 33);
  EXPECT_EQ(A.JumpThreshold(), 500);
  // Smoothing of the histogram spans 2 x 91 + 1 bins: a single count spreads over exactly that many.
  std::vector<int32_t> H(32001, 0);
  // The smoothing sums neighbours and does not average them: the single count appears as 1.0 in
  // each of the bins 9909 to 10091, which are 183 bins, and bin 10092 is already 0.
  H[10000] = 1;
  const std::vector<double> Hs = NLG::SmoothHistogram(H);
  EXPECT_EQ(std::count(Hs.begin(), Hs.end(), 1.0), 183);
  EXPECT_EQ(Hs[10000 - 91], 1.0);
  EXPECT_EQ(Hs[10000 + 92], 0.0);
}

TEST(NeuroLoopGainCoding, LogFloatAndDigits) {
  // Codes computed by hand: ln(v / 0.0001) / 0.001.
  const std::pair<long double, int16_t> Codes[] = {{0.0, 0},    {0.00005, 0},  {0.001, 2303},  {-0.001, -2303},
                                                   {1.0, 9210}, {1e12, 32767}, {-1e12, -32767}};
  // For 0.001 the logarithm is ln(10) = 2.302585, which divided by 0.001 rounds to 2303. A
  // magnitude below 0.0001, such as 0.00005, would give a negative logarithm and is coded as 0.
  // For 1e12 the result would be about 36841, so it is clipped to 32767; negative values mirror
  // the positive ones.
  for (const auto& [Value, Code] : Codes) {
    SCOPED_TRACE(static_cast<double>(Value));
    EXPECT_EQ(NLG::Encode(Value), Code);
    // Only values well inside the range are decoded again, since 0 and clipped codes cannot give
    // their value back. Rounding costs at most half a step of 0.001 in the logarithm, a relative
    // error of about 0.0005, which the tolerance just covers.
    if (std::fabs(Value) > 0.001 && std::fabs(Value) < 1e6) {
      EXPECT_NEAR(static_cast<double>(NLG::Decode(Code) / Value), 1.0, 0.0006);
    }
  }
  // Neither NaN nor infinity has a code, and infinity is not clipped as a large finite value is.
  for (const long double Bad :
       {std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::infinity()})
    EXPECT_THROW(NLG::Encode(Bad), EMicroContinuity);
  // The two conversions differ on halves: the gain rounds them away from zero (2.5 to 3), the jump
  // to the even neighbour (2.5 to 2, 3.5 to 4). Both clip symmetrically at 32767 and -32767, so
  // -32768 does not occur.
  const std::tuple<long double, int16_t, int16_t> Digits[] = {
      {2.5, 3, 2}, {-2.5, -3, -2}, {3.5, 4, 4}, {32767.4, 32767, 32767}, {1e9, 32767, 32767}, {-40000, -32767, -32767}};
  for (const auto& [Value, Gain, Jump] : Digits) {
    EXPECT_EQ(NLG::GainDigits(Value), Gain) << static_cast<double>(Value);
    EXPECT_EQ(NLG::JumpDigits(Value), Jump) << static_cast<double>(Value);
  }
}

TEST(NeuroLoopGainPiB, TemplateAgainstDirectCode) {
  const std::vector<double> T = NLG::PiBTemplate();
  ASSERT_EQ(T.size(), 6000u);
  std::vector<double> Direct(6000, 0.0);
  // The first and last of the 6000 points are left at zero here. The first is shifted by the mean
  // later on, the last is not.
  for (int J = 1; J <= 5998; ++J) {
    // X runs from -2 pi to pi. It would be exactly 0 only at J = 3999.33, so no whole J divides by
    // zero in the sine quotient below.
    const double X = J / 5999.0 * 3 * std::numbers::pi - 2 * std::numbers::pi;
    Direct[static_cast<size_t>(J)] = X < -std::numbers::pi / 2  ? (2.0 / 3) * -0.5894
                                     : X < std::numbers::pi / 2 ? std::sin(2 * X) / (2 * X)
                                                                : 0.0;
  }
  double Mean = 0;
  for (const double V : Direct) Mean += V;
  Mean /= 6000;
  // The mean is taken over all 6000 points but subtracted only from the first 5999, so the last
  // one stays exactly 0, as checked below.
  for (int J = 0; J < 5999; ++J) Direct[static_cast<size_t>(J)] -= Mean;
  for (int J = 0; J < 6000; ++J) EXPECT_NEAR(T[static_cast<size_t>(J)], Direct[static_cast<size_t>(J)], 1e-12) << J;
  EXPECT_EQ(T[5999], 0.0);
  const auto Peak = std::max_element(Direct.begin(), Direct.end()) - Direct.begin();
  // Starts at an impossible index, so a peak that was never set cannot pass.
  int32_t TemplatePeak = -1;
  // The histogram may be empty because only the position of the template's own maximum is of
  // interest here.
  NLG::MatchTemplate(std::vector<double>(32001, 0.0), T, TemplatePeak);
  EXPECT_EQ(TemplatePeak, Peak);
}

// Goldens of tests/nlg/pib_golden.py: a bump of Count x exp(-((k - Centre) / Width)^2 / 2) (truncated) at
// histogram code Centre; the piB code that numpy's correlate of the same smoothed histogram and template gives.
TEST(NeuroLoopGainPiB, SingleBumpMatchesNumpyGolden) {
  struct TCase {
    int32_t Centre, Width, Count, PiB;
  };
  const TCase Cases[] = {
#include "pib_golden.inc"
  };
  const std::vector<double> T = NLG::PiBTemplate();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Centre << "/" << C.Width);
    std::vector<int32_t> H(32001, 0);
    // K is the histogram code and runs from -2000 to 30000, which makes the 32001 bins; code 0
    // therefore lies at index 2000.
    for (int32_t K = -2000; K <= 30000; ++K) {
      const double Z = (K - C.Centre) / static_cast<double>(C.Width);
      const int32_t Index = K + 2000;
      // The cast cuts the fraction off instead of rounding. The golden values rest on the same
      // truncation, so rounding here would change the histogram they were made for.
      H[static_cast<size_t>(Index)] = static_cast<int32_t>(C.Count * std::exp(-Z * Z / 2));
    }
    int32_t Peak = 0;
    // The same chain of smoothing, matching and conversion to a code that turns a histogram into a
    // piB; each step takes the result of the one before.
    EXPECT_EQ(NLG::PiBCodeOfMatch(NLG::MatchTemplate(NLG::SmoothHistogram(H), T, Peak)), C.PiB);
  }
  int32_t Peak = 0;
  // A histogram without a single count has no match to offer and gives code 0.
  EXPECT_EQ(NLG::PiBCodeOfMatch(NLG::MatchTemplate(std::vector<double>(32001, 0.0), T, Peak)), 0);
}

TEST(NeuroLoopGainRun, FlatSignalHasNoPiBAndLeavesNoFile) {
  TTempFolder Dir;
  testsupport::TEegScenario S;
  S.Seconds = 3600;
  // Without noise there is no signal power from which a piB could be found.
  S.NoiseUv = 0;
  auto R = PrepareRun(WriteEeg(Dir, "flat.edf", S), Dir / "out.edf");
  EXPECT_FALSE(R->Analysis->Run());
  EXPECT_EQ(Messages(R->Analysis->Errors),
            (std::vector<std::pair<int32_t, std::string>>{{0, "piB=0 is smaller than LogFloat_Y0*10"}}));
  EXPECT_FALSE(std::filesystem::exists(Dir / "out.edf"));
  // Only the recording itself is left in the folder, so no partial or temporary output stays
  // behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

// The output never replaces an open recording: neither the recording read nor a link to it, whatever the overwrite
// permission; the recording keeps its bytes and no file is left beside it.
TEST(NeuroLoopGainRun, AnOpenRecordingIsNeverTheOutput) {
  TTempFolder Dir;
  testsupport::TEegScenario S;
  S.Seconds = 3600;
  // A flat signal could not complete a run anyway, so the exact message is what tells the refusal
  // of an open file from a failure to find piB.
  S.NoiseUv = 0;
  const std::string Recording = WriteEeg(Dir, "flat.edf", S);
  // The link has a path of its own but leads to the same file, so comparing the names alone would
  // not recognise it.
  std::filesystem::create_symlink(Recording, Dir / "link.edf");
  const std::string Before = ReadWholeFile(Recording);
  for (const std::string& Target : {Recording, Dir / "link.edf"}) {
    SCOPED_TRACE(Target);
    auto R = PrepareRun(Recording, Target);
    // Overwriting is allowed, so the refusal cannot be the ordinary one for an existing output
    // file.
    R->Analysis->SetOverwrite(true);
    EXPECT_FALSE(R->Analysis->Run());
    EXPECT_EQ(Messages(R->Analysis->Errors),
              (std::vector<std::pair<int32_t, std::string>>{
                  {0, "The results cannot be saved as " + Target + ": that file is open in Quorvel"}}));
    // Closes the list before the recording is read back and the folder is counted.
    R->List->Clear();
    EXPECT_EQ(ReadWholeFile(Recording), Before);
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.edf"));
    // The recording and the link are the only entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 2);
  }
}

// One whole run over the two-hour sleep EEG, kept for the tests that look at its output.
class NeuroLoopGainNight : public ::testing::Test {
 protected:
  // Runs once for the whole suite, because the analysis of two hours is too long to repeat for
  // each test. The values the tests need are copied into static members, since the analysis itself
  // ends with this function.
  static void SetUpTestSuite() {
    Dir = new TTempFolder();
    Eeg = WriteEeg(*Dir, "night.edf", testsupport::SleepEegScenario(1));
    auto R = PrepareRun(Eeg, *Dir / "night NLG.edf");
    // The result is only stored here; each test asserts it first, so that a failed run is reported
    // with its error text.
    Ok = R->Analysis->Run();
    Errors = R->Analysis->Errors.GetText();
    PiB = R->Analysis->PiB();
    PiBCode = R->Analysis->PiBCode();
    PiBScale = R->Analysis->PiBScale();
    Output = new TEdfBytes(*Dir / "night NLG.edf");
  }
  static void TearDownTestSuite() {
    // The output holds its own copy of the bytes. Deleting the folder object afterwards also ends
    // the life of the files, so no test may run beyond this point.
    delete Output;
    delete Dir;
  }
  static inline TTempFolder* Dir = nullptr;
  static inline std::string Eeg;
  static inline bool Ok = false;
  static inline std::string Errors;
  static inline long double PiB = 0, PiBScale = 0;
  static inline int32_t PiBCode = 0;
  static inline TEdfBytes* Output = nullptr;
};

TEST_F(NeuroLoopGainNight, HeaderGolden) {
  ASSERT_TRUE(Ok) << Errors;
  const TEdfBytes& F = *Output;
  EXPECT_EQ(F.Signals, 14);
  EXPECT_EQ(F.Records, 4);  // 7200 s in records of 1800 s
  EXPECT_EQ(F.Field(8, 80), std::string("X F 01-JAN-1970 Test").append(60, ' '));
  // The text is exactly 80 characters long with this input name, so it fills the field without
  // padding and the cut takes nothing off.
  EXPECT_EQ(
      F.Field(88, 80),
      std::string("Startdate 01-JAN-2024 Neuroloop-Gain analysis at 1.0Hz of EEG C3-A2 in night.edf").substr(0, 80));
  EXPECT_EQ(F.Field(168, 16), "01.01.2422.00.00");
  EXPECT_EQ(F.Field(244, 8), "1800    ");
  std::vector<std::string> Got;
  for (int32_t S = 0; S < 14; ++S) Got.push_back(F.SignalField(S, 0, 16));
  const std::vector<std::string> Want = {"SU at 1.0Hz**2/x", "SS at 1.0Hz**2/x", "SU+at 1.0Hz**2/x", "SU-at 1.0Hz**2/x",
                                         "SS+at 1.0Hz**2/x", "SS-at 1.0Hz**2/x", "SSPat 1.0Hz**2/x", "SS0at 1.0Hz**2/x",
                                         "HF artifact     ", "LF artifact     ", "Missing signal  ", "Gain            ",
                                         "GainJump        ", "GainEvent       "};
  EXPECT_EQ(Got, Want);
  const std::string Plain = "fCompute/fc/f0/B=51.2/1.8/1/1.5Hz.";
  const std::string Smoothed = Plain + " Smootherrate=0.01666/s";
  // The whole log-float text fits the 80 characters of the field, its closing parenthesis too.
  const std::string LogFloat = "sign*LN[sign*(at 1.0Hz)/(0.0001  )]/(0.001   )(Trusk:J Sleep Res 1998-supp2:132)";
  char Physical[16];
  // The physical piB comes from the run itself, so the header texts are compared with what the
  // analysis reports and not with a fixed number.
  std::snprintf(Physical, sizeof Physical, "%.2f", static_cast<double>(PiB / PiBScale));
  for (int32_t S = 0; S < 14; ++S) {
    SCOPED_TRACE(S);
    // Only the signals computed from smoothed values mention the smoother rate: 2 to 7 and 11 to
    // 13. SU, SS and the three artifact traces do not.
    const bool SmoothedText = (S >= 2 && S <= 7) || S >= 11;
    std::string Transducer = SmoothedText ? Smoothed : Plain;
    // EDF fields are padded with spaces to their full width. An expected text over 80 characters
    // would make the subtraction wrap, and append would throw.
    EXPECT_EQ(F.SignalField(S, 16, 80), Transducer.append(80 - Transducer.size(), ' '));
    EXPECT_EQ(F.SignalField(S, 96, 8), S <= 7 ? "Filtered" : S <= 10 ? "at 1.0Hz" : "%       ");
    // Up to signal 10 the physical range equals the digital one, so a stored number is the value
    // itself. From signal 11 on 32767 stands for 3276.7 percent, so one digit is 0.1 percent.
    EXPECT_EQ(F.SignalField(S, 104, 8), S <= 10 ? "-32767  " : "-3276.7 ");
    EXPECT_EQ(F.SignalField(S, 112, 8), S <= 10 ? "32767   " : "3276.7  ");
    EXPECT_EQ(F.SignalField(S, 120, 8), "-32767  ");
    EXPECT_EQ(F.SignalField(S, 128, 8), "32767   ");
    // With 1800 samples in a record of 1800 s, every output signal has one sample per second.
    EXPECT_EQ(F.SignalField(S, 216, 8), "1800    ");
    std::string Pre = S <= 7 ? LogFloat : "";
    if (S == 8) Pre = std::string("Detected when [[SS-SU-piB] div piB] >=  9 with physical piB=") + Physical;
    if (S == 9) Pre = std::string("Detected when [[SS-SU-piB] div piB] <= -9 with physical piB=") + Physical;
    if (S == 10) Pre = std::string("Detected when [piB div [SS]] >= 10 with physical piB=") + Physical;
    if (S == 11) Pre = std::string("Microcontinuity (Method T.Trusk) physical piB=") + Physical;
    if (S == 12) Pre = "Microcontinuity jump = 100 * [[SU-/SS-] - [SU+/SS+]]";
    if (S == 13) Pre = "Microcontinuity event <=  1s";
    EXPECT_EQ(F.SignalField(S, 136, 80), Pre.append(80 - Pre.size(), ' '));
  }
}

// The checker finds nothing to say about the output: every header text fits its field, and the
// log-float texts follow their convention.
TEST_F(NeuroLoopGainNight, TheOutputChecksClean) {
  ASSERT_TRUE(Ok) << Errors;
  EXPECT_EQ(testsupport::CheckerFindings(*Dir / "night NLG.edf"), std::vector<std::string>{});
}

TEST_F(NeuroLoopGainNight, SameBytesWhateverTheInputRecords) {
  ASSERT_TRUE(Ok) << Errors;
  TTempFolder Here;
  // The name night.edf is kept because the input's file name is written into the output header;
  // another name would change the bytes.
  const std::string Thirty = WriteEeg(Here, "night.edf", testsupport::SleepEegScenario(30));
  auto R = PrepareRun(Thirty, Here / "thirty.edf");
  ASSERT_TRUE(R->Analysis->Run()) << R->Analysis->Errors.GetText();
  // A second analysis of the same recording must repeat the result exactly. The outputs carry
  // three different names, so their equality also shows that the output name is not stored in
  // them.
  auto Again = PrepareRun(Eeg, Here / "again.edf");
  ASSERT_TRUE(Again->Analysis->Run()) << Again->Analysis->Errors.GetText();
  EXPECT_EQ(ReadWholeFile(Here / "thirty.edf"), Output->Bytes);
  EXPECT_EQ(ReadWholeFile(Here / "again.edf"), Output->Bytes);
  // Pins the computed samples alone. The comparisons above only show that the runs agree with each
  // other, not that the numbers have stayed as they were.
  EXPECT_EQ(Fnv1a(Output->Data()), 0xdc446086e4299af4ull) << std::hex << Fnv1a(Output->Data());
  EXPECT_EQ(PiBCode, 19779);
}

// The artifact counters computed over whole arrays from the file's SU and SS, apart from the analysis.
TEST_F(NeuroLoopGainNight, ArtifactTracesAgainstOracle) {
  ASSERT_TRUE(Ok) << Errors;
  const std::vector<int16_t> SU = Output->Samples(0), SS = Output->Samples(1);
  const size_t N = SU.size();
  // Undoes the logarithmic coding: code 9210 gives 0.0001 x exp(9.21), about 0.9997. Code 0 means
  // exactly zero and needs its own branch, because the formula would return 0.0001.
  auto Value = [](int16_t Code) {
    return Code == 0 ? 0.0L : (Code > 0 ? 1 : -1) * 0.0001L * std::exp(std::abs(Code) * 0.001L);
  };
  std::vector<int> Expected[3] = {std::vector<int>(N), std::vector<int>(N), std::vector<int>(N)};
  // Each counter runs once forwards and once backwards over the night, starting at 0 both times,
  // and the two results are added. A trace therefore rises before an artifact as well as after it,
  // and lies between 0 and 14.
  for (int Pass = 0; Pass < 2; ++Pass) {
    int C[3] = {0, 0, 0};
    for (size_t Step = 0; Step < N; ++Step) {
      const size_t I = Pass == 0 ? Step : N - 1 - Step;
      const long double U = Value(SU[I]), S = Value(SS[I]);
      long double D = (S - U - PiB) / PiB;
      // Limits the ratio before it is rounded to an integer, so an extreme value cannot overflow
      // the counter.
      D = std::max(-1000.0L, std::min(1000.0L, D));
      // The further the ratio is beyond the threshold, the faster the counter rises: a D of 20
      // adds round(20 / 9) = 2, a D of 8 takes 1 away.
      C[0] += D >= 9 ? static_cast<int>(std::lround(static_cast<double>(D / 9))) : -1;
      C[1] += D <= -9 ? static_cast<int>(std::lround(static_cast<double>(D / -9))) : -1;
      // The missing-signal counter moves in steps of one only, whatever the distance of SS from a
      // tenth of piB.
      C[2] += S <= PiB / 10 ? 1 : -1;
      for (int K = 0; K < 3; ++K) {
        // Clipped after every step, so a long artifact does not build up more than 7, and the
        // counter is back at 0 after seven quiet seconds.
        C[K] = std::max(0, std::min(7, C[K]));
        Expected[K][I] += C[K];
      }
    }
  }
  for (int K = 0; K < 3; ++K) {
    const std::vector<int16_t> Got = Output->Samples(8 + K);
    int32_t Mismatches = 0;
    // Differences are counted rather than asserted one by one, so a shifted trace gives one
    // failure per signal and not thousands.
    for (size_t I = 0; I < N; ++I) Mismatches += Got[I] != Expected[K][I];
    EXPECT_EQ(Mismatches, 0) << "signal " << 8 + K;
  }
}

// The gain rises only over the planted slow-wave stretches (with the smoother's lag at their edges) and covers
// most of them; the spindle bursts, far above the slow-wave band, show as HF artifacts and only there.
TEST_F(NeuroLoopGainNight, GainAndArtifactsFallInsidePlantedBursts) {
  ASSERT_TRUE(Ok) << Errors;
  const std::vector<int16_t> Gain = Output->Samples(11), HF = Output->Samples(8);
  const auto Scenario = testsupport::SleepEegScenario(1);
  // Tells whether second T lies in a burst of exactly this frequency, widened by Margin on both
  // sides. The start is included and the end is not, so with a margin of 0 each second of a burst
  // is counted once.
  auto Near = [&](double T, double Hz, double Margin) {
    for (const auto& B : Scenario.Bursts)
      if (B.Hz == Hz && T >= B.Onset - Margin && T < B.Onset + B.Duration + Margin) return true;
    return false;
  };
  int32_t GainOutside = 0, SlowSeconds = 0, SlowCovered = 0, HFOutside = 0, HFSeconds = 0;
  for (size_t I = 0; I < 7200; ++I) {
    const auto T = static_cast<double>(I);
    // A gain digit is 0.1 percent, so 500 means 50 percent. The margin of 120 s leaves room for
    // the smoother's lag.
    if (Gain[I] > 500 && !Near(T, 1.0, 120)) ++GainOutside;
    if (Near(T, 1.0, 0)) {
      ++SlowSeconds;
      SlowCovered += Gain[I] > 500;
    }
    if (HF[I] > 0) {
      ++HFSeconds;
      // A few seconds around a spindle burst are allowed, because the artifact counters need time
      // to fall back to 0 on both sides.
      HFOutside += !Near(T, 13.0, 5);
    }
  }
  EXPECT_EQ(GainOutside, 0);
  // Integer arithmetic for more than eight tenths of the planted seconds; the smoother needs time
  // to rise, so full coverage is not expected.
  EXPECT_GT(SlowCovered, SlowSeconds * 8 / 10);
  // Guards the check below, which a trace without any artifact would also pass.
  EXPECT_GT(HFSeconds, 0);
  EXPECT_EQ(HFOutside, 0);
}

// The output is plain EDF, which starts on a whole second: an EEG whose first sample lies at 22:00:00.5 is analysed
// from 22:00:01 on, and the output says so; the same EEG starting on its second is analysed from its first sample.
TEST(NeuroLoopGainRun, AnEEGStartingWithinASecondIsAnalysedFromTheNextWholeSecond) {
  TTempFolder Dir;
  testsupport::TEegScenario S = testsupport::SleepEegScenario(1);
  S.Seconds = 3600;
  for (const double Fraction : {0.0, 0.5}) {
    SCOPED_TRACE(Fraction);
    testsupport::EdfBuilder B = testsupport::MakeEegRecording(S);
    std::vector<double> Onsets;
    // Moves every record by the same fraction, so the recording stays continuous and only its
    // start changes.
    for (int32_t R = 0; R < 3600; ++R) Onsets.push_back(Fraction + R);
    B.RecordOnsets(Onsets);
    const std::string Eeg = Dir / "eeg.edf";
    B.WriteTo(Eeg);
    auto Run = PrepareRun(Eeg, Dir / "out.edf");
    // Both passes write to the same name, so the second one finds the output of the first and
    // needs permission to replace it.
    Run->Analysis->SetOverwrite(true);
    ASSERT_TRUE(Run->Analysis->Run()) << Run->Analysis->Errors.GetText();
    const TEdfBytes Output(Dir / "out.edf");
    // The start time in a plain EDF header has no fraction of a second. The half second before
    // 22:00:01 is skipped, so that the time shown is that of the first analysed sample.
    EXPECT_EQ(Output.Field(168, 16), Fraction == 0 ? "01.01.2422.00.00" : "01.01.2422.00.01");
    EXPECT_EQ(testsupport::CheckerFindings(Dir / "out.edf"), std::vector<std::string>{});
  }
}

TEST(NeuroLoopGainRun, CancelLeavesTheEarlierOutput) {
  TTempFolder Dir;
  testsupport::TEegScenario S = testsupport::SleepEegScenario(1);
  S.Seconds = 3600;
  const std::string Eeg = WriteEeg(Dir, "eeg.edf", S);
  const std::string Earlier = "an earlier result";
  // One cancel in each stage of the computation, recognised by the progress text that the analysis
  // reports for it.
  for (const char* Stage : {"Computing SU and SS...", "Detecting piB from SS and SU signals...",
                            "Smoothing SS and SU...", "Computing SSP, SS0 and MC..."}) {
    SCOPED_TRACE(Stage);
    auto R = PrepareRun(Eeg, Dir / "out.edf");
    { std::ofstream(Dir / "out.edf", std::ios::binary) << Earlier; }
    // Needed to get past the check for an existing file; otherwise the run would stop before any
    // stage is reached.
    R->Analysis->SetOverwrite(true);
    R->Analysis->OnProgress.Add([&, Stage](const std::string& Text, double) {
      // The cancel comes from inside the progress call, while the run is still on the stack, and
      // the run must then return by itself.
      if (Text == Stage) R->Analysis->Cancel();
    });
    EXPECT_FALSE(R->Analysis->Run());
    EXPECT_EQ(R->Analysis->Errors.GetText(), "Canceled by user\r\n");
    EXPECT_EQ(ReadWholeFile(Dir / "out.edf"), Earlier);
    // The recording and the earlier output are the only entries, so a cancelled run leaves no
    // temporary file whichever stage it had reached.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 2);
  }
}

}  // namespace
}  // namespace quorvel
