// Report templates: what is saved reads back the same, and outside files that are no template of ours, break
// the schema or carry bad pictures (not PNG, damaged, too large alone or together) are refused with a clear
// error and leave the report as it was.
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/template/ReportTemplate.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using reporttest::PngChunk;
using reporttest::ReadTemplateFile;
using reporttest::TPngParts;

// A PNG signature and header of the given size (enough for the checks before decoding).
std::string PngHeader(uint32_t Width, uint32_t Height) {
  // The lengths are given outright because the literals hold NUL bytes, at which a plain C string
  // would end: 8 bytes of signature, 4 for the chunk length 13 and 4 for the chunk's name.
  std::string Png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  for (const uint32_t V : {Width, Height}) {
    // PNG numbers are big-endian, so the highest byte goes first: 100000 is written as 00 01 86
    // A0.
    for (int Shift = 24; Shift >= 0; Shift -= 8) Png.push_back(static_cast<char>((V >> Shift) & 0xFF));
  }
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace method 0.
  Png.append("\x08\x06\0\0\0", 5);
  // Zeros stand where the header's checksum belongs. The case that uses this header expects the
  // size to be refused, so the size has to be looked at before the checksum.
  Png.append(8, '\0');
  return Png;
}

// Both arguments go into the XML as they are: callers escape special characters themselves, and
// BandAttributes has to start with a space to stand apart from the name before it. Once loaded,
// the band is Bands.at(0) of Pages().at(1), since page 0 is the report's data page.
std::string WithBand(const std::string& Objects, const std::string& BandAttributes = "") {
  return "<QVReport version=\"1\"><Page name=\"P\"><Band kind=\"MasterData\" name=\"B\"" + BandAttributes + ">" +
         Objects + "</Band></Page></QVReport>";
}

TEST(ReportTemplate, SavedTemplatesReadBackTheSame) {
  for (const char* Name : {"three-rows.fr3", "stretch.fr3", "hidden.fr3", "group.fr3", "compact.fr3"}) {
    SCOPED_TRACE(Name);
    TReport Report;
    std::string Error;
    ASSERT_TRUE(LoadReportTemplate(Report, ReadTemplateFile(Name), Error)) << Error;
    // The first saved text is the yardstick, not the file, which may be laid out differently from
    // what the writer produces. Saving must then be stable: load, save, load and save again gives
    // the same text.
    const std::string Saved = SaveReportTemplateToText(Report);
    TReport Again;
    ASSERT_TRUE(LoadReportTemplate(Again, Saved, Error)) << Error;
    EXPECT_EQ(SaveReportTemplateToText(Again), Saved);
  }
}

// Every font size the schema lets a template hold is saved as a size it holds again, which reads as the same height:
// a size below a pixel (saved as 0 points before) and the largest size (saved as 500.25 points before) too.
TEST(ReportTemplate, FontSizesAtTheEdgesAreSavedAsTheyReadBack) {
  struct TCase {
    const char* Size;
    int32_t Height;
    const char* Saved;
  };
  // A height is in pixels at 96 dpi, that is points * 96 / 72. 0.2 points are 0.27 pixels, raised
  // to 1, which is 0.75 points when saved. 499.9 and 500 points both round to 667 pixels; that
  // would be 500.25 points, more than the schema takes, so 500 is saved.
  for (const TCase& Case : {TCase{"0.2", 1, "fontSize=\"0.75\""}, TCase{"0.75", 1, "fontSize=\"0.75\""},
                            TCase{"7.5", 10, "fontSize=\"7.5\""}, TCase{"499.9", 667, "fontSize=\"500\""},
                            TCase{"500", 667, "fontSize=\"500\""}}) {
    SCOPED_TRACE(Case.Size);
    TReport Report;
    std::string Error;
    ASSERT_TRUE(
        LoadReportTemplate(Report, WithBand("<Memo name=\"M\" fontSize=\"" + std::string(Case.Size) + "\"/>"), Error))
        << Error;
    const std::string Saved = SaveReportTemplateToText(Report);
    // The closing quote is part of the searched text, so that fontSize="500" is not found in
    // fontSize="500.25".
    EXPECT_NE(Saved.find(Case.Saved), std::string::npos) << Saved;
    TReport Again;
    ASSERT_TRUE(LoadReportTemplate(Again, Saved, Error)) << Error;
    // at() and the cast to a reference throw when the page, band or object is missing or of
    // another type, so a wrong structure fails the test instead of reading stray memory.
    EXPECT_EQ(dynamic_cast<const TReportMemo&>(*Again.Pages().at(1)->Bands.at(0)->Objects.at(0)).Font.Height,
              Case.Height);
    EXPECT_EQ(SaveReportTemplateToText(Again), Saved);
  }
}

