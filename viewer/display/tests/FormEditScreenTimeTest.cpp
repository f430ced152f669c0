// The screen-time dialog through its setters and handlers (never shown modally).
#include "viewer/display/dialogs/FormEditScreenTime.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "foundation/DateTime.h"
#include "foundation/Prompter.h"
#include "foundation/gui/controls/MaskEditFixed.h"

namespace quorvel {
namespace {

// Drives the screen-time dialog by calling its setters and handlers and by changing its edits'
// texts, then reads back the times, texts, unit, enabled states and dialog result. Times are built
// as seconds from midnight of one fixed day, so values of 86400 and above fall on the next day,
// and are turned back into short texts for comparison. The fixture supplies a dialog with a range;
// tests that need another range or none build their own. Error boxes go to a scripted prompter,
// which has to be installed before the handler that raises them runs.
const TDateTime Day = EncodeDate(2024, 3, 14);

IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Day, Seconds); }

// Prints the day of the month but neither month nor year, so 30.5 hours after midnight reads "15
// 06:30:00". A null time gives "nil", which lets the tables expect a missing time as text.
std::string Clock(const IHPDateTime& T) { return T ? HPDateTimeToStrLCID("dd hh:nn:ssss", T, EnglishLCID, -1) : "nil"; }

std::string Str(const QString& S) { return S.toStdString(); }

// A dialog for the demo night's range, 22:30 to 06:30.
struct TDialog : ::testing::Test {
  TFormEditScreenTime Form;
  void SetUp() override {
    Form.SetRangeStart(At(22.5L * 3600));
    Form.SetRangeEnd(At(30.5L * 3600));
  }
  // Calls the show handler directly, so the dialog is filled without a window having to appear.
  void Open(long double Start, long double End) {
    Form.SetStartTime(At(Start));
    Form.SetEndTime(At(End));
    Form.FormShow();
  }
};

