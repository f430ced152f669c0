/*
 * Checks the functions that fill, shift, average, convert and print dynamic arrays, and the parser
 * that turns bracketed array text back into variants. Tests built on the locale fixture run once
 * for each user locale, because the decimal separator in converted numbers depends on it. The
 * array-text tests go from deciding whether a text is an array at all, to one element by index, to
 * a path of indexes through nested arrays. Malformed text and missing elements give Null or an
 * empty list, while a negative index raises EProgram.
 */
#include "foundation/DynamicArray.h"

#include <gtest/gtest.h>

#include "UserLocaleParam.h"

using namespace quorvel;
using quorvel::testhelpers::UserLocaleTest;

namespace {

TEST(DynamicArray, InitFillAppendAndShift) {
  TDynIntegerArray A{9, 9, 9, 9};
  // The length is replaced along with the values, so four nines become two sevens.
  InitIntegerArray(A, 2, 7);
  EXPECT_EQ(A, (TDynIntegerArray{7, 7}));
  InitIntegerArray(A, 0, 7);
  EXPECT_TRUE(A.empty());
  EXPECT_THROW(InitIntegerArray(A, -1, 0), EProgram);
  TDynIntegerArrayArray M;
  InitIntegerArray2D(M, 2, 3, -1);
  EXPECT_EQ(M, (TDynIntegerArrayArray{{-1, -1, -1}, {-1, -1, -1}}));
  TDynDoubleArray D{1, 2, 3};
  FillDoubleArray(D, 0.5);
  EXPECT_EQ(D, (TDynDoubleArray{0.5, 0.5, 0.5}));
  AppendDouble(D, 2);
  EXPECT_EQ(D.back(), 2);
  EXPECT_EQ(D.size(), 4u);

  TDynExtendedArray E{1, 2, 3};
  // Each value moves up one place, the last drops out and the first stays where it was. Arrays of
  // one or no elements must come through unchanged.
  ShiftExtendedArray(E);
  EXPECT_EQ(E, (TDynExtendedArray{1, 1, 2}));
  TDynExtendedArray One{5};
  ShiftExtendedArray(One);
  EXPECT_EQ(One, (TDynExtendedArray{5}));
  TDynExtendedArray None;
  ShiftExtendedArray(None);
  EXPECT_TRUE(None.empty());
}

TEST(DynamicArray, MeanSumsInExtendedPrecision) {
  // An empty array has mean 0 instead of a division by zero.
  EXPECT_EQ(MeanOfDoubleArray({}), 0);
  EXPECT_EQ(MeanOfDoubleArray({1, 2, 3, 4}), 2.5);
  // 1e16 + 1 + 1 - 1e16 loses both ones in double arithmetic.
  EXPECT_EQ(MeanOfDoubleArray({1e16, 1, 1, -1e16}), 0.5);
}

TEST(DynamicArray, IntegerArrayOf) {
  // Only the low 32 bits are kept, so 0x100000005 becomes 5.
  EXPECT_EQ(IntegerArrayOf({1, -2, int64_t{0x100000005}, int64_t{-1}}), (TDynIntegerArray{1, -2, 5, -1}));
  EXPECT_TRUE(IntegerArrayOf({}).empty());
  // Nothing but integers converts: even true and the text "1" raise.
  for (const auto& Bad :
       {TVarRec(true), TVarRec(1.5), TVarRec("1"), TVarRec('x'), TVarRec(static_cast<const void*>(nullptr))}) {
    try {
      IntegerArrayOf({Bad});
      FAIL() << "no exception";
    } catch (const EVariantTypeCastError& E) {
      EXPECT_STREQ(E.what(), "Invalid variant type conversion");
    }
  }
}

class DynamicArrayLocale : public UserLocaleTest {};
QUORVEL_BOTH_USER_LOCALES(DynamicArrayLocale);

TEST_P(DynamicArrayLocale, StringArrayOf) {
  std::string Abc = "abc";
  EXPECT_EQ(StringArrayOf({3, true, 'x', Abc, "lit", int64_t{-9000000000}, false}),
            (TDynStringArray{"3", "True", "x", "abc", "lit", "-9000000000", "False"}));
  // Floating-point numbers follow the user's locale.
  EXPECT_EQ(StringArrayOf({2.5}), (TDynStringArray{CommaLocale() ? "2,5" : "2.5"}));
  // Null turns into empty text, and the largest unsigned 64-bit value must not pass through a
  // signed type, which would print it as -1.
  const TVariant Four{int32_t{4}}, Null{};
  EXPECT_EQ(StringArrayOf({Four, Null, uint64_t{18446744073709551615u}}),
            (TDynStringArray{"4", "", "18446744073709551615"}));
  EXPECT_THROW(StringArrayOf({static_cast<const void*>(&Abc)}), EVariantTypeCastError);
}

TEST(DynamicArray, TextForm) {
  EXPECT_EQ(IntegerArrayToText({}), "[]");
  EXPECT_EQ(IntegerArrayToText({5}), "[5]");
  EXPECT_EQ(IntegerArrayToText({-1, 2}), "[-1,2]");
  // Rows follow each other without a comma.
  EXPECT_EQ(IntegerArray2DToText({{1, 2}, {3}}), "[[1,2][3]]");
  EXPECT_EQ(IntegerArray2DToText({}), "[]");
  EXPECT_EQ(IntegerArray2DToText({{}}), "[[]]");

  struct Case {
    const char* Text;
    bool IsArray;
  };
  // The first bracket may close only at the very end, and quoted brackets do not count. "[]][[]"
  // has three of each bracket, yet fails because its first one closes at the second character.
  const Case Cases[] = {
      {"[]", true},    {"[1,2,3]", true}, {"[[1,2][3]]", true},   {"[\"]\"]", true}, {"[1,[2]", false},
      {"[1]]", false}, {"]1[", false},    {"[1", false},          {"", false},       {"[", false},
      {"[\"]", false}, {"[]][[]", false}, {"[\"a[b\", 2]", true}, {" [1]", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(IsArrayText(C.Text), C.IsArray);
  }
  EXPECT_EQ(RemoveUnquotedBlanks("[ 1, \"a b\" ,2 ]"), "[1,\"a b\",2]");
}

// The element values a test expects: Null, an integer, a double or a text.
TEST_P(DynamicArrayLocale, ArrayTextElement) {
  struct Case {
    const char* Text;
    int32_t Index;
    TVariant Expected;
  };
  // Quotes do not keep a number as text, so "5" in quotes gives the integer 5. 2147483648 is one
  // above the 32-bit maximum and becomes a double. An empty place between commas is empty text,
  // not Null, and blanks survive only inside quotes.
  const Case Cases[] = {
      {"[1, 2.5, \"a,b\"]", 0, int32_t{1}},
      {"[1, 2.5, \"a,b\"]", 1, 2.5},
      {"[1, 2.5, \"a,b\"]", 2, std::string("a,b")},
      {"[1, 2.5, \"a,b\"]", 3, std::monostate{}},
      {"[[1,2][3]]", 0, std::string("[1,2]")},
      {"[[1,2][3]]", 1, std::string("[3]")},
      {"[[1,2],[3]]", 1, std::string("[3]")},
      {"[\"5\"]", 0, int32_t{5}},
      {"[2147483648]", 0, 2147483648.0},
      {"[1,,3]", 1, std::string()},
      {"[1,,3]", 2, int32_t{3}},
      {"[x y]", 0, std::string("xy")},
      {"[\"x y\"]", 0, std::string("x y")},
      {"[]", 0, std::monostate{}},
      {"[1,[2]", 0, std::monostate{}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Text) + " @" + std::to_string(C.Index));
    // Starting from a text shows that the Null cases really write V.
    TVariant V = std::string("unset");
    ArrayTextElement(C.Text, C.Index, V);
    EXPECT_EQ(V, C.Expected);
    // All elements at once are the same elements.
    const std::vector<TVariant> All = ArrayTextElements(C.Text);
    // An index past the end has no entry in the list, so a default variant takes its place and
    // must equal the Null from the single-element call.
    EXPECT_EQ(static_cast<size_t>(C.Index) < All.size() ? All[static_cast<size_t>(C.Index)] : TVariant(), C.Expected);
  }
  TVariant V;
  EXPECT_THROW(ArrayTextElement("[1]", -1, V), EProgram);
  EXPECT_EQ(ArrayTextElements("[1, 2.5, \"a,b\"]").size(), 3U);
  EXPECT_TRUE(ArrayTextElements("[1,[2]").empty());
}

TEST(DynamicArray, ArrayTextElementPath) {
  TVariant V;
  ArrayTextElementPath("[[1,2][3]]", {0, 1}, V);
  EXPECT_EQ(V, TVariant(int32_t{2}));
  // Index 1 picks [3,[4,5]], the next 1 picks [4,5] and 0 picks 4.
  ArrayTextElementPath("[[1,2][3,[4,5]]]", {1, 1, 0}, V);
  EXPECT_EQ(V, TVariant(int32_t{4}));
  ArrayTextElementPath("[[1,2][3]]", {2, 0}, V);
  EXPECT_TRUE(VarIsNull(V));
  ArrayTextElementPath("[[1,2][3]]", {1, 5}, V);
  EXPECT_TRUE(VarIsNull(V));
  // An empty path gives Null, not the whole array.
  ArrayTextElementPath("[[1,2][3]]", {}, V);
  EXPECT_TRUE(VarIsNull(V));
}

}  // namespace
