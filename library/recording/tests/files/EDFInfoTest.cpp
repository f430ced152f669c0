// Header snapshots: what is copied from an EDF+ and a plain EDF recording, the lenient
// second opening, and files that give no snapshot.
#include "recording/files/EDFInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EDFTestSupport.h"
#include "foundation/DateTime.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {
namespace {

using edftest::Place;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::MainField;
using testsupport::TTempFolder;

// Describes one EEG signal only, so a plain file built from it reports a signal count of 1, and
// the EDF+ test gets to 2 by adding an annotation signal. The builder is returned by value, so
// each test can alter its own without affecting the other.
EdfBuilder TwoSignals(EdfFormat Format) {
  EdfBuilder Builder;
  Builder.Format(Format)
      .Patient("P-0001 F 16-SEP-1987 Test_Subject")
      .Start(2023, 3, 4, 22, 15, 30)
      .RecordDuration(30)
      .Records(4)
      .AddSignal(EdfSignal("EEG C3-A2")
                     .Transducer("AgAgCl electrode")
                     .Dimension("uV")
                     .Physical(-250.5, 250.5)
                     .Digital(-2048, 2047)
                     .Prefiltering("HP:0.3Hz LP:35Hz")
                     .SamplesPerRecord(3000));
  return Builder;
}

TEST(EDFInfoTest, SnapshotOfAnEDFplusFile) {
  TTempFolder Folder;
  EdfBuilder Builder = TwoSignals(EdfFormat::EdfPlusC);
  Builder.Recording("Startdate 04-MAR-2023 ADM-7 Tech Device free_text").AddAnnotationSignal();
  // One onset for each of the 4 records, spaced by the 30 s record duration. The first onset,
  // 0.25, moves the recording start a quarter second past the whole-second time in the header.
  Builder.RecordOnsets({0.25, 30.25, 60.25, 90.25});
  const std::string Name = Place(Folder, "plus.edf", Builder);

  const auto Info = TEDFInfo::Create(Name);
  ASSERT_TRUE(Info->Valid());
  EXPECT_TRUE(Info->IsEDFplus());
  EXPECT_EQ(Info->FileName(), Name);
  const TEDFInfoFileInfo* Header = Info->FileInfo();
  // Stops the test here on a null header, since the lines below dereference it.
  ASSERT_NE(Header, nullptr);
  EXPECT_EQ(Header->Version, "0");
  // An EDF header takes 256 bytes for the main part and 256 for each signal: with two signals, 256
  // + 2 * 256 = 768.
  EXPECT_EQ(Header->HeaderBytes, 3 * 256);
  EXPECT_EQ(Header->NumberOfRecords, 4);
  EXPECT_EQ(Header->NumberOfSignals, 2);
  EXPECT_EQ(Header->Reserved, "EDF+C");
  EXPECT_EQ(Header->RecordDuration, 30);
  EXPECT_EQ(Header->PatientInfo.Code(), "P-0001");
  // The header stores the name as Test_Subject, because spaces separate the subfields; reading it
  // turns the underscore back into a space.
  EXPECT_EQ(Header->PatientInfo.Name(), "Test Subject");
  EXPECT_EQ(Header->PatientInfo.Sex(), 'F');
  EXPECT_EQ(Header->PatientInfo.BirthDate(), EncodeDate(1987, 9, 16));
  EXPECT_EQ(Header->RecordingInfo.AdminCode(), "ADM-7");
  EXPECT_EQ(Header->RecordingInfo.Equipment(), "Device");
  // The start includes the sub-second start of EDF+; the end follows the last record.
  const IHPDateTime Start = Header->Start();
  ASSERT_TRUE(Start);
  EXPECT_EQ(Start->DatePart(), EncodeDate(2023, 3, 4));
  // 22:15:30 is 80130 s after midnight, and the first onset adds 0.25 s. Integer picoseconds hold
  // this exactly, so no tolerance is needed.
  EXPECT_EQ(Start->Picoseconds(), (22 * 3600 + 15 * 60 + 30) * PicosecondsPerSecond + PicosecondsPerSecond / 4);
  // 4 records of 30 s give 120 s. This must run before Start is shifted below.
  EXPECT_NEAR(static_cast<double>(Header->End()->SecondsSince(Start)), 120.0, 1e-9);
  // Every read hands out a new copy.
  Start->AddSeconds(100);
  EXPECT_EQ(Header->Start()->Picoseconds() % PicosecondsPerSecond, PicosecondsPerSecond / 4);
  // Both temporaries live until the comparison ends, so the second object cannot reuse the address
  // of the first.
  EXPECT_NE(Header->Start().get(), Header->Start().get());

  ASSERT_EQ(Info->Signals().Count(), 2);
  const TEDFInfoSignalInfo& Eeg = Info->Signals().Items(0);
  EXPECT_EQ(Eeg.Label, "EEG C3-A2");
  EXPECT_EQ(Eeg.Transducer, "AgAgCl electrode");
  EXPECT_EQ(Eeg.PhysicalDimension, "uV");
  // 250.5 has an exact binary form, so the limits can be compared without a tolerance.
  EXPECT_EQ(Eeg.PhysicalMinimum, -250.5);
  EXPECT_EQ(Eeg.PhysicalMaximum, 250.5);
  EXPECT_EQ(Eeg.DigitalMinimum, -2048);
  EXPECT_EQ(Eeg.DigitalMaximum, 2047);
  EXPECT_EQ(Eeg.Prefiltering, "HP:0.3Hz LP:35Hz");
  EXPECT_EQ(Eeg.SamplesPerRecord, 3000);
  EXPECT_EQ(Info->Signals().Items(1).Label, "EDF Annotations");
  EXPECT_EQ(Info->Signals().Items(1).DigitalMinimum, -32768);
}

TEST(EDFInfoTest, PlainAndLenientFiles) {
  TTempFolder Folder;
  // A start date without leading zeros is valid only under the lenient rules.
  EdfBuilder Lenient = TwoSignals(EdfFormat::Edf);
  // Overwrites the date field set by Start(). The same day must still come out: 4.3.23 is read as
  // 4 March 2023.
  Lenient.RawField(MainField::StartDate, "4.3.23");
  const auto Info = TEDFInfo::Create(Place(Folder, "lenient.edf", Lenient));
  ASSERT_TRUE(Info->Valid());
  EXPECT_FALSE(Info->IsEDFplus());
  // The plain patient field is parsed by the EDF+ subfield rules as well.
  EXPECT_EQ(Info->FileInfo()->PatientInfo.Code(), "P-0001");
  EXPECT_EQ(Info->FileInfo()->Start()->DatePart(), EncodeDate(2023, 3, 4));
  EXPECT_EQ(Info->FileInfo()->Reserved, "");
  EXPECT_EQ(Info->Signals().Count(), 1);

  // From an open file object, which stays open.
  TEDFFile File;
  File.SetFileName(Folder.File("lenient.edf"));
  File.SetReadOnly(true);
  // The short start date in this file needs the lenient rules, and the settings are made before
  // SetActive opens the file.
  File.SetStrict(false);
  File.SetActive(true);
  const auto FromFile = TEDFInfo::CreateFromFile(File);
  EXPECT_TRUE(FromFile->Valid());
  EXPECT_FALSE(FromFile->IsEDFplus());
  EXPECT_EQ(FromFile->FileName(), Folder.File("lenient.edf"));
  EXPECT_TRUE(File.Active());
}

TEST(EDFInfoTest, FilesWithoutSnapshot) {
  TTempFolder Folder;
  // The temporary stream closes at the end of this statement, so the text is on disk before Create
  // reads it. Its 15 bytes are far short of a 256-byte main header.
  std::ofstream(Folder.File("junk.edf")) << "not a recording";
  // Three kinds of failure: content that is too short, a name that was never created, and a folder
  // instead of a file.
  for (const std::string& Name : {Folder.File("junk.edf"), Folder.File("missing.edf"), Folder.Path()}) {
    SCOPED_TRACE(Name);
    const auto Info = TEDFInfo::Create(Name);
    // Create still returns an object on failure, so callers test Valid() before using FileInfo(),
    // which is null here. Signals() can still be called and is empty.
    EXPECT_FALSE(Info->Valid());
    EXPECT_FALSE(Info->IsEDFplus());
    EXPECT_EQ(Info->FileInfo(), nullptr);
    EXPECT_EQ(Info->Signals().Count(), 0);
  }
}

}  // namespace
}  // namespace quorvel
