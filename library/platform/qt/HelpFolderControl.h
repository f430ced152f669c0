// The help control of the GUI program: the compiled help file "<folder>/<name>.chm" stands
// for HTML pages in the help folder "<folder>/help" beside it, opened with the desktop's
// browser. Topics are pages of that folder; the table of contents is "index.html" (or
// "index.htm"); a keyword opens the contents at that keyword's anchor; context number N is
// the page "context-N.html" (or ".htm"), else the contents. Without the folder or the page
// nothing is shown and nothing is reported.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

#include "foundation/HtmlHelp.h"

namespace quorvel {

// GUI thread only.
class THelpFolderControl final : public IHtmlHelpControl {
 public:
  using TOpener = std::function<bool(const QUrl&)>;
  // Without an opener, the desktop's (QDesktopServices).
  explicit THelpFolderControl(TOpener Opener = nullptr);

  void HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                uint32_t Context) override;
  // The address a command shows; empty when there is nothing to show.
  static QUrl PageOf(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword, uint32_t Context);

 private:
  TOpener FOpener;
};

}  // namespace quorvel
