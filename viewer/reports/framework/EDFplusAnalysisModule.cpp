// The report modules' bases: periods, the iterator span and the writing of answers.
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/Locale.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

namespace quorvel {

namespace {

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

// FindOrAddAnswer compares the whole id with its date prefix, so a changed prefix here would start
// a second answer beside the existing one, although StripAnswerIdDate gives readers the same name
// for both.
const char* const ReportCategory = "Report";
const char* const ReportStartId = "20081021_Report_Start";
const char* const ReportEndId = "20081021_Report_End";
const char* const ReportDurationId = "20091029_Report_Duration";

}  // namespace

// Two paths: finite seconds of up to 1e15 either way are added to a copy of Start, all others are
// summed as plain numbers. For day 45000 at noon and 8.64e19 seconds that sum is 45000 + (43200 +
// 8.64e19) / 86400, about 1e15 days; NaN stays NaN and infinity stays infinite.
long double HPDateTimePlusSecondsToDateTime(const IHPDateTime& Start, long double Seconds) {
  if (!Start) return NaN;
  // Seconds that are no number or lie beyond any date give no instant: their sum as it comes.
  if (!std::isfinite(Seconds) || std::fabs(Seconds) > 1e15L)
    return static_cast<long double>(Start->DatePart()) + (Start->SecondsOfDay() + Seconds) / 86400.0L;
  return ClockDateTimeOf(CopyHPDateTimePlusSeconds(Start, Seconds));
}

std::string AnswerValueAttributeName(int32_t PeriodIndex) {
  return PeriodIndex == 0 ? std::string("Value") : "Value" + IntToStr(PeriodIndex);
}

// ---- TEDFplusAnalysisModuleBase ----

TEDFplusAnalysisModuleBase::TEDFplusAnalysisModuleBase(TCustomEDFplusAnalysisModuleList* ModuleList)
    : FModuleList(ModuleList) {}

// The cast turns both a null File and a file of another class into nullptr. The list returned is
// the file's own, so the pointer must not outlive the file.
TCustomEDFplusAnnotationList* AnnotationListOfFile(TCustomBaseEDFFile* File) {
  auto* EDFplus = dynamic_cast<TCustomEDFPlusFile*>(File);
  return EDFplus != nullptr ? &EDFplus->Annotations() : nullptr;
}

// Start and End are written only when a file gives a span, so they keep the caller's values when
// the result is false. The result is one span from the earliest start to the latest end, gaps
// included: files covering 0 to 3600 and 7200 to 10800 give 0 to 10800.
bool RecordedSpanOf(TEDFFilesList* Files, TCustomBaseEDFFile* AnnotationFile, long double& Start, long double& End) {
  TCustomEDFplusAnnotationList* List = AnnotationListOfFile(AnnotationFile);
  const IHPDateTime Origin = List != nullptr ? List->StartDateTime() : nullptr;
  // The list's start is the zero that every file is measured from; without it the files share no
  // time base.
  if (Origin == nullptr) return false;
  bool Found = false;
  // The data records of a file: from its first sample to the end of its last record. A file without ordinary
  // signals (an annotation file) holds no sample, whatever its records last: none of its time was recorded.
  const auto Add = [&](TCustomBaseEDFFile* File) {
    if (File == nullptr) return;
    if (!HoldsSignals(*File)) return;
    try {
      const TCustomEDFFileInfo& Info = File->FileInfo();
      // Written as a negated comparison so that a NaN duration is rejected together with zero and
      // negative ones; the test of To against From below does the same.
      if (!(Info.RecordDuration() > 0) || Info.NumberOfRecords() <= 0) return;
      const IHPDateTime First = Info.GetStartTime();
      const IHPDateTime Last = Info.GetRecordsEndTime();
      if (First == nullptr || Last == nullptr) return;
      const long double From = First->SecondsSince(Origin);
      const long double To = Last->SecondsSince(Origin);
      if (!std::isfinite(From) || !std::isfinite(To) || !(To > From)) return;
      // The first file must set both ends outright, since the caller's Start and End may hold
      // anything. A first file of 0.5 to 3600.5 and a second of 4000 to 7600 end as 0.5 to 7600.
      Start = Found ? std::min(Start, From) : From;
      End = Found ? std::max(End, To) : To;
      Found = true;
    } catch (const std::exception&) {
      // A header whose fields do not give the records' end: that file gives no recorded period.
    }
  };
  if (Files != nullptr)
    for (int32_t I = 0; I < Files->Count(); ++I) Add(Files->Files(I));
  // A fallback only: once a file of the list has given a span, the annotation file's own records
  // do not widen it.
  if (!Found) Add(AnnotationFile);
  return Found;
}

TCustomEDFplusAnnotationList* TEDFplusAnalysisModuleBase::AnnotationList() const {
  return AnnotationListOfFile(FEDFFile);
}

// FEDFFile has to be stored first, because AnnotationList reads it to find the list the iterator
// gets.
void TEDFplusAnalysisModuleBase::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  FEDFFile = EDFFile;
  FIterator.SetList(AnnotationList());
}

