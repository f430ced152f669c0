// Fuzz target for the scoring screen's stage edits. The input chooses where the recording's first sample lies after
// the header's start second (on it, at the fractions of real recordings, or anywhere within the second), the epoch (20
// or 30 s), how long the recording lasts, a scoring file's annotations (stages on, near and off the grid through the
// first sample, on the header's seconds, past the recording's end, in two annotation signals, with scorers' "@@" tags,
// beside other annotations, some with the onset of a stage) and the page the screen shows before the login. It logs
// in as the window does (the one reading decides, the stages are put on the grid through the gate, the page goes onto
// the grid) and then runs a sequence of what a scorer does, each through the functions the window calls: stage keys
// (with and without automatic paging), the alignment question and its answer, page moves to typed times and to the
// first and last page, a palette item or typed text that is a stage over a selection, a text changed on an
// annotation, an annotation removed, all stages removed, the annotation and hypnogram imports, the joining of touching
// annotations and another login.
//
// What each step must leave is worked out here from the grid's definition (epochs of E seconds from the first sample;
// the recording's epochs are those that begin before its end), not from the functions under test: a key writes the
// epochs the page shows and no other, an alignment moves the page onto the epoch it showed at least a second of, a
// selection scores from the epoch that holds its start to the last that begins before its end within the recording, a
// text change changes that annotation alone (to the text the file will read back), a refused edit changes nothing, no
// epoch outside the recording gains a stage, every stage lies exactly on the grid and the stages always read through
// the one reading. An edit that nothing forbids (a key or a selection over epochs of the recording, a change that
// touches no stage, the removal of every stage, the joining of touching annotations) must be done: a refusal of it
// is a finding. Texts come spelled as scorers and other programs spell them (blanks and control characters about
// them, a blank before the tag, another letter case), and after every step the list is written into the TALs of its
// record and read back: the file must hold the list, text for text, and read to the same stages. The scoring list is
// guarded as the window's is, so an edit that goes around the gate ends the run.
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
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEdits.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/annotations/SleepStageScoring.h"
#include "recording/annotations/TALCodec.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 2048;
constexpr int32_t kMaxEpochs = 64;
constexpr int32_t kMaxSteps = 48;
// Half the millisecond scoring files write onsets to: two times this close are one.
constexpr long double kTol = 0.0005L;
// How exactly a stage must lie on the grid after an edit (its line computed two ways differs in the last bits).
constexpr long double kOnGrid = 1e-9L;
// The longest page a login makes one epoch of, as the window's.
constexpr long double kLoginPage = 600;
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
const char kKeys[] = {'W', '1', '2', '3', '4', 'R', 'M', '?'};

// Text as a scorer types it or another program writes it (Spelling 0 to 7): as it is (half the time), with a blank
// before it, a blank after it, a tab before and a line end after it, or (when Tag follows) a blank between it and
// the tag, which makes it another text in memory and in the file alike.
std::string Spelled(const std::string& Text, uint8_t Spelling, const std::string& Tag) {
  switch (Spelling % 8) {
    case 4: return " " + Text + Tag;
    case 5: return Text + Tag + " ";
    case 6: return "\t" + Text + Tag + "\r\n";
    case 7: return Text + " " + Tag;
    default: return Text + Tag;
  }
}

std::string StageText(TBytes& In) {
  const uint8_t B = In.Next();
  // A scorer's tag now and then.
  const std::string Tag = (B & 0x80) == 0 ? "" : (B & 0x40) != 0 ? "@@jd" : "@@EEG";
  return Spelled(kStageTexts[B % std::size(kStageTexts)], B / 10, Tag);
}

// Text as the file reads it back once written: without the bytes up to 32 at its ends (worked out here, apart from
// the program's own normalisation, which this checks).
std::string AsFileReads(const std::string& Text) {
  size_t B = 0, E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) <= ' ') --E;
  return Text.substr(B, E - B);
}

// A fraction of a second taken from two bytes.
long double Fraction(TBytes& In) {
  const auto High = static_cast<long double>(In.Next());
  return (High * 256 + In.Next()) / 65536.0L;
}

