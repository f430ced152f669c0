// The report command's generator: modules, histogram results, overview recordings and pictures.
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileOperations.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/xml/XMLTree.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/report/ReportRenderer.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/gui/dialogs/ReportPeriod.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"
#include "viewer/reports/gui/pictures/ReportPictures.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"
#include "viewer/reports/info/HistogramModules.h"
#include "viewer/reports/info/ImportExternalXMLVariablesModule.h"
#include "viewer/reports/info/InformationModules.h"
#include "viewer/reports/info/ParameterDescriptionsModule.h"
#include "viewer/reports/results/XMLAnalysisResult.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {

namespace {

// The report period the answers name (category "Report", the answers "20081021_Report_Start" and
// "20081021_Report_End" of the whole period: date-times on the clock of the scoring file File, as its modules
// write them), in seconds from the start of List; false, Start and End untouched, without such a pair.
bool AnsweredReportPeriod(TXMLTree& Answers, TCustomBaseEDFFile* File, TCustomEDFplusAnnotationList* List,
                          long double& Start, long double& End) {
  // The answers are clock times while the caller wants seconds from the list's start, so a list
  // without a start leaves nothing to convert against.
  if (File == nullptr || List == nullptr || !List->StartDateTime()) return false;
  TXMLNode Root = Answers.GetDocumentElement();
  if (Root == nullptr || XMLNodeName(Root) != "answers") return false;
  long double Values[2] = {0, 0};
  bool Found[2] = {false, false};
  for (TXMLNode Category = Answers.GetFirstChild(Root, NODE_ELEMENT); Category != nullptr;
       Category = Answers.GetNextSibling(Category, NODE_ELEMENT)) {
    if (XMLNodeName(Category) != "category" || !SameText(Answers.GetAttributeValue(Category, "Name", ""), "Report"))
      continue;
    for (TXMLNode Answer = Answers.GetFirstChild(Category, NODE_ELEMENT); Answer != nullptr;
         Answer = Answers.GetNextSibling(Answer, NODE_ELEMENT)) {
      const std::string Id = Answers.GetAttributeValue(Answer, "Id", "");
      // Other answers of the category get -1 and are passed over. When an Id occurs twice the
      // later one counts, and if its value doesn't parse, Found goes back to false.
      const int Which = SameText(Id, "20081021_Report_Start") ? 0 : SameText(Id, "20081021_Report_End") ? 1 : -1;
      if (Which >= 0 && XMLNodeName(Answer) == "answer")
        Found[Which] =
            TryStrToFloat(Answers.GetAttributeValue(Answer, "Value", ""), Values[Which], EnglishFormatSettings());
    }
  }
  if (!Found[0] || !Found[1]) return false;
  const IHPDateTime FileStart = File->FileInfo().GetStartTime();
  if (!FileStart) return false;
  // The answers count in days, so the file's start is put on the same scale: its date plus the
  // fraction of the day that has passed.
  const long double Origin = static_cast<long double>(FileStart->DatePart()) + FileStart->SecondsOfDay() / 86400.0L;
  // Shift carries an offset from the file's start over to the list's start. With Origin 40000.5,
  // an answer of 40000.75 and a Shift of 2 s, From becomes 0.25 * 86400 + 2 = 21602 s.
  const long double Shift = FileStart->SecondsSince(List->StartDateTime());
  const long double From = (Values[0] - Origin) * 86400 + Shift;
  const long double To = (Values[1] - Origin) * 86400 + Shift;
  // An empty or reversed period is refused as well as a non-finite one. Start and End are written
  // only after this check, so the caller's own values survive a refusal.
  if (!std::isfinite(From) || !std::isfinite(To) || !(To > From)) return false;
  Start = From;
  End = To;
  return true;
}

// Appends a new module of class T to List; the module, owned by the list.
template <class T>
T* AddModule(TCustomEDFplusAnalysisModuleList& List) {
  // Callers may keep the raw pointer only while the module stays in the list.
  // RemoveAnnotationFileModules deletes just the modules flagged as coming from the annotation
  // file, which are not kept in members.
  return static_cast<T*>(List.Add(std::make_unique<T>(&List)));
}

// "BMP_YourLogo", the picture a new template shows where the institute's logo belongs: a neutral grey square
// with a frame and a simple mark, drawn once and registered with the report layer.
void RegisterYourLogo() {
  // An image already registered under this name is kept, so a second generator does no drawing.
  if (FindReportResourceImage("BMP_YourLogo") != nullptr) return;
  QImage Logo(240, 240, QImage::Format_RGB32);
  Logo.fill(QColor(236, 236, 236));
  QPainter Painter(&Logo);
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(QPen(QColor(150, 150, 150), 8));
  // The 8 wide pen is centred on the rectangle's edge. The inset of 4 therefore keeps the whole
  // stroke inside the image, from 0 to 240.
  Painter.drawRect(QRectF(4, 4, 232, 232));
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(180, 180, 180));
  Painter.drawEllipse(QPointF(120, 120), 70, 70);
  // Filling the inner circle with the background colour turns the disc into a ring 70 - 38 = 32
  // wide.
  Painter.setBrush(QColor(236, 236, 236));
  Painter.drawEllipse(QPointF(120, 120), 38, 38);
  // The painter has to let go of the image before it is moved into the registered picture below.
  Painter.end();
  RegisterReportResourceImage("BMP_YourLogo", std::make_shared<TQtReportImage>(std::move(Logo)));
}

