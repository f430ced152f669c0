// The frequency analysis window: its menus, the chart panels and their placing, and the CSV export.
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"

#include <QActionGroup>
#include <QChart>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileWriter.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// Shows the spectra of chosen signal rows, one chart panel per row, in a tool window whose menus
// set the analysis for all of them together. Each row has a link in FLinks that is tied to a panel
// under PnlClient; adding, removing or resizing places the panels anew. A setting is stored in the
// window, handed to every link, and then shown in the menus and reported through OnSettingsChange,
// so a row added later starts with the same settings. The popup menu acts on FClickedLink, which
// has to be forgotten before its link is destroyed. Closing the window drops the links and hides
// it, and the object can be used again.
constexpr const char* kFrequencyAnalysis = "TFrmShowFrequencyAnalysis";

// One source is enough, but it must be both sampled and attached to a panel signal; a row with
// annotations alone, or with nothing on a panel, gives false.
bool HasDrawnSampledRowSource(const TEDFCalibrationToSignalsLink& Row) {
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    if (!Source->IsAnnotationSource() && Source->GetPanelSignal() != nullptr) return true;
  }
  return false;
}

}  // namespace

TPSDChartView::TPSDChartView(QChart* Chart, QWidget* Parent, std::function<void(const QPoint&)> OnMenu)
    : QChartView(Chart, Parent), FOnMenu(std::move(OnMenu)) {
  setRubberBand(QChartView::RectangleRubberBand);
  setRenderHint(QPainter::Antialiasing, false);
}

// The right button opens the menu and the middle one starts a pan; neither press reaches
// QChartView, so only the others can start its rubber band.
void TPSDChartView::mousePressEvent(QMouseEvent* Event) {
  GuardCall("TPSDChartView", "mousePressEvent", [&] {
    if (Event->button() == Qt::RightButton) {
      if (FOnMenu) FOnMenu(Event->globalPosition().toPoint());
      Event->accept();
      return;
    }
    if (Event->button() == Qt::MiddleButton) {
      FPanning = true;
      FLast = Event->position();
      Event->accept();
      return;
    }
    QChartView::mousePressEvent(Event);
  });
}

void TPSDChartView::mouseMoveEvent(QMouseEvent* Event) {
  GuardCall("TPSDChartView", "mouseMoveEvent", [&] {
    if (FPanning) {
      // The distance is taken from the previous move, not from the press, so the steps add up to
      // the whole drag. The view scrolls against the mouse to make the curve follow it: 5 pixels
      // right and 3 down becomes scroll(-5, 3), because chart scrolling counts upwards while
      // widget rows count downwards.
      const QPointF Delta = Event->position() - FLast;
      FLast = Event->position();
      chart()->scroll(-Delta.x(), Delta.y());
      Event->accept();
      return;
    }
    QChartView::mouseMoveEvent(Event);
  });
}

void TPSDChartView::mouseReleaseEvent(QMouseEvent* Event) {
  GuardCall("TPSDChartView", "mouseReleaseEvent", [&] {
    if (Event->button() == Qt::MiddleButton) {
      FPanning = false;
      Event->accept();
      return;
    }
    // With a rubber band set, QChartView zooms out on a right-button release. The release is kept
    // from it, so opening the menu leaves the zoom alone.
    if (Event->button() == Qt::RightButton) {
      Event->accept();
      return;
    }
    // The base applies the zoom here, so the value axis can be fitted only after this call; fitted
    // earlier, it would use the old frequency range and then be overwritten.
    QChartView::mouseReleaseEvent(Event);
    // A rubber-band zoom leaves the values of the chosen frequencies filling the chart.
    if (Event->button() == Qt::LeftButton) FitValueAxisToShownFrequencies(*chart());
  });
}

