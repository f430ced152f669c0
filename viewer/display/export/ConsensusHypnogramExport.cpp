// The consensus hypnogram export: the hypnograms of the window's scorers read over the
// period, their consensus on one epoch grid, and the EDF or EDF+ file that holds it.
#include "viewer/display/export/ConsensusHypnogramExport.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/LoadPump.h"
#include "viewer/display/rows/RowListContainer.h"

namespace quorvel {

namespace {

std::string ConsensusTrim(const std::string& Text) {
  const size_t First = Text.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return std::string();
  const size_t Last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(First, Last - First + 1);
}

// The page held busy while the export reads, so that structural commands wait.
class TConsensusBusy {
 public:
  explicit TConsensusBusy(TQVCustomFilePanel* Page) : FPage(Page) {
    if (FPage != nullptr) FPage->BeginBusy();
  }
  ~TConsensusBusy() {
    if (FPage != nullptr) FPage->EndBusy();
  }
  TConsensusBusy(const TConsensusBusy&) = delete;
  TConsensusBusy& operator=(const TConsensusBusy&) = delete;

 private:
  TQVCustomFilePanel* FPage;
};

// A free name beside Target to write it under ("<name>.partial<n>.edf": EDF+ names end in
// ".edf"), so that a failed write leaves an existing file of that name as it was.
std::string ConsensusTemporaryName(const std::string& Target) {
  const std::filesystem::path Path(Target);
  const std::string Stem = (Path.parent_path() / Path.stem()).string();
  for (int32_t N = 0; N <= 1000; ++N) {
    std::string Name = Stem + ".partial" + (N > 0 ? std::to_string(N) : std::string()) + ".edf";
    std::error_code Error;
    if (!std::filesystem::exists(Name, Error) && !Error) return Name;
  }
  throw EInOutError("No temporary file name beside " + Target);
}

std::string ConsensusTimeText(const IHPDateTime& Time) {
  return UpperCase(DateTimeToStrFmt("dd-mmm-yyyy hh.nn.ss", EnglishLCID, Time->AsDateTime()));
}

}  // namespace

void TExportTimeWindowToConsensusHypnogram::SetHypnogramSources(TCustomEDFCalibrationLinksList* Rows) {
  Sources.clear();
  if (Rows == nullptr) return;
  for (int32_t R = 0; R < Rows->GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
      TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
      if (Source != nullptr && (Source->IsAnnotationSource() || Row->GetShowAsHypnogram())) Sources.push_back(Source);
    }
  }
}

bool TExportTimeWindowToConsensusHypnogram::Validate() {
  bool Valid = true;
  FileName = ConsensusTrim(FileName);
  if (!FileName.empty()) {
    std::error_code Error;
    if (std::filesystem::exists(FileName, Error) && !OverwriteAllowed) AddMessage("File exists", Valid);
    if (ConsensusTrim(RecordingText).empty()) AddMessage("No recording info", Valid);
    if (ConsensusTrim(PatientText).empty()) AddMessage("No patient info", Valid);
  }
  if (Sources.empty()) {
    AddMessage("No signals to export", Valid);
  } else if (std::find(Sources.begin(), Sources.end(), nullptr) != Sources.end()) {
    AddMessage("Unassigned signal", Valid);
  }
  return Valid;
}

bool TExportTimeWindowToConsensusHypnogram::HypnogramsFromSampledSources(TCustomEDFCalibrationLinksList& Rows) {
  TCombiSelectedSignalArray& Array = Rows.CombiSignals();
  std::vector<std::unique_ptr<THypnogram>> Built;
  std::vector<const TEDFSamplesCombiSignal*> Signals;
  bool Valid = true;
  try {
    for (size_t S = 0; S < Sources.size(); ++S) {
      const TEDFSourceDataToScreenSignalLink* Source = Sources[S];
      if (Source->IsAnnotationSource()) continue;
      const TEDFSamplesCombiSignal* Samples = Source->GetSamplesCombiSignal();
      const TCustomEDFCombinationSignalSource* Term =
          Samples != nullptr && Samples->SourceCount() > 0 ? Samples->GetSource(0) : nullptr;
      int64_t Epoch = 0;
      if (Term == nullptr || !SampledHypnogramEpoch(Term->SourceFile()->FileInfo().RecordDuration(),
                                                    Term->SignalInfo().SamplesPerRecord(), Epoch)) {
        AddMessage("Epoch duration is not an integer value", Valid);
        return false;
      }
      auto H = std::make_unique<THypnogram>(static_cast<int32_t>(S));
      if (!PrepareSampledHypnogram(*H, Array.GetStartTime(), Epoch, FEndTime)) {
        AddMessage("Epoch duration is not an integer value", Valid);
        return false;
      }
      Built.push_back(std::move(H));
      Signals.push_back(Samples);
    }
    if (Built.empty()) return true;
    // The block already read first, then block after block until none comes.
    std::vector<int64_t> Filled(Built.size(), 0);
    uint32_t LastPump = LoadTickCount();
    for (bool First = true;; First = false) {
      if (!First) {
        const uint32_t Now = LoadTickCount();
        if (Now - LastPump >= PumpIntervalMs) {
          LastPump = Now;
          ExportProcessMessages();
        }
        if (!Array.ReadNext()) break;
      }
      for (size_t I = 0; I < Built.size(); ++I) {
        const TEDFSamplesCombiSignal* Samples = Signals[I];
        THypnogram& H = *Built[I];
        const auto Count = std::min<int64_t>(static_cast<int64_t>(Samples->Samples().size()), Samples->SampleCount());
        for (int64_t K = 0; K < Count && Filled[I] < H.Length; ++K)
          H.Stages[static_cast<size_t>(Filled[I]++)] = StageOfSampleValue(Samples->Samples()[static_cast<size_t>(K)]);
      }
    }
  } catch (const std::exception&) {
    AddMessage("Exception during reading of Marvek type hypnogram", Valid);
    return false;
  }
  for (auto& H : Built) Hypnograms.push_back(std::move(H));
  return true;
}

