// The annotation combination: the annotations of one or more EDF+ annotation signals that
// fall in a time window and match a pattern, collected once per window. Its filter text
// is a pattern text (regular expressions, see foundation/RegExprAnd.h), not a filter chain.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/RegExprAnd.h"
#include "recording/signals/EDFCombiSignal.h"
#include "recording/annotations/EDFplusAnnotation.h"

namespace quorvel {

// Collected holds references to annotations owned by the files' annotation lists; it is
// valid from the first step of a window until the window changes. GUI thread only.
class TEDFAnnotationCombiSignal : public TCustomEDFCombiSignal {
 public:
  TEDFAnnotationCombiSignal() : TCustomEDFCombiSignal(CombiKindAnnotationSignal) {}

  // Raises "SourceFile is not an EDF+ file", "Signal number is out of range", "Source
  // signal is not an annotation signal" or "Invalid operator" (Negate).
  void AddSource(int32_t FileIndex, int32_t SignalIndex, bool Negate) override;
  bool HasPendingRecords() const override { return false; }
  // Annotation combinations have no filter chain.
  void RebuildFilters() override { FFilters.clear(); }
  // The base behaviour, then the collection is emptied and marked due (when Enabled).
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) override;
  // CollectAnnotations; the argument must be empty ("Invalid argument").
  bool Process(const TDynIntegerArray* Argument) override;

  // Collects the window's annotations once; true when at least one was collected.
  // Virtual so that a descendant can keep data per collected annotation in step.
  virtual bool CollectAnnotations();

  TEDFPlusAnnotation* Collected(int32_t I) const { return FCollected.at(static_cast<size_t>(I)); }
  int32_t CollectedCount() const { return static_cast<int32_t>(FCollected.size()); }
  // -1 when absent.
  int32_t IndexOfCollected(const TEDFPlusAnnotation* Annotation) const;
  // Removes annotation I from the window's list only (not from its file); an index out of
  // range does nothing.
  virtual void DeleteCollected(int32_t I);
  TEDFCombiAnnotationSignalSource& Source(int32_t I) const;
  bool IsCollected() const { return FIsCollected; }
  const TRegExprAnd& FilterPattern() const { return FFilterPattern; }

 private:
  TRegExprAnd FFilterPattern;
  std::vector<TEDFPlusAnnotation*> FCollected;
  bool FIsCollected = false;
};

}  // namespace quorvel
