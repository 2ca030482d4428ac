#include "runtime/instance/upgrade/apply/searcher.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

namespace runtime::instance::upgrade::apply {
namespace {

// Bounds on one attempt at one position: far above what a sound pattern
// needs on a file, low enough that runaway backtracking stops within a
// fraction of a second. The depth bound lets a repeated group span a whole
// large file; the heap bound (in KiB) keeps the backtracking frames of a
// pattern with many groups to a few times the largest text.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKib = 128 * 1024;

PCRE2_SPTR code_units(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

std::string budget_exceeded(std::uint64_t limit) {
  return fmt::format("match limit exceeded: the searches of one operation took more than {} steps", limit);
}

}  // namespace

Searcher::Searcher(const Regex& regex, WorkBudget& work)
    : regex_(regex),
      work_(work),
      context_(pcre2_match_context_create(nullptr)),
      data_(pcre2_match_data_create_from_pattern(regex.code_.get(), nullptr)) {
  if (!context_ || !data_) throw std::bad_alloc();
  pcre2_set_match_limit(context_.get(), kMatchLimit);
  pcre2_set_depth_limit(context_.get(), kDepthLimit);
  pcre2_set_heap_limit(context_.get(), kHeapLimitKib);
  pcre2_set_callout(context_.get(), &Searcher::on_step, this);
}

qv_common::Result<std::optional<Match>, std::string> Searcher::find(std::string_view subject, std::size_t from) {
  Match match;
  if (from < subject.size()) add_text(subject.size() - from);
  QV_ASSIGN_OR_RETURN(const bool found, search(subject, from, 0, match));
  if (!found) return std::optional<Match>();
  return std::optional<Match>(std::move(match));
}

qv_common::Result<bool, std::string> Searcher::search(std::string_view subject, std::size_t from,
                                                      std::uint32_t options, Match& match) {
  QV_RETURN_IF_ERROR(begin());
  QV_ASSIGN_OR_RETURN(const bool found, run(subject, from, options, match));
  const std::size_t ended = found ? std::max(match.end(), from) : subject.size();
  QV_RETURN_IF_ERROR(take_bytes(ended - from));
  return found;
}

qv_common::Result<void, std::string> Searcher::begin() {
  reached_limit_ = false;
  if (exceeded_ != Exceeded::kNone || !take_work(WorkBudget::kByteCost)) return qv_common::fail(failed(0));
  return {};
}

qv_common::Result<bool, std::string> Searcher::attempt(std::string_view subject, std::size_t at, Match& match) {
  return run(subject, at, PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, match);
}

qv_common::Result<void, std::string> Searcher::take_bytes(std::uint64_t bytes) {
  if (!take_work(bytes)) return qv_common::fail(failed(0));
  return {};
}

qv_common::Result<void, std::string> Searcher::take_rescans(std::uint64_t bytes) {
  rescanned_ += bytes;
  const std::uint64_t units = rescanned_ / WorkBudget::kRescanBytesPerUnit - rescan_units_;
  rescan_units_ += units;
  return take_bytes(units);
}

void Searcher::add_text(std::uint64_t bytes) {
  searched_ += bytes;
  limit_ = std::max(kSteps, searched_ * kStepsPerByte);
}

qv_common::Result<bool, std::string> Searcher::run(std::string_view subject, std::size_t from,
                                                   std::uint32_t options, Match& match) {
  const int rc = pcre2_match(regex_.code_.get(), code_units(subject), subject.size(), from, options, data_.get(),
                             context_.get());
  if (exceeded_ != Exceeded::kNone) return qv_common::fail(failed(0));
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return qv_common::fail(failed(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
  match.subject_ = subject;
  if (match.names_ != regex_.names_) match.names_ = regex_.names_;
  match.groups_.resize(pcre2_get_ovector_count(data_.get()));
  for (std::size_t i = 0; i < match.groups_.size(); ++i) {
    match.groups_[i].reset();
    if (ovector[2 * i] != PCRE2_UNSET) match.groups_[i] = Match::Span{ovector[2 * i], ovector[2 * i + 1]};
  }
  return true;
}

std::string Searcher::failed(int rc) {
  if (exceeded_ != Exceeded::kNone) {
    reached_limit_ = true;
    return exceeded();
  }
  reached_limit_ = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT;
  return Regex::message(rc);
}

// It runs inside the library, so it must not throw; a negative result ends
// the search with that code.
int Searcher::on_step(pcre2_callout_block* block, void* data) {
  return static_cast<Searcher*>(data)->charge(*block) ? 0 : PCRE2_ERROR_MATCHLIMIT;
}

bool Searcher::charge(const pcre2_callout_block& block) {
  if ((block.callout_flags & PCRE2_CALLOUT_STARTMATCH) != 0) position_ = block.start_match;
  const std::size_t position = block.current_position;
  const std::uint64_t moved = position >= position_ ? position - position_ : position_ - position;
  position_ = position;
  const std::uint64_t cost = regex_.step_weight_ + moved;
  if (cost > limit_ - steps_) {
    exceeded_ = Exceeded::kSearches;
    return false;
  }
  if (!take_work(cost)) return false;
  steps_ += cost;
  return true;
}

bool Searcher::take_work(std::uint64_t units) {
  if (work_.take(units)) return true;
  exceeded_ = Exceeded::kWork;
  return false;
}

std::string Searcher::exceeded() const {
  return exceeded_ == Exceeded::kWork ? work_.exceeded() : budget_exceeded(limit_);
}

MatchCursor::MatchCursor(Searcher& searcher, std::string_view subject) : searcher_(searcher), subject_(subject) {
  searcher.add_text(subject.size());
  const StartConditions& starts = searcher.starts();
  if (starts.rescanned_first.any() || starts.rescanned_required) rescans_.emplace(starts, subject);
}

qv_common::Result<const Match*, std::string> MatchCursor::next() {
  while (from_ <= subject_.size()) {
    QV_ASSIGN_OR_RETURN(const bool found, search());
    if (!found) break;
    const bool empty = match_.start() == match_.end();
    if (empty && match_.end() == last_end_) {
      if (match_.end() >= subject_.size()) break;
      from_ = next_character(subject_, match_.end());
      continue;
    }
    last_end_ = match_.end();
    from_ = empty ? next_character(subject_, match_.end()) : match_.end();
    return &match_;
  }
  from_ = subject_.size() + 1;
  return static_cast<const Match*>(nullptr);
}

qv_common::Result<bool, std::string> MatchCursor::search() {
  if (starts_) return search_by_place();
  QV_ASSIGN_OR_RETURN(const bool found, searcher_.search(subject_, from_, options_, match_));
  options_ = PCRE2_NO_UTF_CHECK;
  charged_ = std::max(charged_, found ? match_.end() : subject_.size());
  QV_RETURN_IF_ERROR(charge_rescans(found ? match_.start() : subject_.size()));
  return found;
}

// The library's anchored attempt at a place is what its unanchored search
// does there; trying a place its start-up scans would skip finds nothing,
// as their skipping is sound, and no place is tried twice. The one place it
// passes over where a match could start, a LF after a CR where an attempt
// failed, is passed over here too.
qv_common::Result<bool, std::string> MatchCursor::search_by_place() {
  QV_RETURN_IF_ERROR(searcher_.begin());
  for (std::size_t at = from_;;) {
    const std::optional<std::size_t> start = starts_->next(at, from_);
    QV_RETURN_IF_ERROR(charge_through(starts_->reach()));
    if (!start) return false;
    QV_ASSIGN_OR_RETURN(const bool found, searcher_.attempt(subject_, *start, match_));
    if (found) {
      QV_RETURN_IF_ERROR(charge_through(match_.end()));
      return true;
    }
    at = starts_->after_failure(*start);
  }
}

qv_common::Result<void, std::string> MatchCursor::charge_rescans(std::size_t start) {
  if (!rescans_) return {};
  const std::uint64_t beyond = rescans_->beyond(start);
  rescanned_ += beyond;
  QV_RETURN_IF_ERROR(searcher_.take_rescans(beyond));
  // Up to then the library's own scans cost at most twice the subject; from
  // then on the cursor's scans look through the rest once.
  if (searcher_.starts().own_scan && rescanned_ > subject_.size()) starts_.emplace(searcher_.starts(), subject_);
  return {};
}

qv_common::Result<void, std::string> MatchCursor::charge_through(std::size_t reached) {
  if (reached <= charged_) return {};
  const std::size_t bytes = reached - charged_;
  charged_ = reached;
  return searcher_.take_bytes(bytes);
}

}  // namespace runtime::instance::upgrade::apply