// Where the first sample lies after the header's start second: on the second, at the fractions of real recordings,
// within half a millisecond either side of a second, or anywhere.
long double OriginOf(uint8_t Selector, TBytes& In) {
  switch (Selector % 9) {
    case 0: return 0;
    case 1: return 0.4L;
    case 2: return 0.6L;
    case 3: return 0.3945312L;
    case 4: return 0.7L;
    case 5: return 0.0004L;
    case 6: return 0.9996L;
    default: return Fraction(In);
  }
}

// Seconds near a grid line, or off it: on it, within the reading's half millisecond, further off, or on the header's
// seconds (Origin earlier).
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

// The recording and its epochs, as the grid is defined: epoch k of E seconds begins at Origin + k E; the recording's
// epochs are those from 0 that begin before its end.
struct TNight {
  int32_t Epoch = 30;
  long double E = 30;
  long double Origin = 0;
  long double End = 0;

  long double Line(int64_t K) const { return Origin + static_cast<long double>(K) * E; }
  int64_t Nearest(long double T) const { return std::llround((T - Origin) / E); }
  bool OnLine(long double T) const { return std::fabs(T - Line(Nearest(T))) <= kTol; }
  bool Holds(int64_t K) const { return K >= 0 && Line(K) < End - kTol; }
  int64_t Last() const {
    int64_t K = 0;
    while (Holds(K + 1)) ++K;
    return K;
  }
};

// The epochs whose stages the steps compare: a few before the first sample, the night and a few after its end.
constexpr int64_t kFirstCompared = -4;
constexpr int64_t kCompared = kMaxEpochs + 16;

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
    std::snprintf(Buffer, sizeof Buffer, "[%s s%d %.12Lg+%.12Lg] ", T.c_str(), S, On, D);
    Text += Buffer;
  }
  return Text;
}

// Whether two lists hold the same annotations (in any order): each line of A pairs with a line of its own in B of the
// same text and signal whose onset and duration lie within the slack of its own, StageSlack for stages (the snap
// moves a text made a stage onto the grid), Slack for the others. The pairs are found as a matching (augmenting
// paths, the nearest candidates tried first), not by sorting both lists: two stages a hair apart in onset sort in
// either order, and equal lists always pass.
bool SameLines(const std::vector<TLine>& A, const std::vector<TLine>& B, long double Slack = 0,
               long double StageSlack = kTol) {
  if (A.size() != B.size()) return false;
  const size_t N = A.size();
  // The lines of B each line of A may pair with, nearest first.
  std::vector<std::vector<size_t>> Candidates(N);
  for (size_t I = 0; I < N; ++I) {
    const auto& [TA, SA, OA, DA] = A[I];
    const long double Within = SleepStageOfText(TA) != TSleepStage::None ? StageSlack : Slack;
    std::vector<std::pair<long double, size_t>> Near;
    for (size_t J = 0; J < N; ++J) {
      const auto& [TB, SB, OB, DB] = B[J];
      if (TA != TB || SA != SB) continue;
      const long double Off = std::fabs(OA - OB), Longer = std::fabs(DA - DB);
      if (Off <= Within && Longer <= 2 * Within) Near.emplace_back(Off + Longer, J);
    }
    std::stable_sort(Near.begin(), Near.end(), [](const auto& X, const auto& Y) { return X.first < Y.first; });
    for (const auto& [Distance, J] : Near) Candidates[I].push_back(J);
    if (Candidates[I].empty()) return false;
  }
  std::vector<size_t> Owner(N, N);  // the line of A paired with each line of B; N: none
  std::vector<bool> Seen;
  const auto Pair = [&](auto&& Self, size_t I) -> bool {
    for (const size_t J : Candidates[I]) {
      if (Seen[J]) continue;
      Seen[J] = true;
      if (Owner[J] == N || Self(Self, Owner[J])) {
        Owner[J] = I;
        return true;
      }
    }
    return false;
  };
  for (size_t I = 0; I < N; ++I) {
    Seen.assign(N, false);
    if (!Pair(Pair, I)) return false;
  }
  return true;
}

