// The filter chain editor through its handlers with a scripted prompter: adding and setting a
// filter with its validation, the number reading, removal and reordering, the apply buttons,
// the picker of a filter type and the quick-add menu, and the log-float coding of a signal.
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/SignalDialogsSupport.h"
#include "foundation/Locale.h"
#include "foundation/Prompter.h"
#include "recording/filters/Filter.h"
#include "recording/filters/FilterFactory.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrmSelectFilterToAdd.h"

namespace quorvel {
namespace {

// Checks an editor that keeps a filter chain as a list of texts and builds a filter object for the
// single selected one. That object fills the setting fields; Set validates them and writes the
// text back into the list, while Cancel drops a filter that was just added. EditState tells the
// phases apart: 0 is idle, 1 follows an add and 2 follows typing. Most tests share one shown
// editor and compare the visible list, the joined filter text, the state and the focus after each
// handler. Selection comes before typing, because the fields belong to the current filter.
std::vector<std::string> Chain(const TFrameSampledSignalFilter& F) {
  std::vector<std::string> Items;
  for (int I = 0; I < F.LBSelectedFilters->count(); ++I)
    Items.push_back(F.LBSelectedFilters->item(I)->text().toStdString());
  return Items;
}

// A shown editor at 256 Hz in uV with a scripted prompter.
struct TEditorFixture : ::testing::Test {
  // Must stay ahead of Installed, which is built from it: members are initialised in the order of
  // their declaration.
  TScriptedPrompter Script;
  TScopedPrompter Installed{Script};
  TFrameSampledSignalFilter F;
  std::vector<uint8_t> States;
  void SetUp() override {
    // Needed for validation: at a rate of 0 the editor accepts no settings.
    F.SetSampleFrequency(256);
    F.SetDimension("uV");
    F.OnEditStateChange = [this](TFrameSampledSignalFilter*, uint8_t State) { States.push_back(State); };
    F.resize(600, 360);
    F.show();
  }
  // Types the values into the visible fields from the first one on and presses Set.
  void SetValues(const std::vector<const char*>& Values) {
    // Fills by position and checks no bounds, so Values may not be longer than the row of fields.
    // A locked field is written too, since setText ignores the enabled state; that is why the
    // notch values start with the gain.
    for (size_t I = 0; I < Values.size(); ++I) F.EdtSetting[I]->setText(Values[I]);
    F.BtnSetClick();
  }
  // Asks the window instead of the application, so the answer does not depend on the window being
  // active on the desktop.
  QWidget* Focus() const { return F.window()->focusWidget(); }
};

TEST_F(TEditorFixture, AddingANotchOpensItsSettingsUntilSetOrCancel) {
  F.AddFilter("NOTCH");
  // Until Set succeeds the chain shows the bare type name, without settings in brackets.
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"NOTCH"}));
  ASSERT_NE(F.CurrentFilter(), nullptr);
  const char* Names[] = {"FilterGain", "Center frequency", "Bandwidth (-3dB)"};
  for (size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_FALSE(F.EdtSetting[I]->isHidden());
    EXPECT_EQ(F.LblSetting[I]->text().toStdString(), Names[I]);
    EXPECT_EQ(F.LblDimension[I]->text().toStdString(), I == 0 ? "" : "Hz");
  }
  // A notch has three settings, so the fourth field stays hidden.
  EXPECT_TRUE(F.EdtSetting[3]->isHidden());
  EXPECT_FALSE(F.EdtSetting[0]->isEnabled());  // the gain of a notch is fixed
  // The focus skips the locked gain and lands on the first field the user can change.
  EXPECT_EQ(Focus(), F.EdtSetting[1]);
  EXPECT_EQ(F.EditState(), 1);
  EXPECT_EQ(States.back(), 1);
  EXPECT_TRUE(F.Changed());
  EXPECT_TRUE(F.BtnSet->isEnabled());
  EXPECT_TRUE(F.BtnCancel->isEnabled());
  // While settings are open, the list and the buttons that alter the chain are locked, so the
  // filter being edited cannot be swapped or removed underneath. The casts give the braced list
  // one common type.
  for (QWidget* Off : {static_cast<QWidget*>(F.LBSelectedFilters), static_cast<QWidget*>(F.BtnAdd),
                       static_cast<QWidget*>(F.BtnRemove), static_cast<QWidget*>(F.BtnRemoveAll)})
    EXPECT_FALSE(Off->isEnabled()) << Off->objectName().toStdString();

  F.BtnCancelClick();
  EXPECT_TRUE(Chain(F).empty());
  EXPECT_EQ(F.CurrentFilter(), nullptr);
  // The first label doubles as the place for this message when there is no filter to show.
  EXPECT_EQ(F.LblSetting[0]->text(), "No filter selected");
  EXPECT_TRUE(F.EdtSetting[0]->isHidden());
  EXPECT_EQ(F.EditState(), 0);
  EXPECT_FALSE(F.BtnSet->isEnabled());
  EXPECT_TRUE(F.BtnAdd->isEnabled());
  EXPECT_TRUE(Script.Prompts.empty());
}

