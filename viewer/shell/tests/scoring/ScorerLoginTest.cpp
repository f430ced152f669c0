// The scorer login (the password rule, the name list, wrong passwords and a list without
// scorers) and the setup notice shown before manual scoring is configured.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "foundation/accounts/Digests.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/FrmSetupManualScoring.h"

namespace quorvel {
namespace {

// Both dialogs are driven without showing them: a test calls a click handler, or replaces
// ExecDialog with a lambda that presses the buttons, then reads the result code, the widgets' text
// and the boxes that a scripted prompter kept. Scorers live in a list in memory that holds the MD5
// hex digest of each password. The prompter has to be in scope, with its answer queued, before the
// step that raises a box.
std::string ScorerMd5(const std::string& Text) { return MD5DigestToHex(MD5String(Text)); }
std::string ScorerUpper(std::string S) {
  // toupper is undefined for negative values other than EOF, so each char goes through unsigned
  // char first.
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// Stores Digest as it is given, so the caller hashes the password first.
void AddScorer(TManualAnalysisUserList& List, const std::string& Name, const std::string& Digest) {
  List.GetUser(List.Add(Name)).SetPassword(Digest);
}

const char* const WrongPassword = "The password you typed is not correct.\r\n\r\nPlease try again.";

// Tests the rule without a dialog. The typed text is digested and the digest compared exactly, so
// "Night" fails against the digest of "night".
TEST(ScorerLogin, PasswordRule) {
  struct TCase {
    std::string Stored, Typed;
    bool Right;
  };
  const std::vector<TCase> Cases{
      {ScorerMd5("night"), "night", true},
      {ScorerMd5("night"), "Night", false},
      {ScorerMd5("night"), "", false},
      // Compared as written: a digest stored in capitals never logs in.
      {ScorerUpper(ScorerMd5("night")), "night", false},
      // The empty password only where its digest is stored.
      {ScorerMd5(""), "", true},
      {"", "", false},
      // A character outside Windows-1252 would be digested as "?".
      {ScorerMd5("?"), "\xE4\xB8\x80", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored + " / " + C.Typed);
    EXPECT_EQ(IsScorerPasswordRight(C.Typed, C.Stored), C.Right);
  }
}

TEST(ScorerLogin, ListsNamesSelectsIgnoringCaseAndChecksThePassword) {
  TManualAnalysisUserList Users;
  AddScorer(Users, "jd", ScorerMd5("pw1"));
  AddScorer(Users, "Anna", ScorerMd5("pw2"));
  TScriptedPrompter P;
  TScopedPrompter Scope(P);
  TFrmEnterScorerUsername D;
  D.SetUserList(&Users);
  // Fatal, because the next lines read items 0 and 1. The names keep the order they were added in,
  // not the alphabetical one.
  ASSERT_EQ(D.CBUserName->count(), 2);
  EXPECT_EQ(D.CBUserName->itemText(0).toStdString(), "jd");
  EXPECT_EQ(D.CBUserName->itemText(1).toStdString(), "Anna");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  D.SelectUserName("");
  EXPECT_FALSE(D.BtnOk->isEnabled());
  D.SelectUserName("ANNA");
  EXPECT_TRUE(D.BtnOk->isEnabled());
  EXPECT_EQ(D.GetUserName(), "Anna");

  // A preselected name still needs its password; a wrong one keeps the dialog open and empties the box.
  D.EdtPassword->setText("pw1");
  // Queued before the click, since the error box is answered inside BtnOkClick.
  P.Answers = {mrOk};
  D.BtnOkClick();
  ASSERT_EQ(P.Prompts.size(), 1u);
  EXPECT_EQ(P.Prompts[0].Text, WrongPassword);
  EXPECT_EQ(P.Prompts[0].Caption, "Error");
  // Rejected is also the result of a QDialog that has not ended, so this shows that the wrong
  // password accepted nothing.
  EXPECT_EQ(D.result(), QDialog::Rejected);
  EXPECT_TRUE(D.EdtPassword->text().isEmpty());

  // Changing the name keeps what was typed.
  D.EdtPassword->setText("pw1");
  // Item 0 is "jd", whose password is "pw1". The text refused for Anna now passes, so the check
  // follows the name selected at the click.
  D.CBUserName->setCurrentIndex(0);
  EXPECT_EQ(D.EdtPassword->text().toStdString(), "pw1");
  D.BtnOkClick();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(D.GetUserName(), "jd");
  // The typed password does not outlive the dialog's end.
  EXPECT_TRUE(D.EdtPassword->text().isEmpty());
}

TEST(ScorerLogin, ShowModalRunsTheDialogOnlyWithScorers) {
  TScriptedPrompter P;
  TScopedPrompter Scope(P);
  {
    TManualAnalysisUserList None;
    TFrmEnterScorerUsername D;
    D.SetUserList(&None);
    bool Shown = false;
    // Would answer Accepted if it ran, so the mrCancel below can only come from ShowModal itself.
    D.ExecDialog = [&](QDialog&) {
      Shown = true;
      return int(QDialog::Accepted);
    };
    P.Answers = {mrOk};
    EXPECT_EQ(D.ShowModal(), mrCancel);
    EXPECT_FALSE(Shown);
    ASSERT_EQ(P.Prompts.size(), 1u);
    EXPECT_EQ(P.Prompts[0].Caption, "Unable to load manual scorers names");
    EXPECT_EQ(P.Prompts[0].Text,
              "Unable to load manual scorers names from the configuration file.\r\n\r\nPlease ask your system "
              "administrator to add manual scorers first\r\nusing View\\Options\\Scoring");
  }
  TManualAnalysisUserList One;
  AddScorer(One, "jd", ScorerMd5("pw"));
  for (const bool Cancel : {false, true}) {
    SCOPED_TRACE(Cancel);
    TFrmEnterScorerUsername D;
    D.SetUserList(&One);
    D.SelectUserName("jd");
    // Plays the user: click() runs the real handlers before it returns, so result() already holds
    // their outcome.
    D.ExecDialog = [&](QDialog&) {
      if (Cancel) {
        D.BtnCancel->click();
      } else {
        D.EdtPassword->setText("pw");
        D.BtnOk->click();
      }
      return D.result();
    };
    EXPECT_EQ(D.ShowModal(), Cancel ? mrCancel : mrOk);
  }
}

TEST(SetupManualScoring, ComposesTheMessageAndAnswersByButton) {
  TFrmSetupManualScoring W;
  W.SetDetailText("   - Choose between AASM and R&&K scoring");
  EXPECT_EQ(W.MessageText(),
            "The manual scoring has not been configured yet.\r\n\r\n   - Choose between AASM and R&&K scoring");
  // The label holds a single "&" and bare "\n" breaks, where MessageText keeps "&&" and "\r\n".
  EXPECT_TRUE(W.lblMessage->text().endsWith("AASM and R&K scoring"));
  EXPECT_TRUE(W.lblMessage->text().startsWith("The manual scoring has not been configured yet.\n\n"));
  // The same window is shown twice, so the mrOk of the first pass must not carry over into the
  // second.
  for (QPushButton* B : {W.btnOk, W.btnRemindNextTime}) {
    W.ExecDialog = [B](QDialog& D) {
      B->click();
      return D.result();
    };
    EXPECT_EQ(W.ShowModal(), B == W.btnOk ? mrOk : mrCancel) << B->objectName().toStdString();
  }
}

}  // namespace
}  // namespace quorvel
