// A table of (actual, expected) texts checked one by one, so that a failure names its row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::testsupport {

struct TTextCase {
  std::string Actual;
  std::string Expected;
};

inline void CheckCases(const std::vector<TTextCase>& Cases) {
  for (size_t I = 0; I < Cases.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Cases[I].Actual, Cases[I].Expected);
  }
}

}  // namespace quorvel::testsupport
