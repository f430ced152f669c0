#include "viewer/shell/SettingsApplication.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/mru/MRUList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/os/MemoryQuery.h"
#include "recording/edf/BufferedEDFFile.h"
#include "testkit/log/LogCapture.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/signals/CustomAnnotationSignal.h"

using namespace quorvel;
using quorvel::test::TTree;
using quorvel::testsupport::TLogCapture;

namespace {

constexpr int64_t MB = int64_t{1} << 20;

// Runs Check on every row, each inside a trace that gives its index.
template <class T, class F>
void ForEachRow(const std::vector<T>& Rows, F Check) {
  for (size_t I = 0; I < Rows.size(); ++I) {
    SCOPED_TRACE("row " + std::to_string(I));
    Check(Rows[I]);
  }
}

// The hint window the font settings install again is taken down after each test.
class SettingsApplicationTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned, when the body's own screen and application object are
  // already gone.
  void TearDown() override { UninstallUnicodeHintWindow(); }
};

// An MRU storage that only counts its loads.
class TCountingStorage : public TCustomMRUListStorage {
 public:
  int Loads = 0;

 protected:
  void DoClearStorage() override {}
  bool DoLoad() override {
    // Reports success without adding names, so a reload shows in the count alone and leaves the
    // list's entries as they were.
    ++Loads;
    return true;
  }
  bool DoSave() override { return true; }
};

// The main window's side: three MRU lists with counting storages, the layout trimming and
// an annotations window.
class THost : public ISettingsApplicationHost {
 public:
  THost() {
    for (int I = 0; I < 3; ++I) {
      // 20 is a size that no test expects afterwards, so a list whose size was never applied
      // stands out.
      Lists[I].SetMaxHistory(20);
      Lists[I].SetMRUStorage(&Storages[I]);
    }
  }
  // Lists and Storages share one index: 0 for applying a template, 1 for opening a file, 2 for
  // opening a template. The tests address both arrays by these numbers.
  TCustomMRUList* MRUApplyTemplate() override { return &Lists[0]; }
  TCustomMRUList* MRUOpen() override { return &Lists[1]; }
  TCustomMRUList* MRUOpenTemplate() override { return &Lists[2]; }
  TCustomMRUListStorage* MRUStorageApplyTemplate() override { return &Storages[0]; }
  TCustomMRUListStorage* MRUStorageOpen() override { return &Storages[1]; }
  TCustomMRUListStorage* MRUStorageOpenTemplate() override { return &Storages[2]; }
  void RemoveOldLayouts() override { ++LayoutTrims; }
  // Null unless a test fills Window, so most tests also run the font settings without an
  // annotations window.
  QWidget* AnnotationsWindow() override { return Window.get(); }

  TMRUList Lists[3];
  TCountingStorage Storages[3];
  int LayoutTrims = 0;
  std::unique_ptr<QWidget> Window;
};

// The full-feature window's part as far as the dispatch goes: it takes the manual-scoring ids
// itself and records every call with the screen's update count at that moment.
class TRecordingApplication : public TSettingsApplication {
 public:
  using TSettingsApplication::TSettingsApplication;

  // The call is recorded before it is handled, so it is kept even if the handler throws. The
  // manual-scoring ids stop here because the base class throws for them, which would end a run
  // over every setting.
  void ApplySettingChange(TQuorvelKeyValueId Id, TQuorvelKeyValueIds& Changed) override {
    Calls.push_back("Change " + std::to_string(Id));
    if (Container() != nullptr) UpdateCounts.push_back(Container()->UpdateCount());
    if (!IsManualScoringSetting(Id)) TSettingsApplication::ApplySettingChange(Id, Changed);
  }
  // Changed goes on by reference: the ids the base handler takes out of it are then gone for the
  // dispatch as well.
  void ApplyFontSettings(TQuorvelKeyValueIds& Changed) override {
    Calls.push_back("Font");
    TSettingsApplication::ApplyFontSettings(Changed);
  }
  void ApplyDisplaySettings(TQuorvelKeyValueIds& Changed) override {
    Calls.push_back("Display");
    TSettingsApplication::ApplyDisplaySettings(Changed);
  }

  // Compares whole strings, so "Display" is not mixed up with a "Change 83" entry.
  int Count(const std::string& Call) const { return static_cast<int>(std::count(Calls.begin(), Calls.end(), Call)); }

