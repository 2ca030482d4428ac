#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "runtime/instance/upgrade/apply/byte_scan.h"
#include "runtime/instance/upgrade/apply/start_conditions.h"

namespace runtime::instance::upgrade::apply {

// The position just past the UTF-8 character of `subject` that starts at
// `at`.
std::size_t next_character(std::string_view subject, std::size_t at);

// The places in a subject where a match of a pattern can start, by the
// pattern's start conditions: every place the library's unanchored search
// would try, and a few that it would skip, found in order with scans that
// never go back, however many searches ask.
class StartScan {
 public:
  StartScan(const StartConditions& conditions, std::string_view subject);

  // The first place at or after `at` where a match can start, for a search
  // that began at `from`; none when no match can start there or later.
  std::optional<std::size_t> next(std::size_t at, std::size_t from);
  // Where the search goes on after an attempt at `at` found no match: the
  // next character, or past a LF after a CR where the library does so.
  std::size_t after_failure(std::size_t at) const;
  // How far into the subject the scans have looked.
  std::size_t reach() const;

 private:
  // The first place at or after `at` that a match can start with.
  std::size_t candidate(std::size_t at, std::size_t from);

  const StartConditions& conditions_;
  std::string_view subject_;
  ByteScan first_;
  ByteScan newline_;
  ByteScan required_;
};

}  // namespace runtime::instance::upgrade::apply
