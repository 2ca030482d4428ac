#include "platform/git.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Whether a folder of PATH holds an executable `git`, as the start looks.
bool git_on_path() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (true) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string folder(folders.substr(0, end));
    const std::string program = (folder.empty() ? std::string(".") : folder) + "/git";
    if (::access(program.c_str(), X_OK) == 0) return true;
    if (end == folders.size()) return false;
    folders.remove_prefix(end + 1);
  }
}

}  // namespace

qv_common::Result<ProcessOutput, std::string> run_git(const std::vector<std::string>& arguments,
                                                      const std::optional<std::filesystem::path>& working_folder,
                                                      std::vector<EnvironmentChange> environment, int input) {
  for (std::string_view name : kGitRepositoryVariables) environment.push_back({std::string(name), std::nullopt});
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto output = run_process(argv, working_folder, environment, input);
  // The system's reason alone ("No such file or directory") names no program.
  if (!output && !git_on_path()) {
    return qv_common::fail("git is not on PATH (" + output.error() + "); install git or add its folder to PATH");
  }
  return output;
}

bool revision_unknown(const std::filesystem::path& repository, const std::string& revision) {
  // With --quiet, an unknown name is status 1 and nothing else is.
  auto verified = run_git(
      {"-C", repository.string(), "rev-parse", "--verify", "--quiet", "--end-of-options", revision}, std::nullopt);
  return verified && verified->status == 1;
}

}  // namespace platform
