// Fuzz target for the report expressions: any bytes are evaluated as an expression and expanded as a memo text
// over a few variables, a data set field and one function. Evaluation either gives a value or raises the
// evaluator's own error, in bounded time and depth. Anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/expression/ReportExpression.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 14;

class TFuzzContext final : public IReportExpressionContext {
 public:
  bool GetVariable(const std::string& Name, TVariant& Value) override {
    if (Name == "Int")
      Value = int64_t{9223372036854775807};
    else if (Name == "Float")
      Value = 0.1;
    else if (Name == "Text")
      Value = std::string("x'y[<Int>]");
    else if (Name == "Null")
      Value = TVariant{};
    else if (Name == "Self")
      Value = EvaluateReportExpression("<Self> + 1", *this, ++FDepth);
    else
      return false;
    return true;
  }
  bool GetField(const std::string& DataSet, const std::string& Field, TVariant& Value) override {
    if (DataSet != "D") return false;
    Value = Field;
    return true;
  }
  bool CallFunction(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) override {
    if (Name != "Count") return false;
    Result = static_cast<int64_t>(Params.size());
    return true;
  }

 private:
  int32_t FDepth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    TFuzzContext Context;
    ReportValueToText(EvaluateReportExpression(Text, Context));
  } catch (const EReportExpressionError&) {
  }
  try {
    TFuzzContext Context;
    ExpandReportText(Text, Context);
  } catch (const EReportExpressionError&) {
  }
  return 0;
}
