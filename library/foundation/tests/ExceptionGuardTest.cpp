// The guard of handlers: what it logs for each kind of exception, the error box it shows
// once the handler has returned, and the single box for a burst of failures.
#include "foundation/ExceptionGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"

#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

// Collects log lines in Log and runs error boxes through a hand-driven message pump and a scripted
// prompter, so a test decides when a box opens and what answers it. The order of the fields
// matters: Installed and Prompter refer to Pump and Script, so they must be constructed after them
// and destroyed before them.
class ExceptionGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writer captures this fixture, so TearDown has to remove it before the fixture goes away.
    SetGuardLogWriter([this](const std::string& Line) { Log.push_back(Line); });
  }
  void TearDown() override {
    // Runs a box that is still waiting while the pump, the prompter and the log writer are all in
    // place. The test of guarded callables leaves one behind, answered here by its scripted mrOk.
    Pump.ProcessMessages();
    SetGuardLogWriter(nullptr);
  }

  std::vector<std::string> Log;
  TManualMessagePump Pump;
  TScopedMessagePump Installed{Pump};
  TScriptedPrompter Script;
  TScopedPrompter Prompter{Script};
};

TEST_F(ExceptionGuardTest, LogsEachKindOfExceptionAndShowsItsMessage) {
  struct TCase {
    std::function<void()> Throw;
    const char* LogLine;
    const char* BoxText;
  };
  // The log line carries the class name and the bare message, while the box text may gain a full
  // stop. bad_alloc gets a wording of its own in the box, and a thrown int, which has no message,
  // is reported as an unknown exception.
  const TCase Cases[] = {
      {[] { throw EProgram("Invalid panel index"); }, "TFoo.BtnOkClick: Exception(EProgram): Invalid panel index",
       "Invalid panel index."},
      {[] { throw EConvertError("'x' is not a valid integer value"); },
       "TFoo.BtnOkClick: Exception(EConvertError): 'x' is not a valid integer value",
       "'x' is not a valid integer value."},
      {[] { throw std::runtime_error("Stopped!"); }, "TFoo.BtnOkClick: Exception(runtime_error): Stopped!", "Stopped!"},
      {[] { throw std::bad_alloc(); }, "TFoo.BtnOkClick: Exception(bad_alloc): std::bad_alloc", "Out of memory."},
      {[] { throw 42; }, "TFoo.BtnOkClick: Exception(Exception): Unknown exception", "Unknown exception."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.LogLine);
    // All cases share one fixture, so the lines and prompts of the previous case must go first.
    Log.clear();
    Script.Prompts.clear();
    Script.Answers = {mrOk};
    EXPECT_FALSE(GuardCall("TFoo", "BtnOkClick", C.Throw));
    // The line is written during the call itself, before the pump runs.
    ASSERT_EQ(Log, std::vector<std::string>{C.LogLine});
    // The box waits until the handler has returned to the message loop.
    EXPECT_TRUE(Script.Prompts.empty());
    Pump.ProcessMessages();
    ASSERT_EQ(Script.Prompts.size(), 1u);
    EXPECT_EQ(Script.Prompts[0].Text, C.BoxText);
    EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(Script.Prompts[0].Buttons, mbOK);
    EXPECT_EQ(Script.Prompts[0].Caption, "");  // the program's title
  }
}

// A step that fails the same way whenever it runs reports once; another failure, or the
// same after the owner saw the step succeed, reports again.
TEST_F(ExceptionGuardTest, ARepeatedFailureReportsOnce) {
  Script.Answers = {mrOk, mrOk, mrOk};
  std::string Last;
  // The generic parameter keeps the concrete class of the error; a parameter of a base type would
  // make make_exception_ptr copy only the base part and lose the class name. Last carries the
  // memory of the previous failure from call to call.
  const auto Fail = [&Last](const auto& Error) {
    HandleRepeatedException("TPage", "Draw", std::make_exception_ptr(Error), Last);
  };
  // The pump runs in every round, so no box is left waiting and only Last can hold back the second
  // and third reports.
  for (int I = 0; I < 3; ++I) {
    Fail(EConvertError("Invalid Sleepstage duration"));
    Pump.ProcessMessages();
  }
  // The text is the same but the class differs, which counts as a new failure.
  Fail(EProgram("Invalid Sleepstage duration"));
  Pump.ProcessMessages();
  // Clearing Last is how the owner records a success, so the same failure is reported again.
  Last.clear();
  Fail(EProgram("Invalid Sleepstage duration"));
  Pump.ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"TPage.Draw: Exception(EConvertError): Invalid Sleepstage duration",
                                           "TPage.Draw: Exception(EProgram): Invalid Sleepstage duration",
                                           "TPage.Draw: Exception(EProgram): Invalid Sleepstage duration"}));
  EXPECT_EQ(Script.Prompts.size(), 3u);
}

TEST_F(ExceptionGuardTest, ABurstOfFailuresShowsOneBoxAndLogsEveryOne) {
  Script.Answers = {mrOk, mrOk};
  // The pump does not run between the calls, so the first box is still waiting when the other two
  // fail: three log lines, one box.
  for (int I = 0; I < 3; ++I) GuardCall("TPanel", "paintEvent", [] { throw EProgram("No buffer"); });
  Pump.ProcessMessages();
  EXPECT_EQ(Log.size(), 3u);
  EXPECT_EQ(Script.Prompts.size(), 1u);
  // Once the box is closed, the next failure shows again.
  GuardCall("TPanel", "paintEvent", [] { throw EProgram("No buffer"); });
  Pump.ProcessMessages();
  EXPECT_EQ(Script.Prompts.size(), 2u);
}

