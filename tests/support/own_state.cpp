// Linked into every test program: folders of its own for the state, configuration, cache and
// runtime files that the programs under test and Qt keep per user (XDG_STATE_HOME,
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR), made when the program starts and removed
// when it ends, so that no test writes into the user's update history or settings and nothing is
// left in the temporary folder. CTest runs each case as a process of its own, so each case has
// its own folders; the programs a test starts inherit them and leave them to it. A test program
// that replaces itself (the umockdev tests exec umockdev-wrapper, which starts them again) hands
// the folders over (kHandedOver) to its next start, which then removes them in its place.
#include "tests/support/own_state.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kOwnFolder = "NORVANE_TEST_OWN_FOLDER";

struct OwnFolders {
  OwnFolders() {
    std::error_code error;
    if (const char* inherited = std::getenv(kOwnFolder);
        inherited != nullptr && std::filesystem::is_directory(inherited, error)) {
      folder = inherited;
      // A program this test started, or the same test started again by a death test, borrows
      // the folders; the start they were handed over to owns them.
      owner = std::getenv(norvane::test::kHandedOver) != nullptr;
      unsetenv(norvane::test::kHandedOver);
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/norvane-test-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(("cannot make the test's own folder " + pattern).c_str());
      std::abort();  // rather than let the tests write into the user's files
    }
    folder = pattern;
    owner = true;
    // Qt wants its runtime folder to be the user's alone.
    if (mkdir((folder + "/runtime").c_str(), 0700) != 0) {
      std::perror(("cannot make the test's runtime folder in " + folder).c_str());
      std::abort();
    }
    setenv(kOwnFolder, folder.c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  }
  ~OwnFolders() {
    if (!owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  bool owner = false;
};

const OwnFolders ownFolders;

}  // namespace
