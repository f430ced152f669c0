// Tests of the file objects: opening files made by the test-side builder, the status word
// and validity rules, creating and writing files byte for byte, record transfer, misuse
// and its exception texts, and headers from corrupt files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EDFTestSupport.h"
#include "recording/edf/BufferedEDFFile.h"
#include "testkit/recording/SuppliedStreams.h"
#include "foundation/DateTime.h"
#include "foundation/FileWriter.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFMemoryStream.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {
namespace {

using namespace edftest;

// Turns one member of the error enumeration into its mask in the status word. The tables below
// compare the whole word with such masks, so a missing bit and an unexpected extra one both fail a
// case.
constexpr TEDFHeaderErrorTypes Bit(TEDFHeaderErrorType Member) { return EDFStatusBit(Member); }
using E = TEDFHeaderErrorType;

// Covers the plain path from opening to samples, with the expected figures fixed by the builder.
// Four EEG samples and two SpO2 samples make a record of 6, counted in samples and not in bytes,
// and the second signal therefore begins at offset 4.
TEST(EDFFile, OpensAPlainFileAndReadsEveryRecord) {
  TTempFolder Dir;
  const tb::EdfBuilder B = SmallEdf();
  TEDFFile File;
  File.SetFileName(Place(Dir, "small.edf", B));
  File.SetActive(true);
  ASSERT_TRUE(File.Valid());
  EXPECT_EQ(File.Status(), 0);
  EXPECT_EQ(File.RecordSize(), 6);
  EXPECT_EQ(File.SignalCount(), 2);
  EXPECT_EQ(File.FileInfo().NumberOfRecords(), 3);
  EXPECT_EQ(File.FileInfo().StartDateTime(), EncodeDate(2021, 5, 6) + EncodeTime(22, 30, 15, 0));
  EXPECT_EQ(File.FileInfo().GetPatientName(), "Doe");
  EXPECT_EQ(File.SignalInfo(1).Label(), "SpO2");
  EXPECT_EQ(File.SignalInfo(1).RecordOffset(), 4);
  EXPECT_EQ(File.SignalInfo(0).GetPhysicalDimension(), "uV");
  for (int32_t R = 0; R < 3; ++R) {
    File.ReadDataRecord(R);
    for (int32_t S = 0; S < 2; ++S) {
      for (int32_t K = 0; K < File.SignalInfo(S).SamplesPerRecord(); ++K) {
        // The record buffer is one flat array with the signals laid end to end, so a sample is
        // found at its signal's offset plus its index. Sample 1 of signal 1 is element 4 + 1 = 5,
        // the last of the record.
        EXPECT_EQ(File.RecordBuffer()[static_cast<size_t>(File.SignalInfo(S).RecordOffset() + K)],
                  B.DigitalSample(S, R, K))
            << R << "/" << S << "/" << K;
      }
    }
  }
}

// One row of the status table. Change is applied to a fresh small recording, EDF+ when Plus is
// set, and may alter one field or replace the builder altogether. Valid and Status are separate
// expectations because neither follows from the other: a file can be valid with a bit set, and one
// row is invalid with a status of 0.
struct TStatusCase {
  std::string Name;
  bool Plus;
  bool Strict;
  std::function<void(tb::EdfBuilder&)> Change;
  bool Valid;
  TEDFHeaderErrorTypes Status;
};

// Builds a one-record file whose record size follows from Samples at two bytes each. With Plus the
// annotation signal adds 10 samples, or 20 bytes, which counts towards the size limits as well:
// 30716 samples give 61432 + 20 = 61452 bytes.
tb::EdfBuilder BigRecordEdf(bool Plus, int Samples) {
  tb::EdfBuilder B;
  B.Format(Plus ? tb::EdfFormat::EdfPlusC : tb::EdfFormat::Edf)
      .Records(1)
      .AddSignal(tb::EdfSignal("Big").Physical(-1, 1).Digital(-100, 100).SamplesPerRecord(Samples));
  if (Plus) B.AddAnnotationSignal(10);
  return B;
}

// Opens one altered recording per row and compares validity and the exact status word. Where a
// defect appears in a strict and a lenient row, the bit is the same in both and the mode changes
// only the verdict: half-second records are refused when strict and accepted with the bit still
// set when lenient.
TEST(EDFFile, StatusWordAndValidity) {
  const std::vector<TStatusCase> Cases = {
      {"plain, well formed", false, true, [](tb::EdfBuilder&) {}, true, 0},
      {"plain, 255 bytes", false, true, [](tb::EdfBuilder& B) { B.TruncateAt(255); }, false, Bit(E::EDFFileInfoError)},
      {"plain, version 1", false, true, [](tb::EdfBuilder& B) { B.RawField(tb::MainField::Version, "1"); }, false,
       Bit(E::EDFFileInfoError)},
      {"plain, no signals", false, true,
       [](tb::EdfBuilder& B) {
         // The three changes belong together. With no signals the header is the 256-byte main part
         // alone, so the header size and the file length are brought into line with it; otherwise
         // the row would also contain contradictory sizes and not just a missing signal list.
         B.RawField(tb::MainField::NumberOfSignals, "0").RawField(tb::MainField::HeaderBytes, "256").TruncateAt(256);
       },
       false, Bit(E::EDFSignalInfoError)},
      {"plain, label with a leading blank", false, true,
       [](tb::EdfBuilder& B) { B.Signal(0).RawField(tb::SignalField::Label, " EEG"); }, false,
       Bit(E::EDFSignalInfoError)},
      {"plain, unknown record count", false, false,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfRecords, "-1"); }, true,
       Bit(E::EDFUnkownNumberOfDataRecords)},
      {"plain, size mismatch, strict", false, true,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfRecords, "4"); }, false,
       Bit(E::EDFFileSizeMismatchError)},
      {"plain, size mismatch, lenient", false, false,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfRecords, "2"); }, true,
       Bit(E::EDFFileSizeMismatchError)},
      {"plain, half-second records, strict", false, true, [](tb::EdfBuilder& B) { B.RecordDuration(0.5); }, false,
       Bit(E::EDFSampleRecDurationError)},
      {"plain, half-second records, lenient", false, false, [](tb::EdfBuilder& B) { B.RecordDuration(0.5); }, true,
       Bit(E::EDFSampleRecDurationError)},
      {"EDF+, well formed", true, true, [](tb::EdfBuilder&) {}, true, 0},
      {"EDF+, no annotation signal", true, true,
       [](tb::EdfBuilder& B) {
         // Starts from an empty builder because the recording handed in already has an annotation
         // signal, whose absence is what this row needs.
         B = tb::EdfBuilder();
         B.Format(tb::EdfFormat::EdfPlusC).AddSignal(tb::EdfSignal("A").Physical(-1, 1).Digital(-10, 10));
       },
       false, Bit(E::EDFPlusMissingAnnotationSignal)},
      // Lenient: the record beyond the header's count is not read (and said in Errors).
      {"EDF+, size mismatch, lenient", true, false,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfRecords, "2"); }, true,
       Bit(E::EDFFileSizeMismatchError)},
      {"EDF+, size mismatch, strict", true, true,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfRecords, "2"); }, false,
       Bit(E::EDFFileSizeMismatchError)},
      // The TALs cannot be read, so record 0 has no onset.
      {"EDF+, unterminated annotations", true, true,
       [](tb::EdfBuilder& B) { B.RawAnnotationBytes(0, 0, "+0\x14\x14" + std::string(16, 'x')); }, false,
       Bit(E::EDFPlusAnnotationOffsetError)},
      {"EDF+, record 0 starts at 1.5 s", true, true,
       [](tb::EdfBuilder& B) {
         // The onsets stay one second apart, so the records are still continuous and only the
         // start is out of range: record 0 has to begin at 0 <= t < 1. The bit is a remark here,
         // and the file stays valid even in strict mode.
         B.RecordOnsets({1.5, 2.5, 3.5});
       },
       true, Bit(E::EDFPlusAnnotationFirstOffsetError)},
      {"EDF+, record 0 without onset", true, true, [](tb::EdfBuilder& B) { B.RawAnnotationBytes(0, 0, ""); }, false,
       Bit(E::EDFPlusAnnotationOffsetError)},
      {"EDF+, last record without onset", true, true, [](tb::EdfBuilder& B) { B.RawAnnotationBytes(2, 0, ""); }, false,
       Bit(E::EDFPlusAnnotationOffsetError)},
      {"EDF+, a middle record without onset is found later", true, true,
       [](tb::EdfBuilder& B) { B.RawAnnotationBytes(1, 0, ""); }, true, 0},
      {"EDF+, lower-case edf+d", true, true,
       [](tb::EdfBuilder& B) { B.Format(tb::EdfFormat::EdfPlusD).RawField(tb::MainField::Reserved, "edf+d"); }, true,
       0},
      {"EDF+, only EDF+ in the reserved field", true, true,
       [](tb::EdfBuilder& B) { B.RawField(tb::MainField::Reserved, "EDF+"); }, false, Bit(E::EDFFileInfoError)},
      {"EDF+, annotations only, duration 0", true, true,
       [](tb::EdfBuilder& B) {
         // A record duration of 0 is accepted when the record holds nothing but annotations. The
         // next row adds an ordinary signal with two samples per record to the same duration and
         // is refused.
         B = tb::EdfBuilder();
         B.RecordDuration(0).Records(1).AddAnnotationSignal(30).Annotate(0, "Lights off", 30.0);
       },
       true, 0},
      {"EDF+, duration 0 with two samples per record", true, true,
       [](tb::EdfBuilder& B) {
         // This row expects an invalid file although no status bit is set, so code that looks at
         // the status word alone would take the file for a good one. Valid has to be asked as
         // well.
         B = tb::EdfBuilder();
         B.Format(tb::EdfFormat::EdfPlusD)
             .RecordDuration(0)
             .Records(1)
             .AddSignal(tb::EdfSignal("A").Physical(-1, 1).Digital(-10, 10).SamplesPerRecord(2));
         B.AddAnnotationSignal(10);
       },
       false, 0},
  };
  TTempFolder Dir;
  for (const TStatusCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = C.Plus ? SmallEdfPlus() : SmallEdf();
    C.Change(B);
    const std::string Path = Place(Dir, "case.edf", B);
    // The class chosen decides which rules apply, since the EDF+ rows expect checks of annotations
    // and onsets that the plain class does not report. The base pointer lets both share the steps
    // below.
    std::unique_ptr<TCustomBaseEDFFile> File;
    if (C.Plus) {
      File = std::make_unique<TEDFplusFile>();
    } else {
      File = std::make_unique<TEDFFile>();
    }
    File->SetFileName(Path);
    // The mode is set before the file is opened, so that the opening judges the file under the
    // mode of this row.
    File->SetStrict(C.Strict);
    File->SetActive(true);
    EXPECT_EQ(File->Valid(), C.Valid);
    EXPECT_EQ(File->IsValid(), C.Valid);
    EXPECT_EQ(File->Status(), C.Status);
    // An invalid file gives an empty buffer, so no caller can size its memory from a header that
    // was refused.
    if (!C.Valid) {
      EXPECT_TRUE(File->NewRecordBuffer().empty());
    }
    File->SetActive(false);
    // A closed file is opened, judged and closed again, with the same verdict.
    EXPECT_EQ(File->IsValid(), C.Valid);
    EXPECT_FALSE(File->Active());
  }
}