TEST_F(ExceptionGuardTest, AFailingBoxIsLoggedAndReleasesTheNextOne) {
  // No scripted answer: the scripted prompter raises, as a broken box would.
  GuardCall("TFoo", "", [] { throw EQuorvel("first"); });
  Pump.ProcessMessages();
  // The first line is the handler's failure and the second is the box's own, logged under
  // ShowException. The latter quotes "first." with the full stop already added for the box.
  ASSERT_EQ(Log.size(), 2u);
  // With an empty method name the dot is dropped too; with both names null, as further down, the
  // whole prefix goes.
  EXPECT_EQ(Log[0], "TFoo: Exception(EQuorvel): first");
  EXPECT_EQ(Log[1], "ShowException: Exception(EProgram): Unexpected prompt: first.");
  Script.Answers = {mrOk};
  GuardCall(nullptr, nullptr, [] { throw EQuorvel("second"); });
  EXPECT_EQ(Log.back(), "Exception(EQuorvel): second");
  Pump.ProcessMessages();
  EXPECT_EQ(Script.Prompts.back().Text, "second.");
}

TEST_F(ExceptionGuardTest, GuardedCallablesPassTheirArgumentsAndSwallowFailures) {
  int Sum = 0;
  auto Handler = Guarded("TFoo", "Changed", [&](int A, int B) {
    if (A < 0) throw ERangeError("Index out of range");
    Sum = A + B;
  });
  Handler(2, 3);
  EXPECT_EQ(Sum, 5);
  // A handler without parameters ignores the signal's arguments (a button's "checked").
  int Clicks = 0;
  auto Click = Guarded("TFoo", "BtnClick", [&] { ++Clicks; });
  Click(true);
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(Log.empty());
  Script.Answers = {mrOk};
  // The exception stops at the wrapper, so the caller of the handler sees nothing of it.
  Handler(-1, 0);
  EXPECT_EQ(Log, std::vector<std::string>{"TFoo.Changed: Exception(ERangeError): Index out of range"});
  EXPECT_TRUE(GuardCall("TFoo", "Ok", [] {}));
}

// Writes into a vector owned by the test, because the log takes ownership of the destination and
// the test could not read the lines from it afterwards. The vector must outlive the destination.
class TMemoryDestination final : public TLogDestination {
 public:
  explicit TMemoryDestination(std::vector<std::string>& Lines) : FLines(Lines) {}
  void WriteLine(const std::string& Line) override { FLines.push_back(Line); }

 private:
  std::vector<std::string>& FLines;
};

TEST(ExceptionGuardLogTest, WithoutAWriterTheLineGoesToTheApplicationLog) {
  testsupport::TTempFolder Tmp;
  testsupport::TScopedEnvironment Env;
  Env.Set("QUORVEL_SITE_INI", Tmp / "site/Applic.INI");
  Env.Set("XDG_STATE_HOME", Tmp / "state");
  // The environment has to point to the temporary folder before the settings are initialised, and
  // the old log is freed so that the test starts with a new one.
  InitializeApplicINI();
  FreeApplicationLog();
  std::vector<std::string> Lines;
  ApplicationLog().Client().SetDestinationDetails("");
  ApplicationLog().Client().AddDestination(std::make_unique<TMemoryDestination>(Lines));
  TManualMessagePump Pump;
  TScopedMessagePump Installed(Pump);
  TScriptedPrompter Script;
  Script.Answers = {mrOk};
  TScopedPrompter Prompter(Script);
  GuardCall("TFoo", "BtnOkClick", [] { throw EProgram("Invalid panel index"); });
  Pump.ProcessMessages();
  ASSERT_EQ(Lines.size(), 1u);
  // The text is searched for within the line, since the log may put text of its own around it.
  EXPECT_NE(Lines[0].find("TFoo.BtnOkClick: Exception(EProgram): Invalid panel index"), std::string::npos) << Lines[0];
  // A mask without the caught-exceptions bit writes nothing.
  ApplicationLog().SetCategories(4);
  GuardCall("TFoo", "BtnOkClick", [] { throw EProgram("Invalid panel index"); });
  // Only the log is silenced, and the box still comes. Its answer can be set after the failing
  // call because the prompter is not asked until the pump runs.
  Script.Answers = {mrOk};
  Pump.ProcessMessages();
  EXPECT_EQ(Lines.size(), 1u);
  // The log is freed while Lines still exists, since its destination holds a reference to that
  // vector.
  FreeApplicationLog();
  // The variable is removed before the settings are initialised again, so later tests do not keep
  // the temporary path.
  Env.Unset("QUORVEL_SITE_INI");
  InitializeApplicINI();
}

TEST(ErrorBoxTextTest, AddsAFullStopAfterLettersAndDigitsOnly) {
  // A question mark and a slash get a full stop as well. Empty text and text ending in a full
  // stop, an exclamation mark, a closing parenthesis or a blank stay as they are. The ä takes more
  // than one byte in UTF-8 and must still count as a letter.
  const std::pair<const char*, const char*> Cases[] = {
      {"", ""},         {"Done.", "Done."}, {"Stop!", "Stop!"},  {"Really?", "Really?."},   {"(x)", "(x)"},
      {"a b ", "a b "}, {"42", "42."},      {"path/", "path/."}, {"Fehler ä", "Fehler ä."},
  };
  for (const auto& [Message, Text] : Cases) {
    SCOPED_TRACE(Message);
    EXPECT_EQ(ErrorBoxText(Message), Text);
  }
}

}  // namespace
}  // namespace quorvel
