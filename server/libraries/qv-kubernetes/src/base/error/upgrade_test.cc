/*
 * Checks the upgrade error catalog against a table that pins, for each factory, the code, name,
 * message and debug text it must produce. Further tests spot-check placeholder order, untrimmed
 * causes, escaping in the debug form, the multi-line pretty form and equality. The table-driven
 * test also guards code use: for each code it records the first name seen and fails when a later
 * row reuses that code under another name. A new factory needs a row here and, if it brings a new
 * code, a higher expected count of distinct codes.
 */
#include "base/error/upgrade.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <vector>

namespace base::error::upgrade {
namespace {

// One expected row of the table. The string_view fields point at string literals, which have
// static storage, so they stay valid for as long as the static table does.
struct Case {
  // The value under test, built by calling a factory with placeholder arguments.
  UpgradeError error;
  // The code the variant must report. Limit variants expect the code of the work they interrupted,
  // not a code of their own.
  std::uint16_t code;
  // The expected name. It also labels failures through SCOPED_TRACE and serves as the value in the
  // code-uniqueness map. TagUnknown expects "TagKprofileReadFailed" here.
  std::string_view name;
  // The full user message expected after the arguments are put into it, ending punctuation
  // included.
  std::string_view message;
  // The expected single-line debug form. Variants with one text field use the tuple style,
  // variants with named fields use the brace style, and variants with no fields use the bare name.
  std::string_view debug;
};

// Every variant, each text field filled with its own field name.
const std::vector<Case>& cases() {
  // A function-local static builds the 54 rows once, on the first call, and then returns them by
  // reference. Each text argument is its own field name, so a message shows which argument landed
  // in which placeholder. Numeric fields use 2 and 1, so a swap of found and supported would show
  // up.
  static const std::vector<Case> kCases = {
    {UpgradeError::LockParseFailed("cause"), 5300, "LockParseFailed",
     "Could not parse the upgrade lock: cause.",
     "LockParseFailed(\"cause\")"},
    {UpgradeError::LockRenderFailed("cause"), 5301, "LockRenderFailed",
     "Could not render the upgrade lock: cause.",
     "LockRenderFailed(\"cause\")"},
    {UpgradeError::AlreadyLocked("instance", "id", "timestamp"), 5302, "AlreadyLocked",
     "Instance 'instance' is already being upgraded by another actor (lock 'id' taken at timestamp). Wait for it to finish, or clear the lock with 'qvkserver upgrade --unlock'.",
     "AlreadyLocked { instance: \"instance\", id: \"id\", timestamp: \"timestamp\" }"},
    {UpgradeError::LockLost("instance"), 5303, "LockLost",
     "Another actor took the upgrade lock on instance 'instance' before this one could proceed. Run 'qvkserver upgrade' again.",
     "LockLost { instance: \"instance\" }"},
    {UpgradeError::LockAbsent("instance"), 5304, "LockAbsent",
     "Instance 'instance' holds no upgrade lock to release.",
     "LockAbsent { instance: \"instance\" }"},
    {UpgradeError::VersionParseFailed("version", "cause"), 5310, "VersionParseFailed",
     "Could not parse version 'version': cause.",
     "VersionParseFailed { version: \"version\", cause: \"cause\" }"},
    {UpgradeError::InventoryParseFailed("cause"), 5311, "InventoryParseFailed",
     "Could not parse the upgrade inventory: cause.",
     "InventoryParseFailed(\"cause\")"},
    {UpgradeError::InventorySchemaUnsupported(2, 1), 5312, "InventorySchemaUnsupported",
     "The upgrade inventory declares schema 2; this quorvale supports 1.",
     "InventorySchemaUnsupported { found: 2, supported: 1 }"},
    {UpgradeError::InventoryEmpty(), 5313, "InventoryEmpty",
     "The upgrade inventory lists no versions.",
     "InventoryEmpty"},
    {UpgradeError::InventoryDuplicateVersion("version"), 5314, "InventoryDuplicateVersion",
     "The upgrade inventory lists version 'version' more than once.",
     "InventoryDuplicateVersion { version: \"version\" }"},
    {UpgradeError::InventoryNotDescending("version", "after"), 5315, "InventoryNotDescending",
     "The upgrade inventory is not sorted newest first: 'version' appears after 'after'.",
     "InventoryNotDescending { version: \"version\", after: \"after\" }"},
    {UpgradeError::InventoryFloorHasUpgrader("version"), 5316, "InventoryFloorHasUpgrader",
     "The upgrade inventory declares an upgrader for its oldest version 'version'; the oldest version has nothing to upgrade from.",
     "InventoryFloorHasUpgrader { version: \"version\" }"},
    {UpgradeError::VersionBelowFloor("version", "floor"), 5317, "VersionBelowFloor",
     "Instance version 'version' is older than the oldest upgradable version 'floor'. Upgrade the instance to 'floor' with an earlier quorvale first.",
     "VersionBelowFloor { version: \"version\", floor: \"floor\" }"},
    {UpgradeError::VersionNotInInventory("version", "newest"), 5318, "VersionNotInInventory",
     "Version 'version' is unknown to this quorvale, whose newest known version is 'newest'.",
     "VersionNotInInventory { version: \"version\", newest: \"newest\" }"},
    {UpgradeError::ProductOlderThanInstance("product", "instance"), 5319, "ProductOlderThanInstance",
     "The running quorvale version 'product' is older than instance version 'instance'; a newer instance cannot be upgraded by an older quorvale.",
     "ProductOlderThanInstance { product: \"product\", instance: \"instance\" }"},
    {UpgradeError::KupgradePathInvalid("path"), 5320, "KupgradePathInvalid",
     "The upgrade resources path 'path' is not a folder.",
     "KupgradePathInvalid(\"path\")"},
    {UpgradeError::InventoryReadFailed("path", "cause"), 5321, "InventoryReadFailed",
     "Could not read the upgrade inventory 'path': cause.",
     "InventoryReadFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::SpecMissing("version", "path"), 5322, "SpecMissing",
     "The upgrade inventory declares an upgrader for version 'version', but no spec was found at 'path'.",
     "SpecMissing { version: \"version\", path: \"path\" }"},
    {UpgradeError::SpecUnexpected("version", "path"), 5323, "SpecUnexpected",
     "The upgrade inventory declares no upgrader for version 'version', yet a spec exists at 'path'.",
     "SpecUnexpected { version: \"version\", path: \"path\" }"},
    {UpgradeError::SpecOrphan("version", "path"), 5324, "SpecOrphan",
     "The upgrade spec 'path' names version 'version', which the upgrade inventory does not declare an upgrader for.",
     "SpecOrphan { version: \"version\", path: \"path\" }"},
    {UpgradeError::SpecsReadFailed("path", "cause"), 5325, "SpecsReadFailed",
     "Could not read the upgrade specs folder 'path': cause.",
     "SpecsReadFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::TargetMismatch("instance", "target", "product"), 5326, "TargetMismatch",
     "Instance 'instance' is part-way through an upgrade to 'target'; finish it with quorvale 'target'. The running quorvale is 'product'.",
     "TargetMismatch { instance: \"instance\", target: \"target\", product: \"product\" }"},
    {UpgradeError::StartWhileUpgrading("instance", "version", "target"), 5330, "StartWhileUpgrading",
     "Instance 'instance' cannot be started: it is at version 'version' and an upgrade to 'target' is under way. Finish it with 'qvkserver upgrade' using quorvale 'target'.",
     "StartWhileUpgrading { instance: \"instance\", version: \"version\", target: \"target\" }"},
    {UpgradeError::StartWhilePartiallyUpgraded("instance", "version", "stamped"), 5331, "StartWhilePartiallyUpgraded",
     "Instance 'instance' cannot be started: it is only part-way upgraded. Its manifest states version 'version' while its resources are stamped 'stamped'. Run 'qvkserver upgrade' to finish the upgrade.",
     "StartWhilePartiallyUpgraded { instance: \"instance\", version: \"version\", stamped: \"stamped\" }"},
    {UpgradeError::StartOnAnotherVersion("instance", "version", "product"), 5332, "StartOnAnotherVersion",
     "Instance 'instance' cannot be started: it is at version 'version' and the running quorvale is 'product'. Run 'qvkserver upgrade', or use quorvale 'version'.",
     "StartOnAnotherVersion { instance: \"instance\", version: \"version\", product: \"product\" }"},
    {UpgradeError::StartWithStrayEntries("instance", "version", "entries"), 5333, "StartWithStrayEntries",
     "Instance 'instance' cannot be started: it states version 'version' but these resources are at another version: entries. Run 'qvkserver upgrade' to finish the upgrade.",
     "StartWithStrayEntries { instance: \"instance\", version: \"version\", entries: \"entries\" }"},
    {UpgradeError::SpecParseFailed("version", "cause"), 5340, "SpecParseFailed",
     "Could not parse the upgrade spec of version 'version': cause.",
     "SpecParseFailed { version: \"version\", cause: \"cause\" }"},
    {UpgradeError::SpecSchemaUnsupported("version", 2, 1), 5341, "SpecSchemaUnsupported",
     "The upgrade spec of version 'version' declares schema 2; this quorvale supports 1.",
     "SpecSchemaUnsupported { version: \"version\", found: 2, supported: 1 }"},
    {UpgradeError::SpecReadFailed("version", "path", "cause"), 5342, "SpecReadFailed",
     "Could not read the upgrade spec of version 'version' at 'path': cause.",
     "SpecReadFailed { version: \"version\", path: \"path\", cause: \"cause\" }"},
    {UpgradeError::ContentMissing("version", "entry", "path"), 5343, "ContentMissing",
     "The upgrade spec of version 'version' writes 'entry', but no content was found at 'path'.",
     "ContentMissing { version: \"version\", entry: \"entry\", path: \"path\" }"},
    {UpgradeError::ContentOrphan("version", "path"), 5344, "ContentOrphan",
     "The upgrade content 'path' of version 'version' is not claimed by any 'create' or 'replace' variant of its spec.",
     "ContentOrphan { version: \"version\", path: \"path\" }"},
    {UpgradeError::ContentReadFailed("version", "path", "cause"), 5345, "ContentReadFailed",
     "Could not read the upgrade content of version 'version' at 'path': cause.",
     "ContentReadFailed { version: \"version\", path: \"path\", cause: \"cause\" }"},
    {UpgradeError::SpecChangesUnexpected("version", "entry"), 5346, "SpecChangesUnexpected",
     "The upgrade spec of version 'version' declares changes for 'entry', whose action is not 'modify'.",
     "SpecChangesUnexpected { version: \"version\", entry: \"entry\" }"},
    {UpgradeError::UnknownFamily("folder"), 5347, "UnknownFamily",
     "The upgrade step names configmap family folder 'folder', which is not known.",
     "UnknownFamily { folder: \"folder\" }"},
    {UpgradeError::ModifyTargetMissing("version", "entry", "configmap"), 5348, "ModifyTargetMissing",
     "The upgrade to 'version' modifies 'entry', but its configmap 'configmap' does not exist.",
     "ModifyTargetMissing { version: \"version\", entry: \"entry\", configmap: \"configmap\" }"},
    {UpgradeError::ModifyParseFailed("version", "entry", "cause"), 5349, "ModifyParseFailed",
     "Could not parse 'entry' while upgrading to 'version': cause.",
     "ModifyParseFailed { version: \"version\", entry: \"entry\", cause: \"cause\" }"},
    {UpgradeError::ModifyRenderFailed("version", "entry", "cause"), 5350, "ModifyRenderFailed",
     "Could not render 'entry' while upgrading to 'version': cause.",
     "ModifyRenderFailed { version: \"version\", entry: \"entry\", cause: \"cause\" }"},
    {UpgradeError::EditableRemoveFailed("path", "cause"), 5351, "EditableRemoveFailed",
     "Could not remove the editable folder 'path': cause.",
     "EditableRemoveFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::ModifyPatternInvalid("version", "entry", "pattern", "cause"), 5352, "ModifyPatternInvalid",
     "The pattern 'pattern' for 'entry' in the upgrade to 'version' is invalid: cause.",
     "ModifyPatternInvalid { version: \"version\", entry: \"entry\", pattern: \"pattern\", cause: \"cause\" }"},
    {UpgradeError::ModifyParseLimitReached("version", "entry", "limit"), 5349, "ModifyParseLimitReached",
     "Parsing 'entry' while upgrading to 'version' reached a limit: limit.",
     "ModifyParseLimitReached { version: \"version\", entry: \"entry\", limit: \"limit\" }"},
    {UpgradeError::ModifyEditLimitReached("version", "entry", "limit"), 5350, "ModifyEditLimitReached",
     "Editing 'entry' while upgrading to 'version' reached a limit: limit.",
     "ModifyEditLimitReached { version: \"version\", entry: \"entry\", limit: \"limit\" }"},
    {UpgradeError::ModifySearchLimitReached("version", "entry", "pattern", "limit"), 5352, "ModifySearchLimitReached",
     "Searching with the pattern 'pattern' for 'entry' in the upgrade to 'version' reached a limit: limit.",
     "ModifySearchLimitReached { version: \"version\", entry: \"entry\", pattern: \"pattern\", limit: \"limit\" }"},
    {UpgradeError::VariantOutsideGroup("version", "entry", "variant", "stripped"), 5353, "VariantOutsideGroup",
     "The upgrade to 'version' groups the variant 'variant' under 'entry', but it belongs to 'stripped'.",
     "VariantOutsideGroup { version: \"version\", entry: \"entry\", variant: \"variant\", stripped: \"stripped\" }"},
    {UpgradeError::MergeNotImplemented("version", "entry"), 5354, "MergeNotImplemented",
     "The upgrade to 'version' asks to merge 'entry', but the merge action is not implemented yet.",
     "MergeNotImplemented { version: \"version\", entry: \"entry\" }"},
    {UpgradeError::ForeignAssetReadFailed("path", "cause"), 5355, "ForeignAssetReadFailed",
     "Could not read the foreign asset at 'path': cause.",
     "ForeignAssetReadFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::OfflineSourceReadFailed("path", "cause"), 5356, "OfflineSourceReadFailed",
     "Could not read the kprofile file at 'path': cause.",
     "OfflineSourceReadFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::OfflineTargetWriteFailed("path", "cause"), 5357, "OfflineTargetWriteFailed",
     "Could not write the upgraded file at 'path': cause.",
     "OfflineTargetWriteFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::OfflineTargetMissing("version", "entry", "path"), 5358, "OfflineTargetMissing",
     "The upgrade to 'version' modifies 'entry', but the kprofile file 'path' does not exist.",
     "OfflineTargetMissing { version: \"version\", entry: \"entry\", path: \"path\" }"},
    {UpgradeError::TagKprofileReadFailed("repository", "tag", "cause"), 5359, "TagKprofileReadFailed",
     "Could not read the kprofile of tag 'tag' from 'repository': cause.",
     "TagKprofileReadFailed { repository: \"repository\", tag: \"tag\", cause: \"cause\" }"},
    {UpgradeError::TagUnknown("repository", "tag", "cause"), 5359, "TagKprofileReadFailed",
     "Could not read the kprofile of tag 'tag' from 'repository': cause. Every released version needs its tag; fetch them with 'git fetch --tags'.",
     "TagKprofileReadFailed { repository: \"repository\", tag: \"tag\", cause: \"cause\" }"},
    {UpgradeError::PatchApplyFailed("patch", "tag", "cause"), 5360, "PatchApplyFailed",
     "The patch 'patch' does not apply to the kprofile of tag 'tag': cause.",
     "PatchApplyFailed { patch: \"patch\", tag: \"tag\", cause: \"cause\" }"},
    {UpgradeError::DigestsReadFailed("path", "cause"), 5361, "DigestsReadFailed",
     "Could not read the template digests at 'path': cause.",
     "DigestsReadFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::DigestsWriteFailed("path", "cause"), 5362, "DigestsWriteFailed",
     "Could not write the template digests at 'path': cause.",
     "DigestsWriteFailed { path: \"path\", cause: \"cause\" }"},
    {UpgradeError::ResolvedActionUnsupported("version", "entry", "action"), 5363, "ResolvedActionUnsupported",
     "The upgrade to 'version' gives 'entry' the action 'action', but a resolved entry edits the file an instance holds, so it can only be 'modify' or 'retain'.",
     "ResolvedActionUnsupported { version: \"version\", entry: \"entry\", action: \"action\" }"},
  };
  // Returned by const reference, so every test iterates the same table without copying it.
  return kCases;
}

// Walks every row and compares all four outputs. It then checks that no code is shared by two
// different names, apart from the limit variants, which share by design.
TEST(UpgradeErrorTest, EveryVariantHasItsCodeNameMessageAndDebugForm) {
  // Maps each code to the first name seen with it. emplace leaves an existing entry in place, so a
  // later row whose name differs fails the comparison.
  std::map<std::uint16_t, std::string_view> names;
  for (const Case& c : cases()) {
    // Prefixes any failure inside this iteration with the variant name, so a mismatch in a 54-row
    // loop can be traced to its row.
    SCOPED_TRACE(c.name);
    // Each output is checked on its own, so a row with several wrong outputs reports each of them
    // instead of stopping at the first.
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.name(), c.name);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug(), c.debug);
    // A limit reached keeps the code of the work that reached it.
    if (c.name.ends_with("LimitReached")) continue;
    // A variant may have more than one message, never a code of another's.
    EXPECT_EQ(names.emplace(c.code, c.name).first->second, c.name) << "code used by two variants";
  }
  // The count works out as 54 rows minus the 3 limit rows that are skipped, minus TagUnknown.
  // TagUnknown reuses 5359 under the same name as TagKprofileReadFailed, so its emplace adds
  // nothing. That leaves 50, which equals the ranges 5300-5304 (5), 5310-5326 (17), 5330-5333 (4)
  // and 5340-5363 (24).
  EXPECT_EQ(names.size(), 50u);
}

