// Runs `digests` of the built program on real git repositories and checks the
// printed report, the exit code, the digests document written and that no
// temporary folder is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/sha256.h"
#include "test_support/error_line.h"
#include "test_support/folder_files.h"
#include "test_support/git_repository.h"
#include "test_support/program.h"
#include "test_support/report_json.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::files_below;
using test_support::Finished;
using test_support::GitRepository;
using test_support::json_list;
using test_support::mismatch_json;
using test_support::ProgramOptions;
using test_support::run_program;
using test_support::TempFolder;
using test_support::upgrade_error_line;

// The reasons a mismatch carries, as the program prints them; every expected report below is built
// from these texts.
constexpr std::string_view kNoDigest = "has no recorded digest";
constexpr std::string_view kResolvesDifferently = "resolves differently from when its digest was recorded";
constexpr std::string_view kNoTemplate = "has a recorded digest but no released template";

// The digest of a template holding `files` ("section/name" and content) in
// the order configs, pods, assets and by name within a section.
std::string digest_of(const std::vector<std::pair<std::string, std::string>>& files) {
  // Each file adds its path, then its content, then one zero byte, in the order the list gives, so
  // callers must list files in the section order named above.
  platform::Sha256 sha;
  for (const auto& [path, content] : files) {
    sha.update(path);
    sha.update(content);
    // The explicit length of 1 is needed: a view built from "\0" alone stops at the zero byte and
    // would be empty, adding nothing to the hash.
    sha.update(std::string_view("\0", 1));
  }
  return sha.hex_digest();
}

// The released templates: 0.9.0 serves eks, 1.0.0 eks and aks (without configs).
const std::string kEks090 =
    digest_of({{"configs/app.yaml", "name: nine\n"}, {"pods/web.yaml", "kind: Pod\n"}, {"assets/logo.txt", "logo\n"}});
// 1.0.0 reads configs/app.yaml from app_eks.yaml as released then, "ten", not the later unreleased
// "eleven" written in SetUp.
const std::string kEks100 =
    digest_of({{"configs/app.yaml", "name: ten\n"}, {"pods/web.yaml", "kind: Pod\n"}, {"assets/logo.txt", "logo\n"}});
// For aks, web_aks.yaml takes the place of web.yaml, and with no app_aks.yaml no configs entry is
// hashed at all.
const std::string kAks100 = digest_of({{"pods/web.yaml", "kind: AksPod\n"}, {"assets/logo.txt", "logo\n"}});

// Digests are printed in lower case; an upper-cased copy checks that recorded digests are compared
// as exact texts, not case-blind.
std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The single JSON line the program prints: the count of digests just recorded, then the mismatches
// in the order given here, then a newline.
std::string report(int recorded, const std::vector<std::string>& mismatches) {
  return "{\"recorded\":" + std::to_string(recorded) + ",\"mismatches\":" + json_list(mismatches) + "}\n";
}

// The written document: the 36-byte header, then `yaml`.
void expect_written(const std::string& text, const std::string& yaml) {
  // The header is 4 + 28 + 4 bytes: "#\n# ", one 28-byte line whose text is not checked beyond
  // holding no newline, then "\n#\n\n".
  ASSERT_GE(text.size(), 36U) << text;
  const std::string header = text.substr(0, 36);
  EXPECT_EQ(header.substr(0, 4), "#\n# ") << header;
  EXPECT_EQ(header.substr(32), "\n#\n\n") << header;
  EXPECT_EQ(header.substr(4, 28).find('\n'), std::string::npos) << header;
  EXPECT_EQ(text.substr(36), yaml);
}

class DigestsCommand : public ::testing::Test {
 protected:
  // Two releases are cut: 0.9.0 holding eks alone, and 1.0.0 adding aks through web_aks.yaml and
  // changing the eks config.
  void SetUp() override {
    repo_.write_kprofile("configs", "app_eks.yaml", "name: nine\n");
    repo_.write_kprofile("pods", "web.yaml", "kind: Pod\n");
    repo_.write_kprofile("assets", "logo.txt", "logo\n");
    repo_.release("0.9.0");
    repo_.write_kprofile("configs", "app_eks.yaml", "name: ten\n");
    repo_.write_kprofile("pods", "web_aks.yaml", "kind: AksPod\n");
    repo_.release("1.0.0");
    // This edit is never released, so any digest taken from the working tree instead of a release
    // would break the expected values.
    repo_.write_kprofile("configs", "app_eks.yaml", "name: eleven\n");
    repo_.write_inventory(
        "schema: 1\nversions:\n  - {version: 1.1.0, upgrader: false}\n  - {version: 1.0.0, upgrader: false}\n"
        "  - {version: 0.9.0, upgrader: false}\n");
    // --record writes into this folder; the tests that need a failed write remove it again.
    fs::create_directories(repo_.config());
  }

