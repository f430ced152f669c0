// The scoring tool windows: the annotation palette (tabs, grouping, sorting, keys, the lock
// column, free text, shortcuts-only mode, list editing), the sleep-staging pad (layout,
// captions, automatic paging) and the selection-percentage window, with their placements.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "foundation/Exceptions.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "viewer/shell/scoring/AnnotationTreeModel.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmEditAnnotationsList.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {
namespace {

using testsupport::TScopedEnvironment;
using testsupport::TTempFolder;

// What a window handed to its OnUseAnnotation (the items themselves may be temporary).
struct TUsed {
  std::string Text;
  // An item without an action code carries -1 here, as the user's own notes and "Apnea" do in the
  // expectations below.
  int32_t ActionId;
  TUserAnnotationsListType Kind;
  // Memberwise equality lets a test compare the whole vector of calls at once, so order, number
  // and content are all checked together.
  bool operator==(const TUsed&) const = default;
};

// GoogleTest finds this operator through the namespace of TUsed and prints the fields when a
// comparison fails, instead of raw bytes. The kind appears as its enum number.
std::ostream& operator<<(std::ostream& Out, const TUsed& U) {
  return Out << "{\"" << U.Text << "\", " << U.ActionId << ", " << static_cast<int>(U.Kind) << "}";
}

// The texts of a node's children (the tree's top level for the root).
std::vector<std::string> ChildTexts(const TAnnotationTreeNode& Node) {
  // The texts keep the order of the tree, so a caller can test sorting with them. Grandchildren
  // are not included.
  std::vector<std::string> Texts;
  for (const auto& Child : Node.Children) Texts.push_back(Child->Text);
  return Texts;
}

// Returns the first child whose text matches exactly, or nullptr. The node belongs to the tree
// model, so the tests look it up again after a change that rebuilds the tree instead of keeping
// the pointer.
const TAnnotationTreeNode* Child(const TAnnotationTreeNode& Node, const std::string& Text) {
  for (const auto& C : Node.Children) {
    if (C->Text == Text) return C.get();
  }
  return nullptr;
}

// The global settings over a temporary folder, for the tests of placements and paging.
class TScoringSettings {
 public:
  // The folders must be redirected before Open, so that the settings are created over the
  // temporary folder.
  TScoringSettings() {
    test::SetSettingsFolders(Env, Folder.Path());
    Open();
  }
  // The settings are freed while the redirected environment and the folder still exist. Only then
  // is the environment put back for the tests that follow.
  ~TScoringSettings() {
    FreeSettings();
    Env.Restore();
  }
  // A copy would free the one global settings object a second time.
  TScoringSettings(const TScoringSettings&) = delete;
  TScoringSettings& operator=(const TScoringSettings&) = delete;
  void Open() { CreateSettings(Folder / "common/Quorvel/quorvel.ini"); }
  // Closes and opens the settings again, so that only what reached the files is seen.
  void Reopen() {
    FreeSettings();
    Open();
  }