// Uses real-looking values that differ from each other, so an argument put into the wrong
// placeholder would change the text.
TEST(UpgradeErrorTest, MessagesFollowTheirPlaceholderOrder) {
  EXPECT_EQ(UpgradeError::InventoryEmpty().message(), "The upgrade inventory lists no versions.");
  // The floor '1.2' appears twice in the message. Both places must take the second argument, and
  // the instance version '1.0' appears only first.
  EXPECT_EQ(UpgradeError::VersionBelowFloor("1.0", "1.2").message(),
            "Instance version '1.0' is older than the oldest upgradable version '1.2'. "
            "Upgrade the instance to '1.2' with an earlier quorvale first.");
  // The target '2.0' fills both the upgrade goal and the quorvale to finish with, while the
  // running product '1.5' comes last.
  EXPECT_EQ(UpgradeError::TargetMismatch("i", "2.0", "1.5").message(),
            "Instance 'i' is part-way through an upgrade to '2.0'; finish it with quorvale '2.0'. "
            "The running quorvale is '1.5'.");
  // The order is instance, current version, then target, and the target is repeated in the closing
  // advice.
  EXPECT_EQ(UpgradeError::StartWhileUpgrading("i", "1.0", "2.0").message(),
            "Instance 'i' cannot be started: it is at version '1.0' and an upgrade to '2.0' is under way. "
            "Finish it with 'qvkserver upgrade' using quorvale '2.0'.");
  // Here the path comes before the version in the text even though the version is the first
  // argument, so filling placeholders by position alone would fail.
  EXPECT_EQ(UpgradeError::SpecOrphan("1.0", "specs/1.0.yaml").message(),
            "The upgrade spec 'specs/1.0.yaml' names version '1.0', which the upgrade inventory does not "
            "declare an upgrader for.");
}

