// Runs `replay`, `digests` and `templates` of the built program on a
// repository whose own upgrade tree is a link to a tree outside it, with
// `--repository` and `--kupgrade` spelt in different ways, and checks that an
// upgrade tree inside the repository is read under the repository's
// containment however it is spelt, while one outside it stays its own bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/folder_files.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::files_below;
using test_support::Finished;
using test_support::GitRepository;
using test_support::ProgramOptions;
using test_support::run_program;
using test_support::TempFolder;

constexpr std::string_view kSecret = "outside-secret";
constexpr std::string_view kInventory =
    "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: true}\n  - {version: 1.0.0, upgrader: false}\n";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A repository with a tagged 1.0.0 and a working 1.1.0 kprofile serving eks,
// whose upgrade tree is a link to a sound tree outside it that creates a file
// holding kSecret. A CI job reaches the repository through its own link,
// <work>/builds, to the folder that holds it.
class KupgradeSpelling : public ::testing::Test {
 protected:
  void SetUp() override {
    repo_.release_small_kprofile("1.0.0");
    outside_.write("kupgrade/upgrades.yaml", kInventory);
    outside_.write("kupgrade/upgrades/1.1.0.yaml",
                   "schema: 1\nconfigs:\n  token.yaml:\n    token_eks.yaml: {action: create}\n");
    outside_.write("kupgrade/upgrades/1.1.0/configs/token_eks.yaml", "token: " + std::string(kSecret) + "\n");
    fs::create_directories(repo_.kupgrade().parent_path());
    fs::create_symlink(outside_.path() / "kupgrade", repo_.kupgrade());
    fs::create_symlink(repo_.root().parent_path(), builds());
  }

  fs::path builds() const { return work_.path() / "builds"; }
  // The repository as the CI job reaches it, through its link.
  fs::path checkout() const { return builds() / repo_.root().filename(); }
  fs::path written() const { return work_.path() / "written"; }

  // Runs each command with the repository's options `options` in `folder`,
  // and checks that it is refused for the link and that kSecret is nowhere.
  void expect_refused(const std::vector<std::string>& options, const fs::path& folder, const fs::path& root) {
    const std::vector<std::vector<std::string>> commands = {
        {"replay", "--diverged", written().string()}, {"digests"}, {"templates", "--output", written().string()}};
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command.front());
      fs::remove_all(written());
      std::vector<std::string> arguments = command;
      arguments.insert(std::next(arguments.begin()), options.begin(), options.end());
      const Finished finished = run_program({.arguments = arguments, .working_folder = folder});
      EXPECT_EQ(finished.out, "");
      EXPECT_TRUE(contains(finished.err, "UpgradeError::5321")) << finished.err;
      EXPECT_TRUE(contains(finished.err, "a link leads outside '" + root.string() + "'")) << finished.err;
      EXPECT_EQ(finished.code, 1);
      for (const auto& [name, text] : files_below(written())) EXPECT_FALSE(contains(text, kSecret)) << name;
    }
  }

  GitRepository repo_;
  TempFolder work_;
  TempFolder outside_;
};

TEST_F(KupgradeSpelling, ATreeInsideTheRepositoryIsContainedHoweverItIsSpelt) {
  const fs::path root = repo_.root();
  const std::string name = root.filename().string();
  const std::string tree = "variant/resources/kupgrade";
  struct Case {
    std::string name;
    std::vector<std::string> options;
    fs::path folder;  // the working folder
    fs::path root;    // the repository as the error names it
  };
  const Case cases[] = {
      {"both spelt alike", {"--repository", root.string(), "--kupgrade", (root / tree).string()}, work_.path(), root},
      {"both through the job's link, the tree relative to the working folder",
       {"--repository", checkout().string(), "--kupgrade", tree}, checkout(), checkout()},
      {"the repository through the job's link, the tree not",
       {"--repository", checkout().string(), "--kupgrade", (root / tree).string()}, work_.path(), checkout()},
      {"the tree through the job's link, the repository not",
       {"--repository", root.string(), "--kupgrade", (checkout() / tree).string()}, work_.path(), root},
      {"the tree spelt with '..'",
       {"--repository", root.string(), "--kupgrade", (root / ".." / name / tree).string()}, work_.path(), root},
      {"the tree relative to the working folder, through '..' and the job's link",
       {"--repository", root.string(), "--kupgrade", "../builds/" + name + "/variant/../" + tree}, work_.make_folder("job"), root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.options, c.folder, c.root);
  }
}

// A tree that the caller's own path puts outside the repository, through the
// caller's link or climbing out of the repository with "..", is read as given,
// bounded by itself.
TEST_F(KupgradeSpelling, ATreeOutsideTheRepositoryIsItsOwnBound) {
  fs::create_symlink(outside_.path(), work_.path() / "elsewhere");
  const fs::path spellings[] = {work_.path() / "elsewhere/kupgrade",
                                checkout() / "variant/../.." / outside_.path().filename() / "kupgrade"};
  for (const fs::path& spelling : spellings) {
    SCOPED_TRACE(spelling);
    const Finished finished = run_program(
        {.arguments = {"digests", "--repository", checkout().string(), "--kupgrade", spelling.string()}});
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.code, 0);
  }
}

}  // namespace
