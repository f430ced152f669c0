// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the test ends, plus small helpers to make files in it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::testsupport {

class TTempFolder {
 public:
  TTempFolder() {
    static std::atomic<int> Counter{0};
    FPath = std::filesystem::temp_directory_path() /
            ("quorvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code Ec;
    // Give back write permission first so that read-only leftovers go too.
    for (auto It = std::filesystem::recursive_directory_iterator(FPath, Ec);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ec)) {
      if (!It->is_symlink())
        std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     Ec);
    }
    std::filesystem::remove_all(FPath, Ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string Path() const { return FPath.string(); }
  // Path joined with a relative name.
  std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

  // Writes Content into the relative file Name (its folders are created).
  std::string MakeFile(const std::string& Name, const std::string& Content = "x") const {
    std::filesystem::path P = FPath / Name;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Content;
    return P.string();
  }
  std::string MakeFolder(const std::string& Name) const {
    std::filesystem::create_directories(FPath / Name);
    return (FPath / Name).string();
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace quorvel::testsupport
