// PNG checks, the program's picture resources and Base64.
#include "report/model/ReportImage.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

// Checks that PNG bytes can be decoded, keeps pictures under names, and converts Base64 both ways.
// FromBytes checks the signature and the size limits before anything is inflated, then has
// CheckPngDecodes walk the chunks and collect views of the image data. InflatePngRows runs those
// views through one zlib stream while TPngRowWalker counts the rows. The views point into the
// caller's bytes, which must stay unchanged until the check ends. The first check that fails gives
// the reason shown in the error. Reading a number does no bounds check, so callers must first make
// sure that four bytes are there.
uint32_t ReadBigEndian32(const std::string& Bytes, size_t Offset) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 3]));
}

// The checks a PNG decoder makes, without keeping the pixels: the chunks (order, lengths, checksums of the
// critical ones), the header's values, the palette of an indexed image, and the compressed image data, which
// must inflate into every row of every pass, each starting with a known filter. What decoders let pass with a
// warning (damaged ancillary chunks, data after the last row, a bad checksum at the very end of the compressed
// data, anything after IEND) passes here too.
struct TPngHeader {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t Depth = 0;
  uint8_t ColorType = 0;
  uint8_t Interlace = 0;
};

uint32_t PngChannels(uint8_t ColorType) {
  switch (ColorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    // CheckPngDecodes does not get here, since PngDepthAllowed has already refused unknown colour
    // types.
    default: return 0;
  }
}

bool PngDepthAllowed(uint8_t ColorType, uint8_t Depth) {
  switch (ColorType) {
    case 0: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
    case 3: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    case 2:
    case 4:
    case 6: return Depth == 8 || Depth == 16;
    default: return false;
  }
}