// ClearResults is virtual, so the concrete module's results are reset here, after the iterator has
// its span. Only these base steps are inside the try: an exception thrown later in an override is
// not caught here. ErrorText is not emptied here but by the two methods that start a run.
bool TEDFplusAnalysisModuleBase::Execute() {
  try {
    SetIteratorStart(FPeriodStart);
    SetIteratorEnd(FPeriodEnd);
    ClearResults();
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    FErrorText = E.what();
    return false;
  }
}

bool TEDFplusAnalysisModuleBase::GetParameterDescriptions(TNameValueLines&) { return true; }

// The iterator takes the given span before Execute, so an override finds it set from its first
// line. The base Execute then sets it again, and that is where WholeRecording replaces the period
// by the span of all annotations.
bool TEDFplusAnalysisModuleBase::SetPeriodAndExecute(long double Start, long double End) {
  FPeriodStart = Start;
  FPeriodEnd = End;
  FIterator.SetStartTime(Start);
  FIterator.SetEndTime(End);
  FErrorText.clear();
  return Execute();
}

// Overwrites the module's period, so PeriodStart and PeriodEnd report the annotations' span
// afterwards. Without an annotation list the period is 0 to 0 and Execute still runs.
bool TEDFplusAnalysisModuleBase::ExecuteOverAllAnnotations() {
  TCustomEDFplusAnnotationList* List = AnnotationList();
  FPeriodStart = List != nullptr ? List->FirstAnnotationOffset() : 0;
  FPeriodEnd = List != nullptr ? List->LastAnnotationEndOffset() : 0;
  FErrorText.clear();
  return Execute();
}

long double TEDFplusAnalysisModuleBase::GetIteratorStart() const {
  return FIterator.List() != nullptr ? FIterator.StartTime() : NaN;
}

long double TEDFplusAnalysisModuleBase::GetIteratorEnd() const {
  return FIterator.List() != nullptr ? FIterator.EndTime() : NaN;
}

bool TEDFplusAnalysisModuleBase::RecordedSpan(long double& Start, long double& End) const {
  return RecordedSpanOf(FFilesList, FEDFFile, Start, End);
}

// With WholeRecording the argument is ignored, but FPeriodStart is left alone: the iterator then
// covers all annotations while the "Report" answers still give the period that was asked for.
void TEDFplusAnalysisModuleBase::SetIteratorStart(long double Seconds) {
  if (FWholeRecording) {
    TCustomEDFplusAnnotationList* List = AnnotationList();
    Seconds = List != nullptr ? List->FirstAnnotationOffset() : 0;
  }
  FIterator.SetStartTime(Seconds);
}

void TEDFplusAnalysisModuleBase::SetIteratorEnd(long double Seconds) {
  if (FWholeRecording) {
    TCustomEDFplusAnnotationList* List = AnnotationList();
    Seconds = List != nullptr ? List->LastAnnotationEndOffset() : 0;
  }
  FIterator.SetEndTime(Seconds);
}

// ---- TCustomEDFplusAnalysisModule ----

TCustomEDFplusAnalysisModule::TCustomEDFplusAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TEDFplusAnalysisModuleBase(ModuleList) {}

// The period and its index, the options, the document and the data set are not taken over; the
// module keeps its own.
void TCustomEDFplusAnalysisModule::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TCustomEDFplusAnalysisModule*>(&Source);
  if (Other == nullptr) {
    TEDFplusAnalysisModuleBase::Assign(Source);
    return;
  }
  FTableName = Other->FTableName;
  FColumns = Other->FColumns;
  FRowCount = Other->FRowCount;
  // Must come before the iterator's SetList below: it points the iterator at the file's own list,
  // which would otherwise replace the list taken from Other.
  SetEDFFile(Other->EDFFile());
  Iterator().SetList(Other->Iterator().List());
  Iterator().SetFilter(Other->Iterator().GetFilter());
  FHasTable = Other->FHasTable;
}

// SetDataSet only stores its pointer, so a data set attached after this call does not get the
// count from here.
void TCustomEDFplusAnalysisModule::SetRowCount(int32_t Count) {
  FRowCount = Count;
  if (FDataSet != nullptr) FDataSet->SetRangeEndCount(Count);
}

void TCustomEDFplusAnalysisModule::GetValue(const std::string&, TVariant& Value) { Value = std::monostate(); }

long double TCustomEDFplusAnalysisModule::FileStartPlusSeconds(long double Seconds) const {
  if (EDFFile() == nullptr) return NaN;
  return HPDateTimePlusSecondsToDateTime(EDFFile()->FileInfo().GetStartTime(), Seconds);
}

