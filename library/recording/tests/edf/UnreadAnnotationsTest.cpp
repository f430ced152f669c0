// The one refusal of every reader of a file's annotations that were not read whole: over small scoring files with
// one TAL byte changed, or with records shifted by a byte too many, it names the file, the reader's loss and each
// record; a file read whole is never refused.
#include "recording/edf/UnreadAnnotations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/StageScenarios.h"

namespace quorvel {
namespace {

TEST(UnreadAnnotations, EveryReaderRefusesAFileWithAnUnreadableRecordInItsOwnWords) {
  testsupport::TTempFolder Folder;
  const std::string Path = Folder.File("night_jd.edf");
  testsupport::WriteScoringWithADamagedRecord(Path, "W1233R", 3);
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Path, false, true, false), 0);
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
  ASSERT_NE(File, nullptr);
  const std::string Record =
      "Annotations of data record 3 cannot be read: an onset is malformed, has no sign or lies "
      "beyond any date";
  struct TCase {
    TAnnotationsUse Use;
    std::string Words;
  };
  const std::vector<TCase> Cases{
      {TAnnotationsUse::Report,
       "No report is made from %s: its annotations were not read whole, so the report would "
       "leave out what they hold."},
      {TAnnotationsUse::Hypnogram,
       "No hypnogram is read from %s: its annotations were not read whole, so the "
       "hypnogram would leave out the sleep stages they hold."},
      {TAnnotationsUse::Export,
       "No export is made from %s: its annotations were not read whole, so the export would "
       "leave out what they hold."},
      {TAnnotationsUse::Scoring,
       "Scoring cannot start in %s: its annotations were not read whole, so scoring would "
       "take what they hold as never marked."},
      {TAnnotationsUse::Import,
       "No annotations are imported from %s: its annotations were not read whole, so the "
       "import would leave out what they hold."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Words);
    std::string Words = C.Words;
    Words.replace(Words.find("%s"), 2, Path);
    std::string InOneLine = Words;
    InOneLine += " ";
    InOneLine += Record;
    std::string InLines = Words;
    InLines += "\r\n\r\n";
    InLines += Record;
    EXPECT_EQ(UnreadAnnotationsRefusal(*File, C.Use, false), InOneLine);
    EXPECT_EQ(UnreadAnnotationsRefusal(*File, C.Use, true), InLines);
  }
  // The records around the damaged one are read: their stages are there.
  std::vector<std::string> Texts;
  for (int32_t I = 0; I < File->Annotations().Count(); ++I) Texts.push_back(File->Annotations().Items(I)->Text());
  EXPECT_EQ(Texts, (std::vector<std::string>{"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3",
                                             "Sleep stage R"}));
}

TEST(UnreadAnnotations, AFileReadWholeIsNeverRefused) {
  testsupport::TTempFolder Folder;
  const std::string Whole = Folder.File("whole.edf");
  testsupport::WriteScoringWithADamagedRecord(Whole, "W1233R", -1);
  // A first record one byte too long: only that record's annotations fail.
  const std::string Long = Folder.File("long.edf");
  testsupport::WriteScoringWithALongFirstRecord(Long);
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Whole, false, true, false), 0);
  ASSERT_EQ(List.Add(Long, false, true, false), 1);
  EXPECT_EQ(UnreadAnnotationsRefusal(dynamic_cast<TCustomEDFPlusFile&>(*List.Files(0)), TAnnotationsUse::Export, true),
            "");
  auto& Damaged = dynamic_cast<TCustomEDFPlusFile&>(*List.Files(1));
  EXPECT_EQ(UnreadAnnotationRecordsText(Damaged, " | "),
            "Annotations of data record 0 cannot be read: the last annotation list has no closing byte 0");
}

// A file cut short in its last record is not read whole: the record left out is named. Bytes after the records the
// header gives are no record: such a file is read whole.
TEST(UnreadAnnotations, AFileCutShortIsRefusedBytesAfterItsRecordsAreNot) {
  testsupport::TTempFolder Folder;
  const std::string Short = Folder.File("short.edf");
  testsupport::WriteScoringWithADamagedRecord(Short, "W122", -1);
  const auto Size = static_cast<int64_t>(std::filesystem::file_size(Short));
  std::filesystem::resize_file(Short, static_cast<uintmax_t>(Size - 10));
  const std::string Longer = Folder.File("longer.edf");
  testsupport::WriteScoringWithADamagedRecord(Longer, "W122", -1);
  testsupport::WriteWholeFile(Longer, testsupport::ReadWholeFile(Longer) + "trailing");
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Short, false, true, false), 0);
  ASSERT_EQ(List.Add(Longer, false, true, false), 1);
  EXPECT_EQ(
      UnreadAnnotationsRefusal(dynamic_cast<TCustomEDFPlusFile&>(*List.Files(0)), TAnnotationsUse::Hypnogram, false),
      "No hypnogram is read from " + Short +
          ": its annotations were not read whole, so the hypnogram would leave out the sleep stages they hold. "
          "The last data record is cut short (70 of 80 bytes): it is left out");
  EXPECT_EQ(
      UnreadAnnotationsRefusal(dynamic_cast<TCustomEDFPlusFile&>(*List.Files(1)), TAnnotationsUse::Hypnogram, false),
      "");
}

// A save that cannot rewrite a record not read whole fails and says why, naming the record, where the scoring's save
// box shows it; the record keeps its bytes.
TEST(UnreadAnnotations, ASaveOverARecordNotReadWholeNamesItsCause) {
  testsupport::TTempFolder Folder;
  const std::string Path = Folder.File("night_jd.edf");
  testsupport::WriteScoringWithADamagedRecord(Path, "W123", 2);
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Path, false, false, false), 0);
  auto& File = dynamic_cast<TCustomEDFPlusFile&>(*List.Files(0));
  ASSERT_FALSE(File.ReadOnly());
  const std::string Before = testsupport::ReadWholeFile(Path);
  ASSERT_GE(File.Annotations().Add("Snore", 0, 2, 65), 0);
  const size_t Known = File.Errors().Count();
  EXPECT_FALSE(File.SaveAnnotations());
  ASSERT_EQ(File.Errors().Count(), Known + 1);
  EXPECT_EQ(File.Errors().Message(Known).Text,
            "The annotations are not saved: those of data record 2 were not read whole (an onset is malformed, has no "
            "sign or lies beyond any date)");
  EXPECT_EQ(testsupport::ReadWholeFile(Path), Before);
}

}  // namespace
}  // namespace quorvel