// The same bit stands for records beyond the recommended size and beyond the strict one, so the
// verdict has to tell them apart. A plain file of 2 * 30721 = 61442 bytes per record is still
// valid, an EDF+ file just over the recommended size is not, and at 2 * 5242881 = 10485762 bytes
// the plain file is refused too.
TEST(EDFFile, RecordSizeLimits) {
  struct Case {
    bool Plus;
    int Samples;
    bool Valid;
    TEDFHeaderErrorTypes Status;
  };
  // 61442 and 10485762 bytes per record (the recommended and the strict limit plus two).
  const std::vector<Case> Cases = {
      {false, 30721, true, Bit(E::EDFRecommendedRecordSizeError)},
      {true, 30716, false, Bit(E::EDFRecommendedRecordSizeError)},
      {false, 5242881, false, Bit(E::EDFRecommendedRecordSizeError)},
  };
  TTempFolder Dir;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Samples);
    std::unique_ptr<TCustomBaseEDFFile> File;
    if (C.Plus) {
      File = std::make_unique<TEDFplusFile>();
    } else {
      File = std::make_unique<TEDFFile>();
    }
    File->SetFileName(Place(Dir, "big.edf", BigRecordEdf(C.Plus, C.Samples)));
    File->SetActive(true);
    EXPECT_EQ(File->Valid(), C.Valid);
    EXPECT_EQ(File->Status(), C.Status);
  }
}

// A header count of -1 makes the file length decide. Three records of 12 bytes and 5 stray bytes
// leave 41 bytes of data, and 41 / 12 gives 3 whole records. The count found is kept in memory
// without marking the header as modified, because a modified header is written back on closing.
TEST(EDFFile, UnknownRecordCountIsTakenFromTheFileWithoutRewritingIt) {
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdf();
  B.RawField(tb::MainField::NumberOfRecords, "-1").AppendBytes("12345");  // a partial fourth record
  const std::string Path = Place(Dir, "unknown.edf", B);
  const std::string Before = ReadWholeFile(Path);
  {
    // The inner scope destroys the file object before the bytes are compared. A header written
    // back during closing would go unnoticed if the comparison ran while the file was still open.
    TEDFFile File;
    File.SetFileName(Path);
    File.SetStrict(false);
    File.SetActive(true);
    ASSERT_TRUE(File.Valid());
    EXPECT_EQ(File.FileInfo().NumberOfRecords(), 3);
    EXPECT_FALSE(File.FileInfo().Modified());
    File.ReadDataRecord(2);
    // Record 3 would begin at the 5 stray bytes. It is refused as lying beyond the last record and
    // not delivered in part.
    EXPECT_THROW(File.ReadDataRecord(3), EDataFileReadData);
  }
  EXPECT_EQ(ReadWholeFile(Path), Before);
}

