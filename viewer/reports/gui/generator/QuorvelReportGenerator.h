// Everything one report command needs: the sleep report on its XML generator with the fixed list of twelve
// modules, a histogram module for every two-dimensional histogram result stored in the annotation file, the
// overview recordings of the recordings (opened read-only into the shared files list while the generator lives)
// and the pictures filled into the template's picture views at print time.
//
// The main window's report command makes one, sets it up with SetUp, hands Report() to the report dialog and
// destroys the generator after the dialog; edf-inspect --report sets it up the same way. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/reports/gui/generator/QuorvelAnalysisReport.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel {

class TApplicationInformationModule;
class TEDFFilesListModule;
class TEDFplusFileInformationModule;
class TExcludedAnnotationsModule;
class THypnogramModule;
class TImportExternalXMLVariablesModule;
class TLMAnalysisModule;
class TNapAnalysisModule;
class TParameterDescriptionsModule;
class TSleepApneasModule;
class TSleepDesaturationsModule;
class TUserDefinedInformationModule;

class TQuorvelReportGenerator : public TObject {
 public:
  // The report on a sleep XML generator and the module list.
  TQuorvelReportGenerator();
  // The overview recordings closed, then the report (with the XML generator and every module) freed.
  ~TQuorvelReportGenerator() override;
  TQuorvelReportGenerator(const TQuorvelReportGenerator&) = delete;
  TQuorvelReportGenerator& operator=(const TQuorvelReportGenerator&) = delete;

  TQuorvelAnalysisReport& Report() { return *FReport; }

  // Everything one report command sets, in this order: the scorer's name as the answer "Report_UserName" of
  // category "Report", the scoring method, the recording scored (ScoredRecordingOf the files: ScoredRecording, the
  // one the scoring was scored on, when it is one of them, else the first that holds signals), the files, the
  // scoring file (the annotation file of the report), the overview folder, and the excluded-annotations module given
  // the files and told which of them is the scoring file.
  void SetUp(TEDFFilesList* Files, TCustomBaseEDFFile* ScoringFile, const TReportScoring& Scoring,
             const std::string& OverviewFolder, const TCustomBaseEDFFile* ScoredRecording = nullptr);
  TUserDefinedInformationModule& UserInformationModule() { return *FUserInformationModule; }
  TExcludedAnnotationsModule& ExcludedAnnotationsModule() { return *FExcludedAnnotationsModule; }

  // 0 = R&K, 1 = AASM: handed to the hypnogram and nap modules and to the hypnogram pictures, and named in the
  // answer "Report_ScoringMethod" ("R&K" or "AASM") of category "Report".
  void SetScoringMode(uint8_t Mode);
  uint8_t ScoringMode() const { return FScoringMode; }
  // The list goes to every module; then the overview recordings are opened anew. The text answer
  // "Report_OverviewSignals" of category "Report" names the signals the report's overview strip shows (their
  // labels joined by ", "; empty when it shows none), so that a template says signals only where there are some.
  void SetFilesList(TEDFFilesList* FilesList);
  // The annotation file of the report: the previous file's histogram modules go, this file's come, every module
  // gets the file and the leg-movement module its interval export; the date-time answers "Report_LightsOff" and
  // "Report_LightsOn" of category "Report" get the file's longest lights-off interval, as the report dialog finds
  // it, to the nearest second (NaN without one), and the text answer "Report_LightsStatement" says what is true
  // without one: which mark is missing or out of order (LightsMarksText), and, after a run, whether the whole
  // recording was reported ("Lights on is not marked: the whole recording is reported."); it is empty with one. The
  // text answer "Report_SaturationHistogram" is "yes" when the file holds the histogram of the oxygen saturation
  // analysis (which it writes whenever it runs), else "no". Raises EProgram "Function not implemented (yet)" for a
  // histogram result of other than two dimensions.
  void SetEDFFile(TCustomBaseEDFFile* EDFFile);
  // The folder of the overview recordings (empty: none); they are opened anew and "Report_OverviewSignals" says
  // which signals they give.
  void SetOverviewFolder(const std::string& Folder);
  TEDFFilesList* FilesList() const;
  TCustomBaseEDFFile* EDFFile() const;
  const std::string& OverviewFolder() const { return FOverviewFolder; }
  // The files-list index of every overview recording this generator added (-1 for one that failed to open).
  const std::vector<int32_t>& OverviewFileIndexes() const { return FOverviewFileIndexes; }

  // The report's picture filler: a view named as one of the three known pictures, or with a TagStr, gets its
  // picture drawn at four times its size (the view first held within its page); other views stay as they are.
  void FillPicture(TReportPicture& View);

 private:
  void BuildModuleList();
  void AddHistogramModules(TCustomBaseEDFFile& File);
  void AddHistogramModule(const std::string& Text);
  void RemoveAnnotationFileModules();
  void SetLightsAnswers(TCustomBaseEDFFile* EDFFile);
  void SetSaturationHistogramAnswer();
  void SetOverviewSignalsAnswer();
  void OpenOverviewFiles();
  void CloseOverviewFiles();

  TImportExternalXMLVariablesModule* FImportExternalXMLVariablesModule = nullptr;
  std::vector<int32_t> FOverviewFileIndexes;
  std::string FOverviewFolder;
  TSleepApneasModule* FSleepApneasModule = nullptr;
  TSleepDesaturationsModule* FSleepDesaturationsModule = nullptr;
  TEDFFilesListModule* FEDFFilesListModule = nullptr;
  TEDFplusFileInformationModule* FEDFplusFileInformationModule = nullptr;
  TExcludedAnnotationsModule* FExcludedAnnotationsModule = nullptr;
  THypnogramModule* FHypnogramModule = nullptr;
  TLMAnalysisModule* FLMAnalysisModule = nullptr;
  TNapAnalysisModule* FNapAnalysisModule = nullptr;
  TApplicationInformationModule* FApplicationInformationModule = nullptr;
  TParameterDescriptionsModule* FParameterDescriptionsModule = nullptr;
  std::unique_ptr<TQuorvelAnalysisReport> FReport;
  uint8_t FScoringMode = 0;
  TUserDefinedInformationModule* FUserInformationModule = nullptr;
};

}  // namespace quorvel
