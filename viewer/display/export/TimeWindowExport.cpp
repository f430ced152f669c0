// The time-window export: validation, the record duration, the output header, and the
// passes that write the record onsets, the annotations and the samples, with the overflow
// check that widens a signal's physical range when its data leave it.
#include "viewer/display/export/TimeWindowExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "foundation/FileOperations.h"
#include "foundation/FileWriter.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Paths.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/Prompter.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TemporaryFile.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "recording/annotations/PackAnnotations.h"
#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFRecordDuration.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "recording/files/EDFTools.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/LoadPump.h"
#include "viewer/display/rows/RowListContainer.h"

namespace quorvel {

namespace {

// Record sizes the durations are chosen for: continuous data, and every other case.
constexpr int32_t ContinuousRecordBytes = 49152;
constexpr int32_t OtherRecordBytes = 61440;
// Annotations that need this many TAL bytes in one record are spread over records.
constexpr int32_t PackAnnotationsFromBytes = 61440;
constexpr int32_t PackRecordBytes = 30720;
constexpr int32_t PackReservePercent = 10;
// A share of overflowing samples above this widens the range without asking.
constexpr double OverflowTolerance = 0.001;

const std::vector<int32_t>& CandidateDurations() {
  static const std::vector<int32_t> Candidates{3600, 1800, 900, 300, 60, 30, 10, 5, 1};
  return Candidates;
}

const char* const HeaderErrorNames[] = {"EDFFileInfoError",
                                        "EDFSignalInfoError",
                                        "EDFUnkownNumberOfDataRecords",
                                        "EDFRecommendedRecordSizeError",
                                        "EDFSampleRecDurationError",
                                        "EDFFileSizeMismatchError",
                                        "EDFPlusMissingAnnotationSignal",
                                        "EDFPlusAnnotationSignalError",
                                        "EDFPlusAnnotationFirstOffsetError",
                                        "EDFPlusAnnotationOffsetError"};

std::string ExportTrim(const std::string& Text) {
  const size_t First = Text.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return std::string();
  const size_t Last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(First, Last - First + 1);
}

// Every term's file of one source added to Files.
void AddFilesOf(const TEDFSourceDataToScreenSignalLink* Source, TEDFFileObjectsList& Files) {
  if (Source == nullptr) return;
  const TCustomEDFCombiSignal* Signal = Source->GetCombiSignal();
  if (Signal == nullptr) return;
  for (int32_t I = 0; I < Signal->SourceCount(); ++I)
    if (TCustomEDFCombinationSignalSource* Term = Signal->GetSource(I);
        Term != nullptr && Term->SourceFile() != nullptr)
      Files.Add(Term->SourceFile());
}

// Why the export is not made: a file whose annotations were not read whole that an annotation source reads (the
// export would leave out what its unread records hold) or a sampled source of an EDF+D file reads (its records
// take their times from those annotations); empty when every such file was read whole.
std::string UnreadAnnotationSourcesRefusal(const TDynLinkArray& Sources) {
  TEDFFileObjectsList Files(false), Annotated(false);
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    AddFilesOf(Source, Files);
    if (Source != nullptr && Source->IsAnnotationSource()) AddFilesOf(Source, Annotated);
  }
  for (int32_t I = 0; I < Files.Count(); ++I) {
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Files.Files(I));
    if (Plus == nullptr || (Annotated.IndexOf(Plus) < 0 && Plus->FileInfo().GetContinuous())) continue;
    if (std::string Refusal = UnreadAnnotationsRefusal(*Plus, TAnnotationsUse::Export, false); !Refusal.empty())
      return Refusal;
  }
  return std::string();
}

// The pending values of one sampled source: what a block brought and the record has not
// taken yet (blocks of sources with other record durations need not end together). A block
// that finds the queue empty is lent rather than copied: the records take from it in place,
// and Keep copies what they left before the combination array reads the next block.
struct TExportQueue {
  TDynDoubleArray Values;
  size_t Next = 0;
  const double* Lent = nullptr;
  size_t LentCount = 0;

  bool Empty() const { return Next >= Values.size() && LentCount == 0; }
  // The values to take next: the kept ones first, then the lent block.
  const double* Front() const { return Next < Values.size() ? Values.data() + Next : Lent; }
  size_t FrontCount() const { return Next < Values.size() ? Values.size() - Next : LentCount; }
  void Consume(size_t Count) {
    if (Next < Values.size()) {
      Next += Count;
    } else {
      Lent += Count;
      LentCount -= Count;
    }
  }
  void Append(const double* Data, size_t Count) {
    if (Next > 0 && Next >= Values.size() / 2) {
      Values.erase(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Next));
      Next = 0;
    }
    Values.insert(Values.end(), Data, Data + Count);
  }
  // Data must stay unchanged until Keep.
  void Lend(const double* Data, size_t Count) {
    Keep();
    if (Empty()) {
      Lent = Data;
      LentCount = Count;
    } else {
      Append(Data, Count);
    }
  }
  void Keep() {
    if (LentCount == 0) return;
    const double* Data = Lent;
    const size_t Count = LentCount;
    Lent = nullptr;
    LentCount = 0;
    Append(Data, Count);
  }
};

// The header's conversion of physical values (times the unit factor) to digital values:
// physical minimum, gain and digital minimum in double precision per sample, rounded half
// away from zero as the header's own conversion does. NaN becomes 0; values outside
// -32768 .. 32767 are clipped and counted, the finite ones widening the extremes.
struct TExportDigitiser {
  double Factor = 1;
  double PhysicalMin = 0;
  double Steps = 1;
  double DigitalMin = 0;

  void Convert(const double* In, size_t Count, int16_t* Out, TDigiOverFlowInfo& Overflow) const {
    // Most blocks lie within the digital range and hold no NaN: those take a loop without
    // branches, and a block that does not is done again value by value.
    constexpr size_t Chunk = 512;
    for (size_t Done = 0; Done < Count; Done += Chunk) {
      const size_t N = std::min(Chunk, Count - Done);
      if (!ConvertInRange(In + Done, N, Out + Done)) ConvertChecked(In + Done, N, Out + Done, Overflow);
    }
    Overflow.SampleCount += static_cast<int64_t>(Count);
  }

 private:
  // Whether every value rounded into the digital range (then Out holds them all). Written
  // without branches so that the compiler can convert several values at a time; adding
  // copysign(0.5, X) rounds as the checked loop does (-0.0 too becomes 0).
  bool ConvertInRange(const double* In, size_t Count, int16_t* Out) const {
    uint32_t Misses = 0;
    for (size_t K = 0; K < Count; ++K) {
      const double X = (In[K] * Factor - PhysicalMin) * Steps + DigitalMin;
      const double Rounded = X + std::copysign(0.5, X);
      // False for NaN as well.
      const bool Fits = Rounded > -32769.0 && Rounded < 32768.0;
      Misses += Fits ? 0U : 1U;
      Out[K] = static_cast<int16_t>(static_cast<int32_t>(Fits ? Rounded : 0.0));
    }
    return Misses == 0;
  }

