// The report layer against its yardstick, both timed in one run and reported as medians with their ratio (ours /
// yardstick): a report of 5,000 rows of four columns (about 150 A4 pages) prepared from its template, every cell
// measured, and exported as PDF, against plain QPainter drawing the same texts at the same places into a
// QPdfWriter set alike (300 dpi, A4, lossless images). Target: within 1.5x.
// Then what hostile templates can ask for, each at growing sizes with its cost per item (per_item, in seconds), which
// must stay flat (within 2x from the smallest size to the largest) for the cost to be linear: FormatFloat and
// FormatDateTime patterns, memos wrapped at the smallest font, and rows of empty bands; and the peak resident
// memory of the preview of a template with the largest pictures a template may hold, and of a report of one memo
// with a long text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportQtMeasurer.h"
#include "report/engine/ReportEngine.h"
#include "report/expression/ReportExpression.h"
#include "report/template/ReportTemplate.h"

namespace {

using namespace quorvel;

constexpr int32_t Rows = 5000;

const char* const Template = R"(<QVReport version="1">
  <DataPage><UserDataSet name="Rows"/></DataPage>
  <Page name="Page1">
    <Band kind="PageHeader" name="Head" height="24"><Memo name="H" width="700" height="20" text="Events of the night" bold="true"/></Band>
    <Band kind="MasterData" name="Data" height="30" dataSet="Rows">
      <Memo name="C1" left="0" width="170" height="18" text="[&lt;Rows.&quot;Onset&quot;&gt;]"/>
      <Memo name="C2" left="175" width="170" height="18" text="[&lt;Rows.&quot;Event&quot;&gt;]"/>
      <Memo name="C3" left="350" width="170" height="18" text="[FormatFloat('0.0', &lt;Rows.&quot;Duration&quot;&gt;)]" hAlign="Right"/>
      <Memo name="C4" left="525" width="170" height="18" text="[&lt;Rows.&quot;Channel&quot;&gt;]"/>
    </Band>
  </Page>
</QVReport>)";

void FillRows(TReport& Report) {
  auto* DataSet = dynamic_cast<TReportUserDataSet*>(Report.FindDataSet("Rows"));
  DataSet->Fields() = {"Onset", "Event", "Duration", "Channel"};
  DataSet->SetRangeEndCount(Rows);
  DataSet->SetOnGetValue([DataSet](const std::string& Field, TVariant& Value) {
    const int32_t Row = DataSet->RecNo();
    if (Field == "Onset") Value = std::to_string(22 + Row / 120 % 10) + ":" + std::to_string(10 + Row % 50);
    if (Field == "Event") Value = Row % 3 == 0 ? std::string("Obstructive apnea") : std::string("Hypopnea");
    if (Field == "Duration") Value = 10 + (Row % 40) * 0.5;
    if (Field == "Channel") Value = std::string("Flow ") + std::to_string(Row % 4);
  });
}

// The yardstick: the prepared texts drawn with plain QPainter calls into the same kind of PDF writer.
void DrawPlain(const TPreparedReport& Prepared, const std::string& FileName) {
  QPdfWriter Writer(QString::fromStdString(FileName));
  Writer.setResolution(ReportPdfDotsPerInch);
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  Writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter Painter(&Writer);
  Painter.setRenderHint(QPainter::LosslessImageRendering, true);
  Painter.scale(ReportPdfDotsPerInch / 96.0, ReportPdfDotsPerInch / 96.0);
  for (size_t Page = 0; Page < Prepared.Pages().size(); ++Page) {
    if (Page > 0) Writer.newPage();
    for (const auto& Item : Prepared.Pages()[Page].Items) {
      if (Item.Kind != TPreparedKind::pkText) continue;
      Painter.setFont(ToQFont(ReportFontToFont(Item.Font)));
      Painter.drawText(QPointF(Item.Rect.Left, Item.Baseline), QString::fromStdString(Item.Text));
    }
  }
}

