// Printing through a printer or, for a print into a file, through the writing module.
#include "platform/report/PrinterOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>

#include <string_view>

#include "foundation/FileWriter.h"

namespace quorvel {

// Hands the pages to Paint on one of two devices: the printer itself when it has no output file
// name, otherwise a PDF writer over a memory buffer. The bytes reach the file only after Paint has
// succeeded, so a drawing failure returns before the file is touched.
bool PrintPages(QPrinter& Printer, const TPrintPages& Paint, std::string& Error, const TProtectedFiles& Inputs) {
  Error.clear();
  const std::string FileName = Printer.outputFileName().toStdString();
  if (FileName.empty()) return Paint(Printer, Printer.resolution(), Error);
  QByteArray Bytes;
  {
    // The inner block destroys the PDF writer and the buffer before Bytes is read.
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QPdfWriter Pdf(&Buffer);
    Pdf.setResolution(Printer.resolution());
    QPageLayout Layout = Printer.pageLayout();
    if (Printer.fullPage()) Layout.setMode(QPageLayout::FullPageMode);
    Pdf.setPageLayout(Layout);
    Pdf.setTitle(Printer.docName());
    Pdf.setCreator(Printer.creator());
    if (!Paint(Pdf, Pdf.resolution(), Error)) {
      // A reason given by Paint is kept; this text only fills an empty one.
      if (Error.empty()) Error = "Cannot write file \"" + FileName + "\": the pages could not be drawn";
      return false;
    }
  }
  return WriteWholeFile(FileName, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())), Error,
                        ChosenNameOptions(Inputs));
}

}  // namespace quorvel
