// Logging and showing the exceptions that the guard catches.
#include "foundation/ExceptionGuard.h"

#include <atomic>
#include <new>

#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel {

namespace {

TGuardLogWriter& Writer() {
  static TGuardLogWriter Installed;
  return Installed;
}

// Where an exception was caught, as the log's method name: "Sender.Method", or the one
// that is given.
std::string Where(const char* Sender, const char* Method) {
  const std::string S = Sender != nullptr ? Sender : "";
  const std::string M = Method != nullptr ? Method : "";
  return !S.empty() && !M.empty() ? S + "." + M : S + M;
}

// The log's exception line ("Sender.Method: Exception(Class): Message") to the installed
// writer, else to the application log.
void WriteLog(const std::string& Place, const TExceptionInfo& Info) {
  if (Writer()) {
    Writer()((Place.empty() ? std::string() : Place + ": ") + "Exception(" + Info.ClassName + "): " + Info.Message);
    return;
  }
  // The application log formats the same line from an exception of the same class name.
  class TLogged final : public Exception {
   public:
    explicit TLogged(const TExceptionInfo& I) : Exception(I.Message), FClass(I.ClassName) {}
    const char* ClassName() const noexcept override { return FClass.c_str(); }

   private:
    std::string FClass;
  };
  ApplicationLog().LogExceptionIn(TLogged(Info), nullptr, Place, lcException);
}

// Set while an error box waits in the queue or shows.
std::atomic<bool> BoxPending{false};

}  // namespace

TExceptionInfo DescribeException(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc& E) {
    return {ExceptionClassName(E), E.what(), "Out of memory"};
  } catch (const std::exception& E) {
    return {ExceptionClassName(E), E.what(), E.what()};
  } catch (...) {
    return {"Exception", "Unknown exception", "Unknown exception"};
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
    WriteLog(Where(Sender, Method), Info);
    if (BoxPending.exchange(true)) return;
    Claimed = true;
    PostQueuedCall([Text = ErrorBoxText(Info.Shown)] {
      try {
        MessageDlg(Text, TMsgDlgType::mtError, mbOK);
      } catch (...) {
        // The box itself failed: nothing is left to show it with, so it is only logged.
        try {
          WriteLog("ShowException", DescribeException(std::current_exception()));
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

void HandleRepeatedException(const char* Sender, const char* Method, const std::exception_ptr& Error,
                             std::string& LastReported) noexcept {
  try {
    const TExceptionInfo Info = DescribeException(Error);
    std::string Failure = Info.ClassName + ": " + Info.Message;
    if (Failure == LastReported) return;
    LastReported = std::move(Failure);
  } catch (...) {
    // Out of memory while comparing: reported as if it were new.
  }
  HandleGuardedException(Sender, Method, Error);
}

void SetGuardLogWriter(TGuardLogWriter Writer_) { Writer() = std::move(Writer_); }

}  // namespace quorvel