// Looks only at the first series and the first axis of each direction, and leaves the chart as it
// is when one of them is absent or of another type. The value axis then runs from 0 to 5% above
// the highest shown point: a peak of 20 gives 0 .. 21.
void FitValueAxisToShownFrequencies(QChart& Chart) {
  const QList<QAbstractAxis*> Horizontal = Chart.axes(Qt::Horizontal);
  const QList<QAbstractAxis*> Vertical = Chart.axes(Qt::Vertical);
  const QList<QAbstractSeries*> Series = Chart.series();
  if (Horizontal.isEmpty() || Vertical.isEmpty() || Series.isEmpty()) return;
  const auto* Frequencies = qobject_cast<QValueAxis*>(Horizontal.front());
  auto* Values = qobject_cast<QValueAxis*>(Vertical.front());
  const auto* Line = qobject_cast<QXYSeries*>(Series.front());
  if (Frequencies == nullptr || Values == nullptr || Line == nullptr) return;
  // Starting at 0 means that negative values never set the top. If no shown point is above 0, the
  // axis falls back to 0 .. 1 rather than an empty range.
  double Top = 0;
  for (const QPointF& P : Line->points())
    if (P.x() >= Frequencies->min() && P.x() <= Frequencies->max()) Top = std::max(Top, P.y());
  Values->setRange(0, Top > 0 ? Top * 1.05 : 1.0);
}

TFrmShowFrequencyAnalysis::TFrmShowFrequencyAnalysis(QWidget* Parent)
    : QWidget(Parent, Qt::Tool), TOnDestroyListener(this) {
  setObjectName("FrmShowFrequencyAnalysis");
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(640, 420);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  // Has to come before setMenuBar, since it creates MainMenuSettings.
  BuildMenus();
  Layout->setMenuBar(MainMenuSettings);
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  // Resizes of PnlClient arrive in eventFilter, which places the chart panels again.
  PnlClient->installEventFilter(this);
  Layout->addWidget(PnlClient, 1);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  PnlBottom->setFixedHeight(4);
  Layout->addWidget(PnlBottom);
  SyncMenus();
}

TFrmShowFrequencyAnalysis::~TFrmShowFrequencyAnalysis() {
  ReleaseOnDestroy();
  // The links go while their panels still exist; the panels are children of PnlClient and are
  // deleted later, by the QWidget destructor.
  FLinks.clear();
}