// The report's own texts (module 1), which say beside the lights marks what the report made of them: without a
// lights-off to lights-on interval, which mark is missing or out of order, and whether the whole recording is
// reported ("Report_LightsStatement"; empty when the lights give the interval).
class TReportInformationModule : public TUserDefinedInformationModule {
 public:
  using TUserDefinedInformationModule::TUserDefinedInformationModule;

  // What the marks say; empty when they give a lights-off interval.
  void SetLightsMarks(const std::string& Text) {
    // The bare text is kept because Execute builds the final sentence from it on every run; adding
    // to the published answer instead would pile up endings.
    FLightsMarks = Text;
    AddValue("Report", "Report_LightsStatement", Text);
  }

  bool Execute() override {
    if (!TUserDefinedInformationModule::Execute()) return false;
    // Only the period with index 0 completes the statement. Empty marks mean the lights gave an
    // interval, and the statement then stays empty.
    if (PeriodIndex() != 0 || FLightsMarks.empty()) return true;
    // The module runs over the report's epochs: the whole recording is reported when no epoch of it lies outside
    // them (without epochs, no second of it).
    bool Whole = false;
    if (long double First = 0, Last = 0; RecordedSpan(First, Last)) {
      // The fallback of one second holds when there is no hypnogram module or its epoch is not
      // positive.
      long double Within = 1;
      for (int32_t I = 0; ModuleList() != nullptr && I < ModuleList()->Count(); ++I)
        if (const auto* H = dynamic_cast<const TCustomHypnogramModule*>(ModuleList()->Items(I)); H != nullptr) {
          // The first hypnogram module in the list decides. The extra microsecond lets a gap of
          // exactly one epoch less the tolerance still pass the strict comparison below.
          if (H->Epoch() > 0) Within = H->Epoch() - ReportEdgeTolerance + 1e-6L;
          break;
        }
      // Both ends must lie close enough. Without epochs, a recording from 0 to 28800 s reported
      // from 0.5 to 28800 s counts as whole, while a start at 1 s does not, as 1 < 1 fails.
      Whole = PeriodStart() - First < Within && Last - PeriodEnd() < Within;
    }
    AddValue("Report", "Report_LightsStatement", FLightsMarks + (Whole ? ": the whole recording is reported." : "."));
    return true;
  }

 private:
  std::string FLightsMarks;
};

// Name lies in Folder (the same folder by device and inode, or by its exact name).
bool LiesInFolder(const std::string& Name, const std::string& Folder) {
  return IsSameFileOrName(std::filesystem::path(Name).parent_path().string(), Folder);
}

}  // namespace

TQuorvelReportGenerator::TQuorvelReportGenerator() {
  // The logo and the modules are in place before the constructor returns; the setters use the
  // module pointers without checking them.
  RegisterYourLogo();
  BuildModuleList();
}

