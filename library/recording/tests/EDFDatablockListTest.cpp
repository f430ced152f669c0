// Tests of the data-record cache and the buffered file objects: limits, eviction order,
// hits and misses against the file, writes through the cache, and concurrent readers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "EDFTestSupport.h"
#include "recording/BufferedEDFFile.h"
#include "recording/EDFDatablockList.h"
#include "recording/EDFMemoryStream.h"

namespace quorvel {
namespace {

using namespace edftest;

// A cache whose clock stands still unless a test moves it.
struct TClockedCache {
  TEDFDatablockList Cache;
  double Time = 1000;
  TClockedCache() {
    Cache.SetClock([this] { return Time; });
  }
};

TDynSmallIntArray Samples(size_t Count, int16_t Value) { return TDynSmallIntArray(Count, Value); }

TEST(EDFDatablockList, LimitsAndEviction) {
  {
    SCOPED_TRACE("limit 0 keeps everything");
    TClockedCache C;
    C.Cache.SetCapacity(100);
    for (int32_t R = 0; R < 100; ++R) EXPECT_TRUE(C.Cache.Put(R, Samples(50, 1)));
    EXPECT_EQ(C.Cache.CurrentBytes(), 100 * 100);
  }
  {
    SCOPED_TRACE("least recently used goes first, equal stamps by record number");
    TClockedCache C;
    C.Cache.SetCapacity(4);
    C.Cache.SetLimit(3 * 20);  // three records of 10 samples
    C.Cache.Put(2, Samples(10, 2));
    C.Cache.Put(1, Samples(10, 1));  // same stamp as record 2
    C.Time += 1;
    C.Cache.Put(0, Samples(10, 0));
    C.Cache.Put(3, Samples(10, 3));  // evicts record 1 (lowest of the two oldest)
    EXPECT_FALSE(C.Cache.Has(1));
    EXPECT_TRUE(C.Cache.Has(2));
    C.Time += 1;
    TDynSmallIntArray Out;
    EXPECT_TRUE(C.Cache.Get(2, Out));  // record 2 is now the most recent
    EXPECT_EQ(Out, Samples(10, 2));
    C.Cache.Put(1, Samples(10, 1));  // evicts record 0
    EXPECT_FALSE(C.Cache.Has(0));
    EXPECT_TRUE(C.Cache.Has(2));
    EXPECT_EQ(C.Cache.CurrentBytes(), 60);
  }
  {
    SCOPED_TRACE("a record larger than the limit evicts all and is stored anyway");
    TClockedCache C;
    C.Cache.SetCapacity(3);
    C.Cache.SetLimit(10);
    C.Cache.Put(0, Samples(2, 0));
    C.Cache.Put(1, Samples(2, 1));
    C.Cache.Put(2, Samples(100, 2));
    EXPECT_FALSE(C.Cache.Has(0));
    EXPECT_FALSE(C.Cache.Has(1));
    EXPECT_TRUE(C.Cache.Has(2));
    EXPECT_EQ(C.Cache.CurrentBytes(), 200);
  }
  {
    SCOPED_TRACE("odd limits, replacing, shrinking the limit");
    TClockedCache C;
    C.Cache.SetCapacity(3);
    C.Cache.SetLimit(101);
    EXPECT_EQ(C.Cache.LimitBytes(), 100);
    C.Cache.Put(0, Samples(20, 0));
    C.Cache.Put(0, Samples(30, 0));
    EXPECT_EQ(C.Cache.CurrentBytes(), 60);
    C.Cache.Put(1, Samples(10, 1));
    C.Cache.SetLimit(40);
    EXPECT_FALSE(C.Cache.Has(0));
    EXPECT_EQ(C.Cache.CurrentBytes(), 20);
    EXPECT_FALSE(C.Cache.Put(2, {}));
    EXPECT_FALSE(C.Cache.Put(3, Samples(1, 0)));  // no slot
    EXPECT_FALSE(C.Cache.Put(-1, Samples(1, 0)));
  }
}

// A memory stream that counts the reads reaching it (each one a disk read of the file).
class TCountingStream : public TEDFMemoryStream {
 public:
  explicit TCountingStream(std::atomic<int>& Reads) : FReads(Reads) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    ++FReads;
    return TEDFMemoryStream::Read(Buffer, Count);
  }

