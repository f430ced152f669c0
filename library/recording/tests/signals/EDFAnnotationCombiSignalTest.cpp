// Annotation combinations and mixed arrays: which annotations of a window are collected
// (running into the window, ending at its start, starting at its end, other annotation
// signals, patterns with and without the hidden tag), their order, and the steps of an
// array that holds annotation combinations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signals/CombiTestSupport.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;
using combitest::TThreeFiles;

// One minute of EDF+C with one sampled signal (index 0) and two annotation signals
// (indices 1 and 2, annotation signals 0 and 1).
struct TAnnotatedMinute {
  TAnnotatedMinute() {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 0, 0, 0).RecordDuration(1).Records(60);
    B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
    B.AddAnnotationSignal(60).AddAnnotationSignal(30);
    B.Annotate(0, "Lights off", 60)  // runs through every window
        .Annotate(10, "Apnea", 30)
        .Annotate(15, "Arousal", 5)  // ends exactly where the window [20, 40] begins
        .Annotate(25, "Snore@@tag1")
        .Annotate(25, "Desat", std::nullopt, 1)  // the other annotation signal
        .Annotate(25, "Apnea", 3)
        .Annotate(40, "Hypopnea", 10)  // starts where the window [20, 40] ends
        .Annotate(59.5, "Late")
        .Annotate(60, "End");
    B.WriteTo(Dir.File("minute.edf"));
    EXPECT_EQ(List.Add(Dir.File("minute.edf"), false, true, false), 0);
  }
  std::vector<std::string> Collect(const std::string& Definition, const std::string& Pattern, double T0, double T1) {
    TEDFCombiSignalArray Array;
    Array.SetFilesList(&List);
    const int32_t Index = Array.AddDefinition(Definition);
    EXPECT_EQ(Index, 0);
    Array.Signals(Index).SetFilterText(Pattern);
    Array.SetTimeWindow(TThreeFiles::At(T0), TThreeFiles::At(T1));
    Array.ReadNext();
    std::vector<std::string> Texts;
    const TEDFAnnotationCombiSignal& Signal = Array.AnnotationSignal(Index);
    for (int32_t I = 0; I < Signal.CollectedCount(); ++I)
      Texts.push_back(Signal.Collected(I)->Text() + "@" +
                      std::to_string(static_cast<int>(Signal.Collected(I)->Onset())));
    EXPECT_EQ(Signal.SampleCount(), Signal.CollectedCount());
    return Texts;
  }
  edftest::TTempFolder Dir;
  TEDFFilesList List;
};

