// A tiny uncompressed AVI (32-bit or 24-bit frames, one video stream, with an index) for the tests
// of the real media device and of MediaInfo: no encoder is needed to make it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel::test {

namespace avi {

inline void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int I = 0; I < 4; ++I) B.push_back(static_cast<uint8_t>(V >> (8 * I)));
}
inline void Put16(std::vector<uint8_t>& B, uint16_t V) {
  B.push_back(static_cast<uint8_t>(V));
  B.push_back(static_cast<uint8_t>(V >> 8));
}
inline void PutTag(std::vector<uint8_t>& B, const char* Tag) { B.insert(B.end(), Tag, Tag + 4); }
// A chunk: its tag, its size and Body (padded to an even size).
inline void PutChunk(std::vector<uint8_t>& B, const char* Tag, const std::vector<uint8_t>& Body) {
  PutTag(B, Tag);
  Put32(B, static_cast<uint32_t>(Body.size()));
  B.insert(B.end(), Body.begin(), Body.end());
  if (Body.size() % 2 != 0) B.push_back(0);
}
inline void PutList(std::vector<uint8_t>& B, const char* Kind, const std::vector<uint8_t>& Body) {
  PutTag(B, "LIST");
  Put32(B, static_cast<uint32_t>(Body.size() + 4));
  PutTag(B, Kind);
  B.insert(B.end(), Body.begin(), Body.end());
}

}  // namespace avi

// Writes Frames frames of Width x Height at Fps frames a second to Path, with BitsPerPixel 32
// (what the player shows) or 24 (what it refuses): each frame a grey level that grows with its
// number and a white bar that moves across. False when it cannot.
inline bool WriteRawAvi(const std::string& Path, int32_t Width, int32_t Height, int32_t Fps, int32_t Frames,
                        int32_t BitsPerPixel = 32) {
  using namespace avi;
  const uint32_t PixelBytes = BitsPerPixel == 24 ? 3 : 4;
  const uint32_t Stride = (static_cast<uint32_t>(Width) * PixelBytes + 3) & ~3u;
  const uint32_t FrameBytes = Stride * static_cast<uint32_t>(Height);
  std::vector<uint8_t> Header;
  {
    std::vector<uint8_t> Avih;
    Put32(Avih, static_cast<uint32_t>(1000000 / Fps));
    Put32(Avih, FrameBytes * static_cast<uint32_t>(Fps));
    Put32(Avih, 0);
    Put32(Avih, 0x10);  // has an index
    Put32(Avih, static_cast<uint32_t>(Frames));
    Put32(Avih, 0);
    Put32(Avih, 1);
    Put32(Avih, FrameBytes);
    Put32(Avih, static_cast<uint32_t>(Width));
    Put32(Avih, static_cast<uint32_t>(Height));
    for (int I = 0; I < 4; ++I) Put32(Avih, 0);
    std::vector<uint8_t> Strh;
    PutTag(Strh, "vids");
    PutTag(Strh, "DIB ");
    Put32(Strh, 0);
    Put16(Strh, 0);
    Put16(Strh, 0);
    Put32(Strh, 0);
    Put32(Strh, 1);
    Put32(Strh, static_cast<uint32_t>(Fps));
    Put32(Strh, 0);
    Put32(Strh, static_cast<uint32_t>(Frames));
    Put32(Strh, FrameBytes);
    Put32(Strh, 0xFFFFFFFFu);
    Put32(Strh, 0);
    Put16(Strh, 0);
    Put16(Strh, 0);
    Put16(Strh, static_cast<uint16_t>(Width));
    Put16(Strh, static_cast<uint16_t>(Height));
    std::vector<uint8_t> Strf;
    Put32(Strf, 40);
    Put32(Strf, static_cast<uint32_t>(Width));
    Put32(Strf, static_cast<uint32_t>(Height));
    Put16(Strf, 1);
    Put16(Strf, static_cast<uint16_t>(PixelBytes * 8));
    Put32(Strf, 0);
    Put32(Strf, FrameBytes);
    for (int I = 0; I < 4; ++I) Put32(Strf, 0);
    std::vector<uint8_t> Strl;
    PutChunk(Strl, "strh", Strh);
    PutChunk(Strl, "strf", Strf);
    std::vector<uint8_t> Hdrl;
    PutChunk(Hdrl, "avih", Avih);
    PutList(Hdrl, "strl", Strl);
    PutList(Header, "hdrl", Hdrl);
  }
  std::vector<uint8_t> Movi;
  std::vector<uint8_t> Index;
  std::vector<uint8_t> Frame(FrameBytes);
  for (int32_t F = 0; F < Frames; ++F) {
    const auto Grey = static_cast<uint8_t>(40 + (F * 150) / std::max(1, Frames - 1));
    const int32_t Bar = (F * Width) / std::max(1, Frames);
    for (int32_t Y = 0; Y < Height; ++Y) {
      for (int32_t X = 0; X < Width; ++X) {
        const uint8_t V = (X >= Bar && X < Bar + Width / 16 + 1) ? 255 : Grey;
        uint8_t* P = &Frame[static_cast<size_t>(Y) * Stride + static_cast<size_t>(X) * PixelBytes];
        P[0] = V;
        P[1] = V;
        P[2] = Grey;
        if (PixelBytes == 4) P[3] = 255;
      }
    }
    PutTag(Index, "00db");
    Put32(Index, 0x10);
    Put32(Index, static_cast<uint32_t>(Movi.size() + 4));
    Put32(Index, FrameBytes);
    PutChunk(Movi, "00db", Frame);
  }
  std::vector<uint8_t> Body;
  Body.insert(Body.end(), Header.begin(), Header.end());
  PutList(Body, "movi", Movi);
  PutChunk(Body, "idx1", Index);
  std::vector<uint8_t> File;
  PutTag(File, "RIFF");
  Put32(File, static_cast<uint32_t>(Body.size() + 4));
  PutTag(File, "AVI ");
  File.insert(File.end(), Body.begin(), Body.end());
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
  return static_cast<bool>(Out);
}

}  // namespace quorvel::test
