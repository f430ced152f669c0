// Whole files as byte strings, for tests that compare what was written with what was expected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::testsupport {

// The bytes of the file at Path; raises std::runtime_error when it cannot be read, so that a missing file
// fails a test instead of comparing as empty.
std::string ReadWholeFile(const std::string& Path);
// The bytes of the file at Path, or nothing when there is no regular file there (for tests of what a
// program leaves behind).
std::optional<std::string> ReadFileIfPresent(const std::string& Path);
// Replaces the file at Path by Bytes; raises std::runtime_error when it cannot be written.
void WriteWholeFile(const std::string& Path, std::string_view Bytes);
// Writes Bytes over the existing file at Path from its first byte, as another program that rewrites a file
// in place does: the same file (device and inode), not cut short first, longer when Bytes is. With
// KeepTimes its modification time is then set back to what it was. Raises std::runtime_error when it
// cannot.
void RewriteInPlace(const std::string& Path, std::string_view Bytes, bool KeepTimes = false);

}  // namespace quorvel::testsupport
