// The consensus hypnogram export: the hypnograms of the window's scorers read over the
// period, their consensus on one epoch grid, and the EDF or EDF+ file that holds it.
#include "viewer/display/export/ConsensusHypnogramExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/signals/CombiSleepStages.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "recording/files/EDFTools.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"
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

std::string ConsensusTimeText(const IHPDateTime& Time) {
  if (!Time) return "(open)";
  return UpperCase(DateTimeToStrFmt("dd-mmm-yyyy hh.nn.ss", EnglishLCID, Time->AsDateTime()));
}

// A thousandth of a second is the resolution of the onsets that the scorers' files keep.
constexpr long double ConsensusResolution = 0.001L;

// A length of time as "1 h 30 min", "2 min 30 s" or "30 s".
std::string ConsensusSpanText(long double Seconds) {
  const auto Total = static_cast<int64_t>(std::llround(std::max<long double>(Seconds, 0)));
  const int64_t Hours = Total / 3600;
  const int64_t Minutes = Total % 3600 / 60;
  const int64_t Rest = Total % 60;
  std::string Text;
  const auto Part = [&Text](int64_t Value, const char* Unit) {
    Text += (Text.empty() ? "" : " ") + std::to_string(Value) + " " + Unit;
  };
  if (Hours > 0) Part(Hours, "h");
  if (Minutes > 0) Part(Minutes, "min");
  if (Rest > 0 || Text.empty()) Part(Rest, "s");
  return Text;
}

// The file of every term of Source.
void ConsensusFilesOf(const TEDFSourceDataToScreenSignalLink* Source, TEDFFileObjectsList& Files) {
  const TCustomEDFCombiSignal* Signal = Source != nullptr ? Source->GetCombiSignal() : nullptr;
  for (int32_t I = 0; Signal != nullptr && I < Signal->SourceCount(); ++I)
    if (TCustomEDFCombinationSignalSource* Term = Signal->GetSource(I);
        Term != nullptr && Term->SourceFile() != nullptr)
      Files.Add(Term->SourceFile());
}

IHPDateTime ConsensusLater(const IHPDateTime& A, const IHPDateTime& B) {
  if (!A || !B) return A ? A : B;
  return A->Compare(B, opCmpGT) ? A : B;
}

IHPDateTime ConsensusEarlier(const IHPDateTime& A, const IHPDateTime& B) {
  if (!A || !B) return A ? A : B;
  return A->Compare(B, opCmpLT) ? A : B;
}

// Every sleep-stage text a scorer's file may hold.
const TDynStringArray& ConsensusStageTexts() {
  static const TDynStringArray Texts = [] {
    TDynStringArray Result;
    TEDFplusAllSleepAnnotations::Class().Texts(Result);
    return Result;
  }();
  return Texts;
}

// Calls Visit with every sleep-stage annotation (any letter case, tagged or not) that the
// files of annotation source Source hold in its annotation signals, until Visit returns false.
template <typename F>
void ForEachFileStage(const TEDFSourceDataToScreenSignalLink& Source, F&& Visit) {
  TEDFAnnotationCombiSignalSelected* Signal = Source.GetAnnotationCombiSignal();
  if (Signal == nullptr) return;
  for (int32_t I = 0; I < Signal->SourceCount(); ++I) {
    const TEDFCombiAnnotationSignalSource& Term = Signal->Source(I);
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Term.SourceFile());
    if (File == nullptr) continue;
    TEDFplusAnnotationList& List = File->Annotations();
    TEDFPlusAnnotation* A = nullptr;
    for (bool Found = List.FirstItem(A); Found && A != nullptr; Found = List.NextItem(A)) {
      if (A->AnnotationSignal() != Term.AnnotationSignalNumber() || !IsSleepStageText(A->Text())) continue;
      if (!Visit(*A)) return;
    }
  }
}

