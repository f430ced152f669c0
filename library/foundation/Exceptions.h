// The exception classes of the whole program. Every class derives from one base,
// Exception, that carries the message and knows its class name, so that logs and
// error windows can say "EDataFile: ..." the way the original class hierarchy did.
// A class reference (ExceptionClassRef) lets an error collection raise a class
// chosen at run time.
#pragma once

#include <exception>
#include <string>

namespace quorvel {

class Exception;

// A run-time reference to an exception class: its name and a way to raise it.
struct ExceptionClassInfo {
  const char* Name;
  // Always throws (a function pointer cannot carry [[noreturn]] portably).
  void (*Raise)(const std::string& Message);
};
using ExceptionClassRef = const ExceptionClassInfo*;

// The base of every exception of ours (the platform's base exception class).
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Message) { FMessage = std::move(Message); }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  static ExceptionClassRef ClassRef();

 private:
  std::string FMessage;
};

// Declares an exception class derived from Parent with its name and class reference. Name and Parent are
// class names, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUORVEL_DECLARE_EXCEPTION(Name, Parent)                                                            \
  class Name : public Parent {                                                                             \
   public:                                                                                                 \
    using Parent::Parent;                                                                                  \
    const char* ClassName() const noexcept override { return #Name; }                                      \
    static ::quorvel::ExceptionClassRef ClassRef() {                                                       \
      static const ::quorvel::ExceptionClassInfo Info{#Name, [](const std::string& M) { throw Name(M); }}; \
      return &Info;                                                                                        \
    }                                                                                                      \
  }
// NOLINTEND(bugprone-macro-parentheses)

// Programming or set-up errors.
QUORVEL_DECLARE_EXCEPTION(EProgram, Exception);
// A base-class operation that a subclass does not support.
QUORVEL_DECLARE_EXCEPTION(ENotImplemented, Exception);
// A text that is not a valid number or date-time.
QUORVEL_DECLARE_EXCEPTION(EConvertError, Exception);
// The program's general exception class.
QUORVEL_DECLARE_EXCEPTION(EQuorvel, Exception);
// An index or value outside its allowed range (the run-time range-error class).
QUORVEL_DECLARE_EXCEPTION(ERangeError, Exception);

// Raises the class that Ref refers to (the base class when Ref is null).
[[noreturn]] void RaiseExceptionClass(ExceptionClassRef Ref, const std::string& Message);

}  // namespace quorvel
