// The hypnogram of an annotation combination, file by file through the one reading of a hypnogram.
#include "recording/signals/CombiSleepStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/RegExprAnd.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"

namespace quorvel {

namespace {

// One file's reading, with the seconds from the combination's base to the file's start.
struct TFileStages {
  std::string FileName;
  // Negative when the file starts before the base, as the files come in term order and not in
  // order of time.
  long double Offset = 0;
  // Counted from this file's own start; adding Offset puts a time on the common base.
  TSleepStageEpochs Epochs;
  // The tags in Epochs index this list; it stays empty unless texts were asked for.
  std::vector<std::string> Texts;
};

// Prefers the start that the annotation list holds and falls back on the one in the file
// information when that is null.
IHPDateTime StartOf(TCustomEDFPlusFile& File) {
  if (const IHPDateTime& Start = File.Annotations().StartDateTime()) return CopyHPDateTime(Start);
  return THPDateTime::Create(File.FileInfo().StartDateTime());
}

void LoadEveryRecord(TCustomEDFplusAnnotationList& List) {
  if (List.AllBlocksLoaded()) return;
  const int32_t Count = List.BlockCount();
  // GetBlock is called for its loading alone; the block it gives is not used.
  for (int32_t R = 0; R < Count; ++R) List.GetBlock(R);
}

// Why the grid of File does not agree with that of First, in the reading's words.
std::string GridRefusal(const TFileStages& First, const TFileStages& File) {
  if (File.Epochs.Epoch != First.Epochs.Epoch)
    return "The sleep stages in " + File.FileName + " are scored in " + std::to_string(File.Epochs.Epoch) +
           "-s epochs, those in " + First.FileName + " in " + std::to_string(First.Epochs.Epoch) + "-s epochs.";
  // The first file's grid on the time base of this file, from the grid line at or after its start.
  const auto Epoch = static_cast<long double>(First.Epochs.Epoch);
  const long double Phase = First.Offset + First.Epochs.Start - File.Offset;
  // Filled by hand only to borrow the wording of SleepStageEpochsFaultText.
  TSleepStageEpochs Fault;
  Fault.Fault = TSleepStageEpochsFault::OffGrid;
  Fault.FaultOnset = File.Epochs.Start;
  Fault.Epoch = First.Epochs.Epoch;
  // Example with 30-s epochs: a first file at offset 0 with stages from 10 s and this file at 3605
  // s give a Phase of -3595; floor takes off -120 epochs, which leaves 5 s. Truncation would take
  // off -119 and leave -25, a line before the file starts.
  Fault.Start = Phase - std::floor(Phase / Epoch) * Epoch;
  return SleepStageEpochsFaultText(Fault, File.FileName);
}

}  // namespace

bool ReadCombiSleepStages(const TEDFAnnotationCombiSignal& Signal, bool LoadAll, bool WithTexts,
                          TCombiSleepStages& Result) {
  Result = TCombiSleepStages{};
  TRegExprAnd Filter;
  bool SelectsNothing = false;
  if (!Signal.FilterText().empty()) {
    try {
      Filter.SetPattern(Signal.FilterText());
    } catch (const ERegularExpressionError&) {
      // Skips the file loop, so the call ends true with no epochs and loads no record.
      SelectsNothing = true;
    }
  }
  const int32_t NamedEpoch = SettingsSleepStageEpoch();
  std::vector<TFileStages> Files;
  IHPDateTime Base;
  for (int32_t I = 0; I < Signal.SourceCount() && !SelectsNothing; ++I) {
    const TEDFCombiAnnotationSignalSource& Term = Signal.Source(I);
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Term.SourceFile());
    // A term without an EDF+ file, a null one included, adds no stages.
    if (File == nullptr) continue;
    TCustomEDFplusAnnotationList& List = File->Annotations();
    if (LoadAll) {
      // Loading has to come first, since the check below judges what is still unread after it.
      LoadEveryRecord(List);
      // A hypnogram of every stage is made from a file read whole, or not at all.
      if (std::string Unread = UnreadAnnotationsRefusal(*File, TAnnotationsUse::Hypnogram, false); !Unread.empty()) {
        Result.Refusal = std::move(Unread);
        return false;
      }
    }
    TFileStages Read;
    Read.FileName = File->FileName();
    std::vector<TSleepStageMark> Marks =
        SleepStageMarksOf(List, Term.AnnotationSignalNumber(), Signal.FilterText().empty() ? nullptr : &Filter,
                          WithTexts ? &Read.Texts : nullptr);
    if (!ReadSleepStageEpochs(std::move(Marks), NamedEpoch, Read.Epochs)) {
      Result.Refusal = SleepStageEpochsFaultText(Read.Epochs, Read.FileName);
      return false;
    }
    if (Read.Epochs.Faults.Overlapping > 0)
      Result.Notes.push_back({Read.FileName, SleepStageOverlapText(Read.Epochs.Faults, Read.FileName)});
    // Leaving before Base is set keeps a file without stages from becoming the zero of the time
    // axis.
    if (Read.Epochs.Empty()) continue;
    const IHPDateTime Start = StartOf(*File);
    if (!Base) Base = CopyHPDateTime(Start);
    Read.Offset = Start && Base ? Start->SecondsSince(Base) : 0;
    Files.push_back(std::move(Read));
  }
  if (Files.empty()) return true;
  Result.Base = Base;
  // The only file with stages is its own base, with offset 0, so its grid needs no shift.
  if (Files.size() == 1) {
    Result.Epochs = std::move(Files.front().Epochs);
    Result.Texts = std::move(Files.front().Texts);
    return true;
  }

