// The text export: grouping the signals by sample frequency, one combination array per open
// file and group, the header and data lines, and the final names of the outputs.
#include "viewer/display/export/EDFASCIIExport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/AnsiCodePage.h"
#include "foundation/DateTime.h"
#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/NumberFormat.h"
#include "foundation/OutputNameCheck.h"
#include "foundation/Paths.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/rows/LoadPump.h"

namespace quorvel {

namespace {

// What is buffered before it goes to the file.
constexpr size_t AsciiWriteChunk = 1 << 16;

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// One output, written through the file writer (a temporary file beside the target, renamed over it by
// Commit; a link at the target is followed): bytes are gathered and written in chunks through the
// file stream (whose writes pass DiskCall). Without a commit the temporary file is removed.
class TAsciiOutputFile {
 public:
  TAsciiOutputFile(const std::string& Target, const TWriteOptions& Options) : FOutput(Target, Options) {
    if (!FOutput.IsOpen()) throw EFCreateError(FOutput.Error());
    FBuffer.reserve(AsciiWriteChunk + 4096);
  }
  TAsciiOutputFile(const TAsciiOutputFile&) = delete;
  TAsciiOutputFile& operator=(const TAsciiOutputFile&) = delete;

  std::string& Buffer() { return FBuffer; }
  void FlushIfFull() {
    if (FBuffer.size() >= AsciiWriteChunk) Flush();
  }
  void Commit() {
    Flush();
    std::string Error;
    if (!FOutput.Commit(Error)) throw EInOutError(Error);
  }

 private:
  void Flush() {
    if (FBuffer.empty()) return;
    if (!FOutput.Write(FBuffer)) throw EWriteError(FOutput.Error());
    FBuffer.clear();
  }

  TOutputFile FOutput;
  std::string FBuffer;
};

// "yyyy/mm/dd" of a whole day number with the date separator Separator.
void AppendAsciiDate(std::string& Out, double DatePart, char Separator) {
  uint16_t Year = 0, Month = 0, Day = 0;
  DecodeDay(static_cast<int64_t>(std::floor(DatePart)), Year, Month, Day);
  char Text[16];
  const int N = std::snprintf(Text, sizeof(Text), "%04u%c%02u%c%02u", static_cast<unsigned>(Year), Separator,
                              static_cast<unsigned>(Month), Separator, static_cast<unsigned>(Day));
  Out.append(Text, static_cast<size_t>(std::max(N, 0)));
}

// An output's generated name without its file index, which the outputs of a single open file lose at the end.
// Only the name part loses it: a folder named "run_0_a" stays as it is.
std::string WithoutFirstFileIndex(const std::string& Generated) {
  std::string Name = ExtractFileName(Generated);
  std::string Lower = Name;
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), AsciiLower);
  for (size_t At = Lower.find("_0_"); At != std::string::npos; At = Lower.find("_0_", At + 1)) {
    Name.replace(At, 3, "_");
    Lower.replace(At, 3, "_");
  }
  return ExtractFilePath(Generated) + Name;
}

}  // namespace

std::string ReplaceSeparator(const std::string& Text, char Separator) {
  std::string Result = Text;
  const char Lower = AsciiLower(Separator);
  for (char& C : Result)
    if (AsciiLower(C) == Lower) C = '_';
  return Result;
}

bool SameExportFrequency(double A, double B) {
  return std::fabs(A - B) <= std::max(1e-12, std::min(std::fabs(A), std::fabs(B)) * 1e-12);
}

// ---- TEDFASCIISignalExportInfo ----

TEDFASCIISignalExportInfo::TEDFASCIISignalExportInfo(TCustomEDFFilesList* FilesList, std::string Definition,
                                                     std::string FilterText, std::string Label)
    : Definition(std::move(Definition)),
      FilesList(FilesList),
      FilterText(std::move(FilterText)),
      Label(std::move(Label)) {
  Update();
}

void TEDFASCIISignalExportInfo::Update() {
  Weights.clear();
  SampleFrequency = -1.0;
  if (FilesList == nullptr) return;
  TDynIntegerArrayArray Parsed;
  if (ParseCombinationDefinition(Definition, FilesList, Parsed)) Weights = std::move(Parsed);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(FilesList);
  const int32_t Index = Array.AddDefinition(Definition);
  if (Index < 0) return;
  const TEDFSamplesCombiSignal& Signal = Array.SamplesSignal(Index);
  SampleFrequency = static_cast<double>(Signal.SampleFrequency());
  if (Label.empty()) Label = Signal.DerivedLabel();
}

