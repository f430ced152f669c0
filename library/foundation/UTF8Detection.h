// Whether a byte text reads differently as UTF-8 than in the system code page,
// and its wide form for display. Annotation texts and signal labels arrive as
// bytes that may be UTF-8 (EDF+ annotations are) or Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The length (1 to 4) of the well-formed UTF-8 sequence at Text[Index], with its code
// point in CodePoint; 0 when the bytes there form none (a stray continuation byte, a
// cut sequence, an overlong form, a surrogate, a value above U+10FFFF).
size_t DecodeUTF8Char(std::string_view Text, size_t Index, char32_t& CodePoint);

// The UTF-8 decoding of Text into UTF-16, limited to sequences of one to three
// bytes (the Basic Multilingual Plane). Any byte of 80 hex or above that does
// not start a complete, well-formed sequence (continuation bytes 10xxxxxx, no
// overlong form, no surrogate) makes the whole result empty.
std::u16string DecodeUTF8BMP(std::string_view Text);

// True when the UTF-8 decoding of Text differs from its Windows-1252
// conversion: a valid UTF-8 text with a multi-byte character, or a text with a
// byte of 80 hex or above that is not valid UTF-8. False for "" and for ASCII.
bool IsUTF8(std::string_view Text);

// The UTF-8 decoding of Text; when that is empty and FallbackToAnsi is set, the
// Windows-1252 conversion instead. "" gives "".
std::u16string UTF8ToWideString(std::string_view Text, bool FallbackToAnsi);

}  // namespace quorvel
