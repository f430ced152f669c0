// Format-text tokenizer and the plain and high-precision date-time convertors:
// expansion of locale formats, rendering token by token, and parsing at a position.
#include "foundation/DateTimeStringConvertor.h"

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// Renders date-time values as text and reads such text back under a format, for a plain TDateTime
// and for a high-precision value counted in picoseconds. SetFormat expands locale formats, cuts
// the result into tokens and notes whether they are supported; the same token list then drives
// both directions. Rendering rounds the value once into FRender and formats each token from it.
// SetText reads the tokens into part fields, which are combined only at the end. Format settings
// belong before the format, because the expansion reads them.
char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blanks.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Pads on the left and cuts nothing: 5 with width 2 gives "05", 123 stays "123". Values must not
// be negative, since the zeros would go before the sign.
std::string Padded(int64_t Value, size_t Width) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() < Width) Digits.insert(0, Width - Digits.size(), '0');
  return Digits;
}

// The limit lies a little below the largest int64_t (about 9.223e18), so the rounded value still
// fits; NaN and infinities raise as well.
int64_t RoundToInt64(long double X) {
  if (!std::isfinite(X) || std::fabs(X) >= 9.2e18L) throw EInvalidOp("Invalid floating point operation");
  return RoundAwayFromZero(X);
}

// Gives 1 for N <= 0. 18 is the largest N whose power fits in int64_t.
int64_t PowerOf10(int32_t N) {
  int64_t R = 1;
  while (N-- > 0) R *= 10;
  return R;
}

// The fraction digits of Fraction (a count of 10^-Digits units, Digits <= 12), padded
// with zeros to Width digits; trailing zeros dropped unless Fixed. Empty when no digit
// is left.
std::string FractionDigits(int64_t Fraction, int32_t Digits, int32_t Width, bool Fixed) {
  // No digits must give an empty text; Padded would still write "0". With three digits, 50 becomes
  // "050", and "05" once the trailing zero is dropped.
  std::string Text = Digits > 0 ? Padded(Fraction, static_cast<size_t>(Digits)) : std::string();
  if (Width > Digits) Text.append(static_cast<size_t>(Width - Digits), '0');
  if (!Fixed) {
    while (!Text.empty() && Text.back() == '0') Text.pop_back();
  }
  return Text;
}

template <size_t N>
std::vector<std::string> Names(const std::array<std::string, N>& List) {
  return std::vector<std::string>(List.begin(), List.end());
}

// Relies on the separator kinds and dtkAnyChar standing next to each other in the enumeration.
bool IsSeparatorKind(uint8_t Kind) { return Kind >= dtkDateSeparator && Kind <= dtkAnyChar; }

}  // namespace

// --- Tokenizers ----------------------------------------------------------------------

bool TStringTokenizer::First() {
  FPosition = 0;
  return ReadToken(FPosition);
}

// ReadToken advances FPosition itself and leaves it in place on failure. A position short of the
// end after the last call therefore marks an invalid token.
bool TStringTokenizer::Next() { return ReadToken(FPosition); }

// Restores the text and kind of the token that ends at the current position. Tokens have different
// lengths and cannot be read backwards, so reading starts again at 0 with a separate position;
// false when no token ends exactly there.
bool TStringTokenizer::Current() {
  const int32_t Target = FPosition;
  if (Target <= 0) return false;
  int32_t P = 0;
  while (P < Target) {
    if (!ReadToken(P)) break;
  }
  const bool Found = P == Target;
  FPosition = Target;
  return Found;
}

void TStringTokenizer::SetData(const std::string& Data) {
  FData = Data;
  FPosition = 0;
  FTokenText.clear();
  FTokenKind = dtkInvalid;
}

