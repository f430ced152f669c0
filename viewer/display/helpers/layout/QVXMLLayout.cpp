// The layout document and its value codec: a layout number is the general form with a
// fixed-notation threshold of 0.00001 (other XML of the program switches at 0.0001), and
// readers accept only plain decimal texts.
#include "viewer/display/helpers/layout/QVXMLLayout.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// ---- The document ----

TQVXMLLayout::TQVXMLLayout() { Clear(); }

// The base class has to clear first, as the root added here would otherwise be wiped with the
// rest. The constructor goes through Clear, so a new document has its root as well.
void TQVXMLLayout::DoClear() {
  TXMLTree::DoClear();
  AddElement(nullptr, LayoutRootName);
}

bool TQVXMLLayout::IsLayoutDocument() const {
  TXMLNode Root = GetDocumentElement();
  return Root != nullptr && XMLNodeName(Root) == LayoutRootName;
}

bool TQVXMLLayout::DoLoadFromStream(TStream& Stream) {
  // A failure of the base class returns at once; the layout message is added only when the text
  // was read but has another root.
  if (!TXMLTree::DoLoadFromStream(Stream)) return false;
  if (IsLayoutDocument()) return true;
  Errors().Add("Unable to load layout file");
  return false;
}

// ---- Finding elements ----

TXMLNode FindLayoutElement(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name) {
  if (Parent == nullptr) return nullptr;
  // Depth first in document order, never above Parent.
  TXMLNode Node = Document.GetFirstChild(Parent, NODE_ELEMENT);
  // The walk goes to the first child, else to the next sibling, else up until an ancestor has one.
  // It uses no recursion, so deep nesting costs no stack. Below a parent holding A (with child B)
  // and C it visits A, B, C.
  while (Node != nullptr) {
    if (SameText(XMLNodeName(Node), Name)) return Node;
    if (TXMLNode Child = Document.GetFirstChild(Node, NODE_ELEMENT)) {
      Node = Child;
      continue;
    }
    // Parent is compared before a sibling is asked for, so the siblings of Parent itself are never
    // entered. The loop leaves Node either at the next element to test or at Parent, which means
    // that the search is over.
    while (Node != Parent) {
      if (TXMLNode Sibling = Document.GetNextSibling(Node, NODE_ELEMENT)) {
        Node = Sibling;
        break;
      }
      Node = XMLParentNode(Node);
    }
    if (Node == Parent) return nullptr;
  }
  return nullptr;
}

TXMLNode FindLayoutChild(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name) {
  if (Parent == nullptr) return nullptr;
  for (TXMLNode Node = Document.GetFirstChild(Parent, NODE_ELEMENT); Node != nullptr;
       Node = Document.GetNextSibling(Node, NODE_ELEMENT))
    if (SameText(XMLNodeName(Node), Name)) return Node;
  return nullptr;
}

// The nodes are gathered in a list of their own, so a caller may remove entries while it goes
// through them.
TXMLNodeList LayoutEntries(TXMLDOMDocument& Document, TXMLNode List) {
  TXMLNodeList Entries;
  if (List == nullptr) return Entries;
  for (TXMLNode Node = Document.GetFirstChild(List, NODE_ELEMENT); Node != nullptr;
       Node = Document.GetNextSibling(Node, NODE_ELEMENT))
    Entries.push_back(Node);
  return Entries;
}

// ---- Values as texts ----

