/*
 * Checks the list that collects error messages with optional codes and gives them back as text, as
 * codes or as a raised exception. Adding a message sets HasErrors, and Clear resets the flag along
 * with the messages. Raising stores the message first, so the list still holds it after the
 * exception is caught.
 */
#include "foundation/ErrorMessage.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace quorvel {
QUORVEL_DECLARE_EXCEPTION(ETestDataError, Exception);
}

TEST(ErrorMessage, CodesComeBackInMessageOrderWithoutZeros) {
  TErrorMessage E;
  EXPECT_TRUE(E.GetCodes().empty());
  EXPECT_EQ(E.GetText(), "");
  E.Add("no code");
  E.Add("zero", 0);
  EXPECT_TRUE(E.HasErrors);
  EXPECT_TRUE(E.GetCodes().empty());
  E.Add("late", 1000);
  E.Add("pre-read", 1);
  E.Add("negative", -5);
  E.Add("late again", 1000);
  // Zero and negative codes are left out and repeated ones stay, whereas HasCode below also finds
  // -5 and 0.
  EXPECT_EQ(E.GetCodes(), (std::vector<int32_t>{1000, 1, 1000}));
  EXPECT_TRUE(E.HasCode(-5));
  EXPECT_TRUE(E.HasCode(0));
  EXPECT_FALSE(E.HasCode(2));
  E.Clear();
  EXPECT_FALSE(E.HasErrors);
  EXPECT_EQ(E.Count(), 0u);
}

TEST(ErrorMessage, TextEndsEveryMessageWithALineBreak) {
  TErrorMessage E;
  E.Add("first");
  E.AddFmt("%s has %d signals", {"rec.edf", 12}, 3);
  EXPECT_EQ(E.GetText(), "first\r\nrec.edf has 12 signals\r\n");
  E.AddFmtSettings("%.1f", {2.5}, 0, DutchFormatSettings());
  EXPECT_EQ(E.Message(2).Text, "2,5");
}

TEST(ErrorMessage, CheckAndAddAndFailOnlyEverClearSuccess) {
  TErrorMessage E;
  bool Success = false;
  E.Check(true, Success, "never", 7);
  // A passing check leaves Success as it was, so one flag can run through a series of checks and
  // stay false after the first failure.
  EXPECT_FALSE(Success);
  EXPECT_FALSE(E.HasErrors);
  Success = true;
  E.Check(true, Success, "never", 7);
  EXPECT_TRUE(Success);
  E.Check(false, Success, "bad field", 7);
  EXPECT_FALSE(Success);
  EXPECT_TRUE(E.HasCode(7));
  Success = true;
  E.AddAndFail("failed", Success);
  EXPECT_FALSE(Success);
  EXPECT_EQ(E.Message(1).Code, 0);
}

TEST(ErrorMessage, RaisingKeepsTheMessageAndUsesTheClass) {
  TErrorMessage E;
  try {
    E.AddAndRaise("plain", 4);
    FAIL();
  } catch (const Exception& X) {
    EXPECT_STREQ(X.ClassName(), "Exception");
    EXPECT_EQ(X.Message(), "plain");
  }
  E.ExceptionClass = ETestDataError::ClassRef();
  // The derived class is expected here, so a plain Exception would not pass.
  EXPECT_THROW(E.AddAndRaise("typed"), ETestDataError);
  EXPECT_THROW(E.AddAndRaiseClass(EProgram::ClassRef(), "program"), EProgram);
  EXPECT_THROW(E.AddAndRaiseClass(nullptr, "base"), Exception);
  EXPECT_EQ(E.GetText(), "plain\r\ntyped\r\nprogram\r\nbase\r\n");
  EXPECT_TRUE(E.HasCode(4));
}

TEST(ErrorMessage, AssignReplacesMessagesFlagAndClass) {
  TErrorMessage Source;
  Source.ExceptionClass = EQuorvel::ClassRef();
  Source.Add("a", 1);
  TErrorMessage Target;
  Target.Add("old", 9);
  Target.Assign(Source);
  EXPECT_EQ(Target.GetText(), "a\r\n");
  EXPECT_EQ(Target.GetCodes(), std::vector<int32_t>{1});
  EXPECT_EQ(Target.ExceptionClass, EQuorvel::ClassRef());
  EXPECT_TRUE(Target.HasErrors);

  TErrorMessage Empty;
  // Assigning an empty list also copies its null class, so nothing of the earlier state remains.
  Target.Assign(Empty);
  EXPECT_FALSE(Target.HasErrors);
  EXPECT_EQ(Target.ExceptionClass, nullptr);
  EXPECT_EQ(Target.Count(), 0u);
}
