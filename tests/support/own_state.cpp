// Linked into every test program: folders of its own for the state, configuration and cache
// that the programs under test and Qt keep per user (XDG_STATE_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME), made when the program starts and removed when it ends, so that no test writes
// into the user's update history or settings. CTest runs each case as a process of its own, so
// each case has its own folders; the programs a test starts inherit them. A test program that
// replaces itself (the umockdev tests exec umockdev-wrapper, which starts them again) finds the
// folder of its first start and takes it over.
#include <stdlib.h>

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
    setenv(kOwnFolder, folder.c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  }
  ~OwnFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
};

const OwnFolders ownFolders;

}  // namespace