// On success sets the kind and text and moves Position past the token. At the end of the data or
// on an invalid token both are cleared and Position stays.
bool TDateTimeFormatTokenizer::ReadToken(int32_t& Position) {
  FTokenText.clear();
  FTokenKind = dtkInvalid;
  if (Position < 0 || static_cast<size_t>(Position) >= FData.size()) return false;
  const size_t Start = static_cast<size_t>(Position);
  // Only the comparison uses upper case; the token text keeps its own case, which the half-day
  // markers need when they are rendered.
  const char C = UpperAscii(FData[Start]);
  size_t Length = 1;
  uint8_t Kind = dtkInvalid;
  switch (C) {
    case '"':
    case '\'': {
      // The quote closes only at the same character, so the other kind may stand inside. Without a
      // closing quote the literal runs to the end of the data.
      const size_t Close = FData.find(FData[Start], Start + 1);
      Length = (Close == std::string::npos ? FData.size() : Close + 1) - Start;
      Kind = dtkLiteral;
      break;
    }
    case '/': Kind = dtkDateSeparator; break;
    case ':': Kind = dtkTimeSeparator; break;
    case '?': Kind = dtkAnyChar; break;
    case 'A': {
      static const struct {
        const char* Text;
        uint8_t Kind;
      } Markers[] = {{"AM/PM", dtkAmPm}, {"A/P", dtkAP}, {"AMPM", dtkAmPmLocale}};
      // P ends behind a matched marker and so gives its length. An "A" that starts none of the
      // markers leaves the kind invalid, and the read fails.
      for (const auto& M : Markers) {
        size_t P = Start;
        if (MatchTextAt(FData, P, M.Text, true)) {
          Kind = M.Kind;
          Length = P - Start;
          break;
        }
      }
      break;
    }
    case 'C': Kind = dtkDateTime; break;
    case 'D':
    case 'M':
    case 'Y':
    case 'H':
    case 'N':
    case 'S':
    case 'T':
    case 'Z': {
      // The whole run of one letter is one token, in either case. A run that is too long is not
      // split: "HHH" is invalid, not "HH" and "H".
      Length = 1;
      while (Start + Length < FData.size() && UpperAscii(FData[Start + Length]) == C) ++Length;
      // Kinds by run length 1, 2, 3, ...; 0 marks a length the letter does not have.
      static const uint8_t D[] = {dtkDay,       dtkDay2,     dtkDayNameShort, dtkDayNameLong,
                                  dtkShortDate, dtkLongDate, dtkExtraDays};
      static const uint8_t M[] = {dtkMonth, dtkMonth2, dtkMonthNameShort, dtkMonthNameLong};
      static const uint8_t Y[] = {0, dtkYear2, 0, dtkYear4};
      static const uint8_t H[] = {dtkHour, dtkHour2};
      static const uint8_t N[] = {dtkMinute, dtkMinute2};
      static const uint8_t S[] = {dtkSecond, dtkSecond2, dtkFracSeconds, dtkFracSeconds2, dtkFracDaySeconds};
      static const uint8_t T[] = {dtkShortTime, dtkLongTime};
      static const uint8_t Z[] = {dtkMSec, 0, dtkMSec3};
      // Length is at least 1, so Length - 1 is a valid index once the upper bound has been tested.
      auto Pick = [Length](const uint8_t* Table, size_t Size) -> uint8_t {
        return Length <= Size ? Table[Length - 1] : static_cast<uint8_t>(dtkInvalid);
      };
      switch (C) {
        case 'D': Kind = Pick(D, std::size(D)); break;
        case 'M': Kind = Pick(M, std::size(M)); break;
        case 'Y': Kind = Pick(Y, std::size(Y)); break;
        case 'H': Kind = Pick(H, std::size(H)); break;
        case 'N': Kind = Pick(N, std::size(N)); break;
        case 'S': Kind = Pick(S, std::size(S)); break;
        case 'T': Kind = Pick(T, std::size(T)); break;
        default: Kind = Pick(Z, std::size(Z)); break;
      }
      break;
    }
    // Any other character is a literal of one byte; a longer UTF-8 character gives several
    // literals, which rendering joins again.
    default: Kind = dtkLiteral; break;
  }
  if (Kind == dtkInvalid) return false;
  FTokenKind = Kind;
  FTokenText = FData.substr(Start, Length);
  Position = static_cast<int32_t>(Start + Length);
  return true;
}

// --- TDateTimeStringConvertor ----------------------------------------------------------

TDateTimeStringConvertor::TDateTimeStringConvertor()
    : FFormatSettings(UserDefaultFormatSettings()), FValue(std::nan("")) {}

// Renders the text again but does not expand the format again: locale formats already in
// FFormatText stay as SetFormat found them. To use the formats of new settings, call SetFormat
// afterwards.
void TDateTimeStringConvertor::SetFormatSettings(const TFormatSettings& FS) {
  FFormatSettings = FS;
  if (FSupported) FText = RenderText();
}

void TDateTimeStringConvertor::SetLocale(TLCID LCID) { SetFormatSettings(LocaleFormatSettings(LangIDFromLCID(LCID))); }

