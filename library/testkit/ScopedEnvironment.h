// Sets or unsets environment variables for one test and restores them afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testsupport {

class TScopedEnvironment {
 public:
  TScopedEnvironment() = default;
  ~TScopedEnvironment() { Restore(); }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

  void Set(const std::string& Name, const std::string& Value) {
    Save(Name);
    ::setenv(Name.c_str(), Value.c_str(), 1);
  }
  void Unset(const std::string& Name) {
    Save(Name);
    ::unsetenv(Name.c_str());
  }
  // Puts every variable back now (for code that must see the old values before this object goes).
  void Restore() {
    for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) {
      if (It->second) {
        ::setenv(It->first.c_str(), It->second->c_str(), 1);
      } else {
        ::unsetenv(It->first.c_str());
      }
    }
    FSaved.clear();
  }

 private:
  void Save(const std::string& Name) {
    const char* Old = std::getenv(Name.c_str());
    FSaved.emplace_back(Name, Old ? std::optional<std::string>(Old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

}  // namespace quorvel::testsupport
