// Encoding and writing the screen image.
#include "viewer/shell/image/ScreenImageFile.h"

#include <QBuffer>
#include <QByteArray>

#include <exception>
#include <string_view>
#include <vector>

#include "foundation/FileWriter.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/image/GifWriter.h"

namespace quorvel {

namespace {

// Encodes a picture in memory and hands the finished bytes to the file writer. WriteScreenImage
// refuses a null image, then EncodeScreenImage picks the encoder by extension: GifBytes reduces
// the picture to a palette for EncodeGif, and Qt encodes the other formats. Because encoding comes
// first, a picture that cannot be encoded never touches the target file.
QByteArray GifBytes(const QImage& Image) {
  const QImage Indexed = Image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  std::vector<uint32_t> Palette;
  for (const QRgb C : Indexed.colorTable()) Palette.push_back(C & 0xFFFFFF);
  // EncodeGif raises on an empty palette, so one black entry stands in.
  if (Palette.empty()) Palette.push_back(0);
  std::vector<uint8_t> Indices;
  Indices.reserve(static_cast<size_t>(Indexed.width()) * static_cast<size_t>(Indexed.height()));
  for (int Y = 0; Y < Indexed.height(); ++Y) {
    // Rows are copied one by one, Width bytes each, because QImage may pad its scan lines and
    // EncodeGif expects exactly Width x Height indices.
    const uchar* Line = Indexed.constScanLine(Y);
    Indices.insert(Indices.end(), Line, Line + Indexed.width());
  }
  const std::vector<uint8_t> Bytes = EncodeGif(Indexed.width(), Indexed.height(), Palette, Indices);
  return QByteArray(reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size()));
}

// The bytes of Image in the format FileName's extension asks for; false when it cannot be encoded.
bool EncodeScreenImage(const QImage& Image, const std::string& FileName, QByteArray& Bytes) {
  const std::string Ext = UpperCase(ExtractFileExt(FileName));
  try {
    if (Ext == ".GIF") {
      Bytes = GifBytes(Image);
      return true;
    }
    // The extension is already in upper case, so "a.Jpeg" gives JPG; a name without a known
    // extension falls through to PNG.
    const char* Format = Ext == ".JPG" || Ext == ".JPEG" ? "JPG" : Ext == ".BMP" ? "BMP" : "PNG";
    QBuffer Buffer(&Bytes);
    return Buffer.open(QIODevice::WriteOnly) && Image.save(&Buffer, Format);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool WriteScreenImage(const QImage& Image, const std::string& FileName, std::string& Error,
                      const TProtectedFiles& Inputs) {
  QByteArray Bytes;
  if (Image.isNull() || !EncodeScreenImage(Image, FileName, Bytes)) {
    Error = "Cannot write file \"" + FileName + "\": the image could not be encoded";
    return false;
  }
  return WriteWholeFile(FileName, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())), Error,
                        ChosenNameOptions(Inputs));
}

}  // namespace quorvel
