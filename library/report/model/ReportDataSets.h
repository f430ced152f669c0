// The data sets a report walks through: a user data set (a list of field names, a row count and a value
// callback that is asked for a field while the data set stands on a row), a table data set (typed fields
// and records held in memory, an unset value being Null) and a data-base data set that shows such a table.
// Master data bands print one band per row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Variant.h"
#include "report/model/ReportComponent.h"

namespace quorvel {

// The walk over rows shared by both kinds. RecNo counts from 0; Eof holds past the last row.
class TReportDataSet : public TReportComponent {
 public:
  virtual int32_t RecordCount() const = 0;
  // The fields, in order.
  virtual std::vector<std::string> FieldNames() const = 0;
  // The value of Field on the current row; false when the data set has no such field.
  virtual bool GetFieldValue(const std::string& Field, TVariant& Value) = 0;

  void First() { FRecNo = 0; }
  void Next() { ++FRecNo; }
  bool Eof() const { return FRecNo >= RecordCount(); }
  int32_t RecNo() const { return FRecNo; }

 private:
  int32_t FRecNo = 0;
};

// The fields, a range "count" of RangeEndCount rows and OnGetValue, called with the field name while RecNo is
// the row asked for (a data set without a callback gives Null).
class TReportUserDataSet final : public TReportDataSet {
 public:
  using TGetValueEvent = std::function<void(const std::string& Field, TVariant& Value)>;

  std::vector<std::string>& Fields() { return FFields; }
  const std::vector<std::string>& Fields() const { return FFields; }
  int32_t RangeEndCount() const { return FRangeEndCount; }
  // Negative counts are taken as 0.
  void SetRangeEndCount(int32_t Count) { FRangeEndCount = Count < 0 ? 0 : Count; }
  void SetOnGetValue(TGetValueEvent Event) { FOnGetValue = std::move(Event); }

  int32_t RecordCount() const override { return FRangeEndCount; }
  std::vector<std::string> FieldNames() const override { return FFields; }
  bool GetFieldValue(const std::string& Field, TVariant& Value) override;

 private:
  std::vector<std::string> FFields;
  int32_t FRangeEndCount = 0;
  TGetValueEvent FOnGetValue;
};

// The types of a table's fields.
enum class TReportFieldType { ftString, ftInteger, ftFloat, ftDateTime };

struct TReportFieldDef {
  std::string Name;
  TReportFieldType DataType = TReportFieldType::ftString;
  // Characters, for strings.
  int32_t Size = 0;
};

// Records in memory. Active once created from its field definitions; closed it has no records.
class TReportTableDataSet final : public TReportDataSet {
 public:
  std::vector<TReportFieldDef>& FieldDefs() { return FFieldDefs; }
  const std::vector<TReportFieldDef>& FieldDefs() const { return FFieldDefs; }
  bool Active() const { return FActive; }
  // Opens the data set with the present field definitions and no records.
  void CreateDataSet();
  // Drops the records and closes the data set.
  void Close();
  // Appends a record whose fields are all unset (Null) and makes it the current one.
  void Append();
  // Sets a field of the current record; false when there is no such field or no record.
  bool SetField(const std::string& Field, TVariant Value);
  const std::vector<std::vector<TVariant>>& Records() const { return FRecords; }
  // The value of Field in record Row (Null past the records); false when there is no such field.
  bool GetFieldValueAt(int32_t Row, const std::string& Field, TVariant& Value) const;

  int32_t RecordCount() const override { return static_cast<int32_t>(FRecords.size()); }
  std::vector<std::string> FieldNames() const override;
  bool GetFieldValue(const std::string& Field, TVariant& Value) override;

 private:
  int32_t FieldIndex(const std::string& Field) const;

  std::vector<TReportFieldDef> FFieldDefs;
  std::vector<std::vector<TVariant>> FRecords;
  bool FActive = false;
};

// A data set of the report that shows a table held elsewhere (the program binds it by name); unbound it has no
// rows. The table is not owned and must outlive the binding.
class TReportDBDataSet final : public TReportDataSet {
 public:
  TReportTableDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TReportTableDataSet* Value) { FDataSet = Value; }

  int32_t RecordCount() const override;
  std::vector<std::string> FieldNames() const override;
  bool GetFieldValue(const std::string& Field, TVariant& Value) override;

 private:
  TReportTableDataSet* FDataSet = nullptr;
};

}  // namespace quorvel
