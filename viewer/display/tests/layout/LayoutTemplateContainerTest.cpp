// Templates on the screen: a layout written over one recording applied to others (same
// labels, labels in another order, paths of another system), the file choice through
// OnMatchFiles, templates that fail and change nothing, and the steps they record.
#include <gtest/gtest.h>

#include <filesystem>

#include "LayoutTestSupport.h"

namespace quorvel::test {
namespace {

const std::string Data = QUORVEL_TESTDATA_DIR "/edf/";
const std::string PlusC = Data + "edfreader_edfPlusC.edf";
const std::string Utf8 = Data + "mne_test_utf8_annotations.edf";

#define REQUIRE_RECORDINGS() \
  if (!std::filesystem::exists(PlusC) || !std::filesystem::exists(Utf8)) GTEST_SKIP() << "no test recordings"

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  for (size_t Pos = Text.find(From); Pos != std::string::npos; Pos = Text.find(From, Pos + To.size()))
    Text.replace(Pos, From.size(), To);
  return Text;
}

// The windows of a layout text.
std::string WindowsOf(const std::string& Text) {
  const size_t From = Text.find("<TimeWindowList>");
  return From == std::string::npos ? "" : Text.substr(From);
}

// A recording of the test generator's time (10.12.2009 12:44:02, 20 records of 1 s) with the
// signals Labels (the last one "EDF Annotations" makes it an annotation signal).
std::string WriteRecording(const TLayoutFolder& Folder, const std::string& Name,
                           const std::vector<std::string>& Labels) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X X X X").Start(2009, 12, 10, 12, 44, 2).RecordDuration(1).Records(20);
  for (const std::string& Label : Labels) {
    if (Label == "EDF Annotations") {
      B.AddAnnotationSignal();
      B.Annotate(0, "RECORD START");
    } else {
      B.AddSignal(tb::EdfSignal(Label).Dimension("uV").Physical(-100, 100).SamplesPerRecord(20).Values(
          [](double T) { return 50 * std::sin(T); }));
    }
  }
  std::string Path = (Folder.Folder / Name).string();
  B.WriteTo(Path);
  return Path;
}

// The sources of every row: rows joined by " | ", windows by " / ".
std::string RowsOf(TQVEDFPanelXMLLayoutContainer& C) {
  std::string Result;
  for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
    if (W > 0) Result += " / ";
    const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
    for (int32_t R = 0; R < Rows->GetCount(); ++R) {
      if (R > 0) Result += " | ";
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        const TCustomEDFCombiSignal* Combi = Row->GetSource(S)->GetCombiSignal();
        Result += (S > 0 ? ";" : "") + Combi->Definition();
        if (!Combi->FilterText().empty()) Result += "[" + Combi->FilterText() + "]";
      }
    }
  }
  return Result;
}

// The screen as a layout restores it: every window on the files' span, the patient shown,
// no steps.
void Settle(TLayoutScreen& S) {
  for (int32_t W = 0; W < S->GetTimeWindowCount(); ++W)
    S->SetWindowPeriodNoSync(W, S.Files.GetStartTime(), S.Files.GetEndTime());
  if (!S.Files.PatientIds().empty()) S->SetDisplayedPatientID(S.Files.PatientIds().front());
  S->UndoRedoList().Clear();
}

// The template screen over PlusC (10 s and 5 s from its start, which the shorter recording of
// the same labels holds too): window 0 holds ECG with a "@@ECG" bar and a "RECORD" bar,
// squarewave + sine 1 Hz in one row, and an annotation row; window 1 the ramp.
void BuildTemplate(TLayoutScreen& S) {
  S.Files.Add(PlusC, false, true, false);
  while (S->GetTimeWindowCount() < 2) S->NewTimeWindow(true);
  S->AddSignal(0, "0:(+3)", -1, 0);
  S->AddSignal(0, "0:(+11)", 0, 0)->GetCombiSignal()->SetFilterText("@@ECG");
  S->AddSignal(0, "0:(+11)", 0, 0)->GetCombiSignal()->SetFilterText("RECORD");
  S->AddSignal(0, "0:(+0)", -1, 0);
  S->AddSignal(0, "0:(+5)", 1, 0);
  S.Row(0, 1).SetLabel("Square and sine");
  S->AddSignal(0, "0:(+11)", -1, 0)->GetCombiSignal()->SetFilterText("REC");
  S->AddSignal(1, "0:(+1)", -1, 0);
  S->SetWindowPeriodNoSync(0, S.Files.GetStartTime(), CopyHPDateTimePlusSeconds(S.Files.GetStartTime(), 10));
  S->SetWindowPeriodNoSync(1, S.Files.GetStartTime(), CopyHPDateTimePlusSeconds(S.Files.GetStartTime(), 5));
  S->UndoRedoList().Clear();
}

