// TFrmQuorvelMain: the consensus hypnogram of the active window's scorers. The dialog chooses
// format, period and name; the export writes the file; a new file is opened, an open one is
// replaced (kept in a backup until the new content is open), and the result is shown as the
// row "Consensus", all in one undo step.
#include <QDialog>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/FileWriter.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/Prompter.h"
#include "foundation/TemporaryFile.h"
#include "foundation/TextHelpers.h"
#include "foundation/UndoRedo.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomAnnotationSignal.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// The bytes of the file From into Into, an empty new file; raises what fails.
void CopyConsensusInto(const std::string& From, TFileStream& Into) {
  TFileStream In(From, fmOpenRead);
  std::string Chunk(size_t{1} << 20, '\0');
  for (;;) {
    const int64_t Got = In.Read(Chunk.data(), static_cast<int64_t>(Chunk.size()));
    if (Got <= 0) break;
    if (Into.Write(Chunk.data(), Got) != Got) throw EWriteError(SystemErrorText(Into.LastError()));
  }
  if (In.Position() != In.Size()) throw EReadError("\"" + From + "\" could not be read");
  if (!Into.Sync()) throw EWriteError(SystemErrorText(Into.LastError()));
}

// The file Name leads to through symbolic links; Name when it cannot be resolved.
std::string ResolvedConsensusName(const std::string& Name) {
  std::error_code Error;
  const std::filesystem::path Resolved = std::filesystem::canonical(Name, Error);
  return Error ? Name : Resolved.string();
}

// No write permission for anybody: the file's read-only attribute.
bool IsReadOnlyFile(const std::string& Name) {
  std::error_code Error;
  const std::filesystem::perms Perms = std::filesystem::status(Name, Error).permissions();
  using P = std::filesystem::perms;
  return !Error && (Perms & (P::owner_write | P::group_write | P::others_write)) == P::none;
}

// Removes every row of every window that reads File, so that the file can be closed.
void RemoveRowsReading(TQVEDFPanelContainer& Screen, const TCustomBaseEDFFile* File) {
  for (int32_t W = 0; W < Screen.GetTimeWindowCount(); ++W) {
    TEDFCalibrationLinksList* Rows = Screen.GetCalibrationLinks(W);
    for (int32_t R = Rows != nullptr ? Rows->GetCount() - 1 : -1; R >= 0; --R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      bool Reads = false;
      for (int32_t S = 0; S < Row->GetSourceCount() && !Reads; ++S) {
        const TCustomEDFCombiSignal* Signal = Row->GetSource(S)->GetCombiSignal();
        Reads = Signal != nullptr && Signal->UsesFile(File);
      }
      if (Reads) Screen.RemoveSignal(W, R);
    }
  }
}

// Where a row stood: its window, its place there and its height.
struct TRowPlace {
  int32_t Window = -1;
  int32_t Row = -1;
  int32_t Height = -1;
};

bool ReadsFile(const TEDFCalibrationToSignalsLink& Row, const TCustomBaseEDFFile* File) {
  for (int32_t S = 0; S < Row.GetSourceCount(); ++S) {
    const TCustomEDFCombiSignal* Signal = Row.GetSource(S)->GetCombiSignal();
    if (Signal != nullptr && Signal->UsesFile(File)) return true;
  }
  return false;
}

// The places of the rows that read File, window by window from the top.
std::vector<TRowPlace> PlacesOfRowsReading(TQVEDFPanelContainer& Screen, const TCustomBaseEDFFile* File) {
  std::vector<TRowPlace> Places;
  for (int32_t W = 0; W < Screen.GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = Screen.GetCalibrationLinks(W);
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      if (!ReadsFile(*Row, File)) continue;
      const TQVEDFCalibration* Calibration = Row->GetCalibration();
      Places.push_back({W, R, Calibration != nullptr ? Calibration->Height() : -1});
    }
  }
  return Places;
}

}  // namespace

