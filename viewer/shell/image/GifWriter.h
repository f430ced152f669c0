// A small GIF writer (GIF89a, one image, a global palette of up to 256 colours, LZW
// compressed), for the screen image: Qt reads GIF but does not write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// The GIF bytes of a Width x Height picture of palette indices (row by row). Palette holds
// 0x00RRGGBB colours, 1 to 256 of them; every index must be below its size. Raises
// EProgram for sizes outside 1..65535, an empty or too large palette, a wrong
// number of indices or an index outside the palette.
std::vector<uint8_t> EncodeGif(int32_t Width, int32_t Height, const std::vector<uint32_t>& Palette,
                               const std::vector<uint8_t>& Indices);

}  // namespace quorvel