bool TEDFASCIISignalExportInfo::UsesFile(int32_t FileIndex) const {
  if (FileIndex < 0 || static_cast<size_t>(FileIndex) >= Weights.size()) return false;
  const TDynIntegerArray& Row = Weights[static_cast<size_t>(FileIndex)];
  return std::any_of(Row.begin(), Row.end(), [](int32_t W) { return W != 0; });
}

// ---- TEDFASCIISignalExportInfoList ----

void TEDFASCIISignalExportInfoList::Add(const std::string& Definition, const std::string& FilterText,
                                        const std::string& Label) {
  FItems.push_back(std::make_unique<TEDFASCIISignalExportInfo>(FFilesList, Definition, FilterText, Label));
}

void TEDFASCIISignalExportInfoList::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  Clear();
}

// ---- TEDFASCIIExportInfo ----

TEDFASCIIExportInfo::TEDFASCIIExportInfo(std::string FileName, char FieldSeparator, char DecimalSeparator,
                                         const IHPDateTime& StartTime, const IHPDateTime& EndTime)
    : DecimalSeparator(DecimalSeparator),
      FileName(std::move(FileName)),
      FieldSeparator(FieldSeparator),
      FEndTime(CopyHPDateTime(EndTime)),
      FStartTime(CopyHPDateTime(StartTime)) {}

// ---- TEDFASCIIExportBase ----

void TEDFASCIIExportBase::SetFilesList(TCustomEDFFilesList* List) {
  FilesList = List;
  ExportSignals.SetFilesList(List);
}

// ---- TEDFtoASCIIExporter ----

bool TEDFtoASCIIExporter::Execute(const TEDFASCIIExportInfo& Info) {
  LastError.clear();
  try {
    FormatSettings = LocaleFormatSettings(0);
    FormatSettings.ThousandSeparator = '\0';
    FormatSettings.DecimalSeparator = Info.DecimalSeparator;
    if (const std::string Refusal = TargetRefusal(Info); !Refusal.empty()) {
      LastError = Refusal;
      return false;
    }
    // Nothing is written when a file the user was not asked about would be replaced.
    if (const TDynStringArray Existing = OverwriteAllowed ? TDynStringArray() : ExistingOutputFiles(Info);
        !Existing.empty()) {
      LastError = "The export cannot be saved as " + Existing.front() + ": that file already exists";
      return false;
    }
    FPlanned = PlanOutputs(Info);
    TEDFCombiSamplesSignalArray Array;
    Array.SetFilesList(FilesList);
    OutputFiles.clear();
    FileCount = 0;
    LastFileIndex = -1;
    const int32_t Files = FilesList != nullptr ? FilesList->Count() : 0;
    for (int32_t F = 0; F < Files; ++F)
      if (!ExportFile(Info, Array, F)) return false;
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    LastError = E.what();
    return false;
  }
}

void TEDFtoASCIIExporter::GroupSignals() {
  Frequencies.clear();
  Groups.clear();
  for (int32_t I = 0; I < ExportSignals.Count(); ++I) {
    const double Fs = ExportSignals.Items(I).SampleFrequency;
    size_t G = 0;
    while (G < Frequencies.size() && !SameExportFrequency(Frequencies[G], Fs)) ++G;
    if (G == Frequencies.size()) {
      Frequencies.push_back(Fs);
      Groups.emplace_back();
    }
    Groups[G].push_back(I);
  }
}

bool TEDFtoASCIIExporter::ExportFile(const TEDFASCIIExportInfo& Info, TEDFCombiSamplesSignalArray& Array,
                                     int32_t FileIndex) {
  for (size_t G = 0; G < Groups.size(); ++G) {
    Array.Clear();
    TDynIntegerArray Collected;
    for (const int32_t I : Groups[G]) {
      const TEDFASCIISignalExportInfo& Signal = ExportSignals.Items(I);
      if (!Signal.UsesFile(FileIndex)) continue;
      const int32_t Index = Array.AddDefinition(Signal.Definition);
      if (Index < 0) continue;
      Collected.push_back(I);
      Array.Signals(Index).SetFilterText(Signal.FilterText);
    }
    if (Array.Count() == 0) continue;
    Array.SetSampleRangeMode(false);
    if (FileIndex != LastFileIndex) {
      ++FileCount;
      LastFileIndex = FileIndex;
    }
    const auto Planned = std::find_if(FPlanned.begin(), FPlanned.end(), [&](const TPlannedOutput& Output) {
      return Output.FileIndex == FileIndex && Output.Group == static_cast<int32_t>(G);
    });
    const std::string Name =
        Planned != FPlanned.end() ? Planned->FileName : MakeOutputFileName(Info, FileIndex, static_cast<int32_t>(G));
    if (!WriteTextFile(Info, Array, Name, Collected)) return false;
  }
  return true;
}

