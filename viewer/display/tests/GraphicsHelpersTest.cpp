// Picture kinds and loading, the alpha blend of two images, the attribute setters and
// rotated text.
#include "viewer/display/graphics/GraphicsHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayTestSupport.h"

using namespace quorvel;

// Checks how file names map to picture kinds, how pictures are loaded and failures reported, the
// arithmetic and clipping of the alpha blend, the pen, brush and font setters, and text drawn at
// an angle. The tests share no state: each builds the images, files and fonts it needs. Table rows
// run under a trace, so a failure names its row. Blended pixels are compared with exact values,
// while rotated text is only held within bounds, because glyph shapes depend on the fonts
// installed.
TEST(GraphicsHelpers, KindByExtension) {
  struct Case {
    const char* Name;
    TGraphicKind Kind;
  };
  // Only what follows the last dot of the last path component counts, in upper or lower case. A
  // dot in a directory name is ignored with either separator, so C:\Pictures.bmp\logo has no kind,
  // and a bare "png" is a name, not an extension.
  const std::vector<Case> Cases = {
      {"a.bmp", TGraphicKind::gkBitmap},     {"icon.ICO", TGraphicKind::gkIcon},
      {"x.emf", TGraphicKind::gkMetafile},   {"x.Wmf", TGraphicKind::gkMetafile},
      {"photo.jpg", TGraphicKind::gkJPEG},   {"PHOTO.JPEG", TGraphicKind::gkJPEG},
      {"anim.gif", TGraphicKind::gkGIF},     {"/tmp/dir.png/logo.png", TGraphicKind::gkPNG},
      {"noextension", TGraphicKind::gkNone}, {"/tmp/dir.png/noextension", TGraphicKind::gkNone},
      {"archive.tar", TGraphicKind::gkNone}, {"trailingdot.", TGraphicKind::gkNone},
      {"png", TGraphicKind::gkNone},         {"C:\\Pictures.bmp\\logo", TGraphicKind::gkNone},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(GetGraphicClassByExtension(C.Name), C.Kind);
  }
}

TEST(GraphicsHelpers, LoadingPictures) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  // Unequal sides reveal swapped dimensions, and the size differs from the 1 x 1 image each load
  // starts with.
  QImage Picture(7, 5, QImage::Format_RGB32);
  Picture.fill(QColor(10, 200, 30));
  const auto Path = [&](const char* Name) { return QDir(Dir.path()).filePath(Name).toStdString(); };
  for (const char* Name : {"p.png", "p.bmp", "p.jpg", "p.JPEG", "p.ico"}) {
    // Name[2] is the first letter of the extension, so only p.JPEG has its format named; a null
    // format lets Qt take it from the suffix.
    ASSERT_TRUE(Picture.save(QString::fromStdString(Path(Name)), Name[2] == 'J' ? "jpeg" : nullptr)) << Name;
  }
  {
    // Qt writes no GIF: 7 x 5 pixels of colour 0, LZW codes of 3 bits with a clear code
    // before every second pixel, so that the code size never grows.
    static const unsigned char Gif[] = {71,  73, 70, 56, 57, 97, 7,  0,  5,  0,   128, 0, 0,  10, 200, 30, 0,  0,
                                        0,   44, 0,  0,  0,  0,  7,  0,  5,  0,   0,   2, 21, 4,  8,   16, 32, 64,
                                        128, 0,  1,  2,  4,  8,  16, 32, 64, 128, 0,   1, 2,  4,  136, 2,  0,  59};
    QFile File(QString::fromStdString(Path("p.gif")));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(reinterpret_cast<const char*>(Gif), sizeof(Gif));
  }
  {
    QFile Bad(QString::fromStdString(Path("bad.png")));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("not a picture");
    QFile Emf(QString::fromStdString(Path("p.emf")));
    ASSERT_TRUE(Emf.open(QIODevice::WriteOnly));
    Emf.write(std::string(100, '\1').c_str());
  }
  struct Case {
    const char* Name;
    int32_t Code;  // 0: read
  };
  // notes.txt and missing.png are not created: the first is refused for its extension, the second
  // shares its code with bad.png, which exists but holds no picture. p.emf has a known kind that
  // cannot be loaded, hence a code of its own.
  const std::vector<Case> Cases = {
      {"p.png", 0},
      {"p.bmp", 0},
      {"p.jpg", 0},
      {"p.JPEG", 0},
      {"p.gif", 0},
      {"p.ico", 0},
      {"p.emf", errGraphicUnsupported},
      {"notes.txt", errGraphicUnknownKind},
      {"missing.png", errGraphicUnreadable},
      {"bad.png", errGraphicUnreadable},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QImage Image(1, 1, QImage::Format_RGB32);
    Image.fill(Qt::black);
    TErrorMessage Errors;
    const bool Ok = LoadGraphic(Path(C.Name), Image, Errors);
    EXPECT_EQ(Ok, C.Code == 0);
    if (C.Code == 0) {
      EXPECT_EQ(Image.size(), QSize(7, 5));
      EXPECT_FALSE(Errors.HasErrors);
    } else {
      EXPECT_EQ(Image.size(), QSize(1, 1));  // left as it was
      EXPECT_TRUE(Errors.HasCode(C.Code));
      // The message must contain the file name, so that a user can tell which picture failed.
      EXPECT_NE(Errors.GetText().find(C.Name), std::string::npos);
    }
  }
  TErrorMessage Errors;
  QImage Image;
  LoadGraphic(Path("p.emf"), Image, Errors);
  // rfind with position 0 matches only at the beginning, so this tests how the message starts.
  EXPECT_EQ(Errors.GetText().rfind("Unsupported format", 0), 0u);
}

