// The video list: videos named with their start time, INI and XML video-information files,
// the name lists, the change notification and the period check.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/Root.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/VideoInfoList.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"

namespace quorvel {
namespace {

// Every video's duration is known without a library.
class VideoInfoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a loader that yields nothing, the shared library state stays empty and GetDurationMs
    // returns 0 without touching the file, so the stub files of these tests need no real video
    // content.
    SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  }
  // The loader and its result live in one process-wide state. An empty loader puts the system's
  // back, so that later tests do not inherit this one.
  void TearDown() override { SetMediaInfoLoader({}); }
  testsupport::TTempFolder Folder;
};

// Counts change notifications from its construction on. A test that wants its preparation left out
// of the count fills the list first and creates the counter afterwards, as ClearNotifiesOnce does.
class TChangeCounter : public TObject {
 public:
  explicit TChangeCounter(TCustomVideoInfoList& List) { List.GetOnChange().Add(this, &TChangeCounter::Changed); }
  void Changed(TObject* /*Sender*/) { ++Count; }
  int Count = 0;
};

// A TDateTime counts days, with the time as the fraction of a day, so the date and time parts can
// simply be added.
TDateTime At(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H, uint16_t Mi, uint16_t S, uint16_t Ms = 0) {
  return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, Ms);
}

TEST_F(VideoInfoListTest, VideoNamedWithItsStart) {
  struct TCase {
    const char* Name;
    TDateTime Start;  // 0: refused
    const char* Error;
  };
  // The accepted rows vary the separator (space or underscore), the letter case of the month and
  // the fraction of the second. The fraction is read as a decimal, so "05.5s" means 500 ms, not 5
  // ms. The refused rows separate a name that has no start at all from one whose start has the
  // right shape but an impossible day, month or hour.
  const TCase Cases[] = {
      {"cam 05-Mar-2004 22h10m05s.avi", At(2004, 3, 5, 22, 10, 5), ""},
      {"cam 05-Mar-2004 22h10m05.250s.avi", At(2004, 3, 5, 22, 10, 5, 250), ""},
      {"cam 05-mar-2004_22h10m05.5s.avi", At(2004, 3, 5, 22, 10, 5, 500), ""},
      {"cam.avi", 0, "does not contain a start date and/or time"},
      {"cam 31-Feb-2004 22h10m05s.avi", 0, "does not contain a valid date and/or time"},
      {"cam 05-Xyz-2004 22h10m05s.avi", 0, "does not contain a valid date and/or time"},
      {"cam 05-Mar-2004 25h10m05s.avi", 0, "does not contain a valid date and/or time"},
  };
  // A new list for every row keeps the index at 0 and the error text down to that row's single
  // message.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TVideoInfoList List;
    const std::string File = Folder.MakeFile(C.Name);
    const int32_t Index = List.AddFile(File);
    // A refused name leaves no entry behind and is reported through the list's own error text,
    // quoted with its full path and ended by CR LF.
    if (C.Start == 0) {
      EXPECT_EQ(Index, -1);
      EXPECT_EQ(List.GetCount(), 0);
      EXPECT_EQ(List.Errors().GetText(), "Filename \"" + File + "\" " + C.Error + "\r\n");
      continue;
    }
    ASSERT_EQ(Index, 0);
    // The tolerance is in days: 1e-9 is about 0.09 ms, so a start that is wrong by a single
    // millisecond (about 1.2e-8) fails.
    EXPECT_NEAR(List.Items(0).StartDateTime(), C.Start, 1e-9);
    EXPECT_EQ(List.VideoFileNames(), std::vector<std::string>{File});
  }
  TVideoInfoList List;
  // The name carries a valid start, but no such file was made, so AddFile refuses it. AddVideoAt,
  // in contrast, takes names in the tests below that exist nowhere.
  EXPECT_EQ(List.AddFile(Folder / "missing 05-Mar-2004 22h10m05s.avi"), -1);
}