TEST_F(TEditorFixture, SetWritesTheFilterTextOrNamesTheInvalidSetting) {
  Script.Answers = {mrOk};
  F.SetFilterText("LP(1/30)");
  F.AddFilter("NOTCH");
  // Gain 1 and centre 50 pass, while a bandwidth of 100 Hz is refused at this centre and rate. The
  // message must therefore name the third field and move the focus there.
  SetValues({"1", "50", "100"});
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Caption, "Invalid filter setting");
  EXPECT_EQ(Script.Prompts[0].Text, "The value for \"Bandwidth (-3dB)\" is invalid\r\n\r\nPlease try again");
  EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Focus(), F.EdtSetting[2]);
  EXPECT_EQ(F.EditState(), 2);  // typed after the add
  // A refused Set leaves the added item as a bare name and the rest of the chain as it was.
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"LP(1/30)", "NOTCH"}));

  SetValues({"1", "50", "1"});
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"LP(1/30)", "NOTCH(1/50/1)"}));
  EXPECT_EQ(F.GetFilterText(), "LP(1/30) NOTCH(1/50/1)");
  EXPECT_EQ(F.EditState(), 0);
  EXPECT_EQ(F.LBSelectedFilters->selectedItems().size(), 1);
  // The item just written stays current and selected at row 1, and the list is unlocked again.
  EXPECT_EQ(F.LBSelectedFilters->currentRow(), 1);
  EXPECT_TRUE(F.LBSelectedFilters->isEnabled());
  EXPECT_EQ(Script.Prompts.size(), 1u);

  // Without a sample frequency nothing is valid, and nothing is said either.
  F.SetSampleFrequency(0);
  F.SetFilterText("HP(1/1)");
  F.LBSelectedFilters->setCurrentRow(0);
  // Typing into a field of an existing filter is enough to open the edit; no add is involved.
  F.EdtSetting[1]->setText("2");
  EXPECT_EQ(F.EditState(), 2);
  F.BtnSetClick();
  // The refusal keeps the old text in the chain and the edit open, so the typed value is not lost.
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"HP(1/1)"}));
  EXPECT_EQ(F.EditState(), 2);
  EXPECT_EQ(Script.Prompts.size(), 1u);
}