  std::vector<std::string> Calls;
  std::vector<int32_t> UpdateCounts;
};

TQuorvelKeyValueIds IdsOf(std::initializer_list<TQuorvelKeyValueId> Ids) {
  TQuorvelKeyValueIds Set;
  for (TQuorvelKeyValueId Id : Ids) Set.Include(Id);
  return Set;
}

// Settings whose user layer is a file of the test, with Lines as its text.
class TSettingsFiles {
 public:
  // The main INI file names the user file, which is how the lines of the test become the user
  // layer. Both files are written and closed before the storage is given the path, since text
  // still in a stream's buffer would be missing from what it reads.
  explicit TSettingsFiles(const std::vector<std::string>& UserLines) {
    const std::string User = FTree / "user.ini";
    std::ofstream UserFile(User);
    for (const std::string& Line : UserLines) UserFile << Line << "\n";
    UserFile.close();
    std::ofstream(FTree / "quorvel.ini") << "[Main]\nUserINIFileName=" << User << "\n";
    Settings = std::make_unique<TQuorvelSettingsINIStorage>(FTree / "quorvel.ini");
  }
  std::unique_ptr<TQuorvelSettingsINIStorage> Settings;

 private:
  TTree FTree;
};

// A screen of one window over nothing, shown offscreen.
struct TScreen {
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  // Handed to Host as its parent below, and therefore not deleted by this struct.
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;
  TScreen() {
    Host->resize(800, 500);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 800, 500);
    Host->show();
    // Delivers the pending show and resize events, so a test starts with a screen that has already
    // been laid out.
    QApplication::processEvents();
  }
};

