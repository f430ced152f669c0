// LinePatcher: case folding and line splitting, the program run as a child process on
// temporary files, failing system calls, and a patch stopped after each of its steps.
#include "tools/line-patcher/LinePatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

extern char** environ;

namespace quorvel::linepatcher {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFileIfPresent;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

std::string Repeated(const std::string& Text, size_t Times) {
  std::string All;
  All.reserve(Text.size() * Times);
  for (size_t I = 0; I < Times; ++I) All += Text;
  return All;
}

mode_t ModeOf(const std::string& Name) {
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 ? (Info.st_mode & 07777) : 0;
}

// The names in Folder, sorted.
std::vector<std::string> Entries(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder)) Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The names a patch of F may leave in its folder, sorted: F, F.new and F.old when present,
// and Other when given.
std::vector<std::string> ExpectedEntries(bool FPresent, const std::optional<std::string>& NewAfter,
                                         const std::optional<std::string>& OldAfter, const std::string& Other = "",
                                         const std::string& F = "patch me.txt") {
  std::vector<std::string> Names;
  if (FPresent) Names.push_back(F);
  if (NewAfter) Names.push_back(F + ".new");
  if (OldAfter) Names.push_back(F + ".old");
  if (!Other.empty()) Names.push_back(Other);
  std::sort(Names.begin(), Names.end());
  return Names;
}

struct TRun {
  int ExitCode = -1;
  std::string StdErr;
};

// Runs the LinePatcher program with Arguments and waits for it, at most a minute: a program
// that is still running then (held up by a pipe, say) is killed and gives the exit code -2.
// With FileSizeLimit, under a file size limit of one block (512 bytes), set by the shell that starts it.
TRun RunProgram(const std::vector<std::string>& Arguments, const std::string& ErrFile, bool FileSizeLimit = false) {
  std::vector<std::string> Argv{LINE_PATCHER_PROGRAM};
  if (FileSizeLimit) Argv.insert(Argv.begin(), {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""});
  Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Pointers;
  for (auto& A : Argv) Pointers.push_back(A.data());
  Pointers.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  TRun Run;
  if (posix_spawn(&Pid, Pointers[0], &Actions, nullptr, Pointers.data(), environ) == 0) {
    int Status = 0;
    bool Ended = false;
    for (int Tick = 0; Tick < 6000 && !Ended; ++Tick) {
      Ended = ::waitpid(Pid, &Status, WNOHANG) == Pid;
      if (!Ended) ::usleep(10000);
    }
    if (Ended) {
      Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    } else {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      Run.ExitCode = -2;
    }
  }
  posix_spawn_file_actions_destroy(&Actions);
  Run.StdErr = ReadFileIfPresent(ErrFile).value_or("");
  return Run;
}

// Line fed to a TLineReplacer in pieces of Piece bytes.
std::string ReplaceInPieces(std::string_view Line, std::string_view Search, std::string_view Replacement,
                            size_t Piece) {
  TLineReplacer Replacer(Search, Replacement);
  std::string Out;
  for (size_t At = 0; At < Line.size(); At += Piece) Replacer.Feed(Line.substr(At, Piece), Out);
  Replacer.EndLine(Out);
  return Out;
}

// The plain reading of the rule: at each position, a match is replaced and skipped, else one
// byte is copied.
std::string ReplaceByDefinition(std::string_view Line, std::string_view Search, std::string_view Replacement) {
  if (Search.empty()) return std::string(Line);
  const auto Folded = [](char C) { return AnsiUpperByte(static_cast<uint8_t>(C)); };
  std::string Out;
  size_t Pos = 0;
  while (Pos < Line.size()) {
    bool Match = Pos + Search.size() <= Line.size();
    for (size_t K = 0; Match && K < Search.size(); ++K) Match = Folded(Line[Pos + K]) == Folded(Search[K]);
    if (Match) {
      Out.append(Replacement);
      Pos += Search.size();
    } else {
      Out.push_back(Line[Pos++]);
    }
  }
  return Out;
}

