// The sleep-stage converter over real annotation combinations: the epochs of the one reading
// of a hypnogram, gaps, codes that are not stages, other letter cases under a layout's stored
// filter, overlaps, several files, the refusals that name the file and the place, and the
// window protocol (convert once, deliver once, clone).
#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HelpersTestSupport.h"
#include "foundation/Exceptions.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/display/helpers/signals/CombiSelectedSignalArray.h"

namespace quorvel {
namespace {

using helperstest::TNote;
using helperstest::TRecordings;

// A converter over the annotation signal of every file of R (one combination).
struct TConversion {
  explicit TConversion(TRecordings& R, const std::string& Definition = "0:(+1)") {
    Array.SetFilesList(&R.List);
    Index = Array.AddDefinition(Definition);
    Converter.SetSource(&Array.Signals(Index));
  }
  TCombiSelectedSignalArray Array;
  int32_t Index = -1;
  TSleepStageAnnotationToSampleConverter Converter;
};

TEST(SleepStageConverter, StagesToSamples) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    std::vector<double> Samples;
    long double Frequency;
    double Start, End;  // seconds from the file start
  };
  const std::vector<TCase> Cases{
      {"three 30-s epochs",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}},
       {0, 1, 2},
       1.0L / 30,
       0,
       90},
      {"a 20-s scoring", {{0, 20, "Sleep stage W"}, {20, 40, "Sleep stage R"}}, {0, 5, 5}, 1.0L / 20, 0, 60},
      {"a gap stays unscored", {{0, 30, "Sleep stage 3"}, {60, 30, "Sleep stage 4"}}, {3, 9, 4}, 1.0L / 30, 0, 90},
      {"movement time, ? and the AASM stages",
       {{0, 30, "Movement time"}, {30, 30, "Sleep stage ?"}, {60, 30, "Sleep stage N2"}},
       {6, 9, 2},
       1.0L / 30,
       0,
       90},
      // N1 to N3 share the levels of stages 1 to 3.
      {"every AASM level",
       {{0, 30, "Sleep stage W"},
        {30, 30, "Sleep stage N1"},
        {60, 30, "Sleep stage N2"},
        {90, 30, "Sleep stage N3"},
        {120, 30, "Sleep stage R"},
        {150, 30, "Sleep stage ?"}},
       {0, 1, 2, 3, 5, 9},
       1.0L / 30,
       0,
       180},
      {"the same stage written twice",
       {{0, 30, "Sleep stage W"}, {0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}},
       {0, 2},
       1.0L / 30,
       0,
       60},
      {"other programs' letter case",
       {{0, 30, "SLEEP STAGE W"}, {30, 30, "sleep stage n1"}, {60, 30, "Sleep Stage r"}},
       {0, 1, 5},
       1.0L / 30,
       0,
       90},
      {"other texts and tags",
       {{30, 30, "Apnea"}, {60, 30, "Sleep stage R@@scorer"}, {90, 30, "Sleep stage 2"}},
       {5, 2},
       1.0L / 30,
       60,
       120},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecordings R;
    R.Add(C.Notes);
    TConversion T(R);
    T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(300));
    EXPECT_EQ(T.Converter.OutputKind(), ConverterOutputSamples);
    EXPECT_TRUE(T.Converter.HasPhysicalRange());
    EXPECT_EQ(T.Converter.PhysicalMax(), 9);
    // The window is converted again by the loader's Process; the output is the same.
    EXPECT_TRUE(T.Converter.Process(nullptr));
    EXPECT_FALSE(T.Converter.Process(nullptr));
    TDynDoubleArray Samples;
    T.Converter.GetSamples(Samples);
    EXPECT_EQ(Samples, C.Samples);
    EXPECT_EQ(T.Converter.SampleCount(), static_cast<int32_t>(C.Samples.size()));
    EXPECT_EQ(T.Converter.SampleCount64(), static_cast<int64_t>(C.Samples.size()));
    EXPECT_TRUE(T.Converter.HasData());
    EXPECT_DOUBLE_EQ(static_cast<double>(T.Converter.SampleFrequency()), static_cast<double>(C.Frequency));
    ASSERT_TRUE(T.Converter.GetStartTime());
    EXPECT_NEAR(static_cast<double>(T.Converter.GetStartTime()->SecondsSince(TRecordings::At(0))), C.Start, 1e-9);
    EXPECT_NEAR(static_cast<double>(T.Converter.GetEndTime()->SecondsSince(TRecordings::At(0))), C.End, 1e-9);
  }
}

TEST(SleepStageConverter, NoStagesGiveNothing) {
  // A window that ends where the stages begin shows none of them.
  TRecordings Later;
  Later.Add({{10, 5, "Apnea"}, {60, 30, "Sleep stage 2"}, {90, 30, "Sleep stage 3"}});
  TConversion Before(Later);
  Before.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(60));
  EXPECT_TRUE(Before.Converter.Samples().empty());
  EXPECT_FALSE(Before.Converter.HasData());
  TRecordings R;
  R.Add({{30, 30, "Apnea"}});
  TConversion T(R);
  T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(300));
  TDynDoubleArray Samples;
  T.Converter.GetSamples(Samples);
  EXPECT_TRUE(Samples.empty());
  EXPECT_EQ(T.Converter.SampleCount(), 0);
  EXPECT_FALSE(T.Converter.HasData());
  EXPECT_FALSE(T.Converter.GetStartTime());
  EXPECT_FALSE(T.Converter.GetEndTime());
}

