/*
 * Runs one upgrade operation on a single text. `replace` sets up a fresh pattern cache, file
 * record and work budget around the text. `apply` passes the text to the `replace_kind` overload
 * that matches the operation's kind, and the result pairs the final text with whether anything
 * changed.
 */
#include <variant>

#include "runtime/instance/upgrade/apply/replace_kind.h"
#include "runtime/instance/upgrade/spec/operation.h"

namespace runtime::instance::upgrade::spec {

qv_common::Result<Replaced, core::system::exit::CommandError> Operation::replace(std::string_view version,
                                                                                 std::string_view entry,
                                                                                 std::string text) const {
  apply::PatternCache patterns;
  apply::FilesRead files;
  apply::WorkBudget work;
  // The working text holds the version and entry so that errors can name them. It refers to the
  // cache, files and budget, which live only for this call.
  apply::WorkingText working(std::move(text), version, entry, apply::EditContext{patterns, files, work});
  QV_ASSIGN_OR_RETURN(const bool changed, apply(working));
  // The text is taken only after `apply` succeeds. Any error from either step is returned without
  // a `Replaced`.
  QV_ASSIGN_OR_RETURN(std::string result, working.take());
  return Replaced{std::move(result), changed};
}

qv_common::Result<bool, core::system::exit::CommandError> Operation::apply(apply::WorkingText& text) const {
  return std::visit([&](const auto& op) { return apply::replace_kind(op, text); },
                    kind);
}

}  // namespace runtime::instance::upgrade::spec
