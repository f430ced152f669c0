// Pictures on the devices: the report layer reads only PNG files that Qt's decoder reads too, so that what is
// drawn is the picture and never memory the decoder left.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "ReportTestSupport.h"
#include "platform/report/ReportRenderer.h"

namespace quorvel {
namespace {

using reporttest::PngChunk;
using reporttest::TPngParts;

// Bytes has to outlive Buffer and Buffer has to outlive Reader, because each holds just a pointer
// to the one before it.
bool QtDecodes(const std::string& Png) {
  QByteArray Bytes(Png.data(), static_cast<qsizetype>(Png.size()));
  QBuffer Buffer(&Bytes);
  QImageReader Reader(&Buffer, "png");
  QImage Image;
  return Reader.read(&Image) && !Image.isNull();
}

TEST(ReportPictures, QtDecodesExactlyWhatTheReportReads) {
  // Applies one change to a default set of parts, so each case below differs from the plain
  // picture only in what its lambda sets.
  const auto With = [](auto Change) {
    TPngParts Png;
    Change(Png);
    return Png;
  };
  const std::string Zeros = TPngParts().RowsOfZeros();
  const std::pair<const char*, TPngParts> Cases[] = {
      {"plain RGBA", TPngParts()},
      {"interlaced", With([](TPngParts& P) {
         P.Width = P.Height = 9;
         P.ColorType = 2;
         P.Interlace = 1;
         // Adam7 splits the 9x9 picture into seven passes, and every row in a pass is a filter
         // byte plus three bytes a pixel. The first pass has 2 rows of 2 pixels, 2 * (1 + 6) = 14
         // bytes; the last has 4 rows of 9 pixels, 4 * 28 = 112.
         P.Raw = std::string(2 * 7 + 2 * 4 + 1 * 10 + 3 * 7 + 2 * 16 + 5 * 13 + 4 * 28, '\0');
       })},
      {"indexed", With([](TPngParts& P) {
         P.Width = 9;
         P.ColorType = 3;
         P.Depth = 1;
         // The length is passed because the palette starts with a zero byte, where a plain literal
         // would end.
         P.Before = PngChunk("PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6));
       })},
      {"grey 16", With([](TPngParts& P) {
         P.ColorType = 0;
         P.Depth = 16;
       })},
      {"ancillary bad checksum", With([](TPngParts& P) {
         std::string Text = PngChunk("tEXt", std::string("Title\0x", 7));
         Text.back() ^= 1;
         P.Before = Text;
       })},
      {"data past the last row", With([&Zeros](TPngParts& P) { P.Raw = Zeros + std::string(100, '\7'); })},
      {"garbage", With([](TPngParts& P) { P.Idat = std::string("\x78\x9C\xDE\xAD\xBE\xEF\x13\x37garbage", 15); })},
      {"rows missing", With([&Zeros](TPngParts& P) { P.Raw = Zeros.substr(0, Zeros.size() - 1); })},
      {"bad filter", With([&Zeros](TPngParts& P) {
         P.Raw = Zeros;
         // PNG's filter types run from 0 to 4. The middle of the data is the start of a row when
         // the number of rows is even.
         P.Raw[P.Raw.size() / 2] = '\5';
       })},
      {"no IEND", With([](TPngParts& P) { P.End = false; })},
      {"split data", With([](TPngParts& P) {
         // PNG wants its IDAT chunks consecutive, so a text chunk between two of them breaks the
         // order.
         P.IdatPieces = 2;
         P.Between = PngChunk("tEXt", std::string("a\0b", 3));
       })},
      {"unknown critical", With([](TPngParts& P) { P.Before = PngChunk("QUUX", "?"); })},
      {"no palette", With([](TPngParts& P) { P.ColorType = 3; })},
      {"too wide", With([](TPngParts& P) {
         P.Width = 1000001;
         P.Height = 1;
         P.ColorType = 0;
         P.Depth = 1;
       })},
  };
  for (const auto& [Why, Parts] : Cases) {
    SCOPED_TRACE(Why);
    const std::string Png = Parts.Bytes();
    std::string Error;
    // No case states whether it should be read; only agreement counts, and a picture both readers
    // refuse passes too.
    EXPECT_EQ(TReportPngImage::FromBytes(Png, Error) != nullptr, QtDecodes(Png)) << Error;
  }
}

}  // namespace
}  // namespace quorvel