  Finished digests(const std::vector<std::string>& extra = {}, ProgramOptions options = {}) const {
    // The arguments are replaced on every call, so any arguments the caller put in `options` are
    // dropped; `extra` goes after the repository.
    options.arguments = {"digests", "--repository", repo_.root().string()};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    return run_program(options);
  }

  fs::path document() const { return repo_.config() / "digests.yaml"; }
  // at() throws when the document was not written, which fails the test instead of comparing
  // against an empty text.
  std::string document_text() const { return files_below(repo_.config()).at("digests.yaml"); }

  GitRepository repo_;
};

// A check alone reports each released template without a digest, still exits 0, and creates no
// document.
TEST_F(DigestsCommand, WithoutRecordEveryReleasedTemplateLacksItsDigest) {
  const Finished finished = digests();
  EXPECT_EQ(finished.out,
            report(0, {mismatch_json("eks", "0.9.0", "", kNoDigest), mismatch_json("eks", "1.0.0", "", kNoDigest),
                       mismatch_json("aks", "1.0.0", "", kNoDigest)}));
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.code, 0);
  EXPECT_FALSE(fs::exists(document()));
}

// The first record writes all three digests, sorted by version and by flavor name (aks before
// eks); once nothing is missing, neither a check nor a record touches a document laid out by hand.
TEST_F(DigestsCommand, RecordCreatesTheDocumentOnceAndLeavesItAfterwards) {
  const Finished first = digests({"--record"});
  EXPECT_EQ(first.out, report(3, {}));
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.code, 0);
  expect_written(document_text(), "versions:\n  0.9.0:\n    eks: " + kEks090 + "\n  1.0.0:\n    aks: " + kAks100 +
                                      "\n    eks: " + kEks100 + "\n");

  const std::string own_layout = "# kept as written\n" + document_text();
  repo_.write_digests(own_layout);
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--record"}, std::vector<std::string>{}}) {
    const Finished again = digests(options);
    EXPECT_EQ(again.out, report(0, {}));
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(document_text(), own_layout);
  }
}

// The stored digest for eks 1.0.0 differs only in case, aks 1.0.0 has none, and 1.1.0 is recorded
// but never released.
TEST_F(DigestsCommand, ReportsEachDigestReasonAndRecordsOnlyWhatIsMissing) {
  const std::string recorded = "# own comment\nnote: dropped when rewritten\nversions:\n  0.9.0: {eks: " + kEks090 +
                               "}\n  1.0.0: {eks: " + upper(kEks100) + ", docker: x}\n  1.1.0: {eks: " + kEks090 +
                               "}\n";
  repo_.write_digests(recorded);
  const Finished checked = digests();
  EXPECT_EQ(checked.out,
            report(0, {mismatch_json("eks", "1.0.0", "", kResolvesDifferently),
                       mismatch_json("aks", "1.0.0", "", kNoDigest), mismatch_json("eks", "1.1.0", "", kNoTemplate)}));
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.code, 0);
  // A check without --record leaves the document byte for byte as it was.
  EXPECT_EQ(document_text(), recorded);

  // Recording adds only aks 1.0.0 (count 1); the rewrite drops the comment and the unknown `note`
  // key but keeps the upper-case digest and the unknown flavor `docker`.
  const Finished record = digests({"--record"});
  EXPECT_EQ(record.out, report(1, {mismatch_json("eks", "1.0.0", "", kResolvesDifferently),
                                   mismatch_json("eks", "1.1.0", "", kNoTemplate)}));
  EXPECT_EQ(record.err, "");
  EXPECT_EQ(record.code, 0);
  expect_written(document_text(), "versions:\n  0.9.0:\n    eks: " + kEks090 + "\n  1.0.0:\n    aks: " + kAks100 +
                                      "\n    docker: x\n    eks: " + upper(kEks100) +
                                      "\n  1.1.0:\n    eks: " + kEks090 + "\n");
}

