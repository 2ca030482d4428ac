/*
 * Exercises the whole-file reads and writes on real files in temporary folders. The reads must
 * refuse what is not a regular file without blocking and report what they found at the path. The
 * writes must replace a file whole, keep its owner, group, access list and permission bits, follow
 * or replace a link as asked, and leave nothing behind when they fail. FileSizeLimit makes a write
 * fail as on a full disk. The owner case runs only as root, and the access-list cases skip where
 * the file system keeps no lists.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "test_support/access_lists.h"
#include "test_support/folder_files.h"
#include "test_support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::files_below;
using test_support::Files;

// The permission bits of the file `path` leads to, since stat follows links. The mask 07777 keeps
// the set-user-ID, set-group-ID and sticky bits and drops the type bits, so a file set to 02750
// gives 02750. A failed stat is reported but still returns the bits of the zeroed status.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// The names in a folder, hidden ones included.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  // directory_iterator yields every entry but "." and "..", so a temporary file left beside the
  // written one would show up here. The set makes the comparison independent of listing order.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Limits the size of the files this process writes while it lives, with the
// signal of a write beyond the limit ignored: a write then fails as on a
// full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first because its default action ends the process; once it is ignored, a
  // write past the soft limit fails with EFBIG instead. The hard limit is kept so that the
  // destructor may raise the soft limit again.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts back the saved limits and the earlier signal disposition, so that writes after the
  // object's scope are no longer limited.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  // The disposition that signal returned in the constructor; it is put back on destruction.
  sighandler_t previous_;
};

// Each case pairs a path with the cause text the read must fail with. The FIFO has no writer, so
// an open that waited for one would hang. The link to /dev/zero leads to a device whose reads
// never end. /dev/null is a device too. The folder and the missing path fail with the system's own
// error text.
TEST(ReadBytes, RefusesWhatIsNotARegularFileWithoutBlocking) {
  test_support::TempFolder folder;
  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path device_link = folder.path() / "zero";
  // A link, to show that the type check looks at the file the link leads to rather than at the
  // link itself.
  fs::create_symlink("/dev/zero", device_link);
  const std::pair<fs::path, std::string> cases[] = {
      {fifo, "not a regular file"},
      {device_link, "not a regular file"},
      {"/dev/null", "not a regular file"},
      {folder.path(), "Is a directory"},
      {folder.path() / "missing", "No such file or directory"},
  };
  for (const auto& [path, cause] : cases) {
    SCOPED_TRACE(path.string());
    auto bytes = read_bytes(path);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), cause);
  }
}

// The same 200000 bytes must come back through the file and through a relative link. found.mode is
// the target's 0640 both times, while found.link is true only when the path itself is the link.
TEST(ReadBytes, ReadsAFileThroughALinkAndTellsWhatItFound) {
  test_support::TempFolder folder;
  const fs::path file = folder.write("a.yaml", std::string(200000, 'a'));
  fs::permissions(file, fs::perms(0640));
  // The relative target "a.yaml" resolves against the link's own folder.
  fs::create_symlink("a.yaml", folder.path() / "link.yaml");
  for (const auto& [name, link] : {std::pair{"a.yaml", false}, std::pair{"link.yaml", true}}) {
    FoundFile found;
    auto bytes = read_bytes(folder.path() / name, &found);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(*bytes, std::string(200000, 'a'));
    EXPECT_EQ(found.mode, 0640u);
    EXPECT_EQ(found.link, link);
  }
}

// The new content is shorter than the old, so leftover old bytes would show. The odd mode 0751
// must survive the replacement. b.yaml is created fresh. names_in then proves the folder holds
// exactly the two files.
TEST(WriteFile, ReplacesTheWholeFileAndKeepsItsPermissionBits) {
  test_support::TempFolder folder;
  const fs::path file = folder.write("a.yaml", "old content, longer than the new\n");
  fs::permissions(file, fs::perms(0751));
  ASSERT_TRUE(write_file(file, "new\n").has_value());
  EXPECT_EQ(files_below(folder.path()), (Files{{"a.yaml", "new\n"}}));
  EXPECT_EQ(mode_of(file), 0751u);
  ASSERT_TRUE(write_file(folder.path() / "b.yaml", "created\n").has_value());
  EXPECT_EQ(files_below(folder.path()).at("b.yaml"), "created\n");
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"a.yaml", "b.yaml"}));
}

TEST(WriteFile, AReplacedFileKeepsItsOwnerAndGroupAndALinkReplacedIsTheWriters) {
  // chown to arbitrary ids needs privilege, so without root the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  test_support::TempFolder folder;
  struct Case {
    std::string name;
    AtLink at_link;
    bool read_first;  // the write takes what a read found
    bool kept;        // else the file is the writer's
  };
  // The first three cases keep the old file's owner and group: a plain file under kReplace, a file
  // written with what a read found, and a file reached through a followed link. The last replaces
  // the link itself, so the new file belongs to the writer: uid 0, the effective gid, and 0666
  // less the umask.
  const Case cases[] = {
      {"replaced in place", AtLink::kReplace, false, true},
      {"replaced after a read", AtLink::kFollow, true, true},
      {"written through a link", AtLink::kFollow, false, true},
      {"a link replaced", AtLink::kReplace, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.write("a.yaml", "old\n");
    // Ids other than root's, together with the set-group-ID bit in 02750, make it visible whether
    // the owner, the group and that bit were kept.
    ASSERT_EQ(::chown(file.c_str(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02750), 0);
    fs::path path = file;
    // The link cases point link.yaml at a.yaml. Any link.yaml left by an earlier case is removed
    // first, because create_symlink fails on an existing name.
    if (c.name.find("link") != std::string::npos) {
      path = folder.path() / "link.yaml";
      fs::remove(path);
      fs::create_symlink("a.yaml", path);
    }
    FoundFile found;
    if (c.read_first) {
      ASSERT_TRUE(read_bytes(path, &found).has_value());
    }
    ASSERT_TRUE(write_file(path, "new\n", c.at_link, c.read_first ? &found : nullptr).has_value());
    struct stat status {};
    // stat follows links: for the followed link it checks a.yaml, and for the replaced link it
    // checks the new regular file.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.kept ? 12345u : 0u);
    EXPECT_EQ(status.st_gid, c.kept ? 23456u : ::getegid());
    // The umask can be read only by setting it, so it is set to 0 and restored at once. With a
    // mask of 022, the expected mode of the writer's file is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 07777, c.kept ? 02750u : 0666u & ~mask);
  }
}

// Every folder default list is crossed with every old file and with and without an earlier read: 3
// × 4 × 2 = 24 writes, each in a fresh folder. A default list on the folder would pass to a file
// created there, so an unchanged permissions_of proves the old file's exact list, or its lack of
// one, was put back.
TEST(WriteFile, AReplacedFileKeepsExactlyItsAccessListWhateverItsFolderHandsDown) {
  struct Folder {
    std::string name;
    const char* default_list;  // none when null
  };
  struct Old {
    std::string name;
    mode_t mode;
    const char* list;  // the file's own list, none when null
  };
  const Folder folders[] = {
      {"no default list", nullptr},
      {"a default list with a named user", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
      {"a default list that gives others nothing", "u::rwx,g::r-x,o::---"},
  };
  const Old olds[] = {
      {"no list, 0640", 0640, nullptr},
      {"no list, 0644", 0644, nullptr},
      {"no list, 0606", 0606, nullptr},
      {"a list", 0660, "u::rw-,u:1000:rw-,g::---,m::rw-,o::---"},
  };
  for (const Folder& folder_case : folders) {
    for (const Old& old : olds) {
      for (const bool read_first : {false, true}) {
        SCOPED_TRACE(folder_case.name + "; " + old.name + (read_first ? "; after a read" : ""));
        test_support::TempFolder folder;
        const fs::path file = folder.write("a.yaml", "old\n");
        ASSERT_EQ(::chmod(file.c_str(), old.mode), 0);
        // A file system that will not store a list skips the whole test, not just this case.
        if (old.list != nullptr && !test_support::set_access_list(file, old.list)) {
          GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
        }
        if (folder_case.default_list != nullptr) {
          ASSERT_TRUE(test_support::set_access_list(folder.path(), folder_case.default_list, ACL_TYPE_DEFAULT));
        }
        const std::string before = test_support::permissions_of(file);
        FoundFile found;
        if (read_first) {
          ASSERT_TRUE(read_bytes(file, &found).has_value());
        }
        ASSERT_TRUE(write_file(file, "new\n", AtLink::kFollow, read_first ? &found : nullptr).has_value());
        // The single expected entry also shows that no temporary file was left beside a.yaml.
        EXPECT_EQ(files_below(folder.path()), (Files{{"a.yaml", "new\n"}}));
        EXPECT_EQ(test_support::permissions_of(file), before);
      }
    }
  }
}

// The link lives in one folder and its target in another. A followed link writes the target, and
// creates it when the link dangles. A replaced link leaves the other folder untouched and becomes
// a regular file holding the new content.
TEST(WriteFile, FollowsOrReplacesALinkAsAsked) {
  test_support::TempFolder folder;
  test_support::TempFolder elsewhere;
  const fs::path target = elsewhere.write("target.yaml", "target\n");
  struct Case {
    std::string name;
    fs::path link_target;
    AtLink at_link;
    Files elsewhere_after;
  };
  const Case cases[] = {
      {"followed", target, AtLink::kFollow, {{"target.yaml", "written\n"}}},
      {"followed while dangling", elsewhere.path() / "new.yaml", AtLink::kFollow,
       {{"new.yaml", "written\n"}, {"target.yaml", "target\n"}}},
      {"replaced", target, AtLink::kReplace, {{"target.yaml", "target\n"}}},
      {"replaced while dangling", elsewhere.path() / "never.yaml", AtLink::kReplace, {{"target.yaml", "target\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same state: the target's text restored, the file that the
    // dangling-follow case creates removed, and the link made anew.
    elsewhere.write("target.yaml", "target\n");
    fs::remove(elsewhere.path() / "new.yaml");
    const fs::path link = folder.path() / "link.yaml";
    fs::remove(link);
    fs::create_symlink(c.link_target, link);
    ASSERT_TRUE(write_file(link, "written\n", c.at_link).has_value());
    EXPECT_EQ(files_below(elsewhere.path()), c.elsewhere_after);
    const bool replaced = c.at_link == AtLink::kReplace;
    EXPECT_EQ(fs::symlink_status(link).type(), replaced ? fs::file_type::regular : fs::file_type::symlink);
    if (replaced) {
      EXPECT_EQ(files_below(folder.path()).at("link.yaml"), "written\n");
    }
  }
}

TEST(WriteFile, AWriteThatFailsLeavesTheOldFileAndNoTemporaryFile) {
  test_support::TempFolder folder;
  const fs::path old_file = folder.write("old.yaml", "old\n");
  // 8192 bytes is twice the 4096-byte limit set below, so both the replacing write and the
  // creating write must fail.
  const std::string big(8192, 'x');
  {
    FileSizeLimit limit(4096);
    auto replaced = write_file(old_file, big);
    ASSERT_FALSE(replaced.has_value());
    // EFBIG's system text, since SIGXFSZ is ignored while the limit holds.
    EXPECT_EQ(replaced.error(), "File too large");
    auto created = write_file(folder.path() / "new.yaml", big);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), "File too large");
  }
  // Checked once the limit is gone: the old file is unchanged and no new or temporary file exists.
  EXPECT_EQ(files_below(folder.path()), (Files{{"old.yaml", "old\n"}}));
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"old.yaml"});
}

// A folder at the write's path fails with the system's "Is a directory" and keeps its contents.
TEST(WriteFile, AFolderAtThePathIsNotReplaced) {
  test_support::TempFolder folder;
  folder.write("a.yaml/inner", "x");
  auto written = write_file(folder.path() / "a.yaml", "text");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Is a directory");
  EXPECT_EQ(files_below(folder.path()), (Files{{"a.yaml/inner", "x"}}));
}

}  // namespace
}  // namespace platform
