// Runs `templates` of the built program on real git repositories and checks
// the printed report, the exit code and the folders written under --output.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support/error_line.h"
#include "test_support/folder_files.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Files;
using test_support::files_below;
using test_support::Finished;
using test_support::GitRepository;
using test_support::run_program;
using test_support::TempFolder;
using test_support::upgrade_error_line;

// The inventory SetUp writes, with 1.1.0 above 1.0.0. This is the newest-first order the program
// demands; the reversed list fails with code 5315 in the failure test. Adding 0.9.0 at the end, as
// three_versions does later, names a release that has no tag.
constexpr std::string_view kTwoVersions =
    "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n  - {version: 1.0.0, upgrader: false}\n";

// The 1.0.0 kprofile as tagged, serving eks; it also holds the files that
// never reach a template.
const Files kKprofile100 = {{"assets/logo.txt", "logo\n"},
                            {"configs/app.yaml", "name: one\n"},
                            {"configs/app_eks.yaml", "name: one-eks\n"},
                            {"configs/bundle.yamls", "bundle\n"},
                            {"configs/quorvale-requirements.txt", "requirements\n"},
                            {"pods/web.yaml", "kind: Pod\n"}};

// The templates of both releases: 1.0.0 serves eks; the working kprofile of
// 1.1.0 serves eks and aks, and gives aks no asset.
const Files kTemplates100 = {{"1.0.0/eks/assets/logo.txt", "logo\n"},
                             {"1.0.0/eks/configs/app.yaml", "name: one-eks\n"},
                             {"1.0.0/eks/pods/web.yaml", "kind: Pod\n"}};
const Files kTemplates110 = {{"1.1.0/aks/configs/app.yaml", "name: two\n"},
                             {"1.1.0/aks/pods/web.yaml", "kind: AksPod\n"},
                             {"1.1.0/eks/assets/logo.txt", "eks logo\n"},
                             {"1.1.0/eks/configs/app.yaml", "name: one-eks\n"},
                             {"1.1.0/eks/pods/web.yaml", "kind: Pod\n"}};

// `files` with `prefix` put in front of every path.
Files under(const std::string& prefix, const Files& files) {
  Files moved;
  // Paths are joined as plain text, so `prefix` must end in '/' to name a subfolder, as every
  // caller here passes.
  for (const auto& [path, text] : files) moved.emplace(prefix + path, text);
  return moved;
}

// Returns the union of two file sets; `a` comes by value so it can be extended and returned. The
// sets merged here never share a path, so which side would win on a shared path never matters.
Files merged(Files a, const Files& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The 1.0.0 patch that changes the eks configuration.
constexpr std::string_view kEksPatch =
    "diff --git a/configs/app_eks.yaml b/configs/app_eks.yaml\n"
    "--- a/configs/app_eks.yaml\n+++ b/configs/app_eks.yaml\n"
    "@@ -1 +1 @@\n-name: one-eks\n+name: patched-eks\n";

// Each test gets its own repository. SetUp writes the 1.0.0 kprofile and releases it, then edits
// the working kprofile so 1.1.0 differs, and writes the inventory last. Writing the kprofile files
// before release("1.0.0") is what puts them in the tag; the later edits stay out of it.
class TemplatesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, text] : kKprofile100) repo_.write("variant/resources/kprofile/" + path, text);
    repo_.release("1.0.0");
    repo_.write_kprofile("configs", "app.yaml", "name: two\n");
    repo_.write_kprofile("pods", "web_aks.yaml", "kind: AksPod\n");
    repo_.remove("variant/resources/kprofile/assets/logo.txt");
    repo_.write_kprofile("assets", "logo_eks.txt", "eks logo\n");
    repo_.write_inventory(kTwoVersions);
  }

  // Runs `templates` on the repository with `--output output` and `extra` options.
  Finished templates(const std::string& output, const std::vector<std::string>& extra = {},
                     std::optional<fs::path> working_folder = std::nullopt) const {
    std::vector<std::string> arguments = {"templates", "--repository", repo_.root().string(), "--output", output};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // When `working_folder` is set, the program starts there, so a relative --output or --kupgrade
    // resolves against that folder rather than this process's.
    return run_program({.arguments = arguments, .working_folder = std::move(working_folder)});
  }

  // `message` with every "<r>" replaced by the repository root.
  std::string expand(std::string message) const {
    // Replaces markers one at a time, searching again from the start after each. Each message in
    // these tests holds one <r>, which becomes the repository root as the program prints it.
    for (auto at = message.find("<r>"); at != std::string::npos; at = message.find("<r>")) {
      message.replace(at, 3, repo_.root().string());
    }
    return message;
  }

  // gtest builds a new fixture for each test, so no test sees another's repository or scratch
  // files.
  GitRepository repo_;
  TempFolder work_;
};

