// Reading, writing and editing the in-memory INI document.
#include "foundation/settings/IniDocument.h"

#include <algorithm>

#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Parses INI text into sections and lines that can be edited and written back, and indexes such
// text for reading alone. ParseLine decides what a line is for both TIniDocument and
// TIniTextIndex, so the two read a text by the same rules. TIniDocument holds its own strings,
// plus a section index and, for long sections, a key index that must follow its edits.
// TIniTextIndex holds only views and offsets, so the text given to it must outlive it. Names match
// with ASCII letters folded, and among equal keys of a section the first is the one found.
char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Takes in tabs and the other control characters. Without the cast, UTF-8 bytes from 0x80 up would
// be negative where char is signed and count as blank.
bool Blank(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string_view TrimmedView(std::string_view S) {
  while (!S.empty() && Blank(S.front())) S.remove_prefix(1);
  while (!S.empty() && Blank(S.back())) S.remove_suffix(1);
  return S;
}

// What one line of an INI text is, by the reading rules of TIniDocument::FromText: nothing
// (empty or a comment), a section header (Name), a key (Name, Value) or other text (Name:
// the trimmed line).
struct TParsedLine {
  enum TKind { Nothing, Section, Key, Text } Kind = Nothing;
  // Both views point into the line that was parsed and last only as long as its characters.
  std::string_view Name;
  std::string_view Value;
};

TParsedLine ParseLine(std::string_view Raw) {
  const std::string_view Line = TrimmedView(Raw);
  if (Line.empty() || Line.front() == ';') return {};
  // Tested before the "=", so "[a=b]" is a section named "a=b" and not a key.
  if (Line.front() == '[' && Line.back() == ']' && Line.size() >= 2) {
    return {TParsedLine::Section, TrimmedView(Line.substr(1, Line.size() - 2)), {}};
  }
  // Only the first "=" separates: "Filter = a=b" gives the name "Filter" and the value "a=b".
  const size_t Eq = Line.find('=');
  std::string_view Name = Eq == std::string_view::npos ? std::string_view() : Line.substr(0, Eq);
  while (!Name.empty() && Blank(Name.back())) Name.remove_suffix(1);
  // Covers a line without "=" as well as one like "=x". It must stay before the next step, which
  // counts on Eq being a real position.
  if (Name.empty()) return {TParsedLine::Text, Line, {}};
  std::string_view Value = Line.substr(Eq + 1);
  while (!Value.empty() && Blank(Value.front())) Value.remove_prefix(1);
  return {TParsedLine::Key, Name, Value};
}

// Calls Visit with every line of Text as SplitTextLines finds them, after a UTF-8
// byte-order mark at its very start.
template <typename TVisit>
void ForEachLine(std::string_view Text, TVisit&& Visit) {
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  // Left in place, the mark would stand before the "[" of a header on the first line, and that
  // section would not be recognised.
  if (Text.substr(0, Bom.size()) == Bom) Text.remove_prefix(Bom.size());
  size_t Start = 0;
  size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      Visit(Text.substr(Start, I - Start));
      // "\r\n" is one break, and a lone "\r" or "\n" is one too.
      I += (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ? 2 : 1;
      Start = I;
    } else {
      ++I;
    }
  }
  // Text after the last break counts only if there is some: "a\n" is one line, "a\n\n" is two, the
  // second empty.
  if (Start < Text.size()) Visit(Text.substr(Start));
}

}  // namespace

// Bytes outside A to Z must match exactly, so accented letters in UTF-8 differ by case. FoldedHash
// folds with the same AsciiLower; names equal here must also hash alike, or the indexes would miss
// them.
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
  // With such a name the line would be no key, be split at an earlier "=" or be taken for a
  // comment.
  if (TrimmedName.empty() || Name.find('=') != std::string_view::npos || TrimmedName.front() == ';') return false;
  // "[x" = "y]" would be read back as the section header "[x=y]".
  const std::string TrimmedValue = TrimRight(Value);
  return !(TrimmedName.front() == '[' && !TrimmedValue.empty() && TrimmedValue.back() == ']');
}

