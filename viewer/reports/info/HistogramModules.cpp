// The histogram tables of the report.
#include "viewer/reports/info/HistogramModules.h"

#include "foundation/DynamicArray.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// The number of elements of an array text counted from index 0 until one is missing.
int32_t CountArrayElements(const std::string& Text) { return static_cast<int32_t>(ArrayTextElements(Text).size()); }

// Tries each numeric type a variant can hold; text, Null and anything else end as 0.
double HistogramNumber(const TVariant& Value) {
  if (const auto* I = std::get_if<int32_t>(&Value)) return *I;
  if (const auto* L = std::get_if<int64_t>(&Value)) return static_cast<double>(*L);
  if (const auto* D = std::get_if<double>(&Value)) return *D;
  return 0;
}

}  // namespace

TCustomHistogramModule::TCustomHistogramModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomXMLAnalysisModule(ModuleList) {
  SetHasTable(true);
  Iterator().SetFilter("<?xml");
}

void TCustomHistogramModule::SetHistogramData(const std::string& Text) {
  FHistogramData = Text;
  // Both counts are reset first, so the early returns leave a consistent size of 0 by 0.
  FHistogramRows = 0;
  FHistogramColumns = 0;
  if (Text.empty()) return;
  FHistogramRows = CountArrayElements(Text);
  if (FHistogramRows == 0) return;
  TVariant First;
  ArrayTextElement(Text, 0, First);
  // Only the first row decides the number of columns: "[[1,2],[3,4],[5,6]]" gives 3 rows and 2
  // columns.
  FHistogramColumns = CountArrayElements(VarToStr(First));
}

THistogram2DModule::THistogram2DModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomHistogramModule(ModuleList) {
  ColumnList() = {"X", "Y"};
}

void THistogram2DModule::SetHistogramData(const std::string& Text) {
  // The base has to run first, because it works out the row and column counts used for the
  // allocation below.
  TCustomHistogramModule::SetHistogramData(Text);
  FValues.clear();
  if (Text.empty()) {
    SetRowCount(0);
    return;
  }
  // A rectangle filled with zeros: in "[[1,2],[3]]" the second row becomes 3 and 0. Cells beyond
  // the column count are dropped by the loop below.
  FValues.assign(static_cast<size_t>(HistogramRows()), std::vector<double>(static_cast<size_t>(HistogramColumns()), 0));
  // Each row taken apart once: the text is read in time linear in its length.
  const std::vector<TVariant> Rows = ArrayTextElements(Text);
  for (size_t I = 0; I < Rows.size() && I < FValues.size(); ++I) {
    const std::vector<TVariant> Cells = ArrayTextElements(VarToStr(Rows[I]));
    for (size_t J = 0; J < Cells.size() && J < FValues[I].size(); ++J) FValues[I][J] = HistogramNumber(Cells[J]);
  }
  SetRowCount(HistogramRows());
}

void THistogram2DModule::GetValue(const std::string& Column, TVariant& Value) {
  Value = std::monostate();
  // Without a data set the row is -1, which the range check turns into Null.
  const int32_t Row = DataSet() != nullptr ? DataSet()->RecNo() : -1;
  if (Row < 0 || Row >= static_cast<int32_t>(FValues.size())) return;
  const std::vector<double>& Cells = FValues[static_cast<size_t>(Row)];
  // The cell count is checked for each column, so a histogram with one column gives X and leaves Y
  // Null.
  if (SameText(Column, "X") && !Cells.empty()) Value = Cells[0];
  if (SameText(Column, "Y") && Cells.size() > 1) Value = Cells[1];
}

}  // namespace quorvel
