// A folder of one test's own for the files it makes: made new in the temporary folder ($TMPDIR,
// else /tmp) under a name no other test or run has, and removed with all it holds when the test
// ends, also when the test took the permissions off something inside. The name is made from a
// label and random characters, never from the test's name: a parameterised test's name holds a
// '/', which would make a folder inside a folder and leave the outer one behind.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace norvane::test {

class ScratchFolder {
 public:
  // `label` names the folder's kind, for a person who finds one: norvane-LABEL-XXXXXX.
  explicit ScratchFolder(std::string_view label) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/norvane-" +
                          std::string(label) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot make the scratch folder " + pattern);
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    // A folder without write or search permission keeps what it holds: give them back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::error_code ignored;
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    error.clear();
    std::filesystem::remove_all(path_, error);
    if (error) {
      ADD_FAILURE() << "the scratch folder " << path_.string()
                    << " could not be removed: " << error.message();
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` inside the folder.
  std::string Path(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace norvane::test