void TFrmQuorvelMain::MenuItem_ActiveTimeWindowConsensusHypnogramClick() {
  const int32_t Window = ActiveWindow();
  if (!FContainer->IsValidWindow(Window)) return;
  // 1. The scorers of the window.
  TExportTimeWindowToConsensusHypnogram Export;
  Export.SetHypnogramSources(FContainer->GetCalibrationLinks(Window));
  // 2. Format, period and name.
  TFrmExportConsensusHypnogram Dialog(this);
  Dialog.SetContainer(FContainer);
  Dialog.SetTimeWindowIndex(Window);
  // A scorer's file saved under another name still names the consensus as it did before.
  Dialog.NameForDefault = [this](const std::string& Name) { return NameAsOpened(Name); };
  Dialog.SetSources(Export.Sources);
  if (ExecDialog(Dialog) != QDialog::Accepted) return;
  const std::string FileName = Dialog.GetExportFileName();
  const bool AsEDFplus = Dialog.ExportAsEDFplus();
  const IHPDateTime Start = CopyHPDateTime(Dialog.ExportStart());
  const IHPDateTime End = CopyHPDateTime(Dialog.ExportEnd());
  // Never over a scorer's file or another open file, under any name, as the dialog said. An earlier consensus
  // is replaced below (step 5) when the name leads to it (itself or through links).
  if (const std::string Refusal = Export.OutputRefusal(Trim(FileName)); !Refusal.empty()) {
    MessageDlg(Refusal + ".\r\n\r\nPlease choose another name.", TMsgDlgType::mtError, mbOK, "Export error");
    return;
  }
  // 3. The header texts. The patient is that of the recordings the scorers' files belong to,
  // whichever patient the screen shows: their one patient ("No patient information available"
  // for a blank field in plain EDF); of several patients none, and the identification box then
  // asks, for plain EDF as well. A cancelled identification leaves the texts it gives empty:
  // the export then says which are missing.
  const std::unique_ptr<TEDFFileObjectsList> Scored = Export.SourceFiles();
  const std::vector<std::string> Patients = PatientsOf(*Scored);
  std::string PatientText = Patients.size() == 1 ? Patients.front() : std::string();
  if (!AsEDFplus && Patients.size() <= 1 && Trim(PatientText).empty()) PatientText = "No patient information available";
  std::string RecordingText;
  if (!AsEDFplus)
    RecordingText =
        Format("Startdate %s ", {Start ? DateTimeToStrFmt("dd-mmm-yyyy", EnglishLCID, Start->AsDateTime()) : "X"}) +
        ConsensusRecordingMark;
  if (AsEDFplus || Patients.size() > 1) {
    TFrmEditEDFplusPatRecInfo Identification(this);
    Identification.SetFilesList(FFilesList.get());
    Identification.SetExportedFiles(*Scored);
    if (Start) Identification.SetRecordingStartDate(std::floor(Start->AsDateTime()));
    const bool Accepted = ExecDialog(Identification) == QDialog::Accepted;
    PatientText = Accepted ? Identification.GetPatientIdentification() : std::string();
    // A plain EDF consensus keeps its own recording text: it marks the file as a consensus.
    if (AsEDFplus) RecordingText = Accepted ? Identification.GetRecordingIdentification() : std::string();
  }
  // 4.
  Export.OverwriteAllowed = true;
  Export.AsEDFplus = AsEDFplus;
  Export.PatientText = PatientText;
  Export.RecordingText = RecordingText;
  // The period as chosen: the export narrows it as the dialog did, and what the scorers scored
  // beyond the narrowed period tells what the consensus leaves out.
  Export.SetStartTime(Dialog.AskedStart());
  Export.SetEndTime(Dialog.AskedEnd());
  // The export's messages are said in the one box of the failure, never in boxes of their own before it.
  Export.ShowErrors = false;
  // 5. An open consensus is replaced only by a file of its own kind; the export's output then waits, written but
  // not yet renamed over it, until that file is closed.
  const int32_t Open = FContainer->OpenFileIndex(FileName);
  bool Displayed = false;
  Export.FileName = FileName;
  if (Open >= 0) {
    const TCustomBaseEDFFile* File = FFilesList->Files(Open);
    Displayed = FContainer->IsFileDisplayed(Open);
    if (IsReadOnlyFile(FileName)) {
      MessageDlg(
          "The file you have selected is read-only.\r\n\r\nPlease remove the read-only attribute or select another "
          "filename.",
          TMsgDlgType::mtError, mbOK, "File is read-only");
      return;
    }
    const bool IsPlus = dynamic_cast<const TCustomEDFPlusFile*>(File) != nullptr;
    if (File->FileInfo().NumberOfSignals() != 1 || (Displayed && IsPlus != AsEDFplus)) {
      MessageDlg(
          "The file you have selected already exists and \r\ndoes not have the same fileformat.\r\n\r\nPlease select "
          "another filename or fileformat.",
          TMsgDlgType::mtError, mbOK, "Invalid fileformat");
      return;
    }
    Export.KeepUncommitted = true;
  }
  // 6.
  TUndoStep Step(FContainer->UndoRedoList(), "Compute consensus hypnogram");
  if (!Export.Execute()) {
    Step.Cancel();
    MessageDlg("There was an error during the export\n\r\n\r" + Export.Messages +
                   (Export.LeftOutText.empty() ? std::string() : "\n\r" + Export.LeftOutText),
               TMsgDlgType::mtError, mbOK, "Export error");
    return;
  }
  // 7. The file opened, or the open one replaced in its place. The step holds the history
  // locked, so that closing and opening record no steps of their own.
  int32_t File = -1;
  // The rows of a consensus file that is replaced go while it is closed: the new content comes
  // back in their places.
  std::vector<TRowPlace> Places;
  if (Open < 0) {
    File = FFilesList->Add(FileName, false, true, false);
    if (File < 0) {
      UpdateApplicationTitle();
      MessageDlg("Unable to open \"" + FileName + "\"\r\n\r\n" + FFilesList->Errors().GetText(), TMsgDlgType::mtError,
                 mbOK, "Export error");
      return;
    }
  } else {
    Places = PlacesOfRowsReading(*FContainer, FFilesList->Files(Open));
    File = ReplaceOpenConsensusFile(Open, *Export.PendingOutput);
    if (File < 0) return;
  }
  UpdateApplicationTitle();
  // 8. What the consensus covers, what it leaves out where not every scorer scored, where a
  // scorer's later stage counted over an earlier one, the window's rows that took part (the
  // recording's own stages among them, where it shows them) and those that hold no hypnogram.
  MessageDlg(Format("Export to %s complete", {FileName}) +
                 (Export.CoverageText.empty() ? std::string() : "\r\n\r\n" + Export.CoverageText) +
                 (Export.OverlapText.empty() ? std::string() : "\r\n\r\n" + Export.OverlapText) +
                 (Export.TookPartText.empty() ? std::string() : "\r\n\r\n" + Export.TookPartText) +
                 (Export.LeftOutText.empty() ? std::string() : "\r\n\r\n" + Export.LeftOutText),
             Export.Partial ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation, mbOK,
             Export.Partial ? "Partial consensus exported" : "Export successful");
  // 9. The row "Consensus": in a new window for a file nobody looked at; a replaced file's rows
  // come back where they were, in their windows and at their heights (else the active window
  // takes it).
  if (!Displayed) {
    const int32_t W = FContainer->NewTimeWindow(true);
    if (!FContainer->IsValidWindow(W)) {
      MessageDlg("Unable to add new filepanel", TMsgDlgType::mtError, mbOK, "Error");
      return;
    }
    if (Start && End) FContainer->SetWindowPeriodNoSync(W, Start, End);
    Places = {{W, -1, -1}};
  } else if (Places.empty()) {
    Places = {{Window, -1, -1}};
  }
  for (const TRowPlace& Place : Places) {
    if (!FContainer->IsValidWindow(Place.Window)) continue;
    TEDFSourceDataToScreenSignalLink* Link =
        FContainer->AddSignal(Place.Window, Format("%d:(0)", {File}), -1, std::max(Place.Height, 0));
    if (Link == nullptr) continue;
    if (Link->IsAnnotationSource()) {
      if (auto* Bars = dynamic_cast<TCustomAnnotationSignal*>(Link->GetPanelSignal())) Bars->Font().Color = clBlack;
    } else if (TEDFCalibrationToSignalsLink* Row = Link->Row()) {
      Row->SetShowAsHypnogram(true);
    }
    if (TQVEDFCalibration* Calibration = Link->GetCalibration()) Calibration->SetLabel("Consensus");
    if (Place.Row >= 0) FContainer->MoveSignalRow(Place.Window, Link->GetSignalRowIndex(), Place.Row);
  }
  // The consensus leaves its own window active, a window it found as one it made.
  if (FContainer->IsValidWindow(Places.front().Window)) FContainer->SetActiveTimeWindow(Places.front().Window);
  for (const TRowPlace& Place : Places)
    if (FContainer->IsValidWindow(Place.Window)) FContainer->GetFilePanel(Place.Window)->Repaint();
  UpdateMenus();
}

