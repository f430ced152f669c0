// Table checkers: every row is checked inside a trace that names it by its input, so a failure says which
// case broke without counting rows. Only tests include this header (it needs GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::testsupport {

// A row of a table over one function: its input and the result expected for it.
template <class TInput, class TExpected>
struct TCase {
  TInput Input;
  TExpected Expected;
};

// Checks Function(Input) == Expected for every row; a failing row is named by its printed input.
template <class TInput, class TExpected, class TFunction>
void CheckTable(const std::vector<TCase<TInput, TExpected>>& Cases, TFunction Function) {
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Input));
    EXPECT_EQ(Function(C.Input), C.Expected);
  }
}

// A row of a table of calls: the call as written, what it gave and what it should give.
template <class T>
struct TCallCase {
  const char* Call;
  T Actual;
  T Expected;
};

// Makes a TCallCase from a call and its expected result; the call's source text names the row.
#define QUORVEL_CALL(Call, Expected) \
  { #Call, Call, Expected }

// Checks every row of a table of calls; a failing row is named by its call.
template <class T = std::string>
void CheckCalls(const std::vector<TCallCase<T>>& Cases) {
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Call);
    EXPECT_EQ(C.Actual, C.Expected);
  }
}

}  // namespace quorvel::testsupport