  void ConvertChecked(const double* In, size_t Count, int16_t* Out, TDigiOverFlowInfo& Overflow) const {
    for (size_t K = 0; K < Count; ++K) {
      const double Value = In[K] * Factor;
      int32_t Digital = 0;
      if (!std::isnan(Value)) {
        const double X = std::clamp((Value - PhysicalMin) * Steps + DigitalMin, -2147483647.0, 2147483647.0);
        Digital = static_cast<int32_t>(X >= 0 ? X + 0.5 : X - 0.5);
        if (Digital > 32767) {
          ++Overflow.OverflowCount;
          if (std::isfinite(Value)) Overflow.HighestValue = std::max(Overflow.HighestValue, Value);
          Digital = 32767;
        } else if (Digital < -32768) {
          ++Overflow.OverflowCount;
          if (std::isfinite(Value)) Overflow.LowestValue = std::min(Overflow.LowestValue, Value);
          Digital = -32768;
        }
      }
      Out[K] = static_cast<int16_t>(Digital);
    }
  }
};

// The page held busy for a scope: a repaint meanwhile only asks for another pass, and the
// screen's structural commands wait (RunWhenIdle).
class TExportBusy {
 public:
  explicit TExportBusy(TQVCustomFilePanel* Page) : FPage(Page) {
    if (FPage != nullptr) FPage->BeginBusy();
  }
  ~TExportBusy() {
    if (FPage != nullptr) FPage->EndBusy();
  }
  TExportBusy(const TExportBusy&) = delete;
  TExportBusy& operator=(const TExportBusy&) = delete;

 private:
  TQVCustomFilePanel* FPage;
};

// The folders a name leads through that are not there yet, made for an export that is about to write and removed
// again (while they are empty) when it fails; they stay once the export has succeeded (Keep).
class TExportFolders {
 public:
  TExportFolders() = default;
  ~TExportFolders() {
    if (FKept) return;
    // The deepest first; a folder that anything was put in meanwhile stays, and so does whatever another program
    // put at a folder's name meanwhile (rmdir removes nothing but an empty folder).
    for (auto It = FMade.rbegin(); It != FMade.rend(); ++It) ::rmdir(It->c_str());
  }
  TExportFolders(const TExportFolders&) = delete;
  TExportFolders& operator=(const TExportFolders&) = delete;

  // Makes the missing folders of FileName, outermost first; false with Error (the folder and the system's
  // reason) when one cannot be made.
  bool Make(const std::string& FileName, std::string& Error) {
    const std::filesystem::path Folder = std::filesystem::path(FileName).parent_path();
    if (Folder.empty()) return true;
    std::filesystem::path Path;
    for (const std::filesystem::path& Part : Folder) {
      Path /= Part;
      std::error_code Code;
      if (std::filesystem::is_directory(Path, Code)) continue;
      const bool Made = std::filesystem::create_directory(Path, Code);
      if (Code) {
        Error = "Cannot create folder \"" + Path.string() + "\": " + SystemErrorText(Code.value());
        return false;
      }
      if (Made) FMade.push_back(Path);
    }
    return true;
  }
  void Keep() { FKept = true; }

 private:
  std::vector<std::filesystem::path> FMade;
  bool FKept = false;
};

}  // namespace

// ---- Helpers ----

std::string WrittenFileFault(const std::string& FileName) {
  const std::vector<std::string> Faults = EDFFileFaults(FileName);
  if (!Faults.empty()) {
    std::string Text;
    for (const std::string& Fault : Faults) Text += (Text.empty() ? "" : "; ") + Fault;
    return Text;
  }
  try {
    TEDFplusFile Plus;
    Plus.SetFileName(FileName);
    Plus.SetReadOnly(true);
    Plus.SetActive(true);
    if (!Plus.IsValid()) return {};  // a plain EDF file: its header and size said all above
    Plus.SetAnnotationLoadMode(AnnotationsAtOpening);
    std::string Text;
    const TErrorMessage& Errors = Plus.AnnotationErrors();
    for (size_t I = 0; I < Errors.Count(); ++I) Text += (Text.empty() ? "" : "; ") + Errors.Message(I).Text;
    return Text;
  } catch (const std::exception& Error) {
    return Error.what();
  }
}

double EDFHeaderNumber(double Value) {
  const std::string Text = FloatToStrMaxLen(Value, 8, '.', 0);
  long double Read = 0;
  if (!TryStrToFloat(Text, Read, EnglishFormatSettings())) return Value;
  return static_cast<double>(Read);
}

std::string PlainEDFHeaderText(const std::string& Text, size_t Width) {
  std::string Result = Text.substr(0, std::min(Text.size(), Width));
  for (char& C : Result)
    if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) > 126) C = '_';
  return Result;
}

double ExportUnitFactor(const std::string& SourceDimension, const std::string& RowDimension,
                        const std::string& Written) {
  const std::string& Target =
      !ExportTrim(Written).empty() && SameBaseDimension(ExportTrim(Written), RowDimension) ? Written : RowDimension;
  const double To = PrefixFactor(DimensionPrefix(ExportTrim(Target)));
  if (To == 0) return 1;
  return PrefixFactor(DimensionPrefix(SourceDimension)) / To;
}

// ---- TCustomTimeWindowExport ----

int32_t TCustomTimeWindowExport::SampleSourceCount() const {
  return static_cast<int32_t>(std::count_if(Sources.begin(), Sources.end(),
                                            [](const auto* S) { return S != nullptr && !S->IsAnnotationSource(); }));
}

void TCustomTimeWindowExport::AddMessage(const std::string& Text, bool& Valid) {
  // A message that ReportMessage put there ends without the separator.
  if (!Messages.empty() && !Messages.ends_with("\n\r")) Messages += "\n\r";
  Messages += Text + "\n\r";
  Valid = false;
}

void TCustomTimeWindowExport::ReportMessage(const std::string& Text) {
  Messages = ExportTrim(Text);
  if (!Messages.empty() && ShowErrors) MessageDlg(Messages, TMsgDlgType::mtError, mbOK, ExportErrorCaption);
}

// ---- TTimeWindowToEDFFileExport ----

std::unique_ptr<TEDFFileObjectsList> TTimeWindowToEDFFileExport::SourceFiles() const {
  auto Files = std::make_unique<TEDFFileObjectsList>(false);
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) AddFilesOf(Source, *Files);
  return Files;
}

