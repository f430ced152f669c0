// The report layer against its yardstick, both timed in one run and reported as medians with their ratio (ours /
// yardstick): a report of 5,000 rows of four columns (about 150 A4 pages) prepared from its template, every cell
// measured, and exported as PDF, against plain QPainter drawing the same texts at the same places into a
// QPdfWriter set alike (300 dpi, A4, lossless images). Target: within 1.5x.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportQtMeasurer.h"
#include "report/engine/ReportEngine.h"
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

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QGuiApplication>(argc, argv); }
