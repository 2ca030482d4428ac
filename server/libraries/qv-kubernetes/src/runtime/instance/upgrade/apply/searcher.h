#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "runtime/instance/upgrade/apply/regex.h"
#include "runtime/instance/upgrade/apply/work_budget.h"

namespace runtime::instance::upgrade::apply {

// The searches that one operation makes with one pattern. Each is bounded by
// the library's match, depth and heap limits, which hold for one attempt at
// one position; together they share one budget of work, counted in steps of
// the matcher: one for each item of the pattern it tries (more for a pattern
// whose backtracking frames are large) and one for each character it moves
// over between two items. So a pattern that backtracks without end fails
// with a message instead of running on, also in an operation that searches
// once per match or once per item of a sequence. The steps count against
// the upgrade's work budget too, and so does each search begun and each
// character of the subject it was given to look through: the library's
// start-up scans for where a match could start may look through all of it.
// The searches share the library's working memory, which goes with the
// searcher.
class Searcher {
 public:
  static constexpr std::uint64_t kSteps = 100'000'000;

  Searcher(const Regex& regex, WorkBudget& work);
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // The leftmost match that starts at or after `from`, or none.
  qv_common::Result<std::optional<Match>, std::string> find(std::string_view subject, std::size_t from = 0);

  // Whether the last search failed because it reached a bound on its work
  // (a budget or one of the library's limits), not for a fault of its own.
  bool reached_limit() const { return reached_limit_; }

 private:
  friend class MatchCursor;

  struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
  };
  struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
  };

  // Fills `match` and says whether there was one, looking no further than
  // `end`. Before the end of the subject, a match counts only when its
  // search looked at nothing at or past `end`: it is then the match the
  // whole subject gives; otherwise the search says none.
  qv_common::Result<bool, std::string> search(std::string_view subject, std::size_t from, std::size_t end,
                                              std::uint32_t options, Match& match);
  // Fails with the library's message for `rc`, noting whether it is a limit.
  std::string failed(int rc);
  // Which budget a search ran out of.
  enum class Exceeded : std::uint8_t { kNone, kSearches, kWork };

  // The callout before each item of the pattern; it charges the step.
  static int on_step(pcre2_callout_block* block, void* data);
  bool charge(const pcre2_callout_block& block);
  // Takes `units` of the upgrade's work; false, marking the searches as
  // stopped by it, when there are not so many left.
  bool take_work(std::uint64_t units);
  // The cause of a search that ran out of a budget.
  std::string exceeded() const;

  const Regex& regex_;
  WorkBudget& work_;
  // The limits of each search, and the callout that counts its steps.
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
  // Where a search leaves its groups; it keeps the library's backtracking
  // memory from one search to the next.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
  std::uint64_t left_ = kSteps;
  // Where the matcher stood at the last step.
  std::size_t position_ = 0;
  Exceeded exceeded_ = Exceeded::kNone;
  bool reached_limit_ = false;
};

// The non-overlapping matches of a pattern in a subject, leftmost first,
// found one at a time, so that no more than one is held and a match needs
// no memory of its own. An empty match
// right where the previous match ended is skipped; after an empty match the
// search goes on one character further.
//
// Each search after the first is given the subject only up to twice as far
// as the previous match reached (at least `kMinReach` bytes), doubled until
// it finds a match there or reaches the end: the library's start-up scans
// look through the whole stretch they are given, so that searching the
// whole rest of the subject for each match would be quadratic in it.
class MatchCursor {
 public:
  static constexpr std::size_t kMinReach = 16;

  MatchCursor(Searcher& searcher, std::string_view subject) : searcher_(searcher), subject_(subject) {}

  // The next match, or null after the last. The match stays valid until
  // the next call.
  qv_common::Result<const Match*, std::string> next();

 private:
  Searcher& searcher_;
  std::string_view subject_;
  // Each match is found into the same record, which keeps its room.
  Match match_;
  std::size_t from_ = 0;
  std::optional<std::size_t> last_end_;
  // How far past `from_` the next search is first given the subject.
  std::size_t reach_ = kMinReach;
  // The subject's UTF-8 is checked by the first search only, which is given
  // the whole subject: checking it again at every match would make the
  // whole search quadratic.
  std::uint32_t options_ = 0;

  // Searches from `from_`, widening the stretch given until it holds a match
  // or the whole subject.
  qv_common::Result<bool, std::string> search();
  // The end of the stretch that reaches `reach` past `from_`, moved on to
  // the end of a UTF-8 character.
  std::size_t stretch_end(std::size_t reach) const;
};

}  // namespace runtime::instance::upgrade::apply