// Walks the inflated image data row by row over the passes: each row is a filter byte (0 to 4) and its bytes.
class TPngRowWalker {
 public:
  explicit TPngRowWalker(const TPngHeader& Header) {
    // Adam7: first column and row, column and row steps of each pass.
    static constexpr std::array<std::array<uint32_t, 4>, 7> Passes = {
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    const auto Add = [this, &Header](uint64_t Columns, uint64_t Rows) {
      // A pass without pixels has no rows and no filter bytes in the data, so it must not be
      // waited for. An interlaced 1 x 1 image keeps only the first pass.
      if (Columns == 0 || Rows == 0) return;
      // Rows are padded to whole bytes: 10 grey pixels of 1 bit are 10 bits and take 2 bytes.
      const uint64_t Bits = Columns * PngChannels(Header.ColorType) * Header.Depth;
      FPasses.push_back({(Bits + 7) / 8, Rows});
    };
    if (Header.Interlace == 0) {
      Add(Header.Width, Header.Height);
    } else {
      for (const auto& [X, Y, DX, DY] : Passes) {
        // Rounds up the number of columns and rows a pass touches. For width 10 the fourth pass
        // starts at column 2 with step 4: (10 - 2 + 3) / 4 = 2, columns 2 and 6. The comparison
        // keeps the unsigned subtraction from wrapping.
        Add(Header.Width > X ? (Header.Width - X + DX - 1) / DX : 0,
            Header.Height > Y ? (Header.Height - Y + DY - 1) / DY : 0);
      }
    }
  }

  bool Done() const { return FPass >= FPasses.size(); }

  // Takes inflated bytes; false at a row with an unknown filter (its value in BadFilter).
  bool Take(const uint8_t* Data, size_t Size, int& BadFilter) {
    // The position is kept between calls, so the data may be cut anywhere, even between a filter
    // byte and its row. Bytes after the last row are ignored.
    while (Size > 0 && !Done()) {
      // Zero means that a filter byte comes next. This is unambiguous because a kept pass has at
      // least one byte per row.
      if (FLeftInRow == 0) {
        if (Data[0] > 4) {
          BadFilter = Data[0];
          return false;
        }
        ++Data;
        --Size;
        FLeftInRow = FPasses[FPass].RowBytes;
        continue;
      }
      const uint64_t Step = std::min<uint64_t>(FLeftInRow, Size);
      Data += Step;
      Size -= static_cast<size_t>(Step);
      FLeftInRow -= Step;
      // FRow is only counted up when a row is complete, because the second condition is not
      // evaluated before that.
      if (FLeftInRow == 0 && ++FRow == FPasses[FPass].Rows) {
        FRow = 0;
        ++FPass;
      }
    }
    return true;
  }

 private:
  struct TPass {
    uint64_t RowBytes;
    uint64_t Rows;
  };
  std::vector<TPass> FPasses;
  size_t FPass = 0;
  uint64_t FRow = 0;
  uint64_t FLeftInRow = 0;
};

bool InflatePngRows(const TPngHeader& Header, const std::vector<std::string_view>& Data, std::string& Reason) {
  TPngRowWalker Rows(Header);
  z_stream Stream{};
  if (inflateInit(&Stream) != Z_OK) {
    Reason = "out of memory";
    return false;
  }
  // The output is overwritten on each round, since only the filter bytes matter, so memory use
  // does not grow with the image.
  std::array<uint8_t, 65536> Out{};
  // teShort while more data may follow.
  enum class TEnd { teShort, teEndedEarly, teDamaged, teBadFilter, teDone } End = TEnd::teShort;
  int BadFilter = -1;
  // The chunks are pieces of one compressed stream, cut at arbitrary points, so the stream is
  // carried over and not reset between them.
  for (size_t Chunk = 0; Chunk < Data.size() && End == TEnd::teShort; ++Chunk) {
    // zlib takes non-const input that it never writes.
    Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data[Chunk].data()));
    Stream.avail_in = static_cast<uInt>(Data[Chunk].size());
    for (;;) {
      Stream.next_out = Out.data();
      Stream.avail_out = static_cast<uInt>(Out.size());
      const uInt InBefore = Stream.avail_in;
      // Z_BUF_ERROR is no failure here: it can follow a round that exactly filled the buffer and
      // left nothing more to do.
      const int Result = inflate(&Stream, Z_NO_FLUSH);
      const size_t Made = Out.size() - Stream.avail_out;
      // The rows are counted before Result is looked at, so output that came along with an error
      // still counts. That is how a bad checksum after the last row passes.
      if (!Rows.Take(Out.data(), Made, BadFilter)) {
        End = TEnd::teBadFilter;
      } else if (Rows.Done()) {
        End = TEnd::teDone;
      } else if (Result != Z_OK && Result != Z_BUF_ERROR) {
        // The end of the stream before the last row, or data that does not inflate.
        End = Result == Z_STREAM_END ? TEnd::teEndedEarly : TEnd::teDamaged;
      } else if (Stream.avail_out > 0 || (Made == 0 && Stream.avail_in == InBefore)) {
        break;  // this chunk is used up
      } else {
        // The output buffer was filled, so zlib may hold more for the same input and is called
        // again.
        continue;
      }
      break;
    }
  }
  // The loop reports through End and does not return, so zlib's memory is released whatever the
  // outcome.
  inflateEnd(&Stream);
  switch (End) {
    case TEnd::teDone: return true;
    case TEnd::teBadFilter: Reason = "a row has the unknown filter " + std::to_string(BadFilter); return false;
    case TEnd::teDamaged: Reason = "the image data is damaged"; return false;
    case TEnd::teShort:
    case TEnd::teEndedEarly: Reason = "the image data is too short"; return false;
  }
  return false;
}

