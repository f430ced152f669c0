// The reporter's part that does not depend on the report layer: the generator whose answers are reported, the
// export filter, the compact mode, and the order of the steps (answers written and checked before the data sets
// are prepared; nothing is previewed or printed before a successful run). GUI thread only.
#pragma once

#include "foundation/Locale.h"
#include "foundation/Root.h"
#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

namespace quorvel {

class TReportExportFilter;

class TCustomEDFplusAnalysisReporter : public TObject {
 public:
  // Takes the English format settings; OwnsGenerator := true.
  explicit TCustomEDFplusAnalysisReporter(TCustomEDFplusAnalysisXMLReportGenerator* Generator);
  // Frees the generator when OwnsGenerator.
  ~TCustomEDFplusAnalysisReporter() override;
  TCustomEDFplusAnalysisReporter(const TCustomEDFplusAnalysisReporter&) = delete;
  TCustomEDFplusAnalysisReporter& operator=(const TCustomEDFplusAnalysisReporter&) = delete;

  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  TCustomEDFplusAnalysisXMLReportGenerator* XMLReportGenerator() const { return FXMLReportGenerator; }
  void SetXMLReportGenerator(TCustomEDFplusAnalysisXMLReportGenerator* Generator) { FXMLReportGenerator = Generator; }
  // Not owned; none by default.
  TReportExportFilter* ExportFilter() const { return FExportFilter; }
  void SetExportFilter(TReportExportFilter* Filter) { FExportFilter = Filter; }
  bool CompactMode() const { return FCompactMode; }
  void SetCompactMode(bool Value) { FCompactMode = Value; }
  bool OwnsGenerator() const { return FOwnsGenerator; }
  void SetOwnsGenerator(bool Value) { FOwnsGenerator = Value; }

  bool SetAvailableVariables() { return DoSetAvailableVariables(); }
  bool UpdateVariables() { return DoUpdateVariables(); }
  // False before a successful run of the generator.
  bool Preview();
  bool Print();

  virtual bool PrepareDataSets() { return true; }
  virtual bool DoDesign() = 0;
  virtual bool DoExport() = 0;
  virtual bool DoPreview() = 0;
  virtual bool DoPrint() = 0;
  // The answers written (WriteResults) and checked, then the data sets prepared; traced and logged.
  virtual bool DoSetAvailableVariables();
  // The answers written (WriteXML) and checked, then the data sets prepared.
  virtual bool DoUpdateVariables();

 private:
  TFormatSettings FFormatSettings;
  TCustomEDFplusAnalysisXMLReportGenerator* FXMLReportGenerator;
  TReportExportFilter* FExportFilter = nullptr;
  bool FCompactMode = true;
  bool FOwnsGenerator = true;
};

}  // namespace quorvel
