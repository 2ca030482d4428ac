#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include <fmt/format.h>

namespace test_support {

struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};
using OwnedAcl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// Gives the file or folder at `path` the POSIX access control list `text`
// ("u::rw-,u:1000:rw-,g::---,m::rw-,o::---") of `type`: the access list, or
// the default list a folder hands down to the files created in it. False
// where the file system keeps no lists; any other failure is thrown.
inline bool set_access_list(const std::filesystem::path& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
  const OwnedAcl list(acl_from_text(text));
  if (!list) throw std::runtime_error(std::string("not an access list: ") + text);
  if (acl_set_file(path.c_str(), type, list.get()) == 0) return true;
  if (errno == ENOTSUP) return false;
  throw std::runtime_error(path.string() + ": " + std::strerror(errno));
}

// Who may do what with the file at `path`: its access list, one entry a line
// with numeric ids (the minimal list of its mode when it has none of its
// own), then its owner, group and mode, as "<uid>:<gid> <octal mode>".
inline std::string permissions_of(const std::filesystem::path& path) {
  const OwnedAcl list(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!list) return std::string("no list: ") + std::strerror(errno);
  const std::unique_ptr<char, AclFree> text(acl_to_any_text(list.get(), nullptr, '\n', TEXT_NUMERIC_IDS));
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::string("no status: ") + std::strerror(errno);
  return fmt::format("{}\n{}:{} {:o}", text.get(), status.st_uid, status.st_gid, status.st_mode & 07777);
}

}  // namespace test_support
