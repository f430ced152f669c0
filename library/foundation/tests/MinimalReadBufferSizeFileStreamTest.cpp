#include "foundation/MinimalReadBufferSizeFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "foundation/settings/KeyValueStorage.h"
#include "testkit/TempFolder.h"

using namespace quorvel;

namespace {

// Counts the reads that reach the disk.
class TCountingStream : public TMinimalReadBufferSizeFileStream {
 public:
  using TMinimalReadBufferSizeFileStream::TMinimalReadBufferSizeFileStream;
  int DiskReads = 0;

 protected:
  int64_t ReadAt(int64_t Offset, void* Buffer, int64_t Count) override {
    ++DiskReads;
    return TMinimalReadBufferSizeFileStream::ReadAt(Offset, Buffer, Count);
  }
};

std::string Bytes(size_t Count) {
  std::string S(Count, '\0');
  for (size_t I = 0; I < Count; ++I) S[I] = static_cast<char>(I % 251);
  return S;
}

class ReadAheadStream : public ::testing::Test {
 protected:
  testsupport::TTempFolder Folder;
  std::string Content = Bytes(10000);
  std::string Name = Folder.MakeFile("rec.edf", Content);
};

}  // namespace

TEST_F(ReadAheadStream, ReadsInsideTheBlockCostOneDiskRead) {
  TCountingStream S(Name, fmOpenRead | fmShareDenyNone);
  S.SetMinimalReadBufferSize(4000);
  std::vector<char> A(100), B(100);
  EXPECT_EQ(S.Read(A.data(), 100), 100);
  EXPECT_EQ(S.Read(B.data(), 100), 100);
  EXPECT_EQ(S.DiskReads, 1);
  EXPECT_EQ(std::string(A.data(), 100), Content.substr(0, 100));
  EXPECT_EQ(std::string(B.data(), 100), Content.substr(100, 100));
  EXPECT_EQ(S.Position(), 200);

  // Back inside the block: still no disk read; beyond it: a fresh block.
  S.SetPosition(3900);
  EXPECT_EQ(S.Read(A.data(), 100), 100);
  EXPECT_EQ(S.DiskReads, 1);
  EXPECT_EQ(S.Read(A.data(), 100), 100);
  EXPECT_EQ(S.DiskReads, 2);
  EXPECT_EQ(std::string(A.data(), 100), Content.substr(4000, 100));

  // Larger than the block: straight through.
  std::vector<char> Big(5000);
  S.SetPosition(0);
  EXPECT_EQ(S.Read(Big.data(), 5000), 5000);
  EXPECT_EQ(S.DiskReads, 3);
  EXPECT_EQ(std::string(Big.data(), 5000), Content.substr(0, 5000));
}

TEST_F(ReadAheadStream, WalkingBackwardsReadsTheBlockBehind) {
  // Records of 100 bytes read from the last to the first: after the first read (a block
  // cut short by the end of the file) each block ends where the read that missed ends,
  // so every block serves ten reads.
  TCountingStream S(Name, fmOpenRead);
  S.SetMinimalReadBufferSize(1000);
  std::vector<char> A(100);
  for (int Record = 99; Record >= 0; --Record) {
    S.SetPosition(int64_t{Record} * 100);
    ASSERT_EQ(S.Read(A.data(), 100), 100);
    ASSERT_EQ(std::string(A.data(), 100), Content.substr(static_cast<size_t>(Record) * 100, 100)) << Record;
  }
  EXPECT_EQ(S.DiskReads, 11);
  // A jump away from the block reads ahead from there again.
  S.SetPosition(5000);
  S.Read(A.data(), 100);
  S.SetPosition(5100);
  S.Read(A.data(), 100);
  EXPECT_EQ(S.DiskReads, 12);
  EXPECT_EQ(std::string(A.data(), 100), Content.substr(5100, 100));
}

TEST_F(ReadAheadStream, ReadsAtTheEndDeliverWhatIsThere) {
  for (int32_t BlockSize : {0, 4000}) {
    SCOPED_TRACE(BlockSize);
    TCountingStream S(Name, fmOpenRead);
    S.SetMinimalReadBufferSize(BlockSize);
    std::vector<char> A(100);
    S.SetPosition(9950);
    EXPECT_EQ(S.Read(A.data(), 100), 50);
    EXPECT_EQ(std::string(A.data(), 50), Content.substr(9950));
    S.SetPosition(10000);
    EXPECT_EQ(S.Read(A.data(), 10), 0);
  }
  // A plain read moves the position by the amount asked for.
  TCountingStream S(Name, fmOpenRead);
  std::vector<char> A(100);
  S.SetPosition(9950);
  S.Read(A.data(), 100);
  EXPECT_EQ(S.Position(), 10050);
}

