// The document classes that callers create: every XML file of the program is a
// TXMLTree or a descendant of it (the screen layout overrides DoClear and
// DoLoadFromStream).
#pragma once

#include "foundation/xml/XMLDOMDocument.h"

namespace quorvel {

class TCustomXMLTree : public TXMLDOMDocument {};

class TXMLTree : public TCustomXMLTree {};

}  // namespace quorvel