int32_t TFrmQuorvelMain::ReplaceOpenConsensusFile(int32_t Index, TOutputFile& Output) {
  // The list's name may be a link: the file it leads to is replaced, the link stays and is opened again.
  const std::string Name = FFilesList->Files(Index)->FileName();
  const std::string File = ResolvedConsensusName(Name);
  const auto Fail = [&](const std::string& Why) {
    Output.Discard();
    MessageDlg("There was an error during the export\n\r\n\r" + Why, TMsgDlgType::mtError, mbOK, "Export error");
  };
  // Nothing may read the old content any more. The file stays in the list, in its place, until
  // the new content takes that place: the other rows keep naming their files by index.
  RemoveRowsReading(*FContainer, FFilesList->Files(Index));
  // The backup, "<file>.<n>.bak", is made exclusively and goes once the new content is open.
  std::unique_ptr<TTemporaryFile> Backup;
  try {
    Backup = std::make_unique<TTemporaryFile>(TTemporaryName{File + ".", ".bak", true});
    CopyConsensusInto(File, Backup->Stream());
  } catch (const std::exception& E) {
    Fail("Unable to copy \"" + File + "\"" + (Backup ? " to \"" + Backup->FileName() + "\"" : std::string()) + ": " +
         E.what());
    return -1;
  }
  // The output's temporary file lies in the same folder, and the export has read it back whole: the rename
  // replaces the content at once.
  if (std::string Error; !Output.Commit(Error)) {
    Fail(Error);
    return -1;
  }
  // New content that cannot be opened: the old one is renamed back into place and opened again; a backup that
  // cannot be stays (the list keeps the old content open meanwhile).
  const auto PutBack = [&](const std::string& Why) {
    std::string Restore;
    if (Backup->MoveTo(File, true, Restore))
      FFilesList->Reopen(Index, true);
    else
      Backup->Keep();
    Fail(Why);
  };
  if (!FFilesList->Reopen(Index, true)) {
    PutBack("Unable to open \"" + Name + "\"\r\n\r\n" + FFilesList->Errors().GetText());
    return -1;
  }
  return Index;
}

}  // namespace quorvel
