#pragma once

#include "runtime/instance/upgrade/apply/files_read.h"
#include "runtime/instance/upgrade/apply/pattern_cache.h"
#include "runtime/instance/upgrade/apply/work_budget.h"

namespace runtime::instance::upgrade::apply {

// What the edit operations of a run of steps share: the patterns compiled
// so far, the files read so far in the upgrade of a kprofile the steps belong
// to, and the work budget of the command.
struct EditContext {
  PatternCache& patterns;
  FilesRead& files;
  WorkBudget& work;
};

}  // namespace runtime::instance::upgrade::apply
