/*
 * Runs the git found on PATH to test run_git's environment and revision_unknown. Every variable
 * this git itself names as local must be in kGitRepositoryVariables, so a git that adds one fails
 * the test. GIT_DIR set in this process must not reach the child. revision_unknown is traced
 * through known names, missing names, option-like names and folders without a repository.
 */
#include "platform/git.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "test_support/git_repository.h"
#include "test_support/temp_folder.h"

namespace platform {
namespace {

// Whatever this git names as selecting a repository is left out of every run.
TEST(RunGit, LeavesOutEveryVariableThatSelectsARepository) {
  auto listed = run_git({"rev-parse", "--local-env-vars"}, std::nullopt);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->status, 0) << listed->error;
  std::istringstream lines(listed->output);
  for (std::string name; std::getline(lines, name);) {
    EXPECT_NE(std::find(kGitRepositoryVariables.begin(), kGitRepositoryVariables.end(), name),
              kGitRepositoryVariables.end())
        << name;
  }
}

TEST(RunGit, TheEnvironmentCannotPointGitAtAnotherRepository) {
  ::setenv("GIT_DIR", "/nonexistent/.git", 1);
  // unsetenv comes before any assertion, so a failed one cannot leave GIT_DIR set for later tests.
  auto version = run_git({"rev-parse", "--git-dir"}, "/");
  ::unsetenv("GIT_DIR");
  ASSERT_TRUE(version.has_value()) << version.error();
  // The error names /nonexistent only if GIT_DIR reached git.
  EXPECT_EQ(version->error.find("/nonexistent"), std::string::npos) << version->error;
}

TEST(RevisionUnknown, OnlyANameGitKnowsNoObjectByIsUnknown) {
  test_support::GitRepository repo;
  repo.write("a.txt", "a\n");
  repo.release("1.0.0");
  test_support::TempFolder no_repository;
  struct Case {
    std::string name;
    std::filesystem::path repository;
    std::string revision;
    bool unknown;
  };
  // "--all" is unknown because --end-of-options makes it a name. A folder that is not a
  // repository, or is missing, gives a status other than 1, so the answer is false.
  const Case cases[] = {
      {"a tag", repo.root(), "1.0.0", false},
      {"a missing tag", repo.root(), "0.9.0", true},
      {"a name like an option", repo.root(), "--all", true},
      {"a folder that holds no repository", no_repository.path(), "1.0.0", false},
      {"a folder that does not exist", no_repository.path() / "missing", "1.0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(revision_unknown(c.repository, c.revision), c.unknown);
  }
}

}  // namespace
}  // namespace platform
