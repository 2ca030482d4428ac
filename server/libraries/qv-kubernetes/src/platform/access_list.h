#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace platform {

// Gives the new file `fd` the POSIX access control list of the file at
// `replaced`, when that file has more than its permission bits hold; a file
// without such a list costs one look. Comes after the owner, group and mode
// are set, which would otherwise change the list's mask. The error is the
// cause's text.
qv_common::Result<void, std::string> keep_access_list(int fd, const std::filesystem::path& replaced);

}  // namespace platform