// Creates the actions without any check marks; SyncMenus sets those from the fields. The handlers
// hang on triggered, which Qt emits for a user's choice but not for setChecked, so SyncMenus can
// run inside a setter without calling it again.
void TFrmShowFrequencyAnalysis::BuildMenus() {
  MainMenuSettings = new QMenuBar(this);
  MainMenuSettings->setObjectName("MainMenuSettings");
  MenuItemSettings = MainMenuSettings->addMenu("&Settings");
  MenuItemSettings->setObjectName("MenuItemSettings");

  MenuItemAnalysisType = MenuItemSettings->addMenu("Analysis type");
  MenuItemAnalysisType->setObjectName("MenuItemAnalysisType");
  // An action group is exclusive by default, so checking one type unchecks the other. The size and
  // exponent groups below work the same way.
  auto* Types = new QActionGroup(this);
  MenuItemASD = MenuItemAnalysisType->addAction("ASD (amplitude spectral density)");
  MenuItemASD->setObjectName("MenuItemASD");
  MenuItemPSD = MenuItemAnalysisType->addAction("PSD (power spectral density)");
  MenuItemPSD->setObjectName("MenuItemPSD");
  for (QAction* Item : {MenuItemASD, MenuItemPSD}) {
    Item->setCheckable(true);
    Types->addAction(Item);
  }
  connect(MenuItemASD, &QAction::triggered, this,
          Guarded(kFrequencyAnalysis, "MenuItemASDClick", [this] { SetAnalysisType(TAnalysisType::ASD); }));
  connect(MenuItemPSD, &QAction::triggered, this,
          Guarded(kFrequencyAnalysis, "MenuItemPSDClick", [this] { SetAnalysisType(TAnalysisType::PSD); }));

  MenuItemFFTWindowSize = MenuItemSettings->addMenu("FFT window size");
  MenuItemFFTWindowSize->setObjectName("MenuItemFFTWindowSize");
  auto* Sizes = new QActionGroup(this);
  // Doubling from 256 to 16384 gives seven entries, all powers of two. The size is also stored as
  // the action's data, which SyncMenus compares with FWindowSize.
  for (int32_t Size = 256; Size <= 16384; Size *= 2) {
    QAction* Item = MenuItemFFTWindowSize->addAction(QString::number(Size));
    Item->setObjectName(QString("MenuItemWindowSize%1").arg(Size));
    Item->setData(Size);
    Item->setCheckable(true);
    Sizes->addAction(Item);
    connect(Item, &QAction::triggered, this,
            Guarded(kFrequencyAnalysis, "MenuItemFFTWindowSizeClick", [this, Size] { SetWindowSize(Size); }));
    MenuItemWindowSizes.push_back(Item);
  }

  MenuItemProportionality = MenuItemSettings->addMenu("Proportionality");
  MenuItemProportionality->setObjectName("MenuItemProportionality");
  auto* Exponents = new QActionGroup(this);
  for (int32_t Exponent = 0; Exponent <= 2; ++Exponent) {
    QAction* Item = MenuItemProportionality->addAction(Exponent == 0   ? QString("None")
                                                       : Exponent == 1 ? QString("f")
                                                                       : QString("f^2"));
    Item->setObjectName(QString("MenuItemProportionality%1").arg(Exponent));
    Item->setData(Exponent);
    Item->setCheckable(true);
    Exponents->addAction(Item);
    connect(Item, &QAction::triggered, this,
            Guarded(kFrequencyAnalysis, "MenuItemProportionalityClick",
                    [this, Exponent] { SetProportionality(Exponent); }));
    MenuItemProportionalities.push_back(Item);
  }

  MenuItemRemoveDC = MenuItemSettings->addAction("Remove DC");
  MenuItemRemoveDC->setObjectName("MenuItemRemoveDC");
  MenuItemRemoveDC->setCheckable(true);
  // This handler inverts the field, while the one for total power reads the check mark that Qt has
  // already toggled. Both give the same result as long as mark and field agree, which SyncMenus
  // restores after each change.
  connect(MenuItemRemoveDC, &QAction::triggered, this,
          Guarded(kFrequencyAnalysis, "MenuItemRemoveDCClick", [this] { SetRemoveDC(!FRemoveDC); }));
  MenuItemShowTotalPower = MenuItemSettings->addAction("Show total power");
  MenuItemShowTotalPower->setObjectName("MenuItemShowTotalPower");
  MenuItemShowTotalPower->setCheckable(true);
  connect(MenuItemShowTotalPower, &QAction::triggered, this,
          Guarded(kFrequencyAnalysis, "MenuItemShowTotalPowerClick",
                  [this] { SetShowTotalPower(MenuItemShowTotalPower->isChecked()); }));

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  MenuItemExportToCSV = PopupMenu->addAction("Export to CSV...");
  MenuItemExportToCSV->setObjectName("MenuItemExportToCSV");
  // The empty name makes ExportClickedToCSV ask for one.
  connect(MenuItemExportToCSV, &QAction::triggered, this,
          Guarded(kFrequencyAnalysis, "MenuItemExportToCSVClick", [this] { ExportClickedToCSV({}); }));
  MenuItemRemovePSD = PopupMenu->addAction("Remove");
  MenuItemRemovePSD->setObjectName("MenuItemRemovePSD");
  connect(MenuItemRemovePSD, &QAction::triggered, this, Guarded(kFrequencyAnalysis, "MenuItemRemovePSDClick", [this] {
            if (FClickedLink != nullptr) RemoveRow(FClickedLink->Row());
          }));
}

// Copies the fields to the title and the check marks, never the other way round. A window size or
// exponent that has no menu entry leaves its whole group without a new mark.
void TFrmShowFrequencyAnalysis::SyncMenus() {
  setWindowTitle(QString("Frequency Analysis (%1)").arg(FAnalysisType == TAnalysisType::ASD ? "ASD" : "PSD"));
  MenuItemASD->setChecked(FAnalysisType == TAnalysisType::ASD);
  MenuItemPSD->setChecked(FAnalysisType == TAnalysisType::PSD);
  for (QAction* Item : MenuItemWindowSizes) Item->setChecked(Item->data().toInt() == FWindowSize);
  for (QAction* Item : MenuItemProportionalities) Item->setChecked(Item->data().toInt() == FProportionality);
  MenuItemRemoveDC->setChecked(FRemoveDC);
  MenuItemShowTotalPower->setChecked(FShowTotalPower);
}