TQuorvelReportGenerator::~TQuorvelReportGenerator() {
  // The files list is reached through FReport, so the overview recordings must be closed before
  // the report is freed. That list belongs to the caller and has to outlive this generator.
  CloseOverviewFiles();
  FReport.reset();
}

void TQuorvelReportGenerator::BuildModuleList() {
  // The report made on the next line takes over this raw pointer, and the list reference below
  // points into the generator, so both last as long as FReport.
  auto* Generator = new TEDFplusSleepAnalysisXMLReportGenerator;
  FReport = std::make_unique<TQuorvelAnalysisReport>(Generator);
  // The callback holds this, which stays valid because the report is a member and the generator
  // cannot be copied.
  FReport->OnFillPicture = [this](TReportPicture& View) { FillPicture(View); };
  TCustomEDFplusAnalysisModuleList& List = Generator->ModuleList();

  // The member has the base type, but SetLightsAnswers casts it back to TReportInformationModule,
  // so the module created here must stay of that class.
  FUserInformationModule = AddModule<TReportInformationModule>(List);
  FUserInformationModule->AddValue("Report", "20081021_Report_Title", std::string("Quorvel Sleep Analysis"));
  FApplicationInformationModule = AddModule<TApplicationInformationModule>(List);
  FApplicationInformationModule->SetSelection(132);
  FEDFFilesListModule = AddModule<TEDFFilesListModule>(List);
  FEDFplusFileInformationModule = AddModule<TEDFplusFileInformationModule>(List);
  FHypnogramModule = AddModule<THypnogramModule>(List);
  FHypnogramModule->SetSleepOnsetIncludesStage1(true);
  FHypnogramModule->SetTSPIncludesStage1(true);
  FHypnogramModule->SetTSTIncludesStage1(true);
  FHypnogramModule->SetScoringMode(FScoringMode);
  FNapAnalysisModule = AddModule<TNapAnalysisModule>(List);
  FNapAnalysisModule->Options().SetValue("TExcludedAnnotationsModule", "ignore");
  FSleepApneasModule = AddModule<TSleepApneasModule>(List);
  FSleepDesaturationsModule = AddModule<TSleepDesaturationsModule>(List);
  FLMAnalysisModule = AddModule<TLMAnalysisModule>(List);
  FExcludedAnnotationsModule = AddModule<TExcludedAnnotationsModule>(List);
  FExcludedAnnotationsModule->SetWholeRecording(true);
  // The anchors in the first and last pattern demand the whole text: "Unknown" matches, "Unknown
  // event" does not.
  FExcludedAnnotationsModule->Patterns() = {"^" + TCustomEDFplusAnnotations::TextOfCode(10000) + "$",
                                            TEDFplusBodyPosAnnotations::Class().RegExpr(), "^Unknown$"};
  FParameterDescriptionsModule = AddModule<TParameterDescriptionsModule>(List);
  FImportExternalXMLVariablesModule = AddModule<TImportExternalXMLVariablesModule>(List);
  // These two answers get their first values here, before a file or a folder has been set.
  SetSaturationHistogramAnswer();
  SetOverviewSignalsAnswer();
}

void TQuorvelReportGenerator::SetUp(TEDFFilesList* Files, TCustomBaseEDFFile* ScoringFile,
                                    const TReportScoring& Scoring, const std::string& OverviewFolder,
                                    const TCustomBaseEDFFile* ScoredRecording) {
  FUserInformationModule->AddValue("Report", "Report_UserName", Scoring.ScorerName);
  SetScoringMode(Scoring.ScoringMode);
  // Named before the overview recordings join the files: they are never the recording scored.
  FReport->XMLReportGenerator()->ModuleList().SetScoredRecording(
      Files != nullptr ? ScoredRecordingOf(*Files, ScoredRecording) : nullptr);
  // The files come before the overview folder, because the overview recordings are looked up from
  // the names in this list and are added to it.
  SetFilesList(Files);
  SetEDFFile(ScoringFile);
  SetOverviewFolder(OverviewFolder);
  TExcludedAnnotationsModule& Excluded = *FExcludedAnnotationsModule;
  Excluded.SetFilesList(FilesList());
  if (TEDFFilesList* List = FilesList(); List != nullptr) {
    std::vector<bool>& Also = Excluded.AlsoAnnotationFile();
    // The flags are made after SetOverviewFolder, since the overview recordings it opens lengthen
    // the list and each file needs its own flag. Files are matched by pointer, so just the scoring
    // file's own entry is set.
    Also.assign(static_cast<size_t>(List->Count()), false);
    for (int32_t I = 0; I < List->Count(); ++I) Also[static_cast<size_t>(I)] = List->Files(I) == Excluded.EDFFile();
  }
}