// Breaks lines as ForEachLine does, so a change to either loop belongs in both. It returns copies
// and leaves a byte-order mark in the first line.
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
  // The last line gets its break too, so an empty last line is not lost when the text is split
  // again.
  for (const std::string& Line : Lines) {
    Text += Line;
    Text += IniLineBreak;
  }
  return Text;
}

TIniDocument TIniDocument::FromText(std::string_view Text) {
  // The lines as SplitTextLines finds them, read where they stand.
  TIniDocument Doc;
  // No section yet: keys and other text before the first header are dropped by ReadLine.
  int Current = -1;
  ForEachLine(Text, [&](std::string_view Line) { Doc.ReadLine(Line, Current); });
  return Doc;
}

TIniDocument TIniDocument::FromLines(const std::vector<std::string>& Lines) {
  TIniDocument Doc;
  int Current = -1;
  for (const std::string& Raw : Lines) Doc.ReadLine(Raw, Current);
  return Doc;
}

void TIniDocument::ReadLine(std::string_view Raw, int& Current) {
  const TParsedLine Line = ParseLine(Raw);
  switch (Line.Kind) {
    case TParsedLine::Nothing: return;
    case TParsedLine::Section:
      // A repeated header continues the section it names: "[A]", "x=1", "[B]", "y=2", "[a]", "z=3"
      // leaves A with x and z, and B with y.
      Current = FindSection(Line.Name);
      if (Current < 0) Current = static_cast<int>(AppendSection(std::string(Line.Name)));
      return;
    case TParsedLine::Key:
      // A repeated key is appended as well. Lookups find the first one, and the others stay in the
      // text when it is written out.
      if (Current >= 0)
        AppendLine(static_cast<size_t>(Current), TLine{true, std::string(Line.Name), std::string(Line.Value)});
      return;
    case TParsedLine::Text:
      if (Current >= 0) AppendLine(static_cast<size_t>(Current), TLine{false, std::string(Line.Name), {}});
      return;
  }
}

// Gives the same lines as Text, which builds them straight into one string; a change of layout has
// to be made in both. Comments and the blanks around "=" are gone, as reading does not keep them.
std::vector<std::string> TIniDocument::Lines() const {
  std::vector<std::string> Result;
  for (const TSection& S : FSections) {
    Result.push_back("[" + S.Name + "]");
    for (const TLine& L : S.Lines) Result.push_back(L.IsKey ? L.Name + "=" + L.Value : L.Name);
    Result.emplace_back();
  }
  return Result;
}

std::string TIniDocument::Text() const {
  size_t Size = 0;
  for (const TSection& S : FSections) {
    // Two for the brackets and two breaks, for the header and the empty line that ends the
    // section. The lines below count an "=" even when they are no key, so the sum may be slightly
    // high but never too low.
    Size += S.Name.size() + 2 + 2 * IniLineBreak.size();
    for (const TLine& L : S.Lines) Size += L.Name.size() + 1 + L.Value.size() + IniLineBreak.size();
  }
  std::string Result;
  Result.reserve(Size);
  for (const TSection& S : FSections) {
    Result.append("[").append(S.Name).append("]").append(IniLineBreak);
    for (const TLine& L : S.Lines) {
      Result.append(L.Name);
      if (L.IsKey) Result.append("=").append(L.Value);
      Result.append(IniLineBreak);
    }
    Result.append(IniLineBreak);
  }
  return Result;
}

void TIniDocument::Clear() {
  // FKeyIndex runs parallel to FSections and FSectionIndex holds positions in it, so the three are
  // emptied together.
  FSections.clear();
  FSectionIndex.clear();
  FKeyIndex.clear();
}

size_t TIniDocument::FoldedHash(std::string_view Name) noexcept {
  // FNV-1a over the folded bytes.
  size_t Hash = 14695981039346656037ULL;
  for (const char C : Name) {
    Hash ^= static_cast<unsigned char>(AsciiLower(C));
    Hash *= 1099511628211ULL;
  }
  return Hash;
}

