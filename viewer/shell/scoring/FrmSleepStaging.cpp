// The sleep-staging pad.
#include "viewer/shell/scoring/FrmSleepStaging.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/gui/forms/WidgetPlacement.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {

namespace {

// Places the check box's panel at the top and the buttons by the pad's formula below it.
class TStagingPadLayout final : public QLayout {
 public:
  TStagingPadLayout(TFrmSleepStaging* Pad) : QLayout(Pad), FPad(Pad) {}
  // A layout owns the items handed to addItem, and QLayout does not delete them itself. The
  // widgets behind them belong to the pad and are left alone.
  ~TStagingPadLayout() override {
    while (QLayoutItem* Item = takeAt(0)) delete Item;
  }
  TStagingPadLayout(const TStagingPadLayout&) = delete;
  TStagingPadLayout& operator=(const TStagingPadLayout&) = delete;

  // QLayout::addWidget wraps the widget in an item and ends up here.
  void addItem(QLayoutItem* Item) override { FItems.push_back(Item); }
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int Index) const override {
    return Index >= 0 && Index < count() ? FItems[static_cast<size_t>(Index)] : nullptr;
  }
  // Null for an index out of range is part of QLayout's contract: it ends the destructor's loop
  // and Qt's own walks over the items.
  QLayoutItem* takeAt(int Index) override {
    if (Index < 0 || Index >= count()) return nullptr;
    QLayoutItem* Item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    return Item;
  }
  QSize sizeHint() const override { return {240, 150}; }
  QSize minimumSize() const override { return {90, 60}; }
  // Only the base class uses R. The controls are placed by FormResize from the pad's own width and
  // height, so a resize and a change of scoring method share one formula.
  void setGeometry(const QRect& R) override {
    QLayout::setGeometry(R);
    GuardCall("FrmSleepStaging", "FormResize", [this] { FPad->FormResize(); });
  }

 private:
  TFrmSleepStaging* FPad;
  std::vector<QLayoutItem*> FItems;
};

}  // namespace

int32_t StagingActionOfCaption(const std::string& Caption) {
  static const std::string Order = "W1234RM?";
  if (Caption.size() != 1) return 7;
  const size_t At = Order.find(Caption[0]);
  // "?" itself stands at place 7, so an unknown caption gets the same action as the "?" button.
  return At == std::string::npos ? 7 : static_cast<int32_t>(At);
}

std::array<QRect, 8> StagingButtonBounds(uint8_t ScoringMethod, int ClientWidth, int ClientHeight, int PanelHeight) {
  if (ScoringMethod > 1) throw EProgram("Function not implemented (yet)");
  const int PerRow = ScoringMethod == 0 ? 4 : 3;
  // Kept as a fraction, like ButtonWidth: rounding here would lose pixels at the right and bottom
  // edges.
  const double RowHeight = (ClientHeight - PanelHeight) / 2.0;
  const double ButtonWidth = static_cast<double>(ClientWidth) / PerRow;
  std::array<QRect, 8> Bounds{};
  for (int Row = 0; Row < 2; ++Row) {
    const double Top = PanelHeight + Row * RowHeight;
    const auto Y = static_cast<int>(std::trunc(Top));
    // Both edges are truncated and the size is their difference, so neighbours meet without gap or
    // overlap. With a height of 150 and a panel of 25, the edges 25, 87.5 and 150 give rows of 62
    // and 63 pixels; a width of 242 in four columns gives 60, 61, 60 and 61.
    const int Height = static_cast<int>(std::trunc(Top + RowHeight)) - Y;
    int Column = 0;
    for (int B = Row * 4; B < Row * 4 + 4; ++B) {
      // Column does not advance for a hidden button, so in the second AASM row "W" (index 5) takes
      // the first column. The skipped entries stay null, which FormResize relies on.
      if (ScoringMethod == 1 && (B == 3 || B == 4)) continue;
      const double Left = Column * ButtonWidth;
      const auto X = static_cast<int>(std::trunc(Left));
      Bounds[static_cast<size_t>(B)] = QRect(X, Y, static_cast<int>(std::trunc(Left + ButtonWidth)) - X, Height);
      ++Column;
    }
  }
  return Bounds;
}

