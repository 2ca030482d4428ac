/*
 * Builds a temporary tree with links out of, into and around a repository folder, plus a link to
 * itself. It checks where locate_path says each path ends. Below repo, the expected path is the
 * rest as spelt; outside it, the expected path is the folder reached with every link resolved.
 * Relative paths, walks that cannot finish and a missing folder give none.
 */
#include "platform/located_path.h"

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
TEST(LocatePath, DecidesOnTheFoldersThePathOpens) {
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
  // The self-link puts "loop" back in front of the pending components each time it is followed.
  // After kMaxLinks follows the walk gives up.
  fs::create_symlink("loop", t / "loop");
  struct Case {
    std::string path;  // below <t>
    bool below;
    std::string where;  // below the repository, or below <t> outside it
  };
  // Below repo the walk stops at the first link or missing name. So "kupgrade", though it leads
  // out, counts as below. "inner/../variant" and "missing/../x" stay as spelt. "sub/.." climbs
  // back within repo.
  const Case cases[] = {
      {"repo", true, ""},
      {"repo/variant/resources/kupgrade", true, "variant/resources/kupgrade"},
      {"builds/repo/variant/resources/kupgrade", true, "variant/resources/kupgrade"},
      {"builds/builds/./repo//variant/resources/kupgrade/tree", true, "variant/resources/kupgrade/tree"},
      {"repo/../repo/variant/resources/kupgrade", true, "variant/resources/kupgrade"},
      {"outside/../builds/repo/sub/../variant", true, "variant"},
      {"into/resources/kupgrade", true, "variant/resources/kupgrade"},
      {"repo/inner/../variant", true, "inner/../variant"},
      {"repo/variant/missing/../x", true, "variant/missing/../x"},
      {"repo/../outside", false, "outside"},
      {"repo/sub/../../outside/tree", false, "outside/tree"},
      {"outside/tree", false, "outside/tree"},
      {"builds/outside", false, "outside"},
  };
  // Outside paths come from the system's name for an open folder, with links resolved. <t> may
  // itself lie under a link, hence canonical.
  const fs::path real = fs::canonical(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<LocatedPath> found = locate_path(t / c.path, repo);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->below, c.below);
    EXPECT_EQ(found->path, c.below ? fs::path(c.where) : real / c.where);
  }
  // The three cases are a missing component outside repo, the self-link, and a relative path.
  for (const fs::path& unwalkable : {t / "missing/repo", t / "loop/repo", fs::path("repo/variant")}) {
    SCOPED_TRACE(unwalkable);
    EXPECT_FALSE(locate_path(unwalkable, repo).has_value());
  }
  EXPECT_FALSE(locate_path(repo / "variant", t / "missing").has_value());
}

}  // namespace
}  // namespace platform
