// The EDF screen's commands on rows and windows: scaling, clipping and the logarithmic
// scale, default calibrations and marker sizes, paging within the recordings, the settings
// the shell passes in, the scoring annotations linked to the rows, and the DC
// un-attenuation filter of signals recorded DC-attenuated.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/helpers/LimitedRegex.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel {

namespace {

// Equal within the default tolerance of floating-point comparisons.
bool SameValue(double A, double B) {
  // The tolerance scales with the smaller magnitude but has a floor of 1e-12, so values near zero
  // still compare. Around 1000 it is 1e-9: 1000 and 1000.0000000005 count as equal.
  const double Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= Epsilon;
}

std::string UpperCase(std::string Text) {
  // The cast to unsigned char is required: toupper is undefined for negative values, which a plain
  // char can hold for non-ASCII text.
  for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text;
}

}  // namespace

// ---- Rows: scaling, clipping, logarithmic scale ----

TEDFCalibrationToSignalsLink* TQVEDFPanelContainer::RowOf(int32_t W, int32_t R, const char* Operation) const {
  // The check has to come first, because a negative W cast to size_t would become a huge index.
  CheckWindow(W, Operation);
  return FRowLists[static_cast<size_t>(W)]->GetItem(R);
}

// Returns whether a default entry was found and applied. It opens no undo step, so callers open
// their own. With Repaint false the caller must also apply the calibration and repaint, as
// ScaleAllToDefault does.
bool TQVEDFPanelContainer::ScaleRowToDefault(int32_t W, int32_t R, bool Repaint) {
  TEDFCalibrationToSignalsLink* Row = RowOf(W, R, "ScaleRowToDefault");
  TQVEDFCalibration* Calibration = Row->GetCalibration();
  bool Found = false;
  if (Calibration != nullptr && Calibration->IsPhysical() && Row->GetSamplesSourceCount() > 0) {
    const int32_t I = DefaultCalibrations().FindDefault(Calibration->Label(), Calibration->Unit());
    if (I >= 0) {
      const TQVDefaultCalibrationValues& Entry = DefaultCalibrations().GetItem(I);
      // Range and unit change inside one update bracket, so the pair is handled as a single
      // change. SetRange takes the maximum first.
      Calibration->BeginUpdate();
      Calibration->SetRange(Entry.Maximum, Entry.Minimum);
      Calibration->SetUnit(Entry.Unit);
      Calibration->EndUpdate();
      Found = true;
    }
  }
  if (Repaint) {
    FRowLists[static_cast<size_t>(W)]->ApplyAllCalibrations();
    RepaintWindow(W);
  }
  return Found;
}

void TQVEDFPanelContainer::ScaleToDefault(int32_t W, int32_t R) {
  const TUndoStep Step(UndoRedoList(), "Scale to default");
  ScaleRowToDefault(W, R, true);
}

void TQVEDFPanelContainer::ScaleToFit(int32_t W, int32_t R) {
  // The row is looked up before the undo step opens, so an exception from the window check leaves
  // no step behind.
  TEDFCalibrationToSignalsLink* Row = RowOf(W, R, "ScaleToFit");
  const TUndoStep Step(UndoRedoList(), "Scale to fit");
  if (Row->GetShowAsHypnogram()) {
    // A hypnogram row gets the fixed range 0 to 9 instead of one fitted to its data, and auto
    // scale stays untouched.
    if (TQVEDFCalibration* Calibration = Row->GetCalibration()) Calibration->SetRange(9, 0);
    GetCalibrationPanel(W)->Repaint();
    return;
  }
  Row->SetAutoScale(true);
  Row->ScaleToFit();
  // Must follow ScaleToFit, so that the signals are drawn with the range just computed and not the
  // previous one.
  Row->ApplyCalibration();
  RepaintWindow(W);
}

