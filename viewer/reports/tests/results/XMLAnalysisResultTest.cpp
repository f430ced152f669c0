// Analysis-result documents: the written document, the class test of annotation texts, reading that keeps
// the old content on failure, and write-read round trips of random histograms.
#include "viewer/reports/results/XMLAnalysisResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/DynamicArray.h"
#include "foundation/NumberFormat.h"
#include "foundation/Variant.h"

namespace quorvel {
namespace {

// Seconds count from midnight of 1 January 2024 and may run past the day: 86400 + 3600.25 is 2
// January at second 3600.25, the split the expected document shows.
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), Seconds); }

// The histogram of the examples: oxygen saturation in three bins.
void FillSaturationHistogram(TXMLHistogram& H) {
  // Type 0 is written as "Automatic"; the test of the bare result below uses 1, which is written
  // as "Manual".
  H.SetAnalysisType(0);
  H.SetName("Oxygen Saturation histogram");
  H.SetPeriodStart(At(79200.5L));
  H.SetPeriodEnd(At(86400 + 3600.25L));
  // Set before any axis is touched, because GetAxis raises ERangeError for a letter that is not
  // among the dimensions. The small letters are deliberate: the document must hold "XY", and
  // GetAxis('x') must reach the same axis as GetAxis('X').
  H.SetDimensions("xy");
  H.GetAxis('X').AxisLabel = "Oxygen Saturation";
  H.GetAxis('x').Dimension = "%";
  H.GetAxis('X').MinValue = 90;
  H.GetAxis('X').MaxValue = 100.5L;
  // Y gets neither a dimension nor a minimum, so the document must show their defaults, an empty
  // Dimension element and a MinValue of 0.
  H.GetAxis('Y').AxisLabel = "Count";
  H.GetAxis('Y').MaxValue = 40;
  H.SetData("[[0,12],[1,40],[2,7]]");
}

// Compared byte for byte with the written text and also used as input by the failed-read test, so
// a change here affects both directions.
const char* const SaturationHistogramText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<AnalysisResult>"
    "<PeriodStart><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>79200.5</Seconds></PeriodStart>"
    "<PeriodEnd><Year>2024</Year><Month>1</Month><Day>2</Day><Seconds>3600.25</Seconds></PeriodEnd>"
    "<Type>Automatic</Type><Name>Oxygen Saturation histogram</Name>"
    "<Result Type=\"Histogram\" Dimensions=\"XY\">"
    "<X><AxisLabel>Oxygen Saturation</AxisLabel><Dimension>%</Dimension><MinValue>90</MinValue>"
    "<MaxValue>100.5</MaxValue></X>"
    "<Y><AxisLabel>Count</AxisLabel><Dimension/><MinValue>0</MinValue><MaxValue>40</MaxValue></Y>"
    "<Data>[[0,12],[1,40],[2,7]]</Data></Result></AnalysisResult>\n";

TEST(XMLHistogram, WritesTheDocument) {
  TXMLHistogram H;
  FillSaturationHistogram(H);
  EXPECT_EQ(H.AsXMLText(), SaturationHistogramText);
}

// Each step removes one obstacle: first the end is missing, then the type is -1, and only with
// both in order does writing succeed. A plain result then has an empty Name and a Result element
// without attributes.
TEST(XMLAnalysisResult, WritingNeedsThePeriodAndAKnownType) {
  TCustomXMLAnalysisResult R;
  R.SetPeriodStart(At(0));
  EXPECT_THROW(R.WriteDocument(), EProgram);
  R.SetPeriodEnd(At(60));
  R.SetAnalysisType(-1);
  EXPECT_THROW(R.WriteDocument(), EProgram);
  R.SetAnalysisType(1);
  EXPECT_EQ(R.AsXMLText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AnalysisResult>"
            "<PeriodStart><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>0</Seconds></PeriodStart>"
            "<PeriodEnd><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>60</Seconds></PeriodEnd>"
            "<Type>Manual</Type><Name/><Result/></AnalysisResult>\n");
  TXMLHistogram H;
  H.SetDimensions("XY");
  EXPECT_THROW(H.GetAxis('Z'), ERangeError);
}

