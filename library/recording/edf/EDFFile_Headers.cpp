// Reading the main and signal headers from a file object's stream and writing them back,
// invalid fields as blanks of their full width.
#include <string>

#include "recording/edf/EDFFile.h"
#include "foundation/NumberTexts.h"
#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Locale.h"

namespace quorvel {

// Cuts fixed-width header bytes into raw text records for the typed main and signal records to
// parse, and composes the same layout from those records again. ReadMainHeader has to run before
// ReadSignalHeaders, which takes the signal count and the has-data flag from FFileInfo. When the
// file is too short or a read fails, the records still exist, but no texts from the file reach
// them. For writing, the whole block is built first through AppendHeaderField, so FStreamLock is
// held just for the stream access.
void TCustomBaseEDFFile::ReadMainHeader() {
  ResetFileInfo();
  TEDFFileInfoRaw Raw;
  if (GetFileSize() >= EDFMainHeaderSize) {
    std::string Bytes(EDFMainHeaderSize, ' ');
    std::lock_guard Lock(FStreamLock);
    if (StreamReadAt(0, Bytes.data(), EDFMainHeaderSize)) {
      for (int32_t I = 0; I < EDFMainFieldCount; ++I) {
        Raw.SetField(I,
                     std::string_view(Bytes).substr(static_cast<size_t>(EDFMainFieldOffset(I)),
                                                    static_cast<size_t>(EDFMainFieldWidths[static_cast<size_t>(I)])));
      }
    }
  }
  FFileInfo->ReadFromRaw(Raw);
  const bool SignalsValid = FFileInfo->FieldValid(efiNumberOfSignals);
  // Every signal adds as many bytes as the main header has: 2 signals give (2 + 1) * 256 = 768. A
  // file of exactly 768 bytes is all header and has no data; one byte more counts as data.
  const int64_t HeaderSize = (static_cast<int64_t>(FFileInfo->NumberOfSignals()) + 1) * EDFSignalHeaderSize;
  FFileInfo->SetHasData(SignalsValid && GetFileSize() > HeaderSize);
}

void TCustomBaseEDFFile::ReadSignalHeaders() {
  FSignals.clear();
  int32_t Count = FFileInfo->NumberOfSignals();
  // A count field that was found invalid still yields signals as long as its raw text is an
  // integer; other text, such as blanks, yields none.
  if (!FFileInfo->FieldValid(efiNumberOfSignals) && !IsInt32Str(FFileInfo->RawFields().NumberOfSignals())) {
    Count = 0;
  }
  // A negative count would otherwise turn into a negative header size below.
  Count = std::max<int32_t>(Count, 0);
  for (int32_t I = 0; I < Count; ++I) {
    auto Signal = CreateSignalInfo();
    Signal->InitializeStrict(FStrict);
    FSignals.push_back(std::move(Signal));
  }
  const int64_t HeaderSize = (static_cast<int64_t>(Count) + 1) * EDFSignalHeaderSize;
  // In a file shorter than its signal headers the signals stay in the list unread, so the list
  // still matches the count.
  if (Count > 0 && GetFileSize() >= HeaderSize) {
    // The signal fields are stored field by field over all signals; read the block at once.
    std::string Bytes(static_cast<size_t>(HeaderSize - EDFMainHeaderSize), ' ');
    bool Read = false;
    {
      std::lock_guard Lock(FStreamLock);
      Read = StreamReadAt(EDFMainHeaderSize, Bytes.data(), static_cast<int64_t>(Bytes.size()));
    }
    if (Read) {
      for (int32_t S = 0; S < Count; ++S) {
        TEDFSignalInfoRaw Raw;
        for (int32_t F = 0; F < EDFSignalFieldCount; ++F) {
          // Bytes starts after the main header, hence the subtraction. With 2 signals, the
          // transducer (field 1) of signal 1 lies at 256 + 2 * 16 + 1 * 80 = 368 in the file and
          // at 112 in Bytes.
          const int64_t At = EDFSignalFieldOffset(F, Count, S) - EDFMainHeaderSize;
          Raw.SetField(
              F, std::string_view(Bytes).substr(static_cast<size_t>(At),
                                                static_cast<size_t>(EDFSignalFieldWidths[static_cast<size_t>(F)])));
        }
        FSignals[static_cast<size_t>(S)]->ReadFromRaw(Raw);
        FSignals[static_cast<size_t>(S)]->SetHasData(FFileInfo->HasData());
      }
    }
  }
  RecalcRecordSize();
}

// Appends exactly Width bytes whatever the text: longer text is cut, shorter text is padded, so
// "256" in a width of 8 gets five blanks. The fields that follow depend on this for their offsets.
void TCustomBaseEDFFile::AppendHeaderField(std::string& Out, bool Valid, std::string_view Text, int32_t Width) {
  const auto W = static_cast<size_t>(Width);
  std::string Field = Valid ? std::string(Text.substr(0, W)) : std::string();
  Field.resize(W, ' ');
  Out += Field;
}

void TCustomBaseEDFFile::WriteMainHeader() {
  const std::string Out = MainHeaderBytes();
  {
    std::lock_guard Lock(FStreamLock);
    StreamWriteAt(0, Out.data(), static_cast<int64_t>(Out.size()));
  }
  FFileInfo->SetModified(false);
}

// Field only appends; its index selects the validity flag and the width, not the position. The
// calls therefore have to stay in index order, and together they give 256 bytes.
std::string TCustomBaseEDFFile::MainHeaderBytes() const {
  const TCustomEDFFileInfo& Info = *FFileInfo;
  std::string Out;
  Out.reserve(EDFMainHeaderSize);
  const auto Field = [&](int32_t Index, std::string_view Text) {
    AppendHeaderField(Out, Info.FieldValid(Index), Text, EDFMainFieldWidths[static_cast<size_t>(Index)]);
  };
  Field(efiVersion, Info.Version());
  Field(efiPatient, Info.GetPatient());
  Field(efiRecording, Info.RecordingToWrite());
  // The date and time patterns each spell 8 characters, which is the full width of their fields.
  Field(efiStartDate, DateTimeToStrFmt("dd.mm.yy", EnglishLCID, Info.StartDate()));
  Field(efiStartTime, DateTimeToStrFmt("hh.nn.ss", EnglishLCID, Info.StartTimeOfDay()));
  Field(efiHeaderBytes, std::to_string(Info.HeaderBytes()));
  Field(efiReserved, Info.Reserved());
  Field(efiNumberOfRecords, std::to_string(Info.NumberOfRecords()));
  // The limit of 8 is the field's width; a longer number would lose its last characters in
  // AppendHeaderField.
  Field(efiRecordDuration, Info.FieldValid(efiRecordDuration)
                               ? FloatToStrMaxLen(Info.RecordDuration(), 8, FDecimalSeparator, FThousandSeparator)
                               : std::string());
  Field(efiNumberOfSignals, std::to_string(Info.NumberOfSignals()));
  return Out;
}

void TCustomBaseEDFFile::WriteSignalHeaders() {
  const std::string Out = SignalHeaderBytes();
  {
    std::lock_guard Lock(FStreamLock);
    StreamWriteAt(EDFMainHeaderSize, Out.data(), static_cast<int64_t>(Out.size()));
  }
  for (auto& Signal : FSignals) Signal->SetModified(false);
}

// The outer loop runs over fields and the inner one over signals, the order EDFSignalFieldOffset
// assumes. For 2 signals the block starts with 32 bytes of labels, then 160 bytes of transducers,
// and ends at 512 bytes. Without signals the result is empty.
std::string TCustomBaseEDFFile::SignalHeaderBytes() const {
  const auto Count = static_cast<int32_t>(FSignals.size());
  std::string Out;
  Out.reserve(static_cast<size_t>(Count) * EDFSignalHeaderSize);
  const auto Number = [this](const TCustomEDFSignalInfo& Signal, int32_t Index, double Value) {
    return Signal.FieldValid(Index) ? FloatToStrMaxLen(Value, 8, FDecimalSeparator, FThousandSeparator) : std::string();
  };
  for (int32_t F = 0; F < EDFSignalFieldCount; ++F) {
    const int32_t Width = EDFSignalFieldWidths[static_cast<size_t>(F)];
    for (const auto& Pointer : FSignals) {
      const TCustomEDFSignalInfo& S = *Pointer;
      std::string Text;
      switch (F) {
        case esiLabel: Text = S.Label(); break;
        case esiTransducer: Text = S.Transducer(); break;
        // A signal with IsLogFloat gets this marker in place of its stored dimension; the word
        // fills the 8-byte field exactly.
        case esiPhysicalDimension: Text = S.IsLogFloat() ? std::string("Filtered") : S.StoredPhysicalDimension(); break;
        case esiPhysicalMinimum: Text = Number(S, F, S.PhysicalMinimum()); break;
        case esiPhysicalMaximum: Text = Number(S, F, S.PhysicalMaximum()); break;
        case esiDigitalMinimum: Text = std::to_string(S.DigitalMinimum()); break;
        case esiDigitalMaximum: Text = std::to_string(S.DigitalMaximum()); break;
        case esiPrefiltering: Text = S.Prefiltering(); break;
        case esiSamplesPerRecord: Text = std::to_string(S.SamplesPerRecord()); break;
        // Only esiReserved is left for this branch.
        default: Text = S.Reserved(); break;
      }
      AppendHeaderField(Out, S.FieldValid(F), Text, Width);
    }
  }
  return Out;
}

}  // namespace quorvel
