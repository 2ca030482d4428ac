/*
 * Tests read_digests and write_digests against real files written into a temporary folder. Reading
 * is checked for a missing file, for scalars that keep their written text, for repeated keys
 * failing with the wording of a parse that refuses them, for unknown top-level keys being skipped,
 * and for malformed documents or a folder at the path failing with code 5361. Writing is checked
 * for its header, its block layout in map order, its round trip through read_digests, and code
 * 5362 when the folder is missing. cause_of_unreadable strips the fixed head from a read failure's
 * message, so each case compares only the cause.
 */
#include "runtime/instance/upgrade/replay/digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "test_support/temp_folder.h"

namespace runtime::instance::upgrade::replay {
namespace {

namespace fs = std::filesystem;
using Versions = std::map<std::string, std::map<std::string, std::string>>;

// The file is read in binary mode so that the written bytes, newlines included, compare exactly. A
// file that cannot be opened gives an empty string, because nothing is inserted from a closed
// buffer.
std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Writes `document` as digests.yaml, expects reading it to fail with 5361
// and returns the cause after the message's head.
std::string cause_of_unreadable(const std::string& document) {
  const test_support::TempFolder folder;
  const fs::path path = folder.write("digests.yaml", document);
  auto digests = read_digests(path);
  // A document that reads is itself the failure. The empty return also makes a caller's comparison
  // against an expected cause fail.
  if (digests) {
    ADD_FAILURE() << "the document was read";
    return "";
  }
  // The code and the message both live in the source error, so without one there is nothing left
  // to check.
  if (!digests.error().source) {
    ADD_FAILURE() << "no source error";
    return "";
  }
  EXPECT_EQ(digests.error().source->code, "UpgradeError::5361");
  const std::string message = digests.error().source->qv_error.message();
  // The head embeds the path as it was passed, and rfind(head, 0) == 0 is a prefix test.
  const std::string head = "Could not read the template digests at '" + path.string() + "': ";
  EXPECT_EQ(message.rfind(head, 0), 0u) << message;
  // std::min keeps substr in range when the message is shorter than the head, which would
  // otherwise throw. For example, a 10-character message checked against a 60-character head gives
  // substr(10), which is empty.
  return message.substr(std::min(head.size(), message.size()));
}

// A missing file reads as a document with no versions, and reading it creates no file.
TEST(ReadDigests, MissingFileIsAnEmptyDocument) {
  const test_support::TempFolder folder;
  auto digests = read_digests(folder.path() / "digests.yaml");
  ASSERT_TRUE(digests) << digests.error().debug();
  EXPECT_TRUE(digests->versions.empty());
  EXPECT_FALSE(fs::exists(folder.path() / "digests.yaml"));
}

// Keys and values keep their source text: plain 0.10 stays "0.10", not 0.1, and 0012 stays "0012".
// Quoted '1.0.0' and plain 1.0 are two versions. The comment and the unknown key "other" are
// dropped, and `2.0.0: {}` gives a version with no providers.
TEST(ReadDigests, ReadsScalarsAsWritten) {
  const test_support::TempFolder folder;
  const fs::path path = folder.write("digests.yaml",
                                     "# comment\n"
                                     "other: ignored\n"
                                     "versions:\n"
                                     "  0.10:\n"
                                     "    eks: 0012\n"
                                     "  '1.0.0':\n"
                                     "    aks: first\n"
                                     "  1.0:\n"
                                     "    gke: last\n"
                                     "  2.0.0: {}\n");
  auto digests = read_digests(path);
  ASSERT_TRUE(digests) << digests.error().debug();
  EXPECT_EQ(digests->versions,
            (Versions{{"0.10", {{"eks", "0012"}}}, {"1.0.0", {{"aks", "first"}}}, {"1.0", {{"gke", "last"}}},
                      {"2.0.0", {}}}));
}

// Each expected cause leaves out the final period, which the loop appends. Cases three and five
// pair a plain and a quoted key with the same text. They still fail once both are taken as the
// same text, and the message quotes the key.
TEST(ReadDigests, ARepeatedKeyFailsToRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"versions:\n  1.0.0: {eks: a}\n  1.0.0: {eks: b}\n", "duplicate entry with key \"1.0.0\" at line 3 column 3"},
      {"versions:\n  '1.0.0': {eks: a}\n  1.0.0: {gke: b}\n", "duplicate entry with key \"1.0.0\" at line 3 column 3"},
      {"versions:\n  0.10: {eks: a}\n  '0.10': {eks: a}\n", "duplicate entry with key \"0.10\" at line 3 column 3"},
      {"versions:\n  1.0.0:\n    aks: first\n    aks: second\n", "duplicate entry with key \"aks\" at line 4 column 5"},
      {"versions:\n  1.0.0:\n    7: first\n    '7': second\n", "duplicate entry with key \"7\" at line 4 column 5"},
      {"other: 1\nother: 2\nversions: {}\n", "duplicate entry with key \"other\" at line 2 column 1"},
  };
  // cause_of_unreadable uses a fresh temporary folder for each case. SCOPED_TRACE prints the
  // document when a case fails.
  for (const auto& [document, cause] : cases) {
    SCOPED_TRACE(document);
    EXPECT_EQ(cause_of_unreadable(document), cause + ".");
  }
}

