// Composing report pictures from strips.
#include "viewer/reports/gui/pictures/ReportPictures.h"

#include <filesystem>
#include <system_error>

#include "foundation/FileOperations.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStage.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {

// Builds a report picture by adding strips to a container, giving it fonts, a size and a period,
// and then drawing it into an image. A picture is chosen either by a fixed name or by a tag string
// parsed into a plan, and both ways use the same Add and Set helpers. The helpers read the
// annotation list, the open files and the report's offsets held by this object, and a strip whose
// source is absent is left out. Strips go in before the size is set, because the height is
// computed from what the container holds.
TFilteredAnnotationsBitmapReport* TReportPictures::AddEventsStrip(
    TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  if (FList == nullptr) return nullptr;
  auto Strip = std::make_unique<TFilteredAnnotationsBitmapReport>();
  Strip->SetAnnotationList(FList);
  Strip->SetCaption("Events");
  // The raw pointer is taken before the move, which leaves Strip null. The container owns the
  // strip from then on, so the returned pointer is only for configuring it while the container
  // lives.
  TFilteredAnnotationsBitmapReport* Result = Strip.get();
  Container.Add(std::move(Strip));
  return Result;
}

void TReportPictures::AddEventRow(TFilteredAnnotationsBitmapReport& Strip, TEventRowKind Kind) {
  const TColor Blue = RGB(0, 0, 255);
  // A row draws the events the report counts: their texts in any letter case ("HYPOPNEA", "limb movement"), as
  // the report's modules read them.
  const auto Exactly = [](const std::string& Text) { return CaselessExpression("^" + Text + "$"); };
  switch (Kind) {
    case TEventRowKind::Apnea: Strip.AddRow("Apnea", Exactly("Apnea"), Blue); break;
    case TEventRowKind::ObstructiveApnea: Strip.AddRow("Obstr Apnea", Exactly("Obstructive\\ apnea"), Blue); break;
    case TEventRowKind::CentralApnea: Strip.AddRow("Central Apnea", Exactly("Central\\ apnea"), Blue); break;
    case TEventRowKind::MixedApnea: Strip.AddRow("Mixed Apnea", Exactly("Mixed\\ apnea"), Blue); break;
    case TEventRowKind::Hypopnea: Strip.AddRow("Hypopnea", Exactly("Hypopnea"), Blue); break;
    case TEventRowKind::RERA: Strip.AddRow("RERA", Exactly("RERA"), Blue); break;
    case TEventRowKind::PositionSupine:
      Strip.AddRow("Position Supine", Exactly(TCustomEDFplusAnnotations::TextOfCode(10105)), RGB(128, 0, 128));
      break;
    case TEventRowKind::LimbMovement:
      // Limb movements are matched by their annotation family's own expression, not by one exact
      // text, so it is passed without the anchors of Exactly.
      Strip.AddRow("LM", TEDFplusLMAnnotations::Class().AnyCaseRegExpr(), RGB(0, 128, 0));
      break;
  }
}

TEDFplusAnnotationsBitmapReport* TReportPictures::AddCPAPStrip(
    TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  // The strip is added only when the list holds a pressure annotation. Otherwise the result is
  // null and the picture has no CPAP strip at all, so callers must check the pointer before using
  // it.
  if (FList == nullptr || !AnnotationsExist(*FList, TEDFplusCPAPpressureAnnotations::Class().RegExpr(), true))
    return nullptr;
  auto Strip = std::make_unique<TCPAPpressureBitmapReport>();
  Strip->SetAnnotationList(FList);
  Strip->SetCaption("CPAP");
  TEDFplusAnnotationsBitmapReport* Result = Strip.get();
  Container.Add(std::move(Strip));
  return Result;
}

TEDFplusHypnogramBitmapReport* TReportPictures::AddHypnogramStrip(
    TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  if (FList == nullptr) return nullptr;
  auto Strip = std::make_unique<TEDFplusHypnogramBitmapReport>();
  Strip->SetAnnotationList(FList);
  Strip->SetCaption("Hypnogram");
  // The mode has to be set before the container is sized: it decides whether the strip asks for
  // eight text rows (mode 0) or six (any other mode), and how its levels are labelled.
  Strip->SetScoringMode(FScoringMode);
  TEDFplusHypnogramBitmapReport* Result = Strip.get();
  Container.Add(std::move(Strip));
  return Result;
}

