// Writing one time window of the screen to a new EDF or EDF+ file. The exported signals
// are the screen's sources as they are drawn: each sampled source is its combination signal
// (sum or difference of file signals with the source's filter chain) in the unit of the
// row it is drawn in; annotation sources give the window's annotations. The output is plain
// EDF when the data allow it and EDF+ when they need it (annotations, gaps, or no record
// duration that EDF can hold).
//
// GUI thread only. The export reads through the window's own combination array, inside
// the screen's update bracket and with the window's page held busy, and lets the message
// queue run through the export pump (ExportPump.h); the caller disables its other windows
// meanwhile. The export refers to the screen's sources, which stay owned by the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/FileWriter.h"
#include "foundation/HPDateTime.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TEDFFileObjectsList;

// The digital overflows of one exported source. Values are physical, in the exported unit.
struct TDigiOverFlowInfo {
  int64_t SampleCount = 0;
  // Samples whose digital value fell outside -32768 .. 32767.
  int64_t OverflowCount = 0;
  // The highest value that overflowed upwards, the lowest that overflowed downwards (finite
  // values only: an infinity is clipped and counted but never widens a range).
  double HighestValue = -1.0E308;
  double LowestValue = 1.0E308;
};
using TDynTDigiOverFlowInfoArray = std::vector<TDigiOverFlowInfo>;

// The texts of the export's error messages.
inline constexpr const char* ExportErrorCaption = "EDF export error";
// What the files of the sources are, in the refusal of an output that is one of them.
inline constexpr const char* ExportInputsText = "one of the recordings being exported";

// The common part of the time-window exports: the sources, the period and the messages.
class TCustomTimeWindowExport {
 public:
  TCustomTimeWindowExport() = default;
  virtual ~TCustomTimeWindowExport() = default;
  TCustomTimeWindowExport(const TCustomTimeWindowExport&) = delete;
  TCustomTimeWindowExport& operator=(const TCustomTimeWindowExport&) = delete;

  // ---- Virtual operations, in the design's slot order ----
  // True when the settings are complete; every failed check adds its message.
  virtual bool Validate() = 0;
  // Writes the output; true when no message is left.
  virtual bool Execute() = 0;

  // Copies; a null time clears.
  void SetStartTime(const IHPDateTime& Time) { FStartTime = CopyHPDateTime(Time); }
  void SetEndTime(const IHPDateTime& Time) { FEndTime = CopyHPDateTime(Time); }
  IHPDateTime GetStartTime() const { return CopyHPDateTime(FStartTime); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FEndTime); }

  int32_t SourceCount() const { return static_cast<int32_t>(Sources.size()); }
  // The sources that are not annotation sources (null sources not counted).
  int32_t SampleSourceCount() const;

  // Appends Text and "\n\r" to Messages; Valid becomes false.
  void AddMessage(const std::string& Text, bool& Valid);
  // Messages := the trimmed Text; a message left is shown in an error box when ShowErrors.
  void ReportMessage(const std::string& Text);

  // Each message followed by "\n\r".
  std::string Messages;
  TDynTDigiOverFlowInfoArray OverflowInfo;
  bool ShowErrors = false;
  // Sampled sources first, annotation sources after them.
  TDynLinkArray Sources;

 protected:
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
};

// What every EDF/EDF+ writer of a time window needs: the output file, its header texts, the
// record-duration rule and the period.
class TTimeWindowToEDFFileExport : public TCustomTimeWindowExport {
 public:
  // ---- Virtual operation added ----
  // The record duration in seconds (also kept in RecordDuration); 0 for annotations only,
  // negative when no record duration is possible.
  virtual long double GetRecordDuration();

  // Every file of every term of every source (not owned by the list).
  std::unique_ptr<TEDFFileObjectsList> SourceFiles() const;
  // Start and End narrowed in place to the time the source files share (open ends allowed);
  // false when they share none.
  bool GetCommonRange(IHPDateTime& Start, IHPDateTime& End) const;
  // StartTime and EndTime narrowed to the common time of the files; on failure the message
  // "Unable to get common export time range".
  bool NarrowPeriod();
  // The files of the sampled sources have data without gaps over the period (true without
  // sampled sources).
  bool AllSampleSourcesContinuous() const;
  // Annotations, gaps, a start within a second, or no record duration for the current format.
  bool RequiresEDFplus();
  // The period starts a fraction of a second after a whole second, which plain EDF cannot hold.
  bool StartsWithinSecond() const;
  // EDF+ is needed only for that: no annotations, no gaps (plain EDF may then start at the next whole second).
  bool RequiresEDFplusForStartAlone() const;
  // Why the sampled signals cannot share the records of one file: the samples of some recordings lie
  // between the sample instants of the first (recordings starting at different fractions of a second),
  // with what the user can do. Empty when they can.
  std::string SampleGridFault() const;
  // The same for a file whose samples start at Start.
  std::string SampleGridFault(const IHPDateTime& Start) const;
  // 0 when the period cannot be narrowed, 2 when EDF+ is required, else 1.
  int32_t FormatCheck();
  // Why Target cannot take the output (ForbiddenOutputRefusal): it is one of the files the sources read (the
  // refusal then says "that file is " + Inputs), with OpenFiles another file open in the program (the files list
  // of the sources' rows), or one of the program's own files (its settings and log, also where they are not there
  // yet); the same file by device and inode, links followed. Empty when it may be written.
  std::string TargetRefusal(const std::string& Target, const std::string& Inputs = ExportInputsText,
                            bool OpenFiles = true) const;