void TDateTimeStringConvertor::ExpandInto(const std::string& F, std::string& Out, int Depth) const {
  TDateTimeFormatTokenizer T;
  T.SetData(F);
  // The last kind that was not a separator, at this level of nesting only; each nested format
  // starts without one.
  uint8_t Previous = dtkInvalid;
  for (bool Ok = T.First(); Ok; Ok = T.Next()) {
    uint8_t Kind = T.TokenKind();
    // Locale formats are expanded in place; a locale format that names itself is
    // copied unexpanded after a few levels instead of recursing for ever.
    const std::string* Nested = nullptr;
    std::string DateTime;
    switch (Kind) {
      case dtkDateTime:
        DateTime = FFormatSettings.ShortDateFormat + " " + FFormatSettings.LongTimeFormat;
        Nested = &DateTime;
        break;
      case dtkShortDate: Nested = &FFormatSettings.ShortDateFormat; break;
      case dtkLongDate: Nested = &FFormatSettings.LongDateFormat; break;
      case dtkShortTime: Nested = &FFormatSettings.ShortTimeFormat; break;
      case dtkLongTime: Nested = &FFormatSettings.LongTimeFormat; break;
      default: break;
    }
    if (Nested && Depth < 4) {
      ExpandInto(*Nested, Out, Depth + 1);
    } else if ((Kind == dtkMonth || Kind == dtkMonth2) && (Previous == dtkHour || Previous == dtkHour2)) {
      // "mm" right after an hour token means minutes.
      Kind = Kind == dtkMonth ? dtkMinute : dtkMinute2;
      // Written as N because SetFormat reads the expanded text again without context, where M
      // would mean a month: "hh:mm" becomes "hh:NN".
      Out += Kind == dtkMinute ? "N" : "NN";
    } else {
      Out += T.TokenText();
    }
    // Separators are passed over so that the hour in "hh:mm" is still known at "mm". After the
    // change Kind is a minute, so a second "mm" in "hh:mm:mm" stays a month.
    if (!IsSeparatorKind(Kind)) Previous = Kind;
  }
  // An invalid token ends the expansion; the rest is kept so that the format stays
  // unsupported.
  if (static_cast<size_t>(T.Position()) < F.size()) Out += F.substr(static_cast<size_t>(T.Position()));
}

std::string TDateTimeStringConvertor::ExpandFormat(const std::string& F) const {
  std::string Out;
  if (F.empty()) {
    // An empty format means the same as "c". The depth starts at 1 because this replacement
    // already counts as one level.
    ExpandInto(FFormatSettings.ShortDateFormat + " " + FFormatSettings.LongTimeFormat, Out, 1);
  } else {
    ExpandInto(F, Out, 0);
  }
  return Out;
}

void TDateTimeStringConvertor::SetFormat(const std::string& F) {
  FFormatText = ExpandFormat(F);
  FTokenizer.SetData(FFormatText);
  FTokens.clear();
  // Assumed true until a token is refused. Refused tokens still enter the list, but they clear the
  // flag that rendering and parsing check first.
  FSupported = true;
  bool Ok = FTokenizer.First();
  for (; Ok; Ok = FTokenizer.Next()) {
    FTokens.push_back({FTokenizer.TokenKind(), FTokenizer.TokenText()});
    // The check is virtual, so the same loop accepts fractional seconds in the high-precision
    // class and refuses them in the plain one.
    if (!IsTokenSupported(FTokenizer.TokenKind())) FSupported = false;
  }
  if (static_cast<size_t>(FTokenizer.Position()) < FFormatText.size()) FSupported = false;
  // Has to be known before Render, as hour tokens change to the 12-hour clock when a marker stands
  // anywhere in the format, even behind them.
  FHasHalfDayMarker = HasToken(dtkAmPm, dtkAmPmLocale);
  Render();
}

bool TDateTimeStringConvertor::HasToken(uint8_t First, uint8_t Last) const {
  return std::any_of(FTokens.begin(), FTokens.end(),
                     [First, Last](const TDateTimeFormatToken& T) { return T.Kind >= First && T.Kind <= Last; });
}

// FValid tells here that the format is supported, not that the value can be decoded; an
// undecodable value still gives a text, with "NAN" in it.
void TDateTimeStringConvertor::Render() {
  if (FSupported) {
    FText = RenderText();
    FValid = true;
  } else {
    FText.clear();
    FValid = false;
  }
}

void TDateTimeStringConvertor::SetDateTime(TDateTime Value) {
  FValue = Value;
  Render();
}

TDateTime TDateTimeStringConvertor::GetDateTime() const { return FValue; }

// The gap between dtkSecond2 and dtkMSec leaves out the kinds that the high-precision class adds.
bool TDateTimeStringConvertor::IsTokenSupported(uint8_t Kind) const {
  return (Kind >= dtkDateTime && Kind <= dtkSecond2) || (Kind >= dtkMSec && Kind <= dtkLiteral);
}

