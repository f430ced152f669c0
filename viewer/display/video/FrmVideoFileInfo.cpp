// The video list window: a grid of the videos with their start and duration.
#include "viewer/display/video/FrmVideoFileInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "viewer/display/helpers/VideoInfoList.h"

namespace quorvel {

namespace {

// Shows the videos of a list in a read-only grid, one row each under a row of titles. Setting a
// list stores its pointer and redraws: the grid is first reset to its titles, then filled from the
// list. Cells are made without the editable flag, and the table owns them once they are set.
QTableWidgetItem* Cell(const std::string& Text) {
  auto* Item = new QTableWidgetItem(QString::fromStdString(Text));
  Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return Item;
}

}  // namespace

TFrmVideoFileInfo::TFrmVideoFileInfo(QWidget* Parent)
    : QDialog(Parent), FFormatSettings(LocaleFormatSettings(EnglishLCID)) {
  setObjectName("FrmVideoFileInfo");
  setWindowTitle("Video file information");
  resize(620, 260);
  sgVideoFileInfo = new QTableWidget(this);
  sgVideoFileInfo->setObjectName("sgVideoFileInfo");
  sgVideoFileInfo->setColumnCount(3);
  sgVideoFileInfo->horizontalHeader()->setVisible(false);
  sgVideoFileInfo->verticalHeader()->setVisible(false);
  // The file name takes the width that the start and duration columns leave over.
  sgVideoFileInfo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  sgVideoFileInfo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  sgVideoFileInfo->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnClose = new QPushButton("Close", PnlBottom);
  BtnClose->setObjectName("BtnClose");
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnClose);
  Bottom->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(sgVideoFileInfo, 1);
  Main->addWidget(PnlBottom);
  connect(BtnClose, &QPushButton::clicked, this, Guarded("TFrmVideoFileInfo", "BtnCloseClick", [this] { accept(); }));
  // Comes after the column count is set, as the titles need their columns to exist.
  ClearGrid();
}

void TFrmVideoFileInfo::SetVideoInfoList(TCustomVideoInfoList* List) {
  // The same list given again leaves the grid as it is, even if its entries have changed since.
  // Null empties the grid.
  if (List == FList) return;
  FList = List;
  RefreshGrid();
}

void TFrmVideoFileInfo::ClearGrid() {
  sgVideoFileInfo->clearContents();
  // The titles take row 0, because the table's own headers are hidden; the second row stays blank
  // while there is no list.
  sgVideoFileInfo->setRowCount(2);
  const char* const Titles[] = {"Filename", "Start", "Duration"};
  for (int Column = 0; Column < 3; ++Column) sgVideoFileInfo->setItem(0, Column, Cell(Titles[Column]));
}

void TFrmVideoFileInfo::RefreshGrid() {
  ClearGrid();
  if (FList == nullptr) return;
  sgVideoFileInfo->setRowCount(FList->GetCount() + 1);
  for (int32_t I = 0; I < FList->GetCount(); ++I) {
    const TVideoFileInfo& Video = FList->Items(I);
    sgVideoFileInfo->setItem(I + 1, 0, Cell(Video.FileName()));
    sgVideoFileInfo->setItem(I + 1, 1, Cell(DateTimeToStrFmt("dd-mmm-yyyy hh:nn:ss", 0, Video.StartDateTime())));
    // Divided as a floating-point number to keep parts of a second: 1500 ms gives 1.5, where whole
    // numbers would give 1.
    sgVideoFileInfo->setItem(
        I + 1, 2,
        Cell(SecondsToDurationStrFS(static_cast<long double>(Video.GetDurationMs()) / 1000, 9, FFormatSettings)));
  }
}

}  // namespace quorvel