TEST_F(TDialog, TheDurationFollowsStartAndEnd) {
  struct TCase {
    long double Seconds;
    const char* Text;
    int32_t Unit;
    bool Ok;
  };
  // The unit chosen is the largest that gives a whole number: 5400 s is 1.5 hours, so it becomes
  // 90 minutes, while 7200.5 s fits no larger unit and stays in seconds. An end at or before the
  // start leaves the duration empty and OK off.
  const TCase Cases[] = {
      {5400, "90", tuMinutes, true},  {7200, "2", tuHours, true},  {7200.5L, "7200.5", tuSeconds, true},
      {2 * 86400, "2", tuDays, true}, {-60, "", tuSeconds, false}, {0, "", tuSeconds, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // A new dialog for each row keeps the unit and text of the previous row out of the result.
    TFormEditScreenTime F;
    F.SetStartTime(At(23 * 3600));
    F.SetEndTime(At(23 * 3600 + C.Seconds));
    EXPECT_EQ(Str(F.EdtDuration->text()), C.Text);
    EXPECT_EQ(F.CBTimeUnits->currentIndex(), C.Unit);
    EXPECT_EQ(F.BtnOk->isEnabled(), C.Ok);
  }
}

TEST_F(TDialog, TheEditsShowEnglishUpperCaseTexts) {
  Open(23 * 3600 + 0.25L, 24 * 3600);
  EXPECT_EQ(Form.EdtStartDate->Text(), "14-MAR-2024");
  // Empty fraction positions show blanks.
  EXPECT_EQ(Form.EdtStartTime->EditText(), "23:00:00.25       ");
  EXPECT_EQ(Form.EdtEndDate->Text(), "15-MAR-2024");
  // Nine fraction positions follow the point: a whole second leaves all nine blank, the .25 above
  // leaves seven.
  EXPECT_EQ(Form.EdtEndTime->EditText(), "00:00:00.         ");
  EXPECT_EQ(Str(Form.LblStartDateFormat->text()), "dd-MMM-yyyy");
  EXPECT_EQ(Str(Form.LblEndTimeFormat->text()), "hh:mm:ss[.fraction]");
  EXPECT_EQ(Str(Form.CBTimeUnits->itemText(5)), "days:hh:mm:ss.ticks");
}

TEST_F(TDialog, TypedDurationsMoveTheEnd) {
  Open(23 * 3600, 24 * 3600);
  struct TCase {
    int32_t Unit;
    const char* Text;
    const char* End;
    bool Ok;
  };
  // The rows share one dialog and their order matters. The start stays at 23:00 on the 14th;
  // adding 1 day and 2 hours gives 01:00 on the 16th, and the last two rows expect that same end
  // because their texts do not move it.
  const TCase Cases[] = {
      {tuMinutes, "30", "14 23:30:00", true},
      {tuHours, "1,5", "15 00:30:00", true},  // a decimal comma
      {tuSeconds, "0.25", "14 23:00:00.25", true},
      {tuTime, "1:30:00", "15 00:30:00", true},
      {tuDaysTime, "1:2:00:00", "16 01:00:00", true},
      {tuMinutes, "x", "16 01:00:00", false},  // unreadable: the end stays, OK goes off
      {tuMinutes, "-5", "16 01:00:00", true},  // a number, but not above zero
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The typed text is read in the selected unit, so the unit is set first and the end is checked
    // only after both.
    Form.CBTimeUnits->setCurrentIndex(C.Unit);
    Form.EdtDuration->setText(C.Text);
    EXPECT_EQ(Clock(Form.EndTime()), C.End);
    EXPECT_EQ(Form.BtnOk->isEnabled(), C.Ok);
  }
  // The end's edits must follow as well: the table left the end on the 16th, and 30 minutes from
  // 23:00 brings the date text back to the 14th.
  Form.CBTimeUnits->setCurrentIndex(tuMinutes);
  Form.EdtDuration->setText("30");
  EXPECT_EQ(Form.EdtEndDate->Text(), "14-MAR-2024");
  EXPECT_EQ(Form.EdtEndTime->EditText(), "23:30:00.         ");
}

TEST_F(TDialog, TypedStartsAndEnds) {
  Open(23 * 3600, 23.5L * 3600);  // 30 minutes
  // A new start keeps a whole-number duration.
  Form.EdtStartTime->SetText("01:00:00.");
  EXPECT_EQ(Clock(Form.StartTime()), "14 01:00:00");
  EXPECT_EQ(Clock(Form.EndTime()), "14 01:30:00");
  // A blank inside the time reads as "0".
  Form.EdtStartTime->SetText("01:2 :00.5");
  EXPECT_EQ(Clock(Form.StartTime()), "14 01:20:00.5");
  // A new end changes the duration.
  Form.EdtEndTime->SetText("03:20:00.5");
  // 03:20:00.5 less 01:20:00.5 is exactly 7200 s, so the unit changes from minutes to hours.
  EXPECT_EQ(Str(Form.EdtDuration->text()), "2");
  EXPECT_EQ(Form.CBTimeUnits->currentIndex(), tuHours);
  // An unreadable start empties it and switches OK off.
  Form.EdtStartDate->SetText("31-FEB-2024");
  // The 31st of February has the right form but is no calendar day. The start becomes null instead
  // of keeping the last valid time.
  EXPECT_EQ(Form.StartTime(), nullptr);
  EXPECT_FALSE(Form.BtnOk->isEnabled());
}

TEST(ReadScreenTime, DateAndTimeTexts) {
  struct TCase {
    const char* Date;
    const char* Time;
    const char* Result;
  };
  // Month names are accepted in lower case too. A blank in a later digit position counts as 0, so
  // "22:3 :0 " is 22:30:00, while a time cut short, an unknown month or hour 25 gives null.
  const TCase Cases[] = {
      {"14-MAR-2024", "22:30:00.5", "14 22:30:00.5"},
      {"14-mar-2024", "22:30:00,5", "14 22:30:00.5"},  // a decimal comma
      {"14-MAR-2024", "22:3 :0 ", "14 22:30:00"},
      {"14-MAR-2024", "2 :30:00", "nil"},  // a blank among the first two is not a digit
      {"14-MAR-2024", "2", "nil"},
      {"14-XYZ-2024", "22:30:00", "nil"},
      {"14-MAR-2024", "25:00:00", "nil"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Date) + " " + C.Time);
    EXPECT_EQ(Clock(ReadScreenTime(C.Date, C.Time)), C.Result);
  }
}

TEST_F(TDialog, TheAvailableRangeInTheSelectedUnit) {
  // With no start or end set the unit is still seconds. The range is 8 hours: 28800 seconds, 0.33
  // days after rounding, or 0:8:0:00.
  Form.FormShow();
  EXPECT_EQ(Str(Form.LblAvailableDurationValue->text()), " 28800");
  EXPECT_EQ(Str(Form.LblRangeTimeUnits->text()), "seconds");
  EXPECT_EQ(Str(Form.LblAvailableDateTimeRange->text()), "from 14-MAR-2024 22:30:00 till 15-MAR-2024 06:30:00");
  Form.CBTimeUnits->setCurrentIndex(tuDays);
  EXPECT_EQ(Str(Form.LblAvailableDurationValue->text()), " 0.33");
  Form.CBTimeUnits->setCurrentIndex(tuDaysTime);
  EXPECT_EQ(Str(Form.LblAvailableDurationValue->text()), " 0:8:0:00");
  EXPECT_EQ(Str(Form.LblRangeTimeUnits->text()), "days:hh:mm:ss.ticks");

  // With a single bound there is no duration to show, so the label holds a sentence instead.
  // FormShow is not called here: the range setters alone must update the label.
  TFormEditScreenTime OnlyStart, OnlyEnd;
  OnlyStart.SetRangeStart(At(22.5L * 3600));
  OnlyEnd.SetRangeEnd(At(30.5L * 3600));
  EXPECT_EQ(Str(OnlyStart.LblAvailableDurationValue->text()), "Values after 14-MAR-2024 22:30:00 are valid");
  EXPECT_EQ(Str(OnlyEnd.LblAvailableDurationValue->text()), "Values before 15-MAR-2024 06:30:00 are valid");
}

