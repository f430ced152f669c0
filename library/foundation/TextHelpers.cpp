// The text tools: trimming, padding, tokens, scanning, switches and CSV lines.
#include "foundation/TextHelpers.h"

// Works on byte strings by ASCII rules: case folding touches a to z alone, and a blank is a space
// or a control character below it. The cutting functions consume the caller's string, taking a
// token off one end and leaving the remainder for the next call, while the scanning functions
// leave the text alone and move a caller's Pos past what they accept. Switch lookups search a
// caller's list and can remove the entry they find. CSV lines are split by a PCRE2 pattern, and
// the width defined here must come before pcre2.h, which picks its 8-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/Exceptions.h"
#include "foundation/QuotedStretch.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"

namespace quorvel {

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative,
// compare below the space and be trimmed away.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Independent of the locale; bytes outside a to z, those of multi-byte characters included, come
// back unchanged.
char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

bool SameChar(char A, char B, bool IgnoreCase) { return IgnoreCase ? AsciiUpper(A) == AsciiUpper(B) : A == B; }

bool SameText(std::string_view A, std::string_view B, bool IgnoreCase) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (!SameChar(A[i], B[i], IgnoreCase)) return false;
  return true;
}

// The 16-bit counterpart of Trim. char16_t is unsigned, so the comparison needs no cast.
std::u16string TrimW(std::u16string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] <= u' ') ++B;
  while (E > B && S[E - 1] <= u' ') --E;
  return std::u16string(S.substr(B, E - B));
}

}  // namespace

bool SameText(std::string_view A, std::string_view B) { return SameText(A, B, true); }

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiUpper(C);
  return R;
}

// ---------------------------------------------------------------------------
// Building and testing
// ---------------------------------------------------------------------------

std::string QuotedStretch(std::string_view Text, size_t Pos, size_t Around) {
  // A text of up to twice Around is returned whole, without dots, wherever Pos points.
  if (Text.size() <= 2 * Around) return std::string(Text);
  const auto Continues = [&Text](size_t I) {
    // UTF-8 continuation bytes have the form 10xxxxxx. Both ends of the stretch move outwards over
    // them, so that no character is cut in half; the stretch can thus be a few bytes longer than
    // twice Around. The bound makes the forward loop stop at the end of the text.
    return I < Text.size() && (static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80;
  };
  // A Pos beyond the end shows the tail. With 100 ASCII bytes and Around 10, Pos 50 gives bytes 40
  // to 59 with dots on both sides, and Pos 500 becomes 100 and gives the last 10 with dots in
  // front only.
  Pos = std::min(Pos, Text.size());
  size_t From = Pos > Around ? Pos - Around : 0;
  size_t To = std::min(Text.size(), Pos + Around);
  while (From > 0 && Continues(From)) --From;
  while (Continues(To)) ++To;
  return (From > 0 ? "..." : "") + std::string(Text.substr(From, To - From)) + (To < Text.size() ? "..." : "");
}

std::string Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlank(S[B])) ++B;
  return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
  size_t E = S.size();
  while (E > 0 && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(0, E));
}

// Cuts as well as pads, so the result has exactly N bytes: "abc" gives "abc  " for 5 and "ab" for
// 2. Zero or a negative N gives an empty string, and must be caught before the cast to size_t
// turns it into a huge length.
std::string PadRight(std::string_view S, int32_t N) {
  if (N <= 0) return {};
  std::string R(S.substr(0, static_cast<size_t>(N)));
  R.resize(static_cast<size_t>(N), ' ');
  return R;
}

