// The main window as its tests make it: a screen whose own dialogs (the add-signal dialog that
// opening offers, say) are answered Cancel, the window's dialogs listed and answered by the
// test, the file dialogs answered from a list, the login answered with a scorer, and the window
// created and shown offscreen.
#pragma once

#include <QApplication>
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"

namespace quorvel::test {

// The screen TScreen with its own dialogs answered Cancel; it lists the dialogs it was asked to
// show.
template <class TScreen>
class TQuietScreenOf final : public TScreen {
 public:
  std::vector<std::string> Shown;

 protected:
  int ExecuteDialog(QDialog& Dialog) override {
    Shown.push_back(Dialog.objectName().toStdString());
    return QDialog::Rejected;
  }
};

// The main window TMain over a quiet screen of the kind TScreen.
template <class TMain, class TScreen>
class TQuietWindowOf final : public TMain {
 public:
  std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> NewDisplayContainer() override {
    return std::make_unique<TQuietScreenOf<TScreen>>();
  }
};

// The viewer's window and the full program's window (scoring, analyses), each over a quiet screen.
using TQuietScreen = TQuietScreenOf<TQVEDFPanelXMLLayoutContainerGUI>;
using TQuietMain = TQuietWindowOf<TFrmQuorvelMain, TQVEDFPanelXMLLayoutContainerGUI>;
using TQuietFullMain = TQuietWindowOf<TFrmQuorvelMain_FullVersion, TQVEDFPanelXMLLayoutContainerGUI_FullVersion>;

// An ExecDialog that lists each dialog's object name in Names and answers it with OnDialog, or
// Cancel while OnDialog is empty. Both are read when a dialog runs (they belong to the fixture).
inline std::function<int(QDialog&)> ListDialogs(std::vector<std::string>& Names,
                                                const std::function<int(QDialog&)>& OnDialog) {
  return [&Names, &OnDialog](QDialog& D) {
    Names.push_back(D.objectName().toStdString());
    return OnDialog ? OnDialog(D) : int(QDialog::Rejected);
  };
}

// A ChooseFiles that lists each request in Requests and answers it with the first of Answers,
// taken off (an empty answer is Cancel); Cancel when none is left.
inline std::function<bool(const TFileDialogRequest&, std::vector<std::string>&)> AnswerFiles(
    std::vector<TFileDialogRequest>& Requests, std::vector<std::vector<std::string>>& Answers) {
  return [&Requests, &Answers](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    if (Answers.empty()) return false;
    Chosen = Answers.front();
    Answers.erase(Answers.begin());
    return !Chosen.empty();
  };
}

// A ShowLogin that picks User and answers OK.
inline std::function<TModalResult(TFrmEnterScorerUsername&)> LoginAs(const std::string& User) {
  return [User](TFrmEnterScorerUsername& Login) {
    Login.SelectUserName(User);
    return mrOk;
  };
}

// FormCreate, then the window at 1200 x 800 shown offscreen with its events handled.
inline void CreateShown(TFrmQuorvelMain& Window) {
  Window.FormCreate();
  Window.resize(1200, 800);
  Window.show();
  QApplication::processEvents();
}

}  // namespace quorvel::test
