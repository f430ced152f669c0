// The registration of the Display pages.
#include "viewer/shell/options/display/DisplayOptionPages.h"

#include <memory>

#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotation.h"
#include "viewer/shell/options/display/FrmOptionsDisplayAnnotationColor.h"
#include "viewer/shell/options/display/FrmOptionsDisplayCalibration.h"
#include "viewer/shell/options/display/FrmOptionsDisplayGeneral.h"
#include "viewer/shell/options/display/FrmOptions_Display_Marker.h"

namespace quorvel {

namespace {

// Fills the list of available option pages with pairs of a class name and a factory. Registering
// builds no page: a page comes into being when its factory is called with the dialog it belongs
// to.
template <class TPage>
TOptionPageClass PageClass(const char* Name) {
  // The lambda captures nothing, so an entry depends on no state of the registration. The caller
  // of the factory owns the new page.
  return {Name, [](TFrmOptions& Dialog) { return std::make_unique<TPage>(Dialog); }};
}

}  // namespace

void RegisterDisplayOptionPages(TAvailableOptionPagesList& List) {
  List.Add(PageClass<TFrmOptionsDisplayGeneral>("TFrmOptionsDisplayGeneral"));
  List.Add(PageClass<TFrmOptionsDisplayAnnotation>("TFrmOptionsDisplayAnnotation"));
  List.Add(PageClass<TFrmOptionsDisplayAnnotationColor>("TFrmOptionsDisplayAnnotationColor"));
  List.Add(PageClass<TFrmOptionsDisplayCalibration>("TFrmOptionsDisplayCalibration"));
  List.Add(PageClass<TFrmOptions_Display_Marker>("TFrmOptions_Display_Marker"));
}

}  // namespace quorvel