TEST_F(SettingsApplicationTest, TheDispatchRunsEachHandlerOnceInAscendingOrderInsideOneScreenUpdate) {
  TSettingsFiles Files({});
  THost Host;
  TScreen Screen;
  TRecordingApplication App(*Files.Settings, Host);
  App.SetContainer(Screen.C);

  // With true as the second argument every setting counts as changed, whatever the set holds.
  App.ApplyChangedSettings({}, true);
  std::vector<int32_t> Ids;
  for (const std::string& Call : App.Calls) {
    // rfind with position 0 tests for a prefix, and the number starts after the 7 characters of
    // "Change ".
    if (Call.rfind("Change ", 0) == 0) Ids.push_back(std::stoi(Call.substr(7)));
  }
  // is_sorted lets equal neighbours pass, so the next check is needed to show that no id came
  // twice.
  EXPECT_TRUE(std::is_sorted(Ids.begin(), Ids.end()));
  EXPECT_EQ(std::adjacent_find(Ids.begin(), Ids.end()), Ids.end());
  EXPECT_EQ(App.Count("Font"), 1);
  EXPECT_EQ(App.Count("Display"), 1);
  // The handlers took the further ids of their group: 3, 4 and the display ids after 17 never
  // reach the dispatch.
  for (int32_t Id : {3, 4, 18, 42, 43, 70, 71, 73, 80, 81, 82, 83}) {
    EXPECT_EQ(std::count(Ids.begin(), Ids.end(), Id), 0) << Id;
  }
  EXPECT_EQ(std::count(Ids.begin(), Ids.end(), 2), 1);
  EXPECT_EQ(std::count(Ids.begin(), Ids.end(), 86), 1);
  // A count of 1 at each change means that one update surrounds the whole dispatch and that
  // handlers ran inside it; the 0 afterwards shows that it was closed again.
  EXPECT_TRUE(std::all_of(App.UpdateCounts.begin(), App.UpdateCounts.end(), [](int32_t N) { return N == 1; }));
  EXPECT_EQ(Screen.C->UpdateCount(), 0);
  EXPECT_EQ(Host.LayoutTrims, 1);

  struct TCase {
    // The changed ids, then how often the font handler, the display handler and ApplySettingChange
    // must run for them.
    TQuorvelKeyValueIds Changed;
    int Font, Display, Changes;
  };
  // The fourth row has three ids but two changes: the display handler run for the first display id
  // takes the other one along, which leaves the layout limit as the second change. A new user INI
  // file can alter any setting, so the fifth row expects as many changes as the full run above. An
  // empty set without the flag calls nothing.
  ForEachRow(
      (std::vector<TCase>{{IdsOf({kvHypnogramJumpOnUnscored}), 0, 1, 1},
                          {IdsOf({kvDefaultMarkerSizes}), 0, 1, 1},
                          {IdsOf({kvAnnotationTransparency, kvTimeWindowTimetickFormat}), 1, 1, 2},
                          {IdsOf({kvDefaultMarkerSizes, kvShowHintSignal, kvMaxNrUserLayoutFilesToKeep}), 0, 1, 2},
                          {IdsOf({kvUserIniFilename}), 1, 1, static_cast<int>(Ids.size())},
                          {IdsOf({}), 0, 0, 0}}),
      [&](const TCase& Case) {
        // App is shared by all rows, so the calls of the previous row have to go first.
        App.Calls.clear();
        App.ApplyChangedSettings(Case.Changed, false);
        int Changes = 0;
        for (const std::string& Call : App.Calls) Changes += Call.rfind("Change ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(App.Count("Font"), Case.Font);
        EXPECT_EQ(App.Count("Display"), Case.Display);
        EXPECT_EQ(Changes, Case.Changes);
      });
}

TEST_F(SettingsApplicationTest, TheManualScoringIdsAreUnhandledInTheBaseOnly) {
  TSettingsFiles Files({});
  THost Host;
  TScreen Screen;
  TSettingsApplication Base(*Files.Settings, Host);
  Base.SetContainer(Screen.C);
  for (TQuorvelKeyValueId Id :
       {kvAnalysisAutoSaveInterval, kvManualAnalysisUsers, kvSleepAnalysisAutopage,
        kvSleepAnalysisDefaultReportTemplate, kvSleepAnalysisEpochDuration, kvSleepAnalysisMode,
        kvSleepAnalysisTimeWindowSidePanelWidthLeft, kvSleepAnalysisTimeWindowSidePanelWidthRight}) {
    // Caught by hand instead of with EXPECT_THROW because the text must name the setting.
    try {
      Base.ApplyChangedSettings(IdsOf({Id}), false);
      ADD_FAILURE() << "no exception for " << Id;
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()), "Unhandled setting change " + QuorvelKeyValueIdName(Id));
    }
    // The exception leaves from inside the screen update, which must be ended all the same, or the
    // screen would stay locked for the next id.
    EXPECT_EQ(Screen.C->UpdateCount(), 0);
  }
  // Every setting: the base stops at id 1, before any display setting.
  Screen.C->SidePanelWidthLeft = 7;
  EXPECT_THROW(Base.ApplyChangedSettings({}, true), Exception);
  // The display handler would have written the default 0 over the 7.
  EXPECT_EQ(Screen.C->SidePanelWidthLeft, 7);

  // Full is given no container, so this also runs every handler without a screen.
  TRecordingApplication Full(*Files.Settings, Host);
  EXPECT_NO_THROW(Full.ApplyChangedSettings({}, true));
}

TEST_F(SettingsApplicationTest, AnnotationOpacityFromTheTransparencyPercent) {
  struct TCase {
    const char* Text;
    int Opacity;
  };
  // The opacity is 255 times the part that is not transparent, rounded: 25 percent gives 191.25
  // and so 191, 50 percent gives 127.5 and so 128. Numbers outside 0 to 100 are clamped, and a
  // text that is no number counts as 0 percent, which is fully opaque.
  ForEachRow((std::vector<TCase>{{"0", 255},
                                 {"25", 191},
                                 {"50", 128},
                                 {"75", 64},
                                 {"100", 0},
                                 {"abc", 255},
                                 {"", 255},
                                 {"150", 0},
                                 {"-10", 255}}),
             [](const TCase& Case) { EXPECT_EQ(AnnotationOpacity(Case.Text), Case.Opacity); });
}

