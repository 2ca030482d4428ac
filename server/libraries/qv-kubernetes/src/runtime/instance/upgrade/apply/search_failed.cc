/*
 * Turns a failed search into the command error: a search stopped by a work bound gets the limit
 * error, and any other failure goes through `pattern_failed`.
 */
#include "runtime/instance/upgrade/apply/search_failed.h"

#include "base/error/upgrade.h"
#include "runtime/instance/upgrade/apply/compile_pattern.h"

namespace runtime::instance::upgrade::apply {

core::system::exit::CommandError search_failed(std::string_view version, std::string_view entry,
                                               std::string_view pattern, const Searcher& searcher,
                                               std::string cause) {
  // `reached_limit` describes only the searcher's most recent search, so call this before it
  // searches again.
  if (!searcher.reached_limit()) return pattern_failed(version, entry, pattern, std::move(cause));
  return core::system::exit::CommandError(base::error::UpgradeError::ModifySearchLimitReached(
      std::string(version), std::string(entry), std::string(pattern), std::move(cause)));
}

}  // namespace runtime::instance::upgrade::apply