TEST(GraphicsHelpers, AlphaBlendBitmap) {
  QImage Src(4, 3, QImage::Format_RGB32);
  Src.fill(0xFF00C8C8);  // r 0, g 200, b 200
  struct Case {
    const char* Name;
    int32_t DX, DY, W, H, SX, SY, Alpha;
    bool Result;
    QRect Changed;
    uint32_t Inside;  // the changed pixels, fourth byte included
  };
  // Over d = (255, 0, 100) with fourth byte 0x40.
  const std::vector<Case> Cases = {
      {"alpha 64", 1, 1, 4, 3, 0, 0, 64, true, QRect(1, 1, 4, 3), 0x40BF327D},
      {"alpha 255 copies", 0, 0, 2, 2, 1, 1, 255, true, QRect(0, 0, 2, 2), 0x4000C8C8},
      {"alpha 0 changes nothing", 0, 0, 4, 3, 0, 0, 0, true, QRect(), 0},
      {"alpha above 255 is 255", 0, 0, 1, 1, 0, 0, 1000, true, QRect(0, 0, 1, 1), 0x4000C8C8},
      {"cut at the destination's edge", 4, 2, 4, 3, 0, 0, 255, true, QRect(4, 2, 2, 2), 0x4000C8C8},
      {"cut at the source's edge", 0, 0, 9, 9, 2, 1, 255, true, QRect(0, 0, 2, 2), 0x4000C8C8},
      {"left of and above the destination", -3, -2, 4, 3, 0, 0, 255, true, QRect(0, 0, 1, 1), 0x4000C8C8},
      {"no overlap", 6, 0, 4, 3, 0, 0, 255, false, QRect(), 0},
      {"empty block", 0, 0, 0, 3, 0, 0, 255, false, QRect(), 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QImage Dest(6, 4, QImage::Format_ARGB32);
    Dest.fill(0x40FF0064);
    EXPECT_EQ(AlphaBlendBitmap(Dest, C.DX, C.DY, C.W, C.H, Src, C.SX, C.SY, C.Alpha), C.Result);
    // Every pixel is compared, so a write outside the clipped block fails too. An empty rectangle
    // contains no point, which makes the rows without changes expect the fill everywhere.
    for (int Y = 0; Y < 4; ++Y)
      for (int X = 0; X < 6; ++X) {
        ASSERT_EQ(Dest.pixel(X, Y), C.Changed.contains(X, Y) ? C.Inside : 0x40FF0064u) << X << "," << Y;
      }
  }
  // A destination of another depth becomes 32-bit; the source's depth does not matter.
  QImage Dest(3, 3, QImage::Format_RGB888);
  Dest.fill(QColor(0, 0, 255));
  const QImage Narrow = Src.convertToFormat(QImage::Format_RGB888);
  EXPECT_TRUE(AlphaBlendBitmap(Dest, 0, 0, 3, 3, Narrow, 0, 0, 128));
  // The destination is converted in place: the caller's own image goes from 24 to 32 bits.
  EXPECT_EQ(Dest.depth(), 32);
  // Blue: (128 * 200 + 127 * 255 + 127) div 255 = 227; red (0 over 0) stays 0.
  EXPECT_EQ(qBlue(Dest.pixel(1, 1)), 227);
  EXPECT_EQ(qRed(Dest.pixel(1, 1)), 0);
}

TEST(GraphicsHelpers, AttributeSetters) {
  // Builds the whole expected pen, so the comparison also catches a field that a setter should
  // have left alone.
  const auto PenOf = [](TColor Color, int32_t Width, TPenStyle Style, TPenMode Mode) {
    TPen P;
    P.Color = Color, P.Width = Width, P.Style = Style, P.Mode = Mode;
    return P;
  };
  TPen Pen;
  SetPenAttributes(Pen, clRed, TPenStyle::psDot, 3, TPenMode::pmXor);
  EXPECT_EQ(Pen, PenOf(clRed, 3, TPenStyle::psDot, TPenMode::pmXor));
  // Leaving out the mode keeps pmXor from the call before; the next call leaves out the width as
  // well and keeps 2.
  SetPenAttributes(Pen, clBlue, TPenStyle::psSolid, 2);
  EXPECT_EQ(Pen, PenOf(clBlue, 2, TPenStyle::psSolid, TPenMode::pmXor));
  SetPenAttributes(Pen, clLime, TPenStyle::psDash);
  EXPECT_EQ(Pen, PenOf(clLime, 2, TPenStyle::psDash, TPenMode::pmXor));
  TBrush Brush;
  SetBrushAttributes(Brush, clNavy, TBrushStyle::bsClear);
  EXPECT_EQ(Brush.Color, clNavy);
  EXPECT_EQ(Brush.Style, TBrushStyle::bsClear);
  TFont Font;
  SetFontAttributes(Font, "Arial", 10, clMaroon);
  EXPECT_EQ(Font.Name, "Arial");
  // 10 * 96 / 72 is 13.3, rounded to 13. The negative sign marks a character height instead of a
  // cell height.
  EXPECT_EQ(Font.Height, -13);  // 10 points at 96 dots an inch
  EXPECT_EQ(Font.Color, clMaroon);
}

TEST(GraphicsHelpers, RotatedText) {
  TFont Font;
  SetFontAttributes(Font, "Arial", 10, clBlack);
  // The orientation is in tenths of a degree, so 450 is 45 degrees, whereas TextOutRotated below
  // takes whole degrees.
  const TFont Rotated = CreateRotatedFont(Font, 450, 2);
  EXPECT_EQ(Rotated.Orientation, 450);
  EXPECT_EQ(Rotated.Name, "Arial");
  EXPECT_EQ(Rotated.Height, Font.Height);

  QImage Image(80, 80, QImage::Format_RGB32);
  Image.fill(Qt::white);
  TCanvas Canvas(&Image);
  Canvas.Font() = Font;
  // Without a filled text background, the pixels that are not white belong to the glyphs.
  Canvas.SetTransparentText(true);
  TextOutRotated(Canvas, 90, 40, 60, "Text");
  EXPECT_EQ(Canvas.Font(), Font);  // put back
  // Turned a quarter counter-clockwise: the text runs upwards from (40, 60), to its right.
  const TSize Size = Canvas.TextExtent("Text");
  int Inked = 0;
  for (int Y = 0; Y < 80; ++Y)
    for (int X = 0; X < 80; ++X) {
      if (Canvas.GetPixel(X, Y) == clWhite) continue;
      ++Inked;
      EXPECT_GE(X, 40 - 1);
      EXPECT_LE(X, 40 + Size.cy);
      EXPECT_LE(Y, 60 + 1);
      EXPECT_GE(Y, 60 - Size.cx - 1);
    }
  // On a blank image the loop above would check nothing and pass, so some ink is required.
  EXPECT_GT(Inked, 10);
}
