// The administrator's password: the login rule over stored and fallback digests, the login
// and new-password dialogs through their handlers, and the login of the options dialog with
// the digest written to the program file; no typed password reaches the log or a file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/accounts/Digests.h"
#include "foundation/log/ApplicationLog.h"
#include "testkit/log/LogCapture.h"
#include "viewer/shell/options/AdminLogin.h"
#include "viewer/shell/options/AdminPasswords.h"
#include "viewer/shell/options/FrmLogin.h"
#include "viewer/shell/options/FrmNewPassword.h"

namespace quorvel {
namespace {

std::string Md5(const std::string& Text) { return MD5DigestToHex(MD5String(Text)); }
std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

TEST(AdminPasswords, TheLoginRuleOverStoredAndFallbackDigests) {
  const std::string Secret = Md5("Secret");
  const std::string Fall = Md5("fall");
  struct TCase {
    std::string Stored, Fallback, Typed;
    bool Right;
  };
  const std::vector<TCase> Cases{
      // A stored digest decides alone.
      {Secret, "", "Secret", true},
      {Secret, "", "secret", false},
      {Secret, "", "", false},
      {Secret, Fall, "fall", false},
      {Upper(Secret), "", "Secret", true},  // the same digest written in capitals
      {"not a digest", "", "", false},
      // Without one, the fallback.
      {"", Fall, "fall", true},
      {"", Fall, "Fall", false},
      {"", Fall, "", false},
      {"", Md5(""), "", true},
      // Neither: only the empty password.
      {"", "", "", true},
      {"", "", "x", false},
      // A character outside Windows-1252 would be digested as "?".
      {Md5("?"), "", "\xE2\x82\xAC\xE4\xB8\x80", false},
      {Md5("?"), "", "?", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored + " / " + C.Fallback + " / " + C.Typed);
    EXPECT_EQ(IsPasswordRight(C.Typed, C.Stored, C.Fallback), C.Right);
  }
  std::string Digest = "x";
  EXPECT_TRUE(PasswordDigest("\xE2\x82\xAC", Digest));  // the euro sign is in Windows-1252
  EXPECT_EQ(Digest, MD5DigestToHex(MD5String("\x80")));
  EXPECT_FALSE(PasswordDigest("\xE4\xB8\x80", Digest));
  EXPECT_EQ(Digest, "");
}

class AdminLogin : public ::testing::Test, public test::TOptionsFixture {};

TEST_F(AdminLogin, TheFallbackDigestComesFromTheSiteIniAndAMalformedOneCountsAsNone) {
  EXPECT_EQ(FallbackAdminDigest(), "");
  SiteIni("[Security]\nFallbackAdminDigest=" + Upper(Md5("fall")) + "\n");
  EXPECT_EQ(FallbackAdminDigest(), Md5("fall"));
  SiteIni("[Security]\nFallbackAdminDigest=" + Md5("fall") + "0\n");
  EXPECT_EQ(FallbackAdminDigest(), "");
}

TEST_F(AdminLogin, TheLoginDialogKeepsAWrongPasswordOutAndListsItsUsers) {
  TFrmLogin Login;
  Login.AddUser("  ", "x");
  EXPECT_EQ(Login.UserCount(), 0);
  EXPECT_FALSE(Login.CBUsername->isEnabled());
  Login.AddUser("Administrator", Md5("Secret"));
  EXPECT_EQ(Login.CBUsername->currentText(), "Administrator");
  EXPECT_FALSE(Login.CBUsername->isEnabled());
  Login.EdtPassword->setText("secret");
  Prompts.Answers = {mrOk};
  Login.BtnOkClick();
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Text, "The password you typed is not correct.\r\n\r\nPlease try again.");
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Wrong password");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Login.result(), QDialog::Rejected);
  Login.EdtPassword->setText("Secret");
  Login.BtnOkClick();
  EXPECT_EQ(Login.result(), QDialog::Accepted);
  EXPECT_FALSE(Login.PasswordChanged());
  EXPECT_EQ(Login.EdtPassword->text(), "");  // cleared at the end

