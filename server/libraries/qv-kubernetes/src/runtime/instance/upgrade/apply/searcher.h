#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "runtime/instance/upgrade/apply/regex.h"
#include "runtime/instance/upgrade/apply/rescans.h"
#include "runtime/instance/upgrade/apply/start_scan.h"
#include "runtime/instance/upgrade/apply/work_budget.h"

namespace runtime::instance::upgrade::apply {

// The searches that one operation makes with one pattern. Each is bounded by
// the library's match, depth and heap limits, which hold for one attempt at
// one position; together they share one budget of work, counted in steps of
// the matcher: one for each item of the pattern it tries (more for a pattern
// whose backtracking frames are large) and one for each character it moves
// over between two items. So a pattern that backtracks without end fails
// with a message instead of running on, also in an operation that searches
// once per match or once per item of a sequence. The budget grows with the
// texts the operation searches, so that a pattern that tries each place of
// a large text a few times passes. The steps count against
// the upgrade's work budget too, and so does each search begun and each
// character of the subject that it looks through for where a match could
// start. The searches share the library's working memory, which goes with
// the searcher.
class Searcher {
 public:
  // The budget: this many steps, or as many for each byte of the texts
  // searched, whichever is more.
  static constexpr std::uint64_t kSteps = 100'000'000;
  static constexpr std::uint64_t kStepsPerByte = 64;

  Searcher(const Regex& regex, WorkBudget& work);
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // The leftmost match that starts at or after `from`, or none. Each call
  // counts the subject from `from` as searched.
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

  // Fills `match` with the leftmost match at or after `from` that the
  // library finds, and says whether there was one. It costs a search begun
  // and the stretch of the subject from `from` to where the match ended, or
  // to the end when there is none: the library's start-up scans look through
  // it for where a match could start.
  qv_common::Result<bool, std::string> search(std::string_view subject, std::size_t from, std::uint32_t options,
                                              Match& match);
  // Takes the cost of a search begun, which then makes `attempt`s.
  qv_common::Result<void, std::string> begin();
  // Fills `match` with the match that starts at `at`, and says whether
  // there is one; it costs only the steps.
  qv_common::Result<bool, std::string> attempt(std::string_view subject, std::size_t at, Match& match);
  // Takes `bytes` characters looked through.
  qv_common::Result<void, std::string> take_bytes(std::uint64_t bytes);
  // Takes the work of `bytes` characters that the library's start-up scans
  // looked through again.
  qv_common::Result<void, std::string> take_rescans(std::uint64_t bytes);
  // Grows the budget of steps by a text of `bytes` to search.
  void add_text(std::uint64_t bytes);
  // Runs the library on the whole subject from `from`.
  qv_common::Result<bool, std::string> run(std::string_view subject, std::size_t from, std::uint32_t options,
                                           Match& match);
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
  const StartConditions& starts() const { return regex_.starts_; }

  const Regex& regex_;
  WorkBudget& work_;
  // The limits of each search, and the callout that counts its steps.
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
  // Where a search leaves its groups; it keeps the library's backtracking
  // memory from one search to the next.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
  std::uint64_t steps_ = 0;
  std::uint64_t searched_ = 0;
  std::uint64_t limit_ = kSteps;
  // The characters looked through again so far, and the work taken for them.
  std::uint64_t rescanned_ = 0;
  std::uint64_t rescan_units_ = 0;
  // Where the matcher stood at the last step.
  std::size_t position_ = 0;
  Exceeded exceeded_ = Exceeded::kNone;
  bool reached_limit_ = false;
};

// The non-overlapping matches of a pattern in a subject, leftmost first,
// found one at a time, so that no more than one is held and a match needs
// no memory of its own. An empty match right where the previous match ended
// is skipped; after an empty match the search goes on one character
// further.
//
// Every search is made on the whole subject, so a match is the one that the
// whole rest of the text gives, however far the pattern looks ahead or
// behind. Where the library's start-up scans look through text again on
// each search (see `StartConditions`), what they look through past the
// start of each match is paid for too; once that passes the size of the
// subject, the cursor finds the places where a match can start itself and
// asks the library for a match at each, in order, so that the searches look
// through the rest of the subject once in all.
class MatchCursor {
 public:
  MatchCursor(Searcher& searcher, std::string_view subject);

  // The next match, or null after the last. The match stays valid until
  // the next call.
  qv_common::Result<const Match*, std::string> next();
  // Whether the cursor has begun to find the places itself.
  bool finds_places() const { return starts_.has_value(); }

 private:
  // Searches from `from_`: the library alone, or place by place once the
  // cursor finds the places itself.
  qv_common::Result<bool, std::string> search();
  qv_common::Result<bool, std::string> search_by_place();
  // Takes what the library's scans looked through again beyond `start`,
  // where the match starts (or the end), and finds the places itself from
  // then on when that has grown past the subject.
  qv_common::Result<void, std::string> charge_rescans(std::size_t start);
  // Takes the characters up to `reached` that no search has paid for yet.
  qv_common::Result<void, std::string> charge_through(std::size_t reached);

  Searcher& searcher_;
  std::string_view subject_;
  // Each match is found into the same record, which keeps its room.
  Match match_;
  std::size_t from_ = 0;
  std::optional<std::size_t> last_end_;
  // The subject's UTF-8 is checked by the first search only, which the
  // library makes alone: checking it again at every match would make the
  // whole search quadratic.
  std::uint32_t options_ = 0;
  // What the library's scans look through again, for a pattern whose code
  // units it takes in either case, and how much that has come to.
  std::optional<Rescans> rescans_;
  std::uint64_t rescanned_ = 0;
  // The places where a match can start, once the cursor finds them itself.
  std::optional<StartScan> starts_;
  // How far into the subject the searches have paid for what they looked
  // through.
  std::size_t charged_ = 0;
};

}  // namespace runtime::instance::upgrade::apply
