#include "runtime/instance/upgrade/apply/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtime::instance::upgrade::apply {
namespace {

std::bitset<256> set_of(std::string_view bytes) {
  std::bitset<256> set;
  for (const char byte : bytes) set.set(static_cast<unsigned char>(byte));
  return set;
}

// Asked in any order, each answer is the first byte of the set at or after
// the position, or the end.
TEST(ByteScan, FindsTheNextByteOfTheSet) {
  const std::string text = "xRxxrxxR\xC3\xBCrx";
  const struct {
    std::string set;
    std::vector<std::size_t> asked;
    std::vector<std::size_t> found;
  } cases[] = {
      {"r", {0, 4, 5, 11, 12}, {4, 4, 10, 12, 12}},
      {"Rr", {0, 2, 2, 5, 8, 11}, {1, 4, 4, 7, 10, 12}},
      {"Rr", {11, 0, 7, 3}, {12, 1, 7, 4}},
      {"Rr\xC3", {0, 2, 8, 9}, {1, 4, 8, 10}},
      {"q", {0, 5}, {12, 12}},
      {"", {0}, {12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ByteScan scan(text, set_of(c.set));
    std::vector<std::size_t> found;
    for (const std::size_t at : c.asked) found.push_back(scan.next(at));
    EXPECT_EQ(found, c.found);
  }
}

// Positions that only grow look at each byte once: each byte of the set is
// looked for up to its next occurrence, and no further until asked past it.
TEST(ByteScan, ReachesNoFurtherThanItFound) {
  const std::string text = "aaaaRaaaaaaaaaaaaaaaaaaar";
  ByteScan scan(text, set_of("Rr"));
  EXPECT_EQ(scan.next(0), 4u);
  EXPECT_EQ(scan.reach(), text.size() - 1);
  EXPECT_EQ(scan.next(3), 4u);
  EXPECT_EQ(scan.next(5), text.size() - 1);
  EXPECT_EQ(scan.reach(), text.size());
  ByteScan absent(text, set_of("q"));
  EXPECT_EQ(absent.next(0), text.size());
  EXPECT_EQ(absent.reach(), text.size());
}

}  // namespace
}  // namespace runtime::instance::upgrade::apply
