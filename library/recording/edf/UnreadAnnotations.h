// The one refusal of a reader that builds something from an EDF+ file's annotations when they were not all read
// (AnnotationErrorDamagedRecord, or records the opening left out at the end): the report, the consensus hypnogram,
// the time-window export, the start of scoring, the annotation import and a file written anew take nothing from such
// a file, so that what the unread records hold is never taken as never marked. Every one names the file and the
// records alike.
#pragma once

#include <cstddef>
#include <string>

namespace quorvel {

class TCustomEDFPlusFile;

// What the reader would make of the annotations: the refusal's first words and the loss it would cause.
enum class TAnnotationsUse {
  Report,     // the sleep report
  Hypnogram,  // a hypnogram read from the file (the consensus hypnogram)
  Export,     // the time-window export
  Scoring,    // the start of scoring in the file
  Import,     // the annotation import from the file
  Rewrite,    // the file written anew from its annotations (a save that needs other records, a copy)
};

// The data records of File whose annotations could not all be read, one line each: those the opening left out at
// the end ("The last data record is cut short (10 of 80 bytes): it is left out", RecordsLeftOut), then those whose
// annotations failed ("Annotations of data record 0 cannot be read: the last annotation list has no closing byte
// 0"); at most Most of them and then how many more; every record's annotations are read first. Empty when they were
// read whole. GUI thread.
std::string UnreadAnnotationRecordsText(TCustomEDFPlusFile& File, const std::string& Separator, size_t Most = 5);

// Why nothing is made from File's annotations for Use: they were not read whole. Names the file and the records,
// each on a line of its own (InLines, for a message box) or after one another on one line; empty when the
// annotations were read whole (every record is read first).
std::string UnreadAnnotationsRefusal(TCustomEDFPlusFile& File, TAnnotationsUse Use, bool InLines);

}  // namespace quorvel
