// TQVEDFPanelXMLLayoutContainer: layouts applied as templates to other recordings.
#include <algorithm>

#include "recording/files/EDFFilesList.h"
#include "foundation/FileOperations.h"
#include "viewer/display/helpers/layout/LayoutTemplate.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {

namespace {

// Runs Step and adds an exception it raises as "Exception: %s"; false then.
template <class F>
bool Trapped(TErrorMessage& Errors, F&& Step) {
  // Exception has its text read through Message(), std::exception through what(); other thrown
  // types pass on to the caller. False also means that Step itself returned false.
  try {
    return Step();
  } catch (const Exception& E) {
    Errors.Add("Exception: " + E.Message());
  } catch (const std::exception& E) {
    Errors.Add(std::string("Exception: ") + E.what());
  }
  return false;
}

}  // namespace

// ---- The open files ----

TDynStringArray TQVEDFPanelXMLLayoutContainer::OpenFileNames() const {
  TDynStringArray Names;
  if (const TCustomEDFFilesList* Files = FilesList())
    for (int32_t I = 0; I < Files->Count(); ++I) Names.push_back(Files->Files(I)->FileName());
  return Names;
}

// Entries follow the order of the files list and labels the order of the signals, so their
// positions serve as file and signal indexes when MatchLayoutFiles builds the signal map.
std::vector<TLayoutFile> TQVEDFPanelXMLLayoutContainer::OpenLayoutFiles() const {
  std::vector<TLayoutFile> Result;
  if (const TCustomEDFFilesList* Files = FilesList()) {
    for (int32_t I = 0; I < Files->Count(); ++I) {
      const TCustomBaseEDFFile* File = Files->Files(I);
      TLayoutFile Entry;
      Entry.FileName = File->FileName();
      for (int32_t S = 0; S < File->SignalCount(); ++S) Entry.SignalLabels.push_back(File->SignalInfo(S).Label());
      Result.push_back(std::move(Entry));
    }
  }
  return Result;
}

int32_t TQVEDFPanelXMLLayoutContainer::OpenFileIndex(const std::string& Name) const {
  const TCustomEDFFilesList* Files = FilesList();
  // An empty name stands for a template file with nothing chosen for it, and it never counts as
  // open.
  if (Files == nullptr || Name.empty()) return -1;
  return IndexOfSameFileOrName(Name, Files->FileNames());
}

// ---- Matching ----

bool TQVEDFPanelXMLLayoutContainer::DoMatchFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles,
                                                 TDynStringArray& Result) {
  if (!OnMatchFiles) return false;
  const TDynStringArray Open = OpenFileNames();
  return OnMatchFiles(LayoutFileName, LayoutFiles, &Open, Result);
}

// Unlike DoMatchFiles this starts from an empty Result, and with FreshFiles the handler gets a
// null pointer instead of the open names.
bool TQVEDFPanelXMLLayoutContainer::AskTemplateFiles(const std::string& LayoutFileName,
                                                     const TDynStringArray& LayoutFiles, bool FreshFiles,
                                                     TDynStringArray& Result) {
  if (!OnMatchFiles) return false;
  Result.clear();
  const TDynStringArray Open = OpenFileNames();
  return OnMatchFiles(LayoutFileName, LayoutFiles, FreshFiles ? nullptr : &Open, Result);
}

// FileMap[P] holds the index of the open file used for template file P, or -1 for none. The
// handler is asked only when no map was given and an entry is negative; false means that it
// refused or is not set.
bool TQVEDFPanelXMLLayoutContainer::ResolveLayoutFiles(const std::string& LayoutFileName,
                                                       const TDynStringArray& LayoutFiles, bool MapGiven,
                                                       TDynIntegerArray& FileMap) {
  FileMap.resize(LayoutFiles.size(), -1);
  const bool AnyUnpaired = std::any_of(FileMap.begin(), FileMap.end(), [](int32_t F) { return F < 0; });
  if (!MapGiven && AnyUnpaired) {
    TDynStringArray Chosen = OpenFileNames();
    if (!DoMatchFiles(LayoutFileName, LayoutFiles, Chosen)) return false;
    // One name for each template file from here on: extra names are dropped and absent ones become
    // empty. With three template files and two names, Chosen[2] is empty and FileMap[2] keeps its
    // value.
    Chosen.resize(LayoutFiles.size());
    for (size_t P = 0; P < Chosen.size(); ++P) {
      const int32_t I = OpenFileIndex(Chosen[P]);
      if (I >= 0) FileMap[P] = I;
    }
    // The files chosen that are not open yet open now, each paired with the template file
    // it was chosen for.
    if (TCustomEDFFilesList* Files = FilesList()) {
      for (size_t P = 0; P < Chosen.size(); ++P) {
        if (Chosen[P].empty() || OpenFileIndex(Chosen[P]) >= 0) continue;
        const int32_t I = Files->Add(Chosen[P], true, true, false);
        if (I >= 0) FileMap[P] = I;
      }
    }
  }
  // The open names are read again because Add may have extended the list. This last step also runs
  // for a given map and for one without gaps.
  FileMap = MatchTemplateFileNamesKeeping(FileMap, LayoutFiles, OpenFileNames());
  return true;
}