std::string CharString(char Ch, int32_t N) { return N <= 0 ? std::string() : std::string(static_cast<size_t>(N), Ch); }
std::string Spaces(int32_t N) { return CharString(' ', N); }
// An empty text gives the null character, which a caller cannot tell from a text that really
// begins with one.
char FirstChar(std::string_view S) { return S.empty() ? '\0' : S.front(); }
char LastChar(std::string_view S) { return S.empty() ? '\0' : S.back(); }

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }
bool IsLetterChar(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsAlphaNumChar(char C) { return IsDigitChar(C) || IsLetterChar(C); }

// An empty text passes, as it does in AllCharsInSet and IsPrintableASCII: no character fails the
// test.
bool IsAlphaNumStr(std::string_view S) {
  for (char C : S)
    if (!IsAlphaNumChar(C)) return false;
  return true;
}

bool AllCharsInSet(std::string_view S, const TCharSet& Set) {
  for (char C : S)
    if (!Set.Contains(C)) return false;
  return true;
}

// Bytes from 0x80 up fail whichever way char is signed: as negative values they are below 32, as
// positive ones above 126.
bool IsPrintableASCII(std::string_view S) {
  for (char C : S)
    if (C < 32 || C > 126) return false;
  return true;
}

// Both sides lose their trailing blanks, so a difference can come only from the front. A text of
// blanks alone passes, since both sides are then empty.
bool HasNoLeadingBlank(std::string_view S) { return TrimRight(S) == Trim(S); }

std::string QuoteStr(std::string_view S) { return "\"" + std::string(S) + "\""; }

std::string UnquoteChar(std::string_view S, char Q) {
  // Both ends must carry the quote, otherwise the text comes back unchanged. A null Q means no
  // quote character, so nothing is removed.
  if (Q == '\0' || S.empty() || S.front() != Q || S.back() != Q) return std::string(S);
  // A lone quote is front and back at once; it counts as an empty quoted text.
  if (S.size() == 1) return {};
  return std::string(S.substr(1, S.size() - 2));
}

std::string UnquoteStr(std::string_view S) { return UnquoteChar(S, '"'); }

int32_t IndexOfText(std::string_view S, const std::vector<std::string>& Strings) {
  for (size_t i = 0; i < Strings.size(); ++i)
    if (SameText(S, Strings[i], true)) return static_cast<int32_t>(i);
  return -1;
}

int32_t CountChar(char Ch, std::string_view S) {
  int32_t N = 0;
  for (char C : S)
    if (C == Ch) ++N;
  return N;
}

int32_t CountSubstrings(std::string_view S, std::string_view Sub) {
  // An empty Sub would be found at the same place again and again, and the loop below would never
  // end.
  if (Sub.empty()) return 0;
  int32_t N = 0;
  // The search resumes behind each hit, so overlapping ones are not counted: "aa" is found twice
  // in "aaaa", not three times.
  for (size_t P = S.find(Sub); P != std::string_view::npos; P = S.find(Sub, P + Sub.size())) ++N;
  return N;
}

std::string AppendLine(std::string_view Text, std::string_view Line) {
  // The line break goes between lines only, so the first line gets none in front of it.
  if (Text.empty()) return std::string(Line);
  std::string R(Text);
  R += "\r\n";
  R += Line;
  return R;
}

// ---------------------------------------------------------------------------
// Cutting tokens
// ---------------------------------------------------------------------------

namespace {

// The shared body of NextToken and NextQuotedToken once the delimiter index is known.
template <typename Str, typename Trimmer>
void TakeToken(Str& S, size_t DelimiterPos, bool ExcludeDelimiter, Str& Token, Trimmer TrimFn) {
  // Without a delimiter the whole remainder is the last token, and S ends up empty, which tells a
  // calling loop to stop.
  if (DelimiterPos == Str::npos) {
    Token = TrimFn(S);
    S.clear();
    return;
  }
  // The view points into S, so the token must be copied out by TrimFn before S is shortened. From
  // "a; b" with ";" the token is "a", or "a;" when the delimiter is kept, and S becomes " b"
  // either way.
  Token = TrimFn(std::basic_string_view<typename Str::value_type>(S).substr(
      0, ExcludeDelimiter ? DelimiterPos : DelimiterPos + 1));
  S.erase(0, DelimiterPos + 1);
}

}  // namespace

void NextToken(std::string& S, std::string_view Delimiters, bool ExcludeDelimiter, std::string& Token) {
  // With no delimiters given, the token is all of S and S itself is not shortened, unlike the case
  // where none of the given ones occurs.
  if (Delimiters.empty()) {
    Token = Trim(S);
    return;
  }
  TakeToken(S, S.find_first_of(Delimiters), ExcludeDelimiter, Token, [](std::string_view V) { return Trim(V); });
}

void NextTokenW(std::u16string& S, std::u16string_view Delimiters, bool ExcludeDelimiter, std::u16string& Token) {
  if (Delimiters.empty()) {
    Token = TrimW(S);
    return;
  }
  TakeToken(S, S.find_first_of(Delimiters), ExcludeDelimiter, Token, [](std::u16string_view V) { return TrimW(V); });
}

// Delimiters between quotes do not cut: `"a;b";c` with ";" is cut at index 5 and leaves "c" in S.
// A quote that is never closed hides the delimiters after it, so the whole remainder becomes the
// token.
void NextQuotedToken(std::string& S, std::string_view Delimiters, char Quote, bool StripQuotes, bool ExcludeDelimiter,
                     std::string& Token) {
  if (Delimiters.empty()) {
    Token = Trim(S);
  } else {
    size_t DelimiterPos = std::string::npos;
    bool Quoted = false;
    for (size_t i = 0; i < S.size(); ++i) {
      char C = S[i];
      // The quote is tested first, so a Quote that is also listed in Delimiters never cuts.
      if (C == Quote) {
        if (Quoted && i + 1 < S.size() && S[i + 1] == Quote)
          ++i;  // a doubled quote inside quotes is a literal quote
        else
          Quoted = !Quoted;
      } else if (!Quoted && Delimiters.find(C) != std::string_view::npos) {
        DelimiterPos = i;
        break;
      }
    }
    TakeToken(S, DelimiterPos, ExcludeDelimiter, Token, [](std::string_view V) { return Trim(V); });
  }
  // Runs after the trimming, so blanks around the quotes do not matter. A kept delimiter does:
  // `"a;b";` ends in ";" and retains its quotes. Doubled quotes inside stay doubled.
  if (StripQuotes && Token.size() >= 2 && Token.front() == Quote && Token.back() == Quote)
    Token = Token.substr(1, Token.size() - 2);
}

std::string CutLeft(std::string& S, int32_t N) {
  if (N <= 0) return {};
  std::string Head = S.substr(0, static_cast<size_t>(N));
  // Head can be shorter than N when S runs out, and then S ends up empty.
  S.erase(0, Head.size());
  return Head;
}

// Cuts from the end: "a.b.c" with "." gives the token "c" and leaves "a.b", the delimiter
// belonging to neither. When nothing can be cut, all of S becomes the token.
void CutLastToken(std::string& S, std::string_view Delimiters, std::string& Token) {
  size_t P = Delimiters.empty() ? std::string::npos : S.find_last_of(Delimiters);
  if (P == std::string::npos) {
    Token = Trim(S);
    S.clear();
    return;
  }
  Token = Trim(std::string_view(S).substr(P + 1));
  S.erase(P);
}

void ExtractQuotedText(std::string& S, bool Requote, std::string& Text) {
  size_t Open = S.find('"');
  // Without a quote the whole text is handed over as it is, and Requote has no effect.
  if (Open == std::string::npos) {
    Text = S;
    S.clear();
    return;
  }
  size_t Close = S.find('"', Open + 1);
  if (Close == std::string::npos) {
    Text = S.substr(Open + 1);
    S.clear();
  } else {
    Text = S.substr(Open + 1, Close - Open - 1);
    // Besides the closing quote one more character goes, whichever it is, normally the separator:
    // `"ab","c"` has its closing quote at 3, loses 5 characters and leaves `"c"`. Text in front of
    // the opening quote is dropped too.
    S.erase(0, std::min(S.size(), Close + 2));
  }
  if (Requote) Text = QuoteStr(Text);
}

// Pos moves only when Open is found, so an unchanged Pos with an empty Text means there was
// nothing to extract. Nesting is not counted: "(a(b))" from 0 gives "a(b" and Pos 5.
void ExtractEnclosed(std::string_view S, char Open, char Close, std::string& Text, bool Include, size_t& Pos) {
  Text.clear();
  if (Pos >= S.size()) return;
  size_t O = S.find(Open, Pos);
  if (O == std::string_view::npos) return;
  size_t C = S.find(Close, O + 1);
  // Without a Close the text runs to the end of S and Pos lands there; Include then still adds the
  // Close character.
  Text = std::string(S.substr(O + 1, C == std::string_view::npos ? std::string_view::npos : C - O - 1));
  Pos = C == std::string_view::npos ? S.size() : C + 1;
  if (Include) Text = Open + Text + Close;
}

// ---------------------------------------------------------------------------
// Scanning
// ---------------------------------------------------------------------------

bool ScanChars(std::string_view S, size_t& Pos, const TCharSet& Chars, int32_t MaxCount, int32_t MinCount,
               std::string& Token) {
  // Works on a copy of Pos, so a failed scan leaves the caller's Pos and Token as they were.
  size_t i = Pos;
  int32_t Count = 0;
  // An empty set accepts every character, so only the end of S or MaxCount stops the scan.
  while (i < S.size() && (Chars.Empty() || Chars.Contains(S[i]))) {
    // A positive MaxCount stops the scan without failing it, a negative one sets no limit, and
    // zero never succeeds.
    if (MaxCount > 0 && Count >= MaxCount) break;
    if (MaxCount == 0) return false;
    ++i;
    ++Count;
  }
  // At least one character is needed even when MinCount is zero or negative.
  if (Count == 0 || (MinCount >= 0 && Count < MinCount)) return false;
  Token = std::string(S.substr(Pos, i - Pos));
  Pos = i;
  return true;
}

bool MatchTextAt(std::string_view S, size_t& Pos, std::string_view Word, bool IgnoreCase) {
  // Pos is compared first because the subtraction is unsigned and would wrap for a Pos beyond the
  // end.
  if (Pos > S.size() || S.size() - Pos < Word.size()) return false;
  if (!SameText(S.substr(Pos, Word.size()), Word, IgnoreCase)) return false;
  Pos += Word.size();
  return true;
}

// The first entry that matches wins, not the longest: with "min" listed before "minute", the text
// "minute" matches "min" and Pos moves by 3. Longer words must therefore come first.
bool MatchOneOfAt(const std::vector<std::string>& Words, std::string_view S, int32_t& Index, size_t& Pos) {
  for (size_t i = 0; i < Words.size(); ++i) {
    if (MatchTextAt(S, Pos, Words[i], true)) {
      Index = static_cast<int32_t>(i);
      return true;
    }
  }
  Index = -1;
  return false;
}

bool ScanWord(std::string_view S, size_t& Pos, uint16_t& Value, int32_t MaxCount, int32_t MinCount) {
  static const TCharSet Chars = TCharSet("+") + TCharSet::Range('0', '9');
  std::string Token;
  if (!ScanChars(S, Pos, Chars, MaxCount, MinCount, Token) || !IsWordStr(Token)) return false;
  // The cast keeps just 16 bits, so it has to come after the IsWordStr test.
  Value = static_cast<uint16_t>(StrToInt(Trim(Token)));
  return true;
}

bool ScanFloat(std::string_view S, size_t& Pos, long double& Value, int32_t MaxCount, int32_t MinCount,
               const TFormatSettings& FS) {
  // Built on each call, since the decimal separator comes from FS. The thousand separator is not
  // added: with "." and "," as separators, "1,234.5" yields the token "1". The set says nothing
  // about order, so "1-2" is collected whole and left to TryStrToFloat to judge.
  TCharSet Chars = TCharSet("+-Ee") + TCharSet::Range('0', '9');
  Chars.Include(FS.DecimalSeparator);
  std::string Token;
  if (!ScanChars(S, Pos, Chars, MaxCount, MinCount, Token)) return false;
  TFormatSettings Use;
  DefaultFormatSettingsWithSeparators(FS.DecimalSeparator, FS.ThousandSeparator, Use);
  return TryStrToFloat(Token, Value, Use);
}

// ---------------------------------------------------------------------------
// Command-line switches
// ---------------------------------------------------------------------------

namespace {

// The length of the prefix and name at the start of Entry, or npos.
size_t MatchSwitchName(std::string_view Entry, std::string_view Name, std::string_view Prefixes, bool IgnoreCase) {
  // One character more than the name is required, for the prefix. For "-out=x" and "out" the
  // result is 4, where the value part "=x" begins.
  if (Entry.size() < Name.size() + 1) return std::string_view::npos;
  // With no prefixes given, any first character passes as one, but it still has to be there.
  if (!Prefixes.empty() && Prefixes.find(Entry[0]) == std::string_view::npos) return std::string_view::npos;
  if (!SameText(Entry.substr(1, Name.size()), Name, IgnoreCase)) return std::string_view::npos;
  return Name.size() + 1;
}

}  // namespace

// What follows the name is not looked at, so "-out=x" counts as "out". Only the first match is
// reported or deleted.
bool FindCmdSwitch(std::vector<std::string>& List, std::string_view Name, std::string_view Prefixes, bool IgnoreCase,
                   bool Delete) {
  for (size_t i = 0; i < List.size(); ++i) {
    if (MatchSwitchName(List[i], Name, Prefixes, IgnoreCase) != std::string_view::npos) {
      if (Delete) List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool FindDashSlashSwitch(std::vector<std::string>& List, std::string_view Name, bool IgnoreCase, bool Delete) {
  return FindCmdSwitch(List, Name, "-/", IgnoreCase, Delete);
}

std::string GetSwitchValueEx(std::vector<std::string>& List, std::string_view Name, std::string_view Prefixes,
                             std::string_view Default, bool Delete, bool IgnoreCase, std::string_view Separators) {
  for (size_t i = 0; i < List.size(); ++i) {
    size_t N = MatchSwitchName(List[i], Name, Prefixes, IgnoreCase);
    if (N == std::string_view::npos) continue;
    // With no separators the value follows the name directly: "-ofile" gives "file" for "o".
    std::string_view Rest = std::string_view(List[i]).substr(N);
    if (!Separators.empty()) {
      // Also keeps longer names apart: "-output=x" is passed over for "out", since "p" is no
      // separator.
      if (Rest.empty() || Separators.find(Rest[0]) == std::string_view::npos) continue;
      Rest.remove_prefix(1);
    }
    if (Rest.empty()) continue;  // a switch without a value keeps the search going
    // Copied before the erase, because Rest points into the list entry that is about to go.
    std::string Value(Rest);
    if (Delete) List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
    return Value;
  }
  return std::string(Default);
}

// Accepts forms such as "-out=x" and "/OUT:x", ignoring case.
std::string GetSwitchValue(std::vector<std::string>& List, std::string_view Name, std::string_view Default,
                           bool Delete) {
  return GetSwitchValueEx(List, Name, "-/", Default, Delete, true, ":=");
}

// ---------------------------------------------------------------------------
// Lists and CSV
// ---------------------------------------------------------------------------

TDynStringArray StringsToDynArray(const std::vector<std::string>* Strings) {
  return Strings == nullptr ? TDynStringArray() : *Strings;
}

void DynArrayToStrings(const TDynStringArray& A, std::vector<std::string>& Strings) { Strings = A; }

namespace {

// Lets unique_ptr release PCRE2's objects through the library's own function, as TMatchDataDeleter
// does for match data.
struct TCodeDeleter {
  void operator()(pcre2_code* C) const { pcre2_code_free(C); }
};
struct TMatchDataDeleter {
  void operator()(pcre2_match_data* M) const { pcre2_match_data_free(M); }
};

// The CSV field pattern for one separator: a quoted field with doubled quotes, a
// quoted field without quotes, a plain field (each followed by the separator or
// the end), or a single ",". The loops are possessive so that a long unclosed
// quote cannot make the matcher backtrack without end; no match changes by it.
std::unique_ptr<pcre2_code, TCodeDeleter> CompileCSVPattern(char Separator) {
  char Sep[8];
  // Written as a hex escape so that a separator with a meaning in patterns, such as "|" or "]",
  // stands for itself; ";" becomes \x{3b}. The cast to unsigned char holds it to two digits, which
  // Sep has room for; a negative char would give eight.
  std::snprintf(Sep, sizeof Sep, "\\x{%02x}", static_cast<unsigned>(static_cast<unsigned char>(Separator)));
  std::string S(Sep);
  // Alternatives are tried from left to right, so the quoted forms come first and keep a separator
  // inside quotes from ending the field. Text such as `"a"b,` fails both, as no separator follows
  // the closing quote, and is taken as a plain field.
  std::string Pattern =
      "\"(?:[^\"]++|\"\")*+\"(?:" + S + "|$)" + "|\"[^\"]*+\"(?:" + S + "|$)" + "|[^" + S + "]++(?:" + S + "|$)" + "|,";
  int Error = 0;
  PCRE2_SIZE Offset = 0;
  pcre2_code* Code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.c_str()), Pattern.size(), 0, &Error, &Offset, nullptr);
  if (Code == nullptr) throw EProgram("CSV pattern does not compile: " + Pattern);
  return std::unique_ptr<pcre2_code, TCodeDeleter>(Code);
}

}  // namespace

// Returns the fields joined by line breaks: `a,"b,c",d` matches at 0, 2 and 8 and gives the lines
// a, b,c and d.
std::string SplitCSVLine(std::string_view Line, char Separator) {
  // Every caller passes ","; its pattern is compiled once.
  static const std::unique_ptr<pcre2_code, TCodeDeleter> CommaCode = CompileCSVPattern(',');
  std::unique_ptr<pcre2_code, TCodeDeleter> OtherCode;
  const pcre2_code* Code = CommaCode.get();
  if (Separator != ',') {
    OtherCode = CompileCSVPattern(Separator);
    Code = OtherCode.get();
  }
  // Made for each call, since a match writes into it; the compiled pattern is only read and can be
  // shared.
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> Match(pcre2_match_data_create_from_pattern(Code, nullptr));
  std::string Result;
  // A flag is needed because an empty Result does not mean that no field was added: ",b" starts
  // with an empty field and must still get a line break before "b".
  bool First = true;
  PCRE2_SIZE Start = 0;
  const auto* Subject = reinterpret_cast<PCRE2_SPTR>(Line.data());
  while (Start < Line.size()) {
    int RC = pcre2_match(Code, Subject, Line.size(), Start, 0, Match.get(), nullptr);
    // No match and a matching error both end the loop here, and the fields found so far are
    // returned.
    if (RC < 0) break;
    const PCRE2_SIZE* Ovector = pcre2_get_ovector_pointer(Match.get());
    std::string Field(Line.substr(Ovector[0], Ovector[1] - Ovector[0]));
    // Moves on by at least one byte, so that an empty match could not hold the loop in place.
    Start = Ovector[1] > Ovector[0] ? Ovector[1] : Ovector[0] + 1;
    // The match includes the comma that ended the field. For an empty field, as in the middle of
    // "a,,b", the comma is the whole match and an empty string remains.
    if (!Field.empty() && Field.back() == ',') Field.pop_back();
    // A quoted field loses its quotes. A plain field that only begins with a
    // quote (a malformed line) is kept whole rather than losing a character.
    if (Field.size() >= 2 && Field.front() == '"' && Field.back() == '"') Field = Field.substr(1, Field.size() - 2);
    if (!First) Result += "\r\n";
    Result += Field;
    First = false;
  }
  return Result;
}

}  // namespace quorvel
