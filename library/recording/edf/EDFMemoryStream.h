// A stream on a byte buffer in memory: the stream of a recording file that works on a
// memory copy of its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileStream.h"

namespace quorvel {

class TEDFMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;

  // Replaces the contents by the bytes of a file (EFOpenError when it cannot be read).
  void LoadFromFile(const std::string& FileName);
  const std::vector<uint8_t>& Data() const { return FData; }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

}  // namespace quorvel
