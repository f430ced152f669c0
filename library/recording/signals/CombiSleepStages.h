// The hypnogram an annotation combination shows: the sleep stages of each of its files that its filter selects,
// read file by file through the one reading of a hypnogram (ReadSleepStageEpochs), and put on one grid. The scorer's
// hypnogram row and the consensus export read a scorer's stages here, so that they see the same epochs, the same
// overlaps and the same refusals as the report.
#pragma once

#include <string>
#include <vector>

#include "foundation/HPDateTime.h"
#include "recording/annotations/SleepStageEpochs.h"

namespace quorvel {

class TEDFAnnotationCombiSignal;

struct TCombiSleepStages {
  // The start of the first file that holds stages: the epochs count seconds from it.
  IHPDateTime Base;
  // The epochs of every file on one grid; where files meet, the later file's stages count. With texts asked for,
  // the tags name the texts in Texts.
  TSleepStageEpochs Epochs;
  std::vector<std::string> Texts;
  // One per file whose stages overlap (the later stage counts): the file and the words (SleepStageOverlapText).
  struct TNote {
    std::string FileName;
    std::string Text;
  };
  std::vector<TNote> Notes;
  // Why the stages were refused, naming the file and the place (SleepStageEpochsFaultText); empty when read.
  std::string Refusal;
};

// Reads the stages of every file of Signal (in the order of its terms) whose annotation signal the combination
// reads, each file whole, with the settings' epoch as the named epoch: the stages the combination's filter selects
// (AnnotationFilterSelects; a filter that cannot be compiled selects none). The files' grids must agree (one epoch
// length, phases a whole number of epochs apart). With LoadAll, records whose annotations were not read yet are read
// first (an export reads every stage; a row shows what is read so far), and a file whose annotations were not read
// whole is refused (UnreadAnnotationsRefusal). With WithTexts, Texts and the tags are
// filled. False with Refusal set (and no epochs) when a file's stages are refused or the grids differ; true with
// empty epochs without any stage.
bool ReadCombiSleepStages(const TEDFAnnotationCombiSignal& Signal, bool LoadAll, bool WithTexts,
                          TCombiSleepStages& Result);

}  // namespace quorvel
