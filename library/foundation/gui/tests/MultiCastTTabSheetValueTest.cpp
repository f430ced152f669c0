// The tab-sheet event hands its sender and page to every handler, and a listener that goes
// leaves it.
#include "foundation/gui/MultiCastTTabSheetValue.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using TLog = std::vector<std::string>;

class TPageListener : public TObject, public TOnDestroyListener {
 public:
  TPageListener(std::string AName, TLog& ALog) : TOnDestroyListener(this), Name(std::move(AName)), Log(ALog) {}
  ~TPageListener() override { ReleaseOnDestroy(); }
  void PageShown(TObject* Sender, QWidget* Sheet) {
    Log.push_back(Name + ":" + (Sender ? "sender" : "none") + ":" + Sheet->objectName().toStdString());
  }

 private:
  std::string Name;
  TLog& Log;
};

TEST(MultiCastTTabSheetValue, HandlersReceiveSenderAndPageUntilTheyGo) {
  // The test program's application object (GuiTestEnvironment.cpp) is in place.
  QTabWidget Tabs;
  auto* Page = new QWidget;
  Page->setObjectName("TsSignals");
  Tabs.addTab(Page, "Signals");

  TLog Log;
  TObject Owner;
  TMultiCastTTabSheetValue Event(&Owner);
  auto First = std::make_unique<TPageListener>("first", Log);
  TPageListener Second("second", Log);
  Event.Add(First.get(), &TPageListener::PageShown);
  Event.Add(&Second, &TPageListener::PageShown);
  Event.Sheet = Tabs.widget(0);
  Event.Fire();
  First.reset();
  Event.Fire();
  EXPECT_EQ(Log, (TLog{"first:sender:TsSignals", "second:sender:TsSignals", "second:sender:TsSignals"}));
}

}  // namespace
}  // namespace quorvel
