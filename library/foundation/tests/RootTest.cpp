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
  EXPECT_EQ(Counter.Counter(), -2);
  Counter.Stop(Down);
  EXPECT_EQ(CleanUps, 0);
  Counter.Stop(Down);
  EXPECT_EQ(CleanUps, 1);
  EXPECT_EQ(Counter.Counter(), 0);
}

TEST(Root, VersionNamesAndOSVersion) {
  EXPECT_STREQ(VersionStringNames[0], "CompanyName");
  EXPECT_STREQ(VersionStringNames[10], "Author");
  // Linux is none of the Windows versions the design distinguished.
  EXPECT_EQ(GetOSVersion(), 0);
}

TEST(Root, BoxedValues) {
  TIntegerObject I(-7);
  TStringObject S("x");
  EXPECT_EQ(I.Value, -7);
  EXPECT_EQ(S.Value, "x");
}
