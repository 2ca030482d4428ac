// Runs `upgrade` and `digests --record` of the built program as root on files
// with a POSIX access control list, and checks that a file replaced whole
// keeps its list exactly, with its owner, group and mode.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/upgrade_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::GitRepository;
using test_support::run_program;
using test_support::UpgradeTree;

// The owning group may do nothing, a named user may read and write.
constexpr const char* kList = "user::rw-\nuser:1000:rw-\ngroup::---\nmask::rw-\nother::---\n";
constexpr uid_t kOwner = 12345;
constexpr gid_t kGroup = 23456;

struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};

// Gives the file at `path` the owner kOwner, the group kGroup and the list
// kList; false where the file system keeps no such list.
bool give_list(const fs::path& path) {
  EXPECT_EQ(::chown(path.c_str(), kOwner, kGroup), 0) << path;
  const std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> list(acl_from_text(kList));
  EXPECT_NE(list, nullptr);
  if (acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list.get()) == 0) return true;
  EXPECT_EQ(errno, ENOTSUP) << path << ": " << std::strerror(errno);
  return false;
}

// The access list of the file at `path`, one entry a line, its owner and
// group and its mode.
std::string list_of(const fs::path& path) {
  const std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> list(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!list) return std::string("no list: ") + std::strerror(errno);
  const std::unique_ptr<char, AclFree> text(acl_to_any_text(list.get(), nullptr, '\n', TEXT_NUMERIC_IDS));
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return fmt::format("{}\n{}:{} {:o}", text.get(), status.st_uid, status.st_gid, status.st_mode & 07777);
}

const std::string kKept = fmt::format("{}{}:{} 660", kList, kOwner, kGroup);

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
  ASSERT_EQ(list_of(app), kKept);
  const Finished upgraded = tree.upgrade("1.1");
  ASSERT_EQ(upgraded.code, 0) << upgraded.err;
  EXPECT_EQ(tree.profile_files().at("configs/app.yaml"), "app: 2\n");
  EXPECT_EQ(tree.profile_files().at("configs/db.yaml"), "a: 2\n");
  EXPECT_EQ(list_of(app), kKept);
  EXPECT_EQ(list_of(db), kKept);

  GitRepository repo;
  repo.release_small_kprofile("1.0.0");
  repo.write_inventory(
      "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n  - {version: 1.0.0, upgrader: false}\n");
  const fs::path digests = repo.write_digests("versions:\n  0.9.0: {eks: abc}\n");
  ASSERT_TRUE(give_list(digests));
  const Finished recorded =
      run_program({.arguments = {"digests", "--repository", repo.root().string(), "--record"}});
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  EXPECT_NE(recorded.out.find("\"recorded\":1"), std::string::npos) << recorded.out;
  EXPECT_EQ(list_of(digests), kKept);
}

}  // namespace
