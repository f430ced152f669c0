// The annotations window: its menu, the grid over the line model, the filter commands,
// translucency by mouse, and paging to an annotation.
#include "viewer/display/annotations/FrmShowAnnotations.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/xml/CustomXMLDOMDocument.h"
#include "foundation/MessagePump.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/gui/graphics/Graphics.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/annotations/AnnotationLinesModel.h"
#include "viewer/display/annotations/AnnotationsScreen.h"

namespace quorvel {

namespace {

constexpr const char* Cls = "TFrmShowAnnotations";
constexpr const char* FileName = "CustomAnnotationFilters";
// The ":/" prefix makes QFile read from the program's Qt resources instead of the disk.
constexpr const char* BuiltInDocument = ":/CustomAnnotationFilters";

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Draws a cell in its colours with the text 1 pixel in from the top left, clipped.
class TAnnotationCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    GuardCall("TAnnotationCellDelegate", "Paint", [&] {
      const QRect R = Option.rect;
      // The painter is shared by all cells of the view, so the clip, pen and font set here are
      // undone before the next cell is drawn.
      P->save();
      P->setClipRect(R);
      P->fillRect(R, Index.data(Qt::BackgroundRole).value<QColor>());
      P->setPen(Index.data(Qt::ForegroundRole).value<QColor>());
      P->setFont(Option.font);
      P->drawText(R.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  Index.data(Qt::DisplayRole).toString());
      P->restore();
    });
  }
};

QAction* NamedAction(QMenu* Menu, const char* Name, const char* Caption) {
  QAction* A = Menu->addAction(Caption);
  A->setObjectName(Name);
  return A;
}

}  // namespace

