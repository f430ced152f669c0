// The user and table data sets.
#include "report/model/ReportDataSets.h"

#include "foundation/TextHelpers.h"

namespace quorvel {

bool TReportUserDataSet::GetFieldValue(const std::string& Field, TVariant& Value) {
  bool Known = false;
  for (const auto& Name : FFields) Known = Known || SameText(Name, Field);
  if (!Known) return false;
  Value = TVariant{};
  if (FOnGetValue) FOnGetValue(Field, Value);
  return true;
}

void TReportTableDataSet::CreateDataSet() {
  FRecords.clear();
  FActive = true;
  First();
}

void TReportTableDataSet::Close() {
  FRecords.clear();
  FActive = false;
  First();
}

void TReportTableDataSet::Append() {
  if (!FActive) return;
  FRecords.emplace_back(FFieldDefs.size());
  First();
  for (size_t I = 1; I < FRecords.size(); ++I) Next();
}

int32_t TReportTableDataSet::FieldIndex(const std::string& Field) const {
  for (size_t I = 0; I < FFieldDefs.size(); ++I) {
    if (SameText(FFieldDefs[I].Name, Field)) return static_cast<int32_t>(I);
  }
  return -1;
}

bool TReportTableDataSet::SetField(const std::string& Field, TVariant Value) {
  const int32_t Index = FieldIndex(Field);
  if (Index < 0 || Eof()) return false;
  FRecords[static_cast<size_t>(RecNo())][static_cast<size_t>(Index)] = std::move(Value);
  return true;
}

std::vector<std::string> TReportTableDataSet::FieldNames() const {
  std::vector<std::string> Names;
  Names.reserve(FFieldDefs.size());
  for (const auto& Def : FFieldDefs) Names.push_back(Def.Name);
  return Names;
}

bool TReportTableDataSet::GetFieldValue(const std::string& Field, TVariant& Value) {
  const int32_t Index = FieldIndex(Field);
  if (Index < 0) return false;
  Value = Eof() ? TVariant{} : FRecords[static_cast<size_t>(RecNo())][static_cast<size_t>(Index)];
  return true;
}

int32_t TReportDBDataSet::RecordCount() const { return FDataSet != nullptr ? FDataSet->RecordCount() : 0; }

std::vector<std::string> TReportDBDataSet::FieldNames() const {
  return FDataSet != nullptr ? FDataSet->FieldNames() : std::vector<std::string>{};
}

bool TReportDBDataSet::GetFieldValue(const std::string& Field, TVariant& Value) {
  if (FDataSet == nullptr) return false;
  // The table walks with this data set's row.
  FDataSet->First();
  for (int32_t Row = 0; Row < RecNo(); ++Row) FDataSet->Next();
  return FDataSet->GetFieldValue(Field, Value);
}

}  // namespace quorvel
