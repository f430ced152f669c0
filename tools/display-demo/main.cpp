// display-demo: shows a card of every drawing primitive of the draw panels, and cards of
// traces drawn through the sample-to-pixel engine.
#include <QApplication>

#include <vector>

#include "tools/display-demo/DisplayDemo.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  std::vector<quorvel::demo::TDemoCard> Cards = quorvel::demo::PrimitiveCards();
  for (quorvel::demo::TDemoCard& Card : quorvel::demo::TraceCards()) Cards.push_back(std::move(Card));
  quorvel::demo::TDisplayDemoWindow Window(std::move(Cards));
  Window.setWindowTitle("Quorvel display demo");
  Window.show();
  return App.exec();
}
