// The ConfigMigrator program run in batch mode as a child process on temporary files, with
// no display (and once on an off-screen one): what it writes, what it says and its exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "MigratorTestSupport.h"
#include "tools/config-migrator/BatchUpgrade.h"

extern char** environ;

namespace quorvel::configmigrator::test {
namespace {

struct TRun {
  int ExitCode = -1;
  std::string StdOut, StdErr;
};

// Runs the program with Arguments and no display: DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM are taken out of the environment, or with OffscreenDisplay the last is
// "offscreen".
// With FileSizeLimit, the program runs under a file size limit of one block (512 bytes), set by the shell that
// starts it.
TRun RunProgram(const std::vector<std::string>& Arguments, const TTempFolder& Dir, bool OffscreenDisplay,
                bool FileSizeLimit = false) {
  std::vector<std::string> Argv{CONFIG_MIGRATOR_PROGRAM};
  if (FileSizeLimit) Argv.insert(Argv.begin(), {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""});
  Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Pointers;
  for (auto& A : Argv) Pointers.push_back(A.data());
  Pointers.push_back(nullptr);
  std::vector<std::string> Environment;
  if (OffscreenDisplay) Environment.emplace_back("QT_QPA_PLATFORM=offscreen");
  for (char** E = environ; *E; ++E) {
    const std::string Entry(*E);
    const auto Is = [&Entry](const char* Name) { return Entry.rfind(std::string(Name) + "=", 0) == 0; };
    if (!Is("QT_QPA_PLATFORM") && !Is("DISPLAY") && !Is("WAYLAND_DISPLAY")) Environment.push_back(Entry);
  }
  std::vector<char*> EnvPointers;
  for (auto& E : Environment) EnvPointers.push_back(E.data());
  EnvPointers.push_back(nullptr);
  const std::string OutFile = Dir / "stdout", ErrFile = Dir / "stderr";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  TRun Run;
  if (posix_spawn(&Pid, Pointers[0], &Actions, nullptr, Pointers.data(), EnvPointers.data()) == 0) {
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  Run.StdOut = ReadFileIfPresent(OutFile).value_or("");
  Run.StdErr = ReadFileIfPresent(ErrFile).value_or("");
  return Run;
}

std::string Replaced(std::string Text, const std::string& Mark, const std::string& By) {
  for (size_t At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At + By.size()))
    Text.replace(At, Mark.size(), By);
  return Text;
}

TEST(ConfigMigratorProgramTest, BatchRuns) {
  struct TCase {
    const char* Name;
    std::optional<std::string> Before;
    std::vector<std::string> Arguments;  // after x.ini; "OUT" stands for out.ini, "FIFO" for a pipe
    std::optional<std::string> After, Backup, Output;
    // The one line the program writes ({X}: the path of x.ini, {FIFO}: of the pipe), on
    // standard error when Fails, else on standard output.
    std::string Said;
    bool Fails;
    bool Display = false;
    std::optional<std::string> BackupBefore = std::nullopt;  // x.ini.bak before the run
  };
  const std::string Old = OldProgramIni(), New = NewProgramIni();
  const std::string Upgraded = "ConfigMigrator: {X}: Configuration file has been upgraded.\n";
  const std::vector<TCase> Cases{
      {"program in place", Old, {"-program"}, New, Old, {}, Upgraded, false},
      {"user to an output file",
       "[SleepScoring]\nAutoPage=1\n",
       {"/USER", "OUT"},
       "[SleepScoring]\nAutoPage=1\n",
       {},
       CrLfText(
           {"[Main]", "FileVersion=2", "", "[SleepAnalysis]", "Autopage=True", "", "; [SleepScoring]", "; AutoPage=1"}),
       Upgraded,
       false},
      {"current file",
       CurrentIni,
       {"-program"},
       CurrentIni,
       {},
       {},
       "ConfigMigrator: {X}: Configuration file is already up to date.\n",
       false},
      {"missing file, on a display",
       {},
       {"-program"},
       {},
       {},
       {},
       "ConfigMigrator: {X}: Configuration file does not exist.\n",
       true,
       true},
      {"AutoPage no Boolean",
       OldProgramIni("maybe"),
       {"-PROGRAM"},
       OldProgramIni("maybe"),
       {},
       {},
       "ConfigMigrator: Cannot upgrade file \"{X}\": 'maybe' is not a valid boolean value\n",
       true},
      {"output a pipe",
       Old,
       {"-program", "FIFO"},
       Old,
       {},
       {},
       "ConfigMigrator: Cannot write file \"{FIFO}\": not a regular file\n",
       true},
      // An empty output name, as an unset variable of a script gives: no upgrade in place over the user's .bak.
      {"an empty output name",
       "[SleepScoring]\nAutoPage=1\n",
       {"-user", ""},
       "[SleepScoring]\nAutoPage=1\n",
       "the user's own backup",
       {},
       "ConfigMigrator: {X}: Output file name is empty: nothing has been written.\n",
       true,
       false,
       "the user's own backup"},
      {"the window, without a display",
       Old,
       {},
       Old,
       {},
       {},
       "ConfigMigrator: cannot open the window: there is no display (DISPLAY is not set)\n",
       true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string X = Dir / "x.ini", Fifo = Dir / "fifo";
    if (C.Before) WriteWholeFile(X, *C.Before);
    if (C.BackupBefore) WriteWholeFile(X + ".bak", *C.BackupBefore);
    std::vector<std::string> Arguments{X};
    for (const auto& A : C.Arguments) Arguments.push_back(A == "OUT" ? Dir / "out.ini" : A == "FIFO" ? Fifo : A);
    if (!C.Arguments.empty() && C.Arguments.back() == "FIFO") {
      ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    }
    const TRun Run = RunProgram(Arguments, Dir, C.Display);
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(ReadFileIfPresent(X), C.After);
    EXPECT_EQ(ReadFileIfPresent(X + ".bak"), C.Backup);
    EXPECT_EQ(ReadFileIfPresent(Dir / "out.ini"), C.Output);
    // One line, on standard error for a failure, else on standard output; a display's own
    // notes may join it there.
    const std::string Said = Replaced(Replaced(C.Said, "{X}", X), "{FIFO}", Fifo);
    const std::string& Channel = C.Fails ? Run.StdErr : Run.StdOut;
    if (C.Display) {
      EXPECT_NE(Channel.find(Said), std::string::npos) << Channel;
    } else {
      EXPECT_EQ(Run.StdOut + Run.StdErr, Said);
      EXPECT_EQ(Channel, Said);
    }
  }
}

// A write past the file size limit fails and is said ("File too large"); the program is not ended by the
// system's signal, and the settings file stays as it was.
TEST(ConfigMigratorProgramTest, TheFileSizeLimitIsSaid) {
  TTempFolder Dir;
  const std::string X = Dir / "x.ini";
  const std::string Old = OldProgramIni() + "; " + std::string(600, 'x') + "\r\n";
  WriteWholeFile(X, Old);
  const TRun Run = RunProgram({X, "-program", Dir / "out.ini"}, Dir, false, true);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.StdErr.find(SystemErrorText(EFBIG)), std::string::npos) << Run.StdErr;
  EXPECT_NE(Run.StdErr.find(Dir / "out.ini"), std::string::npos) << Run.StdErr;
  EXPECT_EQ(ReadFileIfPresent(X), Old);
  EXPECT_FALSE(ReadFileIfPresent(Dir / "out.ini").has_value());
}

}  // namespace
}  // namespace quorvel::configmigrator::test
