// The checker window: its menus of open files and commands, the waiting for a recording's
// background annotation loading, and the display options.
#include "recording/gui/FrmCheckEDF.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmWait.h"
#include "foundation/NumberFormat.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "foundation/ExceptionGuard.h"
#include "recording/gui/FrameCheckEDF.h"
#include "recording/gui/FrmEDFCheckerDisplayOptions.h"

namespace quorvel {

namespace {

// Hosts the checker frame in a dialog and feeds it by two routes: a File menu entry hands over the
// stream of a recording that is already open, while Browse hands over a file name for the frame to
// open itself. The entries carry their list position in their object names and are rebuilt
// whenever the menu opens or the window is shown. A recording still loading annotations is waited
// for first. The frame's busy state reaches the window through a callback that greys the controls,
// and each command also asks for it before acting.
constexpr const char* Caption = "Check EDF/EDF+";

}  // namespace

TFrmCheckEDF::TFrmCheckEDF(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmCheckEDF");
  setWindowTitle(Caption);
  setSizeGripEnabled(true);
  resize(900, 640);

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  MenuItem_File = MainMenu->addMenu("&File");
  MenuItem_File->setObjectName("MenuItem_File");
  MenuItem_File->setToolTipsVisible(true);
  // This separator marks the end of the file entries: SetFilesList inserts before it and removes
  // only what stands above it, so it must stay ahead of Browse and Exit.
  N1 = MenuItem_File->addSeparator();
  N1->setObjectName("N1");
  MenuItem_Browse = MenuItem_File->addAction("&Browse...");
  MenuItem_Browse->setObjectName("MenuItem_Browse");
  N2 = MenuItem_File->addSeparator();
  N2->setObjectName("N2");
  Exit1 = MenuItem_File->addAction("E&xit");
  Exit1->setObjectName("Exit1");
  MenuItemOptions = MainMenu->addAction("&Options...");
  MenuItemOptions->setObjectName("MenuItemOptions");

  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnClose = new QPushButton("Close", PnlBottom);
  BtnClose->setObjectName("BtnClose");
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(BtnClose);

  DlgOpen = new QFileDialog(this, "Open", QString(), "EDF/EDF+ files (*.edf *.EDF *.rec *.REC);;All files (*)");
  DlgOpen->setObjectName("DlgOpen");
  DlgOpen->setFileMode(QFileDialog::ExistingFile);
  DlgOpen->setAcceptMode(QFileDialog::AcceptOpen);

  auto* Layout = new QVBoxLayout(this);
  Layout->setMenuBar(MainMenu);
  Layout->addWidget(PnlClient, 1);
  Layout->addWidget(PnlBottom);

  // Null until FormCreate has made the frame; SetFilesList, closeEvent and reject test for this.
  FrameCheckEDF = nullptr;
  GuardCall("TFrmCheckEDF", "FormCreate", [this] { FormCreate(); });

  // The click action of the File menu lists the open files again, whenever it opens.
  connect(MenuItem_File, &QMenu::aboutToShow, this,
          Guarded("TFrmCheckEDF", "MenuItem_FileClick", [this] { SetFilesList(FFilesList); }));
  connect(MenuItem_Browse, &QAction::triggered, this,
          Guarded("TFrmCheckEDF", "MenuItem_BrowseClick", [this] { MenuItem_BrowseClick(); }));
  connect(MenuItemOptions, &QAction::triggered, this,
          Guarded("TFrmCheckEDF", "MenuItemOptionsClick", [this] { MenuItemOptionsClick(); }));
  connect(Exit1, &QAction::triggered, this, Guarded("TFrmCheckEDF", "Exit1Click", [this] { BtnCloseClick(); }));
  connect(BtnClose, &QPushButton::clicked, this, Guarded("TFrmCheckEDF", "BtnCloseClick", [this] { BtnCloseClick(); }));
}

void TFrmCheckEDF::FormCreate() {
  FrameCheckEDF = new TFrameCheckEDF(PnlClient);
  FrameCheckEDF->setObjectName("FrameCheckEDF");
  auto* Layout = new QVBoxLayout(PnlClient);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(FrameCheckEDF);
  // Hooked up here, before any file can be handed to the frame, so that the first check already
  // disables the menus and the Close button.
  FrameCheckEDF->OnBusyChanged = [this](bool Busy) { FrameBusyChanged(Busy); };
  FrameCheckEDF->SetAnnotationFont(
      QFont(QString::fromStdString(GetAnnotationFontName()), static_cast<int>(GetAnnotationFontSize())));
}

// Runs at both ends of a check. The File menu's actions are switched one by one as well as the
// menu bar, and the loop covers whatever file entries exist at that moment; entries made later
// during a check take their state in SetFilesList.
void TFrmCheckEDF::FrameBusyChanged(bool Busy) {
  MainMenu->setEnabled(!Busy);
  for (QAction* Action : MenuItem_File->actions()) Action->setEnabled(!Busy);
  MenuItemOptions->setEnabled(!Busy);
  BtnClose->setEnabled(!Busy);
}

void TFrmCheckEDF::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  // The loop walks the list returned by actions(), which is a copy, so removing entries from the
  // menu meanwhile does not upset it.
  for (QAction* Action : MenuItem_File->actions()) {
    if (Action == N1) break;
    MenuItem_File->removeAction(Action);
    // Removing an action from a menu does not delete it. Deletion is left to the event loop
    // because the entry may still be delivering its own triggered signal.
    Action->deleteLater();
  }
  if (List == nullptr) return;
  const bool Busy = FrameCheckEDF != nullptr && FrameCheckEDF->Busy();
  for (int32_t I = 0; I < List->Count(); ++I) {
    const std::string Name = List->Files(I)->FileName();
    auto* Entry = new QAction(QString::fromStdString(std::filesystem::path(Name).filename().string()), MenuItem_File);
    // The index after the underscore is how FileMenuItemClick finds the file again, so the two
    // must keep the same name form.
    Entry->setObjectName(QString::fromStdString("MenuItem_" + std::to_string(I)));
    Entry->setToolTip(QString::fromStdString(Name));
    Entry->setEnabled(!Busy);
    connect(Entry, &QAction::triggered, this,
            Guarded("TFrmCheckEDF", "FileMenuItemClick", [this, Entry] { FileMenuItemClick(Entry); }));
    MenuItem_File->insertAction(N1, Entry);
  }
}

