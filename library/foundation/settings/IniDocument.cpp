// Reading, writing and editing the in-memory INI document.
#include "foundation/settings/IniDocument.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

std::string LowerAscii(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiLower(C);
  return R;
}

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
  return FromLines(SplitTextLines(Text));
}

TIniDocument TIniDocument::FromLines(const std::vector<std::string>& Lines) {
  TIniDocument Doc;
  TSection* Current = nullptr;
  for (const std::string& Raw : Lines) {
    const std::string Line = Trim(Raw);
    if (Line.empty() || Line.front() == ';') continue;
    if (Line.front() == '[' && Line.back() == ']' && Line.size() >= 2) {
      const std::string Name = Trim(std::string_view(Line).substr(1, Line.size() - 2));
      Current = Doc.Section(Name);
      if (Current == nullptr) {
        Doc.FSections.push_back(TSection{Name, {}});
        Current = &Doc.FSections.back();
      }
      continue;
    }
    if (Current == nullptr) continue;
    const size_t Eq = Line.find('=');
    std::string Name = Eq == std::string::npos ? std::string() : TrimRight(std::string_view(Line).substr(0, Eq));
    if (Name.empty()) {
      Current->Lines.push_back(TLine{false, Line, {}});
    } else {
      Current->Lines.push_back(TLine{true, std::move(Name), TrimLeft(std::string_view(Line).substr(Eq + 1))});
    }
  }
  return Doc;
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

int TIniDocument::FindSection(std::string_view Section) const {
  for (size_t I = 0; I < FSections.size(); ++I) {
    if (SameTextAscii(FSections[I].Name, Section)) return static_cast<int>(I);
  }
  return -1;
}

TIniDocument::TSection* TIniDocument::Section(std::string_view Name) {
  const int I = FindSection(Name);
  return I < 0 ? nullptr : &FSections[static_cast<size_t>(I)];
}

bool TIniDocument::ReadString(std::string_view Section, std::string_view Name, std::string& Value) const {
  const int I = FindSection(Section);
  if (I < 0) return false;
  for (const TLine& L : FSections[static_cast<size_t>(I)].Lines) {
    if (L.IsKey && SameTextAscii(L.Name, Name)) {
      Value = L.Value;
      return true;
    }
  }
  return false;
}

bool TIniDocument::HasKey(std::string_view Section, std::string_view Name) const {
  std::string Ignored;
  return ReadString(Section, Name, Ignored);
}

void TIniDocument::WriteString(std::string_view SectionName, std::string_view Name, std::string_view Value) {
  TSection* S = Section(SectionName);
  if (S == nullptr) {
    FSections.push_back(TSection{std::string(SectionName), {}});
    S = &FSections.back();
  }
  for (TLine& L : S->Lines) {
    if (L.IsKey && SameTextAscii(L.Name, Name)) {
      L.Name = std::string(Name);
      L.Value = std::string(Value);
      return;
    }
  }
  S->Lines.push_back(TLine{true, std::string(Name), std::string(Value)});
}

bool TIniDocument::DeleteKey(std::string_view SectionName, std::string_view Name) {
  TSection* S = Section(SectionName);
  if (S == nullptr) return false;
  const auto It = std::remove_if(S->Lines.begin(), S->Lines.end(),
                                 [&](const TLine& L) { return L.IsKey && SameTextAscii(L.Name, Name); });
  const bool Found = It != S->Lines.end();
  S->Lines.erase(It, S->Lines.end());
  return Found;
}

bool TIniDocument::EraseSection(std::string_view SectionName) {
  const int I = FindSection(SectionName);
  if (I < 0) return false;
  FSections.erase(FSections.begin() + I);
  return true;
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
  std::unordered_set<std::string> Seen;
  for (const TLine& L : FSections[static_cast<size_t>(I)].Lines) {
    if (L.IsKey && Seen.insert(LowerAscii(L.Name)).second) Names.push_back(L.Name);
  }
  return Names;
}

}  // namespace quorvel
