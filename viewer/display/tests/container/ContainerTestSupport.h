// The container of the tests: the default user interface with a window caption, a pane
// removal, hooks for the popup menu and the dialogs, and the protected handlers opened up;
// a shown host that gives it a fixed size, and times on one recording day.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"
#include "viewer/display/container/QVCustomPanelContainerGUI.h"

namespace quorvel::test {

inline constexpr TDateTime RecordingDay = 45000;

// The time Seconds after midnight of the recording day.
inline IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(RecordingDay, Seconds); }
// Seconds after midnight; NaN for no time.
inline long double Sec(const IHPDateTime& T) {
  return T ? T->SecondsSince(At(0)) : std::numeric_limits<long double>::quiet_NaN();
}

// A signal page that reports its page buttons as areas (the page's own area map is not
// part of the container).
class TTestFilePanel : public TQVCustomFilePanel {
 public:
  TPanelArea GetAreaAt(int32_t X, int32_t Y) override {
    auto In = [X, Y](const TRect& R) { return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom; };
    if (In(PageBackRect())) return acPageBack;
    if (In(PageForwardRect())) return acPageForward;
    return TQVCustomFilePanel::GetAreaAt(X, Y);
  }
};

class TTestContainer : public TQVPanelContainerGUIDefaultInterface {
 public:
  TFilePanelClass GetFilePanelClass() override {
    return [] { return std::make_unique<TTestFilePanel>(); };
  }
  using TQVCustomPanelContainer::PanelEdgeDragEnd;
  using TQVCustomPanelContainer::PanelEdgeDragMove;
  using TQVCustomPanelContainerGUI::StartRepeat;

  void GetTimeWindowCaption(int32_t W, std::string& Text) override { Text = "Window " + std::to_string(W); }
  void RemovePane(int32_t W, int32_t R) override { RemoveSignal(W, R); }
  void DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) override {
    Commands.push_back(CommandId);
    TQVPanelContainerGUIDefaultInterface::DoCommand(CommandId, EventInfo);
  }
  void RebuildCalibrationLines(int32_t W) override {
    if (FailRebuild) throw EPanelContainer("injected failure");
    TQVCustomPanelContainer::RebuildCalibrationLines(W);
  }

  // Called with the menu instead of showing it.
  std::function<void(QMenu& Menu)> OnPopup;
  // Called with the dialog instead of running it; Rejected when unset.
  std::function<int(QDialog& Dialog)> OnDialog;
  std::vector<int32_t> Commands;
  bool FailRebuild = false;

 protected:
  void ExecPopupMenu(QMenu* Menu, QPoint) override {
    if (OnPopup) OnPopup(*Menu);
  }
  int ExecuteDialog(QDialog& Dialog) override { return OnDialog ? OnDialog(Dialog) : QDialog::Rejected; }
};

// A shown host of 800 x 600 holding the container, which fills it.
struct THostedContainer {
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TTestContainer* C = new TTestContainer;

  explicit THostedContainer(int32_t Width = 800, int32_t Height = 600) {
    Host->resize(Width, Height);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, Width, Height);
    Host->show();
    QApplication::processEvents();
  }
  TTestContainer* operator->() const { return C; }

  // Every window sees a recording from 22:00 to 06:00 (8 hours) and shows Start .. Start +
  // Duration, without steps.
  void OpenRecording(long double Start = 22 * 3600, long double Duration = 30) {
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) {
      TQVCustomFilePanel* P = C->GetFilePanel(W);
      P->SetFirstStartTime(At(22 * 3600));
      P->SetLastEndTime(At(30 * 3600));
      P->SetPage(At(Start), At(Start + Duration), false);
    }
    C->UndoRedoList().Clear();
  }
  // Adds windows up to Count, then clears the history.
  void Windows(int32_t Count) {
    while (C->GetTimeWindowCount() < Count) C->NewTimeWindow(true);
    C->UndoRedoList().Clear();
  }
  // Gives window W rows with the labels.
  void Rows(int32_t W, const std::vector<std::string>& Labels, int32_t Height = 30) {
    TQVCustomSignalCalibrationPanel* P = C->GetCalibrationPanel(W);
    for (const std::string& Label : Labels) {
      TQVCustomCalibration* Row = P->GetCalibration(P->AddCalibration());
      Row->SetLabel(Label);
      Row->SetHeight(Height);
    }
    P->LayoutRows();
    C->UndoRedoList().Clear();
  }
  std::vector<std::string> Labels(int32_t W) const {
    std::vector<std::string> Result;
    const TQVCustomSignalCalibrationPanel* P = C->GetCalibrationPanel(W);
    for (int32_t R = 0; R < P->GetCalibrationCount(); ++R) Result.push_back(P->GetCalibration(R)->Label());
    return Result;
  }
  // The names of the history's entries, oldest first, with "*" for a flagged one.
  std::vector<std::string> Steps() const {
    std::vector<std::string> Result;
    const TCustomUndoRedoList& L = C->UndoRedoList();
    for (int32_t I = 0; I < L.Count(); ++I) Result.push_back(L.GetItem(I).Text + (L.GetItem(I).Flagged ? "*" : ""));
    return Result;
  }
  // Page starts of all windows, in seconds after midnight.
  std::vector<long double> Starts() const {
    std::vector<long double> Result;
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) Result.push_back(Sec(C->GetFilePanel(W)->PageStart()));
    return Result;
  }
};

}  // namespace quorvel::test