TEST_F(VideoInfoListTest, SameVideoTwiceKeepsOneEntry) {
  TVideoInfoList List;
  const TChangeCounter Changes(List);
  const std::string File = Folder.MakeFile("Cam 05-Mar-2004 22h10m05s.avi");
  const std::string Other = Folder.MakeFile("cam2 05-Mar-2004 23h10m05s.avi");
  EXPECT_EQ(List.AddFile(File), 0);
  EXPECT_EQ(List.AddFile(Other), 1);
  // The same file under another name (a link) is the same video; a name spelt in other letter case is another
  // file.
  const std::string Link = Folder / "link 05-Mar-2004 22h10m05s.avi";
  std::filesystem::create_symlink(File, Link);
  // The start passed here, 1, is far from the stored one, so the match rests on the file alone.
  // The call returns the index of the entry that is already there.
  EXPECT_EQ(List.AddVideoAt(Link, 1), 0);
  EXPECT_EQ(List.AddFile(File), 0);
  EXPECT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.VideoFileNames().size(), 2u);
  EXPECT_EQ(List.IndexOfFile(Link), 0);
  std::string Upper = File;
  for (char& Ch : Upper) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
  EXPECT_EQ(List.IndexOfFile(Upper), -1);
  // The two real additions notify; the two repeated ones, which changed nothing, do not.
  EXPECT_EQ(Changes.Count, 2);
}

TEST_F(VideoInfoListTest, ClearNotifiesOnce) {
  TVideoInfoList List;
  // These names hold no date and no files stand behind them: AddVideoAt gets the start from its
  // caller instead of reading it from the name.
  for (int H = 20; H < 23; ++H) List.AddVideoAt("v" + std::to_string(H) + ".avi", At(2024, 1, 1, H, 0, 0));
  const TChangeCounter Changes(List);
  List.Clear();
  EXPECT_EQ(Changes.Count, 1);
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_TRUE(List.VideoFileNames().empty());
  // Clearing a list that is already empty changes nothing and therefore must not notify.
  List.Clear();
  EXPECT_EQ(Changes.Count, 1);
}

TEST_F(VideoInfoListTest, HasVideoInPeriod) {
  TVideoInfoList List;
  // 22:00:00 for 60 s.
  auto Video = std::make_unique<TVideoFileInfo>("a.avi", At(2024, 1, 1, 22, 0, 0), 60000, 160, 120);
  List.AddVideoInfo(std::move(Video), true);
  // Seconds are counted from the start of the video at 22:00:00, so T(-30) is 21:59:30 and T(60)
  // is the moment the video ends.
  const auto T = [](int Seconds) {
    return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + Seconds);
  };
  // Touching is not enough: a period that ends exactly at the video's start shares no time with
  // it, while one second more does. The check at T(60) below is the same rule at the video's end.
  EXPECT_FALSE(List.HasVideoInPeriod(T(-30), T(0)));
  EXPECT_TRUE(List.HasVideoInPeriod(T(-30), T(1)));
  EXPECT_TRUE(List.HasVideoInPeriod(T(59), T(90)));
  EXPECT_FALSE(List.HasVideoInPeriod(T(60), T(90)));
  // A period that lacks either bound contains no video.
  EXPECT_FALSE(List.HasVideoInPeriod(nullptr, T(30)));
  EXPECT_FALSE(List.HasVideoInPeriod(T(0), nullptr));
  EXPECT_TRUE(List.AllDurationsKnown());
  // This video comes without a duration and the fixture offers no library to read one, so it stays
  // at 0 and turns the answer for the whole list to false.
  List.AddVideoAt("b.avi", At(2024, 1, 1, 23, 0, 0));
  EXPECT_FALSE(List.AllDurationsKnown());
}

