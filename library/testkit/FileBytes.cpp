// Whole-file reads and writes of the tests.
#include "testkit/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvel::testsupport {

std::string ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::optional<std::string> ReadFileIfPresent(const std::string& Path) {
  if (!std::filesystem::is_regular_file(Path)) return std::nullopt;
  return ReadWholeFile(Path);
}

void WriteWholeFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Out.close();
  if (!Out) throw std::runtime_error("cannot write " + Path);
}

}  // namespace quorvel::testsupport
