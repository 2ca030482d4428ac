/*
 * Starts the built program as a child through posix_spawn, optionally behind a launcher command,
 * and collects what it prints and how it ended. run_program sets up stdout and stderr pipes, file
 * actions, arguments and environment, then spawns and closes its own write ends. It drains both
 * pipes to end of file and only then waits for the child, filling a Finished with out, err and the
 * exit code or terminating signal. The child's environment is this process's, minus three listed
 * variables unless a caller sets them.
 */
#include "test_support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>

#include "platform/unique_fd.h"

extern char** environ;

namespace test_support {
namespace {

using platform::UniqueFd;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  std::array<int, 2> ends{};
  // O_CLOEXEC keeps the child from inheriting these ends; the dup2 file actions give it copies on
  // 1 and 2, which do not carry the flag.
  EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Owns a set of spawn file actions.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Owns a set of spawn attributes that start the child with the default
// action of SIGXFSZ, as a shell user has it, whatever this process ignores.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The name of an environment entry "NAME=value".
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> environment_with(const std::vector<Variable>& overrides) {
  // Names mapped to nullopt are dropped from the inherited environment. An override replaces the
  // default, with the last one winning. For example, overriding QV_BACKTRACE=1 yields that entry,
  // while QV_LIB_BACKTRACE and TOKIO_WORKER_THREADS stay absent. std::less<> lets contains look up
  // a string_view name.
  std::map<std::string, std::optional<std::string>, std::less<>> variables = {
      {"QV_LIB_BACKTRACE", std::nullopt}, {"QV_BACKTRACE", std::nullopt}, {"TOKIO_WORKER_THREADS", std::nullopt}};
  for (const auto& [name, value] : overrides) variables.insert_or_assign(name, value);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!variables.contains(name_of(*entry))) environment.emplace_back(*entry);
  }
  for (const auto& [name, value] : variables) {
    if (value) environment.push_back(name + "=" + *value);
  }
  return environment;
}

// The pointers point into `texts`, which must stay alive and unresized until the spawn; the
// trailing null ends argv and envp. The temporaries built in run_program last until posix_spawn
// returns.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until the child closes them.
void drain(Pipe& out, Pipe& err, Finished& finished) {
  std::array<pollfd, 2> polled = {pollfd{out.read.get(), POLLIN, 0}, pollfd{err.read.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks = {&finished.out, &finished.err};
  int open = 2;
  // A timeout of -1 blocks until a pipe is ready. A read of 0 or an error counts as that pipe
  // closing, and an fd of -1 makes poll skip it. Reading both pipes together keeps a child that
  // fills one from stalling while the other is read.
  while (open > 0 && ::poll(polled.data(), polled.size(), -1) > 0) {
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].revents == 0) continue;
      std::array<char, 4096> buffer{};
      const ssize_t got = ::read(polled[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else {
        polled[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

Finished run_program(const ProgramOptions& options) {
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  FileActions actions;
  if (options.close_stdin) posix_spawn_file_actions_addclose(actions.get(), STDIN_FILENO);
  if (options.close_stdout) {
    posix_spawn_file_actions_addclose(actions.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
  if (options.working_folder) posix_spawn_file_actions_addchdir_np(actions.get(), options.working_folder->c_str());

  // The launcher comes first, so the binary and its options become the launcher's arguments, as in
  // prlimit --fsize=4 -- <binary> templates.
  std::vector<std::string> arguments = options.launcher;
  arguments.push_back(QV_BINARY);
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = environment_with(options.environment);
  const SpawnAttributes attributes;
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, arguments.front().c_str(), actions.get(), attributes.get(),
                                    pointers_to(arguments).data(), pointers_to(environment).data());
  EXPECT_EQ(spawned, 0) << std::strerror(spawned);
  // Unless the parent's write ends are closed, the pipes never reach end of file and drain would
  // block after the child exits.
  out.write.reset();
  err.write.reset();

  Finished finished;
  if (spawned != 0) return finished;
  drain(out, err, finished);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // code is set only on a normal exit and signal only on a kill; the other keeps Finished's
  // default.
  if (WIFEXITED(status)) finished.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

}  // namespace test_support
