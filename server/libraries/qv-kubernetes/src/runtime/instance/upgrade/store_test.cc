/*
 * Exercises FolderStore against real files in a temporary folder, checking for each operation both
 * the path it picks and its error codes and messages. path_of and locate take the variant name
 * without by_file and the file name with it. read gives the text, or none when the file or its
 * family folder is absent. write creates missing folders and overwrites, and remove treats an
 * absent file as done. A failed read carries one code, and every failed write or remove carries
 * another. Only a store in the scratch space adds its note to the cause.
 */
#include "runtime/instance/upgrade/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backtrace_environment.h"
#include "platform/text_file.h"
#include "test_support/temp_folder.h"

namespace runtime::instance::upgrade::store {
namespace {

namespace fs = std::filesystem;
using qv_error::testing_support::BacktraceEnvironment;

// Builds a step whose first field is "family/file", followed by the file, the variant and an empty
// fourth field. The family defaults to configs, so most tests only name the two file names.
plan::Step step_of(std::string file, std::string variant, std::string_view family = "configs") {
  return plan::Step{std::string(family) + "/" + file, file, std::move(variant), {}, family};
}

// Reads a file straight from disk, bypassing the store, so the tests see what a write really left
// behind.
std::string text_of(const fs::path& path) { return platform::read_text(path).value(); }

TEST(FolderStore, PathTakesTheVariantOrTheFile) {
  const plan::Step step = step_of("app.yaml", "app_eks.yaml", "pods");
  // Without by_file the variant is joined in: "/k" + "pods" + "app_eks.yaml". With by_file the
  // variant-free "app.yaml" is joined in instead.
  EXPECT_EQ(FolderStore("/k", false).path_of(step), fs::path("/k/pods/app_eks.yaml"));
  EXPECT_EQ(FolderStore("/k", true).path_of(step), fs::path("/k/pods/app.yaml"));
  // The root "rel" does not end in a slash, so path_of adds one before the family, which gives
  // "rel/pods/app_eks.yaml".
  EXPECT_EQ(FolderStore("rel", false).locate(step), "rel/pods/app_eks.yaml");
  EXPECT_EQ(FolderStore("rel", true).locate(step), "rel/pods/app.yaml");
  // A root that is not UTF-8 is shown with the replacement character.
  EXPECT_EQ(FolderStore("r\xff", true).locate(step), "r\xEF\xBF\xBD/pods/app.yaml");
}

TEST(FolderStore, ReadsTheFileOrNone) {
  const test_support::TempFolder root;
  root.write("configs/app_eks.yaml", "a: 1\n");
  root.write("configs/app.yaml", "b: 2\n");
  const plan::Step step = step_of("app.yaml", "app_eks.yaml");

  FolderStore by_variant(root.path(), false);
  auto variant = by_variant.read(step);
  ASSERT_TRUE(variant);
  EXPECT_EQ(*variant, std::optional<std::string>("a: 1\n"));
  FolderStore by_file(root.path(), true);
  auto file = by_file.read(step);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, std::optional<std::string>("b: 2\n"));

