// The account record and its line.
#include "foundation/accounts/ManualAnalysisUser.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/TextHelpers.h"
#include "foundation/accounts/Digests.h"

namespace quorvel {

namespace {

// One field of an account line: a quoted text (doubled quotes inside) or a plain text,
// each with its comma, or a lone comma.
constexpr char FieldPattern[] = R"((\"([^\"]*|\"{2})*\"(,|$))|\"[^\"]*\"(,|$)|[^,]+(,|$)|(,))";

struct TCodeDeleter {
  void operator()(pcre2_code* Code) const { pcre2_code_free(Code); }
};
struct TMatchDataDeleter {
  void operator()(pcre2_match_data* Data) const { pcre2_match_data_free(Data); }
};
struct TMatchContextDeleter {
  void operator()(pcre2_match_context* Context) const { pcre2_match_context_free(Context); }
};

const pcre2_code* FieldExpression() {
  static const std::unique_ptr<pcre2_code, TCodeDeleter> Code = [] {
    int Error = 0;
    PCRE2_SIZE Offset = 0;
    pcre2_code* Compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FieldPattern), PCRE2_ZERO_TERMINATED, 0, &Error, &Offset, nullptr);
    if (Compiled == nullptr) throw std::logic_error("account field expression does not compile");
    return std::unique_ptr<pcre2_code, TCodeDeleter>(Compiled);
  }();
  return Code.get();
}

// The fields of Line as the expression cuts them, each search starting where the
// previous match ended; at most MaxFields.
std::vector<std::string> CutFields(const std::string& Line, size_t MaxFields) {
  std::vector<std::string> Fields;
  const pcre2_code* Code = FieldExpression();
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> Data(pcre2_match_data_create_from_pattern(Code, nullptr));
  // The nested repetition of the quoted form could backtrack for long on a hostile
  // line; a bounded match gives up instead, and the line then has no more fields.
  std::unique_ptr<pcre2_match_context, TMatchContextDeleter> Context(pcre2_match_context_create(nullptr));
  if (!Data || !Context) throw std::bad_alloc();
  pcre2_set_match_limit(Context.get(), 100000);
  pcre2_set_depth_limit(Context.get(), 10000);
  PCRE2_SIZE Start = 0;
  while (Fields.size() < MaxFields && Start < Line.size()) {
    const int Result =
        pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Line.data()), Line.size(), Start, 0, Data.get(), Context.get());
    if (Result < 0) break;
    const PCRE2_SIZE* Ovector = pcre2_get_ovector_pointer(Data.get());
    std::string Field = Line.substr(Ovector[0], Ovector[1] - Ovector[0]);
    Start = Ovector[1];
    if (!Field.empty() && Field.back() == ',') Field.pop_back();
    if (!Field.empty() && Field.front() == '"') Field = Field.size() >= 2 ? Field.substr(1, Field.size() - 2) : "";
    Fields.push_back(std::move(Field));
  }
  return Fields;
}

}  // namespace

void TManualAnalysisUser::Changed(std::string& Field, const std::string& Value) {
  if (Field == Value) return;
  Field = Value;
  FCheckValue = ComputeCheckValue();
  FModified = true;
}

void TManualAnalysisUser::SetName(const std::string& Value) { Changed(FName, Value); }
void TManualAnalysisUser::SetPassword(const std::string& Digest) { Changed(FPasswordMD5, Digest); }
void TManualAnalysisUser::SetFileExt(const std::string& Value) { Changed(FFileExt, Value); }
void TManualAnalysisUser::SetFullName(const std::string& Value) { Changed(FFullName, Value); }

std::string TManualAnalysisUser::PasswordDigest(const std::string& Password) {
  return MD5DigestToHex(MD5String(Password));
}

bool TManualAnalysisUser::MatchesPassword(const std::string& Password) const {
  return PasswordDigest(Password) == FPasswordMD5;
}

std::string TManualAnalysisUser::ComputeCheckValue() const {
  char Text[9];
  std::snprintf(Text, sizeof Text, "%08X", CRC32String(FFullName + FName + FPasswordMD5 + FFileExt));
  return Text;
}

bool TManualAnalysisUser::IsValid() const {
  return !Trim(FName).empty() && FPasswordMD5.size() == 32 && FCheckValue == ComputeCheckValue();
}

std::string TManualAnalysisUser::ToCSV() const {
  return "\"" + FName + "\"," + FPasswordMD5 + ",\"" + FFileExt + "\",\"" + FFullName + "\"," + ComputeCheckValue();
}

void TManualAnalysisUser::FromCSV(const std::string& Line) {
  FCheckValue.clear();
  std::string* Targets[] = {&FName, &FPasswordMD5, &FFileExt, &FFullName, &FCheckValue};
  const std::vector<std::string> Fields = CutFields(Line, std::size(Targets));
  for (size_t I = 0; I < Fields.size(); ++I) *Targets[I] = Fields[I];
  FModified = false;
}

}  // namespace quorvel