// Versions and providers are texts: two that YAML reads as one number are
// two; the same text read as the same kind repeats, worded as the parse
// words it. Keys that no reading takes as texts repeat as values.
TEST(ReadDigests, VersionsAndProvidersAreTextsThatYamlMayReadAsOneNumber) {
  // Every key here is a distinct text, though YAML reads some pairs as one value: 1.1 and 1.10 as
  // versions, 1.5 and 1.50 as providers, 0x10 and 16 (both sixteen), and true and True. Each of
  // them still comes back as its own entry.
  const test_support::TempFolder folder;
  const fs::path path = folder.write("digests.yaml",
                                     "versions:\n  1.1: {eks: a}\n  1.10: {eks: b, 1.5: c, 1.50: d}\n  1.0: {}\n"
                                     "  1.00: {}\n  0x10: {}\n  16: {}\n  true: {}\n  True: {}\n");
  auto digests = read_digests(path);
  ASSERT_TRUE(digests) << digests.error().debug();
  EXPECT_EQ(digests->versions,
            (Versions{{"1.1", {{"eks", "a"}}},
                      {"1.10", {{"eks", "b"}, {"1.5", "c"}, {"1.50", "d"}}},
                      {"1.0", {}},
                      {"1.00", {}},
                      {"0x10", {}},
                      {"16", {}},
                      {"true", {}},
                      {"True", {}}}));

  // A plain key repeated with the same text is reported unquoted, as its raw scalar, while two
  // quoted forms are reported quoted. A leading `0` key does not hide a repeat under versions. In
  // "{eks: b, eks: c}" the second eks starts at column 19, so that repeat is reported before the
  // repeated 1.0.0 of its line. Top-level keys, a note's keys and the keys of a provider's mapping
  // compare as values, so 1.1 and 1.10 repeat there.
  const std::pair<std::string, std::string> repeats[] = {
      {"versions:\n  1.1: {eks: a}\n  1.1: {eks: b}\n", "duplicate entry with key 1.1 at line 3 column 3"},
      {"versions:\n  1.0.0:\n    1.5: a\n    1.5: b\n", "duplicate entry with key 1.5 at line 4 column 5"},
      {"versions:\n  \"1.1\": {eks: a}\n  '1.1': {eks: b}\n", "duplicate entry with key \"1.1\" at line 3 column 3"},
      {"0: {}\nversions:\n  1.1: {eks: a}\n  1.1: {eks: b}\n", "duplicate entry with key 1.1 at line 4 column 3"},
      // Found in the order a parse meets them: inside an entry before the entry.
      {"versions:\n  1.0.0: {eks: a}\n  1.0.0: {eks: b, eks: c}\n",
       "duplicate entry with key \"eks\" at line 3 column 19"},
      {"1.1: a\n1.10: b\nversions: {}\n", "duplicate entry with key 1.10 at line 2 column 1"},
      {"note: {1.1: a, 1.10: b}\nversions: {}\n", "duplicate entry with key 1.10 at line 1 column 16"},
      {"versions:\n  1.0.0:\n    eks: {1.1: a, 1.10: b}\n", "duplicate entry with key 1.10 at line 3 column 19"},
  };
  // Each case goes through cause_of_unreadable, which reads the document in its own temporary
  // folder.
  for (const auto& [document, cause] : repeats) {
    SCOPED_TRACE(document);
    EXPECT_EQ(cause_of_unreadable(document), cause + ".");
  }
}

// The keys cover a boolean, a float, a null, a sequence key, a negative integer, a tagged key, a
// tagged value, a mapping key and an integer other than 0. Each sits beside versions and is
// skipped, so only the one version comes back.
TEST(ReadDigests, IgnoresUnknownTopLevelKeysOfEveryKind) {
  for (std::string_view key : {"true: x", "1.5: x", "~: x", "? [a]\n: x", "-1: x", "!t note: x", "note: !t x",
                               "? {k: v}\n: x", "7: x"}) {
    SCOPED_TRACE(key);
    const test_support::TempFolder folder;
    const fs::path path = folder.write("digests.yaml", std::string(key) + "\nversions:\n  1.0.0: {eks: d}\n");
    auto digests = read_digests(path);
    ASSERT_TRUE(digests) << digests.error().debug();
    EXPECT_EQ(digests->versions, (Versions{{"1.0.0", {{"eks", "d"}}}}));
  }
}

