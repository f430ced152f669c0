// A list of name=value lines: the options that report modules read about one another and the parameter
// descriptions that modules write as answers. Lines keep their order; names compare ignoring case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TNameValueLines {
 public:
  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  bool Empty() const { return FLines.empty(); }
  const std::string& Name(int32_t Index) const { return FLines.at(static_cast<size_t>(Index)).Name; }
  const std::string& Value(int32_t Index) const { return FLines.at(static_cast<size_t>(Index)).Value; }
  // The position of the line named Name; -1 when there is none.
  int32_t IndexOfName(const std::string& Name) const;
  // The value of the line named Name; "" when there is none.
  std::string Values(const std::string& Name) const;
  // Replaces the value of the line named Name, or appends the line.
  void SetValue(const std::string& Name, const std::string& Value);
  void Clear() { FLines.clear(); }

 private:
  struct TLine {
    std::string Name;
    std::string Value;
  };
  std::vector<TLine> FLines;
};

}  // namespace quorvel