TEST_F(VideoInfoListTest, IniInformationFile) {
  Folder.MakeFile("one.avi");
  Folder.MakeFile("sub/two.avi");
  Folder.MakeFile("four.avi");
  // Two of the four sections give a video: gone.avi of Video3 is not on disk, and Video5 stands
  // behind the missing number 4, which ends the list although four.avi exists.
  const std::string Ini = Folder.MakeFile("night.ini",
                                          "[General]\r\nDateTimeFormat=yyyy-mm-dd hh:nn:ss\r\n"
                                          "[Video1]\r\nFileName=one.avi\r\nStart=2024-01-01 22:00:00\r\n"
                                          "[Video2]\r\nFileName=sub/two.avi\r\nStart=2024-01-01 23:00:00\r\n"
                                          "[Video3]\r\nFileName=gone.avi\r\nStart=2024-01-01 23:30:00\r\n"
                                          "[Video5]\r\nFileName=four.avi\r\nStart=2024-01-02 01:00:00\r\n");
  TVideoInfoList List;
  const TChangeCounter Changes(List);
  // For an information file AddFile returns the number of videos added, not an index as it does
  // for a video file.
  EXPECT_EQ(List.AddFile(Ini), 2);
  ASSERT_EQ(List.GetCount(), 2);
  // Relative names are resolved against the folder of the information file.
  EXPECT_EQ(List.Items(0).FileName(), Folder / "one.avi");
  EXPECT_EQ(List.Items(1).FileName(), Folder / "sub/two.avi");
  EXPECT_NEAR(List.Items(1).StartDateTime(), At(2024, 1, 1, 23, 0, 0), 1e-9);
  // The list remembers the information file itself. The videos that came from it are not repeated
  // among VideoFileNames.
  EXPECT_EQ(List.InfoFileNames(), std::vector<std::string>{Ini});
  EXPECT_TRUE(List.VideoFileNames().empty());
  // Both videos arrive under one notification.
  EXPECT_EQ(Changes.Count, 1);

  // The default format; a start that does not read skips its video.
  const std::string Default = Folder.MakeFile("default.ini",
                                              "[Video1]\nFileName=one.avi\nStart=05-03-2004 22:10:05.250\n"
                                              "[Video2]\nFileName=four.avi\nStart=yesterday\n");
  TVideoInfoList Second;
  EXPECT_EQ(Second.AddFile(Default), 1);
  ASSERT_EQ(Second.GetCount(), 1);
  // The default format puts the day before the month: 05-03-2004 is 5 March, not 3 May.
  EXPECT_NEAR(Second.Items(0).StartDateTime(), At(2004, 3, 5, 22, 10, 5, 250), 1e-9);
}

// INI information files written to mislead: sections out of order, in other letter case,
// repeated, by the thousand (a lookup per section, not a scan of all of them), the same video
// many times, and a gap that ends the list.
TEST_F(VideoInfoListTest, HostileIniInformationFiles) {
  Folder.MakeFile("one.avi");
  Folder.MakeFile("two.avi");
  const std::string Video1 = "[Video1]\nFileName=one.avi\nStart=05-03-2004 22:10:05.000\n";
  const std::string Video2 = "[Video2]\nFileName=two.avi\nStart=05-03-2004 23:10:05.000\n";
  std::string EmptyFirst, SameVideo;
  // These sections exist but are empty. They add nothing, yet they keep the numbering unbroken, so
  // the search must still reach number 5001.
  for (int N = 1; N <= 5000; ++N) EmptyFirst += "[Video" + std::to_string(N) + "]\n";
  EmptyFirst += "[Video5001]\nFileName=two.avi\nStart=05-03-2004 23:10:05.000\n";
  // All sections name the same file, so the first one makes the entry and the others must not
  // raise the count.
  for (int N = 1; N <= 2000; ++N)
    SameVideo += "[Video" + std::to_string(N) + "]\nFileName=one.avi\nStart=05-03-2004 22:10:05.000\n";
  // Added is the result expected from AddFile, -1 when the file gives no list at all. Videos holds
  // the expected names in list order, relative to the folder.
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Added;
    std::vector<std::string> Videos;
  };
  // Entries follow the section number and not the position in the file, so Video1 comes first even
  // when it is written last. In the repeated header row the file name and the start of Video1
  // stand in two separate parts that have to be joined. "Video01" is not the same section as
  // "Video1", so that file has no first section and is refused with -1.
  const std::vector<TCase> Cases{
      {"out of order", Video2 + Video1, 2, {"one.avi", "two.avi"}},
      {"other letter case", "[video1]\nfilename=one.avi\nSTART=05-03-2004 22:10:05.000\n", 1, {"one.avi"}},
      {"a repeated header continues the first",
       "[Video1]\nFileName=one.avi\n" + Video2 + "[VIDEO1]\nStart=05-03-2004 22:10:05.000\n",
       2,
       {"one.avi", "two.avi"}},
      {"a gap ends the list", Video1 + "[Video3]\nFileName=two.avi\nStart=05-03-2004 23:10:05.000\n", 1, {"one.avi"}},
      {"5000 empty sections first", EmptyFirst, 1, {"two.avi"}},
      {"one video in 2000 sections", SameVideo, 1, {"one.avi"}},
      {"no number one", "[Video01]\nFileName=one.avi\nStart=05-03-2004 22:10:05.000\n", -1, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Ini = Folder.MakeFile("hostile.ini", C.Text);
    TVideoInfoList List;
    EXPECT_EQ(List.AddFile(Ini), C.Added);
    std::vector<std::string> Videos;
    for (int32_t I = 0; I < List.GetCount(); ++I) Videos.push_back(List.Items(I).FileName());
    std::vector<std::string> Expected;
    for (const std::string& V : C.Videos) Expected.push_back(Folder / V);
    EXPECT_EQ(Videos, Expected);
  }
}

