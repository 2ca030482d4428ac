/*
 * Checks keyed_hash against fixed known vectors, and checks that changing one key word changes the
 * hash for several lengths.
 */
#include "qv_yaml/keyed_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace qv_yaml {
namespace {

// The bytes 0, 1, ... `count` - 1.
std::string counting_bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

TEST(KeyedHashTest, MatchesTheReferenceVectors) {
  // The key bytes are 0 to 15 in order. Lengths 0, 1 and 15 cover an empty input, a tail-only
  // input, and a full word plus a 7-byte tail.
  const HashKey key = {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL},
      {1, 0x74f839c593dc67fdULL},
      {15, 0xa129ca6149be45e5ULL},
  };
  for (const auto& [length, expected] : vectors) {
    EXPECT_EQ(keyed_hash(counting_bytes(length), key), expected) << length;
  }
}

TEST(KeyedHashTest, AnotherKeyGivesAnotherHash) {
  const HashKey one = {1, 2};
  const HashKey other = {1, 3};
  // The inputs include an empty text, 1 byte, exactly 8 bytes, and 100 bytes.
  for (const std::string& text : {std::string(), std::string("1"), std::string("app.yaml"), std::string(100, 'x')}) {
    EXPECT_EQ(keyed_hash(text, one), keyed_hash(text, one)) << text;
    EXPECT_NE(keyed_hash(text, one), keyed_hash(text, other)) << text;
  }
}

}  // namespace
}  // namespace qv_yaml
