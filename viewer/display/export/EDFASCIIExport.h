// Writing screen signals to plain text: one line per sample with the date and the time of
// day, one column per signal. The exporter reads the signals itself through a combination
// array over the open-files list (not what the screen drew), writes one file per open file
// and per sample frequency, and gives the files their final names once all are written.
//
// GUI thread only. Reading lets the message queue run through the export pump
// (ExportPump.h) at most every PumpIntervalMs of the load clock; the caller disables its
// other windows meanwhile. Output is written in Windows-1252 with CR LF line ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"

namespace quorvel {

class TCustomEDFFilesList;
class TEDFCombiSamplesSignalArray;

// One signal to write: its combination definition, the filter chain applied and the column
// title. The files list is not owned.
class TEDFASCIISignalExportInfo {
 public:
  // Stores the texts, then Update.
  TEDFASCIISignalExportInfo(TCustomEDFFilesList* FilesList, std::string Definition, std::string FilterText,
                            std::string Label);

  // Weights from the definition (empty when it does not parse), the sample frequency (-1
  // when the definition gives no sampled combination) and, for an empty label, the
  // combination's derived label.
  void Update();
  // Weights has a row for FileIndex with a non-zero entry.
  bool UsesFile(int32_t FileIndex) const;

  std::string Definition;
  TCustomEDFFilesList* FilesList = nullptr;
  std::string FilterText;
  // Hz.
  double SampleFrequency = -1.0;
  // [file index][signal index].
  TDynIntegerArrayArray Weights;
  std::string Label;
};

// The signals of an export in the order added; each new one gets the list's files list.
class TEDFASCIISignalExportInfoList {
 public:
  void Add(const std::string& Definition, const std::string& FilterText, const std::string& Label);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TEDFASCIISignalExportInfo& Items(int32_t I) const { return *FItems.at(static_cast<size_t>(I)); }
  // Stores it and clears the items.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }

 private:
  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::unique_ptr<TEDFASCIISignalExportInfo>> FItems;
};

// The target and the options of one export. Separators are Windows-1252 characters.
class TEDFASCIIExportInfo {
 public:
  // Keeps copies of the times (null: not given).
  TEDFASCIIExportInfo(std::string FileName, char FieldSeparator, char DecimalSeparator, const IHPDateTime& StartTime,
                      const IHPDateTime& EndTime);

  IHPDateTime GetStartTime() const { return CopyHPDateTime(FStartTime); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FEndTime); }

  char DecimalSeparator;
  std::string FileName;
  char FieldSeparator;

 private:
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
};

// What every text export holds: the files list (not owned) and the signals.
class TEDFASCIIExportBase {
 public:
  TEDFASCIIExportBase() = default;
  virtual ~TEDFASCIIExportBase() = default;
  TEDFASCIIExportBase(const TEDFASCIIExportBase&) = delete;
  TEDFASCIIExportBase& operator=(const TEDFASCIIExportBase&) = delete;

  // The export; true on success.
  virtual bool Execute(const TEDFASCIIExportInfo& Info) = 0;

  // Stores it and clears the signals.
  void SetFilesList(TCustomEDFFilesList* List);
  void AddSignal(const std::string& Definition, const std::string& FilterText, const std::string& Label) {
    ExportSignals.Add(Definition, FilterText, Label);
  }
  void Clear() { ExportSignals.Clear(); }
  int32_t Count() const { return ExportSignals.Count(); }
  bool Export(const TEDFASCIIExportInfo& Info) { return Execute(Info); }

  TCustomEDFFilesList* FilesList = nullptr;
  TEDFASCIISignalExportInfoList ExportSignals;
  // Filled at the start of each export: the user's settings with the export's decimal
  // separator and no thousands separator.
  TFormatSettings FormatSettings;
};

// The writer: one file per open file and sample frequency. A single output is written at the
// target itself; several are named after it ("night_0_256Hz.txt"), without the file index when
// they all come from one open file ("night_256Hz.txt").
class TEDFtoASCIIExporter : public TEDFASCIIExportBase {
 public:
  // Every output is written at its final name (under a temporary name beside it, renamed once
  // complete); a failure removes the unfinished file, logs the error and keeps its text in
  // LastError.
  bool Execute(const TEDFASCIIExportInfo& Info) override;

  // The full names of the files the last export wrote, in the order written.
  TDynStringArray OutputFiles;
  // The distinct sample frequencies of the signals, in order of first appearance, and for
  // each the indices of its signals, ascending.
  TDynDoubleArray Frequencies;
  TDynIntegerArrayArray Groups;
  // Open files that gave at least one output.
  int32_t FileCount = 0;
  int32_t LastFileIndex = -1;
  // The file and the system's words of the last failure; empty after a success.
  std::string LastError;
  // Whether outputs may replace existing files (PlannedFileNames that exist). Without it an export that would
  // replace one writes nothing and names it; the dialog asks the user about all of them at once.
  bool OverwriteAllowed = false;

  // Every name the export writes, in order, each once: the final name of each output (the target for a single
  // output). Groups the signals first.
  TDynStringArray PlannedFileNames(const TEDFASCIIExportInfo& Info);
  // Those of PlannedFileNames where something stands now, a symbolic link too (folders, which are never replaced,
  // aside).
  TDynStringArray ExistingOutputFiles(const TEDFASCIIExportInfo& Info);

  // Why the export cannot write (ForbiddenOutputRefusal): the target or one of the PlannedFileNames is a file open
  // in the program or one of the program's own files, the same file by device and inode, links followed. Empty
  // when every output may be written.
  std::string TargetRefusal(const TEDFASCIIExportInfo& Info);
  // The generated name of the output of file FileIndex and frequency group Group.
  std::string MakeOutputFileName(const TEDFASCIIExportInfo& Info, int32_t FileIndex, int32_t Group) const;

 private:
  // One output: the open file, the frequency group and the name it is written at.
  struct TPlannedOutput {
    int32_t FileIndex;
    int32_t Group;
    std::string FileName;
  };
  // The outputs the export makes, in order, with their final names. Groups the signals first.
  std::vector<TPlannedOutput> PlanOutputs(const TEDFASCIIExportInfo& Info);
  void GroupSignals();
  bool ExportFile(const TEDFASCIIExportInfo& Info, TEDFCombiSamplesSignalArray& Array, int32_t FileIndex);
  bool WriteTextFile(const TEDFASCIIExportInfo& Info, TEDFCombiSamplesSignalArray& Array, const std::string& Name,
                     const TDynIntegerArray& Signals);

  std::vector<TPlannedOutput> FPlanned;
};

// Text with every occurrence of Separator (ASCII letters compared without regard to case)
// replaced by "_".
std::string ReplaceSeparator(const std::string& Text, char Separator);
// Two sample frequencies are the same within a relative 1e-12 (at least 1e-12).
bool SameExportFrequency(double A, double B);

}  // namespace quorvel