// With no patches, the one older release, 1.0.0, is written whole under kprofiles/, including the
// two files no template uses. 1.1.0 gets no kprofiles folder, and the report names
// <output>/templates.
TEST_F(TemplatesCommand, WritesOlderKprofilesAndEveryTemplate) {
  const fs::path output = work_.path() / "out";
  const Finished finished = templates(output.string());
  EXPECT_EQ(finished.out, "{\"folder\":\"" + output.string() + "/templates\"}\n");
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.code, 0);
  EXPECT_EQ(files_below(output),
            merged(under("kprofiles/1.0.0/", kKprofile100), under("templates/", merged(kTemplates100, kTemplates110))));
  // The file comparison cannot show an empty folder, so each section folder is checked on its own.
  // 1.1.0/aks holds no asset, yet its assets folder must still exist.
  for (const char* template_folder : {"1.0.0/eks", "1.1.0/eks", "1.1.0/aks"}) {
    for (const char* section : {"configs", "pods", "assets"}) {
      EXPECT_TRUE(fs::is_directory(output / "templates" / template_folder / section)) << template_folder << section;
    }
  }
}

// The report keeps the --output text as given and appends '/templates' without doubling a trailing
// slash: 'out' gives 'out/templates', and './nested/out/' gives './nested/out/templates'.
TEST_F(TemplatesCommand, ReportsTheOutputPathAsPassed) {
  struct Case {
    std::string output;
    std::string folder;
  };
  const Case cases[] = {{"out", "out/templates"}, {"./nested/out/", "./nested/out/templates"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // A fresh working folder per case keeps one case's relative output out of the next.
    // './nested/out/' also names folders that do not exist yet.
    TempFolder working;
    const Finished finished = templates(c.output, {}, working.path());
    EXPECT_EQ(finished.out, "{\"folder\":\"" + c.folder + "\"}\n");
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.code, 0);
    EXPECT_EQ(files_below(working.path() / c.folder), merged(kTemplates100, kTemplates110));
  }
}

// The 1.0.0 patch reaches both the kprofile copy and the eks template built from it, while 1.1.0's
// eks app.yaml keeps 'name: one-eks'. The 1.1.0 patch is not a diff, and the run still succeeds
// because the newest version gets no patch.
TEST_F(TemplatesCommand, AppliesTheReleasePatchToItsKprofile) {
  repo_.write_patch("1.0.0", kEksPatch);
  repo_.write_patch("1.1.0", "not a patch, and never applied to the newest version\n");
  const Finished finished = templates((work_.path() / "out").string());
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.code, 0);
  const Files written = files_below(work_.path() / "out");
  EXPECT_EQ(written.at("kprofiles/1.0.0/configs/app_eks.yaml"), "name: patched-eks\n");
  EXPECT_EQ(written.at("templates/1.0.0/eks/configs/app.yaml"), "name: patched-eks\n");
  EXPECT_EQ(written.at("templates/1.1.0/eks/configs/app.yaml"), "name: one-eks\n");
}