TEST_F(SettingsApplicationTest, TheDisplaySettingsReachTheScreen) {
  TLogCapture Log;
  TSettingsFiles Files({"[Calibration]", "DefaultCalibrationValues=\"EEG\",-20,20,\"uV\"",
                        "DefaultMarkerSizes=\"EMG\",\"((?i)^EMG)\",7,\"uV\",0.5", "[TimeWindow]",
                        "TimeTickFormat=hh:nn", "MouseMoveDrawOptions=771", "ShowRangeInSignalPane=True",
                        "SidePanelWidthLeft=12", "SidePanelWidthRight=8", "HypnogramJumpOnUnscored=1",
                        "HypnogramJumpOnMovementTime=yes", "ShowHintAnnotation=False", "ShowHintSignal=maybe",
                        "AnnotationTransparency=25"});
  THost Host;
  TScreen Screen;
  // The recording subclass is needed for a run over every setting, as the base class would throw
  // at the first manual-scoring id.
  TRecordingApplication App(*Files.Settings, Host);
  App.SetContainer(Screen.C);
  App.ApplyChangedSettings({}, true);

  TQVEDFPanelContainer& C = *Screen.C;
  EXPECT_EQ(C.DefaultCalibrations().GetAsText(), "\"EEG\",-20,20,\"uV\"");
  EXPECT_EQ(C.DefaultMarkerSizes().Count(), 1);
  EXPECT_EQ(C.TimeTickFormat(), "hh:nn");
  EXPECT_EQ(C.MouseMoveDrawOptions(), 771);
  EXPECT_TRUE(C.ShowRangeInSignalPane());
  EXPECT_EQ(C.SidePanelWidthLeft, 12);
  EXPECT_EQ(C.SidePanelWidthRight, 8);
  EXPECT_TRUE(C.HypnogramJumpOnUnscored());
  EXPECT_FALSE(C.HypnogramJumpOnMovementTime());  // not a Boolean: false
  EXPECT_FALSE(C.AnnotationHintOn);
  EXPECT_TRUE(C.SignalHintOn);  // not a Boolean: true
  EXPECT_EQ(C.AnnotationTransparency(), 191);
  // The two texts that are not Booleans, "yes" and "maybe", fall back without a warning.
  EXPECT_FALSE(Log.Contains("Warning"));
}

TEST_F(SettingsApplicationTest, BadTextsOfHandEditedSettingsFallBackToTheirDefaultsAndTheRestApplies) {
  TLogCapture Log;
  TSettingsFiles Files({"[Annotations]", "FontSize=big", "[Calibration]", "DefaultCalibrationValues=\"EEG\",1",
                        "[TimeWindow]", "ShowRangeInSignalPane=abc", "MouseMoveDrawOptions=abc",
                        "SidePanelWidthLeft=abc", "SidePanelWidthRight=99999999999", "TimeTickFormat=hh:nn",
                        "ShowHintSignal=False"});
  THost Host;
  TScreen Screen;
  // The screen starts with values that differ from the defaults, so the checks show that a bad
  // text really writes the default and does not just leave the old value.
  Screen.C->SetShowRangeInSignalPane(true);
  Screen.C->SidePanelWidthLeft = Screen.C->SidePanelWidthRight = 5;
  TRecordingApplication App(*Files.Settings, Host);
  App.SetContainer(Screen.C);
  // Asserted, since the checks below would say little about a screen that was only partly set.
  ASSERT_NO_THROW(App.ApplyChangedSettings({}, true));

  TQVEDFPanelContainer& C = *Screen.C;
  EXPECT_FALSE(C.ShowRangeInSignalPane());
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3);
  EXPECT_EQ(C.SidePanelWidthLeft, 0);
  // 99999999999 does not fit into 32 bits and is treated like a text that is no number.
  EXPECT_EQ(C.SidePanelWidthRight, 0);
  EXPECT_EQ(App.AnnotationFont().Size(), 8);
  // The entry lacks most of its fields, and the whole list is then replaced by the built-in one.
  EXPECT_EQ(C.DefaultCalibrations().Count(), 7);  // the built-in list
  // Everything else is applied.
  EXPECT_EQ(C.TimeTickFormat(), "hh:nn");
  EXPECT_FALSE(C.SignalHintOn);
  for (const char* Key :
       {"Annotations/FontSize", "Calibration/DefaultCalibrationValues", "TimeWindow/ShowRangeInSignalPane",
        "TimeWindow/MouseMoveDrawOptions", "TimeWindow/SidePanelWidthLeft", "TimeWindow/SidePanelWidthRight"}) {
    EXPECT_TRUE(Log.Contains(std::string("Warning: setting ") + Key + " has the invalid value")) << Key;
  }
  EXPECT_TRUE(Log.Contains("TimeWindow/SidePanelWidthLeft has the invalid value \"abc\"; the built-in default \"0\""));
}