TEST(ReportTemplate, KeepsEveryPropertyAndAnEmbeddedPicture) {
  const std::string Png = TPngParts().Bytes();
  // The line break is written as &#10; because an XML reader turns a bare one in an attribute into
  // a space. "true" and "1" are both used, as XML booleans allow either.
  const std::string Text = WithBand(
      "<Memo name=\"M\" left=\"1.5\" top=\"2\" width=\"30\" height=\"40\" visible=\"not IsReportModeCompact\" "
      "text=\"a&#10;b [&lt;X&gt;]\" fontName=\"Liberation Serif\" fontSize=\"11\" bold=\"true\" italic=\"1\" "
      "fontColor=\"#FF0000\" wordWrap=\"false\" stretch=\"true\" underlines=\"true\" frame=\"lb\" frameWidth=\"2\" "
      "hAlign=\"Center\"/>"
      "<Picture name=\"P\" tagStr=\"Hypnogram\" resource=\"BMP_YourLogo\" autoSize=\"true\">" +
          EncodeReportBase64(Png) +
          "</Picture><Line name=\"L\" double=\"true\" bandWidth=\"true\"/>"
          "<Chart name=\"C\" kind=\"StepLine\" dataSet=\"D\" xField=\"x\" yField=\"y\"/>",
      " height=\"20\" dataSet=\"D\" rowCount=\"4\" condition=\"&lt;D.&quot;x&quot;&gt;\"");
  TReport Report;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(Report, Text, Error)) << Error;
  TReport Again;
  // The checks below look at the second report, so each value has passed through a load, a save
  // and another load. A property that the writer forgets shows up here as its default.
  ASSERT_TRUE(LoadReportTemplate(Again, SaveReportTemplateToText(Report), Error)) << Error;
  const auto& Band = *Again.Pages().at(1)->Bands.at(0);
  EXPECT_EQ(Band.RowCount, 4);
  // Angle brackets and quotes must be escaped by the writer and come back as plain characters.
  EXPECT_EQ(Band.Condition, "<D.\"x\">");
  const auto& Memo = dynamic_cast<const TReportMemo&>(*Band.Objects.at(0));
  EXPECT_EQ(Memo.Text, "a\nb [<X>]");
  EXPECT_EQ(Memo.Font.Height, 15);  // 11 points at 96 dpi
  EXPECT_EQ(Memo.Font.Name, "Liberation Serif");
  EXPECT_TRUE(Memo.Font.Bold && Memo.Font.Italic && Memo.Stretch && Memo.Underlines && !Memo.WordWrap);
  EXPECT_EQ(Memo.Font.Color, RGB(255, 0, 0));
  EXPECT_EQ(Memo.Frame, "lb");
  EXPECT_EQ(Memo.HAlign, TReportHAlign::haCenter);
  EXPECT_EQ(Memo.Visible, "not IsReportModeCompact");
  EXPECT_DOUBLE_EQ(Memo.Left, 1.5);
  const auto& Picture = dynamic_cast<const TReportPicture&>(*Band.Objects.at(1));
  EXPECT_EQ(Picture.TagStr, "Hypnogram");
  EXPECT_EQ(Picture.Resource, "BMP_YourLogo");
  // Asserted, not just expected, because the next line dereferences the image.
  ASSERT_NE(Picture.Image, nullptr);
  // The template keeps the PNG file's own bytes; a picture encoded anew from its pixels could
  // differ here.
  EXPECT_EQ(dynamic_cast<const TReportPngImage&>(*Picture.Image).Bytes(), Png);
  EXPECT_TRUE(dynamic_cast<const TReportLine&>(*Band.Objects.at(2)).DoubleLine);
  EXPECT_EQ(dynamic_cast<const TReportChart&>(*Band.Objects.at(3)).ChartKind, TReportChartKind::ckStepLine);
}

