// Parsing and writing of time-stamped annotation lists. The parser follows the TAL
// grammar byte by byte and reports every deviation as a TAL error of the block; the
// writer produces the canonical form (fixed-notation numbers, equal onset and duration
// sharing one TAL) and never writes a TAL partly.
#include "recording/annotations/TALCodec.h"

#include "recording/annotations/EDFplusAnnotationList.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

namespace quorvel {

namespace {

bool IsTALNumberChar(char C) {
  return (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == 'E' || C == 'e';
}

bool AllTALNumberChars(std::string_view T) {
  for (char C : T) {
    if (!IsTALNumberChar(C)) return false;
  }
  return true;
}

bool HasAnyOf(std::string_view T, char A, char B) {
  for (char C : T) {
    if (C == A || C == B) return true;
  }
  return false;
}

bool HasExponent(std::string_view T) { return HasAnyOf(T, 'E', 'e'); }

// Where the onset of a TAL ends: its first byte 20 or 21 (npos when it has none).
size_t OnsetEnd(std::string_view T) {
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] == TALTextEnd || T[I] == TALDurationMark) return I;
  }
  return std::string_view::npos;
}

// The onset and duration of a TAL are read without blanks and control characters at their ends, as its texts are.
std::string_view TrimView(std::string_view S) { return AnnotationTextAsRead(S); }

// Powers of ten that extended precision holds exactly (5^27 < 2^64).
constexpr int ExactPowersOfTen = 27;
constexpr long double PowerOfTen[ExactPowersOfTen + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Plain decimals ("12", "0.125", ".5", "3."; no sign, no exponent) of at most 19
// significant digits and at most 27 places: the digits as an integer, which 64 bits hold
// exactly, times or divided by an exact power of ten is one correctly rounded operation,
// so the result equals that of a correctly rounding conversion of the text. False for
// every other text, which then goes the general way.
bool ConvertPlainDecimal(std::string_view T, long double& Value) {
  uint64_t Digits = 0;
  int Significant = 0;
  int Scale = 0;         // the value is Digits x 10^Scale
  int PendingZeros = 0;  // zeros after the last nonzero digit, not yet in Digits
  bool AnyDigit = false;
  bool Point = false;
  for (char C : T) {
    if (C == '.') {
      if (Point) return false;
      Point = true;
      continue;
    }
    if (C < '0' || C > '9') return false;
    AnyDigit = true;
    if (Point) --Scale;
    if (C == '0') {
      // Leading zeros count for nothing; others wait until a nonzero digit follows, so
      // that trailing zeros never use up the 19 digits.
      if (Significant > 0) ++PendingZeros;
      continue;
    }
    if (Significant + PendingZeros + 1 > 19) return false;
    for (; PendingZeros > 0; --PendingZeros, ++Significant) Digits *= 10;
    Digits = Digits * 10 + static_cast<uint64_t>(C - '0');
    ++Significant;
  }
  if (!AnyDigit) return false;
  // Trailing zeros of the integer part scale up; those of the fraction were counted in
  // Scale already and are undone here.
  Scale += PendingZeros;
  if (Scale < -ExactPowersOfTen || Scale > ExactPowersOfTen) return false;
  const auto M = static_cast<long double>(Digits);
  Value = Scale < 0 ? M / PowerOfTen[-Scale] : M * PowerOfTen[Scale];
  return true;
}

}  // namespace

bool ParseTALNumber(std::string_view T, long double& Value) {
  bool Negative = false;
  if (!T.empty() && (T[0] == '+' || T[0] == '-')) {
    Negative = T[0] == '-';
    T.remove_prefix(1);
  }
  if (T.empty() || T[0] == '+' || T[0] == '-') return false;
  long double V = 0;
  if (!ConvertPlainDecimal(T, V)) {
    auto [Ptr, Ec] = std::from_chars(T.data(), T.data() + T.size(), V, std::chars_format::general);
    if (Ec != std::errc() || Ptr != T.data() + T.size() || !std::isfinite(V)) return false;
  }
  Value = Negative ? -V : V;
  return true;
}

// The parser's access to the fields that only parsing sets.
class TTALCodec {
 public:
  static bool ParseTAL(TEDFPlusAnnotationDataBlock& Block, TCustomEDFplusAnnotationList& List, std::string_view Text,
                       int32_t Signal, int32_t Index, bool First);
  static void StartParse(TEDFPlusAnnotationDataBlock& Block, int32_t Signal) {
    if (Signal == 0) {
      Block.ClearTALErrors();
      Block.FParseFailed = false;
    }
  }
  static void EndParse(TEDFPlusAnnotationDataBlock& Block, bool Ok) {
    // The error that stopped this signal's parse is the last one raised; an earlier
    // signal's failure of the same record is kept.
    if (!Ok && !Block.FParseFailed) Block.FParseFailure = Block.FLastTALError;
    if (!Ok) Block.FParseFailed = true;
    Block.FModified = false;
    Block.FLoaded = true;
  }
};

