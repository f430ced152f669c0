// The one save of an annotation file over files another program wrote (records of 100, 498 and 16,384 bytes,
// records of duration 0 and of 1 s, one record and many, two annotation signals, a consensus of one record sized to
// its TALs) and edits that outgrow their records (a long text, 2,000 events, an analysis result, a stage): every
// annotation reads back once, by EDFlib and by our reader, or, when the disk fails, the folder is byte for byte as it
// was and the list in memory whole; and the layout that puts annotations into records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EDFTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "recording/annotations/AnnotationRecordLayout.h"
#include "recording/annotations/TALCodec.h"
#include "recording/edf/AnnotationFileSave.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFHeader.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/recording/CheckerFindings.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

using namespace edftest;

// One annotation as a reader gives it back: "signal|onset in 100 ns|duration in 100 ns|text".
using TAnnotationKeys = std::multiset<std::string>;

std::string Key(int32_t Signal, long double Onset, long double Duration, const std::string& Text) {
  return std::to_string(Signal) + "|" + std::to_string(std::llround(static_cast<double>(Onset * 1e7L))) + "|" +
         std::to_string(std::llround(static_cast<double>(Duration * 1e7L))) + "|" + Text;
}

TAnnotationKeys KeysOf(TCustomEDFplusAnnotationList& List) {
  TAnnotationKeys Keys;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Keys.insert(Key(A->AnnotationSignal(), A->Onset(), A->Duration(), A->Text()));
  }
  return Keys;
}

std::unique_ptr<TBufferedEDFplusFile> OpenForWriting(const std::string& Path) {
  auto File = std::make_unique<TBufferedEDFplusFile>();
  File->SetFileName(Path);
  File->SetReadOnly(false);
  File->SetAnnotationLoadMode(AnnotationsAtOpening);
  File->SetActive(true);
  return File;
}

// What our reader finds in the file at Path.
TAnnotationKeys ReadOurs(const std::string& Path) {
  TBufferedEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetStrict(false);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  EXPECT_TRUE(File.Valid()) << Path;
  EXPECT_FALSE(File.AnnotationErrors().HasCode(AnnotationErrorDamagedRecord)) << File.AnnotationErrors().GetText();
  return KeysOf(File.Annotations());
}

#ifdef QUORVEL_HAVE_EDFLIB
// What EDFlib finds in the EDF+C file at Path (signal 0 for all: EDFlib does not say which signal held an
// annotation; texts longer than it reads are cut as it cuts them).
TAnnotationKeys ReadEDFlib(const std::string& Path) {
  TAnnotationKeys Keys;
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
    return Keys;
  }
  for (long long I = 0; I < Header.annotations_in_file; ++I) {
    edf_annotation_struct A{};
    EXPECT_EQ(edf_get_annotation(Header.handle, static_cast<int>(I), &A), 0);
    // A duration EDFlib calls "not present" is 0 to us.
    const long long Duration = A.duration_l < 0 ? 0 : A.duration_l;
    // EDFlib counts onsets from the first sample, we from the header's second.
    Keys.insert("0|" + std::to_string(A.onset + Header.starttime_subsecond) + "|" + std::to_string(Duration) + "|" +
                A.annotation);
  }
  edfclose_file(Header.handle);
  return Keys;
}

// Keys as EDFlib gives them: every signal as 0, texts cut to its longest.
TAnnotationKeys AsEDFlibReads(const TAnnotationKeys& Keys) {
  TAnnotationKeys Result;
  for (const std::string& K : Keys) {
    const size_t Text = K.find('|', K.find('|', K.find('|') + 1) + 1) + 1;
    Result.insert("0" + K.substr(K.find('|'), Text - K.find('|')) + K.substr(Text, EDFLIB_MAX_ANNOTATION_LEN));
  }
  return Result;
}
#endif

// The night's annotations as a peer program stored them: stages over 30 minutes, lights, two split marks and
// four respiratory events.
struct TStored {
  double Onset;
  double Duration;  // 0: none written
  const char* Text;
};
const std::vector<TStored> Night = {
    {0, 300, "Sleep stage W"},   {29.7, 0, "Lights off"},          {300, 300, "Sleep stage 1"},
    {600, 600, "Sleep stage 2"}, {620.5, 12, "Obstructive apnea"}, {700, 15, "Hypopnea"},
    {900, 0, "Split report"},    {1200, 600, "Sleep stage R"},     {1250, 20, "Central apnea"},
    {1400, 12, "Hypopnea"},      {1500, 0, "!Split report"},       {1790, 0, "Lights on"},
};