const char* kTemplateRows = "0:(+3);0:(+11)[@@ECG];0:(+11)[RECORD] | 0:(+0);0:(+5) | 0:(+11)[REC] / 0:(+1)";

// The template's text as saved.
std::string SaveTemplate(TLayoutScreen& S, const std::string& Name) {
  std::string Path = (S.Folder.Folder / Name).string();
  TErrorMessage Errors;
  EXPECT_TRUE(S->SaveLayout(Path, Errors)) << Errors.GetText();
  return Path;
}

std::string Messages(const TErrorMessage& Errors) {
  std::string Text;
  for (size_t I = 0; I < Errors.Count(); ++I) Text += (I > 0 ? "\n" : "") + Errors.Message(I).Text;
  return Text;
}

TEST(LayoutTemplateContainerTest, ATemplateOfTheSameLabelsGivesTheSameRowsAsOneStep) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Source;
  BuildTemplate(Source);
  ASSERT_EQ(RowsOf(*Source.C), kTemplateRows);
  const std::string Template = SaveTemplate(Source, "template.xml");

  TLayoutScreen Target;
  Target.Files.Add(Utf8, false, true, false);
  Settle(Target);
  const std::string Before = Target->GetLayoutText(true);
  bool Asked = false;
  Target->OnMatchFiles = [&](auto&&...) { return Asked = true; };
  bool Cancelled = true;
  TErrorMessage Errors;
  ASSERT_TRUE(Target->ApplyTemplate(Template, Cancelled, Errors)) << Messages(Errors);
  EXPECT_FALSE(Cancelled);
  EXPECT_FALSE(Asked);
  EXPECT_EQ(RowsOf(*Target.C), kTemplateRows);
  // The windows are the template's (their start is the files' start, as the template's was).
  EXPECT_EQ(WindowsOf(Target->GetLayoutText(false)), WindowsOf(Source->GetLayoutText(false)));

  ASSERT_EQ(Target->UndoRedoList().Count(), 1);
  EXPECT_EQ(Target->UndoRedoList().GetItem(0).Text, "Apply template");
  Target->Undo();
  EXPECT_EQ(Target->GetLayoutText(true), Before);
}

TEST(LayoutTemplateContainerTest, RowsFollowTheLabelsAndPathsOfAnotherSystemPairWithoutAsking) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Source;
  BuildTemplate(Source);
  std::string Text = Source->GetLayoutText(false);
  // Written on another system: a drive letter and "\".
  Text = ReplaceAll(Text, PlusC, "C:\\Data\\edfreader_edfPlusC.edf");
  const std::string Template = Source.Folder.Write("windows.xml", Text);

  struct TCase {
    const char* Name;
    std::vector<std::string> Labels;
    bool Tested;
    const char* Expected;
  };
  const TCase Cases[] = {
      // ECG is signal 1 here, squarewave 2 and sine 1 Hz 0; the ramp is missing: window 1 goes.
      {"reordered",
       {"sine 1 Hz", "ECG", "squarewave", "EDF Annotations"},
       false,
       "0:(+1);0:(+3)[@@ECG];0:(+3)[RECORD] | 0:(+2);0:(+0) | 0:(+3)[REC]"},
      // Without ECG its row keeps the RECORD bar only: "@@ECG" has no signal of its own left.
      {"no ECG", {"squarewave", "EDF Annotations", "ramp"}, false, "0:(+1)[RECORD] | 0:(+0) | 0:(+1)[REC] / 0:(+2)"},
      // The same file under the other system's path.
      {"the file itself", {}, true, kTemplateRows},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLayoutScreen Target;
    Target.Files.Add(C.Tested ? PlusC : WriteRecording(Target.Folder, "edfreader_edfPlusC.edf", C.Labels), false, true,
                     false);
    bool Asked = false;
    Target->OnMatchFiles = [&](auto&&...) { return Asked = true; };
    bool Cancelled = false;
    TErrorMessage Errors;
    ASSERT_TRUE(Target->ApplyTemplate(Template, Cancelled, Errors)) << Messages(Errors);
    EXPECT_FALSE(Asked);
    EXPECT_EQ(RowsOf(*Target.C), C.Expected);
  }
}

