// Saving an EDF+ file's annotations in place when they fit, else writing the file anew whole; and copies of such a
// file written from its annotations in memory.
#include "recording/edf/AnnotationFileSave.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileWriter.h"
#include "recording/annotations/AnnotationRecordLayout.h"
#include "recording/edf/EDFHeader.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"

namespace quorvel {

namespace {

// A save of File that fails for Why: said in Errors, and the list's LastError says the write failed.
bool SaveRefused(TCustomEDFPlusFile& File, const std::string& Why) {
  File.Errors().Add(std::string(AnnotationsSaveFailedText) + ": " + Why, EDFErrorSaveFailed);
  File.Annotations().SetLastError(AnnListErrWriteFailed);
  return false;
}

// Why no save of File goes ahead while something that is not its rollback journal stands at the journal's name (the
// login has named it): in place or written anew alike, in the words of the in-place save's refusal. Empty when the
// name is free, or when File does not work on its file itself (it keeps no journal).
std::string JournalNameRefusal(const TCustomEDFPlusFile& File) {
  return File.OnItsOwnFile() ? JournalNameTakenBy(File.FileName()) : std::string();
}

// One annotation as a file read back gives it: the text without the blanks and control characters a TAL loses at
// its ends, and no duration for one that is not positive (a TAL writes none).
struct TReadBack {
  int32_t Signal;
  std::string_view Text;
  long double Onset;
  long double Duration;
};

std::vector<TReadBack> ReadBackOf(TCustomEDFplusAnnotationList& List) {
  std::vector<TReadBack> Result;
  const int32_t Count = List.Count();
  Result.reserve(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    if (A == nullptr) continue;
    std::string_view Text = A->Text();
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
    Result.push_back({A->AnnotationSignal(), Text, A->Onset(), A->Duration() > 0 ? A->Duration() : 0});
  }
  // An onset changed in memory does not move its annotation until the list sorts again.
  const auto Earlier = [](const TReadBack& X, const TReadBack& Y) { return X.Onset < Y.Onset; };
  if (!std::is_sorted(Result.begin(), Result.end(), Earlier)) std::stable_sort(Result.begin(), Result.end(), Earlier);
  return Result;
}

// Equal as TALs spell them: 18 significant digits read back lie within a relative 1e-16 of the value written.
bool Spelled(long double A, long double B) {
  return A == B || std::fabs(A - B) <= 1e-16L * std::max(std::fabs(A), std::fabs(B));
}

// Whether the file read back holds every annotation of the list in memory once: the same number, and, walking both
// in onset order, the same annotations at each onset (in any order among themselves).
bool SameAnnotations(TCustomEDFplusAnnotationList& Read, TCustomEDFplusAnnotationList& Memory) {
  std::vector<TReadBack> Theirs = ReadBackOf(Read);
  std::vector<TReadBack> Ours = ReadBackOf(Memory);
  if (Theirs.size() != Ours.size()) return false;
  const auto Before = [](const TReadBack& X, const TReadBack& Y) {
    if (X.Signal != Y.Signal) return X.Signal < Y.Signal;
    if (X.Text != Y.Text) return X.Text < Y.Text;
    return X.Duration < Y.Duration;
  };
  for (size_t I = 0; I < Ours.size();) {
    size_t End = I + 1;
    while (End < Ours.size() && Spelled(Ours[End].Onset, Ours[I].Onset)) ++End;
    if (End - I > 1) {
      std::sort(Ours.begin() + static_cast<ptrdiff_t>(I), Ours.begin() + static_cast<ptrdiff_t>(End), Before);
      std::sort(Theirs.begin() + static_cast<ptrdiff_t>(I), Theirs.begin() + static_cast<ptrdiff_t>(End), Before);
    }
    for (; I < End; ++I) {
      const TReadBack& X = Theirs[I];
      const TReadBack& Y = Ours[I];
      if (X.Signal != Y.Signal || X.Text != Y.Text || !Spelled(X.Onset, Y.Onset) || !Spelled(X.Duration, Y.Duration))
        return false;
    }
  }
  return true;
}

// Records whose bytes exceed the size EDF+ recommends are accepted by lenient readings only.
bool WithinRecommendedSize(const TCustomEDFPlusFile& File, const TAnnotationRecordLayout& Layout) {
  int64_t Bytes = 0;
  for (int32_t S = 0; S < File.SignalCount(); ++S) {
    const int32_t K = File.AnnotationSignalNumber(S);
    Bytes += K >= 0 ? Layout.SignalBytes[static_cast<size_t>(K)] : int64_t{2} * File.SignalInfo(S).SamplesPerRecord();
  }
  return Bytes <= EDFRecommendedRecordBytes;
}

// Writes File into Output and reads what was written back through a file object of its own: it must be a valid
// EDF+ file whose records all read whole and that holds every annotation of File's list once.
TAnnotationRecordLayout WriteAndReadBack(TCustomEDFPlusFile& File, TOutputFile& Output) {
  TAnnotationRecordLayout Layout;
  try {
    Layout = File.WriteAnnotationFile(Output.Stream(), AnnotationReservePercent);
  } catch (const std::exception&) {
    // The system's words for a write that failed, with the file's name.
    if (const std::string Why = Output.WriteError(); !Why.empty()) throw EDataFileWriteData(Why);
    throw;
  }
  TEDFplusFile Written;
  Written.UseOutputFile(Output);
  Written.SetReadOnly(true);
  Written.SetStrict(File.Strict() && WithinRecommendedSize(File, Layout));
  Written.SetAnnotationLoadMode(AnnotationsAtOpening);
  const std::string Unreadable = "The new file \"" + Output.Target() + "\" does not read back as written";
  Written.Open();
  const TErrorMessage& Faults = Written.AnnotationErrors();
  if (!Written.Valid() || Written.FileInfo().NumberOfRecords() != static_cast<int32_t>(Layout.RecordOnsets.size()) ||
      Faults.HasCode(AnnotationErrorLoading) || Faults.HasCode(AnnotationErrorDamagedRecord) ||
      !Written.RecordsLeftOut().empty())
    throw EDataFileWriteData(Unreadable);
  if (!SameAnnotations(Written.Annotations(), File.Annotations()))
    throw EDataFileWriteData(Unreadable + ": its annotations differ from those in memory");
  Written.Close();
  return Layout;
}

// File reads the file written anew at its name; what it held in memory is in that file.
void ReadAnew(TCustomEDFPlusFile& File, const TAnnotationRecordLayout& Layout) {
  // The old file is closed without a write: the header changes not written yet are in the new file.
  File.FileInfo().SetModified(false);
  for (int32_t I = 0; I < File.SignalCount(); ++I) File.SignalInfo(I).SetModified(false);
  try {
    File.Close();
  } catch (const std::exception&) {
    // Nothing is left to write to the old file.
  }
  File.SetReadOnly(false);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  if (!WithinRecommendedSize(File, Layout)) File.SetStrict(false);
  File.Open();
  if (!File.Active() || !File.Valid()) throw EDataFileWriteData("the new file cannot be opened");
}

}  // namespace

bool SaveAnnotationFile(TCustomEDFPlusFile& File, const std::function<void()>& BeforeReopen) {
  if (File.Active() && !File.ReadOnly()) {
    if (File.AnnotationsFitInPlace() == TInPlaceFit::NoRoom) return RewriteAnnotationFile(File, BeforeReopen);
    if (const std::string Taken = JournalNameRefusal(File); !Taken.empty()) return SaveRefused(File, Taken);
  }
  return File.SaveAnnotations();
}

bool RewriteAnnotationFile(TCustomEDFPlusFile& File, const std::function<void()>& BeforeReopen) {
  const auto Fail = [&File](const std::string& Why) { return SaveRefused(File, Why); };
  const std::string Quoted = "\"" + File.FileName() + "\"";
  if (!File.Active() || File.ReadOnly()) return Fail(Quoted + " is not open for writing");
  if (!File.OnItsOwnFile()) return Fail(Quoted + " cannot be written anew under its name");
  // The rewrite keeps no journal, but the file is saved by one rule: not while its journal's name is taken.
  if (const std::string Taken = JournalNameRefusal(File); !Taken.empty()) return Fail(Taken);
  // Another program's file, or another program's writes, are never replaced by this one.
  if (const std::string Left = File.LeftItsName(); !Left.empty()) return Fail(Left);
  switch (File.CheckFileOnDisk()) {
    case TFileOnDisk::Changed: return Fail(File.ChangedWhileOpen());
    case TFileOnDisk::Grown: return Fail(Quoted + " grew while it was open (another program is still writing it)");
    case TFileOnDisk::CutShort: return Fail(Quoted + " was cut short by another program while it was open");
    case TFileOnDisk::Unchanged: break;
  }
  // A link at the name is followed: the file it names is replaced, the link stays.
  TOutputFile Output(File.FileName());
  if (!Output.IsOpen()) return Fail(Output.Error());
  TAnnotationRecordLayout Layout;
  try {
    Layout = WriteAndReadBack(File, Output);
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
  std::string Error;
  if (!Output.Commit(Error)) return Fail(Error);
  if (BeforeReopen) BeforeReopen();
  try {
    ReadAnew(File, Layout);
  } catch (const std::exception& E) {
    File.Errors().Add(Quoted + " was saved, but could not be opened again: " + E.what(), EDFErrorSaveFailed);
    return false;
  }
  return true;
}

void WriteAnnotationFileCopy(TCustomEDFPlusFile& File, TOutputFile& Output) { WriteAndReadBack(File, Output); }

}  // namespace quorvel
