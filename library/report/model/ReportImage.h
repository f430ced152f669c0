// The pictures a report holds: an image is known to the core only by its size in pixels; PNG images carry their
// bytes, decoded once when they enter the report (without keeping the pixels) so that a damaged file or one of a
// huge size never reaches the devices. Devices that draw (library/platform/report) decode them again or bring
// images of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

// Images above this many bytes once decoded (width × height × 4, × 8 for 16-bit samples) are refused, also by
// the decoders.
inline constexpr int64_t MaxReportImageBytes = int64_t{64} * 1024 * 1024;
// The embedded pictures of one template together, decoded.
inline constexpr int64_t MaxReportImagesTotalBytes = int64_t{128} * 1024 * 1024;
// The widest and highest PNG image the decoders read.
inline constexpr uint32_t MaxReportImageSide = 1000000;

// An image of a picture object. Immutable once made; shared between the template and prepared pages.
class IReportImage {
 public:
  virtual ~IReportImage() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
};

// A PNG image: the file bytes and the size its header states.
class TReportPngImage final : public IReportImage {
 public:
  // The image of Bytes, or nullptr with Error: not a PNG image, a size of 0 or above the limits, or a file that
  // does not decode (broken chunks, compressed data that is damaged or too short, bad row filters).
  static std::shared_ptr<const TReportPngImage> FromBytes(std::string Bytes, std::string& Error);

  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  const std::string& Bytes() const { return FBytes; }
  // The memory the decoded image takes.
  int64_t DecodedBytes() const { return FDecodedBytes; }

 private:
  TReportPngImage(std::string Bytes, int32_t Width, int32_t Height, int64_t DecodedBytes)
      : FBytes(std::move(Bytes)), FWidth(Width), FHeight(Height), FDecodedBytes(DecodedBytes) {}

  std::string FBytes;
  int32_t FWidth;
  int32_t FHeight;
  int64_t FDecodedBytes;
};

// The program's own pictures that templates name instead of embedding them ("BMP_YourLogo"). The program
// registers them at start; an unknown name gives nullptr. GUI thread only.
void RegisterReportResourceImage(const std::string& Name, std::shared_ptr<const IReportImage> Image);
std::shared_ptr<const IReportImage> FindReportResourceImage(const std::string& Name);

// Base64 as templates embed pictures (blanks and line breaks skipped); false for any other character or a
// broken length.
bool DecodeReportBase64(std::string_view Text, std::string& Bytes);
std::string EncodeReportBase64(std::string_view Bytes);

}  // namespace quorvel
