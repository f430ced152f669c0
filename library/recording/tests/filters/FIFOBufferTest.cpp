// The 16-bit sample ring: wrapping, overflow and the bounds of pushes and pops.
#include "recording/filters/FIFOBuffer.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(FIFOBuffer, WrapsAndKeepsPushOrder) {
  TSmallIntFIFOBuffer F(4);
  const std::vector<int16_t> A{1, 2, 3};
  const std::vector<int16_t> B{4, 5, 6};
  std::vector<int16_t> Out(4, 0);
  F.Push(A, 0, -1);
  ASSERT_TRUE(F.Pop(Out, 0, 2));
  EXPECT_EQ(Out[0], 1);
  EXPECT_EQ(Out[1], 2);
  F.Push(B, 0, 3);  // wraps past the end of the data
  EXPECT_EQ(F.Count(), 4);
  EXPECT_EQ(F.WritePosition(), 2);
  ASSERT_TRUE(F.Pop(Out, 0, 4));
  EXPECT_EQ(Out, (std::vector<int16_t>{3, 4, 5, 6}));
  EXPECT_EQ(F.Count(), 0);

  const std::vector<int16_t> Five{1, 2, 3, 4, 5};
  EXPECT_THROW(F.Push(Five, 0, 5), EFIFOBufferOverflow);
  EXPECT_EQ(F.Count(), 0);  // nothing stored
  try {
    F.Push(Five, 0, -1);
    ADD_FAILURE() << "no overflow";
  } catch (const EFIFOBuffer& E) {
    EXPECT_STREQ(E.what(), "Buffer Overflow");
  }
}

TEST(FIFOBuffer, PopCountsAndTargetBounds) {
  TSmallIntFIFOBuffer F(8);
  for (int16_t V = 10; V < 15; ++V) F.PushValue(V);
  std::vector<int16_t> Three(3, 0);
  EXPECT_FALSE(F.Pop(Three, 0, 0));
  EXPECT_FALSE(F.Pop(Three, 0, 6));  // more than stored
  EXPECT_EQ(F.Count(), 5);
  // A negative count takes the target's whole length.
  ASSERT_TRUE(F.Pop(Three, 0, -1));
  EXPECT_EQ(Three, (std::vector<int16_t>{10, 11, 12}));
  // A target too short for the samples from Index on is refused, nothing moves.
  EXPECT_THROW(F.Pop(Three, 2, 2), ERangeError);
  EXPECT_THROW(F.Pop(Three, -1, 1), ERangeError);
  EXPECT_EQ(F.Count(), 2);
  ASSERT_TRUE(F.Pop(Three, 1, 2));
  EXPECT_EQ(Three, (std::vector<int16_t>{10, 13, 14}));
}

TEST(FIFOBuffer, PushRangeAndCapacity) {
  TSmallIntFIFOBuffer F(4);
  const std::vector<int16_t> S{7, 8, 9};
  F.Push(S, 1, -1);  // the rest from index 1
  EXPECT_EQ(F.Count(), 2);
  EXPECT_THROW(F.Push(S, 2, 2), ERangeError);
  EXPECT_THROW(F.Push(S, 4, 0), ERangeError);
  F.Push(S, 3, -1);  // nothing left: no-op
  EXPECT_EQ(F.Count(), 2);

  F.SetCapacity(0);
  EXPECT_EQ(F.Count(), 0);
  EXPECT_TRUE(F.Data().empty());
  EXPECT_THROW(F.PushValue(1), EFIFOBufferOverflow);
  EXPECT_THROW(F.SetCapacity(-1), EProgram);
  EXPECT_THROW(TSmallIntFIFOBuffer(-2), EProgram);
}
