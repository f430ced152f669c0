// Reading, writing and editing the in-memory INI document.
#include "foundation/settings/IniDocument.h"

#include <algorithm>

#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

}  // namespace

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    if (AsciiLower(A[I]) != AsciiLower(B[I])) return false;
  }
  return true;
}

bool StartsTextAscii(std::string_view Prefix, std::string_view S) {
  return S.size() >= Prefix.size() && SameTextAscii(Prefix, S.substr(0, Prefix.size()));
}

bool IsWritableIniEntry(std::string_view Section, std::string_view Name, std::string_view Value) {
  const auto HasBreak = [](std::string_view S) { return S.find_first_of("\r\n") != std::string_view::npos; };
  if (HasBreak(Section) || HasBreak(Name) || HasBreak(Value)) return false;
  const std::string TrimmedName = Trim(Name);
  if (TrimmedName.empty() || Name.find('=') != std::string_view::npos || TrimmedName.front() == ';') return false;
  // "[x" = "y]" would be read back as the section header "[x=y]".
  const std::string TrimmedValue = TrimRight(Value);
  return !(TrimmedName.front() == '[' && !TrimmedValue.empty() && TrimmedValue.back() == ']');
}

std::vector<std::string> SplitTextLines(std::string_view Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.emplace_back(Text.substr(Start, I - Start));
      I += (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ? 2 : 1;
      Start = I;
    } else {
      ++I;
    }
  }
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
  return Lines;
}

std::string JoinTextLines(const std::vector<std::string>& Lines) {
  std::string Text;
  size_t Size = 0;
  for (const std::string& Line : Lines) Size += Line.size() + IniLineBreak.size();
  Text.reserve(Size);
  for (const std::string& Line : Lines) {
    Text += Line;
    Text += IniLineBreak;
  }
  return Text;
}

TIniDocument TIniDocument::FromText(std::string_view Text) {
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  if (Text.substr(0, Bom.size()) == Bom) Text.remove_prefix(Bom.size());
  // The lines as SplitTextLines finds them, read where they stand.
  TIniDocument Doc;
  int Current = -1;
  size_t Start = 0;
  size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      Doc.ReadLine(Text.substr(Start, I - Start), Current);
      I += (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ? 2 : 1;
      Start = I;
    } else {
      ++I;
    }
  }
  if (Start < Text.size()) Doc.ReadLine(Text.substr(Start), Current);
  return Doc;
}

TIniDocument TIniDocument::FromLines(const std::vector<std::string>& Lines) {
  TIniDocument Doc;
  int Current = -1;
  for (const std::string& Raw : Lines) Doc.ReadLine(Raw, Current);
  return Doc;
}

void TIniDocument::ReadLine(std::string_view Raw, int& Current) {
  const auto Blank = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  while (!Raw.empty() && Blank(Raw.front())) Raw.remove_prefix(1);
  while (!Raw.empty() && Blank(Raw.back())) Raw.remove_suffix(1);
  const std::string_view Line = Raw;
  if (Line.empty() || Line.front() == ';') return;
  if (Line.front() == '[' && Line.back() == ']' && Line.size() >= 2) {
    std::string Name = Trim(Line.substr(1, Line.size() - 2));
    Current = FindSection(Name);
    if (Current < 0) Current = static_cast<int>(AppendSection(std::move(Name)));
    return;
  }
  if (Current < 0) return;
  const size_t Eq = Line.find('=');
  std::string Name = Eq == std::string_view::npos ? std::string() : TrimRight(Line.substr(0, Eq));
  if (Name.empty()) {
    AppendLine(static_cast<size_t>(Current), TLine{false, std::string(Line), {}});
  } else {
    AppendLine(static_cast<size_t>(Current), TLine{true, std::move(Name), TrimLeft(Line.substr(Eq + 1))});
  }
}

std::vector<std::string> TIniDocument::Lines() const {
  std::vector<std::string> Result;
  for (const TSection& S : FSections) {
    Result.push_back("[" + S.Name + "]");
    for (const TLine& L : S.Lines) Result.push_back(L.IsKey ? L.Name + "=" + L.Value : L.Name);
    Result.emplace_back();
  }
  return Result;
}

void TIniDocument::Clear() {
  FSections.clear();
  FSectionIndex.clear();
  FKeyIndex.clear();
}

size_t TIniDocument::TFoldedHash::operator()(std::string_view Name) const noexcept {
  // FNV-1a over the folded bytes.
  size_t Hash = 14695981039346656037ULL;
  for (const char C : Name) {
    Hash ^= static_cast<unsigned char>(AsciiLower(C));
    Hash *= 1099511628211ULL;
  }
  return Hash;
}

size_t TIniDocument::AppendSection(std::string Name) {
  const size_t I = FSections.size();
  FSectionIndex.emplace(Name, I);
  FSections.push_back(TSection{std::move(Name), {}});
  FKeyIndex.emplace_back();
  return I;
}

void TIniDocument::AppendLine(size_t Section, TLine Line) {
  std::vector<TLine>& Lines = FSections[Section].Lines;
  Lines.push_back(std::move(Line));
  if (Lines.size() == IndexedFromLines) {
    RebuildKeyIndex(Section);
  } else if (Lines.size() > IndexedFromLines && Lines.back().IsKey) {
    FKeyIndex[Section].emplace(Lines.back().Name, Lines.size() - 1);
  }
}

