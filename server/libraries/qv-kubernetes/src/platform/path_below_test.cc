/*
 * Runs the same tree and paths as the locate_path test, here for path_below, which gives only the
 * path below repo. Paths that end outside repo, and walks that cannot finish, both give none.
 * Paths below repo give the rest of the path as spelt, and an empty path for repo itself.
 */
#include "platform/path_below.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// <t>/repo/variant/resources/kupgrade leads out to <t>/outside; <t>/builds
// is the caller's link to <t>; <t>/into is the caller's link into the
// repository; repo/inner leads to a folder inside the repository.
TEST(PathBelow, DecidesOnTheFoldersThePathOpens) {
  const TempFolder folder;
  const fs::path t = folder.path();
  const fs::path repo = folder.make_folder("repo");
  folder.make_folder("repo/variant/resources");
  folder.make_folder("repo/sub");
  folder.make_folder("outside/tree");
  fs::create_symlink(t / "outside", repo / "variant/resources/kupgrade");
  fs::create_symlink("sub", repo / "inner");
  fs::create_symlink(t, t / "builds");
  fs::create_symlink("repo/variant", t / "into");
  fs::create_symlink("loop", t / "loop");
  struct Case {
    std::string path;  // below <t>, or absolute
    std::optional<std::string> below;
  };
  // "repo/.." climbs from repo itself to <t> and so is none. "repo" alone gives the empty path,
  // printed as "".
  const Case cases[] = {
      {"repo", ""},
      {"repo/variant/resources/kupgrade", "variant/resources/kupgrade"},
      {"builds/repo/variant/resources/kupgrade", "variant/resources/kupgrade"},
      {"builds/builds/./repo//variant/resources/kupgrade/tree", "variant/resources/kupgrade/tree"},
      {"repo/../repo/variant/resources/kupgrade", "variant/resources/kupgrade"},
      {"outside/../builds/repo/sub/../variant", "variant"},
      {"into/resources/kupgrade", "variant/resources/kupgrade"},
      {"repo/inner/../variant", "inner/../variant"},
      {"repo/variant/missing/../x", "variant/missing/../x"},
      {"repo/..", std::nullopt},
      {"repo/sub/../../outside/tree", std::nullopt},
      {"outside/tree", std::nullopt},
      {"builds/outside", std::nullopt},
      {"missing/repo", std::nullopt},
      {"loop/repo", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<fs::path> found = path_below(t / c.path, repo);
    // Comparing presence first prints what came back when the answer is wrong.
    ASSERT_EQ(found.has_value(), c.below.has_value()) << (found ? found->string() : "none");
    if (found) EXPECT_EQ(found->string(), *c.below);
  }
  // A relative path is none, and so is a folder that does not exist.
  EXPECT_EQ(path_below("repo/variant", repo), std::nullopt);
  EXPECT_EQ(path_below(repo / "variant", t / "missing"), std::nullopt);
}

}  // namespace
}  // namespace platform
