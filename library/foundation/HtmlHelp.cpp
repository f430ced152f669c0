// Composing help requests into commands of the help control.
#include "foundation/HtmlHelp.h"

#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "platform/os/PlatformOS.h"

namespace quorvel {

namespace {

// Turns help requests into commands for an installed help control. HelpFile picks and completes
// the file path, CanShow lets a request through only when that path ends in ".chm", and Send drops
// the command when no control is installed. A keyword makes a round trip: GetHelpStrings puts the
// viewer's name in front, SelectKeyword finds the line by that name, and ShowHelp cuts it off
// again. The control pointer is process-wide state that is not owned here.
IHtmlHelpControl* InstalledControl = nullptr;

std::string LowerAscii(std::string S) {
  for (char& C : S) {
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  }
  return S;
}

// The extension from the last dot, in lower case ("" without a dot after the last "/").
std::string ExtensionOf(const std::string& Name) {
  const std::string FileName = ExtractFileName(Name);
  const size_t Dot = FileName.find_last_of('.');
  return Dot == std::string::npos ? std::string() : LowerAscii(FileName.substr(Dot));
}

void Send(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword, uint32_t Context) {
  if (InstalledControl != nullptr) InstalledControl->HtmlHelp(Command, File, Keyword, Context);
}

}  // namespace

void SetHtmlHelpControl(IHtmlHelpControl* Control) { InstalledControl = Control; }

IHtmlHelpControl* HtmlHelpControl() { return InstalledControl; }

std::string TStoHtmlHelpViewer::HelpFile() const {
  std::string File = NormalizePathDelimiters(FHelpFile.empty() ? FApplicationHelpFile : FHelpFile);
  // An empty name stays empty, so CanShow refuses it instead of testing a bare folder. A name with
  // a "/" is kept as it stands, even when relative; "manual.chm" alone gets the program folder.
  if (File.empty() || File.find('/') != std::string::npos) return File;
  return PathJoin(FProgramFolder, File);
}

bool TStoHtmlHelpViewer::CanShow() const { return ExtensionOf(HelpFile()) == ".chm"; }

std::vector<std::string> TStoHtmlHelpViewer::GetHelpStrings(const std::string& Keyword) const {
  return {std::string(ViewerName) + ": " + Keyword};
}

int32_t TStoHtmlHelpViewer::SelectKeyword(const std::vector<std::string>& Lines) const {
  for (size_t I = 0; I < Lines.size(); ++I) {
    const size_t Colon = Lines[I].find(':');
    if (Colon != std::string::npos && Lines[I].substr(0, Colon) == ViewerName) return static_cast<int32_t>(I);
  }
  // 0 also comes back for an empty list, so the result alone does not prove a match.
  return 0;
}

std::string TStoHtmlHelpViewer::TopicWithExtension(const std::string& Topic) const {
  const std::string Extension = ExtensionOf(Topic);
  // Other dots do not count as an extension: "intro.HTML" stays, while "v1.2" becomes "v1.2.htm"
  // by default.
  if (Extension == ".htm" || Extension == ".html") return Topic;
  return Topic + FDefaultTopicExtension;
}

void TStoHtmlHelpViewer::ShowHelp(const std::string& HelpString) const {
  if (!CanShow()) return;
  const size_t Colon = HelpString.find(':');
  // Only the first colon splits, so "StoHtmlHelp: print: setup" looks up "print: setup".
  const std::string Keyword = Trim(Colon == std::string::npos ? HelpString : HelpString.substr(Colon + 1));
  Send(THtmlHelpCommand::HH_DISPLAY_INDEX, HelpFile(), Keyword, 0);
}

void TStoHtmlHelpViewer::ShowContextHelp(uint32_t Context) const {
  if (CanShow()) Send(THtmlHelpCommand::HH_HELP_CONTEXT, HelpFile(), "", Context);
}

void TStoHtmlHelpViewer::ShowTopicHelp(const std::string& Topic) const {
  if (CanShow()) Send(THtmlHelpCommand::HH_DISPLAY_TOPIC, HelpFile() + "::/" + TopicWithExtension(Topic), "", 0);
}

void TStoHtmlHelpViewer::ShowTableOfContents() const {
  if (CanShow()) Send(THtmlHelpCommand::HH_DISPLAY_TOC, HelpFile(), "", 0);
}

// Does not ask CanShow, so open windows can be closed even after the help file name was changed or
// cleared.
void TStoHtmlHelpViewer::ShutDown() const { Send(THtmlHelpCommand::HH_CLOSE_ALL, "", "", 0); }

TStoHtmlHelpViewer& HelpViewer() {
  static TStoHtmlHelpViewer Viewer = [] {
    TStoHtmlHelpViewer Result;
    Result.SetProgramFolder(ExtractFilePath(os::ExecutablePath()));
    return Result;
  }();
  return Viewer;
}

}  // namespace quorvel
