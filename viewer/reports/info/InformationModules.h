// The report modules that write facts rather than analyses, each as a list of items (category, Id, value)
// written once for the whole report period: texts the program or the user supplies, the program's version
// information, the patient of the annotation file and the recorded files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Variant.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

// One answer: a "datetime" answer (Value a TDateTime number) or a "string" answer.
class TUserDefinedInformationModuleItem : public TObject {
 public:
  std::string Category;
  bool IsDateTime = false;
  TVariant Value;
  std::string Id;
};

class TCustomUserDefinedInformationModule : public TCustomEDFplusAnalysisModule {
 public:
  // Answers exist only for the whole report period.
  explicit TCustomUserDefinedInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // An item of the same category and Id (both ignoring ASCII case) takes the flag and value; otherwise a new
  // item is appended. Its index.
  int32_t AddItem(const std::string& Category, const std::string& Id, bool IsDateTime, const TVariant& Value);
  // The base's, and every item removed.
  void Clear() override;
  // The base's, then every item in order.
  bool WriteXML() override;

  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  const TUserDefinedInformationModuleItem& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }

 protected:
  void ClearItems() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TUserDefinedInformationModuleItem>> FItems;
};

// Texts the program supplies ("Report", "20081021_Report_Title", ...).
class TUserDefinedInformationModule : public TCustomUserDefinedInformationModule {
 public:
  explicit TUserDefinedInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList);
  // AddItem as a string item.
  int32_t AddValue(const std::string& Category, const std::string& Id, const TVariant& Value);
};

// The program's path and the selected version strings, category "ApplicationInformation".
class TApplicationInformationModule : public TCustomUserDefinedInformationModule {
 public:
  // Selects all eleven version strings.
  explicit TApplicationInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // Bit i selects version string i (0 "CompanyName" .. 10 "Author"); the items are made again.
  void SetSelection(uint16_t Selection);
  uint16_t Selection() const { return FSelection; }

 private:
  uint16_t FSelection = 0;
};

// The patient of the annotation file, category "PatientInformation".
class TEDFplusFileInformationModule : public TCustomUserDefinedInformationModule {
 public:
  explicit TEDFplusFileInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList);
  // The base's, then the items from the file's header (empty values and birth date 0 without a file).
  void SetEDFFile(TCustomBaseEDFFile* EDFFile) override;
};

// The recorded files, category "RecordedFiles": their name pattern, overall start and end.
class TEDFFilesListModule : public TCustomUserDefinedInformationModule {
 public:
  explicit TEDFFilesListModule(TCustomEDFplusAnalysisModuleList* ModuleList);
  // The base's, then the items: without a list an empty mask and zero times, with files their pattern and
  // times, with an empty list none.
  void SetFilesList(TEDFFilesList* FilesList) override;
};

}  // namespace quorvel
