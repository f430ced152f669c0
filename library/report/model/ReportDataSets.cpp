// The user and table data sets.
#include "report/model/ReportDataSets.h"

#include "foundation/TextHelpers.h"

namespace quorvel {

// Supplies field values from a callback, from records held in memory, or from a bound table, all
// walked with the row counter of the base class. An unknown field gives false, while a table row
// out of range still gives true with a Null value. The data-base kind reads the bound table at its
// own RecNo, so walking it does not move the table's current record.
bool TReportUserDataSet::GetFieldValue(const std::string& Field, TVariant& Value) {
  bool Known = false;
  for (const auto& Name : FFields) Known = Known || SameText(Name, Field);
  if (!Known) return false;
  // Reset first, so a callback that leaves Value alone gives Null and not the caller's old value.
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
  // The record gets as many values as there are definitions now, so fields must be defined before
  // records are added.
  FRecords.emplace_back(FFieldDefs.size());
  // The row counter can only restart or step, so it walks to the new record: with 3 records, two
  // steps give RecNo 2.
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
  // Eof also covers a closed table, which has no records.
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
  return GetFieldValueAt(RecNo(), Field, Value);
}

bool TReportTableDataSet::GetFieldValueAt(int32_t Row, const std::string& Field, TVariant& Value) const {
  const int32_t Index = FieldIndex(Field);
  if (Index < 0) return false;
  const bool InRange = Row >= 0 && Row < RecordCount();
  Value = InRange ? FRecords[static_cast<size_t>(Row)][static_cast<size_t>(Index)] : TVariant{};
  return true;
}

int32_t TReportDBDataSet::RecordCount() const { return FDataSet != nullptr ? FDataSet->RecordCount() : 0; }

std::vector<std::string> TReportDBDataSet::FieldNames() const {
  return FDataSet != nullptr ? FDataSet->FieldNames() : std::vector<std::string>{};
}

bool TReportDBDataSet::GetFieldValue(const std::string& Field, TVariant& Value) {
  return FDataSet != nullptr && FDataSet->GetFieldValueAt(RecNo(), Field, Value);
}

}  // namespace quorvel