void BM_ReportAgainstPlainQPainter(benchmark::State& State) {
  TReport Report;
  std::string Error;
  if (!LoadReportTemplate(Report, Template, Error)) {
    State.SkipWithError(Error.c_str());
    return;
  }
  FillRows(Report);
  TQtReportMeasurer Measurer;
  TPreparedReport Reference;
  PrepareReport(Report, Measurer, Reference, Error);
  const std::string Ours = bench::BenchFolder() / "ours.pdf";
  const std::string Plain = bench::BenchFolder() / "plain.pdf";
  const bench::TSideMedians M = bench::MedianSeconds(
      State,
      [&] {
        TPreparedReport Prepared;
        std::string RunError;
        PrepareReport(Report, Measurer, Prepared, RunError);
        ExportReportToPdf(Prepared, Ours, RunError);
      },
      [&] { DrawPlain(Reference, Plain); });
  State.counters["pages"] = Reference.PageCount();
  State.counters["ours_s"] = M.Ours;
  State.counters["plain_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
}
BENCHMARK(BM_ReportAgainstPlainQPainter)->Iterations(5)->Unit(benchmark::kMillisecond);

void PerItem(benchmark::State& State, int64_t Items) {
  State.counters["per_item"] = benchmark::Counter(
      static_cast<double>(Items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* B) {
  for (const int64_t Size : {1000, 10000, 100000, 1000000}) B->Arg(Size);
}

class TNoContext final : public IReportExpressionContext {
 public:
  bool GetVariable(const std::string&, TVariant&) override { return false; }
  bool GetField(const std::string&, const std::string&, TVariant&) override { return false; }
  bool CallFunction(const std::string&, const std::vector<TVariant>&, TVariant&) override { return false; }
};

// The allocator keeps freed memory instead of giving it back to the kernel after each run: the figures per item
// are then the work's, not those of fresh page faults (tens of microseconds each on a virtual machine).
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// FormatFloat with a pattern of N zeros, with N zeros after "#,", FormatDateTime with N/5 times "yyyy ", and N/4
// texts 'ab' added up, all through the expression evaluator as a memo insert runs them.
void BM_FormatPattern(benchmark::State& State, const char* Kind) {
  KeepFreedMemory();
  const auto N = static_cast<size_t>(State.range(0));
  std::string Expression;
  if (std::string(Kind) == "zeros") Expression = "FormatFloat('" + std::string(N, '0') + "', 1234567.891)";
  if (std::string(Kind) == "thousands") Expression = "FormatFloat('#," + std::string(N, '0') + "', 1234567.891)";
  if (std::string(Kind) == "date") {
    std::string Pattern;
    while (Pattern.size() < N) Pattern += "yyyy ";
    Expression = "FormatDateTime('" + Pattern + "', 45000.5)";
  }
  if (std::string(Kind) == "texts") {
    Expression = "'ab'";
    while (Expression.size() < N) Expression += "+'ab'";
  }
  TNoContext Context;
  size_t Length = 0;
  for (auto _ : State) Length = std::get<std::string>(EvaluateReportExpression(Expression, Context)).size();
  State.counters["output"] = static_cast<double>(Length);
  PerItem(State, static_cast<int64_t>(N));
}
BENCHMARK_CAPTURE(BM_FormatPattern, zeros, "zeros")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatPattern, thousands, "thousands")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatPattern, date, "date")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatPattern, texts, "texts")->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A memo text of N characters wrapped in 100 pixels (over 200 characters a line) at the smallest font (1 pixel
// high) by the program's text measurer: words of 1 to 8 letters, or one word without blanks. measured counts the
// bytes measured per byte of the text.
void BM_WrapMemo(benchmark::State& State, bool Words) {
  KeepFreedMemory();
  const auto N = static_cast<size_t>(State.range(0));
  std::string Text;
  std::mt19937 Random(7);
  while (Text.size() < N) {
    if (Words) {
      Text.append(1 + Random() % 8, static_cast<char>('a' + Random() % 26));
      Text.push_back(' ');
    } else {
      Text.push_back(static_cast<char>('a' + Random() % 26));
    }
  }
  TReportFont Font;
  Font.Height = 1;
  // The program's measurer, counting the bytes it measures.
  class TCountingMeasurer final : public IReportMeasurer {
   public:
    TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Part) override {
      Bytes += static_cast<double>(Part.size());
      return Qt.TextExtent(Font, Part);
    }
    double Ascent(const TReportFont& Font) override { return Qt.Ascent(Font); }
    TQtReportMeasurer Qt;
    double Bytes = 0;
  } Measurer;
  size_t Lines = 0;
  for (auto _ : State) Lines = WrapReportText(Measurer, Font, Text, 100, true).size();
  State.counters["lines"] = static_cast<double>(Lines);
  State.counters["measured"] = Measurer.Bytes / static_cast<double>(State.iterations());
  PerItem(State, static_cast<int64_t>(N));
}
BENCHMARK_CAPTURE(BM_WrapMemo, words, true)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WrapMemo, one_word, false)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Preparing N rows of an empty band (no height, no objects), as a template of many such bands asks.
void BM_PrepareEmptyRows(benchmark::State& State) {
  KeepFreedMemory();
  TReport Report;
  std::string Error;
  LoadReportTemplate(Report,
                     "<QVReport version=\"1\"><Page name=\"P\"><Band kind=\"MasterData\" name=\"B\" rowCount=\"" +
                         std::to_string(State.range(0)) + "\"/></Page></QVReport>",
                     Error);
  TFixedReportMeasurer Measurer;
  for (auto _ : State) {
    TPreparedReport Prepared;
    PrepareReport(Report, Measurer, Prepared, Error);
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_PrepareEmptyRows)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
double StatusKiB(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field + ":", 0) == 0) {
      std::istringstream Value(Line.substr(Field.size() + 1));
      double KiB = 0;
      Value >> KiB;
      return KiB;
    }
  return 0;
}