void TQuorvelReportGenerator::SetScoringMode(uint8_t Mode) {
  FScoringMode = Mode;
  FHypnogramModule->SetScoringMode(Mode);
  FNapAnalysisModule->SetScoringMode(Mode);
  // Any mode other than 1 is named "R&K".
  FUserInformationModule->AddValue("Report", "Report_ScoringMethod", std::string(Mode == 1 ? "AASM" : "R&K"));
}

// The module list alone holds the files pointer; the generator keeps no copy that could fall out
// of step.
TEDFFilesList* TQuorvelReportGenerator::FilesList() const {
  return FReport->XMLReportGenerator()->ModuleList().FilesList();
}

TCustomBaseEDFFile* TQuorvelReportGenerator::EDFFile() const {
  return FReport->XMLReportGenerator()->ModuleList().EDFFile();
}

void TQuorvelReportGenerator::SetFilesList(TEDFFilesList* FilesList) {
  // The stored indexes belong to the list still in place. Closing after the switch would delete
  // unrelated entries from the new list.
  CloseOverviewFiles();
  FReport->XMLReportGenerator()->ModuleList().SetFilesList(FilesList);
  OpenOverviewFiles();
  // The signal names depend on the overview recordings just opened, so the answer is renewed last.
  SetOverviewSignalsAnswer();
}

void TQuorvelReportGenerator::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  TCustomEDFplusAnalysisModuleList& List = FReport->XMLReportGenerator()->ModuleList();
  // The old histogram modules go before the new ones come, because the removal goes by a flag that
  // both carry.
  RemoveAnnotationFileModules();
  if (EDFFile != nullptr) AddHistogramModules(*EDFFile);
  SetSaturationHistogramAnswer();
  // The file is set after the histogram modules have been added, so that they receive it along
  // with the fixed modules.
  List.SetEDFFile(EDFFile);
  SetLightsAnswers(EDFFile);
  if (EDFFile == nullptr) {
    // Clearing the export info keeps an earlier file's patient data from staying with the module.
    FLMAnalysisModule->SetExportInfo(nullptr);
    return;
  }
  auto Info = std::make_unique<TLMAnalysisLMIntervalHistogramExportInfo>();
  if (HasSettings())
    Info->FileName = GetSettings().GetValue(kvAutomaticLMAnalysisLMIntervalHistogramFilename, slAll, "");
  const TCustomEDFFileInfo& FileInfo = EDFFile->FileInfo();
  Info->PatientId = FileInfo.GetPatientCode();
  Info->PatientName = FileInfo.GetPatientName();
  Info->Gender = FileInfo.GetPatientSex();
  Info->BirthDate = FileInfo.GetPatientBirthDate();
  Info->RecordingStart = FileInfo.StartDateTime();
  FLMAnalysisModule->SetExportInfo(std::move(Info));
}

