// Fuzz target for the annotations of whole EDF+ files: the input is the file. It is
// opened from memory, its annotations are read (all at opening, or on demand by a walk),
// an annotation is added, changed and removed, and the annotations are saved. A record
// that could not be written must keep its bytes; when saving succeeds, the file opened
// again holds the added annotation. Anything else (a crash, a sanitizer report, an
// exception) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFMemoryStream.h"
#include "testkit/recording/SuppliedStreams.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"

namespace {

using namespace quorvel;

// 262144 bytes; a longer input is skipped without being opened.
constexpr size_t kMaxInput = 1 << 18;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "edf_annotations_fuzz: %s\n", What);
  std::abort();
}

// Stream is filled in when the file asks its supplier for a stream, and the file owns what it
// points to. The supplier keeps a view of Bytes and a reference to the caller's pointer, so both
// must outlive the returned file.
std::unique_ptr<TBufferedEDFplusFile> Open(const std::vector<uint8_t>& Bytes, bool Strict, TAnnotationLoadMode Mode,
                                           TEDFMemoryStream*& Stream) {
  auto File = std::make_unique<TBufferedEDFplusFile>();
  File->SetFileName("fuzz.edf");
  File->SetStrict(Strict);
  File->SetAnnotationLoadMode(Mode);
  File->SetCacheLimit(1 << 16);
  const std::string_view View(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  testsupport::SupplyStreams(*File, [View, &Stream] {
    auto Memory = testsupport::MemoryStreamOf(View);
    Stream = Memory.get();
    return Memory;
  });
  File->SetActive(true);
  return File;
}

// Counts exact matches, duplicates included.
int32_t CountText(TCustomEDFplusAnnotationList& List, const std::string& Text) {
  int32_t N = 0;
  for (int32_t I = 0; I < List.Count(); ++I) N += List.Items(I)->Text() == Text ? 1 : 0;
  return N;
}

void Exercise(const std::vector<uint8_t>& Bytes, bool Strict, TAnnotationLoadMode Mode) {
  TEDFMemoryStream* Stream = nullptr;
  auto File = Open(Bytes, Strict, Mode, Stream);
  if (!File->Active() || !File->Valid()) return;
  TEDFplusAnnotationList& List = File->Annotations();

  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetStartTime(-1e9L);
  It.SetEndTime(1e9L);
  It.SetFilter("^[A-Za-z]");
  for (bool Ok = It.First(); Ok; Ok = It.Next()) (void)It.Current()->Text();
  // Asks for each block by record index, which the iterator's time window and filter do not
  // guarantee.
  for (int32_t R = 0; R < List.BlockCount(); ++R) List.GetBlock(R);
  (void)List.BlocksAscending();
  (void)List.MaxTALBytes(0);
  (void)File->FileInfo().GetEndTime();

  const std::string Added = "fuzz-added";
  // The input may already hold this text, so the check at the end compares counts instead of
  // looking for one match.
  const int32_t Before = CountText(List, Added);
  const long double At = File->RecordOnset(0) + 0.5L;
  const int32_t Index = List.Add(Added, 0, 1.5, At);
  if (List.Count() > 1) {
    TEDFPlusAnnotation* Other = List.Items(List.Count() - 1);
    // Annotations carrying the added text are neither changed nor removed, otherwise the expected
    // count of Before + 1 would be wrong.
    if (Other->Text() != Added) {
      Other->SetDuration(Other->Duration() + 1);
      if (List.Count() > 2 && List.Items(0)->Text() != Added) List.Remove(List.Items(0));
    }
  }

  const int32_t Records = File->FileInfo().NumberOfRecords();
  // An EDF sample takes two bytes, so a record of 100 samples spans 200 bytes.
  const int64_t RecordBytes = static_cast<int64_t>(File->RecordSize()) * 2;
  const int64_t Data = File->FileInfo().HeaderBytes();
  // Copied before saving, because saving writes into this same stream.
  const std::vector<uint8_t> Original = Stream->Data();
  const bool Saved = File->SaveAnnotations();
  const std::vector<uint8_t>& Written = Stream->Data();
  for (int32_t R = 0; R < Records; ++R) {
    const TEDFPlusAnnotationDataBlock* Block = List.GetBlock(R);
    // A block still marked modified after the save was not written, so its record must match the
    // copy byte for byte.
    if (Block == nullptr || !Block->IsModified()) continue;
    // With a 768-byte header and 200-byte records, record 2 starts at 768 + 2 * 200 = 1168.
    const int64_t From = Data + R * RecordBytes;
    if (std::memcmp(Original.data() + From, Written.data() + From, static_cast<size_t>(RecordBytes)) != 0) {
      Fail("a record that could not be saved was changed");
    }
  }
  if (!Saved || Index < 0) return;
  // Written refers to data of a stream that goes away with the file, so the bytes are copied
  // before the reset. List is unusable from there on too.
  const std::vector<uint8_t> Copy = Written;
  File.reset();
  TEDFMemoryStream* Again = nullptr;
  // Loads at opening whatever Mode was, so the count does not depend on blocks being fetched
  // first.
  auto Reopened = Open(Copy, Strict, AnnotationsAtOpening, Again);
  if (!Reopened->Valid()) Fail("a saved file no longer opens");
  if (CountText(Reopened->Annotations(), Added) != Before + 1) Fail("a saved annotation is missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::vector<uint8_t> Bytes(Data, Data + Size);
  try {
    // Bit 0 selects strict and bit 1 the load mode: variant 1 is strict on demand, variant 2
    // lenient at opening.
    for (int Variant = 0; Variant < 4; ++Variant)
      Exercise(Bytes, (Variant & 1) != 0, (Variant & 2) != 0 ? AnnotationsAtOpening : AnnotationsOnDemand);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "unexpected exception: %s\n", Error.what());
    std::abort();
  }
  return 0;
}
