// The main window's videos: the indicator of whether the active window has video, showing and
// hiding the screen's video window, opening videos and video-information files, finding the
// video-information files of a recording when it is opened, and preparing a video's copy.
#include <QApplication>
#include <QEvent>
#include <QPixmap>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmWait.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"
#include "viewer/display/video/FrmSelectVideoInfoFiles.h"
#include "viewer/display/video/FrmVideoSyncMain.h"
#include "viewer/shell/FindFiles.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// A double click on the indicator toggles the video window.
class TVideoIndicatorClicks final : public QObject {
 public:
  // The filter is a child of Parent, so Qt deletes it together with the label it is installed on.
  // OnDoubleClick is stored here, so whatever it captures must live as long as that label.
  TVideoIndicatorClicks(QObject* Parent, std::function<void()> OnDoubleClick)
      : QObject(Parent), FOnDoubleClick(std::move(OnDoubleClick)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick) {
      GuardCall("FrmQuorvelMain", "ImgVideoDblClick", [this] { FOnDoubleClick(); });
      // Returning true ends the event here, so the label never handles the double click itself;
      // other events go on to the base class unchanged.
      return true;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FOnDoubleClick;
};

// A missing, empty or unrecognised text gives Default, so a misspelt value in the settings acts as
// if none had been set.
bool VideoSettingFlag(TQuorvelKeyValueId Id, bool Default) {
  const std::string Text = Trim(GetSettings().GetValue(Id, slAll, ""));
  if (SameText(Text, "True")) return true;
  if (SameText(Text, "False")) return false;
  return Default;
}

int32_t VideoSettingNumber(TQuorvelKeyValueId Id) { return static_cast<int32_t>(ReadRangedSetting(GetSettings(), Id)); }

std::string VideoSettingFolder(TQuorvelKeyValueId Id) { return ExpandPath(GetSettings().GetValue(Id, slAll, "")); }

// The error_code overload makes an unreachable path answer false instead of throwing.
bool IsFolder(const std::string& Folder) {
  std::error_code Ec;
  return !Folder.empty() && std::filesystem::is_directory(Folder, Ec);
}

// The files of Folder and its sub-folders that match Mask.
std::vector<std::string> FindMatching(const std::string& Folder, const std::string& Mask) {
  std::vector<std::string> Names;
  // A missing folder gives an empty list before the finder is built, so callers need not test the
  // folder first.
  if (!IsFolder(Folder)) return Names;
  TFindFiles Find(Folder);
  Find.SetIncludeMasks(Mask);
  Find.SetRecursive(true);
  Find.Execute();
  for (int32_t I = 0; I < Find.Count(); ++I) Names.push_back(Find.Items(I).FullName());
  return Names;
}

}  // namespace

// Needs FContainer and ImgVideo to exist already. The menu's check mark and the indicator are
// refreshed from the container's events, so they also follow changes that did not start at this
// menu.
void TFrmQuorvelMain::WireVideo() {
  FContainer->OnVideoStateChange = [this](QObject*) {
    if (QAction* A = Action("MenuItem_ShowVideo")) A->setChecked(FContainer->VideoVisible());
    UpdateVideoIndicator();
  };
  FContainer->OnVideoListChange = [this](QObject*) { UpdateVideoIndicator(); };
  // VideoVisible is read at the moment of the click, not when the filter is installed, so each
  // double click asks for the opposite of the current state.
  ImgVideo->installEventFilter(
      new TVideoIndicatorClicks(ImgVideo, [this] { ShowVideoWindow(!FContainer->VideoVisible()); }));
  Connect("MenuItem_ShowVideo", [this] { ShowVideoWindow(!FContainer->VideoVisible()); });
  Connect("MenuItem_VideoFiles", [this] { MenuItem_VideoFilesClick(); });
  Connect("MenuItem_VideoInformationFile", [this] { MenuItem_VideoInformationFileClick(); });
  Connect("MenuItem_SyncVideoFiles", [this] { MenuItem_SyncVideoFilesClick(); });
}

// State 0 hides the indicator and 1 means no video. State 2 and the remaining values share one
// picture and differ only in the tool tip: 2 has video in the shown period, 3 has videos but none
// there.
void TFrmQuorvelMain::SetVideoIndicator(int32_t State) {
  FVideoIndicatorState = State;
  if (State == 0) {
    ImgVideo->setVisible(false);
    ImgVideo->setToolTip("");
    return;
  }
  ImgVideo->setText("");
  ImgVideo->setPixmap(QPixmap(State == 1 ? ":/video/BMP_VIDEODISABLED.xpm" : ":/video/BMP_VideoAvailable.xpm"));
  ImgVideo->setEnabled(true);
  ImgVideo->setToolTip(State == 1   ? "No video available"
                       : State == 2 ? "Video available"
                                    : "No video available for this period");
  ImgVideo->setVisible(true);
}

void TFrmQuorvelMain::UpdateVideoIndicator() {
  // Leaves quietly while the container or the label does not exist.
  if (FContainer == nullptr || ImgVideo == nullptr) return;
  const TQVCustomFilePanel* Active = FContainer->GetActiveFilePanel();
  // With no videos listed or no active panel there is no period to compare, so state 1 is shown;
  // otherwise the panel's start and end times decide between 2 and 3.
  if (FContainer->VideoList().GetCount() > 0 && Active != nullptr) {
    SetVideoIndicator(FContainer->VideoList().HasVideoInPeriod(Active->GetStartTime(), Active->GetEndTime()) ? 2 : 3);
  } else {
    SetVideoIndicator(1);
  }
}

