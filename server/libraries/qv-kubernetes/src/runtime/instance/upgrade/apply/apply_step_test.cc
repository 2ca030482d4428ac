/*
 * Drives apply_step through a RecordingStore, which wraps a FolderStore over a kprofile folder
 * that sits beside a kupgrade tree in one temporary folder. Each apply call builds a new store, so
 * calls() lists only that step's store operations. patterns_, files_ and work_ are fixture members
 * that persist between calls, so several calls act as steps of one upgrade until a test resets
 * files_. The tests check the results, the store calls, the file contents and the error codes and
 * messages. They also trace the work-budget arithmetic: 80 units of room per byte on a file's
 * first read, and 1 unit per byte for each copy.
 */
#include "runtime/instance/upgrade/apply/apply_step.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backtrace_environment.h"
#include "platform/inside.h"
#include "platform/text_file.h"
#include "test_support/deep_folders.h"
#include "test_support/temp_folder.h"

namespace runtime::instance::upgrade::apply {
namespace {

namespace fs = std::filesystem;
using qv_error::testing_support::BacktraceEnvironment;
using spec::ActionKind;
using spec::ModifyTextIf;
using spec::Operation;

// Must match the "upgrades/1.1" folder that content() writes under and the '1.1' in the expected
// messages.
constexpr std::string_view kVersion = "1.1";

// A folder store that also records which of its operations ran, to see the
// write-back of a modify that changed nothing.
class RecordingStore final : public store::Store {
 public:
  // `by_file` goes straight to FolderStore. In these tests, true keeps a step's file under its
  // variant-free name app.yaml, and false keeps it under the variant's name.
  RecordingStore(fs::path root, bool by_file) : folder_(std::move(root), by_file) {}

  std::string locate(const plan::Step& step) const override { return folder_.locate(step); }
  qv_common::Result<std::optional<std::string>, core::system::exit::CommandError> read(
      const plan::Step& step) override {
    calls_.push_back("read");
    return folder_.read(step);
  }
  qv_common::Result<void, core::system::exit::CommandError> write(const plan::Step& step, std::string text) override {
    // The written text is recorded too, so a test can check exactly what a modify step wrote back.
    calls_.push_back("write " + text);
    return folder_.write(step, std::move(text));
  }
  qv_common::Result<void, core::system::exit::CommandError> remove(const plan::Step& step) override {
    calls_.push_back("remove");
    return folder_.remove(step);
  }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  store::FolderStore folder_;
  std::vector<std::string> calls_;
};

// An upgrade tree and a kprofile folder side by side.
class ApplyStep : public testing::Test {
 protected:
  fs::path kupgrade() const { return folder_.path() / "kupgrade"; }
  fs::path kprofile() const { return folder_.path() / "kprofile"; }
  void content(const std::string& relative, std::string_view text) const {
    folder_.write(fs::path("kupgrade/upgrades/1.1") / relative, text);
  }
  void profile_file(const std::string& relative, std::string_view text) const {
    folder_.write(fs::path("kprofile") / relative, text);
  }
  std::string profile_text(const std::string& relative) const {
    return platform::read_text(kprofile() / relative).value();
  }
  bool profile_has(const std::string& relative) const { return fs::exists(kprofile() / relative); }

  qv_common::Result<StepResult, core::system::exit::CommandError> apply(const plan::Step& step, bool by_file = false,
                                                                        const platform::Containment& reads = {}) {
    // A fresh store clears the recorded calls. The EditContext refers to the fixture's members, so
    // budget spending and first reads carry over to the next call.
    store_ = std::make_unique<RecordingStore>(kprofile(), by_file);
    return apply_step(*store_, kupgrade(), kVersion, step, EditContext{patterns_, files_, work_}, reads);
  }
  const std::vector<std::string>& calls() const { return store_->calls(); }

