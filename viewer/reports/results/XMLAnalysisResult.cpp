// Writing and reading analysis-result documents, and telling the kind of result an annotation text holds.
#include "viewer/reports/results/XMLAnalysisResult.h"

#include <exception>
#include <utility>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// The index of Text (ignoring case) among Texts; -1 when it is none of them.
template <size_t N>
int32_t IndexOfWord(const std::string& Text, const char* const (&Texts)[N]) {
  for (size_t I = 0; I < N; ++I) {
    if (SameText(Text, Texts[I])) return static_cast<int32_t>(I);
  }
  return -1;
}

// One function per result class, all with the same signature, so its address can stand in the
// class record and an object can be made from that record alone. The caller owns the object.
template <class T>
std::unique_ptr<TCustomXMLAnalysisResult> CreateResult() {
  return std::make_unique<T>();
}

}  // namespace

// ---- TCustomXMLAnalysisResult ----

TCustomXMLAnalysisResult::TCustomXMLAnalysisResult() : FDocument(std::make_unique<TXMLTree>()) {}

TXMLAnalysisResultClass TCustomXMLAnalysisResult::ClassRef() {
  // The local static exists once and lives until the program ends, so the returned pointer stays
  // valid and can be compared to tell classes apart.
  static const TXMLAnalysisResultClassInfo Info{"TCustomXMLAnalysisResult", &CreateResult<TCustomXMLAnalysisResult>};
  return &Info;
}

TXMLNode TCustomXMLAnalysisResult::FirstElement(TXMLNode Start, const std::string& Name) {
  return FDocument->FindNodeByName(Start, Name, true, true, NODE_ELEMENT);
}

void TCustomXMLAnalysisResult::WriteDocument() {
  // Both checks come before the document is cleared, so an exception leaves the former document in
  // place.
  if (!FPeriodStart || !FPeriodEnd)
    throw EProgram("TCustomXMLAnalysisResult.WriteDocument: the period start and end must be set");
  // Also guards the index into AnalysisTypeTexts below. Reading a document with an unknown type
  // word leaves -1 here, and such a result cannot be written until a valid type is set.
  if (FAnalysisType < 0 || FAnalysisType > 1)
    throw EProgram("TCustomXMLAnalysisResult.WriteDocument: invalid analysis type " + IntToStr(FAnalysisType));
  // The tree is rebuilt from the fields alone, so whatever else a loaded document contained is
  // lost.
  FDocument->Clear();
  TXMLNode Root = FDocument->AddElement(nullptr, "AnalysisResult");
  FDocument->AddHPDateTimeElement(Root, "PeriodStart", FPeriodStart);
  FDocument->AddHPDateTimeElement(Root, "PeriodEnd", FPeriodEnd);
  FDocument->AddElement(Root, "Type", AnalysisTypeTexts[FAnalysisType]);
  FDocument->AddElement(Root, "Name", FName);
  // Left empty here; TXMLHistogram looks this element up and fills it.
  FDocument->AddElement(Root, "Result");
}

std::string TCustomXMLAnalysisResult::AsXMLText() {
  // Written anew on each call, so the text follows the current fields, and an unset period or
  // invalid type raises from here.
  WriteDocument();
  return FDocument->GetXML();
}

bool TCustomXMLAnalysisResult::IsValidDocument(TXMLTree* Document) {
  if (Document == nullptr) return false;
  // Only the presence of the elements is tested, not their content: an empty Type element passes.
  for (const char* Name : {"AnalysisResult", "PeriodStart", "PeriodEnd", "Type", "Name"}) {
    if (Document->FindNodeInDocument(Name, NODE_ELEMENT, true, true) == nullptr) return false;
  }
  return true;
}

