/*
 * Finds where the next byte of a set lies at or after a position in a text and keeps each answer
 * so that repeated or growing positions reuse it. Sets of up to two bytes are searched one byte at
 * a time with memchr, larger sets by testing each byte against the bitset.
 */
#include "runtime/instance/upgrade/apply/byte_scan.h"

#include <algorithm>
#include <cstring>

namespace runtime::instance::upgrade::apply {

ByteScan::ByteScan(std::string_view text, const std::bitset<256>& bytes) : text_(text), bytes_(bytes) {
  // For a set of two bytes or fewer, each byte gets its own unit, in ascending byte order. An
  // empty set also lands here with no units, so it falls back to the bitset loop, which reaches
  // the end.
  if (bytes.count() <= 2) {
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      if (bytes[b]) units_.push_back(static_cast<unsigned char>(b));
    }
  }
  found_.resize(units_.empty() ? 1 : units_.size());
}

std::size_t ByteScan::next(std::size_t at) {
  std::size_t nearest = text_.size();
  for (std::size_t i = 0; i < found_.size(); ++i) {
    Found& found = found_[i];
    // A kept answer covers the positions from `from` up to `at`. The default Found (from 1, at 0)
    // covers none, so the first ask always searches.
    if (at < found.from || at > found.at) {
      found = {at, find(i, at)};
      reach_ = std::max(reach_, found.at);
    }
    nearest = std::min(nearest, found.at);
  }
  return nearest;
}

std::size_t ByteScan::find(std::size_t index, std::size_t from) const {
  // A position at or past the end answers with the size of the text without searching.
  if (from >= text_.size()) return text_.size();
  if (!units_.empty()) {
    const void* hit = std::memchr(text_.data() + from, units_[index], text_.size() - from);
    return hit == nullptr ? text_.size() : static_cast<const char*>(hit) - text_.data();
  }
  std::size_t at = from;
  while (at < text_.size() && !bytes_[static_cast<unsigned char>(text_[at])]) ++at;
  return at;
}

}  // namespace runtime::instance::upgrade::apply