void TQVEDFPanelContainer::ToggleClipToPane(int32_t W, int32_t R) {
  TEDFCalibrationToSignalsLink* Row = RowOf(W, R, "ToggleClipToPane");
  const TUndoStep Step(UndoRedoList(), "Clip to pane");
  if (TQVEDFCalibration* Calibration = Row->GetCalibration()) Calibration->SetClipToPane(!Calibration->ClipToPane());
  RepaintWindow(W);
}

void TQVEDFPanelContainer::ScaleAllToDefault(int32_t W) {
  CheckWindow(W, "ScaleAllToDefault");
  const TUndoStep Step(UndoRedoList(), "All signals scale to default");
  {
    // The inner block ends this scope before RepaintWindow is called. That order matters:
    // RepaintWindow returns at once while the container is updating, so a call inside the block
    // would draw nothing.
    const TUpdateScope Update(*this);
    TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
    for (int32_t R = 0; R < Rows.GetCount(); ++R) {
      // Passing false avoids applying all rows' calibrations again for each row. With 10 rows, the
      // next line applies 10 calibrations in total instead of 100.
      ScaleRowToDefault(W, R, false);
      Rows.GetItem(R)->ApplyCalibration();
    }
  }
  RepaintWindow(W);
}

void TQVEDFPanelContainer::ScaleAllToFit(int32_t W) {
  CheckWindow(W, "ScaleAllToFit");
  const TUndoStep Step(UndoRedoList(), "All scale to fit");
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  Rows.SetAutoScale(true);
  Rows.ScaleAllToFit();
  Rows.ApplyAllCalibrations();
  RepaintWindow(W);
}

void TQVEDFPanelContainer::SetAllClipToPane(int32_t W, bool Value) {
  CheckWindow(W, "SetAllClipToPane");
  // The std::string around the first literal makes + join text; the resulting step name is, for
  // example, "All clip to pane True".
  const TUndoStep Step(UndoRedoList(), std::string("All clip to pane ") + (Value ? "True" : "False"));
  {
    const TUpdateScope Update(*this);
    TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
    for (int32_t R = 0; R < Rows.GetCount(); ++R)
      if (TQVEDFCalibration* Calibration = Rows.GetItem(R)->GetCalibration()) Calibration->SetClipToPane(Value);
  }
  RepaintWindow(W);
}

void TQVEDFPanelContainer::SetAllLogarithmicScale(int32_t W, bool Value) {
  CheckWindow(W, "SetAllLogarithmicScale");
  const TUndoStep Step(UndoRedoList(), "All panes logarithmic scale on/off");
  {
    const TUpdateScope Update(*this);
    TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
    for (int32_t R = 0; R < Rows.GetCount(); ++R) {
      TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
      TQVEDFCalibration* Calibration = Row->GetCalibration();
      if (Calibration == nullptr) continue;
      // Only rows with sampled signals that are not shown as a hypnogram can be logarithmic. The
      // other rows with a calibration are set to linear even when Value is true.
      const bool Sampled = Row->GetSamplesSourceCount() > 0 && !Row->GetShowAsHypnogram();
      Calibration->SetLogScale(Sampled && Value);
    }
    RelayoutTimeWindow(W);
  }
  RepaintWindow(W);
}

void TQVEDFPanelContainer::MakeAllSignalsSameSize(int32_t W) {
  CheckWindow(W, "MakeAllSignalsSameSize");
  const TUndoStep Step(UndoRedoList(), "All signals same size");
  // The heights are shared out first, since the relayout and repaint that follow work from them.
  GetCalibrationPanel(W)->DistributeRowHeights(true);
  RelayoutTimeWindow(W);
  RepaintWindow(W);
}

// Looks up the size by label and unit. Without an entry it returns false and leaves the
// calibration unchanged; it neither opens an undo step nor repaints.
bool TQVEDFPanelContainer::ApplyDefaultMarkerSize(TQVEDFCalibration& Calibration) {
  const int32_t I = DefaultMarkerSizes().FindMarkerSize(Calibration.Label(), Calibration.Unit());
  if (I < 0) return false;
  const TQVDefaultMarkerSize& Entry = DefaultMarkerSizes().GetItem(I);
  Calibration.SetMarkerHeightIsPercentage(Entry.IsPercentage);
  Calibration.SetMarkerHeight(Entry.Height);
  Calibration.SetMarkerHeightDimension(Entry.Dimension);
  Calibration.SetMarkerWidth(Entry.Width);
  return true;
}

