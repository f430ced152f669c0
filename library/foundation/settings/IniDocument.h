// The in-memory INI document that the settings stores, the site settings and the
// settings upgrade read and write: sections in document order, each with its lines in
// order. Section and key lookups ignore (ASCII) letter case and the first match wins.
// Lookups go through a hash index of the section names and, for a section of more than a
// few lines, of its key names, so that reading, writing and looking up stay linear in the
// document however many sections or keys it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

// The line break of written INI texts (the settings files were always CR LF files).
inline constexpr std::string_view IniLineBreak = "\r\n";

// A and B are equal when ASCII letters are compared without regard to case.
bool SameTextAscii(std::string_view A, std::string_view B);
// Prefix is the start of S, compared as SameTextAscii does.
bool StartsTextAscii(std::string_view Prefix, std::string_view S);

// Whether a key can be written as it stands and reads back as the same key: no CR or
// LF anywhere (they would start new lines, and so new sections or keys), a name that
// is not empty, holds no "=", does not begin with ";" and does not make the line look
// like a section header ("[" at its start, "]" at its end).
bool IsWritableIniEntry(std::string_view Section, std::string_view Name, std::string_view Value);

// Splits Text into lines at CR LF, LF or CR; a last line without a break counts, an
// empty text has no lines.
std::vector<std::string> SplitTextLines(std::string_view Text);
// Every line followed by IniLineBreak.
std::string JoinTextLines(const std::vector<std::string>& Lines);

class TIniDocument {
 public:
  // One line of a section: a key (Name = Value) or any other text, kept as it was read.
  struct TLine {
    bool IsKey = false;
    std::string Name;  // the key's name, or the whole trimmed text of another line
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };

  // Reading rules: every line is trimmed of surrounding blanks; empty lines and lines
  // beginning with ";" are skipped; "[Name]" opens a section (a later header of the
  // same name continues the first one); other lines before the first section are
  // ignored; in a section, a line with a non-empty name before its first "=" is a key
  // (name and value trimmed), any other line is kept as text. A UTF-8 byte-order mark
  // at the very start is skipped.
  static TIniDocument FromText(std::string_view Text);
  static TIniDocument FromLines(const std::vector<std::string>& Lines);

  // For each section: "[Name]", its lines, one empty line.
  std::vector<std::string> Lines() const;
  // Those lines, each followed by IniLineBreak (made without the list of lines).
  std::string Text() const;

  const std::vector<TSection>& Sections() const { return FSections; }
  bool Empty() const { return FSections.empty(); }
  void Clear();

  // Index of the first section of that name; -1 when there is none.
  int FindSection(std::string_view Section) const;
  bool HasSection(std::string_view Section) const { return FindSection(Section) >= 0; }
  // The value of the first key of that name in the section.
  bool ReadString(std::string_view Section, std::string_view Name, std::string& Value) const;
  bool HasKey(std::string_view Section, std::string_view Name) const;
  // Replaces the line of an existing key (the name takes the case given here), else
  // appends the key to its section; a missing section is appended to the document.
  // The caller checks IsWritableIniEntry.
  void WriteString(std::string_view Section, std::string_view Name, std::string_view Value);
  // Removes every line of that key from the section; true when one was there.
  bool DeleteKey(std::string_view Section, std::string_view Name);
  // Removes the section with its lines; true when it was there.
  bool EraseSection(std::string_view Section);
  // Removes every section of these names in one pass; the number removed.
  size_t EraseSections(const std::vector<std::string>& Sections);
  // Removes every line of these keys from the section in one pass; the number of lines removed.
  size_t DeleteKeys(std::string_view Section, const std::vector<std::string>& Names);

  std::vector<std::string> SectionNames() const;
  // The names of the section's keys in order, each name once (its first line).
  std::vector<std::string> KeyNames(std::string_view Section) const;

  // The hash of a name with ASCII letters folded.
  static size_t FoldedHash(std::string_view Name) noexcept;

 private:
  // Names hashed and compared with ASCII letters folded; looked up by any string_view.
  struct TFoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view Name) const noexcept;
  };
  struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const noexcept { return SameTextAscii(A, B); }
  };
  using TNameIndex = std::unordered_map<std::string, size_t, TFoldedHash, TFoldedEqual>;
  // A section of up to this many lines is searched line by line; a longer one has a key index.
  static constexpr size_t IndexedFromLines = 9;

  // One line of text (not yet trimmed) read into the document; Current is the section
  // being read (-1 before the first).
  void ReadLine(std::string_view Raw, int& Current);
  // The index of the section, or of its first key line of that name; -1 when none.
  int FindKeyLine(size_t Section, std::string_view Name) const;
  size_t AppendSection(std::string Name);
  void AppendLine(size_t Section, TLine Line);
  void RebuildSectionIndex();
  void RebuildKeyIndex(size_t Section);
  static TNameIndex FoldedSet(const std::vector<std::string>& Names);

  std::vector<TSection> FSections;
  TNameIndex FSectionIndex;
  // For each section (same order as FSections), its key names once it has more than a few lines.
  std::vector<TNameIndex> FKeyIndex;
};

// A read-only index of an INI text: the sections and keys that TIniDocument::FromText would
// read from it (the same rules: a later header of a section continues the first one, the
// first key of a name wins), found as places in the text instead of copies, so that a large
// file is read at a small multiple of its size. The text must outlive the index.
class TIniTextIndex {
 public:
  explicit TIniTextIndex(std::string_view Text);

  // The sections in the order of their first headers.
  std::vector<std::string> SectionNames() const;
  // The names of the section's keys in order, each name once (its first line).
  std::vector<std::string> KeyNames(std::string_view Section) const;
  // The value of the first key of that name in the section.
  bool ReadString(std::string_view Section, std::string_view Name, std::string& Value) const;

 private:
  struct TFoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view Name) const noexcept;
  };
  struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const noexcept { return SameTextAscii(A, B); }
  };
  using TViewIndex = std::unordered_map<std::string_view, size_t, TFoldedHash, TFoldedEqual>;
  // A key line: where its name and its value lie in the text.
  struct TKey {
    uint64_t Name = 0;
    uint64_t Value = 0;
    uint32_t NameLength = 0;
    uint32_t ValueLength = 0;
  };
  struct TSection {
    std::string_view Name;
    size_t FirstKey = 0;  // its keys are FKeys[FirstKey .. FirstKey + KeyCount - 1], in text order
    size_t KeyCount = 0;
  };
  // A section of up to this many keys is searched key by key; a longer one has an index.
  static constexpr size_t IndexedFromKeys = 9;

  std::string_view KeyName(const TKey& Key) const { return FText.substr(Key.Name, Key.NameLength); }
  // The first key of that name in section S; -1 when none.
  int64_t FindKey(size_t S, std::string_view Name) const;

  std::string_view FText;
  std::vector<TSection> FSections;
  std::vector<TKey> FKeys;
  TViewIndex FSectionIndex;
  // Indexes of the sections of more than a few keys: key name to its first key.
  std::unordered_map<size_t, TViewIndex> FKeyIndex;
};

}  // namespace quorvel