size_t TIniDocument::TFoldedHash::operator()(std::string_view Name) const noexcept { return FoldedHash(Name); }

// The caller has made sure that no section has this name, since emplace would keep the old
// position. The name is copied into the index before it is moved away, and FKeyIndex grows along
// so that both vectors share their positions.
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
  // A short section has no index. The line that reaches IndexedFromLines brings in all keys so far
  // at once; after that each new key is added singly, and emplace keeps the earlier line of a
  // repeated name.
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
  // Assigned even when empty: a section that deletions have made short again must lose its
  // outdated line numbers.
  FKeyIndex[Section] = std::move(Index);
}

TIniDocument::TNameIndex TIniDocument::FoldedSet(const std::vector<std::string>& Names) {
  // Used as a set; the stored 0 means nothing.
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
  // The same limit as in AppendLine and RebuildKeyIndex. With a higher limit there, a section in
  // between would be looked up in an empty index.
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
  // The line keeps its place and takes over the letter case of Name. The index needs no update,
  // because the line number is unchanged and the hash ignores ASCII case.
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
  // Takes out every line with a doomed name, as a repeated key would otherwise come to light with
  // its later value. Other text stays, and the order is kept.
  const auto It = std::remove_if(Lines.begin(), Lines.end(),
                                 [&](const TLine& L) { return L.IsKey && Doomed.find(L.Name) != Doomed.end(); });
  // Counts lines, not names: a key that stood twice adds 2.
  const auto Removed = static_cast<size_t>(Lines.end() - It);
  Lines.erase(It, Lines.end());
  // The lines behind a removed one have moved up, so the stored line numbers no longer hold.
  if (Removed > 0) RebuildKeyIndex(S);
  return Removed;
}

bool TIniDocument::EraseSection(std::string_view SectionName) { return EraseSections({std::string(SectionName)}) > 0; }

size_t TIniDocument::EraseSections(const std::vector<std::string>& Names) {
  const TNameIndex Doomed = FoldedSet(Names);
  size_t Kept = 0;
  for (size_t I = 0; I < FSections.size(); ++I) {
    if (Doomed.find(FSections[I].Name) != Doomed.end()) continue;
    // Closes the gaps in place: when B goes from A, B, C, the last section moves from position 2
    // to 1. Its key index moves with it unchanged, as line numbers count within the section. The
    // test avoids moving a section onto itself.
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
    // FindKeyLine returns the first line of a name, so a repeated key fails this test at its later
    // lines.
    if (Lines[L].IsKey && FindKeyLine(static_cast<size_t>(I), Lines[L].Name) == static_cast<int>(L))
      Names.push_back(Lines[L].Name);
  }
  return Names;
}

// TIniTextIndex

size_t TIniTextIndex::TFoldedHash::operator()(std::string_view Name) const noexcept {
  return TIniDocument::FoldedHash(Name);
}

