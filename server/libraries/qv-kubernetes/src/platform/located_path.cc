#include "platform/located_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

struct Identity {
  dev_t device;
  ino_t inode;
};

std::optional<Identity> identity_of(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return Identity{status.st_dev, status.st_ino};
}

UniqueFd open_path(int at, const char* name, int flags) { return UniqueFd(::openat(at, name, O_PATH | O_CLOEXEC | flags)); }

std::deque<std::string> components_of(const std::string& text) {
  std::deque<std::string> components;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    if (end > start) components.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return components;
}

// Walks a path one component at a time from the root folder. Outside the
// folder looked for, links are followed by putting their target in front of
// the components left; below it, the walk only descends into folders and
// climbs back out with "..".
class Walk {
 public:
  Walk(Identity folder, std::deque<std::string> pending) : folder_(folder), pending_(std::move(pending)) {}

  std::optional<LocatedPath> run() {
    if (!restart_at_root()) return std::nullopt;
    while (!pending_.empty()) {
      std::string component = std::move(pending_.front());
      pending_.pop_front();
      if (component == ".") continue;
      if (component == "..") {
        if (!climb()) return std::nullopt;
      } else if (below_) {
        if (!descend_below(component)) return LocatedPath{true, rest_below(std::move(component))};
      } else if (!step_outside(component)) {
        return std::nullopt;
      }
    }
    if (!below_) return outside();
    return LocatedPath{true, joined(*below_)};
  }

 private:
  bool restart_at_root() {
    UniqueFd root = open_path(AT_FDCWD, "/", O_DIRECTORY);
    if (!root) return false;
    set_outside(std::move(root));
    return true;
  }

  // Makes `fd` the folder walked outside, which may be the folder looked for.
  void set_outside(UniqueFd fd) {
    below_.reset();
    trail_.clear();
    const std::optional<Identity> found = identity_of(fd.get());
    if (found && found->device == folder_.device && found->inode == folder_.inode) below_.emplace();
    trail_.push_back(std::move(fd));
  }

  bool climb() {
    if (below_ && !below_->empty()) {
      below_->pop_back();
      trail_.pop_back();
      return true;
    }
    UniqueFd parent = open_path(trail_.back().get(), "..", O_DIRECTORY);
    if (!parent) return false;
    set_outside(std::move(parent));
    return true;
  }

  // Descends into the folder `component` below the folder looked for; false
  // when it is a link, missing or no folder.
  bool descend_below(const std::string& component) {
    UniqueFd next = open_path(trail_.back().get(), component.c_str(), O_NOFOLLOW);
    struct stat status;
    if (!next || ::fstat(next.get(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    below_->push_back(component);
    trail_.push_back(std::move(next));
    return true;
  }

  // The folder the walk ended at outside the folder looked for, as the
  // system names it.
  std::optional<LocatedPath> outside() const {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(trail_.back().get());
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target || target[0] != '/') return std::nullopt;
    return LocatedPath{false, fs::path(std::string(target, static_cast<std::size_t>(size)))};
  }

  // What is left of the path below the folder looked for, from `component` on.
  fs::path rest_below(std::string component) {
    below_->push_back(std::move(component));
    below_->insert(below_->end(), pending_.begin(), pending_.end());
    return joined(*below_);
  }

  bool step_outside(const std::string& component) {
    UniqueFd next = open_path(trail_.back().get(), component.c_str(), O_NOFOLLOW);
    struct stat status;
    if (!next || ::fstat(next.get(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) return follow(next.get());
    if (!S_ISDIR(status.st_mode)) return false;
    set_outside(std::move(next));
    return true;
  }

  bool follow(int link) {
    if (++links_ > kMaxLinks) return false;
    char target[PATH_MAX];
    const ssize_t size = ::readlinkat(link, "", target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return false;
    const std::string text(target, static_cast<std::size_t>(size));
    std::deque<std::string> components = components_of(text);
    pending_.insert(pending_.begin(), components.begin(), components.end());
    return !text.starts_with('/') || restart_at_root();
  }

  static fs::path joined(const std::vector<std::string>& components) {
    fs::path path;
    for (const std::string& component : components) path /= component;
    return path;
  }

  Identity folder_;
  std::deque<std::string> pending_;
  // The folders walked since the last one outside the folder looked for,
  // that one first.
  std::vector<UniqueFd> trail_;
  // The components walked below the folder looked for, while there.
  std::optional<std::vector<std::string>> below_;
  int links_ = 0;
};

}  // namespace

std::optional<LocatedPath> locate_path(const fs::path& path, const fs::path& folder) {
  if (!path.is_absolute()) return std::nullopt;
  const UniqueFd opened = open_path(AT_FDCWD, folder.c_str(), O_DIRECTORY);
  if (!opened) return std::nullopt;
  const std::optional<Identity> identity = identity_of(opened.get());
  if (!identity) return std::nullopt;
  return Walk(*identity, components_of(path.native())).run();
}

}  // namespace platform
