// The resources of the report computations, compiled into the library from viewer/resources by the build.
#pragma once

namespace quorvel {

// The schema of the answers document (viewer/resources/XSDReportKTQ.xsd).
extern const char XSDReportKTQ[];

}  // namespace quorvel
