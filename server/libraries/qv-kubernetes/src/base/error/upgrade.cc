/*
 * Defines the catalogue of upgrade errors, each one a constexpr Descriptor paired with a factory
 * on UpgradeError that passes the caller's values to make. A descriptor holds a numeric code, a
 * name, the shape of its arguments, a message with {} slots, and a list naming, for each slot in
 * turn, the argument that fills it. There are three shapes: tuple gives a count of unnamed
 * arguments, record gives field names in the order the factory passes its values, and unit takes
 * none. The descriptors sit in an anonymous namespace, so nothing outside this file can name them
 * and the factories are the way in. Codes come in groups: 5300s for the upgrade lock, 5310s for
 * versions and the inventory, 5320s for paths, specs and targets, 5330s for refused starts, and
 * 5340 onward for spec content, modify steps and offline or tag-based work.
 */
#include "base/error/upgrade.h"

namespace base::error::upgrade {
namespace {

using catalog::Descriptor;
using catalog::record;
using catalog::tuple;
using catalog::unit;

// A tuple with a count of 1: the single cause fills the only slot, and nothing names the argument.
constexpr Descriptor kLockParseFailed =
    tuple(5300, "LockParseFailed", 1, "Could not parse the upgrade lock: {}.", {0});

constexpr Descriptor kLockRenderFailed =
    tuple(5301, "LockRenderFailed", 1, "Could not render the upgrade lock: {}.", {0});

// Field order is instance, id, timestamp, and {0,1,2} fills the three slots in that order, so the
// lock id is shown with the time it was taken.
constexpr Descriptor kAlreadyLocked =
    record(5302, "AlreadyLocked", {"instance", "id", "timestamp"}, "Instance '{}' is already being upgraded by another actor (lock '{}' taken at {}). Wait for it to finish, or clear the lock with 'qvkserver upgrade --unlock'.", {0, 1, 2});

// Names only the instance. The remedy is a plain rerun, unlike kAlreadyLocked, which points to
// clearing the lock.
constexpr Descriptor kLockLost =
    record(5303, "LockLost", {"instance"}, "Another actor took the upgrade lock on instance '{}' before this one could proceed. Run 'qvkserver upgrade' again.", {0});

constexpr Descriptor kLockAbsent =
    record(5304, "LockAbsent", {"instance"}, "Instance '{}' holds no upgrade lock to release.", {0});

// The cause follows the version text, so a failed parse of 'x.y' reads "Could not parse version
// 'x.y': <cause>.".
constexpr Descriptor kVersionParseFailed =
    record(5310, "VersionParseFailed", {"version", "cause"}, "Could not parse version '{}': {}.", {0, 1});

constexpr Descriptor kInventoryParseFailed =
    tuple(5311, "InventoryParseFailed", 1, "Could not parse the upgrade inventory: {}.", {0});

// Fields found and supported receive the std::uint32_t values from the factory, not strings. The
// slots carry no quotes, so a found of 3 and a supported of 2 read "declares schema 3; this
// quorvale supports 2".
constexpr Descriptor kInventorySchemaUnsupported =
    record(5312, "InventorySchemaUnsupported", {"found", "supported"}, "The upgrade inventory declares schema {}; this quorvale supports {}.", {0, 1});

// A unit takes no arguments, so the message is fixed and has no slots.
constexpr Descriptor kInventoryEmpty =
    unit(5313, "InventoryEmpty", "The upgrade inventory lists no versions.");

constexpr Descriptor kInventoryDuplicateVersion =
    record(5314, "InventoryDuplicateVersion", {"version"}, "The upgrade inventory lists version '{}' more than once.", {0});

// The first slot is the version found out of order and the second is the field named after, the
// entry it follows in the inventory.
constexpr Descriptor kInventoryNotDescending =
    record(5315, "InventoryNotDescending", {"version", "after"}, "The upgrade inventory is not sorted newest first: '{}' appears after '{}'.", {0, 1});

constexpr Descriptor kInventoryFloorHasUpgrader =
    record(5316, "InventoryFloorHasUpgrader", {"version"}, "The upgrade inventory declares an upgrader for its oldest version '{}'; the oldest version has nothing to upgrade from.", {0});

// The list {0,1,1} uses floor twice. A version '1.0' with a floor '2.0' reads "older than the
// oldest upgradable version '2.0'. Upgrade the instance to '2.0' with an earlier quorvale first."
constexpr Descriptor kVersionBelowFloor =
    record(5317, "VersionBelowFloor", {"version", "floor"}, "Instance version '{}' is older than the oldest upgradable version '{}'. Upgrade the instance to '{}' with an earlier quorvale first.", {0, 1, 1});

constexpr Descriptor kVersionNotInInventory =
    record(5318, "VersionNotInInventory", {"version", "newest"}, "Version '{}' is unknown to this quorvale, whose newest known version is '{}'.", {0, 1});

// Product comes first among the fields and in the message, then the instance version.
constexpr Descriptor kProductOlderThanInstance =
    record(5319, "ProductOlderThanInstance", {"product", "instance"}, "The running quorvale version '{}' is older than instance version '{}'; a newer instance cannot be upgraded by an older quorvale.", {0, 1});

// A tuple of one: the path given to the factory is the only value the message shows.
constexpr Descriptor kKupgradePathInvalid =
    tuple(5320, "KupgradePathInvalid", 1, "The upgrade resources path '{}' is not a folder.", {0});

constexpr Descriptor kInventoryReadFailed =
    record(5321, "InventoryReadFailed", {"path", "cause"}, "Could not read the upgrade inventory '{}': {}.", {0, 1});

constexpr Descriptor kSpecMissing =
    record(5322, "SpecMissing", {"version", "path"}, "The upgrade inventory declares an upgrader for version '{}', but no spec was found at '{}'.", {0, 1});

constexpr Descriptor kSpecUnexpected =
    record(5323, "SpecUnexpected", {"version", "path"}, "The upgrade inventory declares no upgrader for version '{}', yet a spec exists at '{}'.", {0, 1});

// The list {1,0} swaps the fields for display. The factory takes version then path, but the
// message names the spec path first and the version second.
constexpr Descriptor kSpecOrphan =
    record(5324, "SpecOrphan", {"version", "path"}, "The upgrade spec '{}' names version '{}', which the upgrade inventory does not declare an upgrader for.", {1, 0});

constexpr Descriptor kSpecsReadFailed =
    record(5325, "SpecsReadFailed", {"path", "cause"}, "Could not read the upgrade specs folder '{}': {}.", {0, 1});

// The list {0,1,1,2} shows target twice, as the version being upgraded to and as the quorvale to
// finish with, and puts product in the last slot as the running quorvale.
constexpr Descriptor kTargetMismatch =
    record(5326, "TargetMismatch", {"instance", "target", "product"}, "Instance '{}' is part-way through an upgrade to '{}'; finish it with quorvale '{}'. The running quorvale is '{}'.", {0, 1, 1, 2});

// The list {0,1,2,2} shows target in both the third and fourth slots: once as the upgrade under
// way, once as the quorvale to finish it with.
constexpr Descriptor kStartWhileUpgrading =
    record(5330, "StartWhileUpgrading", {"instance", "version", "target"}, "Instance '{}' cannot be started: it is at version '{}' and an upgrade to '{}' is under way. Finish it with 'qvkserver upgrade' using quorvale '{}'.", {0, 1, 2, 2});

// Version is the manifest's stated version and stamped is the version found on the resources. When
// the two differ, the instance is reported as part-way upgraded.
constexpr Descriptor kStartWhilePartiallyUpgraded =
    record(5331, "StartWhilePartiallyUpgraded", {"instance", "version", "stamped"}, "Instance '{}' cannot be started: it is only part-way upgraded. Its manifest states version '{}' while its resources are stamped '{}'. Run 'qvkserver upgrade' to finish the upgrade.", {0, 1, 2});

// The list {0,1,2,1} repeats version in the last slot, offering the instance's own version as the
// quorvale to use instead of upgrading.
constexpr Descriptor kStartOnAnotherVersion =
    record(5332, "StartOnAnotherVersion", {"instance", "version", "product"}, "Instance '{}' cannot be started: it is at version '{}' and the running quorvale is '{}'. Run 'qvkserver upgrade', or use quorvale '{}'.", {0, 1, 2, 1});

// The field entries is one string, so any list of resources must already be joined into a single
// text before it reaches the factory.
constexpr Descriptor kStartWithStrayEntries =
    record(5333, "StartWithStrayEntries", {"instance", "version", "entries"}, "Instance '{}' cannot be started: it states version '{}' but these resources are at another version: {}. Run 'qvkserver upgrade' to finish the upgrade.", {0, 1, 2});

constexpr Descriptor kSpecParseFailed =
    record(5340, "SpecParseFailed", {"version", "cause"}, "Could not parse the upgrade spec of version '{}': {}.", {0, 1});

// Unlike kInventorySchemaUnsupported, this one also names the spec's version, as a string, ahead
// of the two integer schema numbers.
constexpr Descriptor kSpecSchemaUnsupported =
    record(5341, "SpecSchemaUnsupported", {"version", "found", "supported"}, "The upgrade spec of version '{}' declares schema {}; this quorvale supports {}.", {0, 1, 2});

constexpr Descriptor kSpecReadFailed =
    record(5342, "SpecReadFailed", {"version", "path", "cause"}, "Could not read the upgrade spec of version '{}' at '{}': {}.", {0, 1, 2});

constexpr Descriptor kContentMissing =
    record(5343, "ContentMissing", {"version", "entry", "path"}, "The upgrade spec of version '{}' writes '{}', but no content was found at '{}'.", {0, 1, 2});

// Like kSpecOrphan, {1,0} shows the content path before the version, while the factory still takes
// version first.
constexpr Descriptor kContentOrphan =
    record(5344, "ContentOrphan", {"version", "path"}, "The upgrade content '{}' of version '{}' is not claimed by any 'create' or 'replace' variant of its spec.", {1, 0});

constexpr Descriptor kContentReadFailed =
    record(5345, "ContentReadFailed", {"version", "path", "cause"}, "Could not read the upgrade content of version '{}' at '{}': {}.", {0, 1, 2});

// Changes are allowed only on entries whose action is 'modify'. This one reports any other action
// that still declares changes.
constexpr Descriptor kSpecChangesUnexpected =
    record(5346, "SpecChangesUnexpected", {"version", "entry"}, "The upgrade spec of version '{}' declares changes for '{}', whose action is not 'modify'.", {0, 1});

constexpr Descriptor kUnknownFamily =
    record(5347, "UnknownFamily", {"folder"}, "The upgrade step names configmap family folder '{}', which is not known.", {0});

constexpr Descriptor kModifyTargetMissing =
    record(5348, "ModifyTargetMissing", {"version", "entry", "configmap"}, "The upgrade to '{}' modifies '{}', but its configmap '{}' does not exist.", {0, 1, 2});

// The list {1,0,2} shows the entry before the version, so the text reads as parsing the entry
// while upgrading to the version.
constexpr Descriptor kModifyParseFailed =
    record(5349, "ModifyParseFailed", {"version", "entry", "cause"}, "Could not parse '{}' while upgrading to '{}': {}.", {1, 0, 2});

constexpr Descriptor kModifyRenderFailed =
    record(5350, "ModifyRenderFailed", {"version", "entry", "cause"}, "Could not render '{}' while upgrading to '{}': {}.", {1, 0, 2});

constexpr Descriptor kEditableRemoveFailed =
    record(5351, "EditableRemoveFailed", {"path", "cause"}, "Could not remove the editable folder '{}': {}.", {0, 1});

// The list {2,1,0,3} reorders all four fields for display as pattern, entry, version, then cause.
constexpr Descriptor kModifyPatternInvalid =
    record(5352, "ModifyPatternInvalid", {"version", "entry", "pattern", "cause"}, "The pattern '{}' for '{}' in the upgrade to '{}' is invalid: {}.", {2, 1, 0, 3});

// The slots follow kModifyParseFailed's order, entry then version, with the limit string in place
// of the cause.
constexpr Descriptor kModifyParseLimitReached =
    record(5349, "ModifyParseLimitReached", {"version", "entry", "limit"}, "Parsing '{}' while upgrading to '{}' reached a limit: {}.", {1, 0, 2});

constexpr Descriptor kModifyEditLimitReached =
    record(5350, "ModifyEditLimitReached", {"version", "entry", "limit"}, "Editing '{}' while upgrading to '{}' reached a limit: {}.", {1, 0, 2});

// The slots follow kModifyPatternInvalid's order, pattern, entry, version, with the limit in the
// last slot.
constexpr Descriptor kModifySearchLimitReached =
    record(5352, "ModifySearchLimitReached", {"version", "entry", "pattern", "limit"}, "Searching with the pattern '{}' for '{}' in the upgrade to '{}' reached a limit: {}.", {2, 1, 0, 3});

// The list {0,2,1,3} shows version, variant, entry, stripped. The entry is the group the variant
// was put under, and stripped is the group it belongs to.
constexpr Descriptor kVariantOutsideGroup =
    record(5353, "VariantOutsideGroup", {"version", "entry", "variant", "stripped"}, "The upgrade to '{}' groups the variant '{}' under '{}', but it belongs to '{}'.", {0, 2, 1, 3});

// Reports a merge request as unsupported; the message holds only the version and the entry.
constexpr Descriptor kMergeNotImplemented =
    record(5354, "MergeNotImplemented", {"version", "entry"}, "The upgrade to '{}' asks to merge '{}', but the merge action is not implemented yet.", {0, 1});

constexpr Descriptor kForeignAssetReadFailed =
    record(5355, "ForeignAssetReadFailed", {"path", "cause"}, "Could not read the foreign asset at '{}': {}.", {0, 1});

constexpr Descriptor kOfflineSourceReadFailed =
    record(5356, "OfflineSourceReadFailed", {"path", "cause"}, "Could not read the kprofile file at '{}': {}.", {0, 1});

constexpr Descriptor kOfflineTargetWriteFailed =
    record(5357, "OfflineTargetWriteFailed", {"path", "cause"}, "Could not write the upgraded file at '{}': {}.", {0, 1});

constexpr Descriptor kOfflineTargetMissing =
    record(5358, "OfflineTargetMissing", {"version", "entry", "path"}, "The upgrade to '{}' modifies '{}', but the kprofile file '{}' does not exist.", {0, 1, 2});

// The list {1,0,2} shows the tag before the repository. kTagUnknown, below, reuses this code, this
// name and these fields, so the code and name alone do not tell the two apart.
constexpr Descriptor kTagKprofileReadFailed =
    record(5359, "TagKprofileReadFailed", {"repository", "tag", "cause"}, "Could not read the kprofile of tag '{}' from '{}': {}.", {1, 0, 2});

// The same failure when git knows no such tag: its remedy follows.
constexpr Descriptor kTagUnknown =
    record(5359, "TagKprofileReadFailed", {"repository", "tag", "cause"}, "Could not read the kprofile of tag '{}' from '{}': {}. Every released version needs its tag; fetch them with 'git fetch --tags'.", {1, 0, 2});

constexpr Descriptor kPatchApplyFailed =
    record(5360, "PatchApplyFailed", {"patch", "tag", "cause"}, "The patch '{}' does not apply to the kprofile of tag '{}': {}.", {0, 1, 2});

constexpr Descriptor kDigestsReadFailed =
    record(5361, "DigestsReadFailed", {"path", "cause"}, "Could not read the template digests at '{}': {}.", {0, 1});

constexpr Descriptor kDigestsWriteFailed =
    record(5362, "DigestsWriteFailed", {"path", "cause"}, "Could not write the template digests at '{}': {}.", {0, 1});

// The action is shown as given. The message allows only 'modify' or 'retain' for an entry that
// edits the file an instance holds.
constexpr Descriptor kResolvedActionUnsupported =
    record(5363, "ResolvedActionUnsupported", {"version", "entry", "action"}, "The upgrade to '{}' gives '{}' the action '{}', but a resolved entry edits the file an instance holds, so it can only be 'modify' or 'retain'.", {0, 1, 2});

}  // namespace

// This factory and every one below pass their descriptor and then the values to make, in the order
// of the descriptor's fields; that order is the one the slot list refers to.
UpgradeError UpgradeError::LockParseFailed(std::string cause) {
  return make(kLockParseFailed, std::move(cause));
}

UpgradeError UpgradeError::LockRenderFailed(std::string cause) {
  return make(kLockRenderFailed, std::move(cause));
}

// The parameter order instance, id, timestamp must match kAlreadyLocked's field list, or the
// values would land in the wrong slots.
UpgradeError UpgradeError::AlreadyLocked(std::string instance, std::string id, std::string timestamp) {
  return make(kAlreadyLocked, std::move(instance), std::move(id), std::move(timestamp));
}

UpgradeError UpgradeError::LockLost(std::string instance) {
  return make(kLockLost, std::move(instance));
}

UpgradeError UpgradeError::LockAbsent(std::string instance) {
  return make(kLockAbsent, std::move(instance));
}

UpgradeError UpgradeError::VersionParseFailed(std::string version, std::string cause) {
  return make(kVersionParseFailed, std::move(version), std::move(cause));
}

UpgradeError UpgradeError::InventoryParseFailed(std::string cause) {
  return make(kInventoryParseFailed, std::move(cause));
}

// Passes the two integers to make as they are, with no conversion to text here.
UpgradeError UpgradeError::InventorySchemaUnsupported(std::uint32_t found, std::uint32_t supported) {
  return make(kInventorySchemaUnsupported, found, supported);
}

// Passes no values, matching the unit descriptor, which has no slots.
UpgradeError UpgradeError::InventoryEmpty() {
  return make(kInventoryEmpty);
}

UpgradeError UpgradeError::InventoryDuplicateVersion(std::string version) {
  return make(kInventoryDuplicateVersion, std::move(version));
}

UpgradeError UpgradeError::InventoryNotDescending(std::string version, std::string after) {
  return make(kInventoryNotDescending, std::move(version), std::move(after));
}

UpgradeError UpgradeError::InventoryFloorHasUpgrader(std::string version) {
  return make(kInventoryFloorHasUpgrader, std::move(version));
}

// Floor is passed once, although the message shows it twice.
UpgradeError UpgradeError::VersionBelowFloor(std::string version, std::string floor) {
  return make(kVersionBelowFloor, std::move(version), std::move(floor));
}

UpgradeError UpgradeError::VersionNotInInventory(std::string version, std::string newest) {
  return make(kVersionNotInInventory, std::move(version), std::move(newest));
}

UpgradeError UpgradeError::ProductOlderThanInstance(std::string product, std::string instance) {
  return make(kProductOlderThanInstance, std::move(product), std::move(instance));
}

UpgradeError UpgradeError::KupgradePathInvalid(std::string path) {
  return make(kKupgradePathInvalid, std::move(path));
}

UpgradeError UpgradeError::InventoryReadFailed(std::string path, std::string cause) {
  return make(kInventoryReadFailed, std::move(path), std::move(cause));
}

UpgradeError UpgradeError::SpecMissing(std::string version, std::string path) {
  return make(kSpecMissing, std::move(version), std::move(path));
}

UpgradeError UpgradeError::SpecUnexpected(std::string version, std::string path) {
  return make(kSpecUnexpected, std::move(version), std::move(path));
}

// Takes version first, matching the field order, even though the message names the path first.
UpgradeError UpgradeError::SpecOrphan(std::string version, std::string path) {
  return make(kSpecOrphan, std::move(version), std::move(path));
}

UpgradeError UpgradeError::SpecsReadFailed(std::string path, std::string cause) {
  return make(kSpecsReadFailed, std::move(path), std::move(cause));
}

// Three values fill four slots, because the descriptor repeats target.
UpgradeError UpgradeError::TargetMismatch(std::string instance, std::string target, std::string product) {
  return make(kTargetMismatch, std::move(instance), std::move(target), std::move(product));
}

// The target given here appears twice in the message.
UpgradeError UpgradeError::StartWhileUpgrading(std::string instance, std::string version, std::string target) {
  return make(kStartWhileUpgrading, std::move(instance), std::move(version), std::move(target));
}

UpgradeError UpgradeError::StartWhilePartiallyUpgraded(std::string instance, std::string version, std::string stamped) {
  return make(kStartWhilePartiallyUpgraded, std::move(instance), std::move(version), std::move(stamped));
}

// The version given here appears twice in the message.
UpgradeError UpgradeError::StartOnAnotherVersion(std::string instance, std::string version, std::string product) {
  return make(kStartOnAnotherVersion, std::move(instance), std::move(version), std::move(product));
}

UpgradeError UpgradeError::StartWithStrayEntries(std::string instance, std::string version, std::string entries) {
  return make(kStartWithStrayEntries, std::move(instance), std::move(version), std::move(entries));
}

UpgradeError UpgradeError::SpecParseFailed(std::string version, std::string cause) {
  return make(kSpecParseFailed, std::move(version), std::move(cause));
}

// Mixes one string with two integers, in field order: version, found, supported.
UpgradeError UpgradeError::SpecSchemaUnsupported(std::string version, std::uint32_t found, std::uint32_t supported) {
  return make(kSpecSchemaUnsupported, std::move(version), found, supported);
}

UpgradeError UpgradeError::SpecReadFailed(std::string version, std::string path, std::string cause) {
  return make(kSpecReadFailed, std::move(version), std::move(path), std::move(cause));
}

UpgradeError UpgradeError::ContentMissing(std::string version, std::string entry, std::string path) {
  return make(kContentMissing, std::move(version), std::move(entry), std::move(path));
}

// Takes version then path; the descriptor swaps them for display.
UpgradeError UpgradeError::ContentOrphan(std::string version, std::string path) {
  return make(kContentOrphan, std::move(version), std::move(path));
}

UpgradeError UpgradeError::ContentReadFailed(std::string version, std::string path, std::string cause) {
  return make(kContentReadFailed, std::move(version), std::move(path), std::move(cause));
}

UpgradeError UpgradeError::SpecChangesUnexpected(std::string version, std::string entry) {
  return make(kSpecChangesUnexpected, std::move(version), std::move(entry));
}

UpgradeError UpgradeError::UnknownFamily(std::string folder) {
  return make(kUnknownFamily, std::move(folder));
}

UpgradeError UpgradeError::ModifyTargetMissing(std::string version, std::string entry, std::string configmap) {
  return make(kModifyTargetMissing, std::move(version), std::move(entry), std::move(configmap));
}

// Takes version first, although the message shows the entry first.
UpgradeError UpgradeError::ModifyParseFailed(std::string version, std::string entry, std::string cause) {
  return make(kModifyParseFailed, std::move(version), std::move(entry), std::move(cause));
}

UpgradeError UpgradeError::ModifyRenderFailed(std::string version, std::string entry, std::string cause) {
  return make(kModifyRenderFailed, std::move(version), std::move(entry), std::move(cause));
}

UpgradeError UpgradeError::EditableRemoveFailed(std::string path, std::string cause) {
  return make(kEditableRemoveFailed, std::move(path), std::move(cause));
}

// Four values go to make in field order; kModifyPatternInvalid rearranges them as pattern, entry,
// version, cause.
UpgradeError UpgradeError::ModifyPatternInvalid(std::string version, std::string entry, std::string pattern, std::string cause) {
  return make(kModifyPatternInvalid, std::move(version), std::move(entry), std::move(pattern), std::move(cause));
}

// Same parameters as ModifyParseFailed, with a limit in place of the cause.
UpgradeError UpgradeError::ModifyParseLimitReached(std::string version, std::string entry, std::string limit) {
  return make(kModifyParseLimitReached, std::move(version), std::move(entry), std::move(limit));
}

UpgradeError UpgradeError::ModifyEditLimitReached(std::string version, std::string entry, std::string limit) {
  return make(kModifyEditLimitReached, std::move(version), std::move(entry), std::move(limit));
}

// Takes the pattern as well as the limit, unlike the parse and edit limit factories.
UpgradeError UpgradeError::ModifySearchLimitReached(std::string version, std::string entry, std::string pattern, std::string limit) {
  return make(kModifySearchLimitReached, std::move(version), std::move(entry), std::move(pattern), std::move(limit));
}

// Stripped is the group the variant belongs to, while entry is the group the upgrade placed it
// under.
UpgradeError UpgradeError::VariantOutsideGroup(std::string version, std::string entry, std::string variant, std::string stripped) {
  return make(kVariantOutsideGroup, std::move(version), std::move(entry), std::move(variant), std::move(stripped));
}

UpgradeError UpgradeError::MergeNotImplemented(std::string version, std::string entry) {
  return make(kMergeNotImplemented, std::move(version), std::move(entry));
}

UpgradeError UpgradeError::ForeignAssetReadFailed(std::string path, std::string cause) {
  return make(kForeignAssetReadFailed, std::move(path), std::move(cause));
}

UpgradeError UpgradeError::OfflineSourceReadFailed(std::string path, std::string cause) {
  return make(kOfflineSourceReadFailed, std::move(path), std::move(cause));
}

UpgradeError UpgradeError::OfflineTargetWriteFailed(std::string path, std::string cause) {
  return make(kOfflineTargetWriteFailed, std::move(path), std::move(cause));
}

UpgradeError UpgradeError::OfflineTargetMissing(std::string version, std::string entry, std::string path) {
  return make(kOfflineTargetMissing, std::move(version), std::move(entry), std::move(path));
}

// Takes repository before tag, although the message shows the tag first.
UpgradeError UpgradeError::TagKprofileReadFailed(std::string repository, std::string tag, std::string cause) {
  return make(kTagKprofileReadFailed, std::move(repository), std::move(tag), std::move(cause));
}

// Same arguments as TagKprofileReadFailed and the same code and name; only the message differs,
// adding the 'git fetch --tags' remedy.
UpgradeError UpgradeError::TagUnknown(std::string repository, std::string tag, std::string cause) {
  return make(kTagUnknown, std::move(repository), std::move(tag), std::move(cause));
}

// The patch fills the first slot and the tag the second, in field order.
UpgradeError UpgradeError::PatchApplyFailed(std::string patch, std::string tag, std::string cause) {
  return make(kPatchApplyFailed, std::move(patch), std::move(tag), std::move(cause));
}

UpgradeError UpgradeError::DigestsReadFailed(std::string path, std::string cause) {
  return make(kDigestsReadFailed, std::move(path), std::move(cause));
}

UpgradeError UpgradeError::DigestsWriteFailed(std::string path, std::string cause) {
  return make(kDigestsWriteFailed, std::move(path), std::move(cause));
}

// The action passed is the one the upgrade gave the entry, and the message shows it unchanged.
UpgradeError UpgradeError::ResolvedActionUnsupported(std::string version, std::string entry, std::string action) {
  return make(kResolvedActionUnsupported, std::move(version), std::move(entry), std::move(action));
}

}  // namespace base::error::upgrade
