// The EDF+ standard tables, the label rules and the label algebra of derived signals,
// and the hidden-tag operations of annotation texts. The distinct standard dimensions
// are handed to the foundation's dimension functions when the program starts.
#include "recording/edf/EDFplusStandardTexts.h"

#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <vector>

namespace quorvel {

const std::array<const char*, SignalTypeCount> SignalTypeTexts = {
    "Dist", "Area", "Vol", "Dur", "Vel", "Mass", "Angle", "%",    "Value", "EEG",   "ECG",   "EOG",
    "ERG",  "EMG",  "MEG", "MCG", "EP",  "Temp", "Resp",  "SaO2", "Light", "Sound", "Event", "Unknown"};

const std::array<std::array<const char*, 3>, SignalTypeCount> SignalTypeDimensions = {{
    {"m", "", ""},      {"m^2", "", ""}, {"m^3", "", ""}, {"s", "", ""}, {"m/s", "", ""}, {"g", "", ""},
    {"rad", "deg", ""}, {"%", "", ""},   {"", "", ""},    {"V", "", ""}, {"V", "", ""},   {"V", "", ""},
    {"V", "", ""},      {"V", "", ""},   {"V", "", ""},   {"V", "", ""}, {"V", "", ""},   {"K", "degC", "degF"},
    {"", "", ""},       {"%", "", ""},   {"", "", ""},    {"", "", ""},  {"", "", ""},    {"", "", ""},
}};

const std::array<const char*, 99> EEGElectrodeNames = {
    "Nz",  "Fp1", "Pg1", "Sp1",  "N0",  "Fpz", "Fp2", "Pg2", "Sp2", "Fp0", "AFz", "AF0", "Fz",   "P1",  "C1",
    "CP1", "F0",  "FCz", "P2",   "C2",  "CP2", "FC0", "Cz",  "P3",  "C3",  "CP3", "C0",  "CPz",  "P4",  "C4",
    "CP4", "Cp0", "Pz",  "P5",   "C5",  "CP5", "P0",  "POz", "P6",  "C6",  "CP6", "PO0", "Oz",   "P9",  "P7",
    "P8",  "O0",  "Iz",  "P10",  "O1",  "T3",  "I0",  "O2",  "T4",  "F1",  "FC1", "AF3", "T5",   "F2",  "FC2",
    "AF4", "T6",  "T7",  "F3",   "FC3", "AF7", "T9",  "T8",  "F4",  "FC4", "AF8", "T10", "F5",   "FC5", "PO3",
    "TP7", "F6",  "FC6", "PO4",  "TP8", "F7",  "FT7", "PO7", "TP9", "F8",  "FT8", "PO8", "TP10", "F9",  "FT9",
    "A1",  "T1",  "F10", "FT10", "A2",  "T2",  "M1",  "M2",  "Ref"};

const std::array<const char*, 22> ECGLeadNames = {"I",  "II", "III", "aVR", "aVL",  "aVF", "V1",  "V2",
                                                  "V3", "V4", "V5",  "V6",  "-aVR", "V2R", "V3R", "V4R",
                                                  "V7", "V8", "V9",  "X",   "Y",    "Z"};

namespace {

char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

bool IsLetterAscii(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

bool IsDigitAscii(char C) { return C >= '0' && C <= '9'; }

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
  }
  return true;
}

// The position of Needle in Hay from From on, ignoring the case of ASCII letters.
size_t FindIgnoringCase(std::string_view Hay, std::string_view Needle, size_t From) {
  if (Needle.empty() || Hay.size() < Needle.size()) return std::string_view::npos;
  for (size_t I = From; I + Needle.size() <= Hay.size(); ++I) {
    if (SameTextAscii(Hay.substr(I, Needle.size()), Needle)) return I;
  }
  return std::string_view::npos;
}

std::string RemoveBlanks(std::string_view S) {
  std::string R;
  for (char C : S) {
    if (C != ' ') R.push_back(C);
  }
  return R;
}

bool IsIntegerText(std::string_view T, int64_t& Value) {
  if (!T.empty() && T[0] == '+') T.remove_prefix(1);
  if (T.empty() || T[0] == '+') return false;
  auto [Ptr, Ec] = std::from_chars(T.data(), T.data() + T.size(), Value);
  return Ec == std::errc() && Ptr == T.data() + T.size();
}

// Signs that belong to a label rather than being operators are kept as these
// characters while the expression is taken apart.
constexpr char MarkedPlus = '\x01';
constexpr char MarkedMinus = '\x02';

bool IsOperator(char C) { return C == '+' || C == '-'; }

struct TTerm {
  std::string Label;
  int64_t Factor;
};

// The standard dimensions are known to the dimension functions from start-up on.
struct TStandardDimensionsRegistration {
  TStandardDimensionsRegistration() { RegisterEDFplusStandardDimensions(); }
  ~TStandardDimensionsRegistration() { RegisterStandardDimensions({}); }
};
const TStandardDimensionsRegistration StandardDimensionsRegistration;

}  // namespace