// Starts a new peak of resident memory at the present size; false where the kernel does not let the process
// reset it.
bool ResetPeakResident() {
  std::ofstream ClearRefs("/proc/self/clear_refs");
  ClearRefs << "5";
  ClearRefs.flush();
  return ClearRefs.good();
}

// A report of one memo holding a text of N characters without a blank, prepared with the program's text measurer
// and written as PDF: 5 pixels wide and stretching (a line a character, so that the page holds only the first few
// dozen of them), or autosized with a line break after every character (its width is that of the widest line, so
// every line is measured). items counts the primitives of the prepared pages, measured the characters measured in
// a run, extra_MB the peak resident memory of the runs above the resident memory before them.
void BM_LongMemoText(benchmark::State& State, bool AutoSize) {
  const auto N = static_cast<size_t>(State.range(0));
  std::string Text;
  Text.reserve(N);
  std::mt19937 Random(11);
  while (Text.size() < N) {
    Text.push_back(static_cast<char>('a' + Random() % 26));
    if (AutoSize) Text.push_back('\n');
  }
  class TCountingMeasurer final : public IReportMeasurer {
   public:
    TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Part) override {
      Bytes += static_cast<double>(Part.size());
      return Qt.TextExtent(Font, Part);
    }
    double Ascent(const TReportFont& Font) override { return Qt.Ascent(Font); }
    TQtReportMeasurer Qt;
    double Bytes = 0;
  } Measurer;
  const std::string Pdf = bench::BenchFolder() / "long-memo.pdf";
  const bool PeakReset = ResetPeakResident();
  const double BeforeKiB = StatusKiB("VmRSS");
  size_t Items = 0;
  for (auto _ : State) {
    TReport Report;
    auto Band = std::make_unique<TReportBand>();
    Band->Kind = TReportBandKind::bkReportTitle;
    auto Memo = std::make_unique<TReportMemo>();
    Memo->SetName("Memo1");
    Memo->Width = 5;
    Memo->Height = 20;
    Memo->Stretch = !AutoSize;
    Memo->AutoSize = AutoSize;
    Memo->Text = Text;
    Band->Objects.push_back(std::move(Memo));
    Report.Pages()[1]->Bands.push_back(std::move(Band));
    TPreparedReport Prepared;
    std::string Error;
    if (!PrepareReport(Report, Measurer, Prepared, Error) || !ExportReportToPdf(Prepared, Pdf, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    Items = 0;
    for (const auto& Page : Prepared.Pages()) Items += Page.Items.size();
  }
  const double PeakKiB = StatusKiB("VmHWM");
  State.counters["items"] = static_cast<double>(Items);
  State.counters["measured"] = Measurer.Bytes / static_cast<double>(State.iterations());
  if (PeakReset) State.counters["extra_MB"] = (PeakKiB - BeforeKiB) / 1024;
}
BENCHMARK_CAPTURE(BM_LongMemoText, stretching, false)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongMemoText, autosized, true)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A 4000 x 4000 drawing as a PNG of a few hundred kilobytes: rings over a gradient.
std::string LargePng(int Seed) {
  QImage Image(4000, 4000, QImage::Format_ARGB32);
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < Image.width(); ++X) Line[X] = qRgba(X / 16, Y / 16, Seed * 40, 255);
  }
  QPainter Painter(&Image);
  Painter.setRenderHint(QPainter::Antialiasing);
  for (int R = 100; R < 2000; R += 150) Painter.drawEllipse(QPoint(2000, 2000), R, R);
  Painter.end();
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes.toStdString();
}