std::optional<double> DurationOf(const TStored& S) {
  return S.Duration > 0 ? std::optional<double>(S.Duration) : std::nullopt;
}

// A file as another program wrote it.
struct TShape {
  const char* Name;
  std::function<tb::EdfBuilder()> Make;
  bool Continuous;     // EDFlib reads EDF+C files only
  bool SampledSignal;  // signal 0 holds samples, which a save must keep
};

tb::EdfBuilder AnnotationsOnly(double RecordDuration) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 3, 1, 22, 0, 0).RecordDuration(RecordDuration);
  return B;
}

// Two samples a record whose values a save must leave as they were.
tb::EdfSignal SampledEeg() {
  return tb::EdfSignal("EEG C3")
      .Physical(-200, 200)
      .Digital(-2048, 2047)
      .SamplesPerRecord(2)
      .DigitalValues([](int64_t I) { return static_cast<int>(I * 37 % 4000) - 2000; });
}

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> List = {
      {"one record of duration 0, 498 bytes",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.Records(1).AddAnnotationSignal(249);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       },
       true, false},
      {"one record of duration 0, 498 bytes, starting 0.4 s after its header's second",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.RecordOnsets({0.4}).AddAnnotationSignal(249);
         for (const TStored& S : Night) B.Annotate(S.Onset + 0.4, S.Text, DurationOf(S));
         return B;
       },
       true, false},
      {"records of duration 0, two annotation signals of 100 and 40 bytes",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.Records(static_cast<int64_t>(Night.size())).AddAnnotationSignal(50).AddAnnotationSignal(20);
         for (size_t I = 0; I < Night.size(); ++I) {
           B.AnnotateInRecord(static_cast<int64_t>(I), Night[I].Onset, Night[I].Text, DurationOf(Night[I]));
           if (I % 4 == 0) B.AnnotateInRecord(static_cast<int64_t>(I), Night[I].Onset + 1, "Snore", std::nullopt, 1);
         }
         return B;
       },
       true, false},
      {"records of duration 0, 100 bytes each",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.Records(static_cast<int64_t>(Night.size())).AddAnnotationSignal(50);
         for (size_t I = 0; I < Night.size(); ++I)
           B.AnnotateInRecord(static_cast<int64_t>(I), Night[I].Onset, Night[I].Text, DurationOf(Night[I]));
         return B;
       },
       true, false},
      {"EDF+D records of duration 0, 100 bytes each",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.Format(tb::EdfFormat::EdfPlusD).AddAnnotationSignal(50);
         std::vector<double> Onsets;
         for (const TStored& S : Night) Onsets.push_back(S.Onset);
         B.RecordOnsets(Onsets);
         for (size_t I = 0; I < Night.size(); ++I)
           B.AnnotateInRecord(static_cast<int64_t>(I), Night[I].Onset, Night[I].Text, DurationOf(Night[I]));
         return B;
       },
       false, false},
      {"one record of duration 0, 16384 bytes",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(0);
         B.Records(1).AddAnnotationSignal(8192);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       },
       true, false},
      {"1-s records with samples, 100 bytes of annotations each",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(1);
         B.Records(1800);
         B.AddSignal(SampledEeg());
         B.AddAnnotationSignal(50);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       },
       true, true},
      {"EDF+D 1-s records with samples and a gap",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(1);
         B.Format(tb::EdfFormat::EdfPlusD);
         std::vector<double> Onsets;
         for (int R = 0; R < 1800; ++R) Onsets.push_back(R < 900 ? R : R + 60);
         B.RecordOnsets(Onsets);
         B.AddSignal(SampledEeg());
         B.AddAnnotationSignal(50);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       },
       false, true},
      {"1-s records with samples and two annotation signals",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(1);
         B.Records(1800);
         B.AddSignal(SampledEeg());
         B.AddAnnotationSignal(32).AddAnnotationSignal(20);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         B.Annotate(100.5, "Snore", std::nullopt, 1).Annotate(1100.5, "Snore", 2.0, 1);
         return B;
       },
       true, true},
      {"a consensus: one record of 1,800 s sized to its TALs",
       [] {
         tb::EdfBuilder B = AnnotationsOnly(1800);
         B.Records(1).AddAnnotationSignal(0);
         for (const TStored& S : Night)
           if (std::string(S.Text).rfind("Sleep stage", 0) == 0) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       },
       true, false},
  };
  return List;
}

