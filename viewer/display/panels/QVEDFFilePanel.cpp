// The EDF signal page: an empty page in place of the placeholder.
#include "viewer/display/panels/QVEDFFilePanel.h"

namespace quorvel {

void TQVEDFFilePanel::DrawPlaceholder(const IHPDateTime&, const IHPDateTime&) { SetPlaceholderShown(true); }

}  // namespace quorvel
