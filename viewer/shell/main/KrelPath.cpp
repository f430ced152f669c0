// The acquisition program's folder and parameter file.
#include "viewer/shell/main/KrelPath.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/TextHelpers.h"
#include "platform/os/Registry.h"

namespace quorvel {

// Folder is overwritten even when the answer is false; it is then empty.
bool GetKrelPath(std::string& Folder) {
  Folder = os::ReadRegistryString(os::TRegistryRoot::CurrentUser, "Software\\Krel", "KrelPath");
  return !Folder.empty();
}

// The header may stand anywhere in the first line, so text before or after it does no harm.
bool HasKrelHeader(const std::vector<std::string>& Lines) {
  return !Lines.empty() && Lines.front().find(KrelHeader) != std::string::npos;
}

bool ReadKrelLines(const std::string& FileName, std::vector<std::string>& Lines, size_t MaxBytes) {
  Lines.clear();
  // A pipe or a device would hold the reading up: only regular files are read.
  std::error_code Error;
  if (!std::filesystem::is_regular_file(FileName, Error)) return false;
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return false;
  std::string Text;
  // One byte more than allowed is requested to tell a full file from one too large: with 65536, a
  // file of that size passes, while reading 65537 bytes gives false. Lines is still empty then.
  Text.resize(MaxBytes + 1);
  In.read(Text.data(), static_cast<std::streamsize>(Text.size()));
  const size_t Got = static_cast<size_t>(In.gcount());
  if (Got > MaxBytes) return false;
  Text.resize(Got);
  std::string Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\n') {
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      Lines.push_back(Line);
      Line.clear();
    } else {
      Line += Text[I];
    }
  }
  // Keeps a last line that has no line break. A file ending in a break gets no extra empty line,
  // though empty lines in between are kept.
  if (!Line.empty()) {
    if (Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
  }
  return true;
}

bool CheckKrelFileNames(const std::vector<std::string>& Lines, size_t A, size_t B, std::string& ErrorText) {
  bool Ok = true;
  for (const size_t I : {A, B}) {
    if (I >= Lines.size()) throw ERangeError(Format("List index out of bounds (%d)", {static_cast<int32_t>(I)}));
    // Trimming serves only the test for emptiness; the file is looked up under the untrimmed name.
    const std::string& Name = Lines[I];
    std::error_code Ec;
    if (Trim(Name).empty() || !std::filesystem::is_regular_file(Name, Ec)) {
      ErrorText += Format("Invalid filename: \"%s\"", {Name}) + "\r\n";
      Ok = false;
    }
  }
  return Ok;
}

}  // namespace quorvel
