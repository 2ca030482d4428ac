#include "runtime/instance/upgrade/apply/rescans.h"

namespace runtime::instance::upgrade::apply {
namespace {

ByteScan scan_for(std::string_view subject, unsigned char unit) {
  std::bitset<256> bytes;
  bytes.set(unit);
  return ByteScan(subject, bytes);
}

}  // namespace

Rescans::Rescans(const StartConditions& conditions, std::string_view subject) : subject_(subject) {
  for (std::size_t unit = 0; unit < conditions.rescanned_first.size(); ++unit) {
    if (conditions.rescanned_first[unit]) first_.push_back(scan_for(subject, static_cast<unsigned char>(unit)));
  }
  // The required unit as compiled, then its other case.
  if (const auto required = conditions.rescanned_required) {
    required_.push_back(scan_for(subject, *required));
    required_.push_back(scan_for(subject, *required ^ 0x20));
  }
}

std::uint64_t Rescans::beyond(std::size_t start) {
  std::uint64_t bytes = 0;
  // Each case of the first code unit is looked for up to its next
  // occurrence.
  for (ByteScan& scan : first_) bytes += scan.next(start) - start;
  if (required_.empty()) return bytes;
  // The required unit as compiled is looked for, and its other case only
  // where it is not ahead.
  const std::size_t as_compiled = required_[0].next(start);
  bytes += as_compiled - start;
  if (as_compiled >= subject_.size()) bytes += required_[1].next(start) - start;
  return bytes;
}

}  // namespace runtime::instance::upgrade::apply