  // Declared before Env and therefore destroyed after it, so the folder outlives both the settings
  // and the changed environment.
  TTempFolder Folder;
  TScopedEnvironment Env;
};

// Each case starts with a palette that holds the built-in list for scoring method 0. Items the
// palette uses are recorded in Used, and keys that no item takes are recorded in Sunk.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Palette = std::make_unique<TFrmAddUserAnnotationList>();
    Palette->resize(300, 480);
    // Text, code and kind are copied during the call, because the lock codes and the free text
    // arrive as temporary items.
    Palette->OnUseAnnotation = [this](QObject*, TUserAnnotationListItem* Item) {
      Used.push_back({Item->Text, Item->ActionId, Item->ListKind});
    };
    Palette->KeyDownSink = [this](uint16_t& Key, TShiftState, bool FromPalette) {
      // The modifier keys pressed on their own pass too; the cases look at the others.
      if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) Sunk.push_back(Key);
      EXPECT_TRUE(FromPalette);
    };
    // The palette loads a list by file name, so the built-in resource text is first written to the
    // temporary folder.
    const std::string File = Folder.MakeFile("rk.xml", UserAnnotationResourceText("XMLDefaultRKUserAnnotations"));
    // A fatal failure in SetUp keeps the test body from running, so no case works on an empty
    // palette.
    ASSERT_TRUE(Palette->LoadListFromFile(ualtProgramDefault, File));
  }
  const TAnnotationTreeNode& Root() { return Palette->TreeModel().Root(); }
  // Finds the first item with this text in list order, then asks the model for its node. The
  // result is nullptr both when no item has the text and when the item exists but is filtered out
  // of the tree, as "EEG arousal" is with shortcuts only.
  const TAnnotationTreeNode* ItemNode(const std::string& Text) {
    for (int32_t I = 0; I < Palette->Items().Count(); ++I) {
      if (Palette->Items().Items(I)->Text == Text) return Palette->TreeModel().FindItemNode(Palette->Items().Items(I));
    }
    return nullptr;
  }
  // Calls the click handler with a model index, so no pixel position is needed. Column 0 holds the
  // text, 1 the lock and 2 the shortcuts. The ASSERT leaves only this helper, so the test itself
  // goes on after a missing node.
  void Click(const std::string& Text, int Column) {
    const TAnnotationTreeNode* Node = ItemNode(Text);
    ASSERT_NE(Node, nullptr) << Text;
    Palette->VTAnnotationsClick(Palette->TreeModel().IndexOfNode(Node, Column));
  }
  // A key typed into the tree, as the user types it.
  void Type(char Character, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    // The tree needs the focus first, because keys are not taken as shortcuts while the free text
    // box has it.
    Palette->VTAnnotations->setFocus();
    QTest::keyClick(Palette->VTAnnotations, Character, Modifiers);
  }
  // For keys that have no character to type, such as F5 or Return, and for combinations with Ctrl.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Palette->VTAnnotations->setFocus();
    QTest::keyClick(Palette->VTAnnotations, Key, Modifiers);
  }
  // Appends an item through the palette, which takes ownership. The returned pointer is valid only
  // as long as the palette keeps the item. ActionId stays at its default, which the expectations
  // show to be -1.
  TUserAnnotationListItem* Add(TUserAnnotationsListType Kind, const std::string& Category,
                               const std::string& SubCategory, const std::string& Text,
                               const std::string& ShortCuts = "", bool Sticky = false) {
    auto Item = std::make_unique<TUserAnnotationListItem>();
    Item->ListKind = Kind;
    Item->Category = Category;
    Item->SubCategory = SubCategory;
    Item->Text = Text;
    Item->ShortCuts = ShortCuts;
    Item->Sticky = Sticky;
    Item->UserEditable = true;
    TUserAnnotationListItem* Raw = Item.get();
    Palette->AddItem(std::move(Item));
    return Raw;
  }

  TTempFolder Folder;
  std::unique_ptr<TFrmAddUserAnnotationList> Palette;
  std::vector<TUsed> Used;
  std::vector<uint16_t> Sunk;
};

TEST_F(PaletteTest, TabsChooseTheKindShown) {
  // Gives the User tab something to show. The Laboratory tab stays empty on purpose.
  Add(ualtUser, "Mine", "Own", "My note");
  ASSERT_EQ(Palette->TCCategories->count(), 4);
  // The Actions tab does not exist until the first action is added, which takes the count from 4
  // to 5.
  Palette->AddAction("Next page", 20, "Pages on", false, "n");
  ASSERT_EQ(Palette->TCCategories->count(), 5);
  Palette->AddAction("Previous page", 21, "Pages back", false, "");
  EXPECT_EQ(Palette->TCCategories->count(), 5) << "the tab is added once";
  struct TCase {
    int Tab;
    const char* Caption;
    TUserAnnotationsListType Kind;
    std::vector<std::string> TopLevel;
  };
  // Categories are not shown yet, so the top level consists of subcategories such as "EEG" and
  // "Own". The All tab has one "Actions" node for the two actions, while their own tab lists them
  // directly at the top.
  const std::vector<TCase> Cases = {
      {0, "All", ualtAll, {"Actions", "General", "EEG", "Sleepstaging", "Limb Movements", "Respiratory Events", "Own"}},
      {1, "Default", ualtProgramDefault, {"General", "EEG", "Sleepstaging", "Limb Movements", "Respiratory Events"}},
      {2, "Laboratory", ualtLaboratory, {}},
      {3, "User", ualtUser, {"Own"}},
      {4, "Actions", ualtAction, {"Next page", "Previous page"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Caption);
    // Changing the tab is enough to rebuild the tree for the new kind, so no further call is
    // needed before reading it.
    Palette->TCCategories->setCurrentIndex(C.Tab);
    EXPECT_EQ(Palette->TCCategories->tabText(C.Tab).toStdString(), C.Caption);
    EXPECT_EQ(Palette->TabKind(), C.Kind);
    std::vector<std::string> Top = ChildTexts(Root());
    // Both sides are sorted, so this test checks which nodes are present and not their order.
    std::sort(Top.begin(), Top.end());
    std::vector<std::string> Expected = C.TopLevel;
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Top, Expected);
  }
}

