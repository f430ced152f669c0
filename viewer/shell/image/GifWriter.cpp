// GIF89a with variable-width LZW codes (2..12 bits), written least significant bit first
// in sub-blocks of at most 255 bytes.
#include "viewer/shell/image/GifWriter.h"

#include <algorithm>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

// Turns a picture of palette indices into the bytes of a one-image GIF. EncodeGif checks the
// input, writes the header, palette and image descriptor, then cuts the code stream from Compress
// into length-prefixed blocks. Compress relies on those checks: it needs at least one index, and
// every index below its clear code. TBitWriter packs the codes and keeps fewer than 8 bits between
// writes, so a 12-bit code fits its accumulator.
class TBitWriter {
 public:
  void Write(uint32_t Code, int32_t Bits) {
    FAccumulator |= Code << FCount;
    FCount += Bits;
    while (FCount >= 8) {
      FBytes.push_back(static_cast<uint8_t>(FAccumulator & 0xFF));
      FAccumulator >>= 8;
      FCount -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (FCount > 0) FBytes.push_back(static_cast<uint8_t>(FAccumulator & 0xFF));
    FAccumulator = 0;
    FCount = 0;
    return std::move(FBytes);
  }

 private:
  uint32_t FAccumulator = 0;
  int32_t FCount = 0;
  std::vector<uint8_t> FBytes;
};

void Put16(std::vector<uint8_t>& Out, int32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value & 0xFF));
  Out.push_back(static_cast<uint8_t>((Value >> 8) & 0xFF));
}

// The LZW code stream of the indices.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& Indices, int32_t MinCodeSize) {
  const uint32_t Clear = 1u << MinCodeSize;
  const uint32_t EndOfInformation = Clear + 1;
  // Child code of (prefix code, next index); 0 means none (no entry can be code 0).
  std::vector<uint16_t> Table(size_t{4096} * 256, 0);
  TBitWriter Bits;
  int32_t CodeSize = MinCodeSize + 1;
  // Entries are numbered from MaxCode + 1: with MinCodeSize 2 the clear code is 4 and the end code
  // 5, so the first entry is 6.
  uint32_t MaxCode = EndOfInformation;
  Bits.Write(Clear, CodeSize);
  uint32_t Current = Indices.front();
  for (size_t I = 1; I < Indices.size(); ++I) {
    const uint8_t Next = Indices[I];
    uint16_t& Child = Table[size_t{Current} * 256 + Next];
    if (Child != 0) {
      Current = Child;
      continue;
    }
    Bits.Write(Current, CodeSize);
    Child = static_cast<uint16_t>(++MaxCode);
    // A reader adds each entry one code later than this loop, so the width grows only when the new
    // entry no longer fits: from 3 bits, entries 6 and 7 keep the width and entry 8 makes it 4.
    if (MaxCode >= (1u << CodeSize)) ++CodeSize;
    // Codes may not exceed 12 bits, so the dictionary starts again here. The clear code goes out
    // in the old width, before the reset.
    if (MaxCode == 4095) {
      Bits.Write(Clear, CodeSize);
      std::fill(Table.begin(), Table.end(), 0);
      CodeSize = MinCodeSize + 1;
      MaxCode = EndOfInformation;
    }
    Current = Next;
  }
  // The loop writes a string only when it cannot be extended, so the last one is still pending
  // here.
  Bits.Write(Current, CodeSize);
  Bits.Write(Clear, CodeSize);
  Bits.Write(EndOfInformation, MinCodeSize + 1);
  return Bits.Finish();
}

}  // namespace

std::vector<uint8_t> EncodeGif(int32_t Width, int32_t Height, const std::vector<uint32_t>& Palette,
                               const std::vector<uint8_t>& Indices) {
  if (Width < 1 || Width > 65535 || Height < 1 || Height > 65535) throw EProgram("Invalid GIF size");
  if (Palette.empty() || Palette.size() > 256) throw EProgram("Invalid GIF palette");
  if (Indices.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height))
    throw EProgram("Invalid GIF pixel count");
  for (const uint8_t Index : Indices)
    if (Index >= Palette.size()) throw EProgram("GIF pixel outside the palette");
  // The table size is a power of two: 5 colours give 3 bits, a table of 8 whose last three entries
  // are filled with black.
  int32_t TableBits = 1;
  while ((1u << TableBits) < Palette.size()) ++TableBits;
  const int32_t MinCodeSize = TableBits < 2 ? 2 : TableBits;

  std::vector<uint8_t> Out{'G', 'I', 'F', '8', '9', 'a'};
  Put16(Out, Width);
  Put16(Out, Height);
  Out.push_back(static_cast<uint8_t>(0x80 | (7 << 4) | (TableBits - 1)));
  Out.push_back(0);  // background colour
  Out.push_back(0);  // aspect ratio
  for (uint32_t I = 0; I < (1u << TableBits); ++I) {
    const uint32_t Colour = I < Palette.size() ? Palette[I] : 0;
    Out.push_back(static_cast<uint8_t>((Colour >> 16) & 0xFF));
    Out.push_back(static_cast<uint8_t>((Colour >> 8) & 0xFF));
    Out.push_back(static_cast<uint8_t>(Colour & 0xFF));
  }
  Out.push_back(0x2C);
  Put16(Out, 0);
  Put16(Out, 0);
  Put16(Out, Width);
  Put16(Out, Height);
  Out.push_back(0);
  Out.push_back(static_cast<uint8_t>(MinCodeSize));
  const std::vector<uint8_t> Data = Compress(Indices, MinCodeSize);
  // 600 bytes become blocks of 255, 255 and 90; the zero length after the loop ends the data.
  for (size_t At = 0; At < Data.size(); At += 255) {
    const size_t N = std::min<size_t>(255, Data.size() - At);
    Out.push_back(static_cast<uint8_t>(N));
    Out.insert(Out.end(), Data.begin() + static_cast<std::ptrdiff_t>(At),
               Data.begin() + static_cast<std::ptrdiff_t>(At + N));
  }
  Out.push_back(0);
  Out.push_back(0x3B);
  return Out;
}

}  // namespace quorvel
