#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>

#include "qv_yaml/value.h"

namespace qv_yaml {

// A hash of a value that agrees with value equality: equal values hash alike,
// mappings whatever the order of their entries. It is keyed with the
// process's secret, so that no input can choose values that share a bucket.
std::size_t hash_of(const Value& value);

// Finds keys among the first entries of one mapping, by a scan while they
// are few and by hash once they are many, so that looking up every key of a
// large mapping stays linear.
class KeyIndex {
 public:
  // Takes in the next entry of `mapping`. When an entry taken in before has
  // an equal key, returns its position and leaves the new one out of the
  // table, so that repeated keys never lengthen a bucket.
  std::optional<std::size_t> add_next(const Mapping& mapping);
  // The position of the first entry taken in whose key equals `key`.
  std::optional<std::size_t> find(const Mapping& mapping, const Value& key) const;

 private:
  static constexpr std::size_t kScanned = 16;

  // The first of the first `count` entries whose key equals `key`.
  static std::optional<std::size_t> scan(const Mapping& mapping, const Value& key, std::size_t count);
  std::optional<std::size_t> find_hashed(const Mapping& mapping, const Value& key, std::size_t hash) const;
  // Puts the entry at `position` in the table unless an equal key is there.
  void index(const Mapping& mapping, std::size_t position);

  // How many entries, from the first, are taken in.
  std::size_t count_ = 0;
  std::unordered_multimap<std::size_t, std::size_t> hashed_;
};

}  // namespace qv_yaml
