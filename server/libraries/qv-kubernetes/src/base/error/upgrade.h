/*
 * Defines the error type for the upgrade, replay, template and digest work. Each static factory
 * builds one UpgradeError from the arguments it takes, and the tests read back from it a numeric
 * code, a name, a user message and a debug form. The constructor is private and declares the
 * catalog::Enumeration base a friend, so other code gets new values through the factories and not
 * by a direct constructor call. The alias at the end lets code in base::error name the type
 * without the upgrade qualifier.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/error/enumeration.h"

namespace base::error::upgrade {

// Failures of the upgrade, replay, template and digest work. Codes 5300-5304
// upgrade lock, 5310-5326 inventory and versions, 5330-5333 instance start
// checks, 5340-5363 spec, content, application, templates and digests.
class UpgradeError : public catalog::Enumeration<UpgradeError> {
 public:
  static UpgradeError LockParseFailed(std::string cause);
  static UpgradeError LockRenderFailed(std::string cause);
  // The timestamp is passed as text and shown as given. The message points the user at 'qvkserver
  // upgrade --unlock' to clear a stale lock.
  static UpgradeError AlreadyLocked(std::string instance, std::string id, std::string timestamp);
  static UpgradeError LockLost(std::string instance);
  // Raised when a release is asked for but the instance holds no lock. This is unlike LockLost,
  // where another actor took the lock first.
  static UpgradeError LockAbsent(std::string instance);
  static UpgradeError VersionParseFailed(std::string version, std::string cause);
  static UpgradeError InventoryParseFailed(std::string cause);
  // Schema numbers are integers, so the debug form prints them bare, for example "found: 2,
  // supported: 1", with no quotes.
  static UpgradeError InventorySchemaUnsupported(std::uint32_t found, std::uint32_t supported);
  // Takes no arguments, so its debug form and pretty debug form are just the bare name
  // "InventoryEmpty".
  static UpgradeError InventoryEmpty();
  static UpgradeError InventoryDuplicateVersion(std::string version);
  static UpgradeError InventoryNotDescending(std::string version, std::string after);
  static UpgradeError InventoryFloorHasUpgrader(std::string version);
  static UpgradeError VersionBelowFloor(std::string version, std::string floor);
  static UpgradeError VersionNotInInventory(std::string version, std::string newest);
  static UpgradeError ProductOlderThanInstance(std::string product, std::string instance);
  static UpgradeError KupgradePathInvalid(std::string path);
  static UpgradeError InventoryReadFailed(std::string path, std::string cause);
  static UpgradeError SpecMissing(std::string version, std::string path);
  static UpgradeError SpecUnexpected(std::string version, std::string path);
  static UpgradeError SpecOrphan(std::string version, std::string path);
  static UpgradeError SpecsReadFailed(std::string path, std::string cause);
  // Raised when an upgrade is already part-way to a target other than the running product. The
  // message names the target twice, once as the goal and once as the product to finish it with.
  static UpgradeError TargetMismatch(std::string instance, std::string target, std::string product);
  static UpgradeError StartWhileUpgrading(std::string instance, std::string version, std::string target);
  static UpgradeError StartWhilePartiallyUpgraded(std::string instance, std::string version, std::string stamped);
  static UpgradeError StartOnAnotherVersion(std::string instance, std::string version, std::string product);
  static UpgradeError StartWithStrayEntries(std::string instance, std::string version, std::string entries);
  static UpgradeError SpecParseFailed(std::string version, std::string cause);
  static UpgradeError SpecSchemaUnsupported(std::string version, std::uint32_t found, std::uint32_t supported);
  static UpgradeError SpecReadFailed(std::string version, std::string path, std::string cause);
  static UpgradeError ContentMissing(std::string version, std::string entry, std::string path);
  static UpgradeError ContentOrphan(std::string version, std::string path);
  static UpgradeError ContentReadFailed(std::string version, std::string path, std::string cause);
  static UpgradeError SpecChangesUnexpected(std::string version, std::string entry);
  static UpgradeError UnknownFamily(std::string folder);
  static UpgradeError ModifyTargetMissing(std::string version, std::string entry, std::string configmap);
  static UpgradeError ModifyParseFailed(std::string version, std::string entry, std::string cause);
  static UpgradeError ModifyRenderFailed(std::string version, std::string entry, std::string cause);
  static UpgradeError EditableRemoveFailed(std::string path, std::string cause);
  static UpgradeError ModifyPatternInvalid(std::string version, std::string entry, std::string pattern, std::string cause);
  // A bound on the work of an operation stopped it: the code of what it was
  // doing (parsing, editing or rendering, searching), with a message that
  // names the limit.
  static UpgradeError ModifyParseLimitReached(std::string version, std::string entry, std::string limit);
  // Reports code 5350, the same code as ModifyRenderFailed, because editing or rendering is the
  // work that hit the bound. Only the name and message tell the two apart.
  static UpgradeError ModifyEditLimitReached(std::string version, std::string entry, std::string limit);
  // Reports code 5352, the same code as ModifyPatternInvalid, and also carries the pattern that
  // was being searched with.
  static UpgradeError ModifySearchLimitReached(std::string version, std::string entry, std::string pattern, std::string limit);
  static UpgradeError VariantOutsideGroup(std::string version, std::string entry, std::string variant, std::string stripped);
  static UpgradeError MergeNotImplemented(std::string version, std::string entry);
  static UpgradeError ForeignAssetReadFailed(std::string path, std::string cause);
  static UpgradeError OfflineSourceReadFailed(std::string path, std::string cause);
  static UpgradeError OfflineTargetWriteFailed(std::string path, std::string cause);
  static UpgradeError OfflineTargetMissing(std::string version, std::string entry, std::string path);
  static UpgradeError TagKprofileReadFailed(std::string repository, std::string tag, std::string cause);
  // TagKprofileReadFailed (5359) when git knows no such tag.
  static UpgradeError TagUnknown(std::string repository, std::string tag, std::string cause);
  static UpgradeError PatchApplyFailed(std::string patch, std::string tag, std::string cause);
  static UpgradeError DigestsReadFailed(std::string path, std::string cause);
  static UpgradeError DigestsWriteFailed(std::string path, std::string cause);
  // The message explains the rule: a resolved entry edits the file an instance holds, so the only
  // actions it accepts are 'modify' and 'retain'.
  static UpgradeError ResolvedActionUnsupported(std::string version, std::string entry, std::string action);

 private:
  friend Enumeration;
  // The catalog entry is moved into the base. The friend declaration above is what lets the base
  // call this private constructor from the factories.
  explicit UpgradeError(catalog::Entry entry) : Enumeration(std::move(entry)) {}
};

}  // namespace base::error::upgrade

namespace base::error {
using upgrade::UpgradeError;
}  // namespace base::error
