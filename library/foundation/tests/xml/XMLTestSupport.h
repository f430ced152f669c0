// Small helpers of the XML tests: a stream over a text, and whole-file reading.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/FileStream.h"
#include "testkit/FileBytes.h"

namespace quorvel::testsupport {

// A stream over an in-memory text. ReportedSize, when set, is what Size answers (to
// stand for a huge stream without allocating it).
class TTextStream : public TStream {
 public:
  explicit TTextStream(std::string Text = {}) : FText(std::move(Text)) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(FText.size()) - FPosition));
    std::memcpy(Buffer, FText.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    FText.replace(static_cast<size_t>(FPosition), static_cast<size_t>(Count), static_cast<const char*>(Buffer),
                  static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : static_cast<int64_t>(FText.size());
    FPosition = Base + Offset;
    return FPosition;
  }
  int64_t Size() override { return ReportedSize >= 0 ? ReportedSize : static_cast<int64_t>(FText.size()); }

  const std::string& Text() const { return FText; }
  int64_t ReportedSize = -1;

 private:
  std::string FText;
  int64_t FPosition = 0;
};

}  // namespace quorvel::testsupport