void RegisterEDFplusStandardDimensions() {
  std::vector<std::string> List;
  for (const auto& Row : SignalTypeDimensions) {
    for (const char* D : Row) {
      if (*D != '\0' && std::find(List.begin(), List.end(), D) == List.end()) List.emplace_back(D);
    }
  }
  RegisterStandardDimensions(List);
}

int32_t SignalTypeOfLabel(const std::string& Label) {
  for (int32_t T = 0; T < SignalTypeUnknown; ++T) {
    std::string_view Type = SignalTypeTexts[static_cast<size_t>(T)];
    if (Label.size() >= Type.size() && SameTextAscii(std::string_view(Label).substr(0, Type.size()), Type)) return T;
  }
  return SignalTypeUnknown;
}

int32_t StripSignalType(std::string& Label) {
  int32_t T = SignalTypeOfLabel(Label);
  if (T == SignalTypeUnknown) return T;
  std::string_view Type = SignalTypeTexts[static_cast<size_t>(T)];
  Label = TrimLeft(std::string_view(Label).substr(Type.size()));
  size_t Position = 0;
  for (;;) {
    size_t P = FindIgnoringCase(Label, Type, Position);
    if (P == std::string::npos || P == 0 || !IsSignChar(Label[P - 1])) break;
    size_t End = P + Type.size();
    while (End < Label.size() && Label[End] == ' ') ++End;
    Label.erase(P, End - P);
    Position = P;
  }
  return T;
}

bool IsSignChar(char C) { return C == '+' || C == '-'; }

bool IsEEGElectrode(const std::string& Text, bool Strict) {
  if (Text.empty()) return false;
  if (Strict) {
    return std::find_if(EEGElectrodeNames.begin(), EEGElectrodeNames.end(),
                        [&](const char* Name) { return Text == Name; }) != EEGElectrodeNames.end();
  }
  if (!IsLetterAscii(Text[0])) return false;
  return std::all_of(Text.begin(), Text.end(), [](char C) { return IsLetterAscii(C) || IsDigitAscii(C); });
}

bool AreEEGElectrodes(const std::string& Text, bool Strict) {
  size_t Start = 0;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I == Text.size() || Text[I] == '+' || Text[I] == '-' || Text[I] == '(' || Text[I] == ')') {
      std::string Token = Trim(std::string_view(Text).substr(Start, I - Start));
      if (!Token.empty() && !IsEEGElectrode(Token, Strict)) return false;
      Start = I + 1;
    }
  }
  return true;
}

bool IsECGLead(const std::string& Text) {
  std::string T = Trim(Text);
  if (T.empty()) return true;
  return std::find_if(ECGLeadNames.begin(), ECGLeadNames.end(),
                      [&](const char* Lead) { return SameTextAscii(T, Lead); }) != ECGLeadNames.end();
}

bool IsDimensionOfSignalType(int32_t SignalType, const std::string& Dimension) {
  if (Dimension.empty() || SignalType < 0 || SignalType >= SignalTypeCount) return false;
  for (const char* Allowed : SignalTypeDimensions[static_cast<size_t>(SignalType)]) {
    if (*Allowed != '\0' && SameBaseDimension(Dimension, Allowed)) return true;
  }
  return false;
}

bool IsEDFplusSignalLabel(const std::string& Label, const std::optional<std::string>& Dimension) {
  std::string Rest = Label;
  int32_t T = StripSignalType(Rest);
  bool Result;
  if (T == SignalTypeEEG) {
    Result = AreEEGElectrodes(Rest, false);
  } else if (T == SignalTypeECG) {
    Result = IsECGLead(Rest);
  } else {
    Result = T != SignalTypeUnknown;
  }
  if (Result && Dimension.has_value() && *SignalTypeDimensions[static_cast<size_t>(T)][0] != '\0') {
    Result = IsDimensionOfSignalType(T, *Dimension);
  }
  return Result;
}