bool TTimeWindowToEDFFileExport::GetCommonRange(IHPDateTime& Start, IHPDateTime& End) const {
  const auto Files = SourceFiles();
  return GetCommonTimeRange(*Files, Start, End, SampleSourceCount() > 0);
}

bool TTimeWindowToEDFFileExport::NarrowPeriod() {
  // With sampled data an EDF+ file ends with its last data record: the end its header
  // gives (start + records x duration) would cut off every record after a gap.
  const auto Files = SourceFiles();
  if (GetCommonTimeRange(*Files, FStartTime, FEndTime, SampleSourceCount() > 0)) return true;
  bool Valid = true;
  AddMessage("Unable to get common export time range", Valid);
  return false;
}

bool TTimeWindowToEDFFileExport::AllSampleSourcesContinuous() const {
  TEDFFileObjectsList Files(false);
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources)
    if (Source != nullptr && !Source->IsAnnotationSource()) AddFilesOf(Source, Files);
  if (Files.Count() == 0) return true;
  return AllContinuousBetween(Files, FStartTime, FEndTime);
}

bool TTimeWindowToEDFFileExport::RequiresEDFplus() {
  if (std::any_of(Sources.begin(), Sources.end(),
                  [](const auto* S) { return S != nullptr && S->IsAnnotationSource(); }))
    return true;
  if (!AllSampleSourcesContinuous()) return true;
  if (StartsWithinSecond()) return true;
  return GetRecordDuration() < 0;
}

bool TTimeWindowToEDFFileExport::StartsWithinSecond() const { return FStartTime && !PlainEDFCanStartAt(FStartTime); }

bool TTimeWindowToEDFFileExport::RequiresEDFplusForStartAlone() const {
  return StartsWithinSecond() &&
         std::none_of(Sources.begin(), Sources.end(),
                      [](const auto* S) { return S != nullptr && S->IsAnnotationSource(); }) &&
         AllSampleSourcesContinuous();
}

std::string TTimeWindowToEDFFileExport::SampleGridFault() const {
  // Against the first sample of the first sampled recording: whatever the period, the others' samples must lie
  // at its sample instants.
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    const TEDFSamplesCombiSignal* Samples =
        Source != nullptr && !Source->IsAnnotationSource() ? Source->GetSamplesCombiSignal() : nullptr;
    const TCustomEDFCombinationSignalSource* Term =
        Samples != nullptr && Samples->SourceCount() > 0 ? Samples->GetSource(0) : nullptr;
    if (Term != nullptr && Term->SourceFile() != nullptr)
      return SampleGridFault(TEDFplusTimeBase::OfFile(*Term->SourceFile()).FirstSample());
  }
  return {};
}

std::string TTimeWindowToEDFFileExport::SampleGridFault(const IHPDateTime& Start) const {
  if (!Start) return {};
  // Every signal's samples lie at the file's start plus whole sample periods.
  std::string Starts;
  bool Apart = false;
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    const TEDFSamplesCombiSignal* Samples =
        Source != nullptr && !Source->IsAnnotationSource() ? Source->GetSamplesCombiSignal() : nullptr;
    if (Samples == nullptr) continue;
    for (int32_t I = 0; I < Samples->SourceCount(); ++I) {
      const TCustomEDFCombinationSignalSource* Term = Samples->GetSource(I);
      const TCustomBaseEDFFile* File = Term != nullptr ? Term->SourceFile() : nullptr;
      if (File == nullptr || File->FileInfo().RecordDuration() <= 0) continue;
      const IHPDateTime First = TEDFplusTimeBase::OfFile(*File).FirstSample();
      const long double Rate = Term->SignalInfo().SamplesPerRecord() / File->FileInfo().RecordDuration();
      const long double Periods = Start->SecondsSince(First) * Rate;
      if (std::fabs(Periods - std::round(Periods)) > 1e-6L) Apart = true;
      const std::string Text = HPDateTimeToStr("hh:nn:ssss", First, -1);
      if (Starts.find(Text) == std::string::npos) Starts += (Starts.empty() ? "" : ", ") + Text;
    }
  }
  if (!Apart) return {};
  return "The recordings start at different fractions of a second (" + Starts +
         "): the samples of their signals do not fall at the same instants, so they cannot share the data records "
         "of one file.\r\n\r\nExport the signals of each recording separately.";
}

int32_t TTimeWindowToEDFFileExport::FormatCheck() {
  Messages.clear();
  if (!NarrowPeriod()) return 0;
  return RequiresEDFplus() ? 2 : 1;
}

TDynExtendedArray TTimeWindowToEDFFileExport::SampleFrequencies() const {
  TDynExtendedArray Rates;
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    if (Source == nullptr || Source->IsAnnotationSource()) continue;
    const TEDFSamplesCombiSignal* Samples = Source->GetSamplesCombiSignal();
    Rates.push_back(Samples != nullptr ? Samples->SampleFrequency() : 0);
  }
  return Rates;
}

long double TTimeWindowToEDFFileExport::GetRecordDuration() {
  NarrowPeriod();
  if (Sources.empty() || !NarrowPeriod()) return RecordDuration = -1;
  const TDynExtendedArray Rates = SampleFrequencies();
  if (Rates.empty()) return RecordDuration = 0;
  long double Result = 0;
  if (AllSampleSourcesContinuous()) {
    IHPDateTime Start = CopyHPDateTime(FStartTime);
    IHPDateTime End = CopyHPDateTime(FEndTime);
    if (!GetCommonRange(Start, End) || !Start || !End) return RecordDuration = -1;
    Result =
        ChooseRecordDuration(Rates, CandidateDurations(), !AsEDFplus, ContinuousRecordBytes, End->SecondsSince(Start));
  } else {
    const auto Files = SourceFiles();
    if (Files->Count() > 0 && HaveSameDiscontinuousRecords(*Files, FStartTime, FEndTime))
      Result = AlignedRecordDuration(*Files->Files(0), Rates, FStartTime, OtherRecordBytes, FEndTime);
    else
      Result = 0;
  }
  if (Result < 0) Result = MinimalRecordDuration(Rates, true, OtherRecordBytes);
  return RecordDuration = Result;
}

