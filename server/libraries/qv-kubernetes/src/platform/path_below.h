#pragma once

#include <filesystem>
#include <optional>

// Where a path given by the caller lies, decided on the folders it opens, not
// on how it is spelt.
namespace platform {

// The path below `folder` that the absolute `path` names, when walking it as
// the system would reaches `folder` itself (the same folder, however reached:
// through the caller's links, with "..") and then stays below it. The walk
// follows links only until it reaches `folder`: below it, the first link, or
// the first component that is missing or no folder, ends the walk, and the
// rest of `path` from there is returned as spelt, for a read under the
// folder's containment to resolve. Empty when `path` names `folder` itself;
// none when `path` lies outside `folder`, is relative, or cannot be walked.
std::optional<std::filesystem::path> path_below(const std::filesystem::path& path,
                                                const std::filesystem::path& folder);

}  // namespace platform
