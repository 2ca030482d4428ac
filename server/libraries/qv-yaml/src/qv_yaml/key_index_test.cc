/*
 * Checks that hash_of agrees with value equality, that mappings on both sides of the 16-entry
 * threshold compare and reject repeats alike, and that KeyIndex finds only entries taken in and
 * returns a repeated key's first position. A further check shows that the keyed hash spreads
 * integer keys built to collide under a fixed mix.
 */
#include "qv_yaml/key_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qv_yaml/parse.h"

namespace qv_yaml {
namespace {

Value parse(std::string_view text) {
  // Repeats are kept here so that check_unique_keys and KeyIndex can be tested on them.
  auto value = parse_single(text, {.reject_duplicate_keys = false});
  EXPECT_TRUE(value) << value.error();
  return value ? *value : Value();
}

// A flow mapping of `count` keys k0, k1, ... in the given order.
std::string mapping_text(int count, bool reversed, std::string_view extra = "") {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    const int key = reversed ? count - 1 - i : i;
    // The trailing ", " leaves a final comma in the flow mapping, which YAML accepts. For example,
    // count 2 gives "{k0: 0, k1: 1, }".
    text += "k" + std::to_string(key) + ": " + std::to_string(key) + ", ";
  }
  return text + std::string(extra) + "}";
}

TEST(KeyIndexTest, EqualValuesHashAlike) {
  const std::pair<std::string_view, std::string_view> equal[] = {
      {"{a: 1, b: [x, {c: d}]}", "{b: [x, {c: d}], a: 1}"},
      {"0x10", "16"},
      {".nan", ".NaN"},
      {"0.0", "-0.0"},
      {"!t {a: 1, b: 2}", "!t {b: 2, a: 1}"},
  };
  for (const auto& [left, right] : equal) {
    // Equality is asserted first, so that a hash mismatch cannot come from unequal values.
    ASSERT_EQ(parse(left), parse(right)) << left;
    EXPECT_EQ(hash_of(parse(left)), hash_of(parse(right))) << left;
  }
}

TEST(KeyIndexTest, LargeMappingsCompareAndRejectRepeatsLikeSmallOnes) {
  // 15, 16 and 17 straddle kScanned, 3 is all scanned, and 2000 is all hashed.
  for (int count : {3, 15, 16, 17, 2000}) {
    EXPECT_EQ(parse(mapping_text(count, false)), parse(mapping_text(count, true))) << count;
    EXPECT_NE(parse(mapping_text(count, false)), parse(mapping_text(count, true, "extra: 1"))) << count;

    // Default options reject a repeat during the parse.
    auto repeated = parse_single(mapping_text(count, false, "k0: again"));
    ASSERT_FALSE(repeated) << count;
    EXPECT_NE(repeated.error().find("duplicate entry with key \"k0\""), std::string::npos) << repeated.error();

    // The repeat survives this parse, so the error must come from check_unique_keys.
    const Value kept = parse(mapping_text(count, false, "k1: again"));
    auto unique = check_unique_keys(kept);
    ASSERT_FALSE(unique) << count;
    EXPECT_NE(unique.error().find("duplicate entry with key \"k1\""), std::string::npos) << unique.error();
    EXPECT_TRUE(parse_single(mapping_text(count, true)));
  }
}

TEST(KeyIndexTest, FindsOnlyTheEntriesTakenIn) {
  const Value value = parse(mapping_text(40, false));
  const Mapping& mapping = value.as_mapping();
  KeyIndex keys;
  // 20 entries are past the threshold, so find goes by hash.
  for (int i = 0; i < 20; ++i) keys.add_next(mapping);
  EXPECT_EQ(keys.find(mapping, Value("k19")), std::optional<std::size_t>(19));
  // k20 is in the mapping but was never taken in.
  EXPECT_EQ(keys.find(mapping, Value("k20")), std::nullopt);
  // An integer 1 is absent because every key is a string, even though values 1 exist.
  EXPECT_EQ(keys.find(mapping, Value(std::uint64_t{1})), std::nullopt);
}

TEST(KeyIndexTest, IntegerKeysChosenForOneBucketOfAFixedHashSpread) {
  // Keys whose hash under a fixed mix of the integer (2 ^ (n + offset), the
  // integer's kind being 2) is a multiple of the prime bucket count a table
  // of 100,000 entries has: all in one bucket, were the hash fixed.
  constexpr std::uint64_t kBuckets = 126271;
  constexpr std::uint64_t kOffset = 0x9e3779b97f4a7c15ULL + (2 << 6);
  std::set<std::size_t> buckets;
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    const std::uint64_t bits = ((i * kBuckets) ^ 2) - kOffset;
    // Bit patterns above INT64_MAX are stored as a negative signed value, and the rest as
    // unsigned.
    const Value key = bits > static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(bits)) : Value(bits);
    buckets.insert(hash_of(key) % kBuckets);
  }
  // A fixed spread would put all 1000 keys in one bucket. The keyed hash must scatter them over
  // more than 900.
  EXPECT_GT(buckets.size(), 900U);
}

TEST(KeyIndexTest, ARepeatedKeyFindsItsFirstEntry) {
  // 10 keeps the index in scanning mode when the repeats arrive, and 40 puts it in hashing mode.
  for (int count : {10, 40}) {
    const Value value = parse(mapping_text(count, false, "k5: again, k7: again"));
    const Mapping& mapping = value.as_mapping();
    KeyIndex keys;
    for (int i = 0; i < count; ++i) EXPECT_EQ(keys.add_next(mapping), std::nullopt) << count;
    EXPECT_EQ(keys.add_next(mapping), std::optional<std::size_t>(5)) << count;
    EXPECT_EQ(keys.add_next(mapping), std::optional<std::size_t>(7)) << count;
    // The repeats were not added, so find still returns the first entries.
    EXPECT_EQ(keys.find(mapping, Value("k5")), std::optional<std::size_t>(5)) << count;
    EXPECT_EQ(keys.find(mapping, Value("k7")), std::optional<std::size_t>(7)) << count;
  }
}

}  // namespace
}  // namespace qv_yaml