std::vector<TEDFtoASCIIExporter::TPlannedOutput> TEDFtoASCIIExporter::PlanOutputs(const TEDFASCIIExportInfo& Info) {
  GroupSignals();
  // The outputs as ExportFile makes them: one for each file and group that a signal of the group uses.
  std::vector<TPlannedOutput> Outputs;
  std::vector<int32_t> UsedFiles;
  const int32_t Files = FilesList != nullptr ? FilesList->Count() : 0;
  for (int32_t F = 0; F < Files; ++F)
    for (size_t G = 0; G < Groups.size(); ++G) {
      if (std::none_of(Groups[G].begin(), Groups[G].end(),
                       [&](int32_t I) { return ExportSignals.Items(I).UsesFile(F); }))
        continue;
      Outputs.push_back({F, static_cast<int32_t>(G), MakeOutputFileName(Info, F, static_cast<int32_t>(G))});
      if (UsedFiles.empty() || UsedFiles.back() != F) UsedFiles.push_back(F);
    }
  // Each output is written at its final name: a single one at the target itself, those of a single open file
  // without the file index. No other name is ever written.
  if (Outputs.size() == 1)
    Outputs.front().FileName = Info.FileName;
  else if (UsedFiles.size() == 1)
    for (TPlannedOutput& Output : Outputs) Output.FileName = WithoutFirstFileIndex(Output.FileName);
  return Outputs;
}

TDynStringArray TEDFtoASCIIExporter::PlannedFileNames(const TEDFASCIIExportInfo& Info) {
  TDynStringArray Names;
  for (const TPlannedOutput& Output : PlanOutputs(Info))
    if (std::find(Names.begin(), Names.end(), Output.FileName) == Names.end()) Names.push_back(Output.FileName);
  return Names;
}

TDynStringArray TEDFtoASCIIExporter::ExistingOutputFiles(const TEDFASCIIExportInfo& Info) {
  TDynStringArray Existing;
  for (const std::string& Name : PlannedFileNames(Info)) {
    // Anything at the name but a folder, a symbolic link too (dangling or not).
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::symlink_status(Name, Error);
    if (std::filesystem::exists(Status) && !std::filesystem::is_directory(Status)) Existing.push_back(Name);
  }
  return Existing;
}

std::string TEDFtoASCIIExporter::TargetRefusal(const TEDFASCIIExportInfo& Info) {
  TDynStringArray Names = PlannedFileNames(Info);
  const std::vector<std::string> Open = FilesList != nullptr ? FilesList->FileNames() : std::vector<std::string>();
  Names.insert(Names.begin(), Info.FileName);
  // The open files are the export's inputs: they are refused as open in the program.
  for (const std::string& Name : Names)
    if (std::string Refusal = ForbiddenOutputRefusal("The export", Name, {}, Open); !Refusal.empty()) return Refusal;
  // Every output is looked at before the first is written, so that none stops the export half-way: a folder, a
  // pipe or a device at a name, or a folder that is missing, refuses the whole export. A name the export made
  // itself from the target is never followed through a symbolic link (nor is the link replaced).
  for (size_t I = 1; I < Names.size(); ++I) {
    const std::string& Name = Names[I];
    std::error_code Error;
    if (Name != Info.FileName && std::filesystem::is_symlink(std::filesystem::symlink_status(Name, Error)))
      return "The export cannot be saved as " + Name + ": that name is a symbolic link";
    if (const std::string Problem = OutputNameProblem(Name); !Problem.empty())
      return std::string("The export cannot be saved as ").append(Name).append(": ").append(Problem);
  }
  return std::string();
}

