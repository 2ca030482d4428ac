/*
 * Adds a new key beside an existing key of a YAML mapping when a pattern matches the existing
 * key's scalar value, and renders the new value from the match. All but the last segment of the
 * leaf walk to the parent mapping, and the last segment names the anchor key. Nothing changes when
 * the parent is absent or not a mapping, the sibling already exists, the anchor is absent or not
 * scalar, or the pattern finds no match. A failed search or an oversized render fails the edit.
 */
#include "qv_yaml/extent.h"
#include "runtime/instance/upgrade/apply/compile_pattern.h"
#include "runtime/instance/upgrade/apply/place_sibling.h"
#include "runtime/instance/upgrade/apply/render_template.h"
#include "runtime/instance/upgrade/apply/replace_kind.h"
#include "runtime/instance/upgrade/apply/result_limit.h"
#include "runtime/instance/upgrade/apply/scalar_text.h"
#include "runtime/instance/upgrade/apply/search_failed.h"
#include "runtime/instance/upgrade/apply/searcher.h"
#include "runtime/instance/upgrade/apply/split_leaf.h"
#include "runtime/instance/upgrade/apply/walk.h"

namespace runtime::instance::upgrade::apply {

using core::system::exit::CommandError;

// Adds the sibling, rendered from the pattern's match in the anchor's scalar
// text, beside the anchor of the addressed mapping.
Changed replace_kind(const spec::DeriveSiblingIfExisting& op, WorkingText& text) {
  // Taken before the edit so that the error messages raised inside the lambda name this entry and
  // version.
  const std::string_view version = text.version();
  const std::string_view entry = text.entry();
  QV_ASSIGN_OR_RETURN(const Regex* pattern, compile_pattern(text, op.pattern));
  const auto segments = split_leaf(op.leaf);
  const qv_yaml::Value anchor(segments.back());
  const qv_yaml::Value sibling(op.sibling);
  return edit_document(text,
                       [&](qv_yaml::Value& document) -> qv_common::Result<bool, CommandError> {
                         // Walks every segment but the last, so `first(size - 1)` yields the
                         // parent that should hold both the anchor and the sibling.
                         qv_yaml::Value* parent = walk(document, std::span(segments).first(segments.size() - 1));
                         if (parent == nullptr || !parent->is_mapping()) return false;
                         qv_yaml::Mapping& mapping = parent->as_mapping();
                         const qv_yaml::Value* anchored = mapping.find(anchor);
                         if (mapping.contains(sibling) || anchored == nullptr) return false;
                         const auto value_text = scalar_text(*anchored);
                         if (!value_text) return false;
                         Searcher searcher(*pattern, text.work());
                         auto match = searcher.find(*value_text);
                         if (!match) {
                           return qv_common::fail(search_failed(version, entry, op.pattern, searcher, match.error()));
                         }
                         if (!*match) return false;
                         // The render is bounded by the room the text has left, so a value too
                         // large for it fails here instead of being built in full.
                         auto value = render_value(op.value, **match, text.room());
                         if (!value) return qv_common::fail(result_too_large(version, entry));
                         // The key and the value are both charged before `place_sibling` runs, so
                         // a failure leaves the mapping unchanged.
                         QV_RETURN_IF_ERROR(
                             text.grow(qv_yaml::extent_of(sibling).bytes + qv_yaml::extent_of(*value).bytes));
                         place_sibling(mapping, anchor, sibling, std::move(*value), op.placement);
                         return true;
                       });
}

}  // namespace runtime::instance::upgrade::apply
