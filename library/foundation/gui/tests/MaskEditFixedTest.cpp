// The masked edit driven by keys: the locale's separators against escaped ones, typing that
// skips literals and refuses wrong characters, Backspace, paste, Escape, and the error when
// the edit is left with an empty required position.
#include "foundation/gui/controls/MaskEditFixed.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {
namespace {

// Drives the masked edit with synthetic Qt key and focus events and checks the shown text, the
// stored text and the cursor after each step. The fixture installs format settings with dots as
// date and time separators for the length of a test, so an unescaped slash in a mask shows as a
// dot on any machine. Key delivers one press directly to the edit and Type sends one press per
// character, so most tests need no visible or focused window. Only the last test shows a window,
// because it depends on real focus changes.
class MaskEditTest : public ::testing::Test {
 protected:
  MaskEditTest() : Locale(Dotted()) {}
  static TFormatSettings Dotted() {
    TFormatSettings Settings = EnglishFormatSettings();
    Settings.DateSeparator = '.';
    Settings.TimeSeparator = '.';
    return Settings;
  }
  // sendEvent delivers before it returns and leaves ownership with the caller, so the event can
  // live on the stack and a test can check the edit on the next line.
  void Key(TMaskEditFixed& Edit, int Code, const QString& Text = QString(), Qt::KeyboardModifiers Mods = {}) {
    QKeyEvent Press(QEvent::KeyPress, Code, Mods, Text);
    QApplication::sendEvent(&Edit, &Press);
  }
  void Type(TMaskEditFixed& Edit, const QString& Text) {
    // The key code is just the character's code, so a lower-case "x" gives 0x78 and not Qt::Key_X
    // (0x58); what identifies the typed character is the text.
    for (const QChar C : Text) Key(Edit, C.unicode(), QString(C));
  }
  // Lives as long as the fixture, so the dotted separators are in force before the test body
  // starts and until its local edits are gone.
  TScopedUserFormatSettings Locale;
};

TEST_F(MaskEditTest, UnescapedSeparatorsFollowTheLocaleEscapedOnesStay) {
  TMaskEditFixed Edit;
  Edit.SetEditMask("00/00/00;0;_");
  EXPECT_EQ(Edit.EditText(), "__.__.__");
  EXPECT_EQ(Edit.maxLength(), 8);
  // The doubled backslash is one backslash in the mask, which marks the slash as a literal to be
  // shown as it stands.
  Edit.SetEditMask("00\\/00\\/00;0;_");
  EXPECT_EQ(Edit.EditText(), "__/__/__");
  Edit.SetText("170124");
  EXPECT_EQ(Edit.EditText(), "17/01/24");
  // The mask's middle field decides whether Text includes the literals: 0 gives "170124", 1 gives
  // "17/01/24", while EditText shows them in both cases.
  EXPECT_EQ(Edit.Text(), "170124");
  Edit.SetEditMask("00\\/00\\/00;1;_");
  EXPECT_EQ(Edit.Text(), "17/01/24");
  Edit.SetEditMask("");
  EXPECT_FALSE(Edit.IsMasked());
  EXPECT_EQ(Edit.Text(), "17/01/24");
}

TEST_F(MaskEditTest, TypingSkipsLiteralsRefusesWrongCharactersAndOverwrites) {
  TMaskEditFixed Edit;
  Edit.SetEditMask("!00/00/0000;0;_");
  Type(Edit, "1701");
  EXPECT_EQ(Edit.EditText(), "17.01.____");
  // The second pair fills columns 3 and 4, and the cursor then jumps over the dot at column 5 to
  // column 6.
  EXPECT_EQ(Edit.cursorPosition(), 6);
  Type(Edit, "20x");
  EXPECT_EQ(Edit.EditText(), "17.01.20__");  // the letter is refused
  EXPECT_EQ(Edit.cursorPosition(), 8);
  Type(Edit, "24");
  EXPECT_EQ(Edit.Text(), "17012024");
  EXPECT_TRUE(Edit.Modified());
  // Backspace empties the position before the cursor, jumping over a literal.
  Edit.setCursorPosition(6);
  Key(Edit, Qt::Key_Backspace);
  // From column 6 the dot at column 5 is passed over, the 1 at column 4 is emptied, and the cursor
  // stays on the emptied column.
  EXPECT_EQ(Edit.EditText(), "17.0_.2024");
  EXPECT_EQ(Edit.cursorPosition(), 4);
  // Typing overwrites in place.
  Edit.setCursorPosition(0);
  Type(Edit, "31");
  EXPECT_EQ(Edit.EditText(), "31.0_.2024");
  // Pasting types each character in turn.
  QApplication::clipboard()->setText("1299");
  Edit.setCursorPosition(3);
  Edit.PasteFromClipboard();
  // The 12 fills columns 3 and 4, the dot is skipped and 99 lands on columns 6 and 7, so the old
  // 24 at the end survives.
  EXPECT_EQ(Edit.EditText(), "31.12.9924");
}

TEST_F(MaskEditTest, EscapeRestoresTheTextBeforeEditing) {
  QWidget Window;
  auto* Edit = new TMaskEditFixed(&Window);
  new QVBoxLayout(&Window);
  Window.layout()->addWidget(Edit);
  Edit->SetEditMask(">LL-000;1;_");
  Edit->SetText("ab-123");
  EXPECT_EQ(Edit->EditText(), "ab-123");  // set texts are not converted
  // The window is never shown, so the focus-in is sent by hand.
  QFocusEvent In(QEvent::FocusIn);
  QApplication::sendEvent(Edit, &In);
  Edit->setCursorPosition(0);
  Type(*Edit, "xy");
  // The ">" in the mask raises typed letters to upper case, unlike those given to SetText.
  EXPECT_EQ(Edit->EditText(), "XY-123");
  QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(Edit, &Escape);
  EXPECT_EQ(Edit->EditText(), "ab-123");
  EXPECT_FALSE(Edit->Modified());
  EXPECT_TRUE(Escape.isAccepted());
  // Nothing left to abandon: the window gets the key (a dialog's Escape cancels it).
  QKeyEvent Again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(Edit, &Again);
  EXPECT_FALSE(Again.isAccepted());
  EXPECT_EQ(Edit->EditText(), "ab-123");
}

TEST_F(MaskEditTest, LeavingWithAnEmptyRequiredPositionIsAnErrorAndKeepsTheFocus) {
  std::vector<std::string> Log;
  SetGuardLogWriter([&Log](const std::string& Line) { Log.push_back(Line); });
  TManualMessagePump Pump;
  // Installed before the edit loses the focus, because the log and the prompt are checked only
  // after this pump has been run by hand.
  TScopedMessagePump Installed(Pump);
  TScriptedPrompter Script;
  Script.Answers = {mrOk};
  TScopedPrompter Prompter(Script);

  QWidget Window;
  auto* Layout = new QVBoxLayout(&Window);
  auto* Edit = new TMaskEditFixed(&Window);
  auto* Other = new TMaskEditFixed(&Window);
  Layout->addWidget(Edit);
  Layout->addWidget(Other);
  // A 0 is a required digit and a 9 an optional one, so only the first and last pairs must be
  // filled.
  Edit->SetEditMask("00/99/00;1;_");
  Window.show();
  QApplication::setActiveWindow(&Window);
  Edit->setFocus();
  // Lets Qt handle the show, activation and focus events first; the later focus change is a real
  // one only if the edit holds the focus now.
  QCoreApplication::processEvents();
  Type(*Edit, "1");
  EXPECT_THROW(Edit->ValidateEdit(), EDBEditError);

  Other->setFocus();
  QCoreApplication::processEvents();
  Pump.ProcessMessages();
  // The logged line names the class TCustomMaskEditFixed and lacks the closing full stop that the
  // prompt's text has.
  EXPECT_EQ(Log, std::vector<std::string>{"TCustomMaskEditFixed.DoExit: Exception(EDBEditError): Invalid input value.  "
                                          "Use escape key to abandon changes"});
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Text, "Invalid input value.  Use escape key to abandon changes.");
  EXPECT_TRUE(Edit->hasFocus());
  // Column 0 holds the typed 1, so the cursor is on column 1, the first required position still
  // empty.
  EXPECT_EQ(Edit->cursorPosition(), 1);
  // Optional positions may stay empty; the date-less edit leaves without a word.
  Type(*Edit, "2");
  // Jumps past the optional pair at columns 3 and 4, which stays empty, to the last required pair.
  Edit->setCursorPosition(6);
  Type(*Edit, "24");
  EXPECT_NO_THROW(Edit->ValidateEdit());
  SetGuardLogWriter(nullptr);
}

}  // namespace
}  // namespace quorvel
