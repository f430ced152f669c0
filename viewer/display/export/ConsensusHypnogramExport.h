// The consensus of several scorers' hypnograms shown in one time window: every annotation
// source's sleep stages and every sampled hypnogram (one stage value per epoch) go on one
// epoch grid; epochs on which all agree keep their stage, the others are marked unscored.
// The result is written as plain EDF with one hypnogram signal or as EDF+ with one
// sleep-stage annotation per run of equal stages.
//
// GUI thread only; reads through the window's combination array as the signal export does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/display/export/TimeWindowExport.h"
#include "viewer/display/helpers/export/Hypnogram.h"

namespace quorvel {

class TCustomEDFCalibrationLinksList;

class TExportTimeWindowToConsensusHypnogram : public TTimeWindowToEDFFileExport {
 public:
  TExportTimeWindowToConsensusHypnogram() = default;

  // Sources := every source of Rows, in row order, that is an annotation source or whose
  // row is shown as a hypnogram.
  void SetHypnogramSources(TCustomEDFCalibrationLinksList* Rows);

  bool Validate() override;
  // Builds the hypnograms and their consensus over the period and, with a file name,
  // writes the consensus. False with Messages on failure.
  bool Execute() override;

  // Rebuilt on every run.
  THypnogram Consensus{-1};
  // One per source that yielded a hypnogram.
  std::vector<std::unique_ptr<THypnogram>> Hypnograms;
  // After a run whose consensus does not span the whole period (a scorer's hypnogram starts
  // later or ends sooner): the part it covers, for the caller to tell; empty otherwise.
  std::string CoverageNote;

 private:
  bool BuildHypnograms();
  // CoverageNote from the consensus and the period.
  void NoteCoverage();
  bool HypnogramsFromSampledSources(TCustomEDFCalibrationLinksList& Rows);
  // Writes the consensus as the file Name.
  void WriteOutput(const std::string& Name);
};

}  // namespace quorvel