// What the scorer did before the save.
struct TEdit {
  const char* Name;
  std::function<void(TCustomEDFplusAnnotationList&)> Apply;
};

// An analysis result as the analyses store it: a document in one annotation, with its events.
std::string AnalysisResult() {
  std::string Text = "<?xml version=\"1.0\"?><AnalysisResult><Name>Oxygen Saturation histogram</Name><Table>";
  for (int Percent = 50; Percent <= 100; ++Percent)
    Text += "<Row><Level>" + std::to_string(Percent) + "</Level><Seconds>" + std::to_string(Percent * 7 % 61) +
            "</Seconds></Row>";
  return Text + "</Table></AnalysisResult>";
}

const std::vector<TEdit>& Edits() {
  static const std::vector<TEdit> List = {
      {"a 2-KB text",
       [](TCustomEDFplusAnnotationList& L) {
         std::string Text = "Note:";
         while (Text.size() < 2048) Text += " the patient woke and asked for water";
         ASSERT_GE(L.Add(Text, 0, 0, 610.25L), 0);
       }},
      {"2,000 events",
       [](TCustomEDFplusAnnotationList& L) {
         L.BeginUpdate();
         for (int I = 0; I < 2000; ++I)
           ASSERT_GE(L.Add(I % 2 == 0 ? "Limb movement" : "Arousal", 0, 1.5L, 0.9L * I), 0);
         L.EndUpdate();
       }},
      {"an analysis result",
       [](TCustomEDFplusAnnotationList& L) {
         ASSERT_GE(L.Add(AnalysisResult(), 0, 0, 0), 0);
         for (const long double Onset : {200.0L, 640.0L, 1210.0L, 1420.0L})
           ASSERT_GE(L.Add("Desaturation@@SaO2", 0, 20, Onset), 0);
       }},
      {"a stage", [](TCustomEDFplusAnnotationList& L) { ASSERT_GE(L.Add("Sleep stage 3", 0, 30, 1230), 0); }},
      // A moved onset leaves the list out of order until it sorts again.
      {"a long text, then lights off moved to the end",
       [](TCustomEDFplusAnnotationList& L) {
         ASSERT_GE(L.Add(std::string(700, 'n'), 0, 0, 5), 0);
         for (int32_t I = 0; I < L.Count(); ++I)
           if (L.Items(I)->Text() == "Lights off") L.Items(I)->SetOnset(1795);
       }},
  };
  return List;
}

enum class TFault { None, FullDisk, FailedRecordWrite };

// The bytes of a data record of the file at Path, as its header gives them.
int64_t RecordBytesOf(const std::string& Path) {
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetStrict(false);
  File.Open();
  return int64_t{2} * File.RecordSize();
}

// Counts the writes of a save.
int64_t& Writes() {
  static int64_t Count = 0;
  return Count;
}

// One file shape per test, so that the shards share the table out.
class AnnotationFileSave : public ::testing::TestWithParam<size_t> {};

