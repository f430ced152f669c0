// The typed element values of TXMLDOMDocument: Booleans, integers and floating-point
// numbers as element texts in English notation, date-times as child elements.
#include <cmath>

#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/xml/XMLDOMDocument.h"

namespace quorvel {

namespace {

// A part of a date read from the document as the 16-bit number the calendar takes;
// false outside 0..65535.
bool AsWord(int64_t Value, uint16_t& Word) {
  if (Value < 0 || Value > 65535) return false;
  Word = static_cast<uint16_t>(Value);
  return true;
}

}  // namespace

TXMLNode TXMLDOMDocument::AddBoolElement(TXMLNode Parent, const std::string& Name, bool Value) {
  return AddElement(Parent, Name, Value ? "1" : "0");
}

TXMLNode TXMLDOMDocument::AddInt64Element(TXMLNode Parent, const std::string& Name, int64_t Value) {
  return AddElement(Parent, Name, IntToStr(Value));
}

TXMLNode TXMLDOMDocument::AddFloatElement(TXMLNode Parent, const std::string& Name, long double Value) {
  return AddElement(Parent, Name, FloatToStrF(Value, TFloatFormat::ffGeneral, 18, 0, FormatSettings()));
}

TXMLNode TXMLDOMDocument::AddDateTimeElement(TXMLNode Parent, const std::string& Name, TDateTime Value) {
  TXMLNode Element = AddElement(Parent, Name);
  TDateTimeParts Parts;
  TryDecodeDateTime(Value, Parts);  // a value outside the calendar writes zeros, which read back as no date
  AddInt64Element(Element, "Year", Parts.Year);
  AddInt64Element(Element, "Month", Parts.Month);
  AddInt64Element(Element, "Day", Parts.Day);
  AddInt64Element(Element, "Hour", Parts.Hour);
  AddInt64Element(Element, "Min", Parts.Minute);
  AddInt64Element(Element, "Sec", Parts.Second);
  AddInt64Element(Element, "MSec", Parts.MSec);
  return Element;
}

TXMLNode TXMLDOMDocument::AddHPDateTimeElement(TXMLNode Parent, const std::string& Name, const IHPDateTime& Value) {
  TXMLNode Element = AddElement(Parent, Name);
  if (!Value) return Element;
  // The day is the value's own day part: the day of AsDateTime would be the next one for
  // a time just before midnight, and the written time would then be a day late.
  uint16_t Year = 0, Month = 0, Day = 0;
  DecodeDay(static_cast<int64_t>(Value->DatePart()), Year, Month, Day);
  AddInt64Element(Element, "Year", Year);
  AddInt64Element(Element, "Month", Month);
  AddInt64Element(Element, "Day", Day);
  AddFloatElement(Element, "Seconds", Value->SecondsOfDay());
  return Element;
}

TXMLNode TXMLDOMDocument::AddStringListElement(TXMLNode Parent, const std::string& Name,
                                               const std::vector<std::string>& List, const std::string& ItemName) {
  TXMLNode Element = AddElement(Parent, Name);
  for (const std::string& Item : List) AddElement(Element, ItemName, Item);
  return Element;
}

bool TXMLDOMDocument::ReadBool(TXMLNode Node, bool Default) {
  const std::string Text = GetNodeText(Node, "");
  if (SameText(Trim(Text), "True")) return true;
  if (SameText(Trim(Text), "False")) return false;
  long double Number = 0;
  if (TryStrToFloat(Text, Number, FormatSettings()) && !std::isnan(Number)) return Number != 0;
  return Default;
}

int64_t TXMLDOMDocument::ReadInt64(TXMLNode Node, int64_t Default) {
  int64_t Value = 0;
  return TryStrToInt64(GetNodeText(Node, ""), Value) ? Value : Default;
}

long double TXMLDOMDocument::ReadFloat(TXMLNode Node, long double Default) {
  long double Value = 0;
  return TryStrToFloat(GetNodeText(Node, ""), Value, FormatSettings()) ? Value : Default;
}

TDateTime TXMLDOMDocument::ReadDateTime(TXMLNode Node, TDateTime Default) {
  if (Node == nullptr) return Default;
  const auto Part = [&](const char* Name) {
    return ReadInt64(FindNodeByName(Node, Name, false, true, NODE_ELEMENT), 0);
  };
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
  TDateTime Date = 0, Time = 0;
  if (!AsWord(Part("Year"), Year) || !AsWord(Part("Month"), Month) || !AsWord(Part("Day"), Day) ||
      !AsWord(Part("Hour"), Hour) || !AsWord(Part("Min"), Minute) || !AsWord(Part("Sec"), Second) ||
      !AsWord(Part("MSec"), MSec) || !TryEncodeDate(Year, Month, Day, Date) ||
      !TryEncodeTime(Hour, Minute, Second, MSec, Time))
    return Default;
  // Days before 30 December 1899 are negative with a positive time of day.
  return Date >= 0 ? Date + Time : Date - Time;
}

IHPDateTime TXMLDOMDocument::ReadHPDateTime(TXMLNode Node) {
  if (Node == nullptr) return nullptr;
  const int64_t Year = ReadInt64(FindNodeByName(Node, "Year", false, true, NODE_ELEMENT), 0);
  const int64_t Month = ReadInt64(FindNodeByName(Node, "Month", false, true, NODE_ELEMENT), 0);
  const int64_t Day = ReadInt64(FindNodeByName(Node, "Day", false, true, NODE_ELEMENT), 0);
  const long double Seconds = ReadFloat(FindNodeByName(Node, "Seconds", false, true, NODE_ELEMENT), -1);
  if (Year == 0 || Month == 0 || Day == 0 || !(Seconds >= 0)) return nullptr;
  uint16_t Y = 0, M = 0, D = 0;
  TDateTime Date = 0;
  if (!AsWord(Year, Y) || !AsWord(Month, M) || !AsWord(Day, D) || !TryEncodeDate(Y, M, D, Date))
    throw EConvertError("Invalid argument to date encode");
  // Seconds beyond any day the calendar holds are the same kind of conversion error.
  if (!std::isfinite(Seconds) || Seconds > 86400.0L * 3660000.0L)
    throw EConvertError("Invalid argument to date encode");
  return THPDateTime::CreateDateSeconds(Date, Seconds);
}

}  // namespace quorvel
