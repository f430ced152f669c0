// An EDF+ file object writing its file whole anew: the headers as they stand in memory, the samples as the file
// holds them, and the annotations of its list laid out over records that hold them all, for the saves whose
// annotations no longer fit the file's own records and for copies of the file.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "recording/annotations/AnnotationRecordLayout.h"
#include "recording/annotations/TALCodec.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"

namespace quorvel {

namespace {

// Puts Value into the fixed-width header field at Offset, left-aligned and padded with blanks.
void PutHeaderNumber(std::string& Header, size_t Offset, size_t Width, int64_t Value) {
  std::string Text = std::to_string(Value);
  if (Text.size() > Width || Offset + Width > Header.size())
    throw EDataFileWriteData("The header cannot hold the number " + Text);
  Text.resize(Width, ' ');
  Header.replace(Offset, Width, Text);
}

// Where the header fields that a new layout changes lie: the number of data records, and the samples per record of
// signal Index among Count signals.
constexpr size_t NumberOfRecordsOffset = 236;
constexpr size_t NumberOfRecordsWidth = 8;
constexpr size_t SamplesPerRecordFieldOffset = 216;  // after label, transducer, dimension and the four ranges
constexpr size_t SamplesPerRecordWidth = 8;

size_t SamplesPerRecordOffset(size_t Count, size_t Index) {
  return EDFMainHeaderSize + Count * SamplesPerRecordFieldOffset + Index * SamplesPerRecordWidth;
}

// Writes are gathered into pieces of about this size.
constexpr size_t OutputPiece = size_t{1} << 20;

}  // namespace

TAnnotationRecordLayout TCustomEDFPlusFile::WriteAnnotationFile(TStream& Out, int32_t ReservePercent) {
  if (!FActive || FRecordSize <= 0) throw EDataFileWriteData("\"" + FileName() + "\" is not open");
  FinishAnnotationLoader();
  // What a record left unread holds would be missing from the new file: every record is read first.
  if (const std::string Unread = UnreadAnnotationsRefusal(*this, TAnnotationsUse::Rewrite, false); !Unread.empty())
    throw EDataFileWriteData(Unread);
  const TCustomEDFFileInfo& Info = FileInfo();
  const int32_t OldCount = Info.NumberOfRecords();
  const auto Signals = static_cast<int32_t>(FAnnotationSignals.size());

  // The annotations in list order, each with the bytes its TAL needs.
  std::vector<const TEDFPlusAnnotation*> Items;
  std::vector<TAnnotationPlace> Places;
  const int32_t Count = FAnnotations->Count();
  Items.reserve(static_cast<size_t>(Count));
  Places.reserve(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const TEDFPlusAnnotation* A = FAnnotations->Items(I);
    if (A == nullptr || A->AnnotationSignal() < 0 || A->AnnotationSignal() >= Signals)
      throw EDataFileWriteData("An annotation belongs to no annotation signal of \"" + FileName() + "\"");
    Items.push_back(A);
  }
  // In onset order: an onset changed in memory does not move its annotation until the list sorts again.
  const auto Earlier = [](const TEDFPlusAnnotation* X, const TEDFPlusAnnotation* Y) { return X->Onset() < Y->Onset(); };
  if (!std::is_sorted(Items.begin(), Items.end(), Earlier)) std::stable_sort(Items.begin(), Items.end(), Earlier);
  for (const TEDFPlusAnnotation* A : Items)
    Places.push_back({A->AnnotationSignal(), A->Onset(), AnnotationTALBytes(*A)});

  TAnnotationRecordShape Shape;
  Shape.RecordDuration = Info.RecordDuration();
  Shape.Continuous = Info.GetContinuous();
  Shape.ReservePercent = ReservePercent;
  const int32_t Known = Shape.RecordDuration > 0 ? OldCount : std::min(OldCount, 1);
  for (int32_t R = 0; R < Known; ++R) Shape.RecordOnsets.push_back(RecordOnset(R));
  if (Shape.RecordOnsets.empty() && Shape.RecordDuration <= 0) Shape.RecordOnsets.push_back(Info.SubsecondStart());
  for (const int32_t Index : FAnnotationSignals) Shape.SignalBytes.push_back(2 * SignalInfo(Index).SamplesPerRecord());
  TAnnotationRecordLayout Layout;
  std::string Why;
  if (!LayOutAnnotationRecords(Shape, Places, Layout, Why)) throw EDataFileWriteData(Why);
  const auto NewCount = static_cast<int32_t>(Layout.RecordOnsets.size());

  // The header in memory, with the layout's number of records and annotation signal sizes.
  std::string Header = MainHeaderBytes() + SignalHeaderBytes();
  PutHeaderNumber(Header, NumberOfRecordsOffset, NumberOfRecordsWidth, NewCount);
  for (int32_t K = 0; K < Signals; ++K) {
    PutHeaderNumber(Header,
                    SamplesPerRecordOffset(static_cast<size_t>(SignalCount()),
                                           static_cast<size_t>(FAnnotationSignals[static_cast<size_t>(K)])),
                    SamplesPerRecordWidth, Layout.SignalBytes[static_cast<size_t>(K)] / 2);
  }

  // Where each signal lies in an old and in a new record, in bytes.
  std::vector<int64_t> OldOffset(static_cast<size_t>(SignalCount())), NewOffset(static_cast<size_t>(SignalCount()));
  std::vector<int64_t> NewBytes(static_cast<size_t>(SignalCount()));
  int64_t NewRecordBytes = 0;
  for (int32_t S = 0; S < SignalCount(); ++S) {
    const int32_t K = AnnotationSignalNumber(S);
    OldOffset[static_cast<size_t>(S)] = int64_t{2} * SignalInfo(S).RecordOffset();
    NewOffset[static_cast<size_t>(S)] = NewRecordBytes;
    NewBytes[static_cast<size_t>(S)] =
        K >= 0 ? Layout.SignalBytes[static_cast<size_t>(K)] : int64_t{2} * SignalInfo(S).SamplesPerRecord();
    NewRecordBytes += NewBytes[static_cast<size_t>(S)];
  }
  const bool Samples = SignalCount() > Signals;

  // The annotations of each record and signal, in list order (a counting sort: the layout gives every annotation
  // its record).
  std::vector<size_t> Start(static_cast<size_t>(NewCount) * static_cast<size_t>(Signals) + 1, 0);
  const auto Slot = [&](size_t I) {
    return static_cast<size_t>(Layout.Records[I]) * static_cast<size_t>(Signals) +
           static_cast<size_t>(Places[I].Signal);
  };
  for (size_t I = 0; I < Items.size(); ++I) ++Start[Slot(I) + 1];
  for (size_t S = 1; S < Start.size(); ++S) Start[S] += Start[S - 1];
  std::vector<const TEDFPlusAnnotation*> Grouped(Items.size());
  {
    std::vector<size_t> Next(Start.begin(), Start.end() - 1);
    for (size_t I = 0; I < Items.size(); ++I) Grouped[Next[Slot(I)]++] = Items[I];
  }

  std::string Piece = std::move(Header);
  const auto Emit = [&](bool Last) {
    if (Piece.size() < OutputPiece && !Last) return;
    Out.WriteBuffer(Piece.data(), static_cast<int64_t>(Piece.size()));
    Piece.clear();
  };
  const int64_t OldRecordBytes = int64_t{2} * FRecordSize;
  std::string Old(Samples ? static_cast<size_t>(OldRecordBytes) : 0, '\0');
  std::string Record(static_cast<size_t>(NewRecordBytes), '\0');
  for (int32_t R = 0; R < NewCount; ++R) {
    std::fill(Record.begin(), Record.end(), '\0');
    if (Samples && R < OldCount) {
      // The samples as the file holds them (read straight from the file, so that no record cache keeps them).
      if (!StreamReadAt(Info.HeaderBytes() + static_cast<int64_t>(R) * OldRecordBytes, Old.data(), OldRecordBytes))
        throw EDataFileWriteData("Data record " + std::to_string(R) + " of \"" + FileName() + "\" cannot be read");
    }
    for (int32_t S = 0; S < SignalCount(); ++S) {
      auto* Into = reinterpret_cast<uint8_t*>(Record.data() + NewOffset[static_cast<size_t>(S)]);
      const int32_t K = AnnotationSignalNumber(S);
      if (K < 0) {
        if (Samples && R < OldCount)
          std::memcpy(Into, Old.data() + OldOffset[static_cast<size_t>(S)],
                      static_cast<size_t>(NewBytes[static_cast<size_t>(S)]));
        continue;
      }
      const size_t From = Start[static_cast<size_t>(R) * static_cast<size_t>(Signals) + static_cast<size_t>(K)];
      const size_t To = Start[static_cast<size_t>(R) * static_cast<size_t>(Signals) + static_cast<size_t>(K) + 1];
      const auto Length = static_cast<int32_t>(NewBytes[static_cast<size_t>(S)]);
      const int32_t Needed = WriteAnnotationTALs(std::span(Grouped.data() + From, To - From),
                                                 Layout.RecordOnsets[static_cast<size_t>(R)], Into, Length, K);
      if (Needed < 0 || Needed > Length)
        throw EDataFileWriteData("The annotations of data record " + std::to_string(R) + " cannot be written");
    }
    Piece += Record;
    Emit(false);
  }
  Emit(true);
  return Layout;
}

}  // namespace quorvel
