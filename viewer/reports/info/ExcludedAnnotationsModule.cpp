// The annotations no analysis of the report covers.
#include "viewer/reports/info/ExcludedAnnotationsModule.h"

#include <algorithm>

#include "foundation/TextHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

namespace quorvel {

namespace {

// Order keys not yet set (negative) sort after every set one.
bool OrderKeyBefore(int32_t A, int32_t B) {
  // With 5 and -1 the signs differ, and 5 comes first. Two unset keys are still compared by value,
  // which keeps the order consistent for the sort.
  if ((A < 0) != (B < 0)) return A >= 0;
  return A < B;
}

}  // namespace

TExcludedAnnotationsModule::TExcludedAnnotationsModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomEDFplusAnalysisModule(ModuleList) {
  SetName("ExcludedAnnotationsInformation");
  SetHasTable(true);
  SetTableName("UserAnnotations");
  ColumnList() = {"OnsetSeconds", "OnsetDateTime", "Duration", "Text"};
}

void TExcludedAnnotationsModule::SetFilesList(TEDFFilesList* FilesList) {
  TCustomEDFplusAnalysisModule::SetFilesList(FilesList);
  // Setting a list discards all earlier marks, so files have to be marked after this call.
  FAlsoAnnotationFile.assign(FilesList != nullptr ? static_cast<size_t>(FilesList->Count()) : 0, false);
}

void TExcludedAnnotationsModule::ClearResults() {
  TCustomEDFplusAnalysisModule::ClearResults();
  // Drops only the pointers, as the annotations belong to their lists. The patterns and file marks
  // are settings and stay.
  FAnnotations.clear();
}

void TExcludedAnnotationsModule::CollectFromIterator() {
  // Appends without clearing, so that Execute can gather several files into one list.
  for (bool Found = Iterator().First(); Found; Found = Iterator().Next()) FAnnotations.push_back(Iterator().Current());
}

bool TExcludedAnnotationsModule::Execute() {
  if (!TCustomEDFplusAnalysisModule::Execute()) return false;
  // The covered texts: a sorted union without duplicates (ignoring case) of the other modules' filters and
  // the module's own patterns.
  std::vector<std::string> Filters;
  if (ModuleList() != nullptr) {
    for (int32_t I = 0; I < ModuleList()->Count(); ++I) {
      const TCustomEDFplusAnalysisModule* Module = ModuleList()->Items(I);
      // An empty filter must stay out: as an empty alternative in the joined expression it would
      // match every text, and nothing would be listed.
      if (Module == this || Module->Iterator().GetFilter().empty()) continue;
      if (SameText(Module->Options().Values("TExcludedAnnotationsModule"), "ignore")) continue;
      Filters.push_back(Module->Iterator().GetFilter());
    }
  }
  Filters.insert(Filters.end(), FPatterns.begin(), FPatterns.end());
  // Sorting without regard to case puts equal texts side by side, which std::unique needs because
  // it compares neighbours only. The sort is stable, so of "Arousal" from a module and "AROUSAL"
  // from the patterns the module's spelling stays.
  std::stable_sort(Filters.begin(), Filters.end(),
                   [](const std::string& A, const std::string& B) { return UpperCase(A) < UpperCase(B); });
  Filters.erase(std::unique(Filters.begin(), Filters.end(),
                            [](const std::string& A, const std::string& B) { return SameText(A, B); }),
                Filters.end());
  std::string Joined;
  // "Apnea" and "Arousal" become the single expression "Apnea|Arousal".
  for (const std::string& F : Filters) Joined += (Joined.empty() ? "" : "|") + F;
  Iterator().SetFilter(Joined);
  // Turns the filter round: the iterator now delivers the annotations that match none of the
  // alternatives.
  Iterator().SetInclude(false);
  CollectFromIterator();

  TEDFFilesList* Files = FilesList();
  if (Files != nullptr && !FAlsoAnnotationFile.empty()) {
    TCustomBaseEDFFile* AnnotationFile = EDFFile();
    // The period is saved before the loop moves the iterator to the spans of other files.
    const long double Start = Iterator().StartTime();
    const long double End = Iterator().EndTime();
    // Point the module back at the annotation file whatever happens on the way.
    struct TRestore {
      TExcludedAnnotationsModule& Module;
      TCustomBaseEDFFile* File;
      long double Start, End;
      ~TRestore() {
        Module.SetEDFFile(File);
        Module.Iterator().SetStartTime(Start);
        Module.Iterator().SetEndTime(End);
      }
    } Restore{*this, AnnotationFile, Start, End};
    // Both limits are checked, since the files list may have changed in length after the marks
    // were made.
    for (size_t I = 0; I < FAlsoAnnotationFile.size() && static_cast<int32_t>(I) < Files->Count(); ++I) {
      TCustomBaseEDFFile* File = Files->Files(static_cast<int32_t>(I));
      // The annotation file has been collected above; taking it again would list its annotations
      // twice.
      if (!FAlsoAnnotationFile[I] || File == AnnotationFile) continue;
      TCustomEDFplusAnnotationList* List = AnnotationListOfFile(File);
      if (List == nullptr) continue;
      SetEDFFile(File);
      // Another file is read over its whole annotation span and not over the period of the report.
      Iterator().SetStartTime(List->FirstAnnotationOffset());
      Iterator().SetEndTime(List->LastAnnotationEndOffset());
      CollectFromIterator();
    }
  }

  SetRowCount(static_cast<int32_t>(FAnnotations.size()));
  if (FAnnotations.size() > 1) {
    std::stable_sort(FAnnotations.begin(), FAnnotations.end(),
                     [](const TEDFPlusAnnotation* A, const TEDFPlusAnnotation* B) {
                       // Onsets count from the start of each annotation's own file. Entries at 100
                       // seconds in two files therefore tie, even if the files began at different
                       // times, and the order key decides.
                       if (A->Onset() != B->Onset()) return A->Onset() < B->Onset();
                       return OrderKeyBefore(A->OrderKey(), B->OrderKey());
                     });
  }
  return true;
}

void TExcludedAnnotationsModule::GetValue(const std::string& Column, TVariant& Value) {
  // Null is set first, so a missing data set, a row out of range or an unknown column needs no
  // handling of its own.
  Value = std::monostate();
  if (DataSet() == nullptr) return;
  const int32_t Row = DataSet()->RecNo();
  if (Row < 0 || Row >= static_cast<int32_t>(FAnnotations.size())) return;
  const TEDFPlusAnnotation& A = *FAnnotations[static_cast<size_t>(Row)];
  if (SameText(Column, "OnsetSeconds")) {
    Value = static_cast<double>(A.Onset());
  } else if (SameText(Column, "OnsetDateTime")) {
    // With a list, the onset is added to the list's start time to give a date and time. Without
    // one there is no start to add to, and the onset is returned in seconds.
    Value = static_cast<double>(
        A.List() != nullptr ? HPDateTimePlusSecondsToDateTime(A.List()->StartDateTime(), A.Onset()) : A.Onset());
  } else if (SameText(Column, "Duration")) {
    Value = static_cast<double>(A.Duration());
  } else if (SameText(Column, "Text")) {
    Value = StripAnnotationTag(A.Text());
  }
}

}  // namespace quorvel