// The 0 for a missing start is itself a valid TDateTime, unlike the NaN of FileStartPlusSeconds.
// PeriodDateTime therefore checks for the start itself before it calls on the list.
long double TCustomEDFplusAnalysisModule::ListStartPlusSeconds(long double Seconds) const {
  TCustomEDFplusAnnotationList* List = AnnotationList();
  if (List == nullptr || !List->StartDateTime()) return 0;
  return HPDateTimePlusSecondsToDateTime(List->StartDateTime(), Seconds);
}

// For a first sample at 22:00:00.5 the list starts at 22:00:00, so second 30 is 22:00:30 here,
// where FileStartPlusSeconds would give 22:00:30.5.
long double TCustomEDFplusAnalysisModule::PeriodDateTime(long double Seconds) const {
  TCustomEDFplusAnnotationList* List = AnnotationList();
  if (List != nullptr && List->StartDateTime()) return HPDateTimePlusSecondsToDateTime(List->StartDateTime(), Seconds);
  return FileStartPlusSeconds(Seconds);
}

// Without an annotation file only the root is ensured; neither the "Report" answers nor the
// descriptions are written.
bool TCustomEDFplusAnalysisModule::WriteXML() {
  if (FDocument == nullptr) return false;
  if (FDocument->GetDocumentElement() == nullptr) FDocument->AddElement(nullptr, "answers");
  if (EDFFile() == nullptr) return true;
  if (TXMLNode Category = FindOrAddCategory(ReportCategory)) {
    TXMLNode Start = FindOrAddAnswer(Category, ReportStartId);
    // Modules that write into one document share these answers: the first to write in a period
    // fills them, and later ones find the value and leave it. The check is made per period, so in
    // split period 2 it looks at "Value2" whatever "Value" holds. A WholePeriodOnly module writes
    // nothing in a split period, which leaves the value open for the next module.
    if (GetAnswerAttribute(Start, AnswerValueAttributeName(PeriodIndex()), "").empty()) {
      // Periods count on the annotations' time base, which begins at the whole second before an EDF+ file's
      // first sample: the answers are the instants the report's epochs begin and end.
      SetDateTimeAnswer(Category, ReportStartId, PeriodDateTime(PeriodStart()));
      SetDateTimeAnswer(Category, ReportEndId, PeriodDateTime(PeriodEnd()));
      SetDateTimeAnswer(Category, ReportDurationId, PeriodEnd() - PeriodStart());
    }
  }
  WriteDescriptions();
  // A root is added only to a document that has none, so an existing root of another name stays
  // and is reported here.
  return SameText(XMLNodeName(FDocument->GetDocumentElement()), "answers");
}

bool TCustomEDFplusAnalysisModule::WriteDescriptions() {
  if (PeriodIndex() != 0) return true;
  TNameValueLines Lines;
  // The base gives true with no lines; the test for Empty keeps such a module from adding an empty
  // category.
  if (GetParameterDescriptions(Lines) && !Lines.Empty()) {
    TXMLNode Category = FindOrAddCategory("Descriptions");
    // The line's name becomes the answer's Id. Of two lines whose names differ only in case, the
    // later text replaces the earlier.
    for (int32_t I = 0; I < Lines.Count(); ++I) SetStringAnswer(Category, Lines.Name(I), Lines.Value(I));
  }
  return true;
}

TXMLNode TCustomEDFplusAnalysisModule::FindOrAddCategory(const std::string& Name) {
  if (FDocument == nullptr) return nullptr;
  TXMLNode Root = FDocument->FindNodeInDocument("answers", NODE_ELEMENT, true, true);
  if (Root == nullptr) return nullptr;
  // The list's index of the document when the module writes into the list's document.
  TCustomEDFplusAnalysisModuleList* List = ModuleList();
  // A name that is not in the index is appended without a search through the nodes, so each new
  // element has to enter the index at once, or the next call would append it again. Keys are upper
  // case to match names as SameText does in the search below.
  if (List != nullptr && List->Document() == FDocument) {
    TCustomEDFplusAnalysisModuleList::TNodeIndex& Index = List->CategoryIndex(Root);
    if (const auto Found = Index.find(UpperCase(Name)); Found != Index.end()) return Found->second;
    TXMLNode Category = FDocument->AddElement(Root, "category");
    FDocument->SetAttribute(Category, "Name", Name);
    Index.emplace(UpperCase(Name), Category);
    return Category;
  }
  for (TXMLNode Node = FDocument->GetFirstChild(Root, NODE_ELEMENT); Node != nullptr;
       Node = FDocument->GetNextSibling(Node, NODE_ELEMENT)) {
    if (XMLNodeName(Node) == "category" && SameText(FDocument->GetAttributeValue(Node, "Name", ""), Name)) return Node;
  }
  TXMLNode Category = FDocument->AddElement(Root, "category");
  FDocument->SetAttribute(Category, "Name", Name);
  return Category;
}