// The stage of each compared epoch, as the one reading sees the stages of Signal (-1: of every annotation signal).
std::vector<TSleepStage> EpochStages(TCustomEDFplusAnnotationList& List, const TNight& N, int32_t Signal = -1) {
  TSleepStageEpochs Epochs;
  std::vector<TSleepStage> Stages(static_cast<size_t>(kCompared - kFirstCompared), TSleepStage::None);
  if (!ReadSleepStageEpochs(SleepStageMarksOf(List, Signal), N.Epoch, Epochs)) return Stages;
  for (int64_t K = kFirstCompared; K < kCompared; ++K)
    Stages[static_cast<size_t>(K - kFirstCompared)] = Epochs.StageAt(N.Line(K) + N.E / 2);
  return Stages;
}

void RequireReads(TCustomEDFplusAnnotationList& List, const TNight& N, const std::string& After) {
  std::string Refusal;
  if (!SleepStagesReadOn(List, N.Epoch, N.Origin, kFile, Refusal))
    Finding("the stages do not read", After + ": " + Refusal + " in " + Describe(Lines(List)));
  for (const auto& [T, S, On, D] : Lines(List)) {
    if (SleepStageOfText(T) == TSleepStage::None) continue;
    const long double K = std::round((On - N.Origin) / N.E);
    const long double L = std::round(D / N.E);
    if (std::fabs(On - N.Line(static_cast<int64_t>(K))) > kOnGrid || std::fabs(D - L * N.E) > kOnGrid)
      Finding("a stage lies off the grid", After + ": " + Describe(Lines(List)));
  }
}

// How far an onset or a duration may move on its way through the file: its 18 significant digits.
constexpr long double kReadBack = 1e-9L;

// The list as its file holds it: the annotations of each signal written into the TALs of its one record in list
// order, as a save writes them, and read back by the reader. The file must hold every text as the list holds it,
// every time within kReadBack, and the stages of each annotation signal must read the same. (Which of two stages of
// different signals with one onset comes later is not compared: the file keeps each signal's annotations apart,
// and the list orders them by onset and order key alone.)
void RequireTheFileHoldsIt(TCustomEDFplusAnnotationList& List, const TNight& N, const std::string& After) {
  TCustomEDFplusAnnotationList Back(0);
  const long double RecordOnset = List.GetBlock(0)->RecordOnset();
  for (int32_t Signal = 0; Signal < 2; ++Signal) {
    std::vector<const TEDFPlusAnnotation*> Of;
    for (int32_t I = 0; I < List.Count(); ++I)
      if (List.Items(I)->AnnotationSignal() == Signal) Of.push_back(List.Items(I));
    const int32_t Needed = WriteAnnotationTALs(Of, RecordOnset, nullptr, 0, Signal);
    if (Needed < 0) Finding("the file cannot hold the list", After + ": " + Describe(Lines(List)));
    std::vector<uint8_t> Bytes(static_cast<size_t>(Needed) + 1, 0);
    if (WriteAnnotationTALs(Of, RecordOnset, Bytes.data(), Needed + 1, Signal) != Needed)
      Finding("the TALs were not written as counted", After);
    Back.ParseBlockTALs(0, Bytes.data(), Signal, Needed + 1);
  }
  if (!SameLines(Lines(List), Lines(Back), kReadBack, kReadBack))
    Finding("the file reads back another list",
            After + ": the list " + Describe(Lines(List)) + " the file " + Describe(Lines(Back)));
  for (int32_t Signal = 0; Signal < 2; ++Signal)
    if (EpochStages(Back, N, Signal) != EpochStages(List, N, Signal))
      Finding("the file reads to other stages than the list", After + ": " + Describe(Lines(List)));
}

// The page the screen shows, as onsets.
struct TPage {
  long double Start = 0;
  long double End = 30;
};

std::string PageText(const TPage& P) {
  char Buffer[80];
  std::snprintf(Buffer, sizeof Buffer, "page %.9Lg..%.9Lg", P.Start, P.End);
  return Buffer;
}

