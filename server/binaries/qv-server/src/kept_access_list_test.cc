// Runs `upgrade` and `digests --record` of the built program on files with
// and without a POSIX access control list, in folders with and without a
// default list, and checks that a file replaced whole keeps its list
// exactly, with its owner, group and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "test_support/access_lists.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/upgrade_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::GitRepository;
using test_support::permissions_of;
using test_support::run_program;
using test_support::set_access_list;
using test_support::UpgradeTree;

// The owning group may do nothing, a named user may read and write.
constexpr const char* kList = "user::rw-\nuser:1000:rw-\ngroup::---\nmask::rw-\nother::---\n";
constexpr uid_t kOwner = 12345;
constexpr gid_t kGroup = 23456;

// Gives the file at `path` the owner kOwner, the group kGroup and the list
// kList; false where the file system keeps no such list.
bool give_list(const fs::path& path) {
  EXPECT_EQ(::chown(path.c_str(), kOwner, kGroup), 0) << path;
  return set_access_list(path, kList);
}

const std::string kKept = fmt::format("{}{}:{} 660", kList, kOwner, kGroup);

// A repository of two releases whose digests document records 0.9.0 alone,
// so that `digests --record` adds the digest of 1.0.0 and rewrites it.
class RecordingRepository {
 public:
  RecordingRepository() {
    repo_.release_small_kprofile("1.0.0");
    repo_.write_inventory(
        "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n  - {version: 1.0.0, upgrader: false}\n");
    digests_ = repo_.write_digests("versions:\n  0.9.0: {eks: abc}\n");
  }

  const GitRepository& repo() const { return repo_; }
  const fs::path& digests() const { return digests_; }

  Finished record() const {
    return run_program({.arguments = {"digests", "--repository", repo_.root().string(), "--record"}});
  }

 private:
  GitRepository repo_;
  fs::path digests_;
};

TEST(KeptAccessList, AsRootUpgradeAndARecordKeepTheAccessListOfWhatTheyReplace) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  UpgradeTree tree;
  tree.spec("1.1",
            "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: replace}\n"
            "  db.yaml:\n    db.yaml: {action: modify, changes: [{op: modify-leaf-value-if, leaf: a, from: 1, to: 2}]}\n");
  tree.content("1.1", {{"configs/app.yaml", "app: 2\n"}});
  tree.profile({{"configs/app.yaml", "app: 1\n"}, {"configs/db.yaml", "a: 1\n"}, {"pods/.keep", ""},
                {"assets/.keep", ""}});
  const fs::path app = tree.kprofile() / "configs/app.yaml";
  const fs::path db = tree.kprofile() / "configs/db.yaml";
  if (!give_list(app)) GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
  ASSERT_TRUE(give_list(db));
  ASSERT_EQ(permissions_of(app), kKept);
  const Finished upgraded = tree.upgrade("1.1");
  ASSERT_EQ(upgraded.code, 0) << upgraded.err;
  EXPECT_EQ(tree.profile_files().at("configs/app.yaml"), "app: 2\n");
  EXPECT_EQ(tree.profile_files().at("configs/db.yaml"), "a: 2\n");
  EXPECT_EQ(permissions_of(app), kKept);
  EXPECT_EQ(permissions_of(db), kKept);

  const RecordingRepository recording;
  ASSERT_TRUE(give_list(recording.digests()));
  const Finished recorded = recording.record();
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  EXPECT_NE(recorded.out.find("\"recorded\":1"), std::string::npos) << recorded.out;
  EXPECT_EQ(permissions_of(recording.digests()), kKept);
}

// The default lists a folder may hand down: one that would let a named user
// (nobody) read every new file, and one that would take others' read
// permission.
struct DefaultList {
  const char* name;
  const char* list;
};
constexpr DefaultList kDefaultLists[] = {
    {"a named user", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
    {"nothing for others", "u::rwx,g::r-x,o::---"},
};

TEST(KeptAccessList, AReplacedFileTakesNothingFromItsFoldersDefaultList) {
  for (const DefaultList& folder_list : kDefaultLists) {
    SCOPED_TRACE(folder_list.name);
    UpgradeTree tree;
    tree.spec("1.1",
              "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: replace}\n"
              "  db.yaml:\n    db.yaml: {action: modify, changes: "
              "[{op: modify-leaf-value-if, leaf: a, from: 1, to: 2}]}\n"
              "  listed.yaml:\n    listed.yaml: {action: replace}\n");
    tree.content("1.1", {{"configs/app.yaml", "app: 2\n"}, {"configs/listed.yaml", "listed: 2\n"}});
    tree.profile({{"configs/app.yaml", "app: 1\n"}, {"configs/db.yaml", "a: 1\n"},
                  {"configs/listed.yaml", "listed: 1\n"}, {"pods/.keep", ""}, {"assets/.keep", ""}});
    const fs::path configs = tree.kprofile() / "configs";
    ASSERT_EQ(::chmod((configs / "app.yaml").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((configs / "db.yaml").c_str(), 0644), 0);
    if (!set_access_list(configs / "listed.yaml", kList)) {
      GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
    }
    ASSERT_TRUE(set_access_list(configs, folder_list.list, ACL_TYPE_DEFAULT));
    const std::string before[] = {permissions_of(configs / "app.yaml"), permissions_of(configs / "db.yaml"),
                                  permissions_of(configs / "listed.yaml")};

    const Finished upgraded = tree.upgrade("1.1");
    ASSERT_EQ(upgraded.code, 0) << upgraded.err;
    EXPECT_EQ(tree.profile_files().at("configs/app.yaml"), "app: 2\n");
    EXPECT_EQ(tree.profile_files().at("configs/db.yaml"), "a: 2\n");
    EXPECT_EQ(tree.profile_files().at("configs/listed.yaml"), "listed: 2\n");
    EXPECT_EQ(permissions_of(configs / "app.yaml"), before[0]);
    EXPECT_EQ(permissions_of(configs / "db.yaml"), before[1]);
    EXPECT_EQ(permissions_of(configs / "listed.yaml"), before[2]);

    for (const bool listed : {false, true}) {
      SCOPED_TRACE(listed ? "digests with a list" : "digests without a list");
      const RecordingRepository recording;
      const fs::path digests = recording.digests();
      ASSERT_EQ(::chmod(digests.c_str(), 0644), 0);
      if (listed) {
        ASSERT_TRUE(set_access_list(digests, kList));
      }
      ASSERT_TRUE(set_access_list(digests.parent_path(), folder_list.list, ACL_TYPE_DEFAULT));
      const std::string digests_before = permissions_of(digests);
      const Finished recorded = recording.record();
      ASSERT_EQ(recorded.code, 0) << recorded.err;
      EXPECT_NE(recorded.out.find("\"recorded\":1"), std::string::npos) << recorded.out;
      EXPECT_EQ(permissions_of(digests), digests_before);
    }
  }
}

}  // namespace
