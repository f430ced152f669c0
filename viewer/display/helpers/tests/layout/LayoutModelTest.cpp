// The layout's parts written and read as plain values: the exact text of a small screen,
// round trips through plain, pretty-printed and case-changed copies, the readers'
// defaults and older forms, and the messages of documents that cannot be read.
#include "viewer/display/helpers/layout/LayoutModel.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quorvel {
namespace {

// Text with every From replaced by To.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  // The search resumes after the inserted To, so a To that contains From is not replaced again.
  // From must not be empty: an empty string is found at every position, and with a non-empty To
  // the text would grow without end.
  for (size_t Pos = Text.find(From); Pos != std::string::npos; Pos = Text.find(From, Pos + To.size()))
    Text.replace(Pos, From.size(), To);
  return Text;
}

// Text without its elements named Name (with their content).
std::string WithoutElements(std::string Text, const std::string& Name) {
  // The match is on the exact opening tag, so an empty element in the short form, an element with
  // attributes or a name in other letter case stays in the text.
  const std::string Open = "<" + Name + ">";
  const std::string Close = "</" + Name + ">";
  for (size_t Pos = Text.find(Open); Pos != std::string::npos; Pos = Text.find(Open, Pos)) {
    // The element ends at the first closing tag after its opening one. An element nested in
    // another of the same name would therefore be cut at the inner end, so Name must be one that
    // does not nest.
    const size_t End = Text.find(Close, Pos);
    // An element without a closing tag is left in place; the break also ends the loop, which would
    // otherwise find the same opening tag again.
    if (End == std::string::npos) break;
    // Pos stays where it is, because the text after the element has moved there; an element of the
    // same name directly behind it is found by the next search.
    Text.erase(Pos, End + Close.size() - Pos);
  }
  return Text;
}

TDateTime Day(uint16_t Year, uint16_t Month, uint16_t D) {
  // A date that cannot be encoded fails the running test through EXPECT_TRUE but does not stop it,
  // so the caller goes on with whatever Value holds.
  TDateTime Value = 0;
  EXPECT_TRUE(TryEncodeDate(Year, Month, D, Value));
  return Value;
}

