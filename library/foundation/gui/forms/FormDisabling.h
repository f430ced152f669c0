// Showing a window as if it were modal while the caller keeps running its own loop: the
// other windows of the program are disabled until the window is closed again.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace quorvel {

// The windows that ShowFormDisablingOthers disabled (a window destroyed meanwhile drops out).
using TWindowList = std::vector<QPointer<QWidget>>;

// Ends any mouse capture and open popup, shows and activates Form, disables every other
// visible, enabled top-level window of the program and returns them in WindowList, then
// enables, focuses and repaints Form.
void ShowFormDisablingOthers(QWidget* Form, TWindowList& WindowList);
// Enables the windows of WindowList again, hides Form and releases it: it is deleted once
// control returns to the event loop, so it must have been made with new and owned by
// nobody else (a parent may hold it; the deletion removes it there).
void CloseFormEnablingOthers(QWidget* Form, const TWindowList& WindowList);

// Paints every visible top-level window of the program now (Form among them), before the
// caller starts work that keeps the event loop from running. A window just shown is drawn
// only once the window system has exposed it, which an X server answers a while later: until
// then it shows black. The events (but the user's input) are processed until every such
// window is exposed, for at most MaxWaitMs, and each is then repainted at once.
void PaintBeforeWork(int MaxWaitMs = 2000);

// Shows a window as if modal for the lifetime of the object: the other windows take no
// input meanwhile; at the end they are enabled again and the window is freed.
class TShownDisablingOthers {
 public:
  explicit TShownDisablingOthers(QWidget* Form) : FForm(Form) { ShowFormDisablingOthers(FForm, FOthers); }
  ~TShownDisablingOthers() { CloseFormEnablingOthers(FForm, FOthers); }
  TShownDisablingOthers(const TShownDisablingOthers&) = delete;
  TShownDisablingOthers& operator=(const TShownDisablingOthers&) = delete;

 private:
  QWidget* FForm;
  TWindowList FOthers;
};

}  // namespace quorvel