  BacktraceEnvironment environment_{"0", std::nullopt};
  test_support::TempFolder folder_;
  std::unique_ptr<RecordingStore> store_;
  PatternCache patterns_;
  FilesRead files_;
  WorkBudget work_;
};

plan::Step step_of(ActionKind kind, std::string variant = "app_eks.yaml", std::vector<Operation> changes = {}) {
  // Every step has the entry "configs/app.yaml", which the error messages quote. The variant
  // decides which file under configs/ is used, app_eks.yaml by default.
  return plan::Step{"configs/app.yaml", "app.yaml", std::move(variant), spec::Action{kind, std::move(changes)},
                    "configs"};
}

Operation text_op(std::string pattern, std::string replacement) {
  // A text operation built from only a pattern and its replacement, with its other fields left
  // empty.
  return {ModifyTextIf{std::move(pattern), std::move(replacement), {}, {}}};
}

// Retain makes no store call, whether or not its file exists.
TEST_F(ApplyStep, RetainTouchesNothing) {
  profile_file("configs/app_eks.yaml", "a: 1\n");
  auto result = apply(step_of(ActionKind::kRetain));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(*result, StepResult::kUnchanged);
  EXPECT_TRUE(calls().empty());
  auto absent = apply(step_of(ActionKind::kRetain, "app_gke.yaml"));
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, StepResult::kUnchanged);
  EXPECT_FALSE(profile_has("configs/app_gke.yaml"));
}

// Each of the two kinds runs twice: once into a kprofile whose configs folder was just removed,
// and once over an existing file longer than the content, so that leftover bytes would show.
TEST_F(ApplyStep, CreateAndReplaceWriteTheContent) {
  content("configs/app_eks.yaml", "new: text\n");
  for (ActionKind kind : {ActionKind::kCreate, ActionKind::kReplace}) {
    SCOPED_TRACE(spec::kActionNames[static_cast<std::size_t>(kind)]);
    fs::remove_all(kprofile());
    // Into a missing family folder.
    auto created = apply(step_of(kind));
    ASSERT_TRUE(created) << created.error().debug();
    EXPECT_EQ(*created, StepResult::kWritten);
    EXPECT_EQ(profile_text("configs/app_eks.yaml"), "new: text\n");
    // Over an existing file.
    profile_file("configs/app_eks.yaml", "old: text, longer than the new one\n");
    auto replaced = apply(step_of(kind));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, StepResult::kWritten);
    EXPECT_EQ(profile_text("configs/app_eks.yaml"), "new: text\n");
  }
}

// Content is read under the variant's name either way. by_file changes only where the store keeps
// it: app.yaml when true, app_eks.yaml when false.
TEST_F(ApplyStep, ContentIsLookedUpUnderTheVariant) {
  content("configs/app_eks.yaml", "eks\n");
  content("configs/app.yaml", "neutral\n");
  auto by_file = apply(step_of(ActionKind::kCreate), true);
  ASSERT_TRUE(by_file) << by_file.error().debug();
  EXPECT_EQ(profile_text("configs/app.yaml"), "eks\n");
  EXPECT_FALSE(profile_has("configs/app_eks.yaml"));

  fs::remove_all(kprofile());
  auto by_variant = apply(step_of(ActionKind::kCreate), false);
  ASSERT_TRUE(by_variant);
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), "eks\n");
  EXPECT_FALSE(profile_has("configs/app.yaml"));
}

// Only the neutral content exists, and the variant's content is what is read, so the step fails
// with the system's missing-file text. It fails before any store call, and the old file stays.
TEST_F(ApplyStep, MissingContentWritesNothing) {
  profile_file("configs/app_eks.yaml", "old\n");
  content("configs/app.yaml", "neutral content does not serve the variant\n");
  auto result = apply(step_of(ActionKind::kReplace));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5345");
  EXPECT_EQ(result.error().source->qv_error.message(), "Could not read the upgrade content of version '1.1' at '" +
                                                           (kupgrade() / "upgrades/1.1/configs/app_eks.yaml").string() +
                                                           "': No such file or directory.");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), "old\n");
}

