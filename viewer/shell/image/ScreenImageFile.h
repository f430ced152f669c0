// The screen image as a file: the picture encoded after the name's extension and written through the writing module
// as a name the user chose. The one writer of screen pictures: the menu's "save screen image" and the pictures an
// unattended start takes (QUORVEL_SCREENSHOT) of the main window and of a box shown before it.
#pragma once

#include <QImage>

#include <string>

#include "foundation/FileOperations.h"

namespace quorvel {

// Writes Image to FileName: JPEG for ".jpg" and ".jpeg", BMP for ".bmp", GIF for ".gif" (any letter case), PNG for
// any other name. The file is replaced whole or not at all (WriteWholeFile with ChosenNameOptions(Inputs)): a name
// that stands for an open recording, one of the program's own files (settings, log, report template) or one of
// Inputs, by any spelling or link, is refused before anything is made. False with Error saying why.
bool WriteScreenImage(const QImage& Image, const std::string& FileName, std::string& Error,
                      const TProtectedFiles& Inputs = {});

}  // namespace quorvel
