// The annotation list editor and the shortcut editor: validation of the details, the edit
// states, the questions on closing, removing items with their groups, and capturing keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "viewer/shell/scoring/AnnotationTreeModel.h"
#include "viewer/shell/scoring/FrmEditAnnotationsList.h"
#include "viewer/shell/scoring/FrmEditShortcuts.h"

namespace quorvel {
namespace {

// Takes the direct children alone, in the order the node holds them, so a comparison checks
// sorting as well as content. For a deeper level, call it again on the child.
std::vector<std::string> NodeTexts(const TAnnotationTreeNode& Node) {
  std::vector<std::string> Texts;
  for (const auto& Child : Node.Children) Texts.push_back(Child->Text);
  return Texts;
}

// Every test starts with a fresh editor over the same four laboratory items: three under "Resp"
// and one under "Notes". The scripted prompter answers the editor's questions, so no box waits for
// a user.
class ListEditorTest : public ::testing::Test {
 protected:
  // Fills the list before SetListKind, after which the tests read the tree with no further call.
  // "Resp" goes in before "Notes" on purpose: the tree is expected to show them the other way
  // round, sorted by name.
  void SetUp() override {
    TUserAnnotationList& Items = Editor.Items();
    Items.BeginUpdate();
    // The one item with a shortcut; the shortcut editor test reads this "a" back through the
    // detail panel.
    Items.AddNew(ualtLaboratory, "Resp", "Apneas", 10, -1, -1, "\"a\"", true, true, "Apnea", "Breathing stops", -1);
    Items.AddNew(ualtLaboratory, "Resp", "Apneas", 10, -1, -1, "", true, true, "Central apnea", "", -1);
    Items.AddNew(ualtLaboratory, "Resp", "Other", -1, -1, -1, "", true, false, "Snore", "", -1);
    // The empty subcategory makes no group of its own: "Awake" hangs directly under "Notes" in the
    // tree.
    Items.AddNew(ualtLaboratory, "Notes", "", -1, -1, -1, "", true, false, "Awake", "", -1);
    Items.EndUpdate();
    Editor.SetListKind(ualtLaboratory);
    Editor.show();
  }
  const TAnnotationTreeNode& Root() { return Editor.TreeModel().Root(); }
  // Picks the first item whose text matches exactly, so "Apnea" does not find "Central apnea". The
  // click handler is called directly in place of a mouse click. If no item matches, FAIL ends this
  // helper but not the test that called it.
  void Select(const std::string& Text) {
    for (int32_t I = 0; I < Editor.Items().Count(); ++I) {
      TUserAnnotationListItem* Item = Editor.Items().Items(I);
      if (Item->Text != Text) continue;
      Editor.SelectItem(Item);
      Editor.VTAnnotationsClick();
      return;
    }
    FAIL() << Text;
  }
  // Fills the detail panel of an item being added.
  void Fill(const std::string& Category, const std::string& Sub, const std::string& Text, const std::string& Duration,
            const std::string& Min, const std::string& Max) {
    // setEditText needs no matching entry in the box's list, so a test can type a category that
    // does not exist yet.
    Editor.CBCategory->setEditText(QString::fromStdString(Category));
    Editor.CBSubCategory->setEditText(QString::fromStdString(Sub));
    Editor.EdtText->setText(QString::fromStdString(Text));
    Editor.EdtDefDuration->setText(QString::fromStdString(Duration));
    Editor.EdtDurationMin->setText(QString::fromStdString(Min));
    Editor.EdtDurationMax->setText(QString::fromStdString(Max));
  }

