/*
 * Turns changed setting ids into calls on the screen, the MRU lists and the annotations window,
 * and divides cache memory among the open files. ApplyChangedSettings walks a set of ids and hands
 * each to ApplySettingChange; a handler that covers a group removes the whole group from the
 * shared set, so the walk does not reach it again. Values are read through Text, IntegerOrDefault
 * and BooleanOrDefault, the latter two replacing unusable input with a default. Separately, a
 * change in the files list leads through FilesListChanged to ShareOutCacheMemory, which takes a
 * snapshot of the files, lets the free functions compute the limits and writes them back by index.
 */
#include "viewer/shell/SettingsApplication.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <limits>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/mru/MRUList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "platform/os/MemoryQuery.h"
#include "recording/edf/BufferedEDFFile.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"

namespace quorvel {

namespace {

// The screen's update bracket for a scope (nothing without a screen).
class TScreenUpdate {
 public:
  explicit TScreenUpdate(TQVEDFPanelContainer* Container) : FContainer(Container) {
    if (FContainer != nullptr) FContainer->BeginUpdate();
  }
  // Also runs when a handler raises, so that each BeginUpdate is paired with one EndUpdate.
  ~TScreenUpdate() {
    if (FContainer != nullptr) FContainer->EndUpdate();
  }
  TScreenUpdate(const TScreenUpdate&) = delete;
  TScreenUpdate& operator=(const TScreenUpdate&) = delete;

