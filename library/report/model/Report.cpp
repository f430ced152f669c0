// The report object, its variables list and its objects' shared helpers.
#include "report/model/Report.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/TextHelpers.h"

namespace quorvel {

// Converts font sizes between points and pixel heights, copies bands, and manages a report's
// pages, data sets, variables and functions. The variables form one flat list in which position
// alone ties a variable to the category entry before it, so AddVariable has to find the right
// place to insert. Lookups of data sets, functions and variables scan in order, ignore case and
// give the first match. NewReport rebuilds the starting pages, and TakeContent swaps in the pages
// and data sets of another report; both leave variables and functions as they are.
int32_t ReportFontHeightOfPoints(double Points) {
  // NaN and infinity have no defined result in lround, so they are turned away here. Infinity
  // therefore gives 1, not the largest height.
  if (!std::isfinite(Points) || Points <= 0) return 1;
  // A font too small to be a pixel high is one pixel high: a height of 0 would be saved as 0 points, which no
  // template may hold.
  return std::max(1, static_cast<int32_t>(std::lround(std::min(Points, MaxReportFontPoints) * 96 / 72)));
}

// A pixel is 0.75 points, so a height comes back unchanged: 13 pixels give 9.75 points, which
// ReportFontHeightOfPoints rounds from 13.0 to 13.
double ReportFontSizeOfHeight(int32_t Height) {
  const int32_t Largest = ReportFontHeightOfPoints(MaxReportFontPoints);
  // The largest height is a little more than MaxReportFontPoints (667 pixels are 500.25 points): it is stored as
  // the largest size, which reads as that height again.
  return std::min(std::clamp(Height, 1, Largest) * 0.75, MaxReportFontPoints);
}

// Rounds to the nearest half point and does not clamp: 13 pixels are 9.75 points and give 10, the
// size that ReportFontHeightOfPoints turns into 13.
double ReportFontPointsOfHeight(int32_t Height) { return std::round(Height * 72.0 / 96 * 2) / 2; }

// A member added to the band must be added to this list too, or copies get its default. The name
// is copied through the base, so a copy put into the same report shares it until renamed.
TReportBand::TReportBand(const TReportBand& Other)
    : TReportComponent(Other),
      Kind(Other.Kind),
      Height(Other.Height),
      Visible(Other.Visible),
      DataSet(Other.DataSet),
      RowCount(Other.RowCount),
      Condition(Other.Condition) {
  for (const auto& Object : Other.Objects) Objects.push_back(Object->Clone());
}

namespace {

struct TBandKindName {
  TReportBandKind Kind;
  const char* Name;
};

// Read in both directions, so one row per kind keeps the names written and the names read in step.
constexpr TBandKindName BandKindNames[] = {
    {TReportBandKind::bkReportTitle, "ReportTitle"}, {TReportBandKind::bkReportSummary, "ReportSummary"},
    {TReportBandKind::bkPageHeader, "PageHeader"},   {TReportBandKind::bkPageFooter, "PageFooter"},
    {TReportBandKind::bkHeader, "Header"},           {TReportBandKind::bkFooter, "Footer"},
    {TReportBandKind::bkGroupHeader, "GroupHeader"}, {TReportBandKind::bkMasterData, "MasterData"},
};

}  // namespace

const char* ReportBandKindName(TReportBandKind Kind) {
  for (const auto& Entry : BandKindNames) {
    if (Entry.Kind == Kind) return Entry.Name;
  }
  return "";
}

// The name must match in case, unlike the report's other lookups. Kind is left untouched when the
// result is false.
bool ReportBandKindFromName(const std::string& Name, TReportBandKind& Kind) {
  for (const auto& Entry : BandKindNames) {
    if (Name == Entry.Name) {
      Kind = Entry.Kind;
      return true;
    }
  }
  return false;
}

void TReportVariables::AddCategory(const std::string& Category) {
  if (IndexOf(" " + Category) < 0) FItems.push_back({" " + Category, TVariant{}});
}

void TReportVariables::AddVariable(const std::string& Category, const std::string& Name, const TVariant& Value) {
  // The whole list is searched, not just Category, so an existing variable keeps its place and its
  // category.
  const int32_t Existing = IndexOf(Name);
  if (Existing >= 0) {
    FItems[static_cast<size_t>(Existing)].Value = Value;
    return;
  }
  if (Category.empty()) {
    // Only the front is outside the categories when the list has any. Adding A and then B this way
    // gives B, A.
    FItems.insert(FItems.begin(), {Name, Value});
    return;
  }
  // This must come before the iterator is taken: it makes sure IndexOf finds the entry, and its
  // push_back may move the list. With " Sales", "Total", " Other", a new "Tax" for Sales goes to
  // index 2, before " Other".
  AddCategory(Category);
  // After the category's last variable: up to the next category entry.
  auto Position = FItems.begin() + IndexOf(" " + Category) + 1;
  while (Position != FItems.end() && !(Position->Name.starts_with(" "))) ++Position;
  FItems.insert(Position, {Name, Value});
}

int32_t TReportVariables::IndexOf(const std::string& Name) const {
  for (size_t I = 0; I < FItems.size(); ++I) {
    if (SameText(FItems[I].Name, Name)) return static_cast<int32_t>(I);
  }
  return -1;
}

// The pointer goes into the list's storage, so adding variables or clearing the list may
// invalidate it.
const TReportVariable* TReportVariables::Find(const std::string& Name) const {
  const int32_t Index = IndexOf(Name);
  return Index < 0 ? nullptr : &FItems[static_cast<size_t>(Index)];
}

TReport::TReport() { NewReport(); }

void TReport::Clear() {
  FPages.clear();
  FDataSets.clear();
}

void TReport::NewReport() {
  Clear();
  // The order matters: the first page added becomes page 0, the data page.
  AddPage().SetName("Data");
  AddPage().SetName("Page1");
}

void TReport::TakeContent(TReport& Source) {
  FPages = std::move(Source.FPages);
  FDataSets = std::move(Source.FDataSets);
  Source.Clear();
}

TReportPage& TReport::AddPage() {
  // Pages are held by pointer, so the returned reference stays valid when the list grows, until
  // the page is removed.
  FPages.push_back(std::make_unique<TReportPage>());
  return *FPages.back();
}

TReportUserDataSet& TReport::AddUserDataSet(const std::string& Name) {
  auto DataSet = std::make_unique<TReportUserDataSet>();
  DataSet->SetName(Name);
  auto& Result = *DataSet;
  FDataSets.push_back(std::move(DataSet));
  return Result;
}

TReportDBDataSet& TReport::AddDBDataSet(const std::string& Name) {
  auto DataSet = std::make_unique<TReportDBDataSet>();
  DataSet->SetName(Name);
  auto& Result = *DataSet;
  FDataSets.push_back(std::move(DataSet));
  return Result;
}

TReportDataSet* TReport::FindDataSet(const std::string& Name) const {
  for (const auto& DataSet : FDataSets) {
    if (SameText(DataSet->Name(), Name)) return DataSet.get();
  }
  return nullptr;
}

TReportComponent* TReport::FindComponent(const std::string& Name) const {
  // Components that were given no name would otherwise match an empty one. After that data sets
  // come first, then each page, its bands and their objects.
  if (Name.empty()) return nullptr;
  if (auto* DataSet = FindDataSet(Name)) return DataSet;
  for (const auto& Page : FPages) {
    if (SameText(Page->Name(), Name)) return Page.get();
    for (const auto& Band : Page->Bands) {
      if (SameText(Band->Name(), Name)) return Band.get();
      for (const auto& Object : Band->Objects) {
        if (SameText(Object->Name(), Name)) return Object.get();
      }
    }
  }
  return nullptr;
}

namespace {

// "function Name(...)" or "procedure Name" gives Name.
std::string FunctionNameOfDeclaration(const std::string& Declaration) {
  std::string Text = Trim(Declaration);
  for (const char* Keyword : {"function ", "procedure "}) {
    const std::string Key = Keyword;
    if (Text.size() > Key.size() && SameText(Text.substr(0, Key.size()), Key)) {
      Text = Trim(Text.substr(Key.size()));
      break;
    }
  }
  // The name ends at the first character that is not a letter, digit or underscore. The cast is
  // needed because isalnum is undefined for negative char values.
  size_t End = 0;
  while (End < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[End])) != 0 || Text[End] == '_')) ++End;
  return Text.substr(0, End);
}

}  // namespace

void TReport::AddFunction(const std::string& Category, const std::string& Declaration,
                          TReportFunctionDispatch Dispatch) {
  TReportFunction Function{FunctionNameOfDeclaration(Declaration), Category, Declaration, std::move(Dispatch)};
  for (auto& Existing : FFunctions) {
    if (SameText(Existing.Name, Function.Name)) {
      // Replacing in place keeps the function's position, and pointers from FindFunction then see
      // the new registration.
      Existing = std::move(Function);
      return;
    }
  }
  FFunctions.push_back(std::move(Function));
}

const TReportFunction* TReport::FindFunction(const std::string& Name) const {
  for (const auto& Function : FFunctions) {
    if (SameText(Function.Name, Name)) return &Function;
  }
  return nullptr;
}

}  // namespace quorvel
