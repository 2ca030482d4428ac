/*
 * Copies a directory tree onto a target, recursing through subfolders. Each entry is judged by its
 * own status, not by what a link points to. Any other entry is opened with links followed, and
 * must be a regular file whose content and permission bits are copied. The first failure stops the
 * walk and leaves a partial copy. reset_tree clears the target first.
 */
#include "runtime/instance/upgrade/replay/copy_tree.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/text_file.h"
#include "platform/unique_fd.h"

namespace runtime::instance::upgrade::replay {
namespace {

namespace fs = std::filesystem;
using Done = qv_common::Result<void, std::string>;

Done failed(int error) { return qv_common::fail(std::generic_category().message(error)); }

// Copies the regular file `src` (links followed) over `dst`, content and
// permission bits. Each failure is the system's reason: the library's copy
// reports a write that runs out of room or past the file-size limit as an
// I/O error.
Done copy_regular_file(const fs::path& src, const fs::path& dst) {
  const platform::UniqueFd in(::open(src.c_str(), platform::kReadFlags | O_CLOEXEC));
  if (!in) return failed(errno);
  struct stat status;
  if (::fstat(in.get(), &status) != 0) return failed(errno);
  // A link to a directory lands here and fails with EISDIR, since it is not recursed.
  if (!S_ISREG(status.st_mode)) return failed(S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP);
  // This keeps the permission bits together with the setuid, setgid and sticky bits.
  const mode_t mode = status.st_mode & 07777;
  platform::UniqueFd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out) return failed(errno);
  // open applies the mode only on creation and under the umask, so an existing target is set
  // explicitly here.
  if (::fchmod(out.get(), mode) != 0) return failed(errno);
  for (;;) {
    // With a null offset, each call advances the source's file position. The loop ends when a call
    // returns 0 at end of file.
    const ssize_t sent = ::sendfile(out.get(), in.get(), nullptr, 1 << 30);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return failed(errno);
    if (sent == 0) break;
  }
  // Writes can fail at close, so the result is checked. release stops the handle from closing the
  // descriptor a second time.
  if (::close(out.release()) != 0) return failed(errno);
  return {};
}

Done copy_entry(const fs::directory_entry& entry, const fs::path& target) {
  std::error_code error;
  const auto status = entry.symlink_status(error);
  if (error) return qv_common::fail(error.message());
  if (fs::is_directory(status)) return copy_tree(entry.path(), target);
  return copy_regular_file(entry.path(), target);
}

}  // namespace

Done copy_tree(const fs::path& src, const fs::path& dst) {
  std::error_code error;
  fs::create_directories(dst, error);
  if (error) return qv_common::fail(error.message());
  for (fs::directory_iterator entry(src, error), end; !error && entry != end; entry.increment(error)) {
    QV_RETURN_IF_ERROR(copy_entry(*entry, dst / entry->path().filename()));
  }
  if (error) return qv_common::fail(error.message());
  return {};
}

Done reset_tree(const fs::path& src, const fs::path& dst) {
  std::error_code error;
  // remove_all on a missing target is not an error.
  fs::remove_all(dst, error);
  if (error) return qv_common::fail(error.message());
  return copy_tree(src, dst);
}

}  // namespace runtime::instance::upgrade::replay
