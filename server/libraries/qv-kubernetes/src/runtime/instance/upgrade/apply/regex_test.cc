/*
 * Exercises `Regex::compile`, `Searcher::find`, iteration with `MatchCursor`, group lookup,
 * `Regex::expand`, and the search limits. The helpers build a `WorkBudget` and a `Searcher` per
 * call, so each check runs one search or one iteration of its own.
 */
#include "runtime/instance/upgrade/apply/regex.h"
#include "runtime/instance/upgrade/apply/searcher.h"

#include <gtest/gtest.h>

namespace runtime::instance::upgrade::apply {
namespace {

// Records the compile error message in the test output before taking the value.
Regex compiled(std::string_view pattern) {
  auto regex = Regex::compile(pattern);
  EXPECT_TRUE(regex) << regex.error();
  return std::move(regex).value();
}

// One search by a searcher of its own.
qv_common::Result<std::optional<Match>, std::string> find(const Regex& regex, std::string_view subject,
                                                          std::size_t from = 0) {
  WorkBudget work;
  return Searcher(regex, work).find(subject, from);
}

// Collects the [start, end) of each match that `MatchCursor` yields, stopping at the null match. A
// search error is recorded, and the spans found so far are returned.
std::vector<std::pair<std::size_t, std::size_t>> spans(std::string_view pattern, std::string_view subject) {
  const Regex regex = compiled(pattern);
  WorkBudget work;
  Searcher searcher(regex, work);
  MatchCursor matches(searcher, subject);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (;;) {
    auto match = matches.next();
    EXPECT_TRUE(match) << match.error();
    if (!match || *match == nullptr) return out;
    out.emplace_back((*match)->start(), (*match)->end());
  }
}

// The message is the library's text followed by the offset. Here that is 2, the end of "(a", and
// 3, just past "a\C".
TEST(Regex, CompileFailureNamesTheProblem) {
  const struct {
    std::string pattern;
    std::string error;
  } cases[] = {
      {"(a", "missing closing parenthesis at offset 2"},
      {"a\\C", "using \\C is disabled by the application at offset 3"},
  };
  for (const auto& c : cases) {
    auto regex = Regex::compile(c.pattern);
    ASSERT_FALSE(regex) << c.pattern;
    EXPECT_EQ(regex.error(), c.error);
  }
}

// "2$" does not match before a final newline because the pattern compiles with DOLLAR_ENDONLY.
// "\Z" still allows that position, so it gives {1, 2} in "a2\n".
TEST(Regex, DollarIsTheEndOfTheTextUnlessThePatternSetsMultiLineMode) {
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(spans("2$", "a2\n"), Spans{});
  EXPECT_EQ(spans("2$", "a2"), (Spans{{1, 2}}));
  EXPECT_EQ(spans("(?m)2$", "2\n2\n"), (Spans{{0, 1}, {2, 3}}));
  EXPECT_EQ(spans("2\\Z", "a2\n"), (Spans{{1, 2}}));
}

// Searching "abbab" from offset 3 skips the "bb" at 1..3 and finds the "b" at 4. With no match at
// all, the result is success holding an empty optional, not an error.
TEST(Regex, FindsTheLeftmostMatchFromAnOffset) {
  const Regex regex = compiled("b+");
  auto first = find(regex, "abbab");
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->start(), 1u);
  EXPECT_EQ((*first)->text(), "bb");
  auto later = find(regex, "abbab", 3);
  ASSERT_TRUE(later && *later);
  EXPECT_EQ((*later)->start(), 4u);
  auto none = find(regex, "aaa");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(Regex, IteratesNonOverlappingMatchesAndAdvancesPastEmptyOnes) {
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  // Matches do not overlap: "aa" in "aaaaa" takes 0..2 and 2..4, and the single "a" left at 4
  // cannot match.
  EXPECT_EQ(spans("a", "banana"), (Spans{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(spans("aa", "aaaaa"), (Spans{{0, 2}, {2, 4}}));
  EXPECT_EQ(spans("x*", "abc"), (Spans{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  // No empty match right where a non-empty one ended.
  EXPECT_EQ(spans("a*", "baaab"), (Spans{{0, 0}, {1, 4}, {5, 5}}));
  // Even an empty pattern on an empty subject yields exactly one empty match at 0.
  EXPECT_EQ(spans("", ""), (Spans{{0, 0}}));
  // An empty match advances by a whole UTF-8 character.
  EXPECT_EQ(spans("x*", "\xC3\xBC" "x\xE2\x82\xAC"), (Spans{{0, 0}, {2, 3}, {6, 6}}));
  // In multi-line mode "^" matches after the first newline at 2, but not after the final newline
  // at 4.
  EXPECT_EQ(spans("(?m)^", "a\nb\n"), (Spans{{0, 0}, {2, 2}}));
  // Matches farther apart than the stretch of text a search is first given,
  // longer than it, or that look past its end, are those of the whole text.
  const std::string spaced = "a" + std::string(40, '.') + "a" + std::string(400, '.') + "a";
  // The layout is "a" at 0, dots at 1..40, "a" at 41, dots at 42..441, and "a" at 442. These spans
  // follow directly from that layout.
  EXPECT_EQ(spans("[Aa]", spaced), (Spans{{0, 1}, {41, 42}, {442, 443}}));
  EXPECT_EQ(spans("\\.+", spaced), (Spans{{1, 41}, {42, 442}}));
  // "\.\b" needs a word character after the dot, so it matches only the dot right before each
  // later "a", at 40 and at 441.
  EXPECT_EQ(spans("\\.\\b", spaced), (Spans{{40, 41}, {441, 442}}));
  EXPECT_EQ(spans("a(?!\\.)", spaced), (Spans{{442, 443}}));
  // The look-ahead has to reach the end of the text. Only the last "a" has nothing but dots, here
  // none, after it.
  EXPECT_EQ(spans("a(?=\\.*$)", spaced), (Spans{{442, 443}}));
  EXPECT_EQ(spans("(?i)\xC3\x9C", "a\xC3\xBC\xC3\xBC\xC3\xBC" + std::string(100, '.') + "\xC3\xBC"),
            (Spans{{1, 3}, {3, 5}, {5, 7}, {107, 109}}));
}

// With UCP, `\w` takes the leading non-ASCII letter along with "ber" and stops at "!".
TEST(Regex, MatchesUnicodeCharacterClasses) {
  auto match = find(compiled(R"(\w+)"), "\xC3\xBC" "ber!");
  ASSERT_TRUE(match && *match);
  EXPECT_EQ((*match)->text(), "\xC3\xBC" "ber");
}

// Groups are numbered from 1 in order, so "a" is 1 and "b" is 2. A number past the group count,
// such as 9, gives no text, just as a group that took no part does.
TEST(Regex, NamedGroupsReportOnlyGroupsThatTookPart) {
  const Regex regex = compiled("(?<a>x)|(?<b>y)");
  auto match = find(regex, "y");
  ASSERT_TRUE(match && *match);
  EXPECT_EQ((*match)->named("b"), "y");
  EXPECT_EQ((*match)->named("a"), std::nullopt);
  EXPECT_EQ((*match)->named("c"), std::nullopt);
  EXPECT_EQ((*match)->group(2), "y");
  EXPECT_EQ((*match)->group(1), std::nullopt);
  EXPECT_EQ((*match)->group(9), std::nullopt);
}

// "(?J)" allows the duplicate name. `named_span` walks every entry with that name and returns the
// first group that took part.
TEST(Regex, DuplicateNamesTakeTheGroupThatTookPart) {
  auto match = find(compiled("(?J)(?<n>x)|(?<n>y)"), "y");
  ASSERT_TRUE(match && *match);
  EXPECT_EQ((*match)->named("n"), "y");
}

// "v" is optional and absent in "key=", so "${v}" expands to nothing. "$k" stays as written
// because only "$$" and "${name}" are special. "${}" and an unclosed "${k" are also copied as they
// are.
TEST(Regex, ExpandsDollarsAndNamedGroups) {
  auto match = find(compiled("(?<k>[a-z]+)=(?<v>\\d+)?"), "key=");
  ASSERT_TRUE(match && *match);
  const struct {
    std::string replacement;
    std::string expanded;
  } cases[] = {
      {"${k}:${v}", "key:"},       {"$$", "$"},          {"$$$$", "$$"},     {"$${k}", "${k}"},
      {"${unknown}!", "!"},        {"$k", "$k"},         {"${}", "${}"},     {"${k", "${k"},
      {"a$", "a$"},                {"plain", "plain"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Regex::expand(**match, c.replacement), c.expanded) << c.replacement;
}

// Nested quantifiers with a final "b" that defeats "$" make the backtracking explode. The search
// fails with the library's match-limit message.
TEST(Regex, RunawayBacktrackingEndsWithTheLibraryError) {
  const Regex regex = compiled("(a+)+$");
  auto match = find(regex, std::string(64, 'a') + "b");
  ASSERT_FALSE(match);
  EXPECT_EQ(match.error(), "match limit exceeded");
}

// A repeated group over 100,000 characters must complete without reaching the depth or heap limit.
TEST(Regex, RepeatedGroupSpansALargeText) {
  auto match = find(compiled("^(?:.|\\n)*end"), std::string(100'000, 'a') + "\nend");
  ASSERT_TRUE(match) << match.error();
  EXPECT_TRUE(*match);
}

// Two million alternations with no "c" to end them exhaust either the depth or the heap. Which one
// is reached is not fixed, so both messages are accepted.
TEST(Regex, DeepBacktrackingEndsWithTheLibraryError) {
  auto match = find(compiled("^(a|b)*c"), std::string(2'000'000, 'a'));
  ASSERT_FALSE(match);
  EXPECT_TRUE(match.error() == "matching depth limit exceeded" || match.error() == "heap limit exceeded")
      << match.error();
}

// A subject that is not valid UTF-8 makes the search return an error, not "no match".
TEST(Regex, InvalidUtf8SubjectIsAnError) {
  auto match = find(compiled("a"), "\xFF");
  EXPECT_FALSE(match);
}

}  // namespace
}  // namespace runtime::instance::upgrade::apply