// Only the variant's file goes, and app.yaml stays. Removing an absent file still reports
// kRemoved. by_file makes the store remove app.yaml instead.
TEST_F(ApplyStep, DeleteRemovesOrFindsNothing) {
  profile_file("configs/app_eks.yaml", "a: 1\n");
  profile_file("configs/app.yaml", "a: 1\n");
  auto removed = apply(step_of(ActionKind::kDelete));
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, StepResult::kRemoved);
  EXPECT_FALSE(profile_has("configs/app_eks.yaml"));
  EXPECT_TRUE(profile_has("configs/app.yaml"));

  auto absent = apply(step_of(ActionKind::kDelete));
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, StepResult::kRemoved);

  auto by_file = apply(step_of(ActionKind::kDelete), true);
  ASSERT_TRUE(by_file);
  EXPECT_FALSE(profile_has("configs/app.yaml"));
}

// Merge fails before any store call, even when content exists, and the stored file stays as it
// was.
TEST_F(ApplyStep, MergeTouchesNothing) {
  content("configs/app_eks.yaml", "merged\n");
  profile_file("configs/app_eks.yaml", "old\n");
  auto result = apply(step_of(ActionKind::kMerge));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5354");
  EXPECT_EQ(result.error().source->qv_error.message(),
            "The upgrade to '1.1' asks to merge 'configs/app.yaml', but the merge action is not implemented yet.");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), "old\n");
}

// Every case reads and then writes back, even when nothing fires. The last case shows that the
// second operation sees the first one's "mid", so the text ends as "new".
TEST_F(ApplyStep, ModifyAlwaysWritesBack) {
  struct Case {
    std::string name;
    std::vector<Operation> changes;
    StepResult result;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no operations", {}, StepResult::kUnchanged, "a: old # keep\n"},
      {"no operation fires",
       {text_op("absent", "x"), text_op("missing", "y")},
       StepResult::kUnchanged,
       "a: old # keep\n"},
      {"one of two fires", {text_op("absent", "x"), text_op("old", "new")}, StepResult::kWritten, "a: new # keep\n"},
      {"each sees the text before it",
       {text_op("old", "mid"), text_op("mid", "new")},
       StepResult::kWritten,
       "a: new # keep\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile_file("configs/app_eks.yaml", "a: old # keep\n");
    auto result = apply(step_of(ActionKind::kModify, "app_eks.yaml", c.changes));
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(*result, c.result);
    EXPECT_EQ(calls(), (std::vector<std::string>{"read", "write " + c.text}));
    EXPECT_EQ(profile_text("configs/app_eks.yaml"), c.text);
  }
}

// With by_file the read, the edit and the write-back all act on app.yaml; the variant's file is
// left alone.
TEST_F(ApplyStep, ModifyByFileEditsTheVariantFreeFile) {
  profile_file("configs/app.yaml", "a: old\n");
  profile_file("configs/app_eks.yaml", "a: old\n");
  auto result = apply(step_of(ActionKind::kModify, "app_eks.yaml", {text_op("old", "new")}), true);
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(profile_text("configs/app.yaml"), "a: new\n");
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), "a: old\n");
}

