#include "runtime/instance/upgrade/apply/start_conditions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace runtime::instance::upgrade::apply {
namespace {

constexpr std::uint32_t kOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;

StartConditions conditions_of(const std::string& pattern) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> compiled(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions, &code, &offset, nullptr),
      &pcre2_code_free);
  EXPECT_NE(compiled, nullptr) << pattern;
  return read_start_conditions(compiled.get(), pattern);
}

std::string bytes_of(const std::bitset<256>& bytes) {
  std::string out;
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    if (bytes[byte]) out += static_cast<char>(byte);
  }
  return out;
}

// Only a code unit that the library takes in either case is looked for in
// both cases and counts as looked for again; only such a unit lets the
// searches find their starts themselves.
TEST(StartConditions, TakeAUnitInBothCasesOnlyWhereTheLibraryDoes) {
  const struct {
    std::string pattern;
    bool own_scan;
    std::string first;
    std::string required;
    std::string rescanned_first;
    std::string rescanned_required;
  } cases[] = {
      {"release", false, "r", "e", "", ""},
      {"[Rr]elease", true, "Rr", "e", "Rr", ""},
      {"(?i)release", true, "Rr", "Ee", "Rr", "e"},
      {"(?i)RELEASE", true, "Rr", "Ee", "Rr", "E"},
      {"r(?i)elease", true, "r", "Ee", "", "e"},
      {"(?i)r(?-i)elease", true, "Rr", "e", "Rr", ""},
      {"(?i):\\s*yes", true, ":", "Ee", "", "e"},
      {"\\brelease\\b", false, "r", "e", "", ""},
      {"(?<=: )(?i)release", true, "Rr", "Ee", "Rr", "e"},
      {"(?m)^\\s*release", false, "", "e", "", ""},
      {"(?im)^\\s*release", true, "", "Ee", "", "e"},
      {"[a-z]+ing", false, "abcdefghijklmnopqrstuvwxyz", "g", "", ""},
      // The start bitmap holds the first bytes of the Kelvin sign and the long
      // s, which are other cases of k and s.
      {"(?i)[a-z]+ing", true, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC5\xE2", "Gg", "", "g"},
      {"(?i).+ing", true, "", "Gg", "", "g"},
      {"\\w+(?=:)", false, "", "", "", ""},
      {"(?i)x\xC3\xBC", true, "Xx", "", "Xx", ""},
      // Items that act within one attempt, and settings of the whole pattern.
      {"(?i)release(*PRUNE)", true, "Rr", "Ee", "Rr", "e"},
      {"(*CRLF)(?i)release", true, "Rr", "Ee", "Rr", "e"},
      {"(*UTF)(*LIMIT_MATCH=100)(?i)rel(*MARK:m)ease(*ACCEPT)", true, "Rr", "", "Rr", ""},
      {"(*pla:(?i)r)(?i)release", true, "Rr", "Ee", "Rr", "e"},
      // Left to the library, which it steers or which tries one place.
      {"(?i)release(*COMMIT)", false, "Rr", "Ee", "Rr", "e"},
      {"(?i)rel(*SKIP:m)ease", false, "Rr", "Ee", "Rr", "e"},
      {"(*NOTEMPTY_ATSTART)(?i)release", false, "Rr", "Ee", "Rr", "e"},
      {"(*CRLF)(?im)^\\s*release", false, "", "Ee", "", "e"},
      {"(*ANYCRLF)(?im)^\\s*release", false, "", "Ee", "", "e"},
      {"(*ANY)(?im)^\\s*release", false, "", "Ee", "", "e"},
      // Lines that end with one byte each.
      {"(*CR)(?im)^\\s*release", true, "", "Ee", "", "e"},
      {"(*NUL)(?im)^\\s*release", true, "", "Ee", "", "e"},
      {"(*LF)(?im)^\\s*release", true, "", "Ee", "", "e"},
      // Without its start-up optimisations the library scans nothing ahead.
      {"(*NO_START_OPT)(?i)release", false, "", "", "", ""},
      {"(?i)rel\\(*ease", false, "Rr", "Ee", "Rr", "e"},
      {"(?i)rel\\Gease", false, "Rr", "Ee", "Rr", "e"},
      {"\\G(?i)release", false, "", "", "", ""},
      {"^(?i)release", false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const StartConditions conditions = conditions_of(c.pattern);
    EXPECT_EQ(conditions.own_scan, c.own_scan);
    EXPECT_EQ(bytes_of(conditions.first), c.first);
    EXPECT_EQ(bytes_of(conditions.required), c.required);
    EXPECT_EQ(bytes_of(conditions.rescanned_first), c.rescanned_first);
    EXPECT_EQ(conditions.rescanned_required ? std::string(1, static_cast<char>(*conditions.rescanned_required)) : "",
              c.rescanned_required);
  }
}

// Under a convention where CR LF is one newline, the library's search passes
// over a LF after a CR where an attempt failed, unless the pattern names a CR
// or LF; a line start follows the one byte that ends a line.
TEST(StartConditions, FollowThePatternsNewlineConvention) {
  const struct {
    std::string pattern;
    bool skips_line_feed_after_cr;
    char newline;
  } cases[] = {
      {"\\s(?i)rel", false, '\n'},
      {"(*LF)\\s(?i)rel", false, '\n'},
      {"(*CR)\\s(?i)rel", false, '\r'},
      {"(*NUL)\\s(?i)rel", false, '\0'},
      {"(*CRLF)\\s(?i)rel", true, '\n'},
      {"(*ANY)\\s(?i)rel", true, '\n'},
      {"(*ANYCRLF)\\s(?i)rel", true, '\n'},
      {"(*CRLF)[\\s\\n](?i)rel", false, '\n'},
      {"(*ANY)\\r?(?i)rel", false, '\n'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const StartConditions conditions = conditions_of(c.pattern);
    EXPECT_EQ(conditions.skips_line_feed_after_cr, c.skips_line_feed_after_cr);
    EXPECT_EQ(conditions.newline, static_cast<unsigned char>(c.newline));
  }
}

TEST(StartConditions, SayWhereAMatchCanStart) {
  const StartConditions lines = conditions_of("(?im)^\\s*release");
  EXPECT_TRUE(lines.line_start);
  EXPECT_FALSE(lines.first_is_unit);
  EXPECT_EQ(lines.min_length, 7u);
  const StartConditions unit = conditions_of("(?i)release");
  EXPECT_TRUE(unit.first_is_unit);
  EXPECT_FALSE(unit.line_start);
  const StartConditions bitmap = conditions_of("(?i)[a-z]+ing");
  EXPECT_FALSE(bitmap.first_is_unit);
  EXPECT_FALSE(bitmap.line_start);
}

}  // namespace
}  // namespace runtime::instance::upgrade::apply
