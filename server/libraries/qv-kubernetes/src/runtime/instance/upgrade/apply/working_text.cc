/*
 * Implements the lazy parse and render cycle of the working text. `document()` parses `text_` once
 * and charges the work budget for the text plus any bytes that aliases add. `text()` renders the
 * document again only after `document_changed` has set `stale_`. `set_text` drops the parsed
 * document, so the next `document()` parses the new text. `size_` follows the text or the
 * document: `grow` and `shrink` move it, `room` reports what is left below `kMaxResultBytes`, and
 * `count_edit` charges each edit by it.
 */
#include "runtime/instance/upgrade/apply/working_text.h"

#include <algorithm>

#include "base/error/upgrade.h"
#include "qv_yaml/extent.h"
#include "runtime/instance/upgrade/apply/document.h"
#include "runtime/instance/upgrade/apply/result_limit.h"

namespace runtime::instance::upgrade::apply {

using base::error::UpgradeError;
using core::system::exit::CommandError;

qv_common::Result<qv_yaml::Value*, CommandError> WorkingText::document() {
  if (!document_) {
    // The text is paid for before parsing, so a text the budget cannot afford is never parsed.
    if (!work().take_bytes(text_.size())) return qv_common::fail(parse_limit_reached());
    QV_ASSIGN_OR_RETURN(qv_yaml::Value parsed, parse_document(version_, entry_, text_));
    // Aliases can make a document larger than its text, and building it
    // costs the bytes they add too.
    size_ = qv_yaml::extent_of(parsed).bytes;
    if (size_ > text_.size() && !work().take_bytes(size_ - text_.size())) {
      return qv_common::fail(parse_limit_reached());
    }
    // The document is stored only after both charges pass, so a failed parse or budget check
    // leaves `document_` empty and the next call tries again.
    document_ = std::move(parsed);
  }
  return &*document_;
}

qv_common::Result<const std::string*, CommandError> WorkingText::text() {
  if (stale_) {
    // `*document_` is read without a check, since `stale_` is meant to be set only after
    // `document()` has parsed the document and an edit changed it.
    QV_ASSIGN_OR_RETURN(std::string rendered, render_document(version_, entry_, *document_));
    // If the budget refuses, `stale_` stays true and `text_` keeps the old text, so a later call
    // renders again.
    if (!work().take_bytes(rendered.size())) return qv_common::fail(edit_limit_reached());
    text_ = std::move(rendered);
    stale_ = false;
  }
  return &text_;
}

void WorkingText::set_text(std::string text) {
  text_ = std::move(text);
  // `size_` restarts at the new text's length, so growth counted on the old document is dropped.
  size_ = text_.size();
  document_.reset();
  stale_ = false;
}

qv_common::Result<std::string, CommandError> WorkingText::take() {
  QV_RETURN_IF_ERROR(text());
  // This moves `text_` out, so `take` is meant to be the last call on the object.
  return std::move(text_);
}

// The `min` makes a `size_` already past the limit give zero room instead of wrapping around below
// zero.
std::size_t WorkingText::room() const { return kMaxResultBytes - std::min(size_, kMaxResultBytes); }

qv_common::Result<void, CommandError> WorkingText::grow(std::size_t bytes) {
  // The request is refused before anything is added, so `grow` never lifts `size_` past
  // `kMaxResultBytes`.
  if (bytes > room()) return qv_common::fail(result_too_large(version_, entry_));
  size_ += bytes;
  return {};
}

// The `min` stops at zero, so shrinking by more than `size_` cannot wrap around.
void WorkingText::shrink(std::size_t bytes) { size_ -= std::min(size_, bytes); }

qv_common::Result<void, CommandError> WorkingText::count_edit() {
  // The cost scales with the current size: an edit of a 1000-byte document takes 1000 ×
  // `kEditByteCost` units.
  if (!work().take(size_ * WorkBudget::kEditByteCost)) return qv_common::fail(edit_limit_reached());
  return {};
}

CommandError WorkingText::parse_limit_reached() {
  return UpgradeError::ModifyParseLimitReached(std::string(version_), std::string(entry_), work().exceeded());
}

CommandError WorkingText::edit_limit_reached() {
  return UpgradeError::ModifyEditLimitReached(std::string(version_), std::string(entry_), work().exceeded());
}

}  // namespace runtime::instance::upgrade::apply
