// The screen-time dialog: its controls, the texts of times and durations, and the handlers
// that keep start, end and duration consistent.
#include "viewer/display/dialogs/FormEditScreenTime.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/controls/MaskEditFixed.h"

namespace quorvel {

namespace {

// Lets the user type a time window as start, end and duration, and recalculates one from the
// others. FStartTime and FEndTime hold the result and are null while their texts do not read. A
// changed start or duration moves the end, and a changed end rewrites the duration. Texts the
// dialog writes itself are wrapped in TUpdating, whose count stops the handlers from answering
// their own changes. OK is enabled only with both times and a readable duration, and the range is
// checked when it is clicked.
constexpr const char* DateFormat = "dd-mmm-yyyy";
constexpr const char* TimeFormat = "hh:nn:ssss";
constexpr const char* DateTimeFormat = "dd-mmm-yyyy hh:nn:ssss";
// Day, month and year; hours, minutes, seconds and up to nine fraction digits.
constexpr const char* DateMask = ">00-LLL-0000;1; ";
constexpr const char* TimeMask = "00\\:00\\:00.999999999;1; ";
// The time formats of the units 4 and 5.
constexpr const char* UnitFormats[] = {"h:n:ssss", "ddddddd:h:n:ssss"};
// The order must match the tu constants, because the selected index is used as the unit. The first
// four also index TimeUnits, and the last two, less tuTime, index UnitFormats.
constexpr const char* UnitItems[] = {"seconds", "minutes", "hours", "days", "hh:mm:ss.ticks", "days:hh:mm:ss.ticks"};

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The character goes through unsigned char because toupper is undefined for negative values, which
// bytes beyond ASCII can be.
std::string Upper(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
  return S;
}

std::string DateText(const IHPDateTime& T) { return Upper(HPDateTimeToStrLCID(DateFormat, T, EnglishLCID, -1)); }

std::string TimeText(const IHPDateTime& T) { return Upper(HPDateTimeToStrLCID(TimeFormat, T, EnglishLCID, -1)); }

// A decimal comma reads as the English point.
std::string WithPoint(std::string Text) {
  std::replace(Text.begin(), Text.end(), ',', '.');
  return Text;
}

// Strictly earlier, so equal times give false. Both times must be set, which the callers test
// first.
bool Before(const IHPDateTime& A, const IHPDateTime& B) { return A->Compare(B, opCmpLT); }

// The time text of a unit of 4 or 5 as seconds; -1 when it does not read.
long double UnitTimeSeconds(int32_t Unit, const std::string& Text) {
  IHPDateTime Value;
  // Unit must be tuTime or tuDaysTime: 4 and 5 select entries 0 and 1, and any other value would
  // read outside the array.
  if (!TryStrToHPDateTimeLCID(WithPoint(Trim(Text)), UnitFormats[Unit - tuTime], Value, EnglishLCID)) return -1;
  // The date part counts whole days: 1 day and 7384 seconds of the day give 86400 + 7384 = 93784.
  return static_cast<long double>(Value->DatePart()) * 86400 + Value->SecondsOfDay();
}

}  // namespace

IHPDateTime ReadScreenTime(const std::string& DateStr, const std::string& TimeStr) {
  std::string Time = WithPoint(TimeStr);
  // Places the user left blank count as zeros: "12:3 :05" becomes "12:30:05", and blanks after a
  // fraction become trailing zeros. The length test comes first because the two characters are
  // read by index.
  if (Time.size() >= 3 && Time[0] != ' ' && Time[1] != ' ') std::replace(Time.begin(), Time.end(), ' ', '0');
  // Date and time are each checked against their own format before they are joined and converted.
  // Null is the one sign of failure, and the edit handlers store it as the new time.
  if (!IsValidDateTimeStr(DateStr, DateFormat, EnglishLCID) ||
      !IsValidHPDateTimeStrLCID(Time, TimeFormat, EnglishLCID)) {
    return nullptr;
  }
  IHPDateTime Result;
  if (!TryStrToHPDateTimeLCID(DateStr + " " + Time, DateTimeFormat, Result, EnglishLCID)) return nullptr;
  return Result;
}

// The controls belong to the two panels and the panels to the dialog, so Qt deletes them with it
// and the raw pointers need no clean-up.
TFormEditScreenTime::TFormEditScreenTime(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FormEditScreenTime");
  setWindowTitle("Screen time");

  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  const auto MakeLabel = [this](const char* Name, const char* Text) {
    auto* Label = new QLabel(Text, PnlClient);
    Label->setObjectName(Name);
    return Label;
  };
  const auto MakeEdit = [this](const char* Name, const char* Mask) {
    auto* Edit = new TMaskEditFixed(PnlClient);
    Edit->setObjectName(Name);
    Edit->SetEditMask(Mask);
    return Edit;
  };
  LblScreenStartDate = MakeLabel("LblScreenStartDate", "Start date:");
  LblScreenStartTime = MakeLabel("LblScreenStartTime", "Start time:");
  LblScreenEndDate = MakeLabel("LblScreenEndDate", "End date:");
  LblScreenEndTime = MakeLabel("LblScreenEndTime", "End time:");
  LblScreenDuration = MakeLabel("LblScreenDuration", "Duration:");
  LblStartDateFormat = MakeLabel("LblStartDateFormat", "");
  LblStartTimeFormat = MakeLabel("LblStartTimeFormat", "");
  LblEndDateFormat = MakeLabel("LblEndDateFormat", "");
  LblEndTimeFormat = MakeLabel("LblEndTimeFormat", "");
  LblAvailableRange = MakeLabel("LblAvailableRange", "Available:");
  LblAvailableDurationValue = MakeLabel("LblAvailableDurationValue", "");
  LblAvailableDateTimeRange = MakeLabel("LblAvailableDateTimeRange", "");
  LblRangeTimeUnits = MakeLabel("LblRangeTimeUnits", "");
  LblUnknown = MakeLabel("LblUnknown", "");
  LblUnknown->hide();
  EdtStartDate = MakeEdit("EdtStartDate", DateMask);
  EdtStartTime = MakeEdit("EdtStartTime", TimeMask);
  EdtEndDate = MakeEdit("EdtEndDate", DateMask);
  EdtEndTime = MakeEdit("EdtEndTime", TimeMask);
  EdtDuration = new QLineEdit(PnlClient);
  EdtDuration->setObjectName("EdtDuration");
  CBTimeUnits = new QComboBox(PnlClient);
  CBTimeUnits->setObjectName("CBTimeUnits");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  // Enter anywhere in the dialog clicks this button, but not while UpdateOkButton has it disabled.
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");

  auto* Grid = new QGridLayout(PnlClient);
  const auto Row = [Grid](int R, QWidget* A, QWidget* B, QWidget* C) {
    Grid->addWidget(A, R, 0);
    Grid->addWidget(B, R, 1);
    Grid->addWidget(C, R, 2);
  };
  Row(0, LblScreenStartDate, EdtStartDate, LblStartDateFormat);
  Row(1, LblScreenStartTime, EdtStartTime, LblStartTimeFormat);
  Row(2, LblScreenEndDate, EdtEndDate, LblEndDateFormat);
  Row(3, LblScreenEndTime, EdtEndTime, LblEndTimeFormat);
  Row(4, LblScreenDuration, EdtDuration, CBTimeUnits);
  Row(5, LblAvailableRange, LblAvailableDurationValue, LblRangeTimeUnits);
  Grid->addWidget(LblAvailableDateTimeRange, 6, 0, 1, 3);
  Grid->addWidget(LblUnknown, 7, 0, 1, 3);
  Grid->setColumnStretch(1, 1);
  // OK 10 pixels left of the bottom panel's middle, Cancel 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlClient);
  Main->addWidget(PnlBottom);

  {
    const TUpdating Updating(*this);
    for (const char* Item : UnitItems) CBTimeUnits->addItem(Item);
    CBTimeUnits->setCurrentIndex(tuSeconds);
  }

  // The connections are made after the unit list is filled, so building the dialog runs no edit
  // handler. Date and time edits share a handler because only the two together give a time.
  connect(EdtStartDate, &QLineEdit::textChanged, this,
          Guarded("TFormEditScreenTime", "EdtStartChange", [this] { EdtStartChange(); }));
  connect(EdtStartTime, &QLineEdit::textChanged, this,
          Guarded("TFormEditScreenTime", "EdtStartChange", [this] { EdtStartChange(); }));
  connect(EdtEndDate, &QLineEdit::textChanged, this,
          Guarded("TFormEditScreenTime", "EdtEndChange", [this] { EdtEndChange(); }));
  connect(EdtEndTime, &QLineEdit::textChanged, this,
          Guarded("TFormEditScreenTime", "EdtEndChange", [this] { EdtEndChange(); }));
  connect(EdtDuration, &QLineEdit::textChanged, this,
          Guarded("TFormEditScreenTime", "EdtDurationChange", [this] { EdtDurationChange(); }));
  // A new unit is handled like a new number: the typed figure stays and is read in the new unit,
  // so going from minutes to hours with "5" makes the window 5 hours long.
  connect(CBTimeUnits, &QComboBox::currentIndexChanged, this,
          Guarded("TFormEditScreenTime", "EdtDurationChange", [this] { EdtDurationChange(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFormEditScreenTime", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFormEditScreenTime", "BtnCancelClick", [this] { BtnCancelClick(); }));
  // Both times are still null here, so OK starts out disabled.
  UpdateOkButton();
}

TFormEditScreenTime::~TFormEditScreenTime() = default;

void TFormEditScreenTime::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFormEditScreenTime", "FormShow", [this] { FormShow(); });
}

void TFormEditScreenTime::FormShow() {
  const std::string TimeHint =
      Format("hh:mm:ss[%sfraction]", {EnglishFormatSettings().DecimalSeparator}, EnglishFormatSettings());
  LblStartDateFormat->setText("dd-MMM-yyyy");
  LblEndDateFormat->setText("dd-MMM-yyyy");
  LblStartTimeFormat->setText(Q(TimeHint));
  LblEndTimeFormat->setText(Q(TimeHint));
  UpdateOkButton();
}

// ---- Setters ----

void TFormEditScreenTime::SetRangeStart(const IHPDateTime& Time) {
  // The range affects only the label texts and the check in BtnOkClick; times that are already set
  // are not changed or tested here.
  FRangeStart = CopyHPDateTime(Time);
  UpdateAvailableRange();
}

void TFormEditScreenTime::SetRangeEnd(const IHPDateTime& Time) {
  FRangeEnd = CopyHPDateTime(Time);
  UpdateAvailableRange();
}

void TFormEditScreenTime::WriteTime(TMaskEditFixed* DateEdit, TMaskEditFixed* TimeEdit, const IHPDateTime& Time) {
  // Each SetText can signal a change, and between the two calls the edits hold the new date with
  // the old time. Without the guard the handler would read that mixture and store it.
  const TUpdating Updating(*this);
  DateEdit->SetText(DateText(Time));
  TimeEdit->SetText(TimeText(Time));
}

// A null time is ignored and the old one stays. The duration is filled in once both start and end
// are known, so the first of the two setters to be called leaves it alone.
void TFormEditScreenTime::SetStartTime(const IHPDateTime& Time) {
  if (Time && Time != FStartTime) {
    FStartTime = CopyHPDateTime(Time);
    WriteTime(EdtStartDate, EdtStartTime, FStartTime);
    UpdateDurationFromTimes();
  }
  UpdateOkButton();
}

// EdtStartChange also comes through here, and the duration text is then rewritten in the largest
// unit that fits: a typed 60 minutes turns into 1 hour.
void TFormEditScreenTime::SetEndTime(const IHPDateTime& Time) {
  if (Time && Time != FEndTime) {
    FEndTime = CopyHPDateTime(Time);
    WriteTime(EdtEndDate, EdtEndTime, FEndTime);
    UpdateDurationFromTimes();
  }
  UpdateOkButton();
}

void TFormEditScreenTime::SetStartLocked(bool Locked) {
  if (Locked == FStartLocked) return;
  FStartLocked = Locked;
  EdtStartDate->setEnabled(!Locked);
  EdtStartTime->setEnabled(!Locked);
}

// ---- Durations ----

long double TFormEditScreenTime::DurationSeconds() const {
  // The index is -1 when nothing is selected, which counts as seconds.
  const int32_t Unit = std::max(CBTimeUnits->currentIndex(), 0);
  const std::string Text = EdtDuration->text().toStdString();
  if (Unit >= tuTime) return UnitTimeSeconds(Unit, Text);
  long double Value = 0;
  if (!TryStrToFloatDetect(Text, Value, true)) return -1;
  // "1.5" in hours gives 1.5 * 3600 = 5400 seconds.
  return Value * TimeUnits[static_cast<size_t>(Unit)].Seconds;
}

// Tests whether the text reads, not whether the window has a length: a 0 passes in each unit. For
// plain numbers the conversion's own result is used, as the -1 of DurationSeconds could also be a
// typed value.
bool TFormEditScreenTime::DurationTextValid() const {
  const int32_t Unit = std::max(CBTimeUnits->currentIndex(), 0);
  const std::string Text = EdtDuration->text().toStdString();
  if (Unit >= tuTime) return UnitTimeSeconds(Unit, Text) >= 0;
  long double Value = 0;
  return TryStrToFloatDetect(Text, Value, true);
}

void TFormEditScreenTime::SetDurationText(long double Seconds) {
  const TUpdating Updating(*this);
  // Written as a negation so that a NaN also lands here, with zero and negative durations. The
  // text is cleared and the unit stays as it was.
  if (!(Seconds > 0)) {
    EdtDuration->clear();
    return;
  }
  // The largest of days, hours and minutes that divides the duration, else seconds.
  for (const int32_t Unit : {tuDays, tuHours, tuMinutes}) {
    // 7200 seconds are no whole number of days but 2 hours; 90000 give 25 hours, 5400 give 90
    // minutes, and 61.5 fall through to seconds.
    const long double Count = Seconds / TimeUnits[static_cast<size_t>(Unit)].Seconds;
    if (IsIntegral(Count)) {
      CBTimeUnits->setCurrentIndex(Unit);
      EdtDuration->setText(Q(IntToStr(RoundAwayFromZero(Count))));
      return;
    }
  }
  CBTimeUnits->setCurrentIndex(tuSeconds);
  EdtDuration->setText(Q(FloatToStr(Seconds, EnglishFormatSettings())));
}

void TFormEditScreenTime::UpdateDurationFromTimes() {
  // With only one of the times known the duration text stays, so a duration typed earlier is not
  // lost.
  if (FStartTime && FEndTime) SetDurationText(FEndTime->SecondsSince(FStartTime));
}

// ---- Handlers ----

void TFormEditScreenTime::EdtStartChange() {
  if (FUpdateCount > 0) return;
  // An unreadable text stores null, which drops the previous start and disables OK until the text
  // reads again.
  FStartTime = ReadScreenTime(EdtStartDate->Text(), EdtStartTime->Text());
  int32_t Whole = 0;
  // Whole only serves as a test that the duration is a plain whole number; with any other text the
  // end stays where it is. The length itself comes from DurationSeconds, which applies the unit,
  // so "2" in minutes moves the end to 120 seconds after the start.
  if (FStartTime && TryStrToInt(Trim(EdtDuration->text().toStdString()), Whole)) {
    SetEndTime(CopyHPDateTimePlusSeconds(FStartTime, DurationSeconds()));
  }
  UpdateOkButton();
}

void TFormEditScreenTime::EdtEndChange() {
  if (FUpdateCount > 0) return;
  FEndTime = ReadScreenTime(EdtEndDate->Text(), EdtEndTime->Text());
  // The start stays fixed. An end at or before it gives no positive duration, so the duration text
  // is cleared.
  UpdateDurationFromTimes();
  UpdateOkButton();
}

void TFormEditScreenTime::EdtDurationChange() {
  // Only the change of the end depends on the update count. The calls below run in any case, since
  // SetDurationText may have selected another unit and the available range is shown in that unit.
  if (FUpdateCount == 0 && FStartTime) {
    const long double Seconds = DurationSeconds();
    if (Seconds > 0) {
      // The end is set directly and not through SetEndTime, which would rewrite the duration text
      // under the user's hands: "60" in minutes would jump to "1" in hours while typing.
      FEndTime = CopyHPDateTimePlusSeconds(FStartTime, Seconds);
      WriteTime(EdtEndDate, EdtEndTime, FEndTime);
    }
  }
  UpdateAvailableRange();
  UpdateOkButton();
}

void TFormEditScreenTime::BtnOkClick() {
  // The handler is public and can be called while the button is disabled, and the comparisons
  // below need both times.
  if (!FStartTime || !FEndTime) return;
  // A start equal to either bound is accepted, and a bound that is not set is not checked. After a
  // message the dialog stays open with its texts unchanged.
  if ((FRangeStart && Before(FStartTime, FRangeStart)) || (FRangeEnd && Before(FRangeEnd, FStartTime))) {
    MessageDlg("The specified screenstart is outside the specified range", TMsgDlgType::mtError, mbOK,
               "Invalid screenstart");
    return;
  }
  // The end must be later than the start of the range, not equal to it. It is not compared with
  // the end of the range.
  if (FRangeStart && !Before(FRangeStart, FEndTime)) {
    MessageDlg("The specified screenend is outside the specified range", TMsgDlgType::mtError, mbOK,
               "Invalid screenend");
    return;
  }
  done(QDialog::Accepted);
}

void TFormEditScreenTime::BtnCancelClick() { done(QDialog::Rejected); }

// ---- Derived texts ----

void TFormEditScreenTime::UpdateOkButton() { BtnOk->setEnabled(FStartTime && FEndTime && DurationTextValid()); }

void TFormEditScreenTime::UpdateAvailableRange() {
  // The labels are emptied first because the branches below fill different ones, and with no range
  // at all they stay empty.
  LblAvailableDurationValue->clear();
  LblAvailableDateTimeRange->clear();
  LblRangeTimeUnits->clear();
  if (FRangeStart && FRangeEnd) {
    const long double Seconds = FRangeEnd->SecondsSince(FRangeStart);
    const int32_t Unit = std::max(CBTimeUnits->currentIndex(), 0);
    if (Unit < tuTime) {
      const long double InUnit = Seconds / TimeUnits[static_cast<size_t>(Unit)].Seconds;
      // Cut off after two decimals instead of rounded, so the length shown is not more than there
      // is: 100 seconds in minutes are 1.666..., shown as 1.66.
      LblAvailableDurationValue->setText(Q(Format("%s %g", {"", std::trunc(InUnit * 100) / 100})));
      LblRangeTimeUnits->setText(TimeUnits[static_cast<size_t>(Unit)].Name);
    } else {
      // The length is turned into a time counted from day 0 so that the date-time formatter can
      // write it. A range whose end lies before its start counts as 0.
      const IHPDateTime Span = THPDateTime::CreateDateSeconds(0, std::max<long double>(Seconds, 0));
      LblAvailableDurationValue->setText(
          Q(Format("%s %s", {"", Upper(HPDateTimeToStrLCID(UnitFormats[Unit - tuTime], Span, EnglishLCID, -1))})));
      LblRangeTimeUnits->setText(UnitItems[Unit]);
    }
    LblAvailableDateTimeRange->setText(Q(Format("from %s %s till %s %s", {DateText(FRangeStart), TimeText(FRangeStart),
                                                                          DateText(FRangeEnd), TimeText(FRangeEnd)})));
  } else if (FRangeStart) {
    // With one bound there is no length to show, so the sentence takes the place of the value and
    // the unit label stays empty.
    LblAvailableDurationValue->setText(
        Q(Format("Values after %s %s are valid", {DateText(FRangeStart), TimeText(FRangeStart)})));
  } else if (FRangeEnd) {
    LblAvailableDurationValue->setText(
        Q(Format("Values before %s %s are valid", {DateText(FRangeEnd), TimeText(FRangeEnd)})));
  }
}

}  // namespace quorvel