// Integers beyond what their option page allows are their defaults, logged with the range.
TEST_F(SettingsApplicationTest, ValuesOutsideTheirPagesRangeFallBackToTheirDefaults) {
  TLogCapture Log;
  TSettingsFiles Files({"[Annotations]", "FontSize=500", "[TimeWindow]", "SidePanelWidthLeft=2000000000",
                        "SidePanelWidthRight=101", "AnnotationTransparency=150", "[SystemInfo]",
                        "HistoryNrOpenFile=5000", "HistoryNrOpenTemplate=-1", "HistoryNrApplyTemplate=1000"});
  THost Host;
  TScreen Screen;
  TRecordingApplication App(*Files.Settings, Host);
  App.SetContainer(Screen.C);
  App.ApplyChangedSettings({}, true);

  TQVEDFPanelContainer& C = *Screen.C;
  EXPECT_EQ(App.AnnotationFont().Size(), 8);
  // 2000000000 still fits into 32 bits, so it is refused for its range and not as an unreadable
  // number. The right panel's 101 is just one above the limit.
  EXPECT_EQ(C.SidePanelWidthLeft, 0);
  EXPECT_EQ(C.SidePanelWidthRight, 0);
  // The setting is checked before it is converted: 150 becomes the default transparency 0 and so
  // opacity 255, whereas AnnotationOpacity given "150" directly would clamp it to 0.
  EXPECT_EQ(C.AnnotationTransparency(), 255);  // transparency 0
  EXPECT_EQ(Host.Lists[1].MaxHistory(), 10);
  EXPECT_EQ(Host.Lists[2].MaxHistory(), 10);
  // 1000 is accepted, so it is applied and, as checked at the end, not logged.
  EXPECT_EQ(Host.Lists[0].MaxHistory(), 1000);
  const std::string Allowed100 = " (allowed: 0 to 100)";
  // The first two entries include the allowed range in the expected text; the others stop after
  // the key and the refused value.
  for (const std::string& Warning :
       {std::string("Annotations/FontSize has the invalid value \"500\"; the built-in default \"8\" is used") +
            " (allowed: 0 to 200)",
        "TimeWindow/SidePanelWidthLeft has the invalid value \"2000000000\"; the built-in default \"0\" is used" +
            Allowed100,
        std::string("TimeWindow/SidePanelWidthRight has the invalid value \"101\""),
        std::string("TimeWindow/AnnotationTransparency has the invalid value \"150\""),
        std::string("SystemInfo/HistoryNrOpenFile has the invalid value \"5000\""),
        std::string("SystemInfo/HistoryNrOpenTemplate has the invalid value \"-1\"")}) {
    EXPECT_TRUE(Log.Contains("Warning: setting " + Warning)) << Warning;
  }
  EXPECT_FALSE(Log.Contains("HistoryNrApplyTemplate"));
}

// The annotation signal of window 0's page; null when there is none.
TCustomAnnotationSignal* AnnotationBars(TQVEDFPanelContainer& C) {
  // Needs a page in window 0, so call it only after a file list has been set and a signal added.
  TCustomPanelSignalList& Signals = C.GetFilePanel(0)->Signals();
  for (int32_t I = 0; I < Signals.Count(); ++I) {
    if (auto* Bars = dynamic_cast<TCustomAnnotationSignal*>(Signals.Items(I))) return Bars;
  }
  return nullptr;
}

