// The tests' scratch folder: a new one each time, in $TMPDIR, and gone afterwards with all it
// held, folders whose permissions a test took away among them.
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace norvane::test {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsNewInTheTemporaryFolderAndGoneWithAllItHeld) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path temporary = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  fs::path first, second;
  {
    ScratchFolder a("scratch-test");
    ScratchFolder b("scratch-test");
    first = a.path();
    second = b.path();
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::canonical(first.parent_path()), fs::canonical(temporary));
    EXPECT_EQ(first.filename().string().rfind("norvane-scratch-test-", 0), 0u) << first;
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_EQ(a.Path("x.bin"), (first / "x.bin").string());

    fs::create_directories(a.Path("locked/inner"));
    std::ofstream(a.Path("locked/inner/file")) << "kept";
    fs::permissions(a.Path("locked/inner"), fs::perms::none);
    fs::permissions(a.Path("locked"), fs::perms::none);
    fs::create_symlink("/", a.Path("root"));  // followed by nothing: a link is removed as a link
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists("/"));
}

}  // namespace
}  // namespace norvane::test
