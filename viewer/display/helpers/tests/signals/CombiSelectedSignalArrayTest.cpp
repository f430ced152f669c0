// The screen's combination array: the kinds it makes, and the selected flags of collected
// annotations through collections, window changes and dropped annotations; the sample
// event of a source.
#include "viewer/display/helpers/signals/CombiSelectedSignalArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HelpersTestSupport.h"
#include "foundation/MultiCastEvent.h"
#include "viewer/display/helpers/signals/MultiCastTDynDoubleArrayValue.h"

namespace quorvel {
namespace {

using helperstest::TRecordings;

TEST(CombiSelectedSignalArray, MakesSignalsByKind) {
  TRecordings R;
  TCombiSelectedSignalArray Array;
  Array.SetFilesList(&R.List);
  EXPECT_EQ(Array.CreateSignal(1), 0);
  EXPECT_EQ(Array.CreateSignal(2), 1);
  EXPECT_NE(dynamic_cast<TEDFSamplesCombiSignal*>(&Array.Signals(0)), nullptr);
  EXPECT_NE(dynamic_cast<TEDFAnnotationCombiSignalSelected*>(&Array.Signals(1)), nullptr);
  EXPECT_EQ(Array.Signals(1).FilesList(), &R.List);
  for (const int32_t Kind : {0, 3, -1}) {
    try {
      Array.CreateSignal(Kind);
      ADD_FAILURE() << "kind " << Kind;
    } catch (const TEDFSignalCombiException& E) {
      EXPECT_STREQ(E.what(), "Invalid SignalType");
    }
  }
  EXPECT_EQ(Array.Count(), 2);
}

TEST(CombiSelectedSignalArray, SelectedFlagsFollowTheCollection) {
  TRecordings R;
  R.Add({{10, 5, "Apnea"}, {20, 0, "Arousal"}, {30, 10, "Apnea"}, {200, 5, "Late"}});
  TCombiSelectedSignalArray Array;
  Array.SetFilesList(&R.List);
  ASSERT_EQ(Array.AddDefinition("0:(+1)"), 0);
  auto& Signal = dynamic_cast<TEDFAnnotationCombiSignalSelected&>(Array.Signals(0));
  EXPECT_FALSE(Signal.ClearSelection());  // no flags yet
  Array.SetTimeWindow(TRecordings::At(0), TRecordings::At(100));
  Array.ReadNext();
  ASSERT_EQ(Signal.CollectedCount(), 3);
  ASSERT_EQ(Signal.SelectedFlagCount(), 3);
  EXPECT_FALSE(Signal.ClearSelection());
  Signal.SetSelected(1, true);
  Signal.SetSelected(2, true);
  Signal.SetSelected(3, true);   // at the count: ignored
  Signal.SetSelected(-1, true);  // ignored
  EXPECT_EQ(Signal.SelectedFlagCount(), 3);
  EXPECT_FALSE(Signal.IsSelected(0));
  EXPECT_TRUE(Signal.IsSelected(1));
  EXPECT_FALSE(Signal.IsSelected(3));
  EXPECT_FALSE(Signal.IsSelected(-1));
  // Dropping an annotation drops its flag: the flags stay with their annotations.
  Signal.DeleteCollected(1);
  EXPECT_EQ(Signal.CollectedCount(), 2);
  EXPECT_EQ(Signal.SelectedFlagCount(), 2);
  EXPECT_FALSE(Signal.IsSelected(0));
  EXPECT_TRUE(Signal.IsSelected(1));
  // A collection that was already made keeps its flags.
  Signal.CollectAnnotations();
  EXPECT_TRUE(Signal.IsSelected(1));
  EXPECT_TRUE(Signal.ClearSelection());
  EXPECT_FALSE(Signal.ClearSelection());
  EXPECT_EQ(Signal.SelectedFlagCount(), 2);
  // A new window clears the collection and with it the flags.
  Signal.SetSelected(0, true);
  Array.SetTimeWindow(TRecordings::At(0), TRecordings::At(300));
  EXPECT_EQ(Signal.SelectedFlagCount(), 0);
  Array.ReadNext();
  EXPECT_EQ(Signal.SelectedFlagCount(), 4);
  EXPECT_FALSE(Signal.IsSelected(0));
}

// A subscriber that records what it is handed.
class TListener : public TObject, public TOnDestroyListener {
 public:
  TListener(std::vector<std::string>& Log, std::string Name)
      : TOnDestroyListener(this), FLog(Log), FName(std::move(Name)) {}
  ~TListener() override { ReleaseOnDestroy(); }
  void Samples(TObject* Sender, const TDynDoubleArray& Values) {
    FLog.push_back(FName + (Sender != nullptr ? "+" : "-") + std::to_string(Values.size()));
  }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
};

TEST(MultiCastTDynDoubleArrayValue, HandsTheBlockToEverySubscriberInOrder) {
  std::vector<std::string> Log;
  TObject Source;
  TMultiCastTDynDoubleArrayValue Event(&Source);
  TListener First(Log, "first");
  {
    TListener Second(Log, "second");
    Event.Add(&First, &TListener::Samples);
    Event.Add(&Second, &TListener::Samples);
    Event.Add(&First, &TListener::Samples);  // no duplicate
    Event.FireWith({1, 2, 3});
    EXPECT_EQ(Log, (std::vector<std::string>{"first+3", "second+3"}));
  }
  // The destroyed subscriber has left.
  Log.clear();
  Event.FireWith({4});
  EXPECT_EQ(Log, (std::vector<std::string>{"first+1"}));
  Event.Remove(&First, &TListener::Samples);
  Event.FireWith({5});
  EXPECT_EQ(Log.size(), 1u);
}

}  // namespace
}  // namespace quorvel
