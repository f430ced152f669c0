// Writing a whole file so that readers and crashes never see half of it: the content
// goes to a temporary file beside the target, which is then renamed over it.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Writes Content as the new content of FileName (through a temporary file in the same
// folder, flushed to disk, then renamed over the old file; an existing file keeps its
// permission bits, a symbolic link keeps pointing at the file it names). False when
// anything fails, and the old file is then untouched. Never raises.
bool ReplaceFileContents(const std::string& FileName, std::string_view Content);

}  // namespace quorvel
