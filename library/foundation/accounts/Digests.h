// Digests of texts: MD5 (the password digests of scorer accounts) and CRC-32 (the check
// value of an account line), both taken over the Windows-1252 bytes of a text, so that
// digests stored by earlier versions of the program keep verifying; and the program's
// reversible text scrambler.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

using TMD5Digest = std::array<uint8_t, 16>;

// The MD5 digest of the Windows-1252 bytes of Text.
TMD5Digest MD5String(std::string_view Text);
// 32 lower-case hexadecimal digits, byte after byte, high digit first.
std::string MD5DigestToHex(const TMD5Digest& Digest);

// The CRC-32 (reflected polynomial EDB88320 hex) of the Windows-1252 bytes of Text,
// with the register starting at FFFFFFFF hex and no final inversion: the empty text
// gives FFFFFFFF hex. Every byte is covered, however long the text.
uint32_t CRC32String(std::string_view Text);

// Scrambles the printable ASCII characters of Text with a generator seeded by Seed;
// other bytes stay as they are (so UTF-8 stays UTF-8 and no line break appears). The
// same call on the result gives Text back. The generator is the call's own: the
// process-wide random numbers are neither used nor disturbed.
std::string ScrambleText(std::string_view Text, uint32_t Seed);

}  // namespace quorvel
