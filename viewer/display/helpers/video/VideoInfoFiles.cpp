// Reading video-information files.
#include "viewer/display/helpers/video/VideoInfoFiles.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/FileOperations.h"
#include "foundation/settings/IniDocument.h"
#include "foundation/xml/XMLDOMDocument.h"

namespace quorvel {

namespace {

// Turns a small INI or XML file that lists videos into entries of a video list. Both LoadFromFile
// methods resolve a listed name against the current folder or the information file's folder, and
// add an entry only when the video exists and its start is not zero. DoAddFile tries the XML
// reader, then the INI reader, then the inherited handling, so one call takes information files
// and videos alike.
bool VideoFileExists(const std::string& Name) {
  std::error_code Error;
  return !Name.empty() && std::filesystem::is_regular_file(Name, Error);
}

// Name as found from the current folder, else joined to the folder of InfoFile; absolute.
std::string ResolveVideoPath(const std::string& Name, const std::string& InfoFile) {
  std::error_code Error;
  std::filesystem::path Path(Name);
  // An absolute Name stays itself even when missing, because operator/ drops the left side for an
  // absolute right side. A name found nowhere still gives a path, so callers test the result
  // again.
  if (!VideoFileExists(Name)) Path = std::filesystem::path(InfoFile).parent_path() / Name;
  std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
  // Normalising works on the text alone: "/a/b/../v.avi" becomes "/a/v.avi". If the absolute path
  // can't be formed, the unresolved one is used.
  return (Error ? Path : Absolute).lexically_normal().string();
}

bool ReadInfoFileText(const std::string& FileName, std::string& Text) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return false;
  Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  // Reaching the end of the file is no error here, so an empty file succeeds with an empty Text.
  return !In.bad();
}

}  // namespace

int32_t TVideoInfoINIFile::LoadFromFile(const std::string& FileName) {
  std::string Text;
  // The limit is exclusive: a file of exactly 10485760 bytes is refused before its text is read.
  if (!VideoFileExists(FileName) || GetFileSize64(FileName) >= MaxVideoInfoFileBytes ||
      !ReadInfoFileText(FileName, Text))
    return -1;
  const TIniDocument Ini = TIniDocument::FromText(Text);
  std::string Format;
  if (!Ini.ReadString("General", "DateTimeFormat", Format)) Format = "dd?mm?yyyy hh?nn?ss?z";
  int32_t Added = 0;
  BeginUpdate();
  for (int32_t Number = 1;; ++Number) {
    const std::string Section = "Video" + std::to_string(Number);
    if (!Ini.HasSection(Section)) break;
    std::string Name;
    std::string StartText;
    Ini.ReadString(Section, "FileName", Name);
    Ini.ReadString(Section, "Start", StartText);
    // A section without a file name is passed over but does not end the numbering; only a missing
    // section does.
    if (Name.empty()) continue;
    const std::string Path = ResolveVideoPath(Name, FileName);
    TDateTime Start = 0;
    // Zero stands for "no start", so a text that does not match Format drops the entry below.
    if (!TryStrToDateTimeFmt(StartText, Format, Start, 0)) Start = 0;
    if (VideoFileExists(Path) && Start != 0) {
      AddVideo(Path, false, Start);
      ++Added;
    }
  }
  AddInfoFileName(FileName);
  EndUpdate();
  return Added > 0 ? Added : -1;
}

int32_t TVideoInfoXmlFile::LoadFromFile(const std::string& FileName) {
  if (!VideoFileExists(FileName) || GetFileSize64(FileName) >= MaxVideoInfoFileBytes) return -1;
  try {
    TXMLDOMDocument Document;
    if (!Document.LoadFromFile(FileName)) return -1;
    TXMLNode Video = Document.FindNodeInDocument("Video", NODE_ELEMENT, false, true);
    if (Video == nullptr) return -1;
    TXMLNode File = Document.FindNodeByName(Video, "File", false, true, NODE_ELEMENT);
    if (File == nullptr) return -1;
    int32_t Added = 0;
    BeginUpdate();
    // Siblings are taken by node type, not by name; one without a FileName text is skipped.
    for (; File != nullptr; File = Document.GetNextSibling(File, NODE_ELEMENT)) {
      TXMLNode NameNode = Document.FindNodeByName(File, "FileName", false, true, NODE_ELEMENT);
      TXMLNode StartNode = Document.FindNodeByName(File, "StartDateTime", false, true, NODE_ELEMENT);
      const std::string Name = Document.GetNodeText(NameNode, "");
      if (Name.empty()) continue;
      TDateTime Start = 0;
      // The inner try confines an unreadable date to its own entry; the outer one would give up
      // the whole file.
      try {
        Start = Document.ReadDateTime(StartNode, 0);
      } catch (const std::exception&) {
        Start = 0;
      }
      const std::string Path = ResolveVideoPath(Name, FileName);
      if (VideoFileExists(Path) && Start != 0) {
        AddVideo(Path, false, Start);
        ++Added;
      }
    }
    AddInfoFileName(FileName);
    EndUpdate();
    return Added > 0 ? Added : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t TVideoInfoList::DoAddFile(const std::string& FileName, bool AddToNames) {
  int32_t Result = -1;
  const int64_t Size = GetFileSize64(FileName);
  if (Size < MaxVideoInfoFileBytes) {
    TVideoInfoXmlFile Xml;
    // Each reader fills its own temporary list, which is merged only when it holds a video. A
    // negative result from AddList also lets the next reader try.
    if (Xml.LoadFromFile(FileName) > 0) Result = AddList(Xml, AddToNames);
    if (Result < 0) {
      TVideoInfoINIFile Ini;
      if (Ini.LoadFromFile(FileName) > 0) Result = AddList(Ini, AddToNames);
    }
  }
  if (Result < 0) Result = TCustomVideoInfoList::DoAddFile(FileName, AddToNames);
  return Result;
}

}  // namespace quorvel