bool TCustomXMLAnalysisResult::IsValidText(const std::string& Text) {
  try {
    // Parsed into a tree of its own, so testing a text never touches the document this object
    // holds.
    TXMLTree Temporary;
    if (!Temporary.LoadFromXML(Text)) return false;
    return IsValidDocument(&Temporary);
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomXMLAnalysisResult::ReadText(const std::string& Text) {
  // Turns an exception from parsing or reading into the same false as an invalid layout.
  try {
    return DoReadText(Text);
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomXMLAnalysisResult::DoReadText(const std::string& Text) {
  // The test discards its tree, so a valid text is parsed a second time below for the tree that is
  // kept.
  if (!IsValidText(Text)) return false;
  auto Loaded = std::make_unique<TXMLTree>();
  if (!Loaded->LoadFromXML(Text)) return false;
  // Everything that may fail is read before the object changes.
  TXMLNode Root = Loaded->FindNodeInDocument("AnalysisResult", NODE_ELEMENT, true, true);
  // FirstElement cannot serve here because it searches FDocument, which is still the old tree at
  // this point.
  const auto Below = [&Loaded](TXMLNode Start, const char* Name) {
    return Loaded->FindNodeByName(Start, Name, true, true, NODE_ELEMENT);
  };
  IHPDateTime Start = Loaded->ReadHPDateTime(Below(Root, "PeriodStart"));
  IHPDateTime End = Loaded->ReadHPDateTime(Below(Root, "PeriodEnd"));
  // An unknown word does not make the reading fail; it is stored as -1, as is an unknown result
  // type below.
  const int32_t Analysis = IndexOfWord(Loaded->GetNodeText(Below(Root, "Type"), ""), AnalysisTypeTexts);
  std::string ResultName = Loaded->GetNodeText(Below(nullptr, "Name"), "");
  const int32_t Result = IndexOfWord(Loaded->GetAttributeValue(Below(nullptr, "Result"), "Type", ""), ResultTypeTexts);

  FDocument = std::move(Loaded);
  FPeriodStart = std::move(Start);
  FPeriodEnd = std::move(End);
  FAnalysisType = Analysis;
  FName = std::move(ResultName);
  FResultType = Result;
  // Comes last because it reads from the object's own document, which is the new tree only after
  // the move above.
  ReadFields();
  return true;
}

void TCustomXMLAnalysisResult::LoadFromText(const std::string& Text) {
  // Every cause of failure ends in this one exception, so the caller does not learn which it was.
  if (!ReadText(Text)) throw EQVXMLAnalysis("Invalid XML layout");
}

// ---- TCustomHistogramAxisInfo ----

void TCustomHistogramAxisInfo::WriteXML(TXMLTree& Document, TXMLNode Parent) const {
  Document.AddElement(Parent, "AxisLabel", AxisLabel);
  Document.AddElement(Parent, "Dimension", Dimension);
  Document.AddFloatElement(Parent, "MinValue", MinValue);
  Document.AddFloatElement(Parent, "MaxValue", MaxValue);
}

bool TCustomHistogramAxisInfo::ReadXML(TXMLTree& Document, TXMLNode Parent) {
  if (Parent == nullptr) return false;
  TXMLNode Nodes[4];
  const char* const Names[4] = {"AxisLabel", "Dimension", "MinValue", "MaxValue"};
  // All four elements are found before a field is assigned, so a false leaves the axis unchanged:
  // with MaxValue missing, even the label keeps its old text.
  for (size_t I = 0; I < 4; ++I) {
    Nodes[I] = Document.FindNodeByName(Parent, Names[I], true, true, NODE_ELEMENT);
    if (Nodes[I] == nullptr) return false;
  }
  AxisLabel = Document.GetNodeText(Nodes[0], "");
  Dimension = Document.GetNodeText(Nodes[1], "");
  // A limit that is no number becomes 0 and does not count as a failure. The English settings keep
  // the reading independent of the user's locale.
  MinValue = StrToFloatDef(Document.GetNodeText(Nodes[2], ""), 0, EnglishFormatSettings());
  MaxValue = StrToFloatDef(Document.GetNodeText(Nodes[3], ""), 0, EnglishFormatSettings());
  return true;
}

// ---- TXMLHistogram ----

TXMLAnalysisResultClass TXMLHistogram::ClassRef() {
  static const TXMLAnalysisResultClassInfo Info{"TXMLHistogram", &CreateResult<TXMLHistogram>};
  return &Info;
}

// Keeps one axis for each letter, at the same index, which the loops over FDimensions rely on:
// "xy" becomes "XY" with two axes. The axes are always new, so setting the same letters again
// loses their labels and limits.
void TXMLHistogram::SetDimensions(const std::string& Text) {
  FDimensions = UpperCase(Text);
  FAxes.clear();
  for (size_t I = 0; I < FDimensions.size(); ++I) FAxes.push_back(std::make_unique<TCustomHistogramAxisInfo>());
}

TCustomHistogramAxisInfo& TXMLHistogram::GetAxis(char Letter) {
  // Upper case matches the stored letters, so 'y' in "XY" gives axis 1. For a repeated letter the
  // first one answers.
  const size_t At = FDimensions.find(UpperCase(std::string(1, Letter)));
  if (At == std::string::npos || At >= FAxes.size())
    throw ERangeError("List index out of bounds (" + std::string(1, Letter) + ")");
  return *FAxes[At];
}

void TXMLHistogram::WriteDocument() {
  // Must run first, since it clears the document and creates the Result element that is filled
  // here.
  TCustomXMLAnalysisResult::WriteDocument();
  TXMLNode Result = FirstElement(nullptr, "Result");
  if (Result == nullptr) return;
  Document().SetAttribute(Result, "Type", "Histogram");
  Document().SetAttribute(Result, "Dimensions", FDimensions);
  for (size_t I = 0; I < FDimensions.size(); ++I) {
    // The axis element is named by its letter, which is how ReadFields and IsValidDocument find it
    // again.
    TXMLNode Axis = Document().AddElement(Result, std::string(1, FDimensions[I]));
    FAxes[I]->WriteXML(Document(), Axis);
  }
  Document().AddElement(Result, "Data", FData);
}

bool TXMLHistogram::IsValidDocument(TXMLTree* Document) {
  try {
    // Also turns away a null document, so the lines below may dereference it.
    if (!TCustomXMLAnalysisResult::IsValidDocument(Document)) return false;
    TXMLNode Result = Document->FindNodeInDocument("Result", NODE_ELEMENT, true, true);
    if (Result == nullptr || !SameText(Document->GetAttributeValue(Result, "Type", ""), "Histogram")) return false;
    const std::string Letters = UpperCase(Trim(Document->GetAttributeValue(Result, "Dimensions", "")));
    if (Letters.empty()) return false;
    for (char Letter : Letters) {
      // A throwaway axis: reading it is only the test that the letter's element exists and has its
      // four parts.
      TCustomHistogramAxisInfo Axis;
      if (!Axis.ReadXML(*Document, Document->FindNodeByName(Result, std::string(1, Letter), true, true, NODE_ELEMENT)))
        return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TXMLHistogram::ReadFields() {
  TXMLNode Result = FirstElement(nullptr, "Result");
  // Creates the axes before they are read by index, with the letters trimmed as in
  // IsValidDocument.
  SetDimensions(Trim(Document().GetAttributeValue(Result, "Dimensions", "")));
  for (size_t I = 0; I < FDimensions.size(); ++I)
    FAxes[I]->ReadXML(Document(),
                      Document().FindNodeByName(Result, std::string(1, FDimensions[I]), true, true, NODE_ELEMENT));
  FData = Document().GetNodeText(Document().FindNodeByName(Result, "Data", true, true, NODE_ELEMENT), "");
}

// ---- Free operations ----

TXMLAnalysisResultClass XMLAnalysisResultClassOf(const std::string& Text) {
  TXMLAnalysisResultClass Result = nullptr;
  // A histogram text passes this general test too, so the narrower test has to come second and
  // replace the answer. A text that passes neither gives nullptr.
  if (TCustomXMLAnalysisResult().IsValidText(Text)) Result = TCustomXMLAnalysisResult::ClassRef();
  if (TXMLHistogram().IsValidText(Text)) Result = TXMLHistogram::ClassRef();
  return Result;
}

}  // namespace quorvel