std::string FormatLayoutNumber(long double Value, int Precision) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // The clamp keeps the digit count passed to snprintf between 0 and 17, which also keeps the text
  // well within Buffer.
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  // Zero is settled here because it has no leading digit to build on; negative zero also comes out
  // as "0", without a sign.
  if (Value == 0) return "0";
  // "d.ddd...e+XX" rounded to Precision significant digits (correctly, by the C library).
  char Buffer[64];
  // One digit stands before the point, hence Precision - 1 after it: 1234.5 with Precision 3 gives
  // "1.23e+03".
  std::snprintf(Buffer, sizeof Buffer, "%.*Le", Precision - 1, Value);
  std::string Text(Buffer);
  const bool Negative = Text[0] == '-';
  if (Negative) Text.erase(0, 1);
  const size_t EPos = Text.find('e');
  // The exponent is read from the rounded text, not worked out from Value, because rounding can
  // raise it: 9.996 with Precision 3 prints as "1.00e+01", so the exponent is 1 and the digits
  // shrink to "1".
  const int Exponent = std::atoi(Text.c_str() + EPos + 1);
  std::string Digits;
  for (size_t I = 0; I < EPos; ++I)
    if (Text[I] != '.') Digits += Text[I];
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  std::string Result = Negative ? "-" : "";
  // An exponent of -5 is still fixed, so 0.00001 is written in full. At the upper end 1234 with
  // Precision 3 has exponent 3, which is not below 3, and becomes "1.23E3".
  if (Exponent >= -5 && Exponent < Precision) {
    if (Exponent >= 0) {
      const size_t IntegerDigits = static_cast<size_t>(Exponent) + 1;
      // The trailing zeros cut off above are put back where they belong to the integer part: 1200
      // has digits "12" and exponent 3, so it needs four places and gets two zeros.
      if (Digits.size() <= IntegerDigits) {
        Result += Digits + std::string(IntegerDigits - Digits.size(), '0');
      } else {
        // The point goes behind the integer digits: 12.5 has digits "125" and exponent 1, which
        // splits into "12" and "5".
        Result += Digits.substr(0, IntegerDigits) + "." + Digits.substr(IntegerDigits);
      }
    } else {
      // The zeros after the point are one fewer than the size of the exponent: 0.0015 has exponent
      // -3 and gets two.
      Result += "0." + std::string(static_cast<size_t>(-Exponent - 1), '0') + Digits;
    }
    return Result;
  }
  // The exponent is written without a plus sign or leading zeros, as in "1.5E-7" and "1E20".
  Result += Digits.substr(0, 1);
  if (Digits.size() > 1) Result += "." + Digits.substr(1);
  Result += "E" + std::to_string(Exponent);
  return Result;
}

// The text is read into a local, so Value stays untouched on every failure, and always with
// English settings, so the result does not depend on the user's locale.
bool TryParseLayoutNumber(const std::string& Text, long double& Value) {
  static const TFormatSettings English = EnglishFormatSettings();
  long double Parsed = 0;
  if (!TryStrToFloat(Text, Parsed, English)) return false;
  // A long double can be wider than a double; a number such as 1E400 is refused here, so a caller
  // can narrow the result without getting infinity.
  if (!std::isfinite(Parsed) || std::fabs(Parsed) > static_cast<long double>(DBL_MAX)) return false;
  Value = Parsed;
  return true;
}

bool TryParseLayoutInteger(const std::string& Text, int64_t& Value) {
  const std::string Trimmed = Trim(Text);
  size_t First = 0;
  if (!Trimmed.empty() && (Trimmed[0] == '-' || Trimmed[0] == '+')) First = 1;
  // Catches both an empty text and a sign standing alone.
  if (First == Trimmed.size()) return false;
  // The characters are checked here, so no other notation reaches TryStrToInt64, which is left to
  // judge the 64-bit range. "+12" passes, "1.0" and "0x1F" do not.
  for (size_t I = First; I < Trimmed.size(); ++I)
    if (Trimmed[I] < '0' || Trimmed[I] > '9') return false;
  return TryStrToInt64(Trimmed, Value);
}

// The two words are tried first, then any layout number: "0.0" gives false and "2" gives true. Any
// other text returns false and leaves Value alone.
bool TryParseLayoutBoolean(const std::string& Text, bool& Value) {
  const std::string Trimmed = Trim(Text);
  if (SameText(Trimmed, "True")) {
    Value = true;
    return true;
  }
  if (SameText(Trimmed, "False")) {
    Value = false;
    return true;
  }
  long double Number = 0;
  if (!TryParseLayoutNumber(Trimmed, Number)) return false;
  Value = Number != 0;
  return true;
}

// ---- Writing ----

TXMLNode AddLayoutText(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, const std::string& Text) {
  return Document.AddElement(Parent, Name, Text);
}

TXMLNode AddLayoutInteger(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, int64_t Value) {
  return Document.AddElement(Parent, Name, IntToStr(Value));
}