// Two files, a video-info file and a video, two windows: a physical row with a "%" marker,
// an overlay of two sources, two annotation bars, a digital row and an empty window.
TLayoutScreen SampleScreen() {
  TLayoutScreen Screen;
  Screen.OpenFiles.Files = {{"/data/a.edf", {"EEG Fpz-Cz", "EDF Annotations"}}, {"/data/b.edf", {"Flow"}}};
  Screen.OpenFiles.ValidPatientIDs = {"P1"};
  Screen.OpenFiles.DisplayedPatientID = "P1";
  // The first entry has no start and is written with a file name alone. The second starts half a
  // day after midnight, so its start is written as hour 12 with minutes, seconds and milliseconds
  // of 0.
  Screen.Videos = {{"/data/a.vinfo.xml", std::nullopt}, {"/data/a.avi", Day(2024, 1, 1) + 0.5}};
  Screen.Settings = {12.35L, 1, 2};
  // The window list is written because of this flag; a default screen leaves it false, and its
  // text then has no TimeWindowList element.
  Screen.HasTimeWindowList = true;

  TLayoutTimeWindow First;
  First.HeightPercentage = 60;
  First.SidePanelWidthLeft = 5;
  First.SidePanelWidthRight = 2.5L;
  // False differs from what a missing element reads as (true), so the round trip shows that the
  // written 0 is really read.
  First.SidePanelsEnabled = false;
  First.MouseMoveDrawOptions = 256;
  First.TimeTickMarksFormat = "hh:nn:ssss";
  // The start is a day plus seconds with a fraction, written as 30.000015; the round trip fails if
  // the microseconds are rounded away.
  First.Start = THPDateTime::CreateDateSeconds(Day(2024, 1, 1), 30.000015L);
  First.Duration = 30;
  First.ActiveSignal = 1;
  TLayoutRow Eeg;
  Eeg.HeightPercentage = 33.33L;
  Eeg.ScreenLabel = "EEG \xC2\xB5V";
  Eeg.ClipToPane = true;
  // Physical selects the elements of the range: PhysiMin and PhysiMax here, DigiMin and DigiMax
  // for the second row, which leaves it false.
  Eeg.Physical = true;
  Eeg.Minimum = -100;
  Eeg.Maximum = 100;
  Eeg.Dimension = "uV";
  Eeg.MarkerHeight = 75;
  // The flag is stored in the number's own element as a trailing percent sign, so this height is
  // written as 75%.
  Eeg.MarkerHeightIsPercentage = true;
  Eeg.MarkerHeightDimension = "uV";
  Eeg.MarkerWidth = 0.5L;
  // The two sources are parted by a semicolon, and the filter text below follows the same order:
  // HP(0.3) belongs to the first source, and nothing is left for the second.
  Eeg.Combination = "0:(+1);0:(+2)";
  Eeg.Filter = "HP(0.3);";
  // The values are height, offset, duration and orientation, then the sources. An empty source
  // list is still written as an empty SignalList, which the reader requires.
  Eeg.LinkedAnnotations = TLayoutLinkedAnnotations{50, 50, 0, 1, {}};
  TLayoutRow Notes;
  Notes.HeightPercentage = 66.67L;
  Notes.ShowAsHypnogram = true;
  Notes.LogScale = true;
  Notes.ShowValues = true;
  Notes.Minimum = 0;
  Notes.Maximum = 9;
  Notes.MarkerHeight = 0;  // what a digital row reads
  Notes.MarkerWidth = 0;
  // Colours are written as decimal numbers: 0x0000FF becomes 255, 0xFF0000 becomes 16711680 and
  // 0xFFFFFF becomes 16777215. The two sources differ in ShowText, and the second has an empty
  // filter.
  Notes.LinkedAnnotations = TLayoutLinkedAnnotations{
      -1,
      20,
      30,
      2,
      {{0x0000FF, 0, 128, true, "0:(1)", "Sleep stage*"}, {0xFF0000, 0xFFFFFF, 255, false, "1:(0)", ""}}};
  First.Rows = {Eeg, Notes};
  // This window has neither rows nor a start, so its StartDateTime, Duration and SignalList are
  // written as empty elements. Its Duration must be 1, the value an empty Duration reads as, or
  // the round trip would not compare equal.
  TLayoutTimeWindow Second;
  Second.HeightPercentage = 40;
  // Zero options and an empty format are set values, written as 0 and as an empty element; they
  // are not the same as the none a reader gives for missing elements.
  Second.MouseMoveDrawOptions = 0;
  Second.TimeTickMarksFormat = "";
  Second.Duration = 1;
  Second.ActiveSignal = -1;
  Screen.Windows = {First, Second};
  return Screen;
}

