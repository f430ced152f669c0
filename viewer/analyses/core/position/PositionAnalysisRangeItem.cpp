// Reading and writing the device table: the bands' text form and the settings keys.
#include "viewer/analyses/core/position/PositionAnalysisRangeItem.h"

#include <algorithm>
#include <charconv>

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

namespace {

// Converts the device table between objects, band texts such as "(1,5,Left)(6,10,Supine)" and
// settings keys. Each device has one key holding its bands, and a separate line lists the device
// names. Load reads that line first and then each listed device's key; Save writes both and
// removes what is left over in the section. Parsing and naming errors are thrown by the items and
// lists, and the storage class turns them into return values. SetStorage must come before Load or
// Save, which otherwise return false.
constexpr const char* RangeItemFormatText = "Invalid format \"(DigiMin,DigiMax,Annotation)\"";
constexpr const char* RangeListFormatText = "Invalid format \"(..,..,..)..(..,..,..)\"";

// Every match of Expression in Text, in order.
std::vector<std::string> AllMatches(const TRegExpression& Expression, const std::string& Text) {
  std::vector<std::string> Result;
  size_t Offset = 0;
  size_t Start = 0;
  size_t Length = 0;
  while (Offset <= Text.size() && Expression.Find(Text, Offset, Start, Length)) {
    Result.push_back(Text.substr(Start, Length));
    // Steps on by at least one character, since an empty match would otherwise be found again
    // forever.
    Offset = Start + std::max<size_t>(Length, 1);
  }
  return Result;
}

int32_t RangeBound(const std::string& Text) {
  int32_t Value = 0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // The patterns admit digits of any length, so a bound such as 99999999999 is caught only here,
  // by the range error of from_chars.
  if (Result.ec != std::errc() || Result.ptr != Text.data() + Text.size()) throw EConvertError(RangeItemFormatText);
  return Value;
}

std::string PositionKey(const std::string& Name) { return std::string(PositionAnalysisSection) + "/" + Name; }

}  // namespace

void TPositionAnalysisRangeItem::SetAsText(const std::string& Text) {
  static const TRegExpression Whole(R"(^\(-?\d+,-?\d+,(\w|\ )+\)$)");
  // Takes the pieces without consuming the commas or the closing bracket: "(1,5,Left)" gives "1",
  // "5" and "Left". An annotation made of digits is found by the second branch.
  static const TRegExpression Parts(R"(-?\d+(?=,)|(?<=,)(\w|\ )+(?=\)))");
  if (!Whole.Match(Text)) throw EConvertError(RangeItemFormatText);
  const std::vector<std::string> Found = AllMatches(Parts, Text);
  if (Found.size() != 3) throw EConvertError(RangeItemFormatText);
  const int32_t Min = RangeBound(Found[0]);
  const int32_t Max = RangeBound(Found[1]);
  if (Max < Min) throw EConvertError(RangeItemFormatText);
  // The fields are set only after all checks have passed, so a refused text leaves the band as it
  // was.
  DigiMin = Min;
  DigiMax = Max;
  Annotation = Found[2];
}

std::string TPositionAnalysisRangeItem::GetAsText() const {
  return Format("(%d,%d,%s)", {DigiMin, DigiMax, Annotation});
}

TPositionAnalysisRangeItemList::TPositionAnalysisRangeItemList(const std::string& Name) { SetName(Name); }

void TPositionAnalysisRangeItemList::SetName(const std::string& Name) {
  if (Trim(Name).empty()) throw EProgram("Name cannot be empty");
  const bool Unsafe = std::any_of(Name.begin(), Name.end(), [](char C) {
    // Where char is signed, bytes from 128 up would be negative and count as control characters;
    // the cast keeps non-ASCII names valid.
    const auto U = static_cast<unsigned char>(C);
    return U < 32 || U == 127 || C == '"' || C == '=' || C == '[' || C == ']';
  });
  if (Unsafe || SameText(Trim(Name), "Devices")) throw EProgram("Invalid device name");
  FName = Name;
}

int32_t TPositionAnalysisRangeItemList::AddItem() {
  FItems.push_back(std::make_unique<TPositionAnalysisRangeItem>());
  return Count() - 1;
}

void TPositionAnalysisRangeItemList::SetAsText(const std::string& Text) {
  static const TRegExpression Any(R"((\(-?\d+,-?\d+,(\w|\ )+\))+)");
  static const TRegExpression Item(R"(\(-?\d+,-?\d+,(\w|\ )+\))");
  // The old bands go before Text is checked, so they are lost even when it is refused. Load
  // therefore tries a text on a separate device first.
  FItems.clear();
  if (Trim(Text).empty()) return;
  if (!Any.Match(Text)) throw EConvertError(RangeListFormatText);
  for (const std::string& Match : AllMatches(Item, Text)) GetItem(AddItem()).SetAsText(Match);
}