// A page moved onto the epochs (the alignment answer, the login) from Before: on the grid, whole epochs long, within
// the recording, and on the epoch the old page showed at least a second of: never more than a second after the old
// start, never E - 1 seconds or more before it; a page that began before the first sample starts on it, one that
// began after the last epoch on that epoch.
void RequireAligned(const TNight& N, const TPage& Before, const TPage& After, bool OneEpoch, const char* What) {
  const std::string Detail = std::string(What) + ": " + PageText(Before) + " -> " + PageText(After);
  if (!N.OnLine(After.Start) || !N.OnLine(After.End) || N.Nearest(After.End) <= N.Nearest(After.Start))
    Finding("an aligned page is off the epochs", Detail);
  if (OneEpoch && N.Nearest(After.End) - N.Nearest(After.Start) != 1) Finding("a login page is not one epoch", Detail);
  const int64_t First = N.Nearest(After.Start);
  if (!N.Holds(First)) Finding("an aligned page starts outside the recording", Detail);
  long double Expected = Before.Start;
  if (Before.Start < N.Origin + kTol) {
    if (First != 0) Finding("a page before the first sample is not put on the first epoch", Detail);
    return;
  }
  if (Before.Start > N.Line(N.Last()) + 1) {
    if (First != N.Last()) Finding("a page after the last epoch is not put on it", Detail);
    return;
  }
  if (After.Start > Expected + 1 + kTol || After.Start < Expected - (N.E - 1) - kTol)
    Finding("an aligned page leaves the epoch it showed", Detail);
}

// The epochs [First, Last] a key writes on a page on the epochs: those the page shows that the recording holds.
bool KeyEpochs(const TNight& N, const TPage& P, int64_t& First, int64_t& Last) {
  First = INT64_MAX;
  Last = INT64_MIN;
  for (int64_t K = N.Nearest(P.Start) - 1; K <= N.Nearest(P.End) + 1; ++K) {
    if (N.Line(K) < P.Start - kTol || N.Line(K + 1) > P.End + kTol || !N.Holds(K)) continue;
    First = std::min(First, K);
    Last = std::max(Last, K);
  }
  return First <= Last;
}

// The epochs [First, Last] a stage text over the selection [From, To] scores: those that end after From and begin
// before To, the recording holds.
bool SelectedEpochs(const TNight& N, long double From, long double To, int64_t& First, int64_t& Last) {
  First = INT64_MAX;
  Last = INT64_MIN;
  for (int64_t K = static_cast<int64_t>(std::floor((From - N.Origin) / N.E)) - 1;
       K <= static_cast<int64_t>(std::ceil((To - N.Origin) / N.E)) + 1; ++K) {
    if (N.Line(K + 1) <= From + kTol || N.Line(K) >= To - kTol || !N.Holds(K)) continue;
    First = std::min(First, K);
    Last = std::max(Last, K);
  }
  return First <= Last;
}