// Builds the title and chart for a link that is not yet in FLinks, and gives the link pointers to
// them. The link must have its row already, because the frequency axis is ranged from its sample
// frequency.
QWidget* TFrmShowFrequencyAnalysis::MakePanel(TPSDLink& Link) {
  // A provisional cascade, 20 pixels in and down when two links exist; LayoutPanels sets the real
  // geometry once the link is in the list.
  const int32_t Offset = 10 * LinkCount();
  auto* Panel = new QWidget(PnlClient);
  Panel->setObjectName("PnlPSD");
  Panel->setGeometry(Offset, Offset, 50, 50);
  auto* Layout = new QHBoxLayout(Panel);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  auto* Title = new TPSDTitleLabel(Panel);
  Layout->addWidget(Title);

  auto* Chart = new QChart();
  Chart->legend()->hide();
  Chart->setMargins(QMargins(0, 2, 0, 0));
  Chart->setBackgroundRoundness(0);
  auto* Series = new QLineSeries(Chart);
  Series->setUseOpenGL(false);
  Chart->addSeries(Series);
  auto* Bottom = new QValueAxis(Chart);
  Bottom->setTitleText("f(Hz)");
  Bottom->setMinorTickCount(0);
  Bottom->setLineVisible(false);
  // A spectrum reaches up to half the sample frequency: 200 Hz gives an axis of 0 .. 100. Without
  // a positive frequency, 0 .. 1 keeps the range valid.
  Bottom->setRange(0, Link.SampleFrequency() > 0 ? Link.SampleFrequency() / 2 : 1);
  auto* Left = new QValueAxis(Chart);
  Left->setGridLineVisible(false);
  Left->setMinorTickCount(0);
  Left->setLabelFormat("%.2f");
  Chart->addAxis(Bottom, Qt::AlignBottom);
  Chart->addAxis(Left, Qt::AlignLeft);
  // Attaching works only when the series and the axis both belong to the chart already, hence the
  // order of the calls above.
  Series->attachAxis(Bottom);
  Series->attachAxis(Left);
  // The menu callback keeps this raw pointer. It stays valid while FLinks grows, since the vector
  // holds unique_ptrs and moves those, not the links themselves.
  TPSDLink* LinkPointer = &Link;
  auto* View =
      new TPSDChartView(Chart, Panel, [this, LinkPointer](const QPoint& Pos) { ShowChartMenu(LinkPointer, Pos); });
  View->setObjectName("ChartPSD");
  Layout->addWidget(View, 1);
  Link.SetChart(Chart, Series, Title);
  Link.Panel = Panel;
  Panel->show();
  return Panel;
}

void TFrmShowFrequencyAnalysis::ShowChartMenu(TPSDLink* Link, const QPoint& GlobalPos) {
  // Remembered because popup returns at once; the export and remove actions run later and find
  // their link here.
  FClickedLink = Link;
  PopupMenu->popup(GlobalPos);
}

// Returns the index of the new link, or -1 for a null row, a row already shown, one without a
// drawn sampled source, or a failure while the link is set up. The link joins FLinks only when
// complete, so a failure leaves the list as it was.
int32_t TFrmShowFrequencyAnalysis::AddRow(TEDFCalibrationToSignalsLink* Row) {
  if (Row == nullptr || IndexOfRow(Row) >= 0 || !HasDrawnSampledRowSource(*Row)) return -1;
  auto Link = std::make_unique<TPSDLink>();
  try {
    Link->SetRow(Row);
    MakePanel(*Link);
    Link->SetWindowSize(FWindowSize);
    Link->SetProportionality(FProportionality);
    Link->SetAnalysisType(FAnalysisType);
    Link->SetRemoveDC(FRemoveDC);
    Link->SetShowTotalPower(FShowTotalPower);
  } catch (const std::exception&) {
    // The panel is already a child of PnlClient and would otherwise stay visible there without a
    // link.
    delete Link->Panel;
    return -1;
  }
  FLinks.push_back(std::move(Link));
  LayoutPanels();
  return LinkCount() - 1;
}

