// Streams handed to a recording file instead of its file on disk, for the tests and fuzz targets that work on
// bytes in memory or on a stream that misbehaves on purpose.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "foundation/Exceptions.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFMemoryStream.h"

namespace quorvel::testsupport {

// A memory stream holding a copy of Bytes, positioned at its start.
std::unique_ptr<TEDFMemoryStream> MemoryStreamOf(std::string_view Bytes);

// Every opening of File gets a new stream from Make() (a std::unique_ptr to a TStream), owned by the file.
template <class TMake>
void SupplyStreams(TCustomBaseEDFFile& File, TMake Make) {
  File.OnCreateStream = [Make = std::move(Make)](TCustomBaseEDFFile&, TStream*& Stream, bool& Owns) mutable {
    Stream = Make().release();
    Owns = true;
  };
}

// The first opening of File gets Stream, owned by the file from then on; a later opening raises EProgram.
// Returns the stream, for the test to steer.
template <class TStreamClass>
TStreamClass* SupplyStream(TCustomBaseEDFFile& File, std::unique_ptr<TStreamClass> Stream) {
  TStreamClass* Result = Stream.get();
  auto Pending = std::make_shared<std::unique_ptr<TStreamClass>>(std::move(Stream));
  SupplyStreams(File, [Pending]() -> std::unique_ptr<TStream> {
    if (!*Pending) throw EProgram("the test stream was handed to its file once already");
    return std::move(*Pending);
  });
  return Result;
}

}  // namespace quorvel::testsupport
