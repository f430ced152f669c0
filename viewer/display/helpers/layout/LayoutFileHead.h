// Whether a file is one of our layout files, told from its first bytes alone: the folder
// trimming at start deletes only such files, so the test must never take another file (a
// note, another program's XML) for one, and must never wait on or follow what it opens.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// How many bytes of a file IsLayoutFile reads at most.
inline constexpr size_t LayoutFileHeadBytes = 16384;

// Head is the start of a layout document: after an optional UTF-8 byte-order mark, blanks,
// the XML declaration, processing instructions and comments, the first element is named
// exactly "Quorvel_Layout". A document type declaration (which may bring entities), any
// other first element, or a head that ends before the first element is no layout.
bool IsLayoutDocumentHead(std::string_view Head);

// FileName is a regular file (not a symbolic link, a pipe or a device: it is opened without
// following links and without waiting) whose first LayoutFileHeadBytes bytes are the start
// of a layout document (IsLayoutDocumentHead). False when it cannot be read.
bool IsLayoutFile(const std::string& FileName);

}  // namespace quorvel
