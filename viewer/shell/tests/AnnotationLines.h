// Annotations as the shell tests compare them: one line "text onset+duration" each, the times exact (a stage
// 0.4 ms off its epoch shows), of an annotation list in memory or of the annotations of a file on disk.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel::test {

// Seconds exactly as they stand, to the tenth of a nanosecond: "630", "29.9996".
inline std::string ExactSeconds(long double Seconds) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.10Lf", Seconds);
  std::string Text = Buffer;
  while (Text.back() == '0') Text.pop_back();
  if (Text.back() == '.') Text.pop_back();
  return Text == "-0" ? "0" : Text;
}

// "text onset+duration" of every annotation of List in list order, the times exact.
inline std::vector<std::string> ListAnnotations(TCustomEDFplusAnnotationList& List) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation& A = *List.Items(I);
    Result.push_back(A.Text() + " " + ExactSeconds(A.Onset()) + "+" + ExactSeconds(A.Duration()));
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
