// A layout file read over a recording whose signals have changed since it was saved: rows
// follow their stored labels where those name the signals unambiguously, and the rows that
// still read a signal under another label are told, once, in the notes the shell shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "viewer/display/helpers/layout/LayoutStoredLabels.h"

namespace quorvel::test {
namespace {

// night.edf of the folder with three signals labelled Labels, and an annotation signal.
std::string WriteNight(const TLayoutFolder& Folder, const std::vector<std::string>& Labels) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(60);
  for (const std::string& Label : Labels)
    B.AddSignal(tb::EdfSignal(Label).Dimension("uV").Physical(-200, 200).SamplesPerRecord(10).Values(
        [](double T) { return 100 * std::sin(T); }));
  B.AddAnnotationSignal();
  std::string Path = (Folder.Folder / "night.edf").string();
  B.WriteTo(Path);
  return Path;
}

// A layout of night.edf whose stored labels are Stored (none at all without Stored): rows
// "EEG" 0:(+0), "EOG" 0:(+1) and "EEG-EOG" 0:(+0-1).
std::string NightLayout(const std::string& Night, const std::vector<std::string>* Stored) {
  std::string Text = "<Quorvel_Layout><OpenFileList><File><FileName>" + Night + "</FileName>";
  if (Stored != nullptr) {
    Text += "<SignalLabelList>";
    for (const std::string& Label : *Stored) Text += "<SignalLabel>" + Label + "</SignalLabel>";
    Text += "<SignalLabel>EDF Annotations</SignalLabel></SignalLabelList>";
  }
  Text += "</File></OpenFileList><TimeWindowList><TimeWindow><Duration>30</Duration><SignalList>";
  for (const char* Row : {"<ScreenLabel>EEG</ScreenLabel><Combination>0:(+0)</Combination>",
                          "<ScreenLabel>EOG</ScreenLabel><Combination>0:(+1)</Combination>",
                          "<ScreenLabel>EEG-EOG</ScreenLabel><Combination>0:(+0-1)</Combination>"})
    Text += std::string("<Signal>") + Row + "</Signal>";
  return Text + "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
}

TEST(LayoutStoredLabelsTest, RowsFollowTheirStoredLabelsOrSayWhichLabelTheyReadInstead) {
  const std::string Intro =
      "The recordings have changed since the layout was saved. These rows read a signal under another label than "
      "the one the layout stored for it:\r\n";
  const std::vector<std::string> Saved = {"EEG C3-A2", "EOG E1", "EMG Chin"};
  const std::vector<std::string> Blank = {"", " ", ""};
  // As a header pads them.
  const std::vector<std::string> Padded = {"EEG C3-A2       ", "EOG E1          ", "EMG Chin        "};
  struct TCase {
    const char* Name;
    const std::vector<std::string>* Stored;
    std::vector<std::string> Labels;
    // The definition each row reads, and the box.
    std::vector<std::string> Read;
    std::string Message;
  };
  const std::vector<std::string> TwiceStored = {"EEG C3-A2", "EEG C3-A2", "EMG Chin"};
  const TCase Cases[] = {
      {"same order, labels stored with their padding",
       &Padded,
       {"EEG C3-A2", "EOG E1", "EMG Chin"},
       {"0:(+0)", "0:(+1)", "0:(+0-1)"},
       ""},
      {"swapped: the rows follow their labels",
       &Saved,
       {"EOG E1", "EEG C3-A2", "EMG Chin"},
       {"0:(+1)", "0:(+0)", "0:(-0+1)"},
       ""},
      {"a stored label no signal carries",
       &Saved,
       {"EEG C3-A2", "EOG left", "EMG Chin"},
       {"0:(+0)", "0:(+1)", "0:(+0-1)"},
       Intro +
           "\r\nTime window 1, row 2 \"EOG\": reads \"EOG left\" of night.edf where the layout stored \"EOG E1\", "
           "which no signal of the file carries."
           "\r\nTime window 1, row 3 \"EEG-EOG\": reads \"EOG left\" of night.edf where the layout stored \"EOG E1\", "
           "which no signal of the file carries."},
      {"a label two signals of the file carry: that row stays, and so does a combination with it",
       &Saved,
       {"EOG E1", "EEG C3-A2", "EOG E1"},
       {"0:(+1)", "0:(+1)", "0:(+0-1)"},
       Intro + "\r\nTime window 1, row 2 \"EOG\": reads \"EEG C3-A2\" of night.edf where the layout stored \"EOG E1\", "
               "which names more than one signal."
               "\r\nTime window 1, row 3 \"EEG-EOG\": reads \"EOG E1\" of night.edf where the layout stored "
               "\"EEG C3-A2\"."
               "\r\nTime window 1, row 3 \"EEG-EOG\": reads \"EEG C3-A2\" of night.edf where the layout stored "
               "\"EOG E1\", which names more than one signal."},
      {"a label the layout stored twice",
       &TwiceStored,
       {"EMG Chin", "EEG C3-A2", "EOG E1"},
       {"0:(+0)", "0:(+1)", "0:(+0-1)"},
       Intro +
           "\r\nTime window 1, row 1 \"EEG\": reads \"EMG Chin\" of night.edf where the layout stored \"EEG C3-A2\", "
           "which names more than one signal."
           "\r\nTime window 1, row 3 \"EEG-EOG\": reads \"EMG Chin\" of night.edf where the layout stored "
           "\"EEG C3-A2\", which names more than one signal."},
      {"blank stored labels are not compared",
       &Blank,
       {"EOG E1", "EEG C3-A2", "EMG Chin"},
       {"0:(+0)", "0:(+1)", "0:(+0-1)"},
       ""},
      {"no stored labels at all", nullptr, {"EOG E1", "EEG C3-A2", "EMG Chin"}, {"0:(+0)", "0:(+1)", "0:(+0-1)"}, ""},
  };
  TLayoutScreen Screen;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The night of the case before closes, so that the night of this one is read anew.
    TErrorMessage Closed;
    ASSERT_TRUE(Screen->RestoreLayoutText("<Quorvel_Layout/>", Closed)) << Closed.GetText();
    const std::string Night = WriteNight(Screen.Folder, C.Labels);
    const std::string File = Screen.Folder.Write("night.xml", NightLayout(Night, C.Stored));
    TErrorMessage Errors;
    ASSERT_TRUE(Screen->ReadLayoutFromFile(File, Errors)) << Errors.GetText();
    std::vector<std::string> Read;
    const TEDFCalibrationLinksList& Rows = *Screen->GetCalibrationLinks(0);
    for (int32_t R = 0; R < Rows.GetCount(); ++R)
      Read.push_back(Rows.GetItem(R)->GetSource(0)->GetCombiSignal()->Definition());
    EXPECT_EQ(Read, C.Read);
    EXPECT_EQ(StoredLabelsMessage(Screen->TakeStoredLabelNotes()), C.Message);
    // Told once: the notes are taken.
    EXPECT_TRUE(Screen->TakeStoredLabelNotes().empty());
  }
}

}  // namespace
}  // namespace quorvel::test
