// Finding the writing calls of a source: a small tokenizer (comments and included names left out, texts kept as one
// token each) and the rules that tell a writing call from a declaration, a reference or a read.
#include "WritingCalls.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <set>
#include <string_view>

namespace quorvel::writingcalls {
namespace {

enum class TTokenKind { Word, Number, Literal, Punct };

// A token; Value points into the source, which outlives the tokens.
struct TSourceToken {
  TTokenKind Kind = TTokenKind::Punct;
  std::string_view Value;
  size_t Begin = 0;
  size_t End = 0;
  int Line = 1;
};

bool IsWordStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0 || C == '_'; }
bool IsWordPart(char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '_'; }

// The source as tokens; Clean is the source with every comment and preprocessor include blanked (line breaks kept),
// for the text of a call.
std::vector<TSourceToken> Tokenize(const std::string& S, std::string& Clean) {
  Clean = S;
  const std::string_view Source(S);
  std::vector<TSourceToken> Tokens;
  int Line = 1;
  bool LineStart = true;
  const auto Blank = [&Clean](size_t From, size_t To) {
    for (size_t I = From; I < To && I < Clean.size(); ++I)
      if (Clean[I] != '\n') Clean[I] = ' ';
  };
  const auto CountLines = [&S, &Line](size_t From, size_t To) {
    Line += static_cast<int>(std::count(S.begin() + static_cast<std::ptrdiff_t>(From),
                                        S.begin() + static_cast<std::ptrdiff_t>(std::min(To, S.size())), '\n'));
  };
  size_t I = 0;
  while (I < S.size()) {
    const char C = S[I];
    if (C == '\n') {
      ++Line;
      ++I;
      LineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(C)) != 0) {
      ++I;
      continue;
    }
    if (C == '/' && I + 1 < S.size() && S[I + 1] == '/') {
      const size_t End = S.find('\n', I);
      const size_t Stop = End == std::string::npos ? S.size() : End;
      Blank(I, Stop);
      I = Stop;
      continue;
    }
    if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      const size_t End = S.find("*/", I + 2);
      const size_t Stop = End == std::string::npos ? S.size() : End + 2;
      Blank(I, Stop);
      CountLines(I, Stop);
      I = Stop;
      continue;
    }
    if (C == '#' && LineStart) {
      // A directive: an include names no call; the words of other directives (a macro's body) are read on.
      size_t J = I + 1;
      while (J < S.size() && (S[J] == ' ' || S[J] == '\t')) ++J;
      if (S.compare(J, 7, "include") == 0) {
        const size_t End = S.find('\n', J);
        const size_t Stop = End == std::string::npos ? S.size() : End;
        Blank(I, Stop);
        I = Stop;
        continue;
      }
      ++I;
      continue;
    }
    LineStart = false;
    TSourceToken T;
    T.Begin = I;
    T.Line = Line;
    if (IsWordStart(C)) {
      size_t J = I;
      while (J < S.size() && IsWordPart(S[J])) ++J;
      const std::string_view Word = Source.substr(I, J - I);
      // A raw text: R"delimiter( ... )delimiter", with any encoding prefix.
      if (J < S.size() && S[J] == '"' && !Word.empty() && Word.back() == 'R' &&
          (Word == "R" || Word == "LR" || Word == "uR" || Word == "UR" || Word == "u8R")) {
        const size_t Open = S.find('(', J);
        const std::string Delimiter = ")" + S.substr(J + 1, Open == std::string::npos ? 0 : Open - J - 1) + "\"";
        const size_t Close = Open == std::string::npos ? std::string::npos : S.find(Delimiter, Open);
        const size_t Stop = Close == std::string::npos ? S.size() : Close + Delimiter.size();
        T.Kind = TTokenKind::Literal;
        T.Value = Source.substr(I, Stop - I);
        T.End = Stop;
        CountLines(I, Stop);
        I = Stop;
        Tokens.push_back(T);
        continue;
      }
      T.Kind = TTokenKind::Word;
      T.Value = Word;
      T.End = J;
      I = J;
      Tokens.push_back(T);
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(C)) != 0 ||
        (C == '.' && I + 1 < S.size() && std::isdigit(static_cast<unsigned char>(S[I + 1])) != 0)) {
      // Digits, letters, digit separators and points; a sign only right after an exponent's letter.
      const auto InNumber = [&S](size_t At) {
        const char D = S[At];
        const bool Sign = (D == '+' || D == '-') && std::string_view("eEpP").find(S[At - 1]) != std::string_view::npos;
        return IsWordPart(D) || D == '.' || D == '\'' || Sign;
      };
      size_t J = I + 1;
      while (J < S.size() && InNumber(J)) ++J;
      T.Kind = TTokenKind::Number;
      T.Value = Source.substr(I, J - I);
      T.End = J;
      I = J;
      Tokens.push_back(T);
      continue;
    }
    if (C == '"' || C == '\'') {
      size_t J = I + 1;
      while (J < S.size() && S[J] != C && S[J] != '\n') J += S[J] == '\\' ? 2 : 1;
      const size_t Stop = std::min(J + 1, S.size());
      T.Kind = TTokenKind::Literal;
      T.Value = Source.substr(I, Stop - I);
      T.End = Stop;
      I = Stop;
      Tokens.push_back(T);
      continue;
    }
    // Punctuation, the longest that fits. ">>" stays two tokens: it closes two template argument lists as often.
    static const char* const Long[] = {"<<=", "->*", "...", "::", "->", "&&", "||", "==", "!=", "<=", ">=", "+=",
                                       "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "++", "--", "<<", ".*"};
    size_t Length = 1;
    if (std::string_view("<>-.:&|=!+*/%^").find(C) != std::string_view::npos) {
      for (const char* P : Long) {
        const std::string_view Op(P);
        if (S.compare(I, Op.size(), Op) == 0) {
          Length = Op.size();
          break;
        }
      }
    }
    T.Kind = TTokenKind::Punct;
    T.Value = Source.substr(I, Length);
    T.End = I + Length;
    I += Length;
    Tokens.push_back(T);
  }
  return Tokens;
}

