#include "components/catalog_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schema/archive/v4/baseline.h"
#include "test_support/schema_fixture.h"

namespace components::catalog_objects {
namespace {

using test_support::query_value;

// The lines of `texts`, each once, in order.
std::string sorted_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at + 1));
    }
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  return sorted;
}

// "kind name" a line for each of `objects`, the kind as values_sql writes it.
std::string listed(const std::vector<CatalogObject>& objects) {
  std::string text;
  for (const CatalogObject& object : objects) text += values_sql({object}).substr(2, 1) + " " + object.name + "\n";
  return text;
}

// Every table, view, function and statistics object in `schema`, as
// listed() writes them.
std::string in_schema(connection::Connection& db, const std::string& schema) {
  return query_value(
      db,
      "SELECT string_agg(kind || ' ' || name || E'\\n', '') FROM ("
      "SELECT relkind::text, relname FROM pg_class WHERE relnamespace = $1::regnamespace AND relkind IN ('r', 'v') "
      "UNION ALL SELECT 'f', proname FROM pg_proc WHERE pronamespace = $1::regnamespace "
      "UNION ALL SELECT 's', stxname FROM pg_statistic_ext WHERE stxnamespace = $1::regnamespace) o (kind, name)",
      {schema});
}

class CatalogObjects : public test_support::SchemaFixture {};

// What an install of the current schema and of the version-4 schema leaves
// in their schemas is what the list names, each of them.
TEST_F(CatalogObjects, AreWhatTheCurrentAndTheVersionFourInstallsCreate) {
  ASSERT_NO_FATAL_FAILURE(install());
  std::string v4_install = "CREATE SCHEMA v4; SET search_path = v4; ";
  for (const std::string& text : schema::archive::v4::v4_install_texts()) v4_install += text + "; ";
  run(v4_install);
  connection::Connection db = session();
  const std::string current = in_schema(db, "qv_apiserver");
  const std::string version_four = in_schema(db, "v4");
  EXPECT_THAT(current, testing::HasSubstr("r metrics_facts\n"));
  EXPECT_THAT(version_four, testing::HasSubstr("v global_status_summary\n"));
  EXPECT_EQ(sorted_lines({listed(catalog_objects())}), sorted_lines({current, version_four}));
}

TEST(CatalogObjectsSql, AreRowsOfKindAndName) {
  EXPECT_EQ(values_sql({{Kind::Table, "users"},
                        {Kind::View, "users__with_names"},
                        {Kind::TriggerFunction, "workers__transitions_fn"},
                        {Kind::Statistics, "x___stx"}}),
            "('r', 'users'), ('v', 'users__with_names'), ('f', 'workers__transitions_fn'), ('s', 'x___stx')");
}

}  // namespace
}  // namespace components::catalog_objects
