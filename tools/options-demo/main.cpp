// options-demo: the options dialog over demo settings written to a temporary folder (which
// the XDG variables point to), showing one page. "--admin" logs in to administrator mode with
// the empty password of a new installation; "--editor" opens the account editor of the demo
// scorer on the Users page.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "foundation/accounts/ManualAnalysisUser.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmLogin.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisUsers.h"

namespace {

using namespace quorvel;

constexpr const char* Usage =
    "usage: options-demo [--admin] [--editor] [PAGE]\n"
    "  Shows the options dialog over demo settings in a temporary folder at PAGE\n"
    "  (a tree path such as System/Folders; default: the first page).\n"
    "  --admin   enter administrator mode first\n"
    "  --editor  open the demo scorer's account editor on Analysis/Users\n";

// The demo installation: a program INI with two scorer accounts and two position sensors, a user
// INI with recently used signals.
std::string WriteDemoSettings(const std::filesystem::path& Folder) {
  // The folders come first because a file stream creates no missing folder. The final 1 in each
  // setenv call replaces a value already set, so the demo paths win over those of the calling
  // shell.
  for (const char* Sub : {"config", "data", "state", "common"}) std::filesystem::create_directories(Folder / Sub);
  ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (Folder / "state").c_str(), 1);
  ::setenv("QUORVEL_COMMON_APPDATA", (Folder / "common").c_str(), 1);
  ::setenv("QUORVEL_SITE_INI", (Folder / "Applic.INI").c_str(), 1);
  // Builds one account value through the account class itself, so the text has the form that ToCSV
  // writes. Only the digest of the password "demo" is handed to the account.
  const auto Account = [](const char* Name, const char* FullName, const char* Ext) {
    TManualAnalysisUser User;
    User.SetName(Name);
    User.SetFullName(FullName);
    User.SetFileExt(Ext);
    User.SetPassword(TManualAnalysisUser::PasswordDigest("demo"));
    return User.ToCSV();
  };
  std::string ProgramIni = (Folder / "quorvel.ini").string();
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before the path is returned to the caller.
  std::ofstream(ProgramIni) << "[ManualAnalysisUsers]\nUser0=" << Account("jd", "Jane Doe", "jd")
                            << "\nUser1=" << Account("rk", "Robert Kim", "rk") << "\n"
                            << "[AutomaticPositionAnalysis]\nDevices=\"Belt A\",\"Belt B\"\n"
                               "Belt A=(0,10,Supine)(11,20,Left)(21,30,Prone)(31,40,Right)(41,50,Upright)\n"
                               "Belt B=(1,1,Supine)(2,2,Left)(3,3,Right)\n";
  std::filesystem::create_directories(Folder / "config/Quorvel");
  // Each _Count has to agree with the _Item entries after it, which are numbered from 0: a count
  // of 2 goes with Item0 and Item1.
  std::ofstream((Folder / "config/Quorvel/quorvel_user.ini").string())
      << "[MRUAutomaticRespiratoryAnalysis]\nSignalRespFlow_Count=2\nSignalRespFlow_Item0=Flow Patient\n"
         "SignalRespFlow_Item1=Nasal pressure\nSignalOxygenSaturation_Count=1\nSignalOxygenSaturation_Item0=SpO2\n"
         "[MRUAutomaticPositionAnalysis]\nSignal_Count=1\nSignal_Item0=Body position\n";
  return ProgramIni;
}

}  // namespace

int main(int argc, char** argv) {
  bool Admin = false;
  bool Editor = false;
  std::string Path;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--help") == 0) {
      std::cout << Usage;
      return 0;
    }
    if (std::strcmp(argv[I], "--admin") == 0) {
      Admin = true;
    } else if (std::strcmp(argv[I], "--editor") == 0) {
      Editor = true;
    } else {
      // Whatever is not a known option is taken as the page, and the last one wins. A mistyped
      // option therefore ends below as "no page".
      Path = argv[I];
    }
  }
  // Overrides a PAGE argument, because the timer below works on the Users page.
  if (Editor) Path = "Analysis/Users";
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "quorvel-options-demo";
  // The folder name is fixed, so each start discards what an earlier run saved there.
  std::filesystem::remove_all(Folder);
  // Sets the environment variables as well as writing the files, so it runs before the application
  // and settings objects are made.
  const std::string ProgramIni = WriteDemoSettings(Folder);
  QApplication App(argc, argv);
  // Declared before the dialog, which holds a pointer to it, and so destroyed after it.
  TQuorvelSettingsINIStorage Settings(ProgramIni);
  RegisterOptionPages();
  TFrmOptions Dialog;
  Dialog.SetSettings(&Settings);
  if (Admin) {
    const auto Exec = Dialog.ExecDialog;
    // Stands in for showing the login modally: OK is pressed on the untouched form and its result
    // handed back. Another kind of dialog counts as cancelled. The previous handler is restored
    // afterwards, so later dialogs open normally.
    Dialog.ExecDialog = [](QDialog& D) {
      auto* Login = dynamic_cast<TFrmLogin*>(&D);
      if (Login == nullptr) return int(QDialog::Rejected);
      Login->BtnOkClick();
      return Login->result();
    };
    Dialog.BtnAdministratorClick();
    Dialog.ExecDialog = Exec;
  }
  if (!Path.empty()) {
    QWidget* Sheet = Dialog.FindSheet(Path);
    if (Sheet == nullptr) {
      std::cerr << "options-demo: no page " << Path << "\n";
      return 1;
    }
    Dialog.ShowSheet(Sheet);
  }
  Dialog.resize(900, 640);
  Dialog.show();
  if (Editor) {
    // Fires only once the event loop below runs, with the dialog already shown.
    QTimer::singleShot(500, &Dialog, [&Dialog] {
      auto& Users = dynamic_cast<TFrmOptionsAnalysisUsers&>(*Dialog.FindPage("TFrmOptionsAnalysisUsers"));
      // A row is selected first so that the Modify button has an account to work on.
      Users.LBUsers->setCurrentRow(0);
      Users.BtnModifyUser->click();
    });
  }
  const int Result = QApplication::exec();
  AvailableOptionPages().Clear();
  return Result;
}
