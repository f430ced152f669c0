// The text form of prepared pages.
#include "report/engine/PreparedReport.h"

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {

// These words become part of Dump's output, so renaming one changes every dump that holds such an
// item.
const char* PreparedKindName(TPreparedKind Kind) {
  switch (Kind) {
    case TPreparedKind::pkText: return "text";
    case TPreparedKind::pkLine: return "line";
    case TPreparedKind::pkFrame: return "frame";
    case TPreparedKind::pkFill: return "fill";
    case TPreparedKind::pkImage: return "image";
    case TPreparedKind::pkPolyline: return "polyline";
  }
  return "";
}

// English settings keep the decimal mark a point, as Dump already separates the four numbers with
// commas.
std::string Number(double Value) { return FormatFloatFixed(Value, 1, EnglishFormatSettings()); }

}  // namespace

std::string TPreparedReport::Dump() const {
  std::string Text;
  for (size_t Page = 0; Page < FPages.size(); ++Page) {
    for (const auto& Item : FPages[Page].Items) {
      // Pages count from 1 here: a text "Hi" at 10, 20 sized 30 by 15 on FPages[0] gives `1 text
      // 10.0,20.0,30.0,15.0 "Hi"`.
      Text += std::to_string(Page + 1) + " " + PreparedKindName(Item.Kind) + " " + Number(Item.Rect.Left) + "," +
              Number(Item.Rect.Top) + "," + Number(Item.Rect.Width) + "," + Number(Item.Rect.Height);
      if (Item.Kind == TPreparedKind::pkText) Text += " \"" + Item.Text + "\"";
      // Only the number of points is written, so a curve whose points move within the same Rect
      // dumps the same.
      if (Item.Kind == TPreparedKind::pkPolyline) Text += " " + std::to_string(Item.Points.size()) + " points";
      Text += "\n";
    }
  }
  return Text;
}

}  // namespace quorvel