// Headers that claim far more than the file holds must be refused before memory is sized from
// them. Lenient mode is used on purpose: it tolerates an ordinary size mismatch, so the refusal
// here cannot be put down to strictness.
TEST(EDFFile, CorruptSizesMakeTheFileInvalidWithoutAllocatingThem) {
  struct Case {
    std::string Name;
    std::function<void(tb::EdfBuilder&)> Change;
    TEDFHeaderErrorTypes Status;
  };
  const std::vector<Case> Cases = {
      {"record larger than the data",
       [](tb::EdfBuilder& B) { B.Signal(0).RawField(tb::SignalField::SamplesPerRecord, "99999999"); },
       Bit(E::EDFFileSizeMismatchError)},
      {"records far beyond 32 bits",
       [](tb::EdfBuilder& B) {
         B = tb::EdfBuilder();
         B.Format(tb::EdfFormat::Edf);
         // Thirty signals of 99999999 samples make 2999999970 samples, or 5999999940 bytes per
         // record. The samples alone exceed a signed 32-bit integer and the bytes exceed an
         // unsigned one, so a narrower sum would wrap round to a smaller and more plausible size.
         for (int I = 0; I < 30; ++I) {
           B.AddSignal(tb::EdfSignal("S").Physical(-1, 1).Digital(-10, 10).RawField(tb::SignalField::SamplesPerRecord,
                                                                                    "99999999"));
         }
       },
       Bit(E::EDFRecommendedRecordSizeError)},
      {"9999 signals in a short file", [](tb::EdfBuilder& B) { B.RawField(tb::MainField::NumberOfSignals, "9999"); },
       Bit(E::EDFFileInfoError)},
  };
  TTempFolder Dir;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = SmallEdf();
    C.Change(B);
    TEDFFile File;
    File.SetFileName(Place(Dir, "corrupt.edf", B));
    File.SetStrict(false);
    File.SetActive(true);
    EXPECT_FALSE(File.Valid());
    EXPECT_EQ(File.Status(), C.Status);
    // The refused sizes are reported as 0, not as the header states them, so a caller that ignores
    // Valid still has no large figure to allocate or loop by.
    EXPECT_EQ(File.RecordSize(), 0);
    EXPECT_EQ(File.FileInfo().NumberOfRecords(), 0);
    // An empty buffer has exactly the length that RecordSize now reports. The read must still be
    // refused, so matching lengths are not enough for a transfer.
    TDynSmallIntArray Buffer;
    EXPECT_FALSE(File.ReadRecord(0, Buffer));
  }
}

TEST(EDFFile, FilesWithoutCompleteRecords) {
  // A header followed by no record, or by part of one, is judged by the size rules; only
  // a record beyond the strict limit that the file does not hold is not trusted (nothing
  // bounds it, and buffers are sized from it).
  TTempFolder Dir;
  // One sample more than half the strict byte limit, at two bytes per sample. With the limit at
  // 10485760 bytes this is 5242881 samples, so the first signal alone already takes the record
  // over the limit.
  const int64_t Huge = EDFMaxStrictRecordBytes / 2 + 1;  // samples per record
  struct TCase {
    const char* Name;
    std::function<void(tb::EdfBuilder&)> Make;
    bool Plus;
    bool Strict;
    bool Valid;
    TEDFHeaderErrorTypes Status;
  };
  // The two cut rows keep 6 of the 12 bytes of record 0. The header still says three records, but
  // the count reported is that of the whole records held, 6 / 12 = 0, and reading record 0 raises
  // in every row. A bare header is valid for plain EDF and invalid for EDF+.
  const std::vector<TCase> Cases = {
      {"plain, no records", [](tb::EdfBuilder& B) { B.Records(0); }, false, true, true, 0},
      {"EDF+, no records",
       [](tb::EdfBuilder& B) {
         B = SmallEdfPlus();
         B.Records(0);
       },
       true, true, false, Bit(E::EDFPlusAnnotationSignalError)},
      {"plain, cut inside the first record, lenient", [](tb::EdfBuilder& B) { B.TruncateAt(B.HeaderSize() + 6); },
       false, false, true, Bit(E::EDFFileSizeMismatchError)},
      {"plain, cut inside the first record, strict", [](tb::EdfBuilder& B) { B.TruncateAt(B.HeaderSize() + 6); }, false,
       true, false, Bit(E::EDFFileSizeMismatchError)},
      {"plain, no records of more than 10 MiB",
       [&](tb::EdfBuilder& B) {
         B.Records(0).Signal(0).RawField(tb::SignalField::SamplesPerRecord, std::to_string(Huge));
       },
       false, false, false, Bit(E::EDFFileSizeMismatchError)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    tb::EdfBuilder B = SmallEdf();
    C.Make(B);
    std::unique_ptr<TCustomBaseEDFFile> File;
    if (C.Plus) {
      File = std::make_unique<TEDFplusFile>();
    } else {
      File = std::make_unique<TEDFFile>();
    }
    File->SetFileName(Place(Dir, "short.edf", B));
    File->SetReadOnly(true);
    File->SetStrict(C.Strict);
    File->SetActive(true);
    EXPECT_EQ(File->Valid(), C.Valid);
    EXPECT_EQ(File->Status(), C.Status);
    EXPECT_EQ(File->FileInfo().NumberOfRecords(), 0);
    EXPECT_THROW(File->ReadDataRecord(0), EDataFileReadData);
  }
}

// Creates a plain file through the setters that describes the same recording as SmallEdf().
void DescribeSmallEdf(TCustomBaseEDFFile& File) {
  // The caller must have created the file with at least two signals, since both are filled in here
  // by index. The values have to match the builder's exactly, because the finished file is
  // compared with the builder's bytes.
  TCustomEDFFileInfo& Info = File.FileInfo();
  Info.SetPatient("P-1 M 02-MAR-1960 Doe");
  Info.SetRecording("Night 1");
  Info.SetStartDateTime(EncodeDate(2021, 5, 6) + EncodeTime(22, 30, 15, 0));
  Info.SetRecordDuration(1);
  const struct {
    const char* Label;
    const char* Dimension;
    double PhysicalMinimum, PhysicalMaximum;
    int16_t DigitalMinimum, DigitalMaximum;
    int32_t Samples;
  } Signals[] = {{"EEG C3", "uV", -200, 200, -2048, 2047, 4}, {"SpO2", "%", 0, 100, 0, 1000, 2}};
  for (int32_t I = 0; I < 2; ++I) {
    TCustomEDFSignalInfo& S = File.SignalInfo(I);
    S.SetLabel(Signals[I].Label);
    S.SetPhysicalDimension(Signals[I].Dimension);
    S.SetPhysicalMinimum(Signals[I].PhysicalMinimum);
    S.SetPhysicalMaximum(Signals[I].PhysicalMaximum);
    S.SetDigitalMinimum(Signals[I].DigitalMinimum);
    S.SetDigitalMaximum(Signals[I].DigitalMaximum);
    // The samples per record settle where each signal lies in the record, so they have to be given
    // before any data is written. Once a file contains data this setter raises
    // EDataFileDataExists.
    S.SetSamplesPerRecord(Signals[I].Samples);
  }
}

// Copies the builder's samples for one record into the file's record buffer, ready for
// WriteDataRecord. Both sides must list their signals in the same order and with the same lengths.
// Signals limits the copy to the first ones: the EDF+ test passes 1, which leaves the annotation
// signal to the file object.
void FillRecord(TCustomBaseEDFFile& File, const tb::EdfBuilder& B, int32_t Record, int32_t Signals) {
  for (int32_t S = 0; S < Signals; ++S) {
    for (int32_t K = 0; K < File.SignalInfo(S).SamplesPerRecord(); ++K) {
      File.RecordBuffer()[static_cast<size_t>(File.SignalInfo(S).RecordOffset()) + static_cast<size_t>(K)] =
          B.DigitalSample(S, Record, K);
    }
  }
}

// Walks through creation in the order it requires: attach the output, create, describe the header,
// flush, write records, destroy the file object, commit. Comparing whole files also checks the
// header's record count, which has to read 3 in the end although no record existed when the header
// was flushed.
TEST(EDFFile, CreatesAPlainFileByteForByte) {
  TTempFolder Dir;
  const std::string Path = Dir.File("new.edf");
  const tb::EdfBuilder B = SmallEdf();
  {
    // A new file is written into the file writer's temporary file, which takes the name once it is whole.
    TOutputFile Output(Path);
    {
      // The file object lives in a scope of its own so that it has closed and written everything
      // before Commit gives the temporary file its final name.
      TEDFFile File;
      File.UseOutputFile(Output);
      File.CreateNew(2, false);
      EXPECT_TRUE(File.Creating());
      DescribeSmallEdf(File);
      // Flush ends the creating phase. From here on the file is active and has been judged like an
      // opened one, and records can be written.
      File.Flush();
      ASSERT_TRUE(File.Active());
      ASSERT_TRUE(File.Valid());
      EXPECT_FALSE(File.Creating());
      for (int32_t R = 0; R < 3; ++R) {
        FillRecord(File, B, R, 2);
        // Each call names the record just past the last one, which appends it and raises the count
        // by one. The loop therefore has to run upwards from 0 without a gap.
        File.WriteDataRecord(R);
      }
      EXPECT_EQ(File.FileInfo().NumberOfRecords(), 3);
    }
    std::string Error;
    ASSERT_TRUE(Output.Commit(Error)) << Error;
  }
  EXPECT_EQ(ReadWholeFile(Path), B.Bytes());

  TEDFFile Again;
  Again.SetFileName(Path);
  Again.SetActive(true);
  ASSERT_TRUE(Again.Valid());
  Again.ReadDataRecord(2);
  EXPECT_EQ(Again.RecordBuffer()[5], B.DigitalSample(1, 2, 1));
}

// Like the plain case, but the file object contributes parts of its own: it adds the annotation
// signal behind the one signal asked for and writes each record's onset into it. The builder lists
// that signal explicitly, so the comparison covers its header fields and its bytes.
TEST(EDFFile, CreatesAnEDFPlusFileByteForByte) {
  TTempFolder Dir;
  const std::string Path = Dir.File("new.edf");
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC)
      .Patient("P-1 M 02-MAR-1960 Doe")
      .Start(2021, 5, 6, 22, 30, 15)
      .RecordDuration(1)
      .Records(3)
      .AddSignal(tb::EdfSignal("EEG C3")
                     .Dimension("uV")
                     .Physical(-200, 200)
                     .Digital(-2048, 2047)
                     .SamplesPerRecord(4)
                     .DigitalValues([](int64_t I) { return static_cast<int>(I * 37 % 4000) - 2000; }))
      .AddSignal(tb::EdfSignal::Annotations(10).Physical(0, 1));
  TOutputFile Output(Path);
  {
    TEDFplusFile File;
    File.UseOutputFile(Output);
    // The count covers ordinary signals only. The annotation signal comes on top of it as signal
    // 1, which the checks after Flush confirm.
    File.CreateNew(1, false);
    TCustomEDFFileInfo& Info = File.FileInfo();
    Info.SetPatient("P-1 M 02-MAR-1960 Doe");
    Info.SetStartDateTime(EncodeDate(2021, 5, 6) + EncodeTime(22, 30, 15, 0));
    Info.SetRecordDuration(1);
    TCustomEDFSignalInfo& S = File.SignalInfo(0);
    S.SetLabel("EEG C3");
    S.SetPhysicalDimension("uV");
    S.SetPhysicalMinimum(-200);
    S.SetPhysicalMaximum(200);
    S.SetDigitalMinimum(-2048);
    S.SetDigitalMaximum(2047);
    S.SetSamplesPerRecord(4);
    File.Flush();
    ASSERT_TRUE(File.Valid());
    EXPECT_EQ(File.AnnotationSignals(), std::vector<int32_t>{1});
    // The number is the position among the annotation signals, not among all signals: signal 1 is
    // annotation signal 0, and an ordinary signal gives -1.
    EXPECT_EQ(File.AnnotationSignalNumber(1), 0);
    EXPECT_EQ(File.AnnotationSignalNumber(0), -1);
    for (int32_t R = 0; R < 3; ++R) {
      FillRecord(File, B, R, 1);
      File.WriteDataRecord(R);
    }
  }
  std::string Error;
  ASSERT_TRUE(Output.Commit(Error)) << Error;
  EXPECT_EQ(ReadWholeFile(Path), B.Bytes());

  TEDFplusFile Again;
  Again.SetFileName(Path);
  Again.SetActive(true);
  EXPECT_TRUE(Again.Valid());
  EXPECT_EQ(Again.Status(), 0);
  EXPECT_EQ(Again.RecordOnset(2), 2);
}

