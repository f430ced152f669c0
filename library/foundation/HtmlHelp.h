// The bridge from the program's help requests to the compiled help file: every request
// (a context number, a topic, a keyword, the table of contents) is composed into a command
// for the help control, as the help file's viewer "StoHtmlHelp" does it. The control is a
// seam: the GUI installs one that shows the pages; without one, help requests do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// The commands of the help control, with their numbers.
enum class THtmlHelpCommand : uint32_t {
  HH_DISPLAY_TOPIC = 0,
  HH_DISPLAY_TOC = 1,
  HH_DISPLAY_INDEX = 2,
  HH_HELP_CONTEXT = 15,
  HH_CLOSE_ALL = 18,
};

// Shows a compiled help file. File is the help file ("<file>::/<topic>" for a topic; empty
// when closing); Keyword is the index entry of HH_DISPLAY_INDEX; Context the number of
// HH_HELP_CONTEXT. GUI thread only.
class IHtmlHelpControl {
 public:
  virtual ~IHtmlHelpControl() = default;
  virtual void HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                        uint32_t Context) = 0;
};

// Installs the control of the process (null: none, help requests do nothing); it must
// outlive its installation.
void SetHtmlHelpControl(IHtmlHelpControl* Control);
IHtmlHelpControl* HtmlHelpControl();

// The viewer of compiled help files. One instance serves the program (HelpViewer()).
class TStoHtmlHelpViewer {
 public:
  static constexpr const char* ViewerName = "StoHtmlHelp";

  // The help manager's help file, else the application's (a name without a folder is
  // looked for in the program's folder).
  void SetHelpFile(const std::string& File) { FHelpFile = File; }
  void SetApplicationHelpFile(const std::string& File) { FApplicationHelpFile = File; }
  void SetProgramFolder(const std::string& Folder) { FProgramFolder = Folder; }
  // The extension given to a topic without ".htm" or ".html" (".htm" unless set).
  void SetDefaultTopicExtension(const std::string& Extension) { FDefaultTopicExtension = Extension; }
  const std::string& DefaultTopicExtension() const { return FDefaultTopicExtension; }

  std::string HelpFile() const;
  // Whether the help file is a ".chm" file (without case): only then the viewer acts.
  bool CanShow() const;
  bool UnderstandsKeyword() const { return CanShow(); }
  bool UnderstandsContext() const { return CanShow(); }
  bool CanShowTableOfContents() const { return CanShow(); }

  // The help strings for a keyword: one line, "StoHtmlHelp: <keyword>".
  std::vector<std::string> GetHelpStrings(const std::string& Keyword) const;
  // As help selector: the first line whose part before ":" is the viewer's name, else 0.
  int32_t SelectKeyword(const std::vector<std::string>& Lines) const;

  // HH_DISPLAY_INDEX with the text after the help string's first ":", trimmed.
  void ShowHelp(const std::string& HelpString) const;
  void ShowContextHelp(uint32_t Context) const;
  // HH_DISPLAY_TOPIC with "<help file>::/<topic>".
  void ShowTopicHelp(const std::string& Topic) const;
  void ShowTableOfContents() const;
  // HH_CLOSE_ALL with no file.
  void ShutDown() const;

  // The topic as shown: with the default extension added unless it ends in ".htm" or ".html".
  std::string TopicWithExtension(const std::string& Topic) const;

 private:
  std::string FHelpFile;
  std::string FApplicationHelpFile;
  std::string FProgramFolder;
  std::string FDefaultTopicExtension = ".htm";
};

// The program's viewer; its program folder starts as the executable's.
TStoHtmlHelpViewer& HelpViewer();

}  // namespace quorvel