bool TExportTimeWindowToConsensusHypnogram::BuildHypnograms() {
  bool Valid = true;
  TCustomEDFCalibrationLinksList* Rows = Sources.front()->Row() != nullptr ? Sources.front()->Row()->List() : nullptr;
  if (Rows == nullptr) {
    AddMessage("Unassigned signal", Valid);
    return false;
  }
  TCombiSelectedSignalArray& Array = Rows->CombiSignals();
  // Every combination reads its exact samples for the export; the screen gets its modes back.
  std::vector<bool> RangeModes;
  for (int32_t I = 0; I < Array.Count(); ++I) {
    RangeModes.push_back(Array.Signals(I).SampleRangeMode());
    Array.Signals(I).SetSampleRangeMode(false);
  }
  TQVCustomFilePanel* Page = Rows->GetFilePanel();
  const auto Restore = [&] {
    for (int32_t I = 0; I < Array.Count() && static_cast<size_t>(I) < RangeModes.size(); ++I)
      Array.Signals(I).SetSampleRangeMode(RangeModes[static_cast<size_t>(I)]);
    Array.ClearFilterStates();
    Rows->SetNeedsReload(true);
    if (Page != nullptr) Page->SetReloadRequired(true);
  };
  try {
    WithContainerUpdate(ContainerOfRowList(Rows), [&] {
      const TConsensusBusy Busy(Page);
      Array.SetTimeWindow(FStartTime, FEndTime);
      Array.ApplyTimeWindow();
      Array.SetChanged(false);
      Array.ReadNext();
      for (TEDFSourceDataToScreenSignalLink* Source : Sources)
        if (Source->Converter() != nullptr) Source->Converter()->Process(nullptr);
      for (size_t S = 0; S < Sources.size() && Valid; ++S) {
        if (!Sources[S]->IsAnnotationSource()) continue;
        TEDFAnnotationCombiSignalSelected* Annotations = Sources[S]->GetAnnotationCombiSignal();
        if (Annotations == nullptr) continue;
        std::vector<THypnogramNote> Notes;
        for (int32_t I = 0; I < Annotations->CollectedCount(); ++I) {
          const TEDFPlusAnnotation* A = Annotations->Collected(I);
          Notes.push_back({A->GetOnsetDateTime(), A->Duration(), A->Text()});
        }
        auto H = std::make_unique<THypnogram>(static_cast<int32_t>(S));
        if (!HypnogramFromNotes(Notes, FEndTime, *H)) {
          AddMessage("Unable to get hypnogram from annotation signal", Valid);
          break;
        }
        Hypnograms.push_back(std::move(H));
      }
      if (Valid && !HypnogramsFromSampledSources(*Rows)) {
        bool Ignored = true;
        AddMessage("Unable to get hypnogram(s) from Marvek type hypnogram", Ignored);
        Valid = false;
      }
    });
  } catch (const std::exception& Error) {
    AddMessage(Error.what(), Valid);
  }
  Restore();
  if (!Valid) return false;
  if (Hypnograms.empty()) return true;
  std::vector<const THypnogram*> All;
  for (const auto& H : Hypnograms) All.push_back(H.get());
  std::string Message;
  if (!ComputeConsensus(All, Consensus, Message)) {
    AddMessage(Message, Valid);
    AddMessage("Unable to compute consensus hypnogram", Valid);
    return false;
  }
  return true;
}

