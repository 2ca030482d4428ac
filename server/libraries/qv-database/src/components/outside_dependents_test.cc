#include "components/outside_dependents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/connection.h"
#include "schema/current/source.h"
#include "test_support/database_fixture.h"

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

// An index counts as what a statement drops or alters; DROP alone gives
// what is dropped whole, which PostgreSQL refuses with any dependent.
TEST(DroppedObjects, NameWhatIsDroppedWholeOnce) {
  const std::vector<std::string> statements = {
      R"(DROP INDEX IF EXISTS "groups___id___idx")",
      R"(ALTER TABLE "groups" ALTER COLUMN "id" TYPE text COLLATE "C")",
      "ALTER TABLE projects DROP CONSTRAINT IF EXISTS projects_name_key",
      "DROP VIEW IF EXISTS projects_active",
      "DROP FUNCTION IF EXISTS projects__scd2_close_fn()",
      "DROP VIEW IF EXISTS projects_active",
  };
  EXPECT_EQ(dropped_objects(statements),
            (std::vector<std::string>{"groups___id___idx", "projects_active", "projects__scd2_close_fn"}));
  EXPECT_EQ(altered_objects(statements), (std::vector<std::string>{"groups___id___idx", "groups", "projects",
                                                                   "projects_active", "projects__scd2_close_fn"}));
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

class OutsideDependents : public test_support::DatabaseFixture {
 protected:
  // Runs `sql` in a session of the test database; a failure fails the test.
  void run(const std::string& sql) {
    auto session = connection::connect(conninfo());
    ASSERT_TRUE(session) << connection::describe(session.error());
    auto done = session->execute_script(sql);
    ASSERT_TRUE(done) << connection::describe(done.error());
  }

  // "ok", or the error of the refusal for `objects` of the schema home.
  std::string refusal(const std::vector<std::string>& objects) {
    auto session = connection::connect(conninfo());
    if (!session) return connection::describe(session.error());
    auto done = session->execute_script(refuse_outside_dependents_sql("home", objects));
    return done ? "ok" : connection::describe(done.error());
  }
};

// Statistics objects on a table of the home schema whose expression calls
// the schema's function: one in another schema is named; one in the home
// schema is the schema's own, as a view there would be, and is not.
TEST_F(OutsideDependents, NameStatisticsObjectsOfOtherSchemasAlone) {
  ASSERT_NO_FATAL_FAILURE(
      run("CREATE SCHEMA home; CREATE SCHEMA dba; "
          "CREATE FUNCTION home.twice(n int) RETURNS int LANGUAGE sql IMMUTABLE RETURN n * 2; "
          "CREATE TABLE home.runs (n int); CREATE STATISTICS home.runs_twice ON (home.twice(n)) FROM home.runs"));
  EXPECT_EQ(refusal({"twice", "runs"}), "ok");
  ASSERT_NO_FATAL_FAILURE(run("CREATE STATISTICS dba.runs_twice ON (home.twice(n)) FROM home.runs"));
  const std::string refused = refusal({"twice"});
  EXPECT_THAT(refused, testing::HasSubstr("objects of other schemas depend on: statistics object dba.runs_twice (on "
                                          "function home.twice(integer)); drop these objects"));
}

}  // namespace
}  // namespace components::outside_dependents