// The text of Clean from From to To with its spaces folded: no space after an opening or before a closing bracket,
// a comma, a dot or an arrow.
std::string Folded(const std::string& Clean, size_t From, size_t To) {
  std::string Out;
  bool Space = false;
  for (size_t I = From; I < To && I < Clean.size(); ++I) {
    const char C = Clean[I];
    if (std::isspace(static_cast<unsigned char>(C)) != 0) {
      Space = true;
      continue;
    }
    if (Space && !Out.empty()) {
      const char Last = Out.back();
      const bool Drop = Last == '(' || Last == '[' || Last == '.' ||
                        (Last == '>' && Out.size() > 1 && Out[Out.size() - 2] == '-') || C == ')' || C == ']' ||
                        C == ',' || C == ';' || C == '.' || (C == '-' && I + 1 < To && Clean[I + 1] == '>');
      if (!Drop) Out += ' ';
    }
    Space = false;
    Out += C;
  }
  return Out;
}

// The types whose object writes a file when it is made (or runs another program).
const std::set<std::string, std::less<>>& WritingTypes() {
  static const std::set<std::string, std::less<>> Types{
      "TOutputFile",         "TAppendFile",   "TTemporaryFile", "ofstream",   "fstream",
      "basic_ofstream",      "basic_fstream", "wofstream",      "wfstream",   "QSaveFile",
      "QTemporaryFile",      "QLockFile",     "QTemporaryDir",  "QPdfWriter", "QImageWriter",
      "QTextDocumentWriter", "QSettings",     "QPrinter",       "QProcess"};
  return Types;
}

// Qt's classes whose objects are told apart by their names: those of a file (resize cuts or grows it) and those
// that read or write the file they are given a name of.
const std::set<std::string, std::less<>>& QtFileClasses() {
  static const std::set<std::string, std::less<>> Classes{"QFile", "QSaveFile", "QTemporaryFile"};
  return Classes;
}
const std::set<std::string, std::less<>>& QtNamedClasses() {
  static const std::set<std::string, std::less<>> Classes{
      "QFile",      "QSaveFile", "QTemporaryFile", "QSvgGenerator", "QImageWriter", "QTextDocumentWriter",
      "QPdfWriter", "QPrinter",  "QImageReader",   "QMovie",        "QLibrary",     "QPluginLoader"};
  return Classes;
}
// The classes whose setFileName only names the file they read, or one whose opening is judged where it is opened.
const std::set<std::string, std::less<>>& QtNameOnlyClasses() {
  static const std::set<std::string, std::less<>> Classes{"QFile",  "QSaveFile", "QTemporaryFile", "QImageReader",
                                                          "QMovie", "QLibrary",  "QPluginLoader"};
  return Classes;
}

