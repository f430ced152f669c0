/*
 * Checks that paired starts and stops on one counter run each callback once.
 */
#include "foundation/Root.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Root, StartCounterRunsStartUpOnceAndCleanUpAfterTheLastStop) {
  TUnitStartCounter Counter("uTest");
  int StartUps = 0;
  int CleanUps = 0;
  auto Up = [&] { ++StartUps; };
  auto Down = [&] { ++CleanUps; };
  Counter.Start(Up);
  Counter.Start(Up);
  EXPECT_EQ(StartUps, 1);
  // The count runs below zero: two starts give -2, two stops return it to 0.
  EXPECT_EQ(Counter.Counter(), -2);
  Counter.Stop(Down);
  EXPECT_EQ(CleanUps, 0);
  Counter.Stop(Down);
  EXPECT_EQ(CleanUps, 1);
  EXPECT_EQ(Counter.Counter(), 0);
}
