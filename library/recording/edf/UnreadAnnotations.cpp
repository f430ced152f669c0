// The refusal of every reader of an EDF+ file's annotations that were not read whole.
#include "recording/edf/UnreadAnnotations.h"

#include <vector>

#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

// Builds the text that refuses to use an EDF+ file's annotations when some of its data records
// could not be read. The first function has every record read, then joins the faults into one
// capped text. The second wraps that text in a sentence chosen by the intended use, and passes its
// emptiness on as the go-ahead.
std::string UnreadAnnotationRecordsText(TCustomEDFPlusFile& File, const std::string& Separator, size_t Most) {
  TEDFplusAnnotationList& List = File.Annotations();
  const int32_t Records = List.BlockCount();
  // The blocks themselves are dropped: the loop has to run before the errors are looked at, or a
  // damaged record nobody has asked for yet would go unmentioned.
  for (int32_t R = 0; R < Records; ++R) List.GetBlock(R);
  // The records the opening left out at the end first (a file cut short), then those whose annotations failed.
  std::vector<std::string> Unread = File.RecordsLeftOut();
  const TErrorMessage& Errors = File.AnnotationErrors();
  // Errors with other codes are passed over, so they alone cause no refusal.
  for (size_t I = 0; I < Errors.Count(); ++I)
    if (Errors.Message(I).Code == AnnotationErrorDamagedRecord) Unread.push_back(Errors.Message(I).Text);
  std::string Text;
  for (size_t I = 0; I < Unread.size() && I < Most; ++I) Text += (Text.empty() ? "" : Separator) + Unread[I];
  // With 7 unread records and Most 5, five texts are followed by "and 2 more data records"; with
  // Most 0 the count stands alone, without a leading separator.
  if (Unread.size() > Most)
    Text += (Text.empty() ? "" : Separator) + "and " + std::to_string(Unread.size() - Most) + " more data records";
  return Text;
}

std::string UnreadAnnotationsRefusal(TCustomEDFPlusFile& File, TAnnotationsUse Use, bool InLines) {
  const std::string Records = UnreadAnnotationRecordsText(File, InLines ? "\r\n" : "; ");
  if (Records.empty()) return std::string();
  std::string Lead;
  std::string Loss;
  // Each use needs its own case: without one, Lead and Loss stay empty and the sentence loses its
  // beginning and its reason.
  switch (Use) {
    case TAnnotationsUse::Report:
      Lead = "No report is made from ";
      Loss = "the report would leave out what they hold";
      break;
    case TAnnotationsUse::Hypnogram:
      Lead = "No hypnogram is read from ";
      Loss = "the hypnogram would leave out the sleep stages they hold";
      break;
    case TAnnotationsUse::Export:
      Lead = "No export is made from ";
      Loss = "the export would leave out what they hold";
      break;
    case TAnnotationsUse::Scoring:
      Lead = "Scoring cannot start in ";
      Loss = "scoring would take what they hold as never marked";
      break;
    case TAnnotationsUse::Import:
      Lead = "No annotations are imported from ";
      Loss = "the import would leave out what they hold";
      break;
    case TAnnotationsUse::Rewrite:
      Lead = "No new file is written from ";
      Loss = "the new file would leave out what they hold";
      break;
  }
  return Lead + File.FileName() + ": its annotations were not read whole, so " + Loss + "." +
         (InLines ? "\r\n\r\n" : " ") + Records;
}

}  // namespace quorvel
