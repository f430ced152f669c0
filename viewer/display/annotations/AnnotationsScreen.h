// What the annotations window needs of the screen it belongs to: the open recordings, the
// active time window's period and a way to move it, the annotation sources of the active
// row and window (for the clone commands), and the main window's focus. The screen
// container implements it; tests give a fake.
#pragma once

#include <vector>

#include "foundation/HPDateTime.h"
#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"

namespace quorvel {

class TCustomEDFFilesList;

class IAnnotationsScreen {
 public:
  virtual ~IAnnotationsScreen() = default;
  virtual TCustomEDFFilesList* FilesList() = 0;
  // The active window's period; false when there is no active window.
  virtual bool ActivePeriod(IHPDateTime& Start, IHPDateTime& End) = 0;
  // Moves the active window to start at Start, keeping its duration.
  virtual void SetActivePeriodStart(const IHPDateTime& Start) = 0;
  // The annotation sources (definition, filter, bar and text colour) of the active row, and
  // of every row of the active window; false when there is no active row (window).
  virtual bool ActiveRowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) = 0;
  virtual bool ActiveWindowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) = 0;
  virtual void FocusMainWindow() = 0;
};

}  // namespace quorvel