std::string TTimeWindowToEDFFileExport::TargetRefusal(const std::string& Target, const std::string& Inputs,
                                                      bool OpenFiles) const {
  const auto Files = SourceFiles();
  std::vector<std::string> Read;
  for (int32_t I = 0; I < Files->Count(); ++I) Read.push_back(Files->Files(I)->FileName());
  TProtectedFiles Own;
  AddProtectedFiles(Own, Read, Inputs);
  std::vector<std::string> Open;
  if (OpenFiles)
    for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
      const TEDFCalibrationToSignalsLink* Row = Source != nullptr ? Source->Row() : nullptr;
      const TCustomEDFCalibrationLinksList* Rows = Row != nullptr ? Row->List() : nullptr;
      if (const TCustomEDFFilesList* List = Rows != nullptr ? Rows->FilesList() : nullptr) {
        Open = List->FileNames();
        break;
      }
    }
  return ForbiddenOutputRefusal("The export", Target, Own, Open);
}

// ---- TTimeWindowSignalsToEDFExport ----

bool TTimeWindowSignalsToEDFExport::Validate() {
  SampleSignalCount = SampleSourceCount();
  bool Valid = true;
  if (ExportTrim(FileName).empty()) AddMessage("No FileName", Valid);
  std::error_code Error;
  // Anything at the name counts, a symbolic link that leads nowhere too.
  if (!ExportTrim(FileName).empty() && std::filesystem::exists(std::filesystem::symlink_status(FileName, Error)) &&
      !OverwriteAllowed)
    AddMessage("File exists", Valid);
  // Never over a recording being exported or another open file, whatever the overwrite permission.
  if (const std::string Refusal = TargetRefusal(FileName); !Refusal.empty()) AddMessage(Refusal, Valid);
  if (Sources.empty()) {
    AddMessage("No signals to export", Valid);
  } else if (Valid && std::find(Sources.begin(), Sources.end(), nullptr) != Sources.end()) {
    AddMessage("Unassigned signal", Valid);
  }
  if (ExportTrim(RecordingText).empty()) AddMessage("No recording info", Valid);
  if (ExportTrim(PatientText).empty()) AddMessage("No patient info", Valid);
  if (Valid) {
    // A label list shorter than the signals misses labels as a blank one does.
    for (int32_t I = 0; I < SampleSignalCount; ++I)
      if (static_cast<size_t>(I) >= Labels.size() || ExportTrim(Labels[static_cast<size_t>(I)]).empty()) {
        AddMessage("Missing signallabel(s)", Valid);
        break;
      }
  }
  if (Valid && static_cast<int32_t>(PhysicalDimensions.size()) != SampleSignalCount)
    AddMessage("Missing physical dimension(s)", Valid);
  if (Valid && static_cast<int32_t>(Prefilters.size()) != SampleSignalCount) AddMessage("Missing filter info", Valid);
  if (Valid) {
    if (const std::string Fault = SampleGridFault(); !Fault.empty()) AddMessage(Fault, Valid);
  }
  if (Valid && GetRecordDuration() < 0) AddMessage("No common EDF DataRec duration", Valid);
  return Valid;
}

TCustomEDFCalibrationLinksList* TTimeWindowSignalsToEDFExport::RowList() const {
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources)
    if (Source != nullptr && Source->Row() != nullptr) return Source->Row()->List();
  return nullptr;
}

void TTimeWindowSignalsToEDFExport::ComputeUnitFactors() {
  UnitFactors.assign(Sources.size(), 1.0);
  for (size_t I = 0; I < Sources.size() && static_cast<int32_t>(I) < SampleSignalCount; ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Sources[I];
    if (!Source->IsPhysical()) continue;
    const TQVEDFCalibration* Row = Source->GetCalibration();
    const std::string RowDimension = Row != nullptr ? Row->Unit() : Source->GetDimension();
    const std::string Written = I < PhysicalDimensions.size() ? PhysicalDimensions[I] : RowDimension;
    UnitFactors[I] = ExportUnitFactor(Source->GetDimension(), RowDimension, Written);
  }
}

void TTimeWindowSignalsToEDFExport::SetPhysicalRange(int32_t I, double Min, double Max) {
  TCustomEDFSignalInfo& Signal = OutputFile->SignalInfo(I);
  double HeaderMin = EDFHeaderNumber(Min);
  double HeaderMax = EDFHeaderNumber(Max);
  // Eight characters may round both ends onto one value: a range of one header step.
  if (!(HeaderMax > HeaderMin)) HeaderMax = EDFHeaderNumber(HeaderMin + std::max(std::fabs(HeaderMin) * 1e-5, 1e-6));
  Signal.SetPhysicalMinimum(HeaderMin);
  Signal.SetPhysicalMaximum(HeaderMax);
}

bool TTimeWindowSignalsToEDFExport::CreateOutputFile(TOutputFile& Output) {
  try {
    if (AsEDFplus)
      OutputFile = std::make_unique<TEDFplusFile>();
    else
      OutputFile = std::make_unique<TEDFFile>();
    OutputFile->UseOutputFile(Output);
    OutputFile->CreateNew(SampleSignalCount, true);
    TCustomEDFFileInfo& Info = OutputFile->FileInfo();
    // The EDF+ texts are checked by the header editors; plain EDF gets printable ASCII.
    const std::string Patient = ExportTrim(PatientText);
    const std::string Recording = ExportTrim(RecordingText);
    Info.SetPatient(AsEDFplus ? Patient : PlainEDFHeaderText(Patient, 80));
    Info.SetRecording(AsEDFplus ? Recording : PlainEDFHeaderText(Recording, 80));
    // Onsets and time-keeping count from the start's whole second (plain EDF starts on one).
    SetEDFStartTime(*OutputFile, ExportStart);
    Info.SetRecordDuration(GetRecordDuration());
    if (AsEDFplus) Info.SetContinuous(AllSampleSourcesContinuous());
    OverflowInfo.assign(Sources.size(), TDigiOverFlowInfo{});
    const long double Duration = Info.RecordDuration();
    for (int32_t I = 0; I < SampleSignalCount; ++I) {
      const auto Index = static_cast<size_t>(I);
      const TEDFSourceDataToScreenSignalLink* Source = Sources[Index];
      const TEDFSamplesCombiSignal* Samples = Source->GetSamplesCombiSignal();
      TCustomEDFSignalInfo& Signal = OutputFile->SignalInfo(I);
      const auto Text = [this](const std::string& Value, size_t Width) {
        return AsEDFplus ? Value : PlainEDFHeaderText(Value, Width);
      };
      Signal.SetLabel(Text(Labels[Index], 16));
      Signal.SetTransducer(Text(Index < Transducers.size() ? Transducers[Index] : std::string(), 80));
      Signal.SetPhysicalDimension(Text(PhysicalDimensions[Index], 8));
      double Min = -1;
      double Max = 1;
      if (Samples != nullptr && Samples->GetCalibrated()) {
        Min = Samples->GetPhysicalMinimum();
        Max = Samples->GetPhysicalMaximum();
      }
      const double Factor = UnitFactors[Index];
      if (Factor < 0) std::swap(Min, Max);
      SetPhysicalRange(I, Min * Factor, Max * Factor);
      Signal.SetDigitalMinimum(-32768);
      Signal.SetDigitalMaximum(32767);
      Signal.SetPrefiltering(Text(Prefilters[Index], 80));
      int32_t PerRecord = 0;
      if (Samples != nullptr && Samples->SourceCount() > 0) {
        const TCustomEDFCombinationSignalSource* Term = Samples->GetSource(0);
        const long double SourceDuration = Term->SourceFile()->FileInfo().RecordDuration();
        if (SourceDuration > 0)
          PerRecord = static_cast<int32_t>(
              RoundAwayFromZero(Duration / SourceDuration * Term->SignalInfo().SamplesPerRecord()));
      }
      Signal.SetSamplesPerRecord(PerRecord);
    }
    OutputFile->Flush();
    if (!OutputFile->IsValid()) {
      bool Valid = true;
      const TEDFHeaderErrorTypes Status = OutputFile->Status();
      for (size_t Bit = 0; Bit < std::size(HeaderErrorNames); ++Bit)
        if ((Status & (1u << Bit)) != 0) AddMessage(HeaderErrorNames[Bit], Valid);
      if (Valid) AddMessage("EDFFileInfoError", Valid);
      OutputFile.reset();
      return false;
    }
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(OutputFile.get())) Plus->AnnotationsSetRecordDuration(Duration);
    return true;
  } catch (const std::exception& Error) {
    bool Valid = true;
    // A failed write is said with the file and the system's reason, not in the stream's words.
    const std::string WriteError = Output.WriteError();
    AddMessage(WriteError.empty() ? Error.what() : WriteError, Valid);
    OutputFile.reset();
    return false;
  }
}