// A tool window of the main window: above it, but not above the dialogs (a window kept on top
// of every window would hide a modal dialog's buttons).
TFrmShowAnnotations::TFrmShowAnnotations(QWidget* Parent) : QWidget(Parent, Qt::Tool) {
  setObjectName("FrmShowAnnotations");
  setWindowTitle("Annotations");
  setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(AnnotationCellColor));
  setPalette(P);
  setAutoFillBackground(true);

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  MenuItem_View = MainMenu->addMenu("View");
  MenuItem_View->setObjectName("MenuItem_View");
  MenuItem_All = NamedAction(MenuItem_View, "MenuItem_All", "All annotations");
  MenuItem_All->setCheckable(true);
  MenuItem_Filtered = MenuItem_View->addMenu("Filtered");
  MenuItem_Filtered->setObjectName("MenuItem_Filtered");
  // A submenu has no check mark of its own; its menu action carries it, and SetFiltered keeps it
  // opposite to "All annotations".
  MenuItem_Filtered->menuAction()->setCheckable(true);
  MenuItem_Blockstandardscorings =
      NamedAction(MenuItem_Filtered, "MenuItem_Blockstandardscorings", "Block standard scorings");
  MenuItem_ShowVideoClips = NamedAction(MenuItem_Filtered, "MenuItem_ShowVideoClips", "Show video clips");
  // LoadCustomFilters inserts its items in front of this separator, so it must exist before the
  // first load.
  MenuItem_DividerCustomFilters = MenuItem_Filtered->addSeparator();
  MenuItem_DividerCustomFilters->setObjectName("MenuItem_DividerCustomFilters");
  MenuItem_Clonefiltersofactivesignal =
      NamedAction(MenuItem_Filtered, "MenuItem_Clonefiltersofactivesignal", "Clone filters of active signal");
  MenuItem_ClonefiltersofactiveTimeWindow =
      NamedAction(MenuItem_Filtered, "MenuItem_ClonefiltersofactiveTimeWindow", "Clone filters of active time window");
  MenuItem_EditFilter = NamedAction(MenuItem_Filtered, "MenuItem_EditFilter", "Edit filter...");
  N1 = MenuItem_View->addSeparator();
  N1->setObjectName("N1");
  MenuItem_Labelsbehind = NamedAction(MenuItem_View, "MenuItem_Labelsbehind", "Labels behind @@");
  MenuItem_Labelsbehind->setCheckable(true);
  N2 = MenuItem_View->addSeparator();
  N2->setObjectName("N2");

  FModel = new TAnnotationLinesModel(this);
  SGAnnotations = new QTableView(this);
  SGAnnotations->setObjectName("SGAnnotations");
  SGAnnotations->setModel(FModel);
  // The view does not take ownership of a delegate, so the grid is made its parent to have it
  // deleted along with the grid.
  SGAnnotations->setItemDelegate(new TAnnotationCellDelegate(SGAnnotations));
  SGAnnotations->verticalHeader()->hide();
  SGAnnotations->horizontalHeader()->setStretchLastSection(true);
  SGAnnotations->setSelectionMode(QAbstractItemView::NoSelection);
  SGAnnotations->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SGAnnotations->setWordWrap(false);
  // Qt sends tooltip events to the viewport and not to the table itself, so eventFilter has to
  // watch the viewport.
  SGAnnotations->viewport()->installEventFilter(this);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setMenuBar(MainMenu);
  Layout->addWidget(SGAnnotations);

  // The menu items use triggered, which setChecked does not emit, so SetFiltered can set the check
  // marks without running the handlers again.
  connect(MenuItem_All, &QAction::triggered, this, Guarded(Cls, "MenuItem_AllClick", [this] { MenuItem_AllClick(); }));
  connect(MenuItem_Blockstandardscorings, &QAction::triggered, this,
          Guarded(Cls, "MenuItem_BlockStandardScoringsClick", [this] { MenuItem_BlockStandardScoringsClick(); }));
  connect(MenuItem_ShowVideoClips, &QAction::triggered, this,
          Guarded(Cls, "MenuItem_ShowVideoClipsClick", [this] { MenuItem_ShowVideoClipsClick(); }));
  connect(
      MenuItem_Clonefiltersofactivesignal, &QAction::triggered, this,
      Guarded(Cls, "MenuItem_CloneFiltersOfActiveSignalClick", [this] { MenuItem_CloneFiltersOfActiveSignalClick(); }));
  connect(MenuItem_ClonefiltersofactiveTimeWindow, &QAction::triggered, this,
          Guarded(Cls, "MenuItem_CloneFiltersOfActiveTimeWindowClick",
                  [this] { MenuItem_CloneFiltersOfActiveTimeWindowClick(); }));
  connect(MenuItem_EditFilter, &QAction::triggered, this,
          Guarded(Cls, "MenuItem_EditfilterClick", [this] { MenuItem_EditfilterClick(); }));
  connect(MenuItem_Labelsbehind, &QAction::triggered, this,
          Guarded(Cls, "MenuItem_LabelsbehindClick", [this] { MenuItem_LabelsbehindClick(); }));
  connect(SGAnnotations, &QTableView::doubleClicked, this,
          Guarded(Cls, "SGAnnotationsDblClick", [this](const QModelIndex& I) { SGAnnotationsDblClick(I.row()); }));

  OnExecuteFilterDialog = [](TFrmModifyAnnotationSignals& Dialog) {
    return ExecPlacedDialog(Dialog) == QDialog::Accepted;
  };

  // The starting state: translucent, sized to the current font, showing everything, with the menu
  // off until SetContainer brings a screen with open files. FormFontChange is called directly
  // because changeEvent only reacts to later font changes.
  SetAlphaBlendValue(AnnotationsWindowTranslucent);
  FormFontChange();
  MenuItem_View->setEnabled(false);
  MenuItem_All->setChecked(true);
  LoadCustomFilters(DefaultCustomFiltersFileName());
  resize(360, 420);
}

// Takes the handler off the files list, which would otherwise call a destroyed window. This uses
// the list pointer kept in FSubscribed, so the list must still exist unless SetContainer(nullptr)
// has already cleared it.
TFrmShowAnnotations::~TFrmShowAnnotations() { Subscribe(nullptr); }

std::string TFrmShowAnnotations::DefaultCustomFiltersFileName() {
  return (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / FileName).string();
}