TXMLNode AddLayoutBoolean(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, bool Value) {
  return Document.AddElement(Parent, Name, Value ? "1" : "0");
}

TXMLNode AddLayoutNumber(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, long double Value,
                         int Precision) {
  return Document.AddElement(Parent, Name, FormatLayoutNumber(Value, Precision));
}

TXMLNode AddLayoutPreciseTime(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name,
                              const IHPDateTime& Value) {
  TXMLNode Element = Document.AddElement(Parent, Name);
  // The element exists even for no value. Left empty, it reads back as none, because
  // ReadLayoutPreciseTime takes the missing Year as 0.
  if (!Value) return Element;
  // The value's own day: the day of AsDateTime would be the next one just before midnight.
  uint16_t Year = 0, Month = 0, Day = 0;
  DecodeDay(static_cast<int64_t>(Value->DatePart()), Year, Month, Day);
  AddLayoutInteger(Document, Element, "Year", Year);
  AddLayoutInteger(Document, Element, "Month", Month);
  AddLayoutInteger(Document, Element, "Day", Day);
  AddLayoutNumber(Document, Element, "Seconds", Value->SecondsOfDay());
  return Element;
}

TXMLNode AddLayoutDateTime(TXMLDOMDocument& Document, TXMLNode Parent, const std::string& Name, TDateTime Value) {
  TXMLNode Element = Document.AddElement(Parent, Name);
  TDateTimeParts Parts;
  TryDecodeDateTime(Value, Parts);  // a value outside the calendar writes zeros, which read back as no date
  AddLayoutInteger(Document, Element, "Year", Parts.Year);
  AddLayoutInteger(Document, Element, "Month", Parts.Month);
  AddLayoutInteger(Document, Element, "Day", Parts.Day);
  AddLayoutInteger(Document, Element, "Hour", Parts.Hour);
  AddLayoutInteger(Document, Element, "Min", Parts.Minute);
  AddLayoutInteger(Document, Element, "Sec", Parts.Second);
  AddLayoutInteger(Document, Element, "MSec", Parts.MSec);
  return Element;
}

// ---- Reading ----

std::string ReadLayoutText(TXMLDOMDocument& Document, TXMLNode Node) { return Document.GetNodeText(Node, ""); }

// A missing element and an unreadable text end the same way, in Default, so a caller cannot tell
// them apart. The boolean and number readers follow the same pattern.
int64_t ReadLayoutInteger(TXMLDOMDocument& Document, TXMLNode Node, int64_t Default) {
  int64_t Value = 0;
  return Node != nullptr && TryParseLayoutInteger(ReadLayoutText(Document, Node), Value) ? Value : Default;
}

bool ReadLayoutBoolean(TXMLDOMDocument& Document, TXMLNode Node, bool Default) {
  bool Value = false;
  return Node != nullptr && TryParseLayoutBoolean(ReadLayoutText(Document, Node), Value) ? Value : Default;
}

long double ReadLayoutNumber(TXMLDOMDocument& Document, TXMLNode Node, long double Default) {
  long double Value = 0;
  return Node != nullptr && TryParseLayoutNumber(ReadLayoutText(Document, Node), Value) ? Value : Default;
}

namespace {

// A part of a date as the 16-bit number the calendar takes; false outside 0..65535.
bool AsWord(int64_t Value, uint16_t& Word) {
  // Tested before the cast, which would wrap: 67560 would otherwise turn into the plausible year
  // 2024.
  if (Value < 0 || Value > 65535) return false;
  Word = static_cast<uint16_t>(Value);
  return true;
}

}  // namespace