void TFrmCheckEDF::FileMenuItemClick(QAction* Sender) {
  if (FrameCheckEDF->Busy()) return;
  const std::string Name = Sender->objectName().toStdString();
  // The number is read after the first underscore: "MenuItem_3" gives "3" and so index 3. A name
  // without an underscore or number raises the exception.
  const size_t Underscore = Name.find('_');
  int32_t Index = -1;
  if (Underscore == std::string::npos || !TryStrToInt(Name.substr(Underscore + 1), Index)) {
    throw Exception("Unable to find file index");
  }
  // The list may have been cleared or become shorter since the menu was built; such an entry does
  // nothing.
  if (FFilesList == nullptr || Index < 0 || Index >= FFilesList->Count()) return;
  TCustomBaseEDFFile* File = FFilesList->Files(Index);
  setWindowTitle(QString::fromStdString(std::string(Caption) + " - " + File->FileName()));
  // The question and the wait come up only while annotations are loading; otherwise the stream
  // goes to the frame at once. If the user declines or cancels, the frame keeps its present file.
  if (!IsAnnotationLoading(File) || WaitForAnnotations(File))
    FrameCheckEDF->SetStream(File->Stream(), File->FileName());
}

bool TFrmCheckEDF::IsAnnotationLoading(TCustomBaseEDFFile* File) {
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(File);
  return Plus != nullptr && Plus->AnnotationsLoading();
}

bool TFrmCheckEDF::WaitForAnnotations(TCustomBaseEDFFile* File) {
  if (dynamic_cast<const TCustomEDFPlusFile*>(File) == nullptr) return true;
  const TModalResult Answer = Prompter().MessageDlg(
      {TMsgDlgType::mtWarning, "Preread busy",
       "Quorvel is currently reading annotations from this file.\r\nIn the meanwhile this file cannot be "
       "checked.\r\n\r\nDo you want to wait until all annotations are read?",
       mbYes | mbNo});
  if (Answer != mrYes) return false;
  auto* Wait = new TFrmWait(this);
  Wait->SetMessage("Waiting until all annotations are read...");
  const TShownDisablingOthers Shown(Wait);
  // Each round dispatches messages, so that a click on Cancel can be seen, then sleeps 250 ms so
  // that the polling does not occupy a processor.
  while (!Wait->Cancelled() && IsAnnotationLoading(File)) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // Asks again instead of looking at Cancelled: loading that ended just as the user cancelled
  // still counts as finished.
  return !IsAnnotationLoading(File);
}

void TFrmCheckEDF::MenuItem_BrowseClick() {
  if (FrameCheckEDF->Busy()) return;
  if (DlgOpen->exec() != QDialog::Accepted || DlgOpen->selectedFiles().isEmpty()) return;
  const std::string Name = DlgOpen->selectedFiles().front().toStdString();
  setWindowTitle(QString::fromStdString(std::string(Caption) + " - " + Name));
  FrameCheckEDF->OpenFile(Name);
}

void TFrmCheckEDF::MenuItemOptionsClick() {
  if (FrameCheckEDF->Busy()) return;
  TFrmEDFCheckerDisplayOptions Options(this);
  // The dialog starts from the frame's present formats, which replace the defaults set by its
  // constructor; they are written back only after OK.
  Options.SetOnsetFormat(FrameCheckEDF->OnsetFormat());
  Options.SetDurationFormat(FrameCheckEDF->DurationFormat());
  if (Options.exec() != QDialog::Accepted) return;
  FrameCheckEDF->SetOnsetFormat(Options.GetOnsetFormat());
  FrameCheckEDF->SetDurationFormat(Options.GetDurationFormat());
}

// Serves both Exit and the Close button; close() then passes through closeEvent, which tests the
// busy state again.
void TFrmCheckEDF::BtnCloseClick() {
  if (FrameCheckEDF->Busy()) return;
  close();
}

void TFrmCheckEDF::FormShow() { SetFilesList(FFilesList); }

void TFrmCheckEDF::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmCheckEDF", "FormShow", [this] { FormShow(); });
}

void TFrmCheckEDF::closeEvent(QCloseEvent* Event) {
  GuardCall("TFrmCheckEDF", "FormCloseQuery", [&] {
    if (FrameCheckEDF != nullptr && FrameCheckEDF->Busy()) {
      // Ignoring the event keeps the window, and with it the frame, alive until the running check
      // has ended.
      Event->ignore();
    } else {
      QDialog::closeEvent(Event);
    }
  });
}

void TFrmCheckEDF::reject() {
  GuardCall("TFrmCheckEDF", "reject", [this] {
    // Escape reaches a dialog through reject and not first through closeEvent, so the busy test is
    // needed here too.
    if (FrameCheckEDF == nullptr || !FrameCheckEDF->Busy()) QDialog::reject();
  });
}

}  // namespace quorvel
