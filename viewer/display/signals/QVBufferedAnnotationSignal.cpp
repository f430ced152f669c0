// The screen's annotation signal: bar texts without their hidden tag.
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {

void TQVBufferedAnnotationSignal::DrawBarText(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                                              int32_t VAlign) {
  TCustomBufferedAnnotationSignal::DrawBarText(X, Y, StripAnnotationTag(Text), HAlign, VAlign);
}

}  // namespace quorvel
