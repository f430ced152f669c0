/*
 * Checks the application log from the category mask down to the bytes that reach a file or a TCP
 * peer. A message passes the mask, becomes a text, and goes through the Do methods to a client
 * that stamps it and hands it to its destinations. The first tests replace the Do methods or the
 * destination with recorders; later ones write real files, simulate a full disk and listen on a
 * local socket. The site tests point the environment at a temporary tree and must rebuild the
 * global log, because its settings and file path come from there.
 */
#include "foundation/log/ApplicationLog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/ScopedEnvironment.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "foundation/FileStream.h"
#include "foundation/NumberFormat.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/settings/IniDocument.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TScopedEnvironment;
using testsupport::TTempFolder;

namespace {

// Records what reaches the destination layer, one entry per call.
class TRecordingLog : public TCustomApplicationLog {
 public:
  std::vector<std::string> Sent;

 protected:
  void DoEnterMethod(const std::string& Name) override { Sent.push_back("enter " + Name); }
  void DoExitMethod(const std::string& Name) override { Sent.push_back("exit " + Name); }
  void DoSendError(const std::string& Text) override { Sent.push_back("error " + Text); }
  void DoSendMessage(const std::string& Text) override { Sent.push_back(Text); }
};

// Gives the object tests a class name to find in the texts, "TFoo".
class TFoo : public TObject {};

class TMemoryDestination : public TLogDestination {
 public:
  explicit TMemoryDestination(std::vector<std::string>& Lines) : FLines(Lines) {}
  void WriteLine(const std::string& Line) override { FLines.push_back(Line); }

 private:
  // Only a reference: the vector must outlive the log client that owns this destination, so the
  // test declares it before the log.
  std::vector<std::string>& FLines;
};

// The text after the time stamp ("2024-01-02 03:04:05.678 ").
std::string WithoutTime(const std::string& Line) { return Line.size() > 24 ? Line.substr(24) : Line; }

// Site INI, state folder and program name for the global log, in a temporary tree.
class ApplicationLogSite : public ::testing::Test {
 protected:
  // The order matters: the environment is set before InitializeApplicINI looks up the site file,
  // and the global log is freed last, so that its next use starts from these settings.
  void SetUp() override {
    Env.Set("QUORVEL_SITE_INI", Tmp / "site/Applic.INI");
    Env.Set("XDG_STATE_HOME", Tmp / "state");
    Env.Set("HOME", Tmp / "home");
    InitializeApplicINI();
    FreeApplicationLog();
  }
  // Looks up the site file again with the override gone, so that later tests do not keep a path
  // into this temporary tree.
  void TearDown() override {
    FreeApplicationLog();
    Env.Unset("QUORVEL_SITE_INI");
    InitializeApplicINI();
  }
  std::string LogPath() const { return Tmp / ("state/" + ExeBaseName() + "/ApplicationLog.txt"); }
  TTempFolder Tmp;
  TScopedEnvironment Env;
};

}  // namespace

TEST(ApplicationLog, TheMaskDecidesWhatIsWritten) {
  struct TCase {
    uint16_t Categories;
    uint16_t Category;
    bool Written;
  };
  // A category of several bits needs all of them in the mask: 31 is 16+8+4+2+1, so it is off under
  // 1, although they share a bit, and on under 63. Category 32768 is written even under mask 0,
  // while category 0 is not written there.
  const std::vector<TCase> Cases{
      {1, 1, true},  {1, 4, false},    {1, 31, false}, {1, 32768, true},   {63, 1, true},
      {63, 4, true}, {63, 8, true},    {63, 31, true}, {63, 16384, false}, {0, 1, false},
      {0, 0, false}, {0, 32768, true}, {3, 3, true},   {3, 2, true},       {0xFFFF, 16384, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Categories) + " / " + std::to_string(C.Category));
    TRecordingLog Log;
    Log.SetCategories(C.Categories);
    Log.SendMessage("m", C.Category);
    EXPECT_EQ(Log.Sent.size(), C.Written ? 1u : 0u);
  }
  TRecordingLog Off;
  Off.SetCategories(0);
  // LogException takes no category, yet a mask of 0 silences it too.
  Off.LogException(EConvertError("bad"));
  EXPECT_TRUE(Off.Sent.empty());
  EXPECT_EQ(TRecordingLog().Categories(), 1);
  EXPECT_EQ(TCodeSiteApplicationLog().Categories(), 3);
}

