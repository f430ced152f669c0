// The start of a layout file, read with a few system calls and a small scanner of the XML
// prolog: no parser, no document type, no entities.
#include "viewer/display/helpers/layout/LayoutFileHead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

namespace {

bool IsXMLBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

}  // namespace

bool IsLayoutDocumentHead(std::string_view Head) {
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  if (Head.substr(0, Bom.size()) == Bom) Head.remove_prefix(Bom.size());
  for (;;) {
    while (!Head.empty() && IsXMLBlank(Head.front())) Head.remove_prefix(1);
    if (Head.substr(0, 2) == "<?") {
      const size_t End = Head.find("?>", 2);
      if (End == std::string_view::npos) return false;
      Head.remove_prefix(End + 2);
    } else if (Head.substr(0, 4) == "<!--") {
      const size_t End = Head.find("-->", 4);
      if (End == std::string_view::npos) return false;
      Head.remove_prefix(End + 3);
    } else {
      break;
    }
  }
  // A document type declaration, or anything else that is not an element, ends the search.
  const std::string_view Root = LayoutRootName;
  if (Head.substr(0, 1) != "<" || Head.substr(1, Root.size()) != Root) return false;
  if (Head.size() <= 1 + Root.size()) return false;
  const char After = Head[1 + Root.size()];
  return IsXMLBlank(After) || After == '>' || After == '/';
}

bool IsLayoutFile(const std::string& FileName) {
  // O_NOFOLLOW: a link is no file of ours; O_NONBLOCK: a pipe never holds the open up.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (Fd < 0) return false;
  struct stat Info {};
  std::string Head;
  if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)) {
    Head.resize(LayoutFileHeadBytes);
    size_t Got = 0;
    while (Got < Head.size()) {
      const ssize_t N = ::read(Fd, Head.data() + Got, Head.size() - Got);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Got += static_cast<size_t>(N);
    }
    Head.resize(Got);
  }
  ::close(Fd);
  return IsLayoutDocumentHead(Head);
}

}  // namespace quorvel