std::string TPositionAnalysisRangeItemList::GetAsText() const {
  std::string Result;
  for (const auto& Item : FItems) Result += Item->GetAsText();
  return Result;
}

int32_t TPositionAnalysisRangeItemListList::Add(const std::string& Name) {
  FItems.push_back(std::make_unique<TPositionAnalysisRangeItemList>(Name));
  return Count() - 1;
}

int32_t TPositionAnalysisRangeItemListList::IndexOf(const std::string& Name) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (SameText(GetItem(I).Name(), Name)) return I;
  return -1;
}

std::vector<std::string> TPositionAnalysisRangeItemStorage::StoredNames(TSettingsLayerMask Mask) const {
  std::string Line;
  FStorage->TryGetValue(kvAutomaticPositionAnalysisDevices, Line, Mask);
  std::vector<std::string> Names;
  // The loop below adds at least one name even for empty fields, so a blank line must return here
  // to mean no devices.
  if (Trim(Line).empty()) return Names;
  const std::string Fields = SplitCSVLine(Line, ',');
  size_t Start = 0;
  for (;;) {
    // The split fields come back as one string parted by CR LF: "A\r\nB" gives A and B, the last
    // piece having no separator after it.
    const size_t End = Fields.find("\r\n", Start);
    Names.push_back(Fields.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) break;
    Start = End + 2;
  }
  return Names;
}

bool TPositionAnalysisRangeItemStorage::Load(TSettingsLayerMask Mask) {
  Clear();
  if (FStorage == nullptr) return false;
  try {
    for (const std::string& Name : StoredNames(Mask)) {
      std::string Ranges;
      if (!FStorage->ReadString(PositionKey(Name), Ranges, Mask) || Ranges.empty()) continue;
      // Read on the side first, so that a bad text adds no half-read device.
      TPositionAnalysisRangeItemList Device(Name);
      Device.SetAsText(Ranges);
      GetItem(Add(Name)).SetAsText(Ranges);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPositionAnalysisRangeItemStorage::IsModified(TSettingsLayerMask Mask) const {
  if (FStorage == nullptr) return false;
  bool Modified = false;
  try {
    // Differing counts settle the matter without reading any bands. Otherwise the first missing or
    // different text ends the loop. A stored "(01,5,Left)" counts as modified, because the table
    // writes it as "(1,5,Left)".
    Modified = StoredNames(Mask).size() != static_cast<size_t>(Count());
    for (int32_t I = 0; I < Count() && !Modified; ++I) {
      std::string Stored;
      Modified =
          !FStorage->ReadString(PositionKey(GetItem(I).Name()), Stored, Mask) || Stored != GetItem(I).GetAsText();
    }
  } catch (const std::exception&) {
  }
  return Modified;
}

bool TPositionAnalysisRangeItemStorage::Save(TSettingsLayer Layer) {
  if (FStorage == nullptr) return false;
  try {
    std::vector<std::string> Stale;
    // Starts with every key the section has in this layer. Each key written below is struck off,
    // and the remainder belongs to removed or renamed devices.
    FStorage->ReadSectionKeys(PositionAnalysisSection, Stale, Layer);
    auto Strike = [&Stale](const std::string& Key) {
      // Case is ignored, so a key listed with other capitals than the device name is not deleted
      // right after being written.
      std::erase_if(Stale, [&Key](const std::string& Listed) { return SameText(Listed, Key); });
    };
    std::string Names;
    bool Written = true;
    for (int32_t I = 0; I < Count(); ++I) {
      const TPositionAnalysisRangeItemList& Device = GetItem(I);
      if (I > 0) Names += ",";
      // The quotes let a name contain a comma; SetName refuses names with a quote of their own.
      Names += "\"" + Device.Name() + "\"";
      // The write stands before "&& Written" so that one failure does not keep the later devices
      // from being written.
      Written = FStorage->WriteString(PositionKey(Device.Name()), Device.GetAsText(), Layer) && Written;
      Strike(PositionKey(Device.Name()));
    }
    Written = FStorage->SetValue(kvAutomaticPositionAnalysisDevices, Names, Layer) && Written;
    // The names line must be struck off too, or it would be deleted as stale if listed among the
    // section's keys.
    Strike(FStorage->GetKeyPath(kvAutomaticPositionAnalysisDevices));
    for (const std::string& Key : Stale) FStorage->DeleteKey(Key, Layer);
    return Written;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quorvel
