// Tests of the data-record cache and the buffered file objects: limits, eviction order,
// hits and misses against the file, writes through the cache, and concurrent readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EDFTestSupport.h"
#include "testkit/recording/SuppliedStreams.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFDatablockList.h"
#include "recording/edf/EDFMemoryStream.h"
#include "recording/edf/RecordArena.h"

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
    C.Cache.SetLimit(int64_t{3} * 20);  // three records of 10 samples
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

// The eviction rule written out plainly: scan the cached records for the smallest stamp,
// the lowest record number on equal stamps. The cache must agree with it on every step
// of a long random mix of stores, reads straight into reserved cells (which leave a copy
// stored meanwhile in place), reads and limit changes, over records on several slot pages.
TEST(EDFDatablockList, EvictionAgreesWithAPlainScanOverRandomTraffic) {
  struct TModelRecord {
    double Stamp;
    size_t Length;
    int16_t Value;
  };
  constexpr int32_t Records = 40;
  constexpr int32_t Spread = 97;  // record numbers 0, 97, 194, ...: four slot pages
  TClockedCache C;
  C.Cache.SetCapacity(Records * Spread);
  std::map<int32_t, TModelRecord> Model;
  int64_t ModelLimit = 0;  // samples
  auto ModelBytes = [&] {
    int64_t Bytes = 0;
    for (const auto& [R, M] : Model) Bytes += 2 * static_cast<int64_t>(M.Length);
    return Bytes;
  };
  auto ModelMakeRoom = [&](int64_t Samples) {
    if (ModelLimit == 0) return;
    int64_t Needed = ModelBytes() + 2 * Samples;
    while (2 * ModelLimit < Needed && !Model.empty()) {
      auto Oldest = Model.begin();
      for (auto It = Model.begin(); It != Model.end(); ++It) {
        if (It->second.Stamp < Oldest->second.Stamp) Oldest = It;
      }
      Needed -= 2 * static_cast<int64_t>(Oldest->second.Length);
      Model.erase(Oldest);
    }
  };

  std::mt19937 Random(20261214);
  for (int Step = 0; Step < 20000; ++Step) {
    if (Random() % 3 == 0) C.Time += 1;  // many stores and reads share a stamp
    const int32_t Record = static_cast<int32_t>(Random() % Records) * Spread;
    const unsigned Action = Random() % 100;
    if (Action < 15) {
      // A read from the file into a reserved cell.
      const size_t Length = 5;
      const auto Value = static_cast<int16_t>(Step);
      std::unique_lock Lock(C.Cache.Lock());
      int16_t* Cell = C.Cache.ReserveLocked(Length);
      std::fill(Cell, Cell + Length, Value);
      ModelMakeRoom(static_cast<int64_t>(Length));
      const int16_t* Stored = C.Cache.PublishLocked(Record, Cell, Length);
      auto It = Model.find(Record);
      if (It != Model.end()) {
        It->second.Stamp = C.Time;
      } else {
        Model[Record] = {C.Time, Length, Value};
        It = Model.find(Record);
      }
      ASSERT_EQ(std::vector<int16_t>(Stored, Stored + It->second.Length), Samples(It->second.Length, It->second.Value))
          << "step " << Step;
    } else if (Action < 50) {
      // Mostly one record length, now and then another, as after a file change.
      const size_t Length = Random() % 10 == 0 ? 7 : 5;
      const auto Value = static_cast<int16_t>(Step);
      ASSERT_TRUE(C.Cache.Put(Record, Samples(Length, Value)));
      Model.erase(Record);
      ModelMakeRoom(static_cast<int64_t>(Length));
      Model[Record] = {C.Time, Length, Value};
    } else if (Action < 95) {
      TDynSmallIntArray Out;
      const bool Hit = C.Cache.Get(Record, Out);
      auto It = Model.find(Record);
      ASSERT_EQ(Hit, It != Model.end()) << "step " << Step;
      if (Hit) {
        ASSERT_EQ(Out, Samples(It->second.Length, It->second.Value)) << "step " << Step;
        It->second.Stamp = C.Time;
      }
    } else {
      const int64_t Bytes = Random() % 4 == 0 ? 0 : 2 * (5 + static_cast<int64_t>(Random() % 120));
      C.Cache.SetLimit(Bytes);
      ModelLimit = Bytes / 2;
      ModelMakeRoom(0);
    }
    ASSERT_EQ(C.Cache.CurrentBytes(), ModelBytes()) << "step " << Step;
    for (int32_t R = 0; R < Records * Spread; R += Spread) {
      ASSERT_EQ(C.Cache.Has(R), Model.count(R) == 1) << "step " << Step;
    }
  }
  C.Cache.Clear();
  EXPECT_EQ(C.Cache.CurrentBytes(), 0);
  EXPECT_FALSE(C.Cache.Has(0));
}