void TFrmShowAnnotations::LoadCustomFilters(const std::string& Name) {
  // Removes the items of an earlier load. The built-in items have no "Tag" property, which reads
  // as 0 and so stays below CustomFilterTagBase. The loop runs over a copy of the action list, so
  // removing from the menu does not disturb it.
  for (QAction* A : MenuItem_Filtered->actions()) {
    if (A->property("Tag").toInt() >= CustomFilterTagBase) {
      MenuItem_Filtered->removeAction(A);
      delete A;
    }
  }
  FCustomFilters.Clear();
  std::string Text, Error;
  // The built-in document is used only when the named file does not exist. A file that exists but
  // cannot be read or parsed leads to no custom filters, not to the built-in ones.
  QFile File(std::filesystem::exists(Name) ? Q(Name) : QString(BuiltInDocument));
  bool Read = File.open(QIODevice::ReadOnly);
  if (!Read) {
    // The size is tested before reading, so an oversized file is not loaded into memory.
    Error = File.errorString().toStdString();
  } else if (static_cast<uint64_t>(File.size()) > MaxXMLDocumentBytes) {
    Read = false;
    Error = "the file is too large";
  } else {
    Text = File.readAll().toStdString();
  }
  if (Read && !FCustomFilters.LoadFromText(Text, Error)) Read = false;
  if (!Read) {
    // Empties the list again so that a failed parse cannot leave filters without menu items.
    FCustomFilters.Clear();
    ApplicationLog().LogMessage("Custom annotation filters \"" + Name + "\" not loaded: " + Error, lcAlways);
    return;
  }
  for (int32_t I = 0; I < FCustomFilters.Count(); ++I) {
    const TCustomAnnotationFilterExpression& F = FCustomFilters.Items(I);
    auto* A = new QAction(Q(F.Name), MenuItem_Filtered);
    A->setStatusTip(Q(F.Description));
    A->setToolTip(Q(F.Description));
    // The tag carries the position in the list: the third filter has I = 2 and tag 1002, and
    // CustomFilterClick subtracts the base to get 2 again. Inserting each item before the same
    // divider keeps the order of the document.
    const int32_t Tag = CustomFilterTagBase + I;
    A->setProperty("Tag", Tag);
    MenuItem_Filtered->insertAction(MenuItem_DividerCustomFilters, A);
    connect(A, &QAction::triggered, this, Guarded(Cls, "CustomFilterClick", [this, Tag] { CustomFilterClick(Tag); }));
  }
}

// Moves the change handler from the old list to the new one. The same list again is left alone, so
// the handler is not added twice. FSubscribed remembers the list itself, so the removal reaches
// the list that has the handler even when the screen by now returns another.
void TFrmShowAnnotations::Subscribe(IAnnotationsScreen* Screen) {
  TCustomEDFFilesList* Files = Screen ? Screen->FilesList() : nullptr;
  if (Files == FSubscribed) return;
  if (FSubscribed) FSubscribed->Changes().Remove(this, &TFrmShowAnnotations::FilesListChanged);
  FSubscribed = Files;
  if (FSubscribed) FSubscribed->Changes().Add(this, &TFrmShowAnnotations::FilesListChanged);
}

void TFrmShowAnnotations::FilesListChanged(TObject*, TEDFFilesListChange) {
  // The lines point into the files: empty them at once, then list what is left (without
  // letting the message queue run inside the list's notification).
  FModel->ClearLines();
  // The lines are already cleared outside the guard, so if the rebuild fails the table stays empty
  // instead of showing lines of a closed file.
  GuardCall(Cls, "FilesListChanged", [this] {
    MenuItem_View->setEnabled(FilesOpen());
    RebuildLines();
  });
}

// The old lines go first because they point into the files of the old screen. With nullptr this
// unsubscribes, disables the menu and leaves an empty table.
void TFrmShowAnnotations::SetContainer(IAnnotationsScreen* Screen) {
  FModel->ClearLines();
  Subscribe(Screen);
  FScreen = Screen;
  FModel->SetScreen(Screen);
  MenuItem_View->setEnabled(FilesOpen());
  RebuildLines();
}

