// A save of a recording's annotations cut off just before its last step, as after a crash: the
// file holds the new annotation, and the save's journal beside it still undoes it.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/FileStream.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"

namespace quorvel::test {

// Adds Text at Onset for Duration seconds to the annotations of Path and saves them, keeping a
// copy of the journal that the save removes at its end and putting it back afterwards. False
// when the annotation, the save or putting the journal back fails.
inline bool LeaveInterruptedSave(const std::string& Path, const std::string& Text, double Duration, double Onset) {
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(false);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  if (File.Annotations().Add(Text, 0, Duration, Onset) < 0) return false;
  const std::string Kept = Path + ".kept";
  SetDiskHook([&Kept](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Remove && std::strstr(Call.Path, ".journal") != nullptr)
      std::filesystem::copy_file(Call.Path, Kept, std::filesystem::copy_options::overwrite_existing);
    return PerformDiskCall(Call);
  });
  const bool Saved = File.SaveAnnotations();
  SetDiskHook(nullptr);
  File.Close();
  if (!Saved) return false;
  std::error_code Error;
  std::filesystem::rename(Kept, RollbackJournalPath(Path), Error);
  return !Error;
}

}  // namespace quorvel::test