TEST(EDFAnnotationCombiSignalTest, CollectsTheWindowsAnnotations) {
  TAnnotatedMinute M;
  using V = std::vector<std::string>;
  struct TCase {
    std::string Definition, Pattern;
    double T0, T1;
    V Texts;
  };
  const std::vector<TCase> Cases{
      {"0:(+1)", "", 20, 40, V{"Lights off@0", "Apnea@10", "Snore@@tag1@25", "Apnea@25"}},
      {"0:(+2)", "", 20, 40, V{"Desat@25"}},
      {"0:(+1)", "Apnea", 20, 40, V{"Apnea@10", "Apnea@25"}},
      {"0:(+1)", "Snore", 20, 40, V{"Snore@@tag1@25"}},
      {"0:(+1)", "tag1", 20, 40, V{}},                    // the hidden tag is not matched...
      {"0:(+1)", "@@tag1", 20, 40, V{"Snore@@tag1@25"}},  // ...unless the pattern names it
      {"0:(+1)", "Hypopnea", 20, 40.5, V{"Hypopnea@40"}},
      {"0:(+1)", "", 50, 60, V{"Lights off@0", "Late@59", "End@60"}},  // the window ends with the recording
      {"0:(+1)", "", 50, 59.9, V{"Lights off@0", "Late@59"}},
      // Equal onsets of both annotation signals in the order of the file's list.
      {"0:(+1+2)", "", 24, 26, V{"Lights off@0", "Apnea@10", "Desat@25", "Snore@@tag1@25", "Apnea@25"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Definition + " \"" + Case.Pattern + "\" [" + std::to_string(Case.T0) + ", " +
                 std::to_string(Case.T1) + "]");
    EXPECT_EQ(M.Collect(Case.Definition, Case.Pattern, Case.T0, Case.T1), Case.Texts);
  }
}

TEST(EDFAnnotationCombiSignalTest, CollectsOncePerWindowAndEditsOnlyItsOwnList) {
  TAnnotatedMinute M;
  TEDFAnnotationCombiSignal Signal;
  Signal.SetFilesList(&M.List);
  Signal.SetDefinition("0:(+1)");
  ASSERT_EQ(Signal.SourceCount(), 1);
  EXPECT_EQ(Signal.Source(0).AnnotationSignalNumber(), 0);
  Signal.SetTimeWindow(TThreeFiles::At(20), TThreeFiles::At(40));
  EXPECT_TRUE(Signal.Changed());
  EXPECT_FALSE(Signal.IsCollected());
  EXPECT_TRUE(Signal.Prepare());
  EXPECT_EQ(Signal.CollectedCount(), 4);
  EXPECT_FALSE(Signal.Prepare());  // already collected
  EXPECT_EQ(Signal.CollectedCount(), 4);
  TEDFPlusAnnotation* Second = Signal.Collected(1);
  EXPECT_EQ(Signal.IndexOfCollected(Second), 1);
  Signal.DeleteCollected(1);
  Signal.DeleteCollected(7);
  EXPECT_EQ(Signal.CollectedCount(), 3);
  EXPECT_EQ(Signal.SampleCount(), 3);
  EXPECT_EQ(Signal.IndexOfCollected(Second), -1);
  EXPECT_EQ(Second->Text(), "Apnea");  // still in its file
  const TDynIntegerArray Records{0};
  EXPECT_THROW(Signal.Process(&Records), TEDFSignalCombiException);

  Signal.SetEnabled(false);
  Signal.SetTimeWindow(TThreeFiles::At(20), TThreeFiles::At(40));
  EXPECT_FALSE(Signal.Changed());
  EXPECT_FALSE(Signal.Prepare());
  EXPECT_EQ(Signal.CollectedCount(), 0);
}

TEST(EDFAnnotationCombiSignalTest, SourceFaults) {
  TAnnotatedMinute M;
  TThreeFiles F;  // file 1 is plain EDF
  struct TCase {
    TCustomEDFFilesList* List;
    int32_t File, Signal;
    bool Negate;
    std::string Message;
  };
  const std::vector<TCase> Cases{
      {&F.List, 1, 0, false, "SourceFile is not an EDF+ file"},
      {&M.List, 0, 3, false, "Signal number is out of range"},
      {&M.List, 0, 0, false, "Source signal is not an annotation signal"},
      {&M.List, 0, 1, true, "Invalid operator"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Message);
    TEDFAnnotationCombiSignal Signal;
    Signal.SetFilesList(Case.List);
    try {
      Signal.AddSource(Case.File, Case.Signal, Case.Negate);
      ADD_FAILURE() << "nothing raised";
    } catch (const TEDFSignalCombiException& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

TEST(EDFAnnotationCombiSignalTest, MixedArraySteps) {
  TAnnotatedMinute M;
  {
    // Only annotation combinations: true once when something was collected, then false.
    TEDFCombiSignalArray Array;
    Array.SetFilesList(&M.List);
    ASSERT_EQ(Array.AddDefinition("0:(+1)"), 0);
    ASSERT_EQ(Array.AddDefinition("0:(+2)"), 1);
    Array.SetTimeWindow(TThreeFiles::At(20), TThreeFiles::At(40));
    EXPECT_TRUE(Array.AnyChanged());
    Array.SetChanged(false);
    EXPECT_TRUE(Array.ReadNext());
    EXPECT_TRUE(Array.AnnotationsCollected());
    EXPECT_FALSE(Array.ReadNext());
    EXPECT_TRUE(Array.Finished());
    EXPECT_FALSE(Array.ReadNext());
    EXPECT_THROW(Array.SamplesSignal(0), EInvalidCast);
  }
  {
    // With a sampled combination the annotations are collected in the first step.
    TEDFCombiSignalArray Array;
    Array.SetFilesList(&M.List);
    ASSERT_EQ(Array.AddDefinition("0:(+0)"), 0);
    ASSERT_EQ(Array.AddDefinition("0:(+1)"), 1);
    Array.SetSampleRangeMode(false);
    Array.SetTimeWindow(TThreeFiles::At(20), TThreeFiles::At(23));
    int64_t Samples = 0;
    int32_t Steps = 0;
    while (Array.ReadNext()) {
      ++Steps;
      Samples += Array.SamplesSignal(0).SampleCount();
      EXPECT_EQ(Array.AnnotationSignal(1).CollectedCount(), 2);  // Lights off, Apnea
    }
    EXPECT_EQ(Steps, 3);
    EXPECT_EQ(Samples, 3);
  }
}

}  // namespace
}  // namespace quorvel
