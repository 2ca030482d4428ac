#pragma once

#include <filesystem>
#include <string>

#include "result.h"

// The POSIX access control list that a file replaced whole keeps.
namespace platform {

// Whether the open file `fd`, or the file at `path` (a link there not
// followed), has an access control list stored beside its permission bits:
// one look, far cheaper than reading the list. An error other than "none
// there" answers yes, so that copying the list reports it.
bool has_access_list(int fd);
bool has_access_list(const std::filesystem::path& path);

// Gives the new file `fd` the access control list of the file at `replaced`.
// Comes after the owner, group and mode are set, which would otherwise change
// the list's mask. The error is the cause's text.
qv_common::Result<void, std::string> keep_access_list(int fd, const std::filesystem::path& replaced);

// Removes the access control list of the open file `fd` (one a new file
// takes from its folder's default list), leaving its permission bits as they
// are. The error is the cause's text.
qv_common::Result<void, std::string> drop_access_list(int fd);

}  // namespace platform
