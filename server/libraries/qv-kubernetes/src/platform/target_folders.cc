#include "platform/target_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/utf8.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Done = qv_common::Result<void, std::string>;

Done failed(int error) { return qv_common::fail(std::generic_category().message(error)); }

// Makes `folder` a folder of its own; its parent is one already.
Done make_real_folder(const fs::path& folder) {
  struct stat status;
  if (::lstat(folder.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return {};
    if (!S_ISLNK(status.st_mode)) return failed(ENOTDIR);
    if (::unlink(folder.c_str()) != 0) return failed(errno);
  } else if (errno != ENOENT) {
    return failed(errno);
  }
  if (::mkdir(folder.c_str(), 0777) != 0) return failed(errno);
  return {};
}

}  // namespace

// The cause names the folder that could not be made: the system's reason
// alone ("Not a directory") does not say which of the target's folders, an
// --output that is a file say, stood in the way.
Done make_real_folders(const fs::path& base, const fs::path& relative) {
  auto failed_at = [](const fs::path& folder, const std::string& cause) {
    return qv_common::fail("could not make the folder '" + display(folder) + "': " + cause);
  };
  std::error_code error;
  fs::create_directories(base, error);
  if (error) return failed_at(base, error.message());
  fs::path folder = base;
  for (const fs::path& part : relative) {
    if (part.empty()) continue;
    folder /= part;
    if (auto made = make_real_folder(folder); !made) return failed_at(folder, made.error());
  }
  return {};
}

Done remove_entry(const fs::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? Done{} : failed(errno);
  if (!S_ISDIR(status.st_mode)) return ::unlink(path.c_str()) == 0 ? Done{} : failed(errno);
  // remove_all removes the links it meets without following them.
  std::error_code error;
  fs::remove_all(path, error);
  if (error) return qv_common::fail(error.message());
  return {};
}

}  // namespace platform
