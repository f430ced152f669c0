// PDF export and printing, read back with poppler: page count and A4, every prepared text, each text's first word
// at its prepared place, 10-point words 10-13 points high, lossless images; a PDF-format printer gives the same
// text; failed writes are reported.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

#include "ReportTestSupport.h"
#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportQtMeasurer.h"
#include "report/engine/ReportEngine.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using reporttest::FillRows;
using reporttest::LoadTestReport;
using reporttest::TRow;

// The standard output of a poppler tool, or "" when it cannot run.
std::string RunTool(const char* Program, const QStringList& Arguments) {
  QProcess Process;
  Process.start(QString::fromLatin1(Program), Arguments);
  // Waiting also fails when the program could not be started, so a missing tool, a run over 60
  // seconds and a nonzero exit code all end in the same empty string.
  if (!Process.waitForFinished(60000) || Process.exitCode() != 0) return {};
  return Process.readAllStandardOutput().toStdString();
}

// All three tools must be on the search path; otherwise the tests that read PDFs back are skipped
// rather than failed.
bool HavePoppler() {
  return !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
         !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
         !QStandardPaths::findExecutable("pdfimages").isEmpty();
}

// A drawing with thin lines, as a hypnogram has: JPEG would smear it.
std::string LinesPng() {
  QImage Image(240, 60, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Painter(&Image);
  Painter.setPen(Qt::black);
  // Draws 40 steps of 6 pixels, at heights 5, 15, 25, 35 and 45 in turn. At X = 30 the step number
  // is 5, and 5 % 5 = 0 brings the line back to height 5.
  for (int X = 0; X < 240; X += 6) Painter.drawLine(X, 5 + (X / 6 % 5) * 10, X + 6, 5 + (X / 6 % 5) * 10);
  // Painting has to be finished before the image is encoded below.
  Painter.end();
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes.toStdString();
}

// The test templates on A4 pages; three-rows gets 150 rows (several pages) and a picture in its page header.
void PrepareOnA4(const std::string& Name, TPreparedReport& Prepared) {
  TReport Report;
  LoadTestReport(Report, Name);
  // Starts at 1 because entry 0 is not a printed page. A default-made TReportPage supplies the A4
  // size that the pdfinfo check relies on.
  for (size_t Index = 1; Index < Report.Pages().size(); ++Index) {
    Report.Pages()[Index]->Width = TReportPage().Width;
    Report.Pages()[Index]->Height = TReportPage().Height;
  }
  if (Report.FindDataSet("Rows") != nullptr) {
    std::vector<TRow> Rows;
    // Rows 0, 7, 14 and so on get the long text, so wrapped and single-line memos are mixed. The
    // first three rows belong to group A and the rest to B, which gives the six-row templates two
    // groups of three.
    for (int I = 0; I < (Name == "three-rows.fr3" ? 150 : 6); ++I) {
      Rows.push_back({"Row" + std::to_string(I) + (I % 7 == 0 ? " with a text long enough to wrap in its memo" : ""),
                      I * 1.5, I < 3 ? "A" : "B"});
    }
    FillRows(Report, Rows);
  }
  if (Name == "three-rows.fr3") {
    auto Picture = std::make_unique<TReportPicture>();
    Picture->SetName("Lines");
    // Spans 400 to 640 pixels across, and the size equals that of the PNG, so the picture is
    // placed at its own scale.
    Picture->Left = 400;
    Picture->Width = 240;
    Picture->Height = 60;
    std::string Error;
    Picture->Image = TReportPngImage::FromBytes(LinesPng(), Error);
    // ASSERT macros work only in functions returning void, which is why the prepared report is an
    // out parameter. The check must precede the move below, after which Picture is empty.
    ASSERT_NE(Picture->Image, nullptr) << Error;
    Report.Pages()[1]->Bands[0]->Objects.push_back(std::move(Picture));
  }
  TQtReportMeasurer Measurer;
  std::string Error;
  ASSERT_TRUE(PrepareReport(Report, Measurer, Prepared, Error)) << Error;
}

// One word as pdftotext reports it: pages count from 1, and the box is in points measured from the
// top left of the page.
struct TWord {
  int Page = 0;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::string Text;
};

// The ampersand is replaced last: "&amp;lt;" must become "&lt;", while decoding it first would go
// on to produce "<". Each search resumes behind the replacement, so new text is not decoded again
// by the same rule.
std::string Unescape(std::string Text) {
  for (const auto& [From, To] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size())) {
      Text.replace(At, From.size(), To);
    }
  }
  return Text;
}

