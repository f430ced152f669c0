// What the conformance checker says about a file a test wrote: the tests of the programs that
// write recordings (exports, consensus, scoring files, analysis outputs) expect nothing.
#pragma once

#include <string>
#include <vector>

namespace quorvel::testsupport {

// Every message of a header and signal-range check of the file at Path, as "code: text"
// lines; a file whose reserved field begins with "EDF+" is checked as EDF+, others as EDF.
// Empty when the checker finds nothing to say.
std::vector<std::string> CheckerFindings(const std::string& Path);

}  // namespace quorvel::testsupport