class TScanner {
 public:
  TScanner(const std::string& Source, const TKnownNames& Known) : FTokens(Tokenize(Source, FClean)), FKnown(Known) {
    // The names this source gives std::filesystem ("namespace fs = std::filesystem;").
    for (size_t I = 0; I + 5 < FTokens.size(); ++I)
      if (Is(I, "namespace") && Is(I + 2, "=") && Word(I + 1)) {
        size_t J = I + 3;
        while (J < FTokens.size() && !Is(J, ";")) ++J;
        if (J > 0 && Is(J - 1, "filesystem")) FFilesystem.insert(std::string(FTokens[I + 1].Value));
      }
    // The types this source defines itself (a tool's own class of a name the module uses too).
    for (size_t I = 0; I + 1 < FTokens.size(); ++I)
      if ((Is(I, "class") || Is(I, "struct")) && Word(I + 1) && I + 2 < FTokens.size() &&
          (Is(I + 2, "{") || Is(I + 2, ":") || Is(I + 2, "final")))
        FDefined.insert(std::string(FTokens[I + 1].Value));
    // Whether Qt's file or folder objects are used here: their members rename, copy, link and remove are then
    // judged too (elsewhere those names belong to texts and containers).
    for (const TSourceToken& T : FTokens)
      if (T.Kind == TTokenKind::Word &&
          (T.Value == "QFile" || T.Value == "QSaveFile" || T.Value == "QTemporaryFile" || T.Value == "QDir"))
        FQtFiles = true;
    LearnAliases(FKnown);
    LearnObjects(FKnown);
  }

  // The aliases this source declares: "using X = Type;" and "typedef Type X;", with the type's own name (the last of
  // its qualified name, its template arguments left out); an alias of a pointer, a reference or a function is none.
  void LearnAliases(TKnownNames& Names) const {
    for (size_t I = 0; I + 3 < FTokens.size(); ++I) {
      size_t End = 0;
      if (Is(I, "using") && Word(I + 1) && Is(I + 2, "=")) {
        const std::string Head = TypeAt(I + 3, End);
        if (!Head.empty() && Is(End, ";")) Names.Aliases[std::string(FTokens[I + 1].Value)] = Head;
      } else if (Is(I, "typedef")) {
        const std::string Head = TypeAt(I + 1, End);
        if (!Head.empty() && Word(End) && Is(End + 1, ";")) Names.Aliases[std::string(FTokens[End].Value)] = Head;
      }
    }
  }

  // The objects this source declares of Qt's classes in QtNamedClasses (or an alias of one): "QFile F(N)",
  // "QFile* P", "const QFile& R", "std::unique_ptr<QFile> M", "X = new QFile(N)", "X = std::make_unique<QFile>(N)".
  void LearnObjects(TKnownNames& Names) const {
    for (size_t I = 0; I < FTokens.size(); ++I) {
      if (!Word(I) || Is(I + 1, "::")) continue;
      const std::string Class = Resolved(FTokens[I].Value, Names);
      if (!QtNamedClasses().contains(Class)) continue;
      size_t J = I + 1;
      while (IsOneOf(J, {"*", "&", "&&", ">", "const"})) ++J;
      if (Word(J) && !Keyword(J)) Names.Objects[std::string(FTokens[J].Value)].insert(Class);
      size_t Made = I;
      if (I > 0 && Is(I - 1, "new")) Made = I - 1;
      if (I > 1 && Is(I - 1, "<") && IsOneOf(I - 2, {"make_unique", "make_shared"})) Made = ObjectStart(I - 2);
      if (Made != I && Made > 1 && Is(Made - 1, "=") && Word(Made - 2))
        Names.Objects[std::string(FTokens[Made - 2].Value)].insert(Class);
    }
  }

  std::vector<TWritingCall> Run() {
    for (size_t I = 0; I < FTokens.size(); ++I) {
      if (FTokens[I].Kind != TTokenKind::Word) continue;
      if (ModeConstant(I) || TypeUse(I)) continue;
      if (Is(I + 1, "(")) {
        if (I > 0 && (Is(I - 1, ".") || Is(I - 1, "->")))
          MemberCall(I);
        else
          FreeCall(I);
      }
    }
    return FCalls;
  }