// Lists the words of a PDF in the order pdftotext writes them. If the tool fails, its output is
// empty and so is the list.
std::vector<TWord> BoundingBoxes(const std::string& Pdf) {
  const QString Html = QString::fromStdString(RunTool("pdftotext", {"-bbox", QString::fromStdString(Pdf), "-"}));
  std::vector<TWord> Words;
  int Page = 0;
  // Matches either a page tag or a whole word element. The "re" delimiter is needed because the
  // pattern itself contains a parenthesis followed by a quote, which would end a plain raw string.
  static const QRegularExpression Pattern(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto It = Pattern.globalMatch(Html); It.hasNext();) {
    const auto Match = It.next();
    // Words carry no page number of their own; each belongs to the page tag last seen.
    if (Match.captured(0).startsWith("<page")) {
      ++Page;
      continue;
    }
    Words.push_back({Page, Match.captured(1).toDouble(), Match.captured(2).toDouble(), Match.captured(3).toDouble(),
                     Match.captured(4).toDouble(), Unescape(Match.captured(5).toStdString())});
  }
  return Words;
}

// The parameter is the file name of a test template.
class ReportPdf : public ::testing::TestWithParam<const char*> {};

TEST_P(ReportPdf, PopplerReadsBackWhatWasPrepared) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  TPreparedReport Prepared;
  PrepareOnA4(GetParam(), Prepared);
  testsupport::TTempFolder Folder;
  const std::string Pdf = Folder / "report.pdf";
  std::string Error;
  ASSERT_TRUE(ExportReportToPdf(Prepared, Pdf, Error)) << Error;

  const std::string Info = RunTool("pdfinfo", {QString::fromStdString(Pdf)});
  // The spaces are part of pdfinfo's column layout, and the closing newline keeps a count of 1
  // from matching 12.
  EXPECT_NE(Info.find("Pages:           " + std::to_string(Prepared.PageCount()) + "\n"), std::string::npos) << Info;
  EXPECT_NE(Info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << Info;

  // Raw mode keeps the order in which text was drawn, so an item's words stay together and can be
  // searched for as one string.
  const std::string Raw = RunTool("pdftotext", {"-raw", QString::fromStdString(Pdf), "-"});
  const std::vector<TWord> Words = BoundingBoxes(Pdf);
  for (size_t Page = 0; Page < Prepared.Pages().size(); ++Page) {
    for (const auto& Item : Prepared.Pages()[Page].Items) {
      if (Item.Kind != TPreparedKind::pkText) continue;
      SCOPED_TRACE("page " + std::to_string(Page + 1) + " \"" + Item.Text + "\"");
      EXPECT_NE(Raw.find(Item.Text), std::string::npos);
      // The first word at its prepared place (points are 3/4 of a 96-dpi pixel).
      const std::string First = Item.Text.substr(0, Item.Text.find(' '));
      // A text without a space is its own first word: find returns npos and substr then takes
      // everything. A left edge of 40 pixels is expected at 30 points.
      const double X = Item.Rect.Left * 0.75;
      const double Y = Item.Rect.Top * 0.75;
      // The same word can stand several times on a page, for instance in a column of equal values,
      // so the occurrence closest to the prepared place is the one compared.
      const TWord* Nearest = nullptr;
      for (const auto& Word : Words) {
        if (Word.Page != static_cast<int>(Page) + 1 || Word.Text != First) continue;
        if (Nearest == nullptr ||
            std::hypot(Word.XMin - X, Word.YMin - Y) < std::hypot(Nearest->XMin - X, Nearest->YMin - Y)) {
          Nearest = &Word;
        }
      }
      // Must stop the test here, as the lines below dereference the pointer.
      ASSERT_NE(Nearest, nullptr);
      EXPECT_NEAR(Nearest->XMin, X, 1.0);
      EXPECT_NEAR(Nearest->YMin, Y, 1.0);
      // 13 pixels are 9.75 points, the nominal 10-point size; the height limits fit only that
      // font, so other sizes are checked for place alone.
      if (Item.Font.Height == 13) {
        EXPECT_GE(Nearest->YMax - Nearest->YMin, 10.0);
        EXPECT_LE(Nearest->YMax - Nearest->YMin, 13.0);
      }
    }
  }

  // The list names each image's encoding, so "jpeg" would show up for a lossy one. Only three-rows
  // is given a picture, hence the extra check that an image is there at all.
  const std::string Images = RunTool("pdfimages", {"-list", QString::fromStdString(Pdf)});
  EXPECT_EQ(Images.find("jpeg"), std::string::npos) << Images;
  if (std::string(GetParam()) == "three-rows.fr3") {
    EXPECT_NE(Images.find(" image "), std::string::npos) << Images;
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, ReportPdf,
                         ::testing::Values("three-rows.fr3", "stretch.fr3", "hidden.fr3", "group.fr3", "compact.fr3"));

TEST(ReportOutput, PdfPrinterGivesTheSameText) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  TPreparedReport Prepared;
  PrepareOnA4("three-rows.fr3", Prepared);
  testsupport::TTempFolder Folder;
  std::string Error;
  ASSERT_TRUE(ExportReportToPdf(Prepared, Folder / "export.pdf", Error)) << Error;
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(Folder / "printed.pdf"));
  ASSERT_TRUE(PrintPreparedReport(Prepared, Printer, Error)) << Error;
  const std::string Exported = RunTool("pdftotext", {"-raw", QString::fromStdString(Folder / "export.pdf"), "-"});
  // Without this, two failed tool runs would both give an empty string and the comparison below
  // would pass.
  EXPECT_FALSE(Exported.empty());
  EXPECT_EQ(RunTool("pdftotext", {"-raw", QString::fromStdString(Folder / "printed.pdf"), "-"}), Exported);
}

