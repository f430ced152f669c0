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

bool HasExponent(std::string_view T) { return T.find_first_of("Ee") != std::string_view::npos; }

// Removes blanks and control characters (bytes up to 32) at both ends.
std::string_view TrimView(std::string_view S) {
  size_t B = 0;
  size_t E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

// An optional sign followed by a decimal number ("." as decimal point, optional
// exponent), the whole text; locale-independent.
bool ConvertTALNumber(std::string_view T, long double& Value) {
  bool Negative = false;
  if (!T.empty() && (T[0] == '+' || T[0] == '-')) {
    Negative = T[0] == '-';
    T.remove_prefix(1);
  }
  if (T.empty() || T[0] == '+' || T[0] == '-') return false;
  long double V = 0;
  auto [Ptr, Ec] = std::from_chars(T.data(), T.data() + T.size(), V, std::chars_format::general);
  if (Ec != std::errc() || Ptr != T.data() + T.size() || !std::isfinite(V)) return false;
  Value = Negative ? -V : V;
  return true;
}

}  // namespace

// The parser's access to the fields that only parsing sets.
class TTALCodec {
 public:
  static bool ParseTAL(TEDFPlusAnnotationDataBlock& Block, TCustomEDFplusAnnotationList& List, const std::string& Text,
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
bool TTALCodec::ParseTAL(TEDFPlusAnnotationDataBlock& Block, TCustomEDFplusAnnotationList& List,
                         const std::string& Text, int32_t Signal, int32_t Index, bool First) {
  if (Text.empty() || Text.find_first_of("\x14\x15") == std::string::npos || Text.back() != TALTextEnd) {
    Block.AddTALError(Signal, Text, TALErrNotATAL);
    return false;
  }
  bool HasDuration = Text.find(TALDurationMark) != std::string::npos;
  std::string_view Rest = Text;

  size_t P = Rest.find_first_of("\x14\x15");
  std::string_view OnsetToken = TrimView(Rest.substr(0, P));
  Rest.remove_prefix(P + 1);
  if (OnsetToken.empty() || !AllTALNumberChars(OnsetToken) || (OnsetToken[0] != '+' && OnsetToken[0] != '-')) {
    Block.AddTALError(Signal, Text, TALErrOnset);
    return false;
  }
  if (HasExponent(OnsetToken)) Block.AddTALError(Signal, Text, TALErrOnset);
  long double Onset = 0;
  if (!ConvertTALNumber(OnsetToken, Onset) || !IsTALTime(Onset)) {
    Block.AddTALError(Signal, Text, TALErrOnset);
    return false;
  }

  long double Duration = 0;
  if (HasDuration) {
    size_t Q = Rest.find(TALTextEnd);  // found: the text ends with byte 20
    std::string_view DurationToken = TrimView(Rest.substr(0, Q));
    Rest.remove_prefix(Q + 1);
    if (!AllTALNumberChars(DurationToken)) {
      Block.AddTALError(Signal, Text, TALErrDuration);
      return false;
    }
    if (HasExponent(DurationToken) || DurationToken.find_first_of("+-") != std::string_view::npos) {
      Block.AddTALError(Signal, Text, TALErrDuration);
    }
    if (!ConvertTALNumber(DurationToken, Duration) || !IsTALTime(Duration)) {
      Block.AddTALError(Signal, Text, TALErrDuration);
      return false;
    }
  }

  bool FirstText = true;
  while (!Rest.empty()) {
    size_t Q = Rest.find(TALTextEnd);
    std::string AnnotationText(TrimView(Rest.substr(0, Q)));
    Rest.remove_prefix(Q + 1);
    if (First && FirstText && Signal == 0) {
      if (!AnnotationText.empty() || HasDuration) {
        Block.AddTALError(Signal, Text, TALErrTimeKeeping);
        return false;
      }
      Block.FRecordOnset = Onset;
      List.BlocksChanged();
    } else if (First && FirstText) {
      if (AnnotationText.empty() && !HasDuration) Block.AddTALError(Signal, Text, TALErrEmptyFirst);
      TEDFPlusAnnotation* A = List.AppendParsed(Block, std::move(AnnotationText), Signal, Duration, Onset);
      A->FOrderKey = Index;
    } else {
      TEDFPlusAnnotation* A = List.AppendParsed(Block, std::move(AnnotationText), Signal, Duration, Onset);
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

TTALWriteResult WriteTALs(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t Signal) {
  TTALWriteResult R;
  if (Buffer != nullptr && Signal == 0 && !Block.ParseFailed()) Block.ClearTALErrors();
  if (Block.ParseFailed()) {
    // The record holds TALs that could not be read; rewriting it would lose them.
    R.Refused = true;
    return R;
  }
  TCustomEDFplusAnnotationList* List = Block.List();
  int32_t Position = 0;
  bool Stopped = false;
  auto Emit = [&](const std::string& TAL) {
    int32_t Needed = static_cast<int32_t>(TAL.size()) + 1;
    R.Count += Needed;
    if (Buffer == nullptr || Stopped) return;
    if (Needed > Length - Position) {
      Block.AddTALError(Signal, TAL, TALErrNoRoom);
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
    if (!std::isfinite(Block.RecordOnset())) {
      Block.AddTALError(Signal, std::string(), TALErrTimeKeeping);
      R.Refused = true;
      return R;
    }
    Current = FormatTALOnset(Block.RecordOnset(), 15) + TALTextEnd + TALTextEnd;
    HaveCurrent = true;
    LastOnset = Block.RecordOnset();
    // The time-keeping TAL spells its onset with 15 digits: an annotation joins it only
    // when that loses nothing of its onset.
    Joinable = FormatTALNumber(LastOnset, 15) == FormatTALNumber(LastOnset, 18);
  }
  if (List != nullptr) {
    std::lock_guard<std::recursive_mutex> Guard(List->AnnotationsLock());
    for (const TEDFPlusAnnotation* A : List->AnnotationsOfRecordLocked(Block.DataRecord(), Signal)) {
      if (!IsValidAnnotationText(A->Text())) {
        Block.AddTALError(Signal, A->Text(), TALErrNotATAL);
        R.Refused = true;
        continue;
      }
      if (!std::isfinite(A->Onset()) || !std::isfinite(A->Duration())) {
        Block.AddTALError(Signal, A->Text(), std::isfinite(A->Onset()) ? TALErrDuration : TALErrOnset);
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
  }
  if (HaveCurrent) Emit(Current);
  if (Buffer != nullptr && !Stopped && Position < Length) std::memset(Buffer + Position, 0, Length - Position);
  return R;
}

}  // namespace

bool ParseTALBlock(TEDFPlusAnnotationDataBlock& Block, const uint8_t* Bytes, int32_t Count, int32_t AnnotationSignal) {
  TCustomEDFplusAnnotationList* List = Block.List();
  if (List == nullptr) return false;
  // Blocks lock before annotations lock, as everywhere; the whole record is added at
  // once so that no other thread sees it half-parsed or unsorted.
  std::lock_guard<std::recursive_mutex> BlocksGuard(List->BlocksLock());
  std::lock_guard<std::recursive_mutex> Guard(List->AnnotationsLock());
  TTALCodec::StartParse(Block, AnnotationSignal);
  bool Ok = true;
  bool Stopped = false;
  std::string Current;
  int32_t Index = 0;
  for (int32_t I = 0; I < Count; ++I) {
    char C = static_cast<char>(Bytes[I]);
    if (C != 0) {
      Current.push_back(C);
    } else if (!Current.empty()) {
      if (!TTALCodec::ParseTAL(Block, *List, Current, AnnotationSignal, Index, Index == 0)) {
        Ok = false;
        Stopped = true;
        break;
      }
      ++Index;
      Current.clear();
    }
  }
  if (!Stopped && !Current.empty()) {
    Block.AddTALError(AnnotationSignal, Current, TALErrUnterminated);
    Ok = false;
  }
  TTALCodec::EndParse(Block, Ok);
  List->SortIfNotUpdating();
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