// Collects file and signal positions within FFilesList, not pointers, so the result holds only as
// long as that list is unchanged. Without a folder or a files list it is empty, and
// AddOverviewStrip then adds nothing.
std::vector<TReportPictures::TOverviewSignal> TReportPictures::OverviewSignals() const {
  std::vector<TOverviewSignal> Signals;
  if (FOverviewFolder.empty() || FFilesList == nullptr) return Signals;
  for (int32_t F = 0; F < FFilesList->Count(); ++F) {
    const TCustomBaseEDFFile* File = FFilesList->Files(F);
    // The overview recordings are the open files of the overview folder (the same folder, not a name alike).
    if (File == nullptr ||
        !IsSameFileOrName(std::filesystem::path(File->FileName()).parent_path().string(), FOverviewFolder))
      continue;
    std::error_code Error;
    const std::uintmax_t Size = std::filesystem::file_size(File->FileName(), Error);
    // The error has to be tested as well as the size: on failure file_size returns the largest
    // unsigned value, which would pass the size test.
    if (Error || Size <= 512) continue;
    for (int32_t S = 0; S < File->SignalCount(); ++S)
      if (!File->SignalInfo(S).IsAnnotationSignal()) Signals.push_back({F, S});
  }
  return Signals;
}

TSampledSignalsBitmapReport* TReportPictures::AddOverviewStrip(
    TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  const std::vector<TOverviewSignal> Signals = OverviewSignals();
  if (Signals.empty()) return nullptr;
  auto Strip = std::make_unique<TSampledSignalsBitmapReport>();
  Strip->SetFilesList(FFilesList);
  Strip->SetCaption("Overview");
  for (const TOverviewSignal& S : Signals) {
    const TCustomEDFSignalInfo& Signal = FFilesList->Files(S.File)->SignalInfo(S.Signal);
    // The second argument names the signal by its positions in the files list: signal 5 of file 2
    // becomes "2:(5)".
    const int32_t Index =
        Strip->AddSignal(Signal.Label(), std::to_string(S.File) + ":(" + std::to_string(S.Signal) + ")", clBlack, "");
    TSampledSignalsBitmapReportItem& Item = Strip->Item(Index);
    TSignalScale Scale;
    // A scale that can be read from the signal's reserved text, together with its physical range
    // and dimension, fixes the item's limits and its logarithmic setting. A signal without one
    // gets an automatic range.
    if (ParseSignalScaleText(Signal.Reserved(), Signal.PhysicalMinimum(), Signal.PhysicalMaximum(),
                             Signal.GetPhysicalDimension(), Scale)) {
      Item.SetScale(Scale.Dimension, Scale.Maximum, Scale.Minimum);
      Item.Log = Scale.Log;
      Item.Limit = Scale.Limit;
    } else {
      Item.AutoRange = true;
    }
  }
  TSampledSignalsBitmapReport* Result = Strip.get();
  Container.Add(std::move(Strip));
  return Result;
}

void TReportPictures::AddTimeAxisStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container) {
  Container.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
}

void TReportPictures::SetPictureFonts(TCustomEDFplusAnalysisBitmapReportContainer& Container) {
  Container.Font = PictureFont("Arial", 22, clBlack);
  Container.LabelFont = Container.Font;
  Container.CaptionFont = Container.Font;
}

// Width and height are both multiplied by Factor: at a factor of 2, a graphic width of 600 gives
// 1200 pixels. The products are formed as doubles and held within the 32-bit range by
// PictureRound. The height comes from text measured in the fonts, so these are set first.
void TReportPictures::SetPictureSize(TCustomEDFplusAnalysisBitmapReportContainer& Container, int32_t GraphicWidth,
                                     int32_t Factor) {
  Container.SetWidth(PictureRound(static_cast<double>(Factor) * GraphicWidth));
  Container.SetHeight(PictureRound(static_cast<double>(Factor) * Container.TotalHeight()));
}

// The report's start and end are offsets from the list's start, so they mean nothing without a
// dated list; the period of the recordings then takes their place.
void TReportPictures::SetReportPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  if (FList == nullptr || !FList->StartDateTime()) {
    SetRecordingsPeriod(Container);
    return;
  }
  Container.SetStartDateTime(THPDateTime::CreateOffset(FList->StartDateTime(), FReportStart));
  Container.SetEndDateTime(THPDateTime::CreateOffset(FList->StartDateTime(), FReportEnd));
}

// With a dated list the period runs from the first annotation to the end of the last one, not from
// the start to the end of the recorded signals.
void TReportPictures::SetWholeRecordingPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  if (FList == nullptr || !FList->StartDateTime()) {
    SetRecordingsPeriod(Container);
    return;
  }
  Container.SetStartDateTime(FList->GetFirstAnnotationTime());
  Container.SetEndDateTime(FList->GetLastAnnotationEndTime());
}

void TReportPictures::SetRecordingsPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  if (FFilesList == nullptr) return;
  const IHPDateTime Start = FFilesList->GetStartTime();
  const IHPDateTime End = FFilesList->GetEndTime();
  // Both ends are set or neither is, so a missing time leaves the container's period as it was.
  if (!Start || !End) return;
  Container.SetStartDateTime(Start);
  Container.SetEndDateTime(End);
}

