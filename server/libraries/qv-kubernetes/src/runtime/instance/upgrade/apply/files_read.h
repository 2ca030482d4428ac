#pragma once

#include <set>
#include <string>

#include "platform/text_file.h"

namespace runtime::instance::upgrade::apply {

// The files that the steps of one upgrade of a kprofile have read. A file
// adds room to the work budget by the size it has when the upgrade first
// reads it; reading it again, also after a step grew it, adds nothing, so
// entries that act on one file many times get no more room than one entry
// does. Ordered sets: their keys come from the spec and the folders it
// names, and no choice of them makes a lookup slow.
class FilesRead {
 public:
  // Records a modify step's read of its file, by where the store finds it;
  // true when it is the first.
  bool first(std::string location) { return locations_.insert(std::move(location)).second; }
  // Records a read of a content file, by which file the read opened (however
  // many links lead to it, and however long its real path); true when it is
  // the first.
  bool first(platform::FileIdentity content) { return contents_.insert(content).second; }

 private:
  std::set<std::string> locations_;
  std::set<platform::FileIdentity> contents_;
};

}  // namespace runtime::instance::upgrade::apply
