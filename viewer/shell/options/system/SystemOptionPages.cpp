// The registration of the System pages.
#include "viewer/shell/options/system/SystemOptionPages.h"

#include <memory>

#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/system/FrmOptionsFileHistory.h"
#include "viewer/shell/options/system/FrmOptionsSystemDirectories.h"
#include "viewer/shell/options/system/FrmOptionsSystemFiles.h"
#include "viewer/shell/options/system/FrmOptionsSystemInformation.h"

namespace quorvel {

namespace {

// Pairs a page's class name with a factory that builds the page for a given dialog, and adds four
// such entries to the caller's list of option pages. Registration creates no page: a page object
// is made when its factory runs, and the caller of the factory then owns it.
template <class TPage>
TOptionPageClass SystemPageClass(const char* Name) {
  return {Name, [](TFrmOptions& Dialog) { return std::make_unique<TPage>(Dialog); }};
}

}  // namespace

void RegisterSystemOptionPages(TAvailableOptionPagesList& List) {
  List.Add(SystemPageClass<TFrmOptionsSystemDirectories>("TFrmOptionsSystemDirectories"));
  List.Add(SystemPageClass<TFrmOptionsSystemFiles>("TFrmOptionsSystemFiles"));
  List.Add(SystemPageClass<TFrmOptionsFileHistory>("TFrmOptionsFileHistory"));
  List.Add(SystemPageClass<TFrmOptionsSystemInformation>("TFrmOptionsSystemInformation"));
}

}  // namespace quorvel