// The cause is inserted exactly as given, with no trimming and no merging of punctuation.
TEST(UpgradeErrorTest, MessagesAreNotTrimmed) {
  // A cause ending in a period yields "..", because the template adds its own final period after
  // the cause.
  EXPECT_EQ(UpgradeError::ContentReadFailed("1.0", "a/b", "disk full.").message(),
            "Could not read the upgrade content of version '1.0' at 'a/b': disk full..");
  // The leading and trailing spaces of the cause survive, so two spaces follow the colon and one
  // precedes the period.
  EXPECT_EQ(UpgradeError::LockParseFailed(" x ").message(), "Could not parse the upgrade lock:  x .");
}

// The expected texts are raw strings, so the backslashes seen there are the characters the debug
// form must contain and not C++ escapes.
TEST(UpgradeErrorTest, DebugFormQuotesAndEscapesTexts) {
  EXPECT_EQ(UpgradeError::InventoryEmpty().debug(), "InventoryEmpty");
  // Integer fields are printed without quotes, in declaration order.
  EXPECT_EQ(UpgradeError::InventorySchemaUnsupported(2, 1).debug(), "InventorySchemaUnsupported { found: 2, supported: 1 }");
  // A quote inside the cause becomes \" and a newline becomes \n, and the tuple form wraps the
  // single text in parentheses.
  EXPECT_EQ(UpgradeError::LockParseFailed("say \"hi\"\n").debug(), R"(LockParseFailed("say \"hi\"\n"))");
  // A single backslash in the folder is doubled, and the struct form names the field even when it
  // is the only one.
  EXPECT_EQ(UpgradeError::UnknownFamily("a\\b").debug(), R"(UnknownFamily { folder: "a\\b" })");
}

