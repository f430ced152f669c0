// The command-line grammar and the parameter file's reading.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "foundation/Exceptions.h"
#include "viewer/shell/main/CommandLineArgs.h"
#include "viewer/shell/main/KrelPath.h"

namespace quorvel {
namespace {

using TArgs = std::vector<std::string>;

TEST(CommandLineArgs, SwitchesAndValuesAnywhere) {
  test::TTree Tree;
  const std::string Existing = Tree.Folder("readonlydata");
  TArgs P{"a.edf", "-READONLY", "/template=t.xml", "-videoinfo:v.ini", "/readonly"};
  EXPECT_TRUE(TakeSwitch(P, "readonly"));
  EXPECT_EQ(P, (TArgs{"a.edf", "/template=t.xml", "-videoinfo:v.ini", "/readonly"}));  // only the first
  std::string Value;
  EXPECT_TRUE(TakeValue(P, "VideoInfo", Value));
  EXPECT_EQ(Value, "v.ini");
  EXPECT_TRUE(TakeValue(P, "template", Value));
  EXPECT_EQ(Value, "t.xml");
  EXPECT_FALSE(TakeValue(P, "template", Value));
  EXPECT_EQ(Value, "");
  // "-templatex" is no value; characters after a switch's name are not examined.
  TArgs Q{"-templatex", "-readonlyplease"};
  EXPECT_FALSE(TakeValue(Q, "template", Value));
  EXPECT_TRUE(TakeSwitch(Q, "readonly"));
  // A parameter that starts with "/" and names an existing path is a file.
  TArgs R{Existing};
  ASSERT_EQ(Existing.rfind('/', 0), 0u);
  EXPECT_FALSE(TakeSwitch(R, Existing.substr(1, 8)));
  EXPECT_EQ(R.size(), 1u);
}

TEST(CommandLineArgs, ArgumentsBecomeFilesFoldersOrMasks) {
  test::TTree Tree;
  const std::string File = Tree.File("data/night.edf");
  const std::string Folder = Tree / "data";
  struct TCase {
    std::string Argument;
    TSearchArgument::TKind Kind;
    std::string Folder, Mask;
  };
  for (const TCase& C : std::vector<TCase>{{File, TSearchArgument::TKind::File, "", ""},
                                           {Folder, TSearchArgument::TKind::Folder, Folder, ""},
                                           {Folder + "/night", TSearchArgument::TKind::Mask, Folder + "/", "night*.*"},
                                           {Folder + "/*.edf", TSearchArgument::TKind::Mask, Folder + "/", "*.edf"},
                                           {"n?ght.edf", TSearchArgument::TKind::Mask, "", "n?ght.edf"}}) {
    SCOPED_TRACE(C.Argument);
    const TSearchArgument A = ClassifyArgument(C.Argument);
    EXPECT_EQ(A.Kind, C.Kind);
    EXPECT_EQ(A.Folder, C.Folder);
    EXPECT_EQ(A.Mask, C.Mask);
  }
}

TEST(CommandLineArgs, ParameterFileForms) {
  test::TTree Tree;
  const std::string A = Tree.File("a.edf");
  const std::string B = Tree.File("b.edf");
  // The header anywhere in the first line; lines end in "\r\n" or "\n".
  std::ofstream(Tree / "p.txt", std::ios::binary) << "Hello. This is Krel calling Quorvel. Bye\r\n" << A << "\n" << B;
  std::vector<std::string> Lines;
  ASSERT_TRUE(ReadKrelLines(Tree / "p.txt", Lines));
  EXPECT_TRUE(HasKrelHeader(Lines));
  EXPECT_EQ(Lines, (std::vector<std::string>{"Hello. This is Krel calling Quorvel. Bye", A, B}));
  std::string Errors;
  EXPECT_TRUE(CheckKrelFileNames(Lines, 1, 2, Errors));
  EXPECT_EQ(Errors, "");
  // The patient form on the same three lines: the id names no file, and there is no fourth line.
  EXPECT_THROW(CheckKrelFileNames(Lines, 2, 3, Errors), ERangeError);
  const std::vector<std::string> Four{Lines[0], "P-17", " ", A};
  Errors.clear();
  EXPECT_FALSE(CheckKrelFileNames(Four, 1, 2, Errors));
  EXPECT_EQ(Errors, "Invalid filename: \"P-17\"\r\nInvalid filename: \" \"\r\n");
  // The file is read bounded.
  EXPECT_FALSE(ReadKrelLines(Tree / "p.txt", Lines, 10));
  EXPECT_FALSE(HasKrelHeader({}));
  EXPECT_FALSE(ReadKrelLines(Tree / "missing.txt", Lines));
}

}  // namespace
}  // namespace quorvel
