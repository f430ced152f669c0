// The program's text tools for 8-bit texts: trimming, padding and character
// tests, cutting tokens off a text, scanning a text at a position (the building
// blocks of the date-time parser), command-line switches and CSV lines.
// Positions are 0-based byte indices; letter case is compared over ASCII only.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/Locale.h"

namespace quorvel {

// A set of 8-bit characters.
class TCharSet {
 public:
  TCharSet() = default;
  // The characters of Chars.
  explicit TCharSet(std::string_view Chars) {
    for (char C : Chars) Include(C);
  }
  // The characters First..Last (by code).
  static TCharSet Range(char First, char Last) {
    TCharSet R;
    for (unsigned C = static_cast<unsigned char>(First); C <= static_cast<unsigned char>(Last); ++C) R.FBits.set(C);
    return R;
  }
  TCharSet& Include(char C) {
    FBits.set(static_cast<unsigned char>(C));
    return *this;
  }
  TCharSet operator+(const TCharSet& Other) const {
    TCharSet R = *this;
    R.FBits |= Other.FBits;
    return R;
  }
  bool Contains(char C) const { return FBits.test(static_cast<unsigned char>(C)); }
  bool Empty() const { return FBits.none(); }

 private:
  std::bitset<256> FBits;
};

// ---------------------------------------------------------------------------
// Building and testing
// ---------------------------------------------------------------------------

// S without the blanks and control characters (codes 0..32) at both ends, at the
// start only, or at the end only.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

// S padded on the right with blanks to exactly N characters, or cut to N.
std::string PadRight(std::string_view S, int32_t N);
// N copies of Ch; empty for N <= 0. Spaces: N blanks.
std::string CharString(char Ch, int32_t N);
std::string Spaces(int32_t N);
// The first / last character; code 0 for an empty text.
char FirstChar(std::string_view S);
char LastChar(std::string_view S);

bool IsDigitChar(char C);                                     // "0".."9"
bool IsLetterChar(char C);                                    // "A".."Z", "a".."z"
bool IsAlphaNumChar(char C);                                  // either
bool IsAlphaNumStr(std::string_view S);                       // every character is one (true for "")
bool AllCharsInSet(std::string_view S, const TCharSet& Set);  // true for ""
bool IsPrintableASCII(std::string_view S);                    // every character in 32..126
// Removing trailing blanks gives the same as removing blanks at both ends.
bool HasNoLeadingBlank(std::string_view S);

// A and B are equal ignoring ASCII letter case.
bool SameText(std::string_view A, std::string_view B);
// S with the ASCII letters upper-cased; other bytes (UTF-8 sequences too) unchanged.
std::string UpperCase(std::string_view S);
// S between double quotes (no escaping).
std::string QuoteStr(std::string_view S);
// When Q is not code 0 and S begins and ends with Q: S without its first and
// last character (a text that is only Q becomes empty); else S.
std::string UnquoteChar(std::string_view S, char Q);
std::string UnquoteStr(std::string_view S);

// Index of the first entry equal to S ignoring ASCII letter case, -1 when none.
int32_t IndexOfText(std::string_view S, const std::vector<std::string>& Strings);
int32_t CountChar(char Ch, std::string_view S);
// Non-overlapping occurrences, searched left to right; 0 for an empty Sub.
int32_t CountSubstrings(std::string_view S, std::string_view Sub);
// Text + "\r\n" + Line; just Line when Text is empty.
std::string AppendLine(std::string_view Text, std::string_view Line);

// ---------------------------------------------------------------------------
// Cutting tokens (each changes the text it is given)
// ---------------------------------------------------------------------------

// Token := the text before the first character of S that is in Delimiters (with
// that delimiter when ExcludeDelimiter is false), trimmed; S loses everything up
// to and including the delimiter. Without a delimiter in S: Token := S trimmed,
// S := "". With empty Delimiters: Token := S trimmed, S unchanged.
void NextToken(std::string& S, std::string_view Delimiters, bool ExcludeDelimiter, std::string& Token);
// The same for 16-bit texts.
void NextTokenW(std::u16string& S, std::u16string_view Delimiters, bool ExcludeDelimiter, std::u16string& Token);
// Like NextToken, but delimiters between Quote characters do not count, and a
// doubled Quote inside quotes is one literal quote. With StripQuotes, a Token
// that begins and ends with Quote loses those two (doubled quotes stay doubled).
void NextQuotedToken(std::string& S, std::string_view Delimiters, char Quote, bool StripQuotes, bool ExcludeDelimiter,
                     std::string& Token);
// Returns the first N characters and removes them from S (all of S when it is
// not longer; nothing when N <= 0).
std::string CutLeft(std::string& S, int32_t N);
// Token := the trimmed text after the last delimiter, S := the text before it;
// without a delimiter: Token := S trimmed, S := "".
void CutLastToken(std::string& S, std::string_view Delimiters, std::string& Token);
// Without a double quote in S: Text := S, S := "". Else Text := the characters
// after the first double quote up to the next one (to the end when none); S loses
// everything up to the closing quote and the one character after it. With
// Requote, Text is put between double quotes again.
void ExtractQuotedText(std::string& S, bool Requote, std::string& Text);
// From Pos, finds the next Open character; Text := the characters after it up to
// the next Close character; Pos := the index after that Close (S.size() when there
// is none). With Include, Text := Open + Text + Close. When Pos is beyond the end
// or no Open character follows: Text := "", Pos unchanged.
void ExtractEnclosed(std::string_view S, char Open, char Close, std::string& Text, bool Include, size_t& Pos);

// ---------------------------------------------------------------------------
// Scanning at a position (nothing skips blanks)
// ---------------------------------------------------------------------------

// Reads the characters from Pos that are in Chars (an empty set accepts any),
// at most MaxCount when MaxCount > 0 (MaxCount < 0: no limit; MaxCount = 0 always
// fails). Fails when nothing was read, or when MinCount >= 0 and fewer than
// MinCount were read; on success Token is the text read and Pos moves past it.
bool ScanChars(std::string_view S, size_t& Pos, const TCharSet& Chars, int32_t MaxCount, int32_t MinCount,
               std::string& Token);
// Whether S continues at Pos with Word (ignoring ASCII case when asked); on
// success Pos moves past it.
bool MatchTextAt(std::string_view S, size_t& Pos, std::string_view Word, bool IgnoreCase);
// The first of Words, in order, that MatchTextAt finds at Pos ignoring case;
// Index is its index in Words (-1 when none).
bool MatchOneOfAt(const std::vector<std::string>& Words, std::string_view S, int32_t& Index, size_t& Pos);
// ScanChars with "+" and "0".."9"; the text must be a number 0..65535.
bool ScanWord(std::string_view S, size_t& Pos, uint16_t& Value, int32_t MaxCount, int32_t MinCount);
// ScanChars with "+", "-", "0".."9", "E", "e" and FS's decimal separator; the text
// must be a number under FS's separators. A failing scan may have moved Pos.
bool ScanFloat(std::string_view S, size_t& Pos, long double& Value, int32_t MaxCount, int32_t MinCount,
               const TFormatSettings& FS);

// ---------------------------------------------------------------------------
// Command-line switches (entries of a list such as the program's parameters)
// ---------------------------------------------------------------------------

// True when an entry begins with a character of Prefixes (any character when
// Prefixes is empty) followed by Name (compared over the length of Name); the
// first such entry is deleted when Delete is set.
bool FindCmdSwitch(std::vector<std::string>& List, std::string_view Name, std::string_view Prefixes, bool IgnoreCase,
                   bool Delete);
// FindCmdSwitch with the prefixes "-" and "/".
bool FindDashSlashSwitch(std::vector<std::string>& List, std::string_view Name, bool IgnoreCase, bool Delete);
// The value of the first entry made of a prefix, Name and a non-empty value:
// with empty Separators the rest after the name, else the text after a
// separator character that directly follows the name. Default when none
// matches. The matching entry is deleted when Delete is set.
std::string GetSwitchValueEx(std::vector<std::string>& List, std::string_view Name, std::string_view Prefixes,
                             std::string_view Default, bool Delete, bool IgnoreCase, std::string_view Separators);
// GetSwitchValueEx with the prefixes "-" and "/", case ignored and the
// separators ":" and "=" ("/template:day.xml", "-template=day.xml").
std::string GetSwitchValue(std::vector<std::string>& List, std::string_view Name, std::string_view Default,
                           bool Delete);

// ---------------------------------------------------------------------------
// Lists and CSV
// ---------------------------------------------------------------------------

// The lines as an array (empty for no list).
TDynStringArray StringsToDynArray(const std::vector<std::string>* Strings);
// Replaces the lines by the entries.
void DynArrayToStrings(const TDynStringArray& A, std::vector<std::string>& Strings);
// The fields of one CSV line, one per line of the result (joined by "\r\n").
// Fields are double-quoted (doubled quotes inside stay doubled) or plain; a lone
// separator gives an empty field, a separator at the end no further field.
std::string SplitCSVLine(std::string_view Line, char Separator);

}  // namespace quorvel