TIniTextIndex::TIniTextIndex(std::string_view Text) : FText(Text) {
  // Two passes over the text: the first finds the sections and counts their keys, the
  // second puts every key in its section's stretch of one array, so that the keys take
  // no room beyond what they are.
  std::vector<size_t> LineSection;
  // SIZE_MAX stands for no section yet, so keys before the first header are skipped in both
  // passes.
  size_t Current = SIZE_MAX;
  size_t Keys = 0;
  ForEachLine(Text, [&](std::string_view Raw) {
    const TParsedLine Line = ParseLine(Raw);
    if (Line.Kind == TParsedLine::Section) {
      const auto Found = FSectionIndex.find(Line.Name);
      if (Found != FSectionIndex.end()) {
        Current = Found->second;
      } else {
        Current = FSections.size();
        FSectionIndex.emplace(Line.Name, Current);
        FSections.push_back({Line.Name, 0, 0});
      }
    } else if (Line.Kind == TParsedLine::Key && Current != SIZE_MAX) {
      ++FSections[Current].KeyCount;
      ++Keys;
    }
  });
  FSections.shrink_to_fit();
  size_t Next = 0;
  // Turns the counts into starting places: 3, 0 and 2 keys give FirstKey 0, 3 and 3. KeyCount goes
  // back to 0 because the second pass uses it as the fill position and so counts it up again.
  for (TSection& S : FSections) {
    S.FirstKey = Next;
    Next += S.KeyCount;
    S.KeyCount = 0;
  }
  FKeys.resize(Keys);
  Current = SIZE_MAX;
  ForEachLine(Text, [&](std::string_view Raw) {
    const TParsedLine Line = ParseLine(Raw);
    if (Line.Kind == TParsedLine::Section) {
      // Needs no check for a miss, as the first pass has entered each header's name.
      Current = FSectionIndex.find(Line.Name)->second;
    } else if (Line.Kind == TParsedLine::Key && Current != SIZE_MAX) {
      TSection& S = FSections[Current];
      TKey& Key = FKeys[S.FirstKey + S.KeyCount++];
      // Offsets count from the start of Text, a byte-order mark included, since ForEachLine
      // shortens only its own view. They therefore fit FText as it is.
      Key.Name = static_cast<uint64_t>(Line.Name.data() - Text.data());
      Key.NameLength = static_cast<uint32_t>(Line.Name.size());
      Key.Value = static_cast<uint64_t>(Line.Value.data() - Text.data());
      Key.ValueLength = static_cast<uint32_t>(Line.Value.size());
    }
  });
  for (size_t S = 0; S < FSections.size(); ++S) {
    const TSection& Section = FSections[S];
    // Short sections get no entry in FKeyIndex. FindKey has to test the same limit, because its
    // at() relies on the entry being there.
    if (Section.KeyCount < IndexedFromKeys) continue;
    TViewIndex& Index = FKeyIndex[S];
    Index.reserve(Section.KeyCount);
    // emplace keeps the first key of a repeated name, which is also what the search through a
    // short section finds.
    for (size_t K = Section.FirstKey; K < Section.FirstKey + Section.KeyCount; ++K) Index.emplace(KeyName(FKeys[K]), K);
  }
}

int64_t TIniTextIndex::FindKey(size_t S, std::string_view Name) const {
  const TSection& Section = FSections[S];
  if (Section.KeyCount < IndexedFromKeys) {
    for (size_t K = Section.FirstKey; K < Section.FirstKey + Section.KeyCount; ++K)
      if (SameTextAscii(KeyName(FKeys[K]), Name)) return static_cast<int64_t>(K);
    return -1;
  }
  const TViewIndex& Index = FKeyIndex.at(S);
  const auto Found = Index.find(Name);
  return Found == Index.end() ? -1 : static_cast<int64_t>(Found->second);
}

std::vector<std::string> TIniTextIndex::SectionNames() const {
  std::vector<std::string> Names;
  Names.reserve(FSections.size());
  for (const TSection& S : FSections) Names.emplace_back(S.Name);
  return Names;
}

std::vector<std::string> TIniTextIndex::KeyNames(std::string_view SectionName) const {
  std::vector<std::string> Names;
  const auto Found = FSectionIndex.find(SectionName);
  if (Found == FSectionIndex.end()) return Names;
  const size_t S = Found->second;
  const TSection& Section = FSections[S];
  for (size_t K = Section.FirstKey; K < Section.FirstKey + Section.KeyCount; ++K) {
    const std::string_view Name = KeyName(FKeys[K]);
    // Lists a repeated key once, at its first place, with the spelling used there.
    if (FindKey(S, Name) == static_cast<int64_t>(K)) Names.emplace_back(Name);
  }
  return Names;
}

bool TIniTextIndex::ReadString(std::string_view SectionName, std::string_view Name, std::string& Value) const {
  const auto Found = FSectionIndex.find(SectionName);
  if (Found == FSectionIndex.end()) return false;
  const int64_t K = FindKey(Found->second, Name);
  if (K < 0) return false;
  const TKey& Key = FKeys[static_cast<size_t>(K)];
  // A copy, so the result does not depend on the text any longer. When section or key is missing,
  // Value is left as it was.
  Value = std::string(FText.substr(Key.Value, Key.ValueLength));
  return true;
}

}  // namespace quorvel