// The text written for SampleScreen as an undo snapshot, one element a line here.
const char* const SampleText[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<Quorvel_Layout><OpenFileList><File><FileName>/data/a.edf</FileName><SignalLabelList>"
    "<SignalLabel>EEG Fpz-Cz</SignalLabel><SignalLabel>EDF Annotations</SignalLabel></SignalLabelList></File>"
    "<File><FileName>/data/b.edf</FileName><SignalLabelList><SignalLabel>Flow</SignalLabel></SignalLabelList>"
    "</File></OpenFileList><ValidPatientIDList><PatientID>P1</PatientID></ValidPatientIDList>"
    "<DisplayedPatientID>P1</DisplayedPatientID><Video><File><FileName>/data/a.vinfo.xml</FileName></File>"
    "<File><FileName>/data/a.avi</FileName><StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day>"
    "<Hour>12</Hour><Min>0</Min><Sec>0</Sec><MSec>0</MSec></StartDateTime></File></Video>"
    "<CalibrationPanelWidthPercentage>12.35</CalibrationPanelWidthPercentage><ActiveTimeWindow>1"
    "</ActiveTimeWindow><TimeWindowLink>2</TimeWindowLink><TimeWindowList><TimeWindow>"
    "<HeightPercentage>60</HeightPercentage><SidePanelWidthLeft>5</SidePanelWidthLeft><SidePanelWidthRight>2.5"
    "</SidePanelWidthRight><SidePanelsEnabled>0</SidePanelsEnabled><MouseMoveDrawOptions>256"
    "</MouseMoveDrawOptions><TimeTickMarksFormat>hh:nn:ssss</TimeTickMarksFormat><StartDateTime><Year>2024</Year>"
    "<Month>1</Month><Day>1</Day><Seconds>30.000015</Seconds></StartDateTime><Duration>30</Duration>"
    "<ActiveSignal>1</ActiveSignal><SignalList><Signal><HeightPercentage>33.33</HeightPercentage>"
    "<ScreenLabel>EEG \xC2\xB5V</ScreenLabel><ClipToPane>1</ClipToPane><PhysiMin>-100</PhysiMin><PhysiMax>100"
    "</PhysiMax><PhysiDim>uV</PhysiDim><MarkerHeight>75%</MarkerHeight><MarkerHeightDimension>uV"
    "</MarkerHeightDimension><MarkerWidth>0.5</MarkerWidth><Combination>0:(+1);0:(+2)</Combination><Filter>"
    "HP(0.3);</Filter><LinkedAnnotations><HeightPercentage>50</HeightPercentage><OffsetPercentage>50"
    "</OffsetPercentage><Duration>0</Duration><Orientation>1</Orientation><SignalList/></LinkedAnnotations>"
    "</Signal><Signal><HeightPercentage>66.67</HeightPercentage><ScreenLabel/><ShowAsHypnogram>1"
    "</ShowAsHypnogram><LogScale>1</LogScale><ShowValues>1</ShowValues><DigiMin>0</DigiMin><DigiMax>9</DigiMax>"
    "<LinkedAnnotations><HeightPercentage>-1</HeightPercentage><OffsetPercentage>20</OffsetPercentage><Duration>"
    "30</Duration><Orientation>2</Orientation><SignalList><Signal><BarColor>255</BarColor><TextColor>0"
    "</TextColor><BarOpacity>128</BarOpacity><ShowText>1</ShowText><Combination>0:(1)</Combination><Filter>"
    "Sleep stage*</Filter></Signal><Signal><BarColor>16711680</BarColor><TextColor>16777215</TextColor>"
    "<BarOpacity>255</BarOpacity><ShowText>0</ShowText><Combination>1:(0)</Combination><Filter/></Signal>"
    "</SignalList></LinkedAnnotations></Signal></SignalList></TimeWindow><TimeWindow><HeightPercentage>40"
    "</HeightPercentage><SidePanelWidthLeft>0</SidePanelWidthLeft><SidePanelWidthRight>0</SidePanelWidthRight>"
    "<SidePanelsEnabled>1</SidePanelsEnabled><MouseMoveDrawOptions>0</MouseMoveDrawOptions><TimeTickMarksFormat/>"
    "<StartDateTime/><Duration/><ActiveSignal>-1</ActiveSignal><SignalList/></TimeWindow></TimeWindowList>"
    "</Quorvel_Layout>",
};

// The array has two entries, the XML declaration and the whole root element, whose adjacent
// literals the compiler joins into one line. Each entry ends with a newline in the written text.
std::string Joined() { return std::string(SampleText[0]) + "\n" + SampleText[1] + "\n"; }

// What reading gives back for a written screen: the empty window's start stays none and its
// duration falls back to 1.
TLayoutScreen Read(const std::string& Text, TErrorMessage& Errors) {
  // Both checks are non-fatal, so a screen comes back even when loading or reading fails; the test
  // is then already marked as failed with the error text.
  TQVXMLLayout Document;
  EXPECT_TRUE(Document.LoadFromXML(Text)) << Document.Errors().GetText();
  TLayoutScreen Screen;
  EXPECT_TRUE(ReadLayoutScreen(Document, Screen, Errors)) << Errors.GetText();
  return Screen;
}

