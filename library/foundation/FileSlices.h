// Copying small slices that lie at a fixed stride through a file (the annotation bytes of
// each data record of a recording) without reading the bytes between them: the file is
// mapped read-only a window at a time and only the slices are copied out. A file that
// shrinks under the mapping (another program cuts it) makes the copy fail cleanly
// instead of ending the process.
#pragma once

#include <cstdint>

namespace quorvel {

// Copies Count slices of Length bytes, the first at Offset and each Stride bytes after
// the one before, from the open file Handle into Out (Count x Length bytes, slice after
// slice). False when a slice lies beyond the end of the file, the file cannot be mapped,
// or it turned out shorter than the slices while they were copied (the fault of the
// mapping is caught; Out then holds garbage). Any thread; the copy holds no lock.
bool CopyFileSlices(int Handle, int64_t Offset, int64_t Stride, int64_t Length, int64_t Count, uint8_t* Out);

// CopyFileSlices without its check of the file's size, for tests of the mapping's fault
// (slices beyond the end of the file fault as a file cut short under the copy does).
bool CopyMappedFileSlices(int Handle, int64_t Offset, int64_t Stride, int64_t Length, int64_t Count, uint8_t* Out);

}  // namespace quorvel
