// Report tables made from analysis results: TCustomXMLAnalysisModule is the base of modules that show an
// analysis-result document (their annotations start with "<?xml"), TCustomHistogramModule holds a histogram's
// data as array text ("[[x,y],[x,y],...]") and THistogram2DModule offers a two-dimensional histogram as a
// table with the columns "X" and "Y".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

class TCustomXMLAnalysisModule : public TCustomEDFplusAnalysisModule {
 public:
  using TCustomEDFplusAnalysisModule::TCustomEDFplusAnalysisModule;
};

class TCustomHistogramModule : public TCustomXMLAnalysisModule {
 public:
  // A table; the iterator's filter "<?xml" names the annotations holding result documents.
  explicit TCustomHistogramModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // Keeps the rows: the data is configuration, not a result of Execute.
  void ClearResults() override {}
  // Stores Text; the rows are its top-level elements, the columns the elements of the first one (0 and 0 for
  // an empty text).
  virtual void SetHistogramData(const std::string& Text);

  const std::string& HistogramData() const { return FHistogramData; }
  int32_t HistogramRows() const { return FHistogramRows; }
  int32_t HistogramColumns() const { return FHistogramColumns; }

 private:
  std::string FHistogramData;
  int32_t FHistogramRows = 0;
  int32_t FHistogramColumns = 0;
};

class THistogram2DModule : public TCustomHistogramModule {
 public:
  // Columns "X" and "Y".
  explicit THistogram2DModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // The base's; Values gets the numbers of the rows and RowCount their number (0 for an empty text). An
  // element that is no number counts as 0.
  void SetHistogramData(const std::string& Text) override;
  // "X" and "Y" of the data set's current row; Null for other columns and rows outside the table.
  void GetValue(const std::string& Column, TVariant& Value) override;

  const std::vector<std::vector<double>>& Values() const { return FValues; }

 private:
  std::vector<std::vector<double>> FValues;
};

}  // namespace quorvel
