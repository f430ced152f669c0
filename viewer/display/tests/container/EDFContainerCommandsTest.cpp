// The EDF screen's commands: adding several signals in one step, paging within the
// recordings, the files-list changes and their steps, the default calibrations' prefix rule,
// the scoring annotations linked to the rows and the DC un-attenuation filter.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "EDFLoadTestSupport.h"
#include "foundation/UndoRedo.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/EDFUserEventInfo.h"

namespace quorvel::test {
namespace {

// 20 min at 1 s a record: "EEG C3" (uV), "EOG L" (uV) and "Flow" with the prefiltering
// given, then annotations (signal 3) with two scored events per signal.
tb::EdfBuilder ScoredRecording(const std::string& Prefilter1, const std::string& Prefilter2) {
  // The label texts here are relied on elsewhere: the first two annotations carry the labels of
  // the first two signals, which the linking test looks for in the linked sources.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC)
      .Patient("P1 M 01-JAN-1970 Test")
      .Start(2024, 1, 1, 22)
      .RecordDuration(1)
      .Records(1200);
  B.AddSignal(tb::EdfSignal("EEG C3")
                  .Dimension("uV")
                  .Physical(-200, 200)
                  .Prefiltering(Prefilter1)
                  .SamplesPerRecord(8)
                  .Values([](double T) { return 50 * std::sin(T); }));
  B.AddSignal(tb::EdfSignal("EOG L")
                  .Dimension("uV")
                  .Physical(-200, 200)
                  .Prefiltering(Prefilter2)
                  .SamplesPerRecord(8)
                  .Values([](double T) { return 40 * std::cos(T); }));
  B.AddSignal(tb::EdfSignal("Flow").Dimension("l/s").Physical(-2, 2).SamplesPerRecord(4).Values(
      [](double T) { return std::sin(T / 3); }));
  // Three signals are added before this one, so the annotations get index 3, the number the
  // linking test passes to SetScoringAnnotationSignalIndex. A signal inserted above would shift
  // it.
  B.AddAnnotationSignal();
  B.Annotate(60, "EEG C3", 5).Annotate(120, "EOG L", 5).Annotate(300, "Arousal", 3);
  return B;
}

// Gives the step texts in list order, so one comparison checks names, count and order together.
// Callers clear the list first, or earlier steps would show up in the result.
std::vector<std::string> StepNames(TQVEDFPanelContainer& C) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < C.UndoRedoList().Count(); ++I) Names.push_back(C.UndoRedoList().GetItem(I).Text);
  return Names;
}

TEST(EDFContainerCommandsTest, AddingSignalsIsOneNamedStepAndAnnouncesTheSources) {
  // The declaration order matters: the screen is destroyed first and clears its files list, then
  // the folder deletes the recordings, and the clock and pump hooks go last.
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", ScoredRecording("", "")));
  std::vector<std::pair<uint8_t, size_t>> Notified;
  S->OnSourceLinksNotify = [&](TQVEDFPanelContainer*, const TDynLinkArray& Links, uint8_t Kind) {
    Notified.emplace_back(Kind, Links.size());
  };
  // Sources counts the links that are not null, so it can be smaller than the number of texts.
  struct TCase {
    std::vector<std::string> Texts;
    const char* Step;
    size_t Sources;
  };
  // Only file 0 is open, so "9:(+1)" finds no source: the third case passes three texts, gets two
  // sources and still records the plural step name.
  for (const TCase& Case : std::vector<TCase>{{{"0:(+0)"}, "Add signal", 1},
                                              {{"0:(+0)", "0:(+1)"}, "Add signals", 2},
                                              {{"0:(+0)", "9:(+1)", "0:(+2)"}, "Add signals", 2}}) {
    S->UndoRedoList().Clear();
    Notified.clear();
    // The cases share one screen and their rows pile up, so the count is taken anew and only the
    // growth is checked.
    const int32_t RowsBefore = S.Rows().GetCount();
    // The array starts with one null entry to show that the call sets its size: appending would
    // give 2 links for the single text of the first case.
    TDynLinkArray Links{nullptr};
    S->AddSignals(0, Case.Texts, Links, -1, 0);
    EXPECT_EQ(StepNames(*S.C), std::vector<std::string>{Case.Step});
    ASSERT_EQ(Links.size(), Case.Texts.size());
    EXPECT_EQ(static_cast<size_t>(std::count_if(Links.begin(), Links.end(), [](auto* L) { return L != nullptr; })),
              Case.Sources);
    // A text that gives no source keeps its row out of the screen.
    EXPECT_EQ(S.Rows().GetCount(), RowsBefore + static_cast<int32_t>(Case.Sources));
    ASSERT_FALSE(Notified.empty());
    // The first notice counts the texts, not the sources found: the third case announces 3 links
    // although one of them is null. Later notices are not checked.
    EXPECT_EQ(Notified[0], std::make_pair(uint8_t{2}, Case.Texts.size()));
    // The rows that were there keep what they drew; the new ones are read at once.
    for (auto* L : Links) {
      if (L != nullptr) {
        EXPECT_FALSE(L->NeedsReload());
      }
    }
  }
}

