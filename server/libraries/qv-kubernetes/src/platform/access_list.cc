#include "platform/access_list.h"

#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Where the system stores a file's access list; the list itself is read and
// written only through the library.
constexpr const char* kAccessListAttribute = "system.posix_acl_access";

struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};
using OwnedAcl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// A file system that keeps no lists (ENOTSUP) has none.
bool present(ssize_t size) { return size >= 0 || (errno != ENODATA && errno != ENOTSUP); }

qv_common::Result<void, std::string> os_failure() { return qv_common::fail(std::string(std::strerror(errno))); }

}  // namespace

bool has_access_list(int fd) { return present(::fgetxattr(fd, kAccessListAttribute, nullptr, 0)); }

bool has_access_list(const std::filesystem::path& path) {
  return present(::lgetxattr(path.c_str(), kAccessListAttribute, nullptr, 0));
}

qv_common::Result<void, std::string> keep_access_list(int fd, const std::filesystem::path& replaced) {
  const OwnedAcl list(acl_get_file(replaced.c_str(), ACL_TYPE_ACCESS));
  if (!list) return os_failure();
  if (acl_set_fd(fd, list.get()) != 0) return os_failure();
  return {};
}

qv_common::Result<void, std::string> drop_access_list(int fd) {
  if (::fremovexattr(fd, kAccessListAttribute) != 0) return os_failure();
  return {};
}

}  // namespace platform