 private:
  bool Is(size_t I, std::string_view Value) const {
    return I < FTokens.size() && FTokens[I].Kind != TTokenKind::Literal && FTokens[I].Value == Value;
  }
  bool Word(size_t I) const { return I < FTokens.size() && FTokens[I].Kind == TTokenKind::Word; }
  // A word of the language that can stand right before a call ("return ::unlink(...)").
  bool Keyword(size_t I) const {
    return IsOneOf(I, {"return", "else", "do", "case", "throw", "co_return", "co_await", "and", "or", "not", "new",
                       "delete", "sizeof"});
  }
  bool IsOneOf(size_t I, std::initializer_list<std::string_view> Values) const {
    return std::any_of(Values.begin(), Values.end(), [&](std::string_view V) { return Is(I, V); });
  }

  // The type named from Start on: its own name (after "typename", "const", a qualified name's namespaces and
  // classes), with End after its template arguments and a trailing "const"; empty for a pointer, a reference or a
  // function type, and for what is no type.
  std::string TypeAt(size_t Start, size_t& End) const {
    size_t I = Start;
    while (IsOneOf(I, {"typename", "const", "volatile", "struct", "class"})) ++I;
    if (Is(I, "::")) ++I;
    if (!Word(I)) return {};
    while (Word(I) && Is(I + 1, "::") && Word(I + 2)) I += 2;
    std::string Head(FTokens[I].Value);
    End = I + 1;
    if (Is(End, "<")) {
      int Depth = 0;
      for (; End < FTokens.size(); ++End) {
        if (Is(End, "<")) ++Depth;
        if (Is(End, ">") && --Depth == 0) break;
      }
      ++End;
    }
    while (IsOneOf(End, {"const", "volatile"})) ++End;
    if (IsOneOf(End, {"*", "&", "&&", "("})) return {};
    return Head;
  }
  // The type an alias stands for, through aliases of aliases; any other name as it is.
  static std::string Resolved(std::string_view Name, const TKnownNames& Names) {
    std::string Type(Name);
    for (int Step = 0; Step < 16; ++Step) {
      const auto It = Names.Aliases.find(Type);
      if (It == Names.Aliases.end() || It->second == Type) break;
      Type = It->second;
    }
    return Type;
  }
  // The classes of the object whose member is named at Name (after "." or "->"): its class where it is made right
  // there ("QFile(N).resize(0)"), else those it was declared with (none when it is not known).
  std::set<std::string, std::less<>> ObjectClasses(size_t Name) const {
    if (Name < 2) return {};
    size_t J = Name - 2;
    if (IsOneOf(J, {")", "]"})) {
      J = Opening(J);
      if (J == 0) return {};
      --J;
    }
    if (!Word(J)) return {};
    const std::string Class = Resolved(FTokens[J].Value, FKnown);
    if (QtNamedClasses().contains(Class)) return {Class};
    const auto It = FKnown.Objects.find(FTokens[J].Value);
    return It == FKnown.Objects.end() ? std::set<std::string, std::less<>>{} : It->second;
  }

  // The index of the bracket that closes the one at Open (or the last token).
  size_t Closing(size_t Open) const {
    int Depth = 0;
    for (size_t I = Open; I < FTokens.size(); ++I) {
      if (IsOneOf(I, {"(", "[", "{"})) ++Depth;
      if (IsOneOf(I, {")", "]", "}"}) && --Depth == 0) return I;
    }
    return FTokens.size() - 1;
  }
  // The index of the bracket that opens the one at Close (0 when none does).
  size_t Opening(size_t Close) const {
    int Depth = 0;
    for (size_t J = Close;; --J) {
      if (IsOneOf(J, {")", "]"})) ++Depth;
      if (IsOneOf(J, {"(", "["}) && --Depth == 0) return J;
      if (J == 0) return 0;
    }
  }
  // The arguments between the brackets at Open and Close: the token ranges between commas outside brackets.
  std::vector<std::pair<size_t, size_t>> Arguments(size_t Open, size_t Close) const {
    std::vector<std::pair<size_t, size_t>> Result;
    if (Close <= Open + 1) return Result;
    int Depth = 0;
    size_t Start = Open + 1;
    for (size_t I = Open + 1; I < Close; ++I) {
      if (IsOneOf(I, {"(", "[", "{"})) ++Depth;
      if (IsOneOf(I, {")", "]", "}"})) --Depth;
      if (Depth == 0 && Is(I, ",")) {
        Result.emplace_back(Start, I);
        Start = I + 1;
      }
    }
    Result.emplace_back(Start, Close);
    return Result;
  }
  bool HasWord(size_t From, size_t To, std::initializer_list<std::string_view> Words) const {
    for (size_t I = From; I < To; ++I)
      if (Word(I) && IsOneOf(I, Words)) return true;
    return false;
  }
  // Whether one of the arguments in the brackets at Open is ChosenNameOptions(...) as a whole (not one branch of a
  // choice, not an options object made somewhere else).
  bool PassesChosenOptions(size_t Open) const {
    if (!IsOneOf(Open, {"(", "{"})) return false;
    for (const auto& [From, To] : Arguments(Open, Closing(Open)))
      if (Is(From, "ChosenNameOptions") && Is(From + 1, "(") && Closing(From + 1) + 1 == To) return true;
    return false;
  }

