// The one save of an EDF+ file's annotations, which every save of a scoring file goes through (the scorer's save,
// autosave, stopping, the exit question), and the one copy of such a file from its annotations in memory (Save As,
// the recovery copy, a deleted file written again). A save knows before its first byte whether every annotation fits
// the file's records; when they do not, the file is written anew, whole, with records that hold them all.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvel {

class TCustomEDFPlusFile;
class TOutputFile;

// The share of each record's annotation bytes that a file written anew leaves free, so that the edits of the next
// saves still fit in place.
inline constexpr int32_t AnnotationReservePercent = 25;

// Saves the modified annotations of File (open for writing). When every modified record's TALs fit its annotation
// signals (AnnotationsFitInPlace), and when a save in place refuses a record whatever the room, this is
// SaveAnnotations: the records and the header in one save through the rollback journal. Otherwise the file is
// written anew (RewriteAnnotationFile). Neither goes ahead while something that is not the file's rollback journal
// stands at the journal's name (JournalNameTakenBy: the same words for both). True when everything is on disk. On
// failure the file is byte for byte as it was, every annotation stays in the list, still modified, and File's Errors
// says why.
bool SaveAnnotationFile(TCustomEDFPlusFile& File, const std::function<void()>& BeforeReopen = {});

// Writes File anew under its name through the writing module (a temporary file beside it, flushed, renamed over
// it): the headers in memory, the samples as the file holds them, and every annotation of the list laid out over
// records that hold them (WriteAnnotationFile). The new file is read back before it replaces the old one: it must
// hold every annotation once. Then File reads the new file (BeforeReopen runs first: whatever points at File's
// annotations lets go of them, for they are read anew). Refused, with nothing written, for a file that another
// program deleted, moved, replaced, changed or is still writing, for a file whose rollback journal's name another
// file takes, and for a file object that does not work on its file itself. False with the reason in Errors (and the
// list's LastError AnnListErrWriteFailed) on failure: the file is then as it was and the list in memory untouched.
bool RewriteAnnotationFile(TCustomEDFPlusFile& File, const std::function<void()>& BeforeReopen = {});

// Writes File whole into Output (open, not yet committed) as RewriteAnnotationFile writes it, never by copying its
// annotation records, and reads the written file back: the copy must hold every annotation of the list once.
// Raises with the reason when anything fails; the caller then leaves Output uncommitted.
void WriteAnnotationFileCopy(TCustomEDFPlusFile& File, TOutputFile& Output);

}  // namespace quorvel