  // Several files (a recording continued in another file): one grid, the later file over the earlier where they meet.
  const TFileStages& First = Files.front();
  const auto Epoch = static_cast<long double>(First.Epochs.Epoch);
  long double Start = First.Offset + First.Epochs.Start;
  long double End = First.Offset + First.Epochs.End();
  for (const TFileStages& F : Files) {
    // The distance between the two grids in epochs. With 30-s epochs and stages starting 3615 s
    // apart it is 120.5, so the grids lie 15 s out of step; the fraction is turned back into
    // seconds for the tolerance.
    const long double Lines = (F.Offset + F.Epochs.Start - First.Offset - First.Epochs.Start) / Epoch;
    if (F.Epochs.Epoch != First.Epochs.Epoch ||
        std::fabs(Lines - std::round(Lines)) * Epoch > SleepStageTimeTolerance) {
      Result.Refusal = GridRefusal(First, F);
      return false;
    }
    Start = std::min(Start, F.Offset + F.Epochs.Start);
    End = std::max(End, F.Offset + F.Epochs.End());
  }
  const long double Count = std::round((End - Start) / Epoch);
  // Tested before anything is allocated, as a long gap between two files counts too; the negated
  // form also refuses a NaN.
  if (!(Count <= static_cast<long double>(MaxSleepStageEpochs))) {
    TSleepStageEpochs Fault;
    Fault.Fault = TSleepStageEpochsFault::TooManyEpochs;
    Result.Refusal = SleepStageEpochsFaultText(Fault, First.FileName);
    return false;
  }
  TSleepStageEpochs& Joined = Result.Epochs;
  Joined.Epoch = First.Epochs.Epoch;
  Joined.Start = Start;
  Joined.Stages.assign(static_cast<size_t>(Count), TSleepStage::None);
  if (WithTexts) Joined.Tags.assign(static_cast<size_t>(Count), -1);
  for (const TFileStages& F : Files) {
    const auto Shift = static_cast<int64_t>(std::round((F.Offset + F.Epochs.Start - Start) / Epoch));
    // Tags count within one file's texts, so they move by the texts already joined: after a file
    // with 5 texts, tag 2 becomes 7.
    const auto TextBase = static_cast<int32_t>(Result.Texts.size());
    for (int64_t K = 0; K < F.Epochs.Count(); ++K) {
      const int64_t At = Shift + K;
      // An epoch of None in a later file leaves the earlier file's stage in place.
      if (F.Epochs.StageOfEpoch(K) == TSleepStage::None || At < 0 || At >= Joined.Count()) continue;
      Joined.Stages[static_cast<size_t>(At)] = F.Epochs.StageOfEpoch(K);
      if (WithTexts && F.Epochs.TagOfEpoch(K) >= 0)
        Joined.Tags[static_cast<size_t>(At)] = TextBase + F.Epochs.TagOfEpoch(K);
    }
    Result.Texts.insert(Result.Texts.end(), F.Texts.begin(), F.Texts.end());
  }
  return true;
}

}  // namespace quorvel