std::string SimplifyCombination(const std::string& Expression) {
  if (Trim(Expression).empty()) return Expression;
  const std::string BlankFree = RemoveBlanks(Expression);
  std::string S = BlankFree;
  if (std::count(S.begin(), S.end(), '(') != std::count(S.begin(), S.end(), ')')) return Expression;

  // A sign at the end or before ")", "+" or "-" is part of a label (A+, A-).
  for (size_t I = 0; I < S.size(); ++I) {
    if (!IsOperator(BlankFree[I])) continue;
    if (I + 1 == S.size() || BlankFree[I + 1] == ')' || IsOperator(BlankFree[I + 1])) {
      S[I] = BlankFree[I] == '+' ? MarkedPlus : MarkedMinus;
    }
  }

  // Remove the parentheses from the innermost out. Behind a "-" every operator inside
  // is inverted, except a leading one: that one meets the "-" when adjacent operators
  // are merged, so -(-B) gives +B. The innermost pair is always the last "(" before the
  // first ")" left, so one pass from the left removes them in that order, each at its
  // ")": the text after a "(" is then the end of what the pass has built, and every step
  // costs what the pair holds, never the whole text again (a derivation of many signals
  // once took seconds here).
  std::string Built;
  Built.reserve(S.size());
  std::vector<size_t> Opens;
  // Operators that come to stand side by side merge into one: equal signs give "+".
  const auto Merge = [](char& Into, char Next) { Into = Into == Next ? '+' : '-'; };
  for (const char C : S) {
    if (C == '(') {
      Opens.push_back(Built.size());
      Built.push_back(C);
    } else if (C != ')') {
      // Only a removed pair can leave an operator before this one.
      if (IsOperator(C) && !Built.empty() && IsOperator(Built.back())) {
        Merge(Built.back(), C);
      } else {
        Built.push_back(C);
      }
    } else {
      if (Opens.empty()) return Expression;
      const size_t Open = Opens.back();
      Opens.pop_back();
      if (Open > 0 && Built[Open - 1] == '-') {
        for (size_t I = Open + 2; I < Built.size(); ++I) {
          if (Built[I] == '+') {
            Built[I] = '-';
          } else if (Built[I] == '-') {
            Built[I] = '+';
          }
        }
      }
      Built.erase(Open, 1);
      if (Open > 0 && Open < Built.size() && IsOperator(Built[Open - 1]) && IsOperator(Built[Open])) {
        Merge(Built[Open - 1], Built[Open]);
        Built.erase(Open, 1);
      }
    }
  }
  S = std::move(Built);

  // Terms with their factors, equal labels (ignoring case) summed in order of first
  // appearance.
  std::vector<TTerm> Terms;
  // Each label's term, by the label in capitals.
  std::unordered_map<std::string, size_t> TermIndex;
  size_t I = 0;
  while (I < S.size()) {
    int64_t Sign = 1;
    if (IsOperator(S[I])) {
      Sign = S[I] == '-' ? -1 : 1;
      ++I;
    }
    size_t End = I;
    while (End < S.size() && !IsOperator(S[End])) ++End;
    std::string Text = S.substr(I, End - I);
    I = End;
    if (Text.empty()) continue;
    int64_t Factor = 1;
    size_t Star = Text.find('*');
    int64_t N = 0;
    if (Star != std::string::npos && IsIntegerText(std::string_view(Text).substr(0, Star), N)) {
      Factor = N;
      Text.erase(0, Star + 1);
    }
    std::string Key = Text;
    for (char& Ch : Key) Ch = UpperAscii(Ch);
    const auto [Same, Added] = TermIndex.try_emplace(std::move(Key), Terms.size());
    if (Added) {
      Terms.push_back({Text, Sign * Factor});
    } else {
      Terms[Same->second].Factor += Sign * Factor;
    }
  }
  Terms.erase(std::remove_if(Terms.begin(), Terms.end(), [](const TTerm& T) { return T.Factor == 0; }), Terms.end());
  // Positive terms before negative ones: the first negative term swaps with the next
  // positive term, as long as there is one. Both only move on: the terms between the
  // two are negative, and after the swap the first negative one is the next.
  for (size_t Negative = 0, Positive = 0;;) {
    while (Negative < Terms.size() && Terms[Negative].Factor > 0) ++Negative;
    if (Negative == Terms.size()) break;
    Positive = std::max(Positive, Negative + 1);
    while (Positive < Terms.size() && Terms[Positive].Factor < 0) ++Positive;
    if (Positive == Terms.size()) break;
    std::swap(Terms[Negative], Terms[Positive]);
  }

  std::string Result;
  for (const TTerm& T : Terms) {
    if (T.Factor == 1) {
      Result += "+" + T.Label;
    } else if (T.Factor == -1) {
      Result += "-" + T.Label;
    } else {
      Result += (T.Factor > 0 ? "+" : "") + std::to_string(T.Factor) + "*" + T.Label;
    }
  }
  for (char& C : Result) {
    if (C == MarkedPlus) C = '+';
    if (C == MarkedMinus) C = '-';
  }
  if (!Result.empty() && Result[0] == '+') Result.erase(0, 1);
  return Result == BlankFree ? Expression : Result;
}

