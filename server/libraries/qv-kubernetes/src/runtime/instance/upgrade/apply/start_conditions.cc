#include "runtime/instance/upgrade/apply/start_conditions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace runtime::instance::upgrade::apply {
namespace {

struct CodeUnit {
  unsigned char unit = 0;
  bool is_letter() const { return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z'); }
  char other_case() const { return static_cast<char>(unit ^ 0x20); }
};

// A code unit that every match starts with or holds, none when `type`
// says there is none.
std::optional<CodeUnit> code_unit(const pcre2_code* code, std::uint32_t type_info, std::uint32_t unit_info) {
  std::uint32_t type = 0;
  std::uint32_t unit = 0;
  pcre2_pattern_info(code, type_info, &type);
  pcre2_pattern_info(code, unit_info, &unit);
  if (type != 1 || unit > 0xFF) return std::nullopt;
  return CodeUnit{static_cast<unsigned char>(unit)};
}

std::bitset<256> start_bitmap(const pcre2_code* code) {
  const std::uint8_t* bitmap = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap);
  std::bitset<256> bytes;
  if (bitmap == nullptr) return bytes;
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    if ((bitmap[byte / 8] & (1u << (byte % 8))) != 0) bytes.set(byte);
  }
  return bytes;
}

int on_attempt(pcre2_callout_block* /*block*/, void* data) {
  *static_cast<bool*>(data) = true;
  return PCRE2_ERROR_CALLOUT;
}

// Whether the library begins an attempt at the start of `subject`: a
// callout comes before the first item of every attempt, and only a place
// that passes the library's start-up checks is attempted.
bool attempts(const pcre2_code* code, const std::string& subject) {
  struct ContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
  };
  struct DataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
  };
  std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
  std::unique_ptr<pcre2_match_data, DataDeleter> data(pcre2_match_data_create(1, nullptr));
  if (!context || !data) return false;
  bool attempted = false;
  pcre2_set_callout(context.get(), &on_attempt, &attempted);
  pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, PCRE2_ANCHORED, data.get(),
              context.get());
  return attempted;
}

// Whether the library's start-up checks may take a code unit in its other
// case too. The library does not tell, so it is asked: two subjects that
// differ only in the case of that unit are tried, and the unit is taken as
// it was compiled only when the subject holding it so is attempted and the
// other is not.
bool in_either_case(const pcre2_code* code, const std::string& as_compiled, const std::string& other_case) {
  return !attempts(code, as_compiled) || attempts(code, other_case);
}

// The start of a subject that passes the checks on its first byte and
// does not hold `required` where the library looks for it: the first code
// unit, after which it looks; else a byte the start bitmap allows; else
// nothing. None when the bitmap allows no such ASCII byte.
std::optional<std::string> possible_start(const std::optional<CodeUnit>& first, const std::bitset<256>& bitmap,
                                          unsigned char required) {
  if (first) return std::string(1, static_cast<char>(first->unit));
  if (!bitmap.any()) return std::string();
  for (std::size_t byte = 0; byte < 0x80; ++byte) {
    if (bitmap[byte] && byte != required) return std::string(1, static_cast<char>(byte));
  }
  return std::nullopt;
}

std::bitset<256> units(const std::optional<CodeUnit>& unit, bool either_case) {
  std::bitset<256> bytes;
  if (!unit) return bytes;
  bytes.set(unit->unit);
  if (either_case) bytes.set(static_cast<unsigned char>(unit->other_case()));
  return bytes;
}

// The (*NAME...) items after which an attempt at a place the unanchored
// search reaches is that search's attempt there: verbs that act within one
// attempt, settings of the whole pattern, and assertions and groups
// spelt with a name. Each is known by its name and the character after it.
bool acts_within_an_attempt(std::string_view name, char next) {
  static constexpr std::string_view kVerbs[] = {"ACCEPT", "FAIL", "F", "MARK", "", "PRUNE", "THEN"};
  static constexpr std::string_view kSettings[] = {
      "UTF",          "UCP",      "NO_AUTO_POSSESS", "NO_DOTSTAR_ANCHOR", "NO_JIT", "NO_START_OPT", "NOTEMPTY",
      "BSR_ANYCRLF",  "BSR_UNICODE", "CR",          "LF",                "CRLF",   "ANYCRLF",      "ANY",
      "NUL"};
  static constexpr std::string_view kLimits[] = {"LIMIT_HEAP", "LIMIT_MATCH", "LIMIT_DEPTH", "LIMIT_RECURSION"};
  const auto among = [name](const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  if (next == ')' || next == ':') {
    if (among(kVerbs)) return true;
  }
  if (next == ')' && among(kSettings)) return true;
  if (next == '=' && among(kLimits)) return true;
  // Named assertions and groups such as (*pla:...) or (*atomic:...).
  return next == ':' && !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c == '_' || (c >= 'a' && c <= 'z'); });
}

