// Scoring brought into the scoring file from elsewhere: annotations copied from another open
// EDF+ recording, and a recorder's hypnogram stored as a sampled stage signal converted into
// sleep stages.
#include <QDialog>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/FileOperations.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/AnnotationCopies.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEdits.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/core/imports/MarvekHypnogram.h"
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"
#include "viewer/analyses/dialogs/imports/FrmSelectSignalToImport.h"
#include "viewer/shell/main/DelayedProgress.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"

namespace quorvel {

namespace {

// The index of the open file that Name leads to (under any name, which the files list would refuse to open
// twice); -1 when it is not open.
int32_t OpenImportFileIndex(TCustomEDFFilesList& Files, const std::string& Name) {
  return IndexOfSameFileOrName(Name, Files.FileNames());
}

// A file opened for the import alone leaves the files list again on every path.
class TImportedFileScope {
 public:
  TImportedFileScope(TCustomEDFFilesList& Files, int32_t Index) : FFiles(Files), FIndex(Index) {}
  ~TImportedFileScope() {
    if (FIndex >= 0 && FIndex < FFiles.Count()) FFiles.Delete(FIndex);
  }
  TImportedFileScope(const TImportedFileScope&) = delete;
  TImportedFileScope& operator=(const TImportedFileScope&) = delete;

 private:
  TCustomEDFFilesList& FFiles;
  int32_t FIndex;
};

}  // namespace

void TFrmQuorvelMain_FullVersion::WireImportCommands() {
  Connect("MenuItem_ImportAnnotations", [this] { ImportAnnotations(); });
  Connect("MenuItem_ImportMarvekTypeHypnogram", [this] { ImportMarvekHypnogram(); });
}

int32_t TFrmQuorvelMain_FullVersion::ImportAnnotations() {
  TCustomEDFPlusFile* Scoring = ScoringFile();
  if (Scoring == nullptr) return 0;
  TFrmSelectAnnotationsToImport Dialog(this);
  Dialog.SetFilesList(FilesList());
  Dialog.SetTargetFileName(Scoring->FileName());
  if (ExecDialog(Dialog) != QDialog::Accepted) return 0;
  TCustomEDFplusAnnotationList& List = Scoring->Annotations();
  // The copies move from the source's time base (its onsets count from its header's second) into the
  // scoring file's.
  const IHPDateTime From = Dialog.GetFileStartDateTime();
  const TEDFplusTimeBase Into = TEDFplusTimeBase::OfFile(*Scoring);
  const long double Shift = From && !Into.Empty() ? Into.Onset(From) : 0;
  // Each copy is compared where it will stand (moved into the scoring file's time), so that
  // importing the same annotations again adds nothing; a cancelled import adds nothing.
  const std::vector<const TEDFPlusAnnotation*> Checked = Dialog.CheckedAnnotations();
  TDelayedProgress Progress("Importing annotations", "Checking the annotations to import", Scoring->FileName(), this,
                            ImportProgressClock);
  // The copies' stages are put on the scoring's grid (copies moved by a fraction of a millisecond), or the whole
  // import is refused when they would not read on its epochs.
  int32_t Added = 0;
  TSleepStageEditResult Result;
  InScoringOperation([&] {
    Result =
        EditSleepStages(List, FullContainer()->EpochGrid(), Scoring->FileName(),
                        [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass& Pass) {
                          TAnnotationCopyProgress Asked;
                          if (Pass.Trial)
                            Asked = [&Progress](int64_t Done, int64_t Total) { return Progress.Step(Done, Total); };
                          Added = AddAnnotationCopies(L, Checked, Shift, Asked);
                          return Added >= 0;
                        });
  });
  FullContainer()->StageEditDone(Result);
  if (!Result.Done() || Added < 0) return 0;
  if (Added > 0) RefreshAnnotationLinks();
  return Added;
}

bool TFrmQuorvelMain_FullVersion::ImportMarvekHypnogram() {
  TCustomEDFPlusFile* Scoring = ScoringFile();
  if (Scoring == nullptr) return false;
  TFrmSelectSignalToImport Dialog(this);
  Dialog.SetFilesList(FilesList());
  if (ExecDialog(Dialog) != QDialog::Accepted) return false;
  const std::string FileName = Dialog.GetFileName();
  const int32_t Signal = Dialog.GetSignalIndex();
  TEDFFilesList& Files = *FilesList();
  int32_t Index = OpenImportFileIndex(Files, FileName);
  int32_t Added = -1;
  if (Index < 0 && !Trim(FileName).empty()) {
    // Opened read-only for the conversion alone, and taken out of the list afterwards. A file
    // that cannot be opened ends in the import's error box.
    try {
      Index = Files.Add(FileName, false, true, false);
    } catch (const std::exception&) {
      Index = -1;
    }
    Added = Index;
  }
  const TImportedFileScope Scope(Files, Added);
  bool Ok = false;
  if (Index >= 0 && Signal >= 0) {
    TMarvekHypToEDFplusConvertor Convertor;
    Convertor.SetFilesList(&Files);
    Convertor.AddFileSignal(Index, Signal);
    Convertor.SetStartDateTime(Files.Files(Index)->FileInfo().GetStartTime());
    Convertor.SetEndDateTime(Files.Files(Index)->FileInfo().GetEndTime());
    Ok = Convertor.Run();
    const IHPDateTime Start = Convertor.GetStartDateTime();
    TCustomEDFplusAnnotationList& List = Scoring->Annotations();
    const TEDFplusTimeBase Into = TEDFplusTimeBase::OfFile(*Scoring);
    if (Ok && Start && !Into.Empty()) {
      // The events count from the converted period's start.
      const long double Offset = Into.Onset(Start);
      // The hypnogram's stages replace the scoring's, put on its grid (a signal starting a fraction of a millisecond
      // off it), or the import is refused when they would not read on its epochs.
      TSleepStageEditResult Result;
      InScoringOperation([&] {
        Result =
            EditSleepStages(List, FullContainer()->EpochGrid(), Scoring->FileName(),
                            [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
                              DeleteAnnotations(L, AnySleepStageExpression(), true);
                              for (int32_t I = 0; I < Convertor.EventCount(); ++I) {
                                const TEDFSignalAnalysisDetectedEvent& Event = Convertor.GetEvent(I);
                                if (L.Add(TextOfCode(Event.Code()), 0, Event.Duration(), Event.Onset() + Offset) < 0)
                                  Ok = false;
                              }
                              return true;
                            });
      });
      if (!FullContainer()->StageEditDone(Result)) return false;
      FullContainer()->DropSelectedAnnotation();
      RefreshAnnotationLinks();
    } else {
      Ok = false;
    }
  }
  if (Ok) {
    MessageDlg("The marvek type hypnogram was successfully imported.", TMsgDlgType::mtInformation, mbOK,
               "Import successfull");
  } else {
    MessageDlg("There was an error during the marvek type hypnogram import.", TMsgDlgType::mtError, mbOK,
               "Import error");
  }
  return Ok;
}

}  // namespace quorvel
