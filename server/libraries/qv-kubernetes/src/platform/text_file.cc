#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "platform/access_list.h"
#include "platform/new_file_group.h"
#include "platform/unique_fd.h"
#include "platform/utf8.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Done = qv_common::Result<void, std::string>;

std::string os_error(int error) { return std::strerror(error); }

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;
// Room left in a file name for the temporary name's suffix.
constexpr std::size_t kMaxTempStem = 200;

// Closes the written file `fd`; a close can be the first to report a failed
// write.
Done close_written(UniqueFd fd) {
  if (::close(fd.release()) != 0) return qv_common::fail(os_error(errno));
  return {};
}

// Writes `content` to the new file `fd` and closes it.
Done write_and_close(UniqueFd fd, std::string_view content) {
  QV_RETURN_IF_ERROR(write_all(fd.get(), content));
  return close_written(std::move(fd));
}

// The path a chain of links at `path` ends at: `path` itself when it is no
// link, the dangling end of the chain when its target does not exist.
qv_common::Result<fs::path, std::string> final_target(fs::path path) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    if (size < 0) return qv_common::fail(os_error(errno));
    if (static_cast<std::size_t>(size) == sizeof target) return qv_common::fail(os_error(ENAMETOOLONG));
    const fs::path next(std::string(target, static_cast<std::size_t>(size)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return qv_common::fail(os_error(ELOOP));
}

// A hidden name beside `path` that no other write of this process uses.
fs::path temporary_beside(const fs::path& path) {
  static const pid_t process = ::getpid();
  static std::atomic<unsigned> counter{0};
  // Text operations: splitting the path into components would cost more
  // than the name is worth.
  const std::string& text = path.native();
  const std::size_t slash = text.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view stem = std::string_view(text).substr(start, kMaxTempStem);
  return fs::path(fmt::format("{}.{}.{}-{}.tmp", std::string_view(text).substr(0, start), stem, process, counter++));
}

// Removes the file it names when dropped, unless it was kept: a write that
// fails, by an error or by an exception such as running out of memory,
// leaves no partial file behind.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(const fs::path& path) : path_(path) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (!kept_) ::unlink(path_.c_str());
  }
  void keep() { kept_ = true; }

 private:
  const fs::path& path_;
  bool kept_ = false;
};

// Creates the file anew; a failed write removes it again.
Done create_new(const fs::path& path, std::string_view content) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return qv_common::fail(os_error(errno));
  RemovedUnlessKept created(path);
  QV_RETURN_IF_ERROR(write_and_close(std::move(fd), content));
  created.keep();
  return {};
}

// What a replaced file keeps of the file it replaces.
struct Kept {
  mode_t mode;
  uid_t owner;
  gid_t group;
  bool access_list;
};

// Gives the new file `fd`, created beside `path`, the owner and group of
// the file it replaces, as far as this process may: only root gives a file
// away, and a process gives its own file a group it is a member of. A new
// file belongs to this process and to the group a file created there gets
// (the folder's in a folder with the set-group-ID bit); one that has the
// old owner and group that way costs no system call.
void keep_owner(int fd, const fs::path& path, uid_t owner, gid_t group) {
  static const uid_t user = ::geteuid();
  const uid_t new_owner = user == 0 && owner != user ? owner : static_cast<uid_t>(-1);
  const gid_t new_group = new_file_group(path) != group ? group : static_cast<gid_t>(-1);
  if (new_owner == static_cast<uid_t>(-1) && new_group == static_cast<gid_t>(-1)) return;
  // Refused (a group this process is not a member of), the new file stays
  // this process's: its content matters more than who owns it.
  (void)::fchown(fd, new_owner, new_group);
}

// The permission bits of the replaced file that the new file `status`
// takes: all of them, but the set-user-ID bit only when it has the old
// owner and the set-group-ID bit only when it has the old group, as a change
// of owner clears them. Else the new file, the runner's, would be a set-ID
// program of the runner's, or of a group of the runner's, with the content
// this write gives it.
mode_t kept_mode(const Kept& kept, const struct stat& status) {
  mode_t mode = kept.mode;
  if (status.st_uid != kept.owner) mode &= ~S_ISUID;
  if (status.st_gid != kept.group) mode &= ~S_ISGID;
  return mode;
}

