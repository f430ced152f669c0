// The guard through which every slot and event override of the checker windows runs, so
// that no exception crosses the event loop. It stands in for the program-wide guard of
// the foundation's window helpers until that is in place; RunGuarded is then one call to
// it.
#pragma once

#include <exception>
#include <utility>

namespace quorvel {

// Writes the exception to the standard error stream ("Sender.Method: Exception(Class):
// Message") and shows its message in an error box from the message queue, after the
// handler has returned. Never throws.
void ReportGuardedException(const char* Sender, const char* Method, const std::exception_ptr& Error) noexcept;

// Runs Body; true when it returned normally, false when an exception was reported.
template <typename F>
bool RunGuarded(const char* Sender, const char* Method, F&& Body) noexcept {
  try {
    std::forward<F>(Body)();
    return true;
  } catch (...) {
    ReportGuardedException(Sender, Method, std::current_exception());
    return false;
  }
}

}  // namespace quorvel