// Parses one TAL (the text between two 0 bytes). Index is the TAL's position in this
// signal's bytes; First marks index 0.
bool TTALCodec::ParseTAL(TEDFPlusAnnotationDataBlock& Block, TCustomEDFplusAnnotationList& List, std::string_view Text,
                         int32_t Signal, int32_t Index, bool First) {
  // The TAL as the error reports show it, made only when one is raised.
  auto Fail = [&](int32_t Code) { Block.AddTALError(Signal, std::string(Text), Code); };
  // A TAL ends with byte 20, so it holds a separator whenever that holds.
  if (Text.empty() || Text.back() != TALTextEnd) {
    Fail(TALErrNotATAL);
    return false;
  }
  const bool HasDuration = Text.find(TALDurationMark) != std::string_view::npos;
  std::string_view Rest = Text;

  size_t P = OnsetEnd(Rest);
  std::string_view OnsetToken = TrimView(Rest.substr(0, P));
  Rest.remove_prefix(P + 1);
  if (OnsetToken.empty() || !AllTALNumberChars(OnsetToken) || (OnsetToken[0] != '+' && OnsetToken[0] != '-')) {
    Fail(TALErrOnset);
    return false;
  }
  if (HasExponent(OnsetToken)) Fail(TALErrOnset);
  long double Onset = 0;
  if (!ParseTALNumber(OnsetToken, Onset) || !IsTALTime(Onset)) {
    Fail(TALErrOnset);
    return false;
  }

  long double Duration = 0;
  if (HasDuration) {
    size_t Q = Rest.find(TALTextEnd);  // found: the text ends with byte 20
    std::string_view DurationToken = TrimView(Rest.substr(0, Q));
    Rest.remove_prefix(Q + 1);
    if (!AllTALNumberChars(DurationToken)) {
      Fail(TALErrDuration);
      return false;
    }
    if (HasExponent(DurationToken) || HasAnyOf(DurationToken, '+', '-')) {
      Fail(TALErrDuration);
    }
    if (!ParseTALNumber(DurationToken, Duration) || !IsTALTime(Duration)) {
      Fail(TALErrDuration);
      return false;
    }
    // A duration has no sign: a negative one (reported above) would be shown, counted in
    // reports and then left out when the record is written (a TAL holds a positive
    // duration only), so it reads as none from the start.
    if (Duration < 0) Duration = 0;
  }

  bool FirstText = true;
  while (!Rest.empty()) {
    size_t Q = Rest.find(TALTextEnd);
    // Each text as the one normalisation of annotation texts reads it, which the annotations in memory hold too.
    std::string_view AnnotationText = AnnotationTextAsRead(Rest.substr(0, Q));
    Rest.remove_prefix(Q + 1);
    if (First && FirstText && Signal == 0) {
      if (!AnnotationText.empty() || HasDuration) {
        Fail(TALErrTimeKeeping);
        return false;
      }
      Block.FRecordOnset = Onset;
      List.BlocksChanged();
    } else if (First && FirstText) {
      if (AnnotationText.empty() && !HasDuration) Fail(TALErrEmptyFirst);
      TEDFPlusAnnotation* A = List.AppendParsed(Block, std::string(AnnotationText), Signal, Duration, Onset);
      A->FOrderKey = Index;
    } else {
      TEDFPlusAnnotation* A = List.AppendParsed(Block, std::string(AnnotationText), Signal, Duration, Onset);
      A->FOrderKey = List.CountLocked() - 1;
    }
    FirstText = false;
  }
  return true;
}

