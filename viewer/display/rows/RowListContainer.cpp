// The container of a row list, found through the list's owner.
#include "viewer/display/rows/RowListContainer.h"

#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

IRowListContainer* ContainerOfRowList(const TCustomEDFCalibrationLinksList* List) {
  if (List == nullptr) return nullptr;
  return dynamic_cast<IRowListContainer*>(List->Owner());
}

}  // namespace quorvel
