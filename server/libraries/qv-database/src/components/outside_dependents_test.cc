#include "components/outside_dependents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/current/source.h"

namespace components::outside_dependents {
namespace {

TEST(AlteredObjects, NamesWhatIsAlteredOrDroppedOnce) {
  EXPECT_EQ(altered_objects({
                R"(ALTER TABLE "groups" ALTER COLUMN "id" TYPE text COLLATE "C")",
                "DROP VIEW IF EXISTS projects_active",
                "DROP MATERIALIZED VIEW IF EXISTS run_totals",
                "ALTER TABLE ONLY roles DROP CONSTRAINT IF EXISTS roles_name_key",
                "DO $$ BEGIN ALTER TABLE\n  physical_function_runs DROP COLUMN x; END $$",
                "ALTER TABLE groups ADD COLUMN kind text",
                "DROP TABLE qv_v8_foreign_keys",
                "DROP FUNCTION IF EXISTS projects__scd2_close_fn()",
            }),
            (std::vector<std::string>{"groups", "projects_active", "run_totals", "roles", "physical_function_runs",
                                      "qv_v8_foreign_keys", "projects__scd2_close_fn"}));
  EXPECT_EQ(altered_objects({
                "EXECUTE format('ALTER TABLE %I DROP CONSTRAINT %I', t, c)",
                "DROP TRIGGER IF EXISTS projects__scd2_close ON projects",
                "CREATE TABLE dropped_tables (name text)",
                "UPDATE quorvale_system SET value = '5' WHERE name = 'db_version'",
                "SELECT 1 AS NODROP TABLE x",
                R"(ALTER TABLE "unterminated)",
            }),
            std::vector<std::string>{});
}

// The migration from version 4 alters the tables it converts and drops
// every view and trigger function; the system table it only writes.
TEST(AlteredObjects, OfTheMigrationFromVersionFour) {
  const schema::current::Source source;
  std::vector<std::string> statements = schema::source::derived_scripts(source).drops;
  for (schema::source::Version target = 5; target <= source.current_version(); ++target) {
    auto delta = source.delta(target);
    ASSERT_TRUE(delta) << delta.error();
    statements.insert(statements.end(), delta->retired.begin(), delta->retired.end());
    statements.insert(statements.end(), delta->up.begin(), delta->up.end());
  }
  const std::vector<std::string> objects = altered_objects(statements);
  EXPECT_THAT(objects, testing::IsSupersetOf({"projects", "groups", "collections", "projects_active",
                                              "functions__scd2_close_fn"}));
  EXPECT_THAT(objects, testing::Not(testing::Contains("quorvale_system")));
}

}  // namespace
}  // namespace components::outside_dependents