TEST(RecordArena, CellsAreDistinctReusedAndGivenBack) {
  TRecordArena Arena;
  constexpr size_t Length = 1000;  // 2000-byte cells, some blocks of several huge pages
  std::vector<int16_t*> Cells;
  for (int I = 0; I < 3000; ++I) {
    int16_t* Cell = Arena.Allocate(Length);
    std::fill(Cell, Cell + Length, static_cast<int16_t>(I));
    Cells.push_back(Cell);
  }
  for (size_t I = 0; I < Cells.size(); ++I) {
    ASSERT_EQ(Cells[I][0], static_cast<int16_t>(I));
    ASSERT_EQ(Cells[I][Length - 1], static_cast<int16_t>(I));
  }
  const size_t Blocks = Arena.BlockCount();
  EXPECT_GT(Blocks, 1u);
  EXPECT_GE(Arena.ReservedBytes(), 3000 * Length * 2);
  EXPECT_LE(Arena.ReservedBytes(), size_t{2} * 3000 * Length * 2 + (size_t{4} << 20));

  // Freed cells are handed out again before the arena grows; a length of its own comes
  // from the heap.
  const size_t Reserved = Arena.ReservedBytes();
  for (size_t I = 0; I < Cells.size(); I += 3) Arena.Release(Cells[I], Length);
  for (size_t I = 0; I < Cells.size(); I += 3) Cells[I] = Arena.Allocate(Length);
  EXPECT_EQ(Arena.ReservedBytes(), Reserved);
  EXPECT_EQ(Arena.BlockCount(), Blocks);
  int16_t* Odd = Arena.Allocate(3);
  std::fill(Odd, Odd + 3, int16_t{7});
  Arena.Release(Odd, 3);

  // Emptied blocks go back to the system, down to the last one.
  for (int16_t* Cell : Cells) Arena.Release(Cell, Length);
  EXPECT_EQ(Arena.BlockCount(), 1u);
  Arena.Reset();
  EXPECT_EQ(Arena.BlockCount(), 0u);
  EXPECT_EQ(Arena.ReservedBytes(), 0u);
  // After a reset the next length asked for sets the cell length.
  int16_t* Cell = Arena.Allocate(3);
  Arena.Release(Cell, 3);
  EXPECT_EQ(Arena.BlockCount(), 1u);
}