void TExportTimeWindowToConsensusHypnogram::WriteOutput(const std::string& Name) {
  std::unique_ptr<TCustomBaseEDFFile> Out;
  if (AsEDFplus)
    Out = std::make_unique<TEDFplusFile>();
  else
    Out = std::make_unique<TEDFFile>();
  Out->SetFileName(Name);
  const int64_t Length = Consensus.Length;
  const int64_t D = AsEDFplus ? 1 : ConsensusRecordDivisor(Length);
  const int64_t PerRecord = std::max<int64_t>(1, Length / D);
  Out->CreateNew(AsEDFplus ? 0 : 1, true);
  if (!AsEDFplus) {
    TCustomEDFSignalInfo& Signal = Out->SignalInfo(0);
    Signal.SetLabel("Hypnogram");
    Signal.SetPhysicalMinimum(0);
    Signal.SetPhysicalMaximum(9);
    Signal.SetDigitalMinimum(0);
    Signal.SetDigitalMaximum(9);
    Signal.SetSamplesPerRecord(static_cast<int32_t>(PerRecord));
  }
  TCustomEDFFileInfo& Info = Out->FileInfo();
  Info.SetPatient(AsEDFplus ? ConsensusTrim(PatientText) : PlainEDFHeaderText(ConsensusTrim(PatientText), 80));
  Info.SetRecording(AsEDFplus ? ConsensusTrim(RecordingText) : PlainEDFHeaderText(ConsensusTrim(RecordingText), 80));
  Info.SetStartTime(Consensus.Start);
  const auto Duration = static_cast<long double>(PerRecord * Consensus.EpochLength);
  Info.SetRecordDuration(Duration);
  Out->Flush();
  if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Out.get())) {
    Plus->AnnotationsSetRecordDuration(Duration);
    TEDFplusAnnotationList& List = Plus->Annotations();
    List.SetBlockOnset(0, 0);
    const auto Epoch = static_cast<long double>(Consensus.EpochLength);
    for (int64_t K = 0; K < Length;) {
      int64_t Next = K + 1;
      while (Next < Length && Consensus.Stages[static_cast<size_t>(Next)] == Consensus.Stages[static_cast<size_t>(K)])
        ++Next;
      if (List.Add(ConsensusAnnotationText(Consensus.Stages[static_cast<size_t>(K)]), 0,
                   static_cast<long double>(Next - K) * Epoch, static_cast<long double>(K) * Epoch) < 0)
        throw EInOutError("Error adding annotation to list");
      K = Next;
    }
    const int32_t AnnotationSignal = Plus->AnnotationSignals().empty() ? 0 : Plus->AnnotationSignals().front();
    Out->SignalInfo(AnnotationSignal).SetSamplesPerRecord((List.MaxTALBytes(0) + 1) / 2);
    Out->Flush();
    if (!Plus->SaveAnnotations()) throw EInOutError("Error writing TAL's to file");
  } else {
    TDynSmallIntArray& Buffer = Out->RecordBuffer();
    const int32_t Offset = Out->SignalInfo(0).RecordOffset();
    int32_t Record = 0;
    int64_t Filled = 0;
    for (int64_t K = 0; K < Length; ++K) {
      Buffer[static_cast<size_t>(Offset + Filled++)] =
          static_cast<int16_t>(ConsensusSampleValue(Consensus.Stages[static_cast<size_t>(K)]));
      if (Filled == PerRecord) {
        Out->WriteDataRecord(Record++);
        Filled = 0;
      }
    }
    if (Filled > 0) {
      std::fill(Buffer.begin() + Offset + Filled, Buffer.begin() + Offset + PerRecord, int16_t{9});
      Out->WriteDataRecord(Record);
    }
  }
  Out->Flush();
  Out->Close();
}

void TExportTimeWindowToConsensusHypnogram::NoteCoverage() {
  CoverageNote.clear();
  if (!FStartTime || !FEndTime || !Consensus.Start || Consensus.Length <= 0) return;
  // A thousandth of a second is the resolution of the onsets that the scorers' files keep.
  constexpr long double Resolution = 0.001L;
  const IHPDateTime End = Consensus.EndTime();
  if (Consensus.Start->SecondsSince(FStartTime) < Resolution && FEndTime->SecondsSince(End) < Resolution) return;
  CoverageNote = Format(
      "The consensus covers only %s till %s of the period %s till %s: the hypnograms do not all "
      "cover the rest of it.",
      {ConsensusTimeText(Consensus.Start), ConsensusTimeText(End), ConsensusTimeText(FStartTime),
       ConsensusTimeText(FEndTime)});
}

bool TExportTimeWindowToConsensusHypnogram::Execute() {
  ReportMessage(std::string());
  CoverageNote.clear();
  bool Valid = true;
  if (Sources.empty()) {
    ReportMessage("No signals selected to export");
    return false;
  }
  if (!Validate() || !NarrowPeriod()) return false;
  Hypnograms.clear();
  Consensus = THypnogram(-1);
  if (!BuildHypnograms()) return false;
  NoteCoverage();
  if (FileName.empty()) return true;
  if (Hypnograms.empty()) {
    AddMessage("Unable to compute consensus hypnogram", Valid);
    return false;
  }
  std::string Temporary;
  try {
    Temporary = ConsensusTemporaryName(FileName);
    WriteOutput(Temporary);
    std::error_code Error;
    std::filesystem::rename(Temporary, FileName, Error);
    if (Error) throw EInOutError("Unable to write \"" + FileName + "\": " + Error.message());
  } catch (const std::exception& Error) {
    AddMessage(Error.what(), Valid);
    std::error_code Ignored;
    if (!Temporary.empty()) std::filesystem::remove(Temporary, Ignored);
    return false;
  }
  return true;
}

}  // namespace quorvel
