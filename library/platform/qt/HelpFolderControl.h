// The help control of the GUI program: the compiled help file "<folder>/<name>.chm" stands
// for HTML pages in the help folder "<folder>/help" beside it, opened with the desktop's
// browser. Topics are pages of that folder; the table of contents is "index.html" (or
// "index.htm"); a keyword opens the contents at that keyword's anchor; context number N is
// the page the control's context table gives it, else "context-N.html" (or ".htm"), else the
// contents. Without the folder or the page nothing is shown and nothing is reported; when
// the browser cannot be started, a message box says so and names the page's file.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/HtmlHelp.h"

namespace quorvel {

// GUI thread only.
class THelpFolderControl final : public IHtmlHelpControl {
 public:
  // Shows a page; false when no browser could be started for it.
  using TOpener = std::function<bool(const QUrl&)>;
  // Without an opener, the desktop's launcher xdg-open when it is installed, else QDesktopServices.
  // ContextPages names the page of the help folder that each context number opens.
  explicit THelpFolderControl(TOpener Opener = nullptr, std::map<uint32_t, std::string> ContextPages = {});

  // Runs Program with the page's address: false when it cannot be started; when it starts and later ends with
  // a code other than 0 (a launcher that found no browser), the message box follows from the event loop.
  static TOpener LauncherOpener(const QString& Program);

  void HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                uint32_t Context) override;
  // The address a command shows; empty when there is nothing to show.
  QUrl PageOf(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword, uint32_t Context) const;

 private:
  TOpener FOpener;
  std::map<uint32_t, std::string> FContextPages;
};

}  // namespace quorvel
