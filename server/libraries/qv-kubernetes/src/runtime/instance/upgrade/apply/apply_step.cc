/*
 * Carries out one plan step against the store, choosing by action kind. Retain does nothing,
 * create and replace copy the version's content file in, delete removes, modify reads the stored
 * text, runs the step's operations over it and writes the result back, and merge fails. Each copy
 * and each modify read or write-back takes its bytes from edits.work. edits.files records which
 * files this upgrade has already read, and only a file's first read grants room by its size, so
 * the budget grows with new input but not with repeated steps. Content files are recognized by the
 * file their read opened, and stored files by their location string.
 */
#include "runtime/instance/upgrade/apply/apply_step.h"

#include "runtime/instance/upgrade/apply/working_text.h"

#include "base/error/upgrade.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "runtime/instance/upgrade/catalog.h"

namespace runtime::instance::upgrade::apply {
namespace {

using base::error::UpgradeError;
using core::system::exit::CommandError;
using qv_common::fail;
using spec::ActionKind;

// A content file adds room to the work budget once per upgrade, as the file
// its read opened, so that content files linked to one file count it once;
// reading it and writing it into the kprofile cost its bytes.
qv_common::Result<StepResult, CommandError> write_content(store::Store& store, const std::filesystem::path& kupgrade,
                                                          std::string_view version, const plan::Step& step,
                                                          const EditContext& edits,
                                                          const platform::Containment& reads) {
  // The content file depends on the version, the step's family and its variant, never on whether
  // the store keeps files by variant.
  const std::filesystem::path content = catalog::content_path(kupgrade, version, step.family, step.variant);
  platform::FoundFile found;
  auto text = platform::read_text(content, reads, &found);
  if (!text) return fail(UpgradeError::ContentReadFailed(std::string(version), platform::display(content), text.error()));
  // Keyed by device and inode, so content files that are links to one file grant room only once.
  // In the tests that start from a budget of 0, a 100-byte file grants 8000.
  if (edits.files.first(found.identity)) edits.work.grant_read(text->size());
  // Two charges for the copy, one for the read and one for the write. For the 100-byte file that
  // is 200 units, leaving 7800. A failed take is reported as a content read failure that carries
  // the budget's message.
  if (!edits.work.take(2 * text->size() * WorkBudget::kCopyByteCost)) {
    return fail(
        UpgradeError::ContentReadFailed(std::string(version), platform::display(content), edits.work.exceeded()));
  }
  // Nothing reaches the store until the read and the budget check have both passed.
  QV_RETURN_IF_ERROR(store.write(step, std::move(*text)));
  return StepResult::kWritten;
}

// Takes what reading or writing back `bytes` bytes of the step's file costs.
qv_common::Result<void, CommandError> take_copy(std::string_view version, const plan::Step& step,
                                                const EditContext& edits, std::size_t bytes) {
  // The budget is charged at kCopyByteCost per byte. A refusal becomes a modify edit-limit error
  // naming the step's entry.
  if (edits.work.take(bytes * WorkBudget::kCopyByteCost)) return {};
  return fail(UpgradeError::ModifyEditLimitReached(std::string(version), step.entry, edits.work.exceeded()));
}

qv_common::Result<StepResult, CommandError> modify(store::Store& store, std::string_view version,
                                                   const plan::Step& step, const EditContext& edits) {
  // An empty optional means the stored file is absent. That is reported only after locate, so the
  // error can name where the file was looked for.
  QV_ASSIGN_OR_RETURN(std::optional<std::string> read, store.read(step));
  const std::string location = store.locate(step);
  if (!read) return fail(UpgradeError::ModifyTargetMissing(std::string(version), step.entry, location));
  // Keyed by the store's location string. A file that an earlier step grew therefore grants no new
  // room when it is read again.
  if (edits.files.first(location)) edits.work.grant_read(read->size());
  // The read is charged before any operation runs, so a read the budget cannot afford writes
  // nothing.
  QV_RETURN_IF_ERROR(take_copy(version, step, edits, read->size()));
  WorkingText text(std::move(*read), version, step.entry, edits);
  bool changed = false;
  // The operations run in order, each on the text the one before it left. Every operation is
  // applied; `changed` only records whether any of them fired.
  for (const spec::Operation& operation : step.action.changes) {
    QV_ASSIGN_OR_RETURN(const bool fired, operation.apply(text));
    changed = changed || fired;
  }
  QV_ASSIGN_OR_RETURN(std::string result, text.take());
  // The result is written back and charged even when no operation fired. Only the returned
  // kUnchanged tells the caller that nothing changed.
  QV_RETURN_IF_ERROR(take_copy(version, step, edits, result.size()));
  QV_RETURN_IF_ERROR(store.write(step, std::move(result)));
  return changed ? StepResult::kWritten : StepResult::kUnchanged;
}

}  // namespace

qv_common::Result<StepResult, CommandError> apply_step(store::Store& store, const std::filesystem::path& kupgrade,
                                                       std::string_view version, const plan::Step& step,
                                                       const EditContext& edits, const platform::Containment& reads) {
  switch (step.action.kind) {
    case ActionKind::kRetain: return StepResult::kUnchanged;
    case ActionKind::kCreate:
    case ActionKind::kReplace: return write_content(store, kupgrade, version, step, edits, reads);
    case ActionKind::kDelete:
      QV_RETURN_IF_ERROR(store.remove(step));
      return StepResult::kRemoved;
    case ActionKind::kMerge: return fail(UpgradeError::MergeNotImplemented(std::string(version), step.entry));
    case ActionKind::kModify: return modify(store, version, step, edits);
  }
  // Reached only for a kind value outside the listed enumerators, which is treated as nothing
  // done.
  return StepResult::kUnchanged;
}

}  // namespace runtime::instance::upgrade::apply
