// LinePatcher replaces a text by another in every line of one text file, in place. The
// file is read in blocks and patched as it streams into a temporary file of a fresh name
// beside it (F followed by six random characters, never the name of an existing file),
// which is synced; the old content is kept under F.old (a hard link, or a copy where the
// file system has no links) and the temporary file is then renamed over F in one step, so
// F always holds either its old or its new content. Its memory does not grow with the file, its lines or their number:
// a line is never held whole. Standard C++ and POSIX only; of the rest of Quorvel it shares only the removal of a
// name while it still leads to the file it removes (platform/names), the one the writing module uses too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names/RemoveIfStill.h"

namespace quorvel::linepatcher {

// The upper-case byte of a Windows-1252 byte: a-z, the accented letters E0-FE (but not the
// division sign F7), and the four letters whose capitals lie in 80-9F (š, œ, ž, ÿ).
uint8_t AnsiUpperByte(uint8_t Byte);

// Line with every occurrence of Search replaced by Replacement, found left to right with
// Windows-1252 letters compared without case; inserted text is not searched again. An
// empty Search changes nothing.
std::string ReplaceIgnoringAnsiCase(std::string_view Line, std::string_view Search, std::string_view Replacement);

// Finds the lines of a text handed over in blocks of any size: each line ends at CR, LF or
// CR LF (also when CR ends one block and LF begins the next); a last line without a break
// counts, an empty text has no lines. OnBytes receives the bytes of the current line as
// they come (a line may arrive in several pieces, or in none when it is empty); OnBreak
// marks the end of each line.
class TLineScanner {
 public:
  template <class TOnBytes, class TOnBreak>
  void Feed(std::string_view Block, TOnBytes&& OnBytes, TOnBreak&& OnBreak) {
    size_t I = 0;
    if (FAfterCR && !Block.empty() && Block.front() == '\n') I = 1;
    if (!Block.empty()) FAfterCR = false;
    while (I < Block.size()) {
      size_t Break = I;
      while (Break < Block.size() && Block[Break] != '\r' && Block[Break] != '\n') ++Break;
      if (Break > I) {
        OnBytes(Block.substr(I, Break - I));
        FLineOpen = true;
      }
      if (Break == Block.size()) break;
      OnBreak();
      FLineOpen = false;
      if (Block[Break] == '\r') {
        if (Break + 1 == Block.size())
          FAfterCR = true;
        else if (Block[Break + 1] == '\n')
          ++Break;
      }
      I = Break + 1;
    }
  }
  // The end of the text: a last line without a break ends here.
  template <class TOnBreak>
  void Finish(TOnBreak&& OnBreak) {
    if (FLineOpen) OnBreak();
    FLineOpen = FAfterCR = false;
  }

 private:
  bool FAfterCR = false;   // the last block ended with CR: an LF that follows belongs to it
  bool FLineOpen = false;  // bytes of a line were seen since its last break
};

// Replaces Search by Replacement in the bytes of a line handed over in pieces, as
// ReplaceIgnoringAnsiCase does for a whole line, holding back at most the bytes of a
// match that is not complete yet. Each search is linear in the line and the search text
// together.
class TLineReplacer {
 public:
  TLineReplacer(std::string_view Search, std::string_view Replacement);
  // The next bytes of the line; what is certain so far is appended to Out.
  void Feed(std::string_view Bytes, std::string& Out);
  // The end of the line: the bytes held back are appended to Out.
  void EndLine(std::string& Out);

 private:
  std::string FSearch;  // folded to capitals
  std::string FReplacement;
  std::vector<size_t> FFallback;  // for each matched length, the longest proper border
  std::string FHeld;              // the bytes of the match in progress, as they were read
  size_t FHeldStart = 0;          // FHeld's bytes before this were already handed on
};

// The lines of Text, as TLineScanner finds them.
std::vector<std::string> SplitLines(std::string_view Text);

// The points of a patch after which the file system has changed; the hook of
// TPatchEnvironment is called at each of them.
enum class TPatchStep {
  NewWritten,  // the temporary file holds the patched text, synced
  OldKept,     // F.old holds the old content, F is unchanged
  Swapped,     // F holds the new content, F.old is still there
  OldRemoved,  // F.old is gone: the patch is complete
};

// The system calls a patch makes that can fail in ways a test cannot easily provoke, and
// the step hook; the defaults are the real calls (each returns 0 or -1 with errno set).
struct TPatchEnvironment {
  std::function<int(const char* Existing, const char* NewName)> Link = {};
  std::function<int(const char* From, const char* To)> Rename = {};
  std::function<int(int Fd)> Sync = {};
  std::function<void(TPatchStep)> OnStep = {};
  // The calls by which the patch's own files (F.old, the temporary file) are removed only while their names lead to
  // them (names::RemoveIfStill); empty ones are the system's.
  names::TNameCalls Removal = {};
};

struct TPatchResult {
  bool Patched = false;
  // Why nothing (or not everything) was done; empty on full success.
  std::string Error;
};

// Patches the file Given as described at the top of this file (a symbolic link: the file
// it names; F is that file, which keeps its mode, owner and group). Never throws; a
// failure leaves F with its old content and removes the temporary file, and when only the
// removal of F.old fails, F has its new content and Error says so. No other file is
// touched: an existing F.new, say, stays as it is.
TPatchResult PatchFile(const std::string& Given, std::string_view Search, std::string_view Replacement,
                       const TPatchEnvironment& Environment = {});

// The program: acts only on exactly three arguments (file, search text, replacement) whose
// first names an existing regular file ("no such file: F" when nothing has that name, "not
// a regular file: F" for a folder, pipe or device, which is never opened). Returns the line
// to write on standard error, empty when the patch succeeded.
inline constexpr const char* LinePatcherUsage = "usage: LinePatcher <file> <search text> <replacement>";
std::string RunLinePatcher(const std::vector<std::string>& Arguments);

}  // namespace quorvel::linepatcher