TEST(ApplicationLog, MessageTexts) {
  TRecordingLog Log;
  Log.SetCategories(63);
  const TFoo Foo;
  Log.LogValue("5", "count", 8);
  // With an empty name the value stands alone, without the equals sign.
  Log.LogValue("5", "", 8);
  Log.LogBoolean(true, "on", 1);
  Log.LogInteger(-12, "n", 1);
  Log.LogFormat("%s has %.2f", {"x", 1.5}, 1);
  // A null object is reported as text and not dereferenced.
  Log.LogObjectClass(nullptr, "Panel", 4);
  Log.LogObjectClass(&Foo, "", 4);
  // The place is built from what is there: class and method joined by a dot, the class alone when
  // the method is empty, the method alone when the object is null.
  Log.LogExceptionIn(EConvertError("bad"), &Foo, "Execute", 1);
  Log.LogExceptionIn(EConvertError("bad"), &Foo, "", 1);
  Log.LogExceptionIn(std::runtime_error("worse"), nullptr, "Main", 1);
  Log.LogException(EFOpenError("gone"));
  // 16384 is not among the bits of 63, so the twelve calls leave eleven entries.
  Log.LogExceptionIn(EConvertError("bad"), &Foo, "Execute", 16384);  // category off
  EXPECT_EQ(Log.Sent, (std::vector<std::string>{
                          "count=5",
                          "5",
                          "on=True",
                          "n=-12",
                          "x has 1.50",
                          "Panel: Object reference is nil.",
                          "ClasName=TFoo",
                          "error TFoo.Execute: Exception(EConvertError): bad",
                          "error TFoo: Exception(EConvertError): bad",
                          "error Main: Exception(runtime_error): worse",
                          "error Exception(EFOpenError): gone",
                      }));
}

// The tracer logs the entry when it is made and the exit when it is destroyed. It has to be held
// in a variable for the length of the method; a dropped result would log the exit at once.
TEST(ApplicationLog, TracersLogEntryAndExitInCategory31) {
  TRecordingLog Log;
  Log.SetCategories(31);
  {
    auto Outer = Log.TraceMethod("Outer", 31);
    ASSERT_NE(Outer, nullptr);
    // Declared last and so destroyed first, which puts "exit Inner" before "exit Outer".
    auto Inner = Log.TraceMethod("Inner", 31);
  }
  EXPECT_EQ(Log.Sent, (std::vector<std::string>{"enter Outer", "enter Inner", "exit Inner", "exit Outer"}));
  // 15 lacks the bit 16 of category 31. The caller then gets a null tracer, and neither entry nor
  // exit is logged.
  Log.SetCategories(15);
  EXPECT_EQ(Log.TraceMethod("Off", 31), nullptr);
  EXPECT_EQ(Log.Sent.size(), 4u);
}

TEST(ApplicationLog, ClientLinesCarryKindNestingAndContinuations) {
  std::vector<std::string> Lines;
  TCodeSiteApplicationLog Log;
  Log.SetCategories(63);
  // The client takes ownership of the destination; the lines stay in the test's own vector.
  Log.Client().AddDestination(std::make_unique<TMemoryDestination>(Lines));
  {
    auto Trace = Log.TraceMethod("Load", 31);
    // Sent while Load is open, so the text is indented by two more blanks than at the outer level.
    // The CR LF inside it becomes a line feed and a tab, which marks the second line as a
    // continuation.
    Log.LogMessage("first\r\nsecond", 1);
  }
  Log.LogExceptionIn(EConvertError("bad"), nullptr, "Run", 1);
  Log.Client().SetEnabled(false);
  Log.LogMessage("not sent", 1);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(WithoutTime(Lines[0]), "Enter Load");
  EXPECT_EQ(WithoutTime(Lines[1]), "Info   first\n\tsecond");
  EXPECT_EQ(WithoutTime(Lines[2]), "Exit Load");
  EXPECT_EQ(WithoutTime(Lines[3]), "Error Run: Exception(EConvertError): bad");
  // These positions hold the first dash of the date and the point before the milliseconds, which
  // confirms the 24-character stamp that WithoutTime cuts off.
  EXPECT_EQ(Lines[0][4], '-');
  EXPECT_EQ(Lines[0][19], '.');
}

TEST(ApplicationLog, DestinationTexts) {
  // The leading comma makes no empty entry, and the comma inside the brackets belongs to the path
  // and does not split the list. Parameter names are found without regard to case: "path" finds
  // Path.
  const auto Specs = ParseLogDestinations(",File[Path=/a, b/log.txt;MaxSize=100;MaxParts=5],TCP[Host=h;Port=9],Viewer");
  ASSERT_EQ(Specs.size(), 3u);
  EXPECT_EQ(Specs[0].Kind, "File");
  EXPECT_EQ(Specs[0].Param("path"), "/a, b/log.txt");
  EXPECT_EQ(Specs[0].Param("MaxParts"), "5");
  EXPECT_EQ(Specs[1].Param("Port"), "9");
  EXPECT_EQ(Specs[2].Kind, "Viewer");
  EXPECT_TRUE(ParseLogDestinations("").empty());
}

