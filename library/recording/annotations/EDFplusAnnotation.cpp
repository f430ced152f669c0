// The annotation and data-block objects of an annotation list: their setters, the
// modified state and the single-precision test of whether a time lies in a record.
#include "recording/annotations/EDFplusAnnotation.h"

#include "recording/annotations/EDFplusAnnotationList.h"

#include "foundation/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

namespace {

// Equal within max(1e-16, 1e-16 x the smaller magnitude).
bool SameValue(long double A, long double B) { return CompareFloatEps(A, B, 0) == 0; }

}  // namespace

// The length 3 is passed because a view made from the bare literal would end at its leading byte
// 0, leaving nothing to search for and letting every text through. An empty text is valid.
bool IsValidAnnotationText(std::string_view Text) {
  return Text.find_first_of(std::string_view("\0\x14\x15", 3)) == std::string_view::npos;
}

std::string_view AnnotationTextAsRead(std::string_view Text) {
  size_t B = 0;
  // The casts below keep UTF-8 bytes from 128 up out of the trimming where char is signed and they
  // would compare as negative. A text of blanks only comes back empty, and the result views the
  // caller's bytes, so it must not outlive them.
  size_t E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) <= ' ') --E;
  return Text.substr(B, E - B);
}

namespace {

// Text as AnnotationTextAsRead gives it; one that needs no trimming (every text the reader gives) is kept without a
// copy.
std::string AsRead(std::string Text) {
  const std::string_view Read = AnnotationTextAsRead(Text);
  if (Read.size() == Text.size()) return Text;
  // Read views the parameter, which ends with this call, so the trimmed part must be copied.
  return std::string(Read);
}

}  // namespace

TEDFPlusAnnotation::TEDFPlusAnnotation(TCustomEDFplusAnnotationList* List, int32_t AnnotationSignal, std::string Text,
                                       long double Duration, long double Onset, int32_t DataRecord)
    : FText(AsRead(std::move(Text))),
      FAnnotationSignal(AnnotationSignal),
      FDataRecord(DataRecord),
      FDuration(Duration),
      FOnset(Onset),
      FList(List) {}

void TEDFPlusAnnotation::SetText(const std::string& Text) {
  if (Text == FText) return;
  // Checked on the untrimmed text: bytes 0, 20 and 21 are below 32, so trimming first would
  // silently drop them at either end instead of refusing the text.
  if (!IsValidAnnotationText(Text)) {
    throw EEDFplusTAL("Annotation text contains a byte (0, 20 or 21) that a TAL cannot hold");
  }
  // The text the file will hold is the one that counts: " Sleep stage 2" is a stage there.
  const std::string_view Read = AnnotationTextAsRead(Text);
  // With "N2" stored, " N2 " passes the first comparison but ends here, unmodified and without
  // asking the gate.
  if (Read == FText) return;
  if (FList != nullptr) {
    // A text made a stage, or a stage's text changed, is a stage edit.
    FList->RequireStageGate(FText, "renamed");
    // Both the old and the new text go through the gate before FText is assigned, so an exception
    // from either leaves the annotation as it was.
    FList->RequireStageGate(Read, "made");
  }
  FText = std::string(Read);
  FModified = true;
}

void TEDFPlusAnnotation::SetOnset(long double Onset) {
  if (SameValue(Onset, FOnset)) return;
  if (!std::isfinite(Onset)) throw EEDFplusTAL("Invalid annotation onset");
  if (FList != nullptr) {
    FList->RequireStageGate(FText, "moved");
    FList->OnsetChanging(this, Onset);
  } else {
    // Only an annotation without a list writes its onset here; otherwise OnsetChanging gets the
    // annotation and the new value.
    FOnset = Onset;
  }
  FModified = true;
}

void TEDFPlusAnnotation::SetDuration(long double Duration) {
  if (Duration == FDuration) return;
  // NaN equals nothing, so it gets past the comparison above and is refused here.
  if (!std::isfinite(Duration)) throw EEDFplusTAL("Invalid annotation duration");
  if (FList != nullptr) {
    FList->RequireStageGate(FText, "resized");
    FList->DurationChanging(Duration);
  }
  // Unlike the onset, the duration is assigned here with or without a list.
  FDuration = Duration;
  FModified = true;
}

IHPDateTime TEDFPlusAnnotation::GetOnsetDateTime() const {
  return FList != nullptr ? CopyHPDateTimePlusSeconds(FList->StartDateTime(), FOnset) : nullptr;
}

IHPDateTime TEDFPlusAnnotation::GetEndDateTime() const {
  return FList != nullptr ? CopyHPDateTimePlusSeconds(FList->StartDateTime(), FOnset + FDuration) : nullptr;
}

TEDFPlusAnnotationDataBlock::TEDFPlusAnnotationDataBlock(TCustomEDFplusAnnotationList* List, long double Onset,
                                                         int32_t DataRecord)
    : FDataRecord(DataRecord), FRecordOnset(Onset), FList(List) {}

void TEDFPlusAnnotationDataBlock::SetRecordOnset(long double X) {
  if (std::isnan(X)) return;
  // An unknown (NaN) onset skips the comparison, so the first real number is stored and marks the
  // block modified.
  if (!std::isnan(FRecordOnset) && SameValue(X, FRecordOnset)) return;
  FRecordOnset = X;
  FModified = true;
  if (FList != nullptr) FList->BlocksChanged();
}

void TEDFPlusAnnotationDataBlock::SetModified(bool V) {
  FModified = V;
  // IsModified also asks the annotations of the record, so clearing the block's own flag alone
  // could leave it answering true.
  if (!V && FList != nullptr) FList->ClearModifiedOfRecord(FDataRecord);
}

bool TEDFPlusAnnotationDataBlock::IsModified() const {
  if (FModified) return true;
  return FList != nullptr && FList->AnyModifiedInRecord(FDataRecord);
}

void TEDFPlusAnnotationDataBlock::AddTALError(int32_t AnnotationSignal, const std::string& Text, int32_t Code) {
  // Code 5 sets bit value 32 and keeps the bits already there. A code outside 0 to 15 has no bit
  // in the 16-bit set but is still remembered and reported.
  if (Code >= 0 && Code < 16) FTALErrors.fetch_or(static_cast<uint16_t>(1u << Code), std::memory_order_relaxed);
  FLastTALError = Code;
  if (FList != nullptr && FList->OnTALError) {
    std::string T = Text;
    FList->OnTALError(this, FDataRecord, Code, T, AnnotationSignal);
  }
}

bool TEDFPlusAnnotationDataBlock::ContainsTime(long double X) const {
  if (FList == nullptr || !(FList->RecordDuration() > 0)) return false;
  float Xf = static_cast<float>(X);
  float Start = static_cast<float>(FRecordOnset);
  float End = Start + static_cast<float>(FList->RecordDuration());
  // Written as a negation so that a NaN time or an unknown record onset counts as outside.
  if (!(Xf >= Start && Xf <= End)) return false;
  // The margin before the end grows with the time. For a record from 30 to 60 s it is about 0.006
  // s near the end: 59.99 is inside, 59.995 already counts as the end and is outside.
  float Tolerance = std::max(1e-4f, 1e-4f * std::min(std::fabs(Xf), std::fabs(End)));
  return !(std::fabs(Xf - End) <= Tolerance);
}

bool TEDFPlusAnnotationDataBlock::ContainsDateTime(const IHPDateTime& T) const {
  if (FList == nullptr || !T || !FList->StartDateTime()) return false;
  return ContainsTime(T->SecondsSince(FList->StartDateTime()));
}

}  // namespace quorvel