TEST_F(PaletteTest, GroupsFollowCategoriesSubcategoriesAndShortcuts) {
  // One call has to tick the entry in the main menu and the one in the other menu alike.
  Palette->MenuItem_ShowCategoriesClick();
  EXPECT_TRUE(Palette->MenuItem_MainShowCatagories->isChecked());
  EXPECT_TRUE(Palette->MenuItem_ShowCategories->isChecked());
  // A category without subcategories lists its items directly.
  Add(ualtUser, "Notes", "", "Patient awake");
  Add(ualtUser, "Notes", "", "Snoring");
  const TAnnotationTreeNode* Notes = Child(Root(), "Notes");
  ASSERT_NE(Notes, nullptr);
  EXPECT_EQ(ChildTexts(*Notes), (std::vector<std::string>{"Patient awake", "Snoring"}));
  // One item with a subcategory hides those without one.
  Add(ualtUser, "Notes", "Sounds", "Talking");
  Notes = Child(Root(), "Notes");
  ASSERT_NE(Notes, nullptr);
  // "Patient awake" and "Snoring" are still in the list but no longer in the tree, because
  // "Talking" brought in a subcategory.
  EXPECT_EQ(ChildTexts(*Notes), (std::vector<std::string>{"Sounds"}));
  EXPECT_EQ(ChildTexts(*Notes->Children[0]), (std::vector<std::string>{"Talking"}));

  // Shortcuts only: items without keys go, and with them the groups left empty.
  const TAnnotationTreeNode* Psg = Child(Root(), "PSG");
  ASSERT_NE(Psg, nullptr);
  EXPECT_NE(Child(*Psg, "General"), nullptr);
  EXPECT_NE(ItemNode("EEG arousal"), nullptr);
  // The handler toggles, so the same call further down switches the filter off again.
  Palette->MenuItem_ShowshortcutsonlyClick();
  Psg = Child(Root(), "PSG");
  ASSERT_NE(Psg, nullptr);
  // "General" and "EEG" have no item with a key and disappear. The remaining groups come in
  // alphabetical order, although the list holds the sleep stages before the limb movements.
  EXPECT_EQ(ChildTexts(*Psg), (std::vector<std::string>{"Limb Movements", "Respiratory Events", "Sleepstaging"}));
  EXPECT_EQ(ItemNode("EEG arousal"), nullptr);
  // None of the three notes has a key, so the whole category goes along with its subcategory.
  EXPECT_EQ(Child(Root(), "Notes"), nullptr);
  Palette->MenuItem_ShowshortcutsonlyClick();

  // A collapsed group stays collapsed across rebuilds (another tab and back).
  const auto Expanded = [&](const std::string& Category, const std::string& Sub) {
    // The group is looked up on each call, because a rebuild replaces the nodes. The category must
    // exist, as its node is dereferenced unchecked.
    const TAnnotationTreeNode* Group = Child(*Child(Root(), Category), Sub);
    return Palette->VTAnnotations->isExpanded(Palette->TreeModel().IndexOfNode(Group));
  };
  // Groups start out expanded, so the later EXPECT_FALSE can only come from the collapse.
  EXPECT_TRUE(Expanded("PSG", "Sleepstaging"));
  Palette->VTAnnotations->collapse(Palette->TreeModel().IndexOfNode(Child(*Child(Root(), "PSG"), "Sleepstaging")));
  Palette->TCCategories->setCurrentIndex(1);
  Palette->TCCategories->setCurrentIndex(0);
  EXPECT_FALSE(Expanded("PSG", "Sleepstaging"));
  // A sibling that was not collapsed must stay open, which shows that the state is remembered per
  // group.
  EXPECT_TRUE(Expanded("PSG", "EEG"));
}

TEST_F(PaletteTest, HeaderClicksSortIgnoringCaseWithItemlessNodesLast) {
  // Items without subcategories, so that the "All" tab shows them beside the actions' group.
  Palette->Items().Clear();
  Add(ualtUser, "U", "", "beta", "\"x\"");
  Add(ualtUser, "U", "", "Alpha", "\"Z\"");
  Add(ualtUser, "U", "", "gamma", "");
  Add(ualtUser, "U", "", "Delta", "\"y\"");
  Palette->AddAction("Next", 20, "", false, "n");
  // Without a sort column the items keep the order in which they were added. The last case below
  // compares with this same list.
  const std::vector<std::string> Unsorted = ChildTexts(Root());
  ASSERT_EQ(Unsorted, (std::vector<std::string>{"Actions", "beta", "Alpha", "gamma", "Delta", "Next"}));
  struct TCase {
    int Column;
    Qt::MouseButton Button;
    std::vector<std::string> Order;
  };
  // The cases build on each other. A first left click on a column sorts it upwards and a second
  // reverses it, a click on another column starts upwards again, and the right button drops the
  // sorting. In column 2 "gamma" has no key and comes first. "Next" follows "Alpha" because its
  // key n is stored without quotes, and a quote character sorts before any letter.
  const std::vector<TCase> Cases = {
      {0, Qt::LeftButton, {"Actions", "Alpha", "beta", "Delta", "gamma", "Next"}},
      {0, Qt::LeftButton, {"Next", "gamma", "Delta", "beta", "Alpha", "Actions"}},
      // By the stored key texts; the group without an item after every item.
      {2, Qt::LeftButton, {"gamma", "beta", "Delta", "Alpha", "Next", "Actions"}},
      {2, Qt::RightButton, Unsorted},
  };
  for (const TCase& C : Cases) {
    Palette->VTAnnotationsHeaderClick(C.Column, C.Button);
    EXPECT_EQ(ChildTexts(Root()), C.Order) << C.Column << " " << C.Button;
  }
  // A sort column of -1 means unsorted.
  EXPECT_EQ(Palette->TreeModel().SortColumn(), -1);
}

