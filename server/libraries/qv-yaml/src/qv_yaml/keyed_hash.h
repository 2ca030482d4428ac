#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv_yaml {

// The secret of a keyed hash.
using HashKey = std::array<std::uint64_t, 2>;

// SipHash-2-4 of `bytes` under `key`. Without the key, no input can choose
// texts that hash alike, so tables keyed by input stay linear whatever the
// input holds.
std::uint64_t keyed_hash(std::string_view bytes, const HashKey& key);

// The key of this process, drawn at random on first use.
const HashKey& process_hash_key();

// keyed_hash under the process's key.
inline std::uint64_t process_hash(std::string_view bytes) { return keyed_hash(bytes, process_hash_key()); }

// The process's keyed hash of text, for hash tables keyed by input text.
struct TextHash {
  std::size_t operator()(std::string_view text) const { return process_hash(text); }
};

}  // namespace qv_yaml
