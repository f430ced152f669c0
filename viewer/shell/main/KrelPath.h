// The acquisition program's folder, read from the registry stand-in, and its parameter file's
// forms: the header line, the pair form (files A and B) and the patient form (patient id,
// files A and B).
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// The string value "KrelPath" of the key "Software\Krel" of the current user; true when it
// is not empty.
bool GetKrelPath(std::string& Folder);

// The header the first line must contain.
inline constexpr const char* KrelHeader = "This is Krel calling Quorvel.";
// Whether Lines has a first line that contains the header.
bool HasKrelHeader(const std::vector<std::string>& Lines);
// Reads at most MaxBytes of a parameter file as lines ("\r\n" or "\n"); false when it
// cannot be read or is larger.
bool ReadKrelLines(const std::string& FileName, std::vector<std::string>& Lines, size_t MaxBytes = 65536);
// Appends `Invalid filename: "name"` and a line break for each of the names (by index into
// Lines) that is empty after trimming or names no existing file; true when both are usable.
// An index past the lines raises ERangeError.
bool CheckKrelFileNames(const std::vector<std::string>& Lines, size_t A, size_t B, std::string& ErrorText);

}  // namespace quorvel