TEST_F(PaletteTest, KeysUseTheFirstItemWithTheirText) {
  // Items added here come after the built-in ones, so a built-in item with the same key would win
  // over them.
  Add(ualtUser, "U", "", "Marked", "\"Ctrl+A\"");
  Add(ualtUser, "U", "", "Function", "\"F5\"");
  struct TCase {
    const char* Name;
    std::function<void()> Send;
    std::vector<TUsed> Used;
    std::vector<uint16_t> Sunk;
  };
  // Items are matched by the text of the key, while the sink receives a key code. Shift+w
  // therefore matches no item, since the list has only a small w, and arrives as the code 'W'. F6
  // arrives as VK_F1 + 5. The key m belongs to both "Movement Time" and "Mixed apnea", and the
  // earlier item is used.
  const std::vector<TCase> Cases = {
      {"m is movement time, not mixed apnea", [&] { Type('m'); }, {{"Movement Time", 6, ualtProgramDefault}}, {}},
      {"Shift+w is W, which no item has", [&] { Type('W', Qt::ShiftModifier); }, {}, {'W'}},
      {"question mark", [&] { Type('?', Qt::ShiftModifier); }, {{"Sleep stage ?", 7, ualtProgramDefault}}, {}},
      {"Ctrl+A", [&] { Press(Qt::Key_A, Qt::ControlModifier); }, {{"Marked", -1, ualtUser}}, {}},
      {"F5", [&] { Press(Qt::Key_F5); }, {{"Function", -1, ualtUser}}, {}},
      {"an unknown key reaches the sink once", [&] { Press(Qt::Key_F6); }, {}, {VK_F1 + 5}},
      {"nothing while the free text has the focus",
       [&] {
         Palette->CBFreeText->setFocus();
         QTest::keyClick(Palette->CBFreeText, 'm');
       },
       {},
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both records are emptied before each key, so that a key handled twice or left over from the
    // previous case would show.
    Used.clear();
    Sunk.clear();
    C.Send();
    EXPECT_EQ(Used, C.Used);
    EXPECT_EQ(Sunk, C.Sunk);
  }
  EXPECT_EQ(Palette->CBFreeText->currentText().toStdString(), "m") << "typed into the box";

  // From the main window: an item's key is used, others are not handed back.
  Used.clear();
  Sunk.clear();
  Palette->VTAnnotations->setFocus();
  // The text "2" selects the item, and the key code is what the palette sets to 0 once it has used
  // the key. The caller can tell from this that nothing is left to handle.
  TScoringKey Two{'2', 0, "2"};
  Palette->FormKeyDown(Two);
  EXPECT_EQ(Two.Key, 0);
  TScoringKey Down{VK_DOWN, 0, ""};
  Palette->FormKeyDown(Down);
  // An unused key keeps its code, so the caller can go on with it.
  EXPECT_EQ(Down.Key, VK_DOWN);
  EXPECT_EQ(Used, (std::vector<TUsed>{{"Sleep stage 2", 2, ualtProgramDefault}}));
  // The unused key must not go to the sink either, since it came from the main window in the first
  // place.
  EXPECT_TRUE(Sunk.empty());

  // Enter uses the selected node's item.
  Used.clear();
  // Return works on the current node and not on a shortcut, so the node has to be selected first.
  Palette->VTAnnotations->setCurrentIndex(Palette->TreeModel().IndexOfNode(ItemNode("Hypopnea")));
  Press(Qt::Key_Return);
  EXPECT_EQ(Used, (std::vector<TUsed>{{"Hypopnea", -1, ualtProgramDefault}}));
}

TEST_F(PaletteTest, LockColumnLocksStickyItemsOnce) {
  // "Apnea" is a sticky item, so a click in its lock column both uses and locks it.
  Click("Apnea", 1);
  ASSERT_NE(Palette->LockedItem(), nullptr);
  EXPECT_EQ(Palette->LockedItem()->Text, "Apnea");
  const QModelIndex Lock = Palette->TreeModel().IndexOfNode(ItemNode("Apnea"), 1);
  const QModelIndex OtherLock = Palette->TreeModel().IndexOfNode(ItemNode("Hypopnea"), 1);
  // Copies of a QIcon share their cache key, so equal keys mean the very image of the locked state
  // without comparing pixels.
  EXPECT_EQ(Lock.data(Qt::DecorationRole).value<QIcon>().cacheKey(), Palette->LockImage(1).cacheKey());
  EXPECT_NE(OtherLock.data(Qt::DecorationRole).value<QIcon>().cacheKey(), Palette->LockImage(1).cacheKey());
  EXPECT_FALSE(Palette->TreeModel().IndexOfNode(ItemNode("Sleep stage 2"), 1).data(Qt::DecorationRole).isValid())
      << "no image for an item that cannot be locked";
  // A second click on the same lock only releases it. The item is not used again.
  Click("Apnea", 1);
  EXPECT_EQ(Palette->LockedItem(), nullptr);
  // A click elsewhere unlocks and uses; the action code marks the lock state each time.
  Click("Hypopnea", 1);
  Click("Sleep stage 2", 0);
  EXPECT_EQ(Palette->LockedItem(), nullptr);
  // Locking reports the item first and then the locked code. Releasing the lock on "Apnea" reports
  // the unlocked code alone. The click on "Sleep stage 2" reports that stage before the unlocked
  // code for "Hypopnea". The codes travel as temporary items with an empty text.
  EXPECT_EQ(Used, (std::vector<TUsed>{{"Apnea", -1, ualtProgramDefault},
                                      {"", cPaletteItemLocked, ualtTemporary},
                                      {"", cPaletteItemUnlocked, ualtTemporary},
                                      {"Hypopnea", -1, ualtProgramDefault},
                                      {"", cPaletteItemLocked, ualtTemporary},
                                      {"Sleep stage 2", 2, ualtProgramDefault},
                                      {"", cPaletteItemUnlocked, ualtTemporary}}));
  // "Sleep stage R" is not sticky and has no lock image, yet it can be locked by its action code.
  Palette->LockItemByActionId(5);
  ASSERT_NE(Palette->LockedItem(), nullptr);
  EXPECT_EQ(Palette->LockedItem()->Text, "Sleep stage R");
  Palette->UnlockItem();
  EXPECT_EQ(Palette->LockedItem(), nullptr);
}

TEST_F(PaletteTest, FreeTextIsUsedTrimmedAndRemembered) {
  // Only blanks are left with nothing after trimming, so no item is used. The count of 1 below
  // shows that they were not remembered either.
  Palette->CBFreeText->setEditText("   ");
  Palette->BtnUseClick();
  EXPECT_TRUE(Used.empty());
  Palette->CBFreeText->setEditText("  Bathroom break \t");
  // This time the button itself is clicked, which also covers its connection to the handler.
  QTest::mouseClick(Palette->BtnUse, Qt::LeftButton);
  EXPECT_EQ(Used, (std::vector<TUsed>{{"Bathroom break", -1, ualtTemporary}}));
  // The box is emptied for the next text, while the used text moves to the drop-down list in its
  // trimmed form.
  EXPECT_EQ(Palette->CBFreeText->currentText().toStdString(), "");
  ASSERT_EQ(Palette->CBFreeText->count(), 1);
  EXPECT_EQ(Palette->CBFreeText->itemText(0).toStdString(), "Bathroom break");
}

TEST_F(PaletteTest, TheMouseLeavingMakesItTranslucentAndRemembersTheFreeTextFocus) {
  // Keeps the palette away from the cursor, which is then put near the corner of the screen. The
  // enter and leave handlers are called directly.
  Palette->move(400, 300);
  QCursor::setPos(5, 5);
  // The constant is an alpha value out of 255, while Qt takes an opacity from 0 to 1.
  EXPECT_DOUBLE_EQ(Palette->windowOpacity(), cPaletteAlphaInactive / 255.0);
  Palette->FormMouseEnter();
  EXPECT_DOUBLE_EQ(Palette->windowOpacity(), 1.0);
  Palette->CBFreeText->setFocus();
  // Not while the screen is being dragged on.
  Palette->SetContainerDragging(true);
  // The palette stays opaque here, because a leave during a drag is ignored.
  Palette->FormMouseLeave();
  EXPECT_DOUBLE_EQ(Palette->windowOpacity(), 1.0);
  Palette->SetContainerDragging(false);
  Palette->FormMouseLeave();
  EXPECT_DOUBLE_EQ(Palette->windowOpacity(), cPaletteAlphaInactive / 255.0);
  // Moves the focus away while the mouse is outside. The next enter must bring it back to the free
  // text box, which had it when the mouse left.
  Palette->VTAnnotations->setFocus();
  Palette->FormMouseEnter();
  // An editable combo box hands its focus to an inner line edit, so either widget counts.
  EXPECT_TRUE(Palette->CBFreeText->isAncestorOf(Palette->focusWidget()) ||
              Palette->focusWidget() == Palette->CBFreeText);
  // After the free text was used the tree keeps the focus.
  Palette->CBFreeText->setEditText("x");
  // Using the text ends the memory of its focus. Without that, the next enter would take the keys
  // away from the tree again.
  Palette->BtnUseClick();
  Palette->FormMouseLeave();
  Palette->FormMouseEnter();
  EXPECT_EQ(Palette->focusWidget(), Palette->VTAnnotations);
}

TEST_F(PaletteTest, ShortcutsOnlyNarrowsTheWindowAndHidesTheTextColumn) {
  const int Width = Palette->width();
  // Read before the column is hidden, as a hidden section reports a size of 0.
  const int TextColumn = Palette->VTAnnotations->header()->sectionSize(0);
  Palette->MenuItem_ShowshortcutsonlyClick();
  EXPECT_TRUE(Palette->ShortcutsOnly());
  EXPECT_TRUE(Palette->MenuItem_MainShowShortcutsonly->isChecked());
  // The window shrinks by exactly the hidden column, so the lock and shortcut columns keep their
  // widths.
  EXPECT_EQ(Palette->width(), Width - TextColumn);
  EXPECT_TRUE(Palette->VTAnnotations->header()->isSectionHidden(0));
  EXPECT_FALSE(Palette->VTAnnotations->header()->isSectionHidden(1));
  // The palette is never shown in this test, so isVisible would be false in any case. isHidden
  // tells whether the panel itself was hidden.
  EXPECT_TRUE(Palette->PnlBottom->isHidden());
  Palette->MenuItem_ShowshortcutsonlyClick();
  EXPECT_EQ(Palette->width(), Width);
  EXPECT_FALSE(Palette->VTAnnotations->header()->isSectionHidden(0));
  EXPECT_FALSE(Palette->PnlBottom->isHidden());
}

TEST_F(PaletteTest, AnEditedListReplacesItsKindAndIsSavedOnce) {
  // Sticky, so that it can be locked below. The edit then has to replace an item the palette still
  // points at.
  Add(ualtUser, "Mine", "Own", "Old note", "\"q\"", true);
  // An item of another kind, which must survive when the user's list is replaced.
  Add(ualtLaboratory, "Lab", "Ours", "Lab note", "\"k\"");
  Palette->SetListEditable(ualtUser, true);
  EXPECT_TRUE(Palette->MenuItem_EditUser->isEnabled());
  EXPECT_FALSE(Palette->MenuItem_EditLaboratory->isEnabled());
  std::vector<TUserAnnotationsListType> Saved;
  // Handled already arrives as true. The handler only records the kind, so the number of entries
  // is the number of saves.
  Palette->OnSaveList = [&](QObject*, TUserAnnotationsListType Kind, bool& Handled) {
    EXPECT_TRUE(Handled);
    Saved.push_back(Kind);
  };
  Palette->MenuItem_ShowCategoriesClick();
  Click("Old note", 1);
  ASSERT_NE(Palette->LockedItem(), nullptr);

  // The editor receives the user kind only; it renames the note and closes.
  std::string Caption;
  int32_t Received = -1;
  // Stands in for the modal run of the dialog, which would wait for a user. It drives the editor
  // directly and returns its result.
  Palette->ExecDialog = [&](QDialog& D) {
    // A cast to a reference throws if the palette opens some other dialog, so the test fails here
    // instead of going on with a wrong type.
    auto& Editor = dynamic_cast<TFrmEditAnnotationsList&>(D);
    Caption = Editor.windowTitle().toStdString();
    // The count is taken before the edit and must be 1, as neither the laboratory item nor the
    // built-in ones belong to the edited kind.
    Received = Editor.Items().Count();
    Editor.ShowItem(Editor.Items().Items(0));
    Editor.EdtText->setText("New note");
    Editor.BtnCloseClick();  // asks nothing: the edit is saved first
    return Editor.result();
  };
  TScriptedPrompter Prompter;
  Prompter.Answers = {mrYes};
  // The scripted prompter is in place before the editor opens, so no message box can wait for a
  // user.
  TScopedPrompter Scope(Prompter);
  Palette->MenuItem_EditClick(ualtUser);
  EXPECT_EQ(Caption, "User Annotations List Editor");
  EXPECT_EQ(Received, 1);
  EXPECT_EQ(Saved, (std::vector<TUserAnnotationsListType>{ualtUser}));
  // The locked item was freed with the old list, so the lock has to go too.
  EXPECT_EQ(Palette->LockedItem(), nullptr);
  EXPECT_EQ(ItemNode("Old note"), nullptr);
  EXPECT_NE(ItemNode("New note"), nullptr);
  EXPECT_NE(ItemNode("Lab note"), nullptr);
  EXPECT_NE(ItemNode("Sleep stage W"), nullptr);

  // Nothing points at the freed items: keys, the lock column and the tree work on.
  Used.clear();
  // The renamed note kept its key q and its sticky flag. The key gives the first entry expected
  // below, the first click the next two and the second click only the unlocked code.
  Type('q');
  Click("New note", 1);
  Click("New note", 1);
  EXPECT_EQ(Used, (std::vector<TUsed>{{"New note", -1, ualtUser},
                                      {"New note", -1, ualtUser},
                                      {"", cPaletteItemLocked, ualtTemporary},
                                      {"", cPaletteItemUnlocked, ualtTemporary}}));

  // An editor closed without changes saves nothing.
  Palette->ExecDialog = [](QDialog& D) {
    dynamic_cast<TFrmEditAnnotationsList&>(D).BtnCloseClick();
    return D.result();
  };
  Palette->MenuItem_EditClick(ualtUser);
  // The size is still 1 from the first edit, so closing an unchanged editor did not call
  // OnSaveList.
  EXPECT_EQ(Saved.size(), 1u);
}

// ---- The pad ----

class PadTest : public ::testing::Test {
 protected:
  // Called by the tests and not in a SetUp, because setting the handler already sends the state of
  // automatic paging, which one test checks.
  void Connect() {
    Pad->SetOnUseAnnotation([this](QObject*, TUserAnnotationListItem* Item) {
      Used.push_back({Item->Text, Item->ActionId, Item->ListKind});
    });
  }
  // GoogleTest builds a new fixture for each test, so each one gets its own pad.
  std::unique_ptr<TFrmSleepStaging> Pad = std::make_unique<TFrmSleepStaging>();
  std::vector<TUsed> Used;
};

TEST_F(PadTest, ButtonsFillTwoRowsByTheScoringMethod) {
  struct TCase {
    uint8_t Method;
    int Width;
    int Height;
  };
  // 301 and 97 do not divide evenly by the number of columns and rows, so they show how the odd
  // pixels are spread.
  const std::vector<TCase> Cases = {{0, 240, 150}, {0, 301, 97}, {0, 123, 400},
                                    {1, 240, 150}, {1, 301, 97}, {1, 100, 61}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << int(C.Method) << " at " << C.Width << "x" << C.Height);
    Pad->SetScoringMethod(C.Method);
    Pad->resize(C.Width, C.Height);
    // Qt holds back the resize event of a widget that is not shown, so the layout handler is
    // called directly.
    Pad->FormResize();
    const int Panel = Pad->PnlButtons->height();
    const int PerRow = C.Method == 0 ? 4 : 3;
    // Whole-pixel edges of an even split: floor(k * size / parts), in integers.
    int Shown = 0;
    for (int B = 0; B < 8; ++B) {
      // Buttons 3 and 4 are "Sleep stage 4" and "Movement Time", which scoring method 1 does not
      // have.
      const bool Hidden = C.Method == 1 && (B == 3 || B == 4);
      EXPECT_EQ(Pad->SpeedButtons[B]->isHidden(), Hidden) << B;
      if (Hidden) continue;
      // The row follows the button's own number, while the column counts only the buttons shown.
      // With method 1, buttons 0 to 2 fill the first row and 5 to 7 the second, where button 5 has
      // Shown 3 and so column 0.
      const int Row = B / 4;
      const int Column = Shown++ % PerRow;
      const int Top = Panel + Row * (C.Height - Panel) / 2;
      const int Bottom = Panel + (Row + 1) * (C.Height - Panel) / 2;
      // Multiplying before dividing makes neighbours share an edge, with no gap or overlap. A
      // width of 301 in four columns has its edges at 0, 75, 150, 225 and 301, so the last button
      // is 76 wide and the others 75.
      const int Left = Column * C.Width / PerRow;
      const int Right = (Column + 1) * C.Width / PerRow;
      EXPECT_EQ(Pad->SpeedButtons[B]->geometry(), QRect(Left, Top, Right - Left, Bottom - Top)) << B;
    }
  }
  // Only the methods 0 and 1 have a layout. Another number raises an error instead of giving some
  // default bounds.
  EXPECT_THROW(StagingButtonBounds(2, 200, 100, 20), EProgram);
}

