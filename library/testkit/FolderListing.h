// What a folder holds, entry by entry, for tests that check that a step changed nothing it was
// not asked to change: compare the listing before and after the step (or with the listing it
// should leave), not only the file the step writes.
#pragma once

#include <map>
#include <string>

namespace quorvel::testsupport {

// Every entry below Folder by its name relative to Folder ("sub/name"), with what stands
// there: a regular file's bytes, "-> <target>" for a symbolic link (never followed, so a link
// to a folder is not entered), "<folder>" for a folder (whose entries follow), "<fifo>" for a
// pipe and "<other>" for anything else. Nothing is opened but regular files.
using TFolderListing = std::map<std::string, std::string>;
TFolderListing FolderListing(const std::string& Folder);

// A listing cannot show an entry made and removed again at once (a probe). BackdateFolder sets Folder's
// modification time far back (false when it cannot); FolderUntouched then tells whether it is still that time,
// that is whether no entry was made, removed or renamed in Folder since.
bool BackdateFolder(const std::string& Folder);
bool FolderUntouched(const std::string& Folder);

}  // namespace quorvel::testsupport