// The name index follows every change of the list.
TEST_F(VideoInfoListTest, IndexOfFileFollowsAdditionsDeletionsAndClearing) {
  TVideoInfoList List;
  // All three share one start, so the name is what tells them apart.
  for (const char* Name : {"a.avi", "b.avi", "c.avi"}) List.AddVideoAt(Name, At(2024, 1, 1, 22, 0, 0));
  // A name spelt in other letter case is another file.
  EXPECT_EQ(List.IndexOfFile("B.AVI"), -1);
  EXPECT_EQ(List.IndexOfFile("b.avi"), 1);
  // Deleting entry 0 moves the later ones down: b.avi goes from 1 to 0 and c.avi from 2 to 1, and
  // the name index has to move with them.
  List.Delete(0);
  EXPECT_EQ(List.IndexOfFile("a.avi"), -1);
  EXPECT_EQ(List.IndexOfFile("b.avi"), 0);
  EXPECT_EQ(List.IndexOfFile("c.avi"), 1);
  // The deleted name counts as new again and goes to the end, at 2. On the next line c.avi is
  // still present, so its index 1 comes back in spite of the different start.
  EXPECT_EQ(List.AddVideoAt("a.avi", At(2024, 1, 1, 23, 0, 0)), 2);
  EXPECT_EQ(List.AddVideoAt("c.avi", At(2024, 1, 1, 23, 0, 0)), 1);
  TVideoInfoList Copy;
  // Assign has to carry the name index over as well as the entries.
  Copy.Assign(List);
  EXPECT_EQ(Copy.IndexOfFile("a.avi"), 2);
  List.Clear();
  EXPECT_EQ(List.IndexOfFile("b.avi"), -1);
  // If a name survived Clear in the index, this call would return an old position instead of
  // adding the video.
  EXPECT_EQ(List.AddVideoAt("b.avi", At(2024, 1, 1, 22, 0, 0)), 0);
}

