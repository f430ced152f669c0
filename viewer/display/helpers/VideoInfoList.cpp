// The video list and videos named with their start time.
#include "viewer/display/helpers/VideoInfoList.h"

#include <filesystem>
#include <system_error>

#include "foundation/FileOperations.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/helpers/LimitedRegex.h"

namespace quorvel {

namespace {

// Two-digit day, three-letter month, four-digit year, any one character, then hours "h",
// minutes "m" and seconds with optional fraction digits "s".
constexpr const char* VideoNameTimePattern = R"(\d{2}-[a-zA-Z]{3}-\d{4}.\d{2}h\d{2}m\d{2}\.?\d*s)";

// Gives the month as 1 to 12, one above its index in ShortMonthNames, and 0 for an unknown name,
// which makes ParseVideoNameTime try its second language and then refuse the text.
int32_t VideoNameMonth(const std::string& Name, const TFormatSettings& Settings) {
  for (size_t M = 0; M < Settings.ShortMonthNames.size(); ++M)
    if (SameText(Name, Settings.ShortMonthNames[M])) return static_cast<int32_t>(M) + 1;
  return 0;
}

// Text is a match of VideoNameTimePattern: "05-Mar-2004 22h10m05.250s". The digits after the
// seconds are their fraction. The month is English, else in the user's language.
bool ParseVideoNameTime(const std::string& Text, TDateTime& Value) {
  // The fixed offsets below rely on the pattern's fixed widths: day at 0, month at 3, year at 7,
  // hour at 12, minute at 15, second at 18. A change to VideoNameTimePattern must move them too.
  const auto Number = [&](size_t Start, size_t Length) { return StrToIntDef(Text.substr(Start, Length), -1); };
  const int32_t Day = Number(0, 2);
  int32_t Month = VideoNameMonth(Text.substr(3, 3), EnglishFormatSettings());
  if (Month == 0) Month = VideoNameMonth(Text.substr(3, 3), UserDefaultFormatSettings());
  const int32_t Year = Number(7, 4);
  const int32_t Hour = Number(12, 2);
  const int32_t Minute = Number(15, 2);
  const int32_t Second = Number(18, 2);
  // What follows the seconds: "s", or ".250s" / "250s".
  std::string Fraction = Text.substr(20, Text.size() - 21);
  // The point is optional in the pattern, so ".250" and "250" both end up as "0.250", that is 250
  // ms. A lone point leaves nothing and counts as no fraction.
  if (!Fraction.empty() && Fraction.front() == '.') Fraction.erase(0, 1);
  double Ms = 0;
  if (!Fraction.empty()) {
    long double F = 0;
    if (!TryStrToFloat("0." + Fraction, F, EnglishFormatSettings())) return false;
    Ms = static_cast<double>(F) * 1000.0;
  }
  // Must come before the casts below: a -1 would turn into a large unsigned number. What passes
  // has at most four digits and fits a uint16_t.
  if (Month == 0 || Day < 0 || Year < 0 || Hour < 0 || Minute < 0 || Second < 0) return false;
  TDateTime Date = 0;
  TDateTime Time = 0;
  // The pattern checks only the digits, so a day such as 31 February gets this far and is refused
  // here.
  if (!TryEncodeDate(static_cast<uint16_t>(Year), static_cast<uint16_t>(Month), static_cast<uint16_t>(Day), Date))
    return false;
  // Milliseconds are passed as 0 because the fraction may have more than three digits; it is added
  // below as a part of a day, which has 86400000 ms. Value is written only after every check has
  // passed.
  if (!TryEncodeTime(static_cast<uint16_t>(Hour), static_cast<uint16_t>(Minute), static_cast<uint16_t>(Second), 0,
                     Time))
    return false;
  Value = Date + Time + Ms / 86400000.0;
  return true;
}

void AddNameOnce(std::vector<std::string>& Names, const std::string& Name) {
  if (IndexOfSameFileOrName(Name, Names) < 0) Names.push_back(Name);
}

}  // namespace

int32_t TCustomVideoInfoList::DoAddFile(const std::string& FileName, bool AddToNames) {
  std::error_code Error;
  // The error_code overload reports a file system failure as false and does not throw. This exit
  // adds nothing to FErrors, unlike the two below.
  if (!std::filesystem::is_regular_file(FileName, Error)) return -1;
  TLimitedRegex Expression(VideoNameTimePattern);
  size_t Start = 0;
  size_t Length = 0;
  // The search covers the whole FileName as passed, folders included, and the first match decides
  // the start time.
  if (Expression.Find(FileName, Start, Length) != TLimitedRegex::TResult::Match) {
    FErrors.Add("Filename \"" + FileName + "\" does not contain a start date and/or time");
    return -1;
  }
  TDateTime Value = 0;
  if (!ParseVideoNameTime(FileName.substr(Start, Length), Value)) {
    FErrors.Add("Filename \"" + FileName + "\" does not contain a valid date and/or time");
    return -1;
  }
  return AddVideo(FileName, AddToNames, Value);
}

int32_t TCustomVideoInfoList::AddVideo(const std::string& FileName, bool AddToNames, TDateTime Start) {
  // Looked up first so that no TVideoFileInfo is built for a file already listed. That video keeps
  // its own start: Start and AddToNames then have no effect.
  const int32_t Existing = IndexOfFile(FileName);
  if (Existing >= 0) return Existing;
  return AddVideoInfo(std::make_unique<TVideoFileInfo>(FileName, Start), AddToNames);
}

int32_t TCustomVideoInfoList::AddVideoInfo(std::unique_ptr<TVideoFileInfo> Info, bool AddToNames) {
  // Checked here as well because AddList comes in directly, without passing through AddVideo.
  const int32_t Existing = IndexOfFile(Info->FileName());
  if (Existing >= 0) return Existing;
  // Copied before Info is moved into FVideos, since both indexes and the name list still need it
  // afterwards.
  const std::string Name = Info->FileName();
  // The bracket joins the new video and its name into one notification, and holds it back until
  // both indexes know the video, so that a listener can already find it with IndexOfFile.
  BeginUpdate();
  const int32_t Index = FVideos.Add(std::move(Info));
  FIndexOfName.emplace(Name, Index);
  FIndexOfFile.emplace(FileIdentityKey(Name), Index);
  if (AddToNames) AddVideoFileName(Name);
  EndUpdate();
  return Index;
}

int32_t TCustomVideoInfoList::AddList(const TCustomVideoInfoList& Other, bool WithNames) {
  BeginUpdate();
  // Names are not added along with the videos, as Other's name lists may differ from its videos;
  // they are merged separately below. Videos already present are skipped but still count in the
  // result.
  for (int32_t I = 0; I < Other.GetCount(); ++I) AddVideoInfo(Other.Items(I).Clone(), false);
  if (WithNames) {
    for (const std::string& Name : Other.InfoFileNames()) AddInfoFileName(Name);
    for (const std::string& Name : Other.VideoFileNames()) AddVideoFileName(Name);
  }
  EndUpdate();
  return Other.GetCount();
}

void TCustomVideoInfoList::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TCustomVideoInfoList*>(&Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  Clear();
  // AddToNames is false because both name lists are copied whole below.
  for (int32_t I = 0; I < Other->GetCount(); ++I)
    AddVideo(Other->Items(I).FileName(), false, Other->Items(I).StartDateTime());
  FInfoFileNames = Other->FInfoFileNames;
  FVideoFileNames = Other->FVideoFileNames;
  // The lists were assigned directly, past AddInfoFileName and AddVideoFileName, so the change has
  // to be reported by hand. Inside the bracket this merely marks it, and it does so even when both
  // lists are empty.
  FVideos.Notify();
  EndUpdate();
}

void TCustomVideoInfoList::Delete(int32_t Index) {
  FVideos.Delete(Index);
  RebuildIndex();
}

// After a removal the later videos move down by one: with videos 0, 1 and 2, deleting 1 turns 2
// into 1. The stored indexes would then point at the wrong video, so both maps are filled again
// from the list.
void TCustomVideoInfoList::RebuildIndex() {
  FIndexOfName.clear();
  FIndexOfFile.clear();
  for (int32_t I = 0; I < GetCount(); ++I) {
    FIndexOfName.emplace(Items(I).FileName(), I);
    FIndexOfFile.emplace(FileIdentityKey(Items(I).FileName()), I);
  }
}

void TCustomVideoInfoList::Clear() {
  // FVideos.Clear notifies for each video it drops; the bracket turns that into a single event,
  // fired when the maps and name lists are empty too. A list that was already empty fires none.
  BeginUpdate();
  FVideos.Clear();
  FIndexOfName.clear();
  FIndexOfFile.clear();
  if (!FInfoFileNames.empty() || !FVideoFileNames.empty()) {
    FInfoFileNames.clear();
    FVideoFileNames.clear();
    FVideos.Notify();
  }
  EndUpdate();
}

int32_t TCustomVideoInfoList::IndexOfFile(const std::string& FileName) const {
  // The exact name is tried first, so a hit needs no FileIdentityKey. Only then is the file looked
  // for under another name.
  if (const auto Named = FIndexOfName.find(FileName); Named != FIndexOfName.end()) return Named->second;
  if (FileName.empty()) return -1;
  const auto Found = FIndexOfFile.find(FileIdentityKey(FileName));
  return Found == FIndexOfFile.end() ? -1 : Found->second;
}

bool TCustomVideoInfoList::AllDurationsKnown() const {
  // True for an empty list. The loop stops at the first video without a duration, so the durations
  // after it are not asked for.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Items(I).GetDurationMs() <= 0) return false;
  return true;
}

bool TCustomVideoInfoList::HasVideoInPeriod(const IHPDateTime& Start, const IHPDateTime& End) const {
  if (!Start || !End) return false;
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TVideoFileInfo& Video = Items(I);
    const IHPDateTime VideoStart = THPDateTime::Create(Video.StartDateTime());
    const IHPDateTime VideoEnd = THPDateTime::Create(Video.GetEndDateTime());
    // Both comparisons are strict, so touching ends do not overlap: for a video from 10:00 to
    // 10:05, neither a period ending at 10:00 nor one starting at 10:05 counts.
    if (Start->Compare(VideoEnd, opCmpLT) && End->Compare(VideoStart, opCmpGT)) return true;
  }
  return false;
}

void TCustomVideoInfoList::AddInfoFileName(const std::string& Name) {
  const size_t Before = FInfoFileNames.size();
  AddNameOnce(FInfoFileNames, Name);
  // The size shows whether AddNameOnce appended anything; a name already present causes no
  // notification.
  if (FInfoFileNames.size() != Before) FVideos.Notify();
}

void TCustomVideoInfoList::AddVideoFileName(const std::string& Name) {
  const size_t Before = FVideoFileNames.size();
  AddNameOnce(FVideoFileNames, Name);
  // When AddVideoInfo calls this, its bracket is open and the change joins that of the video.
  if (FVideoFileNames.size() != Before) FVideos.Notify();
}

}  // namespace quorvel
