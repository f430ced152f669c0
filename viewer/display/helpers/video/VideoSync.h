// Preparing a video to run in step with a recording: the name of its copy, built from the
// recording's name and the video's start so that the video list reads the start back, the
// range of leading characters taken from the recording's name, the overlap test of a video
// with a recording, and the block copy of the video file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/HPDateTime.h"

namespace quorvel {

// The fewest leading characters of a recording's name that a copy's name takes.
inline constexpr int32_t DefaultVideoSyncLeadingCharacters = 10;
// The size of one block of CopyVideoFile in bytes.
inline constexpr int64_t VideoCopyBlockBytes = 1 << 20;

// The largest number of leading characters for the recording RecordingName: the length of its
// base name, but at least one above the default.
int32_t VideoSyncMaxLeadingCharacters(const std::string& RecordingName);

// The start as it appears in a copy's name: "13-DEC-2026 22h15m30.250s", the milliseconds
// (three digits, cut, not rounded) left out when they are 0. Empty for an empty Start.
std::string VideoSyncStartText(const IHPDateTime& Start);

// The copy's full name: Folder joined with the first Leading characters of the recording's
// base name, a blank, VideoSyncStartText(Start) and the video's extension. Empty when a name
// is missing or Start is empty.
std::string VideoSyncOutputName(const std::string& Folder, const std::string& RecordingName, int32_t Leading,
                                const IHPDateTime& Start, const std::string& VideoName);

// Whether the video from VideoStart lasting DurationMs shares an instant with the period
// RecordingStart .. RecordingEnd (bounds included). False when a time is empty or the
// duration is not positive.
bool VideoOverlapsRecording(const IHPDateTime& VideoStart, int32_t DurationMs, const IHPDateTime& RecordingStart,
                            const IHPDateTime& RecordingEnd);

enum class TVideoCopyResult { Copied, Cancelled, Failed };

// Copies Source to Target in blocks of VideoCopyBlockBytes. The bytes go to a new temporary
// file beside Target, which replaces Target only when every block was written and flushed,
// so a failed or cancelled copy leaves an existing Target as it was. Progress(Done, Total)
// is called after each block (bytes); false from it cancels. A Target that is Source itself
// fails. Failed comes with the system's reason in Reason. Never raises.
TVideoCopyResult CopyVideoFile(const std::string& Source, const std::string& Target,
                               const std::function<bool(int64_t Done, int64_t Total)>& Progress, std::string& Reason);

}  // namespace quorvel