TEST_F(SettingsApplicationTest, TheAnnotationFontGoesToTheScreenItsBarsTheAnnotationsWindowAndTheHints) {
  TTree Tree;
  quorvel::testsupport::EdfBuilder B;
  B.Format(quorvel::testsupport::EdfFormat::EdfPlusC).RecordDuration(1).Records(60);
  B.AddSignal(quorvel::testsupport::EdfSignal("EEG").Physical(-100, 100).SamplesPerRecord(4).Values(
      [](double T) { return std::sin(T); }));
  // The page gets its annotation bars from this signal, and the test needs them to see the font
  // arrive there.
  B.AddAnnotationSignal();
  B.Annotate(10, "Arousal", 5);
  B.WriteTo(Tree / "a.edf");
  TSettingsFiles Files({"[Annotations]", "FontName=DejaVu Sans", "FontSize=11"});
  THost Host;
  Host.Window = std::make_unique<QWidget>();
  // Declared before the screen, so that the files outlive the container that shows them.
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Tree / "a.edf", false, true, false), 0);
  TScreen Screen;
  TQVEDFPanelContainer& C = *Screen.C;
  C.SetFilesList(&List);
  ASSERT_NE(C.AddSignal(0, "0:(+1)", -1, 0), nullptr);
  TCustomAnnotationSignal* Bars = AnnotationBars(C);
  ASSERT_NE(Bars, nullptr);
  // A colour the settings do not hold: the handler may replace the name and size of the bars' font
  // but must keep this.
  Bars->Font().Color = clRed;

  TRecordingApplication App(*Files.Settings, Host);
  App.SetContainer(Screen.C);
  TQuorvelKeyValueIds Changed = IdsOf({kvAnnotationFontName, kvAnnotationFontSize, kvAnnotationTransparency});
  App.ApplyFontSettings(Changed);

  // The transparency belongs to the font handler's group, so its id is taken along with the two
  // font ids.
  EXPECT_TRUE(Changed.Empty());
  ASSERT_NE(C.AnnotationFont(), nullptr);
  EXPECT_EQ(C.AnnotationFont()->Name, "DejaVu Sans");
  EXPECT_EQ(C.AnnotationFont()->Size(), 11);
  EXPECT_EQ(C.AnnotationFont()->Charset, 0);
  EXPECT_EQ(Bars->Font().Name, "DejaVu Sans");
  EXPECT_EQ(Bars->Font().Size(), 11);
  EXPECT_EQ(Bars->Font().Color, clRed);
  EXPECT_EQ(Host.Window->font().family(), "DejaVu Sans");
  EXPECT_EQ(C.AnnotationTransparency(), 255);
  // The hint window is made again, so that it takes the annotation font.
  QPointer<TQVUnicodeHintWindow> Before = ApplicationHintWindow();
  ASSERT_FALSE(Before.isNull());
  // Changed is empty by now and the hint window is still made anew, so the handler does its work
  // whatever set it is given.
  App.ApplyFontSettings(Changed);
  // A QPointer turns null when its object is destroyed, so the old window is really gone and not
  // just hidden.
  EXPECT_TRUE(Before.isNull());
  EXPECT_NE(ApplicationHintWindow(), nullptr);
  // Destroys the window while App and List still exist; at the end of the scope App would go
  // before it.
  Screen.Host.reset();
}

TEST_F(SettingsApplicationTest, MRUSizesReloadsAndLayoutTrimming) {
  TSettingsFiles Files(
      {"[SystemInfo]", "HistoryNrApplyTemplate=2", "HistoryNrOpenFile=abc", "HistoryNrOpenTemplate=-3"});
  THost Host;
  for (TMRUList& List : Host.Lists) {
    // Names are added at the front, so a limit of 2 keeps "d" and "c", the last two added.
    for (const char* Name : {"a", "b", "c", "d"}) List.Add(Name);
  }
  TSettingsApplication App(*Files.Settings, Host);
  App.ApplyChangedSettings(IdsOf({kvHistoryNrApplyTemplate, kvHistoryNrOpenFile, kvHistoryNrOpenTemplate}), false);
  EXPECT_EQ(Host.Lists[0].MaxHistory(), 2);
  EXPECT_EQ(Host.Lists[0].Items(), (std::vector<std::string>{"d", "c"}));
  EXPECT_EQ(Host.Lists[1].MaxHistory(), 10);  // not a number
  // The fallback of 10 is above the four names held, so none is dropped.
  EXPECT_EQ(Host.Lists[1].Count(), 4);
  EXPECT_EQ(Host.Lists[2].MaxHistory(), 10);  // below what the option page allows
  EXPECT_EQ(Host.Lists[2].Count(), 4);
  EXPECT_EQ(Host.LayoutTrims, 0);

  // A changed MRU id reloads only the storage of its own list; the other two follow in the next
  // call.
  App.ApplyChangedSettings(IdsOf({kvMRUOpenFile, kvMaxNrUserLayoutFilesToKeep}), false);
  EXPECT_EQ(Host.Storages[0].Loads, 0);
  EXPECT_EQ(Host.Storages[1].Loads, 1);
  EXPECT_EQ(Host.LayoutTrims, 1);
  App.ApplyChangedSettings(IdsOf({kvMRUApplyTemplate, kvMRUOpenTemplate}), false);
  EXPECT_EQ(Host.Storages[0].Loads, 1);
  EXPECT_EQ(Host.Storages[2].Loads, 1);
}