TEST_F(PadTest, CaptionsGiveTheStagesActions) {
  Connect();
  ASSERT_EQ(Used, (std::vector<TUsed>{{"", cAutoPageOn, ualtTemporary}})) << "paging sent at connection";
  Used.clear();
  // The buttons are clicked in their own order, which gives the codes 1, 2, 3, 4, 6, 0, 5 and 7.
  // The code thus follows the caption and not the position.
  for (QToolButton* Button : Pad->SpeedButtons) Button->click();
  EXPECT_EQ(Used, (std::vector<TUsed>{{"Sleep stage 1", 1, ualtProgramDefault},
                                      {"Sleep stage 2", 2, ualtProgramDefault},
                                      {"Sleep stage 3", 3, ualtProgramDefault},
                                      {"Sleep stage 4", 4, ualtProgramDefault},
                                      {"Movement Time", 6, ualtProgramDefault},
                                      {"Sleep stage W", 0, ualtProgramDefault},
                                      {"Sleep stage R", 5, ualtProgramDefault},
                                      {"Sleep stage ?", 7, ualtProgramDefault}}));
  // An action the list lacks is made up for the click.
  Pad->Items().Clear();
  Used.clear();
  // Button 5 is stage W with code 0. The code still arrives, but with an empty text and the
  // temporary kind, as there is no item to take them from.
  Pad->SpeedButtons[5]->click();
  EXPECT_EQ(Used, (std::vector<TUsed>{{"", 0, ualtTemporary}}));
  // An unknown caption counts as the unscored stage, whose code is 7.
  EXPECT_EQ(StagingActionOfCaption("x"), 7);
}