TDateTimeStringConvertor::TRenderValue TDateTimeStringConvertor::RenderValue() const {
  TRenderValue R;
  if (!TryDecodeDateTime(GetDateTime(), R.Parts)) return R;
  const auto& P = R.Parts;
  R.Valid = true;
  // Taken from the decoded date, not from the raw value, so that a time rounded up to midnight has
  // already moved the day. The decoded date is in range, so EncodeDate does not raise.
  R.DayNumber = static_cast<int64_t>(EncodeDate(P.Year, P.Month, P.Day));
  // 60LL makes the product 64 bits wide; a day has 8.64e16 picoseconds.
  R.PicosecondsOfDay = ((P.Hour * 60LL + P.Minute) * 60 + P.Second) * PicosecondsPerSecond + P.MSec * 1000000000LL;
  return R;
}

std::string TDateTimeStringConvertor::RenderText() {
  // Filled before the loop, because FormatToken reads only this one rounded value. Tokens rounding
  // for themselves could disagree, with seconds at 00 and the minute not yet raised.
  FRender = RenderValue();
  std::string Result;
  for (const auto& T : FTokens) Result += FormatToken(T.Kind, T.Text);
  return Result;
}

std::string TDateTimeStringConvertor::FormatToken(uint8_t Kind, const std::string& TokenText) {
  if (!FRender.Valid) return "NAN";
  const TDateTimeParts& P = FRender.Parts;
  const auto& FS = FFormatSettings;
  const bool Morning = P.Hour < 12;
  switch (Kind) {
    case dtkDay: return std::to_string(P.Day);
    case dtkDay2: return Padded(P.Day, 2);
    case dtkDayNameShort: return FS.ShortDayNames[P.DayOfWeek - 1];
    case dtkDayNameLong: return FS.LongDayNames[P.DayOfWeek - 1];
    case dtkExtraDays: return std::to_string(FRender.DayNumber);
    case dtkMonth: return std::to_string(P.Month);
    case dtkMonth2: return Padded(P.Month, 2);
    case dtkMonthNameShort: return FS.ShortMonthNames[P.Month - 1];
    case dtkMonthNameLong: return FS.LongMonthNames[P.Month - 1];
    case dtkYear2: return Padded(P.Year % 100, 2);
    case dtkYear4: return Padded(P.Year, 4);
    case dtkHour:
    case dtkHour2: {
      // On the 12-hour clock hour 0 stays 0 and hour 12 stays 12.
      const int Hour = FHasHalfDayMarker && P.Hour > 12 ? P.Hour % 12 : P.Hour;
      return Kind == dtkHour ? std::to_string(Hour) : Padded(Hour, 2);
    }
    case dtkMinute: return std::to_string(P.Minute);
    case dtkMinute2: return Padded(P.Minute, 2);
    case dtkSecond: return std::to_string(P.Second);
    case dtkSecond2: return Padded(P.Second, 2);
    case dtkMSec: return std::to_string(P.MSec);
    case dtkMSec3: return Padded(P.MSec, 3);
    // Cut out of the token itself, so the case follows the format: "am/pm" gives "am" from offset
    // 0 or "pm" from offset 3.
    case dtkAmPm: return Morning ? TokenText.substr(0, 2) : TokenText.substr(3, 2);
    case dtkAP: return Morning ? TokenText.substr(0, 1) : TokenText.substr(2, 1);
    case dtkAmPmLocale: return Morning ? FS.TimeAMString : FS.TimePMString;
    case dtkDateSeparator: return FS.DateSeparator ? std::string(1, FS.DateSeparator) : std::string();
    case dtkTimeSeparator: return FS.TimeSeparator ? std::string(1, FS.TimeSeparator) : std::string();
    case dtkAnyChar: return "?";
    case dtkLiteral:
      if (!TokenText.empty() && (TokenText[0] == '"' || TokenText[0] == '\'')) {
        // An unclosed quote loses only its first character: "'at" and "'at'" both give "at". The
        // size test keeps a lone quote from counting as its own closing one.
        const bool Closed = TokenText.size() >= 2 && TokenText.back() == TokenText[0];
        return TokenText.substr(1, TokenText.size() - (Closed ? 2 : 1));
      }
      return TokenText;
    default: return std::string();
  }
}

void TDateTimeStringConvertor::ClearParts() {
  FYear = FMonth = 0;
  FDayOfWeek = FDay = 0;
  FHour = FMinute = 0;
  FSecond = 0;
  FMSec = FExtraDays = 0;
  FIsAfternoon = false;
}

// FText keeps the given text even when it cannot be parsed; FValid carries the result.
void TDateTimeStringConvertor::SetText(const std::string& S) {
  FText = S;
  if (!FSupported) {
    FValid = false;
    return;
  }
  // Parts of an earlier text would otherwise remain for tokens that this format lacks. Zeros also
  // tell EncodeDateTimeParts that no date was read.
  ClearParts();
  size_t Position = 0;
  bool Ok = true;
  for (const auto& T : FTokens) {
    Ok = ParseToken(T.Kind, T.Text, Position, S);
    if (!Ok) break;
  }
  FValid = Ok && EncodeParts();
}