// Follows the onset rules through a file with annotations only and records of 2 seconds. While the
// file is continuous, the onset of record 0 fixes all later ones; once it is discontinuous, each
// record needs an onset of its own. A refused write adds no record, so the same record number can
// be tried again.
TEST(EDFFile, EDFPlusOnsetsOfWrittenRecords) {
  TTempFolder Dir;
  TOutputFile Output(Dir.File("onsets.edf"));
  TEDFplusFile File;
  File.UseOutputFile(Output);
  File.CreateNew(0, false);
  File.FileInfo().SetStartDateTime(EncodeDate(2020, 1, 1));
  File.FileInfo().SetRecordDuration(2);
  File.Flush();
  ASSERT_TRUE(File.Valid());
  try {
    File.WriteDataRecordAt(0, 1.0);
    FAIL() << "no exception";
  } catch (const EDataFileInvalidBlock0Onset& Error) {
    EXPECT_STREQ(Error.what(), "Invalid datablock 0 onset (should be 0 <= t < 1)");
  }
  // The onset of record 0 becomes the file's subsecond start and shifts every record after it:
  // record 1 is due at 0.25 + 1 * 2 = 2.25. A quarter is exact in binary, which is why these
  // values can be compared for equality.
  File.WriteDataRecordAt(0, 0.25);
  EXPECT_EQ(File.FileInfo().SubsecondStart(), 0.25L);
  File.WriteDataRecord(1);
  EXPECT_EQ(File.RecordOnset(1), 2.25L);
  File.WriteDataRecord(2);
  try {
    // Record 3 is due at 3 * 2 + 0.25 = 6.25, so 6 contradicts the continuous sequence although it
    // is off by only a quarter of a second. The exact value is accepted further down.
    File.WriteDataRecordAt(3, 6);
    FAIL() << "no exception";
  } catch (const EDataFileContinuous& Error) {
    EXPECT_STREQ(Error.what(), "Data file is continuous. Invalid datablock Offset specified.");
  }
  File.WriteDataRecordAt(3, 3 * 2 + 0.25L);

  // The file may be changed to discontinuous after records have been written. From then on
  // WriteDataRecord, which derives the onset from the record number, is refused and the onset has
  // to be passed.
  File.FileInfo().SetContinuous(false);
  try {
    File.WriteDataRecord(4);
    FAIL() << "no exception";
  } catch (const EDataFileNotContinuous& Error) {
    EXPECT_STREQ(Error.what(), "Data file is not continuous. Specify datablock Offset.");
  }
  File.WriteDataRecordAt(4, 100);
  // The file object is still in scope here, so it is closed explicitly before the output is
  // committed.
  File.SetActive(false);
  std::string Error;
  ASSERT_TRUE(Output.Commit(Error)) << Error;

  TEDFplusFile Again;
  Again.SetFileName(Dir.File("onsets.edf"));
  Again.SetActive(true);
  ASSERT_TRUE(Again.Valid());
  EXPECT_FALSE(Again.FileInfo().GetContinuous());
  EXPECT_EQ(Again.FileInfo().SubsecondStart(), 0.25L);
  EXPECT_EQ(Again.RecordOnset(4), 100);
  // The end is taken from the onset of the last record plus its duration, 100 + 2 = 102 seconds
  // after the start. Counting records would give 0.25 + 5 * 2 = 10.25 and miss the gap before
  // record 4.
  IHPDateTime End = Again.FileInfo().GetRecordsEndTime();
  ASSERT_TRUE(End);
  EXPECT_NEAR(static_cast<double>(End->SecondsSinceDateTime(EncodeDate(2020, 1, 1))), 102, 1e-9);
}