TEST(ApplicationLog, TheFileIsKeptInSizeLimitedParts) {
  TTempFolder Tmp;
  // A limit of one kilobyte and three parts, counting the current file as part 0.
  TFileLogDestination File(Tmp / "log/ApplicationLog.txt", 1, 3);
  std::filesystem::create_directories(Tmp / "log");
  const std::string Line(99, 'x');  // 100 bytes with its line break
  // After ten lines the file holds 1000 bytes. The eleventh would make it 1100, over 1024, so the
  // parts move up by one and the line opens a new file. The third move pushes out the oldest ten
  // lines.
  for (int I = 0; I < 35; ++I) File.WriteLine(Line);
  EXPECT_EQ(File.PartName(2), Tmp / "log/ApplicationLog.2.txt");
  // 35 lines of 100 bytes in files of at most 1024: 10 + 10 + 10 + 5, of which three stay.
  EXPECT_EQ(std::filesystem::file_size(File.PartName(0)), 500u);
  EXPECT_EQ(std::filesystem::file_size(File.PartName(1)), 1000u);
  EXPECT_EQ(std::filesystem::file_size(File.PartName(2)), 1000u);
  EXPECT_FALSE(std::filesystem::exists(File.PartName(3)));
}

// A log that cannot be rotated (its name a link to a file elsewhere, or a link at a part's name) keeps its parts as
// they are: the lines go on into the file at the log's name, past its size, and a warning there says why, once.
TEST(ApplicationLog, TheLogFollowsALinkAtItsNameAndKeepsItsPartsWhenItCannotRotate) {
  struct TCase {
    const char* Name;
    const char* Linked;   // the name in the log's folder that is a link
    const char* Target;   // the file it leads to
    const char* Written;  // the file the lines go into
  };
  const std::vector<TCase> Cases = {
      {"the log's name", "log/ApplicationLog.txt", "elsewhere/log.txt", "elsewhere/log.txt"},
      {"the oldest part's name", "log/ApplicationLog.2.txt", "mine.txt", "log/ApplicationLog.txt"},
  };
  const std::string Line(99, 'x');
  const auto Lines = [&Line](int Count) {
    std::string All;
    for (int I = 0; I < Count; ++I) All += Line + "\n";
    return All;
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Tmp;
    Tmp.MakeFile("elsewhere/log.txt", "");
    Tmp.MakeFile("mine.txt", "the user's");
    Tmp.MakeFile("log/ApplicationLog.1.txt", "the history\n");
    Tmp.MakeFile(Case.Written, "");
    std::filesystem::create_symlink(Tmp / Case.Target, Tmp / Case.Linked);
    // Taken while the file to be written is still empty. Blanking its entry in the later listing
    // therefore makes the two comparable, and any other difference is a file the log should have
    // left alone.
    const auto Before = Tmp.Listing();
    {
      TFileLogDestination File(Tmp / "log/ApplicationLog.txt", 1, 3);
      for (int I = 0; I < 15; ++I) File.WriteLine(Line);
    }
    auto After = Tmp.Listing();
    const std::string Written = After[Case.Written];
    // Everything else, the history and the links, is as it was.
    After[Case.Written] = "";
    EXPECT_EQ(After, Before);
    // Ten lines fill the kilobyte; the eleventh finds the parts cannot move, which is said before it.
    if (Written.size() <= Lines(15).size()) {
      // Without the extra warning line the unsigned subtraction below would wrap around. The case
      // is given up with continue, since an ASSERT would leave the whole test and skip the other
      // case.
      ADD_FAILURE() << "no warning in " << Written.size() << " bytes";
      continue;
    }
    EXPECT_EQ(Written.substr(0, Lines(10).size()), Lines(10));
    EXPECT_EQ(Written.substr(Written.size() - Lines(5).size()), Lines(5));
    // What lies between the first 1000 bytes and the last 500 is the warning; one byte less leaves
    // out its line break.
    EXPECT_EQ(WithoutTime(Written.substr(Lines(10).size(), Written.size() - Lines(15).size() - 1)),
              "Warning The log is not rotated any more, its parts are kept as they are: \"" + Tmp / Case.Linked +
                  "\" is a symbolic link");
  }

  // A pipe at the log's name is never opened: the lines are dropped, nothing waits.
  TTempFolder Pipe;
  // Opening a pipe for writing normally waits for a reader, and there is none here, so an attempt
  // could hang the test.
  ASSERT_EQ(::mkfifo((Pipe / "ApplicationLog.txt").c_str(), 0600), 0);
  TFileLogDestination ToPipe(Pipe / "ApplicationLog.txt", 1, 3);
  ToPipe.WriteLine(Line);
  EXPECT_EQ(Pipe.Listing(), (TTempFolder::TListing{{"ApplicationLog.txt", "<fifo>"}}));
}