TEST(ReportTemplate, RefusesWhatIsNoSoundTemplate) {
  struct TCase {
    const char* Why;
    std::string Text;
    // Only the start of the expected message, since what follows may be detail from the XML reader
    // or the schema check.
    const char* Error;
  };
  const TCase Cases[] = {
      {"not XML", "PK\x03\x04 binary", "The report template is no readable XML"},
      {"another program's format", "<TfrxReport Version=\"4.9\"><TfrxReportPage/></TfrxReport>",
       "The file is not a report template of this program (its root element is \"TfrxReport\")"},
      {"entity declaration", "<!DOCTYPE QVReport [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><QVReport version=\"1\"/>",
       "The report template is no readable XML"},
      {"unknown element", WithBand("<Script name=\"S\"/>"), "The report template is invalid"},
      {"unknown attribute", WithBand("<Memo name=\"M\" href=\"http://x/\"/>"), "The report template is invalid"},
      {"bad number", WithBand("<Memo name=\"M\" left=\"1e999\"/>"), "The report template is invalid"},
      {"huge size", WithBand("<Memo name=\"M\" width=\"1000000\"/>"), "The report template is invalid"},
      {"font of 0 points", WithBand("<Memo name=\"M\" fontSize=\"0\"/>"), "The report template is invalid"},
      {"huge row count", WithBand("", " rowCount=\"2000000000\""), "The report template is invalid"},
      {"newer version", "<QVReport version=\"2\"/>", "The report template is invalid: The template has version 2"},
      {"picture not PNG",
       WithBand("<Picture name=\"P\">" + EncodeReportBase64("GIF89a-----------------------------") + "</Picture>"),
       "The report template is invalid: Picture \"P\": The picture is not a PNG image"},
      {"picture too large",
       WithBand("<Picture name=\"P\">" + EncodeReportBase64(PngHeader(100000, 100000)) + "</Picture>"),
       "The report template is invalid: Picture \"P\": The picture's size 100000 x 100000 is not allowed"},
      {"picture not Base64", WithBand("<Picture name=\"P\">QUJD=QUJD</Picture>"),
       "The report template is invalid: Picture \"P\": The picture data is not Base64"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReport Report;
    // A marker on the page that a load would replace: if the name is still there after the
    // refusal, the report was not touched.
    Report.Pages()[1]->SetName("Untouched");
    std::string Error;
    EXPECT_FALSE(LoadReportTemplate(Report, Case.Text, Error));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(Error.rfind(Case.Error, 0), 0u) << Error;
    // One line, as a box and a terminal show it.
    EXPECT_EQ(Error.find_first_of("\r\n"), std::string::npos) << Error;
    EXPECT_EQ(Report.Pages().at(1)->Name(), "Untouched");
  }
}

// Pictures are named from 1 in the order given, so an error that names "Picture4" points to the
// fourth entry of Pngs.
std::string PictureTemplate(const std::vector<std::string>& Pngs) {
  std::string Objects;
  for (size_t I = 0; I < Pngs.size(); ++I) {
    Objects += "<Picture name=\"Picture" + std::to_string(I + 1) + "\">" + EncodeReportBase64(Pngs[I]) + "</Picture>";
  }
  return WithBand(Objects);
}

// A picture is read only when it decodes: a damaged one would draw whatever memory the decoder left.
TEST(ReportTemplate, PicturesThatDoNotDecodeAreRefusedByName) {
  struct TCase {
    const char* Why;
    TPngParts Png;
    const char* Error;  // empty: read
  };
  // Starts each case from a sound picture and applies a single change, so that a refusal can only
  // come from that change.
  const auto With = [](auto Change) {
    TPngParts Png;
    Change(Png);
    return Png;
  };
  // Uncompressed rows of the default picture, for the cases that lengthen, shorten or alter the
  // data before it is compressed.
  const std::string Zeros = TPngParts().RowsOfZeros();
  const TCase Cases[] = {
      {"plain RGBA", TPngParts(), ""},
      {"data in many chunks", With([](TPngParts& P) { P.IdatPieces = 5; }), ""},
      {"indexed, 1 bit", With([](TPngParts& P) {
         // Nine pixels of 1 bit do not fill whole bytes: each row takes 2 bytes, the second almost
         // empty.
         P.Width = 9;
         P.ColorType = 3;
         P.Depth = 1;
         // Two palette entries of three bytes each, black and white, enough for both values of a
         // 1-bit pixel.
         P.Before = PngChunk("PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6));
       }),
       ""},
      {"grey, 16 bits", With([](TPngParts& P) {
         P.ColorType = 0;
         P.Depth = 16;
       }),
       ""},
      // Adam7 over 9 x 9 RGB pixels: seven passes of (columns, rows) (2, 2) (1, 2) (3, 1) (2, 3) (5, 2) (4, 5) (9, 4).
      {"interlaced", With([](TPngParts& P) {
         P.Width = P.Height = 9;
         P.ColorType = 2;
         P.Interlace = 1;
         // Each row of a pass is one filter byte and 3 bytes a pixel: the first pass has 2 rows of
         // 1 + 2 * 3 = 7 bytes, the last 4 rows of 1 + 9 * 3 = 28. Together they make 262 bytes.
         P.Raw = std::string(2 * 7 + 2 * 4 + 1 * 10 + 3 * 7 + 2 * 16 + 5 * 13 + 4 * 28, '\0');
       }),
       ""},
      {"ancillary chunk with a bad checksum", With([](TPngParts& P) {
         std::string Text = PngChunk("tEXt", std::string("Title\0x", 7));
         // The last byte of a chunk belongs to its checksum. The picture is still read, because a
         // decoder can do without a text chunk; the same damage in IHDR is refused at the end of
         // this test.
         Text.back() ^= 1;
         P.Before = Text;
       }),
       ""},
      {"data past the last row", With([&Zeros](TPngParts& P) { P.Raw = Zeros + std::string(100, '\7'); }), ""},
      {"garbage data", With([](TPngParts& P) { P.Idat = std::string("\x78\x9C\xDE\xAD\xBE\xEF\x13\x37garbage", 15); }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is damaged"},
      {"no zlib stream", With([](TPngParts& P) { P.Idat = "not compressed at all"; }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is damaged"},
      {"rows missing", With([&Zeros](TPngParts& P) { P.Raw = Zeros.substr(0, Zeros.size() - 1); }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is too short"},
      {"data cut off", With([&Zeros](TPngParts& P) {
         P.Idat = reporttest::Deflated(Zeros);
         // Half a zlib stream is sound as far as it goes, so the error is "too short" and not
         // "damaged".
         P.Idat.resize(P.Idat.size() / 2);
       }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is too short"},
      {"unknown row filter", With([&Zeros](TPngParts& P) {
         P.Raw = Zeros;
         // With an even number of equally long rows, the middle byte is the first of a row, which
         // names its filter. PNG defines the filters 0 to 4, so 5 is the first unknown one.
         P.Raw[P.Raw.size() / 2] = '\5';
       }),
       "Picture \"Picture1\": The picture cannot be decoded: a row has the unknown filter 5"},
      {"no IEND", With([](TPngParts& P) { P.End = false; }),
       "Picture \"Picture1\": The picture cannot be decoded: the file ends early"},
      {"no image data", With([](TPngParts& P) { P.IdatPieces = 0; }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is missing"},
      {"data split by another chunk", With([](TPngParts& P) {
         P.IdatPieces = 2;
         P.Between = PngChunk("tEXt", std::string("a\0b", 3));
       }),
       "Picture \"Picture1\": The picture cannot be decoded: the image data is split by other chunks"},
      {"unknown critical chunk", With([](TPngParts& P) { P.Before = PngChunk("QUUX", "?"); }),
       "Picture \"Picture1\": The picture cannot be decoded: the chunk \"QUUX\" is unknown"},
      {"indexed without palette", With([](TPngParts& P) { P.ColorType = 3; }),
       "Picture \"Picture1\": The picture cannot be decoded: the palette is missing"},
      {"palette of 2.5 colours", With([](TPngParts& P) {
         P.ColorType = 3;
         // A palette entry takes three bytes, and 8 bytes are no whole number of entries.
         P.Before = PngChunk("PLTE", "12345678");
       }),
       "Picture \"Picture1\": The picture cannot be decoded: the palette is damaged or out of place"},
      {"RGB of 3 bits", With([](TPngParts& P) {
         P.ColorType = 2;
         // RGB allows only 8 or 16 bits a sample.
         P.Depth = 3;
       }),
       "Picture \"Picture1\": The picture cannot be decoded: bit depth 3 with colour type 2 is not allowed"},
      {"interlace method 2", With([](TPngParts& P) { P.Interlace = 2; }),
       "Picture \"Picture1\": The picture cannot be decoded: the compression, filter or interlace method is "
       "unknown"},
      {"wider than decoders read", With([](TPngParts& P) {
         // Even at 4 bytes a pixel this would be about 4 MB, far below the memory limit, so it is
         // the length of the side that is refused.
         P.Width = 1000001;
         P.Height = 1;
         P.ColorType = 0;
         P.Depth = 1;
       }),
       "Picture \"Picture1\": The picture's size 1000001 x 1 is not allowed"},
      {"16 bits past the limit", With([](TPngParts& P) {
         P.Width = P.Height = 3000;  // 72 MB at 8 bytes a pixel
         P.Depth = 16;
         P.ColorType = 0;
         // This is no zlib stream, yet the error expected is the size: the limit has to apply
         // before anything is decompressed. At 4 bytes a pixel the picture would take 36 MB and
         // pass, so the bit depth has to count.
         P.Idat = "x";
       }),
       "Picture \"Picture1\": The picture's size 3000 x 3000 is not allowed"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReport Report;
    std::string Error;
    const bool Read = LoadReportTemplate(Report, PictureTemplate({Case.Png.Bytes()}), Error);
    if (Case.Error[0] == '\0') {
      EXPECT_TRUE(Read) << Error;
      continue;
    }
    EXPECT_FALSE(Read);
    // The whole message is compared here, unlike the prefix above, so any change of wording must
    // be made in these cases too.
    EXPECT_EQ(Error, std::string("The report template is invalid: ") + Case.Error);
  }
  // A damaged header chunk is found by its checksum.
  std::string Png = TPngParts().Bytes();
  // Offset 17 lies in the width, which starts at 16, so the flipped bit changes the width by
  // 65,536 while the stored checksum stays as it was.
  Png[17] ^= 1;
  std::string Error;
  TReport Report;
  EXPECT_FALSE(LoadReportTemplate(Report, PictureTemplate({Png}), Error));
  EXPECT_EQ(Error,
            "The report template is invalid: Picture \"Picture1\": The picture cannot be decoded: the chunk "
            "\"IHDR\" is damaged");
}

// Each picture may take 64 MB once decoded, all of them together 128 MB.
TEST(ReportTemplate, PicturesTogetherHaveALimit) {
  TPngParts Large;  // 64,000,000 bytes decoded (in 2 KB of PNG)
  // 4000 * 4000 pixels at 4 bytes each: the decoded size counts, not the 1 bit a pixel takes in
  // the file.
  Large.Width = Large.Height = 4000;
  Large.ColorType = 0;
  Large.Depth = 1;
  const std::string Png = Large.Bytes();
  TReport Report;
  std::string Error;
  // Two large pictures take 128,000,000 bytes and the small one comes on top, so this passes only
  // with a megabyte of 1,048,576 bytes.
  EXPECT_TRUE(LoadReportTemplate(Report, PictureTemplate({Png, Png, TPngParts().Bytes()}), Error)) << Error;
  // The sum grows in document order: after the third picture it is still within the limit, and the
  // fourth brings it past 192,000,000 bytes, so that one is named.
  EXPECT_FALSE(LoadReportTemplate(Report, PictureTemplate({Png, TPngParts().Bytes(), Png, Png}), Error));
  EXPECT_EQ(Error,
            "The report template is invalid: Picture \"Picture4\": The pictures of the template need more than "
            "128 MB once decoded");
}

TEST(ReportTemplate, FilesAreReplacedWholeAndErrorsNameTheFile) {
  testsupport::TTempFolder Folder;
  const std::string FileName = Folder / "report.fr3";
  TReport Report;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(Report, ReadTemplateFile("group.fr3"), Error)) << Error;
  ASSERT_TRUE(SaveReportTemplateToFile(Report, FileName, Error)) << Error;
  TReport Loaded;
  ASSERT_TRUE(LoadReportTemplateFromFile(Loaded, FileName, Error)) << Error;
  // Loading from a file also records the file's name in the report.
  EXPECT_EQ(Loaded.FileName(), FileName);
  EXPECT_EQ(SaveReportTemplateToText(Loaded), SaveReportTemplateToText(Report));

  EXPECT_FALSE(LoadReportTemplateFromFile(Loaded, Folder / "missing.fr3", Error));
  EXPECT_NE(Error.find("missing.fr3"), std::string::npos) << Error;
  // Saving does not create a missing folder; it fails with an error.
  EXPECT_FALSE(SaveReportTemplateToFile(Report, Folder / "no-folder/x.fr3", Error));
  EXPECT_EQ(Error.rfind("Cannot write the report template", 0), 0u) << Error;
}

TEST(ReportTemplate, NewReportHasTheDataPageAndOnePage) {
  TReport Report;
  std::string Error;
  // Loads a template with contents first, so that NewReport has something to clear.
  ASSERT_TRUE(LoadReportTemplate(Report, ReadTemplateFile("three-rows.fr3"), Error)) << Error;
  Report.NewReport();
  // Asserted because the next line indexes page 1.
  ASSERT_EQ(Report.Pages().size(), 2u);
  EXPECT_TRUE(Report.Pages()[1]->Bands.empty());
  EXPECT_TRUE(Report.DataSets().empty());
}

}  // namespace
}  // namespace quorvel