// ReadRecord and WriteRecord answer false for a wrong buffer length or record number, where
// ReadDataRecord and WriteDataRecord raise. Writing to the number equal to the count appends:
// after record 3 there are 4 records, so 5 is refused because it would leave a hole at 4.
TEST(EDFFile, RecordTransferEdges) {
  TTempFolder Dir;
  TEDFFile File;
  File.SetFileName(Place(Dir, "small.edf", SmallEdf()));
  File.SetActive(true);
  TDynSmallIntArray Short(5, 0);
  EXPECT_FALSE(File.ReadRecord(0, Short));
  TDynSmallIntArray Record = File.NewRecordBuffer();
  ASSERT_EQ(Record.size(), 6u);
  EXPECT_TRUE(File.ReadRecord(2, Record));
  EXPECT_FALSE(File.ReadRecord(3, Record));
  EXPECT_FALSE(File.ReadRecord(-1, Record));
  EXPECT_TRUE(File.WriteRecord(3, Record));  // appends
  EXPECT_EQ(File.FileInfo().NumberOfRecords(), 4);
  EXPECT_FALSE(File.WriteRecord(5, Record));
  EXPECT_THROW(File.WriteDataRecord(5), EDataFileReadData);
  EXPECT_THROW(File.WriteDataRecord(-1), EDataFileReadData);
  File.SetActive(false);

  TEDFFile Again;
  Again.SetFileName(File.FileName());
  Again.SetActive(true);
  EXPECT_TRUE(Again.Valid());
  EXPECT_EQ(Again.FileInfo().NumberOfRecords(), 4);
}

// A memory copy of a recording whose data-record transfers fail as told.
class TFaultyStream : public TEDFMemoryStream {
 public:
  enum TFault { fNone, fShortRead, fReadRaises, fOutOfMemory, fWriteFails };
  // Faults strike only transfers that begin at or after this position. The header below it stays
  // readable, so a file can be opened normally first and its records made to fail afterwards.
  int64_t DataStart = 0;
  TFault Fault = fNone;
  int64_t Read(void* Buffer, int64_t Count) override {
    if (Position() >= DataStart) {
      // Delivers a quarter of what was asked for. For a 12-byte record that is 3 bytes, the figure
      // the expected error text quotes.
      if (Fault == fShortRead) return TEDFMemoryStream::Read(Buffer, Count / 4);
      if (Fault == fReadRaises) throw EReadError("The device is not ready");
      if (Fault == fOutOfMemory) throw std::bad_alloc();
    }
    return TEDFMemoryStream::Read(Buffer, Count);
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    return Fault == fWriteFails && Position() >= DataStart ? 0 : TEDFMemoryStream::Write(Buffer, Count);
  }
};

// Opens the small recording as "night.edf" over a faulty stream of its bytes.
template <typename TFile>
TFaultyStream* OpenFaulty(TFile& File) {
  // The stream is filled while no fault is set and then rewound, because the file object reads its
  // header from the current position. The file takes ownership of the stream; the pointer returned
  // only lets the test switch faults and must not be used once the file has let the stream go. The
  // name given is used for the error texts and need not exist on disk.
  const tb::EdfBuilder B = SmallEdf();
  const std::string Bytes = B.Bytes();
  auto Faulty = std::make_unique<TFaultyStream>();
  Faulty->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Faulty->SetPosition(0);
  Faulty->DataStart = B.HeaderSize();
  TFaultyStream* Result = testsupport::SupplyStream(File, std::move(Faulty));
  File.SetFileName("night.edf");
  File.SetActive(true);
  return Result;
}

// A failed transfer returns false and leaves its reason in Errors, with the record number, the
// file name and a code for reading or writing. Each fault is tried on the plain and the buffered
// class, which must report it in the same words, and a failure must not spoil later transfers of
// other records.
TEST(EDFFile, FailedRecordTransfersKeepTheirReason) {
  struct TCase {
    const char* Name;
    TFaultyStream::TFault Fault;
    bool Write;
    std::string Error;
    int32_t Code;
  };
  const std::vector<TCase> Cases{
      {"short read", TFaultyStream::fShortRead, false, "Cannot read data record 1 of night.edf: 3 of 12 bytes read",
       EDFErrorRecordRead},
      {"stream raises", TFaultyStream::fReadRaises, false,
       "Cannot read data record 1 of night.edf: The device is not ready", EDFErrorRecordRead},
      {"write fails", TFaultyStream::fWriteFails, true, "Cannot write data record 1 of night.edf: Stream write error",
       EDFErrorRecordWrite},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (bool Buffered : {false, true}) {
      SCOPED_TRACE(Buffered ? "buffered" : "plain");
      std::unique_ptr<TCustomBaseEDFFile> File;
      if (Buffered) {
        File = std::make_unique<TBufferedEDFFile>();
      } else {
        File = std::make_unique<TEDFFile>();
      }
      TFaultyStream* Stream = OpenFaulty(*File);
      ASSERT_TRUE(File->Valid());
      TDynSmallIntArray Record = File->NewRecordBuffer();
      Stream->Fault = C.Fault;
      // The same record fails twice, so a reason added on every attempt would bring the count to
      // 2.
      for (int Attempt = 0; Attempt < 2; ++Attempt) {
        EXPECT_FALSE(C.Write ? File->WriteRecord(1, Record) : File->ReadRecord(1, Record));
      }
      // The reason is kept once however often the record fails.
      ASSERT_EQ(File->Errors().Count(), 1u);
      EXPECT_EQ(File->Errors().Message(0).Text, C.Error);
      EXPECT_EQ(File->Errors().Message(0).Code, C.Code);
      // The file stays usable for the records that can be transferred.
      Stream->Fault = TFaultyStream::fNone;
      EXPECT_TRUE(File->ReadRecord(2, Record));
      EXPECT_EQ(File->Errors().Count(), 1u);
    }
  }
}

