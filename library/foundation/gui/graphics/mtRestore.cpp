// The restorers' save and restore.
#include "foundation/gui/graphics/mtRestore.h"

#include "foundation/Exceptions.h"

namespace quorvel {

TmtRestore::TmtRestore(std::unique_ptr<TGraphicsObject> Saved, TGraphicsObject& Target)
    : FSaved(std::move(Saved)), FTarget(&Target) {
  if (!FSaved) throw EProgram("A restorer needs an object to save into");
  FSaved->Assign(Target);
}

TmtRestore::TmtRestore(TGraphicsObject& Target) : TmtRestore(Target.NewOfSameClass(), Target) {}

TmtRestore::~TmtRestore() {
  // Assign cannot fail here: both objects are of one class, checked when saving.
  FTarget->Assign(*FSaved);
}

TmtCursorRestore::~TmtCursorRestore() { SetScreenCursor(FSaved); }

}  // namespace quorvel