// A full disk that cuts a line anywhere (before its first byte, inside it, before its line break): what was written
// stays, the next line that reaches the file starts on a line of its own, and standard error says it once while the
// disk stays full and again at the next failure after a line was written.
TEST(ApplicationLog, ALineCutByAFullDiskIsSaidOnceAndTheNextStartsOnItsOwnLine) {
  const std::string Cut = "second line, cut";
  // The cut text has 16 bytes: 0 fails before its first byte, 7 leaves "second " in the file, and
  // 16 leaves all of it but the line break.
  for (const size_t Budget : {size_t{0}, size_t{7}, Cut.size()}) {
    SCOPED_TRACE("cut after " + std::to_string(Budget) + " bytes");
    TTempFolder Tmp;
    const std::string Path = Tmp.MakeFile("ApplicationLog.txt", "");
    TFileLogDestination File(Path, 0, 1);
    // The disk takes Left more bytes, then is full.
    int64_t Left = -1;
    SetDiskHook([&Left](const TDiskCall& Call) -> int64_t {
      if (Call.Operation != TDiskOperation::Write || Left < 0) return PerformDiskCall(Call);
      if (Left == 0) {
        errno = ENOSPC;
        return -1;
      }
      // Shortens the request to the room left, so the log sees a partial write first and the error
      // only when it tries to write the rest.
      TDiskCall Part = Call;
      Part.Count = std::min(Call.Count, Left);
      const int64_t Done = PerformDiskCall(Part);
      if (Done > 0) Left -= Done;
      return Done;
    });
    testing::internal::CaptureStderr();
    File.WriteLine("first");
    Left = static_cast<int64_t>(Budget);
    File.WriteLine(Cut);
    File.WriteLine("lost while the disk is full");
    Left = -1;
    File.WriteLine("fourth");
    Left = 0;
    File.WriteLine("lost again");
    Left = -1;
    File.WriteLine("sixth");
    const std::string Said = testing::internal::GetCapturedStderr();
    // The hook holds a reference to Left, so it must be taken off before this round ends.
    SetDiskHook(nullptr);
    // For 7 bytes this is "first", "second ", "fourth" and "sixth", each on its own line. With
    // nothing written of the cut line there is no fragment to close, so no extra line break
    // appears.
    EXPECT_EQ(ReadWholeFile(Path), "first\n" + Cut.substr(0, Budget) + (Budget > 0 ? "\n" : "") + "fourth\nsixth\n");
    const std::string Line =
        "The application log lost a line: Cannot write file \"" + Path + "\": " + SystemErrorText(ENOSPC);
    const std::string Kept =
        Budget > 0 ? "; the part written stays in the file (it is appended to without the lock)" : "";
    const std::string Then = ". Lines are lost until the log can be written again.\n";
    // Two reports for three lost lines: the one lost while the disk stayed full adds none. The
    // second report lacks the remark about a written part, because that failure comes before the
    // first byte.
    std::string Twice = Line;
    Twice.append(Kept).append(Then).append(Line).append(Then);
    EXPECT_EQ(Said, Twice);
  }
}

