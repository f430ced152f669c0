// A small file system of its own for a test: a memory file system of a given size mounted on a fresh
// folder, so that a write runs into a disk that is really full, or that is mounted read-only. Only a
// process that may mount (root) gets one; elsewhere Mounted() is false and the test says it skipped.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/TempFolder.h"

namespace quorvel::testsupport {

class TSmallDisk {
 public:
  // A disk of Bytes (rounded up to whole pages by the system), writable or read-only.
  explicit TSmallDisk(int64_t Bytes, bool ReadOnly = false);
  ~TSmallDisk();
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  // Why no disk could be mounted (for the skip message).
  const std::string& Why() const { return FWhy; }
  std::string Path() const { return FFolder.Path(); }
  std::string operator/(const std::string& Name) const { return FFolder / Name; }
  // Mounts it again read-only (false when that fails), so that files made on it first stay readable.
  bool MakeReadOnly();

 private:
  TTempFolder FFolder;
  bool FMounted = false;
  std::string FWhy;
};

}  // namespace quorvel::testsupport
