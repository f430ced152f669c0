// TFrmQuorvelMain: the command line and the acquisition program's parameter file.
#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/Format.h"
#include "foundation/MessagePump.h"
#include "foundation/gui/forms/FrmShowErrorMsg.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/IniDocument.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/QVLibFindFiles.h"
#include "viewer/shell/main/CommandLineArgs.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/main/KrelPath.h"
#include "viewer/shell/main/ShellNames.h"

namespace quorvel {

namespace {

// An hourglass cursor for a scope.
class THourglass {
 public:
  // Qt keeps override cursors on a stack: the constructor pushes one entry and the destructor pops
  // it, also when the scope is left by an exception.
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the cursor stack a second time for a single push, so copying is ruled out.
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

}  // namespace

// True comes only from a search that opened files; false covers an opened parameter file as well
// as nothing found. Switches and their values are taken out of Parameters first, so that what is
// left can be read as file names, folders and masks.
bool TFrmQuorvelMain::ProcessCommandLine(std::vector<std::string>& Parameters) {
  TErrorMessage Errors;
  if (Parameters.empty()) return false;
  if (TakeSwitch(Parameters, "readonly")) {
    FReadOnly = true;
    SetCaption("Quorvel (readonly)");
    UpdateMenus();
    // With the switch as the only argument there is nothing to look for, and going on would end in
    // the "No files found" message.
    if (Parameters.empty()) return false;
  }
  std::string VideoInfo;
  TakeValue(Parameters, "videoinfo", VideoInfo);
  // A parameter file counts only as the sole argument left, which is why "videoinfo" is taken out
  // before the size is tested. A file given together with a template goes to the search below
  // instead.
  if (Parameters.size() == 1 && OpenParameterFile(Parameters.front(), Errors)) {
    // The emptied list lets the caller tell an opened parameter file from a failed search, as both
    // return false.
    Parameters.clear();
    LoadVideoInfoFiles(VideoInfo);
    return false;
  }
  std::string Template;
  TakeValue(Parameters, "template", Template);
  if (SearchAndOpenFiles(Parameters, Template, Errors)) {
    LoadVideoInfoFiles(VideoInfo);
    return true;
  }
  MessageDlg(
      "The program could not find any files matching\r\nthe file searchmask and searchpath(s) as\r\nspecified "
      "by the commandline parameters.",
      TMsgDlgType::mtInformation, mbOK, "No files found");
  return false;
}

// Takes one name per line. A missing file goes into the list's own error collection and does not
// stop the names after it.
bool TFrmQuorvelMain::LoadVideoInfoFiles(const std::string& NamesText) {
  bool Added = false;
  ProcessMessages();
  TCustomVideoInfoList& List = FContainer->VideoList();
  List.BeginUpdate();
  for (const std::string& Line : SplitTextLines(NamesText)) {
    const std::string Name = Trim(Line);
    if (Name.empty()) continue;
    std::error_code Ec;
    if (std::filesystem::is_regular_file(Name, Ec)) {
      // Success is read from the length of the list: going from 2 to 3 entries counts as added,
      // staying at 2 does not.
      const int32_t Before = List.GetCount();
      List.AddFile(Name);
      if (List.GetCount() > Before) Added = true;
    } else {
      List.Errors().Add("File \"" + Name + "\" does not exist");
    }
  }
  List.EndUpdate();
  return Added;
}

// The result says whether the file was recognised, not whether it could be applied. A layout that
// fails is reported here and still gives true, so ProcessCommandLine does not search for it again;
// a text file that is not accepted gives false and is then tried as an ordinary name.
bool TFrmQuorvelMain::OpenParameterFile(const std::string& FileName, TErrorMessage& Errors) {
  std::error_code Ec;
  const std::string Ext = ExtractFileExt(FileName);
  bool Accepted = false;
  bool IsLayout = false;
  if (std::filesystem::is_regular_file(FileName, Ec) && SameText(Ext, ".XML")) {
    bool Applied = false;
    try {
      // Progress belongs to the try block, so it is gone before ReportLayoutOpening puts up a
      // message.
      const TLayoutRestoreProgress Progress(*FContainer, FileName, this, LayoutRestoreClock);
      Applied = FContainer->ReadLayoutFromFile(FileName, Errors);
    } catch (const std::exception& E) {
      Errors.Add(E.what());
    }
    // A layout that cannot be applied says why, as opening it from the menu does; the screen keeps
    // what the layout reached.
    ReportLayoutOpening(FileName, Applied && !Errors.HasErrors, Errors.GetText(), FContainer->TakeOpeningNotes());
    Accepted = true;
    IsLayout = true;
  } else if (SameText(Ext, ".TXT") && ReadKrelParameterFile(FileName)) {
    Accepted = true;
  }
  if (!Accepted) return false;
  // A demo layout is not remembered, so later save dialogs do not propose its name or folder.
  if (IsLayout && !IsDemoLayoutFile(FileName, GetLayoutDirectory())) FLastLayoutFile = FileName;
  // Changes made by the opening itself are not the user's; with the flag left set, CloseAllFiles
  // could ask to save them.
  FContainer->UndoRedoList().Modified = false;
  UpdateApplicationTitle();
  return true;
}

bool TFrmQuorvelMain::SearchAndOpenFiles(const std::vector<std::string>& Arguments, const std::string& TemplateFileName,
                                         TErrorMessage& Errors) {
  if (Arguments.empty()) return false;
  std::vector<std::string> Found;
  std::string StartFolder = std::filesystem::current_path().string();
  bool Cancelled = false;
  for (const std::string& Argument : Arguments) {
    const TSearchArgument A = ClassifyArgument(Argument);
    if (A.Kind == TSearchArgument::TKind::File) {
      Found.push_back(Argument);
      continue;
    }
    // The folder carries over to later arguments: after a folder D:\Night, a bare mask *.edf is
    // looked for in D:\Night and no longer in the current directory.
    if (!A.Folder.empty()) StartFolder = A.Folder;
    qvlib::TFindFiles Search(StartFolder, A.Kind == TSearchArgument::TKind::Folder ? "*.*" : A.Mask);
    Search.Execute();
    Found.insert(Found.end(), Search.FoundNames().begin(), Search.FoundNames().end());
    // A cancelled search drops the whole request, including names collected from earlier
    // arguments.
    if (Search.Cancelled()) {
      Cancelled = true;
      break;
    }
  }
  if (Cancelled || Found.empty()) return false;
  // Files named one by one get the result window of File > Open (refusals, notes on how
  // they were opened); what a search finds besides recordings is not reported.
  const bool NamedOnly = std::all_of(Arguments.begin(), Arguments.end(), [](const std::string& Argument) {
    return ClassifyArgument(Argument).Kind == TSearchArgument::TKind::File;
  });
  AddFiles(Found, NamedOnly);
  if (!TemplateFileName.empty()) {
    // Its errors are collected and not shown: the screen keeps what the template reached.
    bool TemplateCancelled = false;
    FContainer->ApplyTemplate(TemplateFileName, TemplateCancelled, Errors);
    FContainer->UndoRedoList().Modified = false;
  }
  return true;
}

// Each false result has been preceded by a message box, either with the specific ErrorText or with
// the general text for an exception.
bool TFrmQuorvelMain::ReadKrelParameterFile(const std::string& FileName) {
  std::string ErrorText;
  bool Result = false;
  try {
    std::vector<std::string> Lines;
    if (!ReadKrelLines(FileName, Lines)) throw EQuorvel("The parameter file cannot be read");
    if (!HasKrelHeader(Lines)) {
      ErrorText = "Invalid Krel layout file header.";
    } else {
      FContainer->BeginUpdate();
      try {
        // The second form is tried only when the first returns false. An exception from the first,
        // such as a recording that could not be added, goes past both to the outer handler.
        Result = ApplyKrelFilePair(Lines, ErrorText) || ApplyKrelPatientAndFilePair(Lines, ErrorText);
        // The lab's own screen for the acquisition program's recordings, when there is one.
        const std::string DefaultLayout = PathJoin(GetKrelDirectory(), "Default Krel Layout.xml");
        std::error_code Ec;
        if (Result && std::filesystem::is_regular_file(DefaultLayout, Ec)) ApplyLayoutTemplate(DefaultLayout);
      } catch (...) {
        // BeginUpdate and EndUpdate must stay paired, so the exception path closes the update
        // before passing the error on.
        FContainer->EndUpdate();
        throw;
      }
      FContainer->EndUpdate();
    }
    if (!Result) MessageDlg(ErrorText, TMsgDlgType::mtError, mbOK, "Krel layout file error");
  } catch (const std::exception&) {
    MessageDlg("There was an error while reading the\r\nparameters from the Krel layout file.", TMsgDlgType::mtError,
               mbOK, "Krel layout file error");
    return false;
  }
  return Result;
}

namespace {

// Every signal of file Index as "%d:(%d)" texts.
std::vector<std::string> AllSignals(const TCustomEDFFilesList& List, int32_t Index) {
  std::vector<std::string> Texts;
  // File 0 with three signals gives "0:(0)", "0:(1)" and "0:(2)".
  for (int32_t S = 0; S < List.Files(Index)->SignalCount(); ++S) Texts.push_back(Format("%d:(%d)", {Index, S}));
  return Texts;
}

}  // namespace

bool TFrmQuorvelMain::ApplyKrelFilePair(const std::vector<std::string>& Lines, std::string& ErrorText) {
  if (!CheckKrelFileNames(Lines, 1, 2, ErrorText)) return false;
  THourglass Hourglass;
  FContainer->NewTimeWindow(true);
  FContainer->SetActiveTimeWindow(0);
  const int32_t A = FFilesList->Add(Lines[1], false, true, false);
  if (A < 0) throw EQuorvel(FFilesList->Errors().GetText());
  TDynLinkArray Links;
  FContainer->AddSignals(0, AllSignals(*FFilesList, A), Links, -1, 0);
  FContainer->SetTimeWindowDuration(0, 30);
  const int32_t B = FFilesList->Add(Lines[2], false, true, false);
  if (B < 0) throw EQuorvel(FFilesList->Errors().GetText());
  FContainer->SetDisplayedPatientID(TrimRight(FFilesList->Files(B)->FileInfo().GetPatient()));
  while (FContainer->GetTimeWindowCount() < 2) FContainer->NewTimeWindow(true);
  FContainer->AddSignals(1, AllSignals(*FFilesList, B), Links, -1, 0);
  const TCustomEDFFileInfo& Info = FFilesList->Files(B)->FileInfo();
  // A recording from 22:00:00 to 06:00:00 the next morning gives 28800 seconds, so the window
  // spans all of it.
  FContainer->SetTimeWindowDuration(1, Info.GetRecordsEndTime()->SecondsSince(Info.GetStartTime()));
  return true;
}

bool TFrmQuorvelMain::ApplyKrelPatientAndFilePair(const std::vector<std::string>& Lines, std::string& ErrorText) {
  if (!CheckKrelFileNames(Lines, 2, 3, ErrorText)) return false;
  THourglass Hourglass;
  FContainer->NewTimeWindow(true);
  FContainer->SetActiveTimeWindow(0);
  std::vector<std::string> Ids = FFilesList->PatientIds();
  Ids.push_back(Lines[1]);
  // The list is replaced as a whole, so the new id is appended to a copy that keeps the earlier
  // ones.
  FFilesList->SetPatientIds(Ids);
  FContainer->SetDisplayedPatientID(Lines[1]);
  const int32_t A = FFilesList->Add(Lines[2], false, true, false);
  if (A < 0) throw EQuorvel(FFilesList->Errors().GetText());
  TDynLinkArray Links;
  FContainer->AddSignals(0, AllSignals(*FFilesList, A), Links, -1, 0);
  FContainer->SetTimeWindowDuration(0, 30);
  const int32_t B = FFilesList->Add(Lines[3], false, true, false);
  if (B < 0) throw EQuorvel(FFilesList->Errors().GetText());
  while (FContainer->GetTimeWindowCount() < 2) FContainer->NewTimeWindow(true);
  FContainer->AddSignals(1, AllSignals(*FFilesList, B), Links, -1, 0);
  const TCustomEDFFileInfo& Info = FFilesList->Files(B)->FileInfo();
  FContainer->SetTimeWindowDuration(1, Info.GetRecordsEndTime()->SecondsSince(Info.GetStartTime()));
  return true;
}

}  // namespace quorvel