IHPDateTime ReadLayoutPreciseTime(TXMLDOMDocument& Document, TXMLNode Node) {
  if (Node == nullptr) return nullptr;
  const auto Part = [&](const char* Name) {
    return ReadLayoutInteger(Document, FindLayoutElement(Document, Node, Name), 0);
  };
  const int64_t Year = Part("Year");
  const int64_t Month = Part("Month");
  const int64_t Day = Part("Day");
  // The default of -1 marks missing or unreadable seconds, as 0 is a valid value and means
  // midnight.
  const long double Seconds = ReadLayoutNumber(Document, FindLayoutElement(Document, Node, "Seconds"), -1);
  // A zero part means that there is no time, whereas a non-zero part that fits no date is an
  // error: month 0 returns none, month 13 raises below.
  if (Year == 0 || Month == 0 || Day == 0 || !(Seconds >= 0)) return nullptr;
  uint16_t Y = 0, M = 0, D = 0;
  TDateTime Date = 0;
  if (!AsWord(Year, Y) || !AsWord(Month, M) || !AsWord(Day, D) || !TryEncodeDate(Y, M, D, Date))
    throw EConvertError("Invalid argument to date encode");
  // Seconds beyond any day the calendar holds are the same kind of conversion error.
  if (Seconds > 86400.0L * 3660000.0L) throw EConvertError("Invalid argument to date encode");
  return THPDateTime::CreateDateSeconds(Date, Seconds);
}

TDateTime ReadLayoutDateTime(TXMLDOMDocument& Document, TXMLNode Node, TDateTime Default) {
  if (Node == nullptr) return Default;
  const auto Part = [&](const char* Name) {
    return ReadLayoutInteger(Document, FindLayoutElement(Document, Node, Name), 0);
  };
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
  TDateTime Date = 0, Time = 0;
  // Every part must fit 16 bits before the date and time are encoded, and any failure gives
  // Default, without the exception that ReadLayoutPreciseTime raises. A missing Hour counts as
  // midnight, but a missing Month or Day makes the date invalid.
  if (!AsWord(Part("Year"), Year) || !AsWord(Part("Month"), Month) || !AsWord(Part("Day"), Day) ||
      !AsWord(Part("Hour"), Hour) || !AsWord(Part("Min"), Minute) || !AsWord(Part("Sec"), Second) ||
      !AsWord(Part("MSec"), MSec) || !TryEncodeDate(Year, Month, Day, Date) ||
      !TryEncodeTime(Hour, Minute, Second, MSec, Time))
    return Default;
  // Days before 30 December 1899 are negative with a positive time of day.
  return Date >= 0 ? Date + Time : Date - Time;
}

// ---- Checked conversions ----

namespace {

[[noreturn]] void RaiseOutOfRange(const char* What, long double Value) {
  throw EConvertError(std::string(What) + " out of range: " + FormatLayoutNumber(Value));
}

// The bounds are exactly those of int32, and NaN and the infinities fail, so a value that passes
// can be cast.
bool FitsInt32(long double Value) { return std::isfinite(Value) && Value >= -2147483648.0L && Value <= 2147483647.0L; }

}  // namespace

// The value is tested before rounding, so 2147483647.4 is refused although it would round into the
// range. The rounded number is tested again because it is the one that is cast; the message shows
// the value as it was read.
int32_t LayoutRoundHalfToEven(long double Value, const char* What) {
  if (!FitsInt32(Value)) RaiseOutOfRange(What, Value);
  // Follows the current rounding mode, which is to nearest even unless the program changes it: 2.5
  // gives 2 and 3.5 gives 4.
  const long double Rounded = std::nearbyintl(Value);
  if (!FitsInt32(Rounded)) RaiseOutOfRange(What, Value);
  return static_cast<int32_t>(Rounded);
}

int32_t LayoutRoundAwayFromZero(long double Value, const char* What) {
  if (!FitsInt32(Value)) RaiseOutOfRange(What, Value);
  // Halves go outward here: 2.5 gives 3 and -2.5 gives -3, where the method above gives 2 and -2.
  const long double Rounded = RoundAwayFromZeroFloat(Value);
  if (!FitsInt32(Rounded)) RaiseOutOfRange(What, Value);
  return static_cast<int32_t>(Rounded);
}

// Stays in integers throughout, so the message shows the exact 64-bit value.
int32_t LayoutToInt32(int64_t Value, const char* What) {
  if (Value < INT32_MIN || Value > INT32_MAX)
    throw EConvertError(std::string(What) + " out of range: " + IntToStr(Value));
  return static_cast<int32_t>(Value);
}

}  // namespace quorvel
