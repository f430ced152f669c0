// The dynamic array helpers and the bracketed text form of integer arrays.
#include "foundation/DynamicArray.h"

#include <algorithm>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// The sign is checked before the cast because a negative length would wrap to a huge size_t; 0
// passes and gives an empty array.
size_t CheckedLength(int32_t Length) {
  if (Length < 0) throw EProgram("Range check error");
  return static_cast<size_t>(Length);
}

// Replaces the whole content, so no old element survives. The length is checked before the array
// is touched: a negative one raises and leaves it as it was.
template <typename A, typename V>
void InitArray(A& Array, int32_t Length, const V& Value) {
  Array.assign(CheckedLength(Length), Value);
}

[[noreturn]] void RaiseCastError() { throw EVariantTypeCastError("Invalid variant type conversion"); }

}  // namespace

void InitByteArray(TDynByteArray& A, int32_t Length, uint8_t Value) { InitArray(A, Length, Value); }
void InitSmallIntArray(TDynSmallIntArray& A, int32_t Length, int16_t Value) { InitArray(A, Length, Value); }
void InitIntegerArray(TDynIntegerArray& A, int32_t Length, int32_t Value) { InitArray(A, Length, Value); }
void InitInt64Array(TDynInt64Array& A, int32_t Length, int64_t Value) { InitArray(A, Length, Value); }
void InitDoubleArray(TDynDoubleArray& A, int32_t Length, double Value) { InitArray(A, Length, Value); }
void InitExtendedArray(TDynExtendedArray& A, int32_t Length, long double Value) { InitArray(A, Length, Value); }
void InitBooleanArray(TDynBooleanArray& A, int32_t Length, bool Value) { InitArray(A, Length, Value); }
void InitStringArray(TDynStringArray& A, int32_t Length, const std::string& Value) { InitArray(A, Length, Value); }

// Both lengths are checked before A changes, so a negative Columns raises even when Rows is 0.
void InitIntegerArray2D(TDynIntegerArrayArray& A, int32_t Rows, int32_t Columns, int32_t Value) {
  A.assign(CheckedLength(Rows), TDynIntegerArray(CheckedLength(Columns), Value));
}

void InitDoubleArray2D(TDynDoubleArrayArray& A, int32_t Rows, int32_t Columns, double Value) {
  A.assign(CheckedLength(Rows), TDynDoubleArray(CheckedLength(Columns), Value));
}

// The fill helpers keep the current length, unlike the Init functions; an empty array stays empty.
void FillSmallIntArray(TDynSmallIntArray& A, int16_t Value) { std::fill(A.begin(), A.end(), Value); }
void FillIntegerArray(TDynIntegerArray& A, int32_t Value) { std::fill(A.begin(), A.end(), Value); }
void FillDoubleArray(TDynDoubleArray& A, double Value) { std::fill(A.begin(), A.end(), Value); }

void AppendInteger(TDynIntegerArray& A, int32_t Value) { A.push_back(Value); }
void AppendInt64(TDynInt64Array& A, int64_t Value) { A.push_back(Value); }
void AppendString(TDynStringArray& A, const std::string& Value) { A.push_back(Value); }
void AppendDouble(TDynDoubleArray& A, double Value) { A.push_back(Value); }
void AppendExtended(TDynExtendedArray& A, long double Value) { A.push_back(Value); }

TDynStringArray CopyStringArray(const TDynStringArray& A) { return A; }
TDynDoubleArray CopyDoubleArray(const TDynDoubleArray& A) { return A; }
TDynExtendedArray CopyExtendedArray(const TDynExtendedArray& A) { return A; }

// Takes integers only; any other kind raises. Wide values wrap without an error: 4294967297 is
// stored as 1.
TDynIntegerArray IntegerArrayOf(std::initializer_list<TVarRec> Values) {
  TDynIntegerArray R;
  R.reserve(Values.size());
  for (const TVarRec& V : Values) {
    if (V.Kind() != TVarRec::TKind::Integer) RaiseCastError();
    // 64-bit integers keep their low 32 bits.
    R.push_back(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(V.AsInteger()) & 0xFFFFFFFFu)));
  }
  return R;
}

