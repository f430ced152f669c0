// Fuzz target for the gate of stage edits. The input chooses where the recording's first sample lies after the header's
// start second (the origin of the epochs: on it, or a fraction of a second later) and makes a scoring file's
// annotations (stages on, near and off the grid of 20-s or 30-s epochs through that origin, or on the header's
// seconds, in several annotation signals, with scorers' "@@" tags, beside other annotations),
// logs in as the scoring does (the one reading decides, the stages are put on the grid through the gate), then runs
// a sequence of edits through the same functions the scoring screen calls: stage keys over whole epochs, a palette
// item or typed text that is a stage over a selection, a text changed into or out of a stage, the annotation import
// (copies moved by the files' start difference), the hypnogram import (events moved by an offset), the joining of
// touching annotations, and undo. After every step the stages must read through the one reading on the scored
// epochs, a refused edit must have changed nothing, and no epoch outside the edit may have changed its stage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "recording/annotations/AnnotationCopies.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEdits.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 2048;
constexpr int32_t kMaxEpochs = 64;
constexpr int32_t kMaxSteps = 48;
const char* const kFile = "night.edf";

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

// The input read byte by byte; zeros once it is used up.
class TBytes {
 public:
  TBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }
  bool Done() const { return FPos >= FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

const char* const kStageTexts[] = {"Sleep stage W",  "Sleep stage 1", "Sleep stage 2", "Sleep stage 3",
                                   "Sleep stage 4",  "Sleep stage R", "Sleep stage ?", "Movement time",
                                   "sleep stage n2", "Sleep stage N3"};
const char* const kOtherTexts[] = {"Apnea", "Lights off", "Arousal", "Hypopnea"};

std::string StageText(TBytes& In) {
  const uint8_t B = In.Next();
  std::string Text = kStageTexts[B % std::size(kStageTexts)];
  // A scorer's tag now and then.
  if ((B & 0x80) != 0) Text += (B & 0x40) != 0 ? "@@jd" : "@@EEG";
  return Text;
}

// A fraction of a second taken from two bytes.
long double Fraction(TBytes& In) {
  const auto High = static_cast<long double>(In.Next());
  return (High * 256 + In.Next()) / 65536.0L;
}

// Where the first sample lies after the header's start second, in seconds: the origin of the epochs. On the
// second, at the fractions of real recordings, within half a millisecond either side of a second, or anywhere.
long double OriginOf(uint8_t Selector, TBytes& In) {
  switch (Selector % 8) {
    case 0: return 0;
    case 1: return 0.4L;
    case 2: return 0.6L;
    case 3: return 0.3945312L;
    case 4: return 0.0004L;
    case 5: return 0.9996L;
    default: return Fraction(In);
  }
}

// Seconds near a grid line through Origin, or off it: on it, within the reading's half millisecond, further off, or
// on the header's seconds (Origin earlier).
long double Jitter(TBytes& In, long double Origin) {
  const uint8_t B = In.Next();
  switch (B % 8) {
    case 0:
    case 1: return 0;
    case 2: return -Origin;
    case 3: return 0.0001L * static_cast<long double>(1 + B / 8 % 4);   // 0.1 to 0.4 ms late
    case 4: return -0.0001L * static_cast<long double>(1 + B / 8 % 4);  // early
    case 5: return 0.0001L * static_cast<long double>(5 + B / 8 % 8);   // 0.5 to 1.2 ms
    case 6: return static_cast<long double>(B / 8 % 16) / 10.0L;        // tenths of a second
    default: return -0.0004L;
  }
}

using TLine = std::tuple<std::string, int32_t, long double, long double>;

std::vector<TLine> Lines(TCustomEDFplusAnnotationList& List) {
  std::vector<TLine> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Result.emplace_back(A->Text(), A->AnnotationSignal(), A->Onset(), A->Duration());
  }
  return Result;
}

std::string Describe(const std::vector<TLine>& Lines) {
  std::string Text;
  char Buffer[160];
  for (const auto& [T, S, On, D] : Lines) {
    std::snprintf(Buffer, sizeof Buffer, "[%s s%d %.21Lg+%.21Lg] ", T.c_str(), S, On, D);
    Text += Buffer;
  }
  return Text;
}

void Restore(TCustomEDFplusAnnotationList& List, const std::vector<TLine>& Lines) {
  while (List.Count() > 0) List.Delete(List.Count() - 1);
  for (const auto& [T, S, On, D] : Lines)
    if (List.Add(T, S, D, On) < 0) Finding("a saved state could not be restored", T);
}

// The stage of each of Count epochs of Epoch seconds from Origin, as the one reading sees it.
std::vector<TSleepStage> EpochStages(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin,
                                     int32_t Count) {
  TSleepStageEpochs Epochs;
  std::vector<TSleepStage> Stages(static_cast<size_t>(Count), TSleepStage::None);
  if (!ReadSleepStageEpochs(SleepStageMarksOf(List, -1), Epoch, Epochs)) return Stages;
  for (int32_t K = 0; K < Count; ++K)
    Stages[static_cast<size_t>(K)] = Epochs.StageAt(Origin + static_cast<long double>(K) * Epoch + Epoch / 2.0L);
  return Stages;
}

