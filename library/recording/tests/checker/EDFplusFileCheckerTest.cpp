// The EDF+ checker: file name, EEG labels, the annotation walk with its messages, the
// listing in every onset and duration format, aborting during the walk, and every real
// recording of the shared test data checked with the defects its manifest names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CheckerTestSupport.h"
#include "recording/checker/EDFplusFileChecker.h"

namespace quorvel {
namespace {

using namespace edftest;
using namespace checkertest;

// Runs one complete check on a built file and returns only its messages, so a test can compare
// them with a plain list. The file lives in a temporary folder that goes out of scope on return.
// Name matters because the checker judges the extension. Flags defaults to every check, and tests
// of header rules alone narrow it.
std::vector<TMsg> CheckPlus(const tb::EdfBuilder& B, const std::string& Name = "fixture.edf",
                            uint8_t Flags = AllChecks) {
  TTempFolder Dir;
  TEDFplusFileChecker Checker;
  CheckFile(Checker, Place(Dir, Name, B), Flags);
  return Messages(Checker);
}

TEST(EDFplusFileChecker, FileNameExtension) {
  // A refused name produces two entries, this message and then an empty one with code 0. The
  // comparison below is for the whole list, so both must be expected.
  const TMsg Wrong{"Filename should have extension \"edf\" or \"EDF\"", 1007};
  struct TCase {
    const char* Name;
    bool Accepted;
  };
  // The extension must be entirely lower or entirely upper case, so "Edf" is refused. Only the
  // text after the last dot counts: "a.edf.bak" fails although it contains ".edf".
  for (const TCase& C : std::vector<TCase>{{"a.edf", true},
                                           {"a.EDF", true},
                                           {"a.Edf", false},
                                           {"a.rec", false},
                                           {"noextension", false},
                                           {"a.edf.bak", false}}) {
    SCOPED_TRACE(C.Name);
    // The contents are the same sound file in each case, so any message can only come from the
    // name.
    const std::vector<TMsg> Found = CheckPlus(SmallEdfPlus(), C.Name);
    EXPECT_EQ(Found, (C.Accepted ? std::vector<TMsg>{} : std::vector<TMsg>{Wrong, {"", 0}}));
  }
}

TEST(EDFplusFileChecker, EEGLabels) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC);
  // Four of these seven labels must be reported. "EEG Fpz-Cz", "EMG Chin" and "Ref-C3x" must stay
  // silent; the last holds "C3" only as part of a longer word, which must not count as an
  // electrode.
  for (const char* Label : {"C3-M2", "EEG C3-XX", "EEG Fpz-Cz", "EMG Chin", "(Fp1)", "Ref-C3x", "EEG fpz"}) {
    B.AddSignal(tb::EdfSignal(Label));
  }
  B.AddAnnotationSignal(10);
  // Signal codes step by 500 per signal from 11000, so the missing prefix, offset 30, gives 11030
  // for the first label and 11000 + 4 * 500 + 30 = 13030 for the fifth. The list is grouped by
  // kind of finding and not by signal: both missing prefixes come before both incompatible names,
  // although signal 2 precedes signal 5.
  EXPECT_EQ(
      CheckPlus(B, "labels.edf", CheckHeaderFlag),
      (std::vector<TMsg>{
          {"SignalLabel C3-M2 appears to be an EEG signal label, but the EEG prefix is missing", 11030},
          {"SignalLabel (Fp1) appears to be an EEG signal label, but the EEG prefix is missing", 13030},
          {"SignalLabel EEG C3-XX is an EEG signal label, but the electrode name(s) are not EDF+ compatible", 11530},
          {"SignalLabel EEG fpz is an EEG signal label, but the electrode name(s) are not EDF+ compatible", 14030}}));
}

