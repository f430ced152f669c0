// Header layout offsets, the raw header records, the text rule and the base of the
// typed header records.
#include "recording/edf/EDFHeader.h"

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// Computes where header fields lie, keeps raw texts cut to field width and gives the typed records
// their shared validity and change tracking. Offsets and SetField draw on the same width tables,
// so positions and cuts agree. StoreText stores a text and returns its validity, which FieldValid
// reports only once it has been passed to SetFieldValid. Strict mode feeds that text rule, so
// changing it makes a record validate itself again.
int32_t EDFMainFieldOffset(int32_t Index) {
  int32_t Offset = 0;
  // Index 3 gives 8 + 80 + 80 = 168; an index of 10 or more gives the full 256.
  for (int32_t I = 0; I < Index && I < EDFMainFieldCount; ++I) Offset += EDFMainFieldWidths[static_cast<size_t>(I)];
  return Offset;
}

int64_t EDFSignalFieldOffset(int32_t Index, int32_t SignalCount, int32_t Signal) {
  int64_t Before = 0;
  for (int32_t I = 0; I < Index && I < EDFSignalFieldCount; ++I) Before += EDFSignalFieldWidths[static_cast<size_t>(I)];
  // Field 2 of signal 1 among 3 signals: 256 + 3 * (16 + 80) + 1 * 8 = 552. The call to at()
  // throws for an index outside the table.
  return EDFMainHeaderSize + static_cast<int64_t>(SignalCount) * Before +
         static_cast<int64_t>(Signal) * EDFSignalFieldWidths.at(static_cast<size_t>(Index));
}

void TEDFFileInfoRaw::SetField(int32_t Index, std::string_view Text) {
  // The checked at() throws on a bad index before the unchecked access below; a text shorter than
  // the width is kept unpadded.
  const auto Width = static_cast<size_t>(EDFMainFieldWidths.at(static_cast<size_t>(Index)));
  FFields[static_cast<size_t>(Index)] = std::string(Text.substr(0, Width));
}

void TEDFSignalInfoRaw::SetField(int32_t Index, std::string_view Text) {
  const auto Width = static_cast<size_t>(EDFSignalFieldWidths.at(static_cast<size_t>(Index)));
  FFields[static_cast<size_t>(Index)] = std::string(Text.substr(0, Width));
}

bool EDFTextFieldValid(std::string_view Text, bool Strict) {
  if (!Strict) return true;
  for (char C : Text) {
    const auto U = static_cast<unsigned char>(C);
    if (U < 32 || U > 126) return false;
  }
  return !EDFBeginsWithBlank(Text);
}

std::string EDFTrimRight(std::string_view Text) {
  size_t N = Text.size();
  while (N > 0 && Text[N - 1] == ' ') --N;
  return std::string(Text.substr(0, N));
}

std::string EDFTrim(std::string_view Text) { return Trim(Text); }

// Value is left alone when the first test fails, because TryStrToInt is then not called.
bool EDFTryInt32(std::string_view Text, int32_t& Value) { return IsInt32Str(Text) && TryStrToInt(Trim(Text), Value); }

bool EDFTryFloat(std::string_view Text, long double& Value, char DecimalSeparator, char ThousandSeparator) {
  // Only the two separators take part in reading a number; one settings record per
  // thread spares copying the user's settings for every header field.
  thread_local TFormatSettings Settings;
  // Both separators are set on every call, since the last call on this thread may have used
  // others.
  Settings.DecimalSeparator = DecimalSeparator;
  Settings.ThousandSeparator = ThousandSeparator;
  return TryStrToFloat(Text, Value, Settings);
}

// A text that is blank throughout has no leading blank.
bool EDFBeginsWithBlank(std::string_view Text) { return !HasNoLeadingBlank(Text); }

// Every field starts out invalid until a read marks it otherwise.
TCustomEDFFileHeaderInfo::TCustomEDFFileHeaderInfo(TCustomBaseEDFFile* Owner, int32_t FieldCountValue)
    : FOwner(Owner), FFieldValid(static_cast<size_t>(FieldCountValue), false) {}

bool TCustomEDFFileHeaderInfo::FieldValid(int32_t Index) const { return StoredFieldValid(Index); }

void TCustomEDFFileHeaderInfo::SetStrict(bool Value) {
  if (FStrict == Value) return;
  // The flag has to change before Revalidate, as StoreText judges texts by it.
  FStrict = Value;
  Revalidate();
}

bool TCustomEDFFileHeaderInfo::AllFieldsValid() const {
  for (int32_t I = 0; I < FieldCount(); ++I) {
    if (!FieldValid(I)) return false;
  }
  return true;
}

void TCustomEDFFileHeaderInfo::SetFieldValid(int32_t Index, bool Valid) {
  // An index out of range is ignored here and reported as invalid by StoredFieldValid, whereas the
  // raw records throw.
  if (Index >= 0 && static_cast<size_t>(Index) < FFieldValid.size()) FFieldValid[static_cast<size_t>(Index)] = Valid;
}

bool TCustomEDFFileHeaderInfo::StoredFieldValid(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FFieldValid.size() && FFieldValid[static_cast<size_t>(Index)];
}

void TCustomEDFFileHeaderInfo::ClearFieldValidity() { FFieldValid.assign(FFieldValid.size(), false); }

bool TCustomEDFFileHeaderInfo::StoreText(std::string& Stored, std::string_view Text) {
  std::string Trimmed = EDFTrimRight(Text);
  // Trailing blanks alone are no change: "EEG  " over a stored "EEG" leaves the modified flag as
  // it was. An invalid text is stored too.
  if (Trimmed != Stored) {
    Stored = std::move(Trimmed);
    FModified = true;
  }
  return EDFTextFieldValid(Text, FStrict);
}

bool TCustomEDFFileHeaderInfo::TryParseNumber(std::string_view Text, long double& Value) const {
  return EDFTryFloat(Text, Value, FDecimalSeparator, FThousandSeparator);
}

}  // namespace quorvel
