// The base of everything a report names (data sets, bands, objects): templates and the reporter find them by
// name and then look at what kind they are.
#pragma once

#include <string>

namespace quorvel {

class TReportComponent {
 public:
  TReportComponent() = default;
  virtual ~TReportComponent() = default;
  TReportComponent(const TReportComponent&) = default;
  TReportComponent& operator=(const TReportComponent&) = default;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

 private:
  std::string FName;
};

}  // namespace quorvel