 private:
  TQVEDFPanelContainer* FContainer;
};

void ExcludeAll(TQuorvelKeyValueIds& Changed, std::initializer_list<TQuorvelKeyValueId> Ids) {
  for (TQuorvelKeyValueId Id : Ids) Changed.Exclude(Id);
}

// The record cache of a buffered file object; null for any other file.
template <class TFile>
TBufferedFile<TFile>* BufferedAs(TCustomBaseEDFFile* File) {
  return dynamic_cast<TBufferedFile<TFile>*>(File);
}

// The two buffered classes are separate instances of one template with no cast between them, so
// each has to be tried in turn. CacheSizeOf and SetCacheLimitOf follow the same pattern, and a
// further buffered type would have to be added to all three.
bool IsBuffered(TCustomBaseEDFFile* File) {
  return BufferedAs<TEDFFile>(File) != nullptr || BufferedAs<TEDFplusFile>(File) != nullptr;
}

int64_t CacheSizeOf(TCustomBaseEDFFile* File) {
  if (auto* Plain = BufferedAs<TEDFFile>(File)) return Plain->GetCacheSize();
  if (auto* Plus = BufferedAs<TEDFplusFile>(File)) return Plus->GetCacheSize();
  return 0;
}

void SetCacheLimitOf(TCustomBaseEDFFile* File, int64_t Bytes) {
  if (auto* Plain = BufferedAs<TEDFFile>(File)) {
    Plain->SetCacheLimit(Bytes);
  } else if (auto* Plus = BufferedAs<TEDFplusFile>(File)) {
    Plus->SetCacheLimit(Bytes);
  }
}

// On overflow the sum is pinned to the largest value for a positive B and to 0 otherwise. The
// budget computation passes only B of 0 or more, so there it can only pin at the top.
int64_t SaturatingAdd(int64_t A, int64_t B) {
  int64_t Sum = 0;
  if (__builtin_add_overflow(A, B, &Sum)) return B > 0 ? std::numeric_limits<int64_t>::max() : 0;
  return Sum;
}

}  // namespace

// ---- Share-out arithmetic ----

int64_t TenRecordBytes(int64_t FileSize, int64_t HeaderBytes, int64_t Records) {
  // Adding Records - 1 before the division rounds up. With a size of 1256, a header of 256 and 300
  // records, 1000 data bytes give (10000 + 299) / 300 = 34, where plain division would give 33.
  const int64_t DataBytes = FileSize - HeaderBytes;
  if (Records <= 0 || DataBytes <= 0) return FileSize;
  return (DataBytes * 10 + Records - 1) / Records;
}

// Bytes already held by the caches are added because they are up for redistribution too. With 1005
// bytes available and caches of 50 and 30, the budget is 904 + 80 = 984.
int64_t ComputedCacheBudget(const std::vector<TCacheShareFile>& Files, std::optional<uint64_t> Available) {
  const long double Share = static_cast<long double>(Available.value_or(0)) * 0.9L;
  // The comparison comes before the cast because converting a floating value beyond the int64_t
  // range is undefined.
  int64_t Budget = Share >= static_cast<long double>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(Share);
  for (const TCacheShareFile& File : Files) Budget = SaturatingAdd(Budget, std::max<int64_t>(File.CacheSize, 0));
  return Budget;
}

// Worked example with a budget of 1000 and files of 800, 600 and 90 bytes: the first gets 800 and
// leaves 200. The second does not fit; with a header of 100 and 50 records it gets 100, which
// leaves 100. The third fits again and gets its full 90.
std::vector<int64_t> ShareOutCacheLimits(const std::vector<TCacheShareFile>& Files, int64_t Budget) {
  std::vector<int64_t> Limits(Files.size(), -1);
  // Sizes still waiting for a limit; 0 means done or not taking part. Unbuffered, in-memory and
  // empty files start at 0 and so keep the limit -1.
  std::vector<int64_t> Noted(Files.size(), 0);
  for (size_t I = 0; I < Files.size(); ++I) {
    if (Files[I].Buffered && !Files[I].InMemory) Noted[I] = std::max<int64_t>(Files[I].FileSize, 0);
  }
  for (;;) {
    size_t Largest = Files.size();
    for (size_t I = 0; I < Files.size(); ++I) {
      // The strict comparison lets the earlier of two equal sizes win, which keeps the result
      // independent of anything but list order.
      if (Noted[I] > 0 && (Largest == Files.size() || Noted[I] > Noted[Largest])) Largest = I;
    }
    if (Largest == Files.size()) break;
    const TCacheShareFile& File = Files[Largest];
    const int64_t Limit =
        Budget >= File.FileSize ? File.FileSize : TenRecordBytes(File.FileSize, File.HeaderBytes, File.Records);
    Limits[Largest] = Limit;
    Budget -= Limit;
    // Clearing the entry is what ends the outer loop: every round retires one file until none is
    // left.
    Noted[Largest] = 0;
  }
  return Limits;
}

// Holds the same ids as the raising cases in ApplySettingChange; the two lists have to be kept in
// step.
bool IsManualScoringSetting(TQuorvelKeyValueId Id) {
  switch (Id) {
    case kvAnalysisAutoSaveInterval:
    case kvManualAnalysisUsers:
    case kvSleepAnalysisAutopage:
    case kvSleepAnalysisDefaultReportTemplate:
    case kvSleepAnalysisEpochDuration:
    case kvSleepAnalysisMode:
    case kvSleepAnalysisTimeWindowSidePanelWidthLeft:
    case kvSleepAnalysisTimeWindowSidePanelWidthRight: return true;
    default: return false;
  }
}

// Transparency 0 gives 255, 50 gives 127.5 and so 128, and 100 gives 0. Percentages outside 0 to
// 100 are caught by the clamp: 150 gives -128 and ends at 0.
uint8_t AnnotationOpacity(const std::string& TransparencyText) {
  int32_t Percent = 0;
  if (!TryStrToInt(TransparencyText, Percent)) Percent = 0;
  const int64_t Opacity = RoundAwayFromZero((100.0L - Percent) / 100.0L * 255.0L);
  return static_cast<uint8_t>(std::clamp<int64_t>(Opacity, 0, 255));
}

// ---- TSettingsApplication ----

TSettingsApplication::TSettingsApplication(TQuorvelSettingsINIStorage& Settings, ISettingsApplicationHost& Host)
    : FSettings(Settings), FHost(Host) {}

// Unsubscribes from the list, which therefore must still exist at this point.
TSettingsApplication::~TSettingsApplication() { SetFilesList(nullptr); }

void TSettingsApplication::SetFilesList(TCustomEDFFilesList* List) {
  // Setting the same list again must not subscribe the handler a second time.
  if (List == FFilesList) return;
  if (FFilesList != nullptr) FFilesList->Changes().Remove(this, &TSettingsApplication::FilesListChanged);
  FFilesList = List;
  if (FFilesList != nullptr) FFilesList->Changes().Add(this, &TSettingsApplication::FilesListChanged);
}

bool TSettingsApplication::ShowOptions(
    const std::function<bool(TQuorvelSettingsINIStorage& Settings)>& RunOptionsDialog) {
  if (!RunOptionsDialog || !RunOptionsDialog(FSettings)) return false;
  // The changed-key set stays as it is: each OK applies again every id written since start.
  ApplyChangedSettings(FSettings.ChangedKeys(), false);
  return true;
}

// Changed is taken by value, so the handlers can strike ids out of it without touching the
// caller's set.
void TSettingsApplication::ApplyChangedSettings(TQuorvelKeyValueIds Changed, bool All) {
  // Another user settings file can alter any value, so its id stands for all of them.
  if (All || Changed.Contains(kvUserIniFilename)) {
    for (int32_t Id = 0; Id < QuorvelKeyValueIdCount; ++Id) Changed.Include(static_cast<TQuorvelKeyValueId>(Id));
  }
  if (Changed.Empty()) return;
  TScreenUpdate Update(FContainer);
  for (int32_t Number = 0; Number < QuorvelKeyValueIdCount; ++Number) {
    const auto Id = static_cast<TQuorvelKeyValueId>(Number);
    // Tested at every step rather than up front because earlier handlers shrink the set. Once the
    // font name is handled, for example, font size and transparency are gone from it and are
    // skipped here.
    if (!Changed.Contains(Id)) continue;
    ApplySettingChange(Id, Changed);
    Changed.Exclude(Id);
  }
}

// Any id of a group starts the handler for the entire group. Ids without a case fall to the
// default and do nothing, while the manual scoring ids raise and thereby end the walk, leaving
// later ids unapplied.
void TSettingsApplication::ApplySettingChange(TQuorvelKeyValueId Id, TQuorvelKeyValueIds& Changed) {
  switch (Id) {
    case kvAnnotationFontName:
    case kvAnnotationFontSize:
    case kvAnnotationTransparency: ApplyFontSettings(Changed); break;
    case kvDefaultCalibrations:
    case kvDefaultMarkerSizes:
    case kvHypnogramJumpOnUnscored:
    case kvHypnogramJumpOnMovementTime:
    case kvShowHintAnnotation:
    case kvShowHintSignal:
    case kvSignalPaneShowRange:
    case kvTimeWindowMouseMoveDrawOptions:
    case kvTimeWindowSidePanelWidthLeft:
    case kvTimeWindowSidePanelWidthRight:
    case kvTimeWindowTimetickFormat: ApplyDisplaySettings(Changed); break;
    case kvHistoryNrApplyTemplate: SetMRUSize(FHost.MRUApplyTemplate(), Id); break;
    case kvHistoryNrOpenFile: SetMRUSize(FHost.MRUOpen(), Id); break;
    case kvHistoryNrOpenTemplate: SetMRUSize(FHost.MRUOpenTemplate(), Id); break;
    case kvMaxNrUserLayoutFilesToKeep: FHost.RemoveOldLayouts(); break;
    case kvMRUApplyTemplate: ReloadMRU(FHost.MRUStorageApplyTemplate()); break;
    case kvMRUOpenFile: ReloadMRU(FHost.MRUStorageOpen()); break;
    case kvMRUOpenTemplate: ReloadMRU(FHost.MRUStorageOpenTemplate()); break;
    case kvAnalysisAutoSaveInterval:
    case kvManualAnalysisUsers:
    case kvSleepAnalysisAutopage:
    case kvSleepAnalysisDefaultReportTemplate:
    case kvSleepAnalysisEpochDuration:
    case kvSleepAnalysisMode:
    case kvSleepAnalysisTimeWindowSidePanelWidthLeft:
    case kvSleepAnalysisTimeWindowSidePanelWidthRight:
      throw Exception("Unhandled setting change " + QuorvelKeyValueIdName(Id));
    default: break;
  }
}

void TSettingsApplication::ApplyFontSettings(TQuorvelKeyValueIds& Changed) {
  TFont Font;
  Font.Name = Text(kvAnnotationFontName);
  Font.SetSize(static_cast<int32_t>(IntegerOrDefault(kvAnnotationFontSize)));
  Font.Charset = 0;  // ANSI
  FAnnotationFont = Font;
  if (QWidget* Window = FHost.AnnotationsWindow()) Window->setFont(ToQFont(Font));
  if (FContainer != nullptr) {
    FContainer->SetAnnotationFont(Font);
    // The number goes back to text because AnnotationOpacity takes text; reading it as an integer
    // first puts the default in place of an unusable value.
    FContainer->SetAnnotationTransparency(AnnotationOpacity(IntToStr(IntegerOrDefault(kvAnnotationTransparency))));
  }
  // The hint window takes the annotation font for texts that need it when it is made.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    UninstallUnicodeHintWindow();
    InstallUnicodeHintWindow();
  }
  ExcludeAll(Changed, {kvAnnotationFontName, kvAnnotationFontSize, kvAnnotationTransparency});
}

