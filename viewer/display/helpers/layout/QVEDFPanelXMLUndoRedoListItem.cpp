// The undo step that holds a layout text.
#include "viewer/display/helpers/layout/QVEDFPanelXMLUndoRedoListItem.h"

#include "foundation/Exceptions.h"

namespace quorvel {

// The new step is blank; its content comes from a call of Assign.
std::unique_ptr<TCustomUndoRedoListItem> TQVEDFPanelXMLUndoRedoListItem::CreateSameClass() const {
  return std::make_unique<TQVEDFPanelXMLUndoRedoListItem>();
}

void TQVEDFPanelXMLUndoRedoListItem::Assign(const TCustomUndoRedoListItem& Source) {
  const auto* Item = dynamic_cast<const TQVEDFPanelXMLUndoRedoListItem*>(&Source);
  // The class is tested before anything is copied, so a refused source leaves this step as it was.
  if (Item == nullptr) throw EConvertError("Invalid class typecast");
  TCustomUndoRedoListItem::Assign(Source);
  LayoutText = Item->LayoutText;
}

}  // namespace quorvel