// Whether the pattern looks at where the search began (\G) or steers the
// search in a way an attempt at one place cannot show: (*COMMIT) and
// (*SKIP) end or move the whole search, (*NOTEMPTY_ATSTART) refuses an
// empty match where the search began, and any item not known here may do
// either. Every "(*" of the pattern is read as the start of an item; one
// that is not (inside a class, after a backslash) is taken for an unknown
// item.
bool steers_the_search(std::string_view pattern) {
  if (pattern.find("\\G") != std::string_view::npos) return true;
  for (std::size_t at = pattern.find("(*"); at != std::string_view::npos; at = pattern.find("(*", at + 2)) {
    std::size_t end = at + 2;
    while (end < pattern.size() && (std::isalpha(static_cast<unsigned char>(pattern[end])) || pattern[end] == '_'))
      ++end;
    const std::string_view name = pattern.substr(at + 2, end - at - 2);
    const char next = end < pattern.size() ? pattern[end] : '\0';
    if (!acts_within_an_attempt(name, next)) return true;
  }
  return false;
}

// The byte that ends a line under the pattern's newline convention (its own
// setting, else the library's default), none when a newline may be longer
// or one of several.
std::optional<unsigned char> newline_byte(std::uint32_t convention) {
  switch (convention) {
    case PCRE2_NEWLINE_LF:
      return '\n';
    case PCRE2_NEWLINE_CR:
      return '\r';
    case PCRE2_NEWLINE_NUL:
      return '\0';
    default:
      return std::nullopt;
  }
}

// After an attempt that fails at a CR that a LF follows, the library moves
// past the LF as well under a convention where CR LF is one newline, unless
// the pattern matches a CR or LF itself.
bool skips_line_feed_after_cr(const pcre2_code* code, std::uint32_t convention) {
  std::uint32_t has_cr_or_lf = 0;
  pcre2_pattern_info(code, PCRE2_INFO_HASCRORLF, &has_cr_or_lf);
  const bool pair = convention == PCRE2_NEWLINE_CRLF || convention == PCRE2_NEWLINE_ANY ||
                    convention == PCRE2_NEWLINE_ANYCRLF;
  return pair && has_cr_or_lf == 0;
}

}  // namespace

StartConditions read_start_conditions(const pcre2_code* code, std::string_view pattern) {
  StartConditions conditions;
  std::uint32_t options = 0;
  std::uint32_t first_type = 0;
  std::uint32_t min_length = 0;
  std::uint32_t convention = 0;
  pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &options);
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &first_type);
  pcre2_pattern_info(code, PCRE2_INFO_MINLENGTH, &min_length);
  pcre2_pattern_info(code, PCRE2_INFO_NEWLINE, &convention);
  // An anchored search tries one place only; without its start-up
  // optimisations the library tries every place and scans nothing ahead.
  if ((options & (PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE)) != 0) return conditions;
  const std::optional<CodeUnit> first = code_unit(code, PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT);
  const std::optional<CodeUnit> required = code_unit(code, PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT);
  conditions.line_start = first_type == 2;
  conditions.min_length = min_length;
  const std::bitset<256> bitmap = first || conditions.line_start ? std::bitset<256>() : start_bitmap(code);
  // Long enough for the minimum length; holding the required unit where
  // the first one is asked about.
  const std::string filler(min_length + 1, required && required->unit < 0x80 ? static_cast<char>(required->unit) : ' ');
  const bool first_in_either_case =
      first && first->is_letter() &&
      in_either_case(code, static_cast<char>(first->unit) + filler, first->other_case() + filler);
  bool required_in_either_case = false;
  if (required && required->is_letter()) {
    const std::optional<std::string> start = possible_start(first, bitmap, required->unit);
    required_in_either_case =
        !start || in_either_case(code, *start + std::string(min_length + 1, static_cast<char>(required->unit)),
                                 *start + std::string(min_length + 1, required->other_case()));
  }
  conditions.first_is_unit = first.has_value();
  conditions.first = first ? units(first, first_in_either_case) : bitmap;
  conditions.required = units(required, required_in_either_case);
  if (first_in_either_case) conditions.rescanned_first = conditions.first;
  if (required_in_either_case) conditions.rescanned_required = required->unit;
  const std::optional<unsigned char> newline = newline_byte(convention);
  if (newline) conditions.newline = *newline;
  conditions.skips_line_feed_after_cr = skips_line_feed_after_cr(code, convention);
  // Line starts after a newline of several bytes, or of one of several
  // kinds, are left to the library.
  conditions.own_scan = (first_in_either_case || required_in_either_case) && !steers_the_search(pattern) &&
                        (!conditions.line_start || newline.has_value());
  return conditions;
}

}  // namespace runtime::instance::upgrade::apply
