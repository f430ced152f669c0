// The registry of option pages and the program's list of them.
#include "viewer/shell/options/AvailableOptionPages.h"

#include "foundation/Exceptions.h"
#include "viewer/shell/options/analysis/AnalysisOptionPages.h"
#include "viewer/shell/options/display/DisplayOptionPages.h"
#include "viewer/shell/options/system/SystemOptionPages.h"

namespace quorvel {

const TOptionPageClass& TAvailableOptionPagesList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("Option page index out of range");
  return FItems[static_cast<size_t>(Index)];
}

TAvailableOptionPagesList& AvailableOptionPages() {
  static TAvailableOptionPagesList List;
  return List;
}

void RegisterOptionPages() {
  TAvailableOptionPagesList& List = AvailableOptionPages();
  List.Clear();
  // The System pages come first, the Analysis pages after the Display pages.
  RegisterSystemOptionPages(List);
  RegisterDisplayOptionPages(List);
  RegisterAnalysisOptionPages(List);
}

}  // namespace quorvel
