// The base exception class reference and raising by class reference.
#include "foundation/Exceptions.h"

namespace quorvel {

ExceptionClassRef Exception::ClassRef() {
  static const ExceptionClassInfo Info{"Exception", [](const std::string& M) { throw Exception(M); }};
  return &Info;
}

void RaiseExceptionClass(ExceptionClassRef Ref, const std::string& Message) {
  if (Ref == nullptr) {
    Ref = Exception::ClassRef();
  }
  Ref->Raise(Message);
  throw Exception(Message);  // not reached: Raise always throws
}

}  // namespace quorvel
