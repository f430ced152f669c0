// The growable array types that every part of the program passes around, with
// helpers to size and fill them, build them from argument lists, copy, append
// and average them, and write and read integer arrays in the bracketed text
// form ("[1,2,3]", nested "[[1,2][3]]") that settings and layouts store.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Format.h"
#include "foundation/Variant.h"

namespace quorvel {

using TDynByteArray = std::vector<uint8_t>;
using TDynSmallIntArray = std::vector<int16_t>;
using TDynIntegerArray = std::vector<int32_t>;
using TDynCardinalArray = std::vector<uint32_t>;
using TDynInt64Array = std::vector<int64_t>;
using TDynDoubleArray = std::vector<double>;
using TDynExtendedArray = std::vector<long double>;
using TDynBooleanArray = std::vector<bool>;
using TDynStringArray = std::vector<std::string>;
using TDynCharArray = std::vector<char>;
using TDynIntegerArrayArray = std::vector<TDynIntegerArray>;
using TDynDoubleArrayArray = std::vector<TDynDoubleArray>;
using TDynStringArrayArray = std::vector<TDynStringArray>;

// Set the length, then write Value into every element. A negative length raises
// EProgram "Range check error".
void InitByteArray(TDynByteArray& A, int32_t Length, uint8_t Value);
void InitSmallIntArray(TDynSmallIntArray& A, int32_t Length, int16_t Value);
void InitIntegerArray(TDynIntegerArray& A, int32_t Length, int32_t Value);
void InitInt64Array(TDynInt64Array& A, int32_t Length, int64_t Value);
void InitDoubleArray(TDynDoubleArray& A, int32_t Length, double Value);
void InitExtendedArray(TDynExtendedArray& A, int32_t Length, long double Value);
void InitBooleanArray(TDynBooleanArray& A, int32_t Length, bool Value);
void InitStringArray(TDynStringArray& A, int32_t Length, const std::string& Value);
// Rows rows of Columns elements each.
void InitIntegerArray2D(TDynIntegerArrayArray& A, int32_t Rows, int32_t Columns, int32_t Value);
void InitDoubleArray2D(TDynDoubleArrayArray& A, int32_t Rows, int32_t Columns, double Value);

// Write Value into every element without changing the length.
void FillSmallIntArray(TDynSmallIntArray& A, int16_t Value);
void FillIntegerArray(TDynIntegerArray& A, int32_t Value);
void FillDoubleArray(TDynDoubleArray& A, double Value);

// Length + 1, Value last.
void AppendInteger(TDynIntegerArray& A, int32_t Value);
void AppendInt64(TDynInt64Array& A, int64_t Value);
void AppendString(TDynStringArray& A, const std::string& Value);
void AppendDouble(TDynDoubleArray& A, double Value);
void AppendExtended(TDynExtendedArray& A, long double Value);

TDynStringArray CopyStringArray(const TDynStringArray& A);
TDynDoubleArray CopyDoubleArray(const TDynDoubleArray& A);
TDynExtendedArray CopyExtendedArray(const TDynExtendedArray& A);

// One element per argument (the argument records of Format): integers as they
// are, 64-bit integers cut to their low 32 bits; any other kind raises
// EVariantTypeCastError "Invalid variant type conversion".
TDynIntegerArray IntegerArrayOf(std::initializer_list<TVarRec> Values);
// One element per argument: integers in decimal, Booleans "True"/"False", a
// character as a one-character text, a floating-point number in the general
// format under the user's default settings, texts as they are, variants by
// VarToStr; any other kind raises EVariantTypeCastError.
TDynStringArray StringArrayOf(std::initializer_list<TVarRec> Values);

// The arithmetic mean, summed in extended precision; 0 for an empty array.
double MeanOfDoubleArray(const TDynDoubleArray& A);
// Element i+1 := element i from the top down: the last element is lost and
// element 0 keeps its value.
void ShiftExtendedArray(TDynExtendedArray& A);

// "[1,2,3]"; "[]" for an empty array.
std::string IntegerArrayToText(const TDynIntegerArray& A);
// "[" + "[row]" for every row + "]": [[1,2],[3]] is written "[[1,2][3]]".
std::string IntegerArray2DToText(const TDynIntegerArrayArray& A);

// S begins with "[", ends with "]", and its brackets outside double-quoted parts
// pair up.
bool IsArrayText(std::string_view S);
// S without the blanks that stand outside double-quoted parts.
std::string RemoveUnquotedBlanks(std::string_view S);
// The Index-th (0-based) top-level element of the array text S: an integer when
// it is a 32-bit integer text, else a double when it is an English number, else
// its text (trimmed, one pair of surrounding double quotes removed; nested
// arrays come back as their text). Null when S is not an array text or has no
// such element. A negative Index raises EProgram "Index out of range".
void ArrayTextElement(std::string_view S, int32_t Index, TVariant& Value);
// Every top-level element of the array text S as ArrayTextElement gives it, in one pass; empty when S is not an
// array text.
std::vector<TVariant> ArrayTextElements(std::string_view S);
// Walks into nested arrays: every index but the last selects the text of an
// element; the last one gives Value (Null when a step finds nothing).
void ArrayTextElementPath(std::string_view S, const std::vector<int32_t>& Indices, TVariant& Value);

}  // namespace quorvel