// Cancelled tells two failures apart: a document without an OpenFileList returns before the flag
// is touched, while a refused file choice sets it to true.
bool TQVEDFPanelXMLLayoutContainer::MatchLayoutFiles(const std::string& LayoutFileName, TQVXMLLayout& Document,
                                                     bool& Cancelled, TDynIntegerArrayArray& SignalMap,
                                                     TDynIntegerArray& FileMap, const TDynIntegerArray* GivenMap) {
  if (FindLayoutElement(Document, Document.Document(), "OpenFileList") == nullptr) return false;
  Cancelled = false;
  TLayoutOpenFiles Stored;
  TErrorMessage Ignored;
  ReadLayoutOpenFiles(Document, Stored, Ignored);
  TDynStringArray Names;
  for (const TLayoutFile& File : Stored.Files) Names.push_back(File.FileName);
  const int32_t OpenCount = FilesList() != nullptr ? FilesList()->Count() : 0;
  if (GivenMap != nullptr) {
    FileMap = *GivenMap;
    // A given map is fitted to the template and to the open files. With two files open and three
    // template files, {0, 3} grows to {0, 3, -1} and ends as {0, -1, -1}.
    FileMap.resize(Names.size(), -1);
    for (int32_t& F : FileMap)
      if (F >= OpenCount) F = -1;
  } else {
    FileMap = MatchTemplateFileNames(Names, OpenFileNames());
  }
  if (!ResolveLayoutFiles(LayoutFileName, Names, GivenMap != nullptr, FileMap)) {
    Cancelled = true;
    return false;
  }
  // The labels are collected only after ResolveLayoutFiles, which can open more files; taken
  // earlier, they could lack files that FileMap refers to.
  std::vector<TDynStringArray> Labels;
  for (TLayoutFile& File : OpenLayoutFiles()) Labels.push_back(std::move(File.SignalLabels));
  SignalMap = BuildSignalMap(Stored.Files, FileMap, Labels);
  return true;
}

// The document is remapped in place, so afterwards it no longer holds the template as loaded.
// Errors is not cleared here, and an error already in it makes the result false even when the
// layout was restored.
bool TQVEDFPanelXMLLayoutContainer::RestoreMatchedLayout(const std::string& LayoutFileName, TQVXMLLayout& Document,
                                                         TErrorMessage& Errors, bool& Cancelled,
                                                         const TDynIntegerArray* GivenMap) {
  TDynIntegerArrayArray SignalMap;
  TDynIntegerArray FileMap;
  if (!MatchLayoutFiles(LayoutFileName, Document, Cancelled, SignalMap, FileMap, GivenMap)) {
    Errors.Add("Unable to match files and signals");
    return false;
  }
  TCustomEDFFilesList* Files = FilesList();
  RemapTemplateDocument(Document, FileMap, SignalMap, OpenLayoutFiles(),
                        Files != nullptr ? Files->PatientIds() : TDynStringArray{}, GetDisplayedPatientID());
  bool Result = false;
  if (!LayoutHasTimeWindows(Document)) {
    Errors.Add("There are no matching files and/or signals found.");
  } else if (!RestoreLayout(Document, Errors, false, false)) {
    Errors.Add("Unable to restore XML layout");
  } else {
    Result = true;
    // A lone hypnogram shows the whole night.
    for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
      if (Files == nullptr || Files->Count() == 0 || Rows == nullptr || Rows->GetCount() != 1) continue;
      if (Rows->GetItem(0)->GetShowAsHypnogram()) SetTimeWindowPeriod(W, Files->GetStartTime(), Files->GetEndTime());
    }
  }
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) RebuildCalibrationLines(W);
  return Result && !Errors.HasErrors;
}

// ---- The commands ----

void TQVEDFPanelXMLLayoutContainer::RollBackTo(const std::string& Before, TErrorMessage& Errors) {
  // Before has to come from GetLayoutText(true) as well, or the comparison would not recognise an
  // unchanged screen and would restore it needlessly.
  if (GetLayoutText(true) == Before) return;
  TQVXMLLayout Previous;
  TErrorMessage RollBackErrors;
  if (!Previous.LoadFromXML(Before) || !RestoreLayout(Previous, RollBackErrors, true, true)) {
    Errors.Add("The screen could not be put back as it was:");
    for (size_t I = 0; I < RollBackErrors.Count(); ++I) Errors.Add(RollBackErrors.Message(I).Text);
  }
}