// A result text from parts: the period start's day, the "Type" text, the "Result" element.
std::string ResultText(const std::string& Day, const std::string& Type, const std::string& Result) {
  // Only the start's day varies. The end stays at second 70 of 1 January, so day "1" gives a
  // period of 60 s, while "0" or "32" spoils the start alone.
  return "<?xml version=\"1.0\"?><AnalysisResult><PeriodStart><Year>2024</Year><Month>1</Month><Day>" + Day +
         "</Day><Seconds>10</Seconds></PeriodStart><PeriodEnd><Year>2024</Year><Month>1</Month><Day>1</Day>"
         "<Seconds>70</Seconds></PeriodEnd><Type>" +
         Type + "</Type><Name>N</Name>" + Result + "</AnalysisResult>";
}

// Y's MinValue is the letter x on purpose: it does not read as a number and must come out as 0
// without failing the read.
const char* const Axes =
    "<X><AxisLabel>A</AxisLabel><Dimension/><MinValue>1</MinValue><MaxValue>2</MaxValue></X>"
    "<Y><AxisLabel>B</AxisLabel><Dimension>u</Dimension><MinValue>x</MinValue><MaxValue>4</MaxValue></Y>";

// Every text goes through the class test first. Where a class is found, an object made from it
// must read the same text; where none is found, ReadText must return false and LoadFromText must
// raise.
TEST(XMLAnalysisResult, ClassTestAndReading) {
  struct TCase {
    const char* Name;
    std::string Text;
    // For "" the loop leaves before it looks at the fields that follow, so their values in those
    // cases mean nothing.
    const char* Class;  // "" for none
    int32_t AnalysisType, ResultType;
    bool HasStart;
  };
  // The closing Result tag is left off and added at each use. The small "histogram" and the blanks
  // around "xy" check that neither letter case nor padding hides a histogram.
  const std::string Histogram =
      std::string("<Result Type=\"histogram\" Dimensions=\" xy \">") + Axes + "<Data>[]</Data>";
  // The class and the result type are judged apart: a histogram whose Y axis lacks MaxValue falls
  // back to the plain class but still reports type 1. Day 0 does not fail the read, it only leaves
  // the period without a start.
  const std::vector<TCase> Cases = {
      {"plain result", ResultText("1", "Manual", "<Result/>"), "TCustomXMLAnalysisResult", 1, -1, true},
      {"void result", ResultText("1", "Manual", "<Result Type=\"VOID\"/>"), "TCustomXMLAnalysisResult", 1, 0, true},
      {"histogram with lower-case dimensions", ResultText("1", "automatic", Histogram + "</Result>"), "TXMLHistogram",
       0, 1, true},
      {"Y axis without MaxValue",
       ResultText("1", "Automatic",
                  "<Result Type=\"Histogram\" Dimensions=\"XY\"><X><AxisLabel/><Dimension/><MinValue/><MaxValue/>"
                  "</X><Y><AxisLabel/><Dimension/><MinValue/></Y></Result>"),
       "TCustomXMLAnalysisResult", 0, 1, true},
      {"unknown type word", ResultText("1", "Scored", "<Result/>"), "TCustomXMLAnalysisResult", -1, -1, true},
      {"day 0", ResultText("0", "Manual", "<Result/>"), "TCustomXMLAnalysisResult", 1, -1, false},
      {"no Name", "<AnalysisResult><PeriodStart/><PeriodEnd/><Type/></AnalysisResult>", "", 0, 0, false},
      {"not XML", "Sleep stage W", "", 0, 0, false},
      {"a document type", "<!DOCTYPE AnalysisResult [<!ENTITY x \"y\">]>" + ResultText("1", "Manual", "&x;"), "", 0, 0,
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TXMLAnalysisResultClass Class = XMLAnalysisResultClassOf(C.Text);
    EXPECT_EQ(Class != nullptr ? std::string(Class->Name) : "", C.Class);
    if (Class == nullptr) {
      TCustomXMLAnalysisResult R;
      EXPECT_FALSE(R.ReadText(C.Text));
      EXPECT_THROW(R.LoadFromText(C.Text), EQVXMLAnalysis);
      continue;
    }
    std::unique_ptr<TCustomXMLAnalysisResult> R = Class->Create();
    ASSERT_TRUE(R->ReadText(C.Text));
    EXPECT_EQ(R->AnalysisType(), C.AnalysisType);
    EXPECT_EQ(R->ResultType(), C.ResultType);
    EXPECT_EQ(R->Name(), "N");
    EXPECT_EQ(R->PeriodStart() != nullptr, C.HasStart);
    if (C.HasStart) {
      EXPECT_EQ(R->PeriodStart()->SecondsSince(At(0)), 10);
    }
  }
  // The histogram's fields; a number that does not read becomes 0.
  TXMLHistogram H;
  // Read as a histogram this time, since the loop sees objects through the base class and cannot
  // reach axes or data.
  ASSERT_TRUE(H.ReadText(ResultText("1", "Manual", Histogram + "</Result>")));
  EXPECT_EQ(H.Dimensions(), "XY");
  EXPECT_EQ(H.GetAxis('Y').AxisLabel, "B");
  EXPECT_EQ(H.GetAxis('Y').Dimension, "u");
  EXPECT_EQ(H.GetAxis('Y').MinValue, 0);
  EXPECT_EQ(H.GetAxis('Y').MaxValue, 4);
  EXPECT_EQ(H.GetAxis('X').MaxValue, 2);
  EXPECT_EQ(H.Data(), "[]");
}

// Both the document and the values read from it are checked, so a read that replaced only one of
// them before failing would show. The same object serves all the bad texts, so each one also meets
// what the earlier failures left behind.
TEST(XMLAnalysisResult, AFailedReadKeepsTheOldContent) {
  TXMLHistogram H;
  ASSERT_TRUE(H.ReadText(SaturationHistogramText));
  const std::string Before = H.Document().GetXML();
  for (const std::string& Text :
       {std::string("<AnalysisResult/>"), std::string("not xml"),
        // A date that does not exist raises while reading; the object stays as it was.
        ResultText("32", "Manual", std::string("<Result Type=\"Histogram\" Dimensions=\"X\">") + Axes + "</Result>"),
        // A plain result is no histogram.
        ResultText("1", "Manual", "<Result/>")}) {
    SCOPED_TRACE(Text);
    EXPECT_FALSE(H.ReadText(Text));
    EXPECT_EQ(H.Document().GetXML(), Before);
    EXPECT_EQ(H.Name(), "Oxygen Saturation histogram");
    EXPECT_EQ(H.AnalysisType(), 0);
    EXPECT_EQ(H.Dimensions(), "XY");
    EXPECT_EQ(H.GetAxis('X').MaxValue, 100.5L);
    EXPECT_EQ(H.Data(), "[[0,12],[1,40],[2,7]]");
    ASSERT_NE(H.PeriodStart(), nullptr);
    EXPECT_EQ(H.PeriodStart()->SecondsSince(At(0)), 79200.5L);
  }
}

TEST(XMLHistogram, RandomHistogramsSurviveWritingAndReading) {
  // The fixed seed makes a failing round repeatable; the trace names the round.
  std::mt19937_64 Random(53);
  const std::string Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // These hold what XML could damage: markup characters and quotes, a two-byte UTF-8 letter, an
  // empty text, and blanks at both ends that must not be trimmed.
  const std::vector<std::string> Words = {"Count", "Oxygen Saturation", "%", "<&>\"'", "Puls\xC3\xA4", "", " a b "};
  const auto Pick = [&Random](const auto& List) { return List[Random() % List.size()]; };
  // The exponent runs from -10 to 9, so limits reach from tiny fractions up to about 1e15 in size,
  // with either sign. The cast comes before the subtraction because the unsigned remainder would
  // wrap below zero.
  const auto Number = [&Random] {
    std::uniform_real_distribution<double> D(-1e6, 1e6);
    return static_cast<long double>(D(Random)) * std::pow(10.0L, static_cast<int>(Random() % 20) - 10);
  };
  for (int Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    TXMLHistogram Out;
    Out.SetAnalysisType(static_cast<int32_t>(Random() % 2));
    Out.SetName(Pick(Words));
    // 86400000000000000 / 1e12 is 86400, so the start falls anywhere within the first day in steps
    // of 1e-12 s. The end may equal the start or lie up to 99999 s later, past midnight.
    const long double Start = static_cast<long double>(Random() % 86400000000000000ULL) / 1e12L;
    Out.SetPeriodStart(At(Start));
    Out.SetPeriodEnd(At(Start + static_cast<long double>(Random() % 100000)));
    std::string Dimensions;
    // Draws one to three different letters. N is fixed once at the start, and a letter already
    // taken is drawn again, so the loop has no step of its own.
    for (size_t N = 1 + Random() % 3; Dimensions.size() < N;) {
      const char L = Pick(Letters);
      if (Dimensions.find(L) == std::string::npos) Dimensions += L;
    }
    Out.SetDimensions(Dimensions);
    for (char L : Dimensions) {
      Out.GetAxis(L).AxisLabel = Pick(Words);
      Out.GetAxis(L).Dimension = Pick(Words);
      Out.GetAxis(L).MinValue = Number();
      Out.GetAxis(L).MaxValue = Number();
    }
    std::vector<std::vector<long double>> Bins(Random() % 6);
    std::string Data = "[";
    for (size_t I = 0; I < Bins.size(); ++I) {
      // Counts are quarters from 0 to 249.75, which binary and decimal both hold exactly, so the
      // texts compared at the end cannot differ by rounding.
      Bins[I] = {static_cast<long double>(I), static_cast<long double>(Random() % 1000) / 4};
      // The English format keeps the decimal point; a decimal comma would split one number into
      // two array elements.
      Data += std::string(I > 0 ? "," : "") + "[" + IntToStr(static_cast<int64_t>(I)) + "," +
              FloatToStrF(Bins[I][1], TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings()) + "]";
    }
    // Without bins this gives "[]", so empty data makes the round trip too.
    Out.SetData(Data + "]");

    TXMLHistogram In;
    ASSERT_EQ(XMLAnalysisResultClassOf(Out.AsXMLText()), TXMLHistogram::ClassRef());
    ASSERT_TRUE(In.ReadText(Out.AsXMLText()));
    EXPECT_EQ(In.AnalysisType(), Out.AnalysisType());
    EXPECT_EQ(In.ResultType(), 1);
    EXPECT_EQ(In.Name(), Out.Name());
    EXPECT_TRUE(In.PeriodStart()->Compare(Out.PeriodStart(), opCmpEQ));
    EXPECT_TRUE(In.PeriodEnd()->Compare(Out.PeriodEnd(), opCmpEQ));
    EXPECT_EQ(In.Dimensions(), Out.Dimensions());
    for (char L : Dimensions) {
      EXPECT_EQ(In.GetAxis(L).AxisLabel, Out.GetAxis(L).AxisLabel);
      EXPECT_EQ(In.GetAxis(L).Dimension, Out.GetAxis(L).Dimension);
      // 18 significant digits: within a few units of the last of them.
      EXPECT_LE(std::fabs(In.GetAxis(L).MinValue - Out.GetAxis(L).MinValue),
                std::fabs(Out.GetAxis(L).MinValue) * 1e-17L);
      EXPECT_LE(std::fabs(In.GetAxis(L).MaxValue - Out.GetAxis(L).MaxValue),
                std::fabs(Out.GetAxis(L).MaxValue) * 1e-17L);
    }
    EXPECT_EQ(In.Data(), Out.Data());
    for (size_t I = 0; I < Bins.size(); ++I) {
      for (int32_t K = 0; K < 2; ++K) {
        TVariant V;
        // The path is the bin, then the column: {2, 1} is the count of the third bin.
        ArrayTextElementPath(In.Data(), {static_cast<int32_t>(I), K}, V);
        EXPECT_EQ(VarToStr(V), FloatToStrF(Bins[I][static_cast<size_t>(K)], TFloatFormat::ffGeneral, 15, 0,
                                           EnglishFormatSettings()));
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
