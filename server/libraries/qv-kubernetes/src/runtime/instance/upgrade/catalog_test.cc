/*
 * Tests the path helpers and `load_spec`. Most tests build a temporary upgrade tree for version
 * 1.1 and load it. They expect either success, or the error code of the first failing check and,
 * where given, its exact message or a text the message must hold. `expect_failures` runs a table
 * of cases, each in a tree of its own. The cases cover read and parse failures, the order of the
 * checks, names repeated in different spellings, resolved actions, variants outside their group,
 * content files and links, and specs that must load.
 */
#include "runtime/instance/upgrade/catalog.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backtrace_environment.h"
#include "test_support/temp_folder.h"

namespace runtime::instance::upgrade::catalog {
namespace {

namespace fs = std::filesystem;
using qv_error::testing_support::BacktraceEnvironment;
using spec::ActionKind;

// Must match the `upgrades/1.1` paths that `Tree` writes.
constexpr std::string_view kVersion = "1.1";

// An upgrade tree holding the spec of version 1.1 and its content files,
// given relative to upgrades/1.1.
class Tree {
 public:
  // Each content file gets the same small body, since only whether it exists and what type it is
  // matter to the checks.
  explicit Tree(std::string_view spec, const std::vector<std::string>& content = {}) {
    folder_.write("upgrades/1.1.yaml", spec);
    for (const std::string& file : content) folder_.write(fs::path("upgrades/1.1") / file, "x: 1\n");
  }
  // Holds no files: used for a missing spec, and for trees the test fills in itself.
  Tree() = default;

  const fs::path& root() const { return folder_.path(); }
  const test_support::TempFolder& folder() const { return folder_; }
  // Loads with the default containment.
  auto load() const { return load_spec(root(), kVersion); }

