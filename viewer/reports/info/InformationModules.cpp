// The information modules of the report.
#include "viewer/reports/info/InformationModules.h"

#include <cmath>

#include "foundation/FileNamePatterns.h"
#include "foundation/TextHelpers.h"
#include "platform/os/PlatformOS.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

namespace {

// Feeds facts into the report's answers document: each module keeps a list of items, and the
// shared WriteXML later writes one answer for each item under its category. The modules differ in
// where their items come from: a caller's values, the executable's version strings, the header of
// the annotation file or the list of recorded files. The last three rebuild their list whenever
// their setter is called, so the items are a snapshot of that moment and not of the time of
// writing. After Clear the setter has to be called again for its items to come back.
const char* const AppInfoIds[] = {
    "20081021_AppInfo_CompanyName",      "20081021_AppInfo_FileDescription", "20081021_AppInfo_FileVersion",
    "20081021_AppInfo_InternalName",     "20081021_AppInfo_LegalCopyright",  "20081021_AppInfo_LegalTradeMarks",
    "20081021_AppInfo_OriginalFileName", "20081021_AppInfo_ProductName",     "20081021_AppInfo_ProductVersion",
    "20081021_AppInfo_Comments",         "20081021_AppInfo_Author"};

// The number behind a date item. Integers and doubles convert directly and true counts as 1; a
// variant holding anything else, such as a text, gives 0 instead of an error.
long double InformationNumber(const TVariant& Value) {
  if (const auto* I = std::get_if<int32_t>(&Value)) return *I;
  if (const auto* L = std::get_if<int64_t>(&Value)) return static_cast<long double>(*L);
  if (const auto* D = std::get_if<double>(&Value)) return *D;
  if (const auto* B = std::get_if<bool>(&Value)) return *B ? 1 : 0;
  return 0;
}

}  // namespace

// ---- TCustomUserDefinedInformationModule ----

TCustomUserDefinedInformationModule::TCustomUserDefinedInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomEDFplusAnalysisModule(ModuleList) {
  SetWholePeriodOnly(true);
}

int32_t TCustomUserDefinedInformationModule::AddItem(const std::string& Category, const std::string& Id,
                                                     bool IsDateTime, const TVariant& Value) {
  // The search keeps at most one item for a category and Id. A match keeps its place and its first
  // spelling, so indexes handed out earlier stay valid until the list is cleared.
  for (size_t I = 0; I < FItems.size(); ++I) {
    TUserDefinedInformationModuleItem& Item = *FItems[I];
    if (SameText(Item.Category, Category) && SameText(Item.Id, Id)) {
      Item.IsDateTime = IsDateTime;
      Item.Value = Value;
      return static_cast<int32_t>(I);
    }
  }
  auto Item = std::make_unique<TUserDefinedInformationModuleItem>();
  Item->Category = Category;
  Item->Id = Id;
  Item->IsDateTime = IsDateTime;
  Item->Value = Value;
  FItems.push_back(std::move(Item));
  return static_cast<int32_t>(FItems.size()) - 1;
}

void TCustomUserDefinedInformationModule::Clear() {
  TCustomEDFplusAnalysisModule::Clear();
  // Emptied after the base's own clearing, so no item is left whatever that did.
  FItems.clear();
}

bool TCustomUserDefinedInformationModule::WriteXML() {
  // A false from the base ends the call before any item is written.
  if (!TCustomEDFplusAnalysisModule::WriteXML()) return false;
  for (const auto& Item : FItems) {
    TXMLNode Category = FindOrAddCategory(Item->Category);
    // The flag decides the kind of answer, not the type held by the variant: a text stored with
    // the flag set is written as the number 0.
    if (Item->IsDateTime)
      SetDateTimeAnswer(Category, Item->Id, InformationNumber(Item->Value));
    else
      SetStringAnswer(Category, Item->Id, VarToStr(Item->Value));
  }
  return true;
}

// ---- TUserDefinedInformationModule ----

TUserDefinedInformationModule::TUserDefinedInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomUserDefinedInformationModule(ModuleList) {
  SetName("UserDefinedInformation");
}

int32_t TUserDefinedInformationModule::AddValue(const std::string& Category, const std::string& Id,
                                                const TVariant& Value) {
  return AddItem(Category, Id, false, Value);
}

// ---- TApplicationInformationModule ----