TEST(LinePatcherTest, AnsiCaseFolding) {
  struct TCase {
    const char* Name;
    std::string Line, Search, Replacement, Expected;
  };
  const std::vector<TCase> Cases{
      {"ASCII", "xABCx aBc", "abc", "-", "x-x -"},
      {"no re-scan of inserted text", "aaa", "a", "aa", "aaaaaa"},
      {"overlapping matches left to right", "aaaa", "aa", "b", "bb"},
      {"empty search text", "abc", "", "X", "abc"},
      {"search longer than the line", "ab", "abc", "X", "ab"},
      {"replacement empty", "a-b-c", "-", "", "abc"},
      {"accented capital against small", "CAF\xC9 \xE9t\xE9", "\xE9", "e", "CAFe ete"},
      {"letters whose capitals lie in 80-9F", "\x9A\x8A \x9C\x8C \x9E\x8E \xFF\x9F", "\x8A", "s",
       "ss \x9C\x8C \x9E\x8E \xFF\x9F"},
      {"y diaeresis", "\xFF\x9F", "\x9F", "y", "yy"},
      {"division sign is no letter", "\xD7\xF7", "\xF7", "/", "\xD7/"},
      {"micro sign and sharp s stay", "\xB5\xDF", "\xDF", "ss", "\xB5ss"},
      {"digits and signs unchanged", "[1]", "[1]", "(2)", "(2)"},
      {"a partial match falls back into a match", "aaab", "aab", "X", "aX"},
      {"a partial match falls back to nothing", "abaXabab", "abab", "-", "abaX-"},
      {"held bytes keep their case", "AbAbAbX", "ababx", "-", "Ab-"},
      {"a partial match at the line's end", "xab", "abc", "-", "xab"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ReplaceIgnoringAnsiCase(C.Line, C.Search, C.Replacement), C.Expected);
    EXPECT_EQ(ReplaceInPieces(C.Line, C.Search, C.Replacement, 1), C.Expected);
  }
  // Folding twice gives what folding once gives: capitals are fixed points.
  for (int B = 0; B < 256; ++B) EXPECT_EQ(AnsiUpperByte(AnsiUpperByte(static_cast<uint8_t>(B))), AnsiUpperByte(B)) << B;
}

// Lines and search texts of a small alphabet, so that partial matches abound, fed in pieces
// of every size: the replacer gives what the rule says.
TEST(LinePatcherTest, ReplacerAgreesWithTheRule) {
  std::mt19937 Random(7);
  const std::string Alphabet = "aAb\xE9\xC9";
  const auto Text = [&](size_t Length) {
    std::string T;
    for (size_t I = 0; I < Length; ++I) T.push_back(Alphabet[Random() % Alphabet.size()]);
    return T;
  };
  for (int Round = 0; Round < 300; ++Round) {
    const std::string Line = Text(Random() % 40), Search = Text(1 + Random() % 5), Replacement = Text(Random() % 3);
    const std::string Expected = ReplaceByDefinition(Line, Search, Replacement);
    for (size_t Piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
      ASSERT_EQ(ReplaceInPieces(Line, Search, Replacement, Piece), Expected)
          << "line " << Line << ", search " << Search << ", pieces of " << Piece;
    }
  }
}