TDynStringArray StringArrayOf(std::initializer_list<TVarRec> Values) {
  TDynStringArray R;
  R.reserve(Values.size());
  for (const TVarRec& V : Values) {
    switch (V.Kind()) {
      case TVarRec::TKind::Integer:
        // Wide unsigned values are cast back to uint64_t, as those from 2^63 up would otherwise be
        // written as negative numbers.
        if (V.IsUnsigned() && V.IsWide())
          R.push_back(std::to_string(static_cast<uint64_t>(V.AsInteger())));
        else
          R.push_back(IntToStr(V.AsInteger()));
        break;
      case TVarRec::TKind::Boolean: R.push_back(V.AsBoolean() ? "True" : "False"); break;
      case TVarRec::TKind::Text: R.emplace_back(V.AsText()); break;
      case TVarRec::TKind::Float: R.push_back(FloatToStr(V.AsFloat())); break;
      case TVarRec::TKind::Variant: R.push_back(VarToStr(V.AsVariant())); break;
      case TVarRec::TKind::Pointer: RaiseCastError();
    }
  }
  return R;
}

// Sums in long double and narrows once at the end. An empty array gives 0 instead of dividing by
// zero, so a result of 0 does not prove there were elements.
double MeanOfDoubleArray(const TDynDoubleArray& A) {
  if (A.empty()) return 0;
  long double Sum = 0;
  for (double V : A) Sum += V;
  return static_cast<double>(Sum / static_cast<long double>(A.size()));
}

// Moves the elements up one place within the same length: {1, 2, 3} becomes {1, 1, 2}. The last is
// lost and the first stays until the caller overwrites it. Running from the end matters, since an
// ascending loop would copy the first element everywhere.
void ShiftExtendedArray(TDynExtendedArray& A) {
  for (size_t i = A.size(); i > 1; --i) A[i - 1] = A[i - 2];
}

std::string IntegerArrayToText(const TDynIntegerArray& A) {
  std::string S = "[";
  for (size_t i = 0; i < A.size(); ++i) {
    if (i > 0) S += ',';
    S += IntToStr(A[i]);
  }
  S += ']';
  return S;
}

// Rows follow each other without commas: {{1, 2}, {3}} gives "[[1,2][3]]". ForEachArrayElement
// also ends an element before "[", so such a text can be split into its rows again.
std::string IntegerArray2DToText(const TDynIntegerArrayArray& A) {
  std::string S = "[";
  for (const TDynIntegerArray& Row : A) S += IntegerArrayToText(Row);
  S += ']';
  return S;
}

bool IsArrayText(std::string_view S) {
  if (S.size() < 2 || S.front() != '[' || S.back() != ']') return false;
  // The brackets outside double-quoted parts (an unclosed quote runs to the end).
  std::string Brackets;
  bool Quoted = false;
  for (char C : S) {
    if (C == '"')
      Quoted = !Quoted;
    else if (!Quoted && (C == '[' || C == ']'))
      Brackets += C;
  }
  // Deleting adjacent "[]" pairs until none is left is the same as checking that
  // the depth never drops below zero and ends at zero.
  int Depth = 0;
  // "[[1][2]]" goes through depths 1, 2, 1, 2, 1, 0 and passes; "[1]]" reaches -1 and fails at
  // once.
  for (char C : Brackets) {
    Depth += C == '[' ? 1 : -1;
    if (Depth < 0) return false;
  }
  return Depth == 0;
}

// Drops only the space character, not tabs, and keeps the quotes themselves, because later steps
// still need them to tell quoted commas and brackets from real ones.
std::string RemoveUnquotedBlanks(std::string_view S) {
  std::string R;
  R.reserve(S.size());
  bool Quoted = false;
  for (char C : S) {
    if (C == '"') Quoted = !Quoted;
    if (C != ' ' || Quoted) R += C;
  }
  return R;
}