QImage TReportPictures::Finish(TCustomEDFplusAnalysisBitmapReportContainer& Container) {
  Container.Draw();
  // The container goes with the caller's scope, so the image shares its pixels instead of copying them: the
  // pictures of a report are tens of megabytes, and a copy is as many fresh pages again.
  return Container.Bitmap().Image();
}

// Returns false for an unknown name and leaves Image untouched.
bool TReportPictures::DrawNamedPicture(const std::string& Name, int32_t Width, int32_t Height, QImage& Image) const {
  (void)Height;  // the picture's height follows its strips
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  if (!ComposeNamedPicture(Name, Width, Container)) return false;
  Image = Finish(Container);
  return true;
}

QImage TReportPictures::DrawTagStrPicture(const std::string& TagStr, int32_t Width, int32_t Height) const {
  (void)Height;  // the picture's height follows its strips
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  ComposeTagStrPicture(TagStr, Width, Container);
  return Finish(Container);
}

// The name is settled before any strip is added, so a false result leaves the container as it was
// passed in.
bool TReportPictures::ComposeNamedPicture(const std::string& Name, int32_t Width,
                                          TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  enum class TNamed { Hypnogram, Overview, Respiratory };
  TNamed Which = TNamed::Hypnogram;
  if (SameText(Name, "Picture_WholeRecordingHypnogram"))
    Which = TNamed::Hypnogram;
  else if (SameText(Name, "Picture_AnalysisPeriodOverview"))
    Which = TNamed::Overview;
  else if (SameText(Name, "Picture_WholeRecordingRespiratory"))
    Which = TNamed::Respiratory;
  else
    return false;
  TEDFplusHypnogramBitmapReport* Hypnogram = nullptr;
  TEDFplusAnnotationsBitmapReport* CPAP = nullptr;
  if (Which == TNamed::Hypnogram) {
    AddHypnogramStrip(Container);
  } else {
    if (Which == TNamed::Overview) {
      Hypnogram = AddHypnogramStrip(Container);
      CPAP = AddCPAPStrip(Container);
    }
    if (TFilteredAnnotationsBitmapReport* Events = AddEventsStrip(Container)) {
      // The loop casts plain numbers to TEventRowKind, so it relies on the enumerators running
      // from 0 without gaps: 0 to 7 gives eight rows, 0 to 6 leaves out the last kind. Reordering
      // the enumeration changes which rows are drawn and their order.
      const int32_t LastKind = Which == TNamed::Overview ? 7 : 6;
      for (int32_t Kind = 0; Kind <= LastKind; ++Kind) AddEventRow(*Events, static_cast<TEventRowKind>(Kind));
    }
    AddOverviewStrip(Container);
  }
  AddTimeAxisStrip(Container);
  SetPictureFonts(Container);
  SetPictureSize(Container, Width, kPictureFactor);
  if (Which == TNamed::Hypnogram)
    SetWholeRecordingPeriod(Container);
  else
    SetReportPeriod(Container);
  if (Which == TNamed::Overview) {
    // GetHeight measures text in the strip's own fonts, so the container's fonts are handed down
    // before the heights are multiplied. With 30-pixel lines and a shorter caption, a hypnogram in
    // mode 0 asks for 8 x 30 = 240 pixels and is fixed at 720. The container's height was
    // requested earlier, from the unstretched strips.
    Container.DistributeFonts();
    if (Hypnogram != nullptr) Hypnogram->SetFixedHeight(PictureRound(3.0 * Hypnogram->GetHeight()));
    if (CPAP != nullptr) CPAP->SetFixedHeight(PictureRound(2.0 * CPAP->GetHeight()));
  }
  return true;
}

// Strips are added in the plan's order, and one without data is skipped without notice. Unlike the
// named pictures, a time axis appears only if the plan lists it, and no strip is stretched.
void TReportPictures::ComposeTagStrPicture(const std::string& TagStr, int32_t Width,
                                           TCustomEDFplusAnalysisBitmapReportContainer& Container) const {
  const TPicturePlan Plan = ParsePictureTagStr(TagStr);
  for (const TPictureStripPlan& Strip : Plan.Strips) {
    switch (Strip.Kind) {
      case TPictureStripKind::Hypnogram: AddHypnogramStrip(Container); break;
      case TPictureStripKind::CPAP: AddCPAPStrip(Container); break;
      case TPictureStripKind::Events:
        if (TFilteredAnnotationsBitmapReport* Events = AddEventsStrip(Container))
          for (const TEventRowKind Kind : Strip.Rows) AddEventRow(*Events, Kind);
        break;
      case TPictureStripKind::Overview: AddOverviewStrip(Container); break;
      case TPictureStripKind::TimeAxis: AddTimeAxisStrip(Container); break;
    }
  }
  SetPictureFonts(Container);
  SetPictureSize(Container, Width, kPictureFactor);
  if (Plan.ReportPeriod)
    SetReportPeriod(Container);
  else
    SetWholeRecordingPeriod(Container);
}

}  // namespace quorvel
