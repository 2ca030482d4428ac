#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

namespace runtime::instance::upgrade::apply {

// What the library found out, compiling a pattern, about where its matches
// can start and what they must hold; its searches use it to skip places
// where no match can start. A code unit that is an ASCII letter may be
// taken in either case, and the library then scans ahead for it on every
// search anew: for each case of the first code unit to its next occurrence,
// and for the required code unit as compiled to its next occurrence, or
// when there is none, for its other case. When a case is rare, each search
// looks through the text up to it again, and the searches for every match
// of a large text take time quadratic in it. Searches of such a pattern can
// find the places where a match can start themselves, with scans that never
// go back, and ask the library for a match at each place only.
struct StartConditions {
  // Whether the searches may find the places where a match can start
  // themselves, which gives the matches the library gives.
  bool own_scan = false;
  // Both cases of the first code unit, when the library takes it in either.
  std::bitset<256> rescanned_first;
  // The required code unit as compiled, when the library takes it in either
  // case.
  std::optional<unsigned char> rescanned_required;

  // The bytes a match can start with; none when it can start with any.
  std::bitset<256> first;
  // Whether `first` is the first code unit (in both cases when the library
  // takes it in either), rather than the bytes a match may start with.
  bool first_is_unit = false;
  // Whether a match starts only where the search starts or after a newline.
  bool line_start = false;
  // The byte that ends a line, for a pattern whose newline is one byte.
  unsigned char newline = '\n';
  // Whether the library's search, after an attempt that failed at a CR that
  // a LF follows, moves past the LF too: it takes the pair as one newline.
  bool skips_line_feed_after_cr = false;
  // A match holds one of these bytes, after its first code unit when there
  // is one; none when nothing is known.
  std::bitset<256> required;
  // A match is at least this many bytes long.
  std::size_t min_length = 0;
};

// The start conditions of `code`, compiled from `pattern`.
StartConditions read_start_conditions(const pcre2_code* code, std::string_view pattern);

}  // namespace runtime::instance::upgrade::apply