  long double RecordDuration = 0;
  bool AsEDFplus = false;
  std::string FileName;
  TDynStringArray Prefilters;
  bool OverwriteAllowed = false;
  std::string PatientText;
  TDynStringArray PhysicalDimensions;
  // Per source: from the source's unit to the exported unit.
  TDynDoubleArray UnitFactors;
  std::string RecordingText;
  TDynStringArray Labels;
  TDynStringArray Transducers;

 protected:
  // The sample frequencies of the sampled sources.
  TDynExtendedArray SampleFrequencies() const;
  // Owned during writing only.
  std::unique_ptr<TCustomBaseEDFFile> OutputFile;
};

// The export of the sampled signals (and annotations) of one time window.
class TTimeWindowSignalsToEDFExport : public TTimeWindowToEDFFileExport {
 public:
  bool Validate() override;
  // Writes under a temporary name beside FileName and reads that file back (WrittenFileFault); only a whole
  // file without a message is renamed over FileName. Any failure (a refusal, a write, an annotation that could
  // not be added, a file that does not read back) removes the temporary file, leaves an existing file of that
  // name as it was and the folders it made for the name gone again. Missing folders of the name are made only
  // once every check before writing has passed.
  bool Execute() override;
  // Why the sources are not exported as they stand: a file whose annotations were not read whole that an
  // annotation source reads (the export would leave out what its unread records hold), or that a sampled source
  // of an EDF+D file reads (its records take their times from those annotations); empty when none. Known from
  // the opening of the files: the dialog says it before any other box, Execute refuses with it.
  std::string SourcesRefusal() const;
  // The first and last instant of the file Execute writes for the period set (StartTime .. EndTime narrowed to
  // the time the files share) in the format set (AsEDFplus): EDF+ keeps them; plain EDF, which holds whole
  // seconds, starts at the next whole second when the period starts within one and then ends at the last whole
  // record of samples after it. False when there is none, with Refusal when the format cannot hold the period
  // (plain EDF over samples that lie between whole seconds).
  bool WrittenPeriod(IHPDateTime& Start, IHPDateTime& End, std::string& Refusal) const;
  // What the export leaves out of the annotations of the files it reads over the period: it writes the
  // annotations the annotation sources among Sources show (a row's filter keeps the others out), so those of the
  // files that no source shows are named, per file with their count and first texts: "Left out, as no exported
  // row shows them: 12 annotations of night_jd.edf (Arousal, Note)." Empty when none is left out.
  std::string AnnotationsLeftOutText() const;

  int32_t SampleSignalCount = 0;
  IHPDateTime ExportEnd;
  IHPDateTime ExportStart;

 private:
  void ComputeUnitFactors();
  // The end of a plain EDF export that starts at the next whole second, Start: the last whole record of samples
  // before End (the shortest record holding whole samples of every signal), so that no record is filled up after
  // the data.
  IHPDateTime LastWholeRecordEnd(const IHPDateTime& Start, const IHPDateTime& End) const;
  // The output file in Temporary with its headers; false (with messages) when refused.
  bool CreateOutputFile(TOutputFile& Output);
  // Ends a failed Execute once its output was opened: the write error with the file and the system's reason
  // where the messages do not say it yet, then what is left at the name (UnwrittenOutputText). False.
  bool SayUnwritten(const TOutputFile& Output);
  // One pass over the period: onsets, annotations and samples.
  void WriteEverything();
  void WriteRecordOnsets();
  void WriteAnnotations();
  void WriteSamples();
  // Whether the clipped values of the last pass stand (asking the user where the share of
  // overflows is small).
  bool AcceptOverflows();
  void WidenPhysicalRanges();
  // Header values of signal I from the physical range Min .. Max (as their header texts
  // read back).
  void SetPhysicalRange(int32_t I, double Min, double Max);
  // The window's combination array (of the first source's row list).
  TCustomEDFCalibrationLinksList* RowList() const;
};

// Why the program's reader does not read the written file FileName whole (its header and size, and
// for EDF+ every data record's annotations and time-keeping in order); empty when it does.
std::string WrittenFileFault(const std::string& FileName);

// The last line of the messages of an export that failed once it had opened its output (a temporary file beside
// FileName, gone again): what is left at FileName, "The earlier file "<FileName>" is left as it was." when a file
// stood there, else "No file "<FileName>" was made.".
std::string UnwrittenOutputText(const TOutputFile& Output, const std::string& FileName);

// Whether FileName lies in Folder as both are spelt (the folder of the name, FolderOfName; a trailing "/" of Folder
// ignored): a name the export dialogs proposed in a folder that cannot be made, and the user has not moved yet.
bool NameInFolder(const std::string& FileName, const std::string& Folder);

// "Actually exported period is <start> till <end>": the period the export dialogs print, each instant as
// "dd-mmm-yyyy hh.nn.ss" (English month names in upper case) with a tenth of a second where it has one.
std::string ExportedPeriodText(const IHPDateTime& Start, const IHPDateTime& End);

// The header number an EDF header field of 8 characters holds for Value: the value its
// text reads back as, so that digitising uses the gain every reader computes.
double EDFHeaderNumber(double Value);
// Text for a plain-EDF header field: printable ASCII ("_" for any other byte), cut to Width.
std::string PlainEDFHeaderText(const std::string& Text, size_t Width);
// The factor from a source's unit SourceDimension to the unit written, Written: against the
// prefix of Written when its base dimension is the row's (RowDimension), else against the
// row's prefix.
double ExportUnitFactor(const std::string& SourceDimension, const std::string& RowDimension,
                        const std::string& Written);

}  // namespace quorvel
