// Whether an output may be written at a name, decided by looking only: nothing is created, opened or removed
// there. So a symbolic link at the name is neither followed into a new empty file nor deleted, and a FIFO or a
// device is never opened (an open would wait for a reader, or reach the device).
#pragma once

#include <string>

namespace quorvel {

// Why no output can be written at Name, worded to follow "cannot be written there: "; empty when one can. Name
// is followed through symbolic links as writing the file follows them (FollowLinks; a link that leads nowhere
// stands for the file it names, a link that cannot be followed is refused with the system's reason): what stands there
// must be a plain file or nothing, and the folder the file would be in must exist and be writable.
std::string OutputNameProblem(const std::string& Name);

inline bool CanWriteOutputName(const std::string& Name) { return OutputNameProblem(Name).empty(); }

}  // namespace quorvel
