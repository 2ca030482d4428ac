/*
 * Hashes values consistently with value equality, and indexes the keys of one mapping as its
 * entries are taken in order. Positions below kScanned are checked by a linear scan. When the
 * count reaches kScanned, all of them are moved into the multimap, and later entries are found
 * through hash_of. Callers must call add_next once per entry, in order, on the same mapping. An
 * entry whose key repeats an earlier one is reported and never added.
 */
#include "qv_yaml/key_index.h"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "qv_yaml/keyed_hash.h"

namespace qv_yaml {
namespace {

// The keyed hash of a few words.
std::size_t hash_words(std::initializer_list<std::uint64_t> words) {
  // The words' bytes are hashed in host order, which is stable within one process. For example,
  // {kind, 1} hashes 16 bytes.
  return process_hash(
      std::string_view(reinterpret_cast<const char*>(words.begin()), words.size() * sizeof(std::uint64_t)));
}

// The caller keeps position below the mapping's size.
const Value& key_at(const Mapping& mapping, std::size_t position) { return mapping.begin()[position].first; }

}  // namespace

std::size_t hash_of(const Value& value) {
  const auto kind = static_cast<std::uint64_t>(value.kind());
  switch (value.kind()) {
    case Value::Kind::kNull: return hash_words({kind});
    case Value::Kind::kBool: return hash_words({kind, value.as_bool() ? 1U : 0U});
    case Value::Kind::kInteger:
      // The leading 0 or 1 keeps an unsigned value apart from a negative one that has the same bit
      // pattern.
      return value.is_unsigned() ? hash_words({kind, 1, value.as_unsigned()})
                                 : hash_words({kind, 0, static_cast<std::uint64_t>(value.as_negative())});
    case Value::Kind::kFloat: {
      const double number = value.as_double();
      // NaN equals NaN, and 0.0 equals -0.0.
      if (std::isnan(number)) return hash_words({kind, 1});
      // Mapping -0.0 to 0.0 first gives both the bits of +0.0.
      return hash_words({kind, 0, std::bit_cast<std::uint64_t>(number == 0.0 ? 0.0 : number)});
    }
    case Value::Kind::kString: return hash_words({kind, process_hash(value.as_string())});
    case Value::Kind::kSequence: {
      std::uint64_t seed = hash_words({kind, value.as_sequence().size()});
      // Chaining each item into the seed makes the hash depend on order, unlike the mapping sum
      // below.
      for (const Value& item : value.as_sequence()) seed = hash_words({seed, hash_of(item)});
      return seed;
    }
    case Value::Kind::kMapping: {
      // A sum does not depend on the order of the entries.
      std::uint64_t sum = 0;
      // The sum wraps modulo 2^64, and wrapping keeps it independent of order.
      for (const auto& [key, item] : value.as_mapping()) sum += hash_words({hash_of(key), hash_of(item)});
      return hash_words({kind, sum});
    }
    case Value::Kind::kTagged: {
      const Tagged& tagged = value.as_tagged();
      return hash_words({kind, process_hash(tagged.tag), hash_of(tagged.value)});
    }
  }
  // Any kind outside the switch hashes by its kind alone.
  return hash_words({kind});
}

std::optional<std::size_t> KeyIndex::add_next(const Mapping& mapping) {
  // The entry at the old count is the one taken in, so entries must arrive in order.
  const std::size_t position = count_++;
  const Value& key = key_at(mapping, position);
  if (position < kScanned) {
    const std::optional<std::size_t> earlier = scan(mapping, key, position);
    // At the 16th entry, all 16 go into the table, so find switches to hashing with nothing
    // missing. index skips any key already present, so a repeat among them is not added.
    if (count_ == kScanned) {
      for (std::size_t taken = 0; taken < count_; ++taken) index(mapping, taken);
    }
    return earlier;
  }
  const std::size_t hash = hash_of(key);
  const std::optional<std::size_t> earlier = find_hashed(mapping, key, hash);
  // A repeated key is left out, so its bucket keeps only the first position.
  if (!earlier) hashed_.emplace(hash, position);
  return earlier;
}

std::optional<std::size_t> KeyIndex::find(const Mapping& mapping, const Value& key) const {
  // This check matches add_next's threshold: below 16 the table is still empty.
  if (count_ < kScanned) return scan(mapping, key, count_);
  return find_hashed(mapping, key, hash_of(key));
}

std::optional<std::size_t> KeyIndex::scan(const Mapping& mapping, const Value& key, std::size_t count) {
  for (std::size_t position = 0; position < count; ++position) {
    if (key_at(mapping, position) == key) return position;
  }
  return std::nullopt;
}

std::optional<std::size_t> KeyIndex::find_hashed(const Mapping& mapping, const Value& key, std::size_t hash) const {
  // Equal hashes can come from unequal keys, so each candidate is compared by value.
  const auto [first, last] = hashed_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (key_at(mapping, it->second) == key) return it->second;
  }
  return std::nullopt;
}

void KeyIndex::index(const Mapping& mapping, std::size_t position) {
  const Value& key = key_at(mapping, position);
  const std::size_t hash = hash_of(key);
  if (!find_hashed(mapping, key, hash)) hashed_.emplace(hash, position);
}

}  // namespace qv_yaml