TEST_F(TEditorFixture, NumbersReadWithEitherDecimalSeparator) {
  const struct {
    const char* Text;
    bool Valid;
  } Cases[] = {{"0,5", true},    {"0.5", true},  {" 0.5 ", true}, {"abc", false},
               {"1e999", false}, {"inf", false}, {"nan", false}};
  for (bool Comma : {false, true}) {
    // Scoped to one pass of the loop, so the next pass and the code after it do not inherit this
    // notation.
    const TScopedUserFormatSettings Locale(Comma ? DutchFormatSettings() : EnglishFormatSettings());
    for (const auto& C : Cases) {
      SCOPED_TRACE(::testing::Message() << C.Text << (Comma ? " (comma locale)" : ""));
      // The recorded prompts are cleared because the checks below look at index 0, and each
      // invalid case uses up one answer.
      Script.Prompts.clear();
      Script.Answers = {mrOk};
      // An invalid case ends with its edit still open, so the chain is loaded afresh to start each
      // case from HP(1/1).
      F.SetFilterText("HP(1/1)");
      F.LBSelectedFilters->setCurrentRow(0);
      SetValues({"1", C.Text});
      if (C.Valid) {
        // The chain text uses a point whatever the locale, as it is a stored notation; only the
        // fields follow the user's settings.
        EXPECT_EQ(Chain(F), (std::vector<std::string>{"HP(1/0.5)"}));
        EXPECT_TRUE(Script.Prompts.empty());
      } else {
        // These fail for different reasons: "abc" is no number, "1e999" exceeds the range of a
        // double, and "inf" and "nan" are not finite.
        ASSERT_EQ(Script.Prompts.size(), 1u);
        EXPECT_EQ(Script.Prompts[0].Caption, "Invalid format");
        EXPECT_EQ(Script.Prompts[0].Text, "The value you typed is not a valid number.\r\n\r\nPlease try again.");
        EXPECT_EQ(Focus(), F.EdtSetting[1]);
        EXPECT_EQ(Chain(F), (std::vector<std::string>{"HP(1/1)"}));
        EXPECT_EQ(F.EditState(), 2);
      }
    }
  }
  // The fields show the settings in the user's notation.
  const TScopedUserFormatSettings Comma(DutchFormatSettings());
  F.SetFilterText("HP(1/0.25)");
  F.LBSelectedFilters->setCurrentRow(0);
  EXPECT_EQ(F.EdtSetting[1]->text(), "0,25");
  // Filling the fields from a filter must not count as typing, or a mere selection would open an
  // edit.
  EXPECT_EQ(F.EditState(), 0);
}

TEST_F(TEditorFixture, ALoadedChainIsIdleAndUnchanged) {
  F.SetFilterText("  LP(1/30)   HP(1/0.5) LP(abc) ");
  // Runs of blanks separate the items and vanish from the joined text. "LP(abc)" is kept although
  // it gives no filter, so loading and saving does not lose it.
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"LP(1/30)", "HP(1/0.5)", "LP(abc)"}));
  EXPECT_EQ(F.GetFilterText(), "LP(1/30) HP(1/0.5) LP(abc)");
  EXPECT_EQ(F.CurrentFilter(), nullptr);
  EXPECT_EQ(F.LblSetting[0]->text(), "No filter selected");
  EXPECT_EQ(F.EditState(), 0);
  EXPECT_FALSE(F.Changed());
  // Remove needs a selection, while Remove all only needs a chain that is not empty.
  EXPECT_FALSE(F.BtnRemove->isEnabled());
  EXPECT_TRUE(F.BtnRemoveAll->isEnabled());
  // A text that gives no filter stays in the chain and shows no settings.
  F.LBSelectedFilters->setCurrentRow(2);
  EXPECT_EQ(F.CurrentFilter(), nullptr);
  EXPECT_EQ(F.LblSetting[0]->text(), "No filter selected");
  F.LBSelectedFilters->setCurrentRow(1);
  ASSERT_NE(F.CurrentFilter(), nullptr);
  // The filter object takes rate and unit from the editor, as the text carries neither.
  EXPECT_EQ(F.CurrentFilter()->GetSampleFrequency(), 256);
  EXPECT_EQ(F.CurrentFilter()->GetInputSignalPhysicalDimension(), "uV");
  EXPECT_TRUE(F.BtnRemove->isEnabled());
  // Several selected items edit nothing.
  F.LBSelectedFilters->item(0)->setSelected(true);
  EXPECT_EQ(F.CurrentFilter(), nullptr);
  F.SetFilterText("");
  EXPECT_TRUE(Chain(F).empty());
  EXPECT_EQ(F.GetFilterText(), "");
}