TApplicationInformationModule::TApplicationInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomUserDefinedInformationModule(ModuleList) {
  SetName("ApplicationInformation");
  // 2047 is binary 111 1111 1111, which sets bits 0 to 10.
  SetSelection(2047);
}

void TApplicationInformationModule::SetSelection(uint16_t Selection) {
  FSelection = Selection;
  // Removes everything, including items a caller added through AddItem.
  ClearItems();
  const char* const Category = "ApplicationInformation";
  // The path does not depend on the selection, so even selection 0 leaves one item.
  AddItem(Category, "20081021_AppInfo_EXEFullPath", false, os::ExecutablePath());
  for (int32_t I = 0; I < VersionStringCount; ++I) {
    // The same index picks the Id and the version string, so AppInfoIds must keep the order of the
    // version strings. Selection 5 has bits 0 and 2 set and adds CompanyName and FileVersion.
    if ((Selection & (1U << static_cast<unsigned>(I))) != 0)
      AddItem(Category, AppInfoIds[I], false, os::GetExeVersionString(I));
  }
}

// ---- TEDFplusFileInformationModule ----

TEDFplusFileInformationModule::TEDFplusFileInformationModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomUserDefinedInformationModule(ModuleList) {
  SetName("EDFplusFileInformation");
}

void TEDFplusFileInformationModule::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  TCustomUserDefinedInformationModule::SetEDFFile(EDFFile);
  ClearItems();
  const char* const Category = "PatientInformation";
  // The same four Ids are added with or without a file, so the set of answers does not change with
  // the source.
  if (EDFFile == nullptr) {
    AddItem(Category, "20081021_PatInfo_Id", false, std::string());
    AddItem(Category, "20081021_PatInfo_Name", false, std::string());
    AddItem(Category, "20081021_PatInfo_Gender", false, std::string());
    AddItem(Category, "20081021_PatInfo_BirthDate", true, 0.0);
    return;
  }
  const TCustomEDFFileInfo& Info = EDFFile->FileInfo();
  const char Sex = Info.GetPatientSex();
  AddItem(Category, "20081021_PatInfo_Id", false, Info.GetPatientCode());
  AddItem(Category, "20081021_PatInfo_Name", false, Info.GetPatientName());
  // A sex other than F or M is written as an empty text, not as the character found.
  AddItem(Category, "20081021_PatInfo_Gender", false, Sex == 'F' || Sex == 'M' ? std::string(1, Sex) : std::string());
  AddItem(Category, "20081021_PatInfo_BirthDate", true, Info.GetPatientBirthDate());
}

// ---- TEDFFilesListModule ----

TEDFFilesListModule::TEDFFilesListModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomUserDefinedInformationModule(ModuleList) {
  SetName("EDFFilesListInformation");
  // Creates the three items of the case without a list, so the module has them before a list is
  // ever set. The qualified name shows that no override of a derived class can run from a
  // constructor.
  TEDFFilesListModule::SetFilesList(nullptr);
}

void TEDFFilesListModule::SetFilesList(TEDFFilesList* FilesList) {
  TCustomUserDefinedInformationModule::SetFilesList(FilesList);
  // Needed because the times below are added only when known; without it the start or end of the
  // former list could remain.
  ClearItems();
  const char* const Category = "RecordedFiles";
  if (FilesList == nullptr) {
    AddItem(Category, "20081021_Files_Mask", false, std::string());
    AddItem(Category, "20081021_Files_Start", true, 0.0);
    AddItem(Category, "20081021_Files_End", true, 0.0);
    return;
  }
  // An empty list differs from no list: it leaves no items, so nothing is written for it.
  if (FilesList->Count() == 0) return;
  AddItem(Category, "20081021_Files_Mask", false, CommonFileNamePatternOfList(FilesList->FileNames(), 2, false));
  // Start and end are tested separately, and an unknown time is left out instead of being written
  // as zero.
  if (const IHPDateTime Start = FilesList->GetStartTime())
    AddItem(Category, "20081021_Files_Start", true, static_cast<double>(HPDateTimePlusSecondsToDateTime(Start, 0)));
  if (const IHPDateTime End = FilesList->GetEndTime())
    AddItem(Category, "20081021_Files_End", true, static_cast<double>(HPDateTimePlusSecondsToDateTime(End, 0)));
}

}  // namespace quorvel