  // Members are destroyed in reverse order: Scope goes before the Prompter it refers to, and the
  // editor goes last.
  TFrmEditAnnotationsList Editor;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope{Prompter};
};

TEST_F(ListEditorTest, CaptionAndTreeShowTheKind) {
  EXPECT_EQ(Editor.windowTitle().toStdString(), "Laboratory Annotations List Editor");
  EXPECT_EQ(NodeTexts(Root()), (std::vector<std::string>{"Notes", "Resp"}));
  EXPECT_EQ(NodeTexts(*Root().Children[1]), (std::vector<std::string>{"Apneas", "Other"}));
  EXPECT_EQ(NodeTexts(*Root().Children[0]), (std::vector<std::string>{"Awake"}));
  // One entry for each distinct category, not for each item: four items give two.
  EXPECT_EQ(Editor.CBCategory->count(), 2);
}

// Runs the cases one after another in the same editor, each starting an added item and cancelling
// it. The expected lines follow the fields from category to maximum, and the focus is expected on
// the control of the first line.
TEST_F(ListEditorTest, ValidationListsEveryFailureLastCheckFirst) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Fields;  // category, subcategory, text, duration, minimum, maximum
    std::vector<std::string> Lines;   // the box's error lines, in order
    // Null just in the rows without error lines, where it is not read.
    const char* Focus;
  };
  // The longest category accepted; the row with one more "c" is refused.
  const std::string Thirty(30, 'c');
  const std::string ThirtyAccented = [] {
    std::string S;
    // The accented letter takes two bytes in UTF-8, so the string has 30 characters in 60 bytes.
    // It passes only if the limit counts characters.
    for (int I = 0; I < 30; ++I) S += "\xC3\xA9";
    return S;
  }();
  // A duration of -1 means none, so minimum 10 with maximum -1 is valid while 10 with 5 is not.
  // Other negative values such as -0.5 are refused, and a text of blanks counts as empty.
  const std::vector<TCase> Cases = {
      {"valid", {"C", "S", "T", "-1", "0", "2,5"}, {}, nullptr},
      {"minimum 10, no maximum", {"C", "S", "T", "1", "10", "-1"}, {}, nullptr},
      {"30 characters", {Thirty, ThirtyAccented, "T", "-1", "-1", "-1"}, {}, nullptr},
      {"31 characters", {Thirty + "c", "S", "T", "-1", "-1", "-1"}, {"- Invalid Category"}, "CBCategory"},
      {"negative half", {"C", "S", "T", "-0.5", "-1", "-1"}, {"- Invalid Duration"}, "EdtDefDuration"},
      {"not a number", {"C", "S", "T", "-1", "abc", "-1"}, {"- Invalid Min Duration"}, "EdtDurationMin"},
      {"maximum below minimum", {"C", "S", "T", "-1", "10", "5"}, {"- Min Duration > Max Duration"}, "EdtDurationMin"},
      {"no text, no category",
       {"", "S", " ", "-1", "-1", "-1"},
       {"- Invalid Category", "- Invalid Annotations text"},
       "CBCategory"},
      {"everything wrong",
       {" ", "", "", "x", "y", "z"},
       {"- Invalid Category", "- Invalid SubCategory", "- Invalid Annotations text", "- Invalid Duration",
        "- Invalid Min Duration", "- Invalid Max Duration"},
       "CBCategory"},
      {"only the maximum", {"C", "S", "T", "-1", "-1", "-3"}, {"- Invalid Max Duration"}, "EdtDurationMax"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Prompter.Prompts.clear();
    // Set afresh for each case, because a valid one shows no box and leaves its answer unused.
    Prompter.Answers = {mrOk};
    Editor.BtnAddClick();
    Fill(C.Fields[0], C.Fields[1], C.Fields[2], C.Fields[3], C.Fields[4], C.Fields[5]);
    // Puts the focus on a control that no case expects, so the focus found afterwards must have
    // been set by ValidateDetails.
    Editor.EdtHint->setFocus();
    const bool Valid = Editor.ValidateDetails();
    EXPECT_EQ(Valid, C.Lines.empty());
    if (C.Lines.empty()) {
      EXPECT_TRUE(Prompter.Prompts.empty());
    } else {
      std::string Expected = "The following errors were found:\r\n\r\n";
      for (const std::string& Line : C.Lines) Expected += Line + "\r\n";
      Expected += "\r\nPlease correct and try again.";
      // All failures share one box. The assertion also guards the indexing below.
      ASSERT_EQ(Prompter.Prompts.size(), 1u);
      EXPECT_EQ(Prompter.Prompts[0].Text, Expected);
      EXPECT_EQ(Prompter.Prompts[0].Caption, "Invalid input");
      // focusWidget() gives the window's own focus child even while the window is not active, so
      // the check does not depend on the window system.
      QWidget* Focus = Editor.focusWidget();
      ASSERT_NE(Focus, nullptr);
      const QWidget* Control = Focus->objectName().isEmpty() ? Focus->parentWidget() : Focus;  // a box's edit
      EXPECT_EQ(Control->objectName().toStdString(), C.Focus);
    }
    // Returns to the state without an edit, so that the next case can start adding again; nothing
    // is stored, even for valid input.
    Editor.BtnCancelClick();
  }
}

// Walks through the three edit states: 0 with nothing pending, 1 while the shown item is changed,
// 2 while a new one is added.
TEST_F(ListEditorTest, AddingEditingAndCancellingSwitchTheStates) {
  EXPECT_EQ(Editor.EditState(), 0);
  EXPECT_TRUE(Editor.BtnAdd->isEnabled());
  EXPECT_FALSE(Editor.BtnSaveChanges->isEnabled());
  Select("Snore");
  EXPECT_EQ(Editor.EdtText->text().toStdString(), "Snore");
  EXPECT_EQ(Editor.EdtDefDuration->text().toStdString(), "-1");
  EXPECT_EQ(Editor.EditState(), 0) << "showing an item is no edit";
  // Setting the text from code counts as an edit just as typing does, whereas Select above filled
  // the same boxes and left the state at 0.
  Editor.EdtHint->setText("Loud");
  EXPECT_EQ(Editor.EditState(), 1);
  EXPECT_FALSE(Editor.BtnAdd->isEnabled());
  EXPECT_TRUE(Editor.BtnSaveChanges->isEnabled());
  // While an edit is pending the tree is locked, so no other item can be picked over it.
  EXPECT_FALSE(Editor.VTAnnotations->isEnabled());
  Editor.BtnCancelClick();
  EXPECT_EQ(Editor.EditState(), 0);
  EXPECT_EQ(Editor.EdtHint->text().toStdString(), "") << "the old values are shown again";
  EXPECT_FALSE(Editor.IsListChanged());

  // A new item in a new subcategory of the shown category; the tree shows it selected.
  Editor.BtnAddClick();
  EXPECT_EQ(Editor.EditState(), 2);
  // Cancelling left "Snore" shown, and adding takes over its category as the starting value.
  EXPECT_EQ(Editor.CBCategory->currentText().toStdString(), "Resp");
  Fill("Resp", "Hypopneas", "Hypopnea", "10", "10", "-1");
  // click() toggles the box, so the saved item is sticky only if the box was clear when adding
  // began.
  Editor.CBSticky->click();
  Editor.BtnSaveChangesClick();
  EXPECT_EQ(Editor.EditState(), 0);
  EXPECT_TRUE(Editor.IsListChanged());
  ASSERT_EQ(Editor.Items().Count(), 5);
  // The list appends the new item at index 4, while the tree sorts its group between "Apneas" and
  // "Other".
  const TUserAnnotationListItem* Added = Editor.Items().Items(4);
  EXPECT_EQ(Added->SubCategory, "Hypopneas");
  EXPECT_EQ(Added->ListKind, ualtLaboratory);
  EXPECT_TRUE(Added->Sticky);
  EXPECT_DOUBLE_EQ(Added->Duration, 10);
  EXPECT_EQ(NodeTexts(*Root().Children[1]), (std::vector<std::string>{"Apneas", "Hypopneas", "Other"}));
  const QModelIndex Current = Editor.VTAnnotations->currentIndex();
  ASSERT_NE(Editor.TreeModel().NodeOf(Current), nullptr);
  // Compares pointers: the selected node must refer to the list's own item, not to a copy with
  // equal values.
  EXPECT_EQ(Editor.TreeModel().NodeOf(Current)->Item, Added);
}

// "Snore" is alone in "Other" and "Awake" alone in "Notes", so each removal must take the emptied
// group along. "Resp" stays, as the two items in "Apneas" remain.
TEST_F(ListEditorTest, RemovingTheLastItemsRemovesTheirGroups) {
  Select("Snore");
  Editor.BtnRemoveClick();
  EXPECT_EQ(NodeTexts(*Root().Children[1]), (std::vector<std::string>{"Apneas"}));
  EXPECT_EQ(Editor.CurrentItem(), nullptr);
  Select("Awake");
  Editor.BtnRemoveClick();
  EXPECT_EQ(NodeTexts(Root()), (std::vector<std::string>{"Resp"}));
  EXPECT_EQ(Editor.Items().Count(), 2);
  EXPECT_TRUE(Editor.IsListChanged());
  EXPECT_EQ(Editor.CBCategory->count(), 1);
}

// Covers both ways of closing with each answer. After No the button still closes with Accepted,
// for its question concerns just the current annotation; the title bar gives Rejected, since its
// question concerns the whole list.
TEST_F(ListEditorTest, ClosingAsksAboutUnsavedWork) {
  struct TCase {
    const char* Name;
    bool CloseButton;  // else the title bar
    bool Editing;
    bool ValidInput;
    TModalResult Answer;
    bool Open;         // still open afterwards
    int Result;        // the dialog's result when closed
    const char* Text;  // the text the item has afterwards
  };
  const std::vector<TCase> Cases = {
      {"button, yes", true, true, true, mrYes, false, QDialog::Accepted, "Loud snore"},
      {"button, no", true, true, true, mrNo, false, QDialog::Accepted, "Snore"},
      {"button, cancel", true, true, true, mrCancel, true, 0, "Snore"},
      {"button, yes refused", true, true, false, mrYes, true, 0, "Snore"},
      {"title bar, yes", false, true, true, mrYes, false, QDialog::Accepted, "Loud snore"},
      {"title bar, no", false, true, true, mrNo, false, QDialog::Rejected, "Snore"},
      {"title bar, cancel", false, true, true, mrCancel, true, 0, "Snore"},
      {"title bar, yes refused", false, true, false, mrYes, true, 0, "Snore"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A dialog of its own for each case, since a case may close it and change its item.
    TFrmEditAnnotationsList Dialog;
    Dialog.Items().AddNew(ualtUser, "Resp", "Other", -1, -1, -1, "", true, false, "Snore", "", -1);
    Dialog.SetListKind(ualtUser);
    Dialog.show();
    // 0 is also the value of QDialog::Rejected, so a later Accepted can only come from the
    // closing.
    Dialog.setResult(0);
    Dialog.SelectItem(Dialog.Items().Items(0));
    Dialog.VTAnnotationsClick();
    Dialog.EdtText->setText("Loud snore");
    // Makes the validation fail after a Yes, which must keep the dialog open and the item as it
    // was.
    if (!C.ValidInput) Dialog.EdtDurationMax->setText("abc");
    Prompter.Prompts.clear();
    // The second answer dismisses the error box that follows a refused Yes; the other cases do not
    // use it.
    Prompter.Answers = {C.Answer, mrOk};
    if (C.CloseButton) {
      Dialog.BtnCloseClick();
    } else {
      Dialog.close();
    }
    ASSERT_FALSE(Prompter.Prompts.empty());
    EXPECT_EQ(Prompter.Prompts[0].Caption, C.CloseButton ? "Current annotation changed" : "Annotation(s) changed");
    EXPECT_EQ(Prompter.Prompts[0].Text,
              C.CloseButton ? "Do you want to save changes for current annotation?" : "Do you want to save changes?");
    EXPECT_EQ(Prompter.Prompts[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(Dialog.isVisible(), C.Open);
    if (!C.Open) {
      EXPECT_EQ(Dialog.result(), C.Result);
    }
    // Until it is saved, the new text lives in the edit box alone, so No, Cancel and a refused Yes
    // all leave "Snore" in the list.
    EXPECT_EQ(Dialog.Items().Items(0)->Text, C.Text);
  }
  // A saved change alone also asks when the title bar closes.
  Prompter.Prompts.clear();
  Prompter.Answers = {mrCancel};
  // The fixture's own editor, untouched by the loop. Saving ends the edit, so the question that
  // follows is about the changed list, not a pending item.
  Select("Snore");
  Editor.EdtHint->setText("Loud");
  Editor.BtnSaveChangesClick();
  Editor.close();
  EXPECT_TRUE(Editor.isVisible());
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Annotation(s) changed");
}

TEST_F(ListEditorTest, ShortcutEditorResultGoesIntoTheDetails) {
  Select("Apnea");
  std::string Given;
  // Stands in for running the dialog modally: it records what the dialog was given, adds a key as
  // a user would, and accepts. The cast throws if another kind of dialog is opened.
  Editor.ExecDialog = [&](QDialog& D) {
    auto& Shortcuts = dynamic_cast<TFrmEditShortcuts&>(D);
    Given = Shortcuts.GetShortcutsText();
    Shortcuts.LBShortcuts->addItem("F2");
    return int(QDialog::Accepted);
  };
  Editor.BtnEditShortCutsClick();
  EXPECT_EQ(Given, "\"a\"");
  EXPECT_EQ(Editor.EdtShortcuts->text().toStdString(), "\"a\";\"F2\"");
  // The result lands in the detail box as a pending edit; the item itself still has to be saved.
  EXPECT_EQ(Editor.EditState(), 1);
}

// Valid are -1, zero and positive numbers, with a comma or a point. The value -1 is matched with a
// small tolerance: an excess of 1e-13 passes, one of 0.001 does not.
TEST(AnnotationDurationTest, ValidTexts) {
  for (const auto& [Text, Valid] : std::vector<std::pair<std::string, bool>>{{"-1", true},
                                                                             {"0", true},
                                                                             {"2,5", true},
                                                                             {"2.5", true},
                                                                             {"1,000.5", true},
                                                                             {"-0.5", false},
                                                                             {"abc", false},
                                                                             {"", false},
                                                                             {"-2", false},
                                                                             {"-1.0000000000001", true},
                                                                             {"-1.001", false}}) {
    EXPECT_EQ(IsValidAnnotationDuration(Text), Valid) << Text;
  }
}

// ---- The shortcut editor ----

class ShortcutEditorTest : public ::testing::Test {
 protected:
  // The item "Taken" occupies "a" and "Ctrl+F3", which the capture test expects to be flagged as
  // duplicates. The dialog's own list is given with commas but comes back joined by semicolons.
  void SetUp() override {
    Items.AddNew(ualtUser, "C", "S", -1, -1, -1, "\"a\",\"Ctrl+F3\"", true, false, "Taken", "", -1);
    Dialog.SetItems(&Items);
    Dialog.SetShortcutsText("\"0\",\"w\"");
    Dialog.show();
    Dialog.activateWindow();
    // Qt matches window shortcuts in the active window alone; without this wait, the check that no
    // shortcut fired would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
  }
  void Capture(Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
    Dialog.EdtShortcut->setFocus();
    QTest::keyClick(Dialog.EdtShortcut, Key, Modifiers);
  }

  // Declared before the dialog, which is handed its address, so the list outlives it.
  TUserAnnotationList Items;
  TFrmEditShortcuts Dialog;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope{Prompter};
};

TEST_F(ShortcutEditorTest, PressedKeysAreNamedAndDuplicatesShown) {
  EXPECT_EQ(Dialog.LBShortcuts->count(), 2);
  EXPECT_EQ(Dialog.GetShortcutsText(), "\"0\";\"w\"");
  // No shortcut of the window may take a key from the box.
  int Fired = 0;
  // Ctrl+A is a hard case: the window has an action on it, and a line edit itself takes it as
  // "select all". The box must still capture it as a key.
  auto* SelectAll = new QAction(&Dialog);
  SelectAll->setShortcut(QKeySequence("Ctrl+A"));
  Dialog.addAction(SelectAll);
  QObject::connect(SelectAll, &QAction::triggered, [&] { ++Fired; });
  Dialog.BtnAddClick();
  struct TCase {
    const char* Name;
    Qt::Key Key;
    char Character;  // typed as this character when not 0 (the event then carries it as text)
    Qt::KeyboardModifiers Modifiers;
    const char* Text;
    bool Duplicate;
  };
  // Each key replaces the one before it in the box. Case and modifiers count: "A" does not clash
  // with "a", nor "Shift+Ctrl+F3" with "Ctrl+F3". The row "a" must stay last, because the key left
  // in the box is the one saved below.
  const std::vector<TCase> Cases = {
      {"Shift alone", Qt::Key_Shift, 0, Qt::ShiftModifier, "", false},
      {"Shift+A", Qt::Key_A, 'A', Qt::ShiftModifier, "A", false},
      {"Ctrl+A", Qt::Key_A, 0, Qt::ControlModifier, "Ctrl+A", false},
      {"Ctrl+F3", Qt::Key_F3, 0, Qt::ControlModifier, "Ctrl+F3", true},
      {"Shift+Ctrl+F3", Qt::Key_F3, 0, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+F3", false},
      {"Enter", Qt::Key_Return, 0, Qt::NoModifier, "Enter", false},
      {"a", Qt::Key_A, 'a', Qt::NoModifier, "a", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Character != 0) {
      Dialog.EdtShortcut->setFocus();
      QTest::keyClick(Dialog.EdtShortcut, C.Character, C.Modifiers);
    } else {
      Capture(C.Key, C.Modifiers);
    }
    EXPECT_EQ(Dialog.EdtShortcut->text().toStdString(), C.Text);
    // isHidden() reads the label's own state, whatever the visibility of its parents.
    EXPECT_EQ(!Dialog.LblDuplicate->isHidden(), C.Duplicate);
  }
  EXPECT_EQ(Fired, 0);
  EXPECT_TRUE(Dialog.isVisible()) << "Enter did not press a button";
  // A key in use is still saved.
  EXPECT_TRUE(Dialog.BtnSave->isEnabled());
  Dialog.BtnSaveClick();
  EXPECT_EQ(Dialog.GetShortcutsText(), "\"0\";\"w\";\"a\"");
  EXPECT_TRUE(Dialog.Changed());
}

// Starts from the keys "0" and "w" and turns them step by step into "F5" alone; the closing
// questions at the end rely on that changed list.
TEST_F(ShortcutEditorTest, EditingRemovingAndClosing) {
  Dialog.LBShortcuts->setCurrentRow(1);
  // Called directly, as selecting a row from code is not a click.
  Dialog.LBShortcutsClick();
  EXPECT_EQ(Dialog.EdtShortcut->text().toStdString(), "w");
  Capture(Qt::Key_F5, Qt::NoModifier);
  // The numbers differ from the annotation list editor: here 2 is the change of an existing entry,
  // there it is the adding of a new one.
  EXPECT_EQ(Dialog.EditState(), 2);
  EXPECT_FALSE(Dialog.LBShortcuts->isEnabled());
  Dialog.BtnCancelClick();
  EXPECT_EQ(Dialog.EdtShortcut->text().toStdString(), "w");
  // Cancelling kept the row selected, so this capture edits "w" again, and saving replaces it in
  // place rather than appending.
  Capture(Qt::Key_F5, Qt::NoModifier);
  Dialog.BtnSaveClick();
  EXPECT_EQ(Dialog.GetShortcutsText(), "\"0\";\"F5\"");
  Dialog.LBShortcuts->setCurrentRow(0);
  Dialog.LBShortcutsClick();
  Dialog.BtnRemoveClick();
  EXPECT_EQ(Dialog.GetShortcutsText(), "\"F5\"");
  // After a removal no entry is current, so there is nothing to remove until another is picked.
  EXPECT_FALSE(Dialog.BtnRemove->isEnabled());

  // The close button asks about the key being captured; the title bar about the list.
  Dialog.BtnAddClick();
  Capture(Qt::Key_F6, Qt::NoModifier);
  Prompter.Answers = {mrCancel};
  Dialog.BtnCloseClick();
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Prompter.Prompts.back().Caption, "Closing annotations editor");
  EXPECT_EQ(Prompter.Prompts.back().Text, "Do you want to save current changes?");
  // Drops the captured F6 first, so that the next question can only be about the list.
  Dialog.BtnCancelClick();
  Prompter.Answers = {mrCancel};
  // Sent to the dialog rather than to the capture box, Escape closes instead of being captured,
  // and must ask the same question as the title bar.
  QTest::keyClick(&Dialog, Qt::Key_Escape);
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Prompter.Prompts.back().Caption, "Shortcut(s) changed");
  Prompter.Answers = {mrNo};
  Dialog.close();
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace quorvel