// The preview of a template with N pictures of 4000 x 4000 pixels (64 MB each decoded; two are the most a
// template may hold): read, prepared, and the page shown at 100 % and at 200 %. peak_MB is the process's peak
// resident memory, extra_MB that peak above the resident memory before the template was read; template_MB the
// template's size.
void BM_PreviewLargePictures(benchmark::State& State) {
  std::string Objects;
  for (int64_t I = 0; I < State.range(0); ++I) {
    Objects += "<Picture name=\"P" + std::to_string(I) + "\" top=\"" + std::to_string(I * 300) +
               "\" width=\"300\" height=\"300\">" + EncodeReportBase64(LargePng(static_cast<int>(I))) + "</Picture>";
  }
  const std::string Template = "<QVReport version=\"1\"><Page name=\"P\"><Band kind=\"ReportTitle\" name=\"B\">" +
                               Objects + "</Band></Page></QVReport>";
  const bool PeakReset = ResetPeakResident();
  const double BeforeKiB = StatusKiB("VmRSS");
  for (auto _ : State) {
    TReport Report;
    std::string Error;
    if (!LoadReportTemplate(Report, Template, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    TQtReportMeasurer Measurer;
    TPreparedReport Prepared;
    PrepareReport(Report, Measurer, Prepared, Error);
    TFrmReportPreview Preview(Prepared);
    Preview.resize(1000, 1200);
    Preview.show();
    QApplication::processEvents();
    Preview.PagePanel->grab();
    const int Double = Preview.CbZoom->findData(200);
    if (Double >= 0) Preview.CbZoom->setCurrentIndex(Double);
    Preview.PagePanel->grab();
  }
  const double PeakKiB = StatusKiB("VmHWM");
  State.counters["template_MB"] = static_cast<double>(Template.size()) / (1024 * 1024);
  State.counters["peak_MB"] = PeakKiB / 1024;
  if (PeakReset) State.counters["extra_MB"] = (PeakKiB - BeforeKiB) / 1024;
}
BENCHMARK(BM_PreviewLargePictures)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }
