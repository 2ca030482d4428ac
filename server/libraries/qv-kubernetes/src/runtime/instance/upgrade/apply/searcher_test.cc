// The matches of a cursor are those of a plain loop of whole-text searches,
// for generated patterns and texts.
#include "runtime/instance/upgrade/apply/searcher.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace runtime::instance::upgrade::apply {
namespace {

using Span = std::optional<std::pair<std::size_t, std::size_t>>;
// Every group of every match, or the message of the search that failed.
struct Matches {
  std::vector<std::vector<Span>> groups;
  std::optional<std::string> error;
  bool operator==(const Matches&) const = default;
};

std::string describe(const Matches& matches) {
  std::string out;
  for (const auto& groups : matches.groups) {
    out += "[";
    for (const Span& span : groups) {
      out += span ? std::to_string(span->first) + "-" + std::to_string(span->second) + " " : "unset ";
    }
    out += "] ";
  }
  return out + (matches.error ? "error: " + *matches.error : "");
}

// The options that `Regex` compiles with: the library's start-up
// optimisations, and with them the effect of some verbs, depend on them.
constexpr std::uint32_t kOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;
// A generated pattern that backtracks longer than this at one place is left
// out: it would only take time.
constexpr std::uint32_t kMatchLimit = 20'000;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct ContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

std::size_t next_character(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Each match searched for by the library on the whole rest of the text; an
// empty match where the last match ended is skipped, and the search goes
// on one character further after an empty match.
Matches reference(std::string_view pattern, std::string_view text) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> compiled(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions, &code, &offset, nullptr));
  std::unique_ptr<pcre2_match_data, DataDeleter> data(pcre2_match_data_create_from_pattern(compiled.get(), nullptr));
  std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
  pcre2_set_match_limit(context.get(), kMatchLimit);
  Matches matches;
  std::size_t from = 0;
  std::optional<std::size_t> last_end;
  std::uint32_t options = 0;
  while (from <= text.size()) {
    const int rc = pcre2_match(compiled.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                               options, data.get(), context.get());
    options = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      std::array<PCRE2_UCHAR, 256> message{};
      pcre2_get_error_message(rc, message.data(), message.size());
      matches.error = reinterpret_cast<const char*>(message.data());
      break;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    const bool empty = start == end;
    if (empty && end == last_end) {
      if (end >= text.size()) break;
      from = next_character(text, end);
      continue;
    }
    std::vector<Span> groups;
    for (std::uint32_t i = 0; i < pcre2_get_ovector_count(data.get()); ++i) {
      groups.push_back(ovector[2 * i] == PCRE2_UNSET ? Span() : Span({ovector[2 * i], ovector[2 * i + 1]}));
    }
    matches.groups.push_back(std::move(groups));
    last_end = end;
    from = empty ? next_character(text, end) : end;
  }
  return matches;
}

std::uint32_t group_count(std::string_view pattern) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> compiled(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions, &code, &offset, nullptr));
  std::uint32_t count = 0;
  pcre2_pattern_info(compiled.get(), PCRE2_INFO_CAPTURECOUNT, &count);
  return count + 1;
}

// The matches of a cursor, and whether it found the places where a match
// can start itself by the end.
struct CursorMatches {
  Matches matches;
  bool found_places = false;
};

CursorMatches cursor(const Regex& regex, std::string_view pattern, std::string_view text) {
  const std::uint32_t groups = group_count(pattern);
  WorkBudget work;
  Searcher searcher(regex, work);
  MatchCursor cursor(searcher, text);
  CursorMatches out;
  Matches& matches = out.matches;
  for (;;) {
    auto match = cursor.next();
    out.found_places = cursor.finds_places();
    if (!match) {
      matches.error = match.error();
      return out;
    }
    if (*match == nullptr) return out;
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < groups; ++i) {
      const auto group = (*match)->group(i);
      spans.push_back(group ? Span({group->data() - text.data(), group->data() - text.data() + group->size()})
                            : Span());
    }
    matches.groups.push_back(std::move(spans));
  }
}

// Patterns and texts made of pieces that look ahead, behind and across
// lines, in both cases and in multi-byte characters. With `newlines`, each pattern may set its own newline convention and the
// texts hold every kind of line end.
class Generator {
 public:
  Generator(std::uint32_t seed, bool newlines) : random_(seed), newlines_(newlines) {}

  std::string pattern() {
    static const std::vector<std::string> conventions = {"(*CR)",  "(*LF)",      "(*CRLF)",
                                                         "(*ANY)", "(*ANYCRLF)", "(*NUL)"};
    if (newlines_ && !chance(4)) return pick(conventions) + unsettled_pattern();
    return unsettled_pattern();
  }

