// Path texts: joining, base names, wildcard and validity tests, expansion of configured
// paths, and temporary names. Paths use "/"; a "\" in a stored path is read as "/".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// S with every "\" replaced by "/".
std::string NormalizePathDelimiters(std::string S);

// Dir with a "/" added when missing, followed by Name; an empty Dir gives Name, an
// empty Name gives Dir.
std::string PathJoin(const std::string& Dir, const std::string& Name);

// The file name without folder and without its last extension ("a.b.edf" gives "a.b").
std::string ExtractFileBaseName(const std::string& Path);

// The folder part of Path including its final "/" (empty when there is none), and the
// name part after it.
std::string ExtractFilePath(const std::string& Path);
std::string ExtractFileName(const std::string& Path);
// The last extension of the name part with its dot (".edf"); "" when the name has no dot.
std::string ExtractFileExt(const std::string& Path);

// Path shortened until TextWidth gives at most MaxWidth: folders are replaced by "..."
// from the front ("/.../data/night.edf"), then the root goes (".../night.edf"), then
// the folder part ("night.edf"); the file name itself is never cut.
std::string MinimizeName(const std::string& Path, int32_t MaxWidth,
                         const std::function<int32_t(std::string_view)>& TextWidth);

// S contains "*" or "?".
bool HasWildcards(const std::string& S);

// Name is not empty and contains none of \ / : * ? " < > |.
bool IsValidFileName(const std::string& Name);

// Whether Path is a well-formed path: "\" counts as "/"; at most one ":", and only in a
// drive prefix ("C:") of a stored path; an absolute path ("/..." or "//server/...") or
// a relative one; every part between delimiters a valid file name, no empty part
// inside, a trailing "/" allowed. Never raises.
bool IsValidPath(const std::string& Path);

// Special-folder placeholders, then environment placeholders, then "\" read as "/",
// then the absolute, normalised form (relative to the current folder). Every
// configured path passes through it. An empty text stays empty.
std::string ExpandPath(const std::string& S);

// The system's temporary folder ($TMPDIR, else /tmp) with a trailing "/".
std::string GetTempDirectory();
// The temporary folder followed by a new GUID in braces, drawn again until no such
// folder exists; the folder is not created.
std::string GetUniqueTempDirName();
// Dir joined with the first three characters of Prefix, a hexadecimal number (from a
// random start below 10000, counting up until no file of that name exists) and
// ".TMP"; the file is not created.
std::string GetUniqueTempFileName(const std::string& Dir, const std::string& Prefix);

}  // namespace quorvel