// The override cursor is a stack in Qt, so each set needs one restore, on the failing path too;
// without it the wait cursor would stay after an exception.
void TFrmQuorvelMain::ShowVideoWindow(bool Value) {
  if (Value != FContainer->VideoVisible()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      FContainer->ShowVideo(Value);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
  }
  // The container is asked again rather than trusting Value, so the check mark shows what really
  // happened, also when nothing had to change.
  if (QAction* A = Action("MenuItem_ShowVideo")) A->setChecked(FContainer->VideoVisible());
  UpdateVideoIndicator();
}

// Information files are looked for first; the folder of videos is searched only when none of them
// is kept.
void TFrmQuorvelMain::FindVideoInfoFiles(const std::string& RecordingFileName) {
  if (!VideoSettingFlag(kvVideoFileSearchEnabled, true)) return;
  const auto Leading = static_cast<size_t>(VideoSettingNumber(kvVideoFileSearchMinCharacters));
  // Only the first characters of the recording's name must match: with a setting of 5,
  // "NIGHT01.edf" gives "NIGHT*.*". A shorter name is used whole, because substr stops at its end.
  const std::string Mask = ExtractFileBaseName(RecordingFileName).substr(0, Leading) + "*.*";
  TCustomVideoInfoList& List = FContainer->VideoList();
  std::vector<std::string> Kept;
  const std::string InfoFolder = VideoSettingFolder(kvDirVideoInfoFiles);
  if (!InfoFolder.empty()) {
    Kept = FindMatching(InfoFolder, Mask);
    // A single match is taken without asking. With several the user chooses, and cancelling
    // empties Kept, which leads to the search in the video folder below.
    if (Kept.size() > 1) {
      TfrmSelectVideoInfoFiles Choice(this);
      Choice.SetVideoInfoFiles(Kept);
      Choice.SetEDFFileName(RecordingFileName);
      Kept = ExecDialog(Choice) == QDialog::Accepted ? Choice.SelectedFiles() : std::vector<std::string>{};
    }
  }
  // The additions are bracketed as one update, and EndUpdate must run on both paths to balance
  // BeginUpdate.
  List.BeginUpdate();
  try {
    for (const std::string& Name : Kept) List.AddFile(Name);
    if (Kept.empty()) {
      for (const std::string& Name : FindMatching(VideoSettingFolder(kvDirVideoFiles), Mask)) List.AddFile(Name);
    }
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

void TFrmQuorvelMain::MenuItem_VideoFilesClick() {
  // The setting supplies the folder only until a choice has been made; after that the last used
  // folder is kept in the field.
  if (FVideoFolder.empty()) FVideoFolder = VideoSettingFolder(kvDirVideoFiles);
  TFileDialogRequest R;
  R.ObjectName = "DlgOpen";
  R.Title = "Open Video File(s)";
  R.Filter = "Video (*.mpg;*.mpeg;*.avi;*.wmv;*.asf;*.mkv)|*.mpg;*.mpeg;*.avi;*.wmv;*.asf;*.mkv|All files (*.*)|*.*";
  R.MultiSelect = true;
  if (IsFolder(FVideoFolder)) R.Folder = FVideoFolder;
  std::vector<std::string> Names;
  if (ChooseFiles(R, Names) && !Names.empty()) {
    TCustomVideoInfoList& List = FContainer->VideoList();
    // Cleared first, so the message below lists only the errors of this choice.
    List.Errors().Clear();
    std::string Text;
    for (const std::string& Name : Names) Text += Name + "\r\n";
    const bool Added = LoadVideoInfoFiles(Text);
    if (List.Errors().Count() > 0) {
      MessageDlg("Error opening the video file(s):\r\n\r\n" + List.Errors().GetText(), TMsgDlgType::mtError, mbOK,
                 "Open video error");
    }
    // Errors and success can occur together: the failures are reported first, then the window
    // opens for what was added.
    if (Added) ShowVideoWindow(true);
    FVideoFolder = ExtractFilePath(Names.front());
  }
  UpdateVideoIndicator();
}

void TFrmQuorvelMain::MenuItem_VideoInformationFileClick() {
  if (FVideoInfoFolder.empty()) FVideoInfoFolder = VideoSettingFolder(kvDirVideoInfoFiles);
  TFileDialogRequest R;
  R.ObjectName = "DlgOpen";
  R.Title = "Open Video Information File";
  R.Filter = "Video info files (*.xml,*.vid)|*.xml;*.vid|All files (*.*)|*.*";
  if (IsFolder(FVideoInfoFolder)) R.Folder = FVideoInfoFolder;
  std::string Name;
  if (ChooseOne(R, Name)) {
    {
      // The inner block destroys Shown and then Wait, in reverse order of creation, so the wait
      // window is gone before the video window is shown.
      TFrmWait Wait(this);
      Wait.SetMessage("Opening video files....");
      const TShownDisablingOthers Shown(&Wait);
      LoadVideoInfoFiles(Name);
    }
    ShowVideoWindow(true);
    FVideoInfoFolder = ExtractFilePath(Name);
  }
  UpdateVideoIndicator();
}

void TFrmQuorvelMain::MenuItem_SyncVideoFilesClick() {
  TfrmVideoSyncMain Dialog(this);
  Dialog.SetEDFFilesList(FilesList());
  // The dialog gets a pointer to the container's own list, so the container must outlive it.
  Dialog.SetVideoInfoList(&FContainer->VideoList());
  // The configured folder is made when missing (a fresh install has none); one that cannot
  // be made is offered all the same, and the copy says that it failed.
  std::string Output;
  try {
    Output = GetSettingsDirectory(kvDirVideoFiles, "");
  } catch (const EProgram&) {
    Output = VideoSettingFolder(kvDirVideoFiles);
  }
  Dialog.SetOutputFolder(Output);
  ExecDialog(Dialog);
}

}  // namespace quorvel