  std::string text() {
    static const std::vector<std::string> pieces = {
        "a",   "b",  "A",      "B",      "x",       "r",    "R",       "e", "E",         ":",      " ", "  ",
        "\n",  "\n", "\r\n",   "\r",     "\t",      "#",    "#c\n",    "-", "\xC3\xBC",  "\xE2\x82\xAC",
        "ab",  "aa", "release", "Release", "RELEASE", "\n\n", "  \n",   "y", "key: value", "\xC3\x9C"};
    // CR LF pairs, lone CRs and LFs, NEL, U+2028, NUL, VT and FF.
    static const std::vector<std::string> line_ends = {"\r\n", "\r\n", "\r", "\n", "\r\r\n", "\n\r",
                                                       "\xC2\x85", "\xE2\x80\xA8", std::string(1, '\0'),
                                                       "\x0B", "\x0C"};
    std::string out;
    const int length = between(0, 100);
    for (int i = 0; i < length; ++i) out += newlines_ && chance(2) ? pick(line_ends) : pick(pieces);
    // Letters in one case only make the library look for the other case
    // far ahead, in texts in both cases they are near.
    const int letter_case = newlines_ ? between(1, 2) : between(0, 2);
    for (char& c : out) {
      if (letter_case == 1 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (letter_case == 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }

 private:
  std::string unsettled_pattern() {
    static const std::vector<std::string> prefixes = {"", "", "", "(?i)", "(?m)", "(?s)", "(?im)", "(?ms)",
                                                      "(?x)", "(?i)(?m)", "(?i)", "(?m)",
                                                      "(?m)^", "(?im)^\\s*", ".*", "(?m)^[ \\t]*"};
    static const std::vector<std::string> settings = {
        "(*CRLF)",    "(*ANYCRLF)(?m)",      "(*NO_START_OPT)", "(*NOTEMPTY_ATSTART)", "(*NOTEMPTY)",
        "(*UTF)",     "(*LIMIT_MATCH=5000)", "(*CR)(?im)", "(*CRLF)(?i)"};
    if (chance(40)) return pick(settings) + sequence(0);
    return pick(prefixes) + sequence(0);
  }

  std::string sequence(int depth) {
    std::string out;
    const int items = between(1, 4);
    for (int i = 0; i < items; ++i) out += item(depth);
    if (depth < 2 && chance(6)) out += "|" + sequence(depth + 1);
    return out;
  }

  std::string item(int depth) {
    static const std::vector<std::string> characters = {
        "a",    "b",    "A",      "x",   "r",      "R",      "e",       "E",      ":",     " ",      "\\n",
        "\\r",  "#",    "\\.",    "-",   "\xC3\xBC", "\xE2\x82\xAC", "[ab]", "[Rr]", "[rR]",   "[Ee]", "[^\\n]",
        "\\w",  "\\W",  "\\s",    "\\d",  ".",     "\\R",    "\\h",     "[ \\t]", "elease", "release", "ab",
        "\\N",  "ease", "\\s*",   ".*",  "[ \\t]*", "e:",     "\\w+",    "[a-z]"};
    static const std::vector<std::string> assertions = {
        "^",   "^",    "$",       "$",      "\\b",     "\\B",      "\\A",     "\\z",      "\\Z",
        "\\K", "\\1",  "(?i)",    "(?-i)",  "(?m)",    "(?<=a)",   "(?<=\\n)", "(?<!b)", "(?<=: )",
        "(?<!^)"};
    static const std::vector<std::string> steering = {"(*ACCEPT)", "(*COMMIT)", "(*SKIP)",   "(*PRUNE)", "(*FAIL)",
                                                      "(*THEN)",   "\\G",       "(*MARK:m)", "(*:m)",
                                                      "(*PRUNE:p)", "(*F)"};
    static const std::vector<std::string> quantifiers = {"", "", "", "", "*", "+", "?", "{0,3}", "{2}",
                                                         "*?", "+?", "*+", "{1,}", "??"};
    if (depth < 3 && chance(5)) {
      static const std::vector<std::string> opens = {"(",    "(?:",  "(?=",  "(?!",   "(?>",
                                                     "(?<n>", "(?i:", "(*pla:", "(*nla:", "(*atomic:"};
      const std::string open = pick(opens);
      const bool assertion = open == "(?=" || open == "(?!" || open == "(*pla:" || open == "(*nla:";
      return open + sequence(depth + 1) + ")" + (assertion ? "" : pick(quantifiers));
    }
    // Items that match a LF, a CR or other line ends without naming them.
    static const std::vector<std::string> line_ends = {"\\s", "\\N", ".", "[^r]", "\\v", "[^\\S ]", "\\X"};
    if (chance(30)) return pick(steering);
    if (chance(5)) return pick(assertions);
    if (newlines_ && chance(3)) return pick(line_ends) + pick(quantifiers);
    return pick(characters) + pick(quantifiers);
  }

  const std::string& pick(const std::vector<std::string>& options) {
    return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(random_)];
  }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int one_in) { return between(1, one_in) == 1; }

  std::mt19937 random_;
  bool newlines_;
};

// Whether the library's search passes over a LF after a CR where an attempt
// failed, for `pattern`.
bool skips_line_feeds(std::string_view pattern) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> compiled(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions, &code, &offset, nullptr));
  return read_start_conditions(compiled.get(), pattern).skips_line_feed_after_cr;
}

// The generated cases that ended with the cursor finding the places itself,
// and those of them whose pattern makes the library pass over LFs: a
// comparison that never reaches a path shows nothing about it.
struct Reached {
  std::size_t found_places = 0;
  std::size_t skipping_line_feeds = 0;
};

// Compares the cursor with the plain loop on generated cases.
Reached compare_generated(Generator& generate, int patterns) {
  Reached reached;
  for (int p = 0; p < patterns; ++p) {
    const std::string pattern = generate.pattern();
    auto regex = Regex::compile(pattern);
    if (!regex) continue;
    const bool skipping = skips_line_feeds(pattern);
    for (int t = 0; t < 6; ++t) {
      const std::string text = generate.text();
      const Matches expected = reference(pattern, text);
      if (expected.error == "match limit exceeded") continue;
      const CursorMatches found = cursor(*regex, pattern, text);
      if (found.found_places) {
        ++reached.found_places;
        if (skipping) ++reached.skipping_line_feeds;
      }
      if (found.matches == expected) continue;
      ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " on " << testing::PrintToString(text)
                    << "\n  found    " << describe(found.matches) << "\n  expected " << describe(expected);
      return reached;
    }
  }
  return reached;
}

TEST(MatchCursor, FindsTheMatchesOfAWholeTextSearchForGeneratedPatterns) {
  Generator generate(20261212, false);
  EXPECT_GE(compare_generated(generate, 15000).found_places, 500u);
}

TEST(MatchCursor, FindsTheMatchesOfAWholeTextSearchUnderEveryNewlineConvention) {
  Generator generate(20261213, true);
  const Reached reached = compare_generated(generate, 15000);
  EXPECT_GE(reached.found_places, 500u);
  EXPECT_GE(reached.skipping_line_feeds, 100u);
}

// Under a convention where CR LF is one newline, the library's search never
// starts a match at a LF after a CR where an attempt failed, unless the
// pattern matches a CR or LF itself; the cursor, once it finds the places
// itself, passes over the same LFs.
TEST(MatchCursor, PassesOverALineFeedAfterACarriageReturnAsTheLibraryDoes) {
  // Only upper-case letters, so that the library's scans for the lower case
  // look far ahead and the cursor soon finds the places itself.
  const std::string mixed = "R\r\nR\r\rR\n\rR\xC2\x85R\xE2\x80\xA8R\r\nR\r\n\r\nR";
  const struct {
    std::string pattern;
    std::string text;
  } cases[] = {
      {"(*CRLF)\\s(?i)rel", " REL\r\nREL\r\nREL"},
      {"(*ANYCRLF)\\s(?i)rel", " REL\r\nREL\r\nREL"},
      {"(*ANY)\\s(?i)rel", " REL\r\nREL\r\nREL"},
      {"(*CRLF)\\N{1,3}(?i)r", mixed},
      {"(*ANY)(?:(?i)[^re])?(?i:r)", mixed},
      {"(*ANYCRLF)\\s?(?i)r", mixed},
      // A LF that the pattern names, or a convention where CR and LF are
      // newlines each, keeps every place.
      {"(*CRLF)[\\s\\n](?i)rel", " REL\r\nREL\r\nREL"},
      {"(*CR)\\s(?i)rel", " REL\r\nREL\r\nREL"},
      {"(*LF)\\s(?i)rel", " REL\r\nREL\r\nREL"},
      {"\\s(?i)rel", " REL\r\nREL\r\nREL"},
      // Line starts after each kind of one-byte newline.
      {"(*CR)(?m)^(?i)r", mixed},
      {"(*LF)(?m)^(?i)r", mixed},
      {"(*NUL)(?m)^(?i)r", std::string("R\0R\nR\0R\r\0R", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " on " + testing::PrintToString(c.text));
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex) << regex.error();
    const CursorMatches found = cursor(*regex, c.pattern, c.text);
    EXPECT_TRUE(found.found_places);
    EXPECT_EQ(describe(found.matches), describe(reference(c.pattern, c.text)));
  }
}

}  // namespace
}  // namespace runtime::instance::upgrade::apply