TEST(PadSettingsTest, AutomaticPagingComesFromTheSettingsAndGoesBack) {
  struct TCase {
    const char* Stored;
    bool Checked;
  };
  // "sometimes" is neither of the two stored words and falls back to automatic paging being on.
  for (const TCase& C : {TCase{"False", false}, TCase{"True", true}, TCase{"sometimes", true}}) {
    SCOPED_TRACE(C.Stored);
    TScoringSettings Settings;
    // Stored before the pad is built, because the check box already has its state before any
    // handler is connected.
    GetSettings().SetValue(kvSleepAnalysisAutopage, C.Stored, slUser);
    std::vector<int32_t> Actions;
    auto Pad = std::make_unique<TFrmSleepStaging>();
    EXPECT_EQ(Pad->CBAutoPage->isChecked(), C.Checked);
    // Connecting sends the current state at once, so Actions holds one entry before the click adds
    // the opposite one.
    Pad->SetOnUseAnnotation([&](QObject*, TUserAnnotationListItem* Item) { Actions.push_back(Item->ActionId); });
    Pad->CBAutoPage->click();
    EXPECT_EQ(Actions,
              (std::vector<int32_t>{C.Checked ? cAutoPageOn : cAutoPageOff, C.Checked ? cAutoPageOff : cAutoPageOn}));
    // The pad is destroyed before the settings are reopened, so anything it stores at the end of
    // its life is in the files too.
    Pad.reset();
    Settings.Reopen();
    EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisAutopage, slUser, ""), C.Checked ? "False" : "True");
  }
}

