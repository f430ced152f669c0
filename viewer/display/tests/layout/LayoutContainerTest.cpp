// The layout container: the golden screen written, restored and written again; the
// restore's edge cases; bad layout files that change nothing; undo steps that hold the
// screen.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include "foundation/Prompter.h"

namespace quorvel::test {
namespace {

// The text has placeholders where the file paths belong. It is compared with Screen.Text(), which
// writes the same placeholders, and has to go through Folder.Paths before it can be restored. When
// the file cannot be opened the result is empty, so a comparison fails at position 0.
std::string Golden() {
  std::ifstream In(std::string(QUORVEL_SOURCE_DIR) + "/viewer/display/tests/layout/golden/screen.xml",
                   std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// "" when the texts are equal, else where they first differ (texts are long).
std::string Difference(const std::string& A, const std::string& B) {
  if (A == B) return "";
  // Ends at the first differing character, or at the end of the shorter text when one is the start
  // of the other.
  size_t I = 0;
  while (I < A.size() && I < B.size() && A[I] == B[I]) ++I;
  // The excerpt begins 60 characters before the difference. The test for I > 60 keeps the unsigned
  // subtraction from wrapping, and as From is at most I, which is within both texts, substr cannot
  // throw.
  const size_t From = I > 60 ? I - 60 : 0;
  return "at " + std::to_string(I) + ":\n  " + A.substr(From, 140) + "\n  " + B.substr(From, 140);
}

// Text with every From replaced by To.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  // The search goes on behind the inserted text, so a To that contains From is not replaced again.
  // From must not be empty: an empty text is found at every position and the loop would not end.
  for (size_t Pos = Text.find(From); Pos != std::string::npos; Pos = Text.find(From, Pos + To.size()))
    Text.replace(Pos, From.size(), To);
  return Text;
}

// Text without its elements named Name (with their content).
std::string WithoutElements(std::string Text, const std::string& Name) {
  const std::string Open = "<" + Name + ">";
  const std::string Close = "</" + Name + ">";
  // Matches the bare tag without attributes and removes up to the next closing tag, so elements of
  // the same name must not be nested. The search resumes at Pos, where the rest has moved up.
  for (size_t Pos = Text.find(Open); Pos != std::string::npos; Pos = Text.find(Open, Pos)) {
    const size_t End = Text.find(Close, Pos);
    // An element that is not closed stays as it is, with everything after it.
    if (End == std::string::npos) break;
    // The count covers both tags. In "a<X>1</X>b" Pos is 1, End is 5 and Close has 4 characters,
    // so 5 + 4 - 1 = 8 are erased and "ab" is left.
    Text.erase(Pos, End + Close.size() - Pos);
  }
  return Text;
}

// The text without the snapshot's mouse-move options.
std::string WithoutSnapshot(const std::string& Text) { return WithoutElements(Text, "MouseMoveDrawOptions"); }

// The screen as its state shows it: every page read again first (the sample screen sets
// filter texts on its combinations directly, which no dialog marks for reading).
QImage Grab(TLayoutScreen& Screen) {
  // Pending events run first so that the pages are read at their current size, and again after the
  // loop so that whatever the repaints posted is done before the picture is taken.
  QApplication::processEvents();
  for (int32_t W = 0; W < Screen->GetTimeWindowCount(); ++W) {
    Screen->GetFilePanel(W)->SetReloadRequired(true);
    Screen->GetFilePanel(W)->Repaint();
  }
  QApplication::processEvents();
  return Screen->grab().toImage();
}

TEST(LayoutContainerTest, TheGoldenScreenIsWrittenAndRestoredExactly) {
  TLayoutScreen Screen;
  Screen.BuildSample();
  const std::string Text = Screen.Text(false);
  // Written before the comparison, so the new text is there to look at even when the assertion
  // below ends the test.
  if (std::getenv("QUORVEL_WRITE_GOLDEN") != nullptr) std::ofstream("/tmp/screen.xml", std::ios::binary) << Text;
  // An assertion and not an expectation, since the rest of the test restores the golden text and
  // compares it with this screen.
  ASSERT_EQ(Difference(Text, Golden()), "");
  // The snapshot adds only the windows' mouse-move options.
  const std::string Snapshot = Screen.Text(true);
  // Without this check the next one would also pass if the snapshot carried no extra options at
  // all.
  EXPECT_NE(Snapshot, Text);
  EXPECT_EQ(Difference(WithoutSnapshot(Snapshot), Text), "");

  // Restored on the same screen (as an undo step does) it comes back, pixel for pixel.
  const QImage Before = Grab(Screen);
  TErrorMessage Errors;
  ASSERT_TRUE(Screen->RestoreLayoutText(Screen.Folder.Paths(Golden()), Errors)) << Errors.GetText();
  EXPECT_EQ(Difference(Screen.Text(false), Golden()), "");
  // The golden text does not name the mouse-move options, yet the full snapshot must come out
  // unchanged, so the restore has to leave them as they are on the windows.
  EXPECT_EQ(Difference(Screen.Text(true), Snapshot), "");
  const QImage After = Grab(Screen);
  if (std::getenv("QUORVEL_WRITE_GOLDEN") != nullptr) {
    Before.save("/tmp/before.png");
    After.save("/tmp/after.png");
  }
  EXPECT_TRUE(After == Before);
  // RestoreLayoutText by itself records nothing; the step "Read layout from file" in the next test
  // comes from ReadLayoutFromFile.
  EXPECT_EQ(Screen->UndoRedoList().Count(), 0);
}

TEST(LayoutContainerTest, ALayoutFileOpensItsFilesAndVideosAndReadsInAnyPrintAndCase) {
  // Puts a line break and blanks between adjacent tags, so the reader meets white space between
  // elements that the written form does not have.
  std::string Pretty = ReplaceAll(Golden(), "><", ">\n  <");
  // Some element names in capitals.
  std::string Cased = Golden();
  for (const char* Name : {"TimeWindow", "Signal", "FileName", "Combination"}) {
    std::string Upper = Name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& Ch : Upper) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    // Opening and closing tags are changed alike to keep the text well-formed. The ">" added to
    // the name keeps "<Signal>" from also matching "<SignalList>".
    for (const char* Slash : {"<", "</"}) {
      std::string From = Slash, To = Slash;
      From.append(Name).append(">");
      To.append(Upper).append(">");
      Cased = ReplaceAll(Cased, From, To);
    }
  }
  // Makes sure that the replacement took place; otherwise the third case would just repeat the
  // first.
  ASSERT_NE(Cased.find("<TIMEWINDOW>"), std::string::npos);
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const TCase Cases[] = {{"as written", Golden()}, {"pretty-printed", Pretty}, {"names in other case", Cased}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new screen with no file opened by the test, so the two files and the videos checked below
    // come from the layout.
    TLayoutScreen Screen;
    const std::string File = Screen.Folder.Write("layout.xml", Screen.Folder.Paths(C.Text));
    TErrorMessage Errors;
    ASSERT_TRUE(Screen->ReadLayoutFromFile(File, Errors)) << Errors.GetText();
    EXPECT_EQ(Difference(Screen.Text(false), Golden()), "");
    EXPECT_EQ(Screen.Files.Count(), 2);
    EXPECT_EQ(Screen->VideoList().InfoFileNames().size(), 1u);
    // The information file's video and the video added by name.
    EXPECT_EQ(Screen->VideoList().GetCount(), 2);
    // The step before the read, which undoes it: no files, one empty window.
    ASSERT_EQ(Screen->UndoRedoList().Count(), 1);
    EXPECT_EQ(Screen->UndoRedoList().GetItem(0).Text, "Read layout from file");
    // Undoing the read must also close the files that it opened, and the redo must open them again
    // to give the same text.
    Screen->Undo();
    EXPECT_EQ(Screen.Files.Count(), 0);
    EXPECT_EQ(Screen->GetTimeWindowCount(), 1);
    Screen->Redo();
    EXPECT_EQ(Difference(Screen.Text(false), Golden()), "");
  }
}

// A layout of the folder's two files with the given time windows.
std::string LayoutWith(const TLayoutFolder& Folder, const std::string& Windows, const std::string& Settings = "") {
  // FileA is listed first and FileB second, so "0:" and "1:" in the windows' definitions mean
  // these two. Settings goes in as a sibling before the window list.
  return "<Quorvel_Layout><OpenFileList><File><FileName>" + Folder.FileA + "</FileName></File><File><FileName>" +
         Folder.FileB + "</FileName></File></OpenFileList>" + Settings + "<TimeWindowList>" + Windows +
         "</TimeWindowList></Quorvel_Layout>";
}

// The start is stored as a date and the seconds since midnight. 22:00 is 79200 s, so Start(-100)
// writes 79100, which is 100 s before the files begin, and Start(5000) writes 84200, well behind
// their 600 s.
std::string Start(long double SecondsAfter22) {
  return "<StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>" +
         FormatLayoutNumber(22 * 3600 + SecondsAfter22) + "</Seconds></StartDateTime>";
}

// Each case takes the folder as an argument because its layout has to name the files of the screen
// created for that case.
TEST(LayoutContainerTest, RestoreEdgeCases) {
  struct TCase {
    const char* Name;
    std::function<std::string(const TLayoutFolder&)> Layout;
    std::function<void(TLayoutScreen&)> Check;
  };
  const TCase Cases[] = {
      {"no files: every file closes and one empty window stays",
       [](const TLayoutFolder&) { return std::string("<Quorvel_Layout/>"); },
       [](TLayoutScreen& S) {
         EXPECT_EQ(S.Files.Count(), 0);
         ASSERT_EQ(S->GetTimeWindowCount(), 1);
         EXPECT_EQ(S->GetCalibrationLinks(0)->GetCount(), 0);
       }},
      {"an active window beyond the last selects the last",
       [](const TLayoutFolder& F) {
         return LayoutWith(F, "<TimeWindow/><TimeWindow/>", "<ActiveTimeWindow>7</ActiveTimeWindow>");
       },
       [](TLayoutScreen& S) {
         EXPECT_EQ(S->GetTimeWindowCount(), 2);
         // Two windows have the indices 0 and 1, so the 7 of the layout ends at 1.
         EXPECT_EQ(S->ActiveTimeWindow(), 1);
       }},
      {"a window without a start begins at the files' start with 1 s",
       [](const TLayoutFolder& F) { return LayoutWith(F, "<TimeWindow><Duration>30</Duration></TimeWindow>"); },
       [](TLayoutScreen& S) {
         EXPECT_EQ(S->GetFilePanel(0)->PageStart()->SecondsSince(NightTime(0)), 0);
         EXPECT_EQ(S->GetFilePanel(0)->PageEnd()->SecondsSince(NightTime(0)), 30);
       }},
      {"a start before the files moves to their start, a duration beyond them is cut",
       [](const TLayoutFolder& F) {
         return LayoutWith(F, "<TimeWindow>" + Start(-100) + "<Duration>9999</Duration></TimeWindow>");
       },
       [](TLayoutScreen& S) {
         EXPECT_EQ(S->GetFilePanel(0)->PageStart()->SecondsSince(NightTime(0)), 0);
         // The files last 600 s, so a duration of 9999 s from their start ends at 600.
         EXPECT_EQ(S->GetFilePanel(0)->PageEnd()->SecondsSince(NightTime(0)), 600);
       }},
      {"a start after the files' end moves to their start",
       [](const TLayoutFolder& F) {
         return LayoutWith(F, "<TimeWindow>" + Start(5000) + "<Duration>10</Duration></TimeWindow>");
       },
       [](TLayoutScreen& S) { EXPECT_EQ(S->GetFilePanel(0)->PageStart()->SecondsSince(NightTime(0)), 0); }},
      {"ShowVertical 1 without Orientation gives vertical bars",
       [](const TLayoutFolder& F) {
         return LayoutWith(F,
                           "<TimeWindow><SignalList><Signal><LinkedAnnotations><ShowVertical>1</ShowVertical>"
                           "<SignalList><Signal><Combination>0:(+3)</Combination></Signal></SignalList>"
                           "</LinkedAnnotations></Signal></SignalList></TimeWindow>");
       },
       [](TLayoutScreen& S) { EXPECT_EQ(S.Row(0, 0).Orientation(), 2); }},
      {"two definitions and one filter make two sources, the second without filter",
       [](const TLayoutFolder& F) {
         return LayoutWith(F,
                           "<TimeWindow><SignalList><Signal><Combination>0:(+0);0:(+1)</Combination>"
                           "<Filter>HP(0.3);</Filter></Signal></SignalList></TimeWindow>");
       },
       [](TLayoutScreen& S) {
         const TEDFCalibrationToSignalsLink& Row = *S->GetCalibrationLinks(0)->GetItem(0);
         ASSERT_EQ(Row.GetSourceCount(), 2);
         // Definitions and filters are both lists divided by ";" and are matched by position:
         // "HP(0.3);" holds one filter and then nothing, so 0:(+0) gets the filter and 0:(+1)
         // none.
         EXPECT_EQ(Row.GetSource(0)->GetCombiSignal()->FilterText(), "HP(0.3)");
         EXPECT_EQ(Row.GetSource(1)->GetCombiSignal()->FilterText(), "");
       }},
      {"files of the layout come into its order",
       [](const TLayoutFolder& F) {
         return "<Quorvel_Layout><OpenFileList><File><FileName>" + F.FileB + "</FileName></File><File><FileName>" +
                F.FileA + "</FileName></File></OpenFileList></Quorvel_Layout>";
       },
       [](TLayoutScreen& S) {
         ASSERT_EQ(S.Files.Count(), 2);
         // Open() had put FileA first. The layout names the same two files the other way round, so
         // the list must be reordered and not just checked for missing files.
         EXPECT_EQ(S.Files.Files(0)->FileName(), S.Folder.FileB);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLayoutScreen Screen;
    // Both files are open before the restore, so these cases are about changing a screen in use,
    // not filling an empty one.
    Screen.Open();
    TErrorMessage Errors;
    ASSERT_TRUE(Screen->RestoreLayoutText(C.Layout(Screen.Folder), Errors)) << Errors.GetText();
    C.Check(Screen);
    // Both counters must be back at 0 whatever the layout held: a restore that left one raised
    // would affect the work that comes after it.
    EXPECT_EQ(Screen->UndoRedoList().LockCount(), 0);
    EXPECT_EQ(Screen->UpdateCount(), 0);
  }
}

TEST(LayoutContainerTest, BadLayoutFilesChangeNothing) {
  struct TCase {
    const char* Name;
    std::function<std::string(const TLayoutFolder&)> Text;
    // The messages, one a line; a trailing "..." stands for any further lines.
    std::string Messages;
  };
  // Wraps Children as the one signal row of the one window, so that a case spells out just the
  // faulty part.
  const auto Row = [](const TLayoutFolder& F, const std::string& Children) {
    return LayoutWith(F, "<TimeWindow><SignalList><Signal>" + Children + "</Signal></SignalList></TimeWindow>");
  };
  const TCase Cases[] = {
      {"not well-formed", [](const TLayoutFolder&) { return std::string("<Quorvel_Layout><A></Quorvel_Layout>"); },
       "Error reading Layout file.\n..."},
      {"root in other case", [](const TLayoutFolder&) { return std::string("<quorvel_layout/>"); },
       "Error reading Layout file.\nUnable to load layout file\n"},
      {"an external entity on a local file",
       [](const TLayoutFolder& F) {
         // FileA exists, so a reader that followed the entity would find something to put into the
         // patient's name. The layout must be refused instead.
         return "<!DOCTYPE Quorvel_Layout [<!ENTITY x SYSTEM \"file://" + F.FileA +
                "\">]><Quorvel_Layout><DisplayedPatientID>&x;</DisplayedPatientID></Quorvel_Layout>";
       },
       "Error reading Layout file.\n..."},
      {"an entity bomb",
       [](const TLayoutFolder&) {
         // The entities multiply: b is 6 times the 10 characters of a, and c is 7 times b, which
         // makes 420. That is little text, so the refusal has to come from the entities and not
         // from the size.
         return std::string(
             "<!DOCTYPE Quorvel_Layout [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]><Quorvel_Layout>&c;</Quorvel_Layout>");
       },
       "Error reading Layout file.\n..."},
      {"a network DTD",
       [](const TLayoutFolder&) {
         // The DTD address is on the loopback interface, so the case sends nothing out of the
         // machine whatever the reader does with it.
         return std::string("<!DOCTYPE Quorvel_Layout SYSTEM \"http://127.0.0.1:9/x.dtd\"><Quorvel_Layout/>");
       },
       "Error reading Layout file.\n..."},
      {"a window height of 1e308",
       [](const TLayoutFolder& F) {
         // 1e308 still fits a double, so it reads as a number and has to be stopped by the check
         // of the range.
         return LayoutWith(F, "<TimeWindow><HeightPercentage>1e308</HeightPercentage></TimeWindow>");
       },
       "SetXMLLayout_FilePanels: HeightPercentage out of range: 1E308\n"},
      {"a marker height \"abc%\"",
       [Row](const TLayoutFolder& F) { return Row(F, "<PhysiMin>0</PhysiMin><MarkerHeight>abc%</MarkerHeight>"); },
       "SetXMLLayout_PanelSignals: 'abc' is not a valid floating point value\n"},
      {"LinkedAnnotations without SignalList",
       [Row](const TLayoutFolder& F) {
         return Row(F, "<LinkedAnnotations><Duration>1</Duration></LinkedAnnotations>");
       },
       "Error setting annotations signal\n"},
      // A filter that does not compile is refused with the layout, not when the page loads.
      {"an annotation row whose filter does not compile",
       [Row](const TLayoutFolder& F) { return Row(F, "<Combination>0:(+3)</Combination><Filter>(</Filter>"); },
       "SetXMLLayout_PanelSignals: Invalid annotation filter \"(\": ..."},
      {"annotation bars whose filter does not compile",
       [Row](const TLayoutFolder& F) {
         // The "&amp;" is XML's way of writing "&", which is why the message shows the filter with
         // a plain "&".
         return Row(F,
                    "<Combination>0:(+0)</Combination><LinkedAnnotations><SignalList><Signal><Combination>0:(+3)"
                    "</Combination><Filter>(Apnea)&amp;([z-a])</Filter></Signal></SignalList></LinkedAnnotations>");
       },
       "SetXMLLayout_AnnotationSignals: Invalid annotation filter \"(Apnea)&([z-a])\": ..."},
      // Beyond what a screen shows: refused before anything is restored.
      {"1001 time windows",
       [](const TLayoutFolder& F) {
         std::string Windows;
         // One more than the limit of 1000. The windows are empty because their number alone
         // decides.
         for (int I = 0; I < 1001; ++I) Windows += "<TimeWindow/>";
         return LayoutWith(F, Windows);
       },
       "The layout has 1001 time windows; no screen can show more than 1000.\n"},
      {"501 rows in one window",
       [](const TLayoutFolder& F) {
         std::string Rows;
         // One more than the limit of 500. The rows are in the second window to show that the
         // limit holds per window and that the message counts windows from 1.
         for (int I = 0; I < 501; ++I) Rows += "<Signal><Combination>0:(+0)</Combination></Signal>";
         return LayoutWith(F, "<TimeWindow/><TimeWindow><SignalList>" + Rows + "</SignalList></TimeWindow>");
       },
       "Time window 2 of the layout has 501 signal rows; no screen can show more than 500 in one window.\n"},
      {"a signal the files do not have",
       [Row](const TLayoutFolder& F) { return Row(F, "<Combination>0:(+42)</Combination>"); },
       "SetXMLLayout_PanelSignals: Unable to add signal \"0:(+42)\"\n"},
      {"files missing",
       [](const TLayoutFolder& F) {
         // The path is inside the test's own folder. It differs from run to run, so the messages
         // go through Placeholders, which makes it "$DIR" before the comparison.
         return "<Quorvel_Layout><OpenFileList><File><FileName>" + (F.Folder / "gone.edf").string() +
                "</FileName></File></OpenFileList></Quorvel_Layout>";
       },
       "Unable to open the following file(s):\n$DIR/gone.edf\n"},
      {"a time synchronisation mode of 7",
       [](const TLayoutFolder& F) { return LayoutWith(F, "", "<TimeWindowLink>7</TimeWindowLink>"); },
       "SetXMLLayout_ScreenLayout: TimeWindowLink out of range: 7\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLayoutScreen Screen;
    Screen.BuildSample();
    Screen->AddSignal(1, "0:(+0)", -1, 0);  // one step in the history
    // The full snapshot, so that a change to the mouse-move options would also be noticed.
    const std::string Before = Screen.Text(true);
    const QImage Picture = Grab(Screen);
    TErrorMessage Errors;
    EXPECT_FALSE(Screen->ReadLayoutFromFile(Screen.Folder.Write("bad.xml", C.Text(Screen.Folder)), Errors));
    std::string Messages;
    for (size_t I = 0; I < Errors.Count(); ++I) Messages += Screen.Folder.Placeholders(Errors.Message(I).Text) + "\n";
    // Where the reader adds details of its own, the text up to the dots is compared and something
    // must follow. For "Error reading Layout file.\n..." Dots is 27, so the first 27 characters
    // must match and the messages must be longer than that.
    const size_t Dots = C.Messages.find("...");
    if (Dots == std::string::npos) {
      EXPECT_EQ(Messages, C.Messages);
    } else {
      EXPECT_EQ(Messages.substr(0, Dots), C.Messages.substr(0, Dots));
      EXPECT_GT(Messages.size(), Dots);
    }
    EXPECT_EQ(Difference(Screen.Text(true), Before), "");
    EXPECT_TRUE(Grab(Screen) == Picture);
    // The step added before the read must still be the only one: a failed read adds none and
    // removes none.
    ASSERT_EQ(Screen->UndoRedoList().Count(), 1);
    EXPECT_EQ(Screen->UndoRedoList().GetItem(0).Text, "Add signal");
    EXPECT_EQ(Screen->UndoRedoList().LockCount(), 0);
    EXPECT_EQ(Screen->UpdateCount(), 0);
  }
}

// A layout file's restore tells its progress per window and row, and a cancel puts the
// screen back as it was without a step.
TEST(LayoutContainerTest, RestoringALayoutFileReportsProgressAndCanBeCancelled) {
  TLayoutScreen Screen;
  Screen.BuildSample();
  TErrorMessage Errors;
  const std::string File = Screen.Folder.Folder / "sample.xml";
  ASSERT_TRUE(Screen->SaveLayout(File, Errors)) << Errors.GetText();
  std::vector<std::pair<int64_t, int64_t>> Steps;
  // Done and Total come with each call, and the return value decides whether the restore goes on;
  // true continues it.
  Screen->OnRestoreProgress = [&](int64_t Done, int64_t Total) {
    Steps.emplace_back(Done, Total);
    return true;
  };
  ASSERT_TRUE(Screen->ReadLayoutFromFile(File, Errors)) << Errors.GetText();
  // Two windows, three rows and two rows.
  ASSERT_EQ(Steps.size(), 7U);
  // The count begins at 1 and reaches the total of 7 with the last row, so no call reports 0.
  for (size_t I = 0; I < Steps.size(); ++I) EXPECT_EQ(Steps[I], std::make_pair(int64_t(I) + 1, int64_t{7}));
  EXPECT_FALSE(Screen->RestoreCancelled());

  // Makes the screen differ from the file. Without this row the restored layout and the screen
  // before it would have the same text, and a missing roll-back would go unnoticed.
  Screen->AddSignal(0, "0:(+0)", -1, 0);
  const std::string Before = Screen.Text(true);
  const int32_t History = Screen->UndoRedoList().Count();
  Steps.clear();
  Screen->OnRestoreProgress = [&](int64_t Done, int64_t Total) {
    Steps.emplace_back(Done, Total);
    // True for 1, 2 and 3 and false at 4, so the cancel comes in the middle, when part of the
    // screen has been rebuilt.
    return Done < 4;
  };
  EXPECT_FALSE(Screen->ReadLayoutFromFile(File, Errors));
  EXPECT_TRUE(Screen->RestoreCancelled());
  EXPECT_EQ(Steps.size(), 4U);  // the roll-back reports nothing
  EXPECT_NE(Errors.GetText().find("Opening the layout was cancelled."), std::string::npos) << Errors.GetText();
  EXPECT_EQ(Difference(Screen.Text(true), Before), "");
  // Compared with the count from before, since the first, successful read and the added row have
  // left their own steps.
  EXPECT_EQ(Screen->UndoRedoList().Count(), History);
  EXPECT_EQ(Screen->UndoRedoList().LockCount(), 0);
  EXPECT_EQ(Screen->UpdateCount(), 0);
}

TEST(LayoutContainerTest, NumbersThatAreNoPlainDecimalsTakeTheElementsDefaults) {
  // Common number readers accept most of these: strtod knows nan, inf and hexadecimal, and a
  // locale with a decimal comma takes "1,5". The layout must treat them all as no number and still
  // open.
  for (const char* Bad : {"nan", "inf", "1,5", "0x10", "-INF"}) {
    SCOPED_TRACE(Bad);
    TLayoutScreen Screen;
    const std::string B(Bad);
    // Every number of a window and a row, and the active window, as Bad.
    std::string Windows = "<TimeWindow><Duration>";
    // Each Part closes one element and opens the next, with Bad put in front of it. The last
    // value, for MarkerWidth, is added after the loop, so the row reads PhysiMin, PhysiMax and
    // MarkerWidth, all with the same bad text.
    for (const char* Part : {"</Duration><SignalList><Signal><Combination>0:(+0)</Combination><PhysiMin>",
                             "</PhysiMin><PhysiMax>", "</PhysiMax><MarkerWidth>"}) {
      Windows += B;
      Windows += Part;
    }
    Windows += B;
    Windows += "</MarkerWidth></Signal></SignalList></TimeWindow>";
    std::string Settings = "<ActiveTimeWindow>";
    Settings += B;
    Settings += "</ActiveTimeWindow>";
    const std::string Text = LayoutWith(Screen.Folder, Windows, Settings);
    TErrorMessage Errors;
    ASSERT_TRUE(Screen->ReadLayoutFromFile(Screen.Folder.Write("numbers.xml", Text), Errors)) << Errors.GetText();
    // These are the defaults: a range of -1 to 1, a marker width of -1 and, below, a page of 1 s.
    EXPECT_EQ(Screen.Row(0, 0).Minimum(), -1);
    EXPECT_EQ(Screen.Row(0, 0).Maximum(), 1);
    EXPECT_EQ(Screen.Row(0, 0).MarkerWidth(), -1);
    EXPECT_EQ(Screen->GetFilePanel(0)->PageEnd()->SecondsSince(Screen->GetFilePanel(0)->PageStart()), 1);
  }
}

TEST(LayoutContainerTest, AFaultInTheMiddleOfARestoreIsRolledBack) {
  TLayoutScreen Screen;
  Screen.BuildSample();
  const std::string Before = Screen.Text(true);
  const std::string File = Screen.Folder.Write("layout.xml", Screen.Folder.Paths(Golden()));
  // Makes the next restore of a window fail, and works once: the roll-back has to rebuild the
  // windows too and succeeds without the flag being reset here.
  Screen->FailNextWindow = true;
  TErrorMessage Errors;
  EXPECT_FALSE(Screen->ReadLayoutFromFile(File, Errors));
  // The collected errors end each message with a line break; the prompt further down shows the
  // same message without it.
  EXPECT_EQ(Errors.GetText(), "SetXMLLayout_FilePanels: injected failure\r\n");
  EXPECT_EQ(Difference(Screen.Text(true), Before), "");
  EXPECT_EQ(Screen->UndoRedoList().Count(), 0);
  EXPECT_EQ(Screen->UndoRedoList().LockCount(), 0);
  EXPECT_EQ(Screen->UpdateCount(), 0);

  // A failing undo puts the screen back, says why, and leaves the history where it was.
  Screen->AddSignal(1, "0:(+0)", -1, 0);
  const std::string After = Screen.Text(true);
  TScriptedPrompter Script;
  Script.Answers = {mrOk};
  // Takes the prompts for as long as it lives, so no message box waits for a click. It is declared
  // after Script and therefore goes first, while the prompter that it refers to still exists.
  TScopedPrompter Installed(Script);
  Screen->FailNextWindow = true;
  Screen->Undo();
  // Asserted, because the lines below read Prompts[0].
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Caption, "Restore layout error");
  EXPECT_EQ(Script.Prompts[0].Text, "SetXMLLayout_FilePanels: injected failure");
  EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Difference(Screen.Text(true), After), "");
  EXPECT_EQ(Screen->UndoRedoList().Count(), 1);
  // The position stays behind the step, so it still counts as done and can be undone again.
  EXPECT_EQ(Screen->UndoRedoList().Position(), 1);
  // The same undo now works, as the injected failure is used up, and takes back the added row.
  Screen->Undo();
  EXPECT_EQ(Difference(Screen.Text(true), Before), "");
}

// The names of the history's entries, "*" marking navigation.
std::vector<std::string> Steps(const TCustomUndoRedoList& History) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < History.Count(); ++I)
    Names.push_back(History.GetItem(I).Text + (History.GetItem(I).Flagged ? "*" : ""));
  return Names;
}

TEST(LayoutContainerTest, EveryActionIsOneStepThatUndoesAndRedoesTheWholeScreen) {
  TLayoutScreen Screen;
  Screen.Open();
  // A page of 30 s in 600 s of recording leaves room for the seven page steps later in the test.
  Screen->SetWindowPeriodNoSync(0, NightTime(0), NightTime(30));
  // (A restore shows the first accepted id when the layout names none.)
  Screen->SetDisplayedPatientID("P1 M 01-JAN-1970 Test");
  Screen->UndoRedoList().Clear();
  TTestLayoutContainer& C = *Screen.C;
  struct TAction {
    const char* Step;
    std::function<void()> Run;
  };
  // The order is part of the test: later actions use what earlier ones made, such as the second
  // window, its rows and the file that is closed and then opened again.
  const std::vector<TAction> Actions = {
      {"Add signal", [&] { C.AddSignal(0, "0:(+0)", -1, 0); }},
      {"Add signal", [&] { C.AddSignal(0, "0:(+1)", -1, 0); }},
      {"Add new timewindow", [&] { C.NewTimeWindow(true); }},
      {"Adjusted timewindow height", [&] { C.SetTimeWindowHeightPercent(0, 30); }},
      {"Move signal(s)", [&] { C.MoveSignalUpDown(false, 0, 0); }},
      {"Clone signal(s)",
       [&] {
         // What dropping a row with Ctrl on the other window does.
         const TUndoStep Step(C.UndoRedoList(), "Clone signal(s)");
         int32_t Row = -1;
         // The clone becomes row 0 of window 1. The annotation signal added next is row 1 there,
         // which is the row that is then switched to a hypnogram.
         C.MoveSignalRowTo(0, 0, true, Row, 1);
       }},
      {"Add signal", [&] { C.AddSignal(1, "0:(+3)", -1, 0); }},
      {"Enable show as hypnogram", [&] { C.GetCalibrationLinks(1)->GetItem(1)->SetShowAsHypnogram(true); }},
      {"Set time synchronisation mode", [&] { C.SetTimeSynchronisationMode(0); }},
      {"Close file",
       [&] {
         // The guard lives to the end of the lambda, so everything that closing the file does to
         // the screen counts as one step under this name.
         const TUndoStep Step(C.UndoRedoList(), "Close file");
         Screen.Files.Delete(1);
       }},
      {"Open file",
       [&] {
         const TUndoStep Step(C.UndoRedoList(), "Open file");
         Screen.Files.Add(Screen.Folder.FileB, false, true, false);
       }},
  };
  std::vector<std::string> Before, After;
  for (const TAction& A : Actions) {
    SCOPED_TRACE(A.Step);
    Before.push_back(Screen.Text());
    const int32_t Count = C.UndoRedoList().Count();
    A.Run();
    // Exactly one more entry: an action that recorded none, or one for each part of its work,
    // would put the undo loop below out of step with Before.
    ASSERT_EQ(C.UndoRedoList().Count(), Count + 1);
    EXPECT_EQ(C.UndoRedoList().GetItem(Count).Text, A.Step);
    // An action that changed nothing would make the undo and redo checks pass without proving
    // anything.
    EXPECT_NE(Screen.Text(), Before.back());
    After.push_back(Screen.Text());
  }
  // Seven pages forward in the first window (30 s of the 10 minutes): navigation steps, of
  // which the last five stay.
  C.SetActiveTimeWindow(0);
  for (int I = 0; I < 7; ++I) {
    C.PageForward(1);
    // The first page step that stays holds the screen after the two dropped ones: the
    // last redo gives that.
    if (I == 1) After.back() = Screen.Text();
  }
  std::vector<std::string> Expected;
  for (const TAction& A : Actions) Expected.push_back(A.Step);
  for (int I = 0; I < 5; ++I) Expected.push_back("Page forward*");
  // Of the seven page steps the two oldest were dropped, while the steps of the actions all
  // remain. The limit therefore applies to navigation and does not push out real changes.
  EXPECT_EQ(Steps(C.UndoRedoList()), Expected);
  // Past the pages, every undo gives the screen from before its action (the opened file
  // closes, the closed one opens again), and every redo the screen after it.
  for (int I = 0; I < 5; ++I) C.Undo();
  // Counts down from the last action to 0. Testing I-- > 0 before the body keeps the unsigned
  // index from being used after it wraps.
  for (size_t I = Actions.size(); I-- > 0;) {
    SCOPED_TRACE(Actions[I].Step);
    C.Undo();
    EXPECT_EQ(Difference(Screen.Text(), Before[I]), "");
    EXPECT_EQ(C.UndoRedoList().LockCount(), 0);
  }
  EXPECT_EQ(Screen.Files.Count(), 2);
  // Goes forward from the screen before the first action; each redo must give the text taken right
  // after that action ran.
  for (size_t I = 0; I < Actions.size(); ++I) {
    SCOPED_TRACE(Actions[I].Step);
    C.Redo();
    EXPECT_EQ(Difference(Screen.Text(), After[I]), "");
  }
  EXPECT_EQ(Screen.Files.Count(), 2);
  // Restores added no step.
  EXPECT_EQ(C.UndoRedoList().Count(), static_cast<int32_t>(Expected.size()) + 1);
}

// A layout written and read on the same column keeps every row's pixel height: saving and
// opening again, and every undo or redo (which restore the layout text), over and over.
TEST(LayoutContainerTest, RowHeightsSurviveSavingAndUndoing) {
  TLayoutScreen Screen;
  Screen.Open();
  Screen->SetWindowPeriodNoSync(0, NightTime(0), NightTime(30));
  for (const char* D : {"0:(+0)", "0:(+1)", "0:(+2)", "1:(+0)"}) Screen->AddSignal(0, D, -1, 0);
  // Heights that the old reading against the whole column moved on every pass.
  TQVCustomSignalCalibrationPanel* Labels = Screen->GetCalibrationPanel(0);
  // Rows 0 and 2 are checked against the heights given here. What the panel really shows for all
  // four rows is read back into Set and used as the reference.
  Labels->SetRowHeights({97, 69, 201, -1});
  auto Heights = [&] {
    std::vector<int32_t> H;
    for (int32_t R = 0; R < Labels->GetCalibrationCount(); ++R) H.push_back(Labels->GetCalibration(R)->Height());
    return H;
  };
  const std::vector<int32_t> Set = Heights();
  ASSERT_EQ(Set[0], 97);
  ASSERT_EQ(Set[2], 201);
  // Repeated because a rounding error of a pixel can be hidden in one pass but adds up over
  // twenty. The assertion stops at the first pass that differs, and the trace names it.
  for (int I = 0; I < 20; ++I) {
    SCOPED_TRACE("reopened " + std::to_string(I + 1) + " times");
    TErrorMessage Errors;
    ASSERT_TRUE(Screen->RestoreLayoutText(Screen->GetLayoutText(false), Errors)) << Errors.GetText();
    ASSERT_EQ(Heights(), Set);
  }
  // Leaves the page step as the one thing to undo and redo. It changes no height, so any
  // difference must come from restoring the text.
  Screen->UndoRedoList().Clear();
  Screen->PageForward(1);
  for (int I = 0; I < 20; ++I) {
    SCOPED_TRACE("undone and redone " + std::to_string(I + 1) + " times");
    Screen->Undo();
    ASSERT_EQ(Heights(), Set);
    Screen->Redo();
    ASSERT_EQ(Heights(), Set);
  }
}

TEST(LayoutContainerTest, SavedLayoutsAreReplacedWholeAndAFailedWriteIsReported) {
  TLayoutScreen Screen;
  Screen.BuildSample();
  // The file exists with other content, which must be gone afterwards and not be kept in front of
  // or behind the layout.
  const std::string File = Screen.Folder.Write("saved.xml", "old");
  TErrorMessage Errors;
  ASSERT_TRUE(Screen->SaveLayout(File, Errors)) << Errors.GetText();
  std::ifstream In(File, std::ios::binary);
  std::stringstream Saved;
  Saved << In.rdbuf();
  // The saved file has the real paths, so they are turned back into placeholders before the
  // comparison with the golden text.
  EXPECT_EQ(Difference(Screen.Folder.Placeholders(Saved.str()), Golden()), "");
  // The folder in this path does not exist, so the file cannot be created. The failure must come
  // back as false with an error recorded.
  EXPECT_FALSE(Screen->SaveLayout((Screen.Folder.Folder / "no-such-folder" / "x.xml").string(), Errors));
  EXPECT_TRUE(Errors.HasErrors);
}

TEST(LayoutContainerTest, TheDisplayedAnnotationsChangeOnceForARestoreThatChangesFiles) {
  TLayoutScreen Screen;
  Screen.Open();
  int32_t Fired = 0;
  Screen->OnDisplayedAnnotationsChange = [&](QObject*) { ++Fired; };
  // Held: any number of changes, one notification at the release.
  Screen->HoldDisplayedAnnotationsChange();
  // Deleting and adding are two changes to the files. Both fall within the hold, so the counter
  // stays at 0 until the release and then goes to 1.
  Screen.Files.Delete(1);
  Screen.Files.Add(Screen.Folder.FileB, false, true, false);
  EXPECT_EQ(Fired, 0);
  Screen->ReleaseDisplayedAnnotationsChange();
  EXPECT_EQ(Fired, 1);
  // A restore that closes one file and keeps the other.
  Fired = 0;
  TErrorMessage Errors;
  ASSERT_TRUE(Screen->RestoreLayoutText("<Quorvel_Layout><OpenFileList><File><FileName>" + Screen.Folder.FileA +
                                            "</FileName></File></OpenFileList></Quorvel_Layout>",
                                        Errors));
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(Screen.Files.Count(), 1);
  // One that changes no file says nothing.
  Fired = 0;
  // The text comes from the screen itself and so names the files that are already open; none is
  // closed or opened.
  ASSERT_TRUE(Screen->RestoreLayoutText(Screen->GetLayoutText(true), Errors));
  EXPECT_EQ(Fired, 0);
  // The restores above must have given back any hold that they took, or later changes would go
  // unreported.
  EXPECT_EQ(Screen->DisplayedAnnotationsHold(), 0);
}

// The dark pixels (traces, not the background or the marked period) that window W's page
// shows in the band of its row R.
int32_t InkInRow(TLayoutScreen& Screen, int32_t W, int32_t R) {
  // Lets pending paints happen, but unlike Grab does not ask for the data to be read again. A row
  // that a change failed to redraw therefore shows up as missing ink.
  QApplication::processEvents();
  const QImage Image = Screen->GetFilePanel(W)->grab().toImage();
  const TRect Band = Screen.Row(W, R).RowRect();
  int32_t Ink = 0;
  // Starts one line below the top of the band to leave out its edge, and stays within the image
  // because reading a pixel outside it is invalid.
  for (int32_t Y = std::max(Band.Top + 1, 0); Y < std::min(Band.Bottom, Image.height()); ++Y)
    for (int32_t X = 0; X < Image.width(); ++X)
      if (qGray(Image.pixel(X, Y)) < 180) ++Ink;
  return Ink;
}

TEST(LayoutContainerTest, AHypnogramRowStaysDrawnWhenAnotherWindowChanges) {
  TLayoutScreen Screen;
  Screen.BuildSample();
  Grab(Screen);
  TTestLayoutContainer& C = *Screen.C;
  // The test means nothing unless row 1 of the second window is a hypnogram, so this is asserted
  // first.
  ASSERT_TRUE(C.GetCalibrationLinks(1)->GetItem(1)->GetShowAsHypnogram());
  const int32_t Width = C.GetFilePanel(1)->width();
  // A trace across the page leaves about one dark pixel or more per column, while an empty band
  // leaves hardly any. Half the width separates the two without depending on the exact drawing.
  ASSERT_GT(InkInRow(Screen, 1, 1), Width / 2);
  // Each change redraws the whole night's window from its buffers (a new window also gives
  // it a new height); the hypnogram, converted from annotations, must be drawn again too.
  C.SetActiveTimeWindow(0);
  // The changes build on one another: the undo takes back the page step before it. The first two
  // act on window 0, while the ink is measured in window 1.
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"page forward", [&] { C.PageForward(1); }},
      {"undo", [&] { C.Undo(); }},
      {"new window", [&] { C.NewTimeWindow(true); }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    Change();
    EXPECT_GT(InkInRow(Screen, 1, 1), Width / 2);
    EXPECT_GT(InkInRow(Screen, 1, 0), Width / 2);
  }
}

}  // namespace
}  // namespace quorvel::test

