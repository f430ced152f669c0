// PNG header checks, the program's picture resources and Base64.
#include "report/model/ReportImage.h"

#include <array>
#include <cstring>

namespace quorvel {

namespace {

uint32_t ReadBigEndian32(const std::string& Bytes, size_t Offset) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + 3]));
}

std::map<std::string, std::shared_ptr<const IReportImage>>& ResourceImages() {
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
  if (Bytes.size() < 33 || std::memcmp(Bytes.data(), Signature.data(), Signature.size()) != 0 ||
      Bytes.compare(12, 4, "IHDR") != 0) {
    Error = "The picture is not a PNG image";
    return nullptr;
  }
  const uint32_t Width = ReadBigEndian32(Bytes, 16);
  const uint32_t Height = ReadBigEndian32(Bytes, 20);
  if (Width == 0 || Height == 0 || Width > 0x7FFFFFFF || Height > 0x7FFFFFFF ||
      static_cast<int64_t>(Width) * static_cast<int64_t>(Height) > MaxReportImageBytes / 4) {
    Error = "The picture's size " + std::to_string(Width) + " x " + std::to_string(Height) + " is not allowed";
    return nullptr;
  }
  return std::shared_ptr<const TReportPngImage>(
      new TReportPngImage(std::move(Bytes), static_cast<int32_t>(Width), static_cast<int32_t>(Height)));
}

void RegisterReportResourceImage(const std::string& Name, std::shared_ptr<const IReportImage> Image) {
  ResourceImages()[Name] = std::move(Image);
}

std::shared_ptr<const IReportImage> FindReportResourceImage(const std::string& Name) {
  const auto It = ResourceImages().find(Name);
  return It == ResourceImages().end() ? nullptr : It->second;
}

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
    if (Digit < 0 || Padding > 0) return false;
    ++Digits;
    Accumulator = (Accumulator << 6) | static_cast<uint32_t>(Digit);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Bytes.push_back(static_cast<char>((Accumulator >> Bits) & 0xFF));
    }
  }
  return Digits % 4 == 0 && Padding <= 2;
}

std::string EncodeReportBase64(std::string_view Bytes) {
  std::string Text;
  Text.reserve((Bytes.size() + 2) / 3 * 4);
  size_t I = 0;
  for (; I + 2 < Bytes.size(); I += 3) {
    const uint32_t V = (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I + 1])) << 8) |
                       static_cast<uint32_t>(static_cast<uint8_t>(Bytes[I + 2]));
    for (int Shift = 18; Shift >= 0; Shift -= 6) Text.push_back(Base64Alphabet[(V >> Shift) & 0x3F]);
  }
  const size_t Rest = Bytes.size() - I;
  if (Rest > 0) {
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