bool TQVEDFPanelXMLLayoutContainer::ApplyTemplate(const std::string& FileName, bool& Cancelled, TErrorMessage& Errors) {
  Errors.Clear();
  Cancelled = false;
  bool Refused = false;
  Trapped(Errors, [&] {
    TQVXMLLayout Document;
    if (!Document.LoadFromFile(FileName)) {
      // Nothing changes: no step, no file opened.
      Errors.Add("Unable to load layout file");
      return false;
    }
    // Asked before the snapshot and the undo step, so a refusal needs no rollback and leaves no
    // step to cancel.
    if (!ConfirmLayoutChange(Document, TLayoutChange::ApplyTemplate)) {
      Refused = true;
      Cancelled = true;
      return false;
    }
    const std::string Before = GetLayoutText(true);
    TUndoStep Step(UndoRedoList(), "Apply template");
    // The inner trap turns an exception into an error here, so the rollback and Step.Cancel()
    // below still run; with the outer one alone they would be skipped.
    const bool Restored =
        Trapped(Errors, [&] { return RestoreMatchedLayout(FileName, Document, Errors, Cancelled, nullptr); });
    if (Restored && !Errors.HasErrors) return true;
    RollBackTo(Before, Errors);
    Step.Cancel();
    return false;
  });
  UpdateMouseMarker(-1, -1);
  // A refusal adds no message, so Errors alone would look like success.
  return !Refused && !Errors.HasErrors;
}

// The files open now are replaced by the chosen ones, whereas ApplyTemplate keeps them open and
// adds to them. Errors must come in without errors, as it is not cleared here.
bool TQVEDFPanelXMLLayoutContainer::OpenTemplate(const std::string& FileName, bool& Cancelled, bool FreshFiles,
                                                 TErrorMessage& Errors) {
  if (Errors.HasErrors) return false;
  Cancelled = false;
  bool Refused = false;
  Trapped(Errors, [&] {
    TQVXMLLayout Document;
    std::string Text;
    if (Document.LoadFromFile(FileName)) Text = Document.GetXML();
    // Text stays empty when the file fails to load. When CompressLayout returns true, the document
    // is loaded again from Text so that both agree.
    if (Text.empty() || (CompressLayout(Text) && !Document.LoadFromXML(Text))) {
      Errors.Add("Unable to load layout file");
      return false;
    }
    if (!ConfirmLayoutChange(Document, TLayoutChange::OpenTemplate)) {
      Refused = true;
      Cancelled = true;
      return false;
    }
    const TDynStringArray Names = ReadLayoutFileNames(Document);
    TDynStringArray Chosen;
    // The question comes before the step: a cancelled choice leaves no step behind.
    if (!AskTemplateFiles(FileName, Names, FreshFiles, Chosen)) {
      Cancelled = true;
      Errors.Add("Unable to match files and signals");
      return false;
    }
    Chosen.resize(Names.size());
    TCustomEDFFilesList* Files = FilesList();
    if (Files == nullptr) throw EPanelContainer("No files list to open the template's files in");
    const std::string Before = GetLayoutText(true);
    TUndoStep Step(UndoRedoList(), "Open template");
    const bool Restored = Trapped(Errors, [&] {
      // The scope covers closing, opening and restoring together and ends with this lambda, before
      // a rollback starts.
      const TUpdateScope Update(*this);
      Files->Clear();
      TDynStringArray Open;
      for (const std::string& Name : Chosen)
        if (!Name.empty()) Open.push_back(Name);
      if (OnBeforeTemplateFilesOpen) OnBeforeTemplateFilesOpen(this, Open);
      for (const std::string& Name : Open) Files->Add(Name, false, true, false);
      TDynIntegerArray FileMap(Names.size(), -1);
      // Indexes are looked up after the adding is done, so a file that did not open gets -1. With
      // Chosen {a, empty, b} and both files opened in order, FileMap becomes {0, -1, 1}.
      for (size_t P = 0; P < Chosen.size(); ++P) FileMap[P] = OpenFileIndex(Chosen[P]);
      if (!RestoreMatchedLayout(FileName, Document, Errors, Cancelled, &FileMap)) return false;
      StartAllWindowsAtFilesStart();
      return true;
    });
    if (Restored && !Errors.HasErrors) return true;
    RollBackTo(Before, Errors);
    Step.Cancel();
    return false;
  });
  UpdateMouseMarker(-1, -1);
  return !Refused && !Errors.HasErrors;
}

}  // namespace quorvel