  // The start of the expression whose member is named at Name: back over names, "::", ".", "->" and brackets.
  size_t ObjectStart(size_t Name) const {
    size_t I = Name;
    while (I >= 2) {
      if (Is(I - 1, "::")) {
        if (!Word(I - 2) || Keyword(I - 2)) break;
        I -= 2;
        continue;
      }
      if (!IsOneOf(I - 1, {".", "->"})) break;
      size_t J = I - 2;
      if (IsOneOf(J, {")", "]"})) {
        J = Opening(J);
        if (J > 0 && Word(J - 1)) --J;
      } else if (!Word(J) || Keyword(J)) {
        break;
      }
      I = J;
    }
    if (I >= 1 && Is(I - 1, "::")) --I;  // ::unlink(
    return I;
  }
  // The qualifier right before Name ("std" of std::rename, "" for ::rename or none).
  std::string Qualifier(size_t Name) const {
    if (Name >= 2 && Is(Name - 1, "::") && Word(Name - 2)) return std::string(FTokens[Name - 2].Value);
    return {};
  }
  bool FilesystemQualified(size_t Name) const {
    const std::string Q = Qualifier(Name);
    return Q == "filesystem" || FFilesystem.contains(Q);
  }

  void Add(std::string_view Way, size_t From, size_t To, bool Chosen = false) {
    TWritingCall Call;
    Call.Way = std::string(Way);
    Call.Text = Folded(FClean, FTokens[From].Begin, FTokens[To].End);
    Call.Line = FTokens[From].Line;
    Call.Chosen = Chosen;
    FCalls.push_back(std::move(Call));
  }

  // fmCreate, fmOpenWrite and fmOpenReadWrite: a file stream opened for writing. The statement holding one is the
  // call (a stream made with a mode computed before it shows where the mode is chosen).
  bool ModeConstant(size_t I) {
    if (!IsOneOf(I, {"fmCreate", "fmOpenWrite", "fmOpenReadWrite"})) return false;
    // Its own definition ("inline constexpr uint16_t fmCreate = 0xFF00").
    if (Is(I + 1, "=") && I > 0 && Word(I - 1)) return true;
    size_t From = I, To = I;
    while (From > 0 && !IsOneOf(From - 1, {";", "{", "}"})) --From;
    while (To + 1 < FTokens.size() && !IsOneOf(To + 1, {";", "{", "}"})) ++To;
    Add(FTokens[I].Value, From, To);
    return true;
  }