// Both cases put the output inside a git work tree: either the repository's own, or work_ made one
// through GIT_DIR and GIT_WORK_TREE. Either way the patch must land in the written kprofile and
// template.
TEST_F(TemplatesCommand, AppliesThePatchWhereverTheOutputLies) {
  repo_.write_patch("1.0.0", kEksPatch);
  struct Case {
    std::string name;
    fs::path output;
    std::vector<test_support::Variable> environment;
  };
  const Case cases[] = {
      {"inside the repository", repo_.root() / "out", {}},
      {"inside a work tree named by the environment",
       work_.path() / "out",
       {{"GIT_DIR", (repo_.root() / ".git").string()}, {"GIT_WORK_TREE", work_.path().string()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = run_program(
        {.arguments = {"templates", "--repository", repo_.root().string(), "--output", c.output.string()},
         .environment = c.environment});
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.code, 0);
    const Files written = files_below(c.output);
    EXPECT_EQ(written.at("kprofiles/1.0.0/configs/app_eks.yaml"), "name: patched-eks\n");
    EXPECT_EQ(written.at("templates/1.0.0/eks/configs/app.yaml"), "name: patched-eks\n");
  }
}

// Cases run one after another on the one repository, so each rewrites the inventory and removes
// variant/config at its end. The missing 0.9.0 tag and the unsorted inventory leave nothing under
// --output. The failing patch leaves kprofiles/1.0.0 unpacked and unpatched, with no template.
TEST_F(TemplatesCommand, FailuresPrintTheirLineAndKeepWhatWasWritten) {
  struct Case {
    std::string name;
    std::string inventory;
    std::string patch;  // the 1.0.0 patch, none when empty
    int code;
    std::string message;
    Files after;  // the files under --output afterwards
  };
  // 0.9.0 goes last, as the oldest, so the list stays newest first and only the missing tag can
  // fail.
  const std::string three_versions = std::string(kTwoVersions) + "  - {version: 0.9.0, upgrader: false}\n";
  // The bad patch expects 'name: other' in configs/app.yaml, but the 1.0.0 tag holds 'name: one',
  // so it fails at configs/app.yaml:1.
  const Case cases[] = {
      {"a release without its tag",
       three_versions,
       "",
       5359,
       "Could not read the kprofile of tag '0.9.0' from '<r>': fatal: not a valid object name: 0.9.0. Every released "
       "version needs its tag; fetch them with 'git fetch --tags'.",
       {}},
      {"a patch that does not apply", std::string(kTwoVersions),
       "diff --git a/configs/app.yaml b/configs/app.yaml\n--- a/configs/app.yaml\n+++ b/configs/app.yaml\n"
       "@@ -1 +1 @@\n-name: other\n+name: patched\n",
       5360,
       "The patch '<r>/variant/config/kupgrade/patches/1.0.0.patch' does not apply to the kprofile of tag '1.0.0': "
       "error: patch failed: configs/app.yaml:1\nerror: configs/app.yaml: patch does not apply.",
       under("kprofiles/1.0.0/", kKprofile100)},
      {"an inventory that is not newest first",
       "schema: 1\nversions:\n  - {version: 1.0.0, upgrader: false}\n  - {version: 1.1.0, upgrader: false}\n",
       "",
       5315,
       "The upgrade inventory is not sorted newest first: '1.1.0' appears after '1.0.0'.",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder output;
    repo_.write_inventory(c.inventory);
    if (!c.patch.empty()) repo_.write_patch("1.0.0", c.patch);
    const Finished finished = templates((output.path() / "out").string());
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, upgrade_error_line(c.code, expand(c.message)));
    EXPECT_EQ(finished.code, 1);
    EXPECT_EQ(files_below(output.path() / "out"), c.after);
    // Drops this case's inventory and any patch it wrote; the patch path in the message lies under
    // variant/config. This keeps a later case without a patch from finding this one.
    repo_.remove("variant/config");
  }
}

// Every way of failing to read a tag's kprofile shares code 5359, but only a tag git does not know
// adds the advice to fetch tags. All cases share one output path, which is removed after each.
TEST_F(TemplatesCommand, OnlyATagGitDoesNotKnowCallsForFetchingTags) {
  // This is a copy of the repository without its .git folder: every file is there, but git finds
  // no repository.
  const fs::path no_git = work_.path() / "copy";
  fs::copy(repo_.root(), no_git, fs::copy_options::recursive);
  fs::remove_all(no_git / ".git");
  const fs::path empty_folder = work_.make_folder("empty");
  const fs::path a_file = work_.write("a-file", "");
  struct Case {
    std::string name;
    std::string inventory;
    test_support::ProgramOptions options;
    std::string message;
  };
  const std::string three_versions = std::string(kTwoVersions) + "  - {version: 0.9.0, upgrader: false}\n";
  const std::string out = (work_.path() / "out").string();
  const std::vector<std::string> arguments = {"templates", "--repository", repo_.root().string(), "--output", out};
  // The binary is started by its path, not through PATH, so an empty PATH only keeps git from
  // being found. With --fsize=4, the first archive member, assets/logo.txt, holds 'logo\n', five
  // bytes, one over the limit. The launcher is given as a full path because posix_spawn does not
  // search PATH.
  const Case cases[] = {
      {"an unknown tag", three_versions, {.arguments = arguments},
       "Could not read the kprofile of tag '0.9.0' from '<r>': fatal: not a valid object name: 0.9.0. Every released "
       "version needs its tag; fetch them with 'git fetch --tags'."},
      {"git missing from PATH", std::string(kTwoVersions),
       {.arguments = arguments, .environment = {{"PATH", empty_folder.string()}}},
       "Could not read the kprofile of tag '1.0.0' from '<r>': git is not on PATH (No such file or directory); "
       "install git or add its folder to PATH."},
      {"a folder that holds no repository", std::string(kTwoVersions),
       {.arguments = {"templates", "--repository", no_git.string(), "--output", out}},
       "Could not read the kprofile of tag '1.0.0' from '" + no_git.string() +
           "': fatal: not a git repository (or any of the parent directories): .git."},
      {"a file-size limit below the first file", std::string(kTwoVersions),
       {.arguments = arguments, .launcher = {"/usr/bin/prlimit", "--fsize=4", "--"}},
       "Could not read the kprofile of tag '1.0.0' from '<r>': could not unpack archive member "
       "'variant/resources/kprofile/assets/logo.txt': File too large."},
      {"a file as the output folder", std::string(kTwoVersions),
       {.arguments = {"templates", "--repository", repo_.root().string(), "--output", a_file.string()}},
       "Could not read the kprofile of tag '1.0.0' from '<r>': could not make the folder '" + a_file.string() +
           "': Not a directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repo_.write_inventory(c.inventory);
    const Finished finished = run_program(c.options);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, upgrade_error_line(5359, expand(c.message)));
    EXPECT_EQ(finished.code, 1);
    // Every case writes to the same `out`, so whatever one case left there is removed before the
    // next.
    fs::remove_all(out);
  }
}

// The repository's inventory is oldest first and would fail with 5315, so success shows the tree
// passed with --kupgrade is read instead. Its upgrades.yaml lists only 1.1.0, so there is no older
// release, no kprofiles folder, and only the 1.1.0 templates. 'tree' and 'out' resolve against
// work_.
TEST_F(TemplatesCommand, KupgradeOptionReplacesTheRepositoryTree) {
  repo_.write_inventory(
      "schema: 1\nversions:\n  - {version: 1.0.0, upgrader: false}\n"
      "  - {version: 1.1.0, upgrader: false}\n");
  work_.write("tree/upgrades.yaml", "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n");
  const Finished finished = templates("out", {"--kupgrade", "tree"}, work_.path());
  EXPECT_EQ(finished.out, "{\"folder\":\"out/templates\"}\n");
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.code, 0);
  EXPECT_EQ(files_below(work_.path() / "out"), under("templates/", kTemplates110));
}

}  // namespace