TEST(LayoutTemplateContainerTest, OnlyUnpairedTemplateFilesAreAskedForAndTheChosenFileOpens) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Source;
  BuildTemplate(Source);
  const std::string Flow = WriteRecording(Source.Folder, "flow.edf", {"Flow", "EDF Annotations"});
  Source.Files.Add(Flow, false, true, false);
  Source->AddSignal(1, "1:(+0)", -1, 0);
  const std::string Template =
      Source.Folder.Write("two.xml", ReplaceAll(Source->GetLayoutText(false), Flow, "C:\\Lab\\XYZ.bdf"));

  TLayoutScreen Target;
  Target.Files.Add(PlusC, false, true, false);
  const std::string Chosen = WriteRecording(Target.Folder, "breathing.edf", {"Flow", "EDF Annotations"});
  TDynStringArray AskedFiles, AskedOpen, AskedResult;
  int32_t Calls = 0;
  Target->OnMatchFiles = [&](const std::string& Layout, const TDynStringArray& Files, const TDynStringArray* Open,
                             TDynStringArray& Result) {
    ++Calls;
    EXPECT_EQ(Layout, Template);
    AskedFiles = Files;
    AskedOpen = Open != nullptr ? *Open : TDynStringArray{"(none)"};
    AskedResult = Result;
    // An entry too many: it is ignored.
    Result = {"", Chosen, "/extra/ignored.edf"};
    return true;
  };
  bool Cancelled = false;
  TErrorMessage Errors;
  ASSERT_TRUE(Target->ApplyTemplate(Template, Cancelled, Errors)) << Messages(Errors);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(AskedFiles, (TDynStringArray{PlusC, "C:\\Lab\\XYZ.bdf"}));
  EXPECT_EQ(AskedOpen, (TDynStringArray{PlusC}));
  EXPECT_EQ(AskedResult, (TDynStringArray{PlusC}));
  ASSERT_EQ(Target.Files.Count(), 2);
  EXPECT_EQ(Target.Files.Files(1)->FileName(), Chosen);
  EXPECT_EQ(RowsOf(*Target.C), std::string(kTemplateRows) + " | 1:(+0)");
}

TEST(LayoutTemplateContainerTest, AFailedTemplateChangesNothing) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Source;
  BuildTemplate(Source);
  const std::string Good = Source->GetLayoutText(false);
  const std::string Other = ReplaceAll(Good, PlusC, "C:\\Lab\\XYZ.bdf");
  // The first row's height beyond any screen fails the restore.
  std::string BadRow = Good;
  const std::string Tag = "<Signal><HeightPercentage>";
  const size_t From = BadRow.find(Tag) + Tag.size();
  BadRow.replace(From, BadRow.find('<', From) - From, "200000");
  ASSERT_NE(BadRow, Good);

  struct TCase {
    const char* Name;
    std::string Text;
    // The answer of the file choice: nullopt cancels.
    std::optional<TDynStringArray> Choice;
    const char* Expected;
    bool Cancelled;
  };
  TLayoutScreen Target;
  const std::string Unrelated = WriteRecording(Target.Folder, "unrelated.edf", {"Pleth", "EDF Annotations2"});
  const TCase Cases[] = {
      {"not XML", "<Quorvel_Layout><OpenFileList>", TDynStringArray{}, "Unable to load layout file", false},
      {"another root", "<Other_Layout/>", TDynStringArray{}, "Unable to load layout file", false},
      {"a row that fails", BadRow, TDynStringArray{},
       "SetXMLLayout_PanelSignals: HeightPercentage out of range: 200000\nUnable to restore XML layout", false},
      {"cancelled", Other, std::nullopt, "Unable to match files and signals", true},
      {"nothing chosen, nothing alike", Other, TDynStringArray{""}, "There are no matching files and/or signals found.",
       false},
      {"a chosen file without the signals", Other, TDynStringArray{Unrelated},
       "There are no matching files and/or signals found.", false},
  };
  Target.Files.Add(Utf8, false, true, false);
  Target->AddSignal(0, "0:(+4)", -1, 0);
  Target->AddSignal(0, "0:(+6)", -1, 0);
  Settle(Target);
  const std::string Before = Target->GetLayoutText(true);
  const int32_t Steps = Target->UndoRedoList().Count();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Target->OnMatchFiles = [&](const std::string&, const TDynStringArray&, const TDynStringArray*,
                               TDynStringArray& Result) {
      if (!C.Choice) return false;
      Result = *C.Choice;
      return true;
    };
    const std::string File = Target.Folder.Write("bad.xml", C.Text);
    bool Cancelled = !C.Cancelled;
    TErrorMessage Errors;
    EXPECT_FALSE(Target->ApplyTemplate(File, Cancelled, Errors));
    EXPECT_EQ(Messages(Errors), C.Expected);
    EXPECT_EQ(Cancelled, C.Cancelled);
    EXPECT_EQ(Target->GetLayoutText(true), Before);
    EXPECT_EQ(Target.Files.Count(), 1);
    EXPECT_EQ(Target->UndoRedoList().Count(), Steps);
  }
}