// The screen's event records give the row under the event, and their copies are again
// records of the screen; an event without a row, or past the rows, gives none.
TEST(EDFContainerCommandsTest, EventRecordsGiveTheirRow) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", ScoredRecording("", "")));
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  ASSERT_NE(S->AddSignal(0, "0:(+1)", -1, 0), nullptr);
  // Info keeps ownership; Event below is only a typed view of the same object and must not outlive
  // it.
  std::unique_ptr<TUserEventInfo> Info = S->NewUserEventInfo(5, 5, acNone, nullptr);
  auto* Event = dynamic_cast<TEDFUserEventInfo*>(Info.get());
  ASSERT_NE(Event, nullptr);
  Event->TimeWindowIndex = 0;
  struct TCase {
    int32_t Row;
    bool HasRow;
  };
  // With two rows added, the last case is index 2, the first one past the end.
  for (const TCase& Case : std::vector<TCase>{{0, true}, {1, true}, {-1, false}, {S.Rows().GetCount(), false}}) {
    SCOPED_TRACE(Case.Row);
    Event->RowIndex = Case.Row;
    // The row list is asked only for indexes that exist; the two outside it must give null.
    EXPECT_EQ(Event->GetRowLink(), Case.HasRow ? S.Rows().GetItem(Case.Row) : nullptr);
    std::unique_ptr<TUserEventInfo> Copy = Event->Clone();
    auto* EventCopy = dynamic_cast<TEDFUserEventInfo*>(Copy.get());
    ASSERT_NE(EventCopy, nullptr);
    EXPECT_EQ(EventCopy->GetRowLink(), Event->GetRowLink());
  }
  Event->RowIndex = 0;
  // Row 0 was valid a moment ago, so the null can only come from the window index.
  Event->TimeWindowIndex = 7;
  EXPECT_EQ(Event->GetRowLink(), nullptr);
}

TEST(EDFContainerCommandsTest, PagingStaysWithinTheRecordings) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", ScoredRecording("", "")));
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  S->SetActiveTimeWindow(0);
  // The two ends behave differently. Back from 300 by 3 pages would be -600 and stops at 0.
  // Forward from 840 by 2 pages would be 1440, past the end at 1200, and the page stays at 840
  // instead of moving up to the last full page at 900.
  struct TCase {
    long double Start;
    int32_t Pages;
    long double Expected;
  };
  // Pages of 5 minutes over 20 minutes.
  for (const TCase& Case :
       std::vector<TCase>{{0, -1, 0}, {0, 1, 300}, {300, -3, 0}, {600, 1, 900}, {900, 1, 900}, {840, 2, 840}}) {
    // Each case sets its own period, so none starts from where the one before it ended.
    S->SetWindowPeriodNoSync(0, LoadTime(Case.Start), LoadTime(Case.Start + 300));
    S->PageForward(Case.Pages);
    EXPECT_NEAR(static_cast<double>(S.Page().PageStart()->SecondsSince(LoadTime(0))),
                static_cast<double>(Case.Expected), 1e-6)
        << Case.Start << " by " << Case.Pages;
  }
}

