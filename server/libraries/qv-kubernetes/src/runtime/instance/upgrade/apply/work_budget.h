#pragma once

#include <cstdint>
#include <string>

namespace runtime::instance::upgrade::apply {

// The work that the edit operations of one command may do together: every
// operation of every step of `upgrade`, or of every hop of every provider of
// `replay`, draws on it. An operation's own bounds hold for one operation
// only; this one keeps a spec that repeats an operation (through aliases,
// say), an entry that acts on one file many times, or a history of many hops
// from making the run grow faster than its input. It holds a fixed base and
// grows with the files that each upgrade of a kprofile reads (`FilesRead`).
// Work is counted in units of about one step of the matcher.
class WorkBudget {
 public:
  // The base: about 20 seconds of the slowest work, backtracking searches.
  static constexpr std::uint64_t kUnits = std::uint64_t{1} << 31;
  // What each byte of a file adds when a modify step of an upgrade of a
  // kprofile first reads it: room to parse, edit and render it many times
  // over, so that the bound grows with the files each upgrade edits but not
  // with how often a spec reads them.
  static constexpr std::uint64_t kReadByteUnits = 80;
  // What a byte parsed or rendered costs, and a search begun: each takes
  // about as long as that many steps of the matcher.
  static constexpr std::uint64_t kByteCost = 16;
  // What each byte of a document costs an operation that edits it: this
  // bounds what its walks, lookups and rebuilt mappings look through.
  static constexpr std::uint64_t kEditByteCost = 2;
  // What a byte costs a modify step that reads its file or writes it back.
  static constexpr std::uint64_t kCopyByteCost = 1;
  // The bytes that the library's start-up scans of a search read again for
  // one unit: they run at the speed of memchr, about 500 bytes in the time
  // of one step of the matcher.
  static constexpr std::uint64_t kRescanBytesPerUnit = 500;

  explicit WorkBudget(std::uint64_t units = kUnits) : units_(units), left_(units) {}

  // Takes `units`; false, taking nothing, when fewer are left.
  bool take(std::uint64_t units) {
    if (units > left_) return false;
    left_ -= units;
    return true;
  }
  // Adds the room that the first read of a file of `bytes` bytes brings.
  void grant_read(std::uint64_t bytes) {
    units_ += bytes * kReadByteUnits;
    left_ += bytes * kReadByteUnits;
  }
  // Takes the cost of parsing or rendering `bytes` bytes.
  bool take_bytes(std::uint64_t bytes) { return bytes <= left_ / kByteCost && take(bytes * kByteCost); }

  std::uint64_t left() const { return left_; }

  // The cause given by an operation that the budget stops.
  std::string exceeded() const;

 private:
  std::uint64_t units_;
  std::uint64_t left_;
};

}  // namespace runtime::instance::upgrade::apply