void TQuorvelReportGenerator::SetLightsAnswers(TCustomBaseEDFFile* EDFFile) {
  double LightsOff = std::numeric_limits<double>::quiet_NaN();
  double LightsOn = LightsOff;
  // This text, made from no annotations, stands when the file is null or is not an EDF+ file.
  std::string Marks = LightsMarksText({}, nullptr);
  if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(EDFFile); Plus != nullptr) {
    TCustomEDFplusAnnotationList& Annotations = Plus->Annotations();
    std::vector<TEDFPlusAnnotation*> All;
    All.reserve(static_cast<size_t>(std::max(0, Annotations.Count())));
    for (int32_t I = 0; I < Annotations.Count(); ++I) All.push_back(Annotations.Items(I));
    const IHPDateTime Start = Annotations.StartDateTime();
    // As the clock reads them: to the nearest second, so that a mark a few milliseconds before 22:31:00 prints
    // 22:31 in hours and minutes.
    const auto Clock = [&Start](long double Onset) {
      // Start must not be null here; both uses below make sure of that first.
      return NearestWholeSecondsOf(CopyHPDateTimePlusSeconds(Start, Onset));
    };
    long double Off = 0;
    long double On = 0;
    // An interval found in a list without a start cannot be given as clock times, so it is handled
    // like a missing one.
    if (FindLightsOffPeriod(All, Off, On) && Start != nullptr) {
      LightsOff = DateTimeOfWholeSeconds(Clock(Off))->AsDateTime();
      LightsOn = DateTimeOfWholeSeconds(Clock(On))->AsDateTime();
      // Empty marks tell the information module that the lights gave an interval.
      Marks.clear();
    } else {
      Marks = LightsMarksText(All, [&](long double Onset) {
        // Without a start the mark is named by its offset, so an onset of 90.5 reads "90.5 s".
        return Start != nullptr ? ClockMinutesText(Clock(Onset)) : Format("%g s", {static_cast<double>(Onset)});
      });
    }
  }
  // Both answers are written in either case, so that NaN replaces the times of an earlier file.
  FUserInformationModule->AddItem("Report", "Report_LightsOff", true, LightsOff);
  FUserInformationModule->AddItem("Report", "Report_LightsOn", true, LightsOn);
  static_cast<TReportInformationModule*>(FUserInformationModule)->SetLightsMarks(Marks);
}

void TQuorvelReportGenerator::SetSaturationHistogramAnswer() {
  const TCustomEDFplusAnalysisModuleList& List = FReport->XMLReportGenerator()->ModuleList();
  bool Found = false;
  // The table name is the name stored in the histogram result. Asking for the annotation-file flag
  // too keeps a fixed module with the same table name from counting.
  for (int32_t I = 0; I < List.Count() && !Found; ++I)
    Found =
        List.Items(I)->FromAnnotationFile() && SameText(List.Items(I)->GetTableName(), "Oxygen Saturation histogram");
  FUserInformationModule->AddValue("Report", "Report_SaturationHistogram", std::string(Found ? "yes" : "no"));
}

void TQuorvelReportGenerator::SetOverviewFolder(const std::string& Folder) {
  CloseOverviewFiles();
  FOverviewFolder = Folder;
  OpenOverviewFiles();
  SetOverviewSignalsAnswer();
}

void TQuorvelReportGenerator::SetOverviewSignalsAnswer() {
  // A temporary object gets the same files and folder as in FillPicture, so the answer names the
  // signals that the pictures work from.
  TReportPictures Pictures;
  Pictures.SetFilesList(FilesList());
  Pictures.SetOverviewFolder(FOverviewFolder);
  std::string Labels;
  // EDF pads its labels with spaces, so they are trimmed before joining: "SpO2   " and "Pulse  "
  // give "SpO2, Pulse".
  for (const TReportPictures::TOverviewSignal& Signal : Pictures.OverviewSignals())
    Labels += (Labels.empty() ? "" : ", ") + Trim(FilesList()->Files(Signal.File)->SignalInfo(Signal.Signal).Label());
  FUserInformationModule->AddValue("Report", "Report_OverviewSignals", Labels);
}