TFrmSleepStaging::TFrmSleepStaging(QWidget* Parent) : QWidget(Parent, Qt::Tool) {
  setObjectName("FrmSleepStaging");
  setWindowTitle("Sleep staging");
  setAttribute(Qt::WA_ShowWithoutActivating);
  FItems.LoadFromText(ualtProgramDefault, UserAnnotationResourceText("XMLDefaultRKUserAnnotations"));

  auto* Layout = new TStagingPadLayout(this);
  PnlButtons = new QWidget(this);
  PnlButtons->setObjectName("PnlButtons");
  CBAutoPage = new QCheckBox("Automatic paging", PnlButtons);
  CBAutoPage->setObjectName("CBAutoPage");
  auto* PanelRow = new QVBoxLayout(PnlButtons);
  PanelRow->setContentsMargins(6, 3, 6, 3);
  PanelRow->addWidget(CBAutoPage);
  Layout->addWidget(PnlButtons);
  QFont ButtonFont = font();
  ButtonFont.setPointSize(ButtonFont.pointSize() + 4);
  ButtonFont.setBold(true);
  for (size_t I = 0; I < SpeedButtons.size(); ++I) {
    auto* Button = new QToolButton(this);
    Button->setObjectName(QString("SpeedButton%1").arg(I + 1));
    Button->setText(StagingButtonCaptions[I]);
    Button->setFont(ButtonFont);
    // A click on a stage button leaves the keyboard focus where it was, so scoring keys keep
    // reaching the pad.
    Button->setFocusPolicy(Qt::NoFocus);
    Layout->addWidget(Button);
    SpeedButtons[I] = Button;
    connect(Button, &QToolButton::clicked, this,
            Guarded("FrmSleepStaging", "SpeedButtonClick", [this, Button] { SpeedButtonClick(Button); }));
  }
  // The signal is clicked, not toggled, so the setChecked below does not run the handler.
  connect(CBAutoPage, &QCheckBox::clicked, this,
          Guarded("FrmSleepStaging", "CBAutoPageClick", [this] { CBAutoPageClick(); }));

  // FScoringMethod starts at 255, so this call passes the unchanged check and does the first
  // layout. The panel and all buttons must exist by now.
  SetScoringMethod(0);
  bool AutoPage = true;
  // Paging is on without settings or with an unreadable value; the assignment below overrides
  // whatever the failed conversion left behind.
  if (HasSettings() && !TryStrToBool(GetSettings().GetValue(kvSleepAnalysisAutopage, slAll, "True"), AutoPage)) {
    AutoPage = true;
  }
  CBAutoPage->setChecked(AutoPage);
  resize(240, 150);
}

TFrmSleepStaging::~TFrmSleepStaging() {
  GuardCall("FrmSleepStaging", "FormDestroy", [this] { SaveWidgetPlacement(*this, kvDlgSleepStaging); });
  // Nothing may leave the destructor: a failed write is logged.
  try {
    // The check box is still alive here: child widgets are deleted by the QWidget destructor,
    // which runs after this body.
    if (HasSettings()) {
      const std::string Value = CBAutoPage->isChecked() ? "True" : "False";
      if (!GetSettings().SetValue(kvSleepAnalysisAutopage, Value, slUser)) {
        ApplicationLog().LogMessage("Warning: SleepAnalysis/Autopage = " + Value + " could not be saved", lcAlways);
      }
    }
  } catch (const std::exception& E) {
    try {
      ApplicationLog().LogMessage(std::string("Warning: SleepAnalysis/Autopage could not be saved: ") + E.what(),
                                  lcAlways);
    } catch (...) {
      // The log itself failed: nothing more can be done here.
    }
  } catch (...) {
    // As above.
  }
}

void TFrmSleepStaging::SetOnUseAnnotation(TUseAnnotationEvent Handler) {
  FOnUseAnnotation = std::move(Handler);
  // Borrows the click handler to send the current state, so this also clears the focus inside the
  // pad.
  CBAutoPageClick();
}

