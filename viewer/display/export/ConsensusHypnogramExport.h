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

// What the files of the consensus' sources are, in the refusal of an output that is one of them.
inline constexpr const char* ConsensusInputsText = "one of the hypnograms being combined";
// The recording text of a plain EDF consensus follows its start date with this mark.
inline constexpr const char* ConsensusRecordingMark = "Consensus hypnogram created using Quorvel";

class TCustomBaseEDFFile;

// Whether File (a file open in the program) holds what the consensus export writes, so that a new consensus
// may replace it: plain EDF of the one signal "Hypnogram" ranging 0 to 9 (physical and digital) whose recording
// text holds ConsensusRecordingMark; or EDF+ of nothing but its annotation signal in one data record that lasts
// more than 0 s, whose annotations (read from the file again) are the consensus' sleep stages and
// "Movement time", runs that follow one another from onset 0 to the record's end with no two alike side by
// side. A scorer's file (records of 0 s) or a recording never is.
bool IsConsensusHypnogramFile(const TCustomBaseEDFFile& File);

class TExportTimeWindowToConsensusHypnogram : public TTimeWindowToEDFFileExport {
 public:
  TExportTimeWindowToConsensusHypnogram() = default;

  // Sources := every source of Rows, in row order, through which a sleep stage can pass: an
  // annotation source whose filter lets a sleep-stage text through, a sampled source of a
  // row shown as a hypnogram. The rows none of whose sources is taken (event rows, sampled
  // rows not shown as hypnograms) are named in LeftOutText, the others in TookPartText.
  void SetHypnogramSources(TCustomEDFCalibrationLinksList* Rows);

  bool Validate() override;
  // Why the sources give no hypnogram whatever the period: a scorer's file whose stages the one reading of stages
  // refuses (ReadCombiSleepStages: annotations not read whole, stages off the grid...), as Execute would say it;
  // empty when none is refused. Known once the files are open: the dialog says it before any other box.
  std::string SourcesRefusal() const;
  // Why Target (trimmed) cannot take the consensus: it is one of the scorers' files, or another file open in
  // the program (the same file under any name), unless that file is an earlier consensus
  // (IsConsensusHypnogramFile) that Target names itself or through symbolic links: the main window replaces
  // that one. Empty when it may be written.
  std::string OutputRefusal(const std::string& Target) const;
  // Narrows the period given (the one asked for; null ends: the whole recording) to the time
  // the sources' files share, builds the hypnograms and their consensus there and, with a
  // file name, writes the consensus. False with Messages on failure; a failure names the
  // scorer's file and the cause.
  bool Execute() override;

  // With KeepUncommitted, an Execute that succeeds with a file name leaves the written consensus, read back whole,
  // in PendingOutput instead of renaming it over the target: the main window commits it once it has closed the
  // earlier consensus of that name, or drops it. Without it, the consensus takes the name only once it reads back
  // whole; a failed Execute leaves an existing file of that name as it was.
  bool KeepUncommitted = false;
  std::unique_ptr<TOutputFile> PendingOutput;
  // Rebuilt on every run.
  THypnogram Consensus{-1};
  // One per source that yielded a hypnogram.
  std::vector<std::unique_ptr<THypnogram>> Hypnograms;
  // After a run: the period the consensus covers and, where some scorers scored the period
  // asked for and others did not, each part it leaves out with the scorers that stop early
  // or start late; for the caller's final box.
  std::string CoverageText;
  // Whether the consensus leaves out part of what a scorer scored.
  bool Partial = false;
  // After a run: one line for each scorer's file whose stages overlap in the period, where
  // the later stage counted (SleepStageOverlapText); empty when none overlap.
  std::string OverlapText;
  // After SetHypnogramSources: the rows of the window that show no sleep stages and so hold
  // no hypnogram, with the files they read, for the caller's final box; empty when none.
  std::string LeftOutText;
  // After SetHypnogramSources: the rows whose stages the consensus compares, with the files
  // they read, for the caller's final box; empty when none.
  std::string TookPartText;

 private:
  // The time a source's hypnogram can span in the period asked for: the first and last
  // sleep stage of an annotation source, the data of a sampled one; null when unknown.
  struct TReach {
    IHPDateTime Start;
    IHPDateTime End;
  };
  // Asked: the period before it was narrowed, whose stages tell what the consensus leaves
  // out.
  bool BuildHypnograms(const IHPDateTime& AskedStart, const IHPDateTime& AskedEnd);
  // "Unable to get hypnogram from annotation signal" with the file of source S, which has no
  // scored epoch in the period, and why.
  std::string HypnogramFailure(size_t S) const;
  // The names of the files of source S (with their folders when Full), joined by ", ".
  std::string SourceFileNames(size_t S, bool Full) const;
  // CoverageText and Partial from the consensus, the reaches and the period asked for.
  void DescribeCoverage(const IHPDateTime& AskedStart, const IHPDateTime& AskedEnd);
  bool HypnogramsFromSampledSources(TCustomEDFCalibrationLinksList& Rows);
  // Writes the consensus into Output's temporary file, which takes the output's name.
  void WriteOutput(TOutputFile& Output);

  // One per source.
  std::vector<TReach> FReach;
};

}  // namespace quorvel
