// The multicast event whose handlers receive a page of a tab widget. It is the one event of the
// foundation that names a Qt type, so it lives with the foundation's window helpers.
#pragma once

#include "foundation/MultiCastEvent.h"

class QWidget;

namespace quorvel {

// handler(Sender, Sheet): Sheet is a page of a tab widget.
class TMultiCastTTabSheetValue : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  QWidget* Sheet = nullptr;
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, QWidget*)) {
    AddMethod(TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastTTabSheetValue&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Sheet);
    }));
  }
};

}  // namespace quorvel