namespace {

// The outcome of writing (or counting) the TALs of one block and signal.
struct TTALWriteResult {
  int32_t Count = 0;
  bool Refused = false;   // something in the block cannot be written at all
  bool Overflow = false;  // a TAL did not fit into the buffer
};

// Writes (or, without Buffer, counts) the TALs of Annotations in the order given: for signal 0 the time-keeping
// TAL of RecordOnset first, then one TAL per run of equal onset and duration. Fault(Text, Code) hears of every
// TAL error.
template <class TFault>
TTALWriteResult WriteTALRun(const TEDFPlusAnnotation* const* Annotations, size_t Count, long double RecordOnset,
                            uint8_t* Buffer, int32_t Length, int32_t Signal, TFault&& Fault) {
  TTALWriteResult R;
  int32_t Position = 0;
  bool Stopped = false;
  auto Emit = [&](const std::string& TAL) {
    int32_t Needed = static_cast<int32_t>(TAL.size()) + 1;
    R.Count += Needed;
    if (Buffer == nullptr || Stopped) return;
    if (Needed > Length - Position) {
      Fault(TAL, TALErrNoRoom);
      R.Overflow = true;
      Stopped = true;
      return;
    }
    std::memcpy(Buffer + Position, TAL.data(), TAL.size());
    Buffer[Position + Needed - 1] = 0;
    Position += Needed;
  };

  std::string Current;
  bool HaveCurrent = false;
  // Whether the next annotation may join the current TAL when its onset and duration
  // equal the last ones.
  bool Joinable = false;
  long double LastOnset = -LDBL_MAX;
  long double LastDuration = 0;
  if (Signal == 0) {
    if (!std::isfinite(RecordOnset)) {
      Fault(std::string(), TALErrTimeKeeping);
      R.Refused = true;
      return R;
    }
    Current = FormatTALOnset(RecordOnset, 15) + TALTextEnd + TALTextEnd;
    HaveCurrent = true;
    LastOnset = RecordOnset;
    // The time-keeping TAL spells its onset with 15 digits: an annotation joins it only
    // when that loses nothing of its onset.
    Joinable = FormatTALNumber(LastOnset, 15) == FormatTALNumber(LastOnset, 18);
  }
  for (size_t I = 0; I < Count; ++I) {
    const TEDFPlusAnnotation* A = Annotations[I];
    if (!IsValidAnnotationText(A->Text())) {
      Fault(A->Text(), TALErrNotATAL);
      R.Refused = true;
      continue;
    }
    if (!std::isfinite(A->Onset()) || !std::isfinite(A->Duration())) {
      Fault(A->Text(), std::isfinite(A->Onset()) ? TALErrDuration : TALErrOnset);
      R.Refused = true;
      continue;
    }
    if (!Joinable || A->Onset() != LastOnset || A->Duration() != LastDuration) {
      if (HaveCurrent) Emit(Current);
      Current = FormatTAL(A->Onset(), A->Duration(), A->Text());
      HaveCurrent = true;
      Joinable = true;
      LastOnset = A->Onset();
      LastDuration = A->Duration();
    } else {
      Current += A->Text();
      Current += TALTextEnd;
    }
  }
  if (HaveCurrent) Emit(Current);
  if (Buffer != nullptr && !Stopped && Position < Length) std::memset(Buffer + Position, 0, Length - Position);
  return R;
}

TTALWriteResult WriteTALs(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t Signal) {
  if (Buffer != nullptr && Signal == 0 && !Block.ParseFailed()) Block.ClearTALErrors();
  if (Block.ParseFailed()) {
    // The record holds TALs that could not be read; rewriting it would lose them.
    TTALWriteResult R;
    R.Refused = true;
    return R;
  }
  const auto Fault = [&](const std::string& Text, int32_t Code) { Block.AddTALError(Signal, Text, Code); };
  TCustomEDFplusAnnotationList* List = Block.List();
  if (List == nullptr) return WriteTALRun(nullptr, 0, Block.RecordOnset(), Buffer, Length, Signal, Fault);
  std::lock_guard<std::recursive_mutex> Guard(List->AnnotationsLock());
  const std::vector<const TEDFPlusAnnotation*> Annotations =
      List->AnnotationsOfRecordLocked(Block.DataRecord(), Signal);
  return WriteTALRun(Annotations.data(), Annotations.size(), Block.RecordOnset(), Buffer, Length, Signal, Fault);
}

}  // namespace