// Running out of memory says nothing about the file, so it must reach the caller as
// std::bad_alloc. Turning it into false and an entry in Errors would make an intact record look
// unreadable.
TEST(EDFFile, MemoryExhaustionInARecordReadIsNotSwallowed) {
  TEDFFile File;
  TFaultyStream* Stream = OpenFaulty(File);
  TDynSmallIntArray Record = File.NewRecordBuffer();
  Stream->Fault = TFaultyStream::fOutOfMemory;
  EXPECT_THROW(File.ReadRecord(0, Record), std::bad_alloc);
  EXPECT_EQ(File.Errors().Count(), 0u);
}

// Runs Action and returns "<class>: <message>" of what it raises ("" when nothing).
std::string Raised(const std::function<void()>& Action) {
  // Only the library's Exception family is turned into text. Anything else passes through and
  // fails the calling test. The class name comes from the object caught, so a derived class shows
  // under its own name.
  try {
    Action();
  } catch (const Exception& Error) {
    return std::string(Error.ClassName()) + ": " + Error.what();
  }
  return "";
}

// Prepares one file object in each state (open, being created, read-only, closed) and checks the
// class and text raised by each wrong call. The cases share these objects, so a refused call must
// leave its object as it was; the checks after the loop confirm this for the creation in progress
// and for the disk.
TEST(EDFFile, MisuseRaisesTheDataFileFamily) {
  TTempFolder Dir;
  const std::string Existing = Place(Dir, "small.edf", SmallEdf());
  TEDFFile Open;
  Open.SetFileName(Existing);
  Open.SetActive(true);
  // The outputs are declared before the file objects that write into them. Destruction runs in
  // reverse order, so each file object is gone before its output.
  TOutputFile CreatingOutput(Dir.File("creating.edf"));
  TEDFFile Creating;
  Creating.UseOutputFile(CreatingOutput);
  Creating.CreateNew(1, false);
  TOutputFile PlusOutput(Dir.File("x.Edf"));
  TEDFFile ReadOnly;
  ReadOnly.SetFileName(Existing);
  ReadOnly.SetReadOnly(true);
  ReadOnly.SetActive(true);
  TEDFFile Closed;

  struct Case {
    std::string Name;
    std::function<void()> Action;
    std::string Expected;
  };
  const std::vector<Case> Cases = {
      {"file name while open", [&] { Open.SetFileName("x.edf"); }, "EDataFileIsOpen: Data file is already open"},
      {"read-only while open", [&] { Open.SetReadOnly(true); }, "EDataFileIsOpen: Data file is already open"},
      {"read-only while creating", [&] { Creating.SetReadOnly(true); }, "EDataFileIsCreating: Busy creating new file"},
      {"create while creating", [&] { Creating.CreateNew(1, true); }, "EDataFileIsCreating: Busy creating new file"},
      {"create while open", [&] { Open.CreateNew(1, true); }, "EDataFileIsOpen: Data file is already open"},
      {"create without a name", [&] { Closed.CreateNew(1, true); }, "EDataFile: No filename"},
      // Nothing is created, emptied or removed by a name: a new file comes through the file writer.
      {"create by a name",
       [&] {
         TEDFFile File;
         File.SetFileName(Existing);
         File.CreateNew(1, true);
       },
       "EDataFile: A new file is written only through a temporary file: " + Existing},
      {"create by a name that is free",
       [&] {
         TEDFFile File;
         File.SetFileName(Dir.File("free.edf"));
         File.CreateNew(1, true);
       },
       "EDataFile: A new file is written only through a temporary file: " + Dir.File("free.edf")},
      // The name judged is the one the file takes, not its temporary file's.
      {"EDF+ named .Edf",
       [&] {
         TEDFplusFile File;
         File.UseOutputFile(PlusOutput);
         File.CreateNew(1, false);
       },
       "EEDFPlusFileNameExt: Invalid filename extension. Should be .edf or .EDF"},
      {"write to a read-only file", [&] { ReadOnly.WriteDataRecord(0); },
       "EDataFileReadOnly: File is opened read-only"},
      {"read from a closed file", [&] { Closed.ReadDataRecord(0); },
       "EDataFileHeaderInvalid: Invalid or incomplete file header"},
      {"write to a closed file", [&] { Closed.WriteDataRecord(0); },
       "EDataFileHeaderInvalid: Invalid or incomplete file header"},
      {"read beyond the last record", [&] { Open.ReadDataRecord(3); }, "EDataFileReadData: Error reading file data"},
      {"samples per record of a file with data", [&] { Open.SignalInfo(0).SetSamplesPerRecord(8); },
       "EDataFileDataExists: Data file already contains data"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Raised(C.Action), C.Expected);
  }
  // The refused second creation left the file being created alone; the refused creations by a name
  // touched nothing.
  EXPECT_TRUE(Creating.Creating());
  EXPECT_TRUE(std::filesystem::exists(CreatingOutput.TemporaryName()));
  EXPECT_EQ(ReadWholeFile(Existing), SmallEdf().Bytes());
  // symlink_status looks at the name itself and does not follow a link, so even a dangling link
  // left under this name would count as something created.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Dir.File("free.edf"))));
}

// The header setter works on a read-only file, but only in memory: closing must not write the
// change back. WriteRecord answers false here, whereas WriteDataRecord raises EDataFileReadOnly on
// such a file.
TEST(EDFFile, ReadOnlyFileIsNotFlushedOnClose) {
  TTempFolder Dir;
  const std::string Path = Place(Dir, "small.edf", SmallEdf());
  const std::string Before = ReadWholeFile(Path);
  {
    TEDFFile File;
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetActive(true);
    File.FileInfo().SetPatient("Someone else");
    TDynSmallIntArray Record = File.NewRecordBuffer();
    EXPECT_FALSE(File.WriteRecord(0, Record));
  }
  EXPECT_EQ(ReadWholeFile(Path), Before);
}

// A changed header reaches the disk without a call to Flush, when the file object is destroyed. A
// date that cannot be expressed does not stop the writing; its field is filled with blanks and its
// neighbours keep their values.
TEST(EDFFile, ModifiedHeaderIsWrittenOnCloseAndInvalidFieldsAsBlanks) {
  TTempFolder Dir;
  const std::string Path = Place(Dir, "small.edf", SmallEdf());
  {
    TEDFFile File;
    File.SetFileName(Path);
    File.SetActive(true);
    File.FileInfo().SetPatient("New patient");
    File.FileInfo().SetStartDate(-5);  // invalid: written as blanks
  }
  const std::string Bytes = ReadWholeFile(Path);
  // The offsets are those of the fixed EDF main header: the patient field starts at byte 8 and is
  // 80 bytes long, here 11 characters and 69 blanks. The start date follows at 8 + 80 + 80 = 168
  // and the start time at 176, untouched by the invalid date.
  EXPECT_EQ(Bytes.substr(8, 80), "New patient" + std::string(69, ' '));
  EXPECT_EQ(Bytes.substr(168, 8), std::string(8, ' '));
  EXPECT_EQ(Bytes.substr(176, 8), "22.30.15");
}

// A stream that fails every write, to show that destruction swallows the failure.
class TFailingStream : public TEDFMemoryStream {
 public:
  int64_t Write(const void*, int64_t) override { return 0; }
};

