// Real recordings from public sources: each opens (or is refused) with the header values
// that an independent reader found in it (testdata/edf/MANIFEST.md).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recording/edf/BufferedEDFFile.h"

namespace quorvel {
namespace {

// Opens real EDF and EDF+ recordings through the buffered file classes and compares header values,
// decoded samples and record times with independently obtained ones. File name and read-only mode
// are set before SetActive(true) opens the file; ReadDataRecord() then loads one record into
// RecordBuffer(), and Physical() scales its samples with the ranges from the signal header. Both
// tests skip themselves when the data folder is absent.
const std::string Folder = QUORVEL_TESTDATA_DIR "/edf/";

struct TRecordingFacts {
  std::string File;
  bool Plus;
  bool Valid;
  TEDFHeaderErrorTypes Status;
  std::string Patient, Recording;
  TDateTime Start;
  int32_t HeaderBytes, Records, Signals;
  long double Duration;
  std::string FirstLabel, LastLabel;
  int32_t LastSamples;
  bool Continuous;
};

// Dates are whole days and times are fractions of a day, so their sum is one point in time.
TDateTime At(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H, uint16_t Mi, uint16_t S) {
  return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, 0);
}

TEST(EDFRecordings, OpenAsTheirManifestSays) {
  if (!std::filesystem::exists(Folder)) GTEST_SKIP() << "no test recordings";
  const auto Version = EDFStatusBit(TEDFHeaderErrorType::EDFFileInfoError);
  // Status 0 means that no error bit is set. Header sizes follow (signals + 1) x 256, such as 2048
  // for 7 signals. The hypnogram has a record duration of 0, which is valid here because its
  // single signal holds annotations.
  const std::vector<TRecordingFacts> Facts = {
      {"sleepedf_SC4001_short_psg.edf", false, true, 0, "X F X Female_33yr", "Startdate 24-APR-1989 X X X",
       At(1989, 4, 24, 16, 13, 0), 2048, 10, 7, 30, "EEG Fpz-Cz", "Event marker", 30, true},
      {"sleepedf_SC4001EC-Hypnogram.edf", true, true, 0, "X F X Female_33yr", "Startdate 24-APR-1989 X X X",
       At(1989, 4, 24, 16, 13, 0), 512, 1, 1, 0, "EDF Annotations", "EDF Annotations", 2054, true},
      {"edfreader_edfPlusC.edf", true, true, 0, "X X X X", "Startdate 10-DEC-2009 X X test_generator",
       At(2009, 12, 10, 12, 44, 2), 3328, 20, 12, 1, "squarewave", "EDF Annotations", 51, true},
      {"edfreader_edfPlusD.edf", true, true, 0, "X X X X", "Startdate 10-DEC-2009 X X test_generator",
       At(2009, 12, 10, 12, 44, 2), 3328, 11, 12, 1, "squarewave", "EDF Annotations", 51, false},
      {"mne_test_utf8_annotations.edf", true, true, 0, "X X X X", "Startdate 10-DEC-2009 X X test_generator",
       At(2009, 12, 10, 12, 44, 2), 3328, 10, 12, 1, "squarewave", "EDF Annotations", 16, true},
      {"mne_test_uneven_samp.edf", false, true, 0,
       "A 3Hz sinewave and a 0.2Hz block signal, both starting in their positive phase",
       "110 seconds from 13-JUL-2000 12.05.48hr.", At(2000, 7, 13, 12, 5, 48), 768, 11, 2, 10, "3Hz +5/-5 V",
       "0.2Hz Blk 1/0uV", 128, true},
      // No record after the header, as the header says: a valid, empty recording.
      {"edfize_zero-data-records.edf", false, true, 0, "", "", At(1985, 1, 31, 20, 14, 57), 3840, 0, 14, 1, "SaO2",
       "OX stat", 1, true},
  };
  for (const TRecordingFacts& F : Facts) {
    SCOPED_TRACE(F.File);
    std::unique_ptr<TCustomBaseEDFFile> File;
    if (F.Plus) {
      File = std::make_unique<TBufferedEDFplusFile>();
    } else {
      File = std::make_unique<TBufferedEDFFile>();
    }
    File->SetFileName(Folder + F.File);
    File->SetReadOnly(true);
    File->SetActive(true);
    EXPECT_EQ(File->Valid(), F.Valid);
    EXPECT_EQ(File->Status(), F.Status);
    const TCustomEDFFileInfo& Info = File->FileInfo();
    EXPECT_EQ(Info.GetPatient(), F.Patient);
    EXPECT_EQ(Info.GetRecording(), F.Recording);
    // A tolerance of 1e-9 days is about 0.09 ms.
    EXPECT_NEAR(Info.StartDateTime(), F.Start, 1e-9);
    EXPECT_EQ(Info.HeaderBytes(), F.HeaderBytes);
    EXPECT_EQ(Info.NumberOfRecords(), F.Records);
    EXPECT_EQ(Info.NumberOfSignals(), F.Signals);
    EXPECT_EQ(Info.RecordDuration(), F.Duration);
    EXPECT_EQ(Info.GetContinuous(), F.Continuous);
    // Stops the test before SignalInfo(F.Signals - 1) could be called with an index the file does
    // not have.
    ASSERT_EQ(File->SignalCount(), F.Signals);
    EXPECT_EQ(File->SignalInfo(0).Label(), F.FirstLabel);
    EXPECT_EQ(File->SignalInfo(F.Signals - 1).Label(), F.LastLabel);
    EXPECT_EQ(File->SignalInfo(F.Signals - 1).SamplesPerRecord(), F.LastSamples);
    // The content is not checked here; an exception from a read would fail the test. A recording
    // without records skips the loop.
    for (int32_t R = 0; R < Info.NumberOfRecords(); ++R) File->ReadDataRecord(R);
  }

  // Out of scope: a 24-bit file announces itself in its version field and is refused.
  TBufferedEDFplusFile Bdf;
  Bdf.SetFileName(Folder + "edfreader_bdfPlusD.bdf");
  Bdf.SetReadOnly(true);
  Bdf.SetActive(true);
  EXPECT_FALSE(Bdf.Valid());
  // Exactly this one bit is expected, so the refusal must not bring further error bits with it.
  EXPECT_EQ(Bdf.Status(), Version);
  EXPECT_FALSE(Bdf.FileInfo().FieldValid(efiVersion));
}

// Scales linearly from the lower ends of both ranges. With -200 to 200 over -2048 to 2047, digital
// 0 gives -200 + 2048 x 400 / 4095, about 0.049.
double Physical(const TCustomBaseEDFFile& File, int32_t Signal, int16_t Digital) {
  const TCustomEDFSignalInfo& S = File.SignalInfo(Signal);
  return static_cast<double>(S.PhysicalMinimum() + (Digital - S.DigitalMinimum()) * S.Gain());
}

TEST(EDFRecordings, SamplesMatchIndependentDecoding) {
  if (!std::filesystem::exists(Folder)) GTEST_SKIP() << "no test recordings";
  TBufferedEDFFile Psg;
  Psg.SetFileName(Folder + "sleepedf_SC4001_short_psg.edf");
  Psg.SetReadOnly(true);
  Psg.SetActive(true);
  Psg.ReadDataRecord(0);
  const std::vector<double> Fpz = {5.01685, -2.578755, 1.359707, -2.391209, -5.204396};
  for (size_t K = 0; K < Fpz.size(); ++K) {
    // Signal 0 lies at the start of the record, so K indexes the buffer directly; later signals
    // need their RecordOffset().
    EXPECT_NEAR(Physical(Psg, 0, Psg.RecordBuffer()[K]), Fpz[K], 1e-5) << K;
  }

  // Every sample of the EDF+C test file against the values listed beside it.
  TBufferedEDFplusFile Plus;
  Plus.SetFileName(Folder + "edfreader_edfPlusC.edf");
  Plus.SetReadOnly(true);
  Plus.SetActive(true);
  std::ifstream Csv(Folder + "edfreader_edfPlusC_expected_physical_values.csv");
  std::string Line;
  std::getline(Csv, Line);  // column names
  int64_t Row = 0, Mismatches = 0;
  // 20 records of 200 samples make 4000 rows; row 450 is sample 50 of record 2. If the list cannot
  // be opened, the loop ends at once and the row count below fails.
  while (std::getline(Csv, Line) && Row < 4000) {
    const auto Record = static_cast<int32_t>(Row / 200);
    const auto K = static_cast<int32_t>(Row % 200);
    // The buffer holds one record at a time, so it is reloaded at the first row of each record.
    if (K == 0) Plus.ReadDataRecord(Record);
    std::stringstream Fields(Line);
    std::string Field;
    std::getline(Fields, Field, ',');  // time
    // The twelfth signal holds annotations, so just the first 11 are compared.
    for (int32_t S = 0; S < 11 && std::getline(Fields, Field, ','); ++S) {
      const double Expected = std::stod(Field);
      const double Got = Physical(
          Plus, S,
          Plus.RecordBuffer()[static_cast<size_t>(Plus.SignalInfo(S).RecordOffset()) + static_cast<size_t>(K)]);
      // The tolerance is relative above 1 and absolute below it: 0.01 for an expected 100, 0.0001
      // for 0.5. Counting mismatches turns a systematic error into one failure instead of up to
      // 44000.
      if (std::fabs(Got - Expected) > 1e-4 * std::max(1.0, std::fabs(Expected))) ++Mismatches;
    }
    ++Row;
  }
  EXPECT_EQ(Row, 4000);
  EXPECT_EQ(Mismatches, 0);

  TBufferedEDFplusFile Gaps;
  Gaps.SetFileName(Folder + "edfreader_edfPlusD.edf");
  Gaps.SetReadOnly(true);
  Gaps.SetActive(true);
  // Eleven 1-s records without gaps would put record 10 at 10 s; an onset of 19 s means 9 s of
  // gaps before it. Its end, 19 + 1 = 20 s, is what GetRecordsEndTime() has to give below.
  EXPECT_EQ(Gaps.RecordOnset(10), 19);
  IHPDateTime End = Gaps.FileInfo().GetRecordsEndTime();
  ASSERT_TRUE(End);
  EXPECT_NEAR(static_cast<double>(End->SecondsSinceDateTime(Gaps.FileInfo().StartDateTime())), 20, 1e-6);
}

}  // namespace
}  // namespace quorvel