TEST_F(SettingsApplicationTest, ShowOptionsAppliesTheChangedKeysOnOkAndKeepsThem) {
  TSettingsFiles Files({});
  THost Host;
  TRecordingApplication App(*Files.Settings, Host);
  // Starts from an empty set, so the time tick format written next is the only changed key.
  Files.Settings->ChangedKeys().Clear();
  Files.Settings->SetValue(kvTimeWindowTimetickFormat, "s", slUser);
  // A dialog that returns false applies nothing but leaves the key marked as changed, and the
  // second call picks it up.
  EXPECT_FALSE(App.ShowOptions([](TQuorvelSettingsINIStorage&) { return false; }));
  EXPECT_TRUE(App.Calls.empty());
  TQuorvelSettingsINIStorage* Given = nullptr;
  EXPECT_TRUE(App.ShowOptions([&](TQuorvelSettingsINIStorage& S) {
    Given = &S;
    return true;
  }));
  EXPECT_EQ(Given, Files.Settings.get());
  // On its own id 83 does reach the dispatch. In a run over every setting a lower display id comes
  // first and its handler takes 83 along.
  EXPECT_EQ(App.Calls, (std::vector<std::string>{"Change 83", "Display"}));
  // The handlers take ids out of the set they are given, yet the set kept by the settings must
  // stay whole.
  EXPECT_TRUE(Files.Settings->ChangedKeys().Contains(kvTimeWindowTimetickFormat));
}

TEST_F(SettingsApplicationTest, TheShareOutGivesWholeFilesLargestFirstAndTenRecordsWhenTheBudgetRunsOut) {
  // Files of 1 MB records after a 1 KB header.
  const auto File = [](int64_t Megabytes, bool Buffered = true, bool InMemory = false) {
    TCacheShareFile F;
    F.Buffered = Buffered;
    F.InMemory = InMemory;
    F.HeaderBytes = 1024;
    F.Records = Megabytes;
    F.FileSize = 1024 + Megabytes * MB;
    return F;
  };
  const int64_t Ten = 10 * MB;
  struct TCase {
    const char* Name;
    std::vector<TCacheShareFile> Files;
    int64_t Budget;
    std::vector<int64_t> Limits;
  };
  // In the first row the 60 MB file is served first and leaves 40 MB less 1024 bytes, too little
  // for the 50 MB file, which gets ten records. Limits keep the order of the files, not the order
  // of serving. Ten records are the least a file gets, even when this takes the budget below zero,
  // and -1 stands for a file that gets no limit.
  ForEachRow(
      (std::vector<TCase>{
          {"60 and 50 in 100", {File(50), File(60)}, 100 * MB, {Ten, 60 * MB + 1024}},
          {"both fit", {File(50), File(40)}, 100 * MB, {50 * MB + 1024, 40 * MB + 1024}},
          {"ties go to the first", {File(60), File(60)}, 70 * MB, {60 * MB + 1024, Ten}},
          {"negative budget", {File(30), File(80), File(20)}, 85 * MB, {Ten, 80 * MB + 1024, Ten}},
          {"in memory or unbuffered", {File(30, true, true), File(30, false), File(30)}, 1, {-1, -1, Ten}},
          {"no budget at all", {File(30)}, -5, {Ten}}}),
      [](const TCase& Case) { EXPECT_EQ(ShareOutCacheLimits(Case.Files, Case.Budget), Case.Limits) << Case.Name; });

  struct TRecords {
    int64_t Size, Header, Records, Bytes;
  };
  // The data bytes times ten are divided by the number of records and rounded up: 1000 * 10 / 3
  // gives 3334. Without a usable record count, or without any data after the header, the result is
  // the whole file size.
  ForEachRow((std::vector<TRecords>{{1256, 256, 100, 100},
                                    {1256, 256, 3, 3334},
                                    {1256, 256, 0, 1256},
                                    {1256, 256, -1, 1256},
                                    {256, 256, 5, 256}}),
             [](const TRecords& R) { EXPECT_EQ(TenRecordBytes(R.Size, R.Header, R.Records), R.Bytes); });

  std::vector<TCacheShareFile> Caches{File(1), File(1)};
  Caches[0].CacheSize = 300;
  Caches[1].CacheSize = 20;
  // What the caches already hold counts as available on top of the free memory: 1000 + 300 + 20 =
  // 1220. Without a figure for the free memory only the 320 remain, and a sum too large for the
  // signed result stops at its maximum.
  EXPECT_EQ(ComputedCacheBudget(Caches, 1000), 1220);
  EXPECT_EQ(ComputedCacheBudget(Caches, std::nullopt), 320);
  EXPECT_EQ(ComputedCacheBudget(Caches, UINT64_MAX), INT64_MAX);
}