TEST_F(TEditorFixture, RemovingMakesTheItemBeforeCurrent) {
  const struct {
    int32_t Removed;
    std::vector<std::string> Left;
    int Current;
  } Cases[] = {
      {0, {"HP(1/1)", "LP(1/30)"}, 0},
      {1, {"NOTCH(1/50/1)", "LP(1/30)"}, 0},
      {2, {"NOTCH(1/50/1)", "HP(1/1)"}, 1},
  };
  // The new current row is the removed row minus one, but not below 0: removing 2 gives 1,
  // removing 1 gives 0, and removing 0 stays at 0, where the next item has moved up.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Removed);
    F.SetFilterText("NOTCH(1/50/1) HP(1/1) LP(1/30)");
    F.LBSelectedFilters->setCurrentRow(C.Removed);
    F.BtnRemoveClick();
    EXPECT_EQ(Chain(F), C.Left);
    EXPECT_EQ(F.LBSelectedFilters->currentRow(), C.Current);
    EXPECT_EQ(F.SelectedIndex(), C.Current);
    ASSERT_NE(F.CurrentFilter(), nullptr);
    // The filter object must be rebuilt for the new current item; a stale one would show the
    // settings of the removed filter.
    EXPECT_EQ(F.CurrentFilter()->GetFilterString(), C.Left[static_cast<size_t>(C.Current)]);
    EXPECT_TRUE(F.Changed());
    EXPECT_EQ(F.EditState(), 0);
  }
  F.BtnRemoveAllClick();
  EXPECT_TRUE(Chain(F).empty());
  EXPECT_EQ(F.CurrentFilter(), nullptr);
  EXPECT_FALSE(F.BtnRemoveAll->isEnabled());
}

TEST_F(TEditorFixture, DroppingOnAnItemMovesTheCurrentItemThere) {
  int Applied = 0;
  F.SetOnApply([&](TFrameSampledSignalFilter*) { ++Applied; });
  F.SetFilterText("LP(1/30) HP(1/1) NOTCH(1/50/1)");
  // A handler alone does not enable Apply; the chain must have changed as well.
  EXPECT_FALSE(F.BtnApply->isEnabled());
  F.LBSelectedFilters->setCurrentRow(2);
  const auto Drop = [&](QPoint At) {
    QMimeData Data;
    // The payload is empty: the type marks the drag as the list's own, and the item that moves is
    // the current one.
    Data.setData(TFilterListBox::MimeType, QByteArray());
    // The application hands a drop to the widget that accepted the drag's entry.
    QDragEnterEvent Enter(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F.LBSelectedFilters->viewport(), &Enter);
    QDropEvent Event(QPointF(At), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F.LBSelectedFilters->viewport(), &Event);
  };
  // Below the last item: nothing happens.
  Drop(F.LBSelectedFilters->visualItemRect(F.LBSelectedFilters->item(2)).bottomLeft() + QPoint(4, 20));
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"LP(1/30)", "HP(1/1)", "NOTCH(1/50/1)"}));
  EXPECT_FALSE(F.Changed());

  Drop(F.LBSelectedFilters->visualItemRect(F.LBSelectedFilters->item(0)).center());
  // The item goes from row 2 to row 0 and the two others shift down by one, keeping their order.
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"NOTCH(1/50/1)", "LP(1/30)", "HP(1/1)"}));
  EXPECT_EQ(F.LBSelectedFilters->currentRow(), 0);
  EXPECT_EQ(F.LBSelectedFilters->selectedItems().size(), 1);
  EXPECT_EQ(F.SelectedIndex(), 0);
  ASSERT_NE(F.CurrentFilter(), nullptr);
  EXPECT_EQ(F.CurrentFilter()->GetFilterString(), "NOTCH(1/50/1)");
  EXPECT_TRUE(F.Changed());
  EXPECT_TRUE(F.BtnApply->isEnabled());
  F.BtnApplyClick();
  EXPECT_EQ(Applied, 1);
  // Applying makes the present chain the new unchanged state.
  EXPECT_FALSE(F.Changed());
}