void TQVEDFPanelContainer::RepaintWindow(int32_t W) {
  // Callers in the middle of an update get no repaint from here and must ask again once their
  // update scope has closed.
  if (IsUpdating()) return;
  // The snapshot is dropped before the repaint, so that a picture made before the change cannot be
  // shown again.
  GetFilePanel(W)->FreeSnapshot();
  GetFilePanel(W)->Repaint();
}

// ---- Paging within the recordings ----

void TQVEDFPanelContainer::PageForward(int32_t N) {
  TQVCustomFilePanel* Page = GetActiveFilePanel();
  if (Page == nullptr || FFilesList == nullptr || FFilesList->Count() == 0) return;
  const IHPDateTime Start = Page->GetStartTime();
  const IHPDateTime First = FFilesList->GetStartTime();
  const IHPDateTime Last = FFilesList->GetEndTime();
  if (!Start || !First || !Last) return;
  if (N < 0 && Start->SecondsSince(First) == 0) return;
  // N counts pages and may be negative. With 30-second pages and a start 60 seconds into the
  // recording, N = -3 gives 30 seconds before the beginning, so the first page is shown. If the
  // recording ends at 100 seconds, N = 2 gives 120 and the page stays where it is.
  const IHPDateTime NewStart = CopyHPDateTimePlusSeconds(Start, static_cast<long double>(N) * Page->GetDuration());
  if (NewStart->SecondsSince(First) < 0) {
    GotoFirstPage();
  } else if (NewStart->SecondsSince(Last) < 0) {
    TQVPanelContainerGUIDefaultInterface::PageForward(N);
  }
}

// ---- Settings ----

void TQVEDFPanelContainer::SetHypnogramJumpOnMovementTime(bool Value) {
  FHypnogramJumpOnMovementTime = Value;
  for (const auto& Rows : FRowLists) Rows->SetJumpOnMovementTime(Value);
}

void TQVEDFPanelContainer::SetHypnogramJumpOnUnscored(bool Value) {
  FHypnogramJumpOnUnscored = Value;
  for (const auto& Rows : FRowLists) Rows->SetJumpOnUnscored(Value);
}

void TQVEDFPanelContainer::SetFilesListNotify(bool Value) {
  FFilesListNotify = Value;
  // However many notifications are pending, the listener is called once. The counter is cleared
  // before the call, so a listener that sets this property again does not trigger a second one.
  if (Value && FPendingFilesListNotifications > 0) {
    FPendingFilesListNotifications = 0;
    if (OnFilesListChanged) OnFilesListChanged(this);
  }
}

// ---- Linked scoring annotations ----

void TQVEDFPanelContainer::SetScoringAnnotationFileIndex(int32_t Value) {
  // An unchanged index returns early, which spares every row in every window the removal and
  // adding of linked sources.
  if (Value == FScoringAnnotationFileIndex) return;
  FScoringAnnotationFileIndex = Value;
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) UpdateLinkedScoringAnnotations(W);
}

void TQVEDFPanelContainer::SetScoringAnnotationSignalIndex(int32_t Value) {
  if (Value == FScoringAnnotationSignalIndex) return;
  FScoringAnnotationSignalIndex = Value;
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) UpdateLinkedScoringAnnotations(W);
}

void TQVEDFPanelContainer::UpdateLinkedScoringAnnotations(int32_t W) {
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  for (int32_t R = 0; R < Rows->GetCount(); ++R) UpdateLinkedScoringAnnotationsOfRow(Rows->GetItem(R));
}

void TQVEDFPanelContainer::UpdateLinkedScoringAnnotationsOfSource(TEDFSourceDataToScreenSignalLink* Source) {
  if (Source != nullptr && Source->Row() != nullptr) UpdateLinkedScoringAnnotationsOfRow(Source->Row());
}

