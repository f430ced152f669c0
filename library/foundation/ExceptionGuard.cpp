// Logging and showing the exceptions that the guard catches.
#include "foundation/ExceptionGuard.h"

#include <atomic>
#include <iostream>
#include <new>

#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {

namespace {

TGuardLogWriter& Writer() {
  static TGuardLogWriter Installed;
  return Installed;
}

void WriteLog(const std::string& Line) {
  if (Writer()) {
    Writer()(Line);
  } else {
    std::cerr << Line << '\n';
  }
}

// The forms of the log's exception lines: with sender and method, with one of them, or bare.
std::string LogLine(const char* Sender, const char* Method, const TExceptionInfo& Info) {
  const std::string S = Sender != nullptr ? Sender : "";
  const std::string M = Method != nullptr ? Method : "";
  std::string Where;
  if (!S.empty() && !M.empty()) {
    Where = S + "." + M + ": ";
  } else if (!S.empty() || !M.empty()) {
    Where = S + M + ": ";
  }
  return Where + "Exception(" + Info.ClassName + "): " + Info.Message;
}

// Set while an error box waits in the queue or shows.
std::atomic<bool> BoxPending{false};

}  // namespace

TExceptionInfo DescribeException(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& E) {
    return {E.ClassName(), E.Message()};
  } catch (const std::bad_alloc&) {
    return {"EOutOfMemory", "Out of memory"};
  } catch (const std::exception& E) {
    return {"Exception", E.what()};
  } catch (...) {
    return {"Exception", "Unknown exception"};
  }
}

std::string ErrorBoxText(const std::string& Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
  return Message;
}

void HandleGuardedException(const char* Sender, const char* Method, const std::exception_ptr& Error) noexcept {
  bool Claimed = false;
  try {
    const TExceptionInfo Info = DescribeException(Error);
    WriteLog(LogLine(Sender, Method, Info));
    if (BoxPending.exchange(true)) return;
    Claimed = true;
    PostQueuedCall([Text = ErrorBoxText(Info.Message)] {
      try {
        MessageDlg(Text, TMsgDlgType::mtError, mbOK);
      } catch (...) {
        // The box itself failed: nothing is left to show it with, so it is only logged.
        try {
          WriteLog(LogLine("", "ShowException", DescribeException(std::current_exception())));
        } catch (...) {
        }
      }
      BoxPending = false;
    });
  } catch (...) {
    // Out of memory while logging or queueing: the program goes on without the box.
    if (Claimed) BoxPending = false;
  }
}

void SetGuardLogWriter(TGuardLogWriter Writer_) { Writer() = std::move(Writer_); }

}  // namespace quorvel