bool TFrmShowAnnotations::FilesOpen() const {
  TCustomEDFFilesList* Files = FScreen ? FScreen->FilesList() : nullptr;
  return Files && Files->Count() > 0;
}

bool TFrmShowAnnotations::GetShowAll() const { return MenuItem_All->isChecked(); }

void TFrmShowAnnotations::RebuildLines() {
  std::vector<TAnnotationAndFilterCombi> Lines;
  if (FScreen) {
    // Filtering needs both active filters and "All annotations" unchecked, so callers must set the
    // check mark before they rebuild.
    const bool Filtered = !FActiveFilters.empty() && !MenuItem_All->isChecked();
    BuildAnnotationLines(FScreen->FilesList(), FActiveFilters, Filtered, Lines);
  }
  // The model keeps the address of FActiveFilters, a member that lives as long as the window. The
  // commands change its contents in place and then rebuild, so that the filter indexes in the
  // lines fit the list again.
  FModel->SetLines(std::move(Lines), &FActiveFilters);
}

// Rebuilds the lines under a wait cursor and then lets waiting messages run. FRefreshing stays set
// through that, so a tooltip event handled meanwhile gets no hint from HintAt.
void TFrmShowAnnotations::RefreshList() {
  FRefreshing = true;
  QToolTip::hideText();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    MenuItem_View->setEnabled(FilesOpen());
    RebuildLines();
  } catch (...) {
    // Override cursors stack up, so each one set needs its own restore. Without this branch a
    // failed rebuild would leave the wait cursor on and hints switched off for good.
    QApplication::restoreOverrideCursor();
    FRefreshing = false;
    throw;
  }
  QApplication::restoreOverrideCursor();
  ProcessMessages();
  SGAnnotations->viewport()->update();
  FRefreshing = false;
}

// Asking for filtering without any active filter falls back to all annotations, so callers may
// pass true without checking. The check marks are set before RefreshList because RebuildLines
// reads them.
void TFrmShowAnnotations::SetFiltered(bool On) {
  const bool Filtered = On && !FActiveFilters.empty();
  MenuItem_All->setChecked(!Filtered);
  MenuItem_Filtered->menuAction()->setChecked(Filtered);
  RefreshList();
}

void TFrmShowAnnotations::FilterAllAnnotationSignals(const std::string& Filter) {
  // Cleared before the test for a files list, so without one no filters of an earlier command
  // remain and SetFiltered shows everything.
  FActiveFilters.clear();
  TCustomEDFFilesList* Files = FScreen ? FScreen->FilesList() : nullptr;
  if (!Files) return;
  for (int32_t F = 0; F < Files->Count(); ++F) {
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files->Files(F));
    if (!File) continue;
    for (const int32_t Signal : File->AnnotationSignals()) {
      auto P = std::make_unique<TAnnotationsSignalProperties>();
      // Names a signal by the file's position in the list and the signal's number: signal 3 of the
      // second file becomes "1:(3)". Files that are not EDF+ are skipped but still counted in F,
      // so the number stays the list position.
      P->Definition = std::to_string(F) + ":(" + std::to_string(Signal) + ")";
      P->Filter = Filter;
      P->BarColor = 12632256;
      P->TextColor = 0;
      P->ShowText = false;
      FActiveFilters.push_back(std::move(P));
    }
  }
}

void TFrmShowAnnotations::MenuItem_AllClick() { SetFiltered(false); }

void TFrmShowAnnotations::MenuItem_BlockStandardScoringsClick() {
  // The three expressions are joined inside one group so that the leading "!" covers them
  // together: A, B and C become "!(A|B|C)".
  FilterAllAnnotationSignals("!(" + TEDFplusAllSleepAnnotations::Class().RegExpr() + "|" +
                             TEDFplusApneaAnnotations::Class().RegExpr() + "|" +
                             TEDFplusLMAnnotations::Class().RegExpr() + ")");
  SetFiltered(FilesOpen());
}

void TFrmShowAnnotations::MenuItem_ShowVideoClipsClick() {
  // The (?i) makes the match ignore case.
  FilterAllAnnotationSignals("((?i)Videoclip)");
  SetFiltered(true);
}