// The pretty form puts each field on its own line, indented by four spaces with a trailing comma,
// and the closer sits alone on the last line.
TEST(UpgradeErrorTest, PrettyDebugFormSpansLines) {
  // A variant with no fields looks the same in the pretty form as in the plain form.
  EXPECT_EQ(UpgradeError::InventoryEmpty().debug_pretty(), "InventoryEmpty");
  // The tuple style keeps its parentheses but follows the same layout: an indented value, a
  // trailing comma, and the closer on its own line.
  EXPECT_EQ(UpgradeError::LockParseFailed("c").debug_pretty(), "LockParseFailed(\n    \"c\",\n)");
  // Text and integer fields mix in one pretty form, with texts quoted and integers bare, each
  // followed by a comma.
  EXPECT_EQ(UpgradeError::SpecSchemaUnsupported("1.0", 3, 1).debug_pretty(),
            "SpecSchemaUnsupported {\n    version: \"1.0\",\n    found: 3,\n    supported: 1,\n}");
}

// Two errors are equal only when both the variant and every field match.
TEST(UpgradeErrorTest, EqualityComparesVariantAndFields) {
  EXPECT_EQ(UpgradeError::SpecMissing("1.0", "p"), UpgradeError::SpecMissing("1.0", "p"));
  // The same variant with one field changed compares unequal.
  EXPECT_NE(UpgradeError::SpecMissing("1.0", "p"), UpgradeError::SpecMissing("1.0", "q"));
  // Identical field values under two different variants compare unequal, so equality does not rest
  // on the fields alone.
  EXPECT_NE(UpgradeError::SpecMissing("1.0", "p"), UpgradeError::SpecUnexpected("1.0", "p"));
  // The same check for single-field variants whose causes match.
  EXPECT_NE(UpgradeError::LockParseFailed("c"), UpgradeError::LockRenderFailed("c"));
}

}  // namespace
}  // namespace base::error::upgrade