// These must all fail: an empty or comment-only file, two documents, no versions key, versions
// given twice, versions as a sequence, a version whose value is a scalar, a provider whose value
// is a sequence, a top-level sequence, an unclosed flow mapping, and a byte that is not valid
// UTF-8.
TEST(ReadDigests, UnreadableOrInvalidDocumentFailsToRead) {
  const std::vector<std::string> documents = {
      "",
      "# only comments\n",
      "versions:\n  1.0.0: {eks: a}\n---\nversions: {}\n",
      "other: 1\n",
      "versions: {}\nversions: {}\n",
      "versions:\n  - 1.0.0\n",
      "versions:\n  1.0.0: abc\n",
      "versions:\n  1.0.0:\n    eks: [a]\n",
      "- versions\n",
      "versions: {\n",
      "versions:\n  1.0.0: {eks: \xff}\n",
  };
  // The result is discarded, and only the expectations inside cause_of_unreadable count.
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    cause_of_unreadable(document);
  }
}

// A folder at the path fails with the read code instead of reading as a missing file.
TEST(ReadDigests, FolderAtThePathFailsToRead) {
  const test_support::TempFolder folder;
  const fs::path path = folder.make_folder("digests.yaml");
  auto digests = read_digests(path);
  ASSERT_FALSE(digests);
  EXPECT_EQ(digests.error().source->code, "UpgradeError::5361");
}

TEST(WriteDigests, WritesTheHeaderAndBlockYaml) {
  // Only the header's length and its opening and closing lines are pinned, not its words.
  EXPECT_EQ(kDigestsHeader.size(), 36u);
  EXPECT_TRUE(kDigestsHeader.starts_with("#\n# "));
  EXPECT_TRUE(kDigestsHeader.ends_with("\n#\n\n"));
  const test_support::TempFolder folder;
  // The existing text is longer than nothing, so a write that left an old tail behind would show
  // up in the exact comparison below.
  const fs::path path = folder.write("digests.yaml", "old text that is longer than nothing\n");
  // A digest is written as 64 hex characters.
  const std::string hex(64, 'a');
  const Digests digests{Versions{{"1.0.0", {{"eks", hex}, {"aks", hex}}}, {"0.9.0", {{"gke", hex}}}}};
  ASSERT_TRUE(write_digests(path, digests));
  // Versions and providers come out in map order (0.9.0 before 1.0.0, aks before eks) as block
  // mappings with two-space indents.
  EXPECT_EQ(content_of(path), std::string(kDigestsHeader) + "versions:\n  0.9.0:\n    gke: " + hex +
                                  "\n  1.0.0:\n    aks: " + hex + "\n    eks: " + hex + "\n");
  auto back = read_digests(path);
  ASSERT_TRUE(back) << back.error().debug();
  EXPECT_EQ(back->versions, digests.versions);
}

TEST(WriteDigests, TextsThatLookLikeOtherScalarsReadBackAsWritten) {
  const test_support::TempFolder folder;
  const fs::path path = folder.path() / "digests.yaml";
  // Each value here would read as another kind of scalar if written plain: an integer with leading
  // zeros, a boolean, an exponent float, and the version 0.10. They must still read back as the
  // same texts.
  const Digests digests{Versions{{"0.10", {{"eks", "0012"}, {"aks", "true"}, {"gke", "1e5"}}}}};
  ASSERT_TRUE(write_digests(path, digests));
  auto back = read_digests(path);
  ASSERT_TRUE(back) << back.error().debug();
  EXPECT_EQ(back->versions, digests.versions);
}

TEST(WriteDigests, MissingFolderFailsToWrite) {
  const test_support::TempFolder folder;
  // The parent folder is missing, so the write fails with 5362, names the path, and creates no
  // folder.
  const fs::path path = folder.path() / "absent" / "digests.yaml";
  auto written = write_digests(path, Digests{});
  ASSERT_FALSE(written);
  ASSERT_TRUE(written.error().source);
  EXPECT_EQ(written.error().source->code, "UpgradeError::5362");
  const std::string message = written.error().source->qv_error.message();
  EXPECT_EQ(message.rfind("Could not write the template digests at '" + path.string() + "': ", 0), 0u) << message;
  EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

}  // namespace
}  // namespace runtime::instance::upgrade::replay
