// The window-free decisions of manual analysis.
#include "viewer/shell/scoring/ManualAnalysisRules.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/FileOperations.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Paths.h"
#include "foundation/QuotedStretch.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {

// Makes the decisions of manual analysis on plain values, without windows: the auto-save interval,
// the scoring file's name and the reasons to refuse it, and the edits to selections and
// annotations. The refusal functions return a message for the user; from the base-name and
// identity checks an empty string means accepted. The selection functions work in place on one
// list, where an erasing entry has its Left beyond its Right. SelectionPercentage adds up widths,
// so overlapping entries must be merged first to count once.
int32_t AutoSaveIntervalMs(const std::string& Text) {
  int32_t Minutes = 0;
  if (!TryStrToInt(Trim(Text), Minutes)) Minutes = 5;
  // A timer runs at most about 24 days; a count beyond that is taken as that.
  constexpr int32_t MaxMinutes = INT32_MAX / 60000;
  // Clamping comes before the multiplication, which therefore cannot overflow: at most 35791
  // minutes, or 2147460000 ms. "5" gives 300000, a negative count 0.
  return std::clamp(Minutes, 0, MaxMinutes) * 60000;
}

bool IsSafeScoringFileExt(const std::string& FileExt) {
  if (FileExt == "." || FileExt == "..") return false;
  // The length 3 is needed to get the NUL byte into the set; without it the string would end
  // before that byte.
  return FileExt.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string ScoringFileNameFor(const std::string& Folder, const std::string& Stem, const std::string& FileExt) {
  if (Stem.empty() || !IsSafeScoringFileExt(FileExt)) return {};
  std::string Base = Stem;
  if (const size_t Slash = Base.find_last_of("/\\"); Slash != std::string::npos) Base.erase(0, Slash + 1);
  // Only the last extension goes, and a leading dot does not count as one: "night1.edf" with the
  // extension "AB" becomes "night1_AB.edf", while ".night" keeps its whole name.
  if (const size_t Dot = Base.find_last_of('.'); Dot != std::string::npos && Dot > 0) Base.erase(Dot);
  // A stem that ends in a slash leaves nothing to name the file after.
  if (Base.empty()) return {};
  return PathJoin(Folder, Base + "_" + FileExt + ".edf");
}

std::string ScoringBaseNameRefusal(const std::string& Stem, const std::string& FileExt) {
  if (Stem.empty()) return "Please enter a basefilename: the manual analysis file is named after it.";
  const auto Refused = [&Stem](size_t Pos, const std::string& Why) {
    return "\"" + QuotedStretch(Stem, Pos) + "\" cannot be a basefilename: " + Why + ".";
  };
  for (size_t I = 0; I < Stem.size(); ++I) {
    // As a signed char, the bytes of UTF-8 letters would be negative and be refused as control
    // characters.
    const auto C = static_cast<unsigned char>(Stem[I]);
    if (C == '/' || C == '\\' || C < 0x20 || C == 0x7F)
      return Refused(I, "a file name cannot hold \"/\", \"\\\" or control characters");
  }
  if (Stem.front() == '.') return Refused(0, "a file name that starts with \".\" makes a hidden file");
  // Measures the finished name, including "_", the extension and ".edf", in bytes rather than
  // characters.
  if (ExtractFileName(ScoringFileNameFor("/", Stem, FileExt)).size() > MaxScoringFileNameBytes)
    return Refused(0, "the manual analysis file's name would be longer than " +
                          std::to_string(MaxScoringFileNameBytes) + " bytes");
  return {};
}

std::string ScoringFileIdentityRefusal(const std::string& ScoringFile, const std::vector<TScoringFileOther>& Others) {
  const auto Same = std::find_if(Others.begin(), Others.end(), [&ScoringFile](const TScoringFileOther& Other) {
    // The scorer's own file is let through only under exactly the same name. Another name that
    // leads to the same file is still refused, as is any match with an entry that is not the
    // scorer's.
    return !Other.FileName.empty() && IsSameFile(ScoringFile, Other.FileName) &&
           !(Other.ScorersFile && Other.FileName == ScoringFile);
  });
  if (Same == Others.end()) return {};
  return "The manual analysis file " + ScoringFile + " is the same file as " + Same->What + " " + Same->FileName +
         ": scoring would write into it.\r\n\r\nMove or rename " + ScoringFile + " to score this recording.";
}

std::string EpochDurationChoicesText(int32_t Setting) {
  std::string Text = "20 or 30s";
  // A setting of 10 gives "10, 20 or 30s"; 20 and 30 are already in the list and are not repeated.
  if (Setting != 20 && Setting != 30) Text = std::to_string(Setting) + ", " + Text;
  return Text;
}

std::string ScoringFileStagesRefusal(const TSleepStageEpochs& Epochs, const std::string& FileName,
                                     const std::vector<std::string>& Texts, int32_t Setting) {
  // Every branch returns a text, even the default one, so call this only once a fault has been
  // found.
  const std::string Words = SleepStageEpochsFaultText(Epochs, FileName, &Texts);
  const std::string Advice = "\r\n\r\n" + SleepStageRefusalAdvice(FileName);
  switch (Epochs.Fault) {
    case TSleepStageEpochsFault::NoDuration: return Words + Advice;
    case TSleepStageEpochsFault::OffGrid:
    case TSleepStageEpochsFault::BeforeFirstSample:
      return "The sleep annotations stored in the manual analysis\r\nfile are not aligned on epoch "
             "boundaries.\r\n\r\n" +
             Words + Advice;
    case TSleepStageEpochsFault::NotWholeSeconds:
      return "A sleep annotation stored in the manual analysis\r\nfile does not last a whole number of "
             "seconds.\r\n\r\n" +
             Words + Advice;
    case TSleepStageEpochsFault::NoEpoch:
      return "The hypnogram epoch duration used in the\r\nmanual analysis file is incorrect.\r\n\r\nThe epoch duration "
             "should be " +
             EpochDurationChoicesText(ScoringEpochOf(Setting)) + ".\r\n\r\n" + Words + Advice;
    default:
      return "The sleep annotations stored in the manual analysis\r\nfile cannot be read as a hypnogram.\r\n\r\n" +
             Words + Advice;
  }
}

long double AppliedAnnotationDuration(long double Duration, long double DurationMin, long double DurationMax,
                                      long double Selected) {
  // A negative Duration means that the selected length applies, and a negative limit means no
  // limit. With Duration -1, DurationMin 10 and Selected 4 the result is 10. The maximum is
  // applied last and wins if the two conflict.
  if (Duration >= 0) return Duration;
  long double Result = Selected;
  if (DurationMin >= 0 && Result < DurationMin) Result = DurationMin;
  if (DurationMax >= 0 && Result > DurationMax) Result = DurationMax;
  return Result;
}

namespace {

bool IsOrdinarySelection(const TQVCustomFilePanelSelection& S) { return S.Left < S.Right; }

}  // namespace

void ApplyEraserSelections(TPanelSelections& Selections) {
  for (;;) {
    // Each pass uses up one erasing entry and rebuilds the list, which invalidates the iterators,
    // so the search starts over.
    const auto Eraser = std::find_if(Selections.begin(), Selections.end(), IsErasingSelection);
    if (Eraser == Selections.end()) return;
    // An erasing entry runs backwards: its Right is the first erased column and its Left the last.
    const int32_t A = Eraser->Right;
    const int32_t B = Eraser->Left;
    const size_t EraserIndex = static_cast<size_t>(Eraser - Selections.begin());
    TPanelSelections Appended;
    std::vector<bool> Gone(Selections.size(), false);
    Gone[EraserIndex] = true;
    for (size_t I = 0; I < Selections.size(); ++I) {
      TQVCustomFilePanelSelection& S = Selections[I];
      if (!IsOrdinarySelection(S)) continue;
      // Entirely before or after the erased columns, so untouched.
      if ((S.Left < A && S.Right < A) || (S.Left > B && S.Right > B)) continue;
      if (S.Left < A) {
        if (S.Right <= B) {
          S.Right = A - 1;
        } else {
          // The erased columns lie inside the selection, which splits: erasing 10 to 20 from 5 to
          // 30 leaves 5 to 9 here and 21 to 30 in Appended. Appending to Selections itself would
          // invalidate S.
          TQVCustomFilePanelSelection Rest = S;
          Rest.Left = B + 1;
          S.Right = A - 1;
          Appended.push_back(Rest);
        }
      } else if (S.Right <= B) {
        // Wholly inside the erased columns.
        Gone[I] = true;
      } else {
        S.Left = B + 1;
      }
    }
    TPanelSelections Kept;
    for (size_t I = 0; I < Selections.size(); ++I)
      if (!Gone[I]) Kept.push_back(Selections[I]);
    Kept.insert(Kept.end(), Appended.begin(), Appended.end());
    Selections = std::move(Kept);
  }
}

void MergeSelections(TPanelSelections& Selections) {
  for (size_t I = 0; I < Selections.size(); ++I) {
    for (size_t J = I + 1; J < Selections.size();) {
      TQVCustomFilePanelSelection& A = Selections[I];
      const TQVCustomFilePanelSelection& B = Selections[J];
      // Edges are inclusive: in the same rows, 10 to 20 and 20 to 30 merge into 10 to 30, while 21
      // to 30 stays apart.
      const bool Apart = B.Right < A.Left || B.Left > A.Right || B.Bottom < A.Top || B.Top > A.Bottom;
      if (Apart) {
        ++J;
        continue;
      }
      A.Left = std::min(A.Left, B.Left);
      A.Top = std::min(A.Top, B.Top);
      A.Right = std::max(A.Right, B.Right);
      A.Bottom = std::max(A.Bottom, B.Bottom);
      // The next entry moves into place J, so J stays as it is. A precedes the erased entry and
      // its reference remains valid.
      Selections.erase(Selections.begin() + static_cast<std::ptrdiff_t>(J));
    }
  }
}

void ClipSelections(TPanelSelections& Selections, int32_t DataLeft, int32_t DataRight) {
  for (TQVCustomFilePanelSelection& S : Selections) {
    if (!IsOrdinarySelection(S)) continue;
    // A selection wholly outside the data collapses to zero width and then no longer counts as
    // ordinary: 10 to 40 clipped to 50 to 500 becomes 50 to 50. DataLeft must not exceed
    // DataRight, as std::clamp requires.
    S.Left = std::clamp(S.Left, DataLeft, DataRight);
    S.Right = std::clamp(S.Right, DataLeft, DataRight);
  }
}

int32_t SelectionPercentage(const TPanelSelections& Selections, int32_t DataWidth) {
  if (DataWidth <= 0) return 0;
  int64_t Sum = 0;
  for (const TQVCustomFilePanelSelection& S : Selections)
    if (IsOrdinarySelection(S)) Sum += S.Right - S.Left;
  // Widths of 100 and 200 in a data width of 800 make 37.5, returned as 38. The result is not
  // capped at 100.
  return static_cast<int32_t>(RoundAwayFromZero(static_cast<long double>(Sum) / DataWidth * 100.0L));
}

bool RemoveOverlappingAnnotations(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                                  long double Duration, long double Onset) {
  if (List.Count() == 0) return false;
  const std::string Plain = StripAnnotationTag(Text);
  // A standard text replaces annotations of its whole group, any other text only those with the
  // same text. Tags are stripped on both sides before comparing.
  const bool Standard = CodeOfText(Plain) != -1;
  const long double End = Onset + Duration;
  bool Deleted = false;
  for (int32_t I = 0; I < List.Count();) {
    const TEDFPlusAnnotation* A = List.Items(I);
    // Stopping here relies on the list being ordered by onset: nothing after this entry can start
    // early enough to overlap.
    if (A == nullptr || A->Onset() > End) break;
    const std::string Its = StripAnnotationTag(A->Text());
    const bool Same = Standard ? SameGroupText(Plain, Its) : SameText(Its, Plain);
    const long double ItsEnd = A->Onset() + A->Duration();
    // Three cases: it starts inside the new span, it ends inside it, or it encloses it. The bounds
    // are inclusive.
    const bool Overlaps = (A->Onset() >= Onset && A->Onset() <= End) || (ItsEnd >= Onset && ItsEnd <= End) ||
                          (Onset >= A->Onset() && End <= ItsEnd);
    if (A->AnnotationSignal() == Signal && Same && Overlaps) {
      List.Delete(I);
      Deleted = true;
    } else {
      ++I;
    }
  }
  return Deleted;
}

}  // namespace quorvel
