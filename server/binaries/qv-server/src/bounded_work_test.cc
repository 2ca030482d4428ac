// Runs `upgrade` and `replay` of the built program with specs and files of a
// few kilobytes (or a large file and a spec of a few hundred bytes) that
// would make the run grow its file, expand its documents, search or parse
// without end, and checks that each ends soon with the one error line that
// names the limit it reached.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/error_line.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/upgrade_tree.h"

namespace {

using test_support::Files;
using test_support::Finished;
using test_support::GitRepository;
using test_support::run_program;
using test_support::upgrade_error_line;
using test_support::UpgradeTree;

// A run that keeps going instead of failing is ended after this many
// seconds: far more than any of these runs takes, also under sanitizers, so
// that only a run without bound reaches it.
constexpr std::string_view kPatience = "300";

// A spec whose configs/app.yaml entry modifies with `changes`, one
// operation a line.
std::string modify_with(const std::string& changes) {
  return "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml:\n      action: modify\n      changes:\n" + changes;
}

std::string repeated(int times, std::string_view text, std::string_view separator = "") {
  std::string out;
  for (int i = 0; i < times; ++i) out += std::string(i ? separator : "") + std::string(text);
  return out;
}

// An 11 MB mapping of short scalars whose first key is a.
std::string large_mapping() {
  std::string text = "a: 1\n";
  for (int i = 0; text.size() < 11'000'000; ++i) {
    text += "key" + std::to_string(i) + ": value number " + std::to_string(i) + "\n";
  }
  return text;
}

// The message of the work limit of a command whose upgrades of a kprofile
// have read `bytes` bytes of distinct files: 2^31 units and 80 a byte.
std::string work_limit(std::size_t bytes) {
  return "work limit exceeded: the edit operations of one command took more than " +
         std::to_string((std::uint64_t{1} << 31) + 80 * bytes) + " units of work.";
}

// The error lines of the work limit `cause` reached in the modify step of
// configs/app.yaml in the upgrade to `version`, by what the step was doing
// when it reached it: searching with `pattern`, parsing the file, or editing
// it (its read and write-back included).
std::vector<std::string> work_limit_lines(std::string_view version, std::string_view pattern,
                                          const std::string& cause) {
  const std::string upgrade = "'configs/app.yaml' in the upgrade to '" + std::string(version) + "'";
  const std::string while_upgrading = "'configs/app.yaml' while upgrading to '" + std::string(version) + "'";
  const std::string reached = " reached a limit: " + cause;
  return {upgrade_error_line(5352,
                             "Searching with the pattern '" + std::string(pattern) + "' for " + upgrade + reached),
          upgrade_error_line(5349, "Parsing " + while_upgrading + reached),
          upgrade_error_line(5350, "Editing " + while_upgrading + reached)};
}

// `times` operations that search all of a text without a Q, each through an
// alias of the first, whose anchor is `anchor`.
std::string searches_without_match(int times, std::string_view anchor) {
  return "      - &" + std::string(anchor) + " {op: modify-text-if, pattern: QQQ, replacement: q}\n" +
         repeated(times - 1, "      - *" + std::string(anchor) + "\n");
}

// `upgrade` of the tree's kprofile to 1.1, stopped after kPatience seconds.
Finished upgrade(const UpgradeTree& tree) {
  return run_program({.arguments = {"upgrade", "--kupgrade", tree.kupgrade().string(), "--kprofile",
                                    tree.kprofile().string(), "--version", "1.1"},
                      .launcher = {"/usr/bin/timeout", std::string(kPatience)}});
}

// `replay` of the repository, stopped after kPatience seconds.
Finished replay(const GitRepository& repo) {
  return run_program({.arguments = {"replay", "--repository", repo.root().string()},
                      .launcher = {"/usr/bin/timeout", std::string(kPatience)}});
}

// Upgrades `file`, the kprofile's configs/app.yaml, with `changes` and
// expects the run to pass and leave `upgraded` there.
void expect_passes(const std::string& changes, const std::string& file, const std::string& upgraded) {
  UpgradeTree tree;
  tree.spec("1.1", modify_with(changes));
  tree.profile({{"configs/app.yaml", file}});
  const Finished finished = upgrade(tree);
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.code, 0);
  EXPECT_TRUE(tree.profile_files() == (Files{{"configs/app.yaml", upgraded}})) << "the kprofile file differs";
}