TEST_F(TDialog, ALockedStartLeavesEndAndDurationFree) {
  Open(23 * 3600, 24 * 3600);
  Form.SetStartLocked(true);
  EXPECT_FALSE(Form.EdtStartDate->isEnabled());
  EXPECT_FALSE(Form.EdtStartTime->isEnabled());
  EXPECT_TRUE(Form.EdtEndTime->isEnabled());
  EXPECT_TRUE(Form.EdtDuration->isEnabled());
  Form.SetStartLocked(false);
  EXPECT_TRUE(Form.EdtStartDate->isEnabled());
}

TEST_F(TDialog, OkRefusesAStartOutsideTheRangeAndAnEndBeforeIt) {
  struct TCase {
    const char* Name;
    long double Start, End;
    const char* Caption;
    const char* Text;
  };
  // In the third row the start lies exactly on the range start and passes; only the end at that
  // same moment is refused. In the last row an end at 07:00 is accepted although the range stops
  // at 06:30. A null caption marks a row that must be accepted without a prompt.
  const TCase Cases[] = {
      {"start before the range", 22 * 3600, 23 * 3600, "Invalid screenstart",
       "The specified screenstart is outside the specified range"},
      {"start after the range", 31 * 3600, 32 * 3600, "Invalid screenstart",
       "The specified screenstart is outside the specified range"},
      {"end at the range start", 22.5L * 3600, 22.5L * 3600, "Invalid screenend",
       "The specified screenend is outside the specified range"},
      {"end after the range", 30 * 3600, 31 * 3600, nullptr, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScriptedPrompter Script;
    Script.Answers = {mrOk};
    // Has to be in place before BtnOkClick, so that the error box is answered and recorded by the
    // script.
    TScopedPrompter Installed(Script);
    TFormEditScreenTime F;
    F.SetRangeStart(At(22.5L * 3600));
    F.SetRangeEnd(At(30.5L * 3600));
    F.SetStartTime(At(C.Start));
    F.SetEndTime(At(C.End));
    F.setResult(QDialog::Rejected);
    F.BtnOkClick();
    if (C.Caption == nullptr) {
      EXPECT_TRUE(Script.Prompts.empty());
      EXPECT_EQ(F.result(), QDialog::Accepted);
      continue;
    }
    ASSERT_EQ(Script.Prompts.size(), 1u);
    EXPECT_EQ(Script.Prompts[0].Caption, C.Caption);
    EXPECT_EQ(Script.Prompts[0].Text, C.Text);
    EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(F.result(), QDialog::Rejected);
  }
  Form.BtnCancelClick();
  EXPECT_EQ(Form.result(), QDialog::Rejected);
}

// Escape cancels the dialog from whichever control has the focus; a masked edit that was
// changed first takes its text back, and the next Escape cancels.
TEST_F(TDialog, EscapeCancelsTheDialog) {
  const auto Escape = [](QWidget* W) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(W, &Press);
  };
  for (QWidget* W : std::initializer_list<QWidget*>{Form.EdtStartDate, Form.EdtStartTime, Form.EdtEndDate,
                                                    Form.EdtEndTime, Form.EdtDuration, Form.CBTimeUnits}) {
    SCOPED_TRACE(Str(W->objectName()));
    Open(23 * 3600, 24 * 3600);
    // -1 is neither Accepted nor Rejected, so the Rejected found below must have been set by
    // Escape.
    Form.setResult(-1);
    Form.show();
    // Events are sent straight to the widget, so the test does not depend on the window system
    // giving it the focus.
    QFocusEvent In(QEvent::FocusIn);
    QApplication::sendEvent(W, &In);
    Escape(W);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Rejected);
  }
  Open(23 * 3600, 24 * 3600);
  Form.show();
  QFocusEvent In(QEvent::FocusIn);
  // Focus arrives before the text is changed, as it would for a user; the edit then has 23:00:00
  // to return to.
  QApplication::sendEvent(Form.EdtStartTime, &In);
  Form.EdtStartTime->SetText("23:30:00");
  Escape(Form.EdtStartTime);
  // The first Escape is used up by the edit, which restores its text; only the second reaches the
  // dialog.
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Str(Form.EdtStartTime->text()).substr(0, 8), "23:00:00");
  Escape(Form.EdtStartTime);
  EXPECT_FALSE(Form.isVisible());
}

}  // namespace
}  // namespace quorvel
