// Fuzz target for analysis-result documents, which come from annotation texts of recordings: any bytes go
// through the class test, the readers of both result classes and the array-text reading of a histogram's
// data. A reader must take only texts of its class, reading must never raise, and a result read and written
// again must be recognised as the same class. Anything else (a crash, a sanitizer report, an escaping
// exception, a disagreement) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "foundation/DynamicArray.h"
#include "foundation/Variant.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;
constexpr int32_t kMaxElements = 256;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "analysis_results_fuzz: %s\n", What);
  std::abort();
}

// Reads the data text element by element, pairs included, as the report does.
void ReadData(const std::string& Data) {
  for (int32_t I = 0; I < kMaxElements; ++I) {
    TVariant Element;
    ArrayTextElement(Data, I, Element);
    if (VarIsNull(Element)) break;
    for (int32_t K = 0; K < 2; ++K) {
      TVariant Value;
      ArrayTextElementPath(Data, {I, K}, Value);
      (void)VarToStr(Value);
    }
  }
}

// A result that was read is written again; when that succeeds its text must be of the same class.
void WriteAgain(TCustomXMLAnalysisResult& Result) {
  std::string Text;
  try {
    Text = Result.AsXMLText();
  } catch (const Exception&) {
    return;  // no period, an unknown type or a dimension letter that is no element name
  }
  if (XMLAnalysisResultClassOf(Text) != Result.GetClass()) Fail("a written result is not of its class");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    const TXMLAnalysisResultClass Class = XMLAnalysisResultClassOf(Text);
    TCustomXMLAnalysisResult Plain;
    TXMLHistogram Histogram;
    const bool PlainRead = Plain.ReadText(Text);
    const bool HistogramRead = Histogram.ReadText(Text);
    // A text of a class may still fail to read (a date that does not exist); one that reads is of the class.
    if (PlainRead && Class == nullptr) Fail("the plain reader took a text of no class");
    if (HistogramRead && (Class != TXMLHistogram::ClassRef() || !PlainRead))
      Fail("the histogram reader took a text that is no histogram");
    if (HistogramRead) {
      if (static_cast<size_t>(Histogram.AxisCount()) != Histogram.Dimensions().size()) Fail("axes and dimensions");
      ReadData(Histogram.Data());
      WriteAgain(Histogram);
    } else if (PlainRead) {
      WriteAgain(Plain);
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "analysis_results_fuzz: escaping exception: %s\n", E.what());
    std::abort();
  }
  return 0;
}