void TTimeWindowSignalsToEDFExport::WriteRecordOnsets() {
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(OutputFile.get());
  if (Plus == nullptr) return;
  TEDFplusAnnotationList& List = Plus->Annotations();
  const long double Duration = OutputFile->FileInfo().RecordDuration();
  if (AllSampleSourcesContinuous()) {
    if (Duration <= 0) return;
    IHPDateTime Start = CopyHPDateTime(FStartTime);
    IHPDateTime End = CopyHPDateTime(FEndTime);
    if (!GetCommonRange(Start, End) || !Start || !End) return;
    const auto N = static_cast<int64_t>(std::ceil(End->SecondsSince(Start) / Duration));
    const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(*OutputFile);
    for (int64_t Record = 1; Record < N; ++Record)
      List.SetBlockOnset(static_cast<int32_t>(Record), Base.RecordOnset(Record, Duration));
    return;
  }
  // EDF+D: the output records follow the data records of the first source's first term.
  const TCustomEDFCombiSignal* Signal = Sources.front()->GetCombiSignal();
  const TCustomEDFCombinationSignalSource* Term = Signal != nullptr ? Signal->GetSource(0) : nullptr;
  auto* Source = Term != nullptr ? dynamic_cast<TCustomEDFPlusFile*>(Term->SourceFile()) : nullptr;
  if (Source == nullptr || Duration <= 0) return;
  TEDFplusAnnotationList& SourceList = Source->Annotations();
  const long double SourceDuration = Source->FileInfo().RecordDuration();
  const int64_t K = RoundAwayFromZero(SourceDuration / Duration);
  // Source record onsets count from the source's header second, the output's from its own.
  const TEDFplusTimeBase From = TEDFplusTimeBase::OfFile(*Source);
  const TEDFplusTimeBase Into = TEDFplusTimeBase::OfFile(*OutputFile);
  const long double StartOffset = From.Onset(ExportStart);
  const long double EndOffset = From.Onset(ExportEnd);
  const auto Onset = [&](int32_t Record) {
    TEDFPlusAnnotationDataBlock* Block = SourceList.GetBlock(Record);
    return Block != nullptr ? Block->RecordOnset() : From.RecordOnset(Record, SourceDuration);
  };
  const int32_t FirstRecord = SourceList.BlockIndexOfTime(StartOffset);
  const int32_t LastRecord = SourceList.BlockIndexOfTime(EndOffset);
  if (FirstRecord < 0 || LastRecord < FirstRecord) return;
  const int64_t FirstSub = RoundAwayFromZero((StartOffset - Onset(FirstRecord)) / Duration);
  const int64_t LastSub = std::min(K, RoundAwayFromZero((EndOffset - Onset(LastRecord)) / Duration));
  int32_t Output = 1;
  for (int32_t Record = FirstRecord; Record <= LastRecord; ++Record) {
    const int64_t First = Record == FirstRecord ? FirstSub + 1 : 0;
    const int64_t To = Record == LastRecord ? LastSub : K;  // exclusive
    for (int64_t Sub = First; Sub < To; ++Sub) {
      const IHPDateTime At = From.TimeOf(Onset(Record) + static_cast<long double>(Sub) * Duration);
      List.SetBlockOnset(Output++, Into.RecordOnsetAt(At, Duration));
    }
  }
}

void TTimeWindowSignalsToEDFExport::WriteAnnotations() {
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(OutputFile.get());
  TCustomEDFCalibrationLinksList* Rows = RowList();
  if (Plus == nullptr || Rows == nullptr) return;
  TCombiSelectedSignalArray& Array = Rows->CombiSignals();
  Array.SetTimeWindow(ExportStart, ExportEnd);
  Array.ApplyTimeWindow();
  Array.SetChanged(false);
  Array.ReadNext();
  for (TEDFSourceDataToScreenSignalLink* Source : Sources)
    if (Source->Converter() != nullptr) Source->Converter()->Process(nullptr);
  TEDFplusAnnotationList& List = Plus->Annotations();
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(*OutputFile);
  for (TEDFSourceDataToScreenSignalLink* Source : Sources) {
    if (!Source->IsAnnotationSource()) continue;
    TEDFAnnotationCombiSignalSelected* Annotations = Source->GetAnnotationCombiSignal();
    if (Annotations == nullptr) continue;
    for (int32_t I = 0; I < Annotations->CollectedCount(); ++I) {
      const TEDFPlusAnnotation* Annotation = Annotations->Collected(I);
      IHPDateTime Onset = Annotation->GetOnsetDateTime();
      if (!Onset || Onset->Compare(ExportEnd, opCmpGT)) continue;
      // One that overlaps the period (a stage begun before it, an event running past its end) is written for
      // the part that lies in it: from the file's start, cut at the period's end.
      long double Duration = Annotation->Duration();
      if (Onset->Compare(ExportStart, opCmpLT)) {
        const long double Before = ExportStart->SecondsSince(Onset);
        // An instant, or one that ends before the period, has no part in it.
        if (!(Duration > Before)) continue;
        Duration -= Before;
        Onset = CopyHPDateTime(ExportStart);
      }
      if (Duration > 0 && Onset->Compare(ExportEnd, opCmpLT))
        Duration = std::min(Duration, ExportEnd->SecondsSince(Onset));
      if (List.Add(Annotation->Text(), 0, Duration, Base.Onset(Onset)) < 0)
        ReportMessage("Error adding annotation to list");
    }
  }
  List.RemoveDuplicates(true);
  const int32_t AnnotationSignal = Plus->AnnotationSignals().empty() ? -1 : Plus->AnnotationSignals().front();
  if (AnnotationSignal < 0) return;
  int32_t TALBytes = List.MaxTALBytes(0);
  // The packer spreads the annotations of an annotation-only file (records of duration 0).
  if (TALBytes >= PackAnnotationsFromBytes && OutputFile->FileInfo().RecordDuration() == 0) {
    PackAnnotationsIntoRecords(*Plus, 0, PackRecordBytes, PackReservePercent);
    TALBytes = List.MaxTALBytes(0);
  }
  if (TALBytes > 0) OutputFile->SignalInfo(AnnotationSignal).SetSamplesPerRecord((TALBytes + 1) / 2);
  OutputFile->Flush();
  if (!Plus->SaveAnnotations()) ReportMessage("Error writing TAL's to file");
}