std::string CombinationToLabel(const std::string& Expression) {
  std::vector<std::string> Parts;
  size_t Position = 0;
  while (Position < Expression.size()) {
    std::string_view Rest = std::string_view(Expression).substr(Position);
    size_t Close = Rest.find(')');
    if ((Rest.substr(0, 2) == "+(" || Rest.substr(0, 2) == "-(") && Close != std::string_view::npos) {
      Parts.emplace_back(Rest.substr(0, Close + 1));
      Position += Close + 1;
    } else {
      Parts.emplace_back(Rest);
      break;
    }
  }
  if (Parts.empty()) return Expression;
  int32_t Type = SignalTypeUnknown;
  std::string Joined;
  for (const std::string& Part : Parts) {
    if (Part.size() < 3 || Part[1] != '(' || Part.back() != ')') return Expression;
    std::string Inner = Part.substr(2, Part.size() - 3);
    int32_t T = StripSignalType(Inner);
    if (T == SignalTypeUnknown || (Type != SignalTypeUnknown && T != Type)) return Expression;
    Type = T;
    Joined += Part[0];
    Joined += "(" + Inner + ")";
  }
  return std::string(SignalTypeTexts[static_cast<size_t>(Type)]) + " " + SimplifyCombination(Joined);
}

std::string NormalizedDerivationLabel(const std::string& Label) {
  if (IsEDFplusSignalLabel(Label)) {
    std::string Rest = Label;
    int32_t T = StripSignalType(Rest);
    if (Rest.empty()) return Label;
    return std::string(SignalTypeTexts[static_cast<size_t>(T)]) + " " + SimplifyCombination(Rest);
  }
  std::string Combined = CombinationToLabel(Label);
  if (Combined != Label) return Combined;
  return SimplifyCombination(Label);
}

// ---------------------------------------------------------------------------------
// Hidden tags

namespace {
constexpr std::string_view TagMark = "@@";
constexpr std::string_view TagPatternPrefix = "((?i)@@";
constexpr std::string_view TagPatternSuffix = "$)";
}  // namespace

bool HasAnnotationTag(const std::string& Text) { return Text.find(TagMark) != std::string::npos; }

std::string StripAnnotationTag(const std::string& Text) {
  size_t P = Text.find(TagMark);
  return P == std::string::npos ? Text : Text.substr(0, P);
}

std::u16string StripAnnotationTagW(const std::u16string& Text) {
  size_t P = Text.find(u"@@");
  return P == std::u16string::npos ? Text : Text.substr(0, P);
}

std::string AnnotationTagOf(const std::string& Text) {
  size_t P = Text.find(TagMark);
  return P == std::string::npos ? std::string() : Text.substr(P + TagMark.size());
}

std::string AddAnnotationTag(const std::string& Text, const std::string& Tag) { return Text + "@@" + Tag; }

std::string AnnotationTagPattern(const std::string& Tag) {
  std::string Escaped;
  for (char C : Tag) {
    if (std::string_view("\\^$.|?*+()[]{}").find(C) != std::string_view::npos) Escaped.push_back('\\');
    Escaped.push_back(C);
  }
  return std::string(TagPatternPrefix) + Escaped + std::string(TagPatternSuffix);
}

bool IsAnnotationTagPattern(const std::string& Pattern, const std::optional<std::string>& Tag) {
  if (Tag.has_value()) {
    // The pattern made for the tag, or the tag written in unescaped.
    return SameTextAscii(Pattern, AnnotationTagPattern(*Tag)) ||
           SameTextAscii(Pattern, std::string(TagPatternPrefix) + *Tag + std::string(TagPatternSuffix));
  }
  return Pattern.size() >= TagPatternPrefix.size() + TagPatternSuffix.size() &&
         SameTextAscii(std::string_view(Pattern).substr(0, TagPatternPrefix.size()), TagPatternPrefix) &&
         SameTextAscii(std::string_view(Pattern).substr(Pattern.size() - TagPatternSuffix.size()), TagPatternSuffix);
}

std::string TagOfAnnotationTagPattern(const std::string& Pattern) {
  if (!IsAnnotationTagPattern(Pattern)) return std::string();
  return Pattern.substr(TagPatternPrefix.size(), Pattern.size() - TagPatternPrefix.size() - TagPatternSuffix.size());
}

}  // namespace quorvel