// Whether a sleep stage can reach the consensus through Source of Row: a sampled source
// only when the row is shown as a hypnogram, an annotation source only when its filter
// lets some sleep-stage text through (an event row's filter lets none): a stage text of its
// own, or one of the stage texts its files hold as they are written there (a filter of a
// scorer's tag lets "Sleep stage 2@@jd" through). A filter that cannot be compiled selects
// nothing.
bool ConsensusCarriesStages(const TEDFSourceDataToScreenSignalLink& Source, const TEDFCalibrationToSignalsLink& Row) {
  if (!Source.IsAnnotationSource()) return Row.GetShowAsHypnogram();
  const TCustomEDFCombiSignal* Signal = Source.GetCombiSignal();
  if (Signal == nullptr) return false;
  if (Signal->FilterText().empty()) return true;
  TRegExprAnd Pattern;
  try {
    Pattern.SetPattern(Signal->FilterText());
  } catch (const ERegularExpressionError&) {
    return false;
  }
  const auto Passes = [&Pattern](const std::string& Text) { return AnnotationFilterSelects(Pattern, Text); };
  const TDynStringArray& Texts = ConsensusStageTexts();
  if (std::any_of(Texts.begin(), Texts.end(), Passes)) return true;
  bool Carried = false;
  ForEachFileStage(Source, [&](const TEDFPlusAnnotation& A) {
    Carried = Passes(A.Text());
    return !Carried;
  });
  return Carried;
}

// The sleep stages that the files of annotation source Source hold in its annotation signals with an onset in
// Start .. End, whatever the source's filter lets through.
int64_t ConsensusFileStagesIn(const TEDFSourceDataToScreenSignalLink& Source, const IHPDateTime& Start,
                              const IHPDateTime& End) {
  if (!Start || !End) return 0;
  int64_t Count = 0;
  ForEachFileStage(Source, [&](const TEDFPlusAnnotation& A) {
    const IHPDateTime Onset = A.GetOnsetDateTime();
    if (Onset && !Onset->Compare(Start, opCmpLT) && Onset->Compare(End, opCmpLT)) ++Count;
    return true;
  });
  return Count;
}

// The files open in the program, reached through the sources' rows; null without sources.
const TCustomEDFFilesList* ConsensusOpenFiles(const TDynLinkArray& Sources) {
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    const TEDFCalibrationToSignalsLink* Row = Source != nullptr ? Source->Row() : nullptr;
    const TCustomEDFCalibrationLinksList* Rows = Row != nullptr ? Row->List() : nullptr;
    if (Rows != nullptr && Rows->FilesList() != nullptr) return Rows->FilesList();
  }
  return nullptr;
}

// Target names the file Open names, itself or through symbolic links: a file put at Open's own
// path is then found at Target too (a hard link would keep the old content).
bool ConsensusLeadsTo(const std::string& Target, const std::string& Open) {
  std::error_code Error, OpenError;
  const std::filesystem::path A = std::filesystem::canonical(Target, Error);
  const std::filesystem::path B = std::filesystem::canonical(Open, OpenError);
  return !Error && !OpenError && A == B;
}

// The stages of an EDF+ consensus: a run of equal stages, from onset 0, one after the other up to
// the end of its one data record.
bool HoldsConsensusStagesOnly(const std::string& FileName, long double RecordEnd) {
  static const std::vector<std::string> Texts = [] {
    std::vector<std::string> Result;
    for (const char Stage : {'1', '2', '3', '4', 'R', 'W', StageAASMN1, StageAASMN2, StageAASMN3, 'M', '?'})
      Result.push_back(ConsensusAnnotationText(Stage));
    return Result;
  }();
  TEDFplusFile Read;
  Read.SetFileName(FileName);
  Read.SetReadOnly(true);
  Read.SetAnnotationLoadMode(AnnotationsAtOpening);
  try {
    Read.Open();
  } catch (const std::exception&) {
    return false;
  }
  TEDFplusAnnotationList& List = Read.Annotations();
  long double End = 0;
  const std::string* Before = nullptr;
  bool Consensus = List.Count() > 0;
  for (int32_t I = 0; I < List.Count() && Consensus; ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    Consensus = A != nullptr && A->AnnotationSignal() == 0 && A->Duration() > 0 &&
                std::fabs(A->Onset() - End) < ConsensusResolution &&
                std::find(Texts.begin(), Texts.end(), A->Text()) != Texts.end() &&
                (Before == nullptr || *Before != A->Text());
    if (Consensus) {
      End = A->Onset() + A->Duration();
      Before = &A->Text();
    }
  }
  Consensus = Consensus && std::fabs(End - RecordEnd) < ConsensusResolution;
  Read.Close();
  return Consensus;
}

}  // namespace

