// The choice among video-information files: which entry is checked for a recording, and the
// checked entries as the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/display/video/FrmSelectVideoInfoFiles.h"

namespace quorvel {
namespace {

// Runs the name match alone and then through the dialog. The first test passes entry lists and a
// recording path to the free matching function, which answers with an index; the second fills the
// dialog, names the recording and reads the result back from the check states.
TEST(SelectVideoInfoFilesTest, TheLongestMatchOfTheRecordingsNameIsChecked) {
  struct TCase {
    std::vector<std::string> Entries;
    std::string Recording;
    // An index into Entries, or -1 when nothing matches or the list is empty. PSG03 shares PSG0
    // with both entries, and the first, 0, wins the tie.
    int32_t Best;
  } const Cases[] = {
      {{"/v/PSG01.xml", "/v/PSG02.xml"}, "/data/PSG02 night.edf", 1},
      {{"/v/PSG01.xml", "/v/PSG02.xml"}, "/data/PSG03 night.edf", 0},
      // The folder does not count.
      {{"/PSG02/a.xml", "/v/PSG02b.xml"}, "PSG02.edf", 1},
      {{"/v/a.xml", "/v/b.xml"}, "PSG02.edf", -1},
      {{}, "PSG02.edf", -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Recording);
    EXPECT_EQ(BestVideoInfoFileMatch(C.Entries, C.Recording), C.Best);
  }
}

TEST(SelectVideoInfoFilesTest, TheCheckedEntriesAreTheResult) {
  TfrmSelectVideoInfoFiles Form;
  Form.SetVideoInfoFiles({"/v/PSG01.xml", "/v/PSG02.xml"});
  EXPECT_TRUE(Form.SelectedFiles().empty());
  Form.SetEDFFileName("/data/PSG02 night.edf");
  EXPECT_EQ(Form.SelectedFiles(), std::vector<std::string>{"/v/PSG02.xml"});
  EXPECT_EQ(Form.lblEdfFilename->text().toStdString(),
            "While opening EDF(+) file /data/PSG02 night.edf,\r\nthe following video info files were found. Which "
            "file(s) should Quorvel use?");
  // Checked last yet returned first: the result follows the list's order.
  Form.clbVideoFiles->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(Form.SelectedFiles(), (std::vector<std::string>{"/v/PSG01.xml", "/v/PSG02.xml"}));
}

}  // namespace
}  // namespace quorvel
