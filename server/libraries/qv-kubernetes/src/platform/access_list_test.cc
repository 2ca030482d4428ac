/*
 * Checks the access list helpers on real files in a temporary folder. A list set by hand on one
 * file must be seen through both the path and the descriptor form of has_access_list, and
 * keep_access_list must copy it to a new file exactly. A list that a new file takes from its
 * folder's default list must be dropped without touching the permission bits. The first two tests
 * skip where the folder's file system refuses lists, and a file under /proc stands for a file
 * system that keeps none.
 */
#include "platform/access_list.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/unique_fd.h"
#include "test_support/access_lists.h"
#include "test_support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};

// The list set on old.yaml, spelt as list_of prints it: one entry per line, numeric ids and a
// final newline. A copy then compares equal as plain text.
constexpr const char* kList = "user::rw-\nuser:1000:rw-\ngroup::---\nmask::rw-\nother::---\n";

// Returns "none" only when acl_get_file fails. The newline is added because acl_to_any_text puts
// the separator between entries, not after the last one.
std::string list_of(const fs::path& path) {
  const std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> list(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!list) return "none";
  const std::unique_ptr<char, AclFree> text(acl_to_any_text(list.get(), nullptr, '\n', TEXT_NUMERIC_IDS));
  return std::string(text.get()) + "\n";
}

UniqueFd open_new(const fs::path& path, int flags) {
  return UniqueFd(::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

TEST(KeepAccessList, TellsWhichFileHasAListAndCopiesIt) {
  const TempFolder folder;
  const fs::path old = folder.write("old.yaml", "a: 1\n");
  const fs::path plain = folder.write("plain.yaml", "a: 1\n");
  const std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> list(acl_from_text(kList));
  // Only ENOTSUP skips the test. Any other failure to set the list fails it.
  if (acl_set_file(old.c_str(), ACL_TYPE_ACCESS, list.get()) != 0) {
    ASSERT_EQ(errno, ENOTSUP);
    GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
  }
  // The path form and a descriptor opened on the same file must agree, both for the file with a
  // list and for the plain one.
  EXPECT_TRUE(has_access_list(old));
  EXPECT_TRUE(has_access_list(UniqueFd(::open(old.c_str(), O_RDONLY | O_CLOEXEC)).get()));
  EXPECT_FALSE(has_access_list(plain));
  EXPECT_FALSE(has_access_list(UniqueFd(::open(plain.c_str(), O_RDONLY | O_CLOEXEC)).get()));

  const UniqueFd copy = open_new(folder.path() / "copy.yaml", O_WRONLY);
  ASSERT_TRUE(keep_access_list(copy.get(), old).has_value());
  // Every entry of the copy, the mask included, comes from old.yaml, not from the 0644 it was
  // created with.
  EXPECT_EQ(list_of(folder.path() / "copy.yaml"), kList);

  // A list that cannot be set is the write's error.
  const UniqueFd unwritable = open_new(folder.path() / "unwritable.yaml", O_PATH);
  const auto failed = keep_access_list(unwritable.get(), old);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Bad file descriptor");
}

TEST(KeepAccessList, DropsTheListANewFileTakesFromItsFolder) {
  const TempFolder folder;
  // A default list on the folder is handed down to every file created in it. Refused, it skips the
  // test.
  if (!test_support::set_access_list(folder.path(), "u::rwx,u:1000:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT)) {
    GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
  }
  const fs::path path = folder.path() / "new.yaml";
  const UniqueFd file = open_new(path, O_WRONLY);
  ASSERT_TRUE(has_access_list(file.get()));
  ASSERT_TRUE(drop_access_list(file.get()).has_value());
  EXPECT_FALSE(has_access_list(file.get()));
  // The bits stay as the list left them: the group's are the list's mask.
  struct stat status {};
  ASSERT_EQ(::fstat(file.get(), &status), 0);
  // Worked: a file asked for as 0644 under the mask rwx gets the mask r--, the requested group
  // bits. Dropping the list leaves group r--, so the mode reads 0644.
  EXPECT_EQ(status.st_mode & 07777, 0644u);

  const UniqueFd unwritable = open_new(folder.path() / "unwritable.yaml", O_PATH);
  const auto failed = drop_access_list(unwritable.get());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Bad file descriptor");
}

// Here the attribute lookup reports either "none there" or "not supported". present() reads both
// as no.
TEST(KeepAccessList, AFileSystemWithoutListsHasNone) {
  EXPECT_FALSE(has_access_list(fs::path("/proc/self/status")));
  EXPECT_FALSE(has_access_list(UniqueFd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC)).get()));
}

}  // namespace
}  // namespace platform