namespace {

// Whether Signal reads consensus hypnograms alone: a consensus row shows the consensus, no scorer's events.
bool ReadsConsensusOnly(const TCustomEDFCombiSignal& Signal) {
  for (int32_t T = 0; T < Signal.SourceCount(); ++T) {
    const TCustomEDFCombinationSignalSource* Term = Signal.GetSource(T);
    const TCustomBaseEDFFile* File = Term != nullptr ? Term->SourceFile() : nullptr;
    if (File == nullptr || !IsConsensusHypnogramFile(*File)) return false;
  }
  // A signal without terms passes the loop untested, so this makes it count as not consensus.
  return Signal.SourceCount() > 0;
}

}  // namespace

void TQVEDFPanelContainer::UpdateLinkedScoringAnnotationsOfRow(TEDFCalibrationToSignalsLink* Row) {
  // A negative index means no scoring signal is chosen, and the row is then left as it is.
  if (FScoringAnnotationFileIndex < 0 || FScoringAnnotationSignalIndex < 0 || Row == nullptr) return;
  // File index 2 and signal index 5 give "2:(5)". The same text serves to compare existing
  // definitions and to add new sources, so it must match the form Definition() returns.
  const std::string Scoring =
      "" + std::to_string(FScoringAnnotationFileIndex) + ":(" + std::to_string(FScoringAnnotationSignalIndex) + ")";
  // 1. The labels of the row's sampled signals (a consensus hypnogram's none).
  std::set<std::string> Labels;
  // Labels is a set, so two signals with the same derived label share one linked source.
  for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
    TEDFSourceDataToScreenSignalLink* S = Row->GetSource(I);
    if (S->IsAnnotationSource() || S->GetCombiSignal() == nullptr || ReadsConsensusOnly(*S->GetCombiSignal())) continue;
    Labels.insert(S->GetCombiSignal()->DerivedLabel());
  }
  // 2. Linked sources of another scoring signal, or of a label no longer in the row, go.
  const int32_t W = Row->GetWindowIndex();
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  for (int32_t I = 0; I < Row->GetSourceCount();) {
    TEDFSourceDataToScreenSignalLink* S = Row->GetSource(I);
    TCustomEDFCombiSignal* Combination = S->GetCombiSignal();
    // An annotation source counts as linked only if its filter text is a tag pattern. Those with
    // other filter texts are left alone.
    if (!S->IsAnnotationSource() || Combination == nullptr || !IsAnnotationTagPattern(Combination->FilterText())) {
      ++I;
      continue;
    }
    const std::string Tag = TagOfAnnotationTagPattern(Combination->FilterText());
    if (Combination->Definition() != Scoring || Labels.count(Tag) == 0) {
      Row->DeleteSource(I);
      continue;
    }
    // Erasing the label marks it as served, so a second linked source with the same tag is
    // deleted. With labels A and B and linked sources A, A and C, the first A stays, the second A
    // and C go, and B remains to be added below.
    Labels.erase(Tag);
    ++I;
  }
  // 3. One linked source per label left.
  const int32_t R = Rows->IndexOfRow(Row);
  // The previous value is restored on both the normal and the exception path, rather than false,
  // so a call made while the flag is already set does not clear it for its caller.
  const bool Saved = FAddingWithoutFollowUps;
  FAddingWithoutFollowUps = true;
  try {
    for (const std::string& Label : Labels) {
      TEDFSourceDataToScreenSignalLink* S = AddSignal(W, Scoring, R, -1);
      if (S == nullptr) continue;
      S->ApplyCalibration();
      // This filter text is what identifies the source as linked the next time the row is updated;
      // without it, step 2 would pass over the source and another would be added.
      S->GetCombiSignal()->SetFilterText(AnnotationTagPattern(Label));
    }
  } catch (...) {
    FAddingWithoutFollowUps = Saved;
    throw;
  }
  FAddingWithoutFollowUps = Saved;
}