 private:
  test_support::TempFolder folder_;
};

// One expected load failure: a name for the trace, the spec text, content files relative to
// `upgrades/1.1`, and the expected error code.
struct FailCase {
  std::string name;
  std::string spec;
  std::vector<std::string> content;
  std::string code;
  // The whole message with "{0}" standing for the tree root; empty to check
  // the code only.
  std::string message;
  // A text the message must hold, for messages that carry a library text.
  std::string holds;
};

void expect_failures(const std::vector<FailCase>& cases) {
  BacktraceEnvironment environment("0", std::nullopt);
  for (const FailCase& c : cases) {
    // Labels any failure with the case's name, since every case shares the loop.
    SCOPED_TRACE(c.name);
    const Tree tree(c.spec, c.content);
    auto spec = tree.load();
    ASSERT_FALSE(spec);
    // Checking `has_value` first keeps the `->` below from reaching an empty optional.
    ASSERT_TRUE(spec.error().source.has_value());
    EXPECT_EQ(spec.error().source->code, c.code) << spec.error().debug();
    const std::string message = spec.error().source->qv_error.message();
    if (!c.message.empty()) {
      // `fmt::runtime` because the message is not a compile-time format string; `{0}` becomes the
      // tree root, so messages holding paths can be compared whole.
      EXPECT_EQ(message, fmt::format(fmt::runtime(c.message), tree.root().string()));
    }
    if (!c.holds.empty()) {
      EXPECT_THAT(message, testing::HasSubstr(c.holds));
    }
  }
}

TEST(CatalogPaths, JoinTheVersionVerbatim) {
  // The version keeps its dots and gets `.yaml` added, and an absolute root stays absolute.
  EXPECT_EQ(spec_path("k", "1.10.0"), fs::path("k/upgrades/1.10.0.yaml"));
  EXPECT_EQ(spec_path("/k", "v1"), fs::path("/k/upgrades/v1.yaml"));
  EXPECT_EQ(content_folder("k", "1.10.0"), fs::path("k/upgrades/1.10.0"));
  EXPECT_EQ(content_path("/k", "1.1", "pods", "worker_eks.yaml"), fs::path("/k/upgrades/1.1/pods/worker_eks.yaml"));
}

TEST(LoadSpec, ReadFailures) {
  BacktraceEnvironment environment("0", std::nullopt);
  const Tree absent;
  auto missing = absent.load();
  ASSERT_FALSE(missing);
  // A missing spec gives the same read-failure code as the other read failures below.
  EXPECT_EQ(missing.error().source->code, "UpgradeError::5342");
  EXPECT_EQ(missing.error().source->qv_error.message(),
            fmt::format("Could not read the upgrade spec of version '1.1' at '{}/upgrades/1.1.yaml': "
                        "No such file or directory.",
                        absent.root().string()));

  // Byte `\xff` is not valid UTF-8, so reading the text fails before any parse, with the read
  // code.
  expect_failures({
      {"not UTF-8",
       "schema: 1\nnote: \xff\n",
       {},
       "UpgradeError::5342",
       "Could not read the upgrade spec of version '1.1' at '{0}/upgrades/1.1.yaml': "
       "stream did not contain valid UTF-8.",
       ""},
  });
  const Tree folder_at_spec;
  // A folder where the spec file should be also fails at reading.
  folder_at_spec.folder().make_folder("upgrades/1.1.yaml");
  auto folder = folder_at_spec.load();
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().source->code, "UpgradeError::5342");
}

TEST(LoadSpec, ParseFailures) {
  // The spec must be exactly one document with a schema: an empty text, a lone comment and a
  // second document all fail to parse. Repeats are reported by the typed reading for fields and by
  // the dynamic reading for variants.
  expect_failures({
      {"empty file", "", {}, "UpgradeError::5340", "", "Could not parse the upgrade spec of version '1.1': "},
      {"only a comment", "# nothing here\n", {}, "UpgradeError::5340", "", ""},
      {"second document after an end marker", "schema: 1\n...\n--- 2\n", {}, "UpgradeError::5340", "", ""},
      {"two documents", "schema: 1\n---\nschema: 1\n", {}, "UpgradeError::5340", "", ""},
      {"syntax error", "schema: [1\n", {}, "UpgradeError::5340", "", ""},
      {"no schema", "configs: {}\n", {}, "UpgradeError::5340", "", "schema"},
      {"retain with changes fails at the typed reading",
       "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: retain, changes: []}\n",
       {},
       "UpgradeError::5340",
       "",
       "unknown field `changes`, there are no fields"},
      {"repeated variant fails at the dynamic reading",
       "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: retain}\n    app.yaml: {action: delete}\n",
       {},
       "UpgradeError::5340",
       "",
       "duplicate entry with key"},
      {"repeated top-level field fails at the typed reading",
       "schema: 1\nschema: 1\n",
       {},
       "UpgradeError::5340",
       "",
       "duplicate field `schema`"},
  });
}

// Each check runs after the ones before it: a spec faulty in several ways
// reports the fault of the earliest step.
TEST(LoadSpec, ChecksRunInOrder) {
  // Each case has faults for at least two steps and expects the earlier step's code. For example,
  // the first case has schema 2, a misgrouped variant, missing content and an orphan `notes.txt`,
  // and only the schema is reported.
  expect_failures({
      {"schema before faulty entries",
       "schema: 2\nconfigs:\n  web.yaml:\n    app_eks.yaml: {action: create}\n",
       {"configs/notes.txt"},
       "UpgradeError::5341",
       "The upgrade spec of version '1.1' declares schema 2; this quorvale supports 1.",
       ""},
      {"schema before the dynamic reading",
       "schema: 2\nconfigs:\n  app.yaml:\n    app.yaml: {action: retain}\n    app.yaml: {action: delete}\n",
       {},
       "UpgradeError::5341",
       "",
       ""},
      {"resolved create before its missing content",
       "schema: 1\nresolved:\n  configs:\n    app.yaml:\n      app.yaml: {action: create}\n",
       {},
       "UpgradeError::5363",
       "The upgrade to '1.1' gives 'resolved/configs/app.yaml/app.yaml' the action 'create', but a resolved entry "
       "edits the file an instance holds, so it can only be 'modify' or 'retain'.",
       ""},
      {"resolved action before the group check",
       "schema: 1\nresolved:\n  configs:\n    web.yaml:\n      app_eks.yaml: {action: delete}\n",
       {},
       "UpgradeError::5363",
       "",
       "'delete'"},
      {"group check before missing content",
       "schema: 1\npods:\n  web.yaml:\n    app_eks.yaml: {action: create}\n",
       {},
       "UpgradeError::5353",
       "",
       ""},
      {"missing content before orphans",
       "schema: 1\npods:\n  worker.yaml:\n    worker.yaml: {action: create}\n",
       {"configs/notes.txt"},
       "UpgradeError::5343",
       "",
       ""},
  });
}

TEST(LoadSpec, AVariantOrGroupNamedTwiceInAnySpelling) {
  // One name to the typed reading, which would keep only the later entry:
  // refused as a key given twice, with or without changes, in either order.
  const std::string message = "Could not parse the upgrade spec of version '1.1': duplicate entry with key \"{}\" at "
                              "line {} column {}.";
  // The expected message for a name repeated at the given line and column, which are those of the
  // second occurrence.
  const auto twice = [&](std::string_view name, int line, int column) {
    return fmt::format(fmt::runtime(message), name, line, column);
  };
  // A modify entry with changes, so some repeats put changes on one of the two spellings.
  const std::string changes = "{action: modify, changes: [{op: remove-leaf-if, leaf: a}]}";
  expect_failures({
      {"changes under the quoted key, then a retain", "schema: 1\nconfigs:\n  '123':\n    '123': " + changes +
                                                          "\n    123: {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"plain key with changes first", "schema: 1\nconfigs:\n  '123':\n    123: " + changes +
                                           "\n    '123': {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"no changes anywhere, plain first", "schema: 1\nconfigs:\n  '123':\n    123: {action: retain}\n"
                                           "    '123': {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"no changes anywhere, quoted first", "schema: 1\nconfigs:\n  '123':\n    \"123\": {action: delete}\n"
                                            "    123: {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"double quotes after a plain key", "schema: 1\npods:\n  '7':\n    7: {action: retain}\n    \"7\": " + changes + "\n",
       {}, "UpgradeError::5340", twice("7", 5, 5), ""},
      {"a float written as it reads", "schema: 1\nassets:\n  '1.50':\n    1.50: {action: delete}\n    '1.50': {action: retain}\n",
       {}, "UpgradeError::5340", twice("1.50", 5, 5), ""},
      {"a sequence entry with changes, then a retain",
       "schema: 1\nassets:\n  '123':\n    '123': [modify, [{op: remove-leaf-if, leaf: a}]]\n    123: {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"a resolved entry", "schema: 1\nresolved:\n  configs:\n    '5':\n      5: " + changes +
                               "\n      '5': {action: retain}\n",
       {}, "UpgradeError::5340", twice("5", 6, 7), ""},
      {"a family given by its field's position", "schema: 1\n2:\n  '123':\n    123: " + changes +
                                                     "\n    '123': {action: retain}\n",
       {}, "UpgradeError::5340", twice("123", 5, 5), ""},
      {"a resolved section given by position", "schema: 1\n4:\n  0:\n    '5':\n      '5': {action: retain}\n"
                                                   "      5: {action: retain}\n",
       {}, "UpgradeError::5340", twice("5", 6, 7), ""},
  });
  // A group named twice would drop the earlier group whole.
  expect_failures({
      {"a group named twice, plain first",
       "schema: 1\nconfigs:\n  123:\n    '123': " + changes + "\n  '123':\n    '123': {action: retain}\n",
       {}, "UpgradeError::5340",
       "Could not parse the upgrade spec of version '1.1': duplicate entry with key \"123\" at line 5 column 3.", ""},
      {"a resolved group named twice, quoted first",
       "schema: 1\nresolved:\n  configs:\n    \"8\": {'8': {action: retain}}\n    8: {}\n",
       {}, "UpgradeError::5340",
       "Could not parse the upgrade spec of version '1.1': duplicate entry with key \"8\" at line 5 column 5.", ""},
  });
  // Found however many variants the group holds, the repeat last.
  std::string large = "schema: 1\nconfigs:\n  '100':\n    100: {action: retain}\n";
  for (int i = 1; i < 2000; ++i) large += fmt::format("    '1{}': {{action: retain}}\n", i);
  expect_failures({{"the first name repeated in a large group", large + "    '100': {action: retain}\n", {},
                    "UpgradeError::5340", twice("100", 2004, 5), ""}});
  // Names that only look alike stay two variants.
  const Tree distinct("schema: 1\nconfigs:\n  '123':\n    '123': {action: retain}\n    0x7B: {action: retain}\n");
  auto spec = distinct.load();
  ASSERT_FALSE(spec);
  EXPECT_EQ(spec.error().source->code, "UpgradeError::5353") << spec.error().debug();
}

TEST(LoadSpec, ResolvedActions) {
  std::vector<FailCase> cases;
  // Each action other than retain and modify gets a case, and the message must name that action.
  for (std::string action : {"create", "replace", "delete", "merge"}) {
    cases.push_back(
        {action,
         fmt::format("schema: 1\nresolved:\n  configs:\n    a.yaml:\n      a_eks.yaml: {{action: {}}}\n", action),
         {},
         "UpgradeError::5363",
         "",
         fmt::format("'resolved/configs/a.yaml/a_eks.yaml' the action '{}'", action)});
  }
  expect_failures(cases);
}

TEST(LoadSpec, VariantsOutsideTheirGroup) {
  // The message names the group the variant really belongs to, and a valid group before a faulty
  // one does not hide the fault.
  expect_failures({
      {"configs",
       "schema: 1\nconfigs:\n  web.yaml:\n    app_eks.yaml: {action: retain}\n",
       {},
       "UpgradeError::5353",
       "The upgrade to '1.1' groups the variant 'app_eks.yaml' under 'configs/web.yaml', but it belongs to "
       "'app.yaml'.",
       ""},
      {"resolved configs",
       "schema: 1\nresolved:\n  configs:\n    web.yaml:\n      app_eks.yaml: {action: modify, changes: []}\n",
       {},
       "UpgradeError::5353",
       "The upgrade to '1.1' groups the variant 'app_eks.yaml' under 'resolved/configs/web.yaml', but it belongs to "
       "'app.yaml'.",
       ""},
      {"assets after a valid group",
       "schema: 1\nassets:\n  a.yaml:\n    a_eks.yaml: {action: delete}\n  b.yaml:\n    a.yaml: {action: delete}\n",
       {},
       "UpgradeError::5353",
       "",
       "'a.yaml' under 'assets/b.yaml'"},
  });
}

TEST(LoadSpec, ContentFiles) {
  // The three writing actions need content under their own family. Any regular file not claimed by
  // one of them is an orphan, whether its entry is a delete, modify, retain or resolved entry.
  std::vector<FailCase> cases = {
      {"create without content",
       "schema: 1\npods:\n  worker.yaml:\n    worker.yaml: {action: create}\n",
       {},
       "UpgradeError::5343",
       "The upgrade spec of version '1.1' writes 'pods/worker.yaml/worker.yaml', but no content was found at "
       "'{0}/upgrades/1.1/pods/worker.yaml'.",
       ""},
      {"content looked up under its own family",
       "schema: 1\nassets:\n  a.yaml:\n    a_eks.yaml: {action: replace}\n",
       {"configs/a_eks.yaml"},
       "UpgradeError::5343",
       "",
       "'assets/a.yaml/a_eks.yaml'"},
      {"merge needs content",
       "schema: 1\nconfigs:\n  a.yaml:\n    a.yaml: {action: merge}\n",
       {},
       "UpgradeError::5343",
       "",
       ""},
      {"unclaimed file",
       "schema: 1\n",
       {"configs/notes.txt"},
       "UpgradeError::5344",
       "The upgrade content '{0}/upgrades/1.1/configs/notes.txt' of version '1.1' is not claimed by any 'create' or "
       "'replace' variant of its spec.",
       ""},
      {"content of a delete entry",
       "schema: 1\npods:\n  w.yaml:\n    w.yaml: {action: delete}\n",
       {"pods/w.yaml"},
       "UpgradeError::5344",
       "",
       "/upgrades/1.1/pods/w.yaml'"},
      {"content of a modify entry",
       "schema: 1\nassets:\n  w.yaml:\n    w.yaml: {action: modify, changes: []}\n",
       {"assets/w.yaml"},
       "UpgradeError::5344",
       "",
       ""},
      {"content of a retain entry",
       "schema: 1\nassets:\n  w.yaml:\n    w.yaml: {action: retain}\n",
       {"assets/w.yaml"},
       "UpgradeError::5344",
       "",
       ""},
      {"content of a resolved entry",
       "schema: 1\nresolved:\n  configs:\n    a.yaml:\n      a.yaml: {action: modify, changes: []}\n",
       {"configs/a.yaml"},
       "UpgradeError::5344",
       "",
       ""},
  };
  expect_failures(cases);

  BacktraceEnvironment environment("0", std::nullopt);
  const Tree folder_at_content("schema: 1\nconfigs:\n  a.yaml:\n    a.yaml: {action: create}\n");
  // A folder where the content file should be is not a regular file, so the entry counts as
  // missing its content.
  folder_at_content.folder().make_folder("upgrades/1.1/configs/a.yaml");
  auto folder = folder_at_content.load();
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().source->code, "UpgradeError::5343");