TEST(SleepStageConverter, StagesOfSeveralFilesShareOneTimeBase) {
  // The second file starts a minute later; its stage at its own second 0 is the third epoch.
  TRecordings R;
  R.Add({{0, 30, "Sleep stage W"}}, 120, 0);
  R.Add({{0, 30, "Sleep stage 2"}}, 120, 60);
  TConversion T(R, "0:(+1);1:(+1)");
  ASSERT_EQ(T.Index, 0);
  T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(180));
  EXPECT_EQ(T.Converter.Samples(), (TDynDoubleArray{0, 9, 2}));
  EXPECT_NEAR(static_cast<double>(T.Converter.GetEndTime()->SecondsSince(TRecordings::At(0))), 90, 1e-9);
  // Files whose stages lie on grids 15 s apart have no one hypnogram: refused, with where the later file's lie.
  TRecordings Apart;
  Apart.Add({{0, 30, "Sleep stage W"}}, 120, 0);
  Apart.Add({{15, 30, "Sleep stage 2"}}, 120, 60);
  TConversion U(Apart, "0:(+1);1:(+1)");
  try {
    U.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(180));
    ADD_FAILURE() << "no error";
  } catch (const ESleepStageFault& E) {
    EXPECT_EQ(std::string(E.what()),
              "Sleep score not aligned to epoch: the sleep stage at 00:00:15 into the recording in " +
                  Apart.List.Files(1)->FileName() + " lies off the 30-s epochs that start at 00:00:00.");
  }
}

