// The search for recordings that continue a source recording, with the patient test and
// the ordering by start.
#include "recording/files/EdfSequentialFileFinder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/Exceptions.h"
#include "foundation/FileMask.h"
#include "foundation/FileOperations.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFHeader.h"

namespace quorvel {

namespace {

// Folds only a to z, whatever the locale, so bytes outside ASCII pass through unchanged and must
// match exactly wherever names are compared.
char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// Lengths are compared in bytes first, which also keeps the index into B in range. Two empty texts
// are equal.
bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) return false;
  }
  return true;
}

// The masks of a ";"-separated mask text (an empty text is one empty mask).
std::vector<std::string> SplitMasks(const std::string& Mask) {
  std::vector<std::string> Masks;
  size_t Start = 0;
  for (;;) {
    const size_t End = Mask.find(';', Start);
    // Empty pieces are kept: "*.edf;*.rec" gives two masks, while "*.edf;" gives "*.edf" and an
    // empty one, because the search resumes at the end of the text and finds no further separator.
    Masks.push_back(Mask.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Masks;
}

// Normalising is purely textual: "." and ".." are folded without following links. If the path
// cannot be made absolute, the name is returned as given, so callers can still receive a relative
// one.
std::string AbsoluteFileName(const std::string& FileName) {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(FileName, Error);
  return Error ? FileName : Absolute.lexically_normal().string();
}

}  // namespace

// Code, name and sex are compared without regard to ASCII case. A birth date of NaN means unknown:
// two unknown dates agree, but a known and an unknown one do not.
bool SamePatient(const TEDFPatientInfo& A, const TEDFPatientInfo& B) {
  if (!SameTextAscii(A.Code(), B.Code()) || !SameTextAscii(A.Name(), B.Name())) return false;
  if (AsciiUpper(A.Sex()) != AsciiUpper(B.Sex())) return false;
  const bool AKnown = !std::isnan(A.BirthDate());
  const bool BKnown = !std::isnan(B.BirthDate());
  if (AKnown != BKnown) return false;
  // NaN never equals itself, so the unknown case has to be settled before the dates are compared.
  return !AKnown || A.BirthDate() == B.BirthDate();
}

// ---- TCustomEDFSequentialFileFinder ----

TCustomEDFSequentialFileFinder::TCustomEDFSequentialFileFinder(const std::vector<std::string>* ExcludeList,
                                                               int32_t PrefixLength, std::string Mask,
                                                               bool SearchSubdirs)
    : FPrefixLength(PrefixLength), FMask(std::move(Mask)), FSearchSubdirs(SearchSubdirs) {
  // The names are reduced to identity keys here and the caller's list is not kept. A null list
  // excludes nothing.
  if (ExcludeList != nullptr) {
    for (const std::string& Name : *ExcludeList) FExcludeList.insert(FileIdentityKey(Name));
  }
}

// Must run after the constructor has finished, since CreateInfo and Accept are supplied by the
// derived class. The source's info and key are set before Search, which relies on both; a source
// without valid info leaves the candidate list empty.
void TCustomEDFSequentialFileFinder::ConstructByName(const std::string& FileName) {
  FFileName = AbsoluteFileName(FileName);
  FSourceInfo = CreateInfo(FFileName);
  FSourceKey = FileIdentityKey(FFileName);
  if (FSourceInfo) Search();
}

void TCustomEDFSequentialFileFinder::ConstructByFile(TCustomBaseEDFFile& File) {
  FFileName = AbsoluteFileName(File.FileName());
  FSourceInfo = CreateInfoFromFile(File);
  FSourceKey = FileIdentityKey(FFileName);
  if (FSourceInfo) Search();
}

// The finder keeps ownership. Sort moves only the owning pointers, so a returned pointer survives
// it, but a new Search destroys the object.
TEDFInfo* TCustomEDFSequentialFileFinder::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("Candidate index out of range");
  return FCandidates[static_cast<size_t>(Index)].get();
}

// A name matches when it begins with the first FPrefixLength characters of the source's base name
// and what follows fits one of the masks. With length 3 and source "PSG01.edf", "psg02.edf" passes
// the prefix test and "02.edf" goes to the masks. A length of zero or less hands the whole name to
// the masks.
std::vector<std::string> TCustomEDFSequentialFileFinder::MatchingFiles() const {
  std::string Prefix = ExtractFileBaseName(FFileName);
  if (FPrefixLength <= 0) {
    Prefix.clear();
  } else if (static_cast<size_t>(FPrefixLength) > Prefix.size()) {
    // No other name agrees with a shorter base name in as many characters as the setting asks: taking the whole
    // base name instead would offer "PSG01_jd.edf" beside "PSG01.edf" at a setting of 10.
    return {};
  } else {
    Prefix.resize(static_cast<size_t>(FPrefixLength));
  }
  const std::vector<std::string> Masks = SplitMasks(FMask);
  auto Matches = [&](const std::string& Name) {
    if (Name.size() < Prefix.size() || !SameTextAscii(std::string_view(Name).substr(0, Prefix.size()), Prefix)) {
      return false;
    }
    const std::string_view Rest = std::string_view(Name).substr(Prefix.size());
    return std::any_of(Masks.begin(), Masks.end(), [&](const std::string& M) { return MatchesMask(Rest, M); });
  };

  std::vector<std::string> Found;
  // Entries of a folder in name order, then its real sub-folders (links are never entered).
  auto Walk = [&](auto&& Self, const std::string& Folder) -> void {
    const std::vector<TSearchRec> Entries = FindFiles(Folder, "*", faAnyFile);
    for (const TSearchRec& Entry : Entries) {
      // Pending messages are handled for each entry, so other handlers can run in the middle of a
      // search.
      ProcessMessages();
      if (Matches(Entry.Name)) Found.push_back(PathJoin(Folder, Entry.Name));
    }
    if (!FSearchSubdirs) return;
    // A second pass over the same entries puts a folder's own matches before those of its
    // sub-folders. Skipping links also prevents endless recursion through a link to a parent
    // folder.
    for (const TSearchRec& Entry : Entries) {
      if ((Entry.Attr & faDirectory) == 0 || (Entry.Attr & faSymLink) != 0) continue;
      ProcessMessages();
      Self(Self, PathJoin(Folder, Entry.Name));
    }
  };
  std::string Folder = ExtractFilePath(FFileName);
  if (Folder.empty()) Folder = ".";
  Walk(Walk, Folder);
  return Found;
}