void TTimeWindowSignalsToEDFExport::WriteSamples() {
  TCustomEDFCalibrationLinksList* Rows = RowList();
  if (Rows == nullptr) return;
  TCombiSelectedSignalArray& Array = Rows->CombiSignals();
  Array.SetTimeWindow(ExportStart, ExportEnd);
  Array.ApplyTimeWindow();
  const auto Count = static_cast<size_t>(SampleSignalCount);
  std::vector<TExportQueue> Queues(Count);
  std::vector<int32_t> Filled(Count, 0);
  std::vector<int32_t> PerRecord(Count), Offset(Count);
  for (size_t I = 0; I < Count; ++I) {
    PerRecord[I] = OutputFile->SignalInfo(static_cast<int32_t>(I)).SamplesPerRecord();
    Offset[I] = OutputFile->SignalInfo(static_cast<int32_t>(I)).RecordOffset();
  }
  TDynSmallIntArray& Buffer = OutputFile->RecordBuffer();
  int32_t Record = 0;
  const auto LoadRecord = [&](int32_t N) {
    if (N < OutputFile->FileInfo().NumberOfRecords())
      OutputFile->ReadDataRecord(N);
    else
      std::fill(Buffer.begin(), Buffer.end(), int16_t{0});
  };
  LoadRecord(0);
  TDynDoubleArray Values;
  const auto Take = [&](size_t I) {
    const TEDFSourceDataToScreenSignalLink* Source = Sources[I];
    if (Source->Converter() != nullptr) {
      // Values is shared by the sources: copied.
      Source->GetSamples(Values);
      Queues[I].Keep();
      Queues[I].Append(Values.data(), Values.size());
      return;
    }
    const TEDFSamplesCombiSignal* Samples = Source->GetSamplesCombiSignal();
    if (Samples == nullptr || Samples->SampleCount() <= 0) return;
    const size_t N = std::min(Samples->Samples().size(), static_cast<size_t>(Samples->SampleCount()));
    Queues[I].Lend(Samples->Samples().data(), N);
  };
  std::vector<TExportDigitiser> Digitisers(Count);
  for (size_t I = 0; I < Count; ++I) {
    const TCustomEDFSignalInfo& Signal = OutputFile->SignalInfo(static_cast<int32_t>(I));
    TExportDigitiser& D = Digitisers[I];
    D.Factor = UnitFactors[I];
    D.PhysicalMin = Signal.PhysicalMinimum();
    D.Steps = (static_cast<double>(Signal.DigitalMaximum()) - Signal.DigitalMinimum()) /
              (Signal.PhysicalMaximum() - D.PhysicalMin);
    D.DigitalMin = Signal.DigitalMinimum();
  }
  const auto Fill = [&](size_t I) {
    TExportQueue& Queue = Queues[I];
    int16_t* Out = Buffer.data() + Offset[I];
    while (!Queue.Empty() && Filled[I] < PerRecord[I]) {
      const size_t N = std::min(Queue.FrontCount(), static_cast<size_t>(PerRecord[I] - Filled[I]));
      Digitisers[I].Convert(Queue.Front(), N, Out + Filled[I], OverflowInfo[I]);
      Queue.Consume(N);
      Filled[I] += static_cast<int32_t>(N);
    }
  };
  const auto AllFull = [&] {
    for (size_t I = 0; I < Count; ++I)
      if (Filled[I] < PerRecord[I]) return false;
    return true;
  };
  uint32_t LastPump = LoadTickCount();
  for (;;) {
    const uint32_t Now = LoadTickCount();
    if (Now - LastPump >= PumpIntervalMs) {
      LastPump = Now;
      ExportProcessMessages();
    }
    const bool Changed = Array.AnyChanged();
    if (Changed) Array.SetChanged(false);
    const bool Read = Array.ReadNext();
    if (!Read) {
      if (Changed) continue;
      break;
    }
    for (TEDFSourceDataToScreenSignalLink* Source : Sources)
      if (Source->Converter() != nullptr) Source->Converter()->Process(nullptr);
    for (size_t I = 0; I < Count; ++I) Take(I);
    for (;;) {
      for (size_t I = 0; I < Count; ++I) Fill(I);
      if (!AllFull()) break;
      OutputFile->WriteDataRecord(Record++);
      LoadRecord(Record);
      std::fill(Filled.begin(), Filled.end(), 0);
    }
    for (TExportQueue& Queue : Queues) Queue.Keep();
  }
  if (std::any_of(Filled.begin(), Filled.end(), [](int32_t K) { return K > 0; })) {
    for (size_t I = 0; I < Count; ++I)
      std::fill(Buffer.begin() + Offset[I] + Filled[I], Buffer.begin() + Offset[I] + PerRecord[I], int16_t{0});
    OutputFile->WriteDataRecord(Record);
  }
}