TEST(LayoutModelTest, WritesTheSampleScreenExactlyAndReadsItBack) {
  TQVXMLLayout Document;
  // The last argument asks for the undo form, which includes the mouse-move options.
  WriteLayoutScreen(Document, SampleScreen(), true);
  EXPECT_EQ(Document.GetXML(), Joined());

  TErrorMessage Errors;
  EXPECT_TRUE(SameLayoutScreen(Read(Document.GetXML(), Errors), SampleScreen()));
  // Files and templates carry no mouse-move options.
  TQVXMLLayout File;
  WriteLayoutScreen(File, SampleScreen(), false);
  EXPECT_EQ(File.GetXML().find("MouseMoveDrawOptions"), std::string::npos);
  std::string Expected = Joined();
  // The expected file text is the undo text with these elements cut from both windows, so any
  // other difference between the two forms fails the comparison.
  Expected = WithoutElements(Expected, "MouseMoveDrawOptions");
  EXPECT_EQ(File.GetXML(), Expected);
}

TEST(LayoutModelTest, PrettyPrintedAndCaseChangedCopiesReadTheSame) {
  // Blanks between elements, and every element name but the root in other letters.
  std::string Pretty = ReplaceAll(Joined(), "><", ">\n  <");
  std::string Cased = Joined();
  std::string Out;
  for (size_t I = 0; I < Cased.size(); ++I) {
    Out += Cased[I];
    // A name starts after "<" or "</". The letter check skips the "?" of the declaration, slashes
    // inside paths do not follow a "<", and 14 is the length of the root's name, which keeps its
    // letters in both of its tags.
    if ((Cased[I] == '<' || (Cased[I] == '/' && I > 0 && Cased[I - 1] == '<')) && I + 1 < Cased.size() &&
        std::isalpha(static_cast<unsigned char>(Cased[I + 1])) && Cased.compare(I + 1, 14, "Quorvel_Layout") != 0) {
      // The next name in upper case.
      size_t J = I + 1;
      // The casts to unsigned char are needed because the cctype functions are undefined for
      // negative char values.
      while (J < Cased.size() && std::isalnum(static_cast<unsigned char>(Cased[J]))) {
        Out += static_cast<char>(std::toupper(static_cast<unsigned char>(Cased[J])));
        ++J;
      }
      // J stands on the first character after the name; stepping back one lets the loop's own
      // increment land there, so that character is copied and not skipped.
      I = J - 1;
    }
  }
  // Without this check the test could pass on a copy whose names were not changed at all.
  ASSERT_NE(Out.find("<TIMEWINDOWLIST>"), std::string::npos);
  for (const std::string& Text : {Pretty, Out}) {
    TErrorMessage Errors;
    const TLayoutScreen Screen = Read(Text, Errors);
    EXPECT_TRUE(SameLayoutScreen(Screen, SampleScreen()));
    TQVXMLLayout Again;
    // Writing the screen again must give the standard text, which shows that neither the blanks
    // nor the letter case survive in the values read.
    WriteLayoutScreen(Again, Screen, true);
    EXPECT_EQ(Again.GetXML(), Joined());
  }
}

TEST(LayoutModelTest, AnEmptyScreenWritesNoFileListAndNoWindowList) {
  TQVXMLLayout Document;
  // A default screen still writes its patient, video and panel elements; the file list and the
  // window list are the ones left out.
  WriteLayoutScreen(Document, TLayoutScreen{}, true);
  EXPECT_EQ(Document.GetXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel_Layout><ValidPatientIDList/><DisplayedPatientID/>"
            "<Video/><CalibrationPanelWidthPercentage>0</CalibrationPanelWidthPercentage><ActiveTimeWindow>0"
            "</ActiveTimeWindow><TimeWindowLink>0</TimeWindowLink></Quorvel_Layout>\n");
  TErrorMessage Errors;
  const TLayoutScreen Screen = Read(Document.GetXML(), Errors);
  EXPECT_FALSE(Screen.HasTimeWindowList);
  EXPECT_TRUE(Screen.OpenFiles.Files.empty());
  EXPECT_TRUE(ReadLayoutFileNames(Document).empty());
}

