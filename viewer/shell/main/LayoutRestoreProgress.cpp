// The progress window of a layout file's restore: shown after a second, cancellable.
#include "viewer/shell/main/LayoutRestoreProgress.h"

#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {

TLayoutRestoreProgress::TLayoutRestoreProgress(TQVEDFPanelXMLLayoutContainer& Container, const std::string& FileName,
                                               QWidget* Parent, TClock Clock)
    : FContainer(Container),
      FProgress("Opening layout", "Restoring the time windows and their rows", FileName, Parent, std::move(Clock)) {
  FContainer.OnRestoreProgress = [this](int64_t Done, int64_t Total) { return Step(Done, Total); };
}

TLayoutRestoreProgress::~TLayoutRestoreProgress() { FContainer.OnRestoreProgress = nullptr; }

}  // namespace quorvel