bool CheckPngDecodes(const std::string& Bytes, std::string& Reason) {
  TPngHeader Header;
  bool SeenHeader = false;
  bool SeenPalette = false;
  bool SeenData = false;
  bool DataEnded = false;
  std::vector<std::string_view> Data;
  const std::string_view All(Bytes);
  // Starts behind the signature. Bytes must hold at least these 8 bytes, or the subtraction below
  // would wrap; FromBytes has checked for 33.
  size_t Pos = 8;
  for (;;) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each.
    if (All.size() - Pos < 12) {
      Reason = "the file ends early";
      return false;
    }
    const uint32_t Length = ReadBigEndian32(Bytes, Pos);
    const std::string_view Type = All.substr(Pos + 4, 4);
    const std::string Name(Type);
    bool Letters = true;
    for (const char C : Type) Letters = Letters && ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'));
    if (!Letters || Length > 0x7FFFFFFF) {
      Reason = "a chunk is damaged";
      return false;
    }
    // Comparing with what is left, and not adding Length to Pos, avoids overflow. It also keeps
    // Pos within the file for the next round.
    if (All.size() - Pos - 12 < Length) {
      Reason = "the file ends early";
      return false;
    }
    const std::string_view Chunk = All.substr(Pos + 8, Length);
    // The case of the first letter decides: "IDAT" starts with 0x49, where this bit is clear, and
    // "tEXt" with 0x74, where it is set.
    const bool Critical = (static_cast<uint8_t>(Type[0]) & 0x20) == 0;
    if (Critical) {
      // The checksum covers the type and the data but not the length.
      uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
      Crc = crc32(Crc, reinterpret_cast<const Bytef*>(Chunk.data()), static_cast<uInt>(Chunk.size()));
      if (Crc != ReadBigEndian32(Bytes, Pos + 8 + Length)) {
        Reason = "the chunk \"" + Name + "\" is damaged";
        return false;
      }
    }
    Pos += 12 + static_cast<size_t>(Length);
    if (!SeenHeader && Type != "IHDR") {
      Reason = "the header is not the first chunk";
      return false;
    }
    // Any other chunk ends the run of image data, even an ancillary one, and a later IDAT is then
    // refused.
    if (SeenData && Type != "IDAT") DataEnded = true;
    if (Type == "IHDR") {
      if (SeenHeader || Length != 13) {
        Reason = "the header is damaged";
        return false;
      }
      SeenHeader = true;
      // Pos is already past the chunk, so the offset counts back: for a header at 8 it is 33 - 12
      // - 13 + 8 = 16, where FromBytes reads the width.
      Header.Width = ReadBigEndian32(Bytes, Pos - 12 - Length + 8);
      Header.Height = ReadBigEndian32(Bytes, Pos - 12 - Length + 12);
      Header.Depth = static_cast<uint8_t>(Chunk[8]);
      Header.ColorType = static_cast<uint8_t>(Chunk[9]);
      Header.Interlace = static_cast<uint8_t>(Chunk[12]);
      if (!PngDepthAllowed(Header.ColorType, Header.Depth)) {
        Reason = "bit depth " + std::to_string(Header.Depth) + " with colour type " + std::to_string(Header.ColorType) +
                 " is not allowed";
        return false;
      }
      if (Chunk[10] != 0 || Chunk[11] != 0 || Header.Interlace > 1) {
        Reason = "the compression, filter or interlace method is unknown";
        return false;
      }
    } else if (Type == "PLTE") {
      // An entry has 3 bytes, so at most 768 bytes for 256 colours.
      if (SeenPalette || !Data.empty() || Length == 0 || Length % 3 != 0 || Length > 3 * 256) {
        Reason = "the palette is damaged or out of place";
        return false;
      }
      SeenPalette = true;
    } else if (Type == "IDAT") {
      if (DataEnded) {
        Reason = "the image data is split by other chunks";
        return false;
      }
      if (Header.ColorType == 3 && !SeenPalette) {
        Reason = "the palette is missing";
        return false;
      }
      SeenData = true;
      // An empty chunk is allowed and adds nothing to the stream, but it still counts as image
      // data seen.
      if (Length > 0) Data.push_back(Chunk);
    } else if (Type == "IEND") {
      break;
    } else if (Critical) {
      // Ancillary chunks fall through all the branches and are skipped, but an unknown critical
      // one cannot be.
      Reason = "the chunk \"" + Name + "\" is unknown";
      return false;
    }
  }
  if (!SeenData) {
    Reason = "the image data is missing";
    return false;
  }
  return InflatePngRows(Header, Data, Reason);
}

std::map<std::string, std::shared_ptr<const IReportImage>>& ResourceImages() {
  // Made on the first call, so pictures can be registered even while other static objects are
  // being initialised.
  static std::map<std::string, std::shared_ptr<const IReportImage>> Images;
  return Images;
}

constexpr std::string_view Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char C) {
  const size_t Index = Base64Alphabet.find(C);
  return Index == std::string_view::npos ? -1 : static_cast<int>(Index);
}

}  // namespace