TEST_F(ReadAheadStream, WriteThroughTheSameStreamDropsTheBlock) {
  TCountingStream S(Name, fmOpenReadWrite);
  S.SetMinimalReadBufferSize(4000);
  char C = 0;
  S.SetPosition(10);
  ASSERT_EQ(S.Read(&C, 1), 1);
  EXPECT_EQ(C, Content[10]);
  S.SetPosition(10);
  S.WriteBuffer("Z", 1);
  S.SetPosition(10);
  ASSERT_EQ(S.Read(&C, 1), 1);
  EXPECT_EQ(C, 'Z');
  EXPECT_EQ(S.DiskReads, 2);

  // Shrinking drops the block as well: nothing is read beyond the new end.
  S.SetSize(5);
  S.SetPosition(3);
  char Two[2];
  EXPECT_EQ(S.Read(Two, 2), 2);
  S.SetPosition(5);
  EXPECT_EQ(S.Read(Two, 2), 0);
}

TEST(ReadAheadStreamLarge, ReadsAtTheEndOfAFileBeyondFourGiB) {
  testsupport::TTempFolder Folder;
  const std::string Name = Folder / "large.edf";
  const int64_t Size = (int64_t(5) << 30) + 123;
  {
    int Fd = ::open(Name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    if (::ftruncate(Fd, Size) != 0) {
      ::close(Fd);
      GTEST_SKIP() << "no sparse file of 5 GiB possible here";
    }
    ASSERT_EQ(::pwrite(Fd, "ENDMARK", 7, Size - 7), 7);
    ::close(Fd);
  }
  TMinimalReadBufferSizeFileStream S(Name, fmOpenRead);
  S.SetMinimalReadBufferSize(4000);
  EXPECT_EQ(S.Size(), Size);
  char Tail[100];
  EXPECT_EQ(S.Seek(-50, TSeekOrigin::soEnd), Size - 50);
  EXPECT_EQ(S.Read(Tail, 100), 50);
  EXPECT_EQ(std::string(Tail + 43, 7), "ENDMARK");
  EXPECT_EQ(S.Position(), Size);
  // Two small reads just below the end: served from one block at a 64-bit offset.
  S.SetPosition(Size - 7);
  char Part[4] = {};
  EXPECT_EQ(S.Read(Part, 3), 3);
  EXPECT_EQ(std::string(Part, 3), "END");
  EXPECT_EQ(S.Read(Part, 4), 4);
  EXPECT_EQ(std::string(Part, 4), "MARK");
}

TEST(FileStream, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  testsupport::TTempFolder Folder;
  // A pipe nobody writes: opening it the plain way waits for a writer forever.
  const std::string Fifo = Folder / "pipe";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  ::alarm(10);
  for (uint16_t Mode : {uint16_t(fmOpenRead | fmShareDenyWrite), uint16_t(fmOpenReadWrite), uint16_t(fmOpenWrite)}) {
    SCOPED_TRACE(Mode);
    try {
      TFileStream S(Fifo, Mode);
      ADD_FAILURE();
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), "Cannot open file " + Fifo + ": not a regular file");
    }
  }
  EXPECT_THROW(ReadSettingsFileText(Fifo), EFOpenError);
  std::string Reason;
  EXPECT_EQ(OpenRegularFile(Fifo, O_RDONLY, Reason), -1);
  EXPECT_EQ(Reason, "not a regular file");
  EXPECT_EQ(OpenRegularFile(Folder / "missing", O_RDONLY, Reason), -1);
  EXPECT_EQ(Reason, "No such file or directory");
  ::alarm(0);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFile) {
  testsupport::TTempFolder Folder;
  try {
    TFileStream S(Folder / "missing.edf", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file " + (Folder / "missing.edf"));
  }
  EXPECT_THROW(TFileStream(Folder / "no/such/dir.edf", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(Folder.Path(), fmOpenRead), EFOpenError);
  TFileStream W(Folder / "new.bin", fmCreate);
  W.WriteBuffer("abc", 3);
  EXPECT_EQ(W.Size(), 3);
  W.SetPosition(0);
  char Buf[4];
  EXPECT_THROW(W.ReadBuffer(Buf, 4), EReadError);
}
