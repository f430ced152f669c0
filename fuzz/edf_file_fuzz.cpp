// Fuzz target for recording files: the input is the whole file. It is opened from memory
// as a plain EDF and as an EDF+ file, strict and lenient, with a small record cache;
// every header value is asked for, records are read (the first ones and the last), and a
// changed header is written back and the result opened again. Opening a bad file must
// not raise; the EDataFile and conversion exceptions named for misuse are expected where
// a call is not allowed. Anything else (a crash, a sanitizer report, another exception)
// is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFMemoryStream.h"
#include "testkit/recording/SuppliedStreams.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 20;
constexpr int32_t kRecordsToRead = 32;

std::unique_ptr<TCustomBaseEDFFile> MakeFile(bool Plus) {
  if (Plus) {
    auto File = std::make_unique<TBufferedEDFplusFile>();
    File->SetCacheLimit(4096);
    return File;
  }
  auto File = std::make_unique<TBufferedEDFFile>();
  File->SetCacheLimit(4096);
  return File;
}

// Opens Bytes from memory; the memory stream stays with the file.
std::unique_ptr<TCustomBaseEDFFile> OpenFromMemory(const std::vector<uint8_t>& Bytes, bool Plus, bool Strict,
                                                   TEDFMemoryStream*& Stream) {
  auto File = MakeFile(Plus);
  File->SetFileName("fuzz.edf");
  File->SetStrict(Strict);
  const std::string_view View(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  testsupport::SupplyStreams(*File, [View, &Stream] {
    auto Memory = testsupport::MemoryStreamOf(View);
    Stream = Memory.get();
    return Memory;
  });
  File->SetActive(true);  // never raises for a bad file
  return File;
}

void AskEverything(TCustomBaseEDFFile& File) {
  const TCustomEDFFileInfo& Info = File.FileInfo();
  volatile double Sink = Info.StartDateTime() + static_cast<double>(Info.RecordDuration()) + Info.HeaderBytes();
  (void)Info.GetPatient();
  (void)Info.GetRecording();
  (void)Info.GetContinuous();
  (void)Info.GetStartTime();
  try {
    Sink = Sink + Info.GetEndDateTime();
    (void)Info.GetRecordsEndTime();
  } catch (const EDataFileFieldValue&) {
  }
  for (int32_t I = 0; I < File.SignalCount(); ++I) {
    const TCustomEDFSignalInfo& Signal = File.SignalInfo(I);
    (void)Signal.IsLogFloat();
    (void)Signal.IsAnnotationSignal();
    (void)Signal.GetPhysicalDimension();
    if (Signal.Calibrated()) {
      Sink = Sink + Signal.PhysicalToDigital(Signal.PhysicalMaximum());
      Sink = Sink + Signal.PhysicalToDigital(1e300);
    }
  }
  (void)Sink;
}

void ReadRecords(TCustomBaseEDFFile& File) {
  const int32_t Count = File.FileInfo().NumberOfRecords();
  TDynSmallIntArray Buffer = File.NewRecordBuffer();
  for (int32_t R = 0; R < Count && R < kRecordsToRead; ++R) {
    File.ReadRecord(R, Buffer);
    try {
      File.ReadDataRecord(R);
    } catch (const EDataFileReadData&) {
    }
  }
  if (Count > 0) {
    File.ReadRecord(Count - 1, Buffer);
    File.ReadRecord(Count - 1, Buffer);  // a cache hit
  }
  File.ReadRecord(Count, Buffer);
  File.ReadRecord(-1, Buffer);
}

void Exercise(const std::vector<uint8_t>& Bytes, bool Plus, bool Strict) {
  TEDFMemoryStream* Stream = nullptr;
  auto File = OpenFromMemory(Bytes, Plus, Strict, Stream);
  AskEverything(*File);
  ReadRecords(*File);
  if (!File->Active()) return;
  // Write a changed header back and read the result again.
  File->FileInfo().SetPatient("X X X Fuzz");
  File->FileInfo().SetNumberOfRecords(File->FileInfo().NumberOfRecords());
  for (int32_t I = 0; I < File->SignalCount(); ++I) File->SignalInfo(I).SetLabel(File->SignalInfo(I).Label());
  try {
    File->Flush();
  } catch (const EConvertError&) {
    return;  // a number that no 8-character field can hold
  }
  const std::vector<uint8_t> Written = Stream->Data();
  File.reset();
  TEDFMemoryStream* Again = nullptr;
  auto Reopened = OpenFromMemory(Written, Plus, Strict, Again);
  AskEverything(*Reopened);
  ReadRecords(*Reopened);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::vector<uint8_t> Bytes(Data, Data + Size);
  try {
    for (int Variant = 0; Variant < 4; ++Variant) Exercise(Bytes, (Variant & 1) != 0, (Variant & 2) != 0);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "unexpected exception: %s\n", Error.what());
    std::abort();
  }
  return 0;
}
