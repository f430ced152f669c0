// The ConfigMigrator program run in batch mode as a child process on temporary files.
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
  std::string StdErr;
};

TRun RunProgram(const std::vector<std::string>& Arguments, const std::string& ErrFile) {
  std::vector<std::string> Argv{CONFIG_MIGRATOR_PROGRAM};
  Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Pointers;
  for (auto& A : Argv) Pointers.push_back(A.data());
  Pointers.push_back(nullptr);
  std::vector<std::string> Environment{"QT_QPA_PLATFORM=offscreen"};
  for (char** E = environ; *E; ++E)
    if (std::string(*E).rfind("QT_QPA_PLATFORM=", 0) != 0) Environment.emplace_back(*E);
  std::vector<char*> EnvPointers;
  for (auto& E : Environment) EnvPointers.push_back(E.data());
  EnvPointers.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  TRun Run;
  if (posix_spawn(&Pid, Pointers[0], &Actions, nullptr, Pointers.data(), EnvPointers.data()) == 0) {
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  posix_spawn_file_actions_destroy(&Actions);
  Run.StdErr = ReadFileIfPresent(ErrFile).value_or("");
  return Run;
}

TEST(ConfigMigratorProgramTest, BatchRuns) {
  struct TCase {
    const char* Name;
    std::optional<std::string> Before;
    std::vector<std::string> Arguments;  // after x.ini; "OUT" stands for out.ini
    std::optional<std::string> After, Backup, Output;
    std::string ErrorPart;
  };
  const std::string Old = OldProgramIni(), New = NewProgramIni();
  const std::vector<TCase> Cases{
      {"program in place", Old, {"-program"}, New, Old, {}, ""},
      {"user to an output file",
       "[SleepScoring]\nAutoPage=1\n",
       {"/USER", "OUT"},
       "[SleepScoring]\nAutoPage=1\n",
       {},
       CrLfText(
           {"[Main]", "FileVersion=2", "", "[SleepAnalysis]", "Autopage=True", "", "; [SleepScoring]", "; AutoPage=1"}),
       ""},
      {"current file", CurrentIni, {"-program"}, CurrentIni, {}, {}, ""},
      {"missing file", {}, {"-program"}, {}, {}, {}, "Configuration file does not exist."},
      {"AutoPage no Boolean", OldProgramIni("maybe"), {"-PROGRAM"}, OldProgramIni("maybe"), {}, {}, "boolean"},
      {"output a pipe", Old, {"-program", "FIFO"}, Old, {}, {}, "not a regular file"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string X = Dir / "x.ini";
    if (C.Before) WriteWholeFile(X, *C.Before);
    std::vector<std::string> Arguments{X};
    for (const auto& A : C.Arguments) Arguments.push_back(A == "OUT" ? Dir / "out.ini" : A);
    if (C.Arguments.back() == "FIFO") {
      Arguments.back() = Dir / "fifo";
      ASSERT_EQ(::mkfifo(Arguments.back().c_str(), 0600), 0);
    }
    const TRun Run = RunProgram(Arguments, Dir / "stderr");
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(ReadFileIfPresent(X), C.After);
    EXPECT_EQ(ReadFileIfPresent(X + ".bak"), C.Backup);
    EXPECT_EQ(ReadFileIfPresent(Dir / "out.ini"), C.Output);
    if (C.ErrorPart.empty()) {
      EXPECT_EQ(Run.StdErr.find("ConfigMigrator:"), std::string::npos) << Run.StdErr;
    } else {
      // One line that names the file at fault: the settings file (missing, or failing to
      // upgrade), or the output refused.
      std::string Named = "Cannot upgrade file \"" + X + "\": ";
      if (!C.Before) Named = X + ": ";
      if (C.Arguments.back() == "FIFO") Named = "Cannot write file \"" + Arguments.back() + "\": ";
      EXPECT_NE(Run.StdErr.find("ConfigMigrator: " + Named), std::string::npos) << Run.StdErr;
      EXPECT_NE(Run.StdErr.find(C.ErrorPart), std::string::npos) << Run.StdErr;
    }
  }
}

}  // namespace
}  // namespace quorvel::configmigrator::test