// The memory query of the test: a fixed figure.
class TFixedMemory : public os::IMemoryQuery {
 public:
  explicit TFixedMemory(uint64_t Bytes) : FBytes(Bytes) {}
  std::optional<uint64_t> AvailablePhysicalMemory() override { return FBytes; }

 private:
  uint64_t FBytes;
};

TEST_F(SettingsApplicationTest, OpeningAndClosingFilesSharesTheMemoryOut) {
  TTree Tree;
  // 100 records of 4 samples (8 bytes each) with an annotation signal.
  for (const char* Name : {"a.edf", "b.edf"}) {
    quorvel::testsupport::EdfBuilder B;
    B.Format(quorvel::testsupport::EdfFormat::EdfPlusC).RecordDuration(1).Records(100);
    B.AddSignal(quorvel::testsupport::EdfSignal("EEG").Physical(-100, 100).SamplesPerRecord(4).Values(
        [](double T) { return std::sin(T); }));
    B.AddAnnotationSignal();
    B.WriteTo(Tree / Name);
  }
  // With no free memory reported, the files are expected to get the minimum of ten records each.
  os::SetMemoryQuery(std::make_shared<TFixedMemory>(0));
  TSettingsFiles Files({});
  THost Host;
  TEDFFilesList List;
  TSettingsApplication App(*Files.Settings, Host);
  App.SetFilesList(&List);
  const auto Limit = [&](int32_t I) {
    // The cast to a reference throws if the list did not open a buffered file, so a wrong type
    // cannot go unnoticed.
    return dynamic_cast<TBufferedEDFplusFile&>(*List.Files(I)).Cache().LimitBytes();
  };

  // No call to App follows the two additions; the limits checked below must come from its
  // listening to the list.
  ASSERT_EQ(List.Add(Tree / "a.edf", false, true, false), 0);
  ASSERT_EQ(List.Add(Tree / "b.edf", false, true, false), 1);
  const auto& Info = List.Files(0)->FileInfo();
  const int64_t TenRecords = TenRecordBytes(List.Files(0)->GetFileSize(), Info.HeaderBytes(), Info.NumberOfRecords());
  EXPECT_EQ(Limit(0), TenRecords);
  EXPECT_EQ(Limit(1), TenRecords);

  struct TCase {
    TEDFFilesListChange Kind;
    bool SharesOut;
  };
  ForEachRow(
      (std::vector<TCase>{
          {flcCleared, true}, {flcMoved, false}, {flcAdded, true}, {flcRemoved, true}, {flcTimeRangeChanged, false}}),
      [&](const TCase& Case) {
        for (int32_t I = 0; I < 2; ++I) {
          // 4096 is a marker: a notification that shares out replaces it, the others leave it
          // standing.
          dynamic_cast<TBufferedEDFplusFile&>(*List.Files(I)).SetCacheLimit(4096);
        }
        // Only the notification is sent, even for cleared and removed, so both files are still
        // there to be read.
        List.Changes().Notify(Case.Kind);
        EXPECT_EQ(Limit(0), Case.SharesOut ? TenRecords : 4096);
      });

  // A file held in memory gets no limit; a budget given is used as it is.
  List.Files(0)->SetInMemory(true);
  dynamic_cast<TBufferedEDFplusFile&>(*List.Files(0)).SetCacheLimit(4096);
  // The given 100 MB is used in place of the reported 0, so the second file gets its full size
  // while the one in memory keeps its marker.
  App.ShareOutCacheMemory(100 * MB);
  EXPECT_EQ(Limit(0), 4096);
  EXPECT_EQ(Limit(1), List.Files(1)->GetFileSize());

  // Closing the last file shares out nothing.
  List.Clear();
  EXPECT_NO_THROW(App.ShareOutCacheMemory(-1));
  App.SetFilesList(nullptr);
  // The query is global and would otherwise report 0 bytes to the tests that run later.
  os::SetMemoryQuery(nullptr);
}

}  // namespace
