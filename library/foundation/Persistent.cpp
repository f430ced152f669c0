// Assignment between persistent objects and the class names of objects.
#include "foundation/Persistent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quorvel {

// Copies state between objects by double dispatch and makes readable class names for messages.
// Assign passes the request to the source's AssignTo, whose base version throws with both class
// names.
void TPersistent::Assign(const TPersistent& Source) { Source.AssignTo(*this); }

std::string TPersistent::ClassName() const { return ObjectClassName(this); }

void TPersistent::AssignTo(TPersistent& Dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest.ClassName());
}

std::string ObjectClassName(const TObject* Obj) { return Obj == nullptr ? "nil" : UnqualifiedTypeName(typeid(*Obj)); }

std::string UnqualifiedTypeName(const std::type_info& Type) {
  const char* Mangled = Type.name();
  int Status = 0;
  // __cxa_demangle allocates with malloc, so the text is released with free.
  std::unique_ptr<char, void (*)(void*)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  std::string Name = Status == 0 && Demangled ? std::string(Demangled.get()) : std::string(Mangled);
  // Drop the namespaces, but not the "::" inside template arguments.
  const size_t Angle = Name.find('<');
  // Searching back from the "<" turns "quorvel::TList<std::string>" into "TList<std::string>".
  const size_t Colon = Name.rfind("::", Angle == std::string::npos ? std::string::npos : Angle);
  return Colon == std::string::npos ? Name : Name.substr(Colon + 2);
}

}  // namespace quorvel
