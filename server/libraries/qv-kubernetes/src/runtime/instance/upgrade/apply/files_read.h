#pragma once

#include <string>
#include <unordered_set>

namespace runtime::instance::upgrade::apply {

// The files that the modify steps of one upgrade of a kprofile have read, by
// where the store finds them. A file adds room to the work budget by the size
// it has when the upgrade first reads it; reading it again, also after a step
// grew it, adds nothing, so entries that act on one file many times get no
// more room than one entry does.
class FilesRead {
 public:
  // Records a read of the file at `location`; true when it is the first.
  bool first(std::string location) { return locations_.insert(std::move(location)).second; }

 private:
  std::unordered_set<std::string> locations_;
};

}  // namespace runtime::instance::upgrade::apply