TEST_P(AnnotationFileSave, EverySaveIsWholeOrNothing) {
  TTempFolder Dir;
  {
    const TShape& Shape = Shapes()[GetParam()];
    const tb::EdfBuilder B = Shape.Make();
    for (const TEdit& Edit : Edits()) {
      for (const TFault Fault : {TFault::None, TFault::FullDisk, TFault::FailedRecordWrite}) {
        SCOPED_TRACE(std::string(Shape.Name) + ", " + Edit.Name + ", fault " + std::to_string(static_cast<int>(Fault)));
        const std::string Path = Place(Dir, "scores/PSG01_jd.edf", B);
        // The save writes as often on a copy of the file as on the file: the last of its writes is a record's.
        int64_t LastWrite = 0;
        if (Fault == TFault::FailedRecordWrite) {
          const std::string Dry = Place(Dir, "dry/PSG01_jd.edf", B);
          auto File = OpenForWriting(Dry);
          Edit.Apply(File->Annotations());
          Writes() = 0;
          SetDiskHook([](const TDiskCall& Call) -> int64_t {
            if (Call.Operation == TDiskOperation::Write) ++Writes();
            return PerformDiskCall(Call);
          });
          ASSERT_TRUE(SaveAnnotationFile(*File));
          SetDiskHook(nullptr);
          LastWrite = Writes();
        }
        const auto Before = testsupport::FolderListing(Dir.File("scores"));
        auto File = OpenForWriting(Path);
        ASSERT_TRUE(File->Valid());
        TCustomEDFplusAnnotationList& List = File->Annotations();
        Edit.Apply(List);
        const TAnnotationKeys Expected = KeysOf(List);
        if (Fault != TFault::None) {
          Writes() = 0;
          SetDiskHook([Fault, LastWrite](const TDiskCall& Call) -> int64_t {
            const bool Fails = Fault == TFault::FullDisk
                                   ? Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open
                                   : Call.Operation == TDiskOperation::Write && ++Writes() == LastWrite;
            if (!Fails) return PerformDiskCall(Call);
            errno = Fault == TFault::FullDisk ? ENOSPC : EIO;
            return -1;
          });
          const size_t Known = File->Errors().Count();
          EXPECT_FALSE(SaveAnnotationFile(*File));
          SetDiskHook(nullptr);
          // Nothing of the save is on disk, nothing beside the file is left; the list keeps every edit.
          EXPECT_EQ(testsupport::FolderListing(Dir.File("scores")), Before);
          EXPECT_EQ(KeysOf(List), Expected);
          EXPECT_TRUE(List.IsModified());
          ASSERT_EQ(File->Errors().Count(), Known + 1);
          const std::string Said = File->Errors().Message(Known).Text;
          EXPECT_EQ(Said.rfind("Saving the annotations failed: ", 0), 0u) << Said;
          EXPECT_NE(Said.find(SystemErrorText(Fault == TFault::FullDisk ? ENOSPC : EIO)), std::string::npos) << Said;
        }
        // Saved at last (the disk back), every annotation once.
        ASSERT_TRUE(SaveAnnotationFile(*File)) << File->Errors().GetText();
        EXPECT_FALSE(File->Annotations().IsModified());
        EXPECT_EQ(KeysOf(File->Annotations()), Expected);
        File.reset();
        EXPECT_EQ(ReadOurs(Path), Expected);
        // The checker finds nothing to say, but that a record larger than EDF+ recommends (the one record of a
        // consensus that takes 2,000 events) is larger, and that an annotation lies in a record before its own where
        // its own was crowded (the events of a gap between records); never in a later one.
        std::vector<std::string> Findings;
        if (RecordBytesOf(Path) > EDFRecommendedRecordBytes)
          Findings = {"0: Extended file header errors and warnings:",
                      "1004: - The datarecord size is larger than the recommended maximum size (61440)", "0: "};
        std::vector<std::string> Said = testsupport::CheckerFindings(Path);
        std::erase_if(Said, [](const std::string& Line) {
          int In = 0, Own = 0;
          return std::sscanf(Line.c_str(), "1012: Wrong datarecord (%d should be %d)", &In, &Own) == 2 && In < Own;
        });
        EXPECT_EQ(Said, Findings) << Path;
#ifdef QUORVEL_HAVE_EDFLIB
        if (Shape.Continuous) {
          EXPECT_EQ(ReadEDFlib(Path), AsEDFlibReads(Expected));
        }
#endif
        if (Shape.SampledSignal) {
          // The samples as they were.
          auto Saved = OpenForWriting(Path);
          for (int32_t R = 0; R < 1800; R += 7) {
            Saved->ReadDataRecord(R);
            const int32_t Offset = Saved->SignalInfo(0).RecordOffset();
            for (int32_t K = 0; K < 2; ++K)
              ASSERT_EQ(Saved->RecordBuffer()[static_cast<size_t>(Offset + K)], B.DigitalSample(0, R, K)) << R;
          }
        }
        std::filesystem::remove_all(Dir.File("scores"));
        std::filesystem::remove_all(Dir.File("dry"));
      }
    }
  }
}