// A document of one window with one row whose children are Row.
std::string OneRow(const std::string& Row, const std::string& Window = "") {
  // Window lands beside the SignalList as the window's own children, Row inside the single Signal.
  // The text has no XML declaration, and loading accepts that.
  return "<Quorvel_Layout><TimeWindowList><TimeWindow>" + Window + "<SignalList><Signal>" + Row +
         "</Signal></SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
}

TEST(LayoutModelTest, ReadersTakeDefaultsAndOlderForms) {
  TErrorMessage Errors;
  // Nothing but the lists: every default.
  TLayoutScreen Screen = Read(OneRow(""), Errors);
  // A fatal check, because the next line takes a reference to the first window.
  ASSERT_EQ(Screen.Windows.size(), 1u);
  const TLayoutTimeWindow& W = Screen.Windows[0];
  // A missing height reads as -1 for a window but as 0 for a row, as a later case shows.
  EXPECT_EQ(W.HeightPercentage, -1);
  EXPECT_TRUE(W.SidePanelsEnabled);
  EXPECT_FALSE(W.MouseMoveDrawOptions);
  EXPECT_FALSE(W.TimeTickMarksFormat);
  EXPECT_FALSE(W.Start);
  EXPECT_EQ(W.Duration, 1);
  EXPECT_EQ(W.ActiveSignal, 0);
  ASSERT_EQ(W.Rows.size(), 1u);
  const TLayoutRow& R = W.Rows[0];
  // Without a physical range the row counts as digital, and its marker sizes default to 0; a
  // physical row's default to -1.
  EXPECT_FALSE(R.Physical);
  EXPECT_EQ(R.Minimum, -1);
  EXPECT_EQ(R.Maximum, 1);
  EXPECT_EQ(R.MarkerWidth, 0);
  EXPECT_EQ(R.MarkerHeight, 0);
  EXPECT_FALSE(R.LinkedAnnotations);

  struct TCase {
    const char* Name;
    std::string Document;
    std::function<void(const TLayoutScreen&)> Check;
  };
  const TCase Cases[] = {
      {"physical defaults", OneRow("<PhysiMin>x</PhysiMin>"),
       [](const TLayoutScreen& S) {
         const TLayoutRow& Row = S.Windows[0].Rows[0];
         // The PhysiMin element makes the row physical by being there, although its text is no
         // number; the value itself falls back to -1.
         EXPECT_TRUE(Row.Physical);
         EXPECT_EQ(Row.Minimum, -1);
         EXPECT_EQ(Row.Maximum, 1);
         EXPECT_EQ(Row.MarkerHeight, -1);
         EXPECT_EQ(Row.MarkerWidth, -1);
       }},
      {"an empty marker height is the default", OneRow("<PhysiMin>0</PhysiMin><MarkerHeight/>"),
       [](const TLayoutScreen& S) { EXPECT_EQ(S.Windows[0].Rows[0].MarkerHeight, -1); }},
      {"ShowVertical 1 gives vertical bars",
       OneRow("<LinkedAnnotations><ShowVertical>1</ShowVertical><SignalList/></LinkedAnnotations>"),
       [](const TLayoutScreen& S) { EXPECT_EQ(S.Windows[0].Rows[0].LinkedAnnotations->Orientation, 2); }},
      {"neither gives piled bars", OneRow("<LinkedAnnotations><SignalList/></LinkedAnnotations>"),
       [](const TLayoutScreen& S) {
         const TLayoutLinkedAnnotations& A = *S.Windows[0].Rows[0].LinkedAnnotations;
         EXPECT_EQ(A.Orientation, 1);
         EXPECT_FALSE(A.OffsetPercentage);
         EXPECT_EQ(A.HeightPercentage, 0);
       }},
      {"Orientation wins over ShowVertical",
       OneRow("<LinkedAnnotations><Orientation>0</Orientation><ShowVertical>1</ShowVertical><SignalList/>"
              "</LinkedAnnotations>"),
       [](const TLayoutScreen& S) { EXPECT_EQ(S.Windows[0].Rows[0].LinkedAnnotations->Orientation, 0); }},
      {"annotation source defaults",
       OneRow("<LinkedAnnotations><SignalList><Signal><Combination> 0:(1) </Combination><Filter> x </Filter>"
              "</Signal></SignalList></LinkedAnnotations>"),
       [](const TLayoutScreen& S) {
         const TLayoutAnnotationSource& A = S.Windows[0].Rows[0].LinkedAnnotations->Sources.at(0);
         // An annotation source has its combination trimmed but keeps the blanks around its
         // filter, while a row's filter is trimmed.
         EXPECT_EQ(A.Combination, "0:(1)");
         EXPECT_EQ(A.Filter, " x ");
         EXPECT_FALSE(A.BarOpacity);
         EXPECT_FALSE(A.ShowText);
         EXPECT_EQ(A.BarColor, 0u);
       }},
      {"the row's Combination and Filter are direct children only",
       OneRow("<LinkedAnnotations><SignalList><Signal><Combination>0:(1)</Combination></Signal></SignalList>"
              "</LinkedAnnotations>"),
       [](const TLayoutScreen& S) { EXPECT_EQ(S.Windows[0].Rows[0].Combination, ""); }},
      {"numbers that are no plain decimals give defaults",
       OneRow("<DigiMin>nan</DigiMin><DigiMax>inf</DigiMax><HeightPercentage>0x10</HeightPercentage>",
              "<HeightPercentage>1,5</HeightPercentage><Duration>1e309</Duration>"),
       [](const TLayoutScreen& S) {
         // A decimal comma, a hexadecimal form, nan, inf and 1e309, which is beyond the range of a
         // double, all give the default instead of a partly read number such as 1 or 0.
         EXPECT_EQ(S.Windows[0].HeightPercentage, -1);
         EXPECT_EQ(S.Windows[0].Duration, 1);
         EXPECT_EQ(S.Windows[0].Rows[0].Minimum, -1);
         EXPECT_EQ(S.Windows[0].Rows[0].Maximum, 1);
         EXPECT_EQ(S.Windows[0].Rows[0].HeightPercentage, 0);
       }},
      {"the window's Duration and HeightPercentage are its own, never a row's",
       OneRow("<HeightPercentage>40</HeightPercentage><LinkedAnnotations><Duration>0</Duration><SignalList/>"
              "</LinkedAnnotations>"),
       [](const TLayoutScreen& S) {
         // The annotations' Duration of 0 and the row's height of 40 lie deeper in the same
         // window; a search through all descendants would return them here.
         EXPECT_EQ(S.Windows[0].Duration, 1);
         EXPECT_EQ(S.Windows[0].HeightPercentage, -1);
         EXPECT_EQ(S.Windows[0].Rows[0].HeightPercentage, 40);
       }},
      {"a date-time start of the older form",
       OneRow("", "<StartDateTime><Year>2024</Year><Month>1</Month><Day>2</Day><Hour>6</Hour></StartDateTime>"),
       [](const TLayoutScreen& S) {
         // The fatal check leaves this lambda when there is no start, so the lines below do not
         // use a missing one.
         ASSERT_TRUE(S.Windows[0].Start);
         EXPECT_EQ(S.Windows[0].Start->DatePart(), Day(2024, 1, 2));
         // Six hours are 6 * 3600 = 21600 seconds; the missing minutes and seconds count as 0.
         EXPECT_EQ(S.Windows[0].Start->SecondsOfDay(), 21600);
       }},
      {"a trimmed combination and filter", OneRow("<Combination> 0:(1);1:(2) </Combination><Filter> LP(35); </Filter>"),
       [](const TLayoutScreen& S) {
         EXPECT_EQ(S.Windows[0].Rows[0].Combination, "0:(1);1:(2)");
         EXPECT_EQ(S.Windows[0].Rows[0].Filter, "LP(35);");
       }},
  };
  for (const TCase& C : Cases) {
    // The checks run inside lambdas, so the trace is what names the failing case in the output.
    SCOPED_TRACE(C.Name);
    TErrorMessage CaseErrors;
    C.Check(Read(C.Document, CaseErrors));
  }
}