TEST(EDFContainerCommandsTest, FilesListChangesRecordTheirStepsAndAClearedListEmptiesTheRows) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  const std::string A = Folder.Write("a.edf", ScoredRecording("", ""));
  TLoadScreen S;
  S.Open(A);
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  int32_t Fired = 0;
  S->OnFilesListChanged = [&](QObject*) { ++Fired; };
  struct TCase {
    int32_t Kind;
    std::vector<std::string> Steps;
  };
  // Kinds 1 and 4 record no step, 2 and 3 record one each; all four fire the event once and keep
  // the row, hence the 4 checked after the loop.
  for (const TCase& Case : std::vector<TCase>{{1, {}}, {4, {}}, {2, {"File open"}}, {3, {"File close"}}}) {
    S->UndoRedoList().Clear();
    S->FilesListChanged(nullptr, Case.Kind);
    EXPECT_EQ(StepNames(*S.C), Case.Steps) << Case.Kind;
    EXPECT_EQ(S.Rows().GetCount(), 1) << Case.Kind;
  }
  EXPECT_EQ(Fired, 4);
  // Notifications held: counted, fired once when switched on again.
  S->SetFilesListNotify(false);
  S->FilesListChanged(nullptr, 1);
  S->FilesListChanged(nullptr, 4);
  EXPECT_EQ(S->PendingFilesListNotifications(), 2);
  EXPECT_EQ(Fired, 4);
  S->SetFilesListNotify(true);
  EXPECT_EQ(Fired, 5);
  EXPECT_EQ(S->PendingFilesListNotifications(), 0);
  // Kind 0: the list was cleared.
  S->UndoRedoList().Clear();
  // This records the same step name as kind 3, but the row count drops from 1 to 0. It comes last
  // because the checks above need the row.
  S->FilesListChanged(nullptr, 0);
  EXPECT_EQ(StepNames(*S.C), std::vector<std::string>{"File close"});
  EXPECT_EQ(S.Rows().GetCount(), 0);
}

TEST(EDFContainerCommandsTest, ADefaultCalibrationAppliesToRowsWhoseLabelItStarts) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", ScoredRecording("", "")));
  // With the list emptied first, the entry added next is the only one that can match, so a refused
  // case is refused by that entry.
  S->DefaultCalibrations().Clear();
  S->DefaultCalibrations().Add(std::make_unique<TQVDefaultCalibrationValues>("EEG", "uV", -75, 75));
  struct TCase {
    const char* Label;
    const char* Unit;
    bool Applies;
  };
  // The prefix is compared without regard to case, and a label that merely contains it does not
  // count. The unit must be convertible: mV is accepted and the row ends up in uV, while l/s is
  // refused.
  for (const TCase& Case : std::vector<TCase>{
           {"eeg Fpz-Cz", "mV", true}, {"EEG C3", "uV", true}, {"Fpz EEG", "uV", false}, {"EEG C3", "l/s", false}}) {
    ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
    const int32_t R = S.Rows().GetCount() - 1;
    TQVEDFCalibration& Row = *S.Rows().GetItem(R)->GetCalibration();
    Row.SetLabel(Case.Label);
    Row.SetUnit(Case.Unit);
    // The starting maximum of 200 differs from the default's 75, so the maximum alone shows
    // whether the default was applied.
    Row.SetRange(200, -200);
    EXPECT_EQ(S->ScaleRowToDefault(0, R, true), Case.Applies) << Case.Label;
    EXPECT_DOUBLE_EQ(Row.Maximum(), Case.Applies ? 75 : 200) << Case.Label;
    if (Case.Applies) {
      EXPECT_EQ(Row.Unit(), "uV");
    }
  }
}