void TFrmShowFrequencyAnalysis::RemoveRow(TEDFCalibrationToSignalsLink* Row) {
  const int32_t I = IndexOfRow(Row);
  if (I < 0) return;
  TPSDLink* Link = GetLink(I);
  if (FClickedLink == Link) FClickedLink = nullptr;
  // Taken before the erase, which destroys the link and with it this pointer. The panel is deleted
  // afterwards, so the link never outlives its chart.
  QWidget* Panel = Link->Panel;
  FLinks.erase(FLinks.begin() + I);
  delete Panel;
  if (FLinks.empty()) {
    // Removing the last row closes the window; closeEvent then hides it and calls OnClosed.
    close();
  } else {
    LayoutPanels();
  }
}

// Rows are compared by address, so two row objects with equal contents count as different.
int32_t TFrmShowFrequencyAnalysis::IndexOfRow(const TEDFCalibrationToSignalsLink* Row) const {
  for (size_t I = 0; I < FLinks.size(); ++I)
    if (FLinks[I]->Row() == Row) return static_cast<int32_t>(I);
  return -1;
}

// Puts another row into an existing link, which keeps its panel and its place. The frequency axis
// goes back to the full range of the new row, so a zoom is lost. The menus need no update, so
// OnSettingsChange is called directly instead of through SettingsChanged.
void TFrmShowFrequencyAnalysis::ReplaceRow(int32_t I, TEDFCalibrationToSignalsLink* Row) {
  TPSDLink* Link = GetLink(I);
  Link->SetRow(Row);
  if (Link->Chart() != nullptr)
    for (QAbstractAxis* Axis : Link->Chart()->axes(Qt::Horizontal))
      Axis->setRange(0, Link->SampleFrequency() > 0 ? Link->SampleFrequency() / 2 : 1);
  if (OnSettingsChange) OnSettingsChange();
}

void TFrmShowFrequencyAnalysis::Clear() {
  FClickedLink = nullptr;
  // The panel pointers live in the links, so they are collected first; then the links go, and
  // their panels after them. Unlike RemoveRow, this neither closes the window nor calls OnClosed.
  std::vector<QWidget*> Panels;
  for (const auto& Link : FLinks) Panels.push_back(Link->Panel);
  FLinks.clear();
  for (QWidget* Panel : Panels) delete Panel;
}

void TFrmShowFrequencyAnalysis::UpdateAll() {
  for (const auto& Link : FLinks) Link->Update();
}

void TFrmShowFrequencyAnalysis::SettingsChanged() {
  SyncMenus();
  if (OnSettingsChange) OnSettingsChange();
}

// Like the setters below, this has no early return for an unchanged value: choosing the current
// type again still goes to every link and calls OnSettingsChange.
void TFrmShowFrequencyAnalysis::SetAnalysisType(TAnalysisType Type) {
  FAnalysisType = Type;
  for (const auto& Link : FLinks) Link->SetAnalysisType(Type);
  SettingsChanged();
}

void TFrmShowFrequencyAnalysis::SetWindowSize(int32_t N) {
  FWindowSize = N;
  for (const auto& Link : FLinks) Link->SetWindowSize(N);
  SettingsChanged();
}

void TFrmShowFrequencyAnalysis::SetProportionality(int32_t N) {
  FProportionality = N;
  for (const auto& Link : FLinks) Link->SetProportionality(N);
  SettingsChanged();
}

void TFrmShowFrequencyAnalysis::SetRemoveDC(bool Value) {
  FRemoveDC = Value;
  for (const auto& Link : FLinks) Link->SetRemoveDC(Value);
  SettingsChanged();
}

void TFrmShowFrequencyAnalysis::SetShowTotalPower(bool Value) {
  FShowTotalPower = Value;
  for (const auto& Link : FLinks) Link->SetShowTotalPower(Value);
  SettingsChanged();
}

// The rectangles are matched to the links by index, so LayoutPSDPanels must not return more of
// them than the count it is given.
void TFrmShowFrequencyAnalysis::LayoutPanels() {
  const std::vector<TPSDPanelRect> Rects = LayoutPSDPanels(LinkCount(), PnlClient->width(), PnlClient->height());
  for (size_t I = 0; I < Rects.size(); ++I)
    FLinks[I]->Panel->setGeometry(Rects[I].Left, Rects[I].Top, Rects[I].Width, Rects[I].Height);
}