bool IsConsensusHypnogramFile(const TCustomBaseEDFFile& File) {
  const TCustomEDFFileInfo& Info = File.FileInfo();
  if (Info.NumberOfSignals() != 1 || File.SignalCount() != 1) return false;
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(&File);
  if (Plus == nullptr) {
    const TCustomEDFSignalInfo& Signal = File.SignalInfo(0);
    return ConsensusTrim(Signal.Label()) == "Hypnogram" && Signal.PhysicalMinimum() == 0 &&
           Signal.PhysicalMaximum() == 9 && Signal.DigitalMinimum() == 0 && Signal.DigitalMaximum() == 9 &&
           Info.GetRecording().find(ConsensusRecordingMark) != std::string::npos;
  }
  return Plus->AnnotationSignals().size() == 1 && Info.NumberOfRecords() == 1 && Info.RecordDuration() > 0 &&
         HoldsConsensusStagesOnly(File.FileName(), Info.RecordDuration());
}

void TExportTimeWindowToConsensusHypnogram::SetHypnogramSources(TCustomEDFCalibrationLinksList* Rows) {
  Sources.clear();
  LeftOutText.clear();
  TookPartText.clear();
  if (Rows == nullptr) return;
  // The rows that take part and those left out, each grouped by the files they read (in the
  // order first met).
  using TGroups = std::vector<std::pair<std::string, std::string>>;  // files, labels
  TGroups TookPart, LeftOut;
  for (int32_t R = 0; R < Rows->GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
    bool Taken = false;
    TEDFFileObjectsList Files(false);
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
      TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
      if (Source == nullptr) continue;
      ConsensusFilesOf(Source, Files);
      if (!ConsensusCarriesStages(*Source, *Row)) continue;
      Sources.push_back(Source);
      Taken = true;
    }
    if (Row->GetSourceCount() == 0) continue;
    std::string Names;
    for (int32_t F = 0; F < Files.Count(); ++F)
      Names += (Names.empty() ? "" : ", ") + ExtractFileName(Files.Files(F)->FileName());
    std::string Label = Row->GetCalibration() != nullptr ? Trim(Row->GetCalibration()->Label()) : std::string();
    if (Label.empty() && Row->GetSource(0)->GetCombiSignal() != nullptr)
      Label = Row->GetSource(0)->GetCombiSignal()->DerivedLabel();
    TGroups& Groups = Taken ? TookPart : LeftOut;
    const auto Group = std::find_if(Groups.begin(), Groups.end(), [&](const auto& G) { return G.first == Names; });
    if (Group == Groups.end())
      Groups.emplace_back(Names, Label);
    else
      Group->second += ", " + Label;
  }
  const auto Text = [](const TGroups& Groups) {
    std::string Result;
    for (const auto& [Names, Labels] : Groups)
      Result += (Result.empty() ? "" : "; ") + Labels + (Names.empty() ? "" : " (" + Names + ")");
    return Result;
  };
  if (!TookPart.empty()) TookPartText = "Rows that took part: " + Text(TookPart) + ".";
  if (!LeftOut.empty()) LeftOutText = "Rows left out, as they show no sleep stages: " + Text(LeftOut) + ".";
}

std::string TExportTimeWindowToConsensusHypnogram::OutputRefusal(const std::string& Target) const {
  if (std::string Refusal = TargetRefusal(Target, ConsensusInputsText, false); !Refusal.empty()) return Refusal;
  const TCustomEDFFilesList* Open = ConsensusOpenFiles(Sources);
  const int32_t Index = Open != nullptr ? IndexOfSameFileOrName(Target, Open->FileNames()) : -1;
  if (Index < 0) return std::string();
  const TCustomBaseEDFFile* File = Open->Files(Index);
  if (File != nullptr && ConsensusLeadsTo(Target, File->FileName()) && IsConsensusHypnogramFile(*File))
    return std::string();
  return "The export cannot be saved as " + Target + ": that file is open in Quorvel";
}