TEST(LayoutModelTest, DocumentsThatCannotBeReadSayWhy) {
  struct TCase {
    const char* Name;
    std::string Document;
    // The complete text is compared: each message ends with CR LF, and an inner error comes before
    // the message of the step that contained it.
    const char* Messages;
  };
  // The number is converted after the percent sign is taken off, hence 'abc' in the message. The
  // colour 4294967296 is 2^32, one more than 32 bits hold, and 2023 is no leap year, so February
  // 29 cannot be encoded.
  const TCase Cases[] = {
      {"a marker height that is no number", OneRow("<PhysiMin>0</PhysiMin><MarkerHeight>abc%</MarkerHeight>"),
       "SetXMLLayout_PanelSignals: 'abc' is not a valid floating point value\r\n"},
      {"LinkedAnnotations without SignalList", OneRow("<LinkedAnnotations><Duration>1</Duration></LinkedAnnotations>"),
       "Error setting annotations signal\r\n"},
      {"an annotation source without combination",
       OneRow("<LinkedAnnotations><SignalList><Signal><Combination> </Combination></Signal></SignalList>"
              "</LinkedAnnotations>"),
       "Unable to find signal combination\r\nError setting annotations signal\r\n"},
      {"a colour beyond 32 bits",
       OneRow("<LinkedAnnotations><SignalList><Signal><BarColor>4294967296</BarColor><Combination>0:(1)"
              "</Combination></Signal></SignalList></LinkedAnnotations>"),
       "SetXMLLayout_AnnotationSignals: BarColor out of range: 4294967296\r\nError setting annotations signal\r\n"},
      {"a start on a day that does not exist",
       OneRow("", "<StartDateTime><Year>2023</Year><Month>2</Month><Day>29</Day><Seconds>0</Seconds></StartDateTime>"),
       "SetXMLLayout_FilePanels: Invalid argument to date encode\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQVXMLLayout Document;
    // Each document is well-formed and must load, so the refusal checked below comes from reading
    // the layout and not from parsing the XML.
    ASSERT_TRUE(Document.LoadFromXML(C.Document));
    TLayoutScreen Screen;
    TErrorMessage Errors;
    EXPECT_FALSE(ReadLayoutScreen(Document, Screen, Errors));
    EXPECT_EQ(Errors.GetText(), C.Messages);
  }
}

TEST(LayoutModelTest, StoredSourcesSplitIntoDefinitionsWithTheirFilters) {
  struct TCase {
    const char* Combination;
    const char* Filter;
    std::vector<TLayoutSourceText> Sources;
  };
  // Filters are paired with sources by position: a missing one is empty and surplus ones are
  // dropped. Blanks around a source go, a trailing semicolon adds no source, a leading one gives
  // an empty first source, and an empty combination gives none even with a filter.
  const TCase Cases[] = {
      {"0:(1)", "LP(35)", {{"0:(1)", "LP(35)"}}},
      {"0:(+1);0:(+2)", "HP(0.3);", {{"0:(+1)", "HP(0.3)"}, {"0:(+2)", ""}}},
      {"0:(1); 1:(2) ", "", {{"0:(1)", ""}, {"1:(2)", ""}}},
      {"0:(1);", "a;b;c", {{"0:(1)", "a"}}},
      {";0:(1)", "", {{"", ""}, {"0:(1)", ""}}},
      {"", "LP(35)", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Combination);
    EXPECT_EQ(SplitLayoutSources(C.Combination, C.Filter), C.Sources);
  }
}

}  // namespace
}  // namespace quorvel