// Freed cells are reused first in, first out, so a pass reads into ascending addresses;
// under random churn no cell is handed out while in use and every live cell keeps its
// samples.
TEST(RecordArena, FreedCellsComeBackInOrderAndNeverTwice) {
  TRecordArena Arena;
  constexpr size_t Length = 1024;  // 2 KiB cells fill blocks of whole pages exactly
  std::vector<int16_t*> Cells;
  for (int I = 0; I < 64; ++I) Cells.push_back(Arena.Allocate(Length));  // three full blocks
  std::vector<int16_t*> Freed(Cells.begin() + 2, Cells.begin() + 14);    // of the first block
  for (int16_t* Cell : Freed) Arena.Release(Cell, Length);
  for (int16_t* Cell : Freed) EXPECT_EQ(Arena.Allocate(Length), Cell);

  std::mt19937 Random(16);
  std::map<int16_t*, int16_t> Live;
  for (int16_t* Cell : Cells) {
    std::fill(Cell, Cell + Length, int16_t{0});
    Live[Cell] = 0;
  }
  for (int Step = 0; Step < 20000; ++Step) {
    if (Live.size() > 40 && Random() % 2 == 0) {
      auto It = Live.begin();
      std::advance(It, static_cast<std::ptrdiff_t>(Random() % Live.size()));
      ASSERT_EQ(It->first[0], It->second);
      ASSERT_EQ(It->first[Length - 1], It->second);
      Arena.Release(It->first, Length);
      Live.erase(It);
    } else {
      int16_t* Cell = Arena.Allocate(Length);
      ASSERT_EQ(Live.count(Cell), 0u) << Step;
      const auto Mark = static_cast<int16_t>(Step);
      std::fill(Cell, Cell + Length, Mark);
      Live[Cell] = Mark;
    }
  }
  for (auto& [Cell, Mark] : Live) {
    ASSERT_EQ(Cell[Length / 2], Mark);
    Arena.Release(Cell, Length);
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
  testsupport::SupplyStreams(File, [&Reads, Path] {
    auto Counting = std::make_unique<TCountingStream>(Reads);
    Counting->LoadFromFile(Path);
    return Counting;
  });
  File.SetActive(true);
}

TEST(BufferedEDFFile, HitsMissesAndWritesThroughTheCache) {
  TTempFolder Dir;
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

// A memory stream that logs where each read reaching it starts and how long it is.
class TLoggingStream : public TEDFMemoryStream {
 public:
  explicit TLoggingStream(std::vector<std::pair<int64_t, int64_t>>& Log) : FLog(Log) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    FLog.emplace_back(Position(), Count);
    return TEDFMemoryStream::Read(Buffer, Count);
  }

 private:
  std::vector<std::pair<int64_t, int64_t>>& FLog;
};

// Annotations are read from the annotation signals' bytes alone (record by record on
// first need, in chunks of whole records when all are loaded) and never through the
// record cache; reading a record for its samples goes through the cache as before.
TEST(BufferedEDFFile, EDFPlusFileReadsItsAnnotationsBesideTheCache) {
  TTempFolder Dir;
  const tb::EdfBuilder B = SmallEdfPlus();  // records of 4 samples and 10 of annotations
  const std::string Path = Place(Dir, "plus.edf", B);
  for (TAnnotationLoadMode Mode : {AnnotationsOnDemand, AnnotationsAtOpening}) {
    SCOPED_TRACE(Mode);
    std::vector<std::pair<int64_t, int64_t>> Log;
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetAnnotationLoadMode(Mode);
    testsupport::SupplyStreams(File, [&Log, Path] {
      auto Logging = std::make_unique<TLoggingStream>(Log);
      Logging->LoadFromFile(Path);
      return Logging;
    });
    File.SetActive(true);
    ASSERT_TRUE(File.Valid());
    EXPECT_EQ(File.GetCacheSize(), 0);
    std::vector<std::pair<int64_t, int64_t>> DataReads;
    for (const auto& Read : Log) {
      if (Read.first >= B.HeaderSize()) DataReads.push_back(Read);
    }
    const int64_t Data = B.HeaderSize(), Record = B.RecordSize();
    // The first and last records' annotation bytes (20 from sample 4 on) for their onsets;
    // loading all reads the records between as one chunk.
    std::vector<std::pair<int64_t, int64_t>> Expected{{Data + 8, 20}, {Data + 2 * Record + 8, 20}};
    if (Mode == AnnotationsAtOpening) Expected.emplace_back(Data + Record, 2 * Record);
    EXPECT_EQ(DataReads, Expected);
    EXPECT_EQ(File.Annotations().GetBlock(1) != nullptr, true);
    EXPECT_EQ(File.RecordOnset(2), 2);

    Log.clear();
    File.ReadDataRecord(2);
    EXPECT_EQ(Log.size(), 1u);
    EXPECT_TRUE(File.Cache().Has(2));
  }
}

// One file object opened on one recording, closed and opened on another: every record
// read afterwards is the second recording's, none a leftover of the first.
template <typename TFile>
void ReopenOnAnotherRecording(const tb::EdfBuilder& First, tb::EdfBuilder Second) {
  TTempFolder Dir;
  Second.AddSignal(tb::EdfSignal("Extra").SamplesPerRecord(3).DigitalValues(
      [](int64_t I) { return static_cast<int>(I % 100) + 500; }));
  const std::string A = Place(Dir, "a.edf", First);
  const std::string B = Place(Dir, "b.edf", Second);
  TFile File;
  File.SetFileName(A);
  File.SetActive(true);
  ASSERT_TRUE(File.Valid());
  TDynSmallIntArray Record = File.NewRecordBuffer();
  for (int32_t R = 0; R < 3; ++R) ASSERT_TRUE(File.ReadRecord(R, Record));
  EXPECT_GT(File.GetCacheSize(), 0);

  File.SetActive(false);
  File.SetFileName(B);
  File.SetActive(true);
  ASSERT_TRUE(File.Valid());
  Record = File.NewRecordBuffer();
  for (int32_t R = 0; R < 3; ++R) {
    ASSERT_TRUE(File.ReadRecord(R, Record));
    EXPECT_EQ(Record[0], Second.DigitalSample(0, R, 0));
    EXPECT_EQ(Record.back(), Second.DigitalSample(Second.SignalCount() - 1, R, 2));
  }
  EXPECT_EQ(File.GetCacheSize(), 3 * 2 * File.RecordSize());
}

TEST(BufferedEDFFile, OpeningAnotherRecordingEmptiesTheCache) {
  {
    SCOPED_TRACE("plain EDF");
    ReopenOnAnotherRecording<TBufferedEDFFile>(SmallEdf(), SmallEdf().Start(2022, 1, 1, 0, 0, 0));
  }
  {
    SCOPED_TRACE("EDF+");
    tb::EdfBuilder Second = SmallEdfPlus();
    ReopenOnAnotherRecording<TBufferedEDFplusFile>(SmallEdfPlus(), Second);
  }
}

// A pass through the records reads ahead into the cache (up to a quarter of the limit)
// once it goes on where the last read ended; a jump reads one record. A file that ends
// inside the records ahead still gives every record it holds.
TEST(BufferedEDFFile, PassesReadAheadWithinTheLimit) {
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdf();  // records of 6 samples
  B.Records(400);
  const std::string Path = Place(Dir, "many.edf", B);
  struct TCase {
    const char* Name;
    int64_t Limit;    // 0: the default
    int32_t Ahead;    // records read at the second read of a pass
    int64_t FileCut;  // bytes cut off the end of the file
  };
  const std::vector<TCase> Cases{
      {"default limit", 0, 256, 0},
      {"room for twenty records", int64_t{20} * 12, 5, 0},
      {"file cut inside record 300", 0, 256, int64_t{100} * 12 - 5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Copy = Path + ".copy";
    std::filesystem::copy_file(Path, Copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(Copy, std::filesystem::file_size(Copy) - static_cast<uintmax_t>(C.FileCut));
    TBufferedEDFFile File;
    File.SetStrict(false);
    File.SetFileName(Copy);
    File.SetActive(true);
    ASSERT_TRUE(File.Active());
    EXPECT_EQ(File.Cache().LimitBytes(), DefaultRecordCacheBytes);
    if (C.Limit > 0) File.SetCacheLimit(C.Limit);
    TDynSmallIntArray Record = File.NewRecordBuffer();
    ASSERT_TRUE(File.ReadRecord(7, Record));  // a jump: this record alone
    EXPECT_FALSE(File.Cache().Has(8));
    ASSERT_TRUE(File.ReadRecord(8, Record));  // goes on: the records ahead come along
    EXPECT_TRUE(File.Cache().Has(8 + C.Ahead - 1));
    EXPECT_FALSE(File.Cache().Has(8 + C.Ahead));
    const int32_t Held = C.FileCut > 0 ? 300 : 400;
    for (int32_t R = 0; R < 400; ++R) {
      const bool Read = File.ReadRecord(R, Record);
      ASSERT_EQ(Read, R < Held) << R;
      if (Read) {
        ASSERT_EQ(Record[0], B.DigitalSample(0, R, 0)) << R;
        ASSERT_EQ(Record[5], B.DigitalSample(1, R, 1)) << R;
      }
    }
    EXPECT_LE(File.GetCacheSize(), C.Limit > 0 ? C.Limit + 12 : DefaultRecordCacheBytes);
  }
}

TEST(BufferedEDFFile, ConcurrentReadersMissingTheSameRecords) {
  TTempFolder Dir;
  tb::EdfBuilder B = SmallEdf();
  B.Records(400);
  const std::string Path = Place(Dir, "many.edf", B);
  TBufferedEDFFile File;
  File.SetFileName(Path);
  File.SetActive(true);
  ASSERT_TRUE(File.Valid());
  File.SetCacheLimit(int64_t{20} * 12);  // room for 20 of 400 records: constant misses and evictions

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