TEST_F(DigestsCommand, VersionsAreTextsThatYamlMayReadAsOneNumberAndTheSameTextTwiceIsRefused) {
  // 1.1 and 1.10, one number to YAML, are two versions; --record writes
  // them back quoted, and reads them again as the same texts.
  repo_.write_digests("versions:\n  0.9.0: {eks: " + kEks090 + "}\n  1.1: {eks: a}\n  1.10: {eks: b}\n");
  // Neither 1.1 nor 1.10 is released, so both stay unmatched before and after recording.
  const std::vector<std::string> unmatched = {mismatch_json("eks", "1.1", "", kNoTemplate),
                                              mismatch_json("eks", "1.10", "", kNoTemplate)};
  const Finished checked = digests();
  EXPECT_EQ(checked.out, report(0, {mismatch_json("eks", "1.0.0", "", kNoDigest),
                                    mismatch_json("aks", "1.0.0", "", kNoDigest), unmatched[0], unmatched[1]}));
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.code, 0);

  const Finished recorded = digests({"--record"});
  EXPECT_EQ(recorded.out, report(2, unmatched));
  EXPECT_EQ(recorded.err, "");
  EXPECT_EQ(recorded.code, 0);
  expect_written(document_text(), "versions:\n  0.9.0:\n    eks: " + kEks090 + "\n  1.0.0:\n    aks: " + kAks100 +
                                      "\n    eks: " + kEks100 + "\n  '1.1':\n    eks: a\n  '1.10':\n    eks: b\n");
  // Read back, the quoted keys '1.1' and '1.10' give the same two texts again.
  EXPECT_EQ(digests().out, report(0, unmatched));

  // The same text twice is refused, however it is quoted.
  const struct {
    std::string document;
    std::string cause;
  } cases[] = {
      {"versions:\n  1.1: {eks: a}\n  1.1: {eks: b}\n", "duplicate entry with key 1.1 at line 3 column 3"},
      {"versions:\n  '1.1': {eks: a}\n  1.1: {eks: b}\n", "duplicate entry with key \"1.1\" at line 3 column 3"},
      {"versions:\n  1.1: {eks: a}\n  \"1.1\": {eks: b}\n", "duplicate entry with key \"1.1\" at line 3 column 3"},
      {"versions:\n  1.1:\n    eks: a\n    'eks': b\n", "duplicate entry with key \"eks\" at line 4 column 5"},
  };
  // Each duplicate fails with code 5361 and exit 1, with or without --record, naming the second
  // key's position, and the document is left unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    repo_.write_digests(c.document);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--record"}, std::vector<std::string>{}}) {
      const Finished finished = digests(options);
      EXPECT_EQ(finished.out, "");
      EXPECT_EQ(finished.err, upgrade_error_line(5361, "Could not read the template digests at '" +
                                                           document().string() + "': " + c.cause + "."));
      EXPECT_EQ(finished.code, 1);
      EXPECT_EQ(document_text(), c.document);
    }
  }
}

// Removing the folder makes the write fail with code 5362 and the system's error text; the folder
// must not be made again.
TEST_F(DigestsCommand, RecordFailsWhenTheConfigurationFolderIsMissing) {
  repo_.remove("variant/config");
  const Finished finished = digests({"--record"});
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, upgrade_error_line(5362, "Could not write the template digests at '" + document().string() +
                                                       "': No such file or directory."));
  EXPECT_EQ(finished.code, 1);
  EXPECT_FALSE(fs::exists(repo_.config()));
}

TEST_F(DigestsCommand, LeavesNoTemporaryFolderBehind) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    bool config_folder;
    int code;
  };
  const Case cases[] = {
      {"a check", {}, true, 0},
      {"a record", {"--record"}, true, 0},
      {"a record that cannot be written", {"--record"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // repo_ is shared by every case and the removal lasts, so the case without the folder comes
    // last.
    if (!c.config_folder) repo_.remove("variant/config");
    TempFolder temporary;
    // TMPDIR points at an empty folder that must still be empty after every run, the failed write
    // included.
    const Finished finished = digests(c.options, {.environment = {{"TMPDIR", temporary.path().string()}}});
    EXPECT_EQ(finished.code, c.code) << finished.err;
    EXPECT_TRUE(fs::is_empty(temporary.path()));
  }
}

}  // namespace
