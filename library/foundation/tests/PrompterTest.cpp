// The prompter seam: the scripted prompter of tests, its installation guard and the
// answers of the default prompter that asks nobody.
#include "foundation/Prompter.h"

#include <gtest/gtest.h>

#include "foundation/Exceptions.h"

namespace quorvel {
namespace {

TEST(PrompterTest, ScriptedPrompterRecordsAndAnswers) {
  TScriptedPrompter Script;
  Script.Answers = {mrNo};
  Script.InputAnswers = {{true, "typed"}, {false, "ignored"}};
  {
    TScopedPrompter Guard(Script);
    EXPECT_EQ(MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel, "Title"), mrNo);
    std::string Value = "default";
    EXPECT_TRUE(Prompter().InputQuery("Caption", "Name:", Value));
    EXPECT_EQ(Value, "typed");
    EXPECT_FALSE(Prompter().InputQuery("Caption", "Name:", Value));
    EXPECT_EQ(Value, "typed");
    // No answer left: an unexpected question fails loudly.
    EXPECT_THROW(ShowMessage("Unexpected"), EProgram);
  }
  ASSERT_EQ(Script.Prompts.size(), 2u);
  EXPECT_EQ(Script.Prompts[0].Caption, "Title");
  EXPECT_EQ(Script.Prompts[0].Text, "Save changes?");
  EXPECT_EQ(Script.Prompts[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(Script.Prompts[1].Text, "Unexpected");
  EXPECT_EQ(Script.InputPrompts.size(), 2u);
  // The guard restored the default prompter, which answers without asking.
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtWarning, mbYesNoCancel), mrCancel);
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtWarning, mbYesNo), mrNo);
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtWarning, mbOK), mrOk);
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtWarning, mbRetry | mbIgnore), mrRetry);
  // A box that closes itself answers as if its time had passed.
  EXPECT_EQ(MessageDlgTimeout("Done", TMsgDlgType::mtInformation, mbYesNo, 1000), mrOk);
}

}  // namespace
}  // namespace quorvel