void TTimeWindowSignalsToEDFExport::WriteEverything() {
  for (TDigiOverFlowInfo& Info : OverflowInfo) Info = TDigiOverFlowInfo{};
  ReportMessage(std::string());
  TCustomEDFCalibrationLinksList* Rows = RowList();
  if (Rows == nullptr) return;
  TCombiSelectedSignalArray& Array = Rows->CombiSignals();
  // Every combination reads its exact samples (no widened ranges) for the export; the
  // screen gets its modes back.
  std::vector<bool> RangeModes;
  for (int32_t I = 0; I < Array.Count(); ++I) {
    RangeModes.push_back(Array.Signals(I).SampleRangeMode());
    Array.Signals(I).SetSampleRangeMode(false);
    Array.Signals(I).SetEnabled(true);
  }
  const auto Restore = [&] {
    for (int32_t I = 0; I < Array.Count() && static_cast<size_t>(I) < RangeModes.size(); ++I)
      Array.Signals(I).SetSampleRangeMode(RangeModes[static_cast<size_t>(I)]);
  };
  try {
    if (AsEDFplus) WriteRecordOnsets();
    if (std::any_of(Sources.begin(), Sources.end(), [](const auto* S) { return S->IsAnnotationSource(); }))
      WriteAnnotations();
    if (SampleSignalCount > 0) WriteSamples();
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}

bool TTimeWindowSignalsToEDFExport::AcceptOverflows() {
  bool Exceeds = false;
  bool Within = false;
  for (const TDigiOverFlowInfo& Info : OverflowInfo) {
    if (Info.SampleCount <= 0 || Info.OverflowCount <= 0) continue;
    if (static_cast<double>(Info.OverflowCount) / static_cast<double>(Info.SampleCount) > OverflowTolerance)
      Exceeds = true;
    else
      Within = true;
  }
  if (Exceeds) return false;
  if (!Within) return true;
  return MessageDlg(
             "One or more of the exported signals have violated the physiological output boundaries.\r\n"
             "The number of violations is less than 0.1% of the total exported data.\r\n"
             "Do you want to export the data with an extended physiological output range?",
             TMsgDlgType::mtConfirmation, mbYesNo, "Physiological Export Range Overflow", mbNo) != mrYes;
}

void TTimeWindowSignalsToEDFExport::WidenPhysicalRanges() {
  for (int32_t I = 0; I < SampleSignalCount; ++I) {
    const TDigiOverFlowInfo& Info = OverflowInfo[static_cast<size_t>(I)];
    if (Info.OverflowCount <= 0) continue;
    const TCustomEDFSignalInfo& Signal = OutputFile->SignalInfo(I);
    double Min = Signal.PhysicalMinimum();
    double Max = Signal.PhysicalMaximum();
    const double Margin = (Max - Min) * 0.01;
    if (Info.LowestValue < Min) Min = Info.LowestValue - Margin;
    if (Info.HighestValue > Max) Max = Info.HighestValue + Margin;
    SetPhysicalRange(I, Min, Max);
  }
  OutputFile->Flush();
}

bool TTimeWindowSignalsToEDFExport::Execute() {
  ReportMessage(std::string());
  SampleSignalCount = SampleSourceCount();
  if (!Validate()) return false;
  if (const std::string Refusal = SourcesRefusal(); !Refusal.empty()) {
    bool Valid = true;
    AddMessage(Refusal, Valid);
    return false;
  }
  if (!NarrowPeriod()) return false;
  if (std::string Refusal; !WrittenPeriod(ExportStart, ExportEnd, Refusal)) {
    bool Valid = true;
    AddMessage(Refusal.empty() ? "Unable to get common export time range" : Refusal, Valid);
    return false;
  }
  // The record duration is chosen for the period written: one that divides it.
  SetStartTime(ExportStart);
  SetEndTime(ExportEnd);
  ComputeUnitFactors();
  // The name is the user's: never an open file nor one of the program's own files. Refused before anything is
  // made, the folders it leads through too.
  if (const std::string Reason = ChosenNameReason(FileName); !Reason.empty()) {
    bool Valid = true;
    AddMessage("Cannot write file \"" + FileName + "\": that file is " + Reason, Valid);
    return false;
  }
  TExportFolders Folders;
  if (std::string Error; !Folders.Make(FileName, Error)) {
    bool Valid = true;
    AddMessage(Error, Valid);
    return false;
  }
  // Written under a temporary name beside the target, which it takes once it is whole and reads back (a link at
  // the target is followed: the file it names is replaced).
  TOutputFile Output(FileName, ChosenNameOptions());
  if (!Output.IsOpen()) {
    bool Valid = true;
    AddMessage(Output.Error(), Valid);
    return false;
  }
  if (!CreateOutputFile(Output)) return SayUnwritten(Output);
  TCustomEDFCalibrationLinksList* Rows = RowList();
  TQVCustomFilePanel* Page = Rows != nullptr ? Rows->GetFilePanel() : nullptr;
  bool Written = false;
  try {
    // The screen neither repaints nor reads while the export drives its combination array.
    WithContainerUpdate(ContainerOfRowList(Rows), [&] {
      const TExportBusy Busy(Page);
      try {
        WriteEverything();
        if (!AcceptOverflows()) {
          WidenPhysicalRanges();
          WriteEverything();
        }
      } catch (...) {
        if (Rows != nullptr) {
          Rows->CombiSignals().ClearFilterStates();
          Rows->SetNeedsReload(true);
        }
        if (Page != nullptr) Page->SetReloadRequired(true);
        throw;
      }
      if (Rows != nullptr) {
        Rows->CombiSignals().ClearFilterStates();
        Rows->SetNeedsReload(true);
      }
      if (Page != nullptr) Page->SetReloadRequired(true);
    });
    OutputFile->Flush();
    OutputFile->Close();
    Written = true;
  } catch (const std::exception& Error) {
    bool Valid = true;
    // A failed write is said with the file and the system's reason, not in the stream's words.
    const std::string WriteError = Output.WriteError();
    AddMessage(WriteError.empty() ? Error.what() : WriteError, Valid);
  }
  OutputFile.reset();
  // An export that says it failed leaves nothing: only a whole file without a message, which the program reads
  // back whole before it replaces anything, takes the name.
  if (Written && Messages.empty()) {
    std::string Error;
    if (const std::string Fault = WrittenFileFault(Output.TemporaryName()); !Fault.empty()) {
      bool Valid = true;
      AddMessage("The exported file " + FileName + " does not read back: " + Fault, Valid);
    } else if (!Output.Commit(Error)) {
      bool Valid = true;
      AddMessage(Error, Valid);
    }
  }
  if (!Messages.empty()) return SayUnwritten(Output);
  Folders.Keep();
  // Without the commit the temporary file goes (only the file it made), and so do the folders made for it.
  return true;
}

bool TTimeWindowSignalsToEDFExport::SayUnwritten(const TOutputFile& Output) {
  bool Valid = true;
  // A write that failed under a message in other words ("Error writing TAL's to file") is said with the file and
  // the system's reason.
  if (const std::string WriteError = Output.WriteError();
      !WriteError.empty() && Messages.find(WriteError) == std::string::npos)
    AddMessage(WriteError, Valid);
  AddMessage(UnwrittenOutputText(Output, FileName), Valid);
  return false;
}

std::string TTimeWindowSignalsToEDFExport::SourcesRefusal() const { return UnreadAnnotationSourcesRefusal(Sources); }

std::string TTimeWindowSignalsToEDFExport::AnnotationsLeftOutText() const {
  if (!FStartTime || !FEndTime) return std::string();
  // What each annotation source shows: the annotation signals of its terms, through its filter.
  struct TShown {
    const TCustomBaseEDFFile* File;
    int32_t Signal;
    const TRegExprAnd* Filter;  // null: every text
  };
  std::vector<std::unique_ptr<TRegExprAnd>> Filters;
  std::vector<TShown> Shown;
  for (const TEDFSourceDataToScreenSignalLink* Source : Sources) {
    const TEDFAnnotationCombiSignal* Signal =
        Source != nullptr && Source->IsAnnotationSource() ? Source->GetAnnotationCombiSignal() : nullptr;
    if (Signal == nullptr) continue;
    const TRegExprAnd* Filter = nullptr;
    bool SelectsNothing = false;
    if (!Signal->FilterText().empty()) {
      Filters.push_back(std::make_unique<TRegExprAnd>());
      try {
        Filters.back()->SetPattern(Signal->FilterText());
      } catch (const ERegularExpressionError&) {
        SelectsNothing = true;
      }
      Filter = Filters.back().get();
    }
    if (SelectsNothing) continue;
    for (int32_t I = 0; I < Signal->SourceCount(); ++I)
      Shown.push_back({Signal->Source(I).SourceFile(), Signal->Source(I).AnnotationSignalNumber(), Filter});
  }
  const auto IsShown = [&](const TCustomBaseEDFFile* File, const TEDFPlusAnnotation& A) {
    return std::any_of(Shown.begin(), Shown.end(), [&](const TShown& S) {
      return S.File == File && S.Signal == A.AnnotationSignal() &&
             (S.Filter == nullptr || AnnotationFilterSelects(*S.Filter, A.Text()));
    });
  };
  // The annotations of the period as the window collects them: those that start in it or run into it.
  constexpr size_t TextsNamed = 3;
  std::string Parts;
  const auto Files = SourceFiles();
  for (int32_t F = 0; F < Files->Count(); ++F) {
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files->Files(F));
    if (File == nullptr) continue;
    const IHPDateTime FileStart = THPDateTime::Create(File->FileInfo().StartDateTime());
    const long double Start = FStartTime->SecondsSince(FileStart);
    const long double End = FEndTime->SecondsSince(FileStart);
    TEDFplusAnnotationList& List = File->Annotations();
    List.BlockIndexOfTime(End);
    int64_t Count = 0;
    std::vector<std::string> Texts;
    TEDFPlusAnnotation* A = nullptr;
    for (bool Found = List.FirstItemFrom(A, Start); Found && A != nullptr; Found = List.NextItem(A)) {
      if (A->Onset() >= End) break;
      if (A->Onset() < Start && !(Start < A->Onset() + A->Duration())) continue;
      if (IsShown(File, *A)) continue;
      ++Count;
      if (Texts.size() <= TextsNamed && std::find(Texts.begin(), Texts.end(), A->Text()) == Texts.end())
        Texts.push_back(A->Text());
    }
    if (Count == 0) continue;
    std::string Named;
    for (size_t I = 0; I < std::min(Texts.size(), TextsNamed); ++I) Named += (I == 0 ? "" : ", ") + Texts[I];
    if (Texts.size() > TextsNamed) Named += ", ...";
    Parts += (Parts.empty() ? "" : "; ") + std::to_string(Count) +
             (Count == 1 ? " annotation of " : " annotations of ") + ExtractFileName(File->FileName()) + " (" + Named +
             ")";
  }
  return Parts.empty() ? std::string() : "Left out, as no exported row shows them: " + Parts + ".";
}