std::shared_ptr<const TReportPngImage> TReportPngImage::FromBytes(std::string Bytes, std::string& Error) {
  // The signature, then the IHDR chunk: length 13, "IHDR", width, height.
  static constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 33 bytes are the signature (8) and a whole header chunk (12 + 13), so the fixed offsets up to
  // 24 below are within the data.
  if (Bytes.size() < 33 || std::memcmp(Bytes.data(), Signature.data(), Signature.size()) != 0 ||
      Bytes.compare(12, 4, "IHDR") != 0) {
    Error = "The picture is not a PNG image";
    return nullptr;
  }
  const uint32_t Width = ReadBigEndian32(Bytes, 16);
  const uint32_t Height = ReadBigEndian32(Bytes, 20);
  const uint8_t Depth = static_cast<uint8_t>(Bytes[24]);
  // Counts four channels whatever the colour type, of two bytes each at depth 16: 100 x 50 pixels
  // are 20000 bytes at depth 8 and 40000 at depth 16.
  const int64_t DecodedBytes = static_cast<int64_t>(Width) * static_cast<int64_t>(Height) * (Depth == 16 ? 8 : 4);
  if (Width == 0 || Height == 0 || Width > MaxReportImageSide || Height > MaxReportImageSide ||
      DecodedBytes > MaxReportImageBytes) {
    Error = "The picture's size " + std::to_string(Width) + " x " + std::to_string(Height) + " is not allowed";
    return nullptr;
  }
  std::string Reason;
  if (!CheckPngDecodes(Bytes, Reason)) {
    Error = "The picture cannot be decoded: " + Reason;
    return nullptr;
  }
  return std::shared_ptr<const TReportPngImage>(
      new TReportPngImage(std::move(Bytes), static_cast<int32_t>(Width), static_cast<int32_t>(Height), DecodedBytes));
}

void RegisterReportResourceImage(const std::string& Name, std::shared_ptr<const IReportImage> Image) {
  // A later picture of the same name replaces the earlier one, while holders of the earlier one
  // keep it through their shared pointer. Names are case-sensitive.
  ResourceImages()[Name] = std::move(Image);
}

std::shared_ptr<const IReportImage> FindReportResourceImage(const std::string& Name) {
  const auto It = ResourceImages().find(Name);
  return It == ResourceImages().end() ? nullptr : It->second;
}

// Collects 6 bits per digit and gives out a byte once 8 are there. "TQ==" has the digits 19 and
// 16, together 1232; shifted right by 4 that is 77, "M", and the 4 bits left over are dropped.
// When the result is false, Bytes may hold the part decoded so far.
bool DecodeReportBase64(std::string_view Text, std::string& Bytes) {
  Bytes.clear();
  uint32_t Accumulator = 0;
  int Bits = 0;
  int Padding = 0;
  size_t Digits = 0;
  for (const char C : Text) {
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') continue;
    if (C == '=') {
      ++Padding;
      ++Digits;
      continue;
    }
    const int Digit = Base64Digit(C);
    // Once padding has begun, only more padding or blanks may follow.
    if (Digit < 0 || Padding > 0) return false;
    ++Digits;
    Accumulator = (Accumulator << 6) | static_cast<uint32_t>(Digit);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Bytes.push_back(static_cast<char>((Accumulator >> Bits) & 0xFF));
    }
  }
  // Padding counts as digits, so "TQ" without it is refused. Empty text is accepted and gives no
  // bytes.
  return Digits % 4 == 0 && Padding <= 2;
}

std::string EncodeReportBase64(std::string_view Bytes) {
  std::string Text;
  Text.reserve((Bytes.size() + 2) / 3 * 4);
  size_t I = 0;
  // Written as I + 2 because Bytes.size() - 2 would wrap for short input.
  for (; I + 2 < Bytes.size(); I += 3) {
    const uint32_t V = (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I + 1])) << 8) |
                       static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I + 2]));
    for (int Shift = 18; Shift >= 0; Shift -= 6) Text.push_back(Base64Alphabet[(V >> Shift) & 0x3F]);
  }
  const size_t Rest = Bytes.size() - I;
  if (Rest > 0) {
    // The remaining one or two bytes are filled up with zero bits. The single byte "M" (77) gives
    // the digits 19 and 16 and two padding signs: "TQ==".
    uint32_t V = static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I])) << 16;
    if (Rest == 2) V |= static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I + 1])) << 8;
    Text.push_back(Base64Alphabet[(V >> 18) & 0x3F]);
    Text.push_back(Base64Alphabet[(V >> 12) & 0x3F]);
    Text.push_back(Rest == 2 ? Base64Alphabet[(V >> 6) & 0x3F] : '=');
    Text.push_back('=');
  }
  return Text;
}

}  // namespace quorvel