 private:
  std::atomic<int>& FReads;
};

template <typename TFile>
void OpenCounted(TFile& File, const std::string& Path, std::atomic<int>& Reads) {
  File.SetFileName(Path);
  File.OnCreateStream = [&Reads, Path](TCustomBaseEDFFile&, TStream*& Stream, bool& Owns) {
    auto* Counting = new TCountingStream(Reads);
    Counting->LoadFromFile(Path);
    Stream = Counting;
    Owns = true;
  };
  File.SetActive(true);
}

TEST(BufferedEDFFile, HitsMissesAndWritesThroughTheCache) {
  TTempDir Dir;
  const tb::EdfBuilder B = SmallEdf();
  const std::string Path = Place(Dir, "small.edf", B);
  std::atomic<int> Reads{0};
  TBufferedEDFFile File;
  OpenCounted(File, Path, Reads);
  ASSERT_TRUE(File.Valid());

  TDynSmallIntArray Record = File.NewRecordBuffer();
  const int Before = Reads;
  ASSERT_TRUE(File.ReadRecord(1, Record));
  EXPECT_EQ(Reads, Before + 1);
  EXPECT_EQ(Record[0], B.DigitalSample(0, 1, 0));
  ASSERT_TRUE(File.ReadRecord(1, Record));
  EXPECT_EQ(Reads, Before + 1);  // a hit
  EXPECT_EQ(File.GetCacheSize(), 12);

  Record.assign(Record.size(), 77);
  ASSERT_TRUE(File.WriteRecord(2, Record));
  TDynSmallIntArray Back = File.NewRecordBuffer();
  ASSERT_TRUE(File.ReadRecord(2, Back));
  EXPECT_EQ(Back, Record);
  EXPECT_EQ(Reads, Before + 1);  // served by the cache, not the file

  File.SetCacheLimit(12);
  EXPECT_EQ(File.GetCacheSize(), 12);
  ASSERT_TRUE(File.ReadRecord(0, Back));
  EXPECT_EQ(Reads, Before + 2);
  EXPECT_FALSE(File.ReadRecord(3, Back));
  TDynSmallIntArray Short(5);
  EXPECT_FALSE(File.ReadRecord(0, Short));
}

TEST(BufferedEDFFile, EDFPlusFileReadsItsAnnotationsThroughTheCache) {
  TTempDir Dir;
  std::atomic<int> Reads{0};
  TBufferedEDFplusFile File;
  OpenCounted(File, Place(Dir, "plus.edf", SmallEdfPlus()), Reads);
  ASSERT_TRUE(File.Valid());
  // Opening read the first and the last record for their onsets; they are cached now.
  EXPECT_TRUE(File.Cache().Has(0));
  EXPECT_TRUE(File.Cache().Has(2));
  const int Before = Reads;
  File.ReadDataRecord(2);
  EXPECT_EQ(Reads, Before);
  EXPECT_EQ(File.RecordOnset(2), 2);
}

TEST(BufferedEDFFile, ConcurrentReadersMissingTheSameRecords) {
  TTempDir Dir;
  tb::EdfBuilder B = SmallEdf();
  B.Records(400);
  const std::string Path = Place(Dir, "many.edf", B);
  TBufferedEDFFile File;
  File.SetFileName(Path);
  File.SetActive(true);
  ASSERT_TRUE(File.Valid());
  File.SetCacheLimit(20 * 12);  // room for 20 of 400 records: constant misses and evictions

  std::atomic<int> Wrong{0};
  auto Reader = [&](int Seed) {
    TDynSmallIntArray Record = File.NewRecordBuffer();
    for (int Pass = 0; Pass < 3; ++Pass) {
      for (int32_t I = 0; I < 400; ++I) {
        const int32_t R = (I * (Seed + 1)) % 400;
        if (!File.ReadRecord(R, Record) || Record[0] != B.DigitalSample(0, R, 0) ||
            Record[5] != B.DigitalSample(1, R, 1)) {
          ++Wrong;
        }
      }
    }
  };
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T) Threads.emplace_back(Reader, T % 2);  // pairs walk the same order
  for (auto& Thread : Threads) Thread.join();
  EXPECT_EQ(Wrong, 0);
  EXPECT_LE(File.GetCacheSize(), 20 * 12);
}

}  // namespace
}  // namespace quorvel
