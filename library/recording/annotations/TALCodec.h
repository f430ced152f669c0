// The codec of time-stamped annotation lists (TALs), the text form in which EDF+ keeps
// annotations inside the samples of its "EDF Annotations" signals: parsing the bytes of
// one record and annotation signal into an annotation list's block, and writing them
// back. Numbers are written in fixed notation with "." whatever the user's locale.
#pragma once

#include "recording/annotations/EDFplusAnnotation.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// Parses the TAL bytes of one annotation signal into Block and its list. Signal 0 is
// parsed first for every record and clears the block's TAL errors; parsing stops at
// the first TAL that cannot be read, and the result is false then or when the bytes end
// without a terminating 0. The block becomes loaded and not modified.
bool ParseTALBlock(TEDFPlusAnnotationDataBlock& Block, const uint8_t* Bytes, int32_t Count, int32_t AnnotationSignal);

// Reads a TAL number: an optional sign and a decimal number with "." as decimal point and
// an optional exponent, the whole text, whatever the user's locale. False when the text
// is no such number or its value is not finite. The value is the correctly rounded one
// in extended precision.
bool ParseTALNumber(std::string_view Text, long double& Value);

// Writes the TALs of Block for one annotation signal into Buffer (Length bytes, the
// rest filled with 0) and returns the number of bytes they need. With Buffer nullptr it
// only counts. A TAL that does not fit raises TAL error 3 and nothing more is written.
int32_t WriteTALBlock(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal);
// The bytes the TALs of Block need for the signal, or -1 when they cannot be written
// at all (the block's record failed to parse, an unknown record onset, an invalid text).
int32_t TALBytesNeeded(TEDFPlusAnnotationDataBlock& Block, int32_t AnnotationSignal);
// True when the TALs were written whole into Buffer: they fit, and nothing in the block
// prevents writing it.
bool WriteTALsToBuffer(TEDFPlusAnnotationDataBlock& Block, uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal);

// The TALs of Annotations in the order given, as the bytes of one record's annotation signal: for signal 0 the
// time-keeping TAL of RecordOnset first, then the annotations as WriteTALBlock writes a block's (equal onset and
// duration sharing one TAL). Written into Buffer (Length bytes, the rest filled with 0) when it is given, else only
// counted. Returns the bytes they need (more than Length when they do not fit: nothing is then written past the
// last whole TAL), or -1 when one of them cannot be written at all (an invalid text, an onset or duration that is
// not finite, an unknown record onset on signal 0). For writers that lay annotations out over records themselves.
int32_t WriteAnnotationTALs(std::span<const TEDFPlusAnnotation* const> Annotations, long double RecordOnset,
                            uint8_t* Buffer, int32_t Length, int32_t AnnotationSignal);

// One TAL: the signed onset, byte 21 and the duration when it is positive, byte 20, the
// text and byte 20 (no terminating 0).
std::string FormatTAL(long double Onset, long double Duration, const std::string& Text);
// A number of seconds as a TAL writes it: fixed notation, at most Digits significant
// digits, no trailing zeros, "." as decimal point, "-" for negatives (never "-0").
std::string FormatTALNumber(long double Value, int Digits);
// The signed onset text of a TAL: "+" or "-" followed by FormatTALNumber.
std::string FormatTALOnset(long double Onset, int Digits);

}  // namespace quorvel
