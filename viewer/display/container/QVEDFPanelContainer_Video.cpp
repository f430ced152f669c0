// The screen and its video window in step: the active window's period chooses the video and
// its position, the playing video moves the page (a page at a time when it just crosses the
// page's end), the windows mark the video's position and the time bars show where there is
// video.
#include <QKeyEvent>

#include <cmath>
#include <memory>

#include "foundation/ErrorMessage.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmWait.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/panels/PanelInput.h"
#include "viewer/display/panels/QVTimeNavigatorPanel.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"

namespace quorvel {

bool TQVEDFPanelContainer::ActivePeriod(TDateTime& Start, TDateTime& End) const {
  const TQVCustomFilePanel* Panel = GetActiveFilePanel();
  if (Panel == nullptr) return false;
  const IHPDateTime S = Panel->GetStartTime();
  const IHPDateTime E = Panel->GetEndTime();
  if (!S || !E) return false;
  Start = S->AsDateTime();
  End = E->AsDateTime();
  return true;
}

void TQVEDFPanelContainer::WireVideoWindow() {
  TfrmQuorvelVideoPlayer& Window = *FVideoWindow;
  // Closing only hides the window.
  Window.OnCloseQuery = [&Window](bool& CanClose) {
    CanClose = false;
    Window.hide();
  };
  Window.OnHide = [this] {
    FVideoVisible = false;
    if (OnVideoStateChange) OnVideoStateChange(this);
  };
  Window.OnKeyDown = [this](QKeyEvent* Event) {
    uint16_t Key = VirtualKeyFromQtKey(Event->key());
    if (Key != 0) DoKeyDown(Key, ShiftStateFromQt(Event->modifiers(), Qt::NoButton));
  };
  Window.OnKeyUp = [this](QKeyEvent* Event) {
    uint16_t Key = VirtualKeyFromQtKey(Event->key());
    if (Key != 0) DoKeyUp(Key, ShiftStateFromQt(Event->modifiers(), Qt::NoButton));
  };
  Window.OnPositionChange = [this](TObject* Sender, bool Follow, TDateTime Position) {
    VideoPositionChanged(Sender, Follow, Position);
  };
  Window.OnPeriodRequest = [this](TObject* Sender) { VideoPeriodRequest(Sender); };
  Window.OnErrors = [](TObject*, const TErrorMessage& Errors) {
    TPrompt Prompt;
    Prompt.Type = TMsgDlgType::mtError;
    Prompt.Caption = "Video error";
    Prompt.Text = Errors.GetText();
    Prompt.Buttons = mbOK;
    Prompter().MessageDlg(Prompt);
  };
}

void TQVEDFPanelContainer::OpenVideo() {
  if (!FVideoWindow) {
    FVideoWindow = std::make_unique<TfrmQuorvelVideoPlayer>(this);
    WireVideoWindow();
  }
  if (FVideoList.AllDurationsKnown()) {
    FVideoWindow->SetVideoList(&FVideoList);
  } else {
    // Reading the videos' facts may take a while.
    TFrmWait Wait(this);
    Wait.SetMessage("Opening video files....");
    Wait.UseHourGlassAnimation();
    const TShownDisablingOthers Shown(&Wait);
    FVideoWindow->SetVideoList(&FVideoList);
  }
  if (FVideoWindow->VideoCount() == 0) return;
  FVideoWindow->show();
  ProcessMessages();
  TDateTime Start = 0, End = 0;
  if (FVideoWindow->LinkedToActiveFilePanel() && ActivePeriod(Start, End)) {
    FVideoWindow->SetCurrentActivePeriod(false, Start, End);
    UpdateVideoTimeMarkers();
  }
  FVideoVisible = FVideoWindow->isVisible();
  if (OnVideoStateChange) OnVideoStateChange(this);
}

void TQVEDFPanelContainer::HideVideo() {
  if (!FVideoWindow) return;
  if (FVideoWindow->isVisible()) {
    // The window's hide handler tells the state.
    FVideoWindow->hide();
    return;
  }
  FVideoVisible = false;
  if (OnVideoStateChange) OnVideoStateChange(this);
}

void TQVEDFPanelContainer::ShowVideo(bool Value) {
  if (Value) {
    OpenVideo();
    FVideoVisible = FVideoWindow && FVideoWindow->isVisible();
  } else {
    HideVideo();
    FVideoVisible = false;
  }
}

void TQVEDFPanelContainer::UpdateVideoTimeMarkers() {
  if (!FVideoWindow) return;
  const TDateTime Position = FVideoWindow->CurrentDateTime();
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    TQVCustomFilePanel* Panel = GetFilePanel(W);
    if (Panel == nullptr || !Panel->GetStartTime() || !Panel->GetEndTime()) continue;
    const TDateTime Old = Panel->TimeMarker();
    if (Old == Position || (std::isnan(Old) && std::isnan(Position))) continue;
    // The panel draws the page again itself when the marker enters or leaves it; a marker
    // that moves within the page needs the drawing here, one outside it none.
    const bool WasVisible = Panel->IsTimeMarkerVisible();
    Panel->SetTimeMarker(Position);
    if (WasVisible && Panel->IsTimeMarkerVisible()) Panel->Repaint();
  }
}