namespace quorvel::test {
namespace {

// Saving compresses the layout: a row that shows a signal of a file and of its continuation (a
// file with the same labels) keeps the first file's source, the continuation leaves the file
// list, and the saved layout restores the same rows.
TEST(LayoutContainerTest, ACompressedLayoutRestoresTheSameRows) {
  TLayoutScreen Screen;
  Screen.Open();
  const std::string Continued = (Screen.Folder.Folder / "a-continued.edf").string();
  // An exact copy has the same labels as FileA, which is what makes it count as the continuation.
  std::filesystem::copy_file(Screen.Folder.FileA, Continued);
  // The index must be 2, because the definition "2:(+1)" below refers to it.
  ASSERT_EQ(Screen.Files.Add(Continued, false, true, false), 2);
  if (Screen->GetTimeWindowCount() == 0) Screen->NewTimeWindow(true);
  for (const char* Definition : {"0:(+0)", "0:(+1)", "1:(+0)"})
    ASSERT_NE(Screen->AddSignal(0, Definition, -1, 0), nullptr) << Definition;
  // Adds the copy's signal 1 to row 1, beside the same signal of the first file; the other rows
  // keep one source.
  ASSERT_NE(Screen->AddSignal(0, "2:(+1)", 1, 0), nullptr);
  // Gives each row as its label followed by the definitions of its sources, so one comparison
  // covers label, order and sources.
  const auto RowsOf = [](const TLayoutScreen& S) {
    std::vector<std::vector<std::string>> Rows;
    const TEDFCalibrationLinksList& List = *S->GetCalibrationLinks(0);
    for (int32_t R = 0; R < List.GetCount(); ++R) {
      std::vector<std::string> Row{List.GetItem(R)->GetCalibration()->Label()};
      for (int32_t I = 0; I < List.GetItem(R)->GetSourceCount(); ++I)
        Row.push_back(List.GetItem(R)->GetSource(I)->GetCombiSignal()->Definition());
      Rows.push_back(Row);
    }
    return Rows;
  };
  const auto Before = RowsOf(Screen);
  // Row 1 must hold its label, "0:(+1)" and "2:(+1)", otherwise there would be nothing to
  // compress.
  ASSERT_EQ(Before[1].size(), 3U);
  const std::string File = (Screen.Folder.Folder / "compressed.xml").string();
  TErrorMessage Errors;
  ASSERT_TRUE(Screen->SaveLayout(File, Errors)) << Errors.GetText();

  // A second screen without files, so that the files and rows found afterwards can come from the
  // saved layout alone.
  TLayoutScreen Restored;
  ASSERT_TRUE(Restored->ReadLayoutFromFile(File, Errors)) << Errors.GetText();
  // The copy is no longer listed: FileA and FileB remain, in their old order, so the indices 0 and
  // 1 in the definitions still fit.
  EXPECT_EQ(Restored.Files.FileNames(), (std::vector<std::string>{Screen.Folder.FileA, Screen.Folder.FileB}));
  auto Expected = Before;
  // Removes "2:(+1)", the last entry of row 1. Its label and "0:(+1)" stay, and the other rows
  // must be equal to what they were before.
  Expected[1].pop_back();
  EXPECT_EQ(RowsOf(Restored), Expected);
}

}  // namespace
}  // namespace quorvel::test
