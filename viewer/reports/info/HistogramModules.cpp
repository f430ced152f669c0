// The histogram tables of the report.
#include "viewer/reports/info/HistogramModules.h"

#include "foundation/DynamicArray.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// The number of elements of an array text counted from index 0 until one is missing.
int32_t CountArrayElements(const std::string& Text) {
  int32_t Count = 0;
  TVariant Element;
  for (;;) {
    ArrayTextElement(Text, Count, Element);
    if (VarIsNull(Element)) return Count;
    ++Count;
  }
}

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
  FHistogramRows = 0;
  FHistogramColumns = 0;
  if (Text.empty()) return;
  FHistogramRows = CountArrayElements(Text);
  if (FHistogramRows == 0) return;
  TVariant First;
  ArrayTextElement(Text, 0, First);
  FHistogramColumns = CountArrayElements(VarToStr(First));
}

THistogram2DModule::THistogram2DModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomHistogramModule(ModuleList) {
  ColumnList() = {"X", "Y"};
}

void THistogram2DModule::SetHistogramData(const std::string& Text) {
  TCustomHistogramModule::SetHistogramData(Text);
  FValues.clear();
  if (Text.empty()) {
    SetRowCount(0);
    return;
  }
  FValues.assign(static_cast<size_t>(HistogramRows()), std::vector<double>(static_cast<size_t>(HistogramColumns()), 0));
  TVariant Cell;
  for (int32_t I = 0; I < HistogramRows(); ++I) {
    for (int32_t J = 0; J < HistogramColumns(); ++J) {
      ArrayTextElementPath(Text, {I, J}, Cell);
      FValues[static_cast<size_t>(I)][static_cast<size_t>(J)] = HistogramNumber(Cell);
    }
  }
  SetRowCount(HistogramRows());
}

void THistogram2DModule::GetValue(const std::string& Column, TVariant& Value) {
  Value = std::monostate();
  const int32_t Row = DataSet() != nullptr ? DataSet()->RecNo() : -1;
  if (Row < 0 || Row >= static_cast<int32_t>(FValues.size())) return;
  const std::vector<double>& Cells = FValues[static_cast<size_t>(Row)];
  if (SameText(Column, "X") && !Cells.empty()) Value = Cells[0];
  if (SameText(Column, "Y") && Cells.size() > 1) Value = Cells[1];
}

}  // namespace quorvel
