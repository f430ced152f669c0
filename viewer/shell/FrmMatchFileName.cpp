// The matching grid: filling, taking the user's matches, the "..." buttons and the layout.
#include "viewer/shell/FrmMatchFileName.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/FrmMatchFirstFile.h"

namespace quorvel {

namespace {

// One line per column: expected folder and name, the button column, matched folder and name.
constexpr const char* GridHeader = "Path\r\nFileName\r\n\r\nPath\r\nFileName";
// Must equal the number of "\r\n"-separated lines in GridHeader and the number of widths listed in
// FormResize.
constexpr int32_t ColumnCount = 5;
// SetCell tests for columns below 3, and the matched folder and name are addressed as 3 and 4
// throughout, so moving the button column means changing those numbers too.
constexpr int32_t ButtonColumn = 2;
constexpr int32_t ButtonColumnWidth = 35;

QString ToQ(const std::string& S) { return QString::fromStdString(S); }

QFrame* MakePanel(QWidget* Parent, const char* Name) {
  auto* Panel = new QFrame(Parent);
  Panel->setObjectName(Name);
  Panel->setFrameShape(QFrame::NoFrame);
  return Panel;
}

}  // namespace

// Builds the panels from top to bottom, connects the handlers, installs the default choosers and
// sets the size. FormCreate comes last because it fills the grid and sets the check box, and
// FillGrid takes the minimum height set just before it as its base.
TFrmMatchFileName::TFrmMatchFileName(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmMatchFileName");

  PnlTop = MakePanel(this, "PnlTop");
  LblManual = new QLabel(
      "Some files of the template are not where the template expects them. Choose the matching file of each "
      "row with \"...\", or type its folder and name.",
      PnlTop);
  LblManual->setObjectName("LblManual");
  LblManual->setWordWrap(true);
  LblOriginalFile = new QLabel("Original file", PnlTop);
  LblOriginalFile->setObjectName("LblOriginalFile");
  LblDisplayedFile = new QLabel("Displayed file", PnlTop);
  LblDisplayedFile->setObjectName("LblDisplayedFile");
  auto* Captions = new QHBoxLayout;
  Captions->setSpacing(0);
  Captions->addWidget(LblOriginalFile);
  Captions->addWidget(LblDisplayedFile);
  // The stretch takes the spare width, so the fixed width FormResize gives the first caption
  // decides where the second one starts.
  Captions->addStretch(1);
  auto* TopLayout = new QVBoxLayout(PnlTop);
  TopLayout->setContentsMargins(10, 8, 10, 2);
  TopLayout->addWidget(LblManual);
  TopLayout->addLayout(Captions);

  PnlClient = MakePanel(this, "PnlClient");
  SGFileNameMatching = new QTableWidget(0, ColumnCount, PnlClient);
  SGFileNameMatching->setObjectName("SGFileNameMatching");
  SGFileNameMatching->verticalHeader()->hide();
  SGFileNameMatching->horizontalHeader()->setStretchLastSection(false);
  // The user cannot drag the columns; their widths come from FormResize alone.
  SGFileNameMatching->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SGFileNameMatching->horizontalHeader()->setHighlightSections(false);
  SGFileNameMatching->setSelectionMode(QAbstractItemView::SingleSelection);
  SGFileNameMatching->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The filter sits on the viewport, not on the table, because the viewport is what shrinks when
  // the vertical scroll bar appears.
  SGFileNameMatching->viewport()->installEventFilter(this);
  auto* ClientLayout = new QVBoxLayout(PnlClient);
  ClientLayout->setContentsMargins(10, 0, 10, 0);
  ClientLayout->addWidget(SGFileNameMatching);

  PnlBottom = MakePanel(this, "PnlBottom");
  CBAutoMatch = new QCheckBox("Match the other files automatically", PnlBottom);
  CBAutoMatch->setObjectName("CBAutoMatch");
  BtnClearAllMatches = new QPushButton("Clear all matches", PnlBottom);
  BtnClearAllMatches->setObjectName("BtnClearAllMatches");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // OK ends 20 pixels left of the centre and Cancel starts 20 pixels right of it.
  const int ButtonWidth = std::max({75, BtnOk->sizeHint().width(), BtnCancel->sizeHint().width()});
  BtnOk->setFixedWidth(ButtonWidth);
  BtnCancel->setFixedWidth(ButtonWidth);
  auto* Options = new QHBoxLayout;
  Options->addWidget(CBAutoMatch);
  Options->addSpacing(20);
  Options->addWidget(BtnClearAllMatches);
  Options->addStretch(1);
  auto* Buttons = new QHBoxLayout;
  // With no layout spacing the 40 pixels below are the exact gap. Equal button widths and equal
  // stretches then centre it: two 75-pixel buttons make a block of 190, whose middle at 95 is 20
  // past the end of OK.
  Buttons->setSpacing(0);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(40);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* BottomLayout = new QVBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(10, 6, 10, 10);
  BottomLayout->addLayout(Options);
  BottomLayout->addLayout(Buttons);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(PnlTop);
  Layout->addWidget(PnlClient, 1);
  Layout->addWidget(PnlBottom);

  // Qt counts data rows from 0, the handlers count the header as row 0, hence the + 1.
  connect(SGFileNameMatching, &QTableWidget::currentCellChanged, this,
          Guarded("TFrmMatchFileName", "SGFileNameMatchingSelectCell",
                  [this](int Row, int Col, int, int) { SGFileNameMatchingSelectCell(Col, Row + 1); }));
  // A click on the cell that is already current raises no currentCellChanged, so the selection is
  // stored here again before the click is handled.
  connect(SGFileNameMatching, &QTableWidget::cellClicked, this,
          Guarded("TFrmMatchFileName", "SGFileNameMatchingClick", [this](int Row, int Col) {
            SGFileNameMatchingSelectCell(Col, Row + 1);
            SGFileNameMatchingClick();
          }));
  connect(BtnClearAllMatches, &QPushButton::clicked, this,
          Guarded("TFrmMatchFileName", "BtnClearAllMatchesClick", [this] { BtnClearAllMatchesClick(); }));
  // Uses clicked, not toggled: setChecked in SetAutoMatch and SetOnAutoMatch must not start a
  // matching run.
  connect(CBAutoMatch, &QCheckBox::clicked, this,
          Guarded("TFrmMatchFileName", "CBAutoMatchClick", [this] { CBAutoMatchClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmMatchFileName", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFrmMatchFileName", "BtnCancelClick", [this] { BtnCancelClick(); }));

  // Both choosers are public function members, so a caller can replace the dialogs with its own
  // after construction.
  ChooseFirstFile = [this](const std::string& Expected, std::string& Chosen) {
    return DefaultFirstFileChooser(Expected, Chosen);
  };
  ChooseFile = [this](const std::string& Folder, const std::string& Name, std::string& Chosen) {
    return DefaultFileChooser(Folder, Name, Chosen);
  };
  setMinimumSize(560, std::max(MinimumWindowHeight, Layout->minimumSize().height()));
  resize(900, minimumHeight());
  FormCreate();
}

void TFrmMatchFileName::FormCreate() {
  QStringList Labels;
  std::string_view Header = GridHeader;
  // Cuts the header at each "\r\n". Breaks are found at 4 and 14, then at 16 where the third label
  // starts, which gives the button column an empty caption. The last label has no break after it
  // and ends the loop.
  for (size_t Start = 0; Labels.size() < ColumnCount;) {
    const size_t End = Header.find("\r\n", Start);
    Labels << ToQ(std::string(Header.substr(Start, End == std::string_view::npos ? End : End - Start)));
    if (End == std::string_view::npos) break;
    Start = End + 2;
  }
  SGFileNameMatching->setHorizontalHeaderLabels(Labels);
  SetAutoMatch(true);
  // No matcher yet, so this hides the check box although automatic matching is already on.
  SetOnAutoMatch(nullptr);
  FillGrid();
}

// Grows the shorter list and cuts neither. With five matched names, setting three expected ones
// gives two blank expected entries. The rest of the class relies on equal lengths, since FillGrid
// indexes both lists with one counter.
void TFrmMatchFileName::PadLists() {
  const size_t Length = std::max(FExpected.size(), FMatched.size());
  FExpected.resize(Length);
  FMatched.resize(Length);
}

// Pads before matching, so that the matcher gets lists of equal length, and refills last to show
// its result. Installing a matcher does not run it, so one meant to act on these names must be set
// beforehand.
void TFrmMatchFileName::SetExpectedFileNames(const TDynStringArray& Names) {
  FExpected = Names;
  PadLists();
  RunAutoMatch();
  FillGrid();
}

void TFrmMatchFileName::SetMatchedFileNames(const TDynStringArray& Names) {
  FMatched = Names;
  PadLists();
  RunAutoMatch();
  FillGrid();
}

// Changes the setting without matching; the next list change or taken match applies it.
void TFrmMatchFileName::SetAutoMatch(bool Value) {
  FAutoMatch = Value;
  CBAutoMatch->setChecked(Value);
}

void TFrmMatchFileName::SetOnAutoMatch(TAutoMatchEvent Handler) {
  FOnAutoMatch = std::move(Handler);
  CBAutoMatch->setVisible(static_cast<bool>(FOnAutoMatch));
  CBAutoMatch->setChecked(FAutoMatch);
}

// The matcher edits FMatched in place. Callers that follow user input run TakeGridMatches first,
// otherwise the matcher would not see typed names and the refill would wipe them.
void TFrmMatchFileName::RunAutoMatch() {
  if (!FAutoMatch || !FOnAutoMatch) return;
  FOnAutoMatch(this, FExpected, FMatched);
  // The matcher may have changed the length of its list.
  PadLists();
}

// Row counts the header as 0, so data starts at 1. Items are made on first use and then reused;
// the table owns them.
void TFrmMatchFileName::SetCell(int32_t Col, int32_t Row, const std::string& Text) {
  QTableWidgetItem* Item = SGFileNameMatching->item(Row - 1, Col);
  if (Item == nullptr) {
    Item = new QTableWidgetItem;
    // The expected files and the button column are plain text: not typed into, not highlighted.
    if (Col < 3) Item->setFlags(Item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    SGFileNameMatching->setItem(Row - 1, Col, Item);
  }
  Item->setText(ToQ(Text));
  // Long names are cut at the column's width; the whole name shows as a tip.
  Item->setToolTip(ToQ(Text));
}

// An unknown column, a row outside the grid or a cell without an item reads as an empty string.
std::string TFrmMatchFileName::Cell(int32_t Col, int32_t Row) const {
  if (Col < 0 || Col >= ColumnCount) return {};
  if (Row == 0) {
    const QTableWidgetItem* Header = SGFileNameMatching->horizontalHeaderItem(Col);
    return Header != nullptr ? Header->text().toStdString() : std::string();
  }
  const QTableWidgetItem* Item = SGFileNameMatching->item(Row - 1, Col);
  return Item != nullptr ? Item->text().toStdString() : std::string();
}

// Counts the header, so loops over data rows run from 1 to below this value.
int32_t TFrmMatchFileName::RowCount() const { return SGFileNameMatching->rowCount() + 1; }

// Rebuilds the grid from the two lists and resizes the window to suit. Text that stands only in
// the cells is lost, so call TakeGridMatches first where it matters.
void TFrmMatchFileName::FillGrid() {
  const auto Entries = static_cast<int32_t>(FExpected.size());
  const int32_t RowHeight = SGFileNameMatching->verticalHeader()->defaultSectionSize();
  // With 30-pixel rows and a minimum of 240, ten entries ask for 540 pixels.
  int32_t Height = Entries * RowHeight + minimumHeight();
  if (const QScreen* Screen = screen()) Height = std::min(Height, Screen->availableGeometry().height());
  // The minimum wins over the screen limit applied above.
  resize(width(), std::max(Height, minimumHeight()));

  // At least one data row, even for no entries.
  SGFileNameMatching->setRowCount(std::max(Entries, 1));
  for (int32_t Row = 1; Row <= std::max(Entries, 1); ++Row) {
    for (int32_t Col = 0; Col < ColumnCount; ++Col) SetCell(Col, Row, "");
  }
  // The blank row stands for no entry, so a button left from an earlier fill must go.
  if (Entries == 0) SGFileNameMatching->removeCellWidget(0, ButtonColumn);
  for (int32_t I = 0; I < Entries; ++I) {
    const int32_t Row = I + 1;
    const std::string Expected = NormalizePathDelimiters(FExpected[static_cast<size_t>(I)]);
    SetCell(0, Row, ExtractFilePath(Expected));
    SetCell(1, Row, ExtractFileName(Expected));
    const std::string Match = NormalizePathDelimiters(FMatched[static_cast<size_t>(I)]);
    if (!Trim(Match).empty()) {
      SetCell(3, Row, ExtractFilePath(Match));
      SetCell(4, Row, ExtractFileName(Match));
    }
    // A row keeps its button: the button may be the one whose click refills the grid.
    if (SGFileNameMatching->cellWidget(Row - 1, ButtonColumn) != nullptr) continue;
    auto* Browse = new QPushButton("...");
    Browse->setObjectName(QString("BtnChooseFile%1").arg(Row));
    Browse->setFocusPolicy(Qt::NoFocus);
    // A click on a cell widget does not reach the table's cellClicked, so the button selects its
    // own cell first. Row can be captured by value because row i + 1 shows entry i at every fill.
    connect(Browse, &QPushButton::clicked, this, Guarded("TFrmMatchFileName", "SGFileNameMatchingClick", [this, Row] {
              SGFileNameMatchingSelectCell(ButtonColumn, Row);
              SGFileNameMatchingClick();
            }));
    SGFileNameMatching->setCellWidget(Row - 1, ButtonColumn, Browse);
  }
}

// A row counts as matched only with both parts filled: folder "/data" with a blank name becomes an
// empty entry, and the next FillGrid then clears the folder too.
void TFrmMatchFileName::TakeGridMatches() {
  for (size_t I = 0; I < FMatched.size(); ++I) {
    const int32_t Row = static_cast<int32_t>(I) + 1;
    const std::string Folder = Trim(Cell(3, Row));
    const std::string Name = Trim(Cell(4, Row));
    FMatched[I] = !Folder.empty() && !Name.empty() ? PathJoin(Folder, Name) : std::string();
  }
}

// Reads FMatched, not the cells, so typed text counts only after TakeGridMatches. Two empty lists
// give true.
bool TFrmMatchFileName::EveryFileMatched() const {
  if (FExpected.empty() != FMatched.empty()) return false;
  return std::none_of(FMatched.begin(), FMatched.end(), [](const std::string& M) { return Trim(M).empty(); });
}

int32_t TFrmMatchFileName::FirstMatch() {
  if (FExpected.empty()) return MatchFileChosen;
  bool AnyMatch = false;
  for (int32_t Row = 1; Row <= static_cast<int32_t>(FExpected.size()); ++Row) {
    // A folder alone is enough to skip the question.
    if (!Trim(Cell(3, Row)).empty()) AnyMatch = true;
  }
  if (!AnyMatch) {
    std::string Chosen;
    const int32_t Answer = ChooseFirstFile(PathJoin(Cell(0, 1), Cell(1, 1)), Chosen);
    // Any other answer leaves the lists and the grid as they were.
    if (Answer != MatchFileChosen) return Answer;
    Chosen = NormalizePathDelimiters(Chosen);
    SetCell(3, 1, ExtractFilePath(Chosen));
    SetCell(4, 1, ExtractFileName(Chosen));
  }
  // The choice goes through the cells into FMatched like typed text, and the matcher can then work
  // from it. Without a matcher just row 1 gets filled, so a two-file template returns
  // MatchFileNoMatch here.
  TakeGridMatches();
  RunAutoMatch();
  FillGrid();
  return EveryFileMatched() ? MatchFileChosen : MatchFileNoMatch;
}

void TFrmMatchFileName::FormShow() {
  setWindowTitle(ToQ("Template \"" + ExtractFileBaseName(NormalizePathDelimiters(FLayoutFileName)) + "\""));
  SGFileNameMatching->setCurrentCell(0, 0);
  // Stored explicitly because setCurrentCell raises no signal when that cell is already current.
  SGFileNameMatchingSelectCell(0, 1);
  SGFileNameMatchingClick();
  FormResize();
}

void TFrmMatchFileName::FormResize() {
  // Setting widths can resize the viewport, which leads back here through eventFilter.
  if (FResizing) return;
  FResizing = true;
  // Clears the flag on every way out, exceptions included; a flag left set would stop all later
  // resizing.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } Done{FResizing};
  // A viewport of 835 leaves 800 to share: 240, 160, 35, 240 and 160. Rounding down can leave a
  // few pixels over but never makes the columns wider than the viewport, which has no horizontal
  // scroll bar.
  const int32_t Rest = std::max(0, SGFileNameMatching->viewport()->width() - ButtonColumnWidth);
  const int32_t Widths[ColumnCount] = {Rest * 30 / 100, Rest * 20 / 100, ButtonColumnWidth, Rest * 30 / 100,
                                       Rest * 20 / 100};
  for (int32_t Col = 0; Col < ColumnCount; ++Col) SGFileNameMatching->setColumnWidth(Col, Widths[Col]);
  // The caption of the matched files starts over their folder column.
  LblOriginalFile->setFixedWidth(Widths[0] + Widths[1] + Widths[2]);
  PnlTop->layout()->activate();
}

void TFrmMatchFileName::SGFileNameMatchingSelectCell(int32_t Col, int32_t Row) {
  FSelectedCol = Col;
  FSelectedRow = Row;
}

void TFrmMatchFileName::SGFileNameMatchingClick() {
  // Other columns open nothing. The upper limit also excludes the blank row shown for no entries.
  if (FSelectedCol != ButtonColumn || FSelectedRow < 1 || FSelectedRow > static_cast<int32_t>(FExpected.size())) {
    return;
  }
  // The chooser may run an event loop, so the row is kept apart from the selection members.
  const int32_t Row = FSelectedRow;
  const std::string Folder = Trim(Cell(3, Row));
  const std::string Name = Trim(Cell(4, Row));
  std::string InitialFolder;
  std::string InitialName;
  if (!Folder.empty() && !Name.empty()) {
    InitialFolder = Folder;
    InitialName = Name;
  } else {
    InitialFolder = Cell(0, Row);
    // Proposes files of the expected type: "ecg.edf" gives "*.edf". DefaultFileChooser recognises
    // a mask by the leading star.
    InitialName = "*" + ExtractFileExt(Cell(1, Row));
  }
  std::string Chosen;
  if (!ChooseFile(InitialFolder, InitialName, Chosen) || Chosen.empty()) return;
  std::error_code Ec;
  const std::filesystem::path Expanded = std::filesystem::absolute(NormalizePathDelimiters(Chosen), Ec);
  // Resolves "." and ".." in the text alone, so "/data/a/../b.edf" becomes "/data/b.edf". If the
  // absolute path cannot be formed, the name stays as chosen.
  if (!Ec) Chosen = Expanded.lexically_normal().string();
  SetCell(3, Row, ExtractFilePath(Chosen));
  SetCell(4, Row, ExtractFileName(Chosen));
  // Takes all rows, so names typed elsewhere survive the refill below.
  TakeGridMatches();
  RunAutoMatch();
  FillGrid();
}

// Clears the cells alone. FMatched keeps its names until the next TakeGridMatches, and the matcher
// is not run, as it could fill the rows again.
void TFrmMatchFileName::BtnClearAllMatchesClick() {
  for (int32_t Row = 1; Row < RowCount(); ++Row) {
    SetCell(3, Row, "");
    SetCell(4, Row, "");
  }
}

void TFrmMatchFileName::CBAutoMatchClick() {
  FAutoMatch = CBAutoMatch->isChecked();
  // Switching off keeps the matches already shown.
  if (!FAutoMatch) return;
  TakeGridMatches();
  RunAutoMatch();
  FillGrid();
}

// Accepts rows without a match; EveryFileMatched tells the caller whether the list is complete.
void TFrmMatchFileName::BtnOkClick() {
  TakeGridMatches();
  done(mrOk);
}

// Drops text typed since the last TakeGridMatches, but matches taken earlier stay in FMatched, so
// the caller must look at the dialog's result.
void TFrmMatchFileName::BtnCancelClick() { done(mrCancel); }

void TFrmMatchFileName::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmMatchFileName", "FormShow", [this] { FormShow(); });
}

void TFrmMatchFileName::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  GuardCall("TFrmMatchFileName", "FormResize", [this] { FormResize(); });
}

bool TFrmMatchFileName::eventFilter(QObject* Watched, QEvent* Event) {
  // The grid's client width changes also when its scroll bar comes or goes.
  if (Watched == SGFileNameMatching->viewport() && Event->type() == QEvent::Resize) {
    GuardCall("TFrmMatchFileName", "FormResize", [this] { FormResize(); });
  }
  // The filter just observes; the viewport still gets its resize event.
  return QDialog::eventFilter(Watched, Event);
}

int32_t TFrmMatchFileName::DefaultFirstFileChooser(const std::string& Expected, std::string& Chosen) {
  TFrmMatchFirstFile Dialog(this);
  // This window may sit under a window that is disabled while the matching runs.
  Dialog.setEnabled(true);
  Dialog.SetFileToMatch(Expected);
  const int32_t Answer = Dialog.Execute();
  // Chosen is left untouched for the other answers.
  if (Answer == MatchFileChosen) Chosen = Dialog.FileName();
  return Answer;
}

bool TFrmMatchFileName::DefaultFileChooser(const std::string& InitialFolder, const std::string& InitialName,
                                           std::string& Chosen) {
  // Made once and reused, so the folder, filters and selected name are set again on every call.
  if (DlgOpenFile == nullptr) {
    DlgOpenFile = new QFileDialog(this);
    DlgOpenFile->setObjectName("DlgOpenFile");
    DlgOpenFile->setFileMode(QFileDialog::ExistingFile);
  }
  DlgOpenFile->setEnabled(true);
  DlgOpenFile->setDirectory(ToQ(InitialFolder));
  if (!InitialName.empty() && InitialName[0] == '*') {
    DlgOpenFile->setNameFilters({ToQ("Files (" + InitialName + ")"), "All files (*)"});
    // Clears the name left from an earlier call, since a mask proposes no particular file.
    DlgOpenFile->selectFile(QString());
  } else {
    DlgOpenFile->setNameFilters({"All files (*)"});
    DlgOpenFile->selectFile(ToQ(InitialName));
  }
  if (DlgOpenFile->exec() != QDialog::Accepted || DlgOpenFile->selectedFiles().isEmpty()) return false;
  Chosen = DlgOpenFile->selectedFiles().front().toStdString();
  return true;
}

}  // namespace quorvel