void TIniDocument::RebuildSectionIndex() {
  FSectionIndex.clear();
  for (size_t I = 0; I < FSections.size(); ++I) FSectionIndex.emplace(FSections[I].Name, I);
}

void TIniDocument::RebuildKeyIndex(size_t Section) {
  TNameIndex Index;
  const std::vector<TLine>& Lines = FSections[Section].Lines;
  if (Lines.size() >= IndexedFromLines) {
    Index.reserve(Lines.size());
    for (size_t I = 0; I < Lines.size(); ++I)
      if (Lines[I].IsKey) Index.emplace(Lines[I].Name, I);
  }
  FKeyIndex[Section] = std::move(Index);
}

TIniDocument::TNameIndex TIniDocument::FoldedSet(const std::vector<std::string>& Names) {
  TNameIndex Set;
  for (const std::string& Name : Names) Set.emplace(Name, 0);
  return Set;
}

int TIniDocument::FindSection(std::string_view Section) const {
  const auto Found = FSectionIndex.find(Section);
  return Found == FSectionIndex.end() ? -1 : static_cast<int>(Found->second);
}

int TIniDocument::FindKeyLine(size_t Section, std::string_view Name) const {
  const std::vector<TLine>& Lines = FSections[Section].Lines;
  if (Lines.size() < IndexedFromLines) {
    for (size_t I = 0; I < Lines.size(); ++I)
      if (Lines[I].IsKey && SameTextAscii(Lines[I].Name, Name)) return static_cast<int>(I);
    return -1;
  }
  const TNameIndex& Index = FKeyIndex[Section];
  const auto Found = Index.find(Name);
  return Found == Index.end() ? -1 : static_cast<int>(Found->second);
}

bool TIniDocument::ReadString(std::string_view Section, std::string_view Name, std::string& Value) const {
  const int I = FindSection(Section);
  if (I < 0) return false;
  const int Line = FindKeyLine(static_cast<size_t>(I), Name);
  if (Line < 0) return false;
  Value = FSections[static_cast<size_t>(I)].Lines[static_cast<size_t>(Line)].Value;
  return true;
}

bool TIniDocument::HasKey(std::string_view Section, std::string_view Name) const {
  const int I = FindSection(Section);
  return I >= 0 && FindKeyLine(static_cast<size_t>(I), Name) >= 0;
}

void TIniDocument::WriteString(std::string_view SectionName, std::string_view Name, std::string_view Value) {
  int I = FindSection(SectionName);
  if (I < 0) I = static_cast<int>(AppendSection(std::string(SectionName)));
  const auto S = static_cast<size_t>(I);
  const int Line = FindKeyLine(S, Name);
  if (Line >= 0) {
    TLine& L = FSections[S].Lines[static_cast<size_t>(Line)];
    L.Name = std::string(Name);
    L.Value = std::string(Value);
    return;
  }
  AppendLine(S, TLine{true, std::string(Name), std::string(Value)});
}

bool TIniDocument::DeleteKey(std::string_view SectionName, std::string_view Name) {
  return DeleteKeys(SectionName, {std::string(Name)}) > 0;
}

size_t TIniDocument::DeleteKeys(std::string_view SectionName, const std::vector<std::string>& Names) {
  const int I = FindSection(SectionName);
  if (I < 0 || Names.empty()) return 0;
  const auto S = static_cast<size_t>(I);
  const TNameIndex Doomed = FoldedSet(Names);
  std::vector<TLine>& Lines = FSections[S].Lines;
  const auto It = std::remove_if(Lines.begin(), Lines.end(),
                                 [&](const TLine& L) { return L.IsKey && Doomed.find(L.Name) != Doomed.end(); });
  const auto Removed = static_cast<size_t>(Lines.end() - It);
  Lines.erase(It, Lines.end());
  if (Removed > 0) RebuildKeyIndex(S);
  return Removed;
}

bool TIniDocument::EraseSection(std::string_view SectionName) { return EraseSections({std::string(SectionName)}) > 0; }

size_t TIniDocument::EraseSections(const std::vector<std::string>& Names) {
  const TNameIndex Doomed = FoldedSet(Names);
  size_t Kept = 0;
  for (size_t I = 0; I < FSections.size(); ++I) {
    if (Doomed.find(FSections[I].Name) != Doomed.end()) continue;
    if (Kept != I) {
      FSections[Kept] = std::move(FSections[I]);
      FKeyIndex[Kept] = std::move(FKeyIndex[I]);
    }
    ++Kept;
  }
  const size_t Removed = FSections.size() - Kept;
  if (Removed == 0) return 0;
  FSections.resize(Kept);
  FKeyIndex.resize(Kept);
  RebuildSectionIndex();
  return Removed;
}

std::vector<std::string> TIniDocument::SectionNames() const {
  std::vector<std::string> Names;
  Names.reserve(FSections.size());
  for (const TSection& S : FSections) Names.push_back(S.Name);
  return Names;
}

std::vector<std::string> TIniDocument::KeyNames(std::string_view SectionName) const {
  std::vector<std::string> Names;
  const int I = FindSection(SectionName);
  if (I < 0) return Names;
  // Each name once, at its first line.
  const std::vector<TLine>& Lines = FSections[static_cast<size_t>(I)].Lines;
  for (size_t L = 0; L < Lines.size(); ++L) {
    if (Lines[L].IsKey && FindKeyLine(static_cast<size_t>(I), Lines[L].Name) == static_cast<int>(L))
      Names.push_back(Lines[L].Name);
  }
  return Names;
}

}  // namespace quorvel