bool TDateTimeStringConvertor::ParseToken(uint8_t Kind, const std::string& TokenText, size_t& Position,
                                          const std::string& S) {
  const auto& FS = FFormatSettings;
  uint16_t W = 0;
  int32_t Index = 0;
  // Max and Min count digits, not values: (2, 1) takes one or two digits. Whether a month 13 or a
  // minute 75 is possible is decided later, when the parts are encoded.
  auto Number = [&](int32_t Max, int32_t Min, auto& Field) {
    if (!ScanWord(S, Position, W, Max, Min)) return false;
    Field = static_cast<std::remove_reference_t<decltype(Field)>>(W);
    return true;
  };
  auto HalfDay = [&](const std::string& PM, const std::string& AM) {
    FIsAfternoon = false;
    if (!PM.empty() && MatchTextAt(S, Position, PM, true)) {
      FIsAfternoon = true;
      return true;
    }
    if (!AM.empty() && MatchTextAt(S, Position, AM, true)) return true;
    // A locale without half-day strings writes nothing for them.
    return PM.empty() || AM.empty();
  };
  // A locale without this separator writes nothing for it, so nothing is expected in the text
  // either.
  auto Separator = [&](char Sep) { return Sep == '\0' || MatchTextAt(S, Position, std::string(1, Sep), false); };
  switch (Kind) {
    case dtkDay: return Number(2, 1, FDay);
    case dtkDay2: return Number(2, 2, FDay);
    case dtkExtraDays: return Number(5, 1, FExtraDays);
    case dtkMonth: return Number(2, 1, FMonth);
    case dtkMonth2: return Number(2, 2, FMonth);
    case dtkYear2: {
      if (!ScanWord(S, Position, W, 2, 2)) return false;
      TDateTimeParts Today;
      TryDecodeDateTime(Now(), Today);
      int Year = W + Today.Year / 100 * 100;
      // With the current year 2080 and a window of 50, "10" first gives 2010; that is before 2030,
      // so it becomes 2110.
      if (Year < Today.Year - FS.TwoDigitYearCenturyWindow) Year += 100;
      FYear = static_cast<uint16_t>(Year);
      return true;
    }
    case dtkYear4: return Number(4, 4, FYear);
    case dtkHour: return Number(2, 1, FHour);
    case dtkHour2: return Number(2, 2, FHour);
    case dtkMinute: return Number(2, 1, FMinute);
    case dtkMinute2: return Number(2, 2, FMinute);
    case dtkSecond: return Number(2, 1, FSecond);
    case dtkSecond2: return Number(2, 2, FSecond);
    case dtkMSec: return Number(3, 1, FMSec);
    case dtkMSec3: return Number(3, 3, FMSec);
    case dtkDayNameShort:
    case dtkDayNameLong:
      if (!MatchOneOfAt(Names(Kind == dtkDayNameShort ? FS.ShortDayNames : FS.LongDayNames), S, Index, Position))
        return false;
      // Kept as 1 for the first name. The name must match, but the date is built from year, month
      // and day alone.
      FDayOfWeek = static_cast<int16_t>(Index + 1);
      return true;
    case dtkMonthNameShort:
    case dtkMonthNameLong:
      if (!MatchOneOfAt(Names(Kind == dtkMonthNameShort ? FS.ShortMonthNames : FS.LongMonthNames), S, Index, Position))
        return false;
      FMonth = static_cast<uint16_t>(Index + 1);
      return true;
    case dtkAmPm: return HalfDay("PM", "AM");
    case dtkAP: return HalfDay("P", "A");
    case dtkAmPmLocale: return HalfDay(FS.TimePMString, FS.TimeAMString);
    case dtkDateSeparator: return Separator(FS.DateSeparator);
    case dtkTimeSeparator: return Separator(FS.TimeSeparator);
    case dtkAnyChar:
      if (Position >= S.size()) return false;
      ++Position;
      return true;
    case dtkLiteral: {
      std::string Literal = TokenText;
      if (!Literal.empty() && (Literal[0] == '"' || Literal[0] == '\'')) {
        // The quotes are taken off as in FormatToken, so that a rendered literal can be read back.
        const bool Closed = Literal.size() >= 2 && Literal.back() == Literal[0];
        Literal = Literal.substr(1, Literal.size() - (Closed ? 2 : 1));
      }
      return MatchTextAt(S, Position, Literal, true);
    }
    default: return false;
  }
}

