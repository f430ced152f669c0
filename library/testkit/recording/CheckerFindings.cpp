/*
 * Picks the EDF or EDF+ checker from a file's reserved field, runs it over the file's open stream
 * and flattens its messages into text lines.
 */
#include "testkit/recording/CheckerFindings.h"

#include <cctype>
#include <memory>

#include "foundation/FileStream.h"
#include "recording/checker/EDFFileChecker.h"
#include "recording/checker/EDFplusFileChecker.h"

namespace quorvel::testsupport {

std::vector<std::string> CheckerFindings(const std::string& Path) {
  TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  // The detect choice of the checker window: "EDF+" at offset 192 in any letter case.
  std::string Reserved(4, ' ');
  // A file too short for the 256-byte fixed header keeps the four spaces and so goes to the plain
  // EDF checker.
  if (Stream.Size() >= 256) {
    Stream.SetPosition(192);
    Stream.Read(Reserved.data(), 4);
    Stream.SetPosition(0);
  }
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
  // 127 can give.
  for (char& C : Reserved) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  std::unique_ptr<TCustomEDFFileChecker> Checker;
  if (Reserved == "EDF+")
    Checker = std::make_unique<TEDFplusFileChecker>();
  else
    Checker = std::make_unique<TEDFFileChecker>();
  Checker->Check(&Stream, Path, CheckHeaderFlag | CheckSignalRangesFlag);
  std::vector<std::string> Findings;
  for (size_t I = 0; I < Checker->Errors().Count(); ++I) {
    const auto& M = Checker->Errors().Message(I);
    Findings.push_back(std::to_string(M.Code) + ": " + M.Text);
  }
  return Findings;
}

}  // namespace quorvel::testsupport