TEST_F(TEditorFixture, ApplyButtonsFollowChangedStateAndHandlers) {
  const auto Nothing = [](TFrameSampledSignalFilter*) {};
  const struct {
    // Each button needs its own handler. Apply and Cancel changes also need a changed chain, while
    // Apply to needs an unchanged one. With the three handlers set, an unchanged chain enables
    // only Apply to, and a changed chain enables the other two.
    bool OnApply, OnApplyTo, OnCancel, Changed;
    bool Apply, ApplyTo, CancelChanges;
  } Cases[] = {
      {true, true, true, false, false, true, false},    {true, true, true, true, true, false, true},
      {false, false, false, true, false, false, false}, {false, true, false, false, false, true, false},
      {true, false, true, true, true, false, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.OnApply << C.OnApplyTo << C.OnCancel << C.Changed);
    TFrameSampledSignalFilter E;
    // The explicit TNotify gives both branches of the conditional one type; nullptr stands for no
    // handler.
    E.SetOnApply(C.OnApply ? TFrameSampledSignalFilter::TNotify(Nothing) : nullptr);
    E.SetOnApplyTo(C.OnApplyTo ? TFrameSampledSignalFilter::TNotify(Nothing) : nullptr);
    E.SetOnCancelChanges(C.OnCancel ? TFrameSampledSignalFilter::TNotify(Nothing) : nullptr);
    E.SetChanged(C.Changed);
    EXPECT_EQ(E.BtnApply->isEnabled(), C.Apply);
    EXPECT_EQ(E.BtnApplyTo->isEnabled(), C.ApplyTo);
    EXPECT_EQ(E.BtnCancelChanges->isEnabled(), C.CancelChanges);
  }
  // Hidden apply buttons for the dialogs that embed the editor alone.
  F.SetShowApplyButtons(false);
  for (QWidget* W : {static_cast<QWidget*>(F.Bevel), static_cast<QWidget*>(F.BtnApply),
                     static_cast<QWidget*>(F.BtnApplyTo), static_cast<QWidget*>(F.BtnCancelChanges)})
    EXPECT_TRUE(W->isHidden());
  // A disabled editor offers nothing to add; enabled again it does.
  F.setEnabled(false);
  F.setEnabled(true);
  EXPECT_TRUE(F.BtnAdd->isEnabled());
}