void RequireReads(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin, const char* After) {
  std::string Refusal;
  if (!SleepStagesReadOn(List, Epoch, Origin, kFile, Refusal)) Finding(After, Refusal + " in " + Describe(Lines(List)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > kMaxInput) return 0;
  TBytes In(Data, Size);
  const uint8_t Head = In.Next();
  const int32_t Epoch = (Head & 1) != 0 ? 20 : 30;
  const auto E = static_cast<long double>(Epoch);
  const long double Origin = OriginOf(Head >> 1, In);
  // Records of one epoch over the night and some more from the first sample, as a scoring file of the recording
  // has them.
  const int32_t Span = kMaxEpochs + 8;
  TCustomEDFplusAnnotationList List(E);
  List.AddContinuousBlocks(0, Span, Origin);

  // The file as another program or an earlier scoring wrote it.
  const int32_t Initial = In.Next() % 24;
  int32_t At = In.Next() % 4;
  for (int32_t I = 0; I < Initial && At < kMaxEpochs; ++I) {
    const int32_t Length = 1 + In.Next() % 4;
    const std::string Text = StageText(In);
    const int32_t Signal = In.Next() % 3 == 2 ? 1 : 0;
    const long double Onset = Origin + At * E + Jitter(In, Origin);
    const long double End = Origin + (At + Length) * E + Jitter(In, Origin);
    List.Add(Text, Signal, End - Onset, Onset);
    if ((In.Next() & 3) == 0) List.Add(kOtherTexts[I % std::size(kOtherTexts)], 0, 5, Onset + 7.3L);
    At += Length + ((In.Next() & 7) == 0 ? 1 : 0);
  }

  // The login: the one reading decides on the file; a file it refuses is not scored.
  {
    std::string Refusal;
    TSleepStageEpochs Epochs;
    if (!ReadSleepStageEpochs(SleepStageMarksOf(List, -1), Epoch, Epochs) ||
        !RequireSleepStageGridThrough(Epochs, Origin) || (!Epochs.Empty() && Epochs.Epoch != Epoch))
      return 0;
    const std::vector<TSleepStage> Before = EpochStages(List, Epoch, Origin, Span);
    const TSleepStageEditResult Login =
        EditSleepStages(List, Epoch, Origin, kFile, [](TCustomEDFplusAnnotationList&, bool) { return true; });
    if (!Login.Done()) Finding("the login snap refused a file the reading accepts", Login.Refusal);
    RequireReads(List, Epoch, Origin, "after the login snap");
    if (EpochStages(List, Epoch, Origin, Span) != Before)
      Finding("the login snap changed a stage", Describe(Lines(List)));
  }

  std::vector<std::vector<TLine>> Undo;
  for (int32_t Step = 0; Step < kMaxSteps && !In.Done(); ++Step) {
    const std::vector<TLine> Before = Lines(List);
    const std::vector<TSleepStage> StagesBefore = EpochStages(List, Epoch, Origin, Span);
    // The epochs the edit may change, [First, Last]; the whole night for the hypnogram import.
    int32_t First = 0;
    int32_t Last = Span - 1;
    TSleepStageEditResult Result;
    // The stage a key or a stage text writes over [First, Last].
    TSleepStage Written = TSleepStage::None;
    const uint8_t Op = In.Next();
    switch (Op % 7) {
      case 0: {  // a stage key over the page's whole epochs
        First = In.Next() % kMaxEpochs;
        Last = std::min(First + In.Next() % 4, kMaxEpochs - 1);
        const std::string Text = kStageTexts[In.Next() % 8];
        Written = SleepStageOfText(Text);
        Result = EditSleepStages(List, Epoch, Origin, kFile, [&](TCustomEDFplusAnnotationList& L, bool) {
          SetStageOverPeriod(L, Text, 0, (Last - First + 1) * E, Origin + First * E, Epoch);
          MergeAdjacentAnnotations(L);
          return true;
        });
        break;
      }
      case 1: {  // a palette item or typed text that is a stage, over a selection
        const long double From = Origin + (In.Next() % kMaxEpochs) * E + In.Next() / 10.0L + Jitter(In, Origin);
        const long double To = From + 0.5L + In.Next() / 4.0L + Jitter(In, Origin);
        long double Onset = 0;
        long double Duration = 0;
        // A selection lies in the recording: from its first sample on.
        WholeEpochsOf(std::max(From, Origin), To, Epoch, Origin, Onset, Duration);
        First = static_cast<int32_t>(std::lround((Onset - Origin) / E));
        Last = First + static_cast<int32_t>(std::lround(Duration / E)) - 1;
        const std::string Text = StripAnnotationTag(StageText(In));
        Written = SleepStageOfText(Text);
        Result = EditSleepStages(List, Epoch, Origin, kFile, [&](TCustomEDFplusAnnotationList& L, bool) {
          SetStageOverPeriod(L, Text, 0, Duration, Onset, Epoch);
          MergeAdjacentAnnotations(L);
          return true;
        });
        break;
      }
      case 2: {  // an annotation's text changed into or out of a stage
        if (List.Count() == 0) break;
        const int32_t Index = In.Next() % List.Count();
        const TEDFPlusAnnotation* A = List.Items(Index);
        const long double Onset = A->Onset();
        First = std::max<int32_t>(0, static_cast<int32_t>(std::floor((Onset - Origin) / E)) - 1);
        Last = static_cast<int32_t>(std::ceil((Onset - Origin + std::max<long double>(A->Duration(), 0)) / E)) + 1;
        const std::string Text =
            (In.Next() & 1) != 0 ? StageText(In) : std::string(kOtherTexts[In.Next() % std::size(kOtherTexts)]);
        Result = EditSleepStages(List, Epoch, Origin, kFile, [&](TCustomEDFplusAnnotationList& L, bool) {
          if (TEDFPlusAnnotation* Each = L.Items(Index)) Each->SetText(Text);
          return true;
        });
        break;
      }
      case 3: {  // the annotation import: copies of another recording's annotations, moved by the start difference
        const uint8_t B = In.Next();
        const int32_t Count = 1 + B % 4;
        // The other recording starts the same fraction of a second after its header's second, or another.
        const long double Others[] = {Origin, 0, 0.4L, 0.6L};
        const long double SourceOrigin = Others[B / 4 % 4];
        TCustomEDFplusAnnotationList Source(E);
        Source.AddContinuousBlocks(0, Span, SourceOrigin);
        int32_t From = In.Next() % kMaxEpochs;
        First = From;
        for (int32_t I = 0; I < Count && From < kMaxEpochs; ++I) {
          const int32_t Length = 1 + In.Next() % 3;
          Source.Add(StageText(In), 0, Length * E, SourceOrigin + From * E);
          From += Length;
        }
        // Its stages on its own epochs move onto the scoring's, near them or off them.
        const long double Shift = Origin - SourceOrigin + Jitter(In, Origin);
        Last = From + 1;
        std::vector<const TEDFPlusAnnotation*> Copies;
        for (int32_t I = 0; I < Source.Count(); ++I) Copies.push_back(Source.Items(I));
        Result = EditSleepStages(List, Epoch, Origin, kFile, [&](TCustomEDFplusAnnotationList& L, bool) {
          return AddAnnotationCopies(L, Copies, Shift) >= 0;
        });
        break;
      }
      case 4: {  // the hypnogram import: every stage replaced by the events, moved by the signal's offset
        const long double Offset = Origin + Jitter(In, Origin);
        std::vector<std::tuple<int32_t, int32_t, int32_t>> Events;  // code, first epoch, epochs
        int32_t From = In.Next() % 4;
        const int32_t Count = In.Next() % 8;
        for (int32_t I = 0; I < Count && From < kMaxEpochs; ++I) {
          const int32_t Length = 1 + In.Next() % 4;
          Events.emplace_back(1000 + In.Next() % 8, From, Length);
          From += Length;
        }
        Result = EditSleepStages(List, Epoch, Origin, kFile, [&](TCustomEDFplusAnnotationList& L, bool) {
          DeleteAnnotations(L, AnySleepStageExpression(), true);
          for (const auto& [Code, Start, Length] : Events) L.Add(TextOfCode(Code), 0, Length * E, Start * E + Offset);
          return true;
        });
        break;
      }
      case 5: {  // touching annotations joined: no epoch changes its stage
        First = Span;
        Last = -1;
        Result = EditSleepStages(List, Epoch, Origin, kFile, [](TCustomEDFplusAnnotationList& L, bool) {
          MergeAdjacentAnnotations(L);
          return true;
        });
        break;
      }
      default: {  // undo: the state before the last edit
        if (Undo.empty()) break;
        Restore(List, Undo.back());
        Undo.pop_back();
        RequireReads(List, Epoch, Origin, "after an undo");
        continue;
      }
    }
    const std::vector<TLine> After = Lines(List);
    if (Result.Outcome != TSleepStageEditOutcome::Done) {
      if (After != Before) Finding("a refused edit changed the list", Result.Refusal + ": " + Describe(After));
      if (Result.Outcome == TSleepStageEditOutcome::Refused && Result.Refusal.empty())
        Finding("a refusal without words", "");
      continue;
    }
    RequireReads(List, Epoch, Origin, "after an edit");
    const std::vector<TSleepStage> StagesAfter = EpochStages(List, Epoch, Origin, Span);
    for (int32_t K = 0; K < Span; ++K)
      if ((K < First || K > Last) && StagesAfter[static_cast<size_t>(K)] != StagesBefore[static_cast<size_t>(K)])
        Finding("an epoch outside the edit changed", std::to_string(K) + " after op " + std::to_string(Op % 7) + ": " +
                                                         Describe(Before) + " -> " + Describe(After));
    if (Written != TSleepStage::None)
      for (int32_t K = First; K <= Last; ++K)
        if (StagesAfter[static_cast<size_t>(K)] != Written)
          Finding("an epoch of the edit lacks its stage", std::to_string(K) + ": " + Describe(After));
    if (After != Before) Undo.push_back(Before);
  }
  return 0;
}
