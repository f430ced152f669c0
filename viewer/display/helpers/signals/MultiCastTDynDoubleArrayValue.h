// The event of a screen source that hands every block of sample values read for it to
// its subscribers (the frequency analysis listens to the rows it analyses).
#pragma once

#include "foundation/DynamicArray.h"
#include "foundation/MultiCastEvent.h"

namespace quorvel {

// handler(Sender, Values), called in subscription order; a subscriber that offers a
// destroy notifier leaves when it is destroyed.
class TMultiCastTDynDoubleArrayValue : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  // The block passed to every subscriber.
  TDynDoubleArray Value;

  template <class T, class C>
  static TMethod Method(T* Obj, void (C::*Handler)(TObject*, const TDynDoubleArray&)) {
    return TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastTDynDoubleArrayValue&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Value);
    });
  }
  // No duplicate subscriptions.
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, const TDynDoubleArray&)) {
    AddMethod(Method(Obj, Handler));
  }
  template <class T, class C>
  void Remove(T* Obj, void (C::*Handler)(TObject*, const TDynDoubleArray&)) {
    RemoveMethod(Method(Obj, Handler));
  }
  // Stores Values and fires.
  void FireWith(const TDynDoubleArray& Values) {
    Value = Values;
    Fire();
  }
};

}  // namespace quorvel