void TQVEDFPanelContainer::VideoPositionChanged(TObject* /*Sender*/, bool Follow, TDateTime Position) {
  ProcessMessages();
  if (FVideoSync || IsBusy()) return;
  FVideoSync = true;
  try {
    UpdateVideoTimeMarkers();
    TDateTime S = 0, E = 0;
    if (Follow && ActivePeriod(S, E)) {
      const long double D = (static_cast<long double>(E) - S) * 86400.0L;
      const long double P = Position;
      const long double DDays = D / 86400.0L;
      if (S <= P && P <= E) {
        // The page holds the position.
      } else if (S - DDays <= P && P < S) {
        PageBackward(1);
      } else if (E <= P && P < E + DDays) {
        PageForward(1);
      } else {
        const IHPDateTime Start = THPDateTime::Create(Position);
        SetTimeWindowPeriod(ActiveTimeWindow(), Start, CopyHPDateTimePlusSeconds(Start, D));
      }
    }
  } catch (...) {
    FVideoSync = false;
    throw;
  }
  FVideoSync = false;
}

void TQVEDFPanelContainer::VideoTimeMarkerMoved(TDateTime Time) {
  if (!FVideoWindow) return;
  FVideoWindow->GotoDateTime(Time);
  VideoPositionChanged(FVideoWindow.get(), FVideoWindow->LinkedToActiveFilePanel(), Time);
}

void TQVEDFPanelContainer::VideoPeriodRequest(TObject* /*Sender*/) {
  TDateTime Start = 0, End = 0;
  if (!ActivePeriod(Start, End) || !FVideoWindow || FVideoSync) return;
  FVideoWindow->SetCurrentActivePeriod(false, Start, End);
  VideoPositionChanged(FVideoWindow.get(), FVideoWindow->LinkedToActiveFilePanel(), FVideoWindow->CurrentDateTime());
}

void TQVEDFPanelContainer::SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) {
  const bool Linked = FVideoWindow && FVideoWindow->LinkedToActiveFilePanel() && W == ActiveTimeWindow();
  // The video goes to the new period before the page is drawn, so that the page draws the
  // video's new position with it instead of drawing once more afterwards. A marker moved within
  // the old page is not drawn there; the page draws it when it shows the new period.
  TQVCustomFilePanel* Page = Linked && !FVideoSync && Start ? GetFilePanel(W) : nullptr;
  IHPDateTime OldStart;
  IHPDateTime Stop;
  if (Page != nullptr) {
    OldStart = Page->GetStartTime();
    const IHPDateTime OldEnd = Page->GetEndTime();
    // Without an end the page keeps its length.
    Stop =
        End ? End : (OldStart && OldEnd ? CopyHPDateTimePlusSeconds(Start, OldEnd->SecondsSince(OldStart)) : nullptr);
    if (Stop) {
      // The window lets the queue run while it seeks: a page move arriving then leaves the
      // video alone, and the page is looked up again.
      FVideoSync = true;
      try {
        FVideoWindow->SetCurrentActivePeriod(false, Start->AsDateTime(), Stop->AsDateTime());
      } catch (...) {
        FVideoSync = false;
        throw;
      }
      FVideoSync = false;
      Page = GetFilePanel(W);
      if (Page != nullptr) Page->SetTimeMarker(FVideoWindow->CurrentDateTime());
    } else {
      Page = nullptr;
    }
  }
  TQVPanelContainerGUIDefaultInterface::SetTimeWindowPeriod(W, Start, End);
  if (!FVideoWindow) return;
  TDateTime S = 0, E = 0;
  // The period the page shows may differ from the one asked for (kept inside the recording).
  const auto Differs = [](TDateTime A, const IHPDateTime& B) { return std::fabs(A - B->AsDateTime()) * 86400 > 1e-3; };
  if (Linked && ActivePeriod(S, E) && !FVideoSync && (Page == nullptr || Differs(S, Start) || Differs(E, Stop))) {
    FVideoWindow->SetCurrentActivePeriod(false, S, E);
  }
  // A page left where it was was not drawn again: its marker is drawn now.
  const IHPDateTime NewStart = Page != nullptr ? Page->GetStartTime() : nullptr;
  if (Page != nullptr && OldStart && NewStart && OldStart->Compare(NewStart, opCmpEQ)) Page->Repaint();
  UpdateVideoTimeMarkers();
}

void TQVEDFPanelContainer::ShowVideoRangesOf(TQVCustomTimingPanel* Panel) {
  if (Panel == nullptr) return;
  const TFreeze Freeze(Panel);
  Panel->VideoRanges().Clear();
  for (int32_t I = 0; I < FVideoList.GetCount(); ++I) {
    const TVideoFileInfo& Video = FVideoList.Items(I);
    Panel->VideoRanges().Add(std::make_unique<TDateTimeRange>(Video.StartDateTime(), Video.GetEndDateTime()));
  }
}

void TQVEDFPanelContainer::VideoListChanged(TObject* /*Sender*/) {
  ShowVideoPeriods();
  if (OnVideoListChange) OnVideoListChange(this);
}

void TQVEDFPanelContainer::ShowVideoPeriods() {
  ShowVideoRangesOf(Navigator());
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) ShowVideoRangesOf(GetFilePanel(W));
  TDateTime Start = 0, End = 0;
  // A check of the list under way reports first; the window asks for the period afterwards.
  if (FVideoWindow && !FVideoWindow->IsChecking() && FVideoWindow->LinkedToActiveFilePanel() &&
      ActivePeriod(Start, End)) {
    FVideoWindow->SetCurrentActivePeriod(false, Start, End);
  }
}

}  // namespace quorvel