// What stops every save of a file, in place or written anew alike, with one reason in the same words: a file that is
// no rollback journal at the journal's name (a user's file, a link, a folder; left as it is), and a file that another
// program changed while it was open (left as that program wrote it). Nothing is written, the edit waits in memory,
// and once the name is free again the save goes ahead.
TEST(AnnotationFileSaveRefused, NoSaveGoesAheadWhileTheJournalsNameIsTakenOrTheFileWasChanged) {
  struct TSave {
    const char* Name;
    size_t Shape;
    size_t Edit;
    TInPlaceFit Fit;
  };
  const std::vector<TSave> Saves = {
      {"a save in place", 5, 3, TInPlaceFit::Fits},
      {"a save that writes the file anew", 0, 0, TInPlaceFit::NoRoom},
  };
  struct TObstacle {
    const char* Name;
    std::function<void(const TTempFolder& Dir, const std::string& Path)> Make;
    bool Change;  // made after the file was opened
  };
  const std::vector<TObstacle> Obstacles = {
      {"a user's file at the journal's name",
       [](const TTempFolder&, const std::string& Path) { WriteWholeFile(RollbackJournalPath(Path), "my notes"); },
       false},
      {"a link at the journal's name",
       [](const TTempFolder& Dir, const std::string& Path) {
         std::filesystem::create_symlink(Dir.MakeFile("scores/notes.txt", "my notes"), RollbackJournalPath(Path));
       },
       false},
      {"a folder at the journal's name",
       [](const TTempFolder&, const std::string& Path) {
         std::filesystem::create_directory(RollbackJournalPath(Path));
       },
       false},
      {"another program's change",
       [](const TTempFolder&, const std::string& Path) {
         std::string Bytes = ReadWholeFile(Path);
         Bytes[8] = Bytes[8] == 'Y' ? 'Z' : 'Y';
         RewriteInPlace(Path, Bytes, true);
       },
       true},
  };
  for (const TSave& Save : Saves) {
    for (const TObstacle& Obstacle : Obstacles) {
      SCOPED_TRACE(std::string(Save.Name) + ", " + Obstacle.Name);
      TTempFolder Dir;
      const std::string Path = Place(Dir, "scores/PSG01_jd.edf", Shapes()[Save.Shape].Make());
      const bool Changed = Obstacle.Change;
      if (!Changed) Obstacle.Make(Dir, Path);
      auto File = OpenForWriting(Path);
      ASSERT_TRUE(File->Valid());
      if (Changed) Obstacle.Make(Dir, Path);
      Edits()[Save.Edit].Apply(File->Annotations());
      ASSERT_EQ(File->AnnotationsFitInPlace(), Save.Fit);
      const TAnnotationKeys Edited = KeysOf(File->Annotations());
      const auto Before = testsupport::FolderListing(Dir.File("scores"));
      const size_t Known = File->Errors().Count();
      const std::string Refusal = JournalNameTakenBy(Path);
      EXPECT_EQ(Refusal.empty(), Changed);
      EXPECT_FALSE(SaveAnnotationFile(*File));
      // The save's one reason; the change, when the save found it, also marks the file (its own code).
      std::vector<std::string> Said;
      for (size_t I = Known; I < File->Errors().Count(); ++I)
        if (File->Errors().Message(I).Code != EDFErrorChangedOnDisk) Said.push_back(File->Errors().Message(I).Text);
      EXPECT_EQ(Said, std::vector<std::string>{
                          "Saving the annotations failed: " +
                          (Changed ? "\"" + Path + "\" was changed by another program while it was open" : Refusal)});
      EXPECT_TRUE(File->Errors().HasCode(EDFErrorSaveFailed));
      EXPECT_EQ(testsupport::FolderListing(Dir.File("scores")), Before);
      EXPECT_TRUE(File->Annotations().IsModified());
      EXPECT_EQ(KeysOf(File->Annotations()), Edited);
      if (Changed) continue;
      // The name free again, the same object saves the edit.
      std::filesystem::remove_all(RollbackJournalPath(Path));
      ASSERT_TRUE(SaveAnnotationFile(*File)) << File->Errors().GetText();
      File.reset();
      EXPECT_EQ(ReadOurs(Path), Edited);
    }
  }
}

