#include "foundation/MultiCastEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

using TLog = std::vector<std::string>;

// A listener with a destroy notifier; it logs every call with its name.
class TListener : public TObject, public TOnDestroyListener {
 public:
  TListener(std::string AName, TLog& ALog) : TOnDestroyListener(this), Name(std::move(AName)), Log(ALog) {}
  ~TListener() override { ReleaseOnDestroy(); }
  void Changed(TObject* /*Sender*/) { Log.push_back(Name); }
  void Other(TObject* /*Sender*/) { Log.push_back(Name + "-other"); }
  void Progress(TObject* /*Sender*/, const std::string& Caption, double Value) {
    Log.push_back(Caption + "=" + std::to_string(static_cast<int>(Value)));
  }
  void Answer(TObject* /*Sender*/, bool& Value) { Value = !Value; }
  std::string Name;
  TLog& Log;
};

// A plain subscriber without a destroy notifier.
class TPlain : public TObject {
 public:
  explicit TPlain(TLog& ALog) : Log(ALog) {}
  void Changed(TObject* Sender) { Log.push_back(Sender == nullptr ? "plain" : "plain-sender"); }
  TLog& Log;
};

}  // namespace

TEST(MultiCastEvent, OrderDuplicatesAndRemoval) {
  TLog Log;
  TListener A("a", Log), B("b", Log), C("c", Log);
  TMultiCastNotify E;
  E.Add(&A, &TListener::Changed);
  E.Add(&B, &TListener::Changed);
  E.Add(&A, &TListener::Changed);  // duplicate: ignored
  E.Add(&A, &TListener::Other);    // same object, other handler: a second entry
  E.Add(&C, &TListener::Changed);
  EXPECT_EQ(E.Count(), 4);
  E.Fire();
  EXPECT_EQ(Log, (TLog{"a", "b", "a-other", "c"}));
  Log.clear();
  E.Remove(&B, &TListener::Changed);
  E.Remove(&B, &TListener::Changed);  // not there: nothing
  E.Fire();
  EXPECT_EQ(Log, (TLog{"a", "a-other", "c"}));
  Log.clear();
  E.RemoveObjectMethods(&A);
  E.Fire();
  EXPECT_EQ(Log, (TLog{"c"}));
}

TEST(MultiCastEvent, DisableNestsAndInquireReadsBack) {
  TLog Log;
  TListener A("a", Log);
  TMultiCastNotify E;
  E.Add(&A, &TListener::Changed);
  E.DisableEvents();
  E.DisableEvents();
  E.EnableEvents();
  EXPECT_FALSE(E.Enabled());
  E.Fire();
  EXPECT_TRUE(Log.empty());
  E.EnableEvents();
  E.Fire();
  EXPECT_EQ(Log, TLog{"a"});

  TMultiCastInquire Q;
  TListener B("b", Log);
  Q.Add(&A, &TListener::Answer);
  Q.Add(&B, &TListener::Answer);
  Q.Value = true;
  Q.Fire();
  EXPECT_TRUE(Q.Value);  // flipped twice
}

TEST(MultiCastEvent, ListenerDestroyedWhileSubscribedToTwoEvents) {
  TLog Log;
  TMultiCastNotify E1, E2;
  auto Gone = std::make_unique<TListener>("gone", Log);
  TListener Stays("stays", Log);
  E1.Add(Gone.get(), &TListener::Changed);
  E1.Add(Gone.get(), &TListener::Other);
  E1.Add(&Stays, &TListener::Changed);
  E2.Add(&Stays, &TListener::Changed);
  E2.Add(Gone.get(), &TListener::Changed);
  Gone.reset();
  EXPECT_EQ(E1.Count(), 1);
  EXPECT_EQ(E2.Count(), 1);
  E1.Fire();
  E2.Fire();
  EXPECT_EQ(Log, (TLog{"stays", "stays"}));
}

TEST(MultiCastEvent, EventDestroyedFirstLeavesNoHandlerOnTheListener) {
  TLog Log;
  TListener L("l", Log);
  {
    TMultiCastNotify E;
    E.Add(&L, &TListener::Changed);
  }
  {
    // Unsubscribed by hand, then destroyed: the listener's notifier must not keep it.
    TMultiCastNotify E;
    E.Add(&L, &TListener::Changed);
    E.Remove(&L, &TListener::Changed);
  }
  // Under AddressSanitizer a stale registration would show as use after free here.
  L.On_Destroy()->Fire();
  SUCCEED();
}