std::string TEDFtoASCIIExporter::MakeOutputFileName(const TEDFASCIIExportInfo& Info, int32_t FileIndex,
                                                    int32_t Group) const {
  const double Fs = Frequencies.at(static_cast<size_t>(Group));
  std::string Name = ExtractFileBaseName(Info.FileName) + "_" + std::to_string(FileIndex);
  if (Frequencies.size() >= 2 && Fs > 0) Name += "_" + FormatFloatG(Fs, UserDefaultFormatSettings()) + "Hz";
  return PathJoin(ExtractFilePath(Info.FileName), Name + ExtractFileExt(Info.FileName));
}

bool TEDFtoASCIIExporter::WriteTextFile(const TEDFASCIIExportInfo& Info, TEDFCombiSamplesSignalArray& Array,
                                        const std::string& Name, const TDynIntegerArray& Signals) {
  try {
    // The target is the user's name (a link there is followed); a name made from it is the export's own.
    TWriteOptions Options = ChosenNameOptions();
    if (Name != Info.FileName) Options.Links = TLinks::NotFollowed;
    TAsciiOutputFile File(Name, Options);
    const char S = Info.FieldSeparator;
    std::string& Out = File.Buffer();
    // The header.
    std::string Header = std::string("Date") + S + "HH" + S + "MM" + S + "SS";
    for (size_t K = 0; K < Signals.size(); ++K) {
      Header += S;
      Header += ReplaceSeparator(UTF8ToAnsi(ExportSignals.Items(Signals[K]).Label), S);
      const std::string Dimension = Array.SamplesSignal(static_cast<int32_t>(K)).GetPhysicalDimension();
      if (!Dimension.empty()) Header += "[" + ReplaceSeparator(UTF8ToAnsi(Dimension), S) + "]";
    }
    Out += Header;
    Out += "\r\n";
    // The data, restarting the position at every new read range (after a gap of an EDF+D file).
    if (Info.GetStartTime() && Info.GetEndTime())
      Array.SetTimeWindow(Info.GetStartTime(), Info.GetEndTime());
    else
      Array.SetTimeWindow(FilesList->GetStartTime(), FilesList->GetEndTime());
    const TEDFSamplesCombiSignal& Clock = Array.SamplesSignal(0);
    const int32_t Count = Array.Count();
    const char DateSeparator = UserDefaultFormatSettings().DateSeparator;
    int64_t Position = -1;
    double LastDay = std::nan("");
    std::string DateText;
    uint32_t LastPump = LoadTickCount();
    do {
      if (Array.AnyChanged()) {
        for (int32_t K = 0; K < Count; ++K) Array.Signals(K).ClearChanged();
        Position = Clock.FirstSample().empty() ? -1 : Clock.FirstSample()[0];
      }
      const int64_t Lines = Clock.SampleCount();
      for (int64_t I = 0; I < Lines; ++I, ++Position) {
        const IHPDateTime T =
            Clock.SourceCount() > 0 ? Clock.SamplesSource(0).GetSampleTime(Position, true, false) : IHPDateTime();
        if (T) {
          if (T->DatePart() != LastDay) {
            LastDay = T->DatePart();
            DateText.clear();
            AppendAsciiDate(DateText, LastDay, DateSeparator);
          }
          const long double Seconds = T->SecondsOfDay();
          const auto H = static_cast<int64_t>(std::trunc(Seconds / 3600));
          const auto M = static_cast<int64_t>(std::trunc((Seconds - 3600.0L * static_cast<long double>(H)) / 60));
          Out += DateText;
          Out += S;
          Out += std::to_string(H);
          Out += S;
          Out += std::to_string(M);
          Out += S;
          Out += FormatFloatG(Seconds - 3600.0L * static_cast<long double>(H) - 60.0L * static_cast<long double>(M),
                              FormatSettings);
        } else {
          Out += S;
          Out += S;
          Out += S;
        }
        for (int32_t K = 0; K < Count; ++K) {
          Out += S;
          const TEDFSamplesCombiSignal& Signal = Array.SamplesSignal(K);
          if (I < Signal.SampleCount() && static_cast<size_t>(I) < Signal.Samples().size())
            Out += FormatFloatG(Signal.Samples()[static_cast<size_t>(I)], FormatSettings);
        }
        Out += "\r\n";
        File.FlushIfFull();
      }
      const uint32_t Now = LoadTickCount();
      if (Now - LastPump >= PumpIntervalMs) {
        LastPump = Now;
        ExportProcessMessages();
      }
    } while (Array.ReadNext());
    File.Commit();
    OutputFiles.push_back(Name);
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    LastError = E.what();
    return false;
  }
}

}  // namespace quorvel
