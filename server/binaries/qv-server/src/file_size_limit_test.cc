// Runs `upgrade` and `digests --record` of the built program under a
// file-size limit, with SIGXFSZ at its default action, and checks that a
// write past the limit fails like any failed write: one error line, exit 1,
// the old file byte for byte and no temporary file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/error_line.h"
#include "test_support/folder_files.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/upgrade_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::files_below;
using test_support::Finished;
using test_support::GitRepository;
using test_support::run_program;
using test_support::upgrade_error_line;
using test_support::UpgradeTree;

constexpr std::size_t kLimit = 16 * 1024;

// Runs the program with `arguments` under a file-size limit of kLimit bytes.
Finished run_limited(std::vector<std::string> arguments) {
  return run_program({.arguments = std::move(arguments),
                      .launcher = {"/usr/bin/prlimit", "--fsize=" + std::to_string(kLimit), "--"}});
}

TEST(FileSizeLimit, AnUpgradeWritePastTheLimitIsAnErrorLineAndKeepsTheOldFile) {
  UpgradeTree tree;
  tree.spec("1.1", "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: replace}\n");
  tree.content("1.1", {{"configs/app.yaml", "app: '" + std::string(4 * kLimit, 'x') + "'\n"}});
  tree.profile({{"configs/app.yaml", "app: 1\n"}, {"pods/.keep", ""}, {"assets/.keep", ""}});
  const test_support::Files before = tree.profile_files();

  const Finished finished =
      run_limited({"upgrade", "--kupgrade", tree.kupgrade().string(), "--kprofile", tree.kprofile().string(),
                   "--version", "1.1"});
  EXPECT_EQ(finished.signal, std::nullopt);
  EXPECT_EQ(finished.code, 1);
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, upgrade_error_line(5357, "Could not write the upgraded file at '" +
                                                       (tree.kprofile() / "configs/app.yaml").string() +
                                                       "': File too large."));
  EXPECT_EQ(tree.profile_files(), before);
}

TEST(FileSizeLimit, ARecordPastTheLimitIsAnErrorLineAndKeepsTheOldDigests) {
  GitRepository repo;
  repo.release_small_kprofile("1.0.0");
  repo.write_inventory(
      "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n  - {version: 1.0.0, upgrader: false}\n");
  // Old digests past the limit: the parent wrote them, the limited run cannot.
  const std::string digests = "versions:\n  0.9.0: {eks: " + std::string(2 * kLimit, 'a') + "}\n";
  const fs::path document = repo.write_digests(digests);
  const test_support::Files before = files_below(repo.config());

  const Finished finished = run_limited({"digests", "--repository", repo.root().string(), "--record"});
  EXPECT_EQ(finished.signal, std::nullopt);
  EXPECT_EQ(finished.code, 1);
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, upgrade_error_line(5362, "Could not write the template digests at '" + document.string() +
                                         "': File too large."));
  EXPECT_EQ(files_below(repo.config()), before);
}

}  // namespace