// ---- The percentage window and the placements ----

TEST(SelectionPercentageTest, ShowsTheValueGivenAndStoresItClamped) {
  TFrmShowSelectionPercentage Window;
  // The stored value is limited to 0 to 100, but the label shows what was given. So 112 is kept as
  // 100 and shown as "112%", and -4 is kept as 0 and shown as "-4%".
  for (const auto& [Given, Stored, Shown] :
       std::vector<std::tuple<int32_t, int32_t, std::string>>{{112, 100, "112%"}, {37, 37, "37%"}, {-4, 0, "-4%"}}) {
    Window.SetPercentage(Given);
    EXPECT_EQ(Window.Percentage(), Stored);
    EXPECT_EQ(Window.LblSelectedPercentage->text().toStdString(), Shown);
  }
}

TEST(ScoringPlacementsTest, EachWindowGetsBackItsBounds) {
  TScoringSettings Settings;
  const QRect Bounds(40, 50, 260, 170);
  // Builds a window, moves it, destroys it, reopens the settings and builds it again, so the
  // bounds can only come from the files. ShowFirst shows the window before its bounds are set and
  // again before they are read.
  const auto RoundTrip = [&](const std::function<std::unique_ptr<QWidget>()>& Make, bool ShowFirst) {
    {
      // The inner block ends the window's life before the settings are reopened.
      std::unique_ptr<QWidget> Window = Make();
      if (ShowFirst) Window->show();
      Window->setGeometry(Bounds);
    }
    Settings.Reopen();
    std::unique_ptr<QWidget> Again = Make();
    if (ShowFirst) Again->show();
    return Again->geometry();
  };
  EXPECT_EQ(RoundTrip([] { return std::make_unique<TFrmAddUserAnnotationList>(); }, false), Bounds);
  EXPECT_EQ(RoundTrip([] { return std::make_unique<TFrmShowSelectionPercentage>(); }, false), Bounds);
  // The pad is the one window that is shown in both rounds. The other two have their bounds right
  // after construction.
  EXPECT_EQ(RoundTrip([] { return std::make_unique<TFrmSleepStaging>(); }, true), Bounds);
}

}  // namespace
}  // namespace quorvel