// Flush reports the failed write to its caller, and the header remains unwritten. Destroying the
// object then meets the same failing stream, and there the error has to be swallowed, since an
// exception leaving a destructor ends the program.
TEST(EDFFile, DestructorNeverThrows) {
  auto File = std::make_unique<TEDFFile>();
  File->SetInMemory(true);
  testsupport::SupplyStreams(*File, [] { return std::make_unique<TFailingStream>(); });
  File->CreateNew(1, false);
  File->FileInfo().SetPatient("x");
  EXPECT_THROW(File->Flush(), Exception);
  EXPECT_NO_THROW(File.reset());
}

// Opening in memory works on a copy of the file's contents. Both a header change and an appended
// record, here record 0 written again as record 3, are accepted and then lost with the object,
// leaving the file on disk byte for byte as it was.
TEST(EDFFile, InMemoryFileLeavesTheDiskAlone) {
  TTempFolder Dir;
  const std::string Path = Place(Dir, "small.edf", SmallEdf());
  const std::string Before = ReadWholeFile(Path);
  {
    TEDFFile File;
    File.SetFileName(Path);
    File.SetInMemory(true);
    File.SetActive(true);
    ASSERT_TRUE(File.Valid());
    File.FileInfo().SetPatient("Changed");
    File.ReadDataRecord(0);
    File.WriteDataRecord(3);
  }
  EXPECT_EQ(ReadWholeFile(Path), Before);
}

// Opening for reading and writing must not create the file as a side effect. SetActive raises,
// while IsValid, which tries to open a closed file by itself, answers false instead of raising.
TEST(EDFFile, OpeningAMissingFileCreatesNothing) {
  TTempFolder Dir;
  TEDFFile File;
  File.SetFileName(Dir.File("missing.edf"));
  EXPECT_THROW(File.SetActive(true), Exception);
  EXPECT_FALSE(File.Active());
  EXPECT_FALSE(File.IsValid());
  EXPECT_FALSE(std::filesystem::exists(Dir.File("missing.edf")));
}

// An EEG and an EOG of the same size: a rewrite with the two in the other order keeps the file's size. The
// EEG's samples are never negative and the EOG's always are, so a sample read under the wrong label shows.
tb::EdfBuilder EegAndEog(bool Plus, bool Swapped, int Samples = 8) {
  // With the default of 8 samples a plain record takes 2 * 8 * 2 = 32 bytes. The EEG runs from 0
  // to 999 and the EOG from -1 to -1000, so the sign of a single sample tells which signal it came
  // from. Scaling and lengths are alike, so the swapped headers differ only in the order of the
  // labels.
  tb::EdfBuilder B;
  B.Format(Plus ? tb::EdfFormat::EdfPlusC : tb::EdfFormat::Edf).Start(2021, 5, 6, 22).RecordDuration(1).Records(40);
  const tb::EdfSignal Eeg = tb::EdfSignal("EEG C3-A2")
                                .Dimension("uV")
                                .Physical(-200, 200)
                                .Digital(-2048, 2047)
                                .SamplesPerRecord(Samples)
                                .DigitalValues([](int64_t I) { return static_cast<int>(I % 1000); });
  const tb::EdfSignal Eog = tb::EdfSignal("EOG LOC-A2")
                                .Dimension("uV")
                                .Physical(-200, 200)
                                .Digital(-2048, 2047)
                                .SamplesPerRecord(Samples)
                                .DigitalValues([](int64_t I) { return -1 - static_cast<int>(I % 1000); });
  B.AddSignal(Swapped ? Eog : Eeg).AddSignal(Swapped ? Eeg : Eog);
  if (Plus) B.AddAnnotationSignal(10);
  return B;
}

// Returns an open file without judging it, so a test has to check Valid itself where it matters.
// Read-only keeps this object from writing to the file while the test plays the other program.
std::unique_ptr<TCustomBaseEDFFile> OpenBuffered(bool Plus, const std::string& Path) {
  std::unique_ptr<TCustomBaseEDFFile> File;
  if (Plus) {
    File = std::make_unique<TBufferedEDFplusFile>();
  } else {
    File = std::make_unique<TBufferedEDFFile>();
  }
  // Lenient, as the open-files list opens them.
  File->SetStrict(false);
  File->SetFileName(Path);
  File->SetReadOnly(true);
  File->SetActive(true);
  return File;
}

// Gives 0 when the file cannot be examined. Comparing the number before and after a rewrite proves
// that the same file was overwritten and not replaced by a new one under the old name.
ino_t InodeOf(const std::string& Path) {
  struct stat St {};
  return ::stat(Path.c_str(), &St) == 0 ? St.st_ino : 0;
}

// What ReadDataRecord raised: the exception's class, its text and, for a change, whether it was the first.
struct TRaised {
  std::string Class;
  std::string Text;
  bool FirstNotice = false;
};

// Returns the exception as data, with an empty Class when the read succeeded; the samples are then
// in the file's record buffer. The narrower handler stands first because a handler for a base
// class ahead of it would take the exception and the notice flag would be lost.
TRaised ReadDataRecordRaised(TCustomBaseEDFFile& File, int32_t Record) {
  try {
    File.ReadDataRecord(Record);
  } catch (const EDataFileChanged& E) {
    return {E.ClassName(), E.what(), E.FirstNotice()};
  } catch (const EDataFile& E) {
    return {E.ClassName(), E.what(), false};
  }
  return {};
}

// The recording of EegAndEog with record 0 appended once more after its last, its header kept; with record 0
// itself rewritten (its signals swapped) when Rewritten.
std::string Grown(bool Plus, bool Rewritten) {
  const tb::EdfBuilder B = EegAndEog(Plus, false);
  std::string Bytes = B.Bytes();
  const auto Header = static_cast<size_t>(B.HeaderSize());
  const auto Record = static_cast<size_t>(B.RecordSize());
  // The copy is taken before the replacement below, so the record appended is the original record
  // 0 even when the one in place is rewritten. The header goes on saying 40 records while the
  // bytes hold 41; a plain file grows from 768 + 40 * 32 = 2048 to 2080 bytes.
  const std::string First = Bytes.substr(Header, Record);
  // The swapped recording has a header and records of the same size, so its record 0 fits exactly
  // in place of the old one and nothing behind it moves.
  if (Rewritten) Bytes.replace(Header, Record, EegAndEog(Plus, true).Bytes().substr(Header, Record));
  return Bytes + First;
}

