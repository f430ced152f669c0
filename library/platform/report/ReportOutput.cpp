// PDF export and printing of prepared reports.
#include "platform/report/ReportOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>
#include <string_view>

#include "foundation/FileWriter.h"
#include "platform/report/PrinterOutput.h"
#include "platform/report/ReportRenderer.h"

namespace quorvel {

namespace {

// A4 when the page is A4 within a millimetre (96-dpi pixels are no whole millimetres), else its own size.
QPageSize PageSizeOf(const TPreparedPage& Page) {
  const QSizeF Millimetres(Page.Width * 25.4 / 96, Page.Height * 25.4 / 96);
  const QSizeF A4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
  if (std::fabs(Millimetres.width() - A4.width()) < 1 && std::fabs(Millimetres.height() - A4.height()) < 1) {
    return QPageSize(QPageSize::A4);
  }
  return QPageSize(Millimetres, QPageSize::Millimeter);
}

}  // namespace

bool ExportReportToPdf(const TPreparedReport& Prepared, const std::string& FileName, std::string& Error,
                       const TProtectedFiles& Inputs) {
  Error.clear();
  if (Prepared.Pages().empty()) {
    Error = "The report has no pages";
    return false;
  }
  // The pages are drawn into memory, then written as the file's whole new content by the file writer (a temporary
  // file renamed over it; a link at the name is followed, a pipe or device refused unopened).
  QByteArray Bytes;
  {
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QPdfWriter Writer(&Buffer);
    Writer.setResolution(ReportPdfDotsPerInch);
    Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    Writer.setPageSize(PageSizeOf(Prepared.Pages().front()));
    QPainter Painter;
    if (!Painter.begin(&Writer)) {
      Error = "Cannot write \"" + FileName + "\"";
      return false;
    }
    TReportRenderer Renderer;
    for (size_t Index = 0; Index < Prepared.Pages().size(); ++Index) {
      if (Index > 0) {
        Writer.setPageSize(PageSizeOf(Prepared.Pages()[Index]));
        Writer.newPage();
      }
      Renderer.DrawPage(Painter, Prepared.Pages()[Index], ReportPdfDotsPerInch);
    }
    Painter.end();
  }
  // The PDF's name is the user's: never an input, an open recording nor one of the program's own files.
  return WriteWholeFile(FileName, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())), Error,
                        ChosenNameOptions(Inputs));
}

bool PrintPreparedReport(const TPreparedReport& Prepared, QPrinter& Printer, std::string& Error,
                         const TProtectedFiles& Inputs) {
  Error.clear();
  if (Prepared.Pages().empty()) {
    Error = "The report has no pages";
    return false;
  }
  int First = 1;
  int Last = Prepared.PageCount();
  if (Printer.printRange() == QPrinter::PageRange && Printer.fromPage() > 0) {
    First = std::max(1, Printer.fromPage());
    Last = std::min(Last, std::max(First, Printer.toPage()));
  }
  Printer.setFullPage(true);
  Printer.setPageSize(PageSizeOf(Prepared.Pages()[static_cast<size_t>(First - 1)]));
  // A print into a file goes through the writing module (PrintPages).
  return PrintPages(
      Printer,
      [&Prepared, First, Last](QPagedPaintDevice& Device, int Resolution, std::string& Why) {
        QPainter Painter;
        if (!Painter.begin(&Device)) {
          Why = "The printer cannot be used";
          return false;
        }
        TReportRenderer Renderer;
        for (int Page = First; Page <= Last; ++Page) {
          if (Page > First) Device.newPage();
          Renderer.DrawPage(Painter, Prepared.Pages()[static_cast<size_t>(Page - 1)], Resolution);
        }
        return Painter.end();
      },
      Error, Inputs);
}

bool ChooseReportPrinter(const TPreparedReport& Prepared, QPrinter& Printer, QWidget* Parent) {
  QPrintDialog Dialog(&Printer, Parent);
  Dialog.setMinMax(1, std::max(1, Prepared.PageCount()));
  return Dialog.exec() == QDialog::Accepted;
}

bool PrintPreparedReportWithDialog(const TPreparedReport& Prepared, QWidget* Parent, std::string& Error,
                                   const TProtectedFiles& Inputs) {
  QPrinter Printer(QPrinter::HighResolution);
  if (!ChooseReportPrinter(Prepared, Printer, Parent)) return false;
  return PrintPreparedReport(Prepared, Printer, Error, Inputs);
}

}  // namespace quorvel