bool TDateTimeStringConvertor::EncodeDateTimeParts(TDateTime& Result) const {
  TDateTime Time = 0;
  // The sign is tested before the cast, which would turn a negative second into a large unsigned
  // number.
  if (FSecond < 0 || !TryEncodeTime(FHour, FMinute, static_cast<uint16_t>(FSecond), FMSec, Time)) return false;
  TDateTime Date = 0;
  if (FDay < 0 || !TryEncodeDate(FYear, FMonth, static_cast<uint16_t>(FDay), Date)) {
    // A date with all parts zero was not in the text and means day 0 with a time. One part that is
    // not zero makes it an error, as with 31 February.
    if (FYear != 0 || FMonth != 0 || FDay != 0) return false;
    Date = 0;
  }
  // The time goes away from zero on negative days, as TryDecodeDateTime expects: day -1 at 06:00
  // is -1.25, not -0.75.
  Result = Date < 0 ? Date - Time : Date + Time;
  return true;
}

bool TDateTimeStringConvertor::EncodeParts() {
  // 1 PM becomes 13 while 12 PM stays 12. FHour is changed in place, so the high-precision
  // EncodeParts, which calls this first, also works with the 24-hour value.
  if (FIsAfternoon && FHour < 12) FHour = static_cast<uint16_t>(FHour + 12);
  TDateTime Result;
  if (!EncodeDateTimeParts(Result)) return false;
  FValue = Result + FExtraDays;
  return true;
}

// --- THPDateTimeStringConvertor --------------------------------------------------------

void THPDateTimeStringConvertor::SetDecimals(int32_t N) {
  FDecimals = N;
  if (FSupported) FText = RenderText();
}

void THPDateTimeStringConvertor::SetMaxDecimals(int32_t N) {
  // Twelve digits are the limit because the value counts picoseconds, 10^-12 seconds.
  FMaxDecimals = std::clamp(N, 0, 12);
  if (FSupported) FText = RenderText();
}

void THPDateTimeStringConvertor::SetHPDateTime(const IHPDateTime& Value) {
  FHPValue = CopyHPDateTime(Value);
  Render();
}

void THPDateTimeStringConvertor::SetDateTime(TDateTime Value) {
  // NaN and infinities become an empty value, which renders as day 0 at midnight, with "0" for the
  // fractional seconds tokens.
  SetHPDateTime(std::isfinite(Value) ? THPDateTime::Create(Value) : IHPDateTime());
}

TDateTime THPDateTimeStringConvertor::GetDateTime() const { return FHPValue ? FHPValue->AsDateTime() : 0.0; }

bool THPDateTimeStringConvertor::IsTokenSupported(uint8_t Kind) const {
  return TDateTimeStringConvertor::IsTokenSupported(Kind) || (Kind >= dtkFracSeconds && Kind <= dtkFracDaySeconds);
}

// A positive FDecimals fixes the number of digits and keeps trailing zeros; otherwise FMaxDecimals
// is an upper limit and trailing zeros are dropped.
int32_t THPDateTimeStringConvertor::ShownDecimals(bool& Fixed) const {
  Fixed = FDecimals > 0;
  return Fixed ? FDecimals : FMaxDecimals;
}

THPDateTimeStringConvertor::TRenderValue THPDateTimeStringConvertor::RenderValue() const {
  // The exact value is rounded once, to the finest unit the format shows (the fraction
  // digits of the seconds tokens, else milliseconds), and every field is taken from
  // that one rounded value, carrying into seconds, minutes, hours and the day.
  TRenderValue R;
  double Day = FHPValue ? FHPValue->DatePart() : 0.0;
  int64_t Ps = FHPValue ? FHPValue->Picoseconds() : 0;
  int64_t Unit = 1000000000LL;
  if (HasToken(dtkFracSeconds, dtkFracDaySeconds)) {
    bool Fixed;
    // Two decimals give 10^10 picoseconds, a hundredth of a second; more than twelve would ask for
    // less than one picosecond, hence the limit.
    const int64_t FractionUnit = PowerOf10(12 - std::min(ShownDecimals(Fixed), 12));
    // With a millisecond token beside the fraction the finer unit wins, so that neither loses
    // digits it shows.
    Unit = HasToken(dtkMSec, dtkMSec3) ? std::min(Unit, FractionUnit) : FractionUnit;
  }
  // Rounds half up to a multiple of Unit: 59.996 s with two decimals becomes 60.00 s and so raises
  // the minute below.
  Ps = (Ps + Unit / 2) / Unit * Unit;
  if (Ps >= PicosecondsPerDay) {
    Ps -= PicosecondsPerDay;
    Day += 1;
  }
  // Days beyond the calendar's years 1..9999 render as "NAN".
  if (!(Day >= -700000.0 && Day <= 3000000.0)) return R;
  // The test above has bounded Day and refused NaN, so the cast is defined.
  const int64_t DayNumber = static_cast<int64_t>(Day);
  TDateTimeParts& P = R.Parts;
  DecodeDay(DayNumber, P.Year, P.Month, P.Day);
  TDateTime Check;
  // The bounds above are wider than the calendar; encoding the date again refuses the rest, such
  // as day 3000000, which lies in year 10113.
  if (!TryEncodeDate(P.Year, P.Month, P.Day, Check) || Check != static_cast<double>(DayNumber)) return R;
  P.DayOfWeek = DayOfWeekOfDay(DayNumber);
  const int64_t MSecs = Ps / 1000000000LL;
  P.MSec = static_cast<uint16_t>(MSecs % 1000);
  P.Second = static_cast<uint16_t>(MSecs / 1000 % 60);
  P.Minute = static_cast<uint16_t>(MSecs / 60000 % 60);
  P.Hour = static_cast<uint16_t>(MSecs / 3600000);
  R.Valid = true;
  R.DayNumber = DayNumber;
  R.PicosecondsOfDay = Ps;
  return R;
}