TEST(ApplicationLog, TheTcpDestinationSendsLinesToItsPeer) {
  const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(Listener, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0, so the system picks a free one; getsockname reads it back for the
  // destination text.
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  ASSERT_EQ(::listen(Listener, 1), 0);
  socklen_t Len = sizeof Address;
  ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Len);
  const int Port = ntohs(Address.sin_port);

  TCodeSiteApplicationLog Log;
  Log.Client().SetDestinationDetails(",TCP[Host=127.0.0.1;Port=" + std::to_string(Port) + "]");
  // Works before accept is called, because the system completes connections to a listening socket
  // on its own and queues them.
  Log.LogMessage("one", 1);
  Log.LogExceptionIn(EConvertError("two"), nullptr, "", 1);

  pollfd P{Listener, POLLIN, 0};
  ASSERT_EQ(::poll(&P, 1, 5000), 1);
  const int Peer = ::accept(Listener, nullptr, nullptr);
  ASSERT_GE(Peer, 0);
  std::string Received;
  // TCP keeps no line boundaries: one recv may bring half a line or both. Reading goes on until
  // two line breaks are in, and each poll gives up after five seconds so that a lost line fails
  // the test and does not hang it.
  while (std::count(Received.begin(), Received.end(), '\n') < 2) {
    pollfd Q{Peer, POLLIN, 0};
    ASSERT_EQ(::poll(&Q, 1, 5000), 1);
    char Buffer[256];
    const ssize_t N = ::recv(Peer, Buffer, sizeof Buffer, 0);
    ASSERT_GT(N, 0);
    Received.append(Buffer, static_cast<size_t>(N));
  }
  const auto Lines = SplitTextLines(Received);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(WithoutTime(Lines[0]), "Info one");
  EXPECT_EQ(WithoutTime(Lines[1]), "Error Exception(EConvertError): two");

  // The peer goes away: the lines are lost, the caller notices nothing.
  ::close(Peer);
  ::close(Listener);
  // More than one line, because the first send after a close can still succeed; the error tends to
  // show on a later one. Writing to a broken connection raises SIGPIPE by default, which would end
  // the test process.
  for (int I = 0; I < 3; ++I) Log.LogMessage("after", 1);
  // "host:port" names the port as well; a host nobody listens on is not an error.
  Log.Client().SetDestinationDetails("TCP[Host=127.0.0.1:" + std::to_string(Port) + "]");
  Log.LogMessage("nobody", 1);
}

TEST_F(ApplicationLogSite, WithoutSiteSettingsTheLogGoesToAFile) {
  EXPECT_EQ(ApplicINIFileName(), Tmp / "site/Applic.INI");
  EXPECT_FALSE(ExeBaseName().empty());
  // Compares only the end of the path: the program name plus the four characters of ".ini".
  EXPECT_EQ(ExeINIFileName().substr(ExeINIFileName().size() - ExeBaseName().size() - 4), ExeBaseName() + ".ini");
  EXPECT_EQ(BuildCodeSiteDestination(), ",File[Path=" + LogPath() + ";MaxSize=100;MaxParts=5]");
  EXPECT_TRUE(std::filesystem::is_directory(Tmp / ("state/" + ExeBaseName())));

  // SetUp freed the global log, so this call creates it with the file destination. The default
  // mask is 1, which lets "hello" through and drops "hidden" in category 4.
  ApplicationLog().LogMessage("hello", 1);
  ApplicationLog().LogMessage("hidden", 4);
  EXPECT_EQ(WithoutTime(ReadWholeFile(LogPath())), "Info hello\n");
  InitializeApplicationLog();
  EXPECT_EQ(ApplicationLog().Categories(), 1);
}

TEST_F(ApplicationLogSite, TheSiteSettingsChooseTheDestinations) {
  Tmp.MakeFile("site/Applic.INI",
               "[ApplicationLogging]\nCodeSiteShowInViewer = True\nCodeSiteWriteToFile=0\n"
               "CodeSiteTCPDestination= loghost \n");
  // Both True and 0 are understood as switches, and the blanks around the host name are trimmed.
  EXPECT_EQ(BuildCodeSiteDestination(), "Viewer,TCP[Host=loghost]");
  EXPECT_EQ(ReadApplicINIString("applicationlogging", "CODESITETCPDESTINATION", "d"), "loghost");
  EXPECT_EQ(ReadApplicINIString("ApplicationLogging", "Missing", "d"), "d");
  EXPECT_EQ(ReadIniString(Tmp / "none.ini", "ApplicationLogging", "CodeSiteShowInViewer", "d"), "d");
  // The new file takes effect without another InitializeApplicINI, as the settings are read at
  // each call. An explicit False leaves no destination, whereas a missing setting means logging to
  // a file.
  Tmp.MakeFile("site/Applic.INI", "[ApplicationLogging]\nCodeSiteWriteToFile=False\n");
  EXPECT_EQ(BuildCodeSiteDestination(), "");
}

TEST(ApplicINI, TheBuiltInSiteFileIsUsedWithoutAnOverride) {
  TScopedEnvironment Env;
  Env.Unset("QUORVEL_SITE_INI");
  // Must follow the Unset, since this is the call that settles the name checked below.
  InitializeApplicINI();
  const std::string& Name = ApplicINIFileName();
  EXPECT_TRUE(Name == "/etc/quorvel/Applic.INI" || Name == "/Applic.INI") << Name;
}
