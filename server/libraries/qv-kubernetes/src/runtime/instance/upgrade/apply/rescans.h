#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/instance/upgrade/apply/byte_scan.h"
#include "runtime/instance/upgrade/apply/start_conditions.h"

namespace runtime::instance::upgrade::apply {

// How far the library's start-up scans look past the start of the match a
// search finds, for a pattern whose code units it takes in either case (see
// `StartConditions`): what the next search looks through again. Each case
// it looks for is found with a scan of its own that never goes back.
class Rescans {
 public:
  Rescans(const StartConditions& conditions, std::string_view subject);

  // What the scans of a search look through beyond `start`, where its match
  // starts, or the end of the subject when it found none.
  std::uint64_t beyond(std::size_t start);

 private:
  std::string_view subject_;
  std::vector<ByteScan> first_;
  std::vector<ByteScan> required_;
};

}  // namespace runtime::instance::upgrade::apply
