#pragma once

#include <filesystem>
#include <optional>

// Where a path given by the caller lies, decided on the folders it opens, not
// on how it is spelt.
namespace platform {

// Where a path leads: below a folder, or outside it.
struct LocatedPath {
  bool below = false;
  // Below the folder: the path below it. Outside it: the path the system
  // gives the folder the walk ended at, every link resolved.
  std::filesystem::path path;
};

// Where the absolute `path` leads, walked as the system would: below
// `folder` when the walk reaches `folder` itself (the same folder, however
// reached: through the caller's links, with "..") and then stays below it.
// The walk follows links only until it reaches `folder`: below it, the first
// link, or the first component that is missing or no folder, ends the walk,
// and the rest of `path` from there is the path below, as spelt, for a read
// under the folder's containment to resolve. The path below is empty when
// `path` names `folder` itself. None when `path` is relative or cannot be
// walked outside `folder`.
std::optional<LocatedPath> locate_path(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace platform