TEST(EDFplusFileChecker, AnnotationMessages) {
  struct TCase {
    const char* Name;
    tb::EdfBuilder B;
    std::vector<TMsg> Expected;
  };
  // The length is passed because the text ends in a zero byte, which a plain literal would lose.
  // It opens record 1 with the required empty annotation at onset 1, so that the cases built on it
  // fail only for the annotation that follows.
  const std::string TimeKeeping("+1\x14\x14\0", 5);
  std::vector<TCase> Cases;
  Cases.push_back({"onset without sign",
                   SmallEdfPlus().RawAnnotationBytes(1, 0, TimeKeeping + std::string("1\x14x\x14\0", 5)),
                   {{"Annotation Error: AnnotationSignal 0, Record 1, Error: Invalid Onset (1\x14x\x14)", 0}}});
  // The literal is split after \x14 because a, b and c are hexadecimal digits and would be read as
  // part of the escape. The eight bytes end with "abc", so no separator closes the text.
  Cases.push_back({"no separator",
                   SmallEdfPlus().RawAnnotationBytes(1, 0,
                                                     TimeKeeping + std::string("+1.5\x14"
                                                                               "abc",
                                                                               8)),
                   {{"Annotation Error: AnnotationSignal 0, Record 1, Error: Missing separator characters #20 "
                     "and/or #21 (+1.5\x14"
                     "abc)",
                     0}}});
  Cases.push_back({"negative duration",
                   SmallEdfPlus().RawAnnotationBytes(1, 0,
                                                     TimeKeeping + std::string("+1.5\x15-2\x14"
                                                                               "abc\x14\0",
                                                                               12)),
                   {{"Annotation Error: AnnotationSignal 0, Record 1, Error: Invalid Duration (+1.5\x15-2\x14"
                     "abc\x14)",
                     0}}});
  // The first annotation of the record has a text, so it cannot serve as the time-keeping one.
  // That costs two messages: the missing time event, and the record's offset, which can then not
  // be established.
  Cases.push_back({"no time-keeping annotation",
                   SmallEdfPlus().RawAnnotationBytes(1, 0, std::string("+1\x14x\x14\0", 6)),
                   {{"Annotation Error: AnnotationSignal 0, Record 1, Error: Missing time event (+1\x14x\x14)", 0},
                    {"Datarecord 1 has an invalid time offset", 1014}}});
  // With no annotation to blame, only the record's offset is reported; compare the case above,
  // which has both messages.
  Cases.push_back({"no annotations at all",
                   SmallEdfPlus().RawAnnotationBytes(1, 0, ""),
                   {{"Datarecord 1 has an invalid time offset", 1014}}});
  // The bytes FF and FE cannot occur in UTF-8. The message repeats them unchanged, so the expected
  // text is itself not valid UTF-8.
  Cases.push_back({"not UTF-8",
                   SmallEdfPlus().RawAnnotationBytes(1, 0,
                                                     TimeKeeping + std::string("+1.5\x14\xff\xfe"
                                                                               "\x14\0",
                                                                               9)),
                   {{"Datarecord 1 Annotation not is not UTF8 decodable (\"\xff\xfe\")", 0}}});
  // A four-byte sequence, the longest UTF-8 has, must be accepted without a message.
  Cases.push_back({"UTF-8 beyond the BMP", SmallEdfPlus().Annotate(1.5, "\xF0\x9F\x98\xB4"), {}});
  // Record 1 covers 2 to 3 s, so record 2 at 2.5 s starts inside it. The overlap is reported at
  // the record, and a single summary with code 1011 follows.
  Cases.push_back(
      {"overlapping records",
       SmallEdfPlus().Format(tb::EdfFormat::EdfPlusD).RecordOnsets({0, 2, 2.5}),
       {{"Datarecord 2 Overlapping with previous datarecord", 0}, {"Data record onsets are not in order.", 1011}}});
  Cases.push_back(
      {"records in order with a gap", SmallEdfPlus().Format(tb::EdfFormat::EdfPlusD).RecordOnsets({0, 1, 3.25}), {}});
  // Record 1 ends at 2 s and record 2 starts at 3.25 s, which gives the 1.25 s of the message. The
  // same onsets pass in the case before because EDF+D permits gaps.
  Cases.push_back({"EDF+C with a gap",
                   SmallEdfPlus().Format(tb::EdfFormat::EdfPlusC).RecordOnsets({0, 1, 3.25}),
                   {{"Datarecord 2 starts 1.25 s after the end of the previous datarecord, but the file is marked "
                     "continuous (EDF+C)",
                     1013}}});
  // With 1-s records an onset of 2.5 s belongs to record 2, but the annotation is forced into
  // record 0.
  Cases.push_back({"wrong record",
                   SmallEdfPlus().AnnotateInRecord(0, 2.5, "late", 1.0),
                   {{"Wrong datarecord (0 should be 2): Onset 2.5 Annotation \"late\"", 1012}}});
  // The message names the annotation signal only when the file has more than one, so its wording
  // differs from that of the case before.
  Cases.push_back({"wrong record, two signals",
                   SmallEdfPlus().AddAnnotationSignal(30).AnnotateInRecord(0, 2.5, "c", 2.0, 1),
                   {{"Wrong datarecord (0 should be 2): AnnotationSignal 1 Onset 2.5 Annotation \"c\"", 1012}}});
  // Records of duration 0 (annotations only) span no time: none is the wrong one for an
  // annotation, whatever the records' onsets.
  Cases.push_back({"records of duration 0",
                   tb::EdfBuilder()
                       .Format(tb::EdfFormat::EdfPlusC)
                       .Start(2021, 5, 6, 22, 30, 15)
                       .RecordDuration(0)
                       .Records(3)
                       .RecordOnsets({0, 0, 0})
                       .AddAnnotationSignal(40)
                       .AnnotateInRecord(0, 600, "Sleep stage W", 30)
                       .AnnotateInRecord(1, 30, "Sleep stage 1", 30)
                       .AnnotateInRecord(2, 0, "Lights off"),
                   {}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(CheckPlus(C.B), C.Expected);
  }
}

// Files the reader refuses or reads with gaps were reported with no error: each case has at
// least one message of error severity, and the ones it names.
TEST(EDFplusFileChecker, DefectsThatWereNotCountedAsErrors) {
  struct TCase {
    const char* Name;
    tb::EdfBuilder B;
    std::vector<TMsg> Wanted;  // in the list, in this order
  };
  std::vector<TCase> Cases;
  Cases.push_back({"a reserved text the reader refuses",
                   SmallEdfPlus().RawField(tb::MainField::Reserved, "EDF+X"),
                   {{"The annotations are not checked: the main header does not follow the EDF+ rules", 1015}}});
  Cases.push_back({"bytes appended",
                   SmallEdfPlus().AppendBytes("xyz"),
                   {{"- The filesize does not match the specified file and signal information", 1006},
                    {"The annotations are not checked: the file size does not match the header", 1015}}});
  // Two defects at once: the size must still be reported when the start date is already invalid.
  // Only that message is required here, so the case does not settle what is said about the
  // annotations.
  Cases.push_back({"bytes appended to a file with an invalid start date",
                   SmallEdfPlus().RawField(tb::MainField::StartDate, "32.13.21").AppendBytes("xyz"),
                   {{"- The filesize does not match the specified file and signal information", 1006}}});
  Cases.push_back({"a cut-short file with an invalid signal header",
                   [] {
                     // Built in steps because Signal(0) leads to the signal and not back to the
                     // builder, and because the cut, five bytes before the end, needs the finished
                     // file's size.
                     tb::EdfBuilder B = SmallEdfPlus();
                     B.Signal(0).RawField(tb::SignalField::PhysicalMinimum, "low");
                     return B.TruncateAt(B.FileSize() - 5);
                   }(),
                   {{"- The filesize does not match the specified file and signal information", 1006}}});
  Cases.push_back({"an annotation signal whose digital minimum is wrong",
                   [] {
                     tb::EdfBuilder B = SmallEdfPlus();
                     // One off the required -32768 is enough for the signal to stop counting as an
                     // annotation signal. The file is then reported as lacking one, and the second
                     // message explains why. The text counts signals from 1, so index 1 is "Signal
                     // 2".
                     B.Signal(1).RawField(tb::SignalField::DigitalMinimum, "-32767");
                     return B;
                   }(),
                   {{"- The annotation signal is missing", 1008},
                    {"Signal 2 (EDF Annotations) is not an annotation signal: its Digital minimum should be -32768",
                     11500 + 120 + 5}}});
  Cases.push_back({"an annotation signal with a physical dimension",
                   [] {
                     tb::EdfBuilder B = SmallEdfPlus();
                     B.Signal(1).RawField(tb::SignalField::PhysicalDimension, "uV");
                     return B;
                   }(),
                   {{"- The annotation signal is missing", 1008},
                    {"Signal 2 (EDF Annotations) is not an annotation signal: its Physical dimension should be empty",
                     11500 + 60 + 5}}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<TMsg> Found = CheckPlus(C.B);
    // Next is the position in Wanted and moves on only at a match, so other messages may lie
    // between the wanted ones but the order must hold. It reaches the size of Wanted only if each
    // was found.
    size_t Next = 0;
    for (const TMsg& M : Found)
      if (Next < C.Wanted.size() && M == C.Wanted[Next]) ++Next;
    EXPECT_EQ(Next, C.Wanted.size()) << ::testing::PrintToString(Found);
    // Starts at the lowest level used here and is raised message by message, so the final value is
    // the most severe code in the list.
    int32_t Worst = SeverityInformation;
    for (const TMsg& M : Found)
      Worst = TCustomEDFFileChecker::MaxSeverity(Worst, TCustomEDFFileChecker::GetCodeSeverity(M.Code));
    EXPECT_EQ(Worst, SeverityError) << ::testing::PrintToString(Found);
  }
}

TEST(EDFplusFileChecker, ListingInEveryFormat) {
  tb::EdfBuilder B = SmallEdfPlus();
  // Thirty two-byte samples give each record 60 bytes, room for the time-keeping entry and both
  // annotations at 0.25 s in record 0.
  B.Signal(1).SamplesPerRecord(30);
  B.Annotate(0.25, "A", 30.5).Annotate(0.25, "B", 30.5).Annotate(1.5, "C");
  TTempFolder Dir;
  TEDFplusFileChecker Checker;
  ASSERT_TRUE(CheckFile(Checker, Place(Dir, "listing.edf", B), AllChecks));
  // The column titles are separated by \r, while the rows below use tabs.
  EXPECT_EQ(Checker.HeaderLine(), "Record\rOnset\rDuration\rAnnotation");
  struct TCase {
    uint8_t Onset, Duration;
    bool Hide;
    std::vector<std::string> Lines;
  };
  // B has the onset and duration of A, so its row leaves both blank. C was stored without a
  // duration and shows as 0 or 00:00:00. With the time-keeping rows hidden, record 2 disappears
  // because it holds nothing else, and the record number, otherwise shown only on the time-keeping
  // row, is repeated on each annotation row.
  const std::vector<TCase> Cases = {
      {OnsetFormatSeconds,
       DurationFormatSeconds,
       false,
       {"0\t0", "\t0.25\t30.5\tA", "\t\t\tB", "1\t1", "\t1.5\t0\tC", "2\t2"}},
      {OnsetFormatTimeOfDay,
       DurationFormatTime,
       false,
       {"0\t22:30:15", "\t22:30:15.25\t00:00:30.5\tA", "\t\t\tB", "1\t22:30:16", "\t22:30:16.5\t00:00:00\tC",
        "2\t22:30:17"}},
      {OnsetFormatDateTime,
       DurationFormatSeconds,
       false,
       {"0\t06-May-2021 22:30:15", "\t06-May-2021 22:30:15.25\t30.5\tA", "\t\t\tB", "1\t06-May-2021 22:30:16",
        "\t06-May-2021 22:30:16.5\t0\tC", "2\t06-May-2021 22:30:17"}},
      {OnsetFormatSeconds, DurationFormatSeconds, true, {"0\t0.25\t30.5\tA", "0\t\t\tB", "1\t1.5\t0\tC"}},
  };
  // The file is checked once and only the formats change between cases, so the listing must follow
  // the setters without another check.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Onset) + "/" + std::to_string(C.Duration) + (C.Hide ? " hidden" : ""));
    Checker.SetOnsetFormat(C.Onset);
    Checker.SetDurationFormat(C.Duration);
    Checker.SetHideTimeKeeping(C.Hide);
    EXPECT_EQ(Checker.GetAnnotationLines(), C.Lines);
  }
}

TEST(EDFplusFileChecker, ListingWithSeveralAnnotationSignalsAndASubsecondStart) {
  tb::EdfBuilder B = SmallEdfPlus();
  // The recording starts 0.5 s after the header's second, while annotation onsets count from that
  // second: 0.75 is 22:30:15.75 and lies in record 0, which covers 0.5 to 1.5 s. Annotation "c" is
  // added last but to signal 0, so it must be listed before "a" and "b" of signal 1.
  B.RecordOnsets({0.5, 1.5, 2.5})
      .AddAnnotationSignal(30)
      .Annotate(0.75, "a", 1.0, 1)
      .Annotate(0.75, "b", 1.0, 1)
      .Annotate(0.75, "c", 1.0, 0);
  TTempFolder Dir;
  TEDFplusFileChecker Checker;
  CheckFile(Checker, Place(Dir, "signals.edf", B), AllChecks);
  EXPECT_EQ(Messages(Checker), std::vector<TMsg>{});
  EXPECT_TRUE(Checker.MultipleAnnotationSignals());
  // 0.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(Checker.FirstBlockOffset(), 0.5L);
  EXPECT_EQ(Checker.HeaderLine(), "Record\rSignalNr\rOnset\rDuration\rAnnotation");
  Checker.SetOnsetFormat(OnsetFormatTimeOfDay);
  // Time-keeping rows show their records' clock times, on the clock of the annotations they hold.
  EXPECT_EQ(Checker.GetAnnotationLines(),
            (std::vector<std::string>{"0\t\t22:30:15.5", "\t0\t22:30:15.75\t1\tc", "\t1\t22:30:15.75\t1\ta",
                                      "\t\t\t\tb", "1\t\t22:30:16.5", "2\t\t22:30:17.5"}));
  Checker.SetOnsetFormat(OnsetFormatDateTime);
  EXPECT_EQ(Checker.GetAnnotationLines().front(), "0\t\t06-May-2021 22:30:15.5");
}

TEST(EDFplusFileChecker, AbortDuringTheAnnotationWalk) {
  tb::EdfBuilder B = SmallEdfPlus();
  // The defects are placed on both sides of the abort: the late annotation sits in record 0, which
  // is walked, and the overlap in record 9, which is not.
  B.Records(10)
      .AnnotateInRecord(0, 8.5, "late")
      .Format(tb::EdfFormat::EdfPlusD)
      .RecordOnsets({0, 1, 2, 3, 4, 5, 6, 7, 8, 7.5});
  TTempFolder Dir;
  const std::string Path = Place(Dir, "abort.edf", B);
  {
    // A complete check first proves that the file has three defects to report. Without it, the
    // short list after the abort could simply mean that there was nothing to find. It also shows
    // that the header flag alone includes the annotation walk.
    TEDFplusFileChecker Whole;
    CheckFile(Whole, Path, CheckHeaderFlag);
    ASSERT_EQ(Messages(Whole),
              (std::vector<TMsg>{{"Datarecord 9 Overlapping with previous datarecord", 0},
                                 {"Data record onsets are not in order.", 1011},
                                 {"Wrong datarecord (0 should be 8): Onset 8.5 Annotation \"late\"", 1012}}));
  }
  TEDFplusFileChecker Checker;
  // With ten records, 40 % is reached after the fourth.
  Checker.OnProgress = [](TCustomEDFFileChecker& Sender, const std::optional<std::string>&, double Percent) {
    if (Percent >= 40) Sender.Abort();
  };
  EXPECT_FALSE(CheckFile(Checker, Path, AllChecks));
  // The abort replaces the findings: even the wrong record of "late", whose annotation was already
  // walked, is not reported.
  EXPECT_EQ(Messages(Checker), (std::vector<TMsg>{{"User abort !", 0}}));
  // The rows of the records walked before the abort: 0 to 3 and the annotation of 0.
  EXPECT_EQ(Checker.GetAnnotationLines().size(), 5u);
}

// The real recordings, checked as the window's detect choice would check them; the
// defects their manifest names are reported.
TEST(EDFplusFileChecker, RealRecordings) {
  const std::string Folder = QUORVEL_TESTDATA_DIR "/edf/";
  // The recordings may be absent from a checkout, which skips the test and does not fail it.
  if (!std::filesystem::exists(Folder)) GTEST_SKIP() << "no test recordings";
  const std::string Fatal = "Fatal error(s). Unable to check other header fields.";
  struct TCase {
    const char* Name;
    bool Plus;
    std::vector<TMsg> Expected;
  };
  // An onset past the end is assigned to the last record, hence 19 for 600 s in a file of 20
  // one-second records. The BDF version field starts with byte FF, which the message shows
  // converted to UTF-8 as C3 BF. A fatal finding ends the list, since no other field is checked
  // after it.
  const std::vector<TCase> Cases = {
      {"sleepedf_SC4001_short_psg.edf", false, {}},
      {"sleepedf_SC4001EC-Hypnogram.edf", true, {}},
      // REC STOP lies beyond the 20-s recording, in record 1.
      {"edfreader_edfPlusC.edf",
       true,
       {{"Wrong datarecord (1 should be 19): Onset 600 Annotation \"REC STOP\"", 1012}}},
      {"edfreader_edfPlusD.edf", true, {}},
      // BDF, not EDF.
      {"edfreader_bdfPlusD.bdf",
       true,
       {{"Invalid field: Version (\xC3\xBF"
         "BIOSEMI)",
         1100},
        {Fatal, 1000}}},
      // The annotation at 2 s is stored in record 1.
      {"mne_test_utf8_annotations.edf",
       true,
       {{"Wrong datarecord (1 should be 2): Onset 2 Annotation \"\xE4\xBB\xB0\xE5\x8D\xA7\"", 1012}}},
      // The block signal switches between its digital limits.
      {"mne_test_uneven_samp.edf",
       false,
       {{"Signal 2 (0.2Hz Blk 1/0uV): 1408 samples (100%) seem to be clipped against the digital range", 11504}}},
      // No data records: the file holds its headers only.
      {"edfize_zero-data-records.edf", false, {{"File is too small to be a valid EDF/EDF+ file", 1002}, {Fatal, 1000}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFFileChecker Plain;
    TEDFplusFileChecker Plus;
    // The cast gives both branches one common type, which two sibling classes do not have by
    // themselves, and the reference keeps the chosen object from being copied.
    TCustomEDFFileChecker& Checker = C.Plus ? static_cast<TCustomEDFFileChecker&>(Plus) : Plain;
    // The check returns true exactly when the case expects no message, so a finding about clipped
    // samples makes it false just as a fatal one does.
    EXPECT_EQ(CheckFile(Checker, Folder + C.Name, AllChecks), C.Expected.empty());
    EXPECT_EQ(Messages(Checker), C.Expected);
  }
}

}  // namespace
}  // namespace quorvel
