// The stand-in guard of the checker windows: log line and error box.
#include "recording/gui/CheckerGuard.h"

#include <iostream>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {

void ReportGuardedException(const char* Sender, const char* Method, const std::exception_ptr& Error) noexcept {
  try {
    std::string ClassName = "Exception";
    std::string Message = "Unknown exception";
    try {
      std::rethrow_exception(Error);
    } catch (const Exception& E) {
      ClassName = E.ClassName();
      Message = E.Message();
    } catch (const std::exception& E) {
      Message = E.what();
    } catch (...) {
    }
    std::cerr << Sender << "." << Method << ": Exception(" << ClassName << "): " << Message << '\n';
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += ".";
    PostQueuedCall([Message] {
      try {
        Prompter().MessageDlg({TMsgDlgType::mtError, "", Message, mbOK});
      } catch (...) {
        std::cerr << "The error box could not be shown: " << Message << '\n';
      }
    });
  } catch (...) {
    // Out of memory while reporting: the program goes on without the box.
  }
}

}  // namespace quorvel
