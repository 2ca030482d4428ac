// Writes a YAML document whose `keys` mapping holds `count` integer keys,
// chosen or consecutive, and a `port: 8080` entry for an operation to edit.
// Chosen keys all share one bucket of an identity-hashed standard table that
// grew to `count` entries, under the fixed mix the YAML layer once applied to
// an integer key: hash = 2 ^ (n + 0x9e3779b97f4a7c15 + (2 << 6) + (2 >> 2)),
// 2 being the integer kind. Consecutive keys are 1 to `count`.
// Usage: chosen_keys <count> chosen|consecutive
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

constexpr std::uint64_t kKind = 2;
constexpr std::uint64_t kOffset = 0x9e3779b97f4a7c15ULL + (kKind << 6) + (kKind >> 2);

// The bucket count of a standard multimap after `count` insertions.
std::uint64_t bucket_count_after(std::uint64_t count) {
  std::unordered_multimap<std::size_t, std::size_t> table;
  for (std::uint64_t i = 0; i < count; ++i) table.emplace(i, i);
  return table.bucket_count();
}

// The key whose fixed hash is `hash`, as YAML writes it: a 64-bit pattern
// above the signed range is the negative integer with the same bits.
std::string key_with_hash(std::uint64_t hash) {
  const std::uint64_t bits = (hash ^ kKind) - kOffset;
  if (bits <= static_cast<std::uint64_t>(INT64_MAX)) return std::to_string(bits);
  return std::to_string(static_cast<std::int64_t>(bits));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chosen_keys <count> chosen|consecutive\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const bool chosen = std::strcmp(argv[2], "chosen") == 0;
  const std::uint64_t buckets = bucket_count_after(count);
  std::string text = "port: 8080\nkeys:\n";
  for (std::uint64_t i = 1; i <= count; ++i) {
    text += "  ";
    text += chosen ? key_with_hash(i * buckets) : std::to_string(i);
    text += ": 0\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