TEST_F(VideoInfoListTest, XmlInformationFile) {
  Folder.MakeFile("one.avi");
  Folder.MakeFile("two.avi");
  // Element names come in mixed letter case, and one file name is relative while the other is a
  // full path. The last two entries must be skipped: gone.avi does not exist, and month 13 is no
  // date.
  const std::string Xml = Folder.MakeFile(
      "night.xml",
      "<?xml version=\"1.0\"?><Recording><VIDEO><Files>"
      "<file><filename>one.avi</filename><StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day>"
      "<Hour>22</Hour><Min>0</Min><Sec>5</Sec><MSec>250</MSec></StartDateTime></file>"
      "<File><FileName>" +
          Folder / "two.avi" +
          "</FileName><StartDateTime><Year>2024</Year><Month>1</Month>"
          "<Day>1</Day><Hour>23</Hour><Min>0</Min><Sec>0</Sec><MSec>0</MSec></StartDateTime></File>"
          "<File><FileName>gone.avi</FileName><StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day>"
          "<Hour>23</Hour><Min>0</Min><Sec>0</Sec><MSec>0</MSec></StartDateTime></File>"
          "<File><FileName>two.avi</FileName><StartDateTime><Year>2024</Year><Month>13</Month><Day>1</Day>"
          "</StartDateTime></File>"
          "</Files></VIDEO></Recording>");
  TVideoInfoList List;
  EXPECT_EQ(List.AddFile(Xml), 2);
  ASSERT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.Items(0).FileName(), Folder / "one.avi");
  EXPECT_NEAR(List.Items(0).StartDateTime(), At(2024, 1, 1, 22, 0, 5, 250), 1e-9);
  EXPECT_EQ(List.InfoFileNames(), std::vector<std::string>{Xml});

  // Broken, empty and hostile documents add nothing; an external entity is never read.
  const std::string Secret = Folder.MakeFile("secret 05-Mar-2004 22h10m05s.avi");
  // In order: no file entry, an entry without a start, a document cut off inside a tag, and a file
  // name given through an external entity.
  const std::vector<std::string> Refused = {
      "<Video/>",
      "<Video><File><FileName>one.avi</FileName></File></Video>",
      "<Video><File><FileName>one.avi</FileName",
      "<!DOCTYPE v [<!ENTITY e SYSTEM \"file://" + Secret +
          "\">]><Video><File><FileName>&e;</FileName><StartDateTime><Year>2024</Year><Month>1</Month>"
          "<Day>1</Day><Hour>1</Hour><Min>0</Min><Sec>0</Sec><MSec>0</MSec></StartDateTime></File></Video>",
  };
  for (const std::string& Text : Refused) {
    SCOPED_TRACE(Text);
    TVideoInfoList Other;
    // A refused document is not remembered as an information file either.
    EXPECT_EQ(Other.AddFile(Folder.MakeFile("bad.xml", Text)), -1);
    EXPECT_EQ(Other.GetCount(), 0);
    EXPECT_TRUE(Other.InfoFileNames().empty());
  }
}

TEST_F(VideoInfoListTest, LargeInformationFileIsTakenForAVideo) {
  Folder.MakeFile("one.avi");
  std::string Text = "[Video1]\nFileName=one.avi\nStart=05-03-2004 22:10:05.000\n";
  // The filling is one long INI comment, so the section before it would be readable. What keeps
  // the file from being read as a list is its size of more than 12 MiB.
  Text += std::string(size_t{12} * 1024 * 1024, ';');
  const std::string Ini = Folder.MakeFile("big.ini", Text);
  TVideoInfoList List;
  EXPECT_EQ(List.AddFile(Ini), -1);
  // Being taken for a video, the file is judged by its name, and "big.ini" holds no start, hence
  // the message known from video files.
  EXPECT_EQ(List.Errors().GetText(), "Filename \"" + Ini + "\" does not contain a start date and/or time\r\n");
}

TEST_F(VideoInfoListTest, AddListAndAssignCarryNames) {
  Folder.MakeFile("one.avi");
  const std::string Ini = Folder.MakeFile("night.ini", "[Video1]\nFileName=one.avi\nStart=05-03-2004 22:10:05.000\n");
  TVideoInfoList Source;
  // The source mixes both origins: entry 0 comes from the information file and entry 1 is added
  // directly.
  Source.AddFile(Ini);
  Source.AddVideoAt("b.avi", At(2024, 1, 1, 1, 0, 0));
  TVideoInfoList Copy;
  const TChangeCounter Changes(Copy);
  // The result is the number of videos added, and the whole batch notifies once.
  EXPECT_EQ(Copy.AddList(Source, true), 2);
  EXPECT_EQ(Changes.Count, 1);
  EXPECT_EQ(Copy.InfoFileNames(), Source.InfoFileNames());
  EXPECT_EQ(Copy.VideoFileNames(), Source.VideoFileNames());
  TVideoInfoList Assigned;
  // This entry must be gone after Assign, from the list and from the name index, because Assign
  // replaces the content where AddList extends it.
  Assigned.AddVideoAt("old.avi", 1);
  Assigned.Assign(Source);
  ASSERT_EQ(Assigned.GetCount(), 2);
  EXPECT_EQ(Assigned.Items(1).FileName(), "b.avi");
  EXPECT_EQ(Assigned.IndexOfFile("old.avi"), -1);
  EXPECT_EQ(Assigned.InfoFileNames(), Source.InfoFileNames());
}

}  // namespace
}  // namespace quorvel
