// The system code page ("ANSI") of the program's byte texts: Windows-1252,
// converted with our own table so that the result never depends on the
// machine's locale.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The UTF-16 code unit of a Windows-1252 byte. The five bytes the code page
// leaves undefined (81, 8D, 8F, 90, 9D hex) map to the control characters of
// the same code.
char16_t AnsiCharToWide(char C);
// A Windows-1252 text as UTF-16 and as UTF-8.
std::u16string AnsiToWideString(std::string_view S);
std::string AnsiToUTF8(std::string_view S);
// The Windows-1252 bytes of a UTF-8 text: each well-formed UTF-8 sequence becomes the
// byte of its character ("?" when the code page has none); a byte that starts no
// well-formed sequence is taken as a Windows-1252 byte already and kept, so a text that
// still holds code-page bytes comes through unchanged.
std::string UTF8ToAnsi(std::string_view S);

}  // namespace quorvel