// Gives the new file `fd` the permission bits that it keeps of the file at
// `path` it replaces, and exactly that file's access control list; returns
// the bits. A new file starts with what its folder hands down: its bits cut
// by the creation mask or, in a folder with a default access list, by that
// list, which also gives it the list's named entries.
qv_common::Result<mode_t, std::string> keep_permissions(int fd, const fs::path& path, const Kept& kept) {
  if (!kept.access_list && has_access_list(fd)) QV_RETURN_IF_ERROR(drop_access_list(fd));
  struct stat status;
  if (::fstat(fd, &status) != 0) return qv_common::fail(os_error(errno));
  const mode_t mode = kept_mode(kept, status);
  if ((status.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) return qv_common::fail(os_error(errno));
  if (kept.access_list) QV_RETURN_IF_ERROR(keep_access_list(fd, path));
  return mode;
}

// Gives the written file `fd` back the set-user-ID and set-group-ID bits of
// `mode`: a write by a process without CAP_FSETID (the file's own owner,
// say) clears the set-user-ID bit, and the set-group-ID bit of a file its
// group may execute. The mode's other bits, and so an access control list's
// mask, stay as they are.
Done keep_set_id_bits(int fd, mode_t mode) {
  if ((mode & (S_ISUID | S_ISGID)) == 0) return {};
  if (::fchmod(fd, mode) != 0) return qv_common::fail(os_error(errno));
  return {};
}

// Writes a temporary file beside `path` and renames it over `path`, which is
// then replaced as a whole; with `kept` the new file takes the old one's
// permission bits, owner, group and access control list, else what a new
// file gets.
Done replace(const fs::path& path, std::string_view content, std::optional<Kept> kept) {
  fs::path temporary;
  UniqueFd fd;
  while (!fd) {
    temporary = temporary_beside(path);
    fd = UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept ? kept->mode & 0777 : 0666));
    if (!fd && errno != EEXIST) return qv_common::fail(os_error(errno));
  }
  RemovedUnlessKept written(temporary);
  mode_t mode = 0;
  if (kept) {
    // The mode comes after the owner, which decides the set-ID bits. Both
    // come before the content, so that no one the old file kept out reads
    // it meanwhile; the bits the write clears come back after it.
    keep_owner(fd.get(), path, kept->owner, kept->group);
    QV_ASSIGN_OR_RETURN(mode, keep_permissions(fd.get(), path, *kept));
  }
  QV_RETURN_IF_ERROR(write_all(fd.get(), content));
  if (kept) QV_RETURN_IF_ERROR(keep_set_id_bits(fd.get(), mode));
  QV_RETURN_IF_ERROR(close_written(std::move(fd)));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return qv_common::fail(os_error(errno));
  written.keep();
  return {};
}

qv_common::Result<std::string, std::string> utf8_text(std::string content) {
  if (!is_valid_utf8(content)) return qv_common::fail(std::string("stream did not contain valid UTF-8"));
  return content;
}

}  // namespace

Done write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t put = ::write(fd, content.data(), content.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return qv_common::fail(os_error(errno));
    }
    content.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

qv_common::Result<std::string, std::string> read_bytes(const fs::path& path, FoundFile* found) {
  // A first open that does not follow a link at the path tells whether
  // there is one.
  bool link = false;
  UniqueFd fd(::open(path.c_str(), kReadFlags | O_CLOEXEC | O_NOFOLLOW));
  if (!fd && errno == ELOOP) {
    link = true;
    fd = UniqueFd(::open(path.c_str(), kReadFlags | O_CLOEXEC));
  }
  if (!fd) return qv_common::fail(os_error(errno));
  QV_ASSIGN_OR_RETURN(std::string content, read_bytes(fd, found));
  if (found != nullptr) found->link = link;
  return content;
}

qv_common::Result<std::string, std::string> read_bytes(const UniqueFd& file, FoundFile* found) {
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return qv_common::fail(os_error(errno));
  if (S_ISDIR(status.st_mode)) return qv_common::fail(os_error(EISDIR));
  if (!S_ISREG(status.st_mode)) return qv_common::fail(std::string("not a regular file"));
  if (found != nullptr) {
    *found = {status.st_mode & 07777, status.st_uid, status.st_gid, false, has_access_list(file.get()),
              FileIdentity{status.st_dev, status.st_ino}};
  }
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t count = ::read(file.get(), content.data() + got, content.size() - got);
    if (count < 0) {
      if (errno == EINTR) continue;
      return qv_common::fail(os_error(errno));
    }
    if (count == 0) break;  // the file shrank since it was opened
    got += static_cast<std::size_t>(count);
  }
  content.resize(got);
  return content;
}

qv_common::Result<std::string, std::string> read_text(const fs::path& path, FoundFile* found) {
  QV_ASSIGN_OR_RETURN(std::string content, read_bytes(path, found));
  return utf8_text(std::move(content));
}

qv_common::Result<std::string, std::string> read_text(const UniqueFd& file, FoundFile* found) {
  QV_ASSIGN_OR_RETURN(std::string content, read_bytes(file, found));
  return utf8_text(std::move(content));
}

qv_common::Result<std::string, std::string> read_text(const fs::path& path, const Containment& reads,
                                                      FoundFile* found) {
  Opened file = reads.open(path, kReadFlags);
  if (!file) return qv_common::fail(std::move(file).error().cause);
  return read_text(*file, found);
}

Done write_file(const fs::path& path, std::string_view content, AtLink at_link, const FoundFile* found) {
  if (found != nullptr && !found->link) {
    return replace(path, content, Kept{found->mode, found->owner, found->group, found->access_list});
  }
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return qv_common::fail(os_error(errno));
    return create_new(path, content);
  }
  if (S_ISLNK(status.st_mode)) {
    if (at_link == AtLink::kReplace) return replace(path, content, std::nullopt);
    QV_ASSIGN_OR_RETURN(const fs::path target, final_target(path));
    return write_file(target, content, AtLink::kReplace);
  }
  if (S_ISDIR(status.st_mode)) return qv_common::fail(os_error(EISDIR));
  return replace(path, content, Kept{status.st_mode & 07777, status.st_uid, status.st_gid, has_access_list(path)});
}

}  // namespace platform