std::string TExportTimeWindowToConsensusHypnogram::SourcesRefusal() const {
  for (size_t S = 0; S < Sources.size(); ++S) {
    const TEDFAnnotationCombiSignalSelected* Signal =
        Sources[S] != nullptr && Sources[S]->IsAnnotationSource() ? Sources[S]->GetAnnotationCombiSignal() : nullptr;
    if (Signal == nullptr) continue;
    try {
      if (TCombiSleepStages Read; !ReadCombiSleepStages(*Signal, true, false, Read))
        return "Unable to get hypnogram from annotation signal: " + Read.Refusal;
    } catch (const std::exception& Error) {
      return "Unable to get hypnogram from annotation signal: " + SourceFileNames(S, true) + ": " + Error.what();
    }
  }
  return std::string();
}

bool TExportTimeWindowToConsensusHypnogram::Validate() {
  bool Valid = true;
  FileName = ConsensusTrim(FileName);
  if (!FileName.empty()) {
    // Anything at the name counts, a symbolic link that leads nowhere too.
    std::error_code Error;
    if (std::filesystem::exists(std::filesystem::symlink_status(FileName, Error)) && !OverwriteAllowed)
      AddMessage("File exists", Valid);
    // Never over a scorer's file or another open file; only an earlier consensus that the main window closes before
    // it commits the output (KeepUncommitted) may be the target.
    if (const std::string Refusal =
            KeepUncommitted ? OutputRefusal(FileName) : TargetRefusal(FileName, ConsensusInputsText);
        !Refusal.empty())
      AddMessage(Refusal, Valid);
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
      if (Term == nullptr) {
        AddMessage("Epoch duration is not an integer value", Valid);
        return false;
      }
      const long double RecordDuration = Term->SourceFile()->FileInfo().RecordDuration();
      const int32_t PerRecord = Term->SignalInfo().SamplesPerRecord();
      if (!SampledHypnogramEpoch(RecordDuration, PerRecord, Epoch)) {
        AddMessage("Epoch duration is not an integer value: " + SourceFileNames(S, true) + " holds " +
                       std::to_string(PerRecord) + " samples in each record of " + FloatToStr(RecordDuration) + " s",
                   Valid);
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

std::string TExportTimeWindowToConsensusHypnogram::SourceFileNames(size_t S, bool Full) const {
  TEDFFileObjectsList Files(false);
  ConsensusFilesOf(Sources[S], Files);
  std::string Names;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    const std::string& Name = Files.Files(I)->FileName();
    Names += (Names.empty() ? "" : ", ") + (Full ? Name : ExtractFileName(Name));
  }
  return Names;
}

std::string TExportTimeWindowToConsensusHypnogram::HypnogramFailure(size_t S) const {
  const std::string Head = "Unable to get hypnogram from annotation signal: ";
  const std::string File = SourceFileNames(S, true);
  const std::string Period = ConsensusTimeText(FStartTime) + " till " + ConsensusTimeText(FEndTime);
  // Stages that the row's filter keeps out are the row's doing, not the file's.
  if (const int64_t Held = ConsensusFileStagesIn(*Sources[S], FStartTime, FEndTime); Held > 0) {
    const TQVEDFCalibration* Calibration = Sources[S]->GetCalibration();
    return Head + File + " holds " + std::to_string(Held) + " sleep stage" + (Held == 1 ? "" : "s") +
           " in the exported period " + Period + ", but the filter of the row " +
           (Calibration != nullptr ? Calibration->Label() : std::string()) + " lets none of them through.";
  }
  std::string Text = Head + File + " has no sleep stage in the exported period " + Period;
  const TReach& Own = FReach[S];
  if (!Own.Start || !Own.End) return Text + ".";
  Text += "; its sleep stages run from " + ConsensusTimeText(Own.Start) + " till " + ConsensusTimeText(Own.End);
  // Where the stages of all annotation scorers are known, whether they share any time.
  IHPDateTime Latest, Earliest;
  bool Known = true;
  for (size_t I = 0; I < Sources.size(); ++I) {
    if (!Sources[I]->IsAnnotationSource()) continue;
    Known = Known && FReach[I].Start && FReach[I].End;
    Latest = ConsensusLater(Latest, FReach[I].Start);
    Earliest = ConsensusEarlier(Earliest, FReach[I].End);
  }
  if (Known && Latest && Earliest && !Latest->Compare(Earliest, opCmpLT))
    Text += ", so the scorers' hypnograms do not overlap";
  return Text + ".";
}

bool TExportTimeWindowToConsensusHypnogram::BuildHypnograms(const IHPDateTime& AskedStart,
                                                            const IHPDateTime& AskedEnd) {
  bool Valid = true;
  TCustomEDFCalibrationLinksList* Rows = Sources.front()->Row() != nullptr ? Sources.front()->Row()->List() : nullptr;
  if (Rows == nullptr) {
    AddMessage("Unassigned signal", Valid);
    return false;
  }
  // The period asked for, before the files' common time narrowed it: the stages there tell what the consensus
  // leaves out, and why a scorer has none in the period.
  const IHPDateTime ReachStart = AskedStart ? AskedStart : FStartTime;
  const IHPDateTime ReachEnd = AskedEnd ? AskedEnd : FEndTime;
  FReach.assign(Sources.size(), TReach{});

  // Each scorer's stages as every reader of stages reads them: each file whole, through the one reading of a
  // hypnogram (the epochs the stages fit, the later of overlapping stages, the refusals), the stages the row's
  // filter selects in any letter case; then the part in the period.
  std::vector<TCombiSleepStages> Read(Sources.size());
  for (size_t S = 0; S < Sources.size(); ++S) {
    const TEDFAnnotationCombiSignalSelected* Signal =
        Sources[S]->IsAnnotationSource() ? Sources[S]->GetAnnotationCombiSignal() : nullptr;
    if (Signal == nullptr) continue;
    try {
      if (!ReadCombiSleepStages(*Signal, true, true, Read[S])) {
        AddMessage("Unable to get hypnogram from annotation signal: " + Read[S].Refusal, Valid);
        return false;
      }
    } catch (const std::exception& Error) {
      AddMessage("Unable to get hypnogram from annotation signal: " + SourceFileNames(S, true) + ": " + Error.what(),
                 Valid);
      return false;
    }
    for (const TCombiSleepStages::TNote& Note : Read[S].Notes)
      OverlapText += (OverlapText.empty() ? "" : "\r\n") + Note.Text;
    if (THypnogram Reach(static_cast<int32_t>(S));
        HypnogramFromEpochs(Read[S].Epochs, Read[S].Texts, Read[S].Base, ReachStart, ReachEnd, Reach))
      FReach[S] = TReach{ConsensusLater(Reach.Start, ReachStart), ConsensusEarlier(Reach.EndTime(), ReachEnd)};
  }
  for (size_t S = 0; S < Sources.size(); ++S) {
    if (!Sources[S]->IsAnnotationSource() || Sources[S]->GetAnnotationCombiSignal() == nullptr) continue;
    auto H = std::make_unique<THypnogram>(static_cast<int32_t>(S));
    if (!HypnogramFromEpochs(Read[S].Epochs, Read[S].Texts, Read[S].Base, FStartTime, FEndTime, *H)) {
      AddMessage(HypnogramFailure(S), Valid);
      return false;
    }
    Hypnograms.push_back(std::move(H));
  }

  // The sampled hypnograms are read through the window's combination array over the period: every combination
  // reads its exact samples for the export, only theirs take the period and are read (the window's other rows are
  // neither read nor collected), and the screen gets its modes back afterwards.
  if (SampleSourceCount() > 0) {
    TCombiSelectedSignalArray& Array = Rows->CombiSignals();
    std::vector<bool> RangeModes;
    std::vector<bool> EnabledStates;
    for (int32_t I = 0; I < Array.Count(); ++I) {
      TCustomEDFCombiSignal& Signal = Array.Signals(I);
      RangeModes.push_back(Signal.SampleRangeMode());
      EnabledStates.push_back(Signal.Enabled());
      Signal.SetSampleRangeMode(false);
      Signal.SetEnabled(std::any_of(Sources.begin(), Sources.end(), [&Signal](const auto* Source) {
        return !Source->IsAnnotationSource() && Source->GetCombiSignal() == &Signal;
      }));
    }
    TQVCustomFilePanel* Page = Rows->GetFilePanel();
    try {
      WithContainerUpdate(ContainerOfRowList(Rows), [&] {
        const TConsensusBusy Busy(Page);
        Array.SetTimeWindow(FStartTime, FEndTime);
        Array.ApplyTimeWindow();
        Array.SetChanged(false);
        Array.ReadNext();
        if (!HypnogramsFromSampledSources(*Rows)) {
          bool Ignored = true;
          AddMessage("Unable to get hypnogram(s) from Marvek type hypnogram", Ignored);
          Valid = false;
        }
      });
    } catch (const std::exception& Error) {
      AddMessage(Error.what(), Valid);
    }
    for (int32_t I = 0; I < Array.Count() && static_cast<size_t>(I) < RangeModes.size(); ++I) {
      Array.Signals(I).SetSampleRangeMode(RangeModes[static_cast<size_t>(I)]);
      Array.Signals(I).SetEnabled(EnabledStates[static_cast<size_t>(I)]);
    }
    Array.ClearFilterStates();
    Rows->SetNeedsReload(true);
    if (Page != nullptr) Page->SetReloadRequired(true);
    if (!Valid) return false;
  }
  // A sampled hypnogram reaches as far as its file's data.
  for (size_t S = 0; S < Sources.size(); ++S) {
    if (Sources[S]->IsAnnotationSource()) continue;
    TEDFFileObjectsList Files(false);
    ConsensusFilesOf(Sources[S], Files);
    IHPDateTime Start = CopyHPDateTime(ReachStart);
    IHPDateTime End = CopyHPDateTime(ReachEnd);
    if (Files.Count() > 0 && GetCommonTimeRange(Files, Start, End, true)) FReach[S] = TReach{Start, End};
  }
  if (Hypnograms.empty()) return true;
  std::vector<const THypnogram*> All;
  std::vector<std::string> Names;
  for (const auto& H : Hypnograms) {
    All.push_back(H.get());
    Names.push_back(SourceFileNames(static_cast<size_t>(H->SourceIndex), true));
  }
  std::string Message;
  if (!ComputeConsensus(All, Consensus, Message, Names)) {
    // Hypnograms that share no time: where each one lies.
    IHPDateTime Latest, Earliest;
    for (const THypnogram* H : All) {
      Latest = ConsensusLater(Latest, H->Start);
      Earliest = ConsensusEarlier(Earliest, H->EndTime());
    }
    if (Latest && Earliest && !Latest->Compare(Earliest, opCmpLT)) {
      std::string Spans;
      for (const THypnogram* H : All)
        Spans += (Spans.empty() ? "" : "; ") + SourceFileNames(static_cast<size_t>(H->SourceIndex), true) + " " +
                 ConsensusTimeText(H->Start) + " till " + ConsensusTimeText(H->EndTime());
      Message += ": the scorers' hypnograms do not overlap (" + Spans + ")";
    }
    AddMessage(Message, Valid);
    AddMessage("Unable to compute consensus hypnogram", Valid);
    return false;
  }
  return true;
}

void TExportTimeWindowToConsensusHypnogram::WriteOutput(TOutputFile& Output) {
  std::unique_ptr<TCustomBaseEDFFile> Out;
  if (AsEDFplus)
    Out = std::make_unique<TEDFplusFile>();
  else
    Out = std::make_unique<TEDFFile>();
  Out->UseOutputFile(Output);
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
  // Plain EDF holds whole seconds only: a consensus that starts within a second is EDF+ or nothing.
  if (!AsEDFplus && !PlainEDFCanStartAt(Consensus.Start))
    throw EInOutError("The consensus starts at " + HPDateTimeToStr("hh:nn:ssss", Consensus.Start, -1) +
                      ", a fraction of a second, which a plain EDF file cannot hold. Export it as EDF+.");
  // Onsets count from the start's whole second; the fraction is record 0's onset.
  SetEDFStartTime(*Out, Consensus.Start);
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(*Out);
  const auto Duration = static_cast<long double>(PerRecord * Consensus.EpochLength);
  Info.SetRecordDuration(Duration);
  Out->Flush();
  if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Out.get())) {
    Plus->AnnotationsSetRecordDuration(Duration);
    TEDFplusAnnotationList& List = Plus->Annotations();
    const auto Epoch = static_cast<long double>(Consensus.EpochLength);
    for (int64_t K = 0; K < Length;) {
      int64_t Next = K + 1;
      while (Next < Length && Consensus.Stages[static_cast<size_t>(Next)] == Consensus.Stages[static_cast<size_t>(K)])
        ++Next;
      if (List.Add(ConsensusAnnotationText(Consensus.Stages[static_cast<size_t>(K)]), 0,
                   static_cast<long double>(Next - K) * Epoch,
                   Base.Onset(CopyHPDateTimePlusSeconds(Consensus.Start, static_cast<long double>(K) * Epoch))) < 0)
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

void TExportTimeWindowToConsensusHypnogram::DescribeCoverage(const IHPDateTime& AskedStart,
                                                             const IHPDateTime& AskedEnd) {
  CoverageText.clear();
  Partial = false;
  if (!Consensus.Start || Consensus.Length <= 0) return;
  const IHPDateTime Start = Consensus.Start;
  const IHPDateTime End = Consensus.EndTime();
  // Less than one epoch cannot hold a stage: such a rest is no part left out.
  const long double Least = static_cast<long double>(Consensus.EpochLength) - ConsensusResolution;
  // What the scorers scored, together.
  IHPDateTime First, Last;
  for (const auto& H : Hypnograms) {
    const TReach& R = FReach[static_cast<size_t>(H->SourceIndex)];
    if (!R.Start || !R.End) continue;
    First = ConsensusEarlier(First, R.Start);
    Last = ConsensusLater(Last, R.End);
  }
  // The parts some scorers scored and others did not, with the scorers that start late or
  // stop early.
  std::string Parts;
  const auto AddPart = [&](const IHPDateTime& From, const IHPDateTime& To, bool AtStart) {
    std::string Who;
    for (const auto& H : Hypnograms) {
      const TReach& R = FReach[static_cast<size_t>(H->SourceIndex)];
      if (!R.Start || !R.End) continue;
      const bool Short =
          AtStart ? R.Start->SecondsSince(From) > ConsensusResolution : To->SecondsSince(R.End) > ConsensusResolution;
      if (Short)
        Who += (Who.empty() ? "" : ", ") + SourceFileNames(static_cast<size_t>(H->SourceIndex), false) +
               (AtStart ? " starts at " : " stops at ") + ConsensusTimeText(AtStart ? R.Start : R.End);
    }
    Parts += "\r\n- " + ConsensusTimeText(From) + " till " + ConsensusTimeText(To) + " (" +
             ConsensusSpanText(To->SecondsSince(From)) + ")" + (Who.empty() ? "" : ": " + Who);
  };
  if (First && Start->SecondsSince(First) >= Least) AddPart(First, Start, true);
  if (Last && Last->SecondsSince(End) >= Least) AddPart(End, Last, false);
  Partial = !Parts.empty();
  const std::string Covered = ConsensusTimeText(Start) + " till " + ConsensusTimeText(End);
  if (Partial) {
    CoverageText = "The consensus covers only " + Covered + ". Left out, as not every scorer scored it:" + Parts;
    return;
  }
  const IHPDateTime From = AskedStart ? AskedStart : FStartTime;
  const IHPDateTime To = AskedEnd ? AskedEnd : FEndTime;
  if (From && To && (Start->SecondsSince(From) >= Least || To->SecondsSince(End) >= Least)) {
    CoverageText = "The consensus covers " + Covered + " of the period " + ConsensusTimeText(From) + " till " +
                   ConsensusTimeText(To) + "; no scorer scored the rest of it.";
    return;
  }
  CoverageText = "The consensus covers " + Covered + ", the whole period.";
}

bool TExportTimeWindowToConsensusHypnogram::Execute() {
  ReportMessage(std::string());
  CoverageText.clear();
  OverlapText.clear();
  Partial = false;
  bool Valid = true;
  if (Sources.empty()) {
    ReportMessage("No signals selected to export");
    return false;
  }
  // The period asked for, before it is narrowed to the time that all the files cover; the
  // whole recording is every file's own time.
  IHPDateTime AskedStart = CopyHPDateTime(FStartTime);
  IHPDateTime AskedEnd = CopyHPDateTime(FEndTime);
  if (!Validate() || !NarrowPeriod()) return false;
  if (!AskedStart || !AskedEnd) {
    const auto Files = SourceFiles();
    IHPDateTime First, Last;
    for (int32_t I = 0; I < Files->Count(); ++I) {
      TEDFFileObjectsList One(false);
      One.Add(Files->Files(I));
      IHPDateTime Start, End;
      if (!GetCommonTimeRange(One, Start, End, SampleSourceCount() > 0)) continue;
      First = ConsensusEarlier(First, Start);
      Last = ConsensusLater(Last, End);
    }
    if (!AskedStart) AskedStart = First;
    if (!AskedEnd) AskedEnd = Last;
  }
  AskedStart = ConsensusEarlier(AskedStart, FStartTime);
  AskedEnd = ConsensusLater(AskedEnd, FEndTime);
  Hypnograms.clear();
  Consensus = THypnogram(-1);
  if (!BuildHypnograms(AskedStart, AskedEnd)) return false;
  DescribeCoverage(AskedStart, AskedEnd);
  if (FileName.empty()) return true;
  if (Hypnograms.empty()) {
    AddMessage("Unable to compute consensus hypnogram", Valid);
    return false;
  }
  // Written under a temporary name beside the target, so that a failed write leaves an
  // existing file of that name as it was; the temporary file goes unless it took the name. A
  // link at the target is followed: the file it names is replaced.
  std::unique_ptr<TOutputFile> Output;
  bool Opened = false;
  try {
    // The name is the user's: never an open file nor one of the program's own files, unless the output is kept
    // uncommitted for the open consensus file it replaces (OutputRefusal said which ones may be).
    TWriteOptions Options = KeepUncommitted ? TWriteOptions() : ChosenNameOptions();
    Output = std::make_unique<TOutputFile>(FileName, Options);
    if (!Output->IsOpen()) throw EInOutError(Output->Error());
    Opened = true;
    WriteOutput(*Output);
    // Done only when the program reads the new content back whole, before it replaces anything: a file that does
    // not read back never takes the name, and an earlier file of that name stays as it was.
    if (const std::string Fault = WrittenFileFault(Output->TemporaryName()); !Fault.empty())
      throw EInOutError("The exported file " + FileName + " does not read back: " + Fault);
    if (KeepUncommitted) {
      PendingOutput = std::move(Output);
      return true;
    }
    std::string Error;
    if (!Output->Commit(Error)) throw EInOutError(Error);
  } catch (const std::exception& Error) {
    // A failed write is said with the file and the system's reason, not in the stream's words, and with what is left
    // at the name once writing began.
    const std::string WriteError = Output ? Output->WriteError() : std::string();
    AddMessage(WriteError.empty() ? Error.what() : WriteError, Valid);
    if (Opened) AddMessage(UnwrittenOutputText(*Output, FileName), Valid);
    return false;
  }
  return true;
}

}  // namespace quorvel
