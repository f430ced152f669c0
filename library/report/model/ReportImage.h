// The pictures a report holds: an image is known to the core only by its size in pixels; PNG images carry their
// bytes, checked when they enter the report so that a hostile file never reaches a decoder with a huge size.
// Devices that draw (library/platform/report) decode them or bring images of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

// Images above this many bytes once decoded (width × height × 4) are refused, also by the decoders.
inline constexpr int64_t MaxReportImageBytes = int64_t{64} * 1024 * 1024;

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
  // The image of Bytes, or nullptr with Error ("not a PNG image", a size of 0 or above the limit).
  static std::shared_ptr<const TReportPngImage> FromBytes(std::string Bytes, std::string& Error);

  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  const std::string& Bytes() const { return FBytes; }

 private:
  TReportPngImage(std::string Bytes, int32_t Width, int32_t Height)
      : FBytes(std::move(Bytes)), FWidth(Width), FHeight(Height) {}

  std::string FBytes;
  int32_t FWidth;
  int32_t FHeight;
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