namespace {

// The value of an element's text: an integer, else an English number, else the text (trimmed, one pair of
// surrounding double quotes removed).
TVariant ArrayElementValue(std::string_view Text) {
  std::string Element = Trim(Text);
  // The size test keeps a lone quote character as text. Quotes come off before the number
  // attempts, so a quoted 12 also ends up as an integer.
  if (Element.size() >= 2 && Element.front() == '"' && Element.back() == '"')
    Element = Element.substr(1, Element.size() - 2);
  int32_t I = 0;
  double D = 0;
  if (TryStrToInt(Element, I)) return I;
  // English settings make the result independent of the user's decimal separator.
  if (TryStrToFloat(Element, D, EnglishFormatSettings())) return D;
  return Element;
}

// Calls Element with the text of each top-level element of the array text S, in order, while it returns true.
template <class TElement>
void ForEachArrayElement(std::string_view S, TElement&& Element) {
  // Text that fails the check yields no elements, just as "[]" does, so callers cannot tell the
  // two apart.
  if (!IsArrayText(S)) return;
  std::string Body = RemoveUnquotedBlanks(S);
  Body = Body.substr(1, Body.size() - 2);
  size_t Pos = 0;
  while (Pos < Body.size()) {
    // An element runs until, at depth 0 and outside quotes, a "," or "[" follows.
    size_t End = Pos;
    // A comma right here means an empty element, so End stays at Pos: "[1,,2]" has three elements.
    // A trailing comma adds none, as the loop ends after skipping it.
    if (Body[Pos] != ',') {
      int Depth = 0;
      bool Quoted = false;
      // The first character is consumed before the end test; otherwise an element starting with
      // "[" would end at once and Pos would never advance. In "[1,2][3]" the inner comma is at
      // depth 1, so the first element is "[1,2]".
      do {
        char C = Body[End++];
        if (C == '"')
          Quoted = !Quoted;
        else if (!Quoted && C == '[')
          ++Depth;
        else if (!Quoted && C == ']')
          --Depth;
      } while (End < Body.size() && !(Depth <= 0 && !Quoted && (Body[End] == ',' || Body[End] == '[')));
    }
    // The view points into the local Body, so the callback must copy whatever it keeps.
    if (!Element(std::string_view(Body).substr(Pos, End - Pos))) return;
    Pos = End;
    if (Pos < Body.size() && Body[Pos] == ',') ++Pos;
  }
}

}  // namespace

// A negative Index raises, while one past the end leaves Value empty. S must not refer to text
// held in Value, which is reset before S is read.
void ArrayTextElement(std::string_view S, int32_t Index, TVariant& Value) {
  if (Index < 0) throw EProgram("Index out of range");
  Value = std::monostate{};
  int32_t Current = 0;
  ForEachArrayElement(S, [&](std::string_view Text) {
    // Index 2 lets elements 0 and 1 pass, takes the third and returns false to stop the scan.
    if (Current++ < Index) return true;
    Value = ArrayElementValue(Text);
    return false;
  });
}

std::vector<TVariant> ArrayTextElements(std::string_view S) {
  std::vector<TVariant> Elements;
  ForEachArrayElement(S, [&Elements](std::string_view Text) {
    Elements.push_back(ArrayElementValue(Text));
    return true;
  });
  return Elements;
}

// Goes down one level per index by parsing the found element as an array text again:
// "[[1,2][3,4]]" with {1, 0} finds "[3,4]", then 3. Value stays empty when Indices is empty or an
// earlier step lands on a plain number such as 12, which has no elements.
void ArrayTextElementPath(std::string_view S, const std::vector<int32_t>& Indices, TVariant& Value) {
  Value = std::monostate{};
  std::string Text(S);
  for (size_t i = 0; i < Indices.size(); ++i) {
    TVariant Element;
    ArrayTextElement(Text, Indices[i], Element);
    if (i + 1 == Indices.size()) {
      Value = std::move(Element);
      return;
    }
    Text = VarToStr(Element);
    if (Text.empty()) return;
  }
}

}  // namespace quorvel