TEST(BoundedWork, AmplifyingSpecsEndWithTheLimitTheyReach) {
  const std::string eighteen_a_lines = repeated(900, std::string(18, 'a') + "\n");
  const std::string backtracking_lines = repeated(8, std::string(18, 'a') + "\n") + "c\n";
  const std::string mapping = large_mapping();
  const std::string many_groups = repeated(2000, "()") + "(?:a|b)*c";
  const std::string megabyte(1'000'000, 'x');
  const struct {
    std::string name;
    std::string spec;
    std::string file;
    // The error lines it may end with.
    std::vector<std::string> errors;
  } cases[] = {
      {"each operation doubles the file",
       modify_with(repeated(24, "      - {op: modify-text-if, pattern: '', replacement: x}\n")), "a: 1\n",
       {upgrade_error_line(5350, "Could not render 'configs/app.yaml' while upgrading to '1.1': size limit exceeded: "
                                 "the text would be longer than 16777216 bytes.")}},
      {"an anchored scalar repeated in a key nobody reads",
       "schema: 1\nunread:\n  big: &big " + megabyte + "\n  uses: [" + repeated(4000, "*big", ", ") + "]\n",
       "a: 1\n",
       {upgrade_error_line(5340, "Could not parse the upgrade spec of version '1.1': repetition limit exceeded: "
                                 "aliases expand to more than 16777216 bytes at line 4 column 106.")}},
      {"an anchored scalar repeated in the modified file",
       modify_with("      - {op: remove-leaf-if, leaf: a}\n"),
       "a: 1\nbig: &big " + megabyte + "\nuses: [" + repeated(4000, "*big", ", ") + "]\n",
       {upgrade_error_line(5349, "Could not parse 'configs/app.yaml' while upgrading to '1.1': repetition limit "
                                 "exceeded: aliases expand to more than 16777216 bytes at line 3 column 104.")}},
      {"one search for each match",
       modify_with("      - {op: modify-text-if, pattern: '(?:(?:a|a)*c)?', replacement: x}\n"), eighteen_a_lines,
       {upgrade_error_line(5352, "Searching with the pattern '(?:(?:a|a)*c)?' for 'configs/app.yaml' in the "
                                 "upgrade to '1.1' reached a limit: match limit exceeded: the searches of one "
                                 "operation took more than 100000000 steps.")}},
      {"many groups copied in every backtracking frame",
       modify_with("      - {op: modify-text-if, pattern: '" + many_groups + "', replacement: x}\n"),
       std::string(10'000, 'a') + "xc",
       {upgrade_error_line(5352, "Searching with the pattern '" + many_groups +
                                     "' for 'configs/app.yaml' in the upgrade to '1.1' reached a limit: heap "
                                     "limit exceeded.")}},
      {"one backtracking operation repeated through aliases",
       modify_with("      - &o {op: modify-text-if, pattern: '(?:a|a)*c', replacement: c}\n" +
                   repeated(399, "      - *o\n")),
       backtracking_lines,
       {upgrade_error_line(5352, "Searching with the pattern '(?:a|a)*c' for 'configs/app.yaml' in the upgrade to "
                                 "'1.1' reached a limit: " +
                                     work_limit(backtracking_lines.size()))}},
      {"a text and a YAML operation repeated in turn, each parsing a large file anew",
       modify_with("      - &t {op: modify-text-if, pattern: 'a: 1', replacement: 'a: 1'}\n"
                   "      - &y {op: remove-leaf-if, leaf: nothere}\n" +
                   repeated(99, "      - *t\n      - *y\n")),
       mapping, work_limit_lines("1.1", "a: 1", work_limit(mapping.size()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeTree tree;
    tree.spec("1.1", c.spec);
    tree.profile({{"configs/app.yaml", c.file}});
    const Finished finished = upgrade(tree);
    EXPECT_EQ(finished.out, "");
    EXPECT_THAT(c.errors, testing::Contains(finished.err));
    EXPECT_EQ(finished.code, 1);
    // Compared whole but not printed: a file that grew would fill the log.
    EXPECT_TRUE(tree.profile_files() == (Files{{"configs/app.yaml", c.file}})) << "the kprofile file changed";
  }
}

// Patterns whose first character is a class or caseless are searched in
// time linear in the text, as a literal is: eight of them over a 15 MB file
// with a match on every line end well within the patience, the limits and
// the result size.
TEST(BoundedWork, ClassAndCaselessPatternsOverALargeFilePass) {
  std::string file;
  for (int i = 0; file.size() < 15'000'000; ++i) {
    file += "key" + std::to_string(i) + ": release number " + std::to_string(i) + "\n";
  }
  // Each replaces what it matches with the same text.
  const std::string patterns[] = {"[Rr]elease", "(?i)release", "[a-z]elease", "(?i)RELEASE",
                                  "[rR]elease", "[^ ]elease", "[Rr]elease(?= number)", "(?i)(?<=: )release"};
  std::string changes;
  for (const std::string& pattern : patterns) {
    changes += "      - {op: modify-text-if, pattern: '" + pattern + "', replacement: release}\n";
  }
  expect_passes(changes, file, file);
}

// Entries of absent variants each act on the one file of their group with
// searches that cost less than the room one read of the file brings: they
// share that room, so together they reach the limit of the base and one read.
TEST(BoundedWork, EntriesThatReadOneFileAgainShareTheRoomItBringsOnce) {
  const std::string mapping = large_mapping().substr(0, 4'000'000);
  std::string spec = "schema: 1\nconfigs:\n  app.yaml:\n    app_q0.yaml:\n      action: modify\n      changes: &c\n" +
                     searches_without_match(60, "s");
  for (int k = 1; k < 16; ++k) spec += "    app_q" + std::to_string(k) + ".yaml: {action: modify, changes: *c}\n";
  UpgradeTree tree;
  tree.spec("1.1", spec);
  tree.profile({{"configs/app.yaml", mapping}});
  const Finished finished = upgrade(tree);
  EXPECT_EQ(finished.out, "");
  EXPECT_THAT(work_limit_lines("1.1", "QQQ", work_limit(mapping.size())), testing::Contains(finished.err));
  EXPECT_EQ(finished.code, 1);
  EXPECT_TRUE(tree.profile_files() == (Files{{"configs/app.yaml", mapping}})) << "the kprofile file changed";
}

// Searches over large files that try many places, or many searches over one
// file, pass: each place is tried once, and each search pays for the text it
// looks through once.
TEST(BoundedWork, SoundSearchesOverLargeFilesPass) {
  // About 13 MB of containers, each word before a colon written as `key`.
  const auto containers = [](const std::string& key) {
    std::string text;
    for (int i = 0; i < 140'000; ++i) {
      const std::string n = std::to_string(i);
      text += "  - " + key + ": item" + n + "\n    " + key + ": registry.example.com/" + key + ":" + n + "\n    " +
              key + ": [run, --port, '80" + std::to_string(i % 10) + "']\n";
    }
    return text;
  };
  // 16 MB of lines that share a long start, none repeated.
  std::string similar_lines;
  for (int i = 0; similar_lines.size() < 16'000'000; ++i) {
    similar_lines += std::string(20, 'a') + std::to_string(i) + "\n";
  }
  std::string values;
  for (int i = 0; values.size() < 15'900'000; ++i) values += "value" + std::to_string(i) + ": value\n";
  const std::string qs(45'000, 'q');
  const std::string as(16'000'000, 'a');
  const struct {
    std::string name;
    std::string changes;
    std::string file;
    std::string upgraded;
  } cases[] = {
      {"a word before a colon", "      - {op: modify-text-if, pattern: '\\w+(?=:)', replacement: k}\n",
       containers("name"), containers("k")},
      {"a line repeated", "      - {op: modify-text-if, pattern: '(?m)^(.+)\\n\\1$', replacement: x}\n",
       "dup\ndup\n" + similar_lines, "x\n" + similar_lines},
      {"a bounded repeat tried at every place",
       "      - {op: modify-text-if, pattern: 'q{0,1000}foo', replacement: bar}\n", "foo " + qs + "foo",
       "bar " + qs.substr(1000) + "bar"},
      {"a literal replaced by itself many times",
       repeated(38, "      - {op: modify-text-if, pattern: value, replacement: value}\n"), values, values},
      {"the last three characters, tried at every place",
       "      - {op: modify-text-if, pattern: '(?s).{3}(?=\\z)', replacement: end}\n", as,
       as.substr(3) + "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_passes(c.changes, c.file, c.upgraded);
  }
}

// Searches whose library scans look through the rest of the text again for
// each match pass: those scans run far faster than the matcher and are
// charged at what they cost. Each pattern replaces its matches with the
// same text.
TEST(BoundedWork, SearchesThatTheLibraryScansAgainForEachMatchPass) {
  std::string lines;
  for (int i = 0; i < 20'000; ++i) lines += "RELEASE " + std::to_string(i) + "\n";
  // 15 MiB without an r in either case but for four lines.
  std::string sparse;
  for (int i = 0; sparse.size() < 15 * 1024 * 1024; ++i) {
    sparse += i % 200'000 == 7 ? "RELEASE\n" : "key" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
  }
  const auto operation = [](std::string_view pattern) {
    return "      - {op: modify-text-if, pattern: '" + std::string(pattern) + "', replacement: RELEASE}\n";
  };
  const struct {
    std::string name;
    std::string changes;
    const std::string& file;
  } cases[] = {
      {"line starts with a newline of one byte", operation("(*LF)(?m)^(?i)release"), lines},
      {"line starts with newlines of either kind", operation("(*ANYCRLF)(?m)^(?i)release"), lines},
      {"a pattern that commits the search", operation("(?i)release(*COMMIT)"), lines},
      {"a pattern that moves the search", operation("(?i)release(*SKIP)"), lines},
      {"many searches of a large file with few matches", repeated(120, operation("(?i)release")), sparse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_passes(c.changes, c.file, c.file);
  }
}

// A repository whose kprofile holds configs/app.yaml, `text`, and a pod for
// each replayed provider.
void write_profile(const GitRepository& repo, const std::string& text) {
  repo.write_kprofile("assets", "logo.txt", "logo\n");
  repo.write_kprofile("configs", "app.yaml", text);
  for (const std::string provider : {"kminus", "eks", "aks", "gke"}) {
    repo.write_kprofile("pods", "web_" + provider + ".yaml", "kind: Pod\n");
  }
}

// The inventory of the versions 1.0.0 to 1.<newest>.0, newest first, each
// after the first with an upgrader.
std::string inventory(int newest) {
  std::string text = "schema: 1\nversions:\n";
  for (int r = newest; r >= 0; --r) {
    text += "  - {version: 1." + std::to_string(r) + ".0, upgrader: " + (r > 0 ? "true" : "false") + "}\n";
  }
  return text;
}

// The budget of the command grows with the files each hop for each provider
// reads: the history edits a 4 MB file with 16 text operations in each of 10
// hops for 4 providers, more work together than 2^31 units.
TEST(BoundedWork, ALongSoundHistoryIsReplayedClean) {
  constexpr int kSettings = 16;
  constexpr int kReleases = 10;
  std::string bulk;
  for (int i = 0; bulk.size() < 4'000'000; ++i) {
    bulk += "key" + std::to_string(i) + ": value number " + std::to_string(i) + "\n";
  }
  // The file of release r: each setting names the release.
  const auto file_of = [&](int r) {
    std::string text;
    for (int k = 0; k < kSettings; ++k) text += "setting" + std::to_string(k) + ": release " + std::to_string(r) + "\n";
    return text + bulk;
  };
  GitRepository repo;
  for (int r = 0; r <= kReleases; ++r) {
    write_profile(repo, file_of(r));
    if (r > 0) {
      std::string changes;
      for (int k = 0; k < kSettings; ++k) {
        const std::string setting = "setting" + std::to_string(k);
        // A caseless pattern, a leading class and literals.
        const std::string from = k == 0 ? "(?i)" + setting + ": release " : k == 1 ? "[s]" + setting.substr(1) + ": release " : setting + ": release ";
        changes += "      - {op: modify-text-if, pattern: '" + from + std::to_string(r - 1) + "\\b', replacement: '" +
                   setting + ": release " + std::to_string(r) + "'}\n";
      }
      repo.write_spec("1." + std::to_string(r) + ".0", modify_with(changes));
    }
    repo.write_inventory(inventory(r));
    repo.release("1." + std::to_string(r) + ".0");
  }
  const Finished finished = replay(repo);
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.out, "{\"mismatches\":[]}\n");
  EXPECT_EQ(finished.code, 0);
}

// A hop whose spec repeats its operations through aliases ends the replay
// with the work limit of the command.
TEST(BoundedWork, AnAmplifyingHopEndsTheReplayWithItsLimit) {
  const std::string mapping = large_mapping();
  GitRepository repo;
  write_profile(repo, mapping);
  repo.release("1.0.0");
  repo.write_inventory(inventory(1));
  repo.write_spec("1.1.0", modify_with("      - &t {op: modify-text-if, pattern: 'a: 1', replacement: 'a: 1'}\n"
                                       "      - &y {op: remove-leaf-if, leaf: nothere}\n" +
                                       repeated(99, "      - *t\n      - *y\n")));
  const Finished finished = replay(repo);
  EXPECT_EQ(finished.out, "");
  EXPECT_THAT(work_limit_lines("1.1.0", "a: 1", work_limit(mapping.size())), testing::Contains(finished.err));
  EXPECT_EQ(finished.code, 1);
}

// Each hop for each provider runs searches that take less than the base of
// the budget and the room its file brings, but more than that room: the hops
// share one budget, so the second hop of the first provider reaches its limit.
TEST(BoundedWork, TheHopsOfAReplayShareOneBudget) {
  const std::string mapping = large_mapping().substr(0, 4'000'000);
  GitRepository repo;
  write_profile(repo, mapping);
  repo.release("1.0.0");
  repo.write_spec("1.1.0", modify_with(searches_without_match(480, "s")));
  repo.release("1.1.0");
  repo.write_spec("1.2.0", modify_with(searches_without_match(480, "s")));
  repo.write_inventory(inventory(2));
  const Finished finished = replay(repo);
  EXPECT_EQ(finished.out, "");
  EXPECT_THAT(work_limit_lines("1.2.0", "QQQ", work_limit(2 * mapping.size())), testing::Contains(finished.err));
  EXPECT_EQ(finished.code, 1);
}

}  // namespace
