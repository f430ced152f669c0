// Memory streams of the tests and fuzz targets.
#include "testkit/recording/SuppliedStreams.h"

#include <cstdint>

namespace quorvel::testsupport {

std::unique_ptr<TEDFMemoryStream> MemoryStreamOf(std::string_view Bytes) {
  auto Stream = std::make_unique<TEDFMemoryStream>();
  if (!Bytes.empty()) Stream->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream->SetPosition(0);
  return Stream;
}

}  // namespace quorvel::testsupport