// Another program rewrites an open recording in place: from the first read that goes to the file on,
// nothing is delivered, cached or not, and the reason says what to do, once.
TEST(EDFFile, ARecordingRewrittenWhileOpenDeliversNothingUnderItsOldLabels) {
  TTempFolder Dir;
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Path, bool Plus)> Rewrite;
    // The file's last status change lies far enough back that a check reads no header while it stands.
    bool Settled = false;
  };
  const std::vector<TCase> Cases = {
      {"signals swapped",
       [](const std::string& Path, bool Plus) { RewriteInPlace(Path, EegAndEog(Plus, true).Bytes()); }},
      {"signals swapped, the time of change set back",
       [](const std::string& Path, bool Plus) { RewriteInPlace(Path, EegAndEog(Plus, true).Bytes(), true); }},
      {"signals swapped long after the last write, the time of change set back",
       [](const std::string& Path, bool Plus) { RewriteInPlace(Path, EegAndEog(Plus, true).Bytes(), true); }, true},
      {"the record read rewritten and a record appended, the header kept",
       [](const std::string& Path, bool Plus) { RewriteInPlace(Path, Grown(Plus, true)); }},
  };
  for (const bool Plus : {false, true}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Plus ? ", EDF+" : ", EDF"));
      const std::string Path = Place(Dir, "night.edf", EegAndEog(Plus, false));
      // "Long after": any time back counts, once the clock's tick of the last write has passed.
      const int64_t Margin = TCustomBaseEDFFile::SetStatusTimeMargin(C.Settled ? -1 : 2);
      if (C.Settled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto File = OpenBuffered(Plus, Path);
      ASSERT_TRUE(File->Valid());
      ASSERT_EQ(File->SignalInfo(0).Label(), "EEG C3-A2");
      // Record 0 is read while the file is still unchanged, so that it can be asked for again
      // after the rewrite, when even a cached copy must be withheld.
      File->ReadDataRecord(0);
      EXPECT_GE(File->RecordBuffer()[0], 0);
      EXPECT_EQ(File->CheckFileOnDisk(), TFileOnDisk::Unchanged);
      // The margin belongs to the class and not to this object. The former value is put back so
      // that the setting does not carry over to other files and cases.
      TCustomBaseEDFFile::SetStatusTimeMargin(Margin);

      const ino_t Inode = InodeOf(Path);
      C.Rewrite(Path, Plus);
      ASSERT_EQ(InodeOf(Path), Inode);
      const TRaised First = ReadDataRecordRaised(*File, 20);
      EXPECT_EQ(First.Class, "EDataFileChanged");
      EXPECT_EQ(First.Text, Path +
                                ": The file was changed by another program after it was opened. Nothing more is read "
                                "from it, so that no signal is drawn under the label of another: close the file and "
                                "open it again.");
      EXPECT_TRUE(First.FirstNotice);
      EXPECT_TRUE(File->ChangedOnDisk());
      // The record read before is no longer served from the cache either; the notice is not repeated.
      const TRaised Again = ReadDataRecordRaised(*File, 0);
      EXPECT_EQ(Again.Class, "EDataFileChanged");
      EXPECT_FALSE(Again.FirstNotice);
      // The fill value 12345 occurs in neither signal, whose samples stay between -1000 and 999.
      // If it is still there after all the refused reads, none of them wrote into the buffer.
      TDynSmallIntArray Buffer(static_cast<size_t>(File->RecordSize()), 12345);
      for (int32_t R = 0; R < File->FileInfo().NumberOfRecords(); ++R) EXPECT_FALSE(File->ReadRecord(R, Buffer)) << R;
      EXPECT_EQ(Buffer, TDynSmallIntArray(static_cast<size_t>(File->RecordSize()), 12345));
      // One entry remains after more than forty refused reads: the change is recorded once for the
      // file, not once per record.
      EXPECT_EQ(File->Errors().GetCodes(), TDynIntegerArray{EDFErrorChangedOnDisk});
      EXPECT_EQ(File->Errors().Message(0).Text, "\"" + Path + "\": " + TCustomBaseEDFFile::ChangedOnDiskReason());

      // Opened again, the file is read as it is now.
      File->SetActive(false);
      File->SetActive(true);
      EXPECT_FALSE(File->ChangedOnDisk());
      File->ReadDataRecord(20);
      // Where the signals were swapped, signal 0 is now the EOG and its samples are negative. In
      // the last case only record 0 was rewritten, so record 20 still holds the EEG and must not
      // be negative.
      EXPECT_EQ(File->RecordBuffer()[0] < 0, std::string(C.Name).starts_with("signals swapped"));
    }
  }
}

// A recorder still writing the open recording: records appended under the same header leave every record known
// readable, those read before and those not, and the file does not count as changed; only the records known are
// counted.
TEST(EDFFile, ARecordingThatGrowsUnderItsHeaderIsStillRead) {
  TTempFolder Dir;
  for (const bool Plus : {false, true}) {
    SCOPED_TRACE(Plus ? "EDF+" : "EDF");
    const tb::EdfBuilder B = EegAndEog(Plus, false);
    const std::string Path = Place(Dir, "growing.edf", B);
    auto File = OpenBuffered(Plus, Path);
    File->ReadDataRecord(0);
    for (int Growth = 0; Growth < 2; ++Growth) {
      // The first round leaves 41 records in the file and the second adds one of zero bytes,
      // making 42. The header and the first 40 records are rewritten with the same bytes, so only
      // the length and the file times differ.
      RewriteInPlace(Path, Grown(Plus, false) + std::string(Growth * B.RecordSize(), '\0'));
      File->ReadDataRecord(20 + Growth);
      EXPECT_EQ(File->RecordBuffer()[0], B.DigitalSample(0, 20 + Growth, 0));
      EXPECT_FALSE(File->ChangedOnDisk());
      EXPECT_EQ(File->Errors().Count(), 0u) << File->Errors().GetText();
    }
    File->ReadDataRecord(0);
    EXPECT_EQ(File->RecordBuffer()[0], B.DigitalSample(0, 0, 0));
    // The count stays as it was at opening although the file now holds 42 records. Appended
    // records are not picked up by a file that is already open.
    EXPECT_EQ(File->FileInfo().NumberOfRecords(), 40);
  }
}

// A recording that loses its end while open is reported as cut short, as before: the records it still
// holds are read, the lost ones are named missing, and the file does not count as changed. (Records
// larger than a small file: the stream's read-ahead block of the opening does not hold the lost ones.)
TEST(EDFFile, ARecordingCutShortWhileOpenStillReadsWhatItHolds) {
  TTempFolder Dir;
  for (const bool Plus : {false, true}) {
    SCOPED_TRACE(Plus ? "EDF+" : "EDF");
    // With 2048 samples per signal a plain record takes 2 * 2048 * 2 = 8192 bytes, and an EDF+
    // record 20 more for its annotations.
    const tb::EdfBuilder B = EegAndEog(Plus, false, 2048);
    const std::string Path = Place(Dir, "cut.edf", B);
    auto File = OpenBuffered(Plus, Path);
    File->ReadDataRecord(0);
    // The cut falls exactly on a record boundary, at 768 + 30 * 8192 = 246528 bytes for the plain
    // file. Records 0 to 29 are whole and 30 to 39 are gone.
    const int64_t Kept = B.HeaderSize() + 30 * B.RecordSize();
    std::filesystem::resize_file(Path, static_cast<uintmax_t>(Kept));
    File->ReadDataRecord(20);
    EXPECT_EQ(File->RecordBuffer()[0], B.DigitalSample(0, 20, 0));
    const TRaised Missing = ReadDataRecordRaised(*File, 35);
    EXPECT_EQ(Missing.Class, "EDataFileRecordUnreadable");
    EXPECT_EQ(Missing.Text, Path + ": The file is shorter than its header says: it holds " + std::to_string(Kept) +
                                " bytes, not the " + std::to_string(B.FileSize()) +
                                " bytes of its header and 40 data records; data record 35 is missing.");
    EXPECT_EQ(File->CheckFileOnDisk(), TFileOnDisk::CutShort);
    EXPECT_FALSE(File->ChangedOnDisk());
    // Record 29 ends at the very last byte kept. It is read after the failure on record 35, so a
    // missing record must not stop the reading of those still held, unlike a changed file, which
    // delivers nothing more.
    File->ReadDataRecord(29);
    EXPECT_EQ(File->RecordBuffer()[0], B.DigitalSample(0, 29, 0));
  }
}

}  // namespace
}  // namespace quorvel
