// display-demo: shows a card of every drawing primitive of the draw panels.
#include <QApplication>

#include "tools/display-demo/DisplayDemo.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  quorvel::demo::TDisplayDemoWindow Window(quorvel::demo::PrimitiveCards());
  Window.setWindowTitle("Quorvel display demo");
  Window.show();
  return App.exec();
}