TEST_F(TEditorFixture, ThePickerAndTheQuickMenuAddFilters) {
  TFrmSelectFilterToAdd Picker;
  ASSERT_EQ(Picker.LBAvailableFilters->count(), FilterTypeCount);
  EXPECT_EQ(Picker.LBAvailableFilters->item(0)->text(), "LP (First order low-pass)");
  EXPECT_EQ(Picker.LBAvailableFilters->item(2)->text(), "NOTCH (Single notch)");
  EXPECT_FALSE(Picker.BtnOk->isEnabled());
  EXPECT_EQ(Picker.GetSelectedFilterName(), "");
  // The name comes back without the description in brackets, in the form AddFilter takes.
  Picker.LBAvailableFilters->setCurrentRow(26);
  EXPECT_TRUE(Picker.BtnOk->isEnabled());
  EXPECT_EQ(Picker.GetSelectedFilterName(), "EDFFLOATANTILOG");
  Picker.LBAvailableFiltersDblClick();
  EXPECT_EQ(Picker.result(), QDialog::Accepted);

  // Add... shows the picker; its choice is added, a cancel adds nothing.
  std::vector<int> Results = {QDialog::Rejected, QDialog::Accepted};
  // Stands in for running the dialog, so no event loop blocks the test. Row 1 is picked in both
  // rounds, which shows that a rejected dialog adds nothing even with a type selected. Each call
  // uses up one result.
  F.ShowModal = [&](QDialog& Dialog) {
    auto& Shown = dynamic_cast<TFrmSelectFilterToAdd&>(Dialog);
    Shown.LBAvailableFilters->setCurrentRow(1);
    const int Result = Results.front();
    Results.erase(Results.begin());
    return Result;
  };
  F.BtnAddClick();
  EXPECT_TRUE(Chain(F).empty());
  F.BtnAddClick();
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"HP"}));
  EXPECT_EQ(F.EditState(), 1);
  // Drops the pending HP, so the menu below starts from an empty chain.
  F.BtnCancelClick();

  const QList<QAction*> Items = F.pmQuickAdd->actions();
  ASSERT_EQ(Items.size(), 5);
  EXPECT_EQ(Items[2]->text(), "NOTCH \t(Single notch)");
  // The tooltip holds the bare type name, while the text adds a tab and the description.
  EXPECT_EQ(Items[4]->toolTip(), "BP");
  Items[3]->trigger();
  EXPECT_EQ(Chain(F), (std::vector<std::string>{"ABS"}));
  EXPECT_EQ(Focus(), F.EdtSetting[0]);  // a rectifier has only its gain
}

TEST(FilterEditorLogFloat, ALogFloatFilterTakesTheSignalsCoding) {
  TScriptedPrompter Script;
  const TScopedPrompter Installed(Script);
  test::TSignalDialogsScreen S;
  TEDFCalibrationToSignalsLink* Sound = S.AddRow("Sound", "Pa", {test::Sound});
  TEDFCalibrationToSignalsLink* Level = S.AddRow("Level", "dBA", {test::Level});
  const struct {
    TEDFCalibrationToSignalsLink* Row;
    const char* Setting3;
    const char* Setting4;
    const char* Output;
  } Cases[] = {{Sound, "2e-05", "0.1151292546497023", "Pa"}, {Level, "0.001", "0.1", "dBA"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Output);
    TFrameSampledSignalFilter F;
    auto* Signal = C.Row->GetSource(0)->GetSamplesCombiSignal();
    // Set on the signal before the editor sees it, to show that SetSamplesSignal loads the chain
    // and rate from the signal without marking a change.
    Signal->SetFilterText("HP(1/0.5)");
    F.SetSamplesSignal(Signal);
    EXPECT_EQ(F.SampleFrequency(), 256);
    EXPECT_EQ(Chain(F), (std::vector<std::string>{"HP(1/0.5)"}));
    EXPECT_FALSE(F.Changed());
    F.AddFilter("EDFFLOATANTILOG");
    ASSERT_NE(F.CurrentFilter(), nullptr);
    // The two rows give different settings and output units for the same filter type, so these
    // must come from the signal and not from fixed defaults of the type.
    EXPECT_DOUBLE_EQ(F.CurrentFilter()->GetSetting(3), std::stod(C.Setting3));
    EXPECT_EQ(F.CurrentFilter()->GetSetting(4), std::stod(C.Setting4));
    EXPECT_EQ(F.CurrentFilter()->GetOutputSignalPhysicalDimension(), C.Output);
    // Field positions do not follow setting numbers: this field shows setting 4. Cutting at 17
    // characters leaves 15 significant digits, 0.115129254649702 for the first row, while the
    // short "0.1" passes whole.
    EXPECT_EQ(F.EdtSetting[2]->text().toStdString(), std::string(C.Setting4).substr(0, 17));
    EXPECT_EQ(F.EditState(), 1);
  }
}

}  // namespace
}  // namespace quorvel
