// The bottom panel of OK and Cancel that the small dialogs of the screen share.
#pragma once

class QPushButton;
class QWidget;

namespace quorvel {

struct TOkCancelPanel {
  QWidget* PnlBottom = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
};

// A panel "PnlBottom" on Parent with "BtnOk" and "BtnCancel" of one width, OK ending 10 pixels
// left of the panel's middle and Cancel starting 10 pixels right of it. OkIsDefault makes OK
// the button that Enter presses. The caller connects both and places the panel.
TOkCancelPanel MakeOkCancelPanel(QWidget* Parent, bool OkIsDefault);

}  // namespace quorvel