// ---- DC un-attenuation ----

void TQVEDFPanelContainer::NotifySourceLinks(const TDynLinkArray& Links, uint8_t Kind) {
  if (OnSourceLinksNotify) OnSourceLinksNotify(this, Links, Kind);
}

void TQVEDFPanelContainer::NotifySourceLinks(TEDFSourceDataToScreenSignalLink* Source, uint8_t Kind) {
  if (Source != nullptr) NotifySourceLinks(TDynLinkArray{Source}, Kind);
}

// Returns true only if the filter text was rewritten. On false the filter and the reload flag are
// unchanged, though a notification may still have been sent.
bool TQVEDFPanelContainer::ApplyDCUnattenuator(TEDFSourceDataToScreenSignalLink* Source) {
  if (Source == nullptr || Source->IsAnnotationSource()) return false;
  TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
  if (Combination == nullptr) return false;
  // The attenuation of every term: all must agree.
  TLimitedRegex Pattern("(DCatt:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?:\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?Hz){1}");
  bool Matched = false, Agree = true;
  double First = 0, Second = 0;
  for (int32_t I = 0; I < Combination->SourceCount(); ++I) {
    const TCustomEDFCombinationSignalSource* Term = Combination->GetSource(I);
    if (Term == nullptr) continue;
    const std::string& Text = Term->SignalInfo().Prefiltering();
    size_t At = 0, Length = 0;
    if (Pattern.Find(Text, At, Length) != TLimitedRegex::TResult::Match) continue;
    const std::string Match = Text.substr(At, Length);
    // The search starts at 6, just past "DCatt:", to find the colon between the two numbers. In
    // "DCatt:10.5:0.1Hz" it is at 10, so A is read from "10.5" and B from the 16 - 10 - 3 = 3
    // characters "0.1", without the "Hz".
    const size_t Colon = Match.find(':', 6);
    double A = 0, B = 0;
    if (Colon == std::string::npos || !TryStrToFloat(Match.substr(6, Colon - 6), A, EnglishFormatSettings()) ||
        !TryStrToFloat(Match.substr(Colon + 1, Match.size() - Colon - 3), B, EnglishFormatSettings())) {
      // The pattern also accepts missing digits, so matched text can fail to convert. Agree is
      // never set back to true, so one unreadable value prevents the filter for the whole signal.
      Agree = false;
      continue;
    }
    if (!Matched) {
      // The first readable pair becomes the reference that later terms are compared with.
      First = A;
      Second = B;
      Matched = true;
    } else if (!SameValue(A, First) || !SameValue(B, Second)) {
      Agree = false;
    }
  }
  // The filter text's tokens; an unattenuator already there is reported and not kept.
  std::vector<std::string> Kept;
  std::istringstream Tokens(Combination->FilterText());
  for (std::string Token; Tokens >> Token;) {
    // The rfind with position 0 tests only the start of the token, and the comparison ignores
    // case.
    if (UpperCase(Token).rfind("1/DCATT", 0) == 0) {
      NotifySourceLinks(Source, 1);
      continue;
    }
    Kept.push_back(Token);
  }
  // This test comes after the token loop, so an existing unattenuator is reported even when no new
  // one can be written.
  if (!Matched || !Agree) return false;
  // With 10.5 and 0.1 the text starts "1/DCATT(1/10.5/0.1) ", followed by the kept tokens in their
  // old order. The new token contains no spaces, so a later call reads it as one token and
  // replaces it instead of adding a second.
  std::string Text = "1/DCATT(1/" + FloatToStr(First, EnglishFormatSettings()) + "/" +
                     FloatToStr(Second, EnglishFormatSettings()) + ") ";
  for (const std::string& Token : Kept) Text += Token + " ";
  Combination->SetFilterText(Text);
  // Samples already loaded were made with the old filter text, so the source is marked for
  // reloading; the reload itself does not happen here.
  Source->SetNeedsReload(true);
  return true;
}

}  // namespace quorvel
