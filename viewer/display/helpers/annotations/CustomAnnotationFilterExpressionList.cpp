// Reading the custom annotation filters document.
#include "viewer/display/helpers/annotations/CustomAnnotationFilterExpressionList.h"

#include "foundation/ErrorMessage.h"
#include "foundation/Exceptions.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/xml/XMLTree.h"
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

namespace quorvel {

// The reference points into an object that the list owns through a unique_ptr. A later Add may
// move the pointers but not the object, so the reference stays valid until Clear or a new load.
const TCustomAnnotationFilterExpression& TCustomAnnotationFilterExpressionList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

void TCustomAnnotationFilterExpressionList::Add(TCustomAnnotationFilterExpression Filter) {
  FItems.push_back(std::make_unique<TCustomAnnotationFilterExpression>(std::move(Filter)));
}

void TCustomAnnotationFilterExpressionList::LoadFromXML(TXMLDOMDocument* Xml) {
  if (!Xml) throw EProgram("Xml not assigned");
  Clear();
  // A document without this element is not an error: the list simply stays empty, because Clear
  // has already dropped the earlier filters.
  TXMLNode Root = Xml->FindNodeByName(nullptr, "customannotationfilters", false, true, NODE_ELEMENT);
  if (!Root) return;
  for (TXMLNode Node = Xml->GetFirstChild(Root, NODE_ELEMENT); Node; Node = Xml->GetNextSibling(Node, NODE_ELEMENT)) {
    if (XMLNodeName(Node) != "filter") continue;
    // Gives an empty string for a missing element as well as for a blank one, so the test for
    // required texts below covers both cases.
    const auto Text = [&](const char* Name) {
      TXMLNode Child = Xml->FindNodeByName(Node, Name, false, true, NODE_ELEMENT);
      return Child ? Trim(Xml->GetNodeText(Child, "")) : std::string();
    };
    TCustomAnnotationFilterExpression Filter;
    Filter.Name = Text("name");
    Filter.Description = Text("description");
    Filter.RegularExpression = Text("regularexpression");
    if (Filter.Name.empty() || Filter.RegularExpression.empty()) continue;
    std::string Message;
    if (!FilterCompiles(Filter.RegularExpression, Message)) {
      ApplicationLog().LogMessage("Custom annotation filter \"" + Filter.Name +
                                      "\" skipped: its regular expression \"" + Filter.RegularExpression +
                                      "\" does not compile: " + Message,
                                  lcAlways);
      // A bad expression costs only its own filter; the loop goes on with the next one.
      continue;
    }
    Add(std::move(Filter));
  }
}

bool TCustomAnnotationFilterExpressionList::LoadFromText(const std::string& Text, std::string& Error) {
  // Cleared before parsing, so that a failed parse cannot leave the filters of an earlier document
  // in the list.
  Clear();
  TXMLTree Xml;
  if (!Xml.LoadFromXML(Text)) {
    Error = Xml.Errors().Count() > 0 ? Xml.Errors().GetText() : "The document does not parse";
    return false;
  }
  LoadFromXML(&Xml);
  // True means only that the text parsed; the list may still be empty.
  return true;
}

}  // namespace quorvel
