// The screen's undo step: besides the name and flags of every step it holds the whole
// screen as layout text (UTF-8 bytes of the document's XML), taken before the change.
#pragma once

#include <memory>
#include <string>

#include "foundation/UndoRedo.h"

namespace quorvel {

class TQVEDFPanelXMLUndoRedoListItem : public TCustomUndoRedoListItem {
 public:
  std::string LayoutText;

  std::unique_ptr<TCustomUndoRedoListItem> CreateSameClass() const override;
  // The inherited fields, then LayoutText; a source of another class raises EConvertError.
  void Assign(const TCustomUndoRedoListItem& Source) override;
};

}  // namespace quorvel