// The login as the window makes it: the one reading decides (a file it refuses is not scored), the stages go onto the
// grid through the gate (no epoch changes its stage), then the page goes onto the epochs.
bool LogIn(TCustomEDFplusAnnotationList& List, const TNight& N, const TScoringEpochGrid& Grid, TPage& Page) {
  TSleepStageEpochs Epochs;
  if (!ReadSleepStageEpochs(SleepStageMarksOf(List, -1), N.Epoch, Epochs) ||
      !RequireSleepStageGridThrough(Epochs, N.Origin) || (!Epochs.Empty() && Epochs.Epoch != N.Epoch))
    return false;
  const std::vector<TSleepStage> Before = EpochStages(List, N);
  const TSleepStageEditResult Snap = EditSleepStages(
      List, Grid, kFile, [](TCustomEDFplusAnnotationList&, const TSleepStageEditPass&) { return true; });
  if (!Snap.Done()) Finding("the login snap refused a file the reading accepts", Snap.Refusal);
  RequireReads(List, N, "after the login snap");
  RequireTheFileHoldsIt(List, N, "after the login snap");
  if (EpochStages(List, N) != Before) Finding("the login snap changed a stage", Describe(Lines(List)));
  const TPage Was = Page;
  LoginPageOnEpochs(Grid, Page.Start, Page.End, kLoginPage);
  RequireAligned(N, Was, Page, Was.End - Was.Start <= kLoginPage, "the login");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4 || Size > kMaxInput) return 0;
  TBytes In(Data, Size);
  const uint8_t Head = In.Next();
  TNight N;
  N.Epoch = (Head & 1) != 0 ? 20 : 30;
  N.E = static_cast<long double>(N.Epoch);
  N.Origin = OriginOf(Head >> 1, In);
  // The recording: whole seconds of data from its first sample, its last epoch often cut short.
  N.End = N.Origin + N.E * (8 + In.Next() % (kMaxEpochs - 8)) + In.Next() % N.Epoch;
  TScoringEpochGrid Grid;
  Grid.Epoch = N.Epoch;
  Grid.Origin = N.Origin;
  Grid.End = N.End;
  // The scoring file's list as the program makes it: one record of no duration at the first sample.
  TCustomEDFplusAnnotationList List(0);
  List.SetBlockOnset(0, N.Origin);

  // The file as another program or an earlier scoring wrote it, read as the program reads it: the TALs of signal 0
  // parsed from their text (so that they carry the order of the file, and onsets such as "+30.6" that lie a hair
  // from the grid's own lines), those of signal 1 added. Stages may reach past the recording's end.
  {
    const int32_t Initial = In.Next() % 24;
    const uint8_t Digits = In.Next();
    const auto Number = [&](long double Seconds, bool Signed) {
      char Buffer[64];
      if ((Digits & 3) == 3) {
        std::snprintf(Buffer, sizeof Buffer, Signed ? "%+.18Lg" : "%.18Lg", Seconds);
      } else {
        std::snprintf(Buffer, sizeof Buffer, Signed ? "%+.*Lf" : "%.*Lf", 3 + 2 * (Digits & 3), Seconds);
        // Digits far past any resolution, as a program printing its numbers whole writes them: the onset reads a
        // hair (a few units of the last place) after the line the scoring computes, one onset to the list.
        if ((Digits & 4) != 0) return std::string(Buffer) + "000000000004";
      }
      return std::string(Buffer);
    };
    std::string TALs = Number(N.Origin, true) + "\x14\x14" + '\0';
    const auto Write = [&](const std::string& Text, int32_t Signal, long double Duration, long double Onset) {
      if (Signal != 0) {
        List.Add(Text, Signal, Duration, Onset);
        return;
      }
      TALs += Number(Onset, true) + "\x15" + Number(Duration, false) + "\x14" + Text + "\x14" + '\0';
    };
    int32_t At = In.Next() % 4;
    for (int32_t I = 0; I < Initial && At < kMaxEpochs; ++I) {
      const int32_t Length = 1 + In.Next() % 4;
      const std::string Text = StageText(In);
      const int32_t Signal = In.Next() % 3 == 2 ? 1 : 0;
      const long double Onset = N.Line(At) + Jitter(In, N.Origin);
      const long double End = N.Line(At + Length) + Jitter(In, N.Origin);
      const uint8_t B = In.Next();
      // Another annotation with the stage's onset, before or after it in the file (a whole-epoch event, or a short
      // one): the text changes must find the one they change.
      const bool Beside = (B & 12) == 4;
      const long double BesideLength = (B & 0x80) != 0 ? 5 : Length * N.E;
      if (Beside && (B & 1) != 0) Write(kOtherTexts[B / 16 % std::size(kOtherTexts)], 0, BesideLength, N.Line(At));
      Write(Text, Signal, End - Onset, Onset);
      if (Beside && (B & 1) == 0) Write(kOtherTexts[B / 16 % std::size(kOtherTexts)], 0, BesideLength, N.Line(At));
      if ((B & 3) == 0) Write(kOtherTexts[I % std::size(kOtherTexts)], 0, 5, Onset + 7.3L);
      At += Length + ((B & 0x70) == 0 ? 1 : 0);
    }
    TALs += '\0';
    List.ParseBlockTALs(0, reinterpret_cast<const uint8_t*>(TALs.data()), 0, static_cast<int32_t>(TALs.size()));
  }

  // The page before the login: on the header's second, on the first sample, on a whole second of the clock, or on
  // an epoch; one epoch, a few, or more than the login makes one epoch of.
  TPage Page;
  {
    const uint8_t B = In.Next();
    const long double Lengths[] = {N.E, 2 * N.E, 10 * N.E, 21 * N.E};
    const long double Length = Lengths[B / 4 % 4];
    const long double Starts[] = {0, N.Origin, static_cast<long double>(In.Next() % (kMaxEpochs * 20)),
                                  N.Line(In.Next() % kMaxEpochs)};
    Page.Start = Starts[B % 4];
    Page.End = Page.Start + Length;
  }
  if (!LogIn(List, N, Grid, Page)) return 0;
  // From here on the list is the scoring file's: its stages change through the gate alone.
  List.GuardSleepStages();
  // What an epoch outside the recording may hold: what it held at the login, or nothing.
  const std::vector<TSleepStage> AtLogin = EpochStages(List, N);

  bool Autopage = false;
  for (int32_t Step = 0; Step < kMaxSteps && !In.Done(); ++Step) {
    const std::vector<TLine> Before = Lines(List);
    const std::vector<TSleepStage> StagesBefore = EpochStages(List, N);
    // The epochs the step may change, [First, Last]; the whole night by default.
    int64_t First = kFirstCompared;
    int64_t Last = kCompared - 1;
    TSleepStageEditResult Result{TSleepStageEditOutcome::Abandoned, {}};
    // The stage a key or a stage text writes over [First, Last].
    TSleepStage Written = TSleepStage::None;
    // The list a text change or a removal must leave when it is made.
    bool ExpectLines = false;
    std::vector<TLine> Expected;
    const uint8_t Op = In.Next();
    const std::string OpText = "op " + std::to_string(Op % 11) + " on " + PageText(Page);
    switch (Op % 11) {
      case 0: {  // a stage key on the page
        const char Key = kKeys[In.Next() % std::size(kKeys)];
        const bool OnEpochs = N.OnLine(Page.Start) && N.OnLine(Page.End) && Page.End > Page.Start + kTol;
        Result = ScoreStageOnPage(List, Grid, kFile, StageKeyText(Key), Page.Start, Page.End);
        if (!OnEpochs) {
          // Off the epochs nothing is written: the window asks to align the page, and its Yes aligns it.
          if (Result.Outcome != TSleepStageEditOutcome::Abandoned)
            Finding("a key wrote on a page off the epochs", OpText);
          if ((In.Next() & 1) != 0) {
            const TPage Was = Page;
            AlignPageToEpochs(Grid, Page.Start, Page.End);
            RequireAligned(N, Was, Page, false, "the alignment answer");
          }
          break;
        }
        if (!KeyEpochs(N, Page, First, Last)) {
          if (Result.Outcome != TSleepStageEditOutcome::Outside)
            Finding("a key on a page outside the recording was not refused", OpText);
          First = 0;
          Last = -1;
          break;
        }
        // Epochs of the recording on the page: nothing forbids the key.
        if (!Result.Done()) Finding("a key on the recording's epochs wrote nothing", OpText + ": " + Result.Refusal);
        Written = SleepStageOfText(StageKeyText(Key));
        if (Result.Done() && Autopage) Page = {Page.End, Page.End + (Page.End - Page.Start)};
        break;
      }
      case 1: {  // a page move: a typed time (a whole second of the clock), the first page, the last page, paging
        const uint8_t B = In.Next();
        const long double Length = Page.End - Page.Start;
        switch (B % 4) {
          case 0: Page.Start = static_cast<long double>(In.Next() % (kMaxEpochs * 20)); break;
          case 1: Page.Start = N.Origin; break;
          case 2: Page.Start = N.End - Length; break;
          default: Page.Start += Length * static_cast<long double>(static_cast<int8_t>(In.Next()) % 3); break;
        }
        Page.End = Page.Start + Length;
        First = 0;
        Last = -1;
        break;
      }
      case 2: {  // "Align to epoch(s)"
        const TPage Was = Page;
        AlignPageToEpochs(Grid, Page.Start, Page.End);
        RequireAligned(N, Was, Page, false, "the alignment command");
        First = 0;
        Last = -1;
        break;
      }
      case 3: {  // a palette item or typed text that is a stage, over a selection on the page
        const long double Length = Page.End - Page.Start;
        const long double From = Page.Start + Length * In.Next() / 256.0L;
        // At least a pixel wide, and on the page.
        const long double To =
            std::max(From + 0.1L, std::min(Page.End, From + 0.5L + In.Next() / 2.0L + Jitter(In, N.Origin)));
        const std::string Text = StageText(In);
        Result = ScoreStageOverSelection(List, Grid, kFile, Text, From, To);
        if (!SelectedEpochs(N, From, To, First, Last)) {
          if (Result.Outcome != TSleepStageEditOutcome::Outside)
            Finding("a selection outside the recording was not refused", OpText);
          First = 0;
          Last = -1;
          break;
        }
        if (!Result.Done())
          Finding("a stage over the recording's epochs was not scored", OpText + ": " + Result.Refusal);
        // The stage the text is once its tag is left out and the file has read it.
        Written = SleepStageOfText(AsFileReads(StripAnnotationTag(Text)));
        break;
      }
      case 4: {  // a text changed on an annotation ("Edit text...", a palette item or a used text)
        if (List.Count() == 0) break;
        const int32_t Index = In.Next() % List.Count();
        TEDFPlusAnnotation* A = List.Items(Index);
        std::string Typed;
        if ((In.Next() & 1) != 0) {
          Typed = StripAnnotationTag(StageText(In));
        } else {
          const uint8_t B = In.Next();
          Typed = Spelled(kOtherTexts[B % std::size(kOtherTexts)], B / 4, "");
        }
        const std::string Text = TextKeepingTag(Typed, A->Text());
        // The annotation holds the text as its file will read it back.
        Expected = Before;
        std::get<0>(Expected[static_cast<size_t>(Index)]) = AsFileReads(Text);
        ExpectLines = true;
        const bool TouchesStages = SleepStageOfText(AsFileReads(Text)) != TSleepStage::None ||
                                   SleepStageOfText(A->Text()) != TSleepStage::None;
        Result = ChangeAnnotationText(List, Grid, kFile, *A, Text);
        if (Result.Outcome == TSleepStageEditOutcome::Abandoned) Finding("a text change was abandoned", OpText);
        if (!TouchesStages && !Result.Done())
          Finding("a text change that touches no stage was refused", OpText + ": " + Result.Refusal);
        break;
      }
      case 5: {  // an annotation removed (Delete, a right-to-left drag)
        if (List.Count() == 0) break;
        const int32_t Index = In.Next() % List.Count();
        const TEDFPlusAnnotation* A = List.Items(Index);
        const bool Stage = SleepStageOfText(A->Text()) != TSleepStage::None;
        Expected = Before;
        Expected.erase(Expected.begin() + Index);
        ExpectLines = true;
        Result = RemoveScoringAnnotations(List, Grid, kFile,
                                          [A](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass& Pass) {
                                            return L.Remove(Pass.Find(A)) >= 0;
                                          });
        if (!Stage && !Result.Done()) Finding("the removal of an annotation that is no stage was refused", OpText);
        break;
      }
      case 6: {  // every stage removed
        const bool AnyStage = std::any_of(Before.begin(), Before.end(), [](const TLine& L) {
          return SleepStageOfText(std::get<0>(L)) != TSleepStage::None;
        });
        Result = RemoveScoringAnnotations(List, Grid, kFile,
                                          [](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
                                            return DeleteAnnotations(L, AnySleepStageExpression(), true);
                                          });
        if (AnyStage && !Result.Done())
          Finding("the removal of every stage was refused", OpText + ": " + Result.Refusal);
        if (Result.Done())
          for (const auto& [T, S, On, D] : Lines(List))
            if (SleepStageOfText(T) != TSleepStage::None) Finding("a stage outlived their removal", T);
        break;
      }
      case 7: {  // the annotation import: copies of another recording's annotations, moved by the start difference
        const uint8_t B = In.Next();
        const int32_t Count = 1 + B % 4;
        // The other recording starts the same fraction of a second after its header's second, or another.
        const long double Others[] = {N.Origin, 0, 0.4L, 0.6L};
        const long double SourceOrigin = Others[B / 4 % 4];
        TCustomEDFplusAnnotationList Source(0);
        Source.SetBlockOnset(0, SourceOrigin);
        int32_t From = In.Next() % kMaxEpochs;
        for (int32_t I = 0; I < Count && From < kMaxEpochs + 8; ++I) {
          const int32_t Length = 1 + In.Next() % 3;
          Source.Add(StageText(In), 0, Length * N.E, SourceOrigin + From * N.E);
          From += Length;
        }
        // Its stages on its own epochs move onto the scoring's, near them or off them.
        const long double Shift = N.Origin - SourceOrigin + Jitter(In, N.Origin);
        std::vector<const TEDFPlusAnnotation*> Copies;
        for (int32_t I = 0; I < Source.Count(); ++I) Copies.push_back(Source.Items(I));
        Result = EditSleepStages(List, Grid, kFile, [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
          return AddAnnotationCopies(L, Copies, Shift) >= 0;
        });
        break;
      }
      case 8: {  // the hypnogram import: every stage replaced by the events, moved by the signal's offset
        const long double Offset = N.Origin + Jitter(In, N.Origin);
        std::vector<std::tuple<int32_t, int32_t, int32_t>> Events;  // code, first epoch, epochs
        int32_t From = In.Next() % 4;
        const int32_t Count = In.Next() % 8;
        for (int32_t I = 0; I < Count && From < kMaxEpochs + 8; ++I) {
          const int32_t Length = 1 + In.Next() % 4;
          Events.emplace_back(1000 + In.Next() % 8, From, Length);
          From += Length;
        }
        Result = EditSleepStages(List, Grid, kFile, [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
          DeleteAnnotations(L, AnySleepStageExpression(), true);
          for (const auto& [Code, Start, Length] : Events)
            L.Add(TextOfCode(Code), 0, Length * N.E, Start * N.E + Offset);
          return true;
        });
        break;
      }
      case 9: {  // touching annotations joined: no epoch changes its stage
        First = 0;
        Last = -1;
        Result = EditSleepStages(List, Grid, kFile, [](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
          MergeAdjacentAnnotations(L);
          return true;
        });
        if (!Result.Done()) Finding("the joining of touching annotations was refused", OpText + ": " + Result.Refusal);
        break;
      }
      default: {  // automatic paging switched, or another login on the page the scorer left
        if ((In.Next() & 1) != 0) {
          Autopage = !Autopage;
          continue;
        }
        First = 0;
        Last = -1;
        if (!LogIn(List, N, Grid, Page)) Finding("a second login refused the file", Describe(Lines(List)));
        break;
      }
    }
    const std::vector<TLine> After = Lines(List);
    if (Result.Outcome != TSleepStageEditOutcome::Done) {
      if (After != Before) Finding("a refused edit changed the list", OpText + ": " + Result.Refusal);
      if ((Result.Outcome == TSleepStageEditOutcome::Refused || Result.Outcome == TSleepStageEditOutcome::Outside) &&
          Result.Refusal.empty())
        Finding("a refusal without words", OpText);
      continue;
    }
    RequireReads(List, N, "after " + OpText);
    RequireTheFileHoldsIt(List, N, "after " + OpText);
    if (ExpectLines && !SameLines(After, Expected))
      Finding("an edit changed other annotations than its own",
              OpText + ": expected " + Describe(Expected) + " got " + Describe(After));
    const std::vector<TSleepStage> StagesAfter = EpochStages(List, N);
    for (int64_t K = kFirstCompared; K < kCompared; ++K) {
      const auto I = static_cast<size_t>(K - kFirstCompared);
      if ((K < First || K > Last) && StagesAfter[I] != StagesBefore[I] && !ExpectLines)
        Finding("an epoch outside the edit changed",
                std::to_string(K) + " after " + OpText + ": " + Describe(Before) + " -> " + Describe(After));
      if (!N.Holds(K) && StagesAfter[I] != TSleepStage::None && StagesAfter[I] != AtLogin[I])
        Finding("a stage was scored outside the recording",
                std::to_string(K) + " after " + OpText + ": " + Describe(After));
    }
    if (Written != TSleepStage::None)
      for (int64_t K = First; K <= Last; ++K)
        if (StagesAfter[static_cast<size_t>(K - kFirstCompared)] != Written)
          Finding("an epoch of the edit lacks its stage",
                  std::to_string(K) + " after " + OpText + ": " + Describe(After));
  }
  return 0;
}