std::string THPDateTimeStringConvertor::FormatToken(uint8_t Kind, const std::string& TokenText) {
  if (Kind < dtkFracSeconds || Kind > dtkFracDaySeconds) return TDateTimeStringConvertor::FormatToken(Kind, TokenText);
  if (!FHPValue) return "0";
  if (!FRender.Valid) return "NAN";
  bool Fixed;
  const int32_t Width = ShownDecimals(Fixed);
  const int32_t Digits = std::min(Width, 12);
  const int64_t Ps = FRender.PicosecondsOfDay;
  int64_t Whole = Ps / PicosecondsPerSecond;
  // dtkFracDaySeconds counts the seconds since midnight; the other two kinds show the seconds
  // within the minute.
  if (Kind != dtkFracDaySeconds) Whole %= 60;
  std::string Text = Padded(Whole, Kind == dtkFracSeconds2 ? 2 : 1);
  // 5.25 s with two digits gives 0.25 * 10^12 / 10^10 = 25. Further digits remain only when a
  // millisecond token asked for the finer unit, and they are cut off here.
  const int64_t Fraction = Ps % PicosecondsPerSecond / PowerOf10(12 - Digits);
  const std::string FractionText = FractionDigits(Fraction, Digits, Width, Fixed);
  // The separator appears only with digits behind it, so a whole 5 without fixed decimals is "5".
  if (!FractionText.empty()) Text += FFormatSettings.DecimalSeparator + FractionText;
  return Text;
}

void THPDateTimeStringConvertor::ClearParts() {
  TDateTimeStringConvertor::ClearParts();
  FFracSeconds = 0;
}

bool THPDateTimeStringConvertor::ParseToken(uint8_t Kind, const std::string& TokenText, size_t& Position,
                                            const std::string& S) {
  if (Kind < dtkFracSeconds || Kind > dtkFracDaySeconds)
    return TDateTimeStringConvertor::ParseToken(Kind, TokenText, Position, S);
  long double Seconds = 0;
  if (!ScanFloat(S, Position, Seconds, -1, 1, FFormatSettings)) return false;
  // FFracSeconds carries the whole seconds too. EncodeParts adds all three fields, so values left
  // by other tokens would be counted twice.
  FSecond = 0;
  FMSec = 0;
  if (Kind != dtkFracDaySeconds) {
    // Written as a negated range so that NaN fails as well.
    if (!(Seconds >= 0 && Seconds < 60)) return false;
    FFracSeconds = Seconds;
    return true;
  }
  if (!(Seconds >= 0 && Seconds < 86400)) return false;
  // Splits the seconds of the day: 3725.5 gives hour 1, minute 2 and 5.5 seconds. Hour and minute
  // replace whatever earlier tokens read.
  const long double Hours = std::floor(Seconds / 3600);
  Seconds -= Hours * 3600;
  const long double Minutes = std::floor(Seconds / 60);
  Seconds -= Minutes * 60;
  FHour = static_cast<uint16_t>(Hours);
  FMinute = static_cast<uint16_t>(Minutes);
  FFracSeconds = Seconds;
  return true;
}

bool THPDateTimeStringConvertor::EncodeParts() {
  // Runs first because it checks the parts and applies the afternoon to FHour. The fraction is not
  // in its FValue; GetDateTime of this class reads FHPValue instead.
  if (!TDateTimeStringConvertor::EncodeParts()) return false;
  if (!(FFracSeconds >= 0 && FFracSeconds < 60)) return false;
  // Built from the exact parts rather than from the TDateTime, which resolves only
  // about a microsecond.
  TDateTime Date = 0;
  // A partly filled or impossible date was refused above, so a failure here means that no date was
  // read.
  if (!TryEncodeDate(FYear, FMonth, static_cast<uint16_t>(FDay), Date)) Date = 0;
  const int64_t WholeSeconds = (FHour * 60LL + FMinute) * 60 + FSecond;
  auto Value = THPDateTime::CreateDateSeconds(Date + FExtraDays, static_cast<long double>(WholeSeconds));
  Value->AddSeconds(static_cast<long double>(FMSec) / 1000.0L);
  Value->AddSeconds(FFracSeconds);
  FHPValue = Value;
  return true;
}

