// Reading and writing the default mouse-marker sizes, and the search by signal.
#include "viewer/display/helpers/DefaultMarkerSizes.h"

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/LimitedRegex.h"

namespace quorvel {

namespace {

// The items of the text: cut at ";" outside double quotes.
std::vector<std::string> SplitItems(const std::string& Text) {
  std::vector<std::string> Items;
  std::string Current;
  bool Quoted = false;
  for (char C : Text) {
    if (C == '"') Quoted = !Quoted;
    if (C == ';' && !Quoted) {
      Items.push_back(Current);
      Current.clear();
    } else {
      Current += C;
    }
  }
  Items.push_back(Current);
  return Items;
}

// Reads the fields of one item from Pos on: a field that begins with a double quote runs to
// the closing one (a doubled quote stands for one), any other to the next comma.
class TFieldReader {
 public:
  explicit TFieldReader(const std::string& Item) : FItem(Item) {}

  // The next field; Quoted tells whether it was a quoted one.
  std::string Next(bool& Quoted) {
    SkipBlanks();
    std::string Field;
    Quoted = FPos < FItem.size() && FItem[FPos] == '"';
    if (Quoted) {
      ++FPos;
      while (FPos < FItem.size()) {
        const char C = FItem[FPos++];
        if (C != '"') {
          Field += C;
        } else if (FPos < FItem.size() && FItem[FPos] == '"') {
          Field += '"';
          ++FPos;
        } else {
          break;
        }
      }
      SkipBlanks();
      FCleanEnd = FPos >= FItem.size() || FItem[FPos] == ',';
      // Whatever follows a closing quote up to the comma does not belong to the field.
      while (FPos < FItem.size() && FItem[FPos] != ',') ++FPos;
    } else {
      while (FPos < FItem.size() && FItem[FPos] != ',') Field += FItem[FPos++];
      Field = Trim(Field);
      FCleanEnd = true;
    }
    if (FPos < FItem.size()) ++FPos;  // the comma
    return Field;
  }
  std::string Next() {
    bool Quoted = false;
    return Next(Quoted);
  }
  // The last quoted field ended at a comma or at the end of the item.
  bool CleanEnd() const { return FCleanEnd; }

 private:
  void SkipBlanks() {
    while (FPos < FItem.size() && (FItem[FPos] == ' ' || FItem[FPos] == '\t')) ++FPos;
  }

  const std::string& FItem;
  size_t FPos = 0;
  bool FCleanEnd = true;
};

std::unique_ptr<TQVDefaultMarkerSize> ReadItem(const std::string& Item, bool MayUnwrap = true) {
  TFieldReader Reader(Item);
  bool Quoted = false;
  const std::string Name = Reader.Next(Quoted);
  if (MayUnwrap && Quoted && !Reader.CleanEnd() && Item.size() >= 2 && Item.back() == '"') {
    // The whole item stands in one more pair of quotes: `""EEG","((?i)^EEG)",75,"uV",1"`.
    return ReadItem(Item.substr(1, Item.size() - 2), false);
  }
  const std::string Regex = Reader.Next();
  std::string HeightText = Reader.Next();
  const bool IsPercentage = !HeightText.empty() && HeightText.back() == '%';
  if (IsPercentage) HeightText.pop_back();
  const std::string Dimension = Reader.Next();
  const std::string WidthText = Reader.Next();
  return std::make_unique<TQVDefaultMarkerSize>(Name, IsPercentage, DefaultsTextNumber(WidthText), Dimension,
                                                DefaultsTextNumber(HeightText), Regex);
}

}  // namespace

void TQVDefaultMarkerSizeList::SetAsText(const std::string& Text) {
  FItems.clear();
  const std::string All = Trim(Text);
  if (All.empty()) return;
  for (const std::string& Piece : SplitItems(All)) FItems.push_back(ReadItem(Trim(Piece)));
}

std::string TQVDefaultMarkerSizeList::GetAsText() const {
  std::string Result;
  for (const auto& Item : FItems) {
    if (!Result.empty()) Result += ';';
    Result += QuoteDefaultsText(Item->Name) + ',' + QuoteDefaultsText(Item->SignalRegex) + ',' +
              FloatToStr(Item->Height, EnglishFormatSettings()) + (Item->IsPercentage ? "%" : "") + ',' +
              QuoteDefaultsText(Item->Dimension) + ',' + FloatToStr(Item->Width, EnglishFormatSettings());
  }
  return Result;
}

int32_t TQVDefaultMarkerSizeList::Add(std::unique_ptr<TQVDefaultMarkerSize> Item) {
  if (!Item) throw EProgram("Cannot add an empty marker size");
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

TQVDefaultMarkerSize& TQVDefaultMarkerSizeList::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("Marker size index out of range");
  return *FItems[static_cast<size_t>(Index)];
}

int32_t TQVDefaultMarkerSizeList::FindMarkerSize(const std::string& SignalLabel, const std::string& Dimension) const {
  for (int32_t I = 0; I < Count(); ++I) {
    const TQVDefaultMarkerSize& Item = *FItems[static_cast<size_t>(I)];
    // A percentage of the row has no unit to compare: the label alone decides.
    if (!Item.IsPercentage && !SameBaseDimension(Item.Dimension, Dimension)) continue;
    TLimitedRegex Regex(Item.SignalRegex);
    size_t Start = 0, Length = 0;
    switch (Regex.Find(SignalLabel, Start, Length)) {
      case TLimitedRegex::TResult::Match: return I;
      case TLimitedRegex::TResult::NoMatch: break;
      case TLimitedRegex::TResult::Failed:
        ApplicationLog().LogMessage(
            "Marker size '" + Item.Name + "': pattern '" + Item.SignalRegex + "' not usable: " + Regex.Error(),
            lcException);
        break;
    }
  }
  return -1;
}

}  // namespace quorvel