bool ParseTALBlock(TEDFPlusAnnotationDataBlock& Block, const uint8_t* Bytes, int32_t Count, int32_t AnnotationSignal) {
  TCustomEDFplusAnnotationList* List = Block.List();
  if (List == nullptr) return false;
  // Blocks lock before annotations lock, as everywhere; the whole record is added at
  // once so that no other thread sees it half-parsed. The list sorts its annotations in
  // when it is next looked at, so that reading many records costs one sort.
  std::lock_guard<std::recursive_mutex> BlocksGuard(List->BlocksLock());
  std::lock_guard<std::recursive_mutex> Guard(List->AnnotationsLock());
  TTALCodec::StartParse(Block, AnnotationSignal);
  bool Ok = true;
  int32_t Index = 0;
  const auto* Text = reinterpret_cast<const char*>(Bytes);
  // TALs are the runs of nonzero bytes; the zeros between them (the padding after the
  // last one above all) separate them and count for nothing.
  for (int32_t I = 0; I < Count;) {
    if (Text[I] == 0) {
      ++I;
      continue;
    }
    const auto* End = static_cast<const char*>(std::memchr(Text + I, 0, static_cast<size_t>(Count - I)));
    if (End == nullptr) {
      Block.AddTALError(AnnotationSignal, std::string(Text + I, static_cast<size_t>(Count - I)), TALErrUnterminated);
      Ok = false;
      break;
    }
    const std::string_view TAL(Text + I, static_cast<size_t>(End - (Text + I)));
    if (!TTALCodec::ParseTAL(Block, *List, TAL, AnnotationSignal, Index, Index == 0)) {
      Ok = false;
      break;
    }
    ++Index;
    I = static_cast<int32_t>(End - Text) + 1;
  }
  TTALCodec::EndParse(Block, Ok);
  return Ok;
}

int32_t WriteTALBlock(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal) {
  return WriteTALs(Block, Buffer, Length, AnnotationSignal).Count;
}

int32_t TALBytesNeeded(TEDFPlusAnnotationDataBlock& Block, int32_t AnnotationSignal) {
  TTALWriteResult R = WriteTALs(Block, nullptr, 0, AnnotationSignal);
  return R.Refused ? -1 : R.Count;
}

bool WriteTALsToBuffer(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal) {
  if (Buffer == nullptr || Length < 0) return false;
  TTALWriteResult R = WriteTALs(Block, Buffer, Length, AnnotationSignal);
  return !R.Refused && !R.Overflow && R.Count <= Length;
}

int32_t WriteAnnotationTALs(std::span<const TEDFPlusAnnotation* const> Annotations, long double RecordOnset,
                            uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal) {
  const TTALWriteResult R = WriteTALRun(Annotations.data(), Annotations.size(), RecordOnset, Buffer, Length,
                                        AnnotationSignal, [](const std::string&, int32_t) {});
  return R.Refused ? -1 : R.Count;
}

std::string FormatTALNumber(long double Value, int Digits) {
  if (Value == 0 || !std::isfinite(Value)) return "0";
  if (Digits < 1) Digits = 1;
  char Text[128];
  auto [Ptr, Ec] = std::to_chars(Text, Text + sizeof(Text), Value, std::chars_format::scientific, Digits - 1);
  if (Ec != std::errc()) return "0";
  std::string_view S(Text, static_cast<size_t>(Ptr - Text));
  std::string Result;
  if (S.front() == '-') {
    Result.push_back('-');
    S.remove_prefix(1);
  }
  size_t EPos = S.find('e');
  std::string Mantissa;
  for (char C : S.substr(0, EPos)) {
    if (C != '.') Mantissa.push_back(C);
  }
  int Exponent = 0;
  std::string_view ExponentText = S.substr(EPos + 1);
  if (!ExponentText.empty() && ExponentText.front() == '+') ExponentText.remove_prefix(1);
  std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Exponent);

  std::string IntegerPart;
  std::string Fraction;
  if (Exponent >= 0) {
    size_t IntegerDigits = static_cast<size_t>(Exponent) + 1;
    if (Mantissa.size() <= IntegerDigits) {
      IntegerPart = Mantissa + std::string(IntegerDigits - Mantissa.size(), '0');
    } else {
      IntegerPart = Mantissa.substr(0, IntegerDigits);
      Fraction = Mantissa.substr(IntegerDigits);
    }
  } else {
    IntegerPart = "0";
    Fraction = std::string(static_cast<size_t>(-Exponent - 1), '0') + Mantissa;
  }
  while (!Fraction.empty() && Fraction.back() == '0') Fraction.pop_back();
  Result += IntegerPart;
  if (!Fraction.empty()) {
    Result.push_back('.');
    Result += Fraction;
  }
  return Result;
}

std::string FormatTALOnset(long double Onset, int Digits) {
  std::string Number = FormatTALNumber(Onset, Digits);
  return Number.front() == '-' ? Number : "+" + Number;
}

std::string FormatTAL(long double Onset, long double Duration, const std::string& Text) {
  std::string Result = FormatTALOnset(Onset, 18);
  if (Duration > 0) {
    Result += TALDurationMark;
    Result += FormatTALNumber(Duration, 18);
  }
  Result += TALTextEnd;
  Result += Text;
  Result += TALTextEnd;
  return Result;
}

}  // namespace quorvel
