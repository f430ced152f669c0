// The screen layout document and the way its values are written and read. A layout is
// untrusted input (files travel between labs), so every value is read strictly: integers
// are decimal digits, numbers use "." and an optional exponent (no "inf", "nan", hex or
// thousands separators), and anything unreadable falls back to the element's default.
// Element names are matched without regard to case by a walk of our own; only the root
// element must be spelt exactly "Quorvel_Layout".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "foundation/xml/XMLTree.h"

namespace quorvel {

// The root element of every layout document.
inline constexpr const char* LayoutRootName = "Quorvel_Layout";

// A layout document. A cleared document holds the declaration and the root element; a
// document of another root does not load (LoadFromFile and LoadFromStream fail with
// "Unable to load layout file" in Errors).
class TQVXMLLayout : public TXMLTree {
 public:
  TQVXMLLayout();
  // True when the document element is named exactly "Quorvel_Layout".
  bool IsLayoutDocument() const;

 protected:
  void DoClear() override;
  bool DoLoadFromStream(TStream& Stream) override;
};

// ---- Finding elements ----

// The first element named Name (any case) below Parent, in document order; Parent itself
// is not tested. None when Parent is none or nothing matches.
TXMLNode FindLayoutElement(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name);
// The first child element of Parent named Name (any case); none when missing.
TXMLNode FindLayoutChild(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name);
// The entries of a list element: its child elements in document order (texts, comments
// and processing instructions between them do not count).
TXMLNodeList LayoutEntries(TXMLDOMDocument& Document, TXMLNode List);

// ---- Values as texts ----

// A number in the layout's general form: up to Precision (1..18) significant digits,
// trailing zeros removed, "." as decimal point; fixed notation for 0 and for values of at
// least 0.00001 in magnitude with at most Precision digits before the point, otherwise
// "1.5E-7", "1E20". Non-finite values give "NAN", "INF" or "-INF" (which read back as
// unreadable).
std::string FormatLayoutNumber(long double Value, int Precision = 18);
// A finite number in the double range: blanks at both ends, an optional sign, digits with
// at most one ".", an optional exponent. Value is set only on success.
bool TryParseLayoutNumber(const std::string& Text, long double& Value);
// Decimal digits with an optional sign and blanks at both ends, within 64 bits.
bool TryParseLayoutInteger(const std::string& Text, int64_t& Value);
// A number (0 false, any other true) or "True"/"False" in any letter case.
bool TryParseLayoutBoolean(const std::string& Text, bool& Value);

// ---- Writing: each appends an element named Name under Parent and returns it ----

TXMLNode AddLayoutText(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, const std::string& Text);
TXMLNode AddLayoutInteger(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, int64_t Value);
// "1" or "0".
TXMLNode AddLayoutBoolean(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, bool Value);
TXMLNode AddLayoutNumber(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, long double Value,
                         int Precision = 18);
// Children Year, Month, Day (the value's day) and Seconds (its seconds of the day, a
// number); an empty element for none.
TXMLNode AddLayoutPreciseTime(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name,
                              const IHPDateTime& Value);
// Children Year, Month, Day, Hour, Min, Sec, MSec.
TXMLNode AddLayoutDateTime(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, TDateTime Value);

// ---- Reading: Node is the value's element (none when missing) ----

// The text of the element's first text child; "" when missing.
std::string ReadLayoutText(TXMLDOMDocument& Document, TXMLNode Node);
// Default when the element is missing or its text is not of the kind.
int64_t ReadLayoutInteger(TXMLDOMDocument& Document, TXMLNode Node, int64_t Default);
bool ReadLayoutBoolean(TXMLDOMDocument& Document, TXMLNode Node, bool Default);
long double ReadLayoutNumber(TXMLDOMDocument& Document, TXMLNode Node, long double Default);
// None unless Year, Month and Day are non-zero integers and Seconds a number of at least
// 0; then the day plus the seconds. A date the calendar does not hold, or seconds beyond
// any day it holds, raise EConvertError.
IHPDateTime ReadLayoutPreciseTime(TXMLDOMDocument& Document, TXMLNode Node);
// The date and time of the children (missing ones count as 0); Default when they form
// no valid date-time.
TDateTime ReadLayoutDateTime(TXMLDOMDocument& Document, TXMLNode Node, TDateTime Default);

// ---- Checked conversions of values read (EConvertError "<What> out of range: <value>") ----

// Rounded half to even / half away from zero into the int32 range.
int32_t LayoutRoundHalfToEven(long double Value, const char* What);
int32_t LayoutRoundAwayFromZero(long double Value, const char* What);
// An integer read from the document into the int32 range.
int32_t LayoutToInt32(int64_t Value, const char* What);

}  // namespace quorvel
