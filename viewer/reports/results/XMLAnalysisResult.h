// Analysis-result documents: a summary result of an automatic analysis (such as the histogram of oxygen
// saturation over the analysed period) written as a small XML document whose text is stored as the text of an
// EDF+ annotation. TCustomXMLAnalysisResult holds the common part (period, kind of analysis, name, result
// element), TXMLHistogram a histogram with named axes and its data as array text. Annotation texts come from
// recordings: every text is parsed hardened, with the size limit of XML documents, and a reader keeps its
// content when a text is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "foundation/Root.h"
#include "foundation/xml/XMLTree.h"

namespace quorvel {

// A text loaded that is not a valid document of the object's class ("Invalid XML layout").
QUORVEL_DECLARE_EXCEPTION(EQVXMLAnalysis, Exception);

class TCustomXMLAnalysisResult;

// A reference to a result class: its name and a way to make an object of it.
struct TXMLAnalysisResultClassInfo {
  const char* Name;
  std::unique_ptr<TCustomXMLAnalysisResult> (*Create)();
};
using TXMLAnalysisResultClass = const TXMLAnalysisResultClassInfo*;

// The texts of AnalysisType and ResultType, by index.
inline constexpr const char* AnalysisTypeTexts[] = {"Automatic", "Manual"};
inline constexpr const char* ResultTypeTexts[] = {"Void", "Histogram"};

// One result document. The object owns its document, which every WriteDocument rebuilds and every successful
// ReadText replaces.
class TCustomXMLAnalysisResult : public TObject {
 public:
  // AnalysisType 1 ("Manual"), ResultType 0 ("Void"), no period, an empty document.
  TCustomXMLAnalysisResult();
  ~TCustomXMLAnalysisResult() override = default;
  TCustomXMLAnalysisResult(const TCustomXMLAnalysisResult&) = delete;
  TCustomXMLAnalysisResult& operator=(const TCustomXMLAnalysisResult&) = delete;

  static TXMLAnalysisResultClass ClassRef();
  virtual TXMLAnalysisResultClass GetClass() const { return ClassRef(); }

  // 0 "Automatic", 1 "Manual"; -1 after reading an unknown text.
  int32_t AnalysisType() const { return FAnalysisType; }
  void SetAnalysisType(int32_t Value) { FAnalysisType = Value; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  const IHPDateTime& PeriodEnd() const { return FPeriodEnd; }
  const IHPDateTime& PeriodStart() const { return FPeriodStart; }
  // Store a copy (none stays none).
  void SetPeriodStart(const IHPDateTime& Value) { FPeriodStart = CopyHPDateTime(Value); }
  void SetPeriodEnd(const IHPDateTime& Value) { FPeriodEnd = CopyHPDateTime(Value); }
  // 0 "Void", 1 "Histogram"; -1 after reading an unknown or missing text.
  int32_t ResultType() const { return FResultType; }
  TXMLTree& Document() { return *FDocument; }

  // Rebuilds the document: root "AnalysisResult" with "PeriodStart", "PeriodEnd", "Type", "Name" and an empty
  // "Result". EProgram when a period end is not set or AnalysisType is no valid index.
  virtual void WriteDocument();
  // WriteDocument, then the document's text.
  std::string AsXMLText();
  // Whether Document holds elements "AnalysisResult", "PeriodStart", "PeriodEnd", "Type" and "Name"; false for
  // none.
  virtual bool IsValidDocument(TXMLTree* Document);
  // Loads Text into a document of its own and tests it with IsValidDocument; false for anything it cannot
  // load, and for any exception.
  bool IsValidText(const std::string& Text);
  // Reads a valid text into the object; false, with the object as it was, for any other text. Never raises.
  virtual bool ReadText(const std::string& Text);
  // ReadText; EQVXMLAnalysis "Invalid XML layout" when it fails.
  void LoadFromText(const std::string& Text);

 protected:
  // The first element named Name below (or at) Start; nullptr for none.
  TXMLNode FirstElement(TXMLNode Start, const std::string& Name);
  // Reads the fields from the loaded Document (after the base has taken the text over). No exception may
  // leave it once the base fields are set.
  virtual void ReadFields() {}

 private:
  bool DoReadText(const std::string& Text);

  int32_t FAnalysisType = 1;
  std::string FName;
  IHPDateTime FPeriodEnd;
  IHPDateTime FPeriodStart;
  int32_t FResultType = 0;
  std::unique_ptr<TXMLTree> FDocument;
};

// One axis of a histogram.
class TCustomHistogramAxisInfo : public TObject {
 public:
  // The quantity on the axis ("Oxygen Saturation", "Count") and its unit ("%", may be empty).
  std::string AxisLabel;
  std::string Dimension;
  long double MaxValue = 0;
  long double MinValue = 0;

  // Appends "AxisLabel", "Dimension", "MinValue" and "MaxValue" (general form, 18 digits) under Parent.
  void WriteXML(TXMLTree& Document, TXMLNode Parent) const;
  // False unless all four child elements exist below Parent; numbers that do not read as English numbers
  // become 0.
  bool ReadXML(TXMLTree& Document, TXMLNode Parent);
};

// A histogram: one upper-case letter per axis in Dimensions, the axes in that order, and the values as nested
// array text ("[[0,12],[1,40],[2,7]]" for three bins of a two-dimensional histogram).
class TXMLHistogram : public TCustomXMLAnalysisResult {
 public:
  TXMLHistogram() = default;

  static TXMLAnalysisResultClass ClassRef();
  TXMLAnalysisResultClass GetClass() const override { return ClassRef(); }

  const std::string& Dimensions() const { return FDimensions; }
  // Dimensions := Text in upper case; the axes become one new, empty axis per character.
  void SetDimensions(const std::string& Text);
  const std::string& Data() const { return FData; }
  void SetData(const std::string& Value) { FData = Value; }
  int32_t AxisCount() const { return static_cast<int32_t>(FAxes.size()); }
  // The axis of Letter (any case); ERangeError when Letter is not one of Dimensions.
  TCustomHistogramAxisInfo& GetAxis(char Letter);

  // The base document, then on "Result" the attributes "Type" = "Histogram" and "Dimensions", one element
  // per letter with its axis, and "Data".
  void WriteDocument() override;
  // The base test, and a "Result" of type "Histogram" (any case) whose "Dimensions" (trimmed, upper-cased) is
  // not empty and has a readable axis element for every letter.
  bool IsValidDocument(TXMLTree* Document) override;

 protected:
  void ReadFields() override;

 private:
  std::string FDimensions;
  std::string FData;
  std::vector<std::unique_ptr<TCustomHistogramAxisInfo>> FAxes;
};

// The class of the result that Text holds: TXMLHistogram when a histogram accepts it, else
// TCustomXMLAnalysisResult when a plain result does, else none (nullptr).
TXMLAnalysisResultClass XMLAnalysisResultClassOf(const std::string& Text);

}  // namespace quorvel
