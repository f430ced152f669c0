// Reads the compiled-in scoring texts (see UserAnnotationResources.h).
#include "viewer/shell/scoring/UserAnnotationResources.h"

#include <QFile>
#include <QString>

#include <array>
#include <utility>

namespace quorvel {

namespace {

// Hands out texts compiled into the program: a linear search of this table turns a name into a Qt
// resource path whose file is read whole.
constexpr std::array<std::pair<const char*, const char*>, 3> Resources = {{
    {"XSDUserAnnotations", ":/UserAnnotations/XSDUserAnnotations.xsd"},
    {"XMLDefaultRKUserAnnotations", ":/UserAnnotations/XMLDefaultRKUserAnnotations.xml"},
    {"XMLDefaultAASMUserAnnotations", ":/UserAnnotations/XMLDefaultAASMUserAnnotations.xml"},
}};

}  // namespace

std::string UserAnnotationResourceText(const std::string& Name) {
  for (const auto& [Key, Path] : Resources) {
    // Compares characters, not pointers, since Name is a std::string; case counts.
    if (Name != Key) continue;
    QFile File(QString::fromLatin1(Path));
    // A resource that cannot be opened gives the same empty text as an unknown name.
    if (!File.open(QIODevice::ReadOnly)) return {};
    return File.readAll().toStdString();
  }
  return {};
}

std::string DefaultUserAnnotationsResource(int32_t ScoringMethod) {
  return ScoringMethod == 1 ? "XMLDefaultAASMUserAnnotations" : "XMLDefaultRKUserAnnotations";
}

}  // namespace quorvel