void TFrmSleepStaging::SetScoringMethod(uint8_t Method) {
  if (Method == FScoringMethod) return;
  FScoringMethod = Method;
  // Indices 3 and 4 are the ones StagingButtonBounds skips for method 1; the two places must
  // agree. Any other method makes them visible again.
  for (size_t I = 0; I < SpeedButtons.size(); ++I) SpeedButtons[I]->setVisible(Method != 1 || (I != 3 && I != 4));
  FormResize();
}

void TFrmSleepStaging::FormResize() {
  const int PanelHeight = PnlButtons->sizeHint().height();
  PnlButtons->setGeometry(0, 0, width(), PanelHeight);
  const std::array<QRect, 8> Bounds = StagingButtonBounds(FScoringMethod, width(), height(), PanelHeight);
  for (size_t I = 0; I < SpeedButtons.size(); ++I) {
    // A hidden button has a null rectangle and keeps its old geometry until it is shown and placed
    // again.
    if (!Bounds[I].isNull()) SpeedButtons[I]->setGeometry(Bounds[I]);
  }
}

// The pad keeps ownership and holds one temporary item at a time. The pointer is valid until the
// next call, which frees the item, so a handler must not keep it.
TUserAnnotationListItem* TFrmSleepStaging::NewTemporary(int32_t ActionId) {
  FTemporary.reset();
  FTemporary = std::make_unique<TUserAnnotationListItem>();
  FTemporary->ListKind = ualtTemporary;
  FTemporary->ActionId = ActionId;
  return FTemporary.get();
}

void TFrmSleepStaging::Use(TUserAnnotationListItem* Item) {
  // Without a handler the item is dropped silently.
  if (FOnUseAnnotation) FOnUseAnnotation(this, Item);
}

void TFrmSleepStaging::SpeedButtonClick(QAbstractButton* Button) {
  const int32_t Action = StagingActionOfCaption(Button->text().toStdString());
  // The caption, not the button's position, selects the action: "M" gives 6. A loaded definition
  // with that action id is preferred; if there is none, a temporary item carrying just the id
  // takes its place.
  TUserAnnotationListItem* Item = FItems.Items(FItems.IndexOfActionId(Action));
  Use(Item != nullptr ? Item : NewTemporary(Action));
}

void TFrmSleepStaging::CBAutoPageClick() {
  Use(NewTemporary(CBAutoPage->isChecked() ? cAutoPageOn : cAutoPageOff));
  // Otherwise the check box would keep the focus after a click and receive the keys meant for
  // keyPressEvent; the space bar would toggle it.
  if (QWidget* Focus = focusWidget()) Focus->clearFocus();
}

void TFrmSleepStaging::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (FPlaced) return;
  // Restoring happens on the first show only, so hiding and showing the pad again leaves it where
  // the user moved it. The flag is set before the attempt, so a failed restore is not repeated.
  FPlaced = true;
  GuardCall("FrmSleepStaging", "FormShow", [this] { RestoreWidgetPlacement(*this, kvDlgSleepStaging); });
}

void TFrmSleepStaging::keyPressEvent(QKeyEvent* Event) {
  TScoringKey Key = ScoringKeyFromEvent(*Event);
  // A key code of 0 is not forwarded. The sink takes the code by reference and may change it,
  // which affects only this local copy.
  if (Key.Key != 0 && KeyDownSink) {
    GuardCall("FrmSleepStaging", "FormKeyDown", [&] { KeyDownSink(Key.Key, Key.Shift, false); });
  }
  Event->accept();
}

void TFrmSleepStaging::keyReleaseEvent(QKeyEvent* Event) {
  TScoringKey Key = ScoringKeyFromEvent(*Event);
  if (Key.Key != 0 && KeyUpSink) {
    GuardCall("FrmSleepStaging", "FormKeyUp", [&] { KeyUpSink(Key.Key, Key.Shift, false); });
  }
  // Accepted whether or not a sink was called, as in keyPressEvent.
  Event->accept();
}

void TFrmSleepStaging::closeEvent(QCloseEvent* Event) {
  // Closing only hides the pad; the main window frees it when scoring ends.
  hide();
  Event->accept();
}

}  // namespace quorvel
