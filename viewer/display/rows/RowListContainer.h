// What the dialogs of a window's rows need of the screen that holds the row list: its update
// bracket, which holds the screen's repaint back until every row of a change is done. The
// screen answers it beside TRowListOwner; a row list whose owner does not (a demo, a test
// screen without a container) has no container.
#pragma once

namespace quorvel {

class TCustomEDFCalibrationLinksList;

class IRowListContainer {
 public:
  virtual ~IRowListContainer() = default;
  // Nesting; the screen repaints once when the count returns to zero.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

// The container of List: its owner when that answers IRowListContainer; null otherwise
// (also for a null List).
IRowListContainer* ContainerOfRowList(const TCustomEDFCalibrationLinksList* List);

// Runs Body inside the container's update bracket (without a container, just Body); the
// bracket is closed also when Body throws.
template <class F>
void WithContainerUpdate(IRowListContainer* Container, F&& Body) {
  if (Container == nullptr) {
    Body();
    return;
  }
  Container->BeginUpdate();
  try {
    Body();
  } catch (...) {
    Container->EndUpdate();
    throw;
  }
  Container->EndUpdate();
}

}  // namespace quorvel