// Only app.yaml exists. Without by_file the step looks for app_eks.yaml, so after the single read
// it fails with a message naming that location, and nothing is created.
TEST_F(ApplyStep, ModifyOfAnAbsentFile) {
  profile_file("configs/app.yaml", "a: 1\n");
  auto result = apply(step_of(ActionKind::kModify, "app_eks.yaml", {text_op("a", "b")}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5348");
  EXPECT_EQ(result.error().source->qv_error.message(),
            "The upgrade to '1.1' modifies 'configs/app.yaml', but its configmap '" +
                (kprofile() / "configs" / "app_eks.yaml").string() + "' does not exist.");
  EXPECT_EQ(calls(), std::vector<std::string>{"read"});
  EXPECT_FALSE(profile_has("configs/app_eks.yaml"));
}

TEST_F(ApplyStep, FailingOperationLeavesTheFile) {
  profile_file("configs/app_eks.yaml", "a: old\n");
  // The first operation fires, then the second one's pattern "(" fails. The error ends the step
  // before write-back, so the file keeps its old text.
  auto result = apply(step_of(ActionKind::kModify, "app_eks.yaml", {text_op("old", "new"), text_op("(", "x")}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5352");
  EXPECT_EQ(calls(), std::vector<std::string>{"read"});
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), "a: old\n");
}

// The first read of a file in an upgrade adds 80 units a byte to the work
// budget; a modify step's read and its write-back cost 1 unit a byte each.
TEST_F(ApplyStep, AFileAddsRoomOnlyTheFirstTimeAnUpgradeReadsIt) {
  profile_file("configs/app_eks.yaml", "a: 1\n");
  profile_file("configs/app_aks.yaml", "a: 1\n");
  // No room at the start, so every unit comes from the grants of first reads.
  work_ = WorkBudget(0);
  const struct {
    std::string name;
    std::string variant;
    bool next_upgrade;
    std::uint64_t left;
  } reads[] = {
      {"the first read of a file", "app_eks.yaml", false, 400 - 10},
      {"the same file again", "app_eks.yaml", false, 390 - 10},
      {"another file", "app_aks.yaml", false, 380 + 400 - 10},
      {"the first file in the next upgrade", "app_eks.yaml", true, 770 + 400 - 10},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    // A fresh FilesRead stands for the next upgrade: every file counts as unread again.
    if (r.next_upgrade) files_ = FilesRead();
    auto result = apply(step_of(ActionKind::kModify, r.variant));
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(work_.left(), r.left);
  }
}

// A step that reads a file again, after a step made it larger too, adds no
// room: it costs the bytes it reads and writes back.
TEST_F(ApplyStep, AFileGrownByAnEarlierStepAddsNoRoomWhenReadAgain) {
  // The first read of the 5-byte file adds 400, so the limit the error quotes is 10400. The grown
  // text is 3 + 1000 + 1 = 1004 bytes.
  work_ = WorkBudget(10'000);
  profile_file("configs/app_eks.yaml", "a: 1\n");
  const std::string grown = "a: " + std::string(1000, 'x') + "\n";
  auto grow = apply(step_of(ActionKind::kModify, "app_eks.yaml", {text_op("1", std::string(1000, 'x'))}));
  ASSERT_TRUE(grow) << grow.error().debug();
  ASSERT_EQ(profile_text("configs/app_eks.yaml"), grown);
  const std::uint64_t left = work_.left();
  auto again = apply(step_of(ActionKind::kModify));
  ASSERT_TRUE(again) << again.error().debug();
  // The second read grants nothing and costs 1004 for the read plus 1004 for the write-back.
  EXPECT_EQ(work_.left(), left - 2 * grown.size());
  // This leaves 1003 units, one short of the 1004-byte read. The next step therefore fails on its
  // read charge, after only the read call, and the file keeps its grown text.
  ASSERT_TRUE(work_.take(work_.left() - (grown.size() - 1)));
  auto result = apply(step_of(ActionKind::kModify));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5350");
  EXPECT_EQ(result.error().source->qv_error.message(),
            "Editing 'configs/app.yaml' while upgrading to '1.1' reached a limit: work limit exceeded: the edit "
            "operations of one command took more than 10400 units of work.");
  EXPECT_EQ(calls(), std::vector<std::string>{"read"});
  EXPECT_EQ(profile_text("configs/app_eks.yaml"), grown);
}

// Content files that lead to one file add the room of its bytes once;
// copying each into the kprofile costs 2 units a byte, its read and write.
TEST_F(ApplyStep, ContentFilesLinkedToOneFileAddRoomOnce) {
  // The content is 100 bytes. The first create grants 8000 and takes 200, leaving 7800. The create
  // through the link opens the same file, grants nothing, takes 200, and leaves 7600.
  work_ = WorkBudget(0);
  const std::string text = std::string(99, 'x') + "\n";
  content("configs/app_eks.yaml", text);
  fs::create_symlink("app_eks.yaml", kupgrade() / "upgrades/1.1/configs/app_aks.yaml");
  const struct {
    std::string name;
    std::string variant;
    std::uint64_t left;
  } creates[] = {
      {"the content file", "app_eks.yaml", 8000 - 200},
      {"a link to it", "app_aks.yaml", 7800 - 200},
  };
  for (const auto& c : creates) {
    SCOPED_TRACE(c.name);
    auto result = apply(step_of(ActionKind::kCreate, c.variant));
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(work_.left(), c.left);
  }
  // This leaves 199 units, one short of the 200 a copy costs. The replace fails at the budget
  // check, is reported as a content read error with the work-limit text, and the profile file is
  // untouched.
  ASSERT_TRUE(work_.take(7600 - 199));
  profile_file("configs/app_aks.yaml", "old\n");
  auto result = apply(step_of(ActionKind::kReplace, "app_aks.yaml"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().source->code, "UpgradeError::5345");
  EXPECT_EQ(result.error().source->qv_error.message(),
            "Could not read the upgrade content of version '1.1' at '" +
                (kupgrade() / "upgrades/1.1/configs/app_aks.yaml").string() +
                "': work limit exceeded: the edit operations of one command took more than 8000 units of work.");
  EXPECT_EQ(profile_text("configs/app_aks.yaml"), "old\n");
}

// Links to one content file whose real path is longer than PATH_MAX, so
// that it cannot be spelt as one path, add its room once all the same:
// what counts is the file the read opened. So for the reads of `upgrade`,
// which open anything, and for those of `replay`, which open only what lies
// inside the upgrade tree.
TEST_F(ApplyStep, LinksToAContentFileTooDeepToSpellAddItsRoomOnce) {
  const std::string text = std::string(99, 'x') + "\n";
  // deep.relative() is assumed to be the relative path into a folder chain deeper than PATH_MAX.
  // The link D at the top of kupgrade leads into that chain.
  const test_support::DeepFolders deep(folder_.make_folder("kupgrade"));
  deep.write("app.yaml", text);
  fs::create_symlink(deep.relative(), kupgrade() / "D");
  const fs::path configs = folder_.make_folder("kupgrade/upgrades/1.1/configs");
  constexpr int kLinks = 8;
  for (int i = 0; i < kLinks; ++i) {
    // From kupgrade/upgrades/1.1/configs, "../../../" climbs back to kupgrade, so all eight links
    // lead through D to the one deep app.yaml.
    fs::create_symlink("../../../D/app.yaml", configs / ("app_" + std::to_string(i) + ".yaml"));
  }
  const struct {
    std::string name;
    platform::Containment reads;
  } containments[] = {
      {"reads of anything", platform::Containment()},
      {"reads inside the upgrade tree", platform::Containment(kupgrade())},
  };
  // Each containment starts a fresh upgrade from an empty budget. Only the first link grants 8000,
  // and every link costs 200, so after link i the budget is 8000 − 200 × (i + 1).
  for (const auto& c : containments) {
    SCOPED_TRACE(c.name);
    files_ = FilesRead();
    work_ = WorkBudget(0);
    for (int i = 0; i < kLinks; ++i) {
      const std::string variant = "app_" + std::to_string(i) + ".yaml";
      auto result = apply(step_of(ActionKind::kCreate, variant), false, c.reads);
      ASSERT_TRUE(result) << result.error().debug();
      EXPECT_EQ(profile_text("configs/" + variant), text);
      // 80 units a byte once, 2 units a byte for each copy.
      EXPECT_EQ(work_.left(), 8000 - 200 * static_cast<std::uint64_t>(i + 1)) << variant;
    }
  }
}

// A folder at the step's path fails both the modify read and the delete, each with its own code,
// and the folder survives both.
TEST_F(ApplyStep, FolderAtTheStepsPath) {
  folder_.make_folder("kprofile/configs/app_eks.yaml");
  auto read = apply(step_of(ActionKind::kModify, "app_eks.yaml", {}));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().source->code, "UpgradeError::5356");
  auto removed = apply(step_of(ActionKind::kDelete));
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().source->code, "UpgradeError::5357");
  EXPECT_TRUE(fs::is_directory(kprofile() / "configs/app_eks.yaml"));
}

}  // namespace
}  // namespace runtime::instance::upgrade::apply
