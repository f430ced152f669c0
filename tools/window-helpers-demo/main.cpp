// Opens the window helpers with sample content: "error" the error window with its details
// shown, "splitter" a window with a vertical and a horizontal splitter (the lower one
// collapsed), "all" both.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <iostream>

#include "foundation/gui/controls/SplitterWithButton.h"
#include "foundation/gui/forms/FrmShowErrorMsg.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtPrompter.h"

using namespace quorvel;

namespace {

// The label starts without a parent; adding it to a layout later gives it one, and with it an
// owner. Colour is pasted into a style sheet, so it must be a colour form that Qt style sheets
// accept, such as "#f0f0f0".
QWidget* Panel(const QString& Text, const QString& Colour) {
  auto* Label = new QLabel(Text);
  Label->setAlignment(Qt::AlignCenter);
  Label->setAutoFillBackground(true);
  Label->setStyleSheet("background: " + Colour + ";");
  return Label;
}

QWidget* SplitterWindow() {
  auto* Window = new QWidget;
  Window->setObjectName("SplitterDemo");
  Window->setWindowTitle("Splitter with button");
  Window->resize(640, 400);
  auto* Row = new QHBoxLayout(Window);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(0);
  QWidget* Labels = Panel("Label column", "#f0f0f0");
  Labels->setFixedWidth(150);
  auto* Vertical = new TSplitterWithButton(Window);
  Vertical->SetThickness(8);
  Vertical->SetMinSize(2);
  Vertical->SetButtonWidthType(TSplitterButtonWidthType::btwPercentage);
  Vertical->SetButtonWidth(30);
  Vertical->SetColor(0xB0B0B0);
  auto* Client = new QWidget(Window);
  auto* Column = new QVBoxLayout(Client);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  QWidget* Top = Panel("Signals", "#ffffff");
  auto* Horizontal = new TSplitterWithButton(Client);
  Horizontal->SetAlign(TSplitterAlign::alTop);
  Horizontal->SetThickness(10);
  Horizontal->SetAutoHighlightColor(true);
  QWidget* Bottom = Panel("Hypnogram", "#fffff0");
  // The top panel has a fixed height and only Bottom has a stretch factor, so Bottom takes what is
  // left: at 400 high, 400 - 250 - 10 = 140.
  Top->setFixedHeight(250);
  Column->addWidget(Top);
  Column->addWidget(Horizontal);
  Column->addWidget(Bottom, 1);
  Row->addWidget(Labels);
  Row->addWidget(Vertical);
  Row->addWidget(Client, 1);
  Window->show();
  // Handles the events pending after show first, so that the collapse below starts from widgets
  // that are already laid out.
  QApplication::processEvents();
  Horizontal->SetMaximized(true);
  return Window;
}

QWidget* ErrorWindow() {
  auto* Form = new TFrmShowErrorMsg;
  Form->SetErrorMessage(
      "The layout \"Night review.xml\" could not be applied: the recording "
      "\"PSG_2024-01-17.edf\" it refers to is not open.");
  Form->SetExtendedInfo(
      "EPanelContainer: Invalid file index 3\r\nLayout file: /home/scorer/layouts/Night "
      "review.xml\r\nOpen files: 2");
  // Clicking from code runs the same handler as a user's click. It comes after both texts are set
  // and before show, so the form first appears in its expanded state.
  Form->BtnShowMore->click();
  Form->show();
  return Form;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before QApplication exists, so the help text needs no display.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: window-helpers-demo [error|splitter|all]\n";
    return 0;
  }
  QApplication App(argc, argv);
  App.setApplicationName("Quorvel");
  TQtMessagePump Pump;
  SetMessagePump(&Pump);
  TQtPrompter Prompter;
  SetPrompter(&Prompter);
  const char* What = argc > 1 ? argv[1] : "all";
  if (std::strcmp(What, "error") != 0 && std::strcmp(What, "splitter") != 0 && std::strcmp(What, "all") != 0) {
    std::cerr << "usage: window-helpers-demo [error|splitter|all]\n";
    return 2;
  }
  // Each test excludes the other window's name, so "all" passes both, while "splitter" passes this
  // one and fails the next.
  if (std::strcmp(What, "error") != 0) SplitterWindow()->move(20, 20);
  if (std::strcmp(What, "splitter") != 0) ErrorWindow()->move(700, 20);
  // By Qt's default the loop ends when the last visible window closes, so with "all" closing one
  // window leaves the other running.
  const int Result = App.exec();
  // Pump and Prompter are locals of main: their registered pointers are cleared while both objects
  // still exist.
  SetPrompter(nullptr);
  SetMessagePump(nullptr);
  return Result;
}