// --- Free functions ------------------------------------------------------------------

bool IsValidDateTimeStr(const std::string& S, const std::string& Format, TLCID LCID) {
  TDateTimeStringConvertor C;
  // The locale comes before the format, since SetFormat expands the locale's own date and time
  // formats.
  C.SetLocale(LCID);
  C.SetFormat(Format);
  C.SetText(S);
  return C.Valid();
}

TDateTime StrToDateTimeFmt(const std::string& S, const std::string& Format, TLCID LCID) {
  // Blanks are trimmed only here; TryStrToDateTimeFmt takes its text as it is. A text of blanks
  // alone becomes empty.
  size_t First = 0, Last = S.size();
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  TDateTime Value = 0;
  if (!TryStrToDateTimeFmt(S.substr(First, Last - First), Format, Value, LCID))
    throw EConvertError("Invalid date/time string format");
  return Value;
}

bool TryStrToDateTimeFmt(const std::string& S, const std::string& Format, TDateTime& Value, TLCID LCID) {
  TDateTimeStringConvertor C;
  C.SetLocale(LCID);
  C.SetFormat(Format);
  C.SetText(S);
  // Value is left as it was when the text does not fit the format.
  if (C.Valid()) Value = C.GetDateTime();
  return C.Valid();
}

std::string DateTimeToStrFmt(const std::string& Format, TLCID LCID, TDateTime Value) {
  TDateTimeStringConvertor C;
  C.SetLocale(LCID);
  C.SetFormat(Format);
  C.SetDateTime(Value);
  return C.Text();
}

std::string SecondsToDurationStrFS(long double Seconds, int32_t Decimals, const TFormatSettings& FS) {
  // The negated comparison also catches NaN, so negative, infinite and undefined durations all
  // give zero.
  if (!(Seconds >= 0) || !std::isfinite(Seconds)) return "00:00:00";
  // Rounded once to the digits shown, then split, so that 59.96 s with one digit
  // becomes "00:01:00" and never shows second 60.
  int32_t Digits = std::clamp(Decimals, 0, 12);
  while (Digits > 0 && Seconds * static_cast<long double>(PowerOf10(Digits)) >= 9e18L) --Digits;
  // The loop above gives up digits until the product fits: 10^8 seconds with twelve digits end
  // with ten. If no digit is left to give up, the duration is capped.
  const long double Scaled = std::min(Seconds * static_cast<long double>(PowerOf10(Digits)), 9e18L);
  const int64_t Total = RoundToInt64(Scaled);
  const int64_t Unit = PowerOf10(Digits);
  const int64_t Whole = Total / Unit;
  // Hours are not split into days, so 90000 seconds give "25:00:00".
  std::string Text = Padded(Whole / 3600, 2) + ":" + Padded(Whole / 60 % 60, 2) + ":" + Padded(Whole % 60, 2);
  const std::string Fraction = FractionDigits(Total % Unit, Digits, Digits, false);
  if (!Fraction.empty()) Text += FS.DecimalSeparator + Fraction;
  return Text;
}

std::string SecondsToDurationStr(long double Seconds, int32_t Decimals) {
  return SecondsToDurationStrFS(Seconds, Decimals, UserDefaultFormatSettings());
}

double SecondsToDays(long double Seconds) { return static_cast<double>(Seconds / 86400.0L); }

// The number is the length of the unit in seconds; the units stand in rising order.
const std::array<TTimeUnits, 4> TimeUnits = {{
    {"seconds", "ss", 1},
    {"minutes", "nn", 60},
    {"hours", "hh", 3600},
    {"days", "dd", 86400},
}};

int32_t TDateTimeRangeList::Add(std::unique_ptr<TDateTimeRange> Range) {
  // Refused before the list changes, so Items can dereference its entries without a null test.
  if (!Range) throw EProgram("Cannot add an empty range");
  FItems.push_back(std::move(Range));
  return Count() - 1;
}

TDateTimeRange& TDateTimeRangeList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("List index out of bounds (" + std::to_string(Index) + ")");
  // The list keeps the ownership. Ranges are held by pointer, so the reference stays valid when
  // Add makes the list grow.
  return *FItems[static_cast<size_t>(Index)];
}

}  // namespace quorvel
