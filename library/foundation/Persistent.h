// The base of objects that can copy their state from another object of a related class
// (the settings stores): Assign asks the source to assign itself when the target does
// not know its class, and a pair that neither side knows is an error.
#pragma once

#include <string>
#include <typeinfo>

#include "foundation/Exceptions.h"
#include "foundation/Root.h"

namespace quorvel {

class TPersistent : public TObject {
 public:
  // Copies Source's state. The base hands over to Source.AssignTo.
  virtual void Assign(const TPersistent& Source);
  // The class name used in messages (unqualified, as declared).
  virtual std::string ClassName() const;

 protected:
  // Copies this object's state into Dest. The base raises EConvertError
  // "Cannot assign a <source class> to a <target class>".
  virtual void AssignTo(TPersistent& Dest) const;
};

// The demangled name of a C++ type without its namespaces ("TFoo" for quorvel::TFoo).
std::string UnqualifiedTypeName(const std::type_info& Type);

// The unqualified class name of the dynamic type of Obj ("TFoo" for quorvel::TFoo);
// "nil" for a null pointer.
std::string ObjectClassName(const TObject* Obj);

}  // namespace quorvel
