// The folder-name editor through its handlers: the list of variables with their values here,
// inserting them, the example line with its two styles and OK, the default, and where a
// browse starts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "viewer/shell/options/FrmFoldernameEditor.h"

namespace quorvel {
namespace {

// Exercises the folder-name editor by calling its handlers directly and reading its widgets, with
// the environment and a temporary folder tree supplied by the fixture. The usual path is
// SetFolderName, then a handler, then GetFolderName, while the example line and the OK button
// follow the text. A callback takes the place of the folder chooser, so where a browse starts can
// be recorded and its answer scripted. Each test builds its own form, but the steps within a test
// share it and build on one another.
class FolderNameEditor : public ::testing::Test, public test::TOptionsFixture {};

TEST_F(FolderNameEditor, TheSixVariablesWithTheirValuesAndTheirInsertion) {
  Env.Set("USER", "carol");
  // With USERNAME gone, "carol" can only come from USER.
  Env.Unset("USERNAME");
  TFrmFoldernameEditor Form;
  ASSERT_EQ(Form.lbPredefinedVariables->topLevelItemCount(), 6);
  EXPECT_EQ(Form.VariableLine(0), "%APPDATA%\tUser application data (roaming)\t" + Tree / "config");
  EXPECT_EQ(Form.VariableLine(1), "%LOCAL_APPDATA%\tUser application data (non-roaming)\t" + Tree / "state");
  EXPECT_EQ(Form.VariableLine(2), "%COMMON_APPDATA%\tAll users application data\t" + Tree / "common");
  EXPECT_EQ(Form.VariableLine(3), "%USERNAME%\tUser login name\tcarol");
  // rfind from position 0 is a starts-with test; the domain itself depends on the machine, so it
  // is left open.
  EXPECT_EQ(Form.VariableLine(4).rfind("%USERDOMAIN%\tUser login domain\t", 0), 0U);
  EXPECT_EQ(Form.VariableLine(4).find(Tree / "config"), std::string::npos);  // not the application-data folder
  EXPECT_EQ(Form.VariableLine(5).find(Tree / "config"), std::string::npos);
  EXPECT_FALSE(Form.btnOk->isEnabled());

  struct TCase {
    std::string Text;
    int Row;
    std::string Result;
  };
  // A slash joins the variable on unless the text is empty or already ends in a slash or
  // backslash: "/data/" and "C:\" get none, "%APPDATA%\Quorvel" gets one. Rows run from 0 to 5, so
  // 6 and -1 leave the text alone.
  for (const TCase& C : std::vector<TCase>{{"%APPDATA%\\Quorvel", 3, "%APPDATA%\\Quorvel/%USERNAME%"},
                                           {"", 0, "%APPDATA%"},
                                           {"/data/", 5, "/data/%COMPUTERNAME%"},
                                           {"C:\\", 4, "C:\\%USERDOMAIN%"},
                                           {"/x", 6, "/x"},
                                           {"/x", -1, "/x"}}) {
    SCOPED_TRACE(C.Text + " + " + std::to_string(C.Row));
    Form.SetFolderName(C.Text);
    Form.InsertVariable(C.Row);
    EXPECT_EQ(Form.GetFolderName(), C.Result);
  }
  // A double-click inserts the current row; a drag is taken only from the list.
  Form.SetFolderName("/base");
  Form.lbPredefinedVariables->setCurrentItem(Form.lbPredefinedVariables->topLevelItem(3));
  Form.lbPredefinedVariablesDblClick();
  EXPECT_EQ(Form.GetFolderName(), "/base/%USERNAME%");
  EXPECT_FALSE(Form.edtFolderNameDragOver(Form.btnOk));
  // The drop handler checks the source itself and does not rely on the drag-over answer.
  Form.edtFolderNameDragDrop(Form.btnOk);
  EXPECT_EQ(Form.GetFolderName(), "/base/%USERNAME%");
  Form.edtFolderNameDragDrop(Form.lbPredefinedVariables);
  EXPECT_EQ(Form.GetFolderName(), "/base/%USERNAME%/%USERNAME%");
  EXPECT_EQ(Form.lblFoldernameExample->text().toStdString(), "/base/carol/carol");
}

TEST_F(FolderNameEditor, TheExampleLineTellsAValidNameFromAnInvalidOne) {
  TFrmFoldernameEditor Form;
  struct TCase {
    std::string Text;
    std::string Example;
    bool Valid;
  };
  // Variables are expanded before display and backslashes stay as typed. A "*" or "?" makes the
  // name invalid, a relative path does not, and empty text counts as invalid. The form is reused,
  // so the valid row after an invalid one also proves that bold and italic are taken back.
  for (const TCase& C : std::vector<TCase>{{"%APPDATA%\\Quorvel", Tree / "config" + "\\Quorvel", true},
                                           {"/data/a*b", "/data/a*b", false},
                                           {"relative/folder", "relative/folder", true},
                                           {"/a/b?", "/a/b?", false},
                                           {"", "", false}}) {
    SCOPED_TRACE(C.Text);
    Form.SetFolderName(C.Text);
    EXPECT_EQ(Form.lblFoldernameExample->text().toStdString(), C.Example);
    EXPECT_EQ(Form.lblExample->text(), C.Valid ? "Example:" : "Invalid:");
    EXPECT_EQ(Form.lblExample->font().bold(), !C.Valid);
    EXPECT_EQ(Form.lblFoldernameExample->font().italic(), !C.Valid);
    EXPECT_EQ(Form.btnOk->isEnabled(), C.Valid);
  }
}

TEST_F(FolderNameEditor, TheDefaultButtonAndTheBrowseStart) {
  TFrmFoldernameEditor Form;
  // isHidden, not isVisible: the form is never shown, so isVisible would be false either way.
  EXPECT_TRUE(Form.pnlDefault->isHidden());
  Form.SetDefault("%APPDATA%\\Quorvel\\Export");
  EXPECT_FALSE(Form.pnlDefault->isHidden());
  EXPECT_EQ(Form.btnDefault->toolTip().toStdString(),
            "Set the program default value\r\n\"%APPDATA%\\Quorvel\\Export\"");
  Form.SetFolderName("/elsewhere");
  Form.btnDefaultClick();
  EXPECT_EQ(Form.GetFolderName(), "%APPDATA%\\Quorvel\\Export");
  Form.SetDefault("");
  EXPECT_TRUE(Form.pnlDefault->isHidden());

  // Only data/reports is created; the deeper 2024/night used below does not exist.
  Tree.Folder("data/reports");
  std::vector<std::string> Starts;
  std::string Answer;
  // An empty Answer plays the cancelled chooser, which returns false.
  Form.ChooseFolder = [&](const std::string& Start, std::string& Chosen) {
    Starts.push_back(Start);
    Chosen = Answer;
    return !Answer.empty();
  };
  // The start is the nearest folder that exists: 2024/night climbs to data/reports, and the common
  // data folder, not created here, climbs to the tree's root. The unknown drive, the name with "*"
  // and the path whose top folder is missing give an empty start.
  for (const std::string& Name :
       {Tree / "data/reports/2024/night", std::string("%COMMON_APPDATA%\\x"), std::string("Q:\\no\\drive"),
        std::string("/a*b/c"), std::string("/no-such-top-folder/x")}) {
    Form.SetFolderName(Name);
    Form.btnBrowseFolderClick();
  }
  EXPECT_EQ(Starts, (std::vector<std::string>{Tree / "data/reports", Tree.Root(), "", "", ""}));
  EXPECT_EQ(Form.GetFolderName(), "/no-such-top-folder/x");  // cancelled: unchanged
  // With an answer set the callback returns true, and the chosen folder replaces the whole text.
  Answer = Tree / "data";
  Form.btnBrowseFolderClick();
  EXPECT_EQ(Form.GetFolderName(), Tree / "data");
}

}  // namespace
}  // namespace quorvel
