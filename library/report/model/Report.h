// The report object: its pages (page 0 is the data page, holding the data sets and no bands), the variables
// list with its categories, the functions that expressions may call beyond the built-in ones, and the hook
// that runs before each object prints. Templates load into it and are saved from it (template/); the band
// engine (engine/) prepares it into pages of primitives. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Variant.h"
#include "report/model/ReportDataSets.h"
#include "report/model/ReportObjects.h"

namespace quorvel {

// One entry of the variables list. A name that starts with a blank is a category (its value is Null); the
// others belong to the category before them. A text value is an expression (a text variable holds it quoted),
// other values are taken as they are.
struct TReportVariable {
  std::string Name;
  TVariant Value;
};

class TReportVariables {
 public:
  void Clear() { FItems.clear(); }
  // Adds Name to Category (made at the end when missing, unless Category is empty) right after the
  // category's last variable; an existing variable of that name gets the new value.
  void AddVariable(const std::string& Category, const std::string& Name, const TVariant& Value);
  // Adds the category entry " " + Category when missing.
  void AddCategory(const std::string& Category);
  // The index of Name (ignoring case), -1 when missing. Categories are found by their name with the blank.
  int32_t IndexOf(const std::string& Name) const;
  const TReportVariable* Find(const std::string& Name) const;
  const std::vector<TReportVariable>& Items() const { return FItems; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::vector<TReportVariable> FItems;
};

// A function of the templates beyond the built-in ones: called with the name as written and the evaluated
// parameters, it gives the result.
using TReportFunctionDispatch =
    std::function<TVariant(const std::string& MethodName, const std::vector<TVariant>& Params)>;

struct TReportFunction {
  std::string Name;
  std::string Category;
  std::string Declaration;
  TReportFunctionDispatch Dispatch;
};

class TReport {
 public:
  // A new report: the data page and one empty report page.
  TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // No pages, no data sets; variables and functions stay.
  void Clear();
  // Clear, then the data page and one report page with its defaults.
  void NewReport();
  TReportPage& AddPage();
  // Takes the pages and data sets of Source (a template just read), leaving it empty.
  void TakeContent(TReport& Source);

  std::vector<std::unique_ptr<TReportPage>>& Pages() { return FPages; }
  const std::vector<std::unique_ptr<TReportPage>>& Pages() const { return FPages; }
  // The data sets of the data page, in order.
  std::vector<std::unique_ptr<TReportDataSet>>& DataSets() { return FDataSets; }
  const std::vector<std::unique_ptr<TReportDataSet>>& DataSets() const { return FDataSets; }
  TReportUserDataSet& AddUserDataSet(const std::string& Name);
  TReportDBDataSet& AddDBDataSet(const std::string& Name);
  TReportDataSet* FindDataSet(const std::string& Name) const;
  // A data set, band or object of that name (ignoring case), nullptr when none.
  TReportComponent* FindComponent(const std::string& Name) const;

  TReportVariables& Variables() { return FVariables; }
  const TReportVariables& Variables() const { return FVariables; }

  // Registers a function by its declaration ("function Name(A: String): Variant"); a later registration of
  // the same name replaces the earlier one.
  void AddFunction(const std::string& Category, const std::string& Declaration, TReportFunctionDispatch Dispatch);
  const TReportFunction* FindFunction(const std::string& Name) const;
  const std::vector<TReportFunction>& Functions() const { return FFunctions; }

  // Called for each object right before it is measured and printed; it may change the object (a picture's
  // image, a memo's text).
  using TBeforePrintEvent = std::function<void(TReportObject& Object)>;
  void SetOnBeforePrint(TBeforePrintEvent Event) { FOnBeforePrint = std::move(Event); }
  const TBeforePrintEvent& OnBeforePrint() const { return FOnBeforePrint; }

  // Asked for a variable the list does not hold (Value Null on entry); without it such a name is an error.
  using TGetValueEvent = std::function<void(const std::string& VarName, TVariant& Value)>;
  void SetOnGetValue(TGetValueEvent Event) { FOnGetValue = std::move(Event); }
  const TGetValueEvent& OnGetValue() const { return FOnGetValue; }

  // When on, a Null field value takes the default of its type (0 or '') in expressions; off, Null stays.
  bool ConvertNulls() const { return FConvertNulls; }
  void SetConvertNulls(bool Value) { FConvertNulls = Value; }

  // The file the template came from or was saved to.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }

 private:
  std::vector<std::unique_ptr<TReportPage>> FPages;
  std::vector<std::unique_ptr<TReportDataSet>> FDataSets;
  TReportVariables FVariables;
  std::vector<TReportFunction> FFunctions;
  TBeforePrintEvent FOnBeforePrint;
  TGetValueEvent FOnGetValue;
  bool FConvertNulls = true;
  std::string FFileName;
};

}  // namespace quorvel
