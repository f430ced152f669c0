// How much physical memory the system can still give without swapping, as the data-record
// caches are sized from it: one interface (the seam), the implementation that reads
// MemAvailable from the kernel's meminfo, and a free function that asks the installed one.
// Values are bytes in 64 bits, so machines with more than 4 GiB report their real figure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::os {

class IMemoryQuery {
 public:
  virtual ~IMemoryQuery() = default;
  // The available physical memory in bytes; nothing when the system cannot tell.
  virtual std::optional<uint64_t> AvailablePhysicalMemory() = 0;
};

// Reads the "MemAvailable:" line of a meminfo file (the kernel's /proc/meminfo unless
// another file is named) at every call.
class TMemInfoMemoryQuery final : public IMemoryQuery {
 public:
  explicit TMemInfoMemoryQuery(std::string MemInfoPath = "/proc/meminfo") : FPath(std::move(MemInfoPath)) {}
  std::optional<uint64_t> AvailablePhysicalMemory() override;

 private:
  std::string FPath;
};

// The bytes of the "MemAvailable:" line of a meminfo text ("MemAvailable:  123 kB");
// nothing when the line is missing, carries no number, or the number overflows 64 bits.
std::optional<uint64_t> ParseMemAvailable(std::string_view MemInfo);

// Installs the query that AvailablePhysicalMemory asks (null restores the meminfo one).
void SetMemoryQuery(std::shared_ptr<IMemoryQuery> Query);
std::shared_ptr<IMemoryQuery> GetMemoryQuery();

std::optional<uint64_t> AvailablePhysicalMemory();

}  // namespace quorvel::os