  // A link to a file is a file; a dangling link is not.
  const Tree links("schema: 1\n", {"elsewhere.txt"});
  links.folder().make_folder("upgrades/1.1/pods");
  // A dangling link is not a regular file, so the load still succeeds.
  fs::create_symlink(links.root() / "missing", links.root() / "upgrades/1.1/pods/dangling.yaml");
  ASSERT_TRUE(links.load()) << links.load().error().debug();
  // A link in `pods` to a regular file counts as a file, and no entry claims it, so it is an
  // orphan.
  fs::create_symlink(links.root() / "upgrades/1.1/elsewhere.txt", links.root() / "upgrades/1.1/pods/linked.yaml");
  auto linked = links.load();
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().source->code, "UpgradeError::5344");
  EXPECT_THAT(linked.error().source->qv_error.message(), testing::HasSubstr("/upgrades/1.1/pods/linked.yaml'"));
}

TEST(LoadSpec, LoadsValidSpecs) {
  struct Case {
    std::string name;
    std::string spec;
    std::vector<std::string> content;
  };
  // Specs that must load: spec files with document markers, entries that need no content and so no
  // content folder, claimed content for each writing action, files outside the family folders, and
  // a family path that is a file.
  const std::vector<Case> cases = {
      {"only the schema", "schema: 1\n", {}},
      {"one document with markers", "---\nschema: 1\n...\n", {}},
      {"no content folder without content entries",
       "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml: {action: delete}\n    app_eks.yaml: {action: modify, "
       "changes: []}\n    app_aks.yaml: {action: retain}\n",
       {}},
      {"claimed content of every writing action",
       "schema: 1\nassets:\n  a.yaml:\n    a.yaml: {action: create}\npods:\n  p.yaml:\n    p_eks.yaml: {action: "
       "replace}\nconfigs:\n  c.yaml:\n    c.yaml: {action: merge}\n",
       {"assets/a.yaml", "pods/p_eks.yaml", "configs/c.yaml"}},
      {"sub-folders and files outside the families ignored",
       "schema: 1\n",
       {"configs/extra/notes.txt", "readme.md", "other/notes.txt"}},
      {"family content folder that is a file", "schema: 1\n", {"pods"}},
      {"resolved retain and modify need no content",
       "schema: 1\nresolved:\n  configs:\n    app.yaml:\n      app.yaml: {action: retain}\n      app_eks.yaml: "
       "{action: modify, changes: []}\n",
       {}},
      {"schema groups are ordinary groups",
       "schema: 1\nconfigs:\n  a.schema.yaml:\n    a.schema.yaml: {action: create}\n",
       {"configs/a.schema.yaml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree tree(c.spec, c.content);
    auto spec = tree.load();
    EXPECT_TRUE(spec) << spec.error().debug();
  }
  const Tree file_as_content_folder("schema: 1\n");
  // A file in place of the content folder leaves every family folder unopened, and a spec with no
  // writing entries still loads.
  file_as_content_folder.folder().write("upgrades/1.1", "not a folder");
  auto spec = file_as_content_folder.load();
  EXPECT_TRUE(spec) << spec.error().debug();
}

TEST(LoadSpec, ReturnsTheTypedSpec) {
  const Tree tree(
      "schema: 1\nconfigs:\n  app.yaml:\n    app_eks.yaml: {action: modify, changes: [{op: remove-leaf-if, leaf: a}]}\n"
      "pods:\n  w.yaml:\n    w.yaml: {action: create}\n",
      {"pods/w.yaml"});
  auto spec = tree.load();
  ASSERT_TRUE(spec) << spec.error().debug();
  EXPECT_EQ(spec->schema, 1u);
  // The returned spec keeps each entry's action and its list of changes, and a family the spec
  // omits is empty.
  EXPECT_EQ(spec->configs.at("app.yaml").at("app_eks.yaml").kind, ActionKind::kModify);
  EXPECT_EQ(spec->configs.at("app.yaml").at("app_eks.yaml").changes.size(), 1u);
  EXPECT_EQ(spec->pods.at("w.yaml").at("w.yaml").kind, ActionKind::kCreate);
  EXPECT_TRUE(spec->assets.empty());
}

TEST(LoadSpec, LinkedContentFollowsTheLink) {
  const Tree tree("schema: 1\nconfigs:\n  a.yaml:\n    a.yaml: {action: create}\n", {"elsewhere.txt"});
  tree.folder().make_folder("upgrades/1.1/configs");
  // A create entry is satisfied by a link to a regular file, even one outside the family folders.
  fs::create_symlink(tree.root() / "upgrades/1.1/elsewhere.txt", tree.root() / "upgrades/1.1/configs/a.yaml");
  auto spec = tree.load();
  EXPECT_TRUE(spec) << spec.error().debug();
}

}  // namespace
}  // namespace runtime::instance::upgrade::catalog
