// Printing on a printer that a print dialog set up. A print into a file (the dialog's "Print to File (PDF)") is not
// left to the printer, which would open the name itself: the pages go into a PDF in memory, written by the writing
// module as a name the user chose, so that a print never replaces an open recording or one of the program's own
// files and a failed print leaves the old file whole.
#pragma once

#include <functional>
#include <string>

#include "foundation/FileOperations.h"

class QPagedPaintDevice;
class QPrinter;

namespace quorvel {

// Draws the pages on a device at Resolution dots per inch; false when it could not (Error then says why).
using TPrintPages = std::function<bool(QPagedPaintDevice& Device, int Resolution, std::string& Error)>;

// Paint on Printer, or, when Printer prints into a file, on a PDF of Printer's page layout, resolution and document
// name, written to that file by WriteWholeFile with ChosenNameOptions(Inputs): the file is refused, as every name the
// user chose is, when it stands for one of Inputs (what the printed pages were made from), a file open in the
// program or one of the program's own files. False with Error when nothing was printed.
bool PrintPages(QPrinter& Printer, const TPrintPages& Paint, std::string& Error, const TProtectedFiles& Inputs = {});

}  // namespace quorvel
