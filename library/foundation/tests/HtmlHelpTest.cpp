// The help bridge: which help file it uses, how topics are composed, and the command each
// request sends to the help control.
#include "foundation/HtmlHelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// One recorded request. The defaulted equality lets a test compare whole vectors, so the number of
// requests, their order and each argument are checked together.
struct TSent {
  THtmlHelpCommand Command;
  std::string File;
  std::string Keyword;
  uint32_t Context;
  friend bool operator==(const TSent&, const TSent&) = default;
};

class TRecordingControl final : public IHtmlHelpControl {
 public:
  void HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                uint32_t Context) override {
    Sent.push_back({Command, File, Keyword, Context});
  }
  std::vector<TSent> Sent;
};

class HtmlHelpTest : public ::testing::Test {
 protected:
  // The control is registered through a free function rather than on the viewer, so this must run
  // before each test. The relative file name is joined to the program folder, giving
  // /opt/quorvel/quorvel.chm.
  void SetUp() override {
    SetHtmlHelpControl(&Control);
    Viewer.SetProgramFolder("/opt/quorvel");
    Viewer.SetApplicationHelpFile("quorvel.chm");
  }
  // The registered pointer refers to a member of this fixture, so it is withdrawn before the
  // fixture is destroyed.
  void TearDown() override { SetHtmlHelpControl(nullptr); }
  TRecordingControl Control;
  TStoHtmlHelpViewer Viewer;
};

TEST_F(HtmlHelpTest, TopicsGetTheDefaultExtensionUnlessTheyEndInHtmOrHtml) {
  struct TCase {
    const char* Topic;
    const char* Extension;
    const char* File;
  };
  // The ending is compared without regard to case, so Stages.HTM stays as it is. Another ending is
  // kept and extended, not replaced: notes.txt becomes notes.txt.htm.
  const TCase Cases[] = {
      {"contact", ".htm", "/opt/quorvel/quorvel.chm::/contact.htm"},
      {"contact.html", ".htm", "/opt/quorvel/quorvel.chm::/contact.html"},
      {"Scoring/Stages.HTM", ".htm", "/opt/quorvel/quorvel.chm::/Scoring/Stages.HTM"},
      {"notes.txt", ".htm", "/opt/quorvel/quorvel.chm::/notes.txt.htm"},
      {"contact", ".html", "/opt/quorvel/quorvel.chm::/contact.html"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Topic);
    // The control is shared by the cases; without this the second case would find two requests.
    Control.Sent.clear();
    Viewer.SetDefaultTopicExtension(C.Extension);
    Viewer.ShowTopicHelp(C.Topic);
    EXPECT_EQ(Control.Sent, (std::vector<TSent>{{THtmlHelpCommand::HH_DISPLAY_TOPIC, C.File, "", 0}}));
  }
}

TEST_F(HtmlHelpTest, TheHelpFileIsTheManagersElseTheApplicationsInTheProgramFolder) {
  EXPECT_EQ(Viewer.HelpFile(), "/opt/quorvel/quorvel.chm");
  // An absolute path is used as given, without the program folder, and the upper-case .CHM still
  // counts as a compiled help file.
  Viewer.SetApplicationHelpFile("/usr/share/doc/Quorvel.CHM");
  EXPECT_EQ(Viewer.HelpFile(), "/usr/share/doc/Quorvel.CHM");
  EXPECT_TRUE(Viewer.CanShow());
  // The viewer's own file wins over the application's, and being relative it is resolved against
  // the program folder.
  Viewer.SetHelpFile("manual.pdf");
  EXPECT_EQ(Viewer.HelpFile(), "/opt/quorvel/manual.pdf");
  // Not a compiled help file: the viewer shows nothing.
  EXPECT_FALSE(Viewer.CanShow());
  Viewer.ShowTableOfContents();
  Viewer.ShowContextHelp(300);
  Viewer.ShowTopicHelp("contact");
  EXPECT_TRUE(Control.Sent.empty());
}

TEST_F(HtmlHelpTest, EachRequestSendsItsCommand) {
  const std::vector<std::string> Strings = Viewer.GetHelpStrings("Filters");
  ASSERT_EQ(Strings, std::vector<std::string>{"StoHtmlHelp: Filters"});
  // The result is the zero-based position of the entry with this viewer's prefix; a list without
  // one gives 0.
  EXPECT_EQ(Viewer.SelectKeyword({"WinHelp: Filters", "StoHtmlHelp: Filters"}), 1);
  EXPECT_EQ(Viewer.SelectKeyword({"WinHelp: Filters"}), 0);
  // The prefix only marks whose entry it is: the control receives the bare keyword Filters.
  Viewer.ShowHelp(Strings[0]);
  Viewer.ShowContextHelp(300);
  Viewer.ShowTableOfContents();
  // Closing concerns all help windows, so this request carries no file name.
  Viewer.ShutDown();
  const std::string File = "/opt/quorvel/quorvel.chm";
  EXPECT_EQ(Control.Sent, (std::vector<TSent>{{THtmlHelpCommand::HH_DISPLAY_INDEX, File, "Filters", 0},
                                              {THtmlHelpCommand::HH_HELP_CONTEXT, File, "", 300},
                                              {THtmlHelpCommand::HH_DISPLAY_TOC, File, "", 0},
                                              {THtmlHelpCommand::HH_CLOSE_ALL, "", "", 0}}));
  // Without a control, requests go nowhere.
  SetHtmlHelpControl(nullptr);
  Viewer.ShowTableOfContents();
  EXPECT_EQ(Control.Sent.size(), 4u);
}

}  // namespace
}  // namespace quorvel
