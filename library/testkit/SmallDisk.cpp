// Small memory file systems for tests of full and read-only disks.
#include "testkit/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace quorvel::testsupport {

TSmallDisk::TSmallDisk(int64_t Bytes, bool ReadOnly) {
  const std::string Options = "size=" + std::to_string(Bytes) + ",mode=0777";
  if (::mount("tmpfs", FFolder.Path().c_str(), "tmpfs", ReadOnly ? MS_RDONLY : 0, Options.c_str()) != 0) {
    FWhy = "no small disk can be mounted here: " + std::string(std::strerror(errno));
    return;
  }
  FMounted = true;
}

TSmallDisk::~TSmallDisk() {
  // Lazily, so that a file a failed test left open does not keep the folder from going.
  if (FMounted) ::umount2(FFolder.Path().c_str(), MNT_DETACH);
}

bool TSmallDisk::MakeReadOnly() {
  return FMounted && ::mount("tmpfs", FFolder.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace quorvel::testsupport