// Ids are looked up within one category, so the same id in two categories means two answers. A new
// answer has only its Id; Type and value come from SetAnswer.
TXMLNode TCustomEDFplusAnalysisModule::FindOrAddAnswer(TXMLNode Category, const std::string& Id) {
  if (Category == nullptr || FDocument == nullptr) return nullptr;
  TCustomEDFplusAnalysisModuleList* List = ModuleList();
  if (List != nullptr && List->Document() == FDocument) {
    TCustomEDFplusAnalysisModuleList::TNodeIndex& Index = List->AnswerIndex(Category);
    if (const auto Found = Index.find(UpperCase(Id)); Found != Index.end()) return Found->second;
    TXMLNode Answer = FDocument->AddElement(Category, "answer");
    FDocument->SetAttribute(Answer, "Id", Id);
    Index.emplace(UpperCase(Id), Answer);
    return Answer;
  }
  for (TXMLNode Node = FDocument->GetFirstChild(Category, NODE_ELEMENT); Node != nullptr;
       Node = FDocument->GetNextSibling(Node, NODE_ELEMENT)) {
    if (XMLNodeName(Node) == "answer" && SameText(FDocument->GetAttributeValue(Node, "Id", ""), Id)) return Node;
  }
  TXMLNode Answer = FDocument->AddElement(Category, "answer");
  FDocument->SetAttribute(Answer, "Id", Id);
  return Answer;
}

// Default stands in for a missing attribute only; one that is present but empty gives its empty
// text. WriteXML passes "" and so treats both as not yet written.
std::string TCustomEDFplusAnalysisModule::GetAnswerAttribute(TXMLNode Answer, const std::string& Name,
                                                             const std::string& Default) {
  if (Answer == nullptr || FDocument == nullptr) return Default;
  TXMLNode Attribute = FDocument->GetAttributeNode(Answer, Name);
  return Attribute != nullptr ? XMLNodeValue(Attribute) : Default;
}

void TCustomEDFplusAnalysisModule::SetAnswerAttribute(TXMLNode Answer, const std::string& Name,
                                                      const std::string& Text) {
  if (Answer != nullptr && FDocument != nullptr) FDocument->SetAttribute(Answer, Name, Text);
}

void TCustomEDFplusAnalysisModule::SetAnswer(TXMLNode Category, const std::string& Id, const std::string& Text,
                                             const std::string& TypeText) {
  if (Category == nullptr) return;
  // Checked before FindOrAddAnswer, so that a skipped period leaves no answer element without a
  // value.
  if (WholePeriodOnly() && PeriodIndex() != 0) return;
  TXMLNode Answer = FindOrAddAnswer(Category, Id);
  if (Answer == nullptr) return;
  TXMLNode Type = FDocument->GetAttributeNode(Answer, "Type");
  // When period 0 wrote "12.5" as float and split period 1 writes "0" as integer, Type stays
  // "float" and Value1 is "0". If a split period created the answer, a later write in period 0
  // still puts its own type in place.
  if (Type == nullptr || (PeriodIndex() == 0 && !SameText(XMLNodeValue(Type), TypeText)))
    SetAnswerAttribute(Answer, "Type", TypeText);
  SetAnswerAttribute(Answer, AnswerValueAttributeName(PeriodIndex()), Text);
}

void TCustomEDFplusAnalysisModule::SetStringAnswer(TXMLNode Category, const std::string& Id, const std::string& Text) {
  SetAnswer(Category, Id, Text, "string");
}

void TCustomEDFplusAnalysisModule::SetIntegerAnswer(TXMLNode Category, const std::string& Id, int32_t Value) {
  SetAnswer(Category, Id, IntToStr(Value), "integer");
}

void TCustomEDFplusAnalysisModule::SetFloatAnswer(TXMLNode Category, const std::string& Id, long double Value,
                                                  TFloatFormat Format, int32_t Precision, int32_t Digits) {
  // NaN is caught before formatting and gets a fixed text; the English settings keep the number's
  // form independent of the user's locale.
  const std::string Text =
      std::isnan(Value) ? std::string("NAN") : FloatToStrF(Value, Format, Precision, Digits, EnglishFormatSettings());
  SetAnswer(Category, Id, Text, "float");
}

void TCustomEDFplusAnalysisModule::SetDateTimeAnswer(TXMLNode Category, const std::string& Id, long double Value) {
  // A present-day date has five digits before the decimal point, which leaves 13 of the 18 for the
  // fraction of the day: steps of about 9 nanoseconds.
  SetAnswer(Category, Id, FloatToStrF(Value, TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings()), "datetime");
}

}  // namespace quorvel