TEST(LinePatcherTest, LineBreaks) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Lines;
  };
  const std::vector<TCase> Cases{
      {"empty text", "", {}},
      {"one break", "\r\n", {""}},
      {"last line without break", "one\r\ntwo", {"one", "two"}},
      {"CR, LF and CR LF", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb\n", {"a", "", "b"}},
      {"NUL bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(SplitLines(C.Text), C.Lines);
    // The same text in blocks of every size: a CR at a block's end and its LF at the
    // next one's start are one break.
    for (size_t Block = 1; Block <= C.Text.size(); ++Block) {
      std::vector<std::string> Lines;
      std::string Line;
      TLineScanner Scanner;
      const auto OnBreak = [&] {
        Lines.push_back(Line);
        Line.clear();
      };
      for (size_t At = 0; At < C.Text.size(); At += Block)
        Scanner.Feed(
            std::string_view(C.Text).substr(At, Block), [&](std::string_view Bytes) { Line.append(Bytes); }, OnBreak);
      Scanner.Finish(OnBreak);
      EXPECT_EQ(Lines, C.Lines) << "blocks of " << Block;
    }
  }
}

// The program on one file F: its bytes before, the arguments after F (or instead of it),
// and what F, F.new and F.old hold afterwards (nothing = absent).
TEST(LinePatcherTest, ProgramRuns) {
  enum class TTarget { File, Folder, Fifo, Missing };
  struct TCase {
    const char* Name;
    std::string Before;
    std::vector<std::string> Arguments;  // after F
    std::optional<std::string> OldBefore, NewBefore;
    mode_t Mode;
    std::string After;
    std::optional<std::string> NewAfter, OldAfter;
    bool Fails;
    TTarget Target = TTarget::File;
    std::string ErrorHas = {};  // a part of the line on standard error
  };
  const std::string Text = "Line ABC one\r\nabc abc\r\n";
  const std::string Patched = "Line xyz one\r\nxyz xyz\r\n";
  const std::vector<TCase> Cases{
      {"two parameters", Text, {"abc"}, {}, {}, 0644, Text, {}, {}, true},
      {"four parameters", Text, {"abc", "xyz", "more"}, {}, {}, 0644, Text, {}, {}, true},
      {"abc replaces ABC", Text, {"abc", "xyz"}, {}, {}, 0644, Patched, {}, {}, false},
      {"a to aa without re-scan", "aa\n", {"a", "aa"}, {}, {}, 0644, "aaaa\r\n", {}, {}, false},
      {"empty search text still rewrites the breaks", "x\ny", {"", "z"}, {}, {}, 0644, "x\r\ny\r\n", {}, {}, false},
      {"last line without a break", "abc\r\nabc", {"abc", "d"}, {}, {}, 0644, "d\r\nd\r\n", {}, {}, false},
      {"mixed CR and LF", "a\rb\nc\r\n\n", {"b", "B"}, {}, {}, 0644, "a\r\nB\r\nc\r\n\r\n", {}, {}, false},
      {"Windows-1252 letters fold", "\xC9t\xE9\r\n", {"\xE9", "e"}, {}, {}, 0644, "ete\r\n", {}, {}, false},
      {"empty file", "", {"a", "b"}, {}, {}, 0644, "", {}, {}, false},
      // The file is read in blocks of 64 KiB.
      {"a match across two blocks",
       std::string(65535, 'x') + "abc\n",
       {"ABC", "-"},
       {},
       {},
       0644,
       std::string(65535, 'x') + "-\r\n",
       {},
       {},
       false},
      {"CR LF across two blocks",
       std::string(65535, 'x') + "\r\nabc",
       {"ABC", "-"},
       {},
       {},
       0644,
       std::string(65535, 'x') + "\r\n-\r\n",
       {},
       {},
       false},
      {"a megabyte of empty lines",
       std::string(1 << 20, '\n'),
       {"a", "b"},
       {},
       {},
       0644,
       Repeated("\r\n", 1 << 20),
       {},
       {},
       false},
      {"permissions kept", Text, {"abc", "xyz"}, {}, {}, 0640, Patched, {}, {}, false},
      {"read-only file stays read-only", Text, {"abc", "xyz"}, {}, {}, 0444, Patched, {}, {}, false},
      {"an unrelated F.new is left alone", Text, {"abc", "xyz"}, {}, "junk", 0644, Patched, "junk", {}, false},
      {"F.old present: F untouched", Text, {"abc", "xyz"}, "previous", {}, 0644, Text, {}, "previous", true},
      {"F.old and F.new present: both untouched",
       Text,
       {"abc", "xyz"},
       "previous",
       "junk",
       0644,
       Text,
       "junk",
       "previous",
       true},
      {"F a folder", "", {"abc", "xyz"}, {}, {}, 0755, "", {}, {}, true, TTarget::Folder, "not a regular file: "},
      // A pipe is never opened, so nothing waits for a writer.
      {"F a pipe", "", {"abc", "xyz"}, {}, {}, 0644, "", {}, {}, true, TTarget::Fifo, "not a regular file: "},
      {"F missing", "", {"abc", "xyz"}, {}, {}, 0644, "", {}, {}, true, TTarget::Missing, "no such file: "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string F = Dir / "patch me.txt";
    if (C.Target == TTarget::File) WriteWholeFile(F, C.Before);
    if (C.Target == TTarget::Folder) fs::create_directory(F);
    if (C.Target == TTarget::Fifo) {
      ASSERT_EQ(::mkfifo(F.c_str(), 0644), 0);
    }
    if (C.Target != TTarget::Missing) ::chmod(F.c_str(), C.Mode);
    if (C.OldBefore) WriteWholeFile(F + ".old", *C.OldBefore);
    if (C.NewBefore) WriteWholeFile(F + ".new", *C.NewBefore);
    std::vector<std::string> Arguments{F};
    Arguments.insert(Arguments.end(), C.Arguments.begin(), C.Arguments.end());

    const TRun Run = RunProgram(Arguments, Dir / "stderr");
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.StdErr.empty(), !C.Fails) << Run.StdErr;
    if (!C.ErrorHas.empty()) {
      EXPECT_EQ(Run.StdErr, "LinePatcher: " + C.ErrorHas + F + "\n");
    }
    if (!Run.StdErr.empty()) {
      EXPECT_EQ(std::count(Run.StdErr.begin(), Run.StdErr.end(), '\n'), 1) << Run.StdErr;
    }
    if (C.Target == TTarget::File) {
      EXPECT_EQ(ReadFileIfPresent(F), C.After);
      EXPECT_EQ(ModeOf(F), C.Mode);
    }
    EXPECT_EQ(fs::exists(F), C.Target != TTarget::Missing);
    EXPECT_EQ(ReadFileIfPresent(F + ".new"), C.NewAfter);
    EXPECT_EQ(ReadFileIfPresent(F + ".old"), C.OldAfter);
    // Nothing else is left behind: the temporary file goes on success and on failure.
    EXPECT_EQ(Entries(Dir.Path()), ExpectedEntries(C.Target != TTarget::Missing, C.NewAfter, C.OldAfter, "stderr"));
  }
}

// A relative file name patches in the working folder (the folder of F is ".").
TEST(LinePatcherTest, RelativeFileName) {
  TTempFolder Dir;
  WriteWholeFile(Dir / "f.txt", "key=OLD\n");
  const fs::path Here = fs::current_path();
  fs::current_path(Dir / "");
  const TPatchResult Result = PatchFile("f.txt", "old", "new");
  fs::current_path(Here);
  EXPECT_TRUE(Result.Patched) << Result.Error;
  EXPECT_EQ(ReadFileIfPresent(Dir / "f.txt"), "key=new\r\n");
}

TEST(LinePatcherTest, ALinkIsWrittenThroughAndThePatchedFileKeepsOwnerGroupAndMode) {
  TTempFolder Dir;
  const std::string Target = Dir / "settings.ini";
  WriteWholeFile(Target, "key=OLD\n");
  ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
  // Another owner and group, as an installer running as root finds them (needs root).
  const bool Root = ::geteuid() == 0;
  if (Root) {
    ASSERT_EQ(::chown(Target.c_str(), 1234, 2345), 0);
  }
  fs::create_symlink(Target, Dir / "link.ini");
  const TPatchResult Result = PatchFile(Dir / "link.ini", "old", "new");
  EXPECT_TRUE(Result.Patched) << Result.Error;
  EXPECT_TRUE(fs::is_symlink(Dir / "link.ini"));
  EXPECT_EQ(ReadFileIfPresent(Target), "key=new\r\n");
  struct stat Info {};
  ASSERT_EQ(::stat(Target.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
  if (Root) {
    EXPECT_EQ(Info.st_uid, 1234u);
    EXPECT_EQ(Info.st_gid, 2345u);
  }
}

// System calls that fail where a test cannot make them fail: what F, F.new and F.old
// hold afterwards.
TEST(LinePatcherTest, FailingCalls) {
  const auto FailWith = [](int Error) {
    return [Error](const char*, const char*) {
      errno = Error;
      return -1;
    };
  };
  struct TCase {
    const char* Name;
    TPatchEnvironment Environment;
    bool OldBefore;
    bool Patched;
    std::optional<std::string> After, NewAfter, OldAfter;
  };
  const std::string Text = "abc\r\n", Patched = "xyz\r\n";
  const std::vector<TCase> Cases{
      {"sync of the patched text fails",
       {.Sync =
            [](int) {
              errno = EIO;
              return -1;
            }},
       false,
       false,
       Text,
       {},
       {}},
      {"F.old cannot be made", {.Link = FailWith(EACCES)}, false, false, Text, {}, {}},
      {"no hard links: F.old is a copy", {.Link = FailWith(EPERM)}, false, true, Patched, {}, {}},
      {"no hard links and F.old present", {.Link = FailWith(EPERM)}, true, false, Text, {}, "previous"},
      {"swap fails: F keeps its old content", {.Rename = FailWith(EIO)}, false, false, Text, {}, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string F = Dir / "f.ini";
    WriteWholeFile(F, Text);
    if (C.OldBefore) WriteWholeFile(F + ".old", "previous");
    const TPatchResult Result = PatchFile(F, "ABC", "xyz", C.Environment);
    EXPECT_EQ(Result.Patched, C.Patched);
    EXPECT_EQ(Result.Error.empty(), C.Patched) << Result.Error;
    EXPECT_EQ(ReadFileIfPresent(F), C.After);
    EXPECT_EQ(ReadFileIfPresent(F + ".new"), C.NewAfter);
    EXPECT_EQ(ReadFileIfPresent(F + ".old"), C.OldAfter);
    EXPECT_EQ(Entries(Dir.Path()), ExpectedEntries(true, C.NewAfter, C.OldAfter, "", "f.ini"));
  }
}

// Files that another program puts at the patch's own names (its temporary file, F.old) while it runs are not
// its own: when the swap fails they stay.
TEST(LinePatcherTest, FilesPutAtItsOwnNamesMeanwhileStay) {
  TTempFolder Dir;
  const std::string F = Dir / "f.ini";
  WriteWholeFile(F, "abc\r\n");
  std::string Temporary;
  TPatchEnvironment Environment;
  Environment.Rename = [&](const char* From, const char*) {
    Temporary = From;
    // Made before the names are taken over, so that they are other files than the patch's.
    WriteWholeFile(Dir / "theirs", "someone else's");
    std::filesystem::rename(Dir / "theirs", From);
    WriteWholeFile(Dir / "theirs.old", "someone else's old");
    std::filesystem::rename(Dir / "theirs.old", F + ".old");
    errno = EIO;
    return -1;
  };
  const TPatchResult Result = PatchFile(F, "ABC", "xyz", Environment);
  EXPECT_FALSE(Result.Patched);
  EXPECT_EQ(ReadFileIfPresent(F), "abc\r\n");
  EXPECT_EQ(ReadFileIfPresent(Temporary), "someone else's");
  EXPECT_EQ(ReadFileIfPresent(F + ".old"), "someone else's old");
}

// A file another program renames over F.old just before any step of the removal of F.old stays, on a file system
// that refuses to replace (RENAME_NOREPLACE) and on one that cannot (it answers EINVAL, as NFS and CIFS do): the
// removal moves whatever stands at F.old aside in one step and puts another program's file back. The calls count
// the removal's: with RENAME_NOREPLACE 0 the move aside, 1 the removal of the private name; without it 0 the move
// that answers EINVAL, 1 the plain move aside, 2 the removal of the private name.
TEST(LinePatcherTest, AFileRenamedOverTheOldNameAtAnyStepOfItsRemovalStays) {
  struct TCase {
    bool NoReplace;  // the file system refuses to replace
    size_t RaceAt;
    bool Stays;  // the patch's F.old had not been moved aside yet: the other program's file is said to stay
  };
  const std::vector<TCase> Cases = {
      {true, 0, true}, {true, 1, false}, {false, 0, true}, {false, 1, true}, {false, 2, false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << (Case.NoReplace ? "RENAME_NOREPLACE" : "no RENAME_NOREPLACE") << ", before call "
                                    << Case.RaceAt);
    TTempFolder Dir;
    const std::string F = Dir / "f.ini";
    WriteWholeFile(F, "abc\r\n");
    size_t Calls = 0;
    bool Raced = false;
    const auto Step = [&] {
      if (Calls++ != Case.RaceAt) return;
      Raced = true;
      WriteWholeFile(Dir / "theirs", "someone else's");
      fs::rename(Dir / "theirs", F + ".old");
    };
    TPatchEnvironment Environment;
    Environment.Removal.MoveNoReplace = [&](int FromFolder, const char* From, int ToFolder, const char* To) {
      Step();
      if (Case.NoReplace) return ::renameat2(FromFolder, From, ToFolder, To, RENAME_NOREPLACE);
      errno = EINVAL;
      return -1;
    };
    Environment.Removal.Move = [&](int FromFolder, const char* From, int ToFolder, const char* To) {
      Step();
      return ::renameat(FromFolder, From, ToFolder, To);
    };
    Environment.Removal.Link = [&](int FromFolder, const char* From, int ToFolder, const char* To) {
      Step();
      return ::linkat(FromFolder, From, ToFolder, To, 0);
    };
    Environment.Removal.Unlink = [&](int Folder, const char* Name) {
      Step();
      return ::unlinkat(Folder, Name, 0);
    };
    const TPatchResult Result = PatchFile(F, "ABC", "xyz", Environment);
    EXPECT_TRUE(Raced) << "the race's call never came";
    EXPECT_TRUE(Result.Patched);
    EXPECT_EQ(Result.Error, Case.Stays ? "patched, but " + F + ".old was replaced by another program and stays" : "");
    EXPECT_EQ(ReadFileIfPresent(F), "xyz\r\n");
    EXPECT_EQ(ReadFileIfPresent(F + ".old"), "someone else's");
    EXPECT_EQ(Entries(Dir.Path()), (std::vector<std::string>{"f.ini", "f.ini.old"}));
  }
}

// The process ends abruptly right after each step (with and without hard links): F is
// never missing and holds the old content until the swap, the new one from then on.
TEST(LinePatcherTest, StoppedAfterEachStep) {
  const std::string Text = "alpha\r\nbeta\r\n", Patched = "ALPHA\r\nbeta\r\n";
  for (bool Links : {true, false}) {
    for (TPatchStep Stop : {TPatchStep::NewWritten, TPatchStep::OldKept, TPatchStep::Swapped, TPatchStep::OldRemoved}) {
      SCOPED_TRACE(testing::Message() << "links " << Links << ", stopped after step " << static_cast<int>(Stop));
      TTempFolder Dir;
      const std::string F = Dir / "f.txt";
      WriteWholeFile(F, Text);
      const pid_t Child = ::fork();
      ASSERT_GE(Child, 0);
      if (Child == 0) {
        TPatchEnvironment Environment;
        if (!Links)
          Environment.Link = [](const char*, const char*) {
            errno = EPERM;
            return -1;
          };
        Environment.OnStep = [Stop](TPatchStep Step) {
          if (Step == Stop) ::_exit(3);
        };
        PatchFile(F, "alpha", "ALPHA", Environment);
        ::_exit(0);
      }
      int Status = 0;
      ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
      ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 3) << "the patch did not reach its step";
      const bool SwapDone = Stop == TPatchStep::Swapped || Stop == TPatchStep::OldRemoved;
      EXPECT_EQ(ReadFileIfPresent(F), SwapDone ? Patched : Text);
      EXPECT_EQ(fs::exists(F + ".old"), Stop == TPatchStep::OldKept || Stop == TPatchStep::Swapped);
      if (fs::exists(F + ".old")) {
        EXPECT_EQ(ReadFileIfPresent(F + ".old"), Text);
      }
    }
  }
}

// A write past the file size limit fails and is said ("File too large"), in the one line and with the exit
// code installers rely on; the program is not ended by the system's signal, and the file stays as it was.
TEST(LinePatcherTest, TheFileSizeLimitIsSaid) {
  TTempFolder Dir;
  const std::string F = Dir / "patch me.txt";
  std::string Before;
  for (int Line = 0; Line < 40; ++Line) Before += "abc abc abc abc abc abc abc abc\r\n";
  WriteWholeFile(F, Before);
  const TRun Run = RunProgram({F, "abc", "xyz"}, Dir / "stderr", true);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.StdErr.find(std::strerror(EFBIG)), std::string::npos) << Run.StdErr;
  EXPECT_EQ(std::count(Run.StdErr.begin(), Run.StdErr.end(), '\n'), 1) << Run.StdErr;
  EXPECT_EQ(ReadFileIfPresent(F), Before);
  EXPECT_EQ(Entries(Dir.Path()), ExpectedEntries(true, {}, {}, "stderr"));
}

}  // namespace
}  // namespace quorvel::linepatcher
