// The built-in texts of manual scoring compiled into the program: the user-annotations
// schema ("XSDUserAnnotations") and the default annotation lists of the two scoring methods
// ("XMLDefaultRKUserAnnotations", "XMLDefaultAASMUserAnnotations"). The Qt resource system
// holds them; callers get plain texts.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// The text of the named resource; empty for a name that is none of the three.
std::string UserAnnotationResourceText(const std::string& Name);
// The name of the default list of a scoring method: AASM for 1, R&K for any other.
std::string DefaultUserAnnotationsResource(int32_t ScoringMethod);

}  // namespace quorvel