  // A missing file is a success holding no text, because read finds that the path is not present
  // after the read fails.
  auto absent = by_variant.read(step_of("x.yaml", "x.yaml"));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  // The same holds when the whole family folder is missing.
  auto no_family = by_variant.read(step_of("x.yaml", "x.yaml", "assets"));
  ASSERT_TRUE(no_family);
  EXPECT_FALSE(no_family->has_value());
}

TEST(FolderStore, ReadFailures) {
  BacktraceEnvironment environment("0", std::nullopt);
  const test_support::TempFolder root;
  // A folder stands where the file should be. The read fails, but the path is present, so the
  // result is the read-failure code rather than none.
  root.make_folder("configs/folder.yaml");
  // The byte 0xff is not valid UTF-8, so the text read fails even though the file exists.
  root.write("configs/binary.yaml", "a: \xff\n");
  FolderStore store(root.path(), false);

  auto folder = store.read(step_of("folder.yaml", "folder.yaml"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().source->code, "UpgradeError::5356");
  EXPECT_EQ(
      folder.error().source->qv_error.message(),
      "Could not read the kprofile file at '" + (root.path() / "configs/folder.yaml").string() + "': Is a directory.");

  auto binary = store.read(step_of("binary.yaml", "binary.yaml"));
  ASSERT_FALSE(binary);
  EXPECT_EQ(binary.error().source->code, "UpgradeError::5356");
}

TEST(FolderStore, WriteCreatesFoldersAndOverwrites) {
  const test_support::TempFolder root;
  FolderStore store(root.path() / "new", false);
  const plan::Step step = step_of("app.yaml", "app_eks.yaml", "assets");
  // The first write fails because new/assets does not exist yet. write then creates the folders
  // and writes again.
  ASSERT_TRUE(store.write(step, "first\n"));
  EXPECT_EQ(text_of(root.path() / "new/assets/app_eks.yaml"), "first\n");
  ASSERT_TRUE(store.write(step, "2"));
  EXPECT_EQ(text_of(root.path() / "new/assets/app_eks.yaml"), "2");
  // An empty text still leaves an empty file rather than removing it.
  ASSERT_TRUE(store.write(step, ""));
  EXPECT_EQ(text_of(root.path() / "new/assets/app_eks.yaml"), "");
  EXPECT_FALSE(fs::exists(root.path() / "new/assets/app.yaml"));

  FolderStore by_file(root.path(), true);
  ASSERT_TRUE(by_file.write(step, "by file"));
  EXPECT_EQ(text_of(root.path() / "assets/app.yaml"), "by file");
}

TEST(FolderStore, WriteFailures) {
  BacktraceEnvironment environment("0", std::nullopt);
  const test_support::TempFolder root;
  // A plain file named configs blocks create_directories, so the message names the parent folder.
  // Only the prefix is checked because the cause text comes from the system.
  root.write("configs", "a file where the family folder should be");
  root.make_folder("pods/folder.yaml");
  FolderStore store(root.path(), false);

  auto parent = store.write(step_of("a.yaml", "a.yaml"), "x");
  ASSERT_FALSE(parent);
  EXPECT_EQ(parent.error().source->code, "UpgradeError::5357");
  EXPECT_EQ(parent.error().source->qv_error.message().rfind(
                "Could not write the upgraded file at '" + (root.path() / "configs").string() + "': ", 0),
            0u)
      << parent.error().source->qv_error.message();

  // Here the parent folder exists, so the folder creation succeeds and the second write_file fails
  // on the directory, naming the file itself.
  auto folder = store.write(step_of("folder.yaml", "folder.yaml", "pods"), "x");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().source->code, "UpgradeError::5357");
  EXPECT_EQ(
      folder.error().source->qv_error.message(),
      "Could not write the upgraded file at '" + (root.path() / "pods/folder.yaml").string() + "': Is a directory.");
}

// Every failure of a store in the scratch space says so after its cause,
// and only there: making the parent folder, writing and removing the file.
TEST(FolderStore, FailuresInTheScratchSpaceSaySo) {
  BacktraceEnvironment environment("0", std::nullopt);
  const test_support::TempFolder root;
  root.write("configs", "a file where the family folder should be");
  root.make_folder("pods/folder.yaml");
  const std::string note = " (the scratch space in TMPDIR).";
  for (const platform::Space space : {platform::Space::kNamed, platform::Space::kScratch}) {
    // The store runs with by_file set, so each step's file name is also its path name.
    FolderStore store(root.path(), true, space);
    const qv_common::Result<void, CommandError> failures[] = {
        store.write(step_of("a.yaml", "a.yaml"), "x"),
        store.write(step_of("folder.yaml", "folder.yaml", "pods"), "x"),
        store.remove(step_of("folder.yaml", "folder.yaml", "pods")),
    };
    for (const auto& failure : failures) {
      ASSERT_FALSE(failure);
      const std::string message = failure.error().source->qv_error.message();
      // The scratch note must appear exactly when the space is kScratch, and every message must
      // end with a full stop either way.
      EXPECT_EQ(message.ends_with(note), space == platform::Space::kScratch) << message;
      EXPECT_TRUE(message.ends_with(".")) << message;
    }
  }
}

TEST(FolderStore, RemovesTheFile) {
  BacktraceEnvironment environment("0", std::nullopt);
  const test_support::TempFolder root;
  root.write("configs/app_eks.yaml");
  root.write("configs/app.yaml");
  root.make_folder("configs/folder.yaml");
  FolderStore store(root.path(), false);

  ASSERT_TRUE(store.remove(step_of("app.yaml", "app_eks.yaml")));
  EXPECT_FALSE(fs::exists(root.path() / "configs/app_eks.yaml"));
  EXPECT_TRUE(fs::exists(root.path() / "configs/app.yaml"));
  // Removing the same file again still succeeds, because it is now absent.
  EXPECT_TRUE(store.remove(step_of("app.yaml", "app_eks.yaml")));
  EXPECT_TRUE(store.remove(step_of("x.yaml", "x.yaml", "assets")));

  // unlink refuses a directory. The failure carries the write code and the folder is left in
  // place.
  auto folder = store.remove(step_of("folder.yaml", "folder.yaml"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().source->code, "UpgradeError::5357");
  EXPECT_EQ(folder.error().source->qv_error.message().rfind(
                "Could not write the upgraded file at '" + (root.path() / "configs/folder.yaml").string() + "': ", 0),
            0u);
  EXPECT_TRUE(fs::is_directory(root.path() / "configs/folder.yaml"));

  FolderStore by_file(root.path(), true);
  // With by_file the variant "app_gke.yaml" is ignored and app.yaml is the file removed.
  ASSERT_TRUE(by_file.remove(step_of("app.yaml", "app_gke.yaml")));
  EXPECT_FALSE(fs::exists(root.path() / "configs/app.yaml"));
}

}  // namespace
}  // namespace runtime::instance::upgrade::store