namespace {

// Fires an event from its destructor, as a child window that announces its removal.
class TAnnouncer {
 public:
  explicit TAnnouncer(TMultiCastNotify& AEvent) : Event(AEvent) {}
  ~TAnnouncer() { Event.Fire(); }
  TMultiCastNotify& Event;
};

// Subscribes to an event that one of its own members fires while the listener dies.
class TListenerWithAnnouncer : public TObject, public TOnDestroyListener {
 public:
  TListenerWithAnnouncer(TMultiCastNotify& Event, TLog& ALog)
      : TOnDestroyListener(this), Log(ALog), Child(Event), Name(std::make_unique<std::string>("alive")) {
    Event.Add(this, &TListenerWithAnnouncer::Changed);
  }
  ~TListenerWithAnnouncer() override {
    ReleaseOnDestroy();
    Name.reset();
  }
  void Changed(TObject* /*Sender*/) { Log.push_back(*Name); }
  TLog& Log;
  TAnnouncer Child;
  std::unique_ptr<std::string> Name;
};

}  // namespace

TEST(MultiCastEvent, HandlersGoBeforeAnyPartOfTheListener) {
  TLog Log;
  TMultiCastNotify E;
  {
    TListenerWithAnnouncer L(E, Log);
    E.Fire();
  }
  EXPECT_EQ(Log, TLog{"alive"});
  EXPECT_EQ(E.Count(), 0);
}

namespace {

// Removes another subscriber and adds a new one while being called.
class TMeddler : public TObject {
 public:
  explicit TMeddler(TLog& ALog) : Log(ALog) {}
  TLog& Log;
  TMultiCastNotify* Event = nullptr;
  TPlain* Victim = nullptr;
  TListener* Late = nullptr;
  void Changed(TObject* /*Sender*/) {
    Log.push_back("meddler");
    Event->Remove(Victim, &TPlain::Changed);
    Event->Add(Late, &TListener::Changed);
  }
};

}  // namespace

TEST(MultiCastEvent, ChangesDuringFiringNeverCallRemovedOrNewEntries) {
  TLog Log;
  TMultiCastNotify E;
  TMeddler M(Log);
  TPlain P(Log);
  TListener Late("late", Log);
  M.Event = &E;
  M.Victim = &P;
  M.Late = &Late;
  E.Add(&M, &TMeddler::Changed);
  E.Add(&P, &TPlain::Changed);
  E.Fire();
  // The meddler ran; the entry it removed was skipped and the one it added waits for the next firing.
  EXPECT_EQ(Log, TLog{"meddler"});
  ASSERT_EQ(E.Count(), 2);
  EXPECT_EQ(E.GetMethod(1).Data, static_cast<const void*>(static_cast<TObject*>(&Late)));
  Log.clear();
  E.Fire();
  EXPECT_EQ(Log, (TLog{"meddler", "late"}));
}

TEST(MultiCastEvent, FireWithSenderRestoresTheSender) {
  TLog Log;
  TPlain Owner(Log), P(Log);
  TMultiCastNotify E(&Owner);
  E.Add(&P, &TPlain::Changed);
  E.FireWithSender(nullptr);
  EXPECT_EQ(E.Sender, &Owner);
  EXPECT_EQ(Log, TLog{"plain"});

  // Also when a handler raises.
  struct TThrower : TObject {
    void Changed(TObject*) { throw std::runtime_error("x"); }
  } T;
  E.Add(&T, &TThrower::Changed);
  EXPECT_THROW(E.FireWithSender(nullptr), std::runtime_error);
  EXPECT_EQ(E.Sender, &Owner);
}

TEST(MultiCastEvent, ProgressClampsAndScales) {
  TLog Log;
  TListener L("l", Log);
  TMultiCastProgressEvent P;
  P.Add(&L, &TListener::Progress);
  P.Caption = "load";
  P.SetPosition(150);
  EXPECT_EQ(P.Position, 100.0);
  P.Fire();
  P.Min = 10;
  P.Max = 20;
  P.SetPosition(50);
  P.Fire();
  P.SetPosition(-3);
  EXPECT_EQ(P.Position, 0.0);
  EXPECT_EQ(Log, (TLog{"load=100", "load=15"}));
}