  // A type whose object writes a file when it is made: each object made (a variable, a member, a temporary, one
  // made by make_unique or new) is a call; a reference, a pointer, a forward declaration or the type's own
  // definition is not.
  bool TypeUse(size_t I) {
    if (!WritingTypes().contains(FTokens[I].Value) &&
        (!FKnown.Aliases.contains(FTokens[I].Value) || !WritingTypes().contains(Resolved(FTokens[I].Value, FKnown))))
      return false;
    if (FDefined.contains(FTokens[I].Value)) return true;
    if (I > 0 && IsOneOf(I - 1, {"class", "struct", "friend", "~", "enum"})) return true;
    // A constructor's definition: TOutputFile::TOutputFile(...).
    if (I >= 2 && Is(I - 1, "::") && Is(I - 2, FTokens[I].Value)) return true;
    size_t From = ObjectStart(I);
    size_t To = 0;
    // Where the type's qualified name starts ("std" of std::ofstream).
    size_t Start = I;
    while (Start >= 2 && Is(Start - 1, "::") && Word(Start - 2)) Start -= 2;
    if (Start >= 1 && Is(Start - 1, "::")) --Start;
    if (Start >= 2 && Is(Start - 1, "<") && Is(I + 1, ">") && Is(I + 2, "(")) {
      // std::make_unique<TOutputFile>(...), std::make_shared<std::ofstream>(...)
      if (!IsOneOf(Start - 2, {"make_unique", "make_shared"})) return true;
      From = ObjectStart(Start - 2);
      To = Closing(I + 2);
      Add(FTokens[I].Value, From, To, WritingModuleEntry(I) && PassesChosenOptions(I + 2));
      return true;
    }
    if (Start > 0 && Is(Start - 1, "new")) From = Start - 1;
    size_t Open = 0;
    if (IsOneOf(I + 1, {"(", "{"})) {
      Open = I + 1;
      To = Closing(Open);
    } else if (Word(I + 1) && IsOneOf(I + 2, {"(", "{"})) {
      Open = I + 2;
      To = Closing(Open);
    } else if (Word(I + 1) && IsOneOf(I + 2, {";", "=", ","})) {
      To = I + 1;
      if (Is(I + 2, "=")) {
        To = I + 2;
        while (To + 1 < FTokens.size() && !Is(To + 1, ";")) ++To;
      }
    } else {
      return true;
    }
    Add(FTokens[I].Value, From, To, Open != 0 && WritingModuleEntry(I) && PassesChosenOptions(Open));
    return true;
  }
  bool WritingModuleEntry(size_t I) const { return IsOneOf(I, {"TOutputFile", "TAppendFile", "WriteWholeFile"}); }

