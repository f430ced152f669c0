// The administrator login.
#include "viewer/shell/options/AdminLogin.h"

#include <QDialog>

#include <string>

#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/AdminPasswords.h"
#include "viewer/shell/options/FrmLogin.h"

namespace quorvel {

// Runs the login dialog through Exec and returns whether it was accepted. A changed password is
// stored in either case, since that step looks at the dialog's state and not at its result.
bool LoginAdministrator(TQuorvelSettingsINIStorage& Settings, TQuorvelSettingsINIStorage* WorkingCopy,
                        const std::function<int(QDialog& Dialog)>& Exec, QWidget* Parent) {
  TFrmLogin Login(Parent);
  Login.ExecDialog = Exec;
  const std::string Stored = Settings.GetValue(kvAdminPasswordMD5, slDefaults | slProgram, "");
  Login.AddUser("Administrator", Stored);
  if (Stored.empty()) Login.SetFallbackDigest(FallbackAdminDigest());
  const bool LoggedIn = Exec(Login) == QDialog::Accepted;
  if (Login.PasswordChanged() && Login.SelectedUser() != nullptr) {
    const std::string& Digest = Login.SelectedUser()->Digest;
    std::string Previous;
    // Asks the program layer alone, unlike the lookup above: a digest found only in the defaults
    // counts as no previous value, so undoing a failed write deletes the entry instead of copying
    // the default into this layer.
    const bool HadPrevious = Settings.TryGetValue(kvAdminPasswordMD5, Previous, slProgram);
    if (!Settings.SetValue(kvAdminPasswordMD5, Digest, slProgram)) {
      // The layer in memory gets its old value back, so that nothing saves the new one later.
      if (HadPrevious) {
        Settings.SetValue(kvAdminPasswordMD5, Previous, slProgram);
      } else {
        Settings.DeleteValue(kvAdminPasswordMD5, slProgram);
      }
      MessageDlg(
          "The new password could not be written to the all-users settings file.\r\n"
          "The old password stays valid.",
          TMsgDlgType::mtError, mbOK, "Password not saved");
    } else if (WorkingCopy != nullptr) {
      // Reached only after Settings took the digest, so a failed write leaves the working copy
      // unchanged too.
      WorkingCopy->SetValue(kvAdminPasswordMD5, Digest, slProgram);
    }
  }
  return LoggedIn;
}

}  // namespace quorvel