// Returns true only when the file has been written. No clicked link and a cancelled dialog give
// false silently; a refused name or a failed write also shows a message. A name passed in skips
// the question but not the name check.
bool TFrmShowFrequencyAnalysis::ExportClickedToCSV(const std::string& FileName) {
  if (FClickedLink == nullptr) return false;
  std::string Name = FileName;
  if (Name.empty()) {
    // AskCSVFileName, when set, takes the place of the file dialog.
    Name = AskCSVFileName ? AskCSVFileName()
                          : QFileDialog::getSaveFileName(this, "Export to CSV", {}, "CSV files (*.csv)").toStdString();
    if (Name.empty()) return false;
  }
  const std::string Text = PSDToCSV(FClickedLink->RowLabel(), FClickedLink->RowDimension(), FClickedLink->Spectrum(),
                                    FClickedLink->SampleFrequency());
  std::string Error;
  // A name the user chose: never an open recording nor one of the program's own files.
  if (const std::string Reason = ChosenNameReason(Name); !Reason.empty()) {
    MessageDlg("The spectrum cannot be saved as " + Name + ": that file is " + Reason + ".", TMsgDlgType::mtError, mbOK,
               "Error writing to file");
    return false;
  }
  if (WriteWholeFile(Name, Text, Error, ChosenNameOptions())) return true;
  // The detailed error goes to the log, while the user gets a general hint.
  ApplicationLog().LogMessage(Error, lcException);
  MessageDlg("The selected file cannot be opened for writing data.\r\n\r\nCheck if the file is read-only or in use.",
             TMsgDlgType::mtError, mbOK, "Error writing to file");
  return false;
}

// Only stores the state; the opacity does not change until the next leaveEvent reads it.
void TFrmShowFrequencyAnalysis::ScreenSaverChanged(TObject* /*Sender*/, bool Running) { FScreenSaverRunning = Running; }

void TFrmShowFrequencyAnalysis::closeEvent(QCloseEvent* Event) {
  GuardCall(kFrequencyAnalysis, "closeEvent", [&] {
    Clear();
    hide();
    // Ignoring the event stops Qt from closing the window itself, so it is only hidden and can be
    // shown again. OnClosed comes last, when the links are gone and the window is hidden.
    Event->ignore();
    if (OnClosed) OnClosed();
  });
}

void TFrmShowFrequencyAnalysis::enterEvent(QEnterEvent* Event) {
  GuardCall(kFrequencyAnalysis, "enterEvent", [&] {
    // The opacity settings count to 255 and Qt expects 0 .. 1, so 128 becomes about 0.5.
    setWindowOpacity(OpacityInside / 255.0);
    QWidget::enterEvent(Event);
  });
}

void TFrmShowFrequencyAnalysis::leaveEvent(QEvent* Event) {
  GuardCall(kFrequencyAnalysis, "leaveEvent", [&] {
    // Qt also sends a leave event when the mouse moves onto the window's own frame, such as the
    // title bar. The cursor position tells that case apart, and the window then keeps its opacity.
    // While the screen saver runs, the mouse counts as outside wherever it is.
    const bool Inside = frameGeometry().contains(QCursor::pos()) && !FScreenSaverRunning;
    if (!Inside) setWindowOpacity(OpacityOutside / 255.0);
    QWidget::leaveEvent(Event);
  });
}

// Keys go to OnKeyDown instead of QWidget's own handling; with no handler set, nothing happens.
// Releases are treated alike through OnKeyUp.
void TFrmShowFrequencyAnalysis::keyPressEvent(QKeyEvent* Event) {
  GuardCall(kFrequencyAnalysis, "keyPressEvent", [&] {
    if (OnKeyDown) OnKeyDown(Event);
  });
}

void TFrmShowFrequencyAnalysis::keyReleaseEvent(QKeyEvent* Event) {
  GuardCall(kFrequencyAnalysis, "keyReleaseEvent", [&] {
    if (OnKeyUp) OnKeyUp(Event);
  });
}

bool TFrmShowFrequencyAnalysis::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PnlClient && Event->type() == QEvent::Resize)
    GuardCall(kFrequencyAnalysis, "PnlClientResize", [&] { LayoutPanels(); });
  // The resize is only observed: the base returns false for it, so PnlClient still handles the
  // event itself.
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace quorvel
