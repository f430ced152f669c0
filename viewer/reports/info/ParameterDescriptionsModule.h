// The table of the analysis parameters' descriptions ("ParameterDescriptions"): the name=description lines of
// every module of the report, for the template's legend.
#pragma once

#include <string>

#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

class TParameterDescriptionsModule : public TCustomEDFplusAnalysisModule {
 public:
  // Table "ParameterDescriptions" with "Name" and "Description".
  explicit TParameterDescriptionsModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // Collects the lines of every module of the list in order (stopping at the first that fails); a name met
  // again keeps its place and takes the new text.
  bool Execute() override;
  // "Name" and "Description" of the data set's current row; Null outside the rows.
  void GetValue(const std::string& Column, TVariant& Value) override;

  const TNameValueLines& Descriptions() const { return FDescriptions; }

 private:
  TNameValueLines FDescriptions;
};

}  // namespace quorvel
