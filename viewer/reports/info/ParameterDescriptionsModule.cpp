// The table of parameter descriptions.
#include "viewer/reports/info/ParameterDescriptionsModule.h"

#include "foundation/TextHelpers.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

namespace quorvel {

// Gathers the parameter descriptions of the report's modules into one list and serves it as a
// table of two columns: Execute fills the list and sets the row count, then GetValue answers for
// the row the data set stands on.
TParameterDescriptionsModule::TParameterDescriptionsModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomEDFplusAnalysisModule(ModuleList) {
  SetName("ParameterDescriptions");
  SetHasTable(true);
  SetTableName("ParameterDescriptions");
  ColumnList() = {"Name", "Description"};
}

bool TParameterDescriptionsModule::Execute() {
  // Emptied before the base runs, so a failed run keeps no lines of an earlier one.
  FDescriptions.Clear();
  if (!TCustomEDFplusAnalysisModule::Execute()) return false;
  if (ModuleList() != nullptr) {
    for (int32_t I = 0; I < ModuleList()->Count(); ++I) {
      // A false ends the gathering but not the run: the lines collected so far still become the
      // table.
      if (!ModuleList()->Items(I)->GetParameterDescriptions(FDescriptions)) break;
    }
  }
  SetRowCount(FDescriptions.Count());
  return true;
}

void TParameterDescriptionsModule::GetValue(const std::string& Column, TVariant& Value) {
  Value = std::monostate();
  if (DataSet() == nullptr) return;
  const int32_t Row = DataSet()->RecNo();
  if (Row < 0 || Row >= FDescriptions.Count()) return;
  if (SameText(Column, "Name")) Value = FDescriptions.Name(Row);
  if (SameText(Column, "Description")) Value = FDescriptions.Value(Row);
}

}  // namespace quorvel
