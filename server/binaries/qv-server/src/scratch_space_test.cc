// Runs `replay` and `digests` of the built program with TMPDIR on a small
// tmpfs of their own, mounted in a mount namespace of the run, and checks that
// a write that runs out of room there says that it is the scratch space, in
// each stage that writes there: unpacking a release, writing its templates,
// copying a provider's template and writing a step of a hop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "test_support/error_line.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Finished;
using test_support::GitRepository;
using test_support::run_program;
using test_support::TempFolder;
using test_support::upgrade_error_line;

// The size of the one file of each template; the tmpfs sizes below count in it.
constexpr std::size_t kFile = 200 * 1024;

// Runs the program under a launcher that mounts a tmpfs of `size` at TMPDIR
// first. Root needs no user namespace; anyone else maps itself to root in one.
Finished run_on_tmpfs(const std::string& size, const fs::path& tmpdir, std::vector<std::string> arguments) {
  std::vector<std::string> launcher = {"/usr/bin/unshare", "--mount"};
  if (::geteuid() != 0) launcher.push_back("--map-root-user");
  launcher.insert(launcher.end(), {"/bin/sh", "-c",
                                   "mount -t tmpfs -o size=" + size + " tmpfs \"$TMPDIR\" && exec \"$@\"", "sh"});
  return run_program({.arguments = std::move(arguments),
                      .environment = {{"TMPDIR", tmpdir.string()}},
                      .launcher = std::move(launcher)});
}

// The error line with each scratch folder's random name as <scratch>.
std::string named(const std::string& line) {
  return std::regex_replace(line, std::regex("qvk_kupgrader-[A-Za-z0-9]{6}"), "<scratch>");
}

class ScratchSpace : public ::testing::Test {
 protected:
  // Release 1.0.0 and the working kprofile of 1.1.0 serve eks with one file
  // of kFile bytes; the 1.1.0 upgrader creates a second such file.
  void SetUp() override {
    const std::string big = "big: " + std::string(kFile - 6, 'x') + "\n";
    repo_.write_kprofile("configs", "app_eks.yaml", big);
    repo_.write_kprofile("pods", ".keep", "");
    repo_.write_kprofile("assets", ".keep", "");
    repo_.release("1.0.0");
    repo_.write_inventory(
        "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: true}\n  - {version: 1.0.0, upgrader: false}\n");
    repo_.write_spec("1.1.0", "schema: 1\nconfigs:\n  more.yaml: {more.yaml: {action: create}}\n");
    repo_.write_content("1.1.0", "configs", "more.yaml", big);
  }

  GitRepository repo_;
  TempFolder tmpdir_;
};

TEST_F(ScratchSpace, AFullScratchSpaceSaysSoInEachStage) {
  if (run_on_tmpfs("64k", tmpdir_.path(), {"--help"}).code != 0) {
    GTEST_SKIP() << "this process can mount no tmpfs in a mount namespace";
  }
  struct Case {
    std::string name;
    std::string command;
    std::string size;
    int code;
    std::string message;
  };
  const std::string root = repo_.root().string();
  const std::string scratch = tmpdir_.path().string() + "/<scratch>";
  const std::string full = ": No space left on device (the scratch space in TMPDIR).";
  // The scratch space holds the kprofile of 1.0.0 and the eks templates of
  // both releases (three files), then replay copies the 1.0.0 template into
  // a folder of its own (four) and the hop creates a file there (five).
  const Case cases[] = {
      {"unpacking a release", "digests", "100k", 5359,
       "Could not read the kprofile of tag '1.0.0' from '" + root +
           "': could not unpack archive member 'variant/resources/kprofile/configs/app_eks.yaml'" + full},
      {"writing a template", "digests", "300k", 5357,
       "Could not write the upgraded file at '" + scratch + "/templates/1.0.0/eks'" + full},
      {"copying a template", "replay", "700k", 5357, "Could not write the upgraded file at '" + scratch + "/eks'" + full},
      {"writing a step", "replay", "900k", 5357,
       "Could not write the upgraded file at '" + scratch + "/eks/configs/more.yaml'" + full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = run_on_tmpfs(c.size, tmpdir_.path(), {c.command, "--repository", root});
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(named(finished.err), upgrade_error_line(c.code, c.message));
    EXPECT_EQ(finished.code, 1);
  }
}

}  // namespace