// The layout: every record's TALs within (100 - reserve) % of its signal's bytes; an annotation in its own record or
// an earlier one, and in an earlier one only for room; signals grow only when they must.
TEST(AnnotationRecordLayout, AnnotationsGoWhereTheyFit) {
  const auto Events = [](int32_t Signal, int Count, long double From, long double Step, int32_t Bytes) {
    std::vector<TAnnotationPlace> Places;
    for (int I = 0; I < Count; ++I) Places.push_back({Signal, From + Step * I, Bytes});
    return Places;
  };
  struct TCase {
    const char* Name;
    TAnnotationRecordShape Shape;
    std::vector<TAnnotationPlace> Annotations;
    std::vector<int32_t> SignalBytes;  // expected
    size_t Records;                    // expected
    bool OwnRecords = false;           // every annotation in the record of its onset
  };
  std::vector<TCase> Cases;
  // 1-s records of 100 bytes (75 to fill): twelve 20-byte events within one second go back over four records.
  std::vector<long double> Seconds;
  for (int R = 0; R < 60; ++R) Seconds.push_back(R);
  Cases.push_back({"a crowded second", {1, true, Seconds, {100}, 25}, Events(0, 12, 30.1L, 0.01L, 20), {100}, 60});
  // One TAL of 400 bytes: every record's signal grows to hold it with the time-keeping TAL, within the budget.
  std::vector<TAnnotationPlace> Long = Events(0, 3, 10, 10, 20);
  Long.push_back({0, 40, 400});
  Cases.push_back({"a long TAL in 1-s records", {1, true, Seconds, {100, 100}, 25}, Long, {542, 100}, 60, true});
  // Records of duration 0: records are added, and grow only for the long TAL.
  Cases.push_back({"records of duration 0", {0, true, {0.25L}, {100}, 25}, Events(0, 30, 0, 30, 20), {100}, 10});
  Cases.push_back({"records of duration 0, a long TAL", {0, false, {0.25L}, {100}, 25}, Long, {544}, 2});
  // A record of 1,800 s holds everything: it grows to the fewest bytes that hold them within the budget.
  Cases.push_back({"one long record", {1800, true, {0}, {60}, 25}, Events(0, 40, 0, 45, 24), {1288}, 1, true});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAnnotationRecordLayout Layout;
    std::string Error;
    ASSERT_TRUE(LayOutAnnotationRecords(C.Shape, C.Annotations, Layout, Error)) << Error;
    EXPECT_EQ(Layout.SignalBytes, C.SignalBytes);
    ASSERT_EQ(Layout.RecordOnsets.size(), C.Records);
    ASSERT_EQ(Layout.Records.size(), C.Annotations.size());
    std::map<std::pair<int32_t, int32_t>, int64_t> Used;
    for (size_t I = 0; I < C.Annotations.size(); ++I) {
      const int32_t R = Layout.Records[I];
      ASSERT_GE(R, 0);
      ASSERT_LT(static_cast<size_t>(R), C.Records);
      // Never in a record that starts after it (beyond record 0).
      if (R > 0) {
        EXPECT_LE(Layout.RecordOnsets[static_cast<size_t>(R)], C.Annotations[I].Onset) << I;
      }
      if (C.OwnRecords) {
        const auto& Onsets = Layout.RecordOnsets;
        const auto After = std::upper_bound(Onsets.begin(), Onsets.end(), C.Annotations[I].Onset);
        EXPECT_EQ(R, std::max<int32_t>(0, static_cast<int32_t>(After - Onsets.begin()) - 1)) << I;
      }
      if (I > 0 && C.Annotations[I].Signal == C.Annotations[I - 1].Signal) {
        EXPECT_GE(R, Layout.Records[I - 1]) << I;
      }
      Used[{R, C.Annotations[I].Signal}] += C.Annotations[I].Bytes;
    }
    for (auto& [Where, Bytes] : Used) {
      if (Where.second == 0) Bytes += TimeKeepingTALBytes(Layout.RecordOnsets[static_cast<size_t>(Where.first)]);
      EXPECT_LE(Bytes, Layout.SignalBytes[static_cast<size_t>(Where.second)] * 3 / 4) << Where.first;
    }
    if (C.Shape.RecordDuration == 0) {
      // EDF+C: every record where record 0 starts; EDF+D: at its first annotation.
      for (size_t R = 0; R < Layout.RecordOnsets.size(); ++R)
        if (C.Shape.Continuous || R == 0) {
          EXPECT_EQ(Layout.RecordOnsets[R], C.Shape.RecordOnsets[0]);
        }
    } else {
      EXPECT_EQ(Layout.RecordOnsets, C.Shape.RecordOnsets);
    }
  }
  // The crowded second: three to a record, its own record first, then those before it, never a later one.
  TAnnotationRecordLayout Crowded;
  std::string Error;
  ASSERT_TRUE(LayOutAnnotationRecords(Cases[0].Shape, Cases[0].Annotations, Crowded, Error));
  EXPECT_EQ(Crowded.Records, (std::vector<int32_t>{27, 27, 27, 28, 28, 28, 29, 29, 29, 30, 30, 30}));
}

INSTANTIATE_TEST_SUITE_P(Files, AnnotationFileSave, ::testing::Range(size_t{0}, Shapes().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                           std::string Name;
                           for (const char C : std::string(Shapes()[Info.param].Name))
                             if (std::isalnum(static_cast<unsigned char>(C))) Name += C;
                           return Name;
                         });

}  // namespace
}  // namespace quorvel
