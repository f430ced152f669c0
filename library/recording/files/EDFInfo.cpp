// Header snapshots of recordings: opening by name (EDF+ first, then lenient plain EDF) and
// copying the headers of a file object.
#include "recording/files/EDFInfo.h"

#include <filesystem>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

// Builds a header snapshot by one of two routes that meet in LoadFromFileObject, which copies
// values out of a file object so that the snapshot keeps no reference to it. The route by name
// opens a temporary object and copies only from one that proved valid; the route from an open
// object copies whatever it holds, valid or not. Init has to run before either, because the
// copying appends to the signal list it creates.
int32_t TEDFInfoSignalInfoList::Add(std::unique_ptr<TEDFInfoSignalInfo> Signal) {
  FItems.push_back(std::move(Signal));
  return Count() - 1;
}

const TEDFInfoSignalInfo& TEDFInfoSignalInfoList::Items(int32_t Index) const {
  // Checked before the cast, since -1 would turn into a huge unsigned index.
  if (Index < 0 || Index >= Count()) throw EProgram("Signal index out of range");
  return *FItems[static_cast<size_t>(Index)];
}

std::unique_ptr<TEDFInfo> TEDFInfo::Create(const std::string& FileName) {
  std::unique_ptr<TEDFInfo> Info(new TEDFInfo(FileName));
  Info->Init();
  Info->LoadFromFile(FileName);
  return Info;
}

std::unique_ptr<TEDFInfo> TEDFInfo::CreateFromFile(TCustomBaseEDFFile& File) {
  std::unique_ptr<TEDFInfo> Info(new TEDFInfo(File.FileName()));
  Info->Init();
  Info->LoadFromFileObject(File);
  return Info;
}

void TEDFInfo::Init() { FSignals = std::make_unique<TEDFInfoSignalInfoList>(); }

void TEDFInfo::LoadFromFile(const std::string& FileName) {
  std::error_code Error;
  // With the error code argument a failed file check gives false instead of raising, so the
  // snapshot stays invalid and FileInfo() null.
  if (!std::filesystem::is_regular_file(FileName, Error)) return;
  // Both openings are read-only: taking a snapshot never writes to the file.
  std::unique_ptr<TCustomBaseEDFFile> File;
  try {
    auto Plus = std::make_unique<TEDFplusFile>();
    Plus->SetFileName(FileName);
    Plus->SetReadOnly(true);
    Plus->SetActive(true);
    File = std::move(Plus);
    if (!File->IsValid()) {
      // Frees the EDF+ object, and with it its hold on the file, before the second opening.
      File.reset();
      auto Plain = std::make_unique<TEDFFile>();
      Plain->SetFileName(FileName);
      Plain->SetReadOnly(true);
      Plain->SetStrict(false);
      Plain->SetActive(true);
      File = std::move(Plain);
    }
  } catch (const EFOpenError&) {
    return;
  }
  if (File->IsValid()) LoadFromFileObject(*File);
}

void TEDFInfo::LoadFromFileObject(TCustomBaseEDFFile& File) {
  FValid = File.IsValid();
  // Goes by the class of the object, so an EDF+ recording that was opened as plain EDF counts as
  // not EDF+.
  FIsEDFplus = FValid && dynamic_cast<TCustomEDFPlusFile*>(&File) != nullptr;

  const TCustomEDFFileInfo& Header = File.FileInfo();
  auto Snapshot = std::make_unique<TEDFInfoFileInfo>();
  try {
    Snapshot->FEnd = Header.GetEndTime();
  } catch (const EDataFileFieldValue&) {
    // A header with an invalid field has no end.
  }
  Snapshot->HeaderBytes = Header.HeaderBytes();
  Snapshot->NumberOfRecords = Header.NumberOfRecords();
  Snapshot->NumberOfSignals = Header.NumberOfSignals();
  Snapshot->PatientInfo.SetText(Header.GetPatient());
  Snapshot->RecordingInfo.SetText(Header.GetRecording());
  Snapshot->Reserved = Header.Reserved();
  Snapshot->RecordDuration = Header.RecordDuration();
  Snapshot->FStart = Header.GetStartTime();
  Snapshot->Version = Header.Version();
  // Stored only once every field is copied: an exception above leaves FileInfo() null, not half
  // filled.
  FFileInfo = std::move(Snapshot);

  // The smaller count wins: a header giving 5 signals with 3 signal objects yields 3 entries,
  // while NumberOfSignals stays 5.
  for (int32_t I = 0; I < Header.NumberOfSignals() && I < File.SignalCount(); ++I) {
    const TCustomEDFSignalInfo& Source = File.SignalInfo(I);
    auto Signal = std::make_unique<TEDFInfoSignalInfo>();
    Signal->DigitalMaximum = Source.DigitalMaximum();
    Signal->DigitalMinimum = Source.DigitalMinimum();
    Signal->SamplesPerRecord = Source.SamplesPerRecord();
    Signal->PhysicalDimension = Source.GetPhysicalDimension();
    Signal->PhysicalMaximum = Source.PhysicalMaximum();
    Signal->PhysicalMinimum = Source.PhysicalMinimum();
    Signal->Prefiltering = Source.Prefiltering();
    Signal->Reserved = Source.Reserved();
    Signal->Label = Source.Label();
    Signal->Transducer = Source.Transducer();
    FSignals->Add(std::move(Signal));
  }
}

}  // namespace quorvel
