// Text conversion of the variant value.
#include "foundation/Variant.h"

#include "foundation/NumberFormat.h"

namespace quorvel {

// Turns a variant into text by letting std::visit choose the overload for the type it holds.
std::string VarToStr(const TVariant& V) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    // The overload of its own keeps a Boolean from being converted to an integer and shown as 1 or
    // 0.
    std::string operator()(bool B) const { return B ? "True" : "False"; }
    std::string operator()(int32_t I) const { return IntToStr(I); }
    std::string operator()(int64_t I) const { return IntToStr(I); }
    std::string operator()(double D) const { return FloatToStr(D); }
    std::string operator()(const std::string& S) const { return S; }
  };
  return std::visit(Visitor{}, V);
}

}  // namespace quorvel
