// The list of the annotations that no analysis of the report covers (the template's "user annotations"): every
// annotation of the period whose text matches none of the other modules' filters nor the module's own patterns,
// optionally with those of further EDF+ files, as the table "UserAnnotations".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

class TExcludedAnnotationsModule : public TCustomEDFplusAnalysisModule {
 public:
  std::string PartName() const override { return "The list of the other annotations"; }
  // Table "UserAnnotations" with "OnsetSeconds", "OnsetDateTime", "Duration", "Text".
  explicit TExcludedAnnotationsModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // The base's; AlsoAnnotationFile gets one false entry per file of a list with files, else none.
  void SetFilesList(TEDFFilesList* FilesList) override;
  // Collects the annotations matching no filter of another module (but those whose option
  // "TExcludedAnnotationsModule" is "ignore") and none of Patterns, over the period and, for every file marked in
  // AlsoAnnotationFile, over that file's annotation span; sorted by onset in their own file, ties by order key.
  bool Execute() override;
  void ClearResults() override;
  // The columns of the data set's current row; Null outside the rows.
  void GetValue(const std::string& Column, TVariant& Value) override;

  // Regular expressions of annotations never listed.
  std::vector<std::string>& Patterns() { return FPatterns; }
  // One flag per file of the files list: also list that file's annotations.
  std::vector<bool>& AlsoAnnotationFile() { return FAlsoAnnotationFile; }
  // The collected annotations (owned by their lists).
  const std::vector<TEDFPlusAnnotation*>& Annotations() const { return FAnnotations; }

 private:
  void CollectFromIterator();

  std::vector<std::string> FPatterns;
  std::vector<TEDFPlusAnnotation*> FAnnotations;
  std::vector<bool> FAlsoAnnotationFile;
};

}  // namespace quorvel
