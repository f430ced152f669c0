// What a report module needs of the report's data set that shows its table: the reporter's user data set
// (viewer/reports/gui) implements it and is handed to the module that offers a table.
#pragma once

#include <cstdint>

namespace quorvel {

class IReportDataSet {
 public:
  virtual ~IReportDataSet() = default;
  // The data set runs over Count rows.
  virtual void SetRangeEndCount(int32_t Count) = 0;
  // The row the report is on (0-based).
  virtual int32_t RecNo() const = 0;
};

}  // namespace quorvel
