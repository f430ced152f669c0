// The custom annotation filters that the annotations window offers in its filter menu: a
// name, a description and a filter expression each, read from a small XML document (the
// file "CustomAnnotationFilters" beside the program, else the built-in default).
//
// The document may have any root element; somewhere in it an element
// "customannotationfilters" (any letter case) holds child elements "filter", each with
// "name", "description" and "regularexpression" found below it at any depth (any case).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TXMLDOMDocument;

struct TCustomAnnotationFilterExpression {
  std::string Description;
  std::string RegularExpression;
  std::string Name;
};

class TCustomAnnotationFilterExpressionList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram outside 0 .. Count-1.
  const TCustomAnnotationFilterExpression& Items(int32_t Index) const;
  void Clear() { FItems.clear(); }
  void Add(TCustomAnnotationFilterExpression Filter);

  // Clears the list and reads Xml. Texts are trimmed; a filter with an empty name or an
  // empty regular expression is skipped, and so is one whose regular expression does not
  // compile (written to the application log with its name). A null Xml raises EProgram
  // "Xml not assigned".
  void LoadFromXML(TXMLDOMDocument* Xml);
  // Parses Text (a UTF-8 byte-order mark allowed) with the program's XML loader and reads
  // it. A text that does not parse leaves the list empty and returns false with the
  // loader's message in Error.
  bool LoadFromText(const std::string& Text, std::string& Error);

 private:
  std::vector<std::unique_ptr<TCustomAnnotationFilterExpression>> FItems;
};

}  // namespace quorvel