bool TTimeWindowSignalsToEDFExport::WrittenPeriod(IHPDateTime& Start, IHPDateTime& End, std::string& Refusal) const {
  Refusal.clear();
  // The file starts where the data do: the period narrowed to the files' common time.
  Start = GetStartTime();
  End = GetEndTime();
  if (!GetCommonRange(Start, End)) return false;
  // Plain EDF holds whole seconds: its samples start at the next one, never earlier than asked, and only where
  // they lie on it (else the file would put them at other instants).
  if (!AsEDFplus && Start && !PlainEDFCanStartAt(Start)) {
    Start = TEDFplusTimeBase::OfFirstSample(Start).TimeOf(1);
    if (!SampleGridFault(Start).empty()) {
      Refusal =
          "A plain EDF file starts at a whole second, and the samples of these recordings lie between whole "
          "seconds.\r\n\r\nExport to EDF+, which keeps the start as it is.";
      return false;
    }
    End = LastWholeRecordEnd(Start, End);
  }
  return Start && End && End->Compare(Start, opCmpGT);
}

IHPDateTime TTimeWindowSignalsToEDFExport::LastWholeRecordEnd(const IHPDateTime& Start, const IHPDateTime& End) const {
  if (!Start || !End) return End;
  const long double Shortest = MinimalRecordDuration(SampleFrequencies(), true, ContinuousRecordBytes);
  const long double Period = End->SecondsSince(Start);
  if (!(Shortest > 0) || !(Period > 0)) return End;
  // Within a nanosecond of a whole number of records it is one.
  const auto Records = static_cast<int64_t>(std::floor(Period / Shortest + 1e-9L));
  if (std::fabs(Period - static_cast<long double>(Records) * Shortest) < 1e-9L) return End;
  return CopyHPDateTimePlusSeconds(Start, static_cast<long double>(Records) * Shortest);
}

std::string UnwrittenOutputText(const TOutputFile& Output, const std::string& FileName) {
  return Output.Replaces() ? "The earlier file \"" + FileName + "\" is left as it was."
                           : "No file \"" + FileName + "\" was made.";
}

bool NameInFolder(const std::string& FileName, const std::string& Folder) {
  std::string Spelt = Folder;
  while (Spelt.size() > 1 && Spelt.back() == '/') Spelt.pop_back();
  return !Spelt.empty() && FolderOfName(FileName) == Spelt;
}

std::string ExportedPeriodText(const IHPDateTime& Start, const IHPDateTime& End) {
  const auto Text = [](const IHPDateTime& Time) {
    return UpperCase(HPDateTimeToTenthsStrLCID("dd-mmm-yyyy hh.nn.ssss", Time, EnglishLCID));
  };
  return "Actually exported period is " + Text(Start) + " till " + Text(End);
}

}  // namespace quorvel
