#include "runtime/instance/upgrade/apply/start_scan.h"

#include <algorithm>

namespace runtime::instance::upgrade::apply {
namespace {

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::bitset<256> just(unsigned char byte) {
  std::bitset<256> bytes;
  bytes.set(byte);
  return bytes;
}

}  // namespace

std::size_t next_character(std::string_view subject, std::size_t at) {
  ++at;
  while (at < subject.size() && continues_a_character(subject[at])) ++at;
  return at;
}

StartScan::StartScan(const StartConditions& conditions, std::string_view subject)
    : conditions_(conditions),
      subject_(subject),
      first_(subject, conditions.first),
      newline_(subject, just(conditions.newline)),
      required_(subject, conditions.required) {}

std::optional<std::size_t> StartScan::next(std::size_t at, std::size_t from) {
  const std::size_t start = candidate(at, from);
  // As the library does: a match needs its minimum length before the end,
  // and the required code unit at or after its start (after its first code
  // unit); when that unit is nowhere ahead, no later place can match either.
  if (start >= subject_.size() || subject_.size() - start < conditions_.min_length) return std::nullopt;
  if (conditions_.required.any() &&
      required_.next(start + (conditions_.first_is_unit ? 1 : 0)) >= subject_.size()) {
    return std::nullopt;
  }
  return start;
}

std::size_t StartScan::candidate(std::size_t at, std::size_t from) {
  if (conditions_.first.any()) {
    std::size_t start = first_.next(at);
    while (start < subject_.size() && continues_a_character(subject_[start])) start = first_.next(start + 1);
    return start;
  }
  // A line starts where the search began, and after each newline.
  if (conditions_.line_start && at > from) {
    const std::size_t newline = newline_.next(at - 1);
    return newline >= subject_.size() ? subject_.size() : newline + 1;
  }
  return at;
}

std::size_t StartScan::after_failure(std::size_t at) const {
  std::size_t next = next_character(subject_, at);
  if (conditions_.skips_line_feed_after_cr && next < subject_.size() && subject_[next - 1] == '\r' &&
      subject_[next] == '\n') {
    ++next;
  }
  return next;
}

std::size_t StartScan::reach() const {
  return std::max({first_.reach(), newline_.reach(), required_.reach()});
}

}  // namespace runtime::instance::upgrade::apply
