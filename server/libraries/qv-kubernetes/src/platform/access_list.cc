#include "platform/access_list.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {
namespace {

struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};
using OwnedAcl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

qv_common::Result<void, std::string> os_failure() { return qv_common::fail(std::string(std::strerror(errno))); }

}  // namespace

qv_common::Result<void, std::string> keep_access_list(int fd, const std::filesystem::path& replaced) {
  const int extended = acl_extended_file_nofollow(replaced.c_str());
  // A file system that keeps no lists has none to keep.
  if (extended < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
  if (extended < 0) return os_failure();
  if (extended == 0) return {};
  const OwnedAcl list(acl_get_file(replaced.c_str(), ACL_TYPE_ACCESS));
  if (!list) return os_failure();
  if (acl_set_fd(fd, list.get()) != 0) return os_failure();
  return {};
}

}  // namespace platform
