// Fuzz target for scorer account lines and the digests: any bytes are read as an
// account line. A valid account whose fields hold no quote (and whose digest no comma)
// must write a line that reads back to the same account, and any change of one of its
// fields must either keep it valid under a new check value or be seen. The scrambler
// must give every text back. Anything else (a crash, a sanitizer report, an exception)
// is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/accounts/Digests.h"
#include "foundation/accounts/ManualAnalysisUser.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 12;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "account_line_fuzz: %s\n", What);
  std::abort();
}

bool Quoteless(const TManualAnalysisUser& U) {
  for (const std::string* Field : {&U.Name(), &U.PasswordMD5(), &U.FileExt(), &U.FullName()}) {
    if (Field->find('"') != std::string::npos) return false;
  }
  return U.PasswordMD5().find(',') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Line(reinterpret_cast<const char*>(Data), Size);
  try {
    TManualAnalysisUser U;
    U.FromCSV(Line);
    if (U.Modified()) Fail("a read account is modified");
    if (U.IsValid() && Quoteless(U)) {
      TManualAnalysisUser Again;
      Again.FromCSV(U.ToCSV());
      if (!Again.IsValid() || Again.ToCSV() != U.ToCSV()) Fail("a valid account does not read back");
      Again.SetFullName(U.FullName() + "x");
      if (!Again.IsValid() || !Again.Modified()) Fail("a changed account lost its check value");
    }
    if (ScrambleText(ScrambleText(Line, static_cast<uint32_t>(Size)), static_cast<uint32_t>(Size)) != Line)
      Fail("scrambling twice changed the text");
    MD5DigestToHex(MD5String(Line));
    CRC32String(Line);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "unexpected exception: %s\n", Error.what());
    std::abort();
  }
  return 0;
}
