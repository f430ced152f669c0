// Whole-file replacement through the file writer.
#include "foundation/ReplaceFile.h"

#include "foundation/FileWriter.h"

namespace quorvel {

bool ReplaceFileContents(const std::string& FileName, std::string_view Content) {
  std::string Error;
  return WriteWholeFile(FileName, Content, Error);
}

}  // namespace quorvel
