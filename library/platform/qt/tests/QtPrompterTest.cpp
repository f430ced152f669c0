// The mapping between the core's prompt buttons and Qt's standard buttons.
#include "platform/qt/QtPrompter.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(QtPrompterTest, EveryButtonRoundTrips) {
  for (TMsgDlgButtons Button :
       {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbNoToAll, mbYesToAll, mbHelp, mbClose}) {
    SCOPED_TRACE(Button);
    const auto Qt = QtButtonsOf(Button);
    EXPECT_EQ(ModalResultOfQtButton(static_cast<QMessageBox::StandardButton>(Qt.toInt())), ModalResultOfButton(Button));
  }
  EXPECT_EQ(QtButtonsOf(mbYesNoCancel), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // A box without buttons still gets one to close it.
  EXPECT_EQ(QtButtonsOf(0), QMessageBox::Ok);
}

}  // namespace
}  // namespace quorvel