void TCustomEDFSequentialFileFinder::Search() {
  FCandidates.clear();
  std::set<std::string> Taken;
  for (const std::string& Match : MatchingFiles()) {
    const std::string Key = FileIdentityKey(Match);
    // These key tests come before CreateInfo so that the source, excluded files and files already
    // accepted are not read again. Keys rather than names are compared, and only accepted files
    // enter Taken.
    if (Key == FSourceKey || FExcludeList.count(Key) != 0 || Taken.count(Key) != 0) continue;
    std::unique_ptr<TEDFInfo> Info = CreateInfo(Match);
    if (Accept(Info.get())) {
      Taken.insert(Key);
      FCandidates.push_back(std::move(Info));
    }
  }
}

bool TCustomEDFSequentialFileFinder::Accept(const TEDFInfo* Info) {
  return Info != nullptr && FSourceInfo != nullptr && FileIdentityKey(Info->FileName()) != FSourceKey;
}

// ---- TEdfSequentialFileFinder ----

std::unique_ptr<TEdfSequentialFileFinder> TEdfSequentialFileFinder::CreateByName(
    const std::string& FileName, const std::vector<std::string>* ExcludeList, int32_t PrefixLength,
    const std::string& Mask, bool SearchSubdirs) {
  std::unique_ptr<TEdfSequentialFileFinder> Finder(
      new TEdfSequentialFileFinder(ExcludeList, PrefixLength, Mask, SearchSubdirs));
  // The object is complete by now, so the search reaches this class's own CreateInfo and Accept.
  // Candidates stay in the order found until Sort is called.
  Finder->ConstructByName(FileName);
  return Finder;
}

std::unique_ptr<TEdfSequentialFileFinder> TEdfSequentialFileFinder::CreateByFile(
    TCustomBaseEDFFile& File, const std::vector<std::string>* ExcludeList, int32_t PrefixLength,
    const std::string& Mask, bool SearchSubdirs) {
  std::unique_ptr<TEdfSequentialFileFinder> Finder(
      new TEdfSequentialFileFinder(ExcludeList, PrefixLength, Mask, SearchSubdirs));
  Finder->ConstructByFile(File);
  return Finder;
}

std::unique_ptr<TEDFInfo> TEdfSequentialFileFinder::CreateInfo(const std::string& FileName) {
  std::unique_ptr<TEDFInfo> Info = TEDFInfo::Create(FileName);
  // An invalid file becomes null, which Accept refuses for a candidate and which stops the search
  // before it begins for a source.
  return Info->Valid() ? std::move(Info) : nullptr;
}

std::unique_ptr<TEDFInfo> TEdfSequentialFileFinder::CreateInfoFromFile(TCustomBaseEDFFile& File) {
  std::unique_ptr<TEDFInfo> Info = TEDFInfo::CreateFromFile(File);
  return Info->Valid() ? std::move(Info) : nullptr;
}

namespace {

// Whether Info is a file of annotations only (a scoring file, say): it holds no signal that could continue a
// recording.
bool HoldsAnnotationsOnly(const TEDFInfo& Info) {
  // Plain EDF is never treated as annotations only. In an EDF+ file a single signal with another
  // label is enough to keep it; one with no signals at all counts as annotations only.
  if (!Info.IsEDFplus()) return false;
  const TEDFInfoSignalInfoList& Signals = Info.Signals();
  for (int32_t I = 0; I < Signals.Count(); ++I)
    if (EDFTrimRight(Signals.Items(I).Label) != "EDF Annotations") return false;
  return true;
}

}  // namespace

bool TEdfSequentialFileFinder::Accept(const TEDFInfo* Info) {
  // The inherited test must come first: it rejects a null Info before it is dereferenced here and
  // guarantees that SourceInfo is set for the lines below.
  if (!TCustomEDFSequentialFileFinder::Accept(Info) || !Info->Valid() || HoldsAnnotationsOnly(*Info)) return false;
  const TEDFInfoFileInfo* Candidate = Info->FileInfo();
  const TEDFInfoFileInfo* Source = SourceInfo()->FileInfo();
  return Candidate != nullptr && Source != nullptr && SamePatient(Candidate->PatientInfo, Source->PatientInfo);
}

// Orders by date, then by picoseconds where the dates are equal, which avoids squeezing both into
// one double and losing precision. Candidates without a start get minus infinity and come first;
// equal starts keep the order in which they were found.
void TEdfSequentialFileFinder::Sort() {
  auto StartOf = [](const std::unique_ptr<TEDFInfo>& Info) {
    const IHPDateTime Start = Info->FileInfo() != nullptr ? Info->FileInfo()->Start() : nullptr;
    return Start ? std::pair<double, int64_t>(Start->DatePart(), Start->Picoseconds())
                 : std::pair<double, int64_t>(-INFINITY, 0);
  };
  std::stable_sort(FCandidates.begin(), FCandidates.end(),
                   [&](const auto& A, const auto& B) { return StartOf(A) < StartOf(B); });
}

}  // namespace quorvel