  TFrmLogin Two;
  Two.AddUser("Ann", "");
  Two.AddUser("Bob", "");
  EXPECT_TRUE(Two.CBUsername->isEnabled());
  EXPECT_EQ(Two.CBUsername->currentIndex(), -1);
  EXPECT_EQ(Two.SelectedUser(), nullptr);
}

TEST_F(AdminLogin, TheNewPasswordMustBeConfirmedExactlyAndDigestable) {
  TFrmNewPassword Form;
  struct TCase {
    const char* New;
    const char* Confirm;
    bool Enabled;
  };
  for (const TCase& C : std::vector<TCase>{{"", "", false},
                                           {"  ", "  ", false},
                                           {"Word", "word", false},  // a Caps Lock slip is not accepted
                                           {"Word", "Word", true},
                                           {"\xE4\xB8\x80", "\xE4\xB8\x80", false}}) {
    SCOPED_TRACE(std::string(C.New) + "/" + C.Confirm);
    Form.EdtNewPassword->setText(QString::fromUtf8(C.New));
    Form.EdtConfirmPassword->setText(QString::fromUtf8(C.Confirm));
    EXPECT_EQ(Form.BtnOk->isEnabled(), C.Enabled);
  }
  Form.EdtNewPassword->setText("Word");
  Form.EdtConfirmPassword->setText("Word");
  Form.BtnOkClick();
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_EQ(Form.GetPasswordDigest(), Md5("Word"));
  EXPECT_EQ(Form.EdtNewPassword->text(), "");
  EXPECT_EQ(Form.EdtConfirmPassword->text(), "");
}

// The options dialog's login: the stored digest or the fallback; a new password is written to
// the program file at once and into the working copy; none of the typed passwords is logged
// (at every category) or written to a file.
TEST_F(AdminLogin, ANewPasswordIsWrittenAtOnceAndNoPasswordIsLoggedOrStored) {
  testsupport::TLogCapture Log;
  ApplicationLog().SetCategories(0xFFFF);
  Env.Set("QUORVEL_SITE_INI", Tree / "Applic.INI");  // the capture has a site INI of its own
  SiteIni("[Security]\nFallbackAdminDigest=" + Md5("FallPass") + "\n");
  TQuorvelSettingsINIStorage Copy("");
  Copy.Assign(*Settings);

  std::vector<std::string> Shown;
  std::string Typed = "wrong-one";
  bool ChangePassword = false;
  int NewPasswordAnswer = QDialog::Accepted;
  const auto Exec = [&](QDialog& D) {
    Shown.push_back(D.objectName().toStdString());
    if (auto* Login = dynamic_cast<TFrmLogin*>(&D)) {
      Login->EdtPassword->setText(QString::fromStdString(Typed));
      Login->CBChangePassword->setChecked(ChangePassword);
      Login->BtnOkClick();
      if (Login->result() != QDialog::Accepted) Login->reject();
      return Login->result();
    }
    auto& New = dynamic_cast<TFrmNewPassword&>(D);
    New.EdtNewPassword->setText("NewAdminPass");
    New.EdtConfirmPassword->setText("NewAdminPass");
    if (NewPasswordAnswer != QDialog::Accepted) return NewPasswordAnswer;
    New.BtnOkClick();
    return New.result();
  };
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));
  EXPECT_EQ(Prompts.Prompts.size(), 1U);
  Typed = "FallPass";
  EXPECT_TRUE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));
  // A cancelled new password keeps the login open (here left with Cancel) and stores nothing.
  ChangePassword = true;
  NewPasswordAnswer = QDialog::Rejected;
  EXPECT_FALSE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));
  EXPECT_EQ(Settings->GetValue(kvAdminPasswordMD5, slProgram, "none"), "none");
  NewPasswordAnswer = QDialog::Accepted;
  Settings->ChangedKeys().Clear();
  EXPECT_TRUE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));
  EXPECT_EQ(Shown, (std::vector<std::string>{"FrmLogin", "FrmLogin", "FrmLogin", "FrmNewPassword", "FrmLogin",
                                             "FrmNewPassword"}));
  EXPECT_EQ(Settings->GetValue(kvAdminPasswordMD5, slProgram, ""), Md5("NewAdminPass"));
  EXPECT_EQ(Copy.GetValue(kvAdminPasswordMD5, slProgram, ""), Md5("NewAdminPass"));
  EXPECT_TRUE(Settings->ChangedKeys().Contains(kvAdminPasswordMD5));
  EXPECT_NE(test::FileText(ProgramIni()).find("AdminId=" + Md5("NewAdminPass")), std::string::npos);
  // The fallback no longer counts once a digest is stored.
  ChangePassword = false;
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));
  Typed = "NewAdminPass";
  EXPECT_TRUE(LoginAdministrator(*Settings, &Copy, Exec, nullptr));

  for (const std::string Password : {"wrong-one", "FallPass", "NewAdminPass"}) {
    SCOPED_TRACE(Password);
    EXPECT_FALSE(Log.Contains(Password));
    EXPECT_FALSE(Log.Contains(Md5(Password)));
    EXPECT_EQ(test::FileText(ProgramIni()).find(Password), std::string::npos);
    EXPECT_EQ(test::FileText(UserIni()).find(Password), std::string::npos);
    for (const TPrompt& P : Prompts.Prompts) EXPECT_EQ(P.Text.find(Password), std::string::npos);
  }
}

TEST_F(AdminLogin, ADigestThatCannotBeWrittenIsToldAndTheOldPasswordStays) {
  // The program file's folder is a file: nothing can be written there.
  std::ofstream(Tree / "blocker") << "x";
  Settings = std::make_unique<TQuorvelSettingsINIStorage>(Tree / "blocker/quorvel.ini");
  const auto Exec = [](QDialog& D) {
    if (auto* Login = dynamic_cast<TFrmLogin*>(&D)) {
      Login->CBChangePassword->setChecked(true);
      Login->BtnOkClick();
      return Login->result();
    }
    auto& New = dynamic_cast<TFrmNewPassword&>(D);
    New.EdtNewPassword->setText("Next");
    New.EdtConfirmPassword->setText("Next");
    New.BtnOkClick();
    return New.result();
  };
  Prompts.Answers = {mrOk};
  EXPECT_TRUE(LoginAdministrator(*Settings, nullptr, Exec, nullptr));
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Password not saved");
  EXPECT_EQ(Settings->GetValue(kvAdminPasswordMD5, slProgram, "none"), "none");
}

}  // namespace
}  // namespace quorvel