// Covers two failures: a folder that does not exist, where the message must name the path, and a
// report without pages, which must be refused before the existing file is touched.
TEST(ReportOutput, FailedWritesAreReportedAndLeaveTheOldFile) {
  TPreparedReport Prepared;
  PrepareOnA4("compact.fr3", Prepared);
  testsupport::TTempFolder Folder;
  std::string Error;
  EXPECT_FALSE(ExportReportToPdf(Prepared, Folder / "missing/report.pdf", Error));
  EXPECT_NE(Error.find("missing/report.pdf"), std::string::npos) << Error;

  const std::string Old = Folder.MakeFile("old.pdf", "old content");
  EXPECT_FALSE(ExportReportToPdf(TPreparedReport(), Old, Error));
  EXPECT_EQ(Error, "The report has no pages");
  std::ifstream File(Old);
  std::string Content((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Content, "old content");
}

// Fixed metrics installed for the program's measurer hold for reports.
TEST(ReportOutput, MeasurerAnswersThroughTheProgramsMeasurer) {
  class TFixed final : public ITextMeasurer {
   public:
    // Makes the result show what was passed in: the negated height turns a Font.Height of -13 into
    // 13 per character, so "abc" gives 39, and bold adds 1 to the height of 20.
    TSize TextExtent(const TFont& Font, std::string_view Text) override {
      return {static_cast<int32_t>(Text.size()) * -Font.Height, 20 + ((Font.Style & fsBold) != 0 ? 1 : 0)};
    }
    int32_t Ascent(const TFont&) override { return 16; }
  } Fixed;
  // The measurer is global while Fixed is local, so it has to be reset before the test returns.
  // The checks are EXPECT rather than ASSERT, so a failing one does not skip the reset.
  SetTextMeasurer(&Fixed);
  TQtReportMeasurer Measurer;
  TReportFont Font;
  Font.Height = 13;
  Font.Bold = true;
  const TReportTextExtent Extent = Measurer.TextExtent(Font, "abc");
  EXPECT_DOUBLE_EQ(Extent.Width, 39);
  EXPECT_DOUBLE_EQ(Extent.Height, 21);
  EXPECT_DOUBLE_EQ(Measurer.Ascent(Font), 16);
  SetTextMeasurer(nullptr);
}

}  // namespace
}  // namespace quorvel