// The stages the one reading refuses are refused on every page, in its words, which name the file and the place: the
// row never rounds stages onto a grid of its own.
TEST(SleepStageConverter, RefusesWhatTheOneReadingRefuses) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    std::string Refusal;  // "%s": the file
  };
  const std::vector<TCase> Cases{
      {"not whole seconds",
       {{0, 30, "Sleep stage W"}, {30, 29.5, "Sleep stage 1"}},
       "Sleep score duration is not an integer value: the sleep stage at 00:00:30 into the recording in %s lasts "
       "29.5 s."},
      {"30 s and 20 s",
       {{0, 30, "Sleep stage W"}, {30, 20, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:30 into the recording in %s "
       "lasts 20 s."},
      {"45-s stages every 30 s",
       {{0, 45, "Sleep stage W"}, {30, 45, "Sleep stage 2"}, {60, 45, "Sleep stage 3"}, {90, 45, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 45 s."},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {40, 10, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:40 into the recording in %s "
       "lasts 10 s."},
      {"a stage off the epochs",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {73, 30, "Sleep stage 3"}},
       "Sleep score not aligned to epoch: the sleep stage at 00:01:13 into the recording in %s lies off the 30-s "
       "epochs that start at 00:00:00."},
      {"stages without a duration, one after the window",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {200, 0, "Sleep stage 3"}},
       "A sleep stage in %s has no duration, at 00:03:20 into the recording."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecordings R;
    R.Add(C.Notes);
    std::string Refusal = C.Refusal;
    Refusal.replace(Refusal.find("%s"), 2, R.List.Files(0)->FileName());
    TConversion T(R);
    // A window of the first stage alone is refused as well, and the samples of a window before do not outlive it.
    for (const long double End : {0.5L, 300.0L}) {
      try {
        T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(End));
        ADD_FAILURE() << "no error";
      } catch (const ESleepStageFault& E) {
        EXPECT_EQ(std::string(E.what()), Refusal);
      }
      EXPECT_TRUE(T.Converter.Samples().empty());
      EXPECT_EQ(T.Converter.SampleCount64(), 0);
      EXPECT_FALSE(T.Converter.HasData());
    }
  }
}

// A hypnogram row keeps the filter a layout stored for it, the stage texts as the program writes them: stages that
// another program wrote in another letter case are its stages too, tagged or not, and the filter still keeps out
// what it keeps out.
TEST(SleepStageConverter, ALayoutsStageFilterReadsStagesInAnyLetterCase) {
  struct TCase {
    const char* Name;
    std::string Filter;
    TDynDoubleArray Samples;
  };
  const std::vector<TCase> Cases{
      {"the stage texts as the program writes them", TEDFplusAllSleepAnnotations::Class().RegExpr(), {0, 2, 5, 6}},
      {"one stage", "Sleep stage R", {5}},
      {"every text but the stages", "!(Sleep stage|Movement time)", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecordings R;
    R.Add({{0, 30, "SLEEP STAGE W"},
           {30, 30, "sleep stage n2@@jd"},
           {40, 2, "Limb movement"},
           {60, 30, "Sleep Stage r"},
           {90, 30, "MOVEMENT TIME"}});
    TConversion T(R);
    T.Array.Signals(T.Index).SetFilterText(C.Filter);
    T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(300));
    EXPECT_EQ(T.Converter.Samples(), C.Samples);
    EXPECT_EQ(T.Converter.HasData(), !C.Samples.empty());
  }
}

// Stages without a duration would leave the row empty: the window is refused with one message that names the
// file, the first fault and how many the file holds, the same on every page. Where stages overlap, the later one
// is drawn, and the converter notes it in words that count the file's overlaps.
TEST(SleepStageConverter, RefusesStagesWithoutDurationAndNotesOverlaps) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    double WindowEnd;
    std::string Refusal;  // after the file name; empty: converted
    TDynDoubleArray Samples;
    std::string Note;  // after the file name
  };
  const std::string Rule = " into the recording: the later stage counts where they overlap.";
  const std::vector<TCase> Cases{
      {"stages without a duration",
       {{0, 0, "Sleep stage W"}, {30, 0, "Sleep stage 2"}, {60, 0, "Sleep stage R"}},
       300,
       " have no duration, the first at 00:00:00 into the recording.",
       {},
       ""},
      {"60-s stages every 30 s, a window of the first two",
       {{0, 60, "Sleep stage W"}, {30, 60, "Sleep stage 2"}, {60, 60, "Sleep stage R"}},
       40,
       "",
       {0, 2},
       " overlap the stage before them, the first at 00:00:30" + Rule},
      {"a stage inside a longer one",
       {{0, 60, "Sleep stage W"}, {30, 30, "SLEEP STAGE 2"}},
       300,
       "",
       {0, 2},
       " overlaps the stage before it, at 00:00:30" + Rule},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecordings R;
    R.Add(C.Notes);
    const std::string File = R.List.Files(0)->FileName();
    TConversion T(R);
    try {
      T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(C.WindowEnd));
      EXPECT_TRUE(C.Refusal.empty()) << "no error";
      EXPECT_EQ(T.Converter.Samples(), C.Samples);
      if (C.Note.empty()) {
        EXPECT_TRUE(T.Converter.StageNotes().empty());
      } else {
        const std::string Count = C.Note.starts_with(" overlaps") ? "A sleep stage" : "2 sleep stages";
        ASSERT_EQ(T.Converter.StageNotes().size(), 1U);
        EXPECT_EQ(T.Converter.StageNotes()[0].FileName, File);
        std::string Expected = Count;
        Expected.append(" in ").append(File).append(C.Note);
        EXPECT_EQ(T.Converter.StageNotes()[0].Text, Expected);
      }
    } catch (const ESleepStageFault& E) {
      const std::string Text = E.what();
      EXPECT_EQ(Text, "3 sleep stages in " + File + C.Refusal);
      EXPECT_FALSE(C.Refusal.empty()) << Text;
    }
    EXPECT_EQ(T.Converter.HasData(), C.Refusal.empty());
  }
}

TEST(SleepStageConverter, DeliversOncePerWindowAndClones) {
  TRecordings R;
  R.Add({{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage R"}});
  TConversion T(R);
  T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(300));
  T.Converter.Invalidate();
  TDynDoubleArray Samples{7};
  T.Converter.GetSamples(Samples);
  EXPECT_TRUE(Samples.empty());
  T.Converter.SetTimeWindow(TRecordings::At(0), TRecordings::At(40));
  T.Converter.GetSamples(Samples);
  EXPECT_EQ(Samples, (TDynDoubleArray{0, 5}));

  const std::unique_ptr<TCustomEDFCombiSignalConverter> Copy = T.Converter.Clone();
  auto* Clone = dynamic_cast<TSleepStageAnnotationToSampleConverter*>(Copy.get());
  ASSERT_NE(Clone, nullptr);
  EXPECT_EQ(Clone->Source(), &T.Array.Signals(T.Index));
  EXPECT_EQ(Clone->OutputKind(), ConverterOutputSamples);
  EXPECT_TRUE(Clone->HasPhysicalRange());
  EXPECT_EQ(Clone->PhysicalMax(), 9);
  EXPECT_TRUE(Clone->Samples().empty());

  // Over a sampled combination the converter makes nothing.
  TCombiSelectedSignalArray Sampled;
  Sampled.SetFilesList(&R.List);
  ASSERT_EQ(Sampled.AddDefinition("0:(+0)"), 0);
  TSleepStageAnnotationToSampleConverter Other;
  Other.SetSource(&Sampled.Signals(0));
  EXPECT_EQ(Other.OutputKind(), ConverterOutputNothing);
  EXPECT_FALSE(Other.HasPhysicalRange());
  EXPECT_FALSE(Other.Convert());
  // Without a source there is nothing to process.
  TSleepStageAnnotationToSampleConverter Empty;
  EXPECT_FALSE(Empty.Process(nullptr));
}

}  // namespace
}  // namespace quorvel
