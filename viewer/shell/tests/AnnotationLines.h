// Annotations as the shell tests compare them: one line "text onset+duration" each, in whole
// seconds, of an annotation list in memory or of the annotations of a file on disk.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel::test {

// "text onset+duration" of every annotation of List in list order.
inline std::vector<std::string> ListAnnotations(TCustomEDFplusAnnotationList& List) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation& A = *List.Items(I);
    Result.push_back(A.Text() + " " + std::to_string(std::llround(static_cast<double>(A.Onset()))) + "+" +
                     std::to_string(std::llround(static_cast<double>(A.Duration()))));
  }
  return Result;
}

// The same of the annotations of the file Path, read by our own reader.
inline std::vector<std::string> FileAnnotations(const std::string& Path) {
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  return ListAnnotations(File.Annotations());
}

}  // namespace quorvel::test