void TSettingsApplication::ApplyDisplaySettings(TQuorvelKeyValueIds& Changed) {
  if (FContainer != nullptr) {
    TQVEDFPanelContainer& C = *FContainer;
    // A list text that cannot be read leaves the built-in list in its place.
    const auto ApplyList = [this](TQuorvelKeyValueId Id, auto& List) {
      const std::string Value = Text(Id);
      try {
        List.SetAsText(Value);
      } catch (const Exception& E) {
        // Only the built-in layer is read here. Should that text fail as well, the exception
        // leaves this method.
        const std::string Default = FSettings.GetValue(Id, slDefaults, "");
        LogInvalidSetting(FSettings, Id, Value, Default, E.what());
        List.SetAsText(Default);
      }
    };
    ApplyList(kvDefaultCalibrations, C.DefaultCalibrations());
    ApplyList(kvDefaultMarkerSizes, C.DefaultMarkerSizes());
    C.SetTimeTickMarksFormat(Text(kvTimeWindowTimetickFormat));
    C.SetMouseMoveDrawOptions(static_cast<int32_t>(IntegerOrDefault(kvTimeWindowMouseMoveDrawOptions)));
    C.SetShowRangeInSignalPane(BooleanOrDefault(kvSignalPaneShowRange));
    C.SidePanelWidthLeft = static_cast<int32_t>(IntegerOrDefault(kvTimeWindowSidePanelWidthLeft));
    C.SidePanelWidthRight = static_cast<int32_t>(IntegerOrDefault(kvTimeWindowSidePanelWidthRight));
    // Flag is shared by the four reads below, yet each looks at it only after its own text was
    // parsed. Unreadable text turns the two jumps off but the two hints on.
    bool Flag = false;
    C.SetHypnogramJumpOnMovementTime(TryStrToBool(Text(kvHypnogramJumpOnMovementTime), Flag) && Flag);
    C.SetHypnogramJumpOnUnscored(TryStrToBool(Text(kvHypnogramJumpOnUnscored), Flag) && Flag);
    C.AnnotationHintOn = !TryStrToBool(Text(kvShowHintAnnotation), Flag) || Flag;
    C.SignalHintOn = !TryStrToBool(Text(kvShowHintSignal), Flag) || Flag;
  }
  // Stands outside the container check, so the group counts as handled without a screen too.
  ExcludeAll(Changed,
             {kvDefaultCalibrations, kvDefaultMarkerSizes, kvHypnogramJumpOnUnscored, kvHypnogramJumpOnMovementTime,
              kvShowHintAnnotation, kvShowHintSignal, kvSignalPaneShowRange, kvTimeWindowMouseMoveDrawOptions,
              kvTimeWindowSidePanelWidthLeft, kvTimeWindowSidePanelWidthRight, kvTimeWindowTimetickFormat});
}

