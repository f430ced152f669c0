// The printed screen: the window's picture with a caption strip below it, scaled to 98 % of
// the page and centred at the top.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPagedPaintDevice;

namespace quorvel {

// The caption printed below the screen.
inline constexpr const char* PrintCaptionText = "Printed with Quorvel, the sleep recording viewer";

// Where an image of ImageWidth x ImageHeight lands on a page of PageWidth x PageHeight:
// scaled by 0.98 / max(image width / page width, image height / page height), the size
// truncated, centred horizontally (integer division) and 10 pixels from the top.
QRect PrintPlacement(int ImageWidth, int ImageHeight, int PageWidth, int PageHeight);
// Image grown by the caption's height in Arial 12 plus 20 pixels: a white strip with the
// caption 2 pixels from the left and 5 below the picture.
QImage ImageWithCaption(const QImage& Image, const QString& Caption);
// Prints Image with its caption on one page of Device.
void PrintImage(const QImage& Image, QPagedPaintDevice& Device);

}  // namespace quorvel
