// Reading and writing the default calibrations.
#include "viewer/display/helpers/DefaultCalibrationValues.h"

#include <algorithm>
#include <cctype>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Converts the default calibrations to and from their settings text and finds the entry for a
// signal. Reading cuts the text at semicolons and each item at commas, then unquotes the label and
// unit and reads the two limits; writing joins the same four fields in the same order. Both
// directions use the English format settings, so the text does not depend on the user's locale.
// Searches run in list order, so an earlier entry wins over a later one.
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(Separator, Start);
    Parts.push_back(Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) return Parts;
    Start = End + 1;
  }
}

std::string Upper(std::string S) {
  // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
  return S;
}

}  // namespace

std::string QuoteDefaultsText(const std::string& Text) {
  std::string Result = "\"";
  for (char C : Text) {
    Result += C;
    if (C == '"') Result += '"';
  }
  return Result + '"';
}

double DefaultsTextNumber(const std::string& Text) {
  double Value = 0;
  return TryStrToFloat(Text, Value, EnglishFormatSettings()) ? Value : 0;
}

std::string UnquoteDefaultsText(const std::string& Text) {
  std::string T = Trim(Text);
  // A lone quote is both first and last character, so the length test keeps it from passing as a
  // quoted text.
  if (T.size() < 2 || T.front() != '"' || T.back() != '"') return T;
  std::string Result;
  for (size_t I = 1; I + 1 < T.size(); ++I) {
    Result += T[I];
    // Skips the second quote of a pair. The bound on I + 2 keeps the closing quote from being
    // taken as a partner: "a""" between its outer quotes gives a and one quote.
    if (T[I] == '"' && I + 2 < T.size() && T[I + 1] == '"') ++I;
  }
  return Result;
}

void TQVDefaultCalibrationValuesList::SetAsText(const std::string& Text) {
  FItems.clear();
  const std::string All = Trim(Text);
  if (All.empty()) return;
  // An empty piece, as after a trailing semicolon, counts as an item with one field and raises
  // too.
  for (const std::string& Piece : Split(All, ';')) {
    const std::string Item = Trim(Piece);
    // A comma inside the quotes is not protected: the label and the unit hold none.
    const std::vector<std::string> Parts = Split(Item, ',');
    if (Parts.size() < 4) {
      throw EConvertError("Invalid default calibration '" + Item + "': four fields expected");
    }
    // The constructor takes the unit before the limits, so the fourth field is passed second.
    auto Values =
        std::make_unique<TQVDefaultCalibrationValues>(UnquoteDefaultsText(Parts[0]), UnquoteDefaultsText(Parts[3]),
                                                      DefaultsTextNumber(Parts[1]), DefaultsTextNumber(Parts[2]));
    // Two limits that do not read both become 0, so such an item is dropped here as well.
    if (Values->Minimum == Values->Maximum) continue;
    FItems.push_back(std::move(Values));
  }
}

std::string TQVDefaultCalibrationValuesList::GetAsText() const {
  std::string Result;
  for (const auto& Item : FItems) {
    if (!Result.empty()) Result += ';';
    Result += QuoteDefaultsText(Item->Label) + ',' + FloatToStr(Item->Minimum, EnglishFormatSettings()) + ',' +
              FloatToStr(Item->Maximum, EnglishFormatSettings()) + ',' + QuoteDefaultsText(Item->Unit);
  }
  return Result;
}

int32_t TQVDefaultCalibrationValuesList::Add(std::unique_ptr<TQVDefaultCalibrationValues> Item) {
  if (!Item) throw EProgram("Cannot add an empty default calibration");
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

TQVDefaultCalibrationValues& TQVDefaultCalibrationValuesList::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("Default calibration index out of range");
  return *FItems[static_cast<size_t>(Index)];
}

int32_t TQVDefaultCalibrationValuesList::IndexOfLabel(const std::string& Label) const {
  for (int32_t I = 0; I < Count(); ++I) {
    if (FItems[static_cast<size_t>(I)]->Label == Label) return I;
  }
  return -1;
}

int32_t TQVDefaultCalibrationValuesList::FindDefault(const std::string& SignalLabel,
                                                     const std::string& Dimension) const {
  const std::string Signal = Upper(SignalLabel);
  for (int32_t I = 0; I < Count(); ++I) {
    const TQVDefaultCalibrationValues& Item = *FItems[static_cast<size_t>(I)];
    // The entry is the prefix, not the signal: "EEG" fits "eeg Fz". An entry "E" placed before it
    // would take that signal first if its unit fits, so specific labels belong ahead of general
    // ones.
    if (Signal.starts_with(Upper(Item.Label)) && SameBaseDimension(Item.Unit, Dimension)) return I;
  }
  return -1;
}

}  // namespace quorvel
