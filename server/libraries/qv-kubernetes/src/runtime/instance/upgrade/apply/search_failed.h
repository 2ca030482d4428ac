#pragma once

#include <string>
#include <string_view>

#include "core/system/exit.h"
#include "runtime/instance/upgrade/apply/searcher.h"

namespace runtime::instance::upgrade::apply {

// The error of a search of `pattern` by `searcher` that failed with `cause`:
// `ModifySearchLimitReached` naming the limit when a bound on its work
// stopped it, `ModifyPatternInvalid` otherwise.
core::system::exit::CommandError search_failed(std::string_view version, std::string_view entry,
                                               std::string_view pattern, const Searcher& searcher,
                                               std::string cause);

}  // namespace runtime::instance::upgrade::apply
