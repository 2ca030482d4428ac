#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>
#include <vector>

namespace runtime::instance::upgrade::apply {

// The next place at or after a position where a text holds one of a set of
// bytes. Each byte of the set (or the set as a whole, when it holds more
// than two) keeps the place it found last and the position it was asked
// from, so a position asked for again, or a later one before that place,
// is answered without looking at the text: positions that only grow cost
// one pass over the text however often they are asked.
class ByteScan {
 public:
  ByteScan(std::string_view text, const std::bitset<256>& bytes);

  // The first position at or after `at` whose byte is in the set, or the
  // size of the text when there is none.
  std::size_t next(std::size_t at);
  // How far into the text the scan has looked.
  std::size_t reach() const { return reach_; }

 private:
  // No byte looked for lies at or after `from` and before `at`, and `at`
  // holds one or is the end of the text.
  struct Found {
    std::size_t from = 1;
    std::size_t at = 0;
  };

  std::size_t find(std::size_t index, std::size_t from) const;

  std::string_view text_;
  std::bitset<256> bytes_;
  // Each byte looked for on its own, which is fast; empty for a larger set.
  std::vector<unsigned char> units_;
  // One for each unit, or one for the whole set.
  std::vector<Found> found_;
  std::size_t reach_ = 0;
};

}  // namespace runtime::instance::upgrade::apply