void TQuorvelReportGenerator::AddHistogramModules(TCustomBaseEDFFile& File) {
  auto* PlusFile = dynamic_cast<TCustomEDFPlusFile*>(&File);
  if (PlusFile == nullptr) return;
  TCustomEDFplusAnnotationList& List = PlusFile->Annotations();
  // The iterator's limits are seconds from the list's start, so a list without a start, or an
  // empty one, adds no modules.
  if (!List.StartDateTime() || List.Count() == 0) return;
  const IHPDateTime First = List.GetFirstAnnotationTime();
  const IHPDateTime Last = List.GetLastAnnotationEndTime();
  if (!First || !Last) return;
  TEDFplusAnnotationListIterator Iterator;
  Iterator.SetList(&List);
  // The filter narrows the walk to texts with an XML declaration; the class check in the loop then
  // picks the histograms from among the analysis results.
  Iterator.SetFilter("<?xml");
  Iterator.SetStartTime(First->SecondsSince(List.StartDateTime()));
  Iterator.SetEndTime(Last->SecondsSince(List.StartDateTime()));
  // The texts first: a module added while walking must not disturb the walk.
  std::vector<std::string> Texts;
  for (bool Found = Iterator.First(); Found; Found = Iterator.Next()) {
    if (XMLAnalysisResultClassOf(Iterator.Current()->Text()) == TXMLHistogram::ClassRef())
      Texts.push_back(Iterator.Current()->Text());
  }
  for (const std::string& Text : Texts) AddHistogramModule(Text);
}

void TQuorvelReportGenerator::AddHistogramModule(const std::string& Text) {
  TXMLHistogram Histogram;
  Histogram.LoadFromText(Text);
  // The exception passes through AddHistogramModules and SetEDFFile to their caller. It is raised
  // before a module is made for this text.
  if (Histogram.Dimensions().size() != 2) throw EProgram("Function not implemented (yet)");
  TCustomEDFplusAnalysisModuleList& List = FReport->XMLReportGenerator()->ModuleList();
  auto Module = std::make_unique<THistogram2DModule>(&List);
  Module->SetHistogramData(Histogram.Data());
  Module->SetTableName(Histogram.Name());
  // This flag is what RemoveAnnotationFileModules and SetSaturationHistogramAnswer look for;
  // without it the module would stay on after a change of file.
  Module->SetFromAnnotationFile(true);
  List.Add(std::move(Module));
}

void TQuorvelReportGenerator::RemoveAnnotationFileModules() {
  TCustomEDFplusAnalysisModuleList& List = FReport->XMLReportGenerator()->ModuleList();
  // Walking backwards keeps the remaining indexes right: deleting 13 moves 14 down to 13, which
  // has already been visited. The twelve fixed modules stay, so the member pointers remain valid.
  for (int32_t I = List.Count() - 1; I >= 0; --I) {
    if (List.Items(I)->FromAnnotationFile()) List.Delete(I);
  }
}

void TQuorvelReportGenerator::OpenOverviewFiles() {
  // Closing first makes repeated calls harmless, as the recordings of an earlier call are not
  // added twice.
  CloseOverviewFiles();
  TEDFFilesList* Files = FilesList();
  if (FOverviewFolder.empty() || Files == nullptr) return;
  // The names are fetched afresh for every index: recordings added on the way are visited too.
  for (int32_t I = 0; I < static_cast<int32_t>(Files->FileNames().size()); ++I) {
    const std::string Name = Files->FileNames()[static_cast<size_t>(I)];
    // Recordings in the overview folder are not given overviews of their own. This also ends the
    // loop, since each recording added here lies in that folder.
    if (LiesInFolder(Name, FOverviewFolder)) continue;
    // For example, "night1.edf" is looked up as "night1_overview.edf" in the overview folder.
    const std::string Candidate =
        PathJoin(FOverviewFolder, ExtractFileBaseName(Name) + "_overview" + ExtractFileExt(Name));
    std::error_code Error;
    // The overload with an error code does not throw on a missing or unreadable path; such a
    // recording simply goes without an overview.
    if (!std::filesystem::is_regular_file(Candidate, Error)) continue;
    const std::vector<std::string> Names = Files->FileNames();
    // A candidate that is already in the list is not recorded as ours, so CloseOverviewFiles will
    // not remove a recording that was there before.
    if (IndexOfSameFileOrName(Candidate, Names) >= 0) continue;
    int32_t Index = -1;
    // An overview that fails to open does not stop the report; its place is kept as -1.
    try {
      Index = Files->Add(Candidate, false, true, false);
    } catch (const std::exception&) {
      Index = -1;
    }
    FOverviewFileIndexes.push_back(Index);
  }
}