void TSettingsApplication::FilesListChanged(TObject* Sender, TEDFFilesListChange Kind) {
  (void)Sender;
  if (Kind == flcCleared || Kind == flcAdded || Kind == flcRemoved) ShareOutCacheMemory(-1);
}

void TSettingsApplication::ShareOutCacheMemory(int64_t Budget) {
  if (FFilesList == nullptr || FFilesList->Count() == 0) return;
  std::vector<TCacheShareFile> Files;
  for (int32_t I = 0; I < FFilesList->Count(); ++I) {
    TCustomBaseEDFFile* File = FFilesList->Files(I);
    TCacheShareFile Entry;
    Entry.Buffered = IsBuffered(File);
    Entry.InMemory = File->InMemory();
    Entry.FileSize = File->GetFileSize();
    Entry.HeaderBytes = File->FileInfo().HeaderBytes();
    Entry.Records = File->FileInfo().NumberOfRecords();
    Entry.CacheSize = CacheSizeOf(File);
    Files.push_back(Entry);
  }
  // The list handler passes -1 to get here. When the available memory is unknown, only the bytes
  // the caches already hold are shared out.
  if (Budget <= 0) Budget = ComputedCacheBudget(Files, os::AvailablePhysicalMemory());
  const std::vector<int64_t> Limits = ShareOutCacheLimits(Files, Budget);
  for (size_t I = 0; I < Limits.size(); ++I) {
    // Limits has one entry per file in list order, so the index leads back to the same file. A
    // limit of -1 leaves the file's cache untouched.
    if (Limits[I] >= 0) SetCacheLimitOf(FFilesList->Files(static_cast<int32_t>(I)), Limits[I]);
  }
}

// ---- Reading the settings ----

std::string TSettingsApplication::Text(TQuorvelKeyValueId Id) const { return FSettings.GetValue(Id, slAll, ""); }

int64_t TSettingsApplication::IntegerOrDefault(TQuorvelKeyValueId Id) const { return ReadRangedSetting(FSettings, Id); }

bool TSettingsApplication::BooleanOrDefault(TQuorvelKeyValueId Id) const {
  const std::string Value = Text(Id);
  bool Result = false;
  if (TryStrToBool(Value, Result)) return Result;
  // The default is settled before logging because the warning names the value used instead; a
  // default that cannot be read counts as false.
  if (!TryStrToBool(FSettings.GetValue(Id, slDefaults, ""), Result)) Result = false;
  LogInvalidSetting(FSettings, Id, Value, Result ? "True" : "False");
  return Result;
}

void TSettingsApplication::SetMRUSize(TCustomMRUList* List, TQuorvelKeyValueId Id) {
  // Without a list the setting is not even read, so a bad value is not logged here.
  if (List != nullptr) List->SetMaxHistory(static_cast<int32_t>(IntegerOrDefault(Id)));
}

void TSettingsApplication::ReloadMRU(TCustomMRUListStorage* Storage) {
  if (Storage != nullptr) Storage->Load();
}

}  // namespace quorvel
