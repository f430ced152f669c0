// The one guard between the event loop and the program's handlers: every slot and event
// override runs its body through it, so that no exception crosses the event loop. An
// exception that escapes a body is written to the log ("Sender.Method: Exception(Class):
// Message") and then shown to the user the way the run time's default handler showed it:
// an error box with the message, a full stop added when it ends in a letter or digit, and
// the program's title; the program goes on. The box is shown from the message queue after
// the handler has returned, never inside it (a paint event cannot open a modal box).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace quorvel {

// An exception in flight as the log and the error box name it: its class (ours by their
// own name, standard ones by their type, anything else as Exception), its message, and the
// text the box shows ("Out of memory" for memory exhaustion, else the message).
struct TExceptionInfo {
  std::string ClassName;
  std::string Message;
  std::string Shown;
};
TExceptionInfo DescribeException(const std::exception_ptr& Error);

// The text of the error box: the message with "." appended unless it is empty or its last
// character is "." or below it in code ("!", ")", a blank...).
std::string ErrorBoxText(const std::string& Message);

// Logs and shows the exception (see above). Never throws. While an error box is waiting
// or showing, further errors are only logged, so that a handler that fails on every
// repaint cannot pile up boxes.
void HandleGuardedException(const char* Sender, const char* Method, const std::exception_ptr& Error) noexcept;

// Hands Error to HandleGuardedException unless LastReported holds its class and message
// already: a step that fails the same way whenever it runs (a page read at every repaint)
// reports its failure once. LastReported then holds them; its owner clears it when the step
// succeeds, so that a later failure reports again. Never throws.
void HandleRepeatedException(const char* Sender, const char* Method, const std::exception_ptr& Error,
                             std::string& LastReported) noexcept;

// Runs Body; true when it returned normally, false when an exception was handled.
template <typename F>
bool GuardCall(const char* Sender, const char* Method, F&& Body) noexcept {
  try {
    std::forward<F>(Body)();
    return true;
  } catch (...) {
    HandleGuardedException(Sender, Method, std::current_exception());
    return false;
  }
}

// Calls Fn with Args when it takes them, else without (a handler may ignore "checked" and the like).
template <typename F, typename... TArgs>
void CallWithOrWithoutArguments(F& Fn, TArgs&&... Args) {
  if constexpr (std::is_invocable_v<F&, TArgs...>) {
    Fn(std::forward<TArgs>(Args)...);
  } else {
    Fn();
  }
}

// A callable for a signal connection that runs Fn through the guard, with the signal's
// arguments when Fn takes them, else without.
template <typename F>
auto Guarded(const char* Sender, const char* Method, F Fn) {
  return [Sender, Method, Fn = std::move(Fn)](auto&&... Args) mutable noexcept {
    GuardCall(Sender, Method, [&] { CallWithOrWithoutArguments(Fn, std::forward<decltype(Args)>(Args)...); });
  };
}

// Where the guard writes its log lines. The default is the application log (category 1,
// caught exceptions); tests that look at the lines install their own (null restores it).
using TGuardLogWriter = std::function<void(const std::string& Line)>;
void SetGuardLogWriter(TGuardLogWriter Writer);

}  // namespace quorvel