void TQuorvelReportGenerator::CloseOverviewFiles() {
  TEDFFilesList* Files = FReport != nullptr ? FilesList() : nullptr;
  if (Files != nullptr) {
    // The indexes were stored in rising order and are deleted from the last back. Deleting 3
    // before 4 would move the second recording to 3 and make the stored 4 wrong.
    for (auto It = FOverviewFileIndexes.rbegin(); It != FOverviewFileIndexes.rend(); ++It) {
      // This passes over the -1 of a failed opening and any index beyond the end of a list that
      // has become shorter.
      if (*It >= 0 && *It < Files->Count()) Files->Delete(*It);
    }
  }
  // Clearing the indexes lets this be called again without deleting further files.
  FOverviewFileIndexes.clear();
}

void TQuorvelReportGenerator::FillPicture(TReportPicture& View) {
  TReportPictures Pictures;
  TCustomEDFplusAnnotationList* List = nullptr;
  if (auto* PlusFile = dynamic_cast<TCustomEDFPlusFile*>(EDFFile())) List = &PlusFile->Annotations();
  Pictures.SetAnnotationList(List);
  Pictures.SetFilesList(FilesList());
  Pictures.SetOverviewFolder(FOverviewFolder);
  Pictures.SetScoringMode(FScoringMode);
  // The report period's pictures show the span the report's figures cover, as the answers name it; the period
  // the report was run over while there are no answers.
  TCustomEDFplusAnalysisXMLReportGenerator& XML = *FReport->XMLReportGenerator();
  long double Start = XML.ReportStart();
  long double End = XML.ReportEnd();
  // The result can be ignored, because on failure Start and End keep the run's period set just
  // above. That is also the outcome for a file that is not EDF+, where List is null.
  AnsweredReportPeriod(XML.Document(), EDFFile(), List, Start, End);
  Pictures.SetReportPeriod(Start, End);

  const bool Named = SameText(View.Name(), "Picture_WholeRecordingHypnogram") ||
                     SameText(View.Name(), "Picture_AnalysisPeriodOverview") ||
                     SameText(View.Name(), "Picture_WholeRecordingRespiratory");
  // Other views return before their size is touched, so the limits below change only views that
  // get a picture.
  if (!Named && View.TagStr.empty()) return;
  // A view is held within the largest report page's printable area before its four-fold picture is made.
  double PageWidth = 0;
  double PageHeight = 0;
  const auto& Pages = FReport->Report().Pages();
  // Page 0 takes no part. Width and height are maximised separately, so printable areas of 700 by
  // 1000 and 1000 by 700 allow 1000 by 1000.
  for (size_t P = 1; P < Pages.size(); ++P) {
    PageWidth = std::max(PageWidth, Pages[P]->Width - Pages[P]->LeftMargin - Pages[P]->RightMargin);
    PageHeight = std::max(PageHeight, Pages[P]->Height - Pages[P]->TopMargin - Pages[P]->BottomMargin);
  }
  // The limit is written back to the view itself, not just used for the drawing. Non-finite sizes
  // pass by and become 0 in Pixels.
  if (std::isfinite(View.Width) && View.Width > PageWidth) View.Width = PageWidth;
  if (std::isfinite(View.Height) && View.Height > PageHeight) View.Height = PageHeight;
  const auto Pixels = [](double Value) {
    // The cap is applied before the cast, which would otherwise be undefined for values beyond
    // int32_t. So 718.9 gives 718, while -5 and NaN give 0.
    return std::isfinite(Value) && Value > 0 ? static_cast<int32_t>(std::min(std::trunc(Value), 1.0e6)) : 0;
  };
  const int32_t Width = Pixels(View.Width);
  const int32_t Height = Pixels(View.Height);
  QImage Image;
  // A known name takes precedence over a TagStr when a view has both.
  if (Named)
    Pictures.DrawNamedPicture(View.Name(), Width, Height, Image);
  else
    Image = Pictures.DrawTagStrPicture(View.TagStr, Width, Height);
  // When nothing was drawn, the view keeps the image it had.
  if (!Image.isNull()) View.Image = std::make_shared<TQtReportImage>(std::move(Image));
}

}  // namespace quorvel
