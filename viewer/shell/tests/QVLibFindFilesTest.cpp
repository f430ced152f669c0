#include "viewer/shell/QVLibFindFiles.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ShellTestSupport.h"
#include "foundation/MessagePump.h"

using namespace quorvel;
using quorvel::test::TTree;

namespace {

// Plays the GUI thread's message queue: runs Qt's events and, on every dispatch, a probe.
class TProbePump final : public IMessagePump {
 public:
  explicit TProbePump(std::function<void(int32_t Call)> Probe) : FProbe(std::move(Probe)) { SetMessagePump(this); }
  ~TProbePump() override { SetMessagePump(nullptr); }
  TProbePump(const TProbePump&) = delete;
  TProbePump& operator=(const TProbePump&) = delete;

  void ProcessMessages() override {
    QCoreApplication::processEvents();
    FProbe(++FCalls);
  }
  void PostQueuedCall(std::function<void()> Call) override { Call(); }
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle&, int32_t) override { return TPumpWaitResult::Failed; }

 private:
  std::function<void(int32_t)> FProbe;
  int32_t FCalls = 0;
};

void DeleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void MakeNights(const TTree& Tree) {
  for (const char* Name : {"n1.edf", "n1.rec", "n1.txt", ".n0.edf", "a/n2.edf", "a/b/n3.rec", "c/n4.edf",
                           ".hidden/n5.edf", "c/night.edf/n6.edf"}) {
    Tree.File(Name);
  }
  Tree.Link("c/loop", "..");
  Tree.Link("c/n7.edf", "../n1.edf");
}

}  // namespace

TEST(QVLibFindFilesTest, FindsTheMatchingFilesOfEveryFolderOnce) {
  TTree Tree;
  MakeNights(Tree);
  qvlib::TFindFiles Search(Tree.Root(), "*.edf;*.rec");
  Search.SetShowWaitWindow(false);
  Search.Execute();
  EXPECT_FALSE(Search.Cancelled());
  EXPECT_EQ(Search.WaitWindow(), nullptr);
  // Per folder the first mask's files, then the second's; hidden names and folders are
  // left out, a folder named like a file is searched but not listed, links are not entered.
  EXPECT_EQ(Tree.Relative(Search.FoundNames()),
            (std::vector<std::string>{"n1.edf", "n1.rec", "a/n2.edf", "a/b/n3.rec", "c/n4.edf", "c/n7.edf",
                                      "c/night.edf/n6.edf"}));
  // A second search appends.
  Search.Execute();
  EXPECT_EQ(Search.FoundNames().size(), 14u);
}

TEST(QVLibFindFilesTest, WaitWindowDisablesTheOtherWindowsUntilItCloses) {
  TTree Tree;
  MakeNights(Tree);
  QWidget Main;
  Main.show();
  bool SeenWaiting = false;
  auto Search = std::make_unique<qvlib::TFindFiles>(Tree.Root(), "*.edf");
  {
    TProbePump Pump([&](int32_t) {
      TFrmWait* Wait = Search->WaitWindow();
      ASSERT_NE(Wait, nullptr);
      EXPECT_TRUE(Wait->isVisible());
      EXPECT_EQ(Wait->Message(), "Searching for files...");
      EXPECT_FALSE(Main.isEnabled());
      SeenWaiting = true;
    });
    Search->Execute();
  }
  EXPECT_TRUE(SeenWaiting);
  // The window stays up after the search until it is switched off or the search goes.
  QPointer<TFrmWait> Wait = Search->WaitWindow();
  ASSERT_FALSE(Wait.isNull());
  EXPECT_FALSE(Main.isEnabled());
  Search.reset();
  DeleteReleasedWindows();
  EXPECT_TRUE(Wait.isNull());
  EXPECT_TRUE(Main.isEnabled());

  qvlib::TFindFiles Again(Tree.Root(), "*.rec");
  Again.Execute();
  EXPECT_FALSE(Main.isEnabled());
  Again.SetShowWaitWindow(false);
  DeleteReleasedWindows();
  EXPECT_EQ(Again.WaitWindow(), nullptr);
  EXPECT_TRUE(Main.isEnabled());
}

TEST(QVLibFindFilesTest, CancelEndsTheSearchAndKeepsWhatWasFound) {
  TTree Tree;
  for (const char* Folder : {"f1", "f2", "f3"}) {
    for (const char* Name : {"a.edf", "b.edf", "c.edf", "d.edf"}) Tree.File(std::string(Folder) + "/" + Name);
  }
  std::vector<std::string> All;
  {
    qvlib::TFindFiles Search(Tree.Root(), "*.edf");
    Search.SetShowWaitWindow(false);
    Search.Execute();
    All = Search.FoundNames();
  }
  ASSERT_EQ(All.size(), 12u);
  {
    qvlib::TFindFiles Search(Tree.Root(), "*.edf");
    // The search dispatches at most every 10 ms; a slow desktop makes it dispatch around every
    // entry, and the user presses Cancel right after the sixth file.
    TProbePump Pump([&Search](int32_t Call) {
      std::this_thread::sleep_for(std::chrono::milliseconds(11));
      if (Call == 15) Search.WaitWindow()->BtnCancel->click();
    });
    Search.Execute();
    EXPECT_TRUE(Search.Cancelled());
    EXPECT_EQ(Search.FoundNames(), std::vector<std::string>(All.begin(), All.begin() + 6));
  }
  DeleteReleasedWindows();
}
