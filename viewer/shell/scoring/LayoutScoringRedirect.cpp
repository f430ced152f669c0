// Keeping the scoring file in an incoming layout (see LayoutScoringRedirect.h).
#include "viewer/shell/scoring/LayoutScoringRedirect.h"

#include <string_view>
#include <vector>

#include "foundation/FileNamePatterns.h"
#include "foundation/FileOperations.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/helpers/layout/LayoutModel.h"

namespace quorvel {

namespace {

constexpr const char* HypnogramCombinations =
    "//TimeWindow/SignalList/Signal[ShowAsHypnogram/text()=\"1\"]//Signal/Combination";
constexpr const char* TaggedLinkCombinations =
    "//TimeWindow//LinkedAnnotations//Signal[contains(Filter,\"@@\")]/Combination";
constexpr const char* HypnogramWindows = "//TimeWindow[*//ShowAsHypnogram/text()=\"1\"]";
constexpr const char* UntaggedHypnogramCombinations =
    ".//Signal[ShowAsHypnogram/text()=\"1\" and not(contains(Filter/text(),\"@@\"))]//Combination";

// Every occurrence of Pattern in Text replaced by Replacement, ignoring ASCII letter case.
std::string ReplaceAllIgnoringCase(const std::string& Text, const std::string& Pattern,
                                   const std::string& Replacement) {
  if (Pattern.empty()) return Text;
  const std::string Upper = UpperCase(Text);
  const std::string UpperPattern = UpperCase(Pattern);
  std::string Result;
  size_t From = 0;
  for (size_t At = Upper.find(UpperPattern); At != std::string::npos; At = Upper.find(UpperPattern, From)) {
    Result.append(Text, From, At - From).append(Replacement);
    From = At + Pattern.size();
  }
  return Result.append(Text, From, std::string::npos);
}

std::string WithSlash(std::string Folder) {
  Folder = NormalizePathDelimiters(std::move(Folder));
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

// The beginning the names share (at least five characters): their common pattern without
// folder, extension and anything from its "*" on. The whole pattern ("PSG01*.edf") never
// stands in a file name, its beginning does.
std::string SharedNameBeginning(const std::vector<std::string>& Names) {
  const std::string Base = ExtractFileBaseName(CommonFileNamePattern(Names, 5, false));
  std::string Beginning = Base.substr(0, Base.find('*'));
  // A shorter whole name ("n" of "n.edf") would be exchanged wherever it stands in the name.
  return Beginning.size() >= 5 ? Beginning : std::string();
}

TXMLNode ListElement(TQVXMLLayout& Document, const char* Name) {
  TXMLNode Root = Document.GetDocumentElement();
  TXMLNode List = FindLayoutChild(Document, Root, Name);
  return List != nullptr ? List : Document.AddElement(Root, Name);
}

// Elements and texts of Source (a node of From) copied under Parent of To.
void CopyElement(TXMLDOMDocument& From, TXMLNode Source, TXMLDOMDocument& To, TXMLNode Parent) {
  TXMLNode Copy = To.AddElement(Parent, XMLNodeName(Source));
  for (TXMLNode Child = From.GetFirstChild(Source, AnyNodeType); Child != nullptr;
       Child = From.GetNextSibling(Child, AnyNodeType)) {
    if (XMLNodeType(Child) == NODE_ELEMENT) {
      CopyElement(From, Child, To, Copy);
    } else if (XMLNodeType(Child) == NODE_TEXT || XMLNodeType(Child) == NODE_CDATA_SECTION) {
      To.AddChild(Copy, XMLNodeValue(Child), "", NODE_TEXT);
    }
  }
}

}  // namespace

int32_t CombinationFileIndex(const std::string& Combination) {
  const std::string Text = Trim(Combination);
  const size_t Colon = Text.find(":(");
  if (Colon == std::string::npos || Colon == 0 || Colon > 9) return -1;
  const std::string_view Digits(Text.data(), Colon);
  for (const char C : Digits) {
    if (!IsDigitChar(C)) return -1;
  }
  int32_t Index = -1;
  return TryStrToInt(Digits, Index) ? Index : -1;
}

std::string RedirectedScoringFileName(TQVXMLLayout& Incoming, TQVXMLLayout& Current,
                                      const std::string& ScoringFileName) {
  std::vector<std::string> CurrentNames, IncomingNames;
  Current.SelectNodeTexts("//FileName", CurrentNames);
  Incoming.SelectNodeTexts("//FileName", IncomingNames);
  const std::string P1 = SharedNameBeginning(CurrentNames);
  const std::string P2 = SharedNameBeginning(IncomingNames);
  if (P1.empty() || P2.empty()) return ScoringFileName;
  const std::string Name = NormalizePathDelimiters(ScoringFileName);
  return ExtractFilePath(Name) + ReplaceAllIgnoringCase(ExtractFileName(Name), P1, P2);
}

bool RedirectLayoutScoringFile(TQVXMLLayout& Incoming, TQVXMLLayout& Current, const std::string& ScoringFileName,
                               int32_t ScoringFileIndex, const std::string& ManualAnalysisFolder) {
  const std::string NewName = RedirectedScoringFileName(Incoming, Current, ScoringFileName);
  const TXMLNodeList Files =
      LayoutEntries(Incoming, FindLayoutChild(Incoming, Incoming.GetDocumentElement(), "OpenFileList"));
  const std::string Folder = WithSlash(ManualAnalysisFolder);
  std::vector<bool> InFolder(Files.size(), false);
  for (size_t I = 0; I < Files.size(); ++I) {
    const std::string Name = ReadLayoutText(Incoming, FindLayoutChild(Incoming, Files[I], "FileName"));
    // The folder itself under any name that leads to it, never a name that differs in letter case.
    InFolder[I] = !Folder.empty() && IsSameFileOrName(ExtractFilePath(NormalizePathDelimiters(Name)), Folder);
  }

  // Each reference of a hypnogram row or a tagged link to a file counts, twice for a file
  // in the scoring folder.
  std::vector<int32_t> Scores(Files.size(), 0);
  for (const char* Path : {HypnogramCombinations, TaggedLinkCombinations}) {
    for (TXMLNode Node : Incoming.SelectNodes(Path, nullptr)) {
      const int32_t Index = CombinationFileIndex(Incoming.GetNodeText(Node, ""));
      if (Index < 0 || static_cast<size_t>(Index) >= Files.size()) continue;
      Scores[static_cast<size_t>(Index)] += InFolder[static_cast<size_t>(Index)] ? 2 : 1;
    }
  }
  size_t Best = 0;
  for (size_t I = 1; I < Scores.size(); ++I) {
    if (Scores[I] > Scores[Best]) Best = I;
  }
  if (!Scores.empty() && Scores[Best] > 0) {
    TXMLNode FileName = FindLayoutChild(Incoming, Files[Best], "FileName");
    if (FileName == nullptr) FileName = Incoming.AddElement(Files[Best], "FileName");
    Incoming.SetNodeText(FileName, NewName);
    return true;
  }

  // No file of the incoming layout holds the scoring: the screen's hypnogram window comes along.
  const TXMLNodeList Windows = Current.SelectNodes(HypnogramWindows, nullptr);
  TXMLNode Carried = Windows.size() == 1 ? Windows.front() : nullptr;
  for (size_t I = 0; Carried == nullptr && I < Windows.size(); ++I) {
    for (TXMLNode Node : Current.SelectNodes(UntaggedHypnogramCombinations, Windows[I])) {
      if (CombinationFileIndex(Current.GetNodeText(Node, "")) == ScoringFileIndex) {
        Carried = Windows[I];
        break;
      }
    }
  }
  if (Carried == nullptr) return false;

  TLayoutFile File;
  File.FileName = NewName;
  const TXMLNodeList CurrentFiles =
      LayoutEntries(Current, FindLayoutChild(Current, Current.GetDocumentElement(), "OpenFileList"));
  if (ScoringFileIndex >= 0 && static_cast<size_t>(ScoringFileIndex) < CurrentFiles.size()) {
    Current.GetChildTexts(
        FindLayoutChild(Current, CurrentFiles[static_cast<size_t>(ScoringFileIndex)], "SignalLabelList"), "SignalLabel",
        File.SignalLabels);
  }
  TXMLNode FileList = ListElement(Incoming, "OpenFileList");
  const auto NewIndex = static_cast<int32_t>(LayoutEntries(Incoming, FileList).size());
  WriteLayoutFileNode(Incoming, FileList, File);
  if (NewIndex != ScoringFileIndex) {
    const std::string Prefix = std::to_string(ScoringFileIndex) + ":(";
    for (TXMLNode Node : Current.SelectNodes(".//Combination[starts-with(.,\"" + Prefix + "\")]", Carried)) {
      const std::string Text = Current.GetNodeText(Node, "");
      Current.SetNodeText(Node, std::to_string(NewIndex) + Text.substr(Prefix.size() - 2));
    }
  }
  CopyElement(Current, Carried, Incoming, ListElement(Incoming, "TimeWindowList"));
  return true;
}

}  // namespace quorvel
