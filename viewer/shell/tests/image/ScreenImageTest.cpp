// The GIF writer read back by Qt, and where the printed screen lands on the page.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "foundation/Exceptions.h"
#include "viewer/shell/image/GifWriter.h"
#include "viewer/shell/image/ScreenPrint.h"

namespace quorvel {
namespace {

QImage ReadGif(const std::vector<uint8_t>& Bytes) {
  QImage Image;
  Image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "GIF");
  return Image;
}

TEST(GifWriter, ReadsBackPixelForPixel) {
  struct TCase {
    int32_t Width, Height, Colours;
  };
  // One colour, a palette of three (padded to four), and a full palette over a picture large
  // enough to fill the code table several times over (clear codes).
  for (const TCase& C : std::vector<TCase>{{1, 1, 1}, {7, 5, 3}, {301, 211, 256}}) {
    SCOPED_TRACE(C.Width);
    std::vector<uint32_t> Palette;
    for (int32_t I = 0; I < C.Colours; ++I)
      Palette.push_back(static_cast<uint32_t>((I * 37 % 256) << 16 | (I * 91 % 256) << 8 | (255 - I)));
    std::vector<uint8_t> Indices;
    uint32_t Noise = 12345;
    for (int32_t I = 0; I < C.Width * C.Height; ++I) {
      Noise = Noise * 1103515245u + 12345u;
      // Runs and noise, so that both long and short codes occur.
      Indices.push_back(static_cast<uint8_t>(((I / 13) % 3 == 0 ? I / 50 : Noise >> 16) % C.Colours));
    }
    const QImage Image = ReadGif(EncodeGif(C.Width, C.Height, Palette, Indices));
    ASSERT_FALSE(Image.isNull());
    ASSERT_EQ(Image.width(), C.Width);
    ASSERT_EQ(Image.height(), C.Height);
    for (int32_t Y = 0; Y < C.Height; ++Y)
      for (int32_t X = 0; X < C.Width; ++X)
        ASSERT_EQ(Image.pixel(X, Y) & 0xFFFFFF, Palette[Indices[static_cast<size_t>(Y * C.Width + X)]])
            << X << "," << Y;
  }
}

TEST(GifWriter, RefusesBadInput) {
  EXPECT_THROW(EncodeGif(0, 1, {0}, {}), EProgram);
  EXPECT_THROW(EncodeGif(1, 1, {}, {0}), EProgram);
  EXPECT_THROW(EncodeGif(2, 1, {0}, {0}), EProgram);
  EXPECT_THROW(EncodeGif(1, 1, {0, 1}, {2}), EProgram);
}

TEST(ScreenPrint, Placement) {
  struct TCase {
    int W, H, PageW, PageH;
    QRect Expected;
  };
  for (const TCase& C : std::vector<TCase>{// A wide screen on a portrait page: 98 % of the page width, centred.
                                           {2000, 1000, 1000, 1400, QRect(10, 10, 980, 490)},
                                           // A tall picture: 98 % of the page height.
                                           {500, 2000, 1000, 1000, QRect(377, 10, 245, 980)},
                                           {0, 10, 100, 100, QRect()}}) {
    SCOPED_TRACE(C.W);
    EXPECT_EQ(PrintPlacement(C.W, C.H, C.PageW, C.PageH), C.Expected);
  }
  const QImage Strip = ImageWithCaption(QImage(40, 30, QImage::Format_RGB32), "x");
  EXPECT_EQ(Strip.width(), 40);
  EXPECT_GT(Strip.height(), 30 + 20);
  EXPECT_EQ(Strip.pixel(39, Strip.height() - 1), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace quorvel