void TFrmShowAnnotations::CustomFilterClick(int32_t Tag) {
  const int32_t I = Tag - CustomFilterTagBase;
  // A tag outside the loaded filters is ignored, which also keeps the index valid for Items.
  if (I < 0 || I >= FCustomFilters.Count()) return;
  FilterAllAnnotationSignals(FCustomFilters.Items(I).RegularExpression);
  SetFiltered(true);
}

namespace {

// Copies each source into an object of its own, because Sources is a local of the caller and the
// active filters must outlive it. An empty Sources just empties Filters.
void TakeSources(const std::vector<TAnnotationsSignalProperties>& Sources, TAnnotationFilterList& Filters) {
  Filters.clear();
  for (const TAnnotationsSignalProperties& S : Sources) {
    Filters.push_back(std::make_unique<TAnnotationsSignalProperties>(S));
  }
}

}  // namespace

// The sources replace the active filters even when there is no active row; Sources is then empty
// unless the screen filled it, and passing false to SetFiltered shows all annotations.
void TFrmShowAnnotations::MenuItem_CloneFiltersOfActiveSignalClick() {
  std::vector<TAnnotationsSignalProperties> Sources;
  const bool Row = FScreen && FScreen->ActiveRowAnnotationSources(Sources);
  TakeSources(Sources, FActiveFilters);
  SetFiltered(Row);
}

void TFrmShowAnnotations::MenuItem_CloneFiltersOfActiveTimeWindowClick() {
  std::vector<TAnnotationsSignalProperties> Sources;
  const bool Window = FScreen && FScreen->ActiveWindowAnnotationSources(Sources);
  TakeSources(Sources, FActiveFilters);
  SetFiltered(Window);
}

// The dialog works on values passed through AddBar, so cancelling leaves the active filters as
// they were. On OK the list is rebuilt from the dialog's bars; if none are left, SetFiltered goes
// back to all annotations.
void TFrmShowAnnotations::MenuItem_EditfilterClick() {
  TFrmModifyAnnotationSignals Dialog(this);
  Dialog.setWindowTitle("Edit annotation filters");
  Dialog.SetFilterMode(true);
  Dialog.SetFilesList(FScreen ? FScreen->FilesList() : nullptr);
  Dialog.OnSelectFileSignal = OnSelectFileSignal;
  for (size_t I = 0; I < FActiveFilters.size(); ++I) {
    const TAnnotationsSignalProperties& F = *FActiveFilters[I];
    Dialog.AddBar(static_cast<int32_t>(I), F.Definition, true, F.TextColor, F.BarColor, F.ShowText, F.Filter);
  }
  // A missing handler counts as cancel.
  if (!OnExecuteFilterDialog || !OnExecuteFilterDialog(Dialog)) return;
  FActiveFilters.clear();
  for (int32_t I = 0; I < Dialog.BarCount(); ++I) {
    FActiveFilters.push_back(std::make_unique<TAnnotationsSignalProperties>(Dialog.Bars(I)));
  }
  SetFiltered(true);
}

void TFrmShowAnnotations::MenuItem_LabelsbehindClick() {
  // Qt has already flipped the check mark when triggered arrives, so isChecked gives the new
  // state.
  FModel->SetLabelsBehind(MenuItem_Labelsbehind->isChecked());
  RefreshList();
}

// A row whose file has been closed does nothing. The grid is repainted because the mark in the
// start column depends on the screen's active period, and the model sends no change signal when
// that moves. The focus goes back last, since the click had brought it here.
void TFrmShowAnnotations::SGAnnotationsDblClick(int32_t Row) {
  const TAnnotationAndFilterCombi* L = FModel->Line(Row);
  if (!L || !FScreen) return;
  FScreen->SetActivePeriodStart(L->Annotation->GetOnsetDateTime());
  SGAnnotations->viewport()->update();
  FScreen->FocusMainWindow();
}