  // A call of a free function (Name is followed by its bracket).
  void FreeCall(size_t Name) {
    const std::string_view F = FTokens[Name].Value;
    static const std::set<std::string, std::less<>> Functions{
        // The C and POSIX library.
        "open", "open64", "openat", "openat64", "creat", "creat64", "fopen", "fopen64", "freopen", "rename", "renameat",
        "renameat2", "unlink", "unlinkat", "remove", "link", "linkat", "symlink", "symlinkat", "truncate", "truncate64",
        "ftruncate", "ftruncate64", "mkdir", "mkdirat", "rmdir", "mkstemp", "mkstemps", "mkostemp", "mkostemps",
        "mkdtemp", "mkfifo", "mkfifoat", "mknod", "mknodat", "tmpfile", "fallocate", "posix_fallocate",
        "copy_file_range",
        // std::filesystem (and Qt's QFile statics of the same names).
        "copy", "copy_file", "copy_symlink", "remove_all", "create_directory", "create_directories", "create_hard_link",
        "create_symlink", "create_directory_symlink", "resize_file", "moveToTrash", "resize",
        // Another program run, which writes what it will.
        "system", "popen", "execl", "execle", "execlp", "execv", "execve", "execvp", "execvpe", "fexecve", "execveat",
        "posix_spawn", "posix_spawnp", "execute", "startDetached",
        // The writing module, the removal it shares and the disk calls under it.
        "WriteWholeFile", "RemoveFile", "RenameFile", "AddSecondName", "SaveTextReplacing", "CopyToBackup", "DiskCall",
        "PerformDiskCall", "OpenRegularFile", "RemoveIfStill", "MoveIfStill"};
    if (!Functions.contains(F)) return;
    // A declaration or definition: a type right before the name ("bool RemoveFile(", "int64_t DiskCall(").
    if (Name > 0 && !Is(Name - 1, "::")) {
      const TSourceToken& P = FTokens[Name - 1];
      if ((P.Kind == TTokenKind::Word && !Keyword(Name - 1)) || IsOneOf(Name - 1, {"*", "&", ">", "~"})) return;
    }
    const std::string Q = Qualifier(Name);
    const bool QtFile = Q == "QFile" || Q == "QSaveFile" || Q == "QTemporaryFile";
    const bool Filesystem = FilesystemQualified(Name);
    const size_t Open = Name + 1;
    const size_t Close = Closing(Open);
    const auto Args = Arguments(Open, Close);
    const auto Writes = [&]() -> bool {
      if (F == "open" || F == "open64" || F == "openat" || F == "openat64" || F == "OpenRegularFile") {
        // Only read: O_RDONLY or O_PATH and nothing that writes.
        const bool Reads = HasWord(Open, Close, {"O_RDONLY", "O_PATH"});
        return !Reads || HasWord(Open, Close, {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE"});
      }
      if (F == "fopen" || F == "fopen64" || F == "freopen") {
        if (Args.size() < 2 || Args[1].second != Args[1].first + 1 ||
            FTokens[Args[1].first].Kind != TTokenKind::Literal)
          return true;
        const std::string_view Mode = FTokens[Args[1].first].Value;
        return Mode.find_first_of("wa+") != std::string_view::npos;
      }
      // std::remove over a range, std::copy: the algorithms.
      if (F == "remove") return Filesystem || QtFile || Args.size() == 1;
      if (F == "copy") return Filesystem || QtFile;
      if (F == "link" || F == "symlink") return Args.size() == 2 || QtFile;
      if (F == "moveToTrash" || F == "resize") return QtFile;
      // std::system, not QLocale::system().
      if (F == "system") return (Q.empty() || Q == "std") && Args.size() == 1;
      if (F == "execute" || F == "startDetached") return Q == "QProcess";
      return true;
    };
    if (!Writes()) return;
    Add(F, ObjectStart(Name), Close, F == "WriteWholeFile" && PassesChosenOptions(Open));
  }

  // A call of a member (Name follows "." or "->").
  void MemberCall(size_t Name) {
    const std::string_view F = FTokens[Name].Value;
    const size_t Open = Name + 1;
    const size_t Close = Closing(Open);
    const auto Args = Arguments(Open, Close);
    bool Writes = false;
    if (F == "open") {
      // A QIODevice opened for writing, a stream opened for output; where Qt's files are used, also a device opened
      // with a mode that does not say ReadOnly (a mode held in a variable may write).
      Writes =
          HasWord(Open, Close, {"WriteOnly", "ReadWrite", "Append", "Truncate", "NewOnly", "out", "app", "trunc"}) ||
          (FQtFiles && !Args.empty() && !HasWord(Open, Close, {"ReadOnly"}));
    } else if (F == "save") {
      // QImage, QPixmap, QPicture: save(name or device, ...); QPainter::save() takes none.
      Writes = !Args.empty();
    } else if (F == "mkdir" || F == "mkpath" || F == "rmdir" || F == "rmpath" || F == "removeRecursively" ||
               F == "moveToTrash" || F == "setOutputFileName" || F == "copyFile") {
      Writes = true;
    } else if (F == "resize") {
      // A Qt file cut or grown; other objects' resize is theirs (a string's, a widget's).
      const auto Classes = ObjectClasses(Name);
      Writes = std::any_of(Classes.begin(), Classes.end(),
                           [](const std::string& Class) { return QtFileClasses().contains(Class); });
    } else if (F == "setFileName") {
      // A generator or writer writes at the name it is given (QSvgGenerator, QImageWriter): judged unless the object
      // is known to be one that only names the file it reads or opens.
      const auto Classes = ObjectClasses(Name);
      Writes = Classes.empty() || std::any_of(Classes.begin(), Classes.end(), [](const std::string& Class) {
                 return !QtNameOnlyClasses().contains(Class);
               });
    } else if (FQtFiles && (F == "rename" || F == "copy" || F == "link" || F == "remove")) {
      // QFile::rename, copy, link and remove() of the file; QDir::rename and remove(name).
      Writes = F != "remove" || Args.size() <= 1;
    }
    if (Writes) Add(F, ObjectStart(Name), Close);
  }

  std::string FClean;
  std::vector<TSourceToken> FTokens;
  TKnownNames FKnown;
  std::set<std::string, std::less<>> FFilesystem{"fs"};
  std::set<std::string, std::less<>> FDefined;
  bool FQtFiles = false;
  std::vector<TWritingCall> FCalls;
};

}  // namespace

TKnownNames LearnNames(const std::vector<std::string>& Sources) {
  // The aliases of every source first: an object may be declared with an alias another source declares.
  TKnownNames Names;
  std::vector<std::unique_ptr<TScanner>> Scanners;
  for (const std::string& Source : Sources) {
    Scanners.push_back(std::make_unique<TScanner>(Source, TKnownNames{}));
    Scanners.back()->LearnAliases(Names);
  }
  for (const auto& Scanner : Scanners) Scanner->LearnObjects(Names);
  return Names;
}

std::vector<TWritingCall> FindWritingCalls(const std::string& Source, const TKnownNames& Known) {
  return TScanner(Source, Known).Run();
}

}  // namespace quorvel::writingcalls
