// The meminfo reader and the installed memory query.
#include "platform/os/MemoryQuery.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

namespace quorvel::os {

namespace {

std::mutex& QueryLock() {
  static std::mutex Lock;
  return Lock;
}

std::shared_ptr<IMemoryQuery>& InstalledQuery() {
  static std::shared_ptr<IMemoryQuery> Query = std::make_shared<TMemInfoMemoryQuery>();
  return Query;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

}  // namespace

std::optional<uint64_t> ParseMemAvailable(std::string_view MemInfo) {
  constexpr std::string_view Key = "MemAvailable:";
  size_t Pos = 0;
  while (Pos < MemInfo.size()) {
    size_t End = MemInfo.find('\n', Pos);
    if (End == std::string_view::npos) End = MemInfo.size();
    std::string_view Line = MemInfo.substr(Pos, End - Pos);
    // Past the line feed; after a last line without one, Pos exceeds the size and the loop ends.
    Pos = End + 1;
    if (Line.substr(0, Key.size()) != Key) continue;
    size_t I = Key.size();
    while (I < Line.size() && IsBlank(Line[I])) ++I;
    // The first line that starts with the key decides: without a digit after the blanks the result
    // is nothing, and later lines are not tried.
    if (I >= Line.size() || Line[I] < '0' || Line[I] > '9') return std::nullopt;
    uint64_t Value = 0;
    for (; I < Line.size() && Line[I] >= '0' && Line[I] <= '9'; ++I) {
      const auto Digit = static_cast<uint64_t>(Line[I] - '0');
      // Tested before multiplying, since unsigned arithmetic would wrap silently. With Value
      // 1844674407370955161, the digit 5 still fits and gives the 64-bit maximum, while 6 lowers
      // the limit to 1844674407370955160 and is refused.
      if (Value > (std::numeric_limits<uint64_t>::max() - Digit) / 10) return std::nullopt;
      Value = Value * 10 + Digit;
    }
    while (I < Line.size() && IsBlank(Line[I])) ++I;
    // The kernel writes kibibytes ("kB"); a bare number is taken as bytes.
    const std::string_view Unit = Line.substr(I);
    if (Unit.substr(0, 2) == "kB") {
      // The same test for the scaling: "123 kB" becomes 125952, and a count whose product would
      // exceed 64 bits gives nothing.
      if (Value > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
      Value *= 1024;
    }
    return Value;
  }
  return std::nullopt;
}

std::optional<uint64_t> TMemInfoMemoryQuery::AvailablePhysicalMemory() {
  std::ifstream In(FPath, std::ios::binary);
  if (!In) return std::nullopt;
  // Read through to the end instead of asking for the size first, because files under /proc report
  // a size of 0.
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return ParseMemAvailable(Text);
}

void SetMemoryQuery(std::shared_ptr<IMemoryQuery> Query) {
  std::lock_guard<std::mutex> Guard(QueryLock());
  // Null installs a fresh reader of the default path, so GetMemoryQuery never returns null and
  // AvailablePhysicalMemory can call through it unchecked.
  InstalledQuery() = Query ? std::move(Query) : std::make_shared<TMemInfoMemoryQuery>();
}

std::shared_ptr<IMemoryQuery> GetMemoryQuery() {
  std::lock_guard<std::mutex> Guard(QueryLock());
  return InstalledQuery();
}

std::optional<uint64_t> AvailablePhysicalMemory() { return GetMemoryQuery()->AvailablePhysicalMemory(); }

}  // namespace quorvel::os