TEST(EDFContainerCommandsTest, ScoringAnnotationsAreLinkedToTheRowsOfTheirSignals) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", ScoredRecording("", "")));
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  // Row index 0 puts this signal into the first row beside the EEG, where -1 opens a new row. Row
  // 0 therefore holds two signals and "Flow" becomes row 1.
  ASSERT_NE(S->AddSignal(0, "0:(+1)", 0, 0), nullptr);
  ASSERT_NE(S->AddSignal(0, "0:(+2)", -1, 0), nullptr);
  // Collects definition and filter text of a row's annotation sources, in source order, and skips
  // the signals themselves.
  auto Linked = [&](int32_t R) {
    std::vector<std::string> Texts;
    TEDFCalibrationToSignalsLink* Row = S.Rows().GetItem(R);
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I)
      if (Row->GetSource(I)->IsAnnotationSource())
        Texts.push_back(Row->GetSource(I)->GetCombiSignal()->Definition() + " " +
                        Row->GetSource(I)->GetCombiSignal()->FilterText());
    return Texts;
  };
  // One index alone links nothing.
  S->SetScoringAnnotationFileIndex(0);
  EXPECT_TRUE(Linked(0).empty());
  // The second index completes the pair, and the setter itself does the linking; no update call is
  // needed before the rows are checked.
  S->SetScoringAnnotationSignalIndex(3);
  const std::vector<std::string> Row0 = Linked(0);
  ASSERT_EQ(Row0.size(), 2U);
  // Searching backwards from position 0 tests for a prefix: the definition must name file 0,
  // signal 3.
  EXPECT_EQ(Row0[0].rfind("0:(3) ", 0), 0U) << Row0[0];
  EXPECT_NE(Row0[0].find("EEG C3"), std::string::npos) << Row0[0];
  EXPECT_NE(Row0[1].find("EOG L"), std::string::npos) << Row0[1];
  EXPECT_EQ(Linked(1).size(), 1U);
  // Linking again changes nothing; -1 leaves the rows as they are.
  S->UpdateLinkedScoringAnnotations(0);
  EXPECT_EQ(Linked(0), Row0);
  S->SetScoringAnnotationSignalIndex(-1);
  EXPECT_EQ(Linked(0), Row0);
}

TEST(EDFContainerCommandsTest, TheDCUnattenuatorGoesBeforeTheOtherFilters) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  struct TCase {
    const char* Prefilter1;
    const char* Prefilter2;
    const char* Filter;
    bool Applied;
    const char* Result;
    int32_t Replaced;
  };
  // Case one: both signals give 0.5 and 3.2, so the filter is put in front of LP(35). Case two:
  // 0.5 and 0.7 disagree and nothing changes. Case three: 1e-1 and 0.1 are equal as numbers, and
  // the lower-case filter already there is replaced, not doubled. Case four has no DCatt entry.
  for (const TCase& Case : std::vector<TCase>{
           {"HP:DC DCatt:0.5:3.2Hz", "DCatt:0.5:3.2Hz LP:70Hz", "LP(35)", true, "1/DCATT(1/0.5/3.2) LP(35) ", 0},
           {"DCatt:0.5:3.2Hz", "DCatt:0.7:3.2Hz", "LP(35)", false, "LP(35)", 0},
           {"DCatt:1e-1:2Hz", "DCatt:0.1:2.0Hz", "1/dcatt(1/9/9) HP(1)", true, "1/DCATT(1/0.1/2) HP(1) ", 1},
           {"HP:0.3Hz", "HP:0.3Hz", "LP(35)", false, "LP(35)", 0}}) {
    SCOPED_TRACE(Case.Prefilter1);
    TLoadScreen S;
    // The second and fourth cases both write dc0b.edf; the screen belongs to the loop body, so the
    // earlier one has let go of the file by then.
    S.Open(Folder.Write(std::string("dc") + std::to_string(Case.Replaced) + (Case.Applied ? "a" : "b") + ".edf",
                        ScoredRecording(Case.Prefilter1, Case.Prefilter2)));
    int32_t Kind1 = 0;
    S->OnSourceLinksNotify = [&](TQVEDFPanelContainer*, const TDynLinkArray& Links, uint8_t Kind) {
      // Only kind 1 is counted, and from before the signal is added: neither adding a source nor
      // inserting a new filter may raise it, while replacing one raises it for one link.
      if (Kind == 1) Kind1 += static_cast<int32_t>(Links.size());
    };
    // The source combines signals 0 and 1, which is why the prefiltering of both decides the
    // outcome.
    TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0+1)", -1, 0);
    ASSERT_NE(Source, nullptr);
    Source->GetCombiSignal()->SetFilterText(Case.Filter);
    EXPECT_EQ(S->ApplyDCUnattenuator(Source), Case.Applied);
    EXPECT_EQ(Source->GetCombiSignal()->FilterText(), Case.Result);
    EXPECT_EQ(Kind1, Case.Replaced);
  }
  TLoadScreen S;
  EXPECT_FALSE(S->ApplyDCUnattenuator(nullptr));
}

}  // namespace
}  // namespace quorvel::test