void TFrmShowAnnotations::FormFontChange() {
  TFont Font;
  AssignQFont(Font, font());
  SGAnnotations->setFont(font());
  ITextMeasurer& M = TextMeasurer();
  // The minimum is lowered first so that the header's own minimum does not keep the rows taller
  // than the text needs.
  SGAnnotations->verticalHeader()->setMinimumSectionSize(1);
  // The delegate draws 1 pixel in from the top left, so 2 extra pixels leave one on each side: a
  // text height of 13 gives rows of 15. The column widths below follow the same sum with sample
  // texts.
  SGAnnotations->verticalHeader()->setDefaultSectionSize(M.TextExtent(Font, "Pp").cy + 2);
  SGAnnotations->setColumnWidth(0, M.TextExtent(Font, "HH:MM:SSSS").cx + 2);
  SGAnnotations->setColumnWidth(1, M.TextExtent(Font, "HHH:MM:SS ").cx + 2);
}

void TFrmShowAnnotations::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Other changes must not get through: the constructor sets the palette before the grid exists,
  // and FormFontChange uses the grid.
  if (Event->type() == QEvent::FontChange) GuardCall(Cls, "FormFontChange", [this] { FormFontChange(); });
}

void TFrmShowAnnotations::SetAlphaBlendValue(int32_t Value) {
  FAlphaBlendValue = Value;
  // Qt wants 0.0 to 1.0, so 150 becomes about 0.59. The divisor must stay a floating-point number,
  // as integer division would give 0 for any value below 255.
  setWindowOpacity(Value / 255.0);
}

// An item is enabled only when there is an active row or window and it has at least one source.
// MouseEnter calls this, so the state is fresh before the user can open the menu with the mouse.
void TFrmShowAnnotations::UpdateCloneMenuItems() {
  std::vector<TAnnotationsSignalProperties> Row, Window;
  MenuItem_Clonefiltersofactivesignal->setEnabled(FScreen && FScreen->ActiveRowAnnotationSources(Row) && !Row.empty());
  MenuItem_ClonefiltersofactiveTimeWindow->setEnabled(FScreen && FScreen->ActiveWindowAnnotationSources(Window) &&
                                                      !Window.empty());
}

void TFrmShowAnnotations::MouseEnter() {
  SetAlphaBlendValue(AnnotationsWindowOpaque);
  UpdateCloneMenuItems();
  setFocus();
}

// A leave event can also come while the pointer is still within the window's rectangle, for
// example over an opened menu; the window then stays opaque unless FFadeOnEveryLeave is set. The
// focus returns to the main window in both cases, undoing the setFocus of MouseEnter.
void TFrmShowAnnotations::MouseLeave(bool Outside) {
  if (Outside || FFadeOnEveryLeave) SetAlphaBlendValue(AnnotationsWindowTranslucent);
  if (FScreen) FScreen->FocusMainWindow();
}

void TFrmShowAnnotations::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  GuardCall(Cls, "MouseEnter", [this] { MouseEnter(); });
}

void TFrmShowAnnotations::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  // The frame rectangle includes the title bar and borders, so moving onto them does not count as
  // leaving. Both it and the cursor position are in screen coordinates.
  GuardCall(Cls, "MouseLeave", [this] { MouseLeave(!frameGeometry().contains(QCursor::pos())); });
}

QString TFrmShowAnnotations::HintAt(int32_t Row) {
  // Below the last row rowAt gives -1, for which Line returns nullptr, so empty space is handled
  // like a closed file.
  if (FRefreshing || !FModel->Line(Row)) {
    QToolTip::hideText();
    return {};
  }
  return FModel->HintText(Row);
}

bool TFrmShowAnnotations::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == SGAnnotations->viewport() && Event->type() == QEvent::ToolTip) {
    GuardCall(Cls, "Hint", [this, Event] {
      auto* Help = static_cast<QHelpEvent*>(Event);
      const QString Hint = HintAt(SGAnnotations->rowAt(Help->pos().y()));
      if (!Hint.isEmpty()) QToolTip::showText(Help->globalPos(), Hint, SGAnnotations->viewport());
    });
    // The event counts as handled even without a hint; passed on, the view would show the model's
    // tooltip itself and bypass the check in HintAt.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace quorvel