TEST(LayoutTemplateContainerTest, OpeningATemplateOpensTheChosenFilesInsteadOfTheOpenOnes) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Source;
  BuildTemplate(Source);
  const std::string Flow = WriteRecording(Source.Folder, "flow.edf", {"Flow", "EDF Annotations"});
  Source.Files.Add(Flow, false, true, false);
  Source->AddSignal(1, "1:(+0)", -1, 0);
  const std::string Template = SaveTemplate(Source, "two.xml");

  TLayoutScreen Target;
  Target.Open();
  Target->AddSignal(0, "0:(+0)", -1, 0);
  Settle(Target);
  const std::string Before = Target->GetLayoutText(true);
  const std::string Breathing = WriteRecording(Target.Folder, "breathing.edf", {"Flow", "EDF Annotations"});
  const std::string Continued = WriteRecording(Target.Folder, "continued.edf", {"Pleth"});
  bool OpenListGiven = true;
  Target->OnMatchFiles = [&](const std::string&, const TDynStringArray& Files, const TDynStringArray* Open,
                             TDynStringArray& Result) {
    EXPECT_EQ(Files, (TDynStringArray{PlusC, Flow}));
    EXPECT_TRUE(Result.empty());
    OpenListGiven = Open != nullptr;
    // The first template file left empty: the chosen file opens at index 0 and takes the second.
    Result = {"", Breathing};
    return true;
  };
  TDynStringArray Seen;
  Target->OnBeforeTemplateFilesOpen = [&](TQVEDFPanelXMLLayoutContainer* Sender, TDynStringArray& Names) {
    EXPECT_EQ(Sender, Target.C);
    Seen = Names;
    Names.push_back(Continued);
  };
  bool Cancelled = true;
  TErrorMessage Errors;
  ASSERT_TRUE(Target->OpenTemplate(Template, Cancelled, true, Errors)) << Messages(Errors);
  EXPECT_FALSE(Cancelled);
  EXPECT_FALSE(OpenListGiven);
  EXPECT_EQ(Seen, (TDynStringArray{Breathing}));
  ASSERT_EQ(Target.Files.Count(), 2);
  EXPECT_EQ(Target.Files.Files(0)->FileName(), Breathing);
  EXPECT_EQ(Target.Files.Files(1)->FileName(), Continued);
  // Only the row of the second template file is left; its window starts at the file's start.
  EXPECT_EQ(RowsOf(*Target.C), "0:(+0)");
  ASSERT_EQ(Target->UndoRedoList().Count(), 1);
  EXPECT_EQ(Target->UndoRedoList().GetItem(0).Text, "Open template");
  // Undone, the files from before open again.
  Target->Undo();
  EXPECT_EQ(Target->GetLayoutText(true), Before);
  EXPECT_EQ(Target.Files.Files(0)->FileName(), Target.Folder.FileA);
}

TEST(LayoutTemplateContainerTest, AnOpenTemplateThatCannotGoOnLeavesNoStep) {
  REQUIRE_RECORDINGS();
  TLayoutScreen Target;
  Target.Open();
  Target->AddSignal(0, "0:(+0)", -1, 0);
  Settle(Target);
  const std::string Before = Target->GetLayoutText(true);
  const int32_t Steps = Target->UndoRedoList().Count();
  TLayoutScreen Source;
  BuildTemplate(Source);
  const std::string Template = SaveTemplate(Source, "template.xml");
  struct TCase {
    const char* Name;
    std::string File;
    bool Answer;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"unloadable", Target.Folder.Write("broken.xml", "<Quorvel_Layout>"), true, "Unable to load layout file"},
      {"cancelled", Template, false, "Unable to match files and signals"},
      {"nothing opens", Template, true, "There are no matching files and/or signals found."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Target->OnMatchFiles = [&](const std::string&, const TDynStringArray&, const TDynStringArray*,
                               TDynStringArray& Result) {
      Result = {"/nowhere/missing.edf"};
      return C.Answer;
    };
    bool Cancelled = false;
    TErrorMessage Errors;
    EXPECT_FALSE(Target->OpenTemplate(C.File, Cancelled, true, Errors));
    EXPECT_EQ(Messages(Errors), C.Expected);
    EXPECT_EQ(Target->GetLayoutText(true), Before);
    EXPECT_EQ(Target->UndoRedoList().Count(), Steps);
  }
  // Errors held already: nothing is done.
  TErrorMessage Held;
  Held.Add("earlier");
  bool Cancelled = false;
  EXPECT_FALSE(Target->OpenTemplate(Template, Cancelled, true, Held));
  EXPECT_EQ(Messages(Held), "earlier");
}

}  // namespace
}  // namespace quorvel::test
